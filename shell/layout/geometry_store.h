#pragma once
// The saved geometry of the main window: settings subkey "Geometry". Every
// value is a whole number of twips (or a flag), read with its default
// written back when it is missing.

#include <QString>
#include <array>
#include <optional>

#include "shell/layout/pane_arrangement.h"

namespace shell {

// The key path of the values below HKEY_CURRENT_USER.
QString GeometryKey();

// What LoadGeometry starts from, in twips: the places as they are at that
// moment and the screen.
struct GeometryNow {
  double ClientWidth = 0;
  PaneRects Panes;
  TwipRect Window;  // outer place and size in screen coordinates
  bool Maximised = false;
  bool Normal = true;  // neither minimised nor maximised
  double ScreenWidth = 0;
  double ScreenHeight = 0;
  double MinWidth = 0;  // minimum outer size, twips
  double MinHeight = 0;
};

struct GeometryLoaded {
  double SplitterVLeft = 0;
  double SplitterHTop = 0;
  // Set only when the window is in the normal state.
  std::optional<TwipRect> Window;
  bool Maximise = false;
};

// The values of frmMain.LoadGeometry: the splitters first, kept 375 twips
// inside the client area as it is now; the window place only in the normal
// state, kept on the screen; "window" 1 maximises. A stored width or height
// of 0 or less gives the minimum size.
GeometryLoaded LoadGeometryValues(const GeometryNow& now);

struct GeometrySaved {
  // Column widths a, l, b of lvFolders and c, d, e of lvSearchResults; not
  // written when the lists do not exist.
  std::optional<std::array<double, 6>> Columns;
  double SplitterVLeft = 0;
  double SplitterHTop = 0;
  bool Maximised = false;
  bool Normal = true;
  TwipRect Window;  // outer place and size
  // 1 tree, 2 document list, 4 band bar, 8 miEdit, 16 search list visible.
  int Layout = 0;
};

// frmMain.SaveGeometry: h to k only in the normal state, so a maximised or
// minimised window keeps the last normal place.
void SaveGeometryValues(const GeometrySaved& saved);

}  // namespace shell
