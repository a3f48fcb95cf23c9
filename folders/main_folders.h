#pragma once
// The main window's folder tree and document lists: the tree `tvFolders`, the
// documents of the current folder `lvFolders`, the search results
// `lvSearchResults` with its stand-in `lvFake` while a search runs, the tab
// strip `tsListView` and the notice `txtNoResult`, and `lvActiveRef`, the
// list on show. The main window makes one MainFolders on its client area,
// places the widgets and fills the hooks; this part owns their state and the
// handling of their events.
//
// Every item and node carries its key and Tag (folders/view_keys.h); each
// view has a key index through which every add and remove goes.
//
// The click handlers hold the input locks (g_bInputLock) for their whole run,
// so a click that arrives while an earlier one is still being handled (the
// handler pumps events while it opens a document or a folder) is dropped.
// Whatever a handler pumps, widgets are held through QPointer and items are
// found again by key afterwards.

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <cstdint>
#include <functional>

#include "folders/folder_ancestry.h"
#include "folders/folder_rows.h"
#include "folders/folder_tree_data.h"
#include "folders/list_sort.h"
#include "folders/list_view.h"

class QLabel;
class QMenu;
class QMouseEvent;
class QTabBar;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace dao {
class Database;
}

// g_bSetStateEnabled (shell/state): the command state is recomputed only
// while it is set; an item click clears it for its run.
#include "foundations/program_state/program_globals.h"

namespace folders {

// What the folder part needs of the rest of the main window. Each hook may
// be left empty; the part then skips that step.
struct MainFoldersHooks {
  // The open main database (g_dbMain), nullptr when none is open.
  std::function<dao::Database*()> database;
  // LoadPicture(id): shows the document in the single-page viewer; 0 empties.
  std::function<void(std::int32_t)> loadPicture;
  // The viewer's InitViewer(item, show). Without it the single-page road is
  // taken: loadPicture with the item's Tag (a multipage item shows its head).
  std::function<void(ListRow*, bool)> initViewer;
  std::function<void(bool)> showViewer;      // ShowViewer
  std::function<void()> deInitViewer;        // DeInitViewer
  std::function<void(int)> jumpToPage;       // JumpToPage(page)
  // The document on show: the head row of PageTable in the multipage view,
  // else m_nShownDocumentId (0 or -1: none). Without it the part keeps
  // its own record of what it handed to the viewer.
  std::function<std::int32_t()> shownDocumentId;
  // The viewer holds an image it shows (lMain has one and is not hidden
  // outside the multipage view); False makes the next click load anew.
  std::function<bool()> viewerShowsImage;
  // m_bMultiPageView: the head row id of the strip on show, 0 when none.
  std::function<std::int32_t()> multiPageHeadId;
  // OpenDocument(id, file name): writes the stored file out and opens it.
  std::function<bool(std::int32_t, const QString&)> openDocument;
  // After openDocument answered false: it stopped at a sub database
  // another program holds, and its own box said so.
  std::function<bool()> openStoppedHeld;
  std::function<void()> setState;            // SetState
  std::function<void(bool)> setOccupied;     // SetOccupied(busy, set focus True)
  std::function<void()> formDeinitialise;    // Form_Deinitialise
  // The list pop-up migPopup1, its entries found by object name (miMerge,
  // piOpenDoc, piOpenLocation, ...).
  std::function<QMenu*()> listPopup;
  // Status bar panel 1 (location) or 2 (item count).
  std::function<void(int, const QString&)> setStatusText;
  // BuildToolbars: the last step of InitListViews.
  std::function<void()> buildToolbars;
  // dlgSearch.m_bIsSearching.
  std::function<bool()> isSearching;
  // The search summary's words for the counts of documents and folders
  // found (the folders alone for a folders-only search).
  std::function<QString(std::int64_t documents, std::int64_t folders, bool foldersOnly)> searchSummary;
  // Entries of these documents were found gone or changed by another
  // program: the search results follow.
  std::function<void(const QList<std::int32_t>& ids)> entriesChanged;
};

class MainFolders : public QObject {
  Q_OBJECT
 public:
  // Makes the tree, the lists, the tab strip and the notice as children of
  // `client`.
  explicit MainFolders(QWidget* client);
  ~MainFolders() override;

  MainFoldersHooks hooks;

  QTreeWidget* tvFolders = nullptr;
  ListView* lvFolders = nullptr;
  ListView* lvSearchResults = nullptr;
  ListView* lvFake = nullptr;
  QTabBar* tsListView = nullptr;
  QLabel* txtNoResult = nullptr;
  // The list on show: lvFolders or lvSearchResults.
  ListView* lvActiveRef = nullptr;

