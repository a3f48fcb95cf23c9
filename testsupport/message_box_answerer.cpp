/*
 * Polls the application's top-level widgets from a timer, so that a box is found even while its
 * own modal loop blocks the test's code. A visible box not handled before is recorded, paired with
 * an answer by its position, and then clicked or closed. The timer needs a running event loop,
 * either the box's own or the one in waitForBoxes.
 */
#include "testsupport/message_box_answerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QPushButton>
#include <QWindow>

namespace testsupport {

MessageBoxAnswerer::MessageBoxAnswerer(QList<MessageBoxAnswer> answers, When when)
    : answers_(std::move(answers)), when_(when) {
  // Keeps the list non-empty, because answer() indexes up to size() - 1.
  if (answers_.isEmpty()) answers_.append(MessageBoxAnswer());
  connect(&timer_, &QTimer::timeout, this, &MessageBoxAnswerer::poll);
  timer_.start(5);
}

MessageBoxAnswerer::~MessageBoxAnswerer() { timer_.stop(); }

bool MessageBoxAnswerer::waitForBoxes(int count, int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  while (boxes_.size() < count && !deadline.hasExpired()) {
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return boxes_.size() >= count;
}

void MessageBoxAnswerer::poll() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* box = qobject_cast<QMessageBox*>(widget);
    if (!box || !box->isVisible()) continue;
    if (when_ == When::OnceShown && (!box->windowHandle() || !box->windowHandle()->isExposed()))
      continue;
    bool done = false;
    // A QPointer turns null when its box is destroyed, so a later box at the same address still
    // counts as new.
    for (const auto& seen : answered_) done = done || seen == box;
    if (!done) answer(box);
  }
}

void MessageBoxAnswerer::answer(QMessageBox* box) {
  MessageBoxRecord record;
  record.text = box->text();
  record.title = box->windowTitle();
  record.icon = box->icon();
  record.buttons = box->standardButtons();
  for (QAbstractButton* b : box->buttons()) record.buttonTexts.append(b->text());

  // With two answers, boxes 0 and 1 take answers 0 and 1, and box 2 takes min(2, 1) = 1 again.
  const MessageBoxAnswer& a = answers_[std::min<qsizetype>(boxes_.size(), answers_.size() - 1)];
  QAbstractButton* target = nullptr;
  if (a.button != QMessageBox::NoButton) target = box->button(a.button);
  if (!a.buttonText.isEmpty()) {
    for (QAbstractButton* b : box->buttons()) {
      if (b->text() == a.buttonText) target = b;
    }
  }
  if (!target && a.button == QMessageBox::NoButton && a.buttonText.isEmpty()) {
    target = box->escapeButton() ? box->escapeButton() : box->defaultButton();
    if (!target && !box->buttons().isEmpty()) target = box->buttons().first();
  }
  // Marked before the click, because a click handler may run an event loop in which poll() meets
  // this box again.
  answered_.append(box);
  if (target) {
    record.answeredWith = target->text();
    boxes_.append(record);
    target->click();
  } else {
    // The wanted button is not offered: record what was offered and close
    // the box, so the test fails on its assertions rather than hanging.
    boxes_.append(record);
    box->done(QMessageBox::Cancel);
  }
}

}  // namespace testsupport
