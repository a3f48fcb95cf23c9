#include "foundations/sub_class.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

namespace {

struct LockReset {
  ~LockReset() { g_bInputLock = {false, false}; }
};

// A list or tree with three rows, shown, the first row current.
struct View {
  QTreeWidget view;
  QSignalSpy pressed{&view, &QTreeWidget::itemPressed};
  QSignalSpy released{&view, &QTreeWidget::itemClicked};  // needs press and release
  View() {
    for (const char* text : {"one", "two", "three"})
      new QTreeWidgetItem(&view, {QString::fromLatin1(text)});
    view.resize(200, 200);
    view.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.setCurrentItem(view.topLevelItem(0));
    view.setFocus();
  }
  QPoint rowCentre(int row) { return view.visualItemRect(view.topLevelItem(row)).center(); }
  void press(int row, Qt::MouseButton b = Qt::LeftButton) {
    QTest::mousePress(view.viewport(), b, {}, rowCentre(row));
  }
  void release(int row, Qt::MouseButton b = Qt::LeftButton) {
    QTest::mouseRelease(view.viewport(), b, {}, rowCentre(row));
  }
  int current() { return view.indexOfTopLevelItem(view.currentItem()); }
};

TEST(InputLocks, LockedListSwallowsPressesAndKeysButNotReleases) {
  LockReset reset;
  View v;
  SubClass::SubclassList(&v.view);
  g_bInputLock[0] = true;
  v.press(2);
  EXPECT_EQ(v.current(), 0);
  EXPECT_EQ(v.pressed.count(), 0);
  QTest::mousePress(v.view.viewport(), Qt::RightButton, {}, v.rowCentre(2));
  EXPECT_EQ(v.pressed.count(), 0);
  // QTest holds a pressed button for the whole process: a later test's
  // click would come with this one still down.
  QTest::mouseRelease(v.view.viewport(), Qt::RightButton, {}, v.rowCentre(2));
  QTest::keyClick(&v.view, Qt::Key_Down);
  EXPECT_EQ(v.current(), 0);
  // Releases pass: a press made before the lock completes its click.
  g_bInputLock[0] = false;
  v.press(1);
  g_bInputLock[0] = true;
  v.release(1);
  EXPECT_EQ(v.released.count(), 1);
  // The tree's lock does not touch the lists.
  g_bInputLock = {false, true};
  QTest::keyClick(&v.view, Qt::Key_Down);
  EXPECT_EQ(v.current(), 2);
  // Unlocked: clicks and keys work again.
  g_bInputLock = {false, false};
  QTest::mouseClick(v.view.viewport(), Qt::LeftButton, {}, v.rowCentre(0));
  EXPECT_EQ(v.current(), 0);
  SubClass::UnsubclassList(&v.view);
  EXPECT_FALSE(SubClass::IsSubclassed(&v.view));
  g_bInputLock[0] = true;
  QTest::keyClick(&v.view, Qt::Key_Down);
  EXPECT_EQ(v.current(), 1);  // no filter any more
}

TEST(InputLocks, LockedTreeSwallowsReleasesToo) {
  LockReset reset;
  View v;
  SubClass::SubclassTree(&v.view);
  g_bInputLock[0] = true;  // the list lock leaves the tree alone
  QTest::keyClick(&v.view, Qt::Key_Down);
  EXPECT_EQ(v.current(), 1);
  g_bInputLock = {false, false};
  v.press(2);
  g_bInputLock[1] = true;
  v.release(2);
  EXPECT_EQ(v.released.count(), 0);
  QTest::keyClick(&v.view, Qt::Key_Up);
  EXPECT_EQ(v.current(), 2);
  // The middle button is not locked out.
  QTest::mousePress(v.view.viewport(), Qt::MiddleButton, {}, v.rowCentre(0));
  EXPECT_EQ(v.pressed.count(), 2);
  QTest::mouseRelease(v.view.viewport(), Qt::MiddleButton, {}, v.rowCentre(0));
  SubClass::UnsubclassTree(&v.view);
}

struct FixedMinimum : SubClass::MinimumSizeSource {
  int width = 300, height = 200;
  int GetMinWidth() const override { return width; }
  int GetMinHeight() const override { return height; }
};

TEST(MinimumSize, FollowsTheSourceAtEverySizeChange) {
  QWidget window;
  FixedMinimum source;
  SubClass::SubclassMain(&window, &source);
  window.resize(400, 400);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // The source speaks of the outer size, frame included.
  window.resize(10, 10);
  EXPECT_EQ(window.frameGeometry().size(), QSize(300, 200));
  source.width = 350;
  window.resize(500, 500);  // the next size change asks again
  window.resize(10, 10);
  EXPECT_EQ(window.frameGeometry().size(), QSize(350, 200));
  SubClass::UnsubclassMain(&window);
  source.width = 100;
  window.resize(600, 600);
  window.resize(10, 10);
  EXPECT_EQ(window.frameGeometry().width(), 350);  // no longer asked
}

void plainFunction() {}

TEST(FnPtr, HandsTheFunctionOn) {
  auto* f = SubClass::FnPtr(&plainFunction);
  EXPECT_EQ(f, &plainFunction);
  static_assert(SubClass::FnPtr(&plainFunction) == &plainFunction);
  EXPECT_EQ(SubClass::ProcAddress(&plainFunction), &plainFunction);
}

}  // namespace
