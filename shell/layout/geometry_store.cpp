/*
 * Stores the main window's places as registry numbers and reads them back. Both ways pass through
 * the same rounding to 32 bits. Loading fits the values to the present client area and screen and
 * returns them without moving anything; saving applies no such limits.
 */
#include "shell/layout/geometry_store.h"

#include <algorithm>
#include <cmath>

#include "foundations/registry.h"

namespace shell {

namespace {

// Clamped before the cast, because converting a double outside the range of the integer is
// undefined. 2999.6 gives 3000.
std::int32_t whole(double value) {
  const double clamped = std::clamp(std::round(value), -2147483648.0, 2147483647.0);
  return static_cast<std::int32_t>(clamped);
}

// The present value serves as the default, so a missing entry leaves the place as it is.
double read(const char* name, double current) {
  return Registry::GetDWORDDefault(HKEY_CURRENT_USER, GeometryKey(), name, whole(current));
}

void write(const char* name, double value) {
  Registry::SetDWORD(HKEY_CURRENT_USER, GeometryKey(), name, whole(value));
}

}  // namespace

QString GeometryKey() { return QString(Registry::kSettingsKey) + "\\Geometry"; }

GeometryLoaded LoadGeometryValues(const GeometryNow& now) {
  GeometryLoaded out;
  const PaneRects& p = now.Panes;
  out.SplitterVLeft = read("f", p.imgSplitterV.Left);
  out.SplitterHTop = read("g", p.imgSplitterH.Top);
  // The lower limit is applied last and wins in a narrow window: a client width of 600 allows at
  // most 225, which is raised to 375.
  out.SplitterVLeft =
      std::max(kSplitterMargin, std::min(out.SplitterVLeft, now.ClientWidth - kSplitterMargin));
  out.SplitterHTop = std::max(p.tvFolders.Top + kSplitterMargin,
                              std::min(out.SplitterHTop, p.tsListView.Top - kSplitterMargin));
  if (now.Normal) {
    TwipRect w;
    w.Left = std::min(std::max(0.0, read("h", now.Window.Left)), now.ScreenWidth / 2);
    w.Top = std::min(std::max(0.0, read("i", now.Window.Top)), now.ScreenHeight / 2);
    // Needs the corrected left edge from above. That edge is at most half the screen, so at least
    // half remains for the width.
    w.Width = std::min(read("j", now.Window.Width), now.ScreenWidth - w.Left);
    w.Height = std::min(read("k", now.Window.Height), now.ScreenHeight - w.Top);
    // A stored size of nothing would make the window vanish.
    if (w.Width <= 0) w.Width = now.MinWidth;
    if (w.Height <= 0) w.Height = now.MinHeight;
    out.Window = w;
  }
  out.Maximise = Registry::GetDWORDDefault(HKEY_CURRENT_USER, GeometryKey(), "window",
                                           now.Maximised ? 1 : 0) == 1;
  return out;
}

void SaveGeometryValues(const GeometrySaved& saved) {
  if (saved.Columns) {
    // Must keep the order of Columns, in which "l" comes second.
    const char* names[] = {"a", "l", "b", "c", "d", "e"};
    for (int i = 0; i < 6; ++i) write(names[i], (*saved.Columns)[i]);
  }
  write("f", saved.SplitterVLeft);
  write("g", saved.SplitterHTop);
  write("window", saved.Maximised ? 1 : 0);
  if (saved.Normal) {
    write("h", saved.Window.Left);
    write("i", saved.Window.Top);
    write("j", saved.Window.Width);
    write("k", saved.Window.Height);
  }
  write("layout", saved.Layout);
}

}  // namespace shell
