/*
 * Builds the main window and joins its parts: folder tree and lists, viewer, store, session,
 * menus, toolbars, dispatcher, layout and keys. The parts meet through hook structures filled with
 * lambdas that look members up when called, so a hook may name a part made later in the
 * constructor. A command from a menu, button or key goes to the dispatcher, which runs the
 * function registered for it here, and SetState brings the commands' state up to date. Closing
 * goes through closeEvent, which postpones the request during a lock wait or long work and
 * otherwise asks the shut-down part. The destructor clears the outside hooks first, then drops the
 * parts before the widgets they use.
 */
#include "shell/frm_main.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QTabBar>
#include <QTreeWidget>
#include <cmath>
#include <exception>

#include "capture/frm_ocr.h"
#include "capture/ocr_documents.h"
#include "capture/ocr_engine_start.h"
#include "capture/ocr_main_wiring.h"
#include "commandserver/ecf_server_start.h"
#include "commandserver/ecf_state.h"
#include "commandserver/wait/ecf_leave_wait.h"
#include "database/compact_all.h"
#include "database/dao_session.h"
#include "database/main_session.h"
#include "database/main_store.h"
#include "database/picture_load.h"
#include "database/settings_databases.h"
#include "editing/copy_new_document.h"
#include "editing/delete_selection.h"
#include "editing/dlg_edit.h"
#include "editing/edit_properties.h"
#include "editing/merge_commands.h"
#include "editing/move_selection.h"
#include "folders/dlg_new_folder.h"
#include "folders/ecf_move_folder.h"
#include "folders/ecf_move_folder_tree.h"
#include "folders/folder_tree_data.h"
#include "folders/item_keys.h"
#include "folders/main_folders.h"
#include "folders/new_folder_command.h"
#include "folders/view_keys.h"
#include "foundations/app_help.h"
#include "foundations/c_mru.h"
#include "foundations/debug_console.h"
#include "foundations/log_writer.h"
#include "foundations/program_state/database_globals.h"
#include "foundations/program_state/occupied.h"
#include "foundations/program_state/program_globals.h"
#include "foundations/program_state/reader_edition.h"
#include "foundations/registry.h"
#include "foundations/step_over.h"
#include "foundations/window_placement.h"
#include "foundations/window_task.h"
#include "output/main_export.h"
#include "output/main_output.h"
#include "platform/dao/lock_wait.h"
#include "platform/dao/recordset.h"
#include "platform/imaging/imaging_control.h"
#include "platform/ui/held_close.h"
#include "platform/ui/kept_close.h"
#include "platform/ui/lock_wait_pump.h"
#include "platform/ui/twips.h"
#include "search/hit_entry.h"
#include "search/search_results_sync.h"
#include "shell/bars/cool_bar.h"
#include "shell/bars/main_toolbars.h"
#include "shell/caption.h"
#include "shell/dispatch/action_ids.h"
#include "shell/dispatch/command_state.h"
#include "shell/dispatch/dispatcher.h"
#include "shell/dispatch/user_mode.h"
#include "shell/dispatch/viewer_pane_events.h"
#include "shell/dispatch/wait_state.h"
#include "shell/document_list_items.h"
#include "shell/ecf_wiring.h"
#include "shell/export_wiring.h"
#include "shell/folder_popup.h"
#include "shell/frm_about.h"
#include "shell/keys/key_handler.h"
#include "shell/layout/first_start_fit.h"
#include "shell/layout/geometry_store.h"
#include "shell/layout/main_layout.h"
#include "shell/main_startup.h"
#include "shell/menus/main_menus.h"
#include "shell/print_wiring.h"
#include "shell/program_hooks.h"
#include "shell/settings/settings_help.h"
#include "shell/settings/settings_host.h"
#include "shell/shutdown/shut_down.h"
#include "viewer/active_list.h"
#include "viewer/item_kind.h"
#include "viewer/main_viewer.h"
#include "viewer/picture_sink.h"
#include "viewer/picture_source.h"
#include "viewer/scroll_bars_over.h"
#include "viewer/viewer_globals.h"

namespace {

// The window Current() returns: the first one constructed, until it is destroyed. A second window
// built meanwhile does not take its place.
frmMain* g_current = nullptr;

// Null while no main database is open. The parts are handed this function rather than its result,
// so each use sees whether the archive is open at that moment.
dao::Database* openMain() { return g_dbMain.isOpen() ? &g_dbMain : nullptr; }

// Used where Qt calls in by signal or event, and for the state update. The step returns nothing to
// its caller, so a result has to leave it through a captured variable, as the answer in closeEvent
// does.
template <typename F>
void guarded(F&& step) {
  User::StepOver(QStringLiteral("Main window"), std::forward<F>(step));
}

// The viewer's pictures come from the page's own sub database, read by the
// session's loader into whichever control the viewer names.
class SubDatabasePictures : public viewer::PictureSource {
 public:
  bool LoadPicture(qint32 id, imaging::ImagingControl& target) override {
    return DAOImpl::DBLoadPicture(id, target);
  }
  bool LastLoadHeld() const override { return DAOImpl::LastPictureLoadFailure().held; }
  bool ReadPicture(qint32 id, QByteArray& bytes) override {
    return DAOImpl::DBReadPicture(id, bytes);
  }
};

// Edited pictures go back to their row through the picture store.
class StorePictures : public viewer::PictureSink {
 public:
  // Keeps the window rather than its store: the viewer, which is handed this sink, is made before
  // the store exists, so Store() can be asked only when a picture is saved.
  explicit StorePictures(const frmMain& main) : main_(main) {}
  bool DBPicSave2(qint32 id, bool Force, imaging::ImagingControl& control) override {
    return main_.Store().DBPicSave2(id, Force, &control);
  }

 private:
  const frmMain& main_;
};

// The list on show as the viewer's navigation reads it.
class FolderListOnShow : public viewer::ActiveList {
 public:
  // Translates between the viewer's positions, which count from 1 with 0 for none, and the rows of
  // the tree widget, which count from 0. The list is looked up at each call because lvActiveRef
  // can change between the document list and the search results.
  explicit FolderListOnShow(folders::MainFolders& f) : f_(f) {}
  int ItemCount() const override { return list() ? list()->topLevelItemCount() : 0; }
  int SelectedIndex() const override {
    folders::ListView* l = list();
    if (!l) return 0;
    int first = 0;
    for (folders::ListRow* item : l->selectedItems()) {
      // Qt gives the selected rows in no promised order, so the smallest position is sought. Rows
      // with indexes 3 and 1 give n = 4 and n = 2, and 2 is returned. A row that is not at the top
      // level has index -1, gives n = 0 and is passed over.
      const int n = l->indexOfTopLevelItem(item) + 1;
      if (n > 0 && (first == 0 || n < first)) first = n;
    }
    return first;
  }
  void SelectOnlyItem(int n) override { f_.SelectOnlyItem(n); }
  void EnsureVisible(int n) override {
    // Position 1 is row index 0. A position outside 1 to the row count is ignored, as is a call
    // while there is no list.
    if (folders::ListView* l = list(); l && n >= 1 && n <= l->topLevelItemCount())
      l->scrollToItem(l->topLevelItem(n - 1));
  }
  void ItemClick(int n) override {
    if (folders::ListView* l = list(); l && n >= 1 && n <= l->topLevelItemCount())
      f_.lvActiveRef_ItemClick(l->topLevelItem(n - 1));
  }

 private:
  folders::ListView* list() const { return f_.lvActiveRef; }
  folders::MainFolders& f_;
};

// Null when the toolbars have no button for the tag or when its widget is no QAbstractButton. The
// result is only useful after BuildToolbars has run.
QAbstractButton* buttonWidget(shell::MainToolbars& bars, std::int16_t tag) {
  shell::ToolbarButton* b = bars.GetToolbarButton(tag, 4);
  return b ? qobject_cast<QAbstractButton*>(b->Widget()) : nullptr;
}

}  // namespace

frmMain* frmMain::Current() { return g_current; }

// False until AttachStartup has given the window its start-up object.
bool frmMain::MultiExport() const { return startup_ && startup_->m_bMultiExport; }

// Null until UseOcrForm has been called. The holder is a member of the form's driver and goes with
// the form, so callers should ask again instead of keeping the pointer.
imaging::ImageHolder* frmMain::OcrImage() const {
  return ocrForm_ ? &ocrForm_->driver.lOcr : nullptr;
}

