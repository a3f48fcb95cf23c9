/*
 * Drives the folder tree, the document list and the search results: it builds the widgets and
 * turns clicks, keys and focus changes into folder loads, viewer calls and the context menu.
 * lvActiveRef is the list on show, and the actions work on that one. A click first has its entry
 * compared with the database by EntriesStand, then goes to lvActiveRef_ItemAction, which drives
 * the viewer through hooks that may be unset. Such calls can run the event loop and refill the
 * list, so code keeps a row's key across them and looks the row up again instead of keeping its
 * pointer.
 */
#include "platform/ui/message_box.h"
#include "folders/main_folders.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPalette>
#include <QTabBar>
#include <QTreeWidget>

#include "folders/entry_check.h"
#include "folders/view_keys.h"
#include "foundations/held_box_route.h"
#include "foundations/lanuage.h"
#include "foundations/log_writer.h"
#include "foundations/sub_class.h"
#include "foundations/window_task.h"
#include "platform/dao/dao_error.h"
#include "platform/dao/database.h"
#include "foundations/program_state/occupied.h"
#include "foundations/program_state/program_globals.h"
#include "platform/ui/system_colours.h"


namespace folders {
namespace {

QTreeWidget* makeTree(QWidget* client, const char* name) {
  auto* view = new QTreeWidget(client);
  view->setObjectName(QString::fromLatin1(name));
  view->setRootIsDecorated(true);
  view->setHeaderHidden(true);
  view->setColumnCount(1);
  view->setUniformRowHeights(true);
  view->setSortingEnabled(false);
  return view;
}

ListView* makeList(QWidget* client, const char* name) {
  auto* view = new ListView(client);
  view->setObjectName(QString::fromLatin1(name));
  view->setColumnCount(3);
  view->setSortingEnabled(false);
  view->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Must follow setSortingEnabled(false), which also makes the header of a tree view unclickable.
  // The header clicks are what the column handlers sort on.
  view->header()->setSectionsClickable(true);
  return view;
}

}  // namespace

// Text 1147: what the search results have always said of a hit whose row
// went, and what every list and the tree say of an entry or a node that no
// longer is what it shows.
void MainFolders::SayEntryGone() {
  ui::MsgBox(Lanuage::GetText(1147, QStringLiteral("Dit element bestaat niet meer. "
                                                   "Het is waarschijnlijk verwijderd.")),
             QMessageBox::Warning, QMessageBox::Ok,
             Lanuage::GetText(1148, QStringLiteral("Fout tijdens openen...")), QMessageBox::NoButton,
             QApplication::activeWindow());
}

namespace {

// Searches depth first and returns the first action of that name. An action without a submenu
// hands in a null menu, which ends the recursion.
QAction* findAction(const QMenu* menu, const QString& name) {
  if (!menu) return nullptr;
  for (QAction* a : menu->actions()) {
    if (a->objectName() == name) return a;
    if (QAction* inner = findAction(a->menu(), name)) return inner;
  }
  return nullptr;
}

}  // namespace

MainFolders::MainFolders(QWidget* client) : QObject(client) {
  tvFolders = makeTree(client, "tvFolders");
  lvFolders = makeList(client, "lvFolders");
  lvSearchResults = makeList(client, "lvSearchResults");
  lvFake = makeList(client, "lvFake");
  lvSearchResults->hide();
  lvFake->hide();
  tsListView = new QTabBar(client);
  tsListView->setObjectName(QStringLiteral("tsListView"));
  tsListView->addTab(QStringLiteral("Documents"));
  tsListView->addTab(QStringLiteral("Search results"));
  txtNoResult = new QLabel(client);
  txtNoResult->setObjectName(QStringLiteral("txtNoResult"));
  txtNoResult->hide();
  // Set before the event filters and row handlers below are installed, because they compare their
  // list with it.
  lvActiveRef = lvFolders;

  for (ListView* list : {lvFolders, lvSearchResults}) {
    // Each click of the user's is one action on the archive: another
    // program's hold is met once and told once (User::WindowTask).
    connect(list, &ListView::itemClicked, this, [this, list](ListRow* item) {
      // The task scope spans the whole handler. A click from the list that is not on show is
      // ignored.
      const User::WindowTask task(false);
      if (list == lvActiveRef) lvActiveRef_ItemClick(item);
    });
    connect(list, &ListView::itemDoubleClicked, this, [this, list](ListRow*) {
      const User::WindowTask task(false);
      if (list == lvSearchResults) greyItem(list->currentItem());
      if (list == lvActiveRef) lvActiveRef_DblClick();
    });
    list->viewport()->installEventFilter(this);
    list->installEventFilter(this);
    // Whatever adds or removes rows (a copy, a delete, a move, a search),
    // the count on show follows: once per pass of the event loop, so that a
    // list filled row by row costs one update, not one per row.
    auto changed = [this, list] {
      // The flag folds many changes into one update: 500 rows inserted one by one queue a single
      // ShowItemCount.
      if (list != lvActiveRef || countQueued_) return;
      countQueued_ = true;
      QMetaObject::invokeMethod(
          this,
          [this] {
            // Cleared before counting, so that a change made during the count can queue another
            // one.
            countQueued_ = false;
            ShowItemCount();
          },
          Qt::QueuedConnection);
    };
    ListModel* model = list->listModel();
    connect(model, &QAbstractItemModel::rowsInserted, this, changed);
    connect(model, &QAbstractItemModel::rowsRemoved, this, changed);
    connect(model, &QAbstractItemModel::modelReset, this, changed);
  }
  // Entries that leave the search results (a delete, move, merge or split
  // from anywhere) leave its summary too.
  ListModel* hits = lvSearchResults->listModel();
  connect(hits, &QAbstractItemModel::rowsRemoved, this, [this] { followSearchSummary(); });
  connect(hits, &QAbstractItemModel::modelReset, this, [this] { followSearchSummary(); });
  // Qt numbers sections from 0 and the column handlers from 1, so the first column arrives as 1.
  connect(lvFolders->header(), &QHeaderView::sectionClicked, this,
          [this](int section) { lvFolders_ColumnClick(section + 1); });
  connect(lvSearchResults->header(), &QHeaderView::sectionClicked, this,
          [this](int section) { lvSearchResults_ColumnClick(section + 1); });
  connect(tvFolders, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) {
    const User::WindowTask task(false);
    tvFolders_NodeClick(node);
  });
  connect(tvFolders, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* node) {
    const User::WindowTask task(false);
    tvFolders_Expand(node);
  });
  connect(tvFolders, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* node) {
    const User::WindowTask task(false);
    tvFolders_Collapse(node);
  });
  tvFolders->viewport()->installEventFilter(this);
  tvFolders->installEventFilter(this);
  // Connected after the tabs were added: adding the first tab makes it current and emits
  // currentChanged, which would run SwitchTab during construction.
  connect(tsListView, &QTabBar::currentChanged, this, [this](int) { tsListView_Click(); });
  tsListView->installEventFilter(this);
}

