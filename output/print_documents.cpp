// frmMain.PrintDocuments.
#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QMessageBox>
#include <QScopedValueRollback>
#include <QTreeWidget>
#include <exception>
#include <vector>

#include "folders/item_keys.h"
#include "folders/list_view.h"
#include "folders/view_keys.h"
#include "foundations/held_box_route.h"
#include "foundations/lanuage.h"
#include "foundations/log_writer.h"
#include "foundations/message_boxes.h"
#include "foundations/registry.h"
#include "output/c_printer.h"
#include "output/held_document.h"
#include "output/main_output.h"
#include "platform/dao/dao_error.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/imaging/image_edits.h"
#include "platform/imaging/imaging_control.h"
#include "platform/print/printer_object.h"
#include "platform/ui/message_box.h"
#include "viewer/main_viewer.h"
#include "viewer/picture_reads.h"

namespace output {
namespace {

const QString kDocumentName = QStringLiteral("Sortavo");

// Key and id are held by value, so the entries gathered for a run stay usable even if list rows
// are deleted while messages or events are handled.
struct ListEntry {
  QString key;
  std::int32_t id = 0;
};

// The key later decides how the entry is printed and the tag supplies its document id; a tag that
// is no number gives id 0.
ListEntry entryOf(const folders::ListRow* item) {
  return {folders::KeyOf(item), folders::TagOf(item).toInt()};
}

// A failure with the number and description the warning shows.
struct PrintFailure {
  int number = 0;
  QString description;
};

}  // namespace

std::int32_t ReadPrintMode() {
  return Registry::GetDWORDDefault(HKEY_CURRENT_USER, QString::fromLatin1(Registry::kSettingsKey),
                                   QStringLiteral("PrintMode"), 0);
}

MainOutput::MainOutput(viewer::MainViewer& viewer, OutputHooks h)
    : hooks(std::move(h)), viewer_(viewer) {}

MainOutput::~MainOutput() = default;

// Runs in stages: check the list, choose printer and copies, then print either the marked region
// or the list entries. Pages of list entries pass from lMain through lUndo into the session. The
// list is checked a second time before entries are gathered, because dialogs and event processing
// lie in between.
void MainOutput::PrintDocuments(bool bSelection, std::int16_t nPage) {
  // The guarded pointer turns null if the list is destroyed while a dialog is open or events run,
  // which the later checks of list rely on.
  QPointer<folders::ListView> list = hooks.activeList ? hooks.activeList() : nullptr;
  if (!list) return;
  folders::ListRow* focused = list->currentItem();
  if (focused == nullptr) return;
  const bool multi = list->selectedItems().size() > 1;
  const ListEntry focusedEntry = entryOf(focused);
  // With several rows selected the focused row's kind does not matter here; the print loop sorts
  // out each entry by its key.
  if (!multi && !folders::IsPictureKey(focusedEntry.key) &&
      !folders::IsMultipageKey(focusedEntry.key))
    return;
  // The entries to print still are what they show; stale ones print
  // nothing. Asked again after the printer dialog.
  const auto entriesStand = [&] {
    if (!hooks.entriesStand || !list) return true;
    QStringList keys;
    for (const folders::ListRow* item : list->selectedItems()) keys << folders::KeyOf(item);
    // Focus can sit on a row that is not selected. With A selected and B focused, B is what gets
    // printed, so its key has to be checked along with A's.
    if (!multi && !keys.contains(focusedEntry.key)) keys << focusedEntry.key;
    return hooks.entriesStand(keys);
  };
  const QString notPrinted = QStringLiteral("This document cannot be printed now.");
  if (!entriesStand()) {
    tellHeldStop(notPrinted, hooks.mainWindow ? hooks.mainWindow() : nullptr);
    return;
  }
  const bool objectMode = ReadPrintMode() == 1;

  QPointer<QWidget> window = hooks.mainWindow ? hooks.mainWindow() : nullptr;
  print::PrinterObject& printerObject =
      hooks.printerObject ? *hooks.printerObject : print::Printer();
  CPrinter session(&printerObject);
  imaging::ImageHolder ownOcr;
  imaging::ImageHolder* lOcr = hooks.ocrImage ? hooks.ocrImage() : nullptr;
  if (lOcr == nullptr) lOcr = &ownOcr;

  // The closing steps, on every way out from here.
  struct Closing {
    MainOutput& self;
    CPrinter& session;
    QPointer<QWidget>& window;
    bool multi;
    // EndSession runs here even where the body has already called it, so it must bear a repeated
    // call. The catch keeps exceptions inside, since one leaving a destructor would end the
    // program.
    ~Closing() {
      try {
        if (multi) self.viewer_.LoadPicture(0);
        session.EndSession();
        self.viewer_.ShowViewer(true);
        if (window) window->unsetCursor();
        if (self.hooks.setOccupied) self.hooks.setOccupied(false, true);
      } catch (...) {
      }
    }
  } closing{*this, session, window, multi};

  // Set from the dialog in printer-object mode only; in the device-context mode PrintPage receives
  // 0.
  std::int16_t copies = 0;
  if (objectMode) {
    printerObject.TrackDefault(true);
    try {
      const std::optional<std::int16_t> chosen =
          hooks.filePrint ? hooks.filePrint() : std::optional<std::int16_t>(1);
      if (!chosen) return;
      copies = *chosen;
    } catch (...) {
      // Cancelled, or the dialog failed: nothing printed, no message.
      return;
    }
    printerObject.TrackDefault(true);
    session.StartSession(1);
    QCoreApplication::processEvents();
  } else {
    session.StartSession(2);
    // A cancelled dialog leaves with the session already started; closing ends it.
    if (!session.ShowPrinter(window.data())) return;
  }

  // One page from lUndo; a page that fails gets its box, the rest go on.
  // The files a printer writing to files made for the item in progress.
  QStringList itemFiles;
  // Takes whatever lMain holds at the moment, so the right picture must be loaded before the call.
  // A failed page shows its box and returns normally, which lets the caller's loop continue.
  auto printPage = [&] {
    viewer_.lUndo->setImgHandle(viewer_.lMain->ImgHandle());
    const bool ok = session.PrintPage(viewer_.lUndo, kDocumentName, copies);
    if (!ok) {
      ui::MsgBox(QStringLiteral("Failed to print page!"), QMessageBox::Warning, QMessageBox::Ok,
                 QStringLiteral("Printer error..."), QMessageBox::Ok, window.data());
    }
    QPrinter& used = objectMode ? printerObject.printer() : session.SessionPrinter();
    // Recorded only for pages that succeeded, and once per name, so heldItem can delete what the
    // current item produced.
    if (ok && used.outputFormat() == QPrinter::PdfFormat && !itemFiles.contains(used.outputFileName()))
      itemFiles << used.outputFileName();
    viewer_.lUndo->setImgHandle(0);
  };
  // A sub database another program holds is waited for once in the command;
  // the item it holds is not printed in part: the files printed for it go.
  viewer::PictureReads reads(viewer_);
  // reads_ points at a local object; the rollback restores the former value on every exit, so the
  // pointer never outlives it.
  const QScopedValueRollback<viewer::PictureReads*> readsInProgress(reads_, &reads);
  std::int32_t heldId = 0;
  // Call right after LoadPicture. It records the id of the list entry rather than of the page: if
  // a later page of document 40 is held, heldId becomes 40. Files of earlier entries stay, because
  // itemFiles is cleared for each entry.
  auto heldItem = [&](std::int32_t id) {
    if (!reads.held()) return false;
    heldId = id;
    for (const QString& file : itemFiles) QFile::remove(file);
    return true;
  };

  try {
    if (window) window->setCursor(Qt::WaitCursor);
    if (hooks.setOccupied) hooks.setOccupied(true, true);
    QCoreApplication::processEvents();
    viewer_.ShowViewer(!multi);
    if (viewer_.m_bMultiPageView) viewer_.SetAppropriateBitmap();

    imaging::ImagingControl* lMain = viewer_.lMain;
    // A selection request with an image but no marked region prints nothing and ends. Without an
    // image it falls through to printing the list entries.
    if (bSelection && lMain->ImgHandle() != 0) {
      if (lMain->ImgRegionExists()) {
        imaging::ImagingControl* lUndo = viewer_.lUndo;
        // The region's pixels on a white page of the working image's size,
        // at its top-left corner; a region reaching past the image is cut
        // to the image.
        const QRect image(0, 0, lMain->ImgWidth(), lMain->ImgHeight());
        // Example: in a 1000 x 800 image, a region at 900,700 of 200 x 200 is cut to 100 x 100,
        // and those pixels land at 0,0 of the white page.
        const QRect region = QRect(lMain->ImgRegionLeft(), lMain->ImgRegionTop(),
                                   lMain->ImgRegionWidth(), lMain->ImgRegionHeight())
                                 .intersected(image);
        // An rc of 0 means success, and each later imaging step runs only while it is still 0. A
        // region wholly outside the image leaves the page white.
        int rc = lUndo->ImgCreate(image.width(), image.height(), lMain->ImgBits());
        if (rc == 0) rc = lUndo->ImgFill(qRgb(255, 255, 255));
        if (rc == 0 && !region.isEmpty()) {
          lUndo->ImgCombinePrepare();
          lOcr->setImgHandle(lMain->ImgHandle());
          rc = lOcr->ImgTrim(region.x(), region.y(), region.width(), region.height());
          lUndo->setImgCombineDestLeft(0);
          lUndo->setImgCombineDestTop(0);
          lUndo->setImgCombineDestWidth(region.width());
          lUndo->setImgCombineDestHeight(region.height());
          // The source offset is 0,0 because lOcr was already trimmed to the region.
          lUndo->setImgCombineSrcLeft(0);
          lUndo->setImgCombineSrcTop(0);
          lUndo->setImgCombineSrcWidth(region.width());
          lUndo->setImgCombineSrcHeight(region.height());
          if (rc == 0) rc = lUndo->ImgCombine(imaging::kCombineCopy, lOcr->ImgHandle());
        }
        if (rc != 0) throw PrintFailure{rc, QStringLiteral("Imaging error %1").arg(rc)};
        lMain->ImgFreeRegion();
        if (!session.PrintPage(lUndo, kDocumentName, copies)) {
          ui::MsgBox(QStringLiteral("Failed to print page!"), QMessageBox::Warning, QMessageBox::Ok,
                     QStringLiteral("Printer error..."), QMessageBox::Ok, window.data());
        }
        viewer_.ClearUndo();
        lUndo->setImgHandle(0);
        lOcr->setImgHandle(0);
      }
      session.EndSession();
      return;
    }

    // The items to print, read from the list as it is now.
    std::vector<ListEntry> entries;
    if (!list) return;
    if (!entriesStand()) {
      tellHeldStop(notPrinted, window.data());
      return;
    }
    // The check calls out through a hook that may show a message, so the list is tested again
    // before it is used.
    if (!list) return;
    if (multi) {
      // Walking the rows from the top prints in list order, not in the order of selection.
      const int count = list->topLevelItemCount();
      for (int i = 0; i < count; ++i) {
        folders::ListRow* item = list->topLevelItem(i);
        if (item && item->isSelected()) entries.push_back(entryOf(item));
      }
    } else {
      entries.push_back(focusedEntry);
    }
    const bool searchList = hooks.searchList && list == hooks.searchList();

    for (const ListEntry& entry : entries) {
      itemFiles.clear();
      if (folders::IsPictureKey(entry.key)) {
        // A single picture already in lMain is printed as it stands there; it is loaded only when
        // lMain is empty.
        if (multi || lMain->ImgHandle() == 0) viewer_.LoadPicture(entry.id);
        if (heldItem(entry.id)) break;
        printPage();
      } else if (folders::IsMultipageKey(entry.key)) {
        // The value of nPage picks no page: any number from 1 up prints the page the viewer
        // currently shows.
        if (nPage >= 1) {
          viewer_.SetAppropriateBitmap();
          printPage();
          continue;
        }
        dao::Database* db = hooks.mainDatabase ? hooks.mainDatabase() : nullptr;
        if (db == nullptr) throw PrintFailure{3420, QStringLiteral("No database is open.")};
        // Follow-up pages carry this mark in Template1. For id 40 it is "MC40": a search hit on
        // page 3 looks for Template1 "MC40" with Page 3, while a hit on page 1 or lower reads row
        // 40 itself.
        const QString follow = QStringLiteral("MC") + QString::number(entry.id);
        dao::Recordset rs;
        if (searchList) {
          const long long page = viewer::MainViewer::GetPageNumber(entry.key);
          if (page <= 1)
            rs = db->openRecordset(
                QStringLiteral("SELECT ID, Name, Template1, Page FROM Folders WHERE ID = ?"),
                {entry.id});
          else
            rs = db->openRecordset(QStringLiteral("SELECT ID, Name, Template1, Page FROM Folders "
                                                  "WHERE Template1 = ? AND Page = ?"),
                                   {follow, page});
        } else {
          // Outside the search list, the document's own row and its follow-up rows come back
          // together, sorted by page.
          rs = db->openRecordset(QStringLiteral("SELECT ID, Name, Template1, Page FROM Folders "
                                                "WHERE ID = ? OR Template1 = ? ORDER BY Page"),
                                 {entry.id, follow});
        }
        // The ids are collected and the recordset closed first, so no query stays open while
        // pictures load and print.
        std::vector<std::int32_t> ids;
        for (; !rs.eof(); rs.moveNext())
          ids.push_back(rs.field(QStringLiteral("ID")).value().toInt());
        rs.close();
        for (std::int32_t id : ids) {
          viewer_.LoadPicture(id);
          if (heldItem(entry.id)) break;
          printPage();
        }
        // The break above leaves only the page loop; this one stops the remaining entries too. An
        // id of 0 stands for nothing held.
        if (heldId != 0) break;
      }
      // Folders, stored files and the up entry are not printed.
    }
    // The session ends before the message about the held document, so it does not stay open while
    // the user reads it.
    session.EndSession();
    if (heldId != 0) {
      tellHeldDocument(notPrinted, heldId, window.data());
    }
  } catch (const PrintFailure& failure) {
    reportFailure(failure.number, failure.description);
    session.EndSession();
  } catch (const dao::DaoError& e) {
    reportFailure(e.number(), QString::fromUtf8(e.what()));
    session.EndSession();
  } catch (const std::exception& e) {
    reportFailure(-1, QString::fromUtf8(e.what()));
    session.EndSession();
  }
}

// Serves the three catch clauses of PrintDocuments; exceptions without a number of their own
// arrive as -1. Pages printed before the failure are not taken back.
void MainOutput::reportFailure(int number, const QString& description) {
  User::WriteLog(QStringLiteral("Error code ") + QString::number(number), true, 255);
  User::ShowWarning(Lanuage::FormatText(
                        Lanuage::GetText(690, QStringLiteral("Error occurred while printing: %s")),
                        {description}),
                    QString(), number);
}

}  // namespace output