// The order follows what each step reads. The viewer takes the fit buttons built in makeWidgets,
// the store takes addresses inside the viewer, and the command state takes the viewer's view port.
// The dispatcher has to exist before the later steps that register their commands with it. Moving
// a step up can therefore dereference a part that is not there yet.
frmMain::frmMain() {
  setObjectName(QStringLiteral("frmMain"));
  // The context object of the signal connections made in this class. Resetting it in the
  // destructor cuts them all at once, before the parts their lambdas use are gone.
  links_ = std::make_unique<QObject>();
  makeWidgets();
  makeViewer();
  makeStore();
  makeSession();
  wireFolders();
  makeCommands();
  makeFolderCommands();
  // The image is handed over as a function because the recognition form arrives only later,
  // through UseOcrForm.
  output_ = shell::WireOutput(*this, [this] { return OcrImage(); });
  export_ = shell::WireExport(*this);
  makeMoves();
  makeDeletes();
  makeCopies();
  makeProperties();
  makeMerges();
  // The reader is built without the drag handlers.
  if constexpr (!ReaderEdition) makeTreeDrag();
  makeLayoutAndKeys();
  makeShutDown();
  linkZoomBoxes();
  makeMaintenance();
  shell::WireCommandServer(*this);
  // The window manager's close during long work is kept also where a box or
  // a modal progress window of the work stands over the window.
  ui::heldclose::KeepWhileWorking(*this, [this] { return atWork(); });

  // The minimum size reads the splitters, so they exist first.
  SubClass::SubclassMain(this, this);
  // What is subclassed here is undone in two places, in release() and in the shut-down's
  // Unsubclass hook. A control added here has to be added to both.
  SubClass::SubclassList(folders_->lvFolders);
  SubClass::SubclassList(folders_->lvSearchResults);
  SubClass::SubclassTree(folders_->tvFolders);

  // The test is isHidden and not isVisible: isVisible is also false while the window itself is not
  // on the screen, and the list may be given the focus then too.
  binding_ = std::make_unique<shell::MainWindowBinding>(this, [this] {
    QWidget* list = folders_->lvActiveRef;
    if (list && !list->isHidden() && list->isEnabled()) list->setFocus();
  });
  if (g_current == nullptr) g_current = this;
}

frmMain::~frmMain() {
  if (g_current == this) g_current = nullptr;
  // Compaction, settings and the debug console reach this window no more.
  User::SetCompactRepairHooks({});
  DebugConsole::SetEffects({});
  // The child widgets are deleted by the base class, after this body has dropped the parts. The
  // filter goes first so that a resize during the tear-down no longer runs the layout.
  client_->removeEventFilter(this);
  binding_.reset();
  links_.reset();
  // The parts go before the widgets they watch, so no late event reaches a
  // part that is gone.
  folders_->hooks = {};
  paneEvents_.reset();
  folderPopup_.reset();
  treeDrag_.reset();
  moves_.reset();
  deletes_.reset();
  copies_.reset();
  keys_.reset();
  dispatcher_.reset();
  state_.reset();
  layout_.reset();
  shutdown_.reset();
  release();
  // Each part goes before what it refers to: databases_ was given the session by reference, store_
  // holds addresses inside the viewer, and viewer_ holds plain pointers to activeList_ and
  // pictures_.
  databases_.reset();
  session_.reset();
  store_.reset();
  viewer_.reset();
  activeList_.reset();
  pictures_.reset();
}

void frmMain::makeWidgets() {
  client_ = new QWidget(this);
  client_->setObjectName(QStringLiteral("client"));
  setCentralWidget(client_);

  menus_ = new shell::MainMenus(this);
  toolbars_ = new shell::MainToolbars(client_);
  // The fit buttons exist before the viewer, which is handed them.
  toolbars_->BuildToolbars(*menus_);

  folders_ = new folders::MainFolders(client_);
  picContainer = new QWidget(client_);
  picContainer->setObjectName(QStringLiteral("picContainer"));
  picContainer->setAutoFillBackground(true);
  QPalette white = picContainer->palette();
  white.setColor(QPalette::Window, Qt::white);
  picContainer->setPalette(white);
  const auto grip = [this](const char* name) {
    auto* w = new QWidget(client_);
    w->setObjectName(QString::fromLatin1(name));
    return w;
  };
  imgSplitterV = grip("imgSplitterV");
  imgSplitterH = grip("imgSplitterH");
  picSplitterV = grip("picSplitterV");
  picSplitterH = grip("picSplitterH");
  picSplitterV->hide();
  picSplitterH->hide();
  lEcf = new imaging::ImagingControl(client_);
  lEcf->setObjectName(QStringLiteral("lEcf"));
  // Set before anything is loaded into the control, so that it does not raise errors of its own
  // from the first use on.
  lEcf->setImgRaiseErrors(false);
  lEcf->hide();

  StatusBar = new QWidget(client_);
  StatusBar->setObjectName(QStringLiteral("StatusBar"));
  auto* row = new QHBoxLayout(StatusBar);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(2);
  for (int i = 0; i < 3; ++i) {
    auto* panel = new QLabel(StatusBar);
    panel->setObjectName(QStringLiteral("StatusBar.Panels(%1)").arg(i + 1));
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setTextFormat(Qt::PlainText);
    row->addWidget(panel);
    panels_[i] = panel;
  }
  row->addStretch(1);

  // The size set on the next line may already bring a resize here. The layout does not exist yet
  // at this point, and eventFilter passes such events over by testing layout_.
  client_->installEventFilter(this);
  ui::SetOuterSizeTwips(this, 10950, 6810);
  // The window owns the scroll bars, and the viewer gets only a wrapper around them through
  // makeScrollBars. That is why the viewer's CSb is always reset before this one.
  CSb = std::make_unique<CScrollbars>();
  CSb->Create(picContainer);
}

// Hands the viewer what it needs from the rest of the window. Plain pointers such as pictures_,
// activeList_ and the fit buttons have to stay valid as long as the viewer does; the functions
// read their values at each call.
void frmMain::makeViewer() {
  pictures_ = std::make_unique<SubDatabasePictures>();
  activeList_ = std::make_unique<FolderListOnShow>(*folders_);
  viewer::MainViewerNeighbours n;
  n.picContainer = picContainer;
  n.pictures = pictures_.get();
  n.mainDatabase = openMain;
  n.readOnlyDatabase = [] { return g_bReadOnlyDatabase; };
  n.resizedBefore = [this] { return m_bResizedBefore; };
  n.busy = [] { return g_bOccupied; };
  n.setState = [this] { SetState(); };
  n.multiSelection = [this] { return folders_->lvMultiSelection(); };
  n.setPageStatus = [this](const QString& text) { SetStatusText(3, text); };
  // The widget passed in is not used, because the bars were already created on picContainer. After
  // release() has dropped them the viewer gets null.
  n.makeScrollBars = [this](QWidget*) -> std::unique_ptr<viewer::ViewerScrollBars> {
    if (!CSb) return nullptr;
    return std::make_unique<viewer::ScrollBarsOver<CScrollbars>>(*CSb);
  };
  n.fitPageButton = buttonWidget(*toolbars_, shell::kActionFitPage);
  n.fitWidthButton = buttonWidget(*toolbars_, shell::kActionFitWidth);
  n.miUndo = menus_->Item(QStringLiteral("miUndo"));
  n.activeList = activeList_.get();
  pictureSink_ = std::make_unique<StorePictures>(*this);
  n.pictureSink = pictureSink_.get();
  n.setOccupied = [this](bool occupied, bool setFocus) { SetOccupied(occupied, setFocus); };
  n.mainWindow = this;
  n.migPopup4 = menus_->Menu(QStringLiteral("migPopup4"));
  n.ocrInitialised = [] { return g_bOcrInitialised; };
  // Made before there is any recognition form. The viewer and the dispatcher keep calls into this
  // one object, and UseOcrForm joins it to the form later.
  ocrCommands_ = std::make_unique<capture::OcrCommands>();
  n.ocrDocuments = [this](bool bSelection, long long nPage) {
    ocrCommands_->OcrDocuments(bSelection, static_cast<int>(nPage));
  };
  // The key handler is made after the viewer and goes before it in the destructor, so it is tested
  // at each key.
  n.handleKeyDown = [this](int qtKey, Qt::KeyboardModifiers modifiers) {
    if (keys_) keys_->HandlePageKey(qtKey, modifiers);
  };
  n.focusActiveList = [this] {
    QWidget* list = folders_->lvActiveRef;
    if (list && list->isVisible() && list->isEnabled()) list->setFocus();
  };
  // The current row counts only while it is also selected. Qt keeps a current item after the
  // selection has been cleared, and without the test the viewer would be told of a row the user no
  // longer has selected.
  n.selectedItem = [this]() -> std::optional<viewer::ViewerItem> {
    folders::ListView* list = folders_->lvActiveRef;
    folders::ListRow* item = list ? list->currentItem() : nullptr;
    if (item == nullptr || !item->isSelected()) return std::nullopt;
    return viewer::ViewerItem{folders::KeyOf(item), folders::TagOf(item).toInt()};
  };
  viewer_ = std::make_unique<viewer::MainViewer>(n);
  menus_->DropUndoImage = [this] { viewer_->ClearUndo(); };
  // Read each time the menu asks. The archive open now is added before the count is taken, so it
  // takes part in the list; the entries are numbered from 1.
  menus_->RecentDatabases = [] {
    CMRU mru;
    if (!g_sOpenDatabase.isEmpty()) mru.AddItem(g_sOpenDatabase);
    QStringList shown;
    for (int i = 1; i <= mru.ItemCount(); ++i) shown << mru.GetItem(i, true).toString();
    return shown;
  };
}

