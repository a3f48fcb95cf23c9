#pragma once
// The debug window's remembered place, kept in pixels under the settings
// subkey "Debug" (Width, Height, Left, Top, TopMost). The size is cut to the
// screen and a bottom edge below the screen moves the top up; the left edge
// is taken as stored.

#include <QRect>
#include <QSize>

namespace DebugGeometry {

struct Fitted {
  QRect rect;                 // outer place and size, pixels
  bool topCorrected = false;  // the top was moved up; store it again
};

// `stored` as read from the settings, fitted to a screen of `screen` pixels.
Fitted Fit(const QRect& stored, const QSize& screen);

// Reads the four values, writing `current` for each one missing, and fits
// them; a corrected top is written back.
Fitted Load(const QRect& current, const QSize& screen);
// Writes the four values.
void Save(const QRect& outer);
// TopMost: read with default 0 (written when missing); written only by the
// "Stay on top" command.
bool LoadTopMost();
void SaveTopMost(bool topMost);

}  // namespace DebugGeometry
