#include "controls/ole_color.h"

#include <array>
#include <optional>

namespace controls {
namespace {

struct SystemColour {
  QPalette::ColorGroup group;
  QPalette::ColorRole role;
};

// The system colour indexes 0..30 and the palette role closest to each.
const std::array<std::optional<SystemColour>, 31> kSystemColours = {{
    SystemColour{QPalette::Active, QPalette::Button},           // 0 scroll bar
    SystemColour{QPalette::Active, QPalette::Dark},             // 1 desktop
    SystemColour{QPalette::Active, QPalette::Highlight},        // 2 active caption
    SystemColour{QPalette::Inactive, QPalette::Mid},            // 3 inactive caption
    SystemColour{QPalette::Active, QPalette::Window},           // 4 menu
    SystemColour{QPalette::Active, QPalette::Base},             // 5 window
    SystemColour{QPalette::Active, QPalette::Shadow},           // 6 window frame
    SystemColour{QPalette::Active, QPalette::WindowText},       // 7 menu text
    SystemColour{QPalette::Active, QPalette::Text},             // 8 window text
    SystemColour{QPalette::Active, QPalette::HighlightedText},  // 9 caption text
    SystemColour{QPalette::Active, QPalette::Button},           // 10 active border
    SystemColour{QPalette::Inactive, QPalette::Button},         // 11 inactive border
    SystemColour{QPalette::Active, QPalette::Mid},              // 12 application workspace
    SystemColour{QPalette::Active, QPalette::Highlight},        // 13 highlight
    SystemColour{QPalette::Active, QPalette::HighlightedText},  // 14 highlighted text
    SystemColour{QPalette::Active, QPalette::Button},           // 15 button face
    SystemColour{QPalette::Active, QPalette::Dark},             // 16 button shadow
    SystemColour{QPalette::Disabled, QPalette::Text},           // 17 grey text
    SystemColour{QPalette::Active, QPalette::ButtonText},       // 18 button text
    SystemColour{QPalette::Inactive, QPalette::WindowText},     // 19 inactive caption text
    SystemColour{QPalette::Active, QPalette::Light},            // 20 button highlight
    SystemColour{QPalette::Active, QPalette::Shadow},           // 21 3-D dark shadow
    SystemColour{QPalette::Active, QPalette::Midlight},         // 22 3-D light
    SystemColour{QPalette::Active, QPalette::ToolTipText},      // 23 info text
    SystemColour{QPalette::Active, QPalette::ToolTipBase},      // 24 info background
    std::nullopt,                                               // 25 unused
    SystemColour{QPalette::Active, QPalette::Link},             // 26 hot light
    SystemColour{QPalette::Active, QPalette::Highlight},        // 27 gradient active caption
    SystemColour{QPalette::Inactive, QPalette::Mid},            // 28 gradient inactive caption
    SystemColour{QPalette::Active, QPalette::Highlight},        // 29 menu highlight
    SystemColour{QPalette::Active, QPalette::Window},           // 30 menu bar
}};

}  // namespace

QColor TranslateColor(std::uint32_t ole, const QPalette& palette) {
  const std::uint32_t high = ole >> 24;
  if (high == 0x80) {
    const std::uint32_t index = ole & 0x00FFFFFF;
    if (index >= kSystemColours.size() || !kSystemColours[index]) return Qt::black;
    return palette.color(kSystemColours[index]->group, kSystemColours[index]->role);
  }
  if (high > 0x02) return Qt::black;
  return QColor(int(ole & 0xFF), int((ole >> 8) & 0xFF), int((ole >> 16) & 0xFF));
}

}  // namespace controls
