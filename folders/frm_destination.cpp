/*
 * Runs the window in which a target folder is picked from a tree that is filled branch by branch.
 * The constructor builds the controls, loads the root level and prepares the search dialog; after
 * that, eventFilter watches presses and keys in the tree and decides whether an expansion may load
 * a branch. OK hides the window and calls the move or merge hook, while Cancel, Esc and closing
 * end in Unload, which has the object deleted later. The database is asked for anew whenever it is
 * needed, so without an open one, loading, showing and creating folders do nothing.
 */
#include "folders/frm_destination.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QPointer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTreeWidget>
#include <QWindow>
#include <exception>

#include "folders/dest_tree.h"
#include "folders/destination_layout.h"
#include "folders/dlg_new_folder.h"
#include "folders/dlg_search_destination.h"
#include "folders/folder_paths.h"
#include "folders/item_keys.h"
#include "folders/new_folder_command.h"
#include "foundations/app_help.h"
#include "foundations/lanuage.h"
#include "foundations/log_writer.h"
#include "foundations/message_boxes.h"
#include "platform/dao/dao_error.h"
#include "platform/dao/database.h"
#include "platform/ui/twips.h"

namespace {

// Position and size are converted and rounded one by one. At 15 twips per pixel the tree's 120,
// 840, 5655, 3015 becomes 8, 56, 377, 201.
QRect TwipsRect(int left, int top, int width, int height) {
  return QRect(qRound(ui::twipsToPixelsX(left)), qRound(ui::twipsToPixelsY(top)),
               qRound(ui::twipsToPixelsX(width)), qRound(ui::twipsToPixelsY(height)));
}

}  // namespace

frmDestination::frmDestination(DestinationHooks hooks) : QDialog(nullptr), hooks_(std::move(hooks)) {
  setObjectName(QStringLiteral("frmDestination"));
  // Sizable, no system menu or close box, kept out of the taskbar.
  setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setWindowTitle(QStringLiteral("Selecteer doelmap..."));

  lblInfo = new QLabel(QStringLiteral("Kies hier de doelmap"), this);
  lblInfo->setObjectName(QStringLiteral("lblInfo"));
  lblInfo->setWordWrap(true);
  lblInfo->setGeometry(TwipsRect(120, 240, 4335, 495));
  tvDest = new QTreeWidget(this);
  tvDest->setObjectName(QStringLiteral("tvDest"));
  tvDest->setHeaderHidden(true);
  tvDest->setColumnCount(1);
  tvDest->setGeometry(TwipsRect(120, 840, 5655, 3015));
  // Two filters are needed: mouse events of an item view arrive at its viewport, key events at the
  // view itself.
  tvDest->viewport()->installEventFilter(this);
  tvDest->installEventFilter(this);
  StatusBar = new QStatusBar(this);
  StatusBar->setObjectName(QStringLiteral("StatusBar"));
  cmdSearchFolder = new QPushButton(QStringLiteral("Map zoeken"), this);
  cmdSearchFolder->setObjectName(QStringLiteral("cmdSearchFolder"));
  cmdSearchFolder->setGeometry(TwipsRect(120, 4080, 1455, 375));
  cmdCreateFolder = new QPushButton(QStringLiteral("Nieuwe Map maken"), this);
  cmdCreateFolder->setObjectName(QStringLiteral("cmdCreateFolder"));
  cmdCreateFolder->setGeometry(TwipsRect(1680, 4080, 1695, 375));
  cmdOk = new QPushButton(QStringLiteral("OK"), this);
  cmdOk->setObjectName(QStringLiteral("cmdOk"));
  cmdOk->setGeometry(TwipsRect(3600, 4080, 1095, 375));
  cmdCancel = new QPushButton(QStringLiteral("Annuleren"), this);
  cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
  cmdCancel->setGeometry(TwipsRect(4800, 4080, 975, 375));
  // Push buttons in a QDialog are auto-default, so Enter in the tree would otherwise press one of
  // them.
  for (QPushButton* b : {cmdSearchFolder, cmdCreateFolder, cmdOk, cmdCancel}) b->setAutoDefault(false);
  resize(TwipsRect(0, 0, 5865, 4620).size());

  connect(cmdOk, &QPushButton::clicked, this, [this] { cmdOk_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
  connect(cmdCreateFolder, &QPushButton::clicked, this, [this] { cmdCreateFolder_Click(); });
  connect(cmdSearchFolder, &QPushButton::clicked, this, [this] { cmdSearchFolder_Click(); });
  connect(tvDest, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem*) {
    // The event filter has made the pressed node current before this runs, so the branch loaded is
    // that of the node clicked.
    if (QTreeWidgetItem* node = tvDest->currentItem()) LoadBranch(node);
    DisplayPath();
  });
  connect(tvDest, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* node) {
    // Only an expansion begun by a press or key in the tree loads. When LoadTree expands the root
    // from code the flag is off, so the root is not loaded a second time.
    if (!m_bDestMayExpand) return;
    LoadBranch(node);
    DisplayPath();
    // The permission is used up by one expansion; the next needs a new press or key.
    m_bDestMayExpand = false;
  });
  connect(tvDest, &QTreeWidget::itemCollapsed, this, [this] { m_bDestMayExpand = false; });
  connect(tvDest, &QTreeWidget::currentItemChanged, this, [this] { DisplayPath(); });

  // Loading.
  SubClass::SubclassDestination(this, this);
  setWindowTitle(Lanuage::GetText(436, QStringLiteral("Select new location...")));
  cmdOk->setText(Lanuage::GetText(1053, QStringLiteral("OK")));
  cmdCancel->setText(Lanuage::GetText(1054, QStringLiteral("Cancel")));
  cmdCreateFolder->setText(Lanuage::GetText(872, QStringLiteral("New folder")));
  cmdSearchFolder->setText(Lanuage::GetText(435, QStringLiteral("Search Folder")));
  LoadTree();
  DisplayPath();
  m_nFunctionToCall = 1;
  search_ = new dlgSearchDestination(this, SearchHooks());
}

