/*
 * Runs the main window: it opens a main database, lists its sub databases in the upper list and
 * the problems found in the lower one, and starts checks, reorganising and the removal of
 * documents. The commands work on one shared CDatabase, made at first use and dropped when the
 * window closes. An empty m_sDatabaseName means that nothing is open, and UpdateMenus sets the
 * menus from it. Message boxes and event processing can let the window be destroyed in the middle
 * of a command, so the commands watch themselves through a QPointer and hold their own reference
 * to the database.
 */
#include "dbmaint/frm_main.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QLocale>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <cmath>

#include "database/archive_passwords.h"
#include "dbmaint/database_opening.h"
#include "dbmaint/file_operations.h"
#include "dbmaint/frm_about.h"
#include "dbmaint/frm_information.h"
#include "dbmaint/globals.h"
#include "dbmaint/list_rows.h"
#include "dbmaint/splitter_layout.h"
#include "dbmaint/tools.h"
#include "dbmaint/twips_geometry.h"
#include "foundations/c_file_dlg.h"
#include "foundations/database_in_use.h"
#include "foundations/lanuage.h"
#include "platform/dao/database.h"
#include "platform/dao/lock_wait.h"
#include "platform/ui/lock_wait_pump.h"
#include "platform/ui/message_box.h"

namespace dbmaint {
namespace {

// A list-view column's width when none is given.
constexpr double kDefaultColumnTwips = 1440;

QAction* namedAction(QMenu* menu, const char* name, const QString& caption) {
  QAction* action = menu->addAction(caption);
  action->setObjectName(QString::fromLatin1(name));
  return action;
}

QMenu* namedMenu(QMenuBar* bar, const char* name, const QString& caption) {
  QMenu* menu = bar->addMenu(caption);
  menu->setObjectName(QString::fromLatin1(name));
  return menu;
}

// The hourglass for the life of a step.
class WaitCursor {
 public:
  // Qt keeps override cursors on a stack, so nested steps work as long as each set is matched by
  // one restore.
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  // A copy would restore the cursor a second time and take away that of an outer step.
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

double twipsY(double pixels) { return ui::pixelsToTwipsY(pixels); }
double twipsX(double pixels) { return ui::pixelsToTwipsX(pixels); }

}  // namespace

// The controls must exist before the menus, whose handlers use the lists, and both before
// loadTexts, which sets captions and column widths.
frmMain::frmMain(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("frmMain"));
  buildControls();
  buildMenus();
  resize(pxX(7845), pxY(5100));
  if (const QScreen* screen = QApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }

  // Load: the bar hidden, the grip at 0.3 of the window's height.
  picSplitter->hide();
  // For the starting height of 5100 twips this is about 1530 plus the frame. The value is kept in
  // splitterTop_, and the resize events lay the lists out from it.
  splitterTop_ = 0.3 * twipsY(height()) + frameTwips();
  loadTexts();
  // The picture decoder's data source and the decoder itself take their
  // property values here; their roles belong to the check, and the values
  // change nothing of ours.
  m_nOleDbErr = 0;
  // No database is open yet, so this disables the document, check and reorganise commands.
  UpdateMenus();
}

frmMain::~frmMain() = default;

// Makes the database at first use, with this window's list and this window as owner. Commands that
// run event loops keep the returned pointer in a local, because closeEvent drops the member and
// the object must outlive the call in progress.
std::shared_ptr<CDatabase> frmMain::DatabasePtr() {
  if (!m_Database) {
    m_Database = std::make_shared<CDatabase>();
    m_Database->SetProblemList(lvDocuments);
    m_Database->SetOwner(this);
  }
  return m_Database;
}

double frmMain::frameTwips() const { return twipsY(kFramePixels); }

// The positions given here are only a start, as LayoutControls moves the controls at the first
// resize. The splitter has two parts: imgSplitter is the grip that takes the mouse, and
// picSplitter is the bar shown while dragging.
void frmMain::buildControls() {
  auto* inner = new QWidget(this);
  inner->setObjectName(QStringLiteral("inner"));
  setCentralWidget(inner);

  lvPicbases = new QTreeWidget(inner);
  lvPicbases->setObjectName(QStringLiteral("lvPicbases"));
  lvPicbases->setRootIsDecorated(false);
  lvPicbases->setColumnCount(2);
  placeTwips(lvPicbases, 0, 0, 7815, 735);

  imgSplitter = new QLabel(inner);
  imgSplitter->setObjectName(QStringLiteral("imgSplitter"));
  imgSplitter->setCursor(Qt::SizeVerCursor);
  imgSplitter->installEventFilter(this);
  placeTwips(imgSplitter, 0, 720, 7815, 115);

  lvDocuments = new QTreeWidget(inner);
  lvDocuments->setObjectName(QStringLiteral("lvDocuments"));
  lvDocuments->setRootIsDecorated(false);
  lvDocuments->setColumnCount(4);
  lvDocuments->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lvDocuments->setContextMenuPolicy(Qt::CustomContextMenu);
  // Focus on this list and mouse events on the grip both arrive in eventFilter.
  lvDocuments->installEventFilter(this);
  placeTwips(lvDocuments, 0, 780, 7815, 3495);

  picSplitter = new QLabel(inner);
  picSplitter->setObjectName(QStringLiteral("picSplitter"));
  picSplitter->setAutoFillBackground(true);
  picSplitter->setBackgroundRole(QPalette::Button);
  placeTwips(picSplitter, 0, 4440, 7815, 80);

  // Both signals are needed: a click on a row that is already selected changes no selection, and a
  // selection made with the keyboard involves no click.
  connect(lvDocuments, &QTreeWidget::itemClicked, this, [this] { DocumentsClicked(); });
  connect(lvDocuments, &QTreeWidget::itemSelectionChanged, this, [this] { DocumentsClicked(); });
  connect(lvDocuments, &QTreeWidget::itemDoubleClicked, this, [this] { ShowInformation(); });
  // A right click on an unselected row makes that row the whole selection, while one inside a
  // selection of several rows leaves it as it is. The commands of the menu thus act on what the
  // user sees marked. A click below the last row opens no menu.
  connect(lvDocuments, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    QTreeWidgetItem* item = lvDocuments->itemAt(pos);
    if (!item) return;
    if (!item->isSelected()) {
      lvDocuments->clearSelection();
      lvDocuments->setCurrentItem(item);
      item->setSelected(true);
    }
    miDocumentInfo->setEnabled(!Tools::ListViewMultiSelected(lvDocuments));
    miDocuments->popup(lvDocuments->viewport()->mapToGlobal(pos));
  });
}

// Builds the menus with Dutch captions, which loadTexts then replaces from the resources.
void frmMain::buildMenus() {
  QMenuBar* bar = menuBar();
  miOptions = namedMenu(bar, "miOptions", QStringLiteral("&Opties"));
  miExit = namedAction(miOptions, "miExit", QStringLiteral("&Afsluiten"));
  miDatabase = namedMenu(bar, "miDatabase", QStringLiteral("&Database"));
  miOpen = namedAction(miDatabase, "miOpen", QStringLiteral("&Openen..."));
  miAnalyse = miDatabase->addMenu(QStringLiteral("&Controleren"));
  miAnalyse->setObjectName(QStringLiteral("miAnalyse"));
  const char* checkCaptions[] = {"&Snel..", "&Normaal...", "&Intensief...", "-",
                                 "&Op lege mappen..."};
  // Index 3 is the separator, so the checks sit at 0, 1, 2 and 4. The presets below and loadTexts
  // rely on these positions.
  for (int i = 0; i < 5; ++i) {
    miCheckSub[i] = i == 3 ? miAnalyse->addSeparator()
                           : miAnalyse->addAction(QString::fromUtf8(checkCaptions[i]));
    miCheckSub[i]->setObjectName(QStringLiteral("miCheckSub(%1)").arg(i));
  }
  miReorganize = namedAction(miDatabase, "miReorganize", QStringLiteral("&Reorganiseren..."));
  miDocuments = namedMenu(bar, "miDocuments", QStringLiteral("Do&cumenten"));
  miDocumentInfo =
      namedAction(miDocuments, "miDocumentInfo", QStringLiteral("&Informatie over..."));
  miDocumentInfo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
  miRemoveDocs = namedAction(miDocuments, "miRemoveDocs", QStringLiteral("&Verwijderen"));
  miRemoveDocs->setShortcut(QKeySequence(Qt::Key_Delete));
  miHelpMain = namedMenu(bar, "miHelpMain", QStringLiteral("&Help"));
  miAbout = namedAction(miHelpMain, "miAbout", QStringLiteral("&About..."));
  // The shortcuts work while the menus are closed.
  addAction(miDocumentInfo);
  addAction(miRemoveDocs);

  connect(miExit, &QAction::triggered, this, &QWidget::close);
  connect(miOpen, &QAction::triggered, this, [this] { OpenCommand(); });
  connect(miDocuments, &QMenu::aboutToShow, this,
          [this] { miDocumentInfo->setEnabled(!Tools::ListViewMultiSelected(lvDocuments)); });
  connect(miDocumentInfo, &QAction::triggered, this, [this] { ShowInformation(); });
  connect(miRemoveDocs, &QAction::triggered, this, [this] { RemoveDocuments(); });
  connect(miAbout, &QAction::triggered, this, [this] { About(); });
  connect(miReorganize, &QAction::triggered, this, [this] { ReorganizeCommand(); });
  // The Check presets; the empty-folder check logs the Normal line.
  const struct {
    int item;
    AnalyseFlags flags;
    const char* line;
  } presets[] = {{0, 32, "Quick database check started "},
                 {1, 23, "Normal database check started "},
                 {2, 63, "Thorough database check started "},
                 {4, 64, "Normal database check started "}};
  // Each handler copies its preset, because the array is gone when this function returns. The line
  // pointer stays valid, as it points to a string literal.
  for (const auto& p : presets) {
    connect(miCheckSub[p.item], &QAction::triggered, this,
            [this, p] { Check(p.flags, QString::fromLatin1(p.line)); });
  }
}