MainFolders::~MainFolders() = default;

// A database that is missing and one that is closed both give nullptr, so callers need a single
// test.
dao::Database* MainFolders::db() const {
  dao::Database* d = hooks.database ? hooks.database() : nullptr;
  return d && d->isOpen() ? d : nullptr;
}

void MainFolders::setState() {
  // While g_bSetStateEnabled is false the call does nothing. lvActiveRef_ItemClick uses this to
  // replace the calls made along the way with one at its end.
  if (hooks.setState && g_bSetStateEnabled) hooks.setState();
}

void MainFolders::setStatus(int panel, const QString& text) {
  if (hooks.setStatusText) hooks.setStatusText(panel, text);
}

void MainFolders::greyItem(ListRow* item) {
  if (!item) return;
  const QBrush grey(ui::greyTextColour(lvSearchResults->palette()));
  for (int c = 0; c < 3; ++c) item->setForeground(c, grey);
}

// Mouse events arrive at a view's viewport, keys and focus at the view itself, which is why both
// are filtered. Returning true keeps the event from the widget. Exceptions are logged here, as
// they must not travel up through Qt's event dispatch, and the widget then still gets the event.
bool MainFolders::eventFilter(QObject* watched, QEvent* event) {
  try {
    if (watched == tvFolders->viewport()) {
      if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
        return treePress(static_cast<QMouseEvent*>(event));
      if (event->type() == QEvent::MouseButtonRelease) {
        // The view expands on press or on release, as the style says; the
        // expansion it makes while handling this release still may load.
        QMetaObject::invokeMethod(this, [this] { m_bMayExpand = false; }, Qt::QueuedConnection);
      }
      return false;
    }
    if (watched == tvFolders) {
      if (event->type() == QEvent::FocusIn) {
        m_bTreeHasFocus = true;
        QTreeWidgetItem* sel = tvFolders->currentItem();
        // Only without a current node, or on the root, is the state computed when the tree gains
        // focus.
        if (!sel || KeyOf(sel) == kRootKey) setState();
      } else if (event->type() == QEvent::FocusOut) {
        m_bTreeHasFocus = false;
      }
      return false;
    }
    if (watched == tsListView) {
      if (event->type() == QEvent::MouseButtonRelease) focusRequest_ = true;
      return false;
    }
    for (ListView* list : {lvFolders, lvSearchResults}) {
      // The list that is not on show gets its events unfiltered.
      if (list != lvActiveRef) continue;
      if (watched == list->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* me = static_cast<QMouseEvent*>(event);
        lvActiveRef_MouseDown(me->button(), me->position().toPoint());
        // The right press is ours: the view must not move the selection.
        return me->button() == Qt::RightButton;
      }
      if (watched != list) continue;
      if (event->type() == QEvent::FocusIn) {
        m_bListHasFocus = true;
        setState();
      } else if (event->type() == QEvent::FocusOut) {
        m_bListHasFocus = false;
      } else if (event->type() == QEvent::KeyPress) {
        // Keypad + and - reach lvChangeAllDocNrs through the main window's key
        // table alone, which knows when the archive may be changed. Selecting
        // all changes nothing, so the list does it in every edition, leaving
        // the up row out as the table's select-all does.
        auto* ke = static_cast<QKeyEvent*>(event);
        if (ke->key() == Qt::Key_A && (ke->modifiers() & Qt::ControlModifier)) {
          SelectAllItems();
          return true;
        }
        if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) {
          const User::WindowTask task(false);
          // Enter does what a double click does. Returning true stops the view from acting on the
          // key as well.
          lvActiveRef_DblClick();
          return true;
        }
      } else if (event->type() == QEvent::KeyRelease) {
        // Moving through the list with the keys shows the item reached.
        switch (static_cast<QKeyEvent*>(event)->key()) {
          case Qt::Key_Up: case Qt::Key_Down: case Qt::Key_PageUp: case Qt::Key_PageDown:
          case Qt::Key_Home: case Qt::Key_End:
            // Skipped while input is locked, and with several rows selected, for which the item
            // action would hide the viewer.
            if (!g_bInputLock[0] && !lvMultiSelection()) {
              const User::WindowTask task(false);
              lvActiveRef_ItemClick(list->currentItem());
            }
            break;
          default:
            break;
        }
      }
    }
  } catch (const std::exception& e) {
    User::WriteLog(QString::fromUtf8(e.what()), true, LOG_ERROR);
  }
  return false;
}

