/*
 * Creates a CScrollbars on the container and passes its ownership to the adapter through which
 * callers reach it as ViewerScrollBars.
 */
#include "foundations/c_scrollbars.h"
#include "viewer/scroll_bars_over.h"
#include "viewer/viewer_scroll_bars.h"

namespace viewer {

std::unique_ptr<ViewerScrollBars> makeOwnScrollBars(QWidget* container) {
  auto bars = std::make_unique<CScrollbars>();
  bars->Create(container);
  return std::make_unique<ScrollBarsOver<CScrollbars>>(std::move(bars));
}

}  // namespace viewer
