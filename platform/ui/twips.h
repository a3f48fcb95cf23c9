#pragma once
// Twips: 1440 to the inch at the screen's logical resolution. Positions and
// sizes the forms exchange in twips convert here, one way only for the whole
// program.

namespace ui {

inline constexpr double kTwipsPerInch = 1440.0;

// Twips per pixel at a given resolution in dots per inch (15 at 96 dpi).
double twipsPerPixel(double dotsPerInch);

// The primary screen's logical resolution, horizontally and vertically; 96
// when there is no screen (no application object yet).
double screenDpiX();
double screenDpiY();

// Twips per pixel of the primary screen in each direction.
double twipsPerPixelX();
double twipsPerPixelY();

// Pixels <-> twips on the primary screen. The results are not rounded.
double pixelsToTwipsX(double pixels);
double pixelsToTwipsY(double pixels);
double twipsToPixelsX(double twips);
double twipsToPixelsY(double twips);

}  // namespace ui