// Unload may have done this already. It is repeated for a chooser that is destroyed without
// Unload, such as one on the stack.
frmDestination::~frmDestination() { SubClass::UnsubclassDestination(this); }

// Both functions capture this, so they may be called only while the chooser exists.
DestinationSearchHooks frmDestination::SearchHooks() {
  DestinationSearchHooks h;
  h.database = [this] { return Database(); };
  h.showFolder = [this](std::int32_t id) { return ShowFolder(id); };
  return h;
}

dao::Database* frmDestination::Database() const {
  dao::Database* db = hooks_.mainDatabase ? hooks_.mainDatabase() : nullptr;
  // A database that is there but closed counts as none, so callers need just one null check.
  return db && db->isOpen() ? db : nullptr;
}

void frmDestination::LoadTree() {
  dao::Database* db = Database();
  if (!db) return;
  // Painting is off while the nodes go in. A database error is caught before the line that turns
  // it on again, so it does not leave the tree frozen.
  tvDest->setUpdatesEnabled(false);
  try {
    if (QTreeWidgetItem* root = folders::AddDestNode(tvDest, *db, 0, true, true))
      root->setExpanded(true);
  } catch (const dao::DaoError& e) {
    User::WriteLog(QStringLiteral("%1 (%2)").arg(e.description()).arg(e.number()), true, LOG_ERROR);
  }
  tvDest->setUpdatesEnabled(true);
}

void frmDestination::LoadBranch(QTreeWidgetItem* node) {
  dao::Database* db = Database();
  const QString key = folders::NodeKey(node);
  // The key is tested before an id is taken from it; a node that does not stand for a folder is
  // left as it is.
  if (!db || !folders::IsFolderKey(key)) return;
  // Signal handlers call this, and an exception must not travel through Qt's signal delivery, so a
  // database error ends in the log.
  try {
    folders::AddDestNode(tvDest, *db, folders::lvSubstractIDFromKey(key), true, false);
  } catch (const dao::DaoError& e) {
    User::WriteLog(QStringLiteral("%1 (%2)").arg(e.description()).arg(e.number()), true, LOG_ERROR);
  }
}

void frmDestination::ShowOwnedBy(QWidget* owner) {
  if (owner) {
    // Asking for the id makes Qt create the native window; until then windowHandle() is null and
    // no transient parent could be set.
    winId();
    if (windowHandle() && owner->window()->windowHandle())
      windowHandle()->setTransientParent(owner->window()->windowHandle());
    const QRect o = owner->window()->frameGeometry();
    // The owner's centre less half of this window's size: centre 500, 400 and a chooser of 390 by
    // 280 give 305, 260.
    move(o.center() - QPoint(width() / 2, height() / 2));
  }
  show();
  raise();
  activateWindow();
}

void frmDestination::DisplayPath() {
  const QTreeWidgetItem* node = tvDest->currentItem();
  QString p, r;
  if (node) {
    p = folders::FullPath(node);
    const QTreeWidgetItem* root = node;
    while (root->parent()) root = root->parent();
    r = root->text(0);
  }
  // Cuts the root's text off the front of the path. With root main.dat and node B under A,
  // dropping the first 8 characters leaves \A\B. Equal lengths mean the root itself, or no node at
  // all, where both strings are empty.
  lblInfo->setText(p.size() == r.size() ? QStringLiteral("\\") : p.mid(r.size()));
}

