#pragma once
// For tests: fills in the next folder-name dialog a test provokes, as a user
// would, while it is up in its own modal loop.

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "folders/dlg_new_folder.h"

namespace folderstest {

class NewFolderAnswer {
 public:
  // act gets the dialog once it is shown; it must close it.
  explicit NewFolderAnswer(std::function<void(dlgNewFolder*)> act) : act_(std::move(act)) {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* dlg = qobject_cast<dlgNewFolder*>(QApplication::activeModalWidget());
      if (!dlg || !dlg->isVisible() || ++rounds_ > 500) {
        if (rounds_ > 500) timer_.stop();
        return;
      }
      timer_.stop();
      seen_ = true;
      act_(dlg);
    });
    timer_.start();
  }
  bool seen() const { return seen_; }

  // Types name and notes and confirms with Enter in the name box.
  static std::function<void(dlgNewFolder*)> Type(const QString& name, const QString& notes = {}) {
    return [name, notes](dlgNewFolder* dlg) {
      QWidget* box = dlg->ActiveCombo()->lineEdit() ? static_cast<QWidget*>(dlg->ActiveCombo()->lineEdit())
                                                    : dlg->ActiveCombo();
      if (!notes.isEmpty()) dlg->txtNotes()->setPlainText(notes);
      QTest::keyClicks(box, name);
      QTest::keyClick(box, Qt::Key_Return);
    };
  }

 private:
  std::function<void(dlgNewFolder*)> act_;
  QTimer timer_;
  int rounds_ = 0;
  bool seen_ = false;
};

}  // namespace folderstest
