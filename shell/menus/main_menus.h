#pragma once
// The menus part of the main window: the menu bar's six menus, the three
// pop-up menus and the zoom menu, each menu and item a QMenu or QAction whose
// objectName is its name (control arrays as "miMRU(1)", "miZoom(10)").
// Captions come from the resource library's texts; no item has a shortcut or
// a mnemonic, so an "&" in a caption shows as itself, except the "&n " that
// SetupMRU puts before a recent database.
//
// The main window calls: SetMenus(m_bAdminMode) at load step 16 (after the
// toolbars' SetToolbars) and from SetUserMode; SetupMRU after a database was
// created or opened; the toolbars' BuildToolbars runs BuildZoomMenu. Clicks
// arrive as signals for the dispatcher. User-interface thread only.

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QAction;
class QMainWindow;
class QMenu;

namespace shell {

class MainMenus : public QObject {
  Q_OBJECT
 public:
  // Builds every menu on `host`; the menu bar's menus go into its menu bar.
  explicit MainMenus(QMainWindow* host);
  ~MainMenus() override;

  // The item of that name (a menu's own action for a menu), or nullptr.
  QAction* Item(const QString& name) const;
  // The menu of that name (menu bar menus, containers, submenus), or nullptr.
  QMenu* Menu(const QString& name) const;
  QAction* MRU(int index) const;   // miMRU(0) to miMRU(4)
  QAction* Zoom(int index) const;  // miZoom(1) to miZoom(11)

  // Sets a caption as plain text: an "&" shows as itself.
  static void SetCaption(QAction* item, const QString& caption);
  // The caption as shown, "&&" read back as "&".
  static QString Caption(const QAction* item);

  // frmMain.SetMenus: captions, the undo item cleared, the recent list, the
  // visibility rules of command mode, reader edition and `bAdminMode`, and
  // miDisplayHelp enabled only outside command mode.
  void SetMenus(bool bAdminMode);
  // frmMain.SetupMRU: in command mode the five recent items are hidden and
  // the stored list is neither read nor written; otherwise RecentDatabases
  // gives the entries to show.
  void SetupMRU();
  // frmMain.BuildZoomMenu: the eleven zoom entries, then `layOutZoomBox`;
  // each step on its own.
  void BuildZoomMenu(const std::function<void()>& layOutZoomBox = {});
  // The undo item as ClearUndo leaves it: text 1072, disabled.
  void ClearUndoMenu();
  // The six menus of the menu bar enabled or disabled together (the first
  // activation's steps 3 and 15).
  void SetTopMenusEnabled(bool enabled);

  // Reads the stored recent list, puts the open database on top, writes it
  // back and gives the entries as shown (newest first, shortened to 40
  // characters). Filled by the main window over CMRU; empty: no entries.
  std::function<QStringList()> RecentDatabases;
  // Drops the viewer's undo image (the viewer's ClearUndo); may be empty.
  std::function<void()> DropUndoImage;

 signals:
  // A click on an item that is neither a recent nor a zoom entry.
  void Clicked(const QString& name);
  void MRUClicked(int index);
  void ZoomClicked(int index);

 private:
  void build(QMainWindow* host);
  void setCaptions(int step);
  QAction* add(QMenu* menu, const QString& name, const QString& caption, bool separator);

  QHash<QString, QAction*> items_;
  QHash<QString, QMenu*> menus_;
};

}  // namespace shell
