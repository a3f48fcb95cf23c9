/*
 * Checks a real, shown main window from outside: where its regions lie, how small it gets, what
 * loading attaches and closing removes, and how the busy state, scroll bars and helper windows
 * reach it. Each test builds its own window through Shown, which waits until it is exposed so that
 * geometry and mouse events are real. The input lock and the busy flag are globals that outlive
 * the window, so the tests that set them also reset them before they end.
 */
#include "shell/frm_main.h"

#include <gtest/gtest.h>

#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>
#include <QWheelEvent>
#include <cmath>

#include "commandserver/ecf_host.h"
#include "folders/main_folders.h"
#include "platform/imaging/imaging_control.h"
#include "foundations/frm_progress.h"
#include "foundations/window_placement.h"
#include "platform/ui/twips.h"
#include "shell/layout/main_layout.h"
#include "foundations/program_state/occupied.h"
#include "viewer/main_viewer.h"
#include "foundations/program_state/program_globals.h"

namespace {

// The window is a member, so it is fully built before the constructor shows it and is destroyed at
// the end of the test's scope. The check is an EXPECT because ASSERT returns from the function,
// which a constructor does not allow; a failure is recorded and the test goes on.
struct Shown {
  frmMain main;
  Shown() {
    main.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&main));
  }
};

// The position is relative to the parent widget, which suits regions placed on the client area. At
// 96 dpi a pixel is 15 twips, so x = 10 becomes 150.
QRectF twips(const QWidget* w) {
  return QRectF(ui::pixelsToTwipsX(w->x()), ui::pixelsToTwipsY(w->y()),
                ui::pixelsToTwipsX(w->width()), ui::pixelsToTwipsY(w->height()));
}

TEST(MainWindow, RegionsLieWhereTheLayoutPlacesThem) {
  Shown s;
  frmMain& main = s.main;
  const folders::MainFolders& f = main.Folders();
  const shell::PaneRects& p = main.Layout().Panes();
  // Widgets sit on whole pixels while the layout works in twips, so one pixel's worth of twips is
  // the tolerance for a position.
  const double px = ui::twipsPerPixelX(), py = ui::twipsPerPixelY();
  struct Case {
    const char* name;
    shell::TwipRect placed;
  };
  const Case cases[] = {
      {"tvFolders", p.tvFolders},       {"imgSplitterH", p.imgSplitterH},
      {"lvFolders", p.lvFolders},       {"imgSplitterV", p.imgSplitterV},
      {"picContainer", p.picContainer}, {"StatusBar", p.StatusBar},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The lookup goes by object name, so renaming a region's object breaks this test even if its
    // place is right.
    const auto* w = main.Client()->findChild<QWidget*>(c.name);
    ASSERT_NE(w, nullptr);
    const QRectF at = twips(w);
    EXPECT_NEAR(at.left(), c.placed.Left, px);
    EXPECT_NEAR(at.top(), c.placed.Top, py);
    // An extent lies between two edges that may each be off by a pixel, hence twice the tolerance.
    EXPECT_NEAR(at.width(), c.placed.Width, 2 * px);
    EXPECT_NEAR(at.height(), c.placed.Height, 2 * py);
  }
  // The viewer lies in its pane, the status bar along the bottom.
  EXPECT_EQ(main.Viewer().picViewPort->parentWidget(), main.picContainer);
  // QRect::bottom() is top + height - 1, so in a client area 600 pixels high the bar must end at
  // 599.
  EXPECT_EQ(main.StatusBar->geometry().bottom(), main.Client()->height() - 1);
  EXPECT_TRUE(f.lvSearchResults->isHidden());
  EXPECT_EQ(f.lvActiveRef, f.lvFolders);
}