// Runs after makeViewer, since it copies the viewer's image control and the addresses of two of
// its fields.
void frmMain::makeStore() {
  database::MainStoreNeighbours n;
  n.lMain = viewer_->lMain;
  // Errors are shown as long as no start-up object is attached. After that its flag decides, which
  // the recognition wiring can switch through setShowErrors in UseOcrForm.
  n.showErrors = [this] { return !startup_ || startup_->m_bShowErrors; };
  n.resizedBefore = [this] { return m_bResizedBefore; };
  n.setState = [this] { SetState(); };
  n.clearUndo = [this] { viewer_->ClearUndo(); };
  n.resetZoomIfEmpty = [this] { viewer_->ResetZoomIfEmpty(); };
  // The store works on the viewer's own two ids by address, not on copies. The viewer therefore
  // has to outlive the store.
  n.shownDocumentId = &viewer_->m_nShownDocumentId;
  n.viewerDocumentId = &viewer_->g_nViewerDocumentId;
  n.getParent = [this] { return folders_->GetParent(); };
  n.activeListVisible = [this] {
    return folders_->lvActiveRef != nullptr && !folders_->lvActiveRef->isHidden();
  };
  n.activeListIsFolders = [this] { return folders_->lvActiveRef == folders_->lvFolders; };
  n.mixedContent = [this] { return folders_->m_bMixedContent; };
  n.mayExpand = [this] { return folders_->m_bMayExpand; };
  // A result of 0 from AddNode ends the step, as there is no node to select. Folder 0 is the
  // exception: 0 says nothing about it, so its node is looked up all the same.
  n.selectFolderNode = [this](qint32 folderId, bool expand) {
    QTreeWidget* tv = folders_->tvFolders;
    if (folders_->AddNode(folderId, tv, expand, false) == 0 && folderId != 0) return;
    if (QTreeWidgetItem* node = folders::GetNode(tv, folderId)) {
      tv->setCurrentItem(node);
      if (expand) node->setExpanded(true);
    }
  };
  // This clears only the selection and leaves the node current. The hooks that ask for the tree's
  // selected key therefore test isSelected besides currentItem.
  n.unselectTreeNode = [this] {
    if (QTreeWidgetItem* node = folders_->tvFolders->currentItem()) node->setSelected(false);
  };
  store_ = std::make_unique<database::MainStore>(n);
}

void frmMain::makeSession() {
  database::MainSessionHooks h;
  h.foldersLoad = [this](qint32 id, qint32 nId, bool bSwitchTab, bool bReloadParent) {
    folders_->FoldersLoad(id, nId, bSwitchTab, bReloadParent);
  };
  h.clearTreeAndList = [this] {
    QTreeWidget* tv = folders_->tvFolders;
    // Painting is held while the nodes go and let on again afterwards, so the tree is not redrawn
    // half emptied.
    tv->setUpdatesEnabled(false);
    folders::ClearKeyed(tv);
    tv->setUpdatesEnabled(true);
    folders::ClearKeyed(folders_->lvFolders);
  };
  h.clearSearchResults = [this] { folders::ClearKeyed(folders_->lvSearchResults); };
  // The search and new-picture dialogs belong to the start-up object. Until that is attached and
  // has made the dialog, these hooks do nothing, and the session can call them at any time.
  h.searchSetSearchDescription = [this](bool bDefaults) {
    if (startup_ && startup_->Search()) startup_->Search()->SetSearchDescription(bDefaults);
  };
  h.searchDoRefresh = [this] {
    if (startup_ && startup_->Search()) startup_->Search()->DoRefresh();
  };
  h.newPicSetSearchDescription = [this](bool bDefaults) {
    if (startup_ && startup_->NewPic()) startup_->NewPic()->SetSearchDescription(bDefaults);
  };
  h.setSearchResultInfo = [this](const QString& info) { folders_->m_sSearchResultInfo = info; };
  h.clearUndo = [this] { viewer_->ClearUndo(); };
  h.clearMainImage = [this] { viewer_->LoadPicture(0); };
  h.deInitViewer = [this] { viewer_->DeInitViewer(); };
  h.showViewer = [this](bool show) { viewer_->ShowViewer(show); };
  h.setCaption = [this] { SetCaption(); };
  h.setUserMode = [this](bool admin) { SetUserMode(admin); };
  h.adminMode = [this] { return m_bAdminMode; };
  h.setupMRU = [this] { menus_->SetupMRU(); };
  h.mainWindow = [this]() -> QWidget* { return this; };
  session_ = std::make_unique<database::MainSession>(std::move(h));

  // The settings dialog takes part only while it is loaded: its word list
  // goes to the archive left and is read from the one opened.
  database::SettingsDatabasesHooks s;
  s.wordsWrite = [] {
    if (settings::SettingsLoaded()) settings::LoadedSettings().WordsWrite();
  };
  s.wordsRead = [] {
    if (settings::SettingsLoaded()) settings::LoadedSettings().WordsRead();
  };
  s.updateSettingsLayout = [] {
    if (settings::SettingsLoaded()) settings::LoadedSettings().UpdateSettingsLayout();
  };
  s.hideSettings = [] {
    if (settings::SettingsLoaded()) settings::LoadedSettings().hide();
  };
  databases_ = std::make_unique<database::SettingsDatabases>(*session_, std::move(s), this);
}

// Fills the hooks of the folder part, which was made with the widgets, before the viewer and store
// it needs. The destructor empties these hooks before it drops the parts they reach.
void frmMain::wireFolders() {
  folders::MainFoldersHooks& h = folders_->hooks;
  h.database = openMain;
  h.loadPicture = [this](std::int32_t id) { viewer_->LoadPicture(id); };
  // A null row is passed on as a null item. Otherwise the row is reduced to its key and its
  // numeric tag, so the viewer needs to know nothing of list rows.
  h.initViewer = [this](folders::ListRow* item, bool show) {
    if (item == nullptr) {
      viewer_->InitViewer(nullptr, show);
      return;
    }
    // The item lives only for this call, so InitViewer must not keep the address it is given.
    const viewer::ViewerItem shown{folders::KeyOf(item), folders::TagOf(item).toInt()};
    viewer_->InitViewer(&shown, show);
  };
  h.showViewer = [this](bool show) { viewer_->ShowViewer(show); };
  h.deInitViewer = [this] { viewer_->DeInitViewer(); };
  h.jumpToPage = [this](int page) { viewer_->JumpToPage(page); };
  // In the multi-page view the head page stands for the document. The table is read from index 1,
  // so it needs more than one entry; with fewer, the single view's id is the answer.
  h.shownDocumentId = [this]() -> std::int32_t {
    if (viewer_->m_bMultiPageView && viewer_->PageTable.size() > 1)
      return viewer_->PageTable[1].nId;
    return viewer_->m_nShownDocumentId;
  };
  // An image handle is needed in both views. Whether the control is hidden counts only in the
  // single view, since the multi-page view passes without that test.
  h.viewerShowsImage = [this] {
    return viewer_->lMain->ImgHandle() != 0 &&
           (viewer_->m_bMultiPageView || !viewer_->lMain->isHidden());
  };
  // Unlike shownDocumentId above, this gives 0 outside the multi-page view instead of falling back
  // to the single document.
  h.multiPageHeadId = [this]() -> std::int32_t {
    return viewer_->m_bMultiPageView && viewer_->PageTable.size() > 1 ? viewer_->PageTable[1].nId
                                                                       : 0;
  };
  // The store works on a copy, so any change it makes to the name stays out of the caller's
  // string.
  h.openDocument = [this](std::int32_t id, const QString& file) {
    QString name = file;
    return store_->OpenDocument(id, name);
  };
  h.openStoppedHeld = [this] { return store_->OpenStoppedHeld(); };
  h.setState = [this] { SetState(); };
  h.setOccupied = [this](bool busy) { SetOccupied(busy, true); };
  // The shut-down part is made later in the constructor. The hook may therefore run only once
  // construction is complete, and not after the destructor has emptied the hooks.
  h.formDeinitialise = [this] { shutdown_->Form_Deinitialise(); };
  h.listPopup = [this] { return menus_->Menu(QStringLiteral("migPopup1")); };
  h.setStatusText = [this](int panel, const QString& text) { SetStatusText(panel, text); };
  h.searchSummary = &search::SearchSummary;
  h.entriesChanged = [this](const QList<std::int32_t>& ids) { refreshSearchResults(ids); };
  // The toolbars are built with the window (the viewer holds their fit
  // buttons), so the list set-up has no last step here.
}

