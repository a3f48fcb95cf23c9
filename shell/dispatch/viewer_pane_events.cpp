/*
 * Watches two widgets through a Qt event filter and turns their events into callbacks: a container
 * resize runs the layout, focus on the viewport refreshes the state. The constructor installs the
 * filter, and the destructor removes it from whichever widget still exists.
 */
#include "shell/dispatch/viewer_pane_events.h"

#include <QEvent>
#include <QWidget>

namespace shell {

ViewerPaneEvents::ViewerPaneEvents(QWidget* picContainer, QWidget* picViewPort,
                                   std::function<void()> updateViewerLayout,
                                   std::function<void()> setState, QObject* parent)
    : QObject(parent),
      container_(picContainer),
      viewPort_(picViewPort),
      layout_(std::move(updateViewerLayout)),
      setState_(std::move(setState)) {
  if (container_) container_->installEventFilter(this);
  if (viewPort_) viewPort_->installEventFilter(this);
}

ViewerPaneEvents::~ViewerPaneEvents() {
  if (container_) container_->removeEventFilter(this);
  if (viewPort_) viewPort_->removeEventFilter(this);
}

bool ViewerPaneEvents::eventFilter(QObject* watched, QEvent* event) {
  try {
    if (watched == container_ && event->type() == QEvent::Resize && !inResize_ && layout_) {
      inResize_ = true;
      // Resets the flag even when layout_ throws; left set, it would block every later layout.
      struct Clear {
        bool& flag;
        ~Clear() { flag = false; }
      } clear{inResize_};
      layout_();
    } else if (watched == viewPort_ && event->type() == QEvent::FocusIn && setState_) {
      setState_();
    }
  } catch (...) {
    // Nothing may leave an event handler.
  }
  // False lets the widget handle the event itself.
  return false;
}

}  // namespace shell
