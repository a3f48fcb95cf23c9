// The viewer pane's resize and focus events.

#include "shell/dispatch/viewer_pane_events.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

namespace shell {
namespace {

TEST(ViewerPaneEvents, ResizeLaysOutOnceAtATimeAndFocusRecomputesTheState) {
  QWidget window;
  window.resize(400, 300);
  auto* container = new QWidget(&window);
  container->setGeometry(0, 0, 200, 200);
  auto* viewPort = new QWidget(container);
  viewPort->setFocusPolicy(Qt::StrongFocus);
  auto* other = new QWidget(&window);
  other->setFocusPolicy(Qt::StrongFocus);
  other->setGeometry(250, 0, 50, 50);
  int layouts = 0;
  int states = 0;
  ViewerPaneEvents events(
      container, viewPort,
      [&] {
        ++layouts;
        // A layout that resizes the pane again is not re-entered.
        container->resize(container->width() + 1, container->height());
      },
      [&] { ++states; });
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  // Showing the window may already have caused a layout, so counting starts afresh.
  layouts = 0;
  container->resize(250, 220);
  EXPECT_EQ(layouts, 1);
  // 250 from the call above plus 1 from the layout's own resize, which arrived while inResize_ was
  // set and so was not counted.
  EXPECT_EQ(container->width(), 251);

  // Focus has to be elsewhere first, since a widget that already has it gets no FocusIn.
  other->setFocus();
  states = 0;
  viewPort->setFocus();
  EXPECT_EQ(states, 1);
  // The viewport only loses focus here, and FocusOut is not acted on.
  other->setFocus();
  EXPECT_EQ(states, 1);
}

}  // namespace
}  // namespace shell
