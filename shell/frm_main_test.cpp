#include "shell/frm_main.h"

#include <gtest/gtest.h>

#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>
#include <QWheelEvent>
#include <cmath>

#include "folders/main_folders.h"
#include "foundations/frm_progress.h"
#include "foundations/window_placement.h"
#include "platform/ui/twips.h"
#include "shell/occupied/occupied.h"
#include "shell/state/shell_globals.h"

namespace {

struct Shown {
  frmMain main;
  Shown() {
    main.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&main));
  }
};

QRectF twips(const QWidget* w) {
  return QRectF(ui::pixelsToTwipsX(w->x()), ui::pixelsToTwipsY(w->y()),
                ui::pixelsToTwipsX(w->width()), ui::pixelsToTwipsY(w->height()));
}

TEST(MainWindow, RegionsLieWhereTheyWereDesigned) {
  frmMain main;
  EXPECT_FALSE(main.m_bResizedBefore);
  const folders::MainFolders& f = main.Folders();
  const double px = ui::twipsPerPixelX(), py = ui::twipsPerPixelY();
  struct Case {
    const char* name;
    QRectF designed;
  };
  const Case cases[] = {
      {"tvFolders", {0, 480, 3135, 3255}},      {"imgSplitterH", {0, 3720, 3135, 135}},
      {"lvFolders", {0, 3840, 3135, 2115}},     {"lvSearchResults", {0, 3840, 2775, 2055}},
      {"imgSplitterV", {3120, 480, 135, 5775}}, {"picContainer", {3360, 480, 7215, 5775}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto* w = main.Client()->findChild<QWidget*>(c.name);
    ASSERT_NE(w, nullptr);
    const QRectF at = twips(w);
    EXPECT_NEAR(at.left(), c.designed.left(), px);
    EXPECT_NEAR(at.top(), c.designed.top(), py);
    EXPECT_NEAR(at.width(), c.designed.width(), 2 * px);
    EXPECT_NEAR(at.height(), c.designed.height(), 2 * py);
  }
  EXPECT_TRUE(f.lvSearchResults->isHidden());
  EXPECT_EQ(f.lvActiveRef, f.lvFolders);
  EXPECT_EQ(main.frameGeometry().width(), std::lround(ui::twipsToPixelsX(10950)));
}

TEST(MainWindow, MinimumSizeFollowsTheSplitters) {
  Shown s;
  frmMain& main = s.main;
  const int minWidth = std::lround(ui::twipsToPixelsX(ui::LeftTwips(main.imgSplitterV) + 2625));
  const int minHeight = std::lround(ui::twipsToPixelsY(ui::TopTwips(main.imgSplitterH) + 2625));
  EXPECT_EQ(main.GetMinWidth(), minWidth);
  EXPECT_EQ(main.GetMinHeight(), minHeight);
  EXPECT_NEAR(minWidth, (3120 + 2625) / ui::twipsPerPixelX(), 1);
  main.resize(50, 50);
  EXPECT_EQ(main.frameGeometry().size(), QSize(minWidth, minHeight));
  EXPECT_TRUE(main.m_bResizedBefore);

  // The splitter moves; the next size change asks again.
  main.imgSplitterV->move(main.imgSplitterV->x() + 100, main.imgSplitterV->y());
  main.resize(900, 700);
  main.resize(50, 50);
  EXPECT_EQ(main.frameGeometry().width(), minWidth + 100);

  // Command mode with the splitters hidden: 350 both ways.
  g_bEcfMode = true;
  main.imgSplitterV->hide();
  main.imgSplitterH->hide();
  EXPECT_EQ(main.GetMinWidth(), 350);
  EXPECT_EQ(main.GetMinHeight(), 350);
  main.resize(900, 700);
  main.resize(50, 50);
  EXPECT_EQ(main.frameGeometry().size(), QSize(350, 350));
  g_bEcfMode = false;
  EXPECT_EQ(main.GetMinWidth(), minWidth + 100);  // hidden grips count only in command mode
}

TEST(MainWindow, LoadSubclassesAndUnloadRemovesInOrder) {
  Shown s;
  frmMain& main = s.main;
  folders::MainFolders& f = main.Folders();
  for (QWidget* w :
       std::initializer_list<QWidget*>{&main, f.lvFolders, f.lvSearchResults, f.tvFolders})
    EXPECT_TRUE(SubClass::IsSubclassed(w)) << w->objectName().toStdString();
  ASSERT_NE(main.CSb, nullptr);
  EXPECT_TRUE(main.CSb->IsAttached());

  // A locked document list ignores a click on a document.
  new QTreeWidgetItem(f.lvFolders, {"doc 1"});
  new QTreeWidgetItem(f.lvFolders, {"doc 2"});
  f.lvFolders->setCurrentItem(f.lvFolders->topLevelItem(0));
  g_bInputLock[0] = true;
  QTest::mouseClick(f.lvFolders->viewport(), Qt::LeftButton, {},
                    f.lvFolders->visualItemRect(f.lvFolders->topLevelItem(1)).center());
  EXPECT_EQ(f.lvFolders->currentItem(), f.lvFolders->topLevelItem(0));
  g_bInputLock[0] = false;

  main.close();
  for (QWidget* w :
       std::initializer_list<QWidget*>{&main, f.lvFolders, f.lvSearchResults, f.tvFolders})
    EXPECT_FALSE(SubClass::IsSubclassed(w)) << w->objectName().toStdString();
  EXPECT_EQ(main.CSb, nullptr);
  g_bInputLock[0] = true;  // no filter any more
  QTest::mouseClick(f.lvFolders->viewport(), Qt::LeftButton, {},
                    f.lvFolders->visualItemRect(f.lvFolders->topLevelItem(1)).center());
  EXPECT_EQ(f.lvFolders->currentItem(), f.lvFolders->topLevelItem(1));
  g_bInputLock[0] = false;
}

TEST(MainWindow, ViewerScrollBarsAndProgressFindTheViewerPane) {
  Shown s;
  frmMain& main = s.main;
  CScrollbars& sb = *main.CSb;
  sb.SetOrientation(2);
  sb.SetMax(1, 1000);
  sb.SetSmallChange(1, 10);
  sb.SetWheelLines(3);
  sb.SetValue(1, 500);
  QWheelEvent wheel(QPointF(20, 20), main.picContainer->mapToGlobal(QPointF(20, 20)), QPoint(),
                    QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(main.picContainer, &wheel);
  EXPECT_EQ(sb.Value(1), 530);
  EXPECT_EQ(sb.Bar(1)->parentWidget(), main.picContainer);

  // The progress window centres on the viewer pane, not on the whole window.
  frmProgress progress;
  progress.SetGeometry(&main);
  const QRect pane = main.picContainer->geometry();
  const double top =
      ui::pixelsToTwipsY(main.frameGeometry().top()) - 20 + ui::pixelsToTwipsY(pane.y()) +
      (ui::pixelsToTwipsY(pane.height()) - ui::pixelsToTwipsY(progress.frameGeometry().height())) /
          2;
  EXPECT_EQ(progress.frameGeometry().top(), std::lround(ui::twipsToPixelsY(top)));
}

}  // namespace

namespace {

// The busy state takes the window's contents, and the system operations
// reach both the main window and the wait window while the window exists.
TEST(MainWindow, BusyStateAndTheWaitWindowReachTheSystemOperations) {
  Shown shown;
  frmMain& main = shown.main;
  shown.main.SetOccupied(true, false);
  EXPECT_TRUE(g_bOccupied);
  EXPECT_FALSE(main.Client()->isEnabled());
  frmProgress progress;  // a window kept usable while the program is busy
  progress.show();
  EXPECT_TRUE(progress.isEnabled());
  main.SetOccupied(false, false);
  EXPECT_FALSE(g_bOccupied);
  EXPECT_TRUE(main.Client()->isEnabled());

  ExViewerWaitLink waits;
  waits.ShowExternalViewerWait(&main);
  ASSERT_TRUE(waits.Window());
  EXPECT_FALSE(waits.Window()->isHidden());
  waits.Hide();
  EXPECT_TRUE(waits.Window()->isHidden());
  waits.Unload();
  EXPECT_FALSE(waits.Window());
}

}  // namespace
