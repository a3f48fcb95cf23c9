#pragma once
// The stepped progress bar's state and geometry, without a widget: the put
// rules keep Min < Max and Min <= Value <= Max at all times, and the strokes
// run from the inner left edge as far as the bar's fraction of the width.

#include <cstdint>
#include <vector>

namespace controls {

class ProgressBarModel {
 public:
  std::int32_t Min() const { return min_; }
  std::int32_t Value() const { return value_; }
  std::int32_t Max() const { return max_; }
  // An OLE colour: 0x00BBGGRR.
  std::uint32_t Color() const { return color_; }
  std::int32_t StepWidth() const { return stepWidth_; }
  std::int32_t StepSpacing() const { return stepSpacing_; }

  // Each put takes its value only where the rule allows and drops it
  // silently otherwise; the caller redraws either way.
  void PutMin(std::int32_t value);
  void PutValue(std::int32_t value);
  void PutMax(std::int32_t value);
  void PutColor(std::uint32_t value) { color_ = value; }
  void PutStepWidth(std::int32_t value);
  void PutStepSpacing(std::int32_t value);

  // The x positions of the strokes for a bounding box `width` pixels wide
  // starting at `left`: from left + 1 while below the end of the filled part.
  std::vector<int> StrokePositions(int left, int width) const;

 private:
  std::int32_t min_ = 0;
  std::int32_t value_ = 100;
  std::int32_t max_ = 100;
  std::uint32_t color_ = 0;
  std::int32_t stepWidth_ = 1;
  std::int32_t stepSpacing_ = 2;
};

}  // namespace controls
