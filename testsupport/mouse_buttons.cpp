/*
 * Takes the held mouse buttons from QTest's record and the application's together, and clears them
 * by sending releases to a temporary widget. The listener does the same when a test ends, but
 * first adds a failure to the test that left a button down.
 */
#include "testsupport/mouse_buttons.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

namespace testsupport {
namespace {

// Takes the releases, so that QTest has nothing to warn about.
class ReleaseSink : public QWidget {
 protected:
  void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
};

constexpr Qt::MouseButton kButtons[] = {Qt::LeftButton,   Qt::RightButton,   Qt::MiddleButton,
                                        Qt::BackButton,   Qt::ForwardButton, Qt::TaskButton,
                                        Qt::ExtraButton4, Qt::ExtraButton5};

// A button present in either record counts as held.
Qt::MouseButtons held() {
  return QTestPrivate::qtestMouseButtons | QGuiApplication::mouseButtons();
}

}  // namespace

void releaseMouseButtons() {
  const Qt::MouseButtons buttons = held();
  if (buttons == Qt::NoButton) return;
  // A release sent as QTest sends it clears QTest's record and QApplication's.
  ReleaseSink sink;
  for (const Qt::MouseButton button : kButtons) {
    if (buttons.testFlag(button)) QTest::mouseRelease(&sink, button);
  }
}

void MouseButtonsCheck::OnTestEnd(const testing::TestInfo&) {
  // Without an application object there is nothing to send a release through.
  if (!qApp) return;
  const Qt::MouseButtons buttons = held();
  if (buttons == Qt::NoButton) return;
  // The flags print in hexadecimal, so the right button alone reads 0x2.
  ADD_FAILURE() << "the test ended with mouse buttons held (0x" << std::hex << buttons.toInt()
                << "): release every button it presses (QTest::mouseRelease, or "
                   "testsupport::releaseMouseButtons where its widget is gone)";
  releaseMouseButtons();
}

}  // namespace testsupport