// Makes the command state and the dispatcher, then registers the commands that need no more than
// the viewer, the lists and recognition. Other commands are registered by the make functions that
// own their part, so those all have to run after this one.
void frmMain::makeCommands() {
  shell::CommandStateSources s;
  s.window = this;
  s.tvFolders = folders_->tvFolders;
  s.lvFolders = folders_->lvFolders;
  s.lvSearchResults = folders_->lvSearchResults;
  s.picViewPort = viewer_->picViewPort;
  s.ActiveList = [this] { return folders_->lvActiveRef; };
  s.SetStateEnabled = [] { return g_bSetStateEnabled; };
  s.OpenDatabase = [] { return g_sOpenDatabase; };
  s.OpenSubDatabase = [] { return g_sOpenSubDatabase; };
  s.ReadOnlyDatabase = [] { return g_bReadOnlyDatabase; };
  s.EcfMode = [] { return g_bEcfMode; };
  s.MultiSelection = [this] { return folders_->lvMultiSelection(); };
  s.KeyOf = [](const QTreeWidgetItem* item) { return folders::KeyOf(item); };
  s.Image = [this] { return shell::ShownImage(*viewer_); };
  s.Region = [this] { return shell::ShownRegion(*viewer_); };
  state_ = std::make_unique<shell::CommandState>(s, menus_, toolbars_);

  shell::DispatchHooks d;
  d.owner = this;
  d.toolbars = toolbars_;
  d.viewer = viewer_.get();
  d.ActiveList = [this]() -> QWidget* { return folders_->lvActiveRef; };
  d.HelpFile = [] { return g_sAppHelpFile.isEmpty() ? g_sHelpFile : g_sAppHelpFile; };
  d.SetDB = [this](const QString& path) {
    // Another archive is not opened under work in progress: while the window is occupied the
    // request is dropped, not kept for later.
    if (g_bOccupied) return;
    databases_->SetDB(path);
    SetState();
  };
  d.MakeSettings = [](QWidget* owner) -> std::unique_ptr<QDialog> {
    // The settings host keeps the one dialog; it is shown and unloaded there.
    settings::ShowSettings(owner);
    return nullptr;
  };
  d.MakeAbout = [](QWidget* owner) -> std::unique_ptr<QDialog> {
    return std::make_unique<frmAbout>(owner);
  };
  dispatcher_ = std::make_unique<shell::Dispatcher>(d);
  dispatcher_->Connect(*menus_, *toolbars_);

  using namespace shell;
  dispatcher_->Register(kActionFirst, [this] { viewer_->GoFirstItem(); });
  dispatcher_->Register(kActionPrevious, [this] { viewer_->GoPreviousItem(); });
  dispatcher_->Register(kActionNext, [this] { viewer_->GoNextItem(); });
  dispatcher_->Register(kActionLast, [this] { viewer_->GoLastItem(); });
  dispatcher_->Register(kActionInvert, [this] { viewer_->InvertImage(); });
  dispatcher_->Register(kActionDespeckle, [this] { viewer_->DespeckleImage(); });
  dispatcher_->Register(kActionSharpen, [this] { viewer_->SharpenImage(); });
  dispatcher_->Register(kActionRotate, [this] { viewer_->RotateImage(); });
  dispatcher_->Register(kActionCrop, [this] { viewer_->CropToSelection(); });
  dispatcher_->Register(kActionZoomSelection, [this] { viewer_->ZoomToSelection(); });
  dispatcher_->Register(kActionMemo, [this] { viewer_->AddMemo(); });
  // The menus' memo entries attach or toggle the memo directly, as the
  // toolbar's button does through its command.
  for (const QString& item : {QStringLiteral("miPostIt"), QStringLiteral("piPostIt")})
    dispatcher_->RegisterItem(item, [this] { viewer_->AddMemo(); });
  dispatcher_->Register(kActionOcr, [this] { ocrCommands_->OcrCommand(); });
  dispatcher_->Register(kActionOcrSelection, [this] { ocrCommands_->OcrSelectionCommand(); });
  dispatcher_->RegisterItem(QStringLiteral("piApplyOcr"),
                            [this] { ocrCommands_->piApplyOcr_Click(); });
  dispatcher_->RegisterItem(QStringLiteral("piDisplayContents"),
                            [this] { ocrCommands_->piDisplayContents_Click(); });
  // Opening takes the same way as a double click on the active list, and does nothing while the
  // window is occupied.
  dispatcher_->RegisterItem(QStringLiteral("piOpenDoc"), [this] {
    if (!g_bOccupied) folders_->lvActiveRef_DblClick();
  });
  dispatcher_->RegisterItem(QStringLiteral("miOpenDB"), [this] {
    if (g_bOccupied) return;
    // Another archive may be open afterwards, or none, so the state of the commands is worked out
    // again.
    databases_->cbDBPath_Click();
    SetState();
  });
  dispatcher_->RegisterItem(QStringLiteral("miNewDB"), [this] {
    if (g_bOccupied) return;
    databases_->cbNew_Click();
    SetState();
  });
  dispatcher_->RegisterItem(QStringLiteral("piOpenLocation"),
                            [this] { folders_->piOpenLocation_Click(); });

  settings::SettingsHooks sh;
  sh.mainDatabase = openMain;
  sh.readOnlyDatabase = [] { return g_bReadOnlyDatabase; };
  sh.mainWindow = [this]() -> QWidget* { return this; };
  // The other dialogs read the word list again after it changed.
  sh.searchSetWords = [this] {
    if (startup_ && startup_->Search()) startup_->Search()->SetWords(shell::Hooks().words);
  };
  sh.newPicSetSearchWords = [this] {
    if (startup_ && startup_->NewPic()) startup_->NewPic()->SetSearchWords();
  };
  sh.compactRepairDatabases = [](int mode) {
    User::CompactRepairDatabases(static_cast<std::int16_t>(mode));
  };
  // These two are addresses of the program's own variables, so the settings work directly on the
  // values in use. The other members are functions asked at each use.
  sh.cacheSize = &g_nCacheSize;
  sh.cacheEnabled = &g_bCacheEnabled;
  settings::SetSettingsHooks(sh);
}

// Registers the new-folder command and builds the tree's pop-up menu handling.
void frmMain::makeFolderCommands() {
  dispatcher_->Register(shell::kActionNewFolder, [this] {
    if (g_bOccupied) return;
    folders::NewFolderHooks h;
    h.owner = this;
    // Copied as a value, which is right here because the hooks are built afresh at every run of
    // the command. MoveHooks keeps such a copy for longer, and SetUserMode has to rebuild it.
    h.adminMode = m_bAdminMode;
    h.mainDatabase = openMain;
    h.currentFolder = [this] { return folders_->GetParent(); };
    h.treeHasSelection = [this] { return folders_->tvFolders->currentItem() != nullptr; };
    // The parent's branch is loaded first, and the new folder usually comes with it. Only if its
    // node is still missing is it asked for by its own id; a result of 0 from AddNode then means
    // there is no node, and the tree does not scroll.
    h.addNode = [this](std::int32_t parentId, std::int32_t newId, const QString&) {
      QTreeWidget* tv = folders_->tvFolders;
      if (QTreeWidgetItem* selected = tv->currentItem()) selected->setExpanded(true);
      folders_->AddNode(parentId, tv, true, false);
      QTreeWidgetItem* node = folders::GetNode(tv, newId);
      if (node == nullptr && folders_->AddNode(newId, tv, false, false) != 0)
        node = folders::GetNode(tv, newId);
      if (node != nullptr) tv->scrollToItem(node);
    };
    // The folder opened is the one the tree shows selected.
    h.openFolder = [this](std::int32_t id) {
      QTreeWidget* tv = folders_->tvFolders;
      // The node is made current before the load. If the tree does not hold it, the folder is
      // opened in the list all the same.
      if (QTreeWidgetItem* node = folders::GetNode(tv, id)) tv->setCurrentItem(node);
      folders_->FoldersLoad(id, 0, true, false);
    };
    folders::NewFolder(h);
    SetState();
  });

  shell::FolderPopupHooks p;
  p.tvFolders = folders_->tvFolders;
  p.menu = [this] { return menus_->Menu(QStringLiteral("migPopup2")); };
  p.item = [this](const QString& name) { return menus_->Item(name); };
  p.nodeClick = [this](QTreeWidgetItem* node) { folders_->tvFolders_NodeClick(node); };
  // FolderPopup::Opening compares this string with the key of the marked node to see whether the
  // folder was really opened. Both therefore have to be formed in the same way.
  p.shownFolderKey = [this] { return folders::ItemKey(folders::kFolderPrefix, folders_->GetParent()); };
  // The move and properties commands hold the addresses of these two flags. Both are set together,
  // so that a command from the tree's menu takes the folder and not the selection in the list.
  p.treeActs = [this] {
    folders_->m_bTreeHasFocus = true;
    folders_->m_bListHasFocus = false;
  };
  folderPopup_ = std::make_unique<shell::FolderPopup>(p);
  dispatcher_->RegisterFolderPopup(
      [this](const QString& item) { return folderPopup_->Opening(item); });
}