// --- Selection ---------------------------------------------------------------

bool MainFolders::lvMultiSelection(int* itemCount) const {
  // False covers both one row and none. A caller that must tell these apart passes itemCount, as
  // SelectAllItems does.
  const int n = int(lvActiveRef->selectedItems().size());
  if (itemCount) *itemCount = n;
  return n > 1;
}

std::int32_t MainFolders::GetCurrentDocumentId() const {
  const std::int32_t head = hooks.multiPageHeadId ? hooks.multiPageHeadId() : 0;
  const std::int32_t shown = hooks.shownDocumentId ? hooks.shownDocumentId() : shownDocumentId_;
  ListRow* item = lvActiveRef->currentItem();
  // The current row counts only when it is also selected, since the two can differ: Ctrl+click can
  // deselect a row and leave it current.
  const QString key = item && item->isSelected() ? KeyOf(item) : QString();
  return CurrentDocumentId(head > 0, head, shown, item && item->isSelected() ? &key : nullptr);
}

void MainFolders::SelectOnlyItem(int n) {
  const int count = lvActiveRef->topLevelItemCount();
  // n counts from 1. A number outside the list, such as 0, leaves no row selected.
  for (int i = 1; i <= count; ++i) lvActiveRef->topLevelItem(i - 1)->setSelected(i == n);
}

