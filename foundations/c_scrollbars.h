#pragma once
// The two scroll bars of the main window's viewer area: a horizontal bar
// (bar 0) and a vertical bar (bar 1) placed on the attached widget's bottom
// and right edges. Ranges, positions and page sizes live in the bars; this
// object turns scroll requests and wheel turns into moves and reports each
// move once, as `Scroll` (a request or a property) or `Change` (a thumb drag
// that found a position no earlier report announced).
//
// `Max` is the greatest position, without the page. Scroll requests use the
// window message codes: WM_HSCROLL and WM_VSCROLL with the request code (0-8)
// in the low word of wParam, WM_MOUSEWHEEL with the signed wheel delta in the
// high word. The bars' own arrow, page and thumb actions take the same path,
// so a click moves once by this object's rule, not by the bar's.
//
// User-interface thread only; events are emitted synchronously from inside
// the request or property that moved the bar.

#include <QObject>
#include <QPointer>
#include <array>
#include <cstdint>

class QScrollBar;
class QWidget;

class CScrollbars : public QObject {
  Q_OBJECT
 public:
  static constexpr int WM_HSCROLL = 0x114;
  static constexpr int WM_VSCROLL = 0x115;
  static constexpr int WM_MOUSEWHEEL = 0x20A;
  // Request codes in the low word of wParam.
  enum Request {
    SB_LINEUP = 0,
    SB_LINEDOWN,
    SB_PAGEUP,
    SB_PAGEDOWN,
    SB_THUMBPOSITION,
    SB_THUMBTRACK,
    SB_TOP,
    SB_BOTTOM,
    SB_ENDSCROLL
  };

  explicit CScrollbars(QObject* parent = nullptr);
  ~CScrollbars() override;

  // Attaches to `window` (the bars become its children); false for none.
  bool Create(QWidget* window);
  // Detaches: the bars leave the window, the window's events are its own again.
  void Destroy();
  bool IsAttached() const { return !window_.isNull(); }

  bool Visible(int bar) const;
  void SetVisible(int bar, bool visible);
  // 0 horizontal bar only, 1 vertical only, 2 both.
  int Orientation() const { return orientation_; }
  void SetOrientation(int orientation);
  // Flat bars do not exist here: a non-zero style is ignored.
  int Style() const { return style_; }
  void SetStyle(int style);
  bool CanBeFlat() const { return false; }
  int SmallChange(int bar) const;
  void SetSmallChange(int bar, int change);
  bool Enabled(int bar) const;
  void SetEnabled(int bar, bool enabled);
  int Min(int bar) const;
  void SetMin(int bar, int value);  // a Max below it rises to it
  int Max(int bar) const;
  void SetMax(int bar, int value);  // below Min it becomes Min; then reports
  int Value(int bar) const;
  void SetValue(int bar, int value);  // same value: nothing; else moves and reports
  int LargeChange(int bar) const;
  void SetLargeChange(int bar, int change);  // Max stays
  int VScrollWidth() const;
  int HScrollHeight() const;
  // Lines per wheel notch; -1 scrolls a page per notch.
  int WheelLines() const { return wheelLines_; }
  void SetWheelLines(int lines) { wheelLines_ = lines; }

  // Sends the attached window a request: length 0 a page, 1 a line, 2 a
  // move by `amount` (direction 1 forward); other lengths do nothing.
  void Scroll(int bar, int length, int direction, int amount);
  // Handles one scroll or wheel message; 0 when handled or not ours.
  int WindowProc(int message, std::uint32_t wParam, std::int32_t lParam = 0);

  QScrollBar* Bar(int bar) const;

 signals:
  void Change(int bar);
  void Scroll(int bar);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void request(int bar, int code);
  void wheel(double delta);
  void report(int bar, bool tracking);
  void onAction(int bar, int action);
  void placeBars();
  static int index(int bar) { return bar == 0 ? 0 : 1; }

  QPointer<QWidget> window_;
  mutable std::array<QPointer<QScrollBar>, 2> bars_;
  std::array<bool, 2> visible_{false, false};
  std::array<bool, 2> enabled_{false, false};
  std::array<int, 2> smallChange_{1, 1};
  std::array<int, 2> lastReported_{0, 0};
  int orientation_ = 2;
  int style_ = 0;
  int wheelLines_ = 3;
  bool inAction_ = false;
};