// Runs at construction and again from SetUserMode, replacing moves_ each time. The command
// registered at the end looks moves_ up when it is called, so it reaches the newest object and
// never one that was replaced.
void frmMain::makeMoves() {
  editing::MoveHooks m;
  m.mainWindow = this;
  m.mainDatabase = openMain;
  m.setOccupied = [this](bool occupied, bool setFocus) { SetOccupied(occupied, setFocus); };
  m.setBusyPointer = [this](bool busy) { shell::SetBusyPointer(this, busy); };
  m.listHasFocus = &folders_->m_bListHasFocus;
  m.treeHasFocus = &folders_->m_bTreeHasFocus;
  // The focus may sit on a child such as a list's viewport or an editor in a cell, hence the
  // ancestor tests. None also covers a focus in a dialog owned by this window, because
  // isAncestorOf does not look across window borders; Other is the rest of this window, for
  // instance the zoom box.
  m.activeControl = [this] {
    QWidget* focus = QApplication::focusWidget();
    if (focus == nullptr || !isAncestorOf(focus)) return editing::MoveFocus::None;
    QWidget* list = folders_->lvActiveRef;
    if (list && (focus == list || list->isAncestorOf(focus))) return editing::MoveFocus::List;
    QWidget* tree = folders_->tvFolders;
    if (focus == tree || tree->isAncestorOf(focus)) return editing::MoveFocus::Tree;
    return editing::MoveFocus::Other;
  };
  m.viewerShowsDocument = [this] {
    return viewer_->lMain->ImgHandle() != 0 || viewer_->m_bMultiPageView;
  };
  // Empty when the tree has no current node, or when that node has lost its selection, as
  // unselectTreeNode leaves it.
  m.treeSelectedKey = [this] {
    QTreeWidgetItem* node = folders_->tvFolders->currentItem();
    return node && node->isSelected() ? folders::KeyOf(node) : QString();
  };
  m.tvFolders = folders_->tvFolders;
  m.lvActiveRef = [this]() -> QWidget* { return folders_->lvActiveRef; };
  m.activeIsSearchResults = [this] { return folders_->lvActiveRef == folders_->lvSearchResults; };
  m.selectedItems = [this] {
    QList<editing::MoveListItem> items;
    folders::ListView* list = folders_->lvActiveRef;
    if (list == nullptr) return items;
    // Rows are gathered from the bottom up: with rows 1, 3 and 4 selected, the result holds 4, 3,
    // 1. Rows below the one being handled are then already dealt with.
    for (int i = list->topLevelItemCount() - 1; i >= 0; --i) {
      folders::ListRow* item = list->topLevelItem(i);
      if (!item->isSelected()) continue;
      const QString key = folders::KeyOf(item);
      items.append({key, item->text(0), folders::TagOf(item).toInt(), folders::IsFolderKey(key)});
    }
    return items;
  };
  m.clearUndo = [this] { viewer_->ClearUndo(); };
  m.repairTreeAfterFolderMove = [this](std::int32_t src, std::int32_t dest) {
    repairTreeAfterFolderMove(src, dest);
  };
  m.removeTreeNode = [this](std::int32_t folderId) {
    QTreeWidget* tv = folders_->tvFolders;
    if (QTreeWidgetItem* node = folders::GetNode(tv, folderId)) folders::RemoveKeyedItem(tv, node);
  };
  m.syncDocumentList = [this](const editing::MoveListItem& item, std::int32_t dest) {
    // The document list drops its copy of the hit, or gains one (without a
    // page count) when the hit went into the folder it shows.
    if (shell::RemoveEntry(folders_->lvFolders, item.key) || item.isFolder) return;
    // Reached only by a document that the document list did not hold. It gains a row when the
    // destination is the folder on show; for any other or a negative destination the list is
    // already right.
    if (dest < 0 || dest != folders_->GetParent()) return;
    if (auto entry = shell::EntryOf(folders_->lvSearchResults, item.key))
      shell::AppendEntry(folders_->lvFolders, *entry);
  };
  m.removeListItem = [this](const QString& key) {
    folders::ListView* list = folders_->lvActiveRef;
    folders::ListRow* item = list ? folders::KeysOf(list).find(key) : nullptr;
    if (!item) return;
    // Read before the row is removed, because the comparison with the viewer's document below
    // still needs it.
    const std::int32_t tag = folders::TagOf(item).toInt();
    folders::RemoveKeyedItem(list, item);
    // A document that left the list leaves the viewer, and its commands go.
    viewer::MainViewer& v = *viewer_;
    const std::int32_t shown = v.m_bMultiPageView && v.PageTable.size() > 1
                                   ? v.PageTable[1].nId
                                   : v.m_nShownDocumentId;
    // A tag of 0 matches nothing, even where the viewer's own id is 0. Otherwise the viewer is
    // hidden before its contents are dropped, and the commands' state follows from the emptied
    // viewer.
    if (tag != 0 && tag == shown) {
      v.ShowViewer(false);
      v.DeInitViewer();
      SetState();
    }
  };
  m.refreshSearchResults = [this](const QList<std::int32_t>& ids) { refreshSearchResults(ids); };
  m.entriesStand = [this](const QStringList& keys) { return folders_->EntriesStand(keys); };
  m.reloadTreeBranch = [this](std::int32_t dest) {
    QTreeWidget* tv = folders_->tvFolders;
    QTreeWidgetItem* node = folders::GetNode(tv, dest);
    // The branch is read anew but stays open or folded as the user had it; a destination without a
    // node counts as folded.
    folders_->AddNode(dest, tv, node != nullptr && node->isExpanded(), true);
  };
  m.focusActiveList = [this] {
    QWidget* list = folders_->lvActiveRef;
    if (list && list->isVisible() && list->isEnabled()) list->setFocus();
  };
  m.currentFolder = [this] { return folders_->GetParent(); };
  m.showFirstListItem = [this] {
    if (folders_->lvActiveRef && folders_->lvActiveRef->topLevelItemCount() > 0)
      folders_->SelectListItem(1, true);
    else
      folders_->lvActiveRef_ItemAction(nullptr);  // an emptied list clears the viewer
  };
  m.chooser.mainDatabase = openMain;
  // The mode of this moment is copied into the chooser's hooks. It does not follow a later change
  // by itself, which is why SetUserMode calls this function again.
  m.chooser.adminMode = m_bAdminMode;
  m.chooser.mirrorNewFolder = [this](std::int32_t parentId, std::int32_t, const QString&, bool) {
    QTreeWidget* tv = folders_->tvFolders;
    if (QTreeWidgetItem* parent = folders::GetNode(tv, parentId))
      folders_->AddNode(parentId, tv, parent->isExpanded(), true);
  };
  moves_ = std::make_unique<editing::MoveCommands>(std::move(m));
  dispatcher_->Register(shell::kActionMove, [this] {
    if (!g_bOccupied) moves_->MoveSelection();
  });
}

// Wires the properties command. Unlike the moves, it is made only once, because its user mode is a
// function and not a copied value.
void frmMain::makeProperties() {
  editing::PropertiesHooks h;
  h.mainWindow = this;
  h.mainDatabase = openMain;
  h.mainDatabasePath = [] { return g_sOpenDatabase; };
  h.readOnlyDatabase = [] { return g_bReadOnlyDatabase; };
  h.occupied = [] { return g_bOccupied; };
  h.adminMode = [this] { return m_bAdminMode; };
  h.listHasFocus = &folders_->m_bListHasFocus;
  h.treeHasFocus = &folders_->m_bTreeHasFocus;
  h.activeControl = [this] {
    QWidget* focus = QApplication::focusWidget();
    if (focus == nullptr || !isAncestorOf(focus)) return editing::PropertiesFocus::None;
    QWidget* list = folders_->lvActiveRef;
    if (list && (focus == list || list->isAncestorOf(focus))) return editing::PropertiesFocus::List;
    QWidget* tree = folders_->tvFolders;
    if (focus == tree || tree->isAncestorOf(focus)) return editing::PropertiesFocus::Tree;
    return editing::PropertiesFocus::Other;
  };
  h.treeSelectedKey = [this] {
    QTreeWidgetItem* node = folders_->tvFolders->currentItem();
    return node && node->isSelected() ? folders::KeyOf(node) : QString();
  };
  h.focusActiveList = [this] {
    QWidget* list = folders_->lvActiveRef;
    if (list && list->isVisible() && list->isEnabled()) list->setFocus();
  };
  h.multiSelection = [this] { return folders_->lvMultiSelection(); };
  // The list entries are reached by key only.
  h.selectedListKey = [this] {
    folders::ListView* list = folders_->lvActiveRef;
    if (list == nullptr) return QString();
    const QList<folders::ListRow*> selected = list->selectedItems();
    return selected.isEmpty() ? QString() : folders::KeyOf(selected.first());
  };
  // Where the active list has no row with this key, for instance because the folder is reached
  // through the tree, the number is taken out of the key itself.
  h.listTag = [this](const QString& key) {
    folders::ListView* list = folders_->lvActiveRef;
    folders::ListRow* item = list ? folders::KeysOf(list).find(key) : nullptr;
    return item ? folders::TagOf(item).toInt() : folders::lvSubstractIDFromKey(key);
  };
  h.activeIsDocumentList = [this] { return folders_->lvActiveRef == folders_->lvFolders; };
  h.setListEntry = [this](const QString& key, const QString& name, const QString& dateText,
                          const QString& sortKey) {
    folders::ListView* list = folders_->lvActiveRef;
    folders::ListRow* item = list ? folders::KeysOf(list).find(key) : nullptr;
    if (item == nullptr) return;
    // Column 0 holds the name and column 2 the date. The date's text need not sort in order of
    // time, so its sort key is set beside it; an empty key leaves the old one in place.
    item->setText(0, name);
    item->setText(2, dateText);
    if (!sortKey.isEmpty()) folders::SetCellKey(item, 2, sortKey);
  };
  // The caller knows the id but not the kind of entry, and so not the whole key. The rows are
  // therefore gone through and the number is read from each key; an empty string means that no row
  // has it.
  h.findListKey = [this](std::int32_t id) {
    folders::ListView* list = folders_->lvActiveRef;
    for (int i = 0; list && i < list->topLevelItemCount(); ++i) {
      const QString key = folders::KeyOf(list->topLevelItem(i));
      if (folders::lvSubstractIDFromKey(key) == id) return key;
    }
    return QString();
  };
  // False when the folder has no node in the tree at present. A node without a parent only gets
  // its new text, as it has no siblings to be sorted among.
  h.renameTreeNode = [this](std::int32_t id, const QString& name) {
    QTreeWidget* tv = folders_->tvFolders;
    QTreeWidgetItem* node = folders::GetNode(tv, id);
    if (node == nullptr) return false;
    node->setText(0, name);
    // The node goes where the tree's own order puts the new name.
    if (QTreeWidgetItem* parent = node->parent()) {
      // Both are noted before the node is taken out: Qt forgets that a removed item was expanded,
      // and makes another item current in its place.
      const bool wasCurrent = tv->currentItem() == node;
      const bool expanded = node->isExpanded();
      parent->removeChild(node);
      // The node is already out of the parent, so it is not compared with itself and the index
      // needs no correction. Among Bills, Letters and Tax in alphabetical order, the new name
      // Notes passes the first two and stops at 2, before Tax. An equal name is passed as well, so
      // the node goes behind it.
      int at = 0;
      while (at < parent->childCount() &&
             folders::CompareFolderNames(parent->child(at)->text(0), name) <= 0)
        ++at;
      parent->insertChild(at, node);
      node->setExpanded(expanded);
      if (wasCurrent) tv->setCurrentItem(node);
    }
    // The folder on show, or one above it: its place reads anew.
    if (folders_->Ancestors().contains(id)) folders_->CurrentFolderPlaceChanged();
    return true;
  };
  // A folder can stand in the search results as well as in the tree. False means that it is not
  // among the hits.
  h.renameSearchHit = [this](std::int32_t id, const QString& name) {
    folders::ListView* hits = folders_->lvSearchResults;
    folders::ListRow* item =
        folders::KeysOf(hits).find(folders::ItemKey(folders::kFolderPrefix, id));
    if (item == nullptr) return false;
    item->setText(0, name);
    return true;
  };
  h.clearUndo = [this] { viewer_->ClearUndo(); };
  h.setRepaint = [this](bool on) { viewer_->lMain->setImgRepaint(on); };
  h.locateSubDatabase = [this](std::int32_t id) { return store_->LocateSubDatabase(id, false); };
  h.entriesStand = [this](const QStringList& keys) { return folders_->EntriesStand(keys); };
  h.folderNodeStands = [this](std::int32_t id) { return folders_->FolderNodeStands(id); };
  h.elementGone = [] { folders::MainFolders::SayEntryGone(); };
  properties_ = std::make_unique<editing::PropertiesCommands>(std::move(h));
  dispatcher_->Register(shell::kActionProperties, [this] { properties_->EditProperties(); });
}

