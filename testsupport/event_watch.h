#pragma once
// For tests: calls `seen` each time an event of one type reaches an object,
// before the object's own handling of it, for as long as the watch lives.

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <functional>

namespace testsupport {

class EventWatch : public QObject {
 public:
  EventWatch(QObject* watched, QEvent::Type type, std::function<void()> seen)
      : watched_(watched), type_(type), seen_(std::move(seen)) {
    watched_->installEventFilter(this);
  }
  ~EventWatch() override {
    if (watched_) watched_->removeEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == watched_ && event->type() == type_) seen_();
    return false;
  }

 private:
  QPointer<QObject> watched_;
  QEvent::Type type_;
  std::function<void()> seen_;
};

}  // namespace testsupport