// The budget is the list's width less the frame and a scroll bar, so the columns fit without
// scrolling sideways. With a budget of 7500 twips the upper list gets 6060 and 1440. The lower one
// gets 2140, 2480, 1440 and 1440: its second column takes what the others leave, and at least 0.
void frmMain::loadTexts() {
  const double scrollTwips =
      twipsX(kFramePixels + style()->pixelMetric(QStyle::PM_ScrollBarExtent));
  const double budget = std::round(twipsX(lvPicbases->width()) - scrollTwips);
  SetCaption(Tools::LoadResString(1));
  miOptions->setTitle(Tools::LoadResString(2));
  miExit->setText(Tools::LoadResString(3));
  miDatabase->setTitle(Tools::LoadResString(4));
  miOpen->setText(Tools::LoadResString(5));
  miAnalyse->setTitle(Tools::LoadResString(6));
  miReorganize->setText(Tools::LoadResString(7));
  miDocuments->setTitle(Tools::LoadResString(8));
  miDocumentInfo->setText(Tools::LoadResString(9));
  miRemoveDocs->setText(Tools::LoadResString(10));
  miHelpMain->setTitle(Tools::LoadResString(11));
  miAbout->setText(Tools::LoadResString(12));
  miCheckSub[0]->setText(Tools::LoadResString(29));
  miCheckSub[1]->setText(Tools::LoadResString(30));
  miCheckSub[2]->setText(Tools::LoadResString(31));
  miCheckSub[4]->setText(Tools::LoadResString(58));

  lvPicbases->setHeaderLabels({Tools::LoadResString(13), Tools::LoadResString(14)});
  lvPicbases->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
  lvPicbases->setColumnWidth(1, pxX(kDefaultColumnTwips));
  lvPicbases->setColumnWidth(0, std::max(0, pxX(budget - kDefaultColumnTwips)));

  lvDocuments->setHeaderLabels({Tools::LoadResString(15), Tools::LoadResString(16),
                                Tools::LoadResString(17), Tools::LoadResString(18)});
  const double first = kDefaultColumnTwips + 700;
  lvDocuments->setColumnWidth(0, pxX(first));
  lvDocuments->setColumnWidth(2, pxX(kDefaultColumnTwips));
  lvDocuments->setColumnWidth(3, pxX(kDefaultColumnTwips));
  lvDocuments->setColumnWidth(1, std::max(0, pxX(budget - first - 2 * kDefaultColumnTwips)));
}

void frmMain::SetCaption(const QString& sText) { setWindowTitle(sText); }

