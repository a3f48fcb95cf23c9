/*
 * Builds the main window's menus once from the entry table, then rewrites their captions,
 * visibility and enabled state on demand. The constructor creates the menus and actions, files
 * them by name in two hashes and connects the items to signals; the later methods find their
 * targets through those hashes and create no new ones. SetMenus is the full refresh: captions in
 * steps, the undo item, the recent list, then visibility. Command mode is read from a global on
 * each call, so a change of mode shows only when SetMenus or SetupMRU runs again.
 */
#include "shell/menus/main_menus.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <exception>

#include "foundations/lanuage.h"
#include "foundations/program_state/program_globals.h"
#include "foundations/program_state/reader_edition.h"
#include "shell/menus/menu_rules.h"

namespace shell {

namespace {

struct ZoomEntry {
  const char* caption;
  const char* tag;
};
// The position gives the zoom index: kZoom[0] fills miZoom(1) and kZoom[7] fills miZoom(8), so
// reordering rows changes the index a percentage reports.
constexpr ZoomEntry kZoom[] = {{"500 %", "500"}, {"400 %", "400"}, {"300 %", "300"},
                               {"200 %", "200"}, {"100 %", "100"}, {"50 %", "50"},
                               {"25 %", "25"},   {"10 %", "10"}};

// Absorbs only exceptions derived from std::exception; others reach the caller. What a step
// changed before it threw stays changed.
void guarded(const std::function<void()>& step) {
  try {
    step();
  } catch (const std::exception&) {
    // A failing step is skipped; the next one runs.
  }
}

}  // namespace

// The host becomes the QObject parent and so deletes this object. Captions are the table's
// defaults until SetMenus runs.
MainMenus::MainMenus(QMainWindow* host) : QObject(host) { build(host); }

MainMenus::~MainMenus() = default;

void MainMenus::SetCaption(QAction* item, const QString& caption) {
  if (item == nullptr) return;
  QString text = caption;
  item->setText(text.replace('&', QLatin1String("&&")));
}

// A recent item keeps its mnemonic mark: "&1 /a/R&&D.dat" reads back as "&1 /a/R&D.dat".
QString MainMenus::Caption(const QAction* item) {
  if (item == nullptr) return {};
  QString text = item->text();
  return text.replace(QLatin1String("&&"), QLatin1String("&"));
}

// `menu` must not be null. The name is the key in items_, so a second entry with the same name
// would replace the first there.
QAction* MainMenus::add(QMenu* menu, const QString& name, const QString& caption, bool separator) {
  QAction* action = separator ? menu->addSeparator() : menu->addAction(QString());
  action->setObjectName(name);
  if (!separator) SetCaption(action, caption);
  action->setShortcut(QKeySequence());
  items_.insert(name, action);
  return action;
}

void MainMenus::build(QMainWindow* host) {
  QMenuBar* bar = host->menuBar();
  for (const MenuEntry& e : MenuEntries()) {
    const QString name = QString::fromUtf8(e.name);
    const QString caption = QString::fromUtf8(e.defaultText);
    switch (e.kind) {
      case MenuKind::Menu:
      case MenuKind::Container:
      case MenuKind::Submenu: {
        // The parent is found only if its row came earlier, so the table must list a menu before
        // its children.
        QMenu* parent = e.parent != nullptr ? menus_.value(QString::fromUtf8(e.parent)) : nullptr;
        auto* menu = new QMenu(host);
        menu->setObjectName(name);
        menu->setTitle(QString(caption).replace('&', QLatin1String("&&")));
        menu->menuAction()->setObjectName(name);
        if (e.kind == MenuKind::Menu) {
          bar->addMenu(menu);
        } else if (parent != nullptr) {
          parent->addMenu(menu);
        }
        menus_.insert(name, menu);
        // The menu's own action is filed too, so SetMenus can show or hide a whole menu by name
        // like an item.
        items_.insert(name, menu->menuAction());
        break;
      }
      case MenuKind::Item:
      case MenuKind::Separator: {
        QMenu* parent = menus_.value(QString::fromUtf8(e.parent));
        QAction* action = add(parent, name, caption, e.kind == MenuKind::Separator);
        if (name.startsWith(QLatin1String("miMRU("))) {
          action->setVisible(false);
          // Position 6 is the digit after "miMRU(": "miMRU(3)" gives 3. Only one digit is read.
          const int index = name.mid(6, 1).toInt();
          connect(action, &QAction::triggered, this, [this, index] { emit MRUClicked(index); });
        } else if (e.kind == MenuKind::Item) {
          connect(action, &QAction::triggered, this, [this, name] { emit Clicked(name); });
        }
        break;
      }
    }
  }
  QMenu* zoom = menus_.value(QStringLiteral("miZoomMain"));
  // The table holds just the miZoomMain container; its actions are added here, blank until
  // BuildZoomMenu fills them.
  for (int i = 1; i <= 11; ++i) {
    QAction* action = add(zoom, QStringLiteral("miZoom(%1)").arg(i), QString(), false);
    action->setCheckable(true);
    connect(action, &QAction::triggered, this, [this, i] { emit ZoomClicked(i); });
  }
}

QAction* MainMenus::Item(const QString& name) const { return items_.value(name); }
QMenu* MainMenus::Menu(const QString& name) const { return menus_.value(name); }
QAction* MainMenus::MRU(int index) const { return Item(QStringLiteral("miMRU(%1)").arg(index)); }
QAction* MainMenus::Zoom(int index) const { return Item(QStringLiteral("miZoom(%1)").arg(index)); }

void MainMenus::setCaptions(int step) {
  for (const MenuEntry& e : MenuEntries()) {
    if (e.captionStep != step || e.textId == 0) continue;
    // miUpdate closes step 5, after every pop-up entry.
    if (step == 5 && QLatin1String(e.name) == QLatin1String("miUpdate")) continue;
    const QString caption = Lanuage::GetText(e.textId, QString::fromUtf8(e.defaultText));
    QMenu* menu = menus_.value(QString::fromUtf8(e.name));
    if (menu != nullptr) {
      menu->setTitle(QString(caption).replace('&', QLatin1String("&&")));
    } else {
      SetCaption(Item(QString::fromUtf8(e.name)), caption);
    }
  }
  if (step == 5) SetCaption(Item("miUpdate"), Lanuage::GetText(1095, "Updates via Internet"));
}

void MainMenus::ClearUndoMenu() {
  QAction* undo = Item("miUndo");
  SetCaption(undo, Lanuage::GetText(1072, "Ongedaan maken"));
  undo->setEnabled(false);
}

void MainMenus::SetTopMenusEnabled(bool enabled) {
  for (const char* name :
       {"miOptions", "miCommon", "miSelection", "miImage", "miNavigate", "miHelp"}) {
    Item(name)->setEnabled(enabled);
  }
}

void MainMenus::SetMenus(bool bAdminMode) {
  setCaptions(1);
  if (DropUndoImage) DropUndoImage();
  ClearUndoMenu();
  setCaptions(3);
  SetupMRU();
  setCaptions(5);
  // The values are matched by position to ecfMode, reader and admin, so their order must follow
  // MenuFlags.
  const MenuFlags flags{g_bEcfMode, ReaderEdition, bAdminMode};
  // Recent entries are not in this list, so what SetupMRU has just shown or hidden stands.
  for (const auto& [name, visible] : MenuVisibility(flags)) {
    if (QAction* item = Item(name)) item->setVisible(visible);
  }
  Item("miDisplayHelp")->setEnabled(!g_bEcfMode);
}

void MainMenus::SetupMRU() {
  if (g_bEcfMode) {
    for (int n = 0; n <= 4; ++n) MRU(n)->setVisible(false);
    return;
  }
  const QStringList entries = RecentDatabases ? RecentDatabases() : QStringList();
  MRU(0)->setVisible(!entries.isEmpty());
  for (int n = 1; n <= 4; ++n) {
    QAction* item = MRU(n);
    // With two entries, n = 1 and 2 show entries 0 and 1, and 3 and 4 are hidden. Entries past the
    // fourth are ignored.
    if (n > entries.size()) {
      item->setVisible(false);
      continue;
    }
    item->setVisible(true);
    // The number is the item's mnemonic; the path shows as it is.
    item->setText(QStringLiteral("&%1 ").arg(n) +
                  QString(entries.at(n - 1)).replace('&', QLatin1String("&&")));
    item->setEnabled(true);
  }
}

void MainMenus::BuildZoomMenu(const std::function<void()>& layOutZoomBox) {
  guarded([this] {
    for (int i = 0; i < 8; ++i) {
      SetCaption(Zoom(i + 1), QString::fromUtf8(kZoom[i].caption));
      Zoom(i + 1)->setData(QString::fromUtf8(kZoom[i].tag));
    }
  });
  guarded([this] {
    Zoom(9)->setSeparator(true);
    // build made this action checkable along with the other zoom entries; a separator must not be.
    Zoom(9)->setCheckable(false);
  });
  guarded([this] {
    SetCaption(Zoom(10), Lanuage::GetText(157, "Volledig document"));
    Zoom(10)->setData(QStringLiteral("-1"));
    SetCaption(Zoom(11), Lanuage::GetText(158, "Volledige breedte"));
    Zoom(11)->setData(QStringLiteral("-2"));
  });
  if (layOutZoomBox) guarded(layOutZoomBox);
}

}  // namespace shell