TEST(MainWindow, MinimumSizeComesFromTheLayout) {
  Shown s;
  frmMain& main = s.main;
  EXPECT_EQ(main.GetMinWidth(), main.Layout().GetMinWidth());
  EXPECT_EQ(main.GetMinHeight(), main.Layout().GetMinHeight());
  // The request is far below the minimum, so the window has to stop exactly there; the minimum is
  // an outer size, which is why the frame's size is compared.
  main.resize(50, 50);
  EXPECT_EQ(main.frameGeometry().size(), QSize(main.GetMinWidth(), main.GetMinHeight()));
  EXPECT_TRUE(main.m_bResizedBefore);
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
  // Slot 0 locks the document list: the click on the second row must leave the first one current.
  g_bInputLock[0] = true;
  QTest::mouseClick(f.lvFolders->viewport(), Qt::LeftButton, {},
                    f.lvFolders->visualItemRect(f.lvFolders->topLevelItem(1)).center());
  EXPECT_EQ(f.lvFolders->currentItem(), f.lvFolders->topLevelItem(0));
  g_bInputLock[0] = false;

  // Closing runs the unload steps while the window object itself still lives, so its lists can be
  // examined and clicked afterwards.
  main.close();
  for (QWidget* w :
       std::initializer_list<QWidget*>{&main, f.lvFolders, f.lvSearchResults, f.tvFolders})
    EXPECT_FALSE(SubClass::IsSubclassed(w)) << w->objectName().toStdString();
  EXPECT_EQ(main.CSb, nullptr);
  g_bInputLock[0] = true;  // no filter any more
  // The same click under the same lock now gets through, which shows that the subclassing had
  // blocked it before and not the list itself.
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
  // One wheel notch down (-120) moves three lines of 10 each: 500 + 3 * 10 = 530.
  EXPECT_EQ(sb.Value(1), 530);
  EXPECT_EQ(sb.Bar(1)->parentWidget(), main.picContainer);

  // The progress window centres on the viewer pane, not on the whole window.
  frmProgress progress;
  progress.SetGeometry(&main);
  const QRect pane = main.picContainer->geometry();
  // The expected top is the pane's top plus half the height left over: a pane of 6000 twips and a
  // progress window of 2000 put it 2000 twips below the pane's top, before the fixed 20 are taken
  // off.
  const double top =
      ui::pixelsToTwipsY(main.frameGeometry().top()) - 20 + ui::pixelsToTwipsY(pane.y()) +
      (ui::pixelsToTwipsY(pane.height()) - ui::pixelsToTwipsY(progress.frameGeometry().height())) /
          2;
  EXPECT_EQ(progress.frameGeometry().top(), std::lround(ui::twipsToPixelsY(top)));
}

TEST(MainWindow, TheCommandServersImageIsItsOwnAndNeverShown) {
  {
    // The inner block destroys the window before the last check, which needs the host to answer
    // null once it is gone.
    Shown s;
    frmMain& main = s.main;
    ASSERT_NE(main.lEcf, nullptr);
    EXPECT_EQ(main.lEcf->objectName(), "lEcf");
    EXPECT_NE(main.lEcf, main.Viewer().lMain);
    EXPECT_NE(main.lEcf, main.Viewer().lUndo);
    for (std::int16_t layout : {0, 1, 0xFF}) {
      main.Layout().ShowControls(layout);
      // isHidden() reads the widget's own flag, so it would fail if a layout showed the control,
      // whatever its parents' state.
      EXPECT_TRUE(main.lEcf->isHidden()) << layout;
    }
    EXPECT_EQ(ECF::CurrentHost().EcfImage(), main.lEcf);
  }
  // The server never reaches a window that has gone.
  EXPECT_EQ(ECF::CurrentHost().EcfImage(), nullptr);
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
  // Only the client area is disabled, not the window, so a separate top-level window such as the
  // progress window below stays usable.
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
  // Hiding keeps the wait window for the next use; only Unload lets go of it, after which Window()
  // is null.
  waits.Hide();
  EXPECT_TRUE(waits.Window()->isHidden());
  waits.Unload();
  EXPECT_FALSE(waits.Window());
}

}  // namespace
