/*
 * Lays child widgets side by side in one row, each after a grip gap, from a vector of bands
 * addressed from 1. Adding, removing, showing or hiding a band places the row again at once.
 * Setting a width only stores it, so a caller sets its widths first and then calls Refresh. Band
 * numbers go through at(), which throws before anything is changed.
 */
#include "shell/bars/cool_bar.h"

#include <cmath>

#include "platform/ui/twips.h"
#include "shell/bars/toolbar.h"

namespace shell {

CoolBar::CoolBar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("CoolBar"));
  height_ = static_cast<int>(std::lround(ui::twipsToPixelsY(kMinHeightTwips)));
  resize(width(), height_);
}

CoolBar::Band& CoolBar::at(int band) {
  if (band < 1 || band > BandCount()) throw IndexOutOfBounds();
  return bands_[band - 1];
}

const CoolBar::Band& CoolBar::at(int band) const {
  if (band < 1 || band > BandCount()) throw IndexOutOfBounds();
  return bands_[band - 1];
}

void CoolBar::AddBand(QWidget* child, double widthTwips, double minWidthTwips) {
  child->setParent(this);
  child->show();
  bands_.push_back({child, true, widthTwips, minWidthTwips});
  Refresh();
}

QWidget* CoolBar::Child(int band) const { return at(band).child; }
bool CoolBar::BandVisible(int band) const { return at(band).visible; }
void CoolBar::SetBandVisible(int band, bool visible) {
  at(band).visible = visible;
  Refresh();
}
double CoolBar::BandWidth(int band) const { return at(band).width; }
void CoolBar::SetBandWidth(int band, double twips) { at(band).width = twips; }
double CoolBar::BandMinWidth(int band) const { return at(band).minWidth; }
void CoolBar::SetBandMinWidth(int band, double twips) { at(band).minWidth = twips; }

void CoolBar::RemoveBand(int band) {
  Band& b = at(band);
  // Refresh no longer reaches the child after the erase, so it is hidden here. It stays a Qt child
  // of the bar and is not deleted.
  b.child->hide();
  bands_.erase(bands_.begin() + (band - 1));
  Refresh();
}

void CoolBar::Refresh() {
  int x = 0;
  int tallest = static_cast<int>(std::lround(ui::twipsToPixelsY(kMinHeightTwips)));
  for (const Band& b : bands_) {
    b.child->setVisible(b.visible);
    if (!b.visible) continue;
    // The larger width wins: 375 against a minimum of 45 gives 375 twips, or 25 pixels at 15 twips
    // a pixel, so the next band starts 31 pixels further on.
    const int w = static_cast<int>(std::lround(ui::twipsToPixelsX(std::max(b.width, b.minWidth))));
    b.child->move(x + kBandGripPixels, (tallest - b.child->height()) / 2);
    x += kBandGripPixels + w;
  }
  if (tallest != height_) {
    height_ = tallest;
    resize(width(), height_);
    emit HeightChanged(HeightTwips());
  }
  update();
}

double CoolBar::HeightTwips() const { return ui::pixelsToTwipsY(height_); }

}  // namespace shell
