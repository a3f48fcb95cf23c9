/*
 * Connects the command server to the main window by filling two sets of callbacks, one for the
 * program and its window and one for the filing commands, and moving each into the server. The
 * callbacks that use the window hold a guarded pointer, so most of them do nothing or return a
 * failure value once it is destroyed. Some reach a part of the window, such as its layout,
 * dispatcher or folders, while others work on the global main database alone. The wiring ends by
 * installing the rules for message boxes that nobody can answer and for work windows.
 */
#include "shell/ecf_wiring.h"

#include <QAction>
#include <QApplication>
#include <QTreeWidget>
#include <QCoreApplication>
#include <QPointer>

#include "capture/ocr_template_state.h"
#include "commandserver/ecf_filing_commands.h"
#include "commandserver/ecf_host.h"
#include "commandserver/ecf_results.h"
#include "commandserver/ecf_trace.h"
#include "commandserver/ecf_work_windows.h"
#include "database/main_store.h"
#include "database/settings_databases.h"
#include "folders/folder_paths.h"
#include "folders/main_folders.h"
#include "foundations/log_writer.h"
#include "foundations/program_state/database_globals.h"
#include "foundations/program_state/occupied.h"
#include "foundations/program_state/program_globals.h"
#include "foundations/program_state/reader_edition.h"
#include "platform/ui/message_box.h"
#include "reader/ecf_open_existing_path.h"
#include "shell/bars/cool_bar.h"
#include "shell/bars/main_toolbars.h"
#include "shell/bars/toolbar.h"
#include "shell/dispatch/dispatcher.h"
#include "shell/frm_about.h"
#include "shell/frm_main.h"
#include "shell/layout/main_layout.h"
#include "shell/menus/main_menus.h"
#include "shell/open_virtual_path.h"
#include "viewer/main_viewer.h"