std::int32_t frmDestination::SelectedFolderId() const {
  const QTreeWidgetItem* node = tvDest->currentItem();
  // -1 keeps "nothing chosen" apart from the root, whose id is 0.
  if (!node || !folders::IsFolderKey(folders::NodeKey(node))) return -1;
  return folders::lvSubstractIDFromKey(folders::NodeKey(node));
}

bool frmDestination::ShowFolder(std::int32_t id) {
  dao::Database* db = Database();
  if (!db) return false;
  try {
    // Going through AddDestNode rather than a plain lookup lets a folder be shown whose branch the
    // user has not opened yet.
    QTreeWidgetItem* node = folders::AddDestNode(tvDest, *db, id, true, false);
    if (!node) return false;
    tvDest->scrollToItem(node);
    tvDest->setCurrentItem(node);
    DisplayPath();
    return true;
  } catch (const dao::DaoError&) {
    return false;
  }
}

void frmDestination::cmdOk_Click() {
  // The move unloads this window, and its boxes pump events: nothing of it
  // is touched once it has gone.
  QPointer<frmDestination> self(this);
  // Copied because hooks_ goes with the window, and the catch below must still be able to free the
  // main window.
  const auto setOccupied = hooks_.setOccupied;
  try {
    m_bOk = true;
    hide();
    if (m_nFunctionToCall == 1) {
      if (hooks_.moveToFolder) hooks_.moveToFolder();
    } else if (m_nFunctionToCall == 2) {
      if (hooks_.initMerge) hooks_.initMerge();
    } else {
      // The window is hidden by now, so Unload skips the Cancel effects and m_bOk stays true.
      Unload();
    }
    QCoreApplication::processEvents();
  } catch (const std::exception& e) {
    User::WriteLog(QString::fromUtf8(e.what()), true, LOG_ERROR);
    if (self) self->m_bOk = false;
    if (setOccupied) setOccupied(false, true);
  }
}

// Shared by Cancel and Unload. Because it hides the window, the visibility test in Unload then
// fails, and a cancel frees the main window once, not twice.
void frmDestination::CancelEffects() {
  lower();
  hide();
  m_bOk = false;
  if (hooks_.setOccupied) hooks_.setOccupied(false, true);
}

void frmDestination::cmdCancel_Click() {
  CancelEffects();
  Unload();
}

void frmDestination::Unload() {
  // The object lives on until its deferred deletion, so a second close in that time must find
  // nothing left to do.
  if (unloading_) return;
  unloading_ = true;
  if (isVisible()) CancelEffects();
  if (search_) search_->hide();
  SubClass::UnsubclassDestination(this);
  // Unload is reached from the window's own click, key and close handlers, which still use the
  // object when it returns, so it cannot be deleted on the spot. A chooser that gets unloaded must
  // therefore have been made with new.
  deleteLater();
}

void frmDestination::cmdCreateFolder_Click() {
  QTreeWidgetItem* selected = tvDest->currentItem();
  dao::Database* db = Database();
  if (!selected || !db) return;
  // The parent is carried past the dialog by its id; the node itself is looked up again once the
  // tree has been updated.
  std::int32_t parentId = folders::lvSubstractIDFromKey(folders::NodeKey(selected));

  dlgNewFolder dlg(this, hooks_.adminMode);
  dlg.setWindowTitle(Lanuage::GetText(201, QStringLiteral("New Folder")));
  dlg.m_sHelpTopic = QStringLiteral("folders.htm");
  dlg.SetWords(db);
  dlg.PrepareForEditing();
  // The folder is made at OK while the dialog is up: when another program
  // keeps the archive past the wait, the dialog stays open with what the
  // user typed.
  std::int32_t newId = 0;
  const QPointer<frmDestination> self(this);
  dlg.SaveOnOk = [&] {
    // An empty name counts as done with nothing stored, and the test after exec then leaves
    // quietly. With a name, newId stays 0 unless the row was made, which is how failure is told
    // apart below.
    return dlg.Name().isEmpty() || folders::CreateFolderAtOk(*db, parentId, parentId, dlg, newId);
  };
  lower();
  dlg.raise();
  dlg.exec();
  if (self.isNull() || !dlg.m_bOk || dlg.Name().isEmpty()) return;

  const QString name = dlg.Name();
  if (newId == 0) {
    // The row was not stored: no node anywhere.
    User::ShowError(
        Lanuage::GetText(681, QStringLiteral("An error occurred while creating the folder.")));
    return;
  }
  // The folder exists from here on; a failing tree update is passed over.
  try {
    folders::AddDestNode(tvDest, *db, parentId, true, true);
  } catch (const dao::DaoError&) {
  }
  selected = folders::GetDestNode(tvDest, parentId);
  // Must be read before setExpanded(true) below, or the main tree would be told that the node was
  // open each time.
  const bool wasExpanded = selected && selected->isExpanded();
  try {
    if (hooks_.mirrorNewFolder) hooks_.mirrorNewFolder(parentId, newId, name, wasExpanded);
  } catch (const std::exception&) {
  }
  if (selected) {
    selected->setExpanded(true);
    // The parent stays chosen, not the new folder, so pressing OK straight away targets the
    // parent.
    tvDest->setCurrentItem(selected);
  }
  DisplayPath();
}

