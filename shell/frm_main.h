#pragma once
// The main window. It is made of one part per subsystem, each holding its
// subsystem's controls and state: the menus (shell::MainMenus), the band bar
// and toolbars (shell::MainToolbars), the folder tree and lists
// (folders::MainFolders), the page viewer (viewer::MainViewer), the picture
// store (database::MainStore), the database session and its open/new
// operations (database::MainSession, database::SettingsDatabases), the
// layout (shell::MainLayout), the keys (shell::KeyHandler), the command
// dispatcher with the command state, the recognition commands
// (capture::OcrCommands), the move command (editing::MoveCommands), the
// properties command (editing::PropertiesCommands), the merge/split entry
// (editing::MergeCommands), the
// tree's pop-up and drag and drop, and the shut-down (shell::MainShutDown).
// This class makes the parts, hands each the operations of its neighbours
// and hands the parts out.
//
// Every region lies on one client widget and is placed in twips by the
// layout part: band bar, tree, lists, viewer pane, splitters and status bar
// alike. The menu bar lies outside it.
//
// Loading subclasses the window and, at the end, lvFolders, lvSearchResults
// and tvFolders; unloading removes the four in the same order and then
// releases the viewer's scroll bars.

#include <QMainWindow>
#include <QPointer>
#include <array>
#include <memory>

#include "foundations/c_scrollbars.h"
#include "foundations/ex_viewer_wait_link.h"
#include "foundations/sub_class.h"
#include "foundations/program_state/main_window_binding.h"

class QLabel;

namespace folders {
class MainFolders;
}
namespace imaging {
class ImagingControl;
}
namespace viewer {
class MainViewer;
class ActiveList;
class PictureSource;
class PictureSink;
}  // namespace viewer
namespace imaging {
class ImageHolder;
}
namespace database {
class MainStore;
class MainSession;
class SettingsDatabases;
}  // namespace database
namespace capture {
class OcrCommands;
}
namespace editing {
class MoveCommands;
class DeleteCommands;
class MergeCommands;
class PropertiesCommands;
class CopyCommands;
}
namespace output {
class MainExport;
class MainOutput;
}
class frmOcr;
namespace shell {
class MainMenus;
class MainToolbars;
class MainLayout;
class KeyHandler;
class MainShutDown;
class Dispatcher;
class CommandState;
class ViewerPaneEvents;
class FolderPopup;
class TreeDrag;
class MainStartup;
}  // namespace shell

class frmMain : public QMainWindow, public SubClass::MinimumSizeSource {
  Q_OBJECT
 public:
  frmMain();
  ~frmMain() override;

  // The main window while it exists (one per process), else nullptr.
  static frmMain* Current();

  folders::MainFolders& Folders() const { return *folders_; }
  viewer::MainViewer& Viewer() const { return *viewer_; }
  database::MainStore& Store() const { return *store_; }
  // The main database session and the open/new database operations.
  database::MainSession& Session() const { return *session_; }
  database::SettingsDatabases& Databases() const { return *databases_; }
  shell::MainMenus& Menus() const { return *menus_; }
  shell::MainToolbars& Toolbars() const { return *toolbars_; }
  shell::MainLayout& Layout() const { return *layout_; }
  shell::Dispatcher& Dispatch() const { return *dispatcher_; }
  shell::CommandState& State() const { return *state_; }
  shell::MainShutDown& ShutDown() const { return *shutdown_; }
  // The start-up's part (its flags and dialogs) while it exists.
  void AttachStartup(shell::MainStartup* startup);
  // The recognition commands, working through the start-up's frmOcr once
  // it is handed over here.
  capture::OcrCommands& Ocr() const { return *ocrCommands_; }
  // The move command and the move a drop on the tree makes.
  editing::MoveCommands& Moves() const { return *moves_; }
  // The properties command and the document and folder edits.
  editing::PropertiesCommands& Properties() const { return *properties_; }
  // The print command.
  output::MainOutput& Output() const { return *output_; }
  // The export command.
  output::MainExport& Export() const { return *export_; }
  // m_bMultiExport of the start-up ("multi_export" 1).
  bool MultiExport() const;
  // The recognition form's scratch image lOcr; null before the form exists.
  imaging::ImageHolder* OcrImage() const;
  void UseOcrForm(frmOcr& form);
  // The client area every region is placed on.
  QWidget* Client() const { return client_; }

  // Minimum outer size in pixels, as the layout part computes it.
  int GetMinWidth() const override;
  int GetMinHeight() const override;

