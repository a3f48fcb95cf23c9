/*
 * Guards each put so the range stays valid, and turns the value into stroke positions.
 */
#include "controls/progress_bar_model.h"

namespace controls {

// Order matters when the range moves: from 0..100 to 200..300, put Max, then Value, then Min.
void ProgressBarModel::PutMin(std::int32_t value) {
  if (value < max_ && value <= value_) min_ = value;
}

void ProgressBarModel::PutValue(std::int32_t value) {
  if (value >= min_ && value <= max_) value_ = value;
}

void ProgressBarModel::PutMax(std::int32_t value) {
  if (value > min_ && value >= value_) max_ = value;
}

void ProgressBarModel::PutStepWidth(std::int32_t value) {
  if (value > 0) stepWidth_ = value;
}

void ProgressBarModel::PutStepSpacing(std::int32_t value) {
  if (value > 0) stepSpacing_ = value;
}

std::vector<int> ProgressBarModel::StrokePositions(int left, int width) const {
  std::vector<int> strokes;
  const int innerLeft = left + 1;
  const int innerWidth = width - 2;
  if (innerWidth <= 0) return strokes;
  // Division before multiplication, in double precision, as the bar has
  // always drawn it; Max - Min is never 0.
  const double range = static_cast<double>(max_) - static_cast<double>(min_);
  // With left 0, width 102 and 50 of 0..100, end is 51, giving strokes at 1, 4, up to 49.
  const double end = innerLeft + (innerWidth / range) * (static_cast<double>(value_) - min_);
  // 64 bits keep the sum from overflowing; it is at least 2.
  const std::int64_t step = static_cast<std::int64_t>(stepWidth_) + stepSpacing_;
  for (std::int64_t x = innerLeft; static_cast<double>(x) < end; x += step) {
    strokes.push_back(static_cast<int>(x));
  }
  return strokes;
}

}  // namespace controls
