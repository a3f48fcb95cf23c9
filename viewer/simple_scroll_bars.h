#pragma once
// The viewer's own scroll bars: two QScrollBars on a container's bottom and
// right edges, with the members and signals of the main window's scroll bar
// object (bar 0 horizontal, bar 1 vertical), so one adapter
// (ScrollBarsOver) serves both. The wheel over the container moves the
// vertical bar by SmallChange times the system's wheel lines per notch (by
// LargeChange when the system scrolls by pages).

#include <QObject>
#include <QPointer>
#include <QScrollBar>
#include <array>

class QWidget;

namespace viewer {

class SimpleScrollBars : public QObject {
  Q_OBJECT
 public:
  SimpleScrollBars() = default;
  ~SimpleScrollBars() override;

  // Attaches to the container (the bars become its children).
  bool Create(QWidget* window);
  bool Visible(int bar) const;
  void SetVisible(int bar, bool visible);
  int Max(int bar) const;
  void SetMax(int bar, int value);
  int Value(int bar) const;
  void SetValue(int bar, int value);
  int LargeChange(int bar) const;
  void SetLargeChange(int bar, int change);
  int SmallChange(int bar) const;
  void SetSmallChange(int bar, int change);
  int VScrollWidth() const;
  int HScrollHeight() const;

 signals:
  // A bar's value changed, by the user or by SetValue.
  void Change(int bar);
  void Scroll(int bar);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QScrollBar* sb(int bar) const { return bars_[bar == 0 ? 0 : 1].data(); }
  void place();

  QPointer<QWidget> container_;
  std::array<QPointer<QScrollBar>, 2> bars_;
};

}  // namespace viewer
