#pragma once
// Answers the print dialogs a test provokes: each modal QPrintDialog that
// comes up is counted, handed to `prepare` and then accepted or rejected.

#include <QApplication>
#include <QPointer>
#include <QPrintDialog>
#include <QTimer>
#include <functional>

namespace printtest {

class PrintDialogAnswerer {
 public:
  explicit PrintDialogAnswerer(bool accept, std::function<void(QPrintDialog&)> prepare = {})
      : accept_(accept), prepare_(std::move(prepare)) {
    timer_.setInterval(20);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr || dialog == last_) return;
      last_ = dialog;
      ++count_;
      title_ = dialog->windowTitle();
      if (prepare_) prepare_(*dialog);
      if (accept_)
        dialog->accept();
      else
        dialog->reject();
    });
    timer_.start();
  }
  int count() const { return count_; }
  QString title() const { return title_; }

 private:
  bool accept_;
  std::function<void(QPrintDialog&)> prepare_;
  QTimer timer_;
  // Cleared when the dialog goes: the next may reuse its address.
  QPointer<QPrintDialog> last_;
  int count_ = 0;
  QString title_;
};

}  // namespace printtest