namespace shell {
namespace {

// The link between ShowAbout and HideAbout. The guarded pointer turns null when the box deletes
// itself, so hiding a box that is already closed does nothing.
QPointer<frmAbout>& aboutBox() {
  static QPointer<frmAbout> box;
  return box;
}

// Handed as a callback to the path lookup and to both ways of opening a path. Queued events are
// handled inside those calls whenever they invoke it.
void pump() { QCoreApplication::processEvents(); }

// The answer button's toolbar: element 6 for button 1, 7 for button 2; its
// band takes the new width.
void setAnswerButton(frmMain& main, int button, const QString& caption, const QString& toolTip) {
  Toolbar* bar = main.Toolbars().Toolbar(button == 1 ? 6 : 7);
  if (bar == nullptr || bar->ButtonCount() < 1) return;
  ToolbarButton& first = bar->Buttons(1);
  // The six spaces become part of the caption, so code that reads it back sees them too: "Nee" is
  // stored as "Nee" plus six spaces.
  first.SetCaption(caption + QStringLiteral("      "));
  first.SetToolTipText(toolTip);
  bar->update();
  CoolBar* cool = main.Toolbars().CoolBar();
  for (int band = 1; band <= cool->BandCount(); ++band) {
    // The band is found by the toolbar it holds, not by a fixed number, so the search does not
    // depend on the order of the bands. A toolbar in no band gets its new text but keeps its
    // width.
    if (cool->Child(band) != bar) continue;
    // The bar takes the button's new width first, because the band's width and minimum width are
    // then read back from the bar.
    bar->SetWidthTwips(first.Width());
    cool->SetBandWidth(band, bar->WidthTwips());
    cool->SetBandMinWidth(band, bar->WidthTwips());
    cool->Refresh();
    return;
  }
}

}  // namespace

void WireCommandServer(frmMain& main) {
  QPointer<frmMain> window(&main);
  ECF::Host h;
  h.ShowAbout = [window] {
    if (!window) return;
    auto box = new frmAbout(window);
    box->setAttribute(Qt::WA_DeleteOnClose);
    aboutBox() = box;
    // Runs its own event loop and returns only when the box is closed, by the user or by
    // HideAbout's done(0) arriving through that loop.
    box->exec();
  };
  h.HideAbout = [] {
    if (frmAbout* box = aboutBox()) box->done(0);
  };
  h.Minimize = [window] {
    // Adding the flag keeps the other state bits, so a maximized window is still maximized when
    // Activate later removes the minimized bit.
    if (window) window->setWindowState(window->windowState() | Qt::WindowMinimized);
  };
  h.Activate = [window] {
    if (!window) return false;
    // Restore, raise and activate: what the window manager allows of
    // bringing the window to the front.
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->raise();
    window->activateWindow();
    return window->isActiveWindow();
  };
  h.IsVisible = [window] { return window && window->isVisible(); };
  h.SetVisible = [window](bool visible) {
    if (!window) return false;
    window->setVisible(visible);
    // The result says whether the window now has the requested state, so a successful hide returns
    // true as well.
    return window->isVisible() == visible;
  };
  h.ShowControls = [window](std::int16_t flags) {
    if (window) window->Layout().ShowControls(flags);
  };
  h.SetButtonText = [window](int button, const QString& caption, const QString& toolTip) {
    if (window) setAnswerButton(*window, button, caption, toolTip);
  };
  h.SetWaitState = [window](bool on) {
    if (window) window->Dispatch().SetWaitState(on);
  };
  h.EnableExit = [window](bool enabled) {
    if (!window) return;
    if (QAction* exit = window->Menus().Item(QStringLiteral("miExit"))) exit->setEnabled(enabled);
  };
  // close() lets the window run its close handling first; exit(0) then tells the event loop to end
  // even if the window refused to close or is already gone.
  h.Quit = [window] {
    if (window) window->close();
    QCoreApplication::exit(0);
  };
  h.SetDB = [window](const QString& file) { return window && window->Databases().SetDB(file); };
  h.SetNewDB = [window](const QString& file) { return window && window->Databases().SetNewDB(file); };
  h.RefreshDatabaseLoaded = [window] {
    if (window) window->SetCaption();
  };
  h.GetParent = [window] { return window ? window->Folders().GetParent() : 0; };
  h.VirtualPathId = [](const QString& path) { return folders::VirtualPathId(g_dbMain, path, pump); };
  h.OpenVirtualPath = [window](const QString& path, std::int32_t& id) -> std::int16_t {
    if (!window) return ECF::ECF_ERR_UNDEFINED;
    // The edition is fixed at compile time. The reader's call supplies its own result code and
    // fills id itself; the other branch returns ECF_OK and leaves the outcome in id.
    if constexpr (ReaderEdition) {
      return reader::OpenExistingVirtualPath(window->Folders(), path, id, pump);
    } else {
      id = shell::OpenVirtualPath(window->Folders(), path, true, nullptr, pump);
      return ECF::ECF_OK;
    }
  };
  h.EcfImage = [window]() -> imaging::ImagingControl* { return window ? window->lEcf : nullptr; };
  h.OcrState = [](std::int32_t id) { return capture::TPGReadTemplate(g_dbMain, id).state; };
  h.ErrorBox = [window](const QString& text) {
    ui::MsgBox(text, QMessageBox::NoIcon, QMessageBox::Ok, QString(), QMessageBox::NoButton, window);
  };
  h.accessType = ReaderEdition ? 2 : 1;
  h.reader = ReaderEdition;
  // The hooks are moved away here, so every one of them has to be set before this call.
  ECF::SetHost(std::move(h));

  ECF::FilingWindow filing;
  // These two are plain pointers without the guard, so the window has to outlive any filing
  // command that uses them.
  filing.folders = &main.Folders();
  filing.mainWindow = &main;
  filing.openPicbase = [window](std::int32_t id) { return window && window->Store().OpenPicbase(id, false); };
  filing.action = [window](std::int16_t id) {
    if (!window) return;
    // A command moves through the list: the viewer's focus would make the
    // navigation actions turn pages instead.
    QWidget* port = window->Viewer().picViewPort;
    QWidget* focus = QApplication::focusWidget();
    // Focus counts as the viewer's when it is on the port itself or on a widget inside it. Without
    // an active list, focus stays where it is.
    if (port && focus && (focus == port || port->isAncestorOf(focus)) && window->Folders().lvActiveRef)
      window->Folders().lvActiveRef->setFocus();
    window->Dispatch().Action(id);
  };
  filing.setOccupied = [window](bool busy) {
    if (window) window->SetOccupied(busy, true);
  };
  filing.setBusyPointer = [window](bool busy) {
    if (window) shell::SetBusyPointer(window, busy);
  };
  ECF::InstallFilingCommands(std::move(filing));

  InstallUnattendedBoxes();
  ECF::InstallWorkWindowRule();
}

void InstallUnattendedBoxes() {
  // Nobody answers a box of a hidden command-mode program: the default
  // answer is taken at once, the text logged and traced. Shown again, the
  // window shows its boxes.
  ui::SetUnattendedBoxes([](const QString& text, QMessageBox::StandardButton answer) {
    // Both flags are read for each box, so the rule follows the window as a client hides or shows
    // it. False leaves the box to be shown as usual; true means it has been dealt with.
    if (!(g_bEcfMode && g_bEcfHidden)) return false;
    User::WriteLog(text, true, LOG_ERROR);
    // The trace gives the button as its number: a default of Ok, 0x400, appears as [1024].
    User::EcfTrace(QStringLiteral("Box answered by default [%s]: %s"),
                   {QString::number(int(answer)), text});
    return true;
  });
}

}  // namespace shell
