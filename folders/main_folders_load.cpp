// Opening a folder into the document list, the current folder's location,
// the tabs of the two lists, their columns and their sorting, and the
// number shift of the selected names.
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QStyle>
#include <QTabBar>
#include <QTreeWidget>

#include "folders/doc_number_shift.h"
#include "folders/folder_rows.h"
#include "folders/main_folders.h"
#include "folders/view_keys.h"
#include "foundations/lanuage.h"
#include "foundations/log_writer.h"
#include "foundations/message_boxes.h"
#include "platform/dao/dao_error.h"
#include "platform/dao/database.h"
#include "platform/ui/twips.h"
#include "foundations/program_state/occupied.h"

namespace folders {
namespace {

struct WaitCursor {
  WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

// The list as the number shift sees it.
class ListAdapter : public NumberShiftList {
 public:
  explicit ListAdapter(ListView* list) : list_(list) {}
  int count() const override { return list_->topLevelItemCount(); }
  int selectedCount() const override { return int(list_->selectedItems().size()); }
  bool isSelected(int i) const override { return list_->topLevelItem(i)->isSelected(); }
  int currentSelected() const override {
    ListRow* item = list_->currentItem();
    if (!item || !item->isSelected()) return -1;
    return list_->indexOfTopLevelItem(item);
  }
  QString key(int i) const override { return KeyOf(list_->topLevelItem(i)); }
  QString text(int i) const override { return list_->topLevelItem(i)->text(0); }
  void setText(int i, const QString& text) override { list_->topLevelItem(i)->setText(0, text); }