void MainFolders::followSearchSummary() {
  // A search fills the list anew and writes its own summary at its end.
  if (!hooks.searchSummary || (hooks.isSearching && hooks.isSearching())) return;
  std::int64_t documents = 0;
  std::int64_t dirs = 0;
  // Rows without a folder key count as documents, so two FK rows among seven give 5 documents and
  // 2 folders.
  for (int i = 0; i < lvSearchResults->topLevelItemCount(); ++i)
    ++(IsFolderKey(KeyOf(lvSearchResults->topLevelItem(i))) ? dirs : documents);
  m_sSearchResultInfo = hooks.searchSummary(documents, dirs, m_bSearchFoldersOnly);
  // The summary is kept in either case, but the status panel shows it only while the search
  // results are on show.
  if (lvActiveRef == lvSearchResults) setStatus(1, m_sSearchResultInfo);
}

bool MainFolders::IsUpItem(const ListRow* item) { return item && IsUpKey(KeyOf(item)); }
bool MainFolders::IsFolderItem(const ListRow* item) {
  return item && IsFolderKey(KeyOf(item));
}
bool MainFolders::IsPictureItem(const ListRow* item) {
  return item && IsPictureKey(KeyOf(item));
}
bool MainFolders::IsStoredFileItem(const ListRow* item) {
  return item && IsStoredFileKey(KeyOf(item));
}
bool MainFolders::IsMultipageItem(const ListRow* item) {
  return item && IsMultipageKey(KeyOf(item));
}

void MainFolders::tsListView_Click() { SwitchTab(); }

void MainFolders::SelectAllItems() {
  ListView* list = lvActiveRef;
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    ListRow* item = list->topLevelItem(i);
    if (!IsUpItem(item)) item->setSelected(true);
  }
  int n = 0;
  // Exactly one selected row, as in a list of ".." and one document, is shown in the viewer.
  // Several or none hide it.
  if (lvMultiSelection(&n) || n == 0) {
    if (hooks.showViewer) hooks.showViewer(false);
    return;
  }
  lvActiveRef_ItemAction(list->selectedItems().value(0));
}

void MainFolders::lvActiveRef_ItemAction(ListRow* item) {
  if (g_bOccupied) return;
  // Viewer hooks can run the event loop, during which the list itself may be destroyed. The
  // QPointer then turns null.
  QPointer<ListView> list = lvActiveRef;
  if (!item || lvMultiSelection()) {
    if (hooks.showViewer) hooks.showViewer(false);
    if (hooks.deInitViewer) hooks.deInitViewer();
    else if (hooks.loadPicture) hooks.loadPicture(0);
    // The field stands in when no shownDocumentId hook is set. With -1 in it, a next item with Tag
    // 0 or higher counts as new and is loaded.
    shownDocumentId_ = -1;
    setState();
    return;
  }
  // Everything needed from the row is read now, since item may no longer exist once the viewer has
  // been called.
  const QString key = KeyOf(item);
  const std::int32_t tag = TagOf(item).toInt();
  const int page = GetPageNumber(key);
  const std::int32_t shown = hooks.shownDocumentId ? hooks.shownDocumentId() : shownDocumentId_;
  // A document is loaded when its Tag differs from the one shown, or when the viewer has no image
  // on show. Going from the hit on page 2 of document 77 to the hit on page 3 keeps Tag 77, so the
  // viewer is not started again and only jumps to page 3.
  const bool anew = tag != shown || (hooks.viewerShowsImage && !hooks.viewerShowsImage());
  if (anew) {
    if (hooks.initViewer) {
      if (hooks.deInitViewer) hooks.deInitViewer();
      if (page < 2) {
        hooks.initViewer(item, true);
      } else {
        // The viewer stays hidden until the jump is done, so that the hit's page is the one that
        // appears.
        if (hooks.showViewer) hooks.showViewer(false);
        hooks.initViewer(item, false);
        if (hooks.jumpToPage) hooks.jumpToPage(page);
        if (hooks.showViewer) hooks.showViewer(true);
        if (list) list->setFocus();
      }
    } else if (hooks.loadPicture) {
      // One page at a time: a multipage item shows its head page.
      hooks.loadPicture(tag);
    }
    shownDocumentId_ = tag;
  } else if (list == lvSearchResults && IsMultipageKey(key) && hooks.jumpToPage) {
    hooks.jumpToPage(page);
    list->setFocus();
  }
  // The viewer may have pumped events: find the item again by its key.
  if (!list) return;
  item = KeysOf(list).find(key);
  if (!item) return;
  if (list == lvSearchResults && (IsPictureKey(key) || IsMultipageKey(key))) greyItem(item);
  list->scrollToItem(item);
  // NoUpdate makes the row current without touching the selection. The next line adds the row to
  // the selection and deselects nothing.
  list->setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
  item->setSelected(true);
}

