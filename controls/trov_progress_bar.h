#pragma once
// TrovProgressBar: a row of evenly spaced vertical strokes showing progress.
// It paints no background and no border, so its container shows through;
// it takes no input and raises no events.

#include "controls/progress_bar_model.h"

#include <QWidget>

namespace controls {

class TrovProgressBar : public QWidget {
  Q_OBJECT
 public:
  explicit TrovProgressBar(QWidget* parent = nullptr);

  std::int32_t Min() const { return model_.Min(); }
  std::int32_t Value() const { return model_.Value(); }
  std::int32_t Max() const { return model_.Max(); }
  std::uint32_t Color() const { return model_.Color(); }
  std::int32_t StepWidth() const { return model_.StepWidth(); }
  std::int32_t StepSpacing() const { return model_.StepSpacing(); }

  // Every put redraws, whether or not the value was taken.
  void SetMin(std::int32_t value);
  void SetValue(std::int32_t value);
  void SetMax(std::int32_t value);
  void SetColor(std::uint32_t value);
  void SetStepWidth(std::int32_t value);
  void SetStepSpacing(std::int32_t value);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ProgressBarModel model_;
};

}  // namespace controls