 private:
  ListView* list_;
};

QVariant cellTag(const ListRow* item, int column) { return TagOf(item, column); }

}  // namespace

void MainFolders::reportLoadError(int number, const QString& description, const QString& key) {
  if (number == 3343) {
    User::ShowError(Lanuage::GetText(696, QStringLiteral("There is something wrong with the "
                                                         "database. The program could not launched.")),
                    QString(), 3343);
    User::WriteLog(QStringLiteral("Database Error 3343"), true, LOG_ERROR);
    if (hooks.formDeinitialise) hooks.formDeinitialise();
    return;
  }
  User::WriteLog(FolderLoadErrorLine(description, number, key), true, LOG_ERROR);
  User::ShowError(Lanuage::GetText(698, QStringLiteral("An error occurred while loading the database.")),
                  QString(), number);
}

void MainFolders::FoldersLoad(std::int64_t id, std::int32_t nId, bool bSwitchTab,
                              bool /*bReloadParent*/) {
  bool hidden = false;
  if (!fillFolderList(id, bSwitchTab, hidden)) return;
  if (!hidden) {
    ListView* list = lvFolders;
    ListRow* wanted = nId >= 1 ? GetListItem(KeysOf(list), nId) : nullptr;
    if (!wanted) {
      SelectListItem(0, false);
    } else {
      QPointer<ListView> guard = list;
      list->setCurrentItem(wanted);
      const bool occupied = g_bOccupied;
      g_bOccupied = false;
      lvActiveRef_ItemAction(wanted);
      if (guard) guard->setFocus();
      g_bOccupied = occupied;
    }
  }
  GetFolderAncestry(currentFolder_, true);
  // The commands follow the list as it now stands (Delete is not offered
  // on an empty list).
  setState();
}

bool MainFolders::fillFolderList(std::int64_t id, bool bSwitchTab, bool& hidden) {
  m_bMixedContent = false;
  User::WriteLog(QStringLiteral("Load folder [%1]").arg(id), true, LOG_INFO);
  QPointer<ListView> list = lvFolders;
  QString currentKey;
  // Each step that fails costs one box; 3343, 91 and a failed read of the
  // rows end the load.
  auto step = [&](const std::function<void()>& body) -> bool {
    try {
      body();
      return true;
    } catch (const dao::DaoError& e) {
      reportLoadError(e.number(), e.description(), currentKey);
      return e.number() != 3343 && e.number() != 91;
    } catch (const std::exception& e) {
      reportLoadError(3000, QString::fromUtf8(e.what()), currentKey);
      return true;
    }
  };
  // Emptied as the load ends or places what it read; a read another
  // program's hold refused leaves it as it was.
  const auto emptyList = [&] {
    if (!list) return;
    ClearKeyed(list.data());
    sortedDocs_ = false;
  };
  if (bSwitchTab) SelectTab(1);
  // Dropped on the tree while the search list shows, the document list is
  // filled out of sight: nothing in it is selected or shown.
  hidden = lvActiveRef != lvFolders;
  WaitCursor wait;
  dao::Database* d = db();
  const bool top = id <= 0;
  if (!step([&] {
        if (!d) throw dao::DaoError::make(91);
      })) {
    emptyList();
    return false;
  }
  const std::int32_t folderBefore = currentFolder_;
  currentFolder_ = top ? 0 : std::int32_t(id);
  const bool lockTree = top && tvFolders->updatesEnabled();
  if (lockTree) tvFolders->setUpdatesEnabled(false);
  // Opening a folder reads its branch as the archive holds it now: another
  // program may have made, deleted, renamed or moved folders meanwhile.
  // That covers the reload a caller asks for with bReloadParent.
  const bool treeOk = step([&] { addNode(currentFolder_, tvFolders, true, ChildRead::Now); });
  if (lockTree) tvFolders->setUpdatesEnabled(true);
  if (!treeOk) {
    emptyList();
    return false;
  }
  highlightCurrentFolder();
  if (!list) return false;
  // The rows are read before the list lets go of what it shows: a read
  // another program's hold refuses leaves the list, and the folder it
  // belongs to, as they were.
  std::vector<FolderListRow> rows;
  std::vector<FolderRowFix> fixes;
  bool loaded = false;
  bool held = false;
  if (!step([&] {
        try {
          ReadFolderRows(
              *d, currentFolder_, QDate::currentDate(),
              [&](const FolderListRow& row) { rows.push_back(row); },
              [&](const FolderRowFix& f) { fixes.push_back(f); });
        } catch (const dao::DaoError& e) {
          held = e.held();
          throw;
        }
        loaded = true;
      }) ||
      !loaded) {
    if (held) {
      currentFolder_ = folderBefore;
      highlightCurrentFolder();
    } else {
      emptyList();
    }
    return false;
  }
  if (!list) return false;
  emptyList();
  {
    // The rows are placed in one go: the view takes the whole list at once.
    KeyedBatch batch(list.data());
    std::vector<ListRow*> made;  // per listed row; nullptr for one refused
    auto add = [&](const FolderListRow& row) {
      ListRowCells cells;
      cells.texts = {row.text, row.pages, row.displayDate};
      cells.keys = {row.key, QStringView(), row.dateKey};
      cells.alignments[1] = Qt::AlignRight | Qt::AlignVCenter;
      ListRow* item = batch.add(cells, row.image);
      made.push_back(item);
      if (!item) {
        currentKey = row.key;
        step([] { throw dao::DaoError(35603, QStringLiteral("Key is not unique in collection")); });
        return;
      }
      SetTag(item, 0, row.id);
    };
    auto fix = [&](const FolderRowFix& f) {
      ListRow* item =
          f.at >= 0 && std::size_t(f.at) < made.size() ? made[std::size_t(f.at)] : nullptr;
      if (!item) return;
      if (!f.pages.isNull()) item->setText(1, f.pages);
      if (f.redated) {
        item->setText(2, f.displayDate);
        SetCellKey(item, 2, f.dateKey);
      }
    };
    for (const FolderListRow& row : rows) add(row);
    for (const FolderRowFix& f : fixes) fix(f);
    batch.place();
  }
  return true;
}

void MainFolders::reopenCurrentFolder() {
  // Without an archive there is nothing to read anew.
  if (!db()) return;
  QPointer<ListView> list = lvFolders;
  // What the list showed before: its selected entries from the top, the
  // current one among them, and where it was scrolled to.
  struct Shown {
    QString key;
    std::int32_t tag = 0;
    QString pages;
  };
  QList<Shown> selected;
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    const ListRow* item = list->topLevelItem(i);
    if (item->isSelected()) selected.append({KeyOf(item), TagOf(item).toInt(), item->text(1)});
  }
  const ListRow* current = list->currentItem();
  const QString currentKey = current && current->isSelected() ? KeyOf(current) : QString();
  const int scrolled = list->verticalScrollBar()->value();
  const std::int32_t onShow = hooks.shownDocumentId ? hooks.shownDocumentId() : shownDocumentId_;