void frmDestination::cmdSearchFolder_Click() {
  // The pointer turns null by itself when the dialog is destroyed, and a new one is then made.
  if (!search_) search_ = new dlgSearchDestination(this, SearchHooks());
  lower();
  QSize screen(0, 0);
  if (const QScreen* s = this->screen() ? this->screen() : QGuiApplication::primaryScreen())
    screen = s->geometry().size();
  search_->move(folders::SearchDialogPlace(frameGeometry(), search_->frameGeometry().size(), screen,
                                           ui::twipsPerPixelY()));
  search_->show();
  search_->raise();
  search_->activateWindow();
}

void frmDestination::Layout() {
  // The present rectangles go in with the window size, so what the calculation keeps of them, such
  // as the tree's top, carries over from one resize to the next.
  const folders::DestinationGeometry now{lblInfo->geometry(),         tvDest->geometry(),
                                         cmdSearchFolder->geometry(), cmdCreateFolder->geometry(),
                                         cmdOk->geometry(),           cmdCancel->geometry()};
  const folders::DestinationGeometry g = folders::LayoutDestination(size(), now);
  lblInfo->setGeometry(g.lblInfo);
  tvDest->setGeometry(g.tvDest);
  cmdSearchFolder->setGeometry(g.cmdSearchFolder);
  cmdCreateFolder->setGeometry(g.cmdCreateFolder);
  cmdOk->setGeometry(g.cmdOk);
  cmdCancel->setGeometry(g.cmdCancel);
  // No layout manages the bar, so it is put along the bottom edge by hand, at the height it asks
  // for.
  const int barHeight = StatusBar->sizeHint().height();
  StatusBar->setGeometry(0, height() - barHeight, width(), barHeight);
  // The buttons stand on the bar, which only carries the size grip.
  StatusBar->lower();
}

void frmDestination::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  Layout();
}

void frmDestination::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1) {
    AppHelp::ShowHelp(nullptr, QStringLiteral("move.htm"));
    return;
  }
  // Esc is the Cancel button's key: the dialog's own rejection would close
  // it behind the move or merge operation's back and leave the program busy.
  if (event->key() == Qt::Key_Escape) {
    // Cancel calls the setOccupied hook, and whatever that throws must not pass through Qt's event
    // delivery.
    try {
      cmdCancel_Click();
    } catch (const std::exception& e) {
      User::WriteLog(QString::fromUtf8(e.what()), true, LOG_ERROR);
    }
    return;
  }
  QDialog::keyPressEvent(event);
}

void frmDestination::closeEvent(QCloseEvent* event) {
  // Qt's own closing is refused and Unload hides the window instead, so there is a single way out
  // that also frees the main window.
  event->ignore();
  Unload();
}

bool frmDestination::eventFilter(QObject* watched, QEvent* event) {
  if (watched == tvDest->viewport()) {
    // A double click arrives in place of the second press and can itself expand a node, so it has
    // to arm the flag too.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      if (QTreeWidgetItem* node = tvDest->itemAt(mouse->position().toPoint())) {
        // Done at the press, with whichever button, before the view handles the event; the
        // itemClicked handler relies on it.
        tvDest->setCurrentItem(node);
        DisplayPath();
      }
      // Armed even when the press hits no node. The release, an expansion or a collapse clears it
      // again.
      m_bDestMayExpand = true;
    } else if (event->type() == QEvent::MouseButtonRelease) {
      m_bDestMayExpand = false;
    }
  } else if (watched == tvDest && event->type() == QEvent::KeyPress) {
    // Expanding by keyboard loads the branch as a click on the expander does.
    m_bDestMayExpand = true;
  } else if (watched == tvDest && event->type() == QEvent::KeyRelease) {
    m_bDestMayExpand = false;
  }
  return QDialog::eventFilter(watched, event);
}