void frmMain::EnableLists(bool bBusy) {
  lvPicbases->setEnabled(!bBusy);
  lvDocuments->setEnabled(!bBusy);
}

// Reorganising also needs the sub databases to be complete, so it stays off while m_bMissingPdbs
// is set. This empties the problem list as well, so rows that are to stay visible must be added
// after the call.
void frmMain::UpdateMenus() {
  const bool open = !m_sDatabaseName.isEmpty();
  miDocuments->menuAction()->setEnabled(open);
  miAnalyse->menuAction()->setEnabled(open);
  miReorganize->setEnabled(open && !m_bMissingPdbs);
  miDocumentInfo->setEnabled(false);
  miRemoveDocs->setEnabled(false);
  lvDocuments->clear();
}

void frmMain::DocumentsClicked() {
  const bool any = !lvDocuments->selectedItems().isEmpty();
  miDocumentInfo->setEnabled(any || Tools::ListViewMultiSelected(lvDocuments));
  DocumentsFocused();
}

void frmMain::DocumentsFocused() {
  const auto selected = lvDocuments->selectedItems();
  miDocumentInfo->setEnabled(!selected.isEmpty());
  QTreeWidgetItem* current = lvDocuments->currentItem();
  // The current row need not be selected, for example after it was deselected with Ctrl; the first
  // selected row then stands in for it.
  QTreeWidgetItem* row = current && current->isSelected()
                             ? current
                             : (selected.isEmpty() ? nullptr : selected.first());
  // With nothing selected row is null, but the information command is then disabled and the key is
  // not asked for. A row without a key can be looked at but not removed.
  miRemoveDocs->setEnabled(miDocumentInfo->isEnabled() && !ListRows::Key(row).isEmpty());
}

double frmMain::InnerWidthTwips() const { return twipsX(centralWidget()->width()); }
double frmMain::InnerHeightTwips() const { return twipsY(centralWidget()->height()); }
double frmMain::SplitterTopTwips() const { return twipsY(imgSplitter->y()) + frameTwips(); }

// Remembers the position, so that later resizes keep the splitter where the user left it. A
// rectangle that LayoutFor leaves out means that the control keeps its present place.
void frmMain::LayoutControls(double nSplitterTop) {
  splitterTop_ = nSplitterTop;
  const SplitterLayout layout = LayoutFor(nSplitterTop, InnerWidthTwips(), InnerHeightTwips(),
                                          frameTwips(), twipsY(lvPicbases->y()));
  const auto apply = [](QWidget* w, const std::optional<TwipsRect>& r) {
    if (r) placeTwips(w, r->left, r->top, r->width, r->height);
  };
  apply(lvPicbases, layout.picbases);
  apply(imgSplitter, layout.grip);
  apply(lvDocuments, layout.documents);
  if (layout.barWidth) picSplitter->resize(pxX(*layout.barWidth), picSplitter->height());
}

// The pixmap takes the bar's current size, so the bar must have its geometry before this is
// called.
void frmMain::DrawSplitterBar() {
  QPixmap bar(picSplitter->size());
  bar.fill(palette().color(QPalette::Button));
  QPainter painter(&bar);
  painter.setPen(palette().color(QPalette::Shadow));
  for (const QPoint& p : CheckerboardPixels(bar.width(), bar.height())) painter.drawPoint(p);
  // Painting has to end before the label gets the pixmap, as a pixmap should not be copied while a
  // painter is active on it.
  painter.end();
  picSplitter->setPixmap(bar);
}

void frmMain::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  LayoutControls(splitterTop_);
}

