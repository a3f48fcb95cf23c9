/*
 * Checks the progress bar at two levels: the model's numbers alone, then the widget that paints
 * from them. The model tests send puts to a fresh model and read back its properties or stroke
 * positions. The widget tests render the bar into an image to read single pixels, or count paint
 * events after each put. Both widget tests need a live QApplication before they construct a
 * QWidget.
 */
#include "controls/progress_bar_model.h"
#include "controls/trov_progress_bar.h"

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <functional>

namespace {

using controls::ProgressBarModel;

// Each put is taken only where the invariant Min < Max, Min <= Value <= Max
// (and steps of at least 1) survives it.
TEST(ProgressBarModel, PutsKeepTheInvariant) {
  struct Case {
    const char* what;
    std::function<void(ProgressBarModel&)> put;
    // The values expected after put has run on a default model, so a refused put shows as the old
    // number still in place.
    std::int32_t min, value, max, stepWidth, stepSpacing;
  };
  const Case cases[] = {
      {"defaults", [](ProgressBarModel&) {}, 0, 100, 100, 1, 2},
      {"value inside", [](ProgressBarModel& m) { m.PutValue(40); }, 0, 40, 100, 1, 2},
      {"value above max", [](ProgressBarModel& m) { m.PutValue(101); }, 0, 100, 100, 1, 2},
      {"value below min", [](ProgressBarModel& m) { m.PutValue(-1); }, 0, 100, 100, 1, 2},
      {"max below value", [](ProgressBarModel& m) { m.PutMax(99); }, 0, 100, 100, 1, 2},
      {"value then max lowered",
       [](ProgressBarModel& m) {
         // Value has to come down first: with the default Value of 100, a Max of 20 would be
         // refused.
         m.PutValue(10);
         m.PutMax(20);
       },
       0, 10, 20, 1, 2},
      {"min equal to max",
       [](ProgressBarModel& m) {
         // With Value at 100, a Min of 100 still satisfies Min <= Value, so only the strict Min <
         // Max can refuse it.
         m.PutValue(100);
         m.PutMin(100);
       },
       0, 100, 100, 1, 2},
      {"min above value",
       [](ProgressBarModel& m) {
         m.PutValue(5);
         m.PutMin(6);
       },
       0, 5, 100, 1, 2},
      {"min negative", [](ProgressBarModel& m) { m.PutMin(-2147483647 - 1); }, -2147483647 - 1, 100,
       100, 1, 2},
      {"steps zero and negative",
       [](ProgressBarModel& m) {
         m.PutStepWidth(0);
         m.PutStepSpacing(-3);
       },
       0, 100, 100, 1, 2},
      {"steps taken",
       [](ProgressBarModel& m) {
         m.PutStepWidth(2);
         m.PutStepSpacing(2);
       },
       0, 100, 100, 2, 2},
      // The start-up window: Value 0, then Max 180.
      {"splash start",
       [](ProgressBarModel& m) {
         m.PutValue(0);
         m.PutMax(180);
       },
       0, 0, 180, 1, 2},
      // A saved Value above the Max in force is dropped when Max comes later.
      {"saved list order",
       [](ProgressBarModel& m) {
         m.PutMin(0);
         m.PutValue(150);
         m.PutMax(180);
       },
       0, 100, 180, 1, 2},
  };
  for (const Case& c : cases) {
    ProgressBarModel model;
    c.put(model);
    EXPECT_EQ(model.Min(), c.min) << c.what;
    EXPECT_EQ(model.Value(), c.value) << c.what;
    EXPECT_EQ(model.Max(), c.max) << c.what;
    EXPECT_EQ(model.StepWidth(), c.stepWidth) << c.what;
    EXPECT_EQ(model.StepSpacing(), c.stepSpacing) << c.what;
  }
}

TEST(ProgressBarModel, StrokesRunToTheFilledFraction) {
  // 252 px wide, 0..180 at 90, steps 2 + 2: inner left 1, end 126.0.
  ProgressBarModel half;
  half.PutValue(0);
  half.PutMax(180);
  half.PutValue(90);
  half.PutStepWidth(2);
  half.PutStepSpacing(2);
  const auto strokes = half.StrokePositions(0, 252);
  // Half of the 250 inner pixels is 125, so the end is 1 + 125 = 126. Strokes start every 4
  // pixels, and the 32nd is at 1 + 31 * 4 = 125; the next, 129, is past the end. ASSERT leaves the
  // test on a wrong count, so front() and back() never run on an empty list.
  ASSERT_EQ(strokes.size(), 32u);
  EXPECT_EQ(strokes.front(), 1);
  EXPECT_EQ(strokes.back(), 125);

  // A stroke exactly at the end is not drawn: W 250, 0..125 full, steps 3 + 2.
  ProgressBarModel full;
  // Max goes up before Value, since 125 would be dropped against the default Max of 100.
  full.PutMax(125);
  full.PutValue(125);
  full.PutStepWidth(3);
  full.PutStepSpacing(2);
  const auto all = full.StrokePositions(0, 252);
  ASSERT_EQ(all.size(), 50u);
  EXPECT_EQ(all.back(), 1 + 245);

  ProgressBarModel empty;
  empty.PutValue(0);
  EXPECT_TRUE(empty.StrokePositions(0, 252).empty());  // Value = Min
  EXPECT_TRUE(ProgressBarModel().StrokePositions(0, 2).empty());  // no inner width
  EXPECT_TRUE(ProgressBarModel().StrokePositions(0, -5).empty());
}

class PaintCounter : public QObject {
 public:
  int paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    // Returning false lets the event go on to the widget, so counting doesn't stop the painting.
    return false;
  }
};