  // The busy state: commands return at once while it is set, and the
  // window's contents take no input; windows it owns stay usable.
  void SetOccupied(bool occupied, bool setFocus);
  // Rebuilds the caption and the application title.
  void SetCaption();
  // Every command's state computed again.
  void SetState();
  // Admin mode (every command) or user mode, applied to every part.
  void SetUserMode(bool bAdminMode);
  // The six top menus, the band bar and every toolbar together.
  void EnableCommands(bool enabled);
  // Status bar panel 1 (location), 2 (item count) or 3 (page).
  void SetStatusText(int panel, const QString& text);
  QLabel* StatusPanel(int panel) const;

  // The saved geometry restored, on the client area's real size.
  void LoadGeometry();

  // The unload steps (subclassing removed, scroll bars released); runs once.
  void Form_Unload();

  // The viewer pane, holding the page viewer.
  QWidget* picContainer = nullptr;
  // The command server's own imaging control, never shown: it loads, prints
  // and exports pages without disturbing the viewer.
  imaging::ImagingControl* lEcf = nullptr;
  // Splitter grips: vertical between the left column and the viewer,
  // horizontal between the tree and the list; the drag bars shown while
  // one of them is dragged.
  QWidget* imgSplitterV = nullptr;
  QWidget* imgSplitterH = nullptr;
  QWidget* picSplitterV = nullptr;
  QWidget* picSplitterH = nullptr;
  QWidget* StatusBar = nullptr;
  // The viewer's scroll bars, attached to picContainer; released on unload.
  std::unique_ptr<CScrollbars> CSb;
  // The window has been laid out by a resize at least once.
  bool m_bResizedBefore = false;
  bool m_bAdminMode = true;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  // The client area's size changes lay the panes out again.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void makeWidgets();
  void makeViewer();
  void makeStore();
  void makeSession();
  void wireFolders();
  void makeCommands();
  void makeFolderCommands();
  void makeMaintenance();
  void makeMoves();
  void makeDeletes();
  void makeCopies();
  void makeProperties();
  void makeMerges();
  void makeTreeDrag();
  // The tree after folder src went under dest.
  void repairTreeAfterFolderMove(std::int32_t src, std::int32_t dest);
  // The search results after these documents or folders moved or went:
  // their entries show where they lie now, or leave.
  void refreshSearchResults(const QList<std::int32_t>& ids);
  void makeLayoutAndKeys();
  void makeShutDown();
  void linkZoomBoxes();
  void fitFirstStartToBands();
  void release();
  // Long work under way: the busy state with the window's input taken, or a
  // client's command. A dialog's hold of the busy flag alone is none.
  bool atWork() const;

  QWidget* client_ = nullptr;
  std::array<QLabel*, 3> panels_{};
  shell::MainMenus* menus_ = nullptr;        // owned by this window
  shell::MainToolbars* toolbars_ = nullptr;  // owned by client_
  folders::MainFolders* folders_ = nullptr;  // owned by client_
  std::unique_ptr<viewer::PictureSource> pictures_;
  std::unique_ptr<viewer::PictureSink> pictureSink_;
  std::unique_ptr<capture::OcrCommands> ocrCommands_;
  std::unique_ptr<viewer::ActiveList> activeList_;
  std::unique_ptr<viewer::MainViewer> viewer_;
  std::unique_ptr<database::MainStore> store_;
  std::unique_ptr<database::MainSession> session_;
  std::unique_ptr<database::SettingsDatabases> databases_;
  std::unique_ptr<shell::CommandState> state_;
  std::unique_ptr<shell::Dispatcher> dispatcher_;
  std::unique_ptr<shell::MainLayout> layout_;
  std::unique_ptr<shell::KeyHandler> keys_;
  std::unique_ptr<shell::ViewerPaneEvents> paneEvents_;
  std::unique_ptr<shell::FolderPopup> folderPopup_;
  std::unique_ptr<editing::MoveCommands> moves_;
  std::unique_ptr<editing::DeleteCommands> deletes_;
  std::unique_ptr<editing::CopyCommands> copies_;
  std::unique_ptr<editing::PropertiesCommands> properties_;
  std::unique_ptr<editing::MergeCommands> merges_;
  std::unique_ptr<output::MainOutput> output_;
  std::unique_ptr<output::MainExport> export_;
  std::unique_ptr<QObject> treeDrag_;  // shell::TreeDrag; none in the reader
  std::unique_ptr<shell::MainShutDown> shutdown_;
  // Context of the connections between parts; dropped first on the way out.
  std::unique_ptr<QObject> links_;
  QPointer<shell::MainStartup> startup_;
  QPointer<frmOcr> ocrForm_;  // unloaded by the release order
  // The system operations reach this window and the wait window through
  // these while the window exists.
  std::unique_ptr<shell::MainWindowBinding> binding_;
  ExViewerWaitLink waitWindow_;
  bool unloaded_ = false;
};
