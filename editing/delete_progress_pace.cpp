/*
 * Replaces the bar and caption callbacks with closures over one shared state: the caption closure
 * only stores its text, and the bar closure delivers it.
 */
#include "editing/delete_progress_pace.h"

#include <QElapsedTimer>
#include <memory>
#include <optional>
#include <utility>

namespace editing {

DeleteHooks PacedProgress(DeleteHooks hooks, int milliseconds) {
  struct Pace {
    std::function<void(qint32, qint32)> setProgress;
    std::function<void(const QString&)> setCaption;
    std::optional<QString> caption;  // waiting for the next bar move shown
    QElapsedTimer shown;
  };
  // Shared, because copying a std::function copies its closure: all copies must see the same timer
  // and waiting caption.
  auto pace = std::make_shared<Pace>();
  pace->setProgress = std::move(hooks.setProgress);
  pace->setCaption = std::move(hooks.setCaption);
  if (pace->setCaption && pace->setProgress) {
    hooks.setCaption = [pace](const QString& caption) { pace->caption = caption; };
  }
  hooks.setProgress = [pace, milliseconds](qint32 value, qint32 max) {
    // The timer is invalid until the first move. With 100 ms, moves at 0, 60 and 100 pass the
    // first and last.
    if (pace->shown.isValid() && pace->shown.elapsed() < milliseconds) return;
    // Restarted before the callbacks, so the time they take counts towards the interval.
    pace->shown.start();
    // The slot is emptied before the call, so a caption is shown once; a newer one overwrites one
    // still waiting.
    if (pace->caption && pace->setCaption) pace->setCaption(*std::exchange(pace->caption, std::nullopt));
    if (pace->setProgress) pace->setProgress(value, max);
  };
  return hooks;
}

}  // namespace editing
