/*
 * Converts between pixels and twips through one ratio, 1440 divided by the primary screen's
 * logical dpi. The screen is asked again on each call, so nothing is cached.
 */
#include "platform/ui/twips.h"

#include <QGuiApplication>
#include <QScreen>

namespace ui {

namespace {

constexpr double kFallbackDpi = 96.0;

QScreen* primaryScreen() {
  // Without a GUI application object the cast gives null, and callers fall back to 96 dpi.
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr
             ? QGuiApplication::primaryScreen()
             : nullptr;
}

}  // namespace

double twipsPerPixel(double dotsPerInch) {
  // Zero or negative dpi gives 1440 / 96 = 15, avoiding a division by zero.
  return dotsPerInch > 0 ? kTwipsPerInch / dotsPerInch : kTwipsPerInch / kFallbackDpi;
}

double screenDpiX() {
  QScreen* screen = primaryScreen();
  return screen != nullptr ? screen->logicalDotsPerInchX() : kFallbackDpi;
}

double screenDpiY() {
  QScreen* screen = primaryScreen();
  return screen != nullptr ? screen->logicalDotsPerInchY() : kFallbackDpi;
}

double twipsPerPixelX() { return twipsPerPixel(screenDpiX()); }
double twipsPerPixelY() { return twipsPerPixel(screenDpiY()); }

double pixelsToTwipsX(double pixels) { return pixels * twipsPerPixelX(); }
double pixelsToTwipsY(double pixels) { return pixels * twipsPerPixelY(); }
double twipsToPixelsX(double twips) { return twips / twipsPerPixelX(); }
double twipsToPixelsY(double twips) { return twips / twipsPerPixelY(); }

}  // namespace ui