// Handles the drag of the splitter. A press lays the bar over the grip, moves shift the bar alone,
// and the release lays out the lists at the bar's place. The mouse events handled here are
// consumed; focus events of the lower list are looked at and passed on.
bool frmMain::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lvDocuments && event->type() == QEvent::FocusIn) DocumentsFocused();
  if (watched != imgSplitter) return QMainWindow::eventFilter(watched, event);
  const auto pointerTwips = [&] {
    return twipsY(static_cast<QMouseEvent*>(event)->position().y());
  };
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      const double gripTop = twipsY(imgSplitter->y());
      // The bar gets half the height of the grip, rounded down in twips, and is drawn anew each
      // time because the width may have changed since the last drag.
      picSplitter->setGeometry(imgSplitter->x(), imgSplitter->y(), imgSplitter->width(),
                               pxY(std::floor(twipsY(imgSplitter->height()) / 2)));
      DrawSplitterBar();
      picSplitter->raise();
      picSplitter->show();
      m_bSplitterMoving = true;
      gripOffsetTwips_ = gripTop;
      return true;
    }
    case QEvent::MouseMove:
      if (m_bSplitterMoving) {
        // Pointer positions are relative to the grip, which stays where it is during the drag, so
        // adding its top gives a position in the window. With the grip at 720 twips and the
        // pointer 30 pixels below its top, at 15 twips a pixel, that is 720 + 450 = 1170 before
        // clamping.
        const double top = ClampSplitterTop(gripOffsetTwips_ + pointerTwips(), InnerHeightTwips());
        picSplitter->move(picSplitter->x(), pxY(top));
      }
      return true;
    case QEvent::MouseButtonRelease:
      if (m_bSplitterMoving) {
        LayoutControls(twipsY(picSplitter->y()));
        picSplitter->hide();
        m_bSplitterMoving = false;
      }
      return true;
    default:
      return QMainWindow::eventFilter(watched, event);
  }
}

bool frmMain::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate && !m_bNoticeShown) {
    // Set before the box is shown, since closing the box activates this window again and would
    // otherwise bring up a second notice.
    m_bNoticeShown = true;
    // After the activation has been handled: the box runs its own loop.
    QTimer::singleShot(0, this, [this] { ShowNotice(); });
  }
  return QMainWindow::event(event);
}

void frmMain::ShowNotice() {
  ui::MsgBox(Lanuage::FormatText(Tools::LoadResString(19)), QMessageBox::Information,
             QMessageBox::Ok, Tools::LoadResString(1), QMessageBox::NoButton, this);
}

void frmMain::closeEvent(QCloseEvent* event) {
  // Not while a statement waits for another program's lock: the database
  // it runs on cannot be closed under it. The close is taken once the wait
  // is over.
  if (dao::lockWaitActive()) {
    event->ignore();
    ui::CloseAfterLockWait(*this, [this] { close(); });
    return;
  }
  // Gives up this window's share only: a command still running, or the information window, holds
  // its own, and the database object lives until the last of them lets go.
  m_Database.reset();
  if (information_) information_->close();
  // Closes the remaining visible windows too, so that none of them stays behind without the main
  // window.
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window != this && window->isVisible() && window->isWindow()) window->close();
  }
  event->accept();
}

void frmMain::OpenCommand() {
  QPointer<frmMain> self(this);
  CFileDlg dialog;
  dialog.SetCaption(Tools::LoadResString(20));
  dialog.SetDefaultFileName(QString());
  dialog.SetDefaultExt(QStringLiteral("dat"));
  dialog.SetFilter(QStringLiteral("Databases (*.dat)|*.dat"));
  dialog.SetFilterIndex(1);
  dialog.SetParentForm(this);
  // The old database stops counting as open before the dialog appears. Cancelling therefore ends
  // with no database open: OpenChosen gets no path, resets the caption and disables the menus.
  g_sLogFileName.clear();
  m_sDatabaseName.clear();
  const bool chosen = dialog.ShowOpen();
  if (!self) return;
  OpenChosen(chosen ? std::optional<QString>(dialog.FullName(1)) : std::nullopt);
}

