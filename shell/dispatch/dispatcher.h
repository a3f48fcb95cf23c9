#pragma once
// frmMain.Action and the handlers that reach it: every menu, pop-up, zoom
// and recent-database item, every toolbar button and the answer buttons
// turn into one numbered command (ActionId) or a named operation.
//
// The main window owns one Dispatcher, connects its MainMenus and
// MainToolbars with Connect, and registers each subsystem's operation as
// that operation exists (Register for a command id, RegisterItem for an
// item that reaches an operation directly). Until then the command logs one
// red line naming it and does nothing. The dispatcher itself never tests the
// busy state; the operations it reaches do. User-interface thread only.

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class QDialog;
class QWidget;

namespace viewer {
class MainViewer;
}

namespace shell {

class MainMenus;
class MainToolbars;

// A modal window the dispatcher shows, made owned by `owner`.
using DialogFactory = std::function<std::unique_ptr<QDialog>(QWidget* owner)>;

struct DispatchHooks {
  QPointer<QWidget> owner;  // the main window; owns the modal windows
  MainToolbars* toolbars = nullptr;
  viewer::MainViewer* viewer = nullptr;

  std::function<bool()> Busy;            // g_bOccupied; absent: the global
  std::function<bool()> DatabaseOpen;    // a main database is open; absent: g_sOpenDatabase
  std::function<QWidget*()> ActiveList;  // lvActiveRef
  std::function<QString()> HelpFile;     // id 23; absent: g_sHelpFile
  // SysOperations.OpenWithAssociatedProgram without waiting; absent: the real one.
  std::function<void(const QString&)> OpenWithAssociatedProgram;
  // CMRU.GetItem(index, not abbreviated); absent: the stored list.
  std::function<QString(int)> RecentDatabase;
  std::function<void(const QString&)> SetDB;  // dlgSettings.SetDB
  DialogFactory MakeSettings;                 // dlgSettings
  DialogFactory MakeAbout;                    // frmAbout
  // miExit: a close by code; absent: owner->close().
  std::function<void()> CloseMainWindow;
  // ECF.LeaveWaitState; absent: the command server's.
  std::function<void(int)> LeaveWaitState;
};

class Dispatcher : public QObject {
  Q_OBJECT
 public:
  explicit Dispatcher(DispatchHooks hooks, QObject* parent = nullptr);
  ~Dispatcher() override;

  // frmMain.Action.
  void Action(std::int16_t ActionId);

  // The operation of a command id (1 to 34 without 5, 23, 24 and 30 to 33,
  // which work here); replaces an earlier one.
  void Register(std::int16_t id, std::function<void()> operation);
  // The operation of an item that does not go through an id (miNewDB,
  // piOpenDoc, ...), by the item's name. On the folder pop-up it runs after
  // the item's id (piSearch: the whole command; piNewFolder: the expansion).
  void RegisterItem(const QString& itemName, std::function<void()> operation);
  // The folder pop-up's protocol, run before each of its items (named):
  // true when the folder under the mouse was made current.
  void RegisterFolderPopup(std::function<bool(const QString& itemName)> protocol);

  // Menu and toolbar clicks reach Action and the item handlers.
  void Connect(MainMenus& menus, MainToolbars& toolbars);

  // The handlers themselves, public for the callers that are not signals.
  void MenuClicked(const QString& itemName);
  void MRUClicked(int index);
  void ZoomClicked(int index);
  void ButtonClick(std::int16_t tag);

  // frmMain.ShowSettings (id 5).
  void ShowSettings();
  // frmMain.SetWaitState: the flag, then the answer bands.
  void SetWaitState(bool bState);

 private:
  void notYet(const QString& what);
  // An operation run as one window action when it touches the archive.
  void runAction(bool touches, bool writes, const std::function<void()>& operation);
  bool busy() const;
  bool databaseOpen() const;
  void showModal(const DialogFactory& make);
  void openWithAssociated(const QString& file);
  void zoom(std::int16_t id);
  void answer(int value);
  void setFitButtons(bool fitPage, bool fitWidth);

  DispatchHooks h_;
  QPointer<MainMenus> menus_;
  QHash<std::int16_t, std::function<void()>> operations_;
  QHash<QString, std::function<void()>> items_;
  std::function<bool(const QString& itemName)> folderPopup_;
};

}  // namespace shell
