/*
 * Restores and stores a window's rectangle and topmost flag through the Registry helpers, under
 * HKEY_CURRENT_USER. Load reads four numbers and hands them to Fit, which does the arithmetic
 * without touching the settings, then writes back a moved top. Save stores the rectangle as given,
 * so any fitting waits for the next Load.
 */
#include "foundations/debug_geometry.h"

#include <algorithm>
#include <cstdint>

#include "foundations/registry.h"

namespace DebugGeometry {
namespace {
QString debugKey() {
  return QString::fromLatin1(Registry::kSettingsKey) + QStringLiteral("\\Debug");
}
}  // namespace

Fitted Fit(const QRect& stored, const QSize& screen) {
  Fitted f;
  // A size of nothing or less cannot be shown; one pixel is the least.
  const int width = std::clamp(stored.width(), 1, std::max(screen.width(), 1));
  const int height = std::clamp(stored.height(), 1, std::max(screen.height(), 1));
  int top = stored.y();
  // The sum is taken in 64 bits because a stored top near the int limit would overflow. With a
  // screen 1080 high, top 900 and height 300 give 1200, so the top becomes 780. A negative top
  // passes unchanged.
  if (std::int64_t(height) + top > screen.height()) {
    top = screen.height() - height;
    f.topCorrected = true;
  }
  f.rect = QRect(stored.x(), top, width, height);
  return f;
}

Fitted Load(const QRect& current, const QSize& screen) {
  const QString key = debugKey();
  const int width =
      Registry::GetDWORDDefault(HKEY_CURRENT_USER, key, QStringLiteral("Width"), current.width());
  const int height =
      Registry::GetDWORDDefault(HKEY_CURRENT_USER, key, QStringLiteral("Height"), current.height());
  const int left =
      Registry::GetDWORDDefault(HKEY_CURRENT_USER, key, QStringLiteral("Left"), current.x());
  const int top =
      Registry::GetDWORDDefault(HKEY_CURRENT_USER, key, QStringLiteral("Top"), current.y());
  QRect stored;
  stored.setRect(left, top, width, height);
  const Fitted f = Fit(stored, screen);
  // Only the top is written back; a width or height cut by Fit keeps its old stored value.
  if (f.topCorrected) Registry::SetDWORD(HKEY_CURRENT_USER, key, QStringLiteral("Top"), f.rect.y());
  return f;
}

void Save(const QRect& outer) {
  const QString key = debugKey();
  Registry::SetDWORD(HKEY_CURRENT_USER, key, QStringLiteral("Width"), outer.width());
  Registry::SetDWORD(HKEY_CURRENT_USER, key, QStringLiteral("Height"), outer.height());
  Registry::SetDWORD(HKEY_CURRENT_USER, key, QStringLiteral("Left"), outer.x());
  Registry::SetDWORD(HKEY_CURRENT_USER, key, QStringLiteral("Top"), outer.y());
}

bool LoadTopMost() {
  return Registry::GetDWORDDefault(HKEY_CURRENT_USER, debugKey(), QStringLiteral("TopMost"), 0) !=
         0;
}

void SaveTopMost(bool topMost) {
  Registry::SetDWORD(HKEY_CURRENT_USER, debugKey(), QStringLiteral("TopMost"), topMost ? 1 : 0);
}

}  // namespace DebugGeometry
