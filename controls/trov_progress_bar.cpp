#include "controls/trov_progress_bar.h"

#include <QPainter>

#include "controls/ole_color.h"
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
  const QColor color = TranslateColor(model_.Color(), palette());
  QPainter painter(this);
  const int top = 1;
  const int bottom = height() - 1;  // the end point of a stroke is not drawn
  if (bottom <= top) return;
  // A stroke StepWidth pixels wide covers the columns x .. x + w - 1, so
  // every stroke keeps its full width, the first one included.
  const int w = model_.StepWidth();
  for (int x : model_.StrokePositions(0, width())) {
    painter.fillRect(QRect(x, top, w, bottom - top), color);
  }
}

}  // namespace controls