  // The list shows documents gathered from several folders.
  bool m_bMixedContent = false;
  // A left press on the tree is under way: only then does an expansion load.
  bool m_bMayExpand = false;
  bool m_bListHasFocus = false;
  bool m_bTreeHasFocus = false;
  // Command-mode layout: a list switched off.
  bool m_bHiddenDocList = false;
  bool m_bHiddenSearchList = false;
  // Summary of the last search, shown on the search tab; it counts the
  // entries again whenever some leave the search results.
  QString m_sSearchResultInfo;
  // The last search was for folders only.
  bool m_bSearchFoldersOnly = false;
  // The keys of the list item and the tree node under the last press (empty:
  // none); items are found again by key, as lists may be refilled meanwhile.
  QString m_itemPressed;
  QString m_nodePressed;

  // --- Item keys ---
  // Kind tests of a list item or tree node by its key (false for none).
  static bool IsUpItem(const ListRow* item);
  static bool IsFolderItem(const ListRow* item);
  static bool IsPictureItem(const ListRow* item);
  static bool IsStoredFileItem(const ListRow* item);
  static bool IsMultipageItem(const ListRow* item);

  // --- Lists (document list interaction) ---
  // Shows the item in the viewer and selects it; nullptr or several
  // selected items empty the viewer.
  void lvActiveRef_ItemAction(ListRow* item);
  // Selects and shows item n (1-based) of the list on show.
  void SelectListItem(int n, bool force);
  void SelectOnlyItem(int n);
  // Ctrl+A on the list, in every edition.
  void SelectAllItems();
  bool lvMultiSelection(int* itemCount = nullptr) const;
  // The current document: the strip's head, the shown document, the
  // selected item's row, else the shown id (0 or -1: none).
  std::int32_t GetCurrentDocumentId() const;
  // A click on an item of the list on show; list lock held throughout.
  void lvActiveRef_ItemClick(ListRow* item);
  // A press on the list on show at pos (viewport coordinates).
  void lvActiveRef_MouseDown(Qt::MouseButton button, const QPoint& pos);
  void lvActiveRef_DblClick();
  void piOpenLocation_Click();
  // Keypad + and - (the main window's key table): the running number of the
  // selected names.
  void lvChangeAllDocNrs(int step);

  // --- Entries another program changed ---
  // Whether the entries keyed `keys` of the list on show still are the
  // documents they show, as the archive holds them now. When one is not,
  // it leaves the list or shows its document as it is now, the viewer
  // shows the selection as it is, the user is told in the search results'
  // words (text 1147) and false is returned: the caller acts on nothing.
  // An archive that cannot be read tells nothing: true.
  bool EntriesStand(const QStringList& keys);
  // The same for the selected entries of the list on show.
  bool SelectionStands();
  // The box of an entry or node whose document or folder another program
  // deleted (text 1147).
  static void SayEntryGone();

  // --- Folder loading ---
  void FoldersLoad(std::int64_t id, std::int32_t nId, bool bSwitchTab, bool bReloadParent);
  void FoldersReload();
  std::int32_t GetParent() const { return currentFolder_; }
  const QString& LocationText() const { return location_; }
  const QList<std::int32_t>& Ancestors() const { return ancestors_; }
  void GetFolderAncestry(std::int32_t f, bool withText);
  // The current folder, or a folder above it, moved or was renamed: the
  // location text, the status bar and the tree's highlight say where it
  // lies now.
  void CurrentFolderPlaceChanged();

  // --- Tree ---
  // Makes folder id's node and its ancestors exist in tv and loads its
  // children. Returns id, 0 when no main database is open.
  std::int32_t AddNode(std::int32_t id, QTreeWidget* tv, bool bExpand, bool bReload);
  bool ExpandNode(std::int32_t id, QTreeWidget* tv);
  // Whether folder id's node still stands for a folder of the archive
  // (another program may have deleted it). When it does not, its node
  // leaves the tree with those of its ancestors that went too; a document
  // list that showed a folder inside it shows the nearest folder above
  // that stands (the same folder when it was moved out first); the user is
  // told in the entries' words (text 1147) unless `tell` is false (the
  // caller has said so in its own words) and false is returned. Nodes
  // without a folder (the root, none) and an archive that cannot be read
  // stand.
  bool FolderNodeStands(std::int32_t id, bool tell = true);
  // True when target is node itself or lies below it (target walked up to
  // the top); false when either is missing or target is not of node's tree.
  static bool NodeIsDescendant(const QTreeWidgetItem* node, const QTreeWidgetItem* target);
  // Collapses a node by code: none of the user's collapse handling runs.
  void CollapseNode(QTreeWidgetItem* node);
  // A click on a tree node; tree lock held throughout, released at every exit.
  void tvFolders_NodeClick(QTreeWidgetItem* node);
  void tvFolders_Expand(QTreeWidgetItem* node);
  void tvFolders_Collapse(QTreeWidgetItem* node);