void MainFolders::SelectListItem(int n, bool force) {
  ListView* list = lvActiveRef;
  const int count = list->topLevelItemCount();
  // n counts from 1. Out of range, as 12 in a list of 10, falls back to the first row, and an
  // empty list passes nullptr, which empties the viewer.
  if (n < 1 || n > count) {
    lvActiveRef_ItemAction(count == 0 ? nullptr : list->topLevelItem(0));
    return;
  }
  ListRow* item = list->topLevelItem(n - 1);
  // A stored file is not loaded as a picture: the viewer is emptied and hidden, and the row is
  // neither selected nor made current here.
  if (IsStoredFileItem(item)) {
    if (hooks.loadPicture) hooks.loadPicture(0);
    shownDocumentId_ = 0;
    if (hooks.showViewer) hooks.showViewer(false);
    return;
  }
  // While the program is occupied the row is only brought into view.
  if (!force && g_bOccupied) {
    list->scrollToItem(item);
    return;
  }
  lvActiveRef_ItemAction(item);
}

// --- Clicks --------------------------------------------------------------------

void MainFolders::lvActiveRef_ItemClick(ListRow* item) {
  // Declared before the state scope and so destroyed after it: the final setState still runs under
  // the lock.
  InputLockScope lock(0);
  // Whatever fails below, the state computation is switched on again and run.
  struct StateScope {
    MainFolders* self;
    // From here on setState calls do nothing until the destructor switches them on and makes one
    // call, also when item is null. The destructor swallows exceptions, since one leaving it could
    // end the program.
    StateScope(MainFolders* s) : self(s) { g_bSetStateEnabled = false; }
    ~StateScope() {
      g_bSetStateEnabled = true;
      try {
        self->setState();
      } catch (...) {
      }
    }
  } state(this);
  if (!item) return;
  try {
    QPointer<ListView> list = lvActiveRef;
    // The key is copied because EntriesStand can remove the row.
    const QString key = KeyOf(item);
    // An entry another program's changes made stale is reported, and the
    // list and the viewer show what is there now instead. One that stands
    // was not touched: the item is as it was.
    if (!EntriesStand({key})) return;
    emit ItemOpening(item);
    if (!list) return;
    // Receivers of ItemOpening may have refilled the list. If the key is no longer there, find
    // gives nullptr and the action empties the viewer.
    lvActiveRef_ItemAction(KeysOf(list).find(key));
    if (list && list == lvSearchResults && !lvMultiSelection())
      if (ListRow* again = KeysOf(list).find(key)) showHitFolder(again);
  } catch (const dao::DaoError& e) {
    User::WriteLog(e.description() + QStringLiteral(" (") + QString::number(e.number()) +
                       QLatin1Char(')'),
                   true, LOG_ERROR);
  } catch (const std::exception& e) {
    User::WriteLog(QString::fromUtf8(e.what()), true, LOG_ERROR);
  }
}