// Opens the given main database, or leaves none open when there is no path. The names are set
// after a successful open, so a failure on the way falls through to the same caption and menu
// steps as a cancelled dialog.
void frmMain::OpenChosen(const std::optional<QString>& path) {
  QPointer<frmMain> self(this);
  g_sLogFileName.clear();
  m_sDatabaseName.clear();
  WaitCursor hourglass;
  if (path) {
    // Lets waiting paint events through before the long open. Other events run too, so the window
    // is checked right after.
    QCoreApplication::processEvents();
    if (!self) return;
    try {
      const std::shared_ptr<CDatabase> database = DatabasePtr();
      const OpenOutcome outcome = OpenMainDatabase(*database, *path);
      // Its boxes ran event loops.
      if (!self) return;
      m_nVersion = outcome.version;
      // The version is kept twice: Check passes the window's copy to Analyse, and the database
      // object uses its own.
      database->m_nVersion = outcome.version;
      if (outcome.held) {
        // Said once: the file is there and its password is not in question.
        ui::MsgBox(Tools::LoadResString(87) + QStringLiteral("\r\n") + User::DatabaseInUseText(),
                   QMessageBox::Warning, QMessageBox::Ok, Tools::LoadResString(86),
                   QMessageBox::NoButton, this);
        if (!self) return;
      }
      if (outcome.opened) {
        g_sDatabasePassword = outcome.password;
        m_sDatabaseName = *path;
        // The log file name must be known before the first line is written, so the connection line
        // comes after it.
        g_sLogFileName = FileOperations::LogFileNameFor(*path);
        Tools::WriteLog("Connected to " + *path);
      }
    } catch (const std::exception& e) {
      // A failure the connection did not report itself leaves no database open.
      ui::MsgBox(QString::fromUtf8(e.what()), QMessageBox::Warning, QMessageBox::Ok,
                 Tools::LoadResString(86), QMessageBox::NoButton, this);
      if (!self) return;
    }
  }
  m_bAnalysed = false;
  // Sub databases count as missing until their listing has succeeded, which keeps reorganising
  // disabled after any failure on the way.
  m_bMissingPdbs = true;
  SetCaption(m_sDatabaseName.isEmpty() ? Tools::LoadResString(1)
                                       : Tools::LoadResString(1) + " - [" + m_sDatabaseName + "]");
  if (!m_sDatabaseName.isEmpty()) {
    m_bMissingPdbs = !ListSubDatabases();
    if (!self) return;
  }
  // Comes before StartProblemList, because it empties the lower list and would wipe the rows of
  // the documents the open removed.
  UpdateMenus();
  if (m_sDatabaseName.isEmpty()) return;
  // The open itself may have removed documents: they are shown at once.
  DatabasePtr()->StartProblemList();
  TellDocumentsKept();
}

void frmMain::TellDocumentsKept() {
  // Asked after the whole open, whose lists may run more than once: the
  // last one tells what stays in the archive, and the user hears it once.
  const CDatabase::KeptDocuments kept = Database().KeptForTheLog();
  if (kept.count == 0) return;
  ui::MsgBox(Lanuage::FormatText(Tools::LoadResString(109),
                                 {qulonglong(kept.count), g_sLogFileName, kept.reason}),
             QMessageBox::Warning, QMessageBox::Ok, Tools::LoadResString(86),
             QMessageBox::NoButton, this);
}

// Runs one check with the given flags. The window is disabled meanwhile, so its menus cannot start
// a second command while events are processed. An error is written to the log, and the window is
// enabled again as after a normal end.
void frmMain::Check(AnalyseFlags flags, const QString& logLine) {
  QPointer<frmMain> self(this);
  const std::shared_ptr<CDatabase> database = DatabasePtr();
  const QDateTime now = QDateTime::currentDateTime();
  Tools::WriteLog(logLine + QLocale().toString(now.date(), QLocale::ShortFormat) + " " +
                  QLocale().toString(now.time(), QLocale::ShortFormat));
  database->SetProblemList(lvDocuments);
  database->SetOwner(this);
  {
    WaitCursor hourglass;
    setEnabled(false);
    QCoreApplication::processEvents();
    try {
      if (self) database->Analyse(flags, m_nVersion);
    } catch (const std::exception& e) {
      Tools::WriteLog("The check ended with an error: " + QString::fromUtf8(e.what()));
    }
  }
  if (!self) return;
  // A check for empty folders does not touch the mark of an earlier full check.
  if (flags != CHECK_FOLDERS) m_bAnalysed = database->m_bAnalysed;
  setEnabled(true);
  activateWindow();
}

void frmMain::ReorganizeCommand() {
  QPointer<frmMain> self(this);
  const std::shared_ptr<CDatabase> database = DatabasePtr();
  const auto answer = ui::MsgBox(Lanuage::FormatText(Tools::LoadResString(26)), QMessageBox::Question,
                                 QMessageBox::Yes | QMessageBox::No, Tools::LoadResString(27),
                                 QMessageBox::NoButton, this);
  if (!self || answer != QMessageBox::Yes) return;
  const QDateTime now = QDateTime::currentDateTime();
  Tools::WriteLog("Reorganize started " + QLocale().toString(now.date(), QLocale::ShortFormat) + " " +
                  QLocale().toString(now.time(), QLocale::ShortFormat));
  database->SetProblemList(lvDocuments);
  database->SetPdbList(lvPicbases);
  database->SetOwner(this);
  // An error can leave the window disabled, so it is enabled here if it still exists.
  try {
    database->Reorganize();
  } catch (const std::exception& e) {
    Tools::WriteLog("The reorganisation ended with an error: " + QString::fromUtf8(e.what()));
    if (self) setEnabled(true);
  }
}

