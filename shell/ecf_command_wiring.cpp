/*
 * Connects the command server to the main window by filling a table of callbacks. They hold
 * QPointers, which turn null when the window or the startup object is destroyed, so a late command
 * gets a neutral answer instead of following a dangling pointer. The table is handed over before
 * the commands are installed.
 */
#include "shell/ecf_command_wiring.h"

#include <QPointer>

#include "capture/frm_ocr.h"
#include "commandserver/ecf_command_services.h"
#include "database/main_store.h"
#include "folders/main_folders.h"
#include "shell/file_print.h"
#include "shell/frm_main.h"
#include "shell/main_startup.h"

namespace shell {

void WireCaptureCommands(frmMain& main, MainStartup& startup) {
  QPointer<frmMain> window(&main);
  QPointer<MainStartup> parts(&startup);
  ECF::CommandServices s;
  s.mainWindow = [window]() -> QWidget* { return window.data(); };
  s.setOccupied = [window](bool occupied, bool setFocus) {
    if (window) window->SetOccupied(occupied, setFocus);
  };
  s.setState = [window] {
    if (window) window->SetState();
  };
  s.getParent = [window] { return window ? std::int32_t(window->Folders().GetParent()) : 0; };
  s.foldersLoad = [window](std::int32_t folder, std::int32_t select, bool switchTab, bool reload) {
    if (window) window->Folders().FoldersLoad(folder, select, switchTab, reload);
  };
  // Without a window the answer is true, whereas openDocument answers false.
  s.folderStands = [window](std::int32_t folder) {
    return !window || window->Folders().FolderNodeStands(folder, false);
  };
  s.newPic = [parts] { return parts ? parts->NewPic() : nullptr; };
  s.capture = [parts] { return parts ? parts->Capture() : nullptr; };
  s.ocr = [parts] { return parts ? parts->Ocr() : nullptr; };
  s.openDocument = [window](std::int32_t id, QString& path) {
    return window && window->Store().OpenDocument(id, path);
  };
  // An empty result means there was no window; otherwise it is the dialog's Copies once
  // ShowPrinter has returned.
  s.filePrint = [window]() -> std::optional<std::int16_t> {
    if (!window) return std::nullopt;
    FilePrint dialog(window);
    dialog.PrinterDefault = true;
    dialog.CancelError = true;
    dialog.ShowPrinter();
    return dialog.Copies;
  };
  // `s` is moved from here and must not be used further down.
  ECF::SetCommandServices(std::move(s));
  // The recognition run loads the command's pages into the hidden image.
  if (frmOcr* form = startup.Ocr()) form->driver.hooks.lEcf = [] { return &ECF::HiddenImage(); };
  ECF::InstallCaptureAndOutputCommands();
}

}  // namespace shell
