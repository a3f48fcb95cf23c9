#pragma once
// OLE colours as the controls store them: 0x00BBGGRR for a plain colour
// (palette forms 0x01 and 0x02 in the high byte read the same way, as there
// is no palette), or 0x80000000 | index for a system colour, taken from the
// widget palette's role that stands for it.

#include <QColor>
#include <QPalette>
#include <cstdint>

namespace controls {

// A system-colour index without a role, or any other high byte, gives
// black: a fixed colour rather than an undefined one.
QColor TranslateColor(std::uint32_t oleColor, const QPalette& palette);

}  // namespace controls