void MainFolders::showHitFolder(ListRow* item) {
  dao::Database* d = db();
  // The click handler that calls this catches and logs the error.
  if (!d) throw dao::DaoError::make(91);
  const std::int32_t tag = TagOf(item).toInt();
  dao::Recordset rs =
      d->openRecordset(QStringLiteral("SELECT Parent FROM Folders WHERE ID = ?1"), {tag});
  if (rs.eof()) {
    SayEntryGone();
    return;
  }
  const QVariant p = rs.value(QStringLiteral("Parent"));
  rs.close();
  // An entry without a parent is shown under folder 0.
  const std::int32_t folder = p.isNull() || !p.isValid() ? 0 : p.toInt();
  QTreeWidgetItem* node = GetNode(tvFolders, folder);
  if (!node) {
    AddNode(folder, tvFolders, true, false);
    node = GetNode(tvFolders, folder);
    if (!node) return;
  }
  // A placeholder as the only child means that the real children have not been loaded. After
  // AddNode the node is looked up again, as the old pointer may no longer hold.
  if (node->childCount() == 1 && IsPlaceholderKey(KeyOf(node->child(0)))) {
    AddNode(folder, tvFolders, true, true);
    node = GetNode(tvFolders, folder);
    if (!node) return;
  }
  // A node that is already current is left alone, so one the user collapsed is not opened again.
  // setExpanded emits itemExpanded and so runs tvFolders_Expand, while setCurrentItem emits no
  // itemClicked and does not run tvFolders_NodeClick.
  if (tvFolders->currentItem() != node) {
    node->setExpanded(true);
    tvFolders->setCurrentItem(node);
    tvFolders->scrollToItem(node);
  }
}

void MainFolders::lvActiveRef_MouseDown(Qt::MouseButton button, const QPoint& pos) {
  // The viewer and the menu run event loops in which another press can arrive, and that one is
  // ignored. Reset clears the flag on every way out.
  if (pressing_) return;
  pressing_ = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{pressing_};
  QPointer<ListView> list = lvActiveRef;
  ListRow* item = list->itemAt(pos);
  m_itemPressed = KeyOf(item);
  if (button != Qt::RightButton) return;
  // A right press on an unselected row makes it the only selection. On a row that is already
  // selected the selection stays, so the menu applies to all of it.
  if (item && !item->isSelected()) {
    list->clearSelection();
    lvActiveRef_ItemAction(item);
    if (!list) return;
    item = KeysOf(list).find(m_itemPressed);
  }
  QMenu* menu = hooks.listPopup ? hooks.listPopup() : nullptr;
  if (!menu) return;
  int selected = 0;
  const bool multi = lvMultiSelection(&selected);
  const bool single = item && !multi;
  // One menu action serves for merging and splitting, and its data says which: "1" merge, "2"
  // split, "0" neither. Several selected rows offer merging even if the row pressed is multipage.
  // A single multipage row offers splitting, enabled in the document list only.
  if (QAction* merge = findAction(menu, QStringLiteral("miMerge"))) {
    if (!item) {
      merge->setEnabled(false);
      merge->setData(QStringLiteral("0"));
    } else if (multi) {
      merge->setText(Lanuage::GetText(1160, QStringLiteral("Samenvoegen")));
      merge->setEnabled(true);
      merge->setData(QStringLiteral("1"));
    } else if (IsMultipageItem(item)) {
      merge->setText(Lanuage::GetText(1161, QStringLiteral("Splitsen")));
      merge->setEnabled(list == lvFolders);
      merge->setData(QStringLiteral("2"));
    } else {
      merge->setText(Lanuage::GetText(1160, QStringLiteral("Samenvoegen")));
      merge->setEnabled(false);
      merge->setData(QStringLiteral("0"));
    }
  }
  const bool locationVisible =
      list == lvSearchResults && !(g_bEcfMode && m_bHiddenDocList);
  for (const char* name : {"piOpenLocation", "piSep11"})
    if (QAction* a = findAction(menu, QString::fromLatin1(name))) a->setVisible(locationVisible);
  // These need exactly one row. The group below needs just a row under the pointer and so also
  // works on a multiple selection.
  for (const char* name : {"piOpenLocation", "piOpenDoc", "piProperties"})
    if (QAction* a = findAction(menu, QString::fromLatin1(name))) a->setEnabled(single);
  for (const char* name : {"piSep1", "piPrint", "piMail", "piExport", "piSep2", "piOcr", "piSep3",
                           "piMove", "piDelete", "piSep4"})
    if (QAction* a = findAction(menu, QString::fromLatin1(name))) a->setEnabled(item != nullptr);
  list->setFocus();
  // Set by hand, because setFocus sends no FocusIn to a list that already has the focus.
  m_bListHasFocus = true;
  m_bTreeHasFocus = false;
  menu->setDefaultAction(findAction(menu, QStringLiteral("piOpenDoc")));
  QPointer<QMenu> guard = menu;
  // Blocks in an event loop of its own until the menu closes, so nothing after it uses the list or
  // the row.
  menu->exec(list->viewport()->mapToGlobal(pos));
}

