#pragma once
// Placing and sizing top-level windows by their outer frame, in twips where
// the forms were designed in twips. The frame is the window manager's and is
// known only once a window is shown; before that it counts as nothing.

class QWidget;

namespace ui {

// Outer width and height in twips.
void SetOuterSizeTwips(QWidget* window, double widthTwips, double heightTwips);
// Outer left and top in twips (screen coordinates).
void MoveOuterTwips(QWidget* window, double leftTwips, double topTwips);
// Centres `window` over `owner` (or over the screen without an owner).
void CentreOver(QWidget* window, const QWidget* owner);

// Keeps `window` above `owner` for the window manager without making it a
// child widget: the owner's disabled state does not reach it. Nothing
// without an owner.
void SetOwner(QWidget* window, const QWidget* owner);

// A control's place inside its parent, in twips.
void PlaceTwips(QWidget* control, double left, double top, double width, double height);
double LeftTwips(const QWidget* control);
double TopTwips(const QWidget* control);

}  // namespace ui