// Without an open main database the entries cannot be read again, and the hits stay as they are.
void frmMain::refreshSearchResults(const QList<std::int32_t>& ids) {
  if (g_dbMain.isOpen()) search::RefreshSearchResults(folders_->lvSearchResults, g_dbMain, ids);
}

void frmMain::repairTreeAfterFolderMove(std::int32_t src, std::int32_t dest) {
  // The chooser's folder move: a destination whose branch is not in the tree
  // opens the moved folder; otherwise that branch is loaded and expanded and
  // the moved node (with what is loaded below it) goes under it.
  QTreeWidget* tv = folders_->tvFolders;
  QTreeWidgetItem* destNode = folders::GetNode(tv, dest);
  if (destNode == nullptr) {
    // Only the outdated node is removed here, if the tree has one. Loading the moved folder then
    // takes care of showing it at its new place.
    if (QTreeWidgetItem* moved = folders::GetNode(tv, src)) folders::RemoveKeyedItem(tv, moved);
    folders_->FoldersLoad(src, 0, true, false);
    return;
  }
  folders_->m_bMayExpand = false;  // the expansion below is the move's own
  if (!destNode->isExpanded()) {
    folders_->AddNode(dest, tv, true, false);
    if (QTreeWidgetItem* node = folders::GetNode(tv, dest)) node->setExpanded(true);
  }
  // Both nodes are looked up again by id rather than through destNode, since loading the branch
  // above may have replaced the nodes it found there.
  folders::MoveNodeUnder(tv, folders::GetNode(tv, src), folders::GetNode(tv, dest));
  // The folder on show may be the one that moved or lie below it.
  folders_->CurrentFolderPlaceChanged();
  tv->update();
}

// Sets the hooks of compaction and of the debug console. Both sets belong to the whole program and
// capture this window, so the destructor has to clear them before the window goes.
void frmMain::makeMaintenance() {
  User::CompactRepairHooks c;
  c.mainWindow = this;
  c.loadPicture = [this](std::int32_t id) { viewer_->LoadPicture(id); };
  c.showViewer = [this](bool visible) { viewer_->ShowViewer(visible); };
  c.closePicbase = [] { DAOImpl::DBClosePicbase(); };
  c.mainDatabase = [] { return g_dbMain; };
  c.deinitialise = [this] { session_->DBDeinitialise(); };
  // The caption names the archive open again (or none).
  c.initialise = [this](const QString& path) {
    session_->DBInitialise(path);
    SetCaption();
  };
  c.setOccupied = [this](bool occupied, bool setFocus) { SetOccupied(occupied, setFocus); };
  User::SetCompactRepairHooks(std::move(c));

  DebugConsole::Effects e;
  e.loadPicture = [this](std::int32_t id) { viewer_->LoadPicture(id); };
  // No value while the viewer holds no image; the console can then tell a missing image from one
  // with zero measures.
  e.imageProperties = [this]() -> std::optional<DebugConsole::ImageProperties> {
    const imaging::ImagingControl* l = viewer_->lMain;
    if (l == nullptr || l->ImgHandle() == 0) return std::nullopt;
    return DebugConsole::ImageProperties{l->ImgWidth(),       l->ImgHeight(),
                                         l->ImgBits(),        l->ImgRepaint(),
                                         l->ImgXResolution(), l->ImgYResolution()};
  };
  // No value in three cases: no archive open, no row with this id, or a NULL in the column. A
  // document whose content is present but empty gives an empty string instead.
  e.documentContent = [](std::int32_t id) -> std::optional<QString> {
    if (!g_dbMain.isOpen()) return std::nullopt;
    dao::Recordset rs = g_dbMain.openRecordset(
        QStringLiteral("SELECT Content FROM Folders WHERE ID = ?1"), {id});
    if (rs.eof()) return std::nullopt;
    const QVariant content = rs.value(QStringLiteral("Content"));
    if (content.isNull()) return std::nullopt;
    return content.toString();
  };
  // Goes through closeEvent like any other close, so it can be postponed during a lock wait or
  // refused by the shut-down.
  e.closeMainWindow = [this] { close(); };
  e.busy = [] { return g_bOccupied; };
  DebugConsole::SetEffects(std::move(e));
}

// Makes the layout, the key handler and the viewer pane's events. All three keep plain pointers to
// widgets made earlier, and the destructor drops them while those widgets still exist.
void frmMain::makeLayoutAndKeys() {
  shell::PaneWidgets w;
  w.window = this;
  w.client = client_;
  w.CoolBar = toolbars_->CoolBar();
  w.tvFolders = folders_->tvFolders;
  w.imgSplitterH = imgSplitterH;
  w.lvFolders = folders_->lvFolders;
  w.lvSearchResults = folders_->lvSearchResults;
  w.lvFake = folders_->lvFake;
  w.txtNoResult = folders_->txtNoResult;
  w.tsListView = folders_->tsListView;
  w.imgSplitterV = imgSplitterV;
  w.picContainer = picContainer;
  w.picSplitterV = picSplitterV;
  w.picSplitterH = picSplitterH;
  w.StatusBar = StatusBar;
  w.StatusPanels = {panels_[0], panels_[1], panels_[2]};
  w.picViewPort = viewer_->picViewPort;
  shell::LayoutHooks lh;
  lh.ShowViewer = [this](bool show) { viewer_->ShowViewer(show); };
  lh.UpdateViewerLayout = [this] { viewer_->UpdateViewerLayout(); };
  lh.ResetZoomIfEmpty = [this] { viewer_->ResetZoomIfEmpty(); };
  lh.SwitchTab = [this] { folders_->SwitchTab(); };
  lh.SetState = [this] { SetState(); };
  lh.SetMenusVisible = [this](bool visible) {
    for (const char* name : {"miOptions", "miSelection", "miImage", "miHelp"})
      if (QMenu* menu = menus_->Menu(QString::fromLatin1(name)))
        menu->menuAction()->setVisible(visible);
  };
  // From here on the client area's resize events are no longer passed over in eventFilter but lead
  // to Form_Resize.
  layout_ = std::make_unique<shell::MainLayout>(w, lh);
  connect(toolbars_->CoolBar(), &shell::CoolBar::HeightChanged, links_.get(),
          [this](double twips) { guarded([&] { layout_->CoolBarHeightChanged(twips); }); });

  shell::KeyHooks k;
  k.ActiveList = [this]() -> QWidget* { return folders_->lvActiveRef; };
  k.picContainer = picContainer;
  k.picViewPort = viewer_->picViewPort;
  k.tvFolders = folders_->tvFolders;
  k.ReadOnlyDatabase = [] { return g_bReadOnlyDatabase; };
  k.MultiSelection = [this] { return folders_->lvMultiSelection(); };
  k.SelectedIsPicture = [this] {
    folders::ListView* list = folders_->lvActiveRef;
    folders::ListRow* item = list ? list->currentItem() : nullptr;
    return item && viewer::itemKindOfKey(folders::KeyOf(item)) == viewer::ItemKind::Picture;
  };
  // Bar 1 is the vertical one. CSb is empty once release() has run, and a key that still arrives
  // then finds no bar.
  k.VerticalBarVisible = [this] { return CSb && CSb->Visible(1); };
  k.ChangeAllDocNrs = [this](int step) {
    // A renumbering writes: it waits for another program as a write does.
    const User::WindowTask task(true);
    folders_->lvChangeAllDocNrs(step);
  };
  k.SelectAllItems = [this] { folders_->SelectAllItems(); };
  k.ShowHelp = [this] { AppHelp::ShowHelp(this, QStringLiteral("index.htm")); };
  // Keys of commands reach the command itself, which logs while it has no
  // operation yet.
  const auto command = [this](std::int16_t id) { return [this, id] { dispatcher_->Action(id); }; };
  // These keys go through the dispatcher's Action and so run the very function registered for the
  // menu and the toolbar; a change to a command needs to be made only once.
  k.OcrDocuments = command(shell::kActionOcr);
  k.StartScanSession = command(shell::kActionScan);
  k.DeleteSelection = command(shell::kActionDelete);
  k.EditProperties = command(shell::kActionProperties);
  k.SearchDocuments = command(shell::kActionSearch);
  k.PrintDocuments = command(shell::kActionPrint);
  k.OpenListItem = [this] {
    const User::WindowTask task(false);
    folders_->lvActiveRef_DblClick();
  };
  k.DisplayContent = [this] { ocrCommands_->DisplayContent(); };
  k.Action = [this](std::int16_t id) { dispatcher_->Action(id); };
  k.Scroll = [this](int bar, bool page, bool forward) {
    // The bar's own codes are 0 for a page and 1 for a line, then 1 for forward and 0 for back.
    // One page down on the vertical bar is therefore Scroll(1, 0, 1, 0).
    if (CSb) CSb->Scroll(bar, page ? 0 : 1, forward ? 1 : 0, 0);
  };
  keys_ = std::make_unique<shell::KeyHandler>(k);
  // Qt hands a key to the focused widget first, and a list or tree uses keys such as the arrows
  // itself. Watching the window alone would miss those, so each of these widgets is watched too.
  for (QWidget* watched : {static_cast<QWidget*>(this),
                           static_cast<QWidget*>(folders_->lvFolders),
                           static_cast<QWidget*>(folders_->lvSearchResults),
                           static_cast<QWidget*>(folders_->tvFolders), picContainer,
                           viewer_->picViewPort})
    keys_->Watch(watched);

  paneEvents_ = std::make_unique<shell::ViewerPaneEvents>(
      picContainer, viewer_->picViewPort, [this] { viewer_->UpdateViewerLayout(); },
      [this] { SetState(); });
}