  bool hidden = false;
  if (!fillFolderList(currentFolder_, true, hidden)) return;
  if (!list) return;
  if (!hidden) {
    // The entries that still stand stay selected; one that shows its
    // document otherwise now (another kind, other pages) is shown anew.
    QList<ListRow*> again;
    ListRow* currentAgain = nullptr;
    bool showAnew = false;
    for (const Shown& s : selected) {
      ListRow* item = KeysOf(list).find(s.key);
      if (!item) item = GetListItem(KeysOf(list), s.tag);
      if (!item || again.contains(item)) continue;
      again.append(item);
      if (s.key == currentKey) currentAgain = item;
      if (s.tag == onShow && (KeyOf(item) != s.key || item->text(1) != s.pages)) showAnew = true;
    }
    if (again.isEmpty()) {
      // None stands: as any opening of the folder.
      SelectListItem(0, false);
    } else {
      if (!currentAgain) currentAgain = again.first();
      list->setCurrentItem(currentAgain, 0, QItemSelectionModel::NoUpdate);
      for (ListRow* item : again) item->setSelected(true);
      list->verticalScrollBar()->setValue(scrolled);
      // Found again by its key: emptying the viewer pumps events.
      const QString shownKey = KeyOf(currentAgain);
      if (showAnew && hooks.deInitViewer) hooks.deInitViewer();
      // The document on show, still selected, is not loaded again.
      if (list) lvActiveRef_ItemAction(KeysOf(list).find(shownKey));
    }
  }
  GetFolderAncestry(currentFolder_, true);
  setState();
}

void MainFolders::highlightCurrentFolder() {
  QTreeWidgetItem* node = GetNode(tvFolders, currentFolder_);
  if (!node || (tvFolders->currentItem() == node && node->isSelected())) return;
  tvFolders->setCurrentItem(node);
}

void MainFolders::CurrentFolderPlaceChanged() {
  // Moved under a folder whose branch the tree had not loaded, its node
  // went: the tree shows it again where it lies now.
  if (!GetNode(tvFolders, currentFolder_) && db()) {
    try {
      AddNode(currentFolder_, tvFolders, true, false);
    } catch (const std::exception& e) {
      User::WriteLog(QString::fromUtf8(e.what()), true, LOG_ERROR);
    }
  }
  highlightCurrentFolder();
  GetFolderAncestry(currentFolder_, true);
}

void MainFolders::FoldersReload() {
  ListRow* item = lvActiveRef->currentItem();
  FoldersLoad(currentFolder_, item && item->isSelected() ? TagOf(item).toInt() : 0, true, false);
}

void MainFolders::GetFolderAncestry(std::int32_t f, bool withText) {
  if (dao::Database* d = db()) {
    const FolderAncestry a = folders::GetFolderAncestry(*d, f, withText);
    ancestors_ = a.ids;
    if (withText) location_ = a.location;
  } else {
    ancestors_ = {f};
  }
  SwitchTab();
}

// --- Tabs ----------------------------------------------------------------------

void MainFolders::SelectTab(int tab) {
  if (tsListView->currentIndex() != tab - 1)
    tsListView->setCurrentIndex(tab - 1);  // its change runs SwitchTab
  else
    SwitchTab();
}

void MainFolders::SwitchTab() {
  const int tab = tsListView->currentIndex() + 1;
  const bool searching = hooks.isSearching && hooks.isSearching();
  if (tab <= 1) {
    lvActiveRef = lvFolders;
    lvFake->hide();
    if (m_bHiddenDocList) {
      lvFolders->hide();
      lvSearchResults->setVisible(!m_bHiddenSearchList);
    } else {
      lvFolders->show();
      lvSearchResults->hide();
    }
    // Back from the search results, whose hits highlight their own folders:
    // the tree highlights the folder the document list shows.
    if (tab != lastTab_) highlightCurrentFolder();
    const QString head = Lanuage::GetText(892, QStringLiteral("Current folder: "));
    setStatus(1, head + (m_bMixedContent || m_bHiddenDocList ? QString() : location_));
    showNotice(false);
  } else {
    lvActiveRef = lvSearchResults;
    lvFake->setVisible(searching);
    if (m_bHiddenSearchList) {
      lvSearchResults->hide();
      lvFolders->setVisible(!m_bHiddenDocList);
    } else {
      lvSearchResults->show();
      lvFolders->hide();
    }
    setStatus(1, m_sSearchResultInfo);
    showNotice(lvSearchResults->topLevelItemCount() == 0);
  }
  if (tab != lastTab_ || searching) {
    ListRow* item = lvActiveRef->currentItem();
    if (!item || !item->isSelected()) {
      if (hooks.deInitViewer) hooks.deInitViewer();
      if (hooks.showViewer) hooks.showViewer(false);
    } else {
      SelectListItem(lvActiveRef->indexOfTopLevelItem(item) + 1, true);
    }
    lastTab_ = tab;
  }
  ShowItemCount();
  if (focusRequest_) {
    if (lvActiveRef->isEnabled() && lvActiveRef->isVisible()) lvActiveRef->setFocus();
    focusRequest_ = false;
  }
}

void MainFolders::showNotice(bool shown) {
  txtNoResult->setVisible(shown);
  if (shown) txtNoResult->raise();
  lvSearchResults->setSelectionMode(shown ? QAbstractItemView::SingleSelection
                                          : QAbstractItemView::ExtendedSelection);
}

void MainFolders::ShowItemCount() {
  const int count = lvActiveRef->topLevelItemCount();
  // While a search fills the list its stand-in covers it; the run's end
  // switches the tab, which sets the notice.
  if (lvActiveRef == lvSearchResults && !(hooks.isSearching && hooks.isSearching()))
    showNotice(count == 0);
  setStatus(2, Lanuage::FormatText(Lanuage::GetText(923, QStringLiteral("%s Document(s)")), {count}));
}

// --- Columns -------------------------------------------------------------------

void MainFolders::InitListViews() {
  const double tppX = ui::twipsPerPixelX();
  const double tppY = ui::twipsPerPixelY();
  const int vScroll = lvFolders->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  const ListColumnWidths w =
      ReadListColumnWidths(lvFolders->width() * tppX, lvSearchResults->width() * tppX, vScroll, tppY);
  // Stored widths are twips; an odd value (negative, absurdly wide) gets a
  // usable column instead of a vanished or endless one.
  auto pixels = [tppX](std::int32_t twips) {
    const double px = twips / tppX;
    return px < 16 ? 16 : px > 4000 ? 4000 : int(px);
  };
  lvFolders->setHeaderLabels({Lanuage::GetText(608, QStringLiteral("Name")),
                              Lanuage::GetText(1159, QStringLiteral("Pagina's")),
                              Lanuage::GetText(609, QStringLiteral("Date"))});
  lvFolders->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
  for (int c = 0; c < 3; ++c) lvFolders->setColumnWidth(c, pixels(w.documents[c]));
  const QStringList search{Lanuage::GetText(429, QStringLiteral("Name")),
                           Lanuage::GetText(430, QStringLiteral("Location")),
                           Lanuage::GetText(431, QStringLiteral("Date"))};
  lvSearchResults->setHeaderLabels(search);
  for (int c = 0; c < 3; ++c) lvSearchResults->setColumnWidth(c, pixels(w.search[c]));
  lvFake->setHeaderLabels(search);
  for (int c = 0; c < 3; ++c) lvFake->setColumnWidth(c, lvSearchResults->columnWidth(c));
  lvFake->setGeometry(lvSearchResults->geometry());
  tsListView->setTabText(0, Lanuage::GetText(885, QStringLiteral("Documents")));
  tsListView->setTabText(1, Lanuage::GetText(886, QStringLiteral("Search results")));
  txtNoResult->setText(Lanuage::GetText(402, QStringLiteral("No documents were found")));
  txtNoResult->setGeometry(lvSearchResults->geometry().adjusted(8, 24, -8, 0));
  if (hooks.buildToolbars) hooks.buildToolbars();
}

// --- Sorting -------------------------------------------------------------------

bool MainFolders::IsSortedMode(const ListView* list) const {
  return list == lvFolders ? sortedDocs_ : list == lvSearchResults ? sortedSearch_ : false;
}

void MainFolders::SortListView(ListView* list, int column, SortKind kind, bool ascending) {
  if (!list || column < 1 || column > list->columnCount()) return;
  WaitCursor wait;
  const int col = column - 1;
  list->sortRows(
      [&](const ListRow& item) {
        return SortText(kind, column, KeyOf(&item, col), item.text(col), ascending);
      },
      ascending);
  // The cells keep their own texts; each Tag of the sorted column holds its
  // old value as text, as the list has always left it.
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    ListRow* item = list->topLevelItem(i);
    const QVariant tag = cellTag(item, col);
    SetTag(item, col, tag.isValid() ? tag.toString() : QString());
  }
  if (list == lvFolders) sortedDocs_ = true;
  if (list == lvSearchResults) sortedSearch_ = true;
}

