#pragma once
// The main window's creation and first activation. Creation runs three
// groups in order: the early initialisation (a stale safety copy deleted,
// the program's path and version written), the load steps (switches, the
// installer log, the configured database, JPEG quality, the recognition
// engine, the scan dialog, the caption, the cache), and the late
// initialisation (last export folder, the splash hidden; the recognition
// window stays loaded, hidden, for the main window's recognition commands).
// The first activation then checks the configured
// database, opens it outside command mode, starts the command server in
// command mode and enables the commands.
//
// The operations of the menus, the layout, the lists, the viewer, the
// dispatcher and the database session are reached through StartupHooks;
// a hook not set is a step that does nothing yet.

#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "capture/dlg_new_pic.h"
#include "foundations/registry.h"
#include "capture/main_capture.h"
#include "capture/frm_ocr.h"
#include "search/dlg_search.h"

class frmMain;

namespace shell {

struct StartupHooks {
  // Load step 2: restore the saved geometry (after centring).
  std::function<void()> loadGeometry;
  // Load step 9: splitter colours and places.
  std::function<void()> placeSplitters;
  // Load step 10: the list views' columns and images.
  std::function<void()> initListViews;
  // Load step 16: toolbars, then menus, for the admin mode given.
  std::function<void(bool adminMode)> setToolbars;
  std::function<void(bool adminMode)> setMenus;
  // Load step 22: the viewer's port and an empty viewer.
  std::function<void()> initViewer;
  // Load step 23: the page cache size (0 turns the cache off).
  std::function<void(std::int32_t cacheSize)> applyCacheSize;
  // Late step 1: the active list's first item selected.
  std::function<void()> selectFirstItem;
  // Late step 4: the viewer pane shown or hidden.
  std::function<void(bool show)> showViewer;
  // Activation steps 3 and 15: the six top menus, the band bar and every
  // toolbar disabled, then enabled again; step 3 also marks the band bar
  // shown.
  std::function<void(bool enabled)> enableCommands;
  // Activation step 6: the configured database's check and conversion,
  // then its memo support (the conversion component); results logged.
  std::function<bool(const QString& path, bool checkSubDatabases)> dbCheckVersion;
  std::function<bool(const QString& path)> addMemoSupport;
  // Activation step 7: open the configured database and load its tree.
  std::function<bool(const QString& path)> dbInitialise;
  // The reader's activation step 6 when the configured database is
  // missing: the Open database command.
  std::function<void()> openDatabaseCommand;
  // Whether the open database is read-only (activation steps 6 and 11).
  std::function<bool()> readOnlyDatabase;
  // Activation step 9: the user mode applied to toolbars, menus, dialogs.
  std::function<void(bool adminMode)> setUserMode;
  // Activation steps 10 and 11: the open database's word list.
  dlgSearch::WordSource words;
  // Activation step 14: the shown list's item selected and shown.
  std::function<void(int index)> selectListItem;
  // Activation step 17: every command's state computed.
  std::function<void()> setState;
};

// The hooks every main window's start-up uses; the program fills them.
StartupHooks& Hooks();

// The start-up's part of the main window: its flags and the windows it
// loads. Owned by the program beside the main window.
class MainStartup : public QObject {
  Q_OBJECT
 public:
  explicit MainStartup(frmMain& main);
  ~MainStartup() override;

  // Groups A, B and C. With `show` the window is then shown and activated;
  // in hidden command mode the first activation runs at once.
  void Create(bool show);
  // The first activation; every later call does nothing.
  void Activate();

  bool m_bShowErrors = false;
  bool m_bAdminMode = false;
  bool m_bMultiExport = false;

  dlgNewPic* NewPic() const { return newPic_; }
  dlgSearch* Search() const { return search_; }
  // The search dialog, loaded (with the hooks it reads) when it is not.
  dlgSearch* LoadSearch();
  frmOcr* Ocr() const { return ocr_; }
  capture::MainCapture* Capture() const { return capture_.get(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void earlyInitialisation();
  void loadSteps();
  void lateInitialisation();
  void makeSearch();

  frmMain& main_;
  // The settings writes from creation to the end of the first activation,
  // gathered into one write of the file.
  std::unique_ptr<Registry::WriteBatch> settingsWrites_;
  QPointer<dlgNewPic> newPic_;
  // Scanning and import over the scan dialog, made with it.
  std::unique_ptr<capture::MainCapture> capture_;
  QPointer<dlgSearch> search_;
  QPointer<frmOcr> ocr_;
  bool activating_ = false;
  // The engine reads barcodes: the search dialog's barcode field works.
  bool barcode_ = false;
};

// An error of a start-up step: its number and description.
struct StartupError {
  std::int32_t number;
  QString description;
};

// Shows the error box and logs "Error code <n> while initializing"; an
// error 339 (a component missing) then ends the program.
void ReportInitialisationError(const StartupError& error);

// Set when the start-up found that the program cannot go on (a hidden
// command-mode program whose channel could not be made): the code it ends
// with, without entering the event loop. Empty otherwise.
std::optional<int> StartupEnded();

}  // namespace shell