void MainFolders::lvActiveRef_DblClick() {
  if (g_bOccupied) return;
  try {
    ListView* list = lvActiveRef;
    // Works on the current row, not on one passed in, so that Enter can use it too.
    ListRow* item = list->currentItem();
    const QString key = KeyOf(item);
    // Folders and stored files are checked against the database before they are opened. If the
    // check fails, item may already be deleted, so nothing more is done with it.
    if (item && (IsFolderKey(key) || IsStoredFileKey(key)) && !EntriesStand({key})) return;
    if (item && IsFolderKey(key)) {
      if (m_bHiddenDocList) return;
      User::WriteLog(QStringLiteral("Load folder(%1)").arg(lvSubstractIDFromKey(key)), true,
                     LOG_INFO);
      // The Tag is read before the call. Afterwards the list shows another folder and item must
      // not be used.
      FoldersLoad(TagOf(item).toLongLong(), 0, true, false);
      SelectListItem(1, false);
      GetFolderAncestry(currentFolder_, false);
    } else if (item && IsStoredFileKey(key)) {
      QGuiApplication::setOverrideCursor(Qt::WaitCursor);
      // Without an openDocument hook the result is false, which leads to the same message as a
      // document that could not be opened.
      const bool opened = hooks.openDocument && hooks.openDocument(TagOf(item).toInt(), QString());
      QGuiApplication::restoreOverrideCursor();
      // A sub database another program holds was told as such: the
      // document exists.
      if (!opened && !(hooks.openStoppedHeld && hooks.openStoppedHeld()))
        ui::MsgBox(Lanuage::GetText(1150, QStringLiteral("Het opgevraagde document bestaat niet!")),
                   QMessageBox::Critical, QMessageBox::Ok,
                   Lanuage::GetText(667, QStringLiteral("Fout...")), QMessageBox::NoButton,
                   QApplication::activeWindow());
    } else {
      GetFolderAncestry(currentFolder_, false);
    }
  } catch (const std::exception& e) {
    User::WriteLog(QString::fromUtf8(e.what()), true, LOG_ERROR);
  }
}

void MainFolders::piOpenLocation_Click() {
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  // Puts the cursor back on each return and on an exception.
  struct Restore {
    ~Restore() { QGuiApplication::restoreOverrideCursor(); }
  } restore;
  try {
    ListRow* item = lvActiveRef->currentItem();
    if (!item) return;
    dao::Database* d = db();
    if (!d) return;
    const std::int32_t tag = TagOf(item).toInt();
    const bool picture = IsPictureKey(KeyOf(item));
    dao::Recordset rs =
        d->openRecordset(QStringLiteral("SELECT Parent FROM Folders WHERE ID = ?1"), {tag});
    if (rs.eof()) {
      ui::MsgBox(Lanuage::GetText(433, QStringLiteral("The requested document or folder was either "
                                                      "not found or does no longer exist.")),
                 QMessageBox::Warning, QMessageBox::Ok, QString(), QMessageBox::NoButton,
                 QApplication::activeWindow());
      return;
    }
    const QVariant p = rs.value(QStringLiteral("Parent"));
    rs.close();
    // An entry without a parent leads to folder 0. Only a picture passes its own Tag along, other
    // entries pass 0.
    FoldersLoad(p.isNull() || !p.isValid() ? 0 : p.toInt(), picture ? tag : 0, true, false);
  } catch (const std::exception& e) {
    User::WriteLog(QString::fromUtf8(e.what()), true, LOG_ERROR);
  }
}

// --- Entries another program changed ----------------------------------------

bool MainFolders::reshowEntry(ListView* list, ListRow* item, const FolderListRow& row) {
  // Rewrites the row in place, so its address, position and selection stay. If another row already
  // has the new key, it returns false before changing anything, and EntriesStand then removes this
  // row.
  const QString old = KeyOf(item);
  if (row.key != old) {
    if (KeysOf(list).contains(row.key)) return false;
    // The key index and the row's key cell change together, so that the row is found under its new
    // key and no longer under the old one.
    KeysOf(list).remove(old);
    SetCellKey(item, 0, row.key);
    KeysOf(list).add(row.key, item);
  }
  SetTag(item, 0, row.id);
  SetImage(item, row.image);
  item->setText(0, row.text);
  item->setText(1, row.pages);
  item->setText(2, row.displayDate);
  SetCellKey(item, 2, row.dateKey);
  return true;
}