// Finishes work left over from earlier runs, then lists the sub databases, and returns true when
// the last listing succeeds. An unfinished renumbering ends it at once, before anything is removed
// or unlinked.
bool frmMain::ListSubDatabases() {
  QPointer<frmMain> self(this);
  const std::shared_ptr<CDatabase> database = DatabasePtr();
  database->SetPdbList(lvPicbases);
  // The documents these steps remove are listed once, when the open has
  // set the menus (which empties the problem list), and not here as well.
  database->SetProblemList(nullptr);
  // Puts the problem list back on every way out, the early returns and errors included. The
  // guarded pointer turns null if the window has gone, so the database is not left with a deleted
  // list.
  const auto relist = qScopeGuard(
      [database, problems = QPointer<QTreeWidget>(lvDocuments)] { database->SetProblemList(problems); });
  // Any failure leaves the database open with its sub databases taken as
  // missing; the boxes below run event loops, so the window may go meanwhile.
  try {
    if (!database->FinishRenumbering()) return false;
    database->RemoveLeftovers();
    database->ManagePdbList(lvPicbases);
    if (!self) return false;
    database->UnlinkUnused(false);
    if (!self) return false;
    // Listed a second time because unlinking may have changed the set, and this later result
    // decides whether reorganising is allowed.
    return database->ManagePdbList(lvPicbases);
  } catch (const std::exception& e) {
    Tools::WriteLog("The sub databases could not be listed: " + QString::fromUtf8(e.what()));
    if (self) {
      ui::MsgBox(QString::fromUtf8(e.what()), QMessageBox::Warning, QMessageBox::Ok,
                 Tools::LoadResString(86), QMessageBox::NoButton, this);
    }
    return false;
  }
}

// Tries the version 5 password first, then that of version 4, and returns the version whose
// password opens the file. A DaoError just leads to the next try, so 0 says that neither open
// succeeded but not why.
short frmMain::GetDatabaseVersion(const QString& sDatabaseName, const QString& sV4Pwd,
                                  const QString& sV5Pwd) {
  for (const auto& [password, version] :
       {std::pair{sV5Pwd, short(5)}, std::pair{sV4Pwd, short(4)}}) {
    try {
      dao::Database db =
          dao::Database::open(sDatabaseName, false, false, archive::connectString(password));
      db.close();
      return version;
    } catch (const dao::DaoError&) {
    }
  }
  return 0;
}

void frmMain::ShowInformation() {
  const auto selected = lvDocuments->selectedItems();
  if (selected.isEmpty()) return;
  QTreeWidgetItem* current = lvDocuments->currentItem();
  QTreeWidgetItem* row = current && current->isSelected() ? current : selected.first();
  const QString key = ListRows::Key(row);
  // Keys are two letters followed by the document's id, so "ID42" gives 42. A key shorter than
  // three characters holds no number and gives 0.
  const std::int32_t id = key.size() < 3 ? 0 : key.mid(2).toInt();
  const std::int32_t code = ListRows::Tag(row).toInt();
  const QString subDatabase = row->text(2);
  // One window serves repeated requests while it is open. It deletes itself when closed, so
  // information_ must read as null after that.
  if (!information_) information_ = new frmInformation(DatabasePtr(), this);
  information_->Initialise(id, code, Database().MainDatabaseName(), subDatabase);
  information_->show();
  information_->raise();
}

