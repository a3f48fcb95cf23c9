#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>
#include <algorithm>
#include <array>

#include "viewer/viewer_scroll_bars.h"

namespace viewer {

namespace {

class SimpleScrollBars : public QObject, public ViewerScrollBars {
 public:
  explicit SimpleScrollBars(QWidget* container) : container_(container) {
    for (int bar = 0; bar < 2; ++bar) {
      auto* sb = new QScrollBar(bar == 0 ? Qt::Horizontal : Qt::Vertical, container);
      sb->setObjectName(bar == 0 ? QStringLiteral("CSbHorizontal") : QStringLiteral("CSbVertical"));
      sb->setRange(0, 0);
      sb->hide();
      QObject::connect(sb, &QScrollBar::valueChanged, this, [this, bar](int) {
        if (handler_) handler_(bar);
      });
      bars_[bar] = sb;
    }
    container->installEventFilter(this);
    place();
  }
  ~SimpleScrollBars() override {
    if (container_) container_->removeEventFilter(this);
    for (auto& sb : bars_) delete sb.data();
  }

  bool Visible(int bar) const override { return sb(bar) && !sb(bar)->isHidden(); }
  void SetVisible(int bar, bool visible) override {
    if (!sb(bar)) return;
    sb(bar)->setVisible(visible);
    place();
  }
  int Max(int bar) const override { return sb(bar) ? sb(bar)->maximum() : 0; }
  void SetMax(int bar, int value) override {
    if (!sb(bar)) return;
    // A value past the new maximum moves down to it and reports the move.
    sb(bar)->setMaximum(std::max(0, value));
  }
  int Value(int bar) const override { return sb(bar) ? sb(bar)->value() : 0; }
  void SetValue(int bar, int value) override {
    if (!sb(bar)) return;
    sb(bar)->setValue(std::clamp(value, 0, sb(bar)->maximum()));
  }
  int LargeChange(int bar) const override { return sb(bar) ? sb(bar)->pageStep() : 0; }
  void SetLargeChange(int bar, int change) override {
    if (sb(bar)) sb(bar)->setPageStep(std::max(1, change));
  }
  int SmallChange(int bar) const override { return sb(bar) ? sb(bar)->singleStep() : 0; }
  void SetSmallChange(int bar, int change) override {
    if (sb(bar)) sb(bar)->setSingleStep(std::max(1, change));
  }
  int VScrollWidth() const override { return bars_[1] ? bars_[1]->sizeHint().width() : 0; }
  int HScrollHeight() const override { return bars_[0] ? bars_[0]->sizeHint().height() : 0; }
  void SetChangeHandler(std::function<void(int)> handler) override {
    handler_ = std::move(handler);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == container_) {
      if (event->type() == QEvent::Resize) place();
      if (event->type() == QEvent::Wheel && Visible(1)) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        const int notches = wheel->angleDelta().y() / 120;
        if (notches != 0) {
          const int lines = QApplication::wheelScrollLines();
          const int step = lines < 0 ? LargeChange(1) : SmallChange(1) * lines;
          SetValue(1, Value(1) - notches * step);
        }
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QScrollBar* sb(int bar) const { return bars_[bar == 0 ? 0 : 1].data(); }

  void place() {
    if (!container_) return;
    const int w = container_->width();
    const int h = container_->height();
    const int vw = Visible(1) ? VScrollWidth() : 0;
    const int hh = Visible(0) ? HScrollHeight() : 0;
    if (bars_[0]) bars_[0]->setGeometry(0, h - hh, w - vw, hh);
    if (bars_[1]) bars_[1]->setGeometry(w - vw, 0, vw, h - hh);
    for (auto& bar : bars_)
      if (bar) bar->raise();
  }

  QPointer<QWidget> container_;
  std::array<QPointer<QScrollBar>, 2> bars_;
  std::function<void(int)> handler_;
};

}  // namespace

std::unique_ptr<ViewerScrollBars> makeSimpleScrollBars(QWidget* container) {
  return std::make_unique<SimpleScrollBars>(container);
}

}  // namespace viewer
