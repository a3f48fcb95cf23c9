#pragma once
// Room for the texts of forms placed by their designed sizes. The designed
// sizes were made for a narrower system font than ours; a control whose text
// needs more room grows, pushes the controls beside and below it along, and
// its parents and its window grow with it, so the arrangement stays and no
// text is cut.

#include <QSize>

class QWidget;

namespace ui {

// How many pixels `control` lacks in width and height for its text (label,
// button, check box, option button, group box title, tab strip); zero in
// both when it fits or the control has no text of these kinds.
QSize TextShortfall(const QWidget* control);

// Grows every control of `window` whose text does not fit, as above. A
// control managed by a layout is left to its layout. Never shrinks anything.
void FitTexts(QWidget* window);

// A window flagged with a fixed border (Qt::MSWindowsFixedSizeDialogHint)
// keeps the size it is shown with, so no window manager offers to resize or
// maximise it, nor draws a sizing handle along its bottom.
void KeepFixedBorder(QWidget* window);

// From now on every top-level window of the program is fitted when it is
// shown (and a fixed border kept), except main windows (which lay out their own panes) and windows
// that opt out with the dynamic property "noTextFit". Call once, after the
// application object exists.
void InstallTextFitting();

}  // namespace ui