TEST(TrovProgressBar, DrawsStrokesInItsColourOverTheContainer) {
  QWidget container;
  container.resize(300, 40);
  controls::TrovProgressBar bar(&container);
  bar.setGeometry(10, 10, 252, 9);
  bar.SetValue(0);
  bar.SetMax(180);
  bar.SetValue(90);
  bar.SetColor(192);  // red 192 as an OLE colour
  bar.SetStepWidth(1);
  bar.SetStepSpacing(3);

  QImage image(252, 9, QImage::Format_ARGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    // DrawChildren without DrawWindowBackground leaves the white fill in place wherever the bar
    // paints nothing.
    bar.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
  }
  const QRgb red = qRgb(192, 0, 0);
  // Strokes stand at x = 1, 5, ... 125 and cover rows 1 to 7 of the 9, so rows 0 and 8 stay white.
  EXPECT_EQ(image.pixel(1, 4), red);
  EXPECT_EQ(image.pixel(5, 1), red);
  EXPECT_EQ(image.pixel(125, 7), red);
  EXPECT_EQ(image.pixel(3, 4), qRgb(255, 255, 255));     // spacing shows the container
  EXPECT_EQ(image.pixel(129, 4), qRgb(255, 255, 255));   // beyond the end
  EXPECT_EQ(image.pixel(1, 0), qRgb(255, 255, 255));     // no border
  EXPECT_EQ(image.pixel(1, 8), qRgb(255, 255, 255));
}

TEST(TrovProgressBar, EveryPutRedrawsEvenWhenDropped) {
  controls::TrovProgressBar bar;
  bar.resize(100, 10);
  // Qt ignores update() on a hidden widget, so the bar must be visible for a put to cause a paint.
  bar.show();
  // Handles the events that showing the bar has queued before the counter is installed, so they
  // aren't credited to the first put.
  QApplication::processEvents();
  PaintCounter counter;
  bar.installEventFilter(&counter);
  const std::function<void()> puts[] = {
      [&] { bar.SetValue(500); },   // dropped
      [&] { bar.SetMax(-1); },      // dropped
      [&] { bar.SetStepWidth(0); }, // dropped
      [&] { bar.SetValue(50); },
      [&] { bar.SetColor(0); },
  };
  for (const auto& put : puts) {
    const int before = counter.paints;
    put();
    // update() only schedules a paint. Running the event loop after each put delivers it and keeps
    // Qt from merging several puts into one paint.
    QApplication::processEvents();
    EXPECT_GT(counter.paints, before);
  }
  EXPECT_EQ(bar.Value(), 50);
  EXPECT_EQ(bar.Max(), 100);
}

}  // namespace