// Gives the shut-down its steps as separate functions; in which order and whether they run is
// decided in MainShutDown. They use the other parts, so the destructor may drop those only after
// shutdown_ itself.
void frmMain::makeShutDown() {
  shell::ShutDownHooks h;
  h.Unsubclass = [this] {
    SubClass::UnsubclassMain(this);
    SubClass::UnsubclassList(folders_->lvFolders);
    SubClass::UnsubclassList(folders_->lvSearchResults);
    SubClass::UnsubclassTree(folders_->tvFolders);
  };
  h.ReleaseScrollbars = [this] {
    // The same order as in release(): first the viewer's wrapper, then the bars it wraps.
    viewer_->CSb.reset();
    CSb.reset();
  };
  h.SaveGeometry = [this] {
    // Places 0 to 2 are the columns of the document list and 3 to 5 those of the search results.
    // Widths are stored in twips and so do not depend on the screen's resolution: 100 pixels at 15
    // twips each are kept as 1500.
    std::array<double, 6> columns{};
    const double px = ui::twipsPerPixelX();
    for (int i = 0; i < 3; ++i) {
      columns[size_t(i)] = folders_->lvFolders->columnWidth(i) * px;
      columns[size_t(i) + 3] = folders_->lvSearchResults->columnWidth(i) * px;
    }
    const QAction* edit = menus_->Item(QStringLiteral("miEdit"));
    layout_->SaveGeometry(columns, edit != nullptr && edit->isVisible());
  };
  h.DeInitViewer = [this] { viewer_->DeInitViewer(); };
  h.DBClose = [] { DAOImpl::DBClose(); };
  h.DBClosePicbase = [] { DAOImpl::DBClosePicbase(); };
  h.ClearTree = [this] { folders::ClearKeyed(folders_->tvFolders); };
  h.UnloadOcr = [this] {
    if (!ocrForm_) return;
    ocrForm_->Form_Unload();
    // A caller of the form may still be up the stack (a signal's close
    // during its question): the object goes once control is back.
    ocrForm_->deleteLater();
  };
  h.ClearUndo = [this] { viewer_->ClearUndo(); };
  h.AllowUserClose = [] { return g_bEcfAllowUserClose; };
  h.WaitState = [] { return g_bEcfWaitState; };
  h.Wait.LeaveWaitState = [](int answer) { ECF::LeaveWaitState(answer); };
  h.Wait.SetWaitState = [this](bool on) { dispatcher_->SetWaitState(on); };
  h.ECFDisconnect = [] {
    // The channel may have no disconnect function set, and calling an empty std::function throws,
    // so it is tested first.
    if (const auto disconnect = ECF::Channel().disconnect) disconnect();
  };
  shutdown_ = std::make_unique<shell::MainShutDown>(h);
}

// Joins the two zoom boxes in both directions. A change in the viewer's box shows at once in the
// bar; text typed in the bar reaches the viewer only when it is applied.
void frmMain::linkZoomBoxes() {
  // The viewer keeps its zoom text in a box of its own; the band bar shows
  // the one the user sees and types into. The two hold the same text.
  QLineEdit* shown = toolbars_->cmbZoom();
  QLineEdit* inner = viewer_->Zoom().cmbZoom;
  shown->setText(inner->text());
  // Equal text is not set again. QLineEdit::setText moves the cursor to the end and drops the undo
  // history, which would disturb the user in the box just typed into.
  connect(inner, &QLineEdit::textChanged, links_.get(), [shown](const QString& text) {
    if (shown->text() != text) shown->setText(text);
  });
  // Enter or leaving the box applies the zoom typed into it.
  const auto apply = [this, shown, inner] {
    guarded([&] {
      // Enter sends both returnPressed and editingFinished. The first call makes the texts equal,
      // so the second ends here and the layout is not worked out twice; leaving the box unchanged
      // costs nothing either.
      if (inner->text() == shown->text()) return;
      inner->setText(shown->text());
      viewer_->UpdateViewerLayout();
    });
  };
  connect(shown, &QLineEdit::returnPressed, links_.get(), apply);
  connect(shown, &QLineEdit::editingFinished, links_.get(), apply);
  // The signal is textEdited and not textChanged, because it comes only from the user's typing. A
  // zoom text that the viewer sets itself, as in a fit mode, must not switch that mode off.
  connect(shown, &QLineEdit::textEdited, links_.get(), [this] {
    // Typing a zoom ends the fit modes, as typing in the viewer's box does.
    for (std::int16_t tag : {shell::kActionFitPage, shell::kActionFitWidth})
      if (shell::ToolbarButton* b = toolbars_->GetToolbarButton(tag, 4)) b->SetValue(false);
  });
  connect(toolbars_->ToolbarDropDown(), &shell::Toolbar::ButtonClick, links_.get(), [this, shown] {
    guarded([&] {
      QMenu* zoom = menus_->Menu(QStringLiteral("miZoomMain"));
      if (zoom == nullptr) return;
      const int setting = viewer_->Zoom().GetZoomPercent();
      const bool fitPage = buttonWidget(*toolbars_, shell::kActionFitPage) &&
                           buttonWidget(*toolbars_, shell::kActionFitPage)->isChecked();
      const bool fitWidth = buttonWidget(*toolbars_, shell::kActionFitWidth) &&
                            buttonWidget(*toolbars_, shell::kActionFitWidth)->isChecked();
      // The entries are numbered from 1 to 11, and separators among them are skipped. The check
      // marks are worked out at each opening, so nothing has to keep them up to date in between.
      for (int i = 1; i <= 11; ++i) {
        QAction* entry = menus_->Zoom(i);
        if (entry == nullptr || entry->isSeparator()) continue;
        const int tag = entry->data().toString().toInt();
        entry->setCheckable(true);
        // Tag -1 is fit page, -2 fit width, and other tags are percentages. At 100 percent without
        // a fit mode the entry tagged 100 is checked. In fit-page mode only -1 is, even if the
        // page happens to be shown at 100. A zoom such as 83 without an entry leaves all
        // unchecked.
        entry->setChecked(fitPage ? tag == -1 : fitWidth ? tag == -2 : tag == setting);
      }
      // Opens just below the box: with a box 21 pixels high, the menu starts 24 pixels under its
      // top edge. Unlike exec, popup returns at once.
      zoom->popup(shown->mapToGlobal(QPoint(1, shown->height() + 3)));
    });
  });
}

// The window does not own the start-up object. Before this call, the hooks that use it fall back
// to their answer for null.
void frmMain::AttachStartup(shell::MainStartup* startup) { startup_ = startup; }

// The shut-down's UnloadOcr ends this form with deleteLater, so it has to be allocated with new
// and not deleted by its maker after that. WireOcr joins it to the command object that the viewer
// and the dispatcher already hold.
void frmMain::UseOcrForm(frmOcr& form) {
  ocrForm_ = &form;
  capture::OcrMainParts parts;
  parts.mainWindow = this;
  parts.viewer = viewer_.get();
  parts.folders = folders_;
  parts.setShowErrors = [this](bool show) {
    if (startup_) startup_->m_bShowErrors = show;
  };
  parts.setState = [this] { SetState(); };
  capture::WireOcr(form, *ocrCommands_, parts);
}

