#pragma once
// The viewer's arithmetic, without widgets: zoom and viewport sizes, the
// strip of pages and its scroll positions, the page cache distance, the zoom
// box's text and the page number of a list key. Every division is guarded:
// a zero or negative divisor keeps the value the caller had.

#include <QString>
#include <cstdint>
#include <optional>

namespace viewer {

// Scroll bars run from 0 to this maximum.
inline constexpr int kScrollMax = 32766;
// Pixels between two pages of the strip.
inline constexpr int kPageGap = 8;
// Border width of a page control frame: twice a one-pixel border.
inline constexpr int kBorder = 2;
// The viewport lies this far up and left of its container so that its own
// frame is hidden; the pages are placed from here on, where it is visible.
inline constexpr int kViewPortInset = 2;
// Zoom bounds the layout applies to a typed percentage (the commands' bounds).
inline constexpr int kMinZoom = 10;
inline constexpr int kMaxZoom = 500;
// Counters of pages and list positions are 16-bit.
inline constexpr int kMaxPages = 32767;

// Whole number by rounding half to even (62.5 gives 62, 63.5 gives 64),
// saturated to the 32-bit range.
int roundEven(double value);
// value clamped to lo..hi.
int clampTo(long long value, int lo, int hi);

// Zoom modes from the fit buttons.
enum ZoomMode : int { kFitPage = 1, kPercent = 3, kFitWidth = 5 };
int zoomModeFrom(bool fitPagePressed, bool fitWidthPressed);

// The percentage of the zoom box: blanks and "%" removed, the rest read as a
// number (rounded half to even, saturated to 16 bits). Empty when the text
// is not a number.
std::optional<int> zoomPercentFromText(const QString& text);
// The zoom box's text for a zoom: "62 %" for 62.5.
QString zoomText(double zoom);

struct ZoomLayoutIn {
  int mode = kPercent;
  int percent = 100;     // the zoom box (percentage mode)
  double oldZoom = 100;  // kept when a fit cannot be computed
  long long oldViewWidth = 0;
  long long oldViewHeight = 0;
  long long docWidth = 0;  // the document's size in pixels
  long long docHeight = 0;
  int pageCount = 0;
  int containerWidth = 0;  // picContainer in pixels
  int containerHeight = 0;
  int viewPortWidth = 0;  // picViewPort's width before the layout
  int vScrollWidth = 0;
  int hScrollHeight = 0;
};

struct ZoomLayout {
  double zoom = 100;
  long long viewWidth = 0;  // one page as shown
  long long viewHeight = 0;
  int viewPortWidth = 0;
  int viewPortHeight = 0;
  int hBar = 0;  // height of the horizontal bar shown, 0 when none
  int vBar = 0;  // width of the vertical bar shown, 0 when none
};

ZoomLayout computeZoomLayout(const ZoomLayoutIn& in);

// The scroll position of the strip: the strip coordinate at the viewport's
// top. range is how much taller the strip is than the viewport (negative
// when it fits).
long long stripRange(long long viewHeight, int pageCount, int viewPortHeight);
long long scrollOffset(int value, int max, long long range, long long previous);
// A bar's page size for a view of `shown` pixels over `total` pixels,
// clamped to 1..kScrollMax + 1; `previous` when total is not positive.
int largeChangeFor(long long shown, long long total, int previous);
int smallChangeFor(int largeChange);
// Half of the smaller of the viewport and a page, the line that decides
// the current page.
long long halfView(int viewPortHeight, long long viewHeight);

// Page i (1-based) of the strip.
struct StripPage {
  long long top = 0;
  long long bottom = 0;
};
StripPage stripPage(int page, long long viewHeight);
bool pageInView(const StripPage& p, long long offset, int viewPortHeight);
// The half-height line crosses the page (a line in the gap crosses none).
bool pageCrossesLine(const StripPage& p, long long offset, long long half);

// Where a page control sits in the viewport.
long long pageControlTop(const StripPage& p, bool vBarVisible, long long offset, long long range);
long long pageControlLeft(bool hBarVisible, int hValue, int hMax, int viewPortWidth,
                          long long viewWidth, long long previous);
// Where lMain sits in the single-page view.
long long singleTop(bool vBarVisible, int vValue, int vMax, int viewPortHeight,
                    long long viewHeight, long long previous);
long long singleLeft(bool hBarVisible, int hValue, int hMax, int viewPortWidth, long long viewWidth,
                     long long previous);

// The page cache: a loaded page out of view is unloaded when it lies behind
// the current page by more than the cache size in the scroll direction.
bool beyondCache(int page, int currentPage, long long cacheSize, bool scrollingDown);

// The vertical value that puts page nPage at the top; `previous` when the
// strip is not taller than the viewport.
int jumpValue(int page, long long viewHeight, int pageCount, int viewPortHeight, int max,
              int previous);

// The page number after the last NUL of a list key; 1 when there is none or
// it is not a number.
long long GetPageNumber(const QString& key);

}  // namespace viewer