  // --- Panes, tabs and sorting ---
  // Columns and their widths, tab captions, the notice. Once, while the
  // window loads.
  void InitListViews();
  void SwitchTab();
  // Status bar panel 2: the number of items of the list on show; on the
  // search tab, outside a search, the notice shows while that list is
  // empty. Runs once after the list on show gains or loses rows.
  void ShowItemCount();
  // The tab strip's click: the list of the selected tab goes on show.
  void tsListView_Click();
  // Selects tab 1 (documents) or 2 (search results) and switches to it.
  void SelectTab(int tab);
  void lvFolders_ColumnClick(int column);        // 1-based
  void lvSearchResults_ColumnClick(int column);  // 1-based
  // Sorts a list on column c (1-based) by the sort texts of its cells.
  void SortListView(ListView* list, int column, SortKind kind, bool ascending);
  // After a sort until a filler empties the list.
  bool IsSortedMode(const ListView* list) const;
  // In sorted mode, sorts the search results again as the user's last column
  // click did (equal rows keep their order); otherwise nothing.
  void ResortSearchResults();
  // The search results keep the order they are added in from now on.
  void EndSearchResultsSort() { sortedSearch_ = false; }

 signals:
  // Emitted inside the handlers, with the lock held: the opening of the
  // clicked item or node.
  void ItemOpening(folders::ListRow* item);
  void NodeOpening(QTreeWidgetItem* node);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  dao::Database* db() const;
  void setState();
  void setStatus(int panel, const QString& text);
  void greyItem(ListRow* item);
  // The notice "No documents were found" over the search results, which
  // then take single selection.
  void showNotice(bool shown);
  void showHitFolder(ListRow* item);
  // The summary after entries left the search results: what they show now.
  void followSearchSummary();
  // An entry found as it is now: its key, Tag, image and texts; false when
  // another entry has that key already.
  bool reshowEntry(ListView* list, ListRow* item, const FolderListRow& row);
  void reportLoadError(int number, const QString& description, const QString& key);
  // FoldersLoad up to its selection: the folder made current, its node
  // and branch read, the document list filled (nothing selected). `hidden`
  // tells that the list on show is another one. False when a failure
  // (told) ended the load.
  bool fillFolderList(std::int64_t id, bool bSwitchTab, bool& hidden);
  // The folder on show opened again: its list as the archive holds it now,
  // with the entries selected before that still stand selected, and the
  // document on show not loaded again while it stays what it was.
  void reopenCurrentFolder();
  // How a load treats the children a node has already: Loaded counts them
  // as loaded when the first child has a node (AddNode without bReload),
  // Reload adds the missing ones, Now makes the branch what the archive
  // holds now (added, gone, renamed and moved folders) and first puts the
  // folder's node where the archive has it, under its name there.
  enum class ChildRead { Loaded, Reload, Now };
  std::int32_t addNode(std::int32_t id, QTreeWidget* tv, bool bExpand, ChildRead read);
  // False when a node of the chain lay elsewhere and was taken out (with
  // the branch below it) to be built again where it lies now.
  bool placeChain(QTreeWidget* tv, const QList<FolderNodeRow>& chain);
  void syncChildren(dao::Database& d, std::int32_t id, QTreeWidget* tv,
                    const QSet<std::int32_t>& guard);
  // Puts node under parent where its text sorts, the branches below it
  // expanded and the current node kept as they were.
  void placeSorted(QTreeWidget* tv, QTreeWidgetItem* node, QTreeWidgetItem* parent);
  void addChildSorted(QTreeWidget* tv, QTreeWidgetItem* parent, std::int32_t id,
                      const QString& name);
  // Adds the rows as node's children, and the placeholders under those of
  // them listed in `placeholders` that have no children shown: into a node
  // without children in one batch, in the rows' (the database's) order;
  // else each where its name sorts.
  void addChildNodes(QTreeWidget* tv, QTreeWidgetItem* node, const QList<FolderNodeRow>& rows,
                     const QList<std::int32_t>& placeholders);
  QTreeWidgetItem* addRoot(QTreeWidget* tv);
  void loadChildren(dao::Database& d, std::int32_t id, QTreeWidget* tv, ChildRead read,
                    const QSet<std::int32_t>& guard);
  void makeVisible(QTreeWidget* tv, QTreeWidgetItem* node);
  // The tree highlights the node of the folder the document list shows.
  void highlightCurrentFolder();
  bool treePress(QMouseEvent* event);

  std::int32_t currentFolder_ = 0;
  QString location_ = QStringLiteral("\\");
  QList<std::int32_t> ancestors_{0};
  int lastTab_ = 0;
  bool focusRequest_ = false;
  bool ascendingDocs_[3] = {false, false, false};
  bool ascendingSearch_[3] = {false, false, false};
  bool sortedDocs_ = false;
  bool sortedSearch_ = false;
  int searchSortColumn_ = 0;  // the search results' last sort, 1-based
  bool searchSortAscending_ = false;
  bool collapseGuard_ = false;
  bool pressing_ = false;
  int programmatic_ = 0;  // the part itself expands nodes: no loading
  std::int32_t loadedByExpand_ = -1;  // the folder an expansion has just loaded
  std::int32_t shownDocumentId_ = 0;  // single-page road: the id on show
  bool countQueued_ = false;  // ShowItemCount waits for the event loop
};

}  // namespace folders
