#include "shell/frm_main.h"

#include <QCloseEvent>
#include <QTreeWidget>
#include <cmath>

#include "folders/main_folders.h"
#include "foundations/window_placement.h"
#include "platform/ui/twips.h"
#include "shell/caption.h"
#include "shell/occupied/occupied.h"
#include "shell/state/shell_globals.h"

namespace {
// The least room beside a splitter: the splitter's position plus this.
constexpr double kMinPaneTwips = 2625;
constexpr int kMinHiddenPixels = 350;
}  // namespace

frmMain::frmMain() {
  setObjectName(QStringLiteral("frmMain"));

  client_ = new QWidget(this);
  client_->setObjectName(QStringLiteral("client"));
  setCentralWidget(client_);

  folders_ = new folders::MainFolders(client_);
  picContainer = new QWidget(client_);
  picContainer->setObjectName(QStringLiteral("picContainer"));
  picContainer->setAutoFillBackground(true);
  QPalette white = picContainer->palette();
  white.setColor(QPalette::Window, Qt::white);
  picContainer->setPalette(white);
  imgSplitterV = new QWidget(client_);
  imgSplitterV->setObjectName(QStringLiteral("imgSplitterV"));
  imgSplitterV->setCursor(Qt::SplitHCursor);
  imgSplitterH = new QWidget(client_);
  imgSplitterH->setObjectName(QStringLiteral("imgSplitterH"));
  imgSplitterH->setCursor(Qt::SplitVCursor);
  placeDesign();
  // The minimum size reads the splitters, so they exist first.
  SubClass::SubclassMain(this, this);

  CSb = std::make_unique<CScrollbars>();
  CSb->Create(picContainer);

  SubClass::SubclassList(folders_->lvFolders);
  SubClass::SubclassList(folders_->lvSearchResults);
  SubClass::SubclassTree(folders_->tvFolders);

  binding_ = std::make_unique<shell::MainWindowBinding>(this, [this] {
    QWidget* list = folders_->lvActiveRef;
    if (list && !list->isHidden() && list->isEnabled()) list->setFocus();
  });
}

frmMain::~frmMain() {
  binding_.reset();
  Form_Unload();
}

void frmMain::SetOccupied(bool occupied, bool setFocus) { shell::SetOccupied(this, occupied, setFocus); }

void frmMain::SetCaption() { shell::SetCaption(this); }

void frmMain::placeDesign() {
  ui::SetOuterSizeTwips(this, 10950, 6810);
  ui::PlaceTwips(folders_->tvFolders, 0, 480, 3135, 3255);
  ui::PlaceTwips(imgSplitterH, 0, 3720, 3135, 135);
  ui::PlaceTwips(folders_->lvFolders, 0, 3840, 3135, 2115);
  ui::PlaceTwips(folders_->lvSearchResults, 0, 3840, 2775, 2055);
  ui::PlaceTwips(imgSplitterV, 3120, 480, 135, 5775);
  ui::PlaceTwips(picContainer, 3360, 480, 7215, 5775);
  imgSplitterV->raise();
  imgSplitterH->raise();
}

int frmMain::GetMinWidth() const {
  if (g_bEcfMode && imgSplitterV->isHidden()) return kMinHiddenPixels;
  return int(std::lround(ui::twipsToPixelsX(ui::LeftTwips(imgSplitterV) + kMinPaneTwips)));
}

int frmMain::GetMinHeight() const {
  if (g_bEcfMode && imgSplitterH->isHidden()) return kMinHiddenPixels;
  return int(std::lround(ui::twipsToPixelsY(ui::TopTwips(imgSplitterH) + kMinPaneTwips)));
}

void frmMain::Form_Unload() {
  if (unloaded_) return;
  unloaded_ = true;
  SubClass::UnsubclassMain(this);
  SubClass::UnsubclassList(folders_->lvFolders);
  SubClass::UnsubclassList(folders_->lvSearchResults);
  SubClass::UnsubclassTree(folders_->tvFolders);
  CSb.reset();
}

void frmMain::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  m_bResizedBefore = true;
}

void frmMain::closeEvent(QCloseEvent* event) {
  Form_Unload();
  event->accept();
}
