#pragma once
// The viewer's two scroll bars as the viewer uses them: bar 0 horizontal,
// bar 1 vertical, each running from 0 to Max. Setting a different Value
// reports the change at once through the handler, as a user's move does.
// The main window hands in its own bars behind this interface
// (ScrollBarsOver<CScrollbars>), or a CScrollbars of the viewer's own.

#include <QWidget>
#include <functional>
#include <memory>

namespace viewer {

class ViewerScrollBars {
 public:
  virtual ~ViewerScrollBars() = default;
  virtual bool Visible(int bar) const = 0;
  virtual void SetVisible(int bar, bool visible) = 0;
  virtual int Max(int bar) const = 0;
  virtual void SetMax(int bar, int value) = 0;
  virtual int Value(int bar) const = 0;
  // Clamped to 0..Max; an equal value does nothing, another reports Change.
  virtual void SetValue(int bar, int value) = 0;
  virtual int LargeChange(int bar) const = 0;
  virtual void SetLargeChange(int bar, int change) = 0;
  virtual int SmallChange(int bar) const = 0;
  virtual void SetSmallChange(int bar, int change) = 0;
  virtual int VScrollWidth() const = 0;
  virtual int HScrollHeight() const = 0;
  // Called with the bar after every change of value, by the user or by
  // SetValue. One handler; a new one replaces the old.
  virtual void SetChangeHandler(std::function<void(int bar)> handler) = 0;
};

// Makes the bars over a container (the main window's CSb, or bars of the
// viewer's own).
using ScrollBarsFactory = std::function<std::unique_ptr<ViewerScrollBars>(QWidget* container)>;

// Scroll bars of the viewer's own (a CScrollbars it owns) over the container.
std::unique_ptr<ViewerScrollBars> makeOwnScrollBars(QWidget* container);

}  // namespace viewer