int frmMain::GetMinWidth() const { return layout_->GetMinWidth(); }
int frmMain::GetMinHeight() const { return layout_->GetMinHeight(); }

void frmMain::fitFirstStartToBands() {
  // Nothing stored yet: the designed size is narrower than the band bar's
  // buttons, so a first start widens the window to show every one of them,
  // as far as the screen's work area allows with the window's frame.
  shell::CoolBar* bar = toolbars_->CoolBar();
  // Only visible bands are counted, and they are numbered from 1.
  double bandsTwips = 0;
  for (int band = 1; band <= bar->BandCount(); ++band) {
    if (bar->BandVisible(band)) bandsTwips += bar->BandWidth(band);
  }
  // The bands are measured in twips, the window in pixels. Bands of 12000 twips at 15 to the pixel
  // need 800 pixels, and with the 24 of margin 824 are wanted. A window already that wide is left
  // alone.
  const int wanted = int(std::lround(ui::twipsToPixelsX(bandsTwips))) + 24;
  if (wanted > width()) {
    // The height grows in the same proportion as the width: 700 by 420 widened to 840 becomes 504
    // high. The lower bound of 1 keeps the division from failing on a window without width.
    const QSize client(wanted, height() * wanted / std::max(1, width()));
    const QMargins frame = shell::WindowFrame(*this);
    const QRect available = screen() ? screen()->availableGeometry() : QRect();
    const QRect outer = shell::FitWindowIntoArea(client, frame, available, true);
    // The fitted rectangle includes the window's frame, while resize() takes the size without it,
    // so the frame's margins come off. move() places the frame's corner and takes the position as
    // it is.
    resize(outer.width() - frame.left() - frame.right(),
           outer.height() - frame.top() - frame.bottom());
    // Without a known screen the work area is empty, and the window then keeps its place.
    if (!available.isEmpty()) move(outer.topLeft());
  }
  // The window manager's frame comes with the showing: the window is kept
  // on the work area once it is known.
  new shell::FirstStartFit(*this);
}

// Restores the stored places in steps that depend on each other: look for stored values, size the
// client area, load, widen on a first start, then lay out. The check has to come before the load,
// after which the values would be found even on a first start.
void frmMain::LoadGeometry() {
  // Asked before the layout's load, which stores the places it finds.
  const bool firstStart =
      Registry::GetDWORD(HKEY_CURRENT_USER, shell::GeometryKey(), QStringLiteral("j")) ==
      Registry::kMissingNumber;
  // A window not shown yet has not sized its client area: the splitters are
  // kept inside the client area as designed, so it gets its size first.
  if (QLayout* frame = layout()) frame->activate();
  layout_->LoadGeometry();
  // Widened only now, so that a stored splitter is kept inside the designed
  // client width as the splitters are restored before the window's size.
  if (firstStart) fitFirstStartToBands();
  // Widening changed the window's size. The client area takes the new size now, so that
  // Form_Resize does not place the panes by the old one.
  if (QLayout* frame = layout()) frame->activate();
  layout_->Form_Resize();
}

void frmMain::SetOccupied(bool occupied, bool setFocus) { shell::SetOccupied(this, occupied, setFocus); }

void frmMain::SetCaption() { shell::SetCaption(this); }

// Hooks can call this while the window is still being built or already being taken down, when
// state_ is empty; the call then does nothing.
void frmMain::SetState() {
  if (state_) guarded([&] { state_->SetState(); });
}

void frmMain::SetUserMode(bool bAdminMode) {
  shell::UserModeHooks h;
  h.window = this;
  shell::UseParts(h, toolbars_, menus_);
  h.SetCaption = [this] { SetCaption(); };
  h.dlgSearch = [this](bool mode) {
    if (startup_ && startup_->Search()) startup_->Search()->SetUserMode(mode);
  };
  // Has to come before the rebuilding below, which copies m_bAdminMode into the new hooks.
  shell::SetUserMode(m_bAdminMode, bAdminMode, h);
  // The chooser's new-folder dialog follows the mode; an open chooser keeps
  // the one it was opened in.
  if (moves_ && !moves_->Destination()) makeMoves();
  if (merges_ && !merges_->Destination()) makeMerges();
  // The properties command asks for the mode at each use, so only an edit dialog that is open
  // already has to be told.
  if (properties_ && properties_->OpenEditDialog())
    properties_->OpenEditDialog()->SetUserMode(bAdminMode);
}

// Switches the top menus and the toolbar buttons as a whole, without regard to what each command
// could do now.
void frmMain::EnableCommands(bool enabled) {
  menus_->SetTopMenusEnabled(enabled);
  toolbars_->SetAllEnabled(enabled);
  if (!enabled && !g_bActivated && !g_bCoolBarShown) {
    // The first activation reserves the band bar's room from now on.
    g_bCoolBarShown = true;
    layout_->CoolBarHeightChanged(toolbars_->CoolBar()->HeightTwips());
  }
}

void frmMain::SetStatusText(int panel, const QString& text) {
  if (QLabel* label = StatusPanel(panel)) label->setText(text);
}

QLabel* frmMain::StatusPanel(int panel) const {
  // Panels count from 1, the array from 0: the page status in panel 3 is panels_[2]. Any other
  // number gives null, and SetStatusText drops its text without an error.
  return panel >= 1 && panel <= 3 ? panels_[size_t(panel - 1)] : nullptr;
}

// Called by Form_Unload and again by the destructor, and the shut-down may have done the same work
// through its own hooks. Each step here therefore has to bear being repeated; resetting an empty
// pointer does nothing.
void frmMain::release() {
  SubClass::UnsubclassMain(this);
  SubClass::UnsubclassList(folders_->lvFolders);
  SubClass::UnsubclassList(folders_->lvSearchResults);
  SubClass::UnsubclassTree(folders_->tvFolders);
  if (viewer_) viewer_->CSb.reset();
  CSb.reset();
}

void frmMain::Form_Unload() {
  // The flag is shared with closeEvent. After an accepted close this returns at once, and after
  // this has run a close is accepted without any question.
  if (unloaded_) return;
  unloaded_ = true;
  release();
}

void frmMain::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  // Stays true from the first resize event on. The viewer and the store read it through their
  // resizedBefore hooks.
  m_bResizedBefore = true;
}

// Listens to the client area and not to the window, since the panes are laid out inside it. The
// event is passed on in any case, so the client area still handles its own resize.
bool frmMain::eventFilter(QObject* watched, QEvent* event) {
  if (watched == client_ && event->type() == QEvent::Resize && layout_)
    guarded([&] { layout_->Form_Resize(); });
  return QMainWindow::eventFilter(watched, event);
}

// Being occupied does not count alone, only together with a disabled window; a client's command
// counts by itself. The working test in closeEvent is wider and takes the occupied flag without
// asking about the window.
bool frmMain::atWork() const {
  return g_bEcfBusy || (g_bOccupied && !shell::IsMainWindowEnabled(this));
}

// A close has four outcomes: accepted at once when already unloaded, kept until a lock wait ends,
// kept until long work ends, or decided by the shut-down. A kept close ignores this event and
// comes back as a new one, which passes all the tests again.
void frmMain::closeEvent(QCloseEvent* event) {
  if (unloaded_) {
    event->accept();
    return;
  }
  // What refuses a close for the moment, and what a kept close waits for.
  const auto working = [] { return g_bOccupied || g_bEcfBusy; };
  const bool askedAgain = ui::CloseAskedDuringWait();
  // A window manager's close taken during a wait or during work and asked
  // again now is the user's, though Qt delivers it as one by code.
  const int announced = shell::UnloadModeOf(*event);
  const int mode = askedAgain ? shell::vbFormControlMenu : announced;
  // The mode is announced before close(), so that the new event is read with the mode of the first
  // request. Without it a user's close would come back as one made by code and be judged by other
  // rules.
  const auto closeAgain = [this, mode] {
    shell::ExpectCloseMode(mode);
    close();
  };
  // A close while a statement waits for another program's lock (the window
  // system's, the title bar's or Alt+F4, or the program's own) is taken once
  // the wait is over and the work that waited has ended (its box answered),
  // as it came, by the rules of any close then (the command-mode rules).
  if (dao::lockWaitActive()) {
    // Ignoring the event keeps the window open for now. The request itself is not lost: closeAgain
    // is called once the wait is over and the work has ended.
    event->ignore();
    ui::CloseAfterLockWait(*this, closeAgain, working);
    return;
  }
  // The user's close during long work (an import, a scan, recognition, an
  // export, a delete, a client's command) is kept the same way rather than
  // refused, and so is one asked during a wait that reaches the window only
  // after it, while that work still goes on: the busy state would refuse
  // it, and the user's request would be lost.
  if (mode == shell::vbFormControlMenu && (atWork() || (askedAgain && working()))) {
    // Only a close with the user's mode is kept here. One made by code during work goes on to
    // HandleClose, which decides on it straight away.
    event->ignore();
    ui::CloseOnceIdle(*this, closeAgain, working);
    return;
  }
  // Starts as true, so if the step ends without giving an answer, the window closes instead of
  // staying open with no way out.
  bool close = true;
  guarded([&] { close = shutdown_->HandleClose(mode); });
  if (!close) {
    event->ignore();
    return;
  }
  // Set only once the close is certain. A further close event is then accepted above, without
  // asking the shut-down a second time.
  unloaded_ = true;
  event->accept();
}