void MainFolders::lvFolders_ColumnClick(int column) {
  if (g_bOccupied || column < 1 || column > 3) return;
  if (hooks.setOccupied) hooks.setOccupied(true);
  const SortKind kinds[3] = {SortKind::Text, SortKind::Number, SortKind::Date};
  try {
    SortListView(lvActiveRef, column, kinds[column - 1], ascendingDocs_[column - 1]);
  } catch (const std::exception& e) {
    User::WriteLog(QString::fromUtf8(e.what()), true, LOG_ERROR);
  }
  for (int c = 0; c < 3; ++c)
    if (c != column - 1) ascendingDocs_[c] = true;
  ascendingDocs_[column - 1] = !ascendingDocs_[column - 1];
  if (hooks.setOccupied) hooks.setOccupied(false);
}

void MainFolders::lvSearchResults_ColumnClick(int column) {
  if (column < 1 || column > 3) return;
  const SortKind kinds[3] = {SortKind::Text, SortKind::Text, SortKind::Date};
  SortListView(lvSearchResults, column, kinds[column - 1], ascendingSearch_[column - 1]);
  searchSortColumn_ = column;
  searchSortAscending_ = ascendingSearch_[column - 1];
  for (int c = 0; c < 3; ++c)
    if (c != column - 1) ascendingSearch_[c] = true;
  ascendingSearch_[column - 1] = !ascendingSearch_[column - 1];
}

void MainFolders::ResortSearchResults() {
  if (!sortedSearch_ || searchSortColumn_ < 1) return;
  const SortKind kinds[3] = {SortKind::Text, SortKind::Text, SortKind::Date};
  SortListView(lvSearchResults, searchSortColumn_, kinds[searchSortColumn_ - 1],
               searchSortAscending_);
}

// --- Number shift -----------------------------------------------------------------

void MainFolders::lvChangeAllDocNrs(int step) {
  dao::Database* d = db();
  if (!d || !SelectionStands()) return;
  ListAdapter adapter(lvActiveRef);
  if (const auto error = ChangeAllDocNumbers(*d, adapter, step)) {
    if (error->held)
      User::ShowDatabaseInUse(QString(), tvFolders->window());
    else
      User::ShowWarning(error->description, QString(), error->number);
  }
}

}  // namespace folders