bool MainFolders::EntriesStand(const QStringList& keys) {
  QPointer<ListView> list = lvActiveRef;
  dao::Database* d = db();
  // True means that the command may go on, and that includes having nothing to check or no open
  // database. After false the rows may have changed or gone, so callers stop.
  if (!list || !d || keys.isEmpty()) return true;
  const bool documents = list != lvSearchResults;
  QList<ShownEntry> shown;
  for (const QString& key : keys) {
    const ListRow* item = KeysOf(list).find(key);
    // Keys without a row are left out, so shown can be shorter than keys. The results are matched
    // to shown by position, not to keys.
    if (!item) continue;
    shown.append({key, TagOf(item).toInt(), item->text(1), item->text(0), KeyOf(item, 2)});
  }
  if (shown.isEmpty()) return true;
  const auto listed = [list](std::int32_t id) { return GetListItem(KeysOf(list), id) != nullptr; };
  QList<EntryNow> now;
  try {
    // The current folder is passed only for a document list without mixed content. Otherwise -1
    // takes its place.
    now = CheckEntries(*d, documents ? EntryList::Documents : EntryList::SearchResults, shown,
                       documents && !m_bMixedContent ? currentFolder_ : -1, listed);
  } catch (const dao::DaoError& e) {
    // A failed check does not prove that an entry changed, so after errors other than a hold the
    // command goes on.
    User::WriteLog(QStringLiteral("Unable to check the list entries: %1 (%2)")
                       .arg(e.description())
                       .arg(e.number()),
                   true, LOG_ERROR);
    // Another program holds the archive: the command stops here, and its
    // action tells the user once (User::WindowTask), rather than going on
    // to wait for the hold a second time.
    if (!e.held()) return true;
    User::NoteHeldMet();
    return false;
  }
  QList<std::int32_t> changed;
  for (qsizetype i = 0; i < shown.size(); ++i) {
    if (now[i].fate == EntryFate::Stands) continue;
    changed << shown[i].tag;
    // Looked up again in each round, since an earlier round may have rewritten or removed rows.
    ListRow* item = KeysOf(list).find(shown[i].key);
    if (!item) continue;
    User::WriteLog(QStringLiteral("The entry [%1] no longer shows its document").arg(shown[i].tag), true,
                   LOG_ERROR);
    // A changed entry whose new key is already listed cannot be rewritten and is removed below,
    // like one that is gone.
    if (now[i].fate == EntryFate::Changed && reshowEntry(list, item, now[i].row)) {
      // Both ids are reported: if the entry with Tag 5 now shows document 8, changed holds 5 and
      // 8.
      changed << now[i].row.id;
      continue;
    }
    RemoveKeyedItem(list, item);
  }
  if (changed.isEmpty()) return true;
  if (hooks.entriesChanged) hooks.entriesChanged(changed);
  if (!list) return false;
  // The viewer shows the selection as it is now: a document that went, or
  // changed, is not shown as it was.
  const std::int32_t onShow = hooks.shownDocumentId ? hooks.shownDocumentId() : shownDocumentId_;
  // The viewer is emptied first, because lvActiveRef_ItemAction does not reload a document whose
  // Tag equals the one on show.
  if (changed.contains(onShow) && hooks.deInitViewer) hooks.deInitViewer();
  const QList<ListRow*> selected = list->selectedItems();
  // Anything but a single selected row passes nullptr, which hides and empties the viewer.
  lvActiveRef_ItemAction(selected.size() == 1 ? selected.first() : nullptr);
  // The message comes after the list and the viewer are up to date. The result is false even for a
  // row that was only rewritten, so the user has to give the command again.
  SayEntryGone();
  return false;
}

bool MainFolders::SelectionStands() {
  ListView* list = lvActiveRef;
  if (!list) return true;
  QStringList keys;
  // The keys are gathered before the check, which may delete rows. With nothing selected the list
  // of keys is empty and the answer is true.
  for (const ListRow* item : list->selectedItems()) keys << KeyOf(item);
  return EntriesStand(keys);
}

}  // namespace folders
