#pragma once
// The events of the viewer pane that reach the main window's operations:
// a resize of picContainer lays the viewer out (once at a time: a layout
// that resizes the pane again is not re-entered), and the focus arriving on
// picViewPort recomputes the command state. Their keys go to the key
// handler, which watches both widgets itself.

#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

namespace shell {

class ViewerPaneEvents : public QObject {
  Q_OBJECT
 public:
  ViewerPaneEvents(QWidget* picContainer, QWidget* picViewPort,
                   std::function<void()> updateViewerLayout, std::function<void()> setState,
                   QObject* parent = nullptr);
  ~ViewerPaneEvents() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> container_;
  QPointer<QWidget> viewPort_;
  std::function<void()> layout_;
  std::function<void()> setState_;
  bool inResize_ = false;
};

}  // namespace shell
