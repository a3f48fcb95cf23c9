/*
 * Turns document, container and scroll bar sizes into page sizes, positions and bar values.
 * computeZoomLayout yields the size of a page and of the viewport; stripRange and scrollOffset
 * turn a bar's value into a strip coordinate, against which the pages from stripPage are tested
 * and placed. No function keeps state: callers pass the previous value and get it back where a
 * divisor is not positive. Pixel sums use 64 bits, and results are rounded half to even.
 */
#include "viewer/viewer_math.h"

#include <QRegularExpression>
#include <algorithm>
#include <cfenv>
#include <climits>
#include <cmath>

namespace viewer {

int roundEven(double value) {
  // NaN fails both comparisons below, and converting it or an out-of-range double to int is
  // undefined, so all three cases are settled before the cast.
  if (std::isnan(value)) return 0;
  if (value >= double(INT_MAX)) return INT_MAX;
  if (value <= double(INT_MIN)) return INT_MIN;
  // The default rounding mode rounds half to even.
  return int(std::nearbyint(value));
}

namespace {

long long roundEvenLL(double value) {
  if (std::isnan(value)) return 0;
  // The bound lies a little below LLONG_MAX, which a double cannot hold exactly, so the cast stays
  // in range.
  if (value >= 9.0e18) return LLONG_MAX;
  if (value <= -9.0e18) return LLONG_MIN;
  return (long long)std::nearbyint(value);
}

}  // namespace

// The cast is lossless because the value is already within lo..hi; lo must not exceed hi.
int clampTo(long long value, int lo, int hi) { return int(std::clamp<long long>(value, lo, hi)); }

int zoomModeFrom(bool fitPagePressed, bool fitWidthPressed) {
  // Fit width wins when both buttons are pressed.
  if (fitWidthPressed) return kFitWidth;
  if (fitPagePressed) return kFitPage;
  return kPercent;
}

std::optional<int> zoomPercentFromText(const QString& text) {
  QString rest = text;
  rest.remove(QLatin1Char('%'));
  rest.remove(QRegularExpression(QStringLiteral("\\s")));
  bool ok = false;
  const double value = rest.toDouble(&ok);
  if (!ok || !std::isfinite(value)) return std::nullopt;
  return clampTo(roundEvenLL(value), -32768, 32767);
}

QString zoomText(double zoom) { return QString::number(roundEven(zoom)) + QStringLiteral(" %"); }

ZoomLayout computeZoomLayout(const ZoomLayoutIn& in) {
  ZoomLayout out;
  // The old values go in first, so each early return below keeps them.
  out.zoom = in.oldZoom;
  out.viewWidth = in.oldViewWidth;
  out.viewHeight = in.oldViewHeight;
  const int wC = in.containerWidth;
  const int hC = in.containerHeight;
  if (in.mode == kPercent) {
    out.zoom = std::clamp(in.percent, kMinZoom, kMaxZoom);
    out.viewWidth = roundEvenLL(out.zoom * double(in.docWidth) / 100.0);
    out.viewHeight = roundEvenLL(out.zoom * double(in.docHeight) / 100.0);
    // Two passes: each bar's need depends on the other.
    for (int pass = 0; pass < 2; ++pass) {
      // A bar takes room from the other direction, so the second pass repeats this test with the
      // vBar found in the first. An exact fit already counts as needing a bar.
      out.hBar = wC > out.vBar + out.viewWidth ? 0 : in.hScrollHeight;
      const long long strip = (out.viewHeight + kPageGap) * (long long)in.pageCount + out.hBar;
      out.vBar = hC > strip ? 0 : in.vScrollWidth;
    }
    // The 2 extra pixels make up for the viewport's start kViewPortInset to the left of and above
    // the container.
    out.viewPortWidth = wC - out.vBar + 2;
    out.viewPortHeight = hC - out.hBar + 2;
    return out;
  }

  out.hBar = 0;
  out.viewPortHeight = hC;
  const bool sized = in.docWidth > 0 && in.docHeight > 0;
  if (in.mode == kFitPage) {
    if (in.pageCount > 1) {
      // Several pages get the vertical bar without a test of the strip's height.
      out.vBar = in.vScrollWidth;
      out.viewPortWidth = wC - out.vBar + 2;
    } else {
      out.viewPortWidth = wC + 2;
      out.vBar = 0;
    }
    // The viewport and bar sizes are already new here; only zoom and page size stay old.
    if (!sized) return out;
    // The smaller ratio lets the whole page fit: an 802 x 600 viewport and a 1000 x 2000 page give
    // 79.6 and 29.7, so the page is shown as 297 x 594.
    const double zx = double(out.viewPortWidth - 6) / double(in.docWidth) * 100.0;
    const double zy = double(out.viewPortHeight - 6) / double(in.docHeight) * 100.0;
    const double zoom = std::min(zx, zy);
    if (zoom <= 0) return out;  // a viewport too small to fit anything
    out.zoom = zoom;
    out.viewWidth = roundEvenLL(zoom * double(in.docWidth) / 100.0);
    out.viewHeight = roundEvenLL(zoom * double(in.docHeight) / 100.0);
    return out;
  }

  // Fit width.
  out.viewPortWidth = wC + 2;
  out.vBar = 0;
  if (!sized) return out;
  // A trial zoom from the viewport's previous width decides on the bar; the final zoom uses the
  // new width. With 802 before and a page of 1000 x 2000, 80.2 % makes 1604 pixels, more than 600,
  // so a 17 pixel bar leaves 785 and the zoom becomes 77.9.
  const double z0 = double(in.viewPortWidth) / double(in.docWidth) * 100.0;
  if (z0 * (double(in.pageCount) * double(in.docHeight)) / 100.0 > out.viewPortHeight) {
    out.vBar = in.vScrollWidth;
    out.viewPortWidth = wC - out.vBar + 2;
  }
  const double zoom = double(out.viewPortWidth - 6) / double(in.docWidth) * 100.0;
  if (zoom <= 0) return out;
  out.zoom = zoom;
  out.viewWidth = roundEvenLL(double(out.viewPortWidth - 6));
  out.viewHeight = roundEvenLL(zoom * double(in.docHeight) / 100.0);
  return out;
}

long long stripRange(long long viewHeight, int pageCount, int viewPortHeight) {
  return (viewHeight + kPageGap) * (long long)pageCount - viewPortHeight - 2 * (kBorder - 1);
}

long long scrollOffset(int value, int max, long long range, long long previous) {
  // Tested before range, so a bar without a maximum keeps the previous offset even when the strip
  // fits.
  if (max <= 0) return previous;
  if (range <= 0) return 0;  // the strip fits: nothing to scroll
  return roundEvenLL(double(value) / double(max) * double(range));
}

int largeChangeFor(long long shown, long long total, int previous) {
  if (total <= 0 || shown < 0) return previous;
  // 32767 stands for the whole strip: 250 of 322 pixels give 25439.8, rounded to 25440.
  const long long large = roundEvenLL(double(shown) / double(total) * 32767.0);
  return clampTo(large, 1, kScrollMax + 1);
}

int smallChangeFor(int largeChange) { return std::max(1, roundEven(largeChange / 10.0)); }

long long halfView(int viewPortHeight, long long viewHeight) {
  if (viewPortHeight < viewHeight) return roundEvenLL(0.5 * viewPortHeight);
  return roundEvenLL(0.5 * double(viewHeight));
}

StripPage stripPage(int page, long long viewHeight) {
  StripPage p;
  p.top = (long long)(page - 1) * (viewHeight + kPageGap);
  p.bottom = p.top + viewHeight;
  return p;
}

bool pageInView(const StripPage& p, long long offset, int viewPortHeight) {
  // Both edges count, so a page that only touches the viewport is in view.
  return p.top <= offset + viewPortHeight && p.bottom >= offset;
}

bool pageCrossesLine(const StripPage& p, long long offset, long long half) {
  const long long line = offset + half;
  // Both comparisons are strict, so a line exactly on a page's edge does not cross it.
  return p.top < line && line < p.bottom;
}

long long pageControlTop(const StripPage& p, bool vBarVisible, long long offset, long long range) {
  if (vBarVisible) return p.top - offset;
  // Without a bar the strip is centred: range is negative when it fits, so subtracting half of it
  // moves the pages down.
  return roundEvenLL(double(p.top) - double(range) / 2.0);
}

long long pageControlLeft(bool hBarVisible, int hValue, int hMax, int viewPortWidth,
                          long long viewWidth, long long previous) {
  if (hBarVisible) {
    if (hMax <= 0) return previous;
    // The factor is negative for a page wider than the viewport, so a growing bar value moves the
    // page left.
    return roundEvenLL(double(hValue) / double(hMax) * double(viewPortWidth - viewWidth - kBorder));
  }
  return roundEvenLL(double(viewPortWidth - viewWidth) / 2.0 - (kBorder + 1));
}

long long singleTop(bool vBarVisible, int vValue, int vMax, int viewPortHeight,
                    long long viewHeight, long long previous) {
  if (vBarVisible) {
    if (vMax <= 0) return previous;
    const double ratio = double(vValue) / double(vMax);
    // At the bar's end a page of 1000 in a viewport of 600 sits at -(400 + 6) = -406.
    return -roundEvenLL(ratio * double(viewHeight - viewPortHeight + 2 * kBorder + 2));
  }
  return roundEvenLL(double(viewPortHeight - viewHeight) / 2.0 - kBorder - 1);
}

long long singleLeft(bool hBarVisible, int hValue, int hMax, int viewPortWidth, long long viewWidth,
                     long long previous) {
  if (hBarVisible) {
    if (hMax <= 0) return previous;
    const double ratio = double(hValue) / double(hMax);
    return -roundEvenLL(double((viewWidth - viewPortWidth) + 2 * kBorder + 2) * ratio);
  }
  return roundEvenLL(double(viewPortWidth - viewWidth) / 2.0 - kBorder - 1);
}

// Only pages behind the scroll direction can be dropped. The sums are 64-bit because the cache
// size may reach the 32-bit maximum.
bool beyondCache(int page, int currentPage, long long cacheSize, bool scrollingDown) {
  if (scrollingDown) return (long long)page < (long long)currentPage - cacheSize;
  return (long long)page > (long long)currentPage + cacheSize;
}

int jumpValue(int page, long long viewHeight, int pageCount, int viewPortHeight, int max,
              int previous) {
  const long long pitch = viewHeight + kPageGap;
  const long long span = pitch * pageCount - viewPortHeight;
  if (span <= 0) return previous;
  // Page 3 of 10 with a pitch of 108 and a viewport of 250 gives 216 / 830 of max. The last pages
  // go past 1, hence the clamp.
  const double value = double((long long)(page - 1) * pitch) / double(span) * max;
  return clampTo(roundEvenLL(value), 0, max);
}

long long GetPageNumber(const QString& key) {
  const qsizetype nul = key.lastIndexOf(QChar(0));
  if (nul < 0) return 1;
  bool ok = false;
  // Text that is no number, or one too large for 64 bits, leaves ok false and gives 1.
  const long long n = key.mid(nul + 1).trimmed().toLongLong(&ok);
  return ok ? n : 1;
}

}  // namespace viewer
