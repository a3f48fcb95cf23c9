#pragma once
// ViewerScrollBars over a scroll bar object with the main window's members
// and signals (Visible, Max, Value, LargeChange, SmallChange and their
// setters by bar, VScrollWidth, HScrollHeight; signals Change(int) and
// Scroll(int)): the main window's CSb, or one the viewer owns. Values set are
// clamped to 0..Max; both signals reach the handler.

#include <QObject>
#include <algorithm>
#include <memory>

#include "viewer/viewer_scroll_bars.h"

namespace viewer {

template <class Bars>
class ScrollBarsOver : public ViewerScrollBars {
 public:
  // Uses bars, which must outlive this object.
  explicit ScrollBarsOver(Bars& bars) : bars_(&bars) { connectSignals(); }
  // Owns bars.
  explicit ScrollBarsOver(std::unique_ptr<Bars> bars)
      : owned_(std::move(bars)), bars_(owned_.get()) {
    connectSignals();
  }
  ~ScrollBarsOver() override { guard_.reset(); }

  bool Visible(int bar) const override { return bars_->Visible(bar); }
  void SetVisible(int bar, bool visible) override { bars_->SetVisible(bar, visible); }
  int Max(int bar) const override { return bars_->Max(bar); }
  void SetMax(int bar, int value) override { bars_->SetMax(bar, std::max(0, value)); }
  int Value(int bar) const override { return bars_->Value(bar); }
  void SetValue(int bar, int value) override {
    bars_->SetValue(bar, std::clamp(value, 0, std::max(0, bars_->Max(bar))));
  }
  int LargeChange(int bar) const override { return bars_->LargeChange(bar); }
  void SetLargeChange(int bar, int change) override { bars_->SetLargeChange(bar, change); }
  int SmallChange(int bar) const override { return bars_->SmallChange(bar); }
  void SetSmallChange(int bar, int change) override { bars_->SetSmallChange(bar, change); }
  int VScrollWidth() const override { return bars_->VScrollWidth(); }
  int HScrollHeight() const override { return bars_->HScrollHeight(); }
  void SetChangeHandler(std::function<void(int)> handler) override {
    handler_ = std::move(handler);
  }

 private:
  void connectSignals() {
    const auto report = [this](int bar) {
      if (handler_) handler_(bar);
    };
    QObject::connect(bars_, &Bars::Change, guard_.get(), report);
    QObject::connect(bars_, qOverload<int>(&Bars::Scroll), guard_.get(), report);
  }

  std::unique_ptr<Bars> owned_;
  Bars* bars_;
  std::unique_ptr<QObject> guard_ = std::make_unique<QObject>();
  std::function<void(int)> handler_;
};

}  // namespace viewer
