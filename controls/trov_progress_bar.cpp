#include "controls/trov_progress_bar.h"

#include <QPainter>
#include <QPen>

namespace controls {

TrovProgressBar::TrovProgressBar(QWidget* parent) : QWidget(parent) {
  setObjectName("TrovProgressBar");
  setAttribute(Qt::WA_NoSystemBackground);
  setAutoFillBackground(false);
  setFocusPolicy(Qt::NoFocus);
}

void TrovProgressBar::SetMin(std::int32_t value) {
  model_.PutMin(value);
  update();
}
void TrovProgressBar::SetValue(std::int32_t value) {
  model_.PutValue(value);
  update();
}
void TrovProgressBar::SetMax(std::int32_t value) {
  model_.PutMax(value);
  update();
}
void TrovProgressBar::SetColor(std::uint32_t value) {
  model_.PutColor(value);
  update();
}
void TrovProgressBar::SetStepWidth(std::int32_t value) {
  model_.PutStepWidth(value);
  update();
}
void TrovProgressBar::SetStepSpacing(std::int32_t value) {
  model_.PutStepSpacing(value);
  update();
}

void TrovProgressBar::paintEvent(QPaintEvent*) {
  const std::uint32_t bgr = model_.Color();
  const QColor color(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
  QPainter painter(this);
  const int top = 1;
  const int bottom = height() - 1;  // the end point of a stroke is not drawn
  if (bottom <= top) return;
  // A stroke StepWidth pixels wide starts at its x, as a pen of that width
  // centred on x would cover x - w/2 .. x + w/2; filling keeps whole pixels.
  const int w = model_.StepWidth();
  for (int x : model_.StrokePositions(0, width())) {
    painter.fillRect(QRect(x - w / 2, top, w, bottom - top), color);
  }
}

}  // namespace controls