// Removes the document of one row from the database, and the row only if that succeeded. After
// true the row object is deleted and the next row has moved up to the same position; after false
// both the row and its position are unchanged.
bool frmMain::RemoveRow(int position) {
  QTreeWidgetItem* row = lvDocuments->topLevelItem(position);
  const QString key = ListRows::Key(row);
  if (key.size() < 3) return false;
  const std::int32_t id = key.mid(2).toInt();
  Tools::WriteLog(QString::number(id) + " - Removing from database");
  bool removed = false;
  try {
    // An error counts as not removed, so the caller can name the document to the user with any
    // others that stayed.
    removed = Database().RemoveDoc(id);
  } catch (const std::exception&) {
  }
  if (!removed) return false;
  // Taking the item out of the list hands it to the caller, so it has to be deleted here.
  delete lvDocuments->takeTopLevelItem(position);
  if (QTreeWidgetItem* next = lvDocuments->topLevelItem(position)) {
    // Selects the row that moved up, so pressing Delete again goes on with the next document. This
    // changes the selection during a run over several rows, which is why RemoveDocuments collects
    // the keys beforehand.
    lvDocuments->setCurrentItem(next, 0, QItemSelectionModel::ClearAndSelect);
    lvDocuments->scrollToItem(next);
  } else {
    lvDocuments->clearSelection();
  }
  return true;
}

// Asks first, then removes the selected documents and names those that stayed. With one row the
// question contains its name; with several there is one question for all of them.
void frmMain::RemoveDocuments() {
  QPointer<frmMain> self(this);
  const auto selected = lvDocuments->selectedItems();
  if (selected.isEmpty()) return;
  QStringList kept;
  if (selected.size() == 1) {
    QTreeWidgetItem* row = selected.first();
    const QString key = ListRows::Key(row);
    // A row without a key names no document.
    if (key.isEmpty()) return;
    const auto answer = ui::MsgBox(Lanuage::FormatText(Tools::LoadResString(24), {row->text(0)}),
                                   QMessageBox::Question, QMessageBox::Yes | QMessageBox::No,
                                   Tools::LoadResString(25), QMessageBox::NoButton, this);
    if (!self || answer != QMessageBox::Yes) return;
    // The list may have changed while the question was open, so the row is looked up again by its
    // key and the old pointer is not used. If it has gone there is nothing to do.
    QTreeWidgetItem* again = ListRows::FindByKey(lvDocuments, key);
    if (!again) return;
    if (!RemoveRow(lvDocuments->indexOfTopLevelItem(again))) kept << again->text(0);
  } else {
    const auto answer = ui::MsgBox(
        Tools::LoadResString(102, QStringLiteral("Weet u zeker dat u alle geselecteerde "
                                                 "documenten wilt verwijderen?")),
        QMessageBox::NoIcon, QMessageBox::Yes | QMessageBox::No,
        Tools::LoadResString(25, QStringLiteral("Verwijderen?")), QMessageBox::NoButton, this);
    if (!self || answer != QMessageBox::Yes) return;
    // Exactly the rows selected when the user answered, by key.
    QStringList keys;
    for (QTreeWidgetItem* item : lvDocuments->selectedItems()) {
      if (!ListRows::Key(item).isEmpty()) keys << ListRows::Key(item);
    }
    int position = 0;
    // The position moves on only past rows that stay. With rows ID1, ID2, ID3 and keys ID1 and
    // ID3, ID1 goes at 0, ID2 moves to 0 and is passed, ID3 goes at 1, and the loop ends with one
    // row left.
    while (position < lvDocuments->topLevelItemCount()) {
      QTreeWidgetItem* row = lvDocuments->topLevelItem(position);
      const QString key = ListRows::Key(row);
      if (key.isEmpty() || !keys.contains(key)) {
        ++position;
        continue;
      }
      // Taken out before the attempt, so a failed document is not tried again and a second row
      // with the same key stays.
      keys.removeOne(key);
      if (!RemoveRow(position)) {
        kept << row->text(0);
        ++position;
      }
    }
  }
  if (!kept.isEmpty()) {
    // The row stays: its document is still in the database.
    ui::MsgBox("These documents could not be removed from the database:\n" + kept.join('\n'),
               QMessageBox::Warning, QMessageBox::Ok, Tools::LoadResString(86),
               QMessageBox::NoButton, this);
  }
}

// The dialog deletes itself on close, and nothing touches it after exec returns.
void frmMain::About() {
  // On the heap and owned: the window may go while the box's loop runs.
  QPointer<frmAbout> about = new frmAbout(this);
  about->setAttribute(Qt::WA_DeleteOnClose);
  about->exec();
}

}  // namespace dbmaint
