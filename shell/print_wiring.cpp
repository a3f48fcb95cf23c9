/*
 * Connects printing and mailing to the main window. WireOutput fills a set of hooks that read the
 * window's lists, store and state when called, moves them into a new output part, then registers
 * print and mail handlers with the dispatcher. A command therefore runs from dispatcher to handler
 * to output part, which reaches back into the window through the hooks. The handlers and hooks
 * keep references to the window and its viewer, so both must outlive them.
 */
#include "shell/print_wiring.h"

#include <QTreeWidget>

#include "database/main_store.h"
#include "database/picture_load.h"
#include "folders/main_folders.h"
#include "output/main_output.h"
#include "platform/imaging/imaging_control.h"
#include "shell/dispatch/action_ids.h"
#include "shell/dispatch/dispatcher.h"
#include "shell/file_print.h"
#include "shell/frm_main.h"
#include "viewer/main_viewer.h"

namespace shell {

std::unique_ptr<output::MainOutput> WireOutput(frmMain& main,
                                               std::function<imaging::ImageHolder*()> ocrImage) {
  output::OutputHooks h;
  h.mainWindow = [&main]() -> QWidget* { return &main; };
  h.activeList = [&main] { return main.Folders().lvActiveRef; };
  h.searchList = [&main] { return main.Folders().lvSearchResults; };
  // The inner hook may be unset, and calling an empty std::function throws, so that case gives
  // null instead.
  h.mainDatabase = [&main] {
    return main.Folders().hooks.database ? main.Folders().hooks.database() : nullptr;
  };
  h.ocrImage = std::move(ocrImage);
  h.openDocument = [&main](std::int32_t id, QString& path) {
    return main.Store().OpenDocument(id, path);
  };
  h.pictureHeld = [](std::int32_t id) { return DAOImpl::DBPictureHeld(id); };
  h.setOccupied = [&main](bool occupied, bool setFocus) { main.SetOccupied(occupied, setFocus); };
  h.entriesStand = [&main](const QStringList& keys) { return main.Folders().EntriesStand(keys); };
  // FilePrint with the printer chosen kept as the default; a cancel throws.
  h.filePrint = [&main]() -> std::optional<std::int16_t> {
    FilePrint dialog(&main);
    dialog.PrinterDefault = true;
    dialog.CancelError = true;
    dialog.ShowPrinter();
    return dialog.Copies;
  };
  auto part = std::make_unique<output::MainOutput>(main.Viewer(), std::move(h));
  // The handlers copy this plain pointer. Returning the unique_ptr leaves the object where it is,
  // but the caller must keep it alive for as long as the dispatcher can run these commands.
  output::MainOutput* raw = part.get();
  viewer::MainViewer& viewer = main.Viewer();
  Dispatcher& dispatch = main.Dispatch();
  dispatch.Register(kActionPrint, [raw] { raw->PrintDocuments(false, -1); });
  dispatch.Register(kActionPrintSelection, [raw, &viewer] {
    // Runs before the image and region tests, so they judge the state it leaves behind. Without an
    // image or a region nothing is printed.
    if (viewer.m_bMultiPageView) viewer.SetAppropriateBitmap();
    if (viewer.lMain->ImgHandle() != 0 && viewer.lMain->ImgRegionExists())
      raw->PrintDocuments(true, -1);
  });
  dispatch.RegisterItem(QStringLiteral("piPrintSel"), [raw] { raw->PrintDocuments(true, -1); });
  dispatch.RegisterItem(QStringLiteral("piPrintDoc2"), [raw, &viewer] {
    // Stays -1, as in the plain print command, outside the multipage view or when the index is out
    // of range. Entry 0 is not accepted: with a table of 5 entries, indexes 1 to 4 pass, and an
    // nPage of 0 is raised to 1.
    std::int16_t page = -1;
    if (viewer.m_bMultiPageView && viewer.CurrentPageIndex >= 1 &&
        viewer.CurrentPageIndex < int(viewer.PageTable.size()))
      page =
          static_cast<std::int16_t>(std::max(1, viewer.PageTable[viewer.CurrentPageIndex].nPage));
    raw->PrintDocuments(false, page);
  });

  dispatch.Register(kActionMail, [raw] { raw->MailDocuments(false, false); });
  // The image test comes before the page copy: without an image nothing
  // happens, even in the multipage view.
  const auto mailSelection = [raw, &viewer] {
    if (viewer.lMain->ImgHandle() == 0) return;
    if (viewer.m_bMultiPageView) viewer.SetAppropriateBitmap();
    raw->MailDocuments(viewer.lMain->ImgRegionExists(), true);
  };
  dispatch.Register(kActionMailSelection, mailSelection);
  dispatch.RegisterItem(QStringLiteral("piMail"), [raw, &main, &viewer] {
    folders::MainFolders& f = main.Folders();
    // The null test keeps two missing lists from comparing equal and counting as the search
    // results being active.
    raw->MailDocuments(false, f.lvActiveRef != nullptr && f.lvActiveRef == f.lvSearchResults &&
                                  viewer.m_bMultiPageView);
  });
  dispatch.RegisterItem(QStringLiteral("piMailDoc"),
                        [raw, &viewer] { raw->MailDocuments(false, viewer.m_bMultiPageView); });
  return part;
}

}  // namespace shell
