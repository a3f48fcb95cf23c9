#pragma once
// The system's window-text and grey-text colours. A widget's palette()
// answers plain role look-ups in the colour group of the widget's state at
// that moment, so a list filled while its window is disabled (a search
// runs with the main window disabled) or inactive would take that state's
// grey for good; these read the state-independent system colours instead.

#include <QColor>
#include <QPalette>

namespace ui {

inline QColor windowTextColour(const QPalette& palette) {
  return palette.color(QPalette::Active, QPalette::Text);
}

inline QColor greyTextColour(const QPalette& palette) {
  return palette.color(QPalette::Disabled, QPalette::Text);
}

}  // namespace ui
