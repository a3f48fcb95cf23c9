/*
 * Shows two progress bars, one for the page and one for the document, with a cancel button. The
 * window does not stop any work itself: the button and the title bar's close both emit
 * cancelClicked, and the receiver decides what follows. Opening resets the bars and sets the owner
 * before the window is shown.
 */
#include "platform/ocr/progress_window.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

#include "platform/ui/work_windows.h"

namespace trovocr {

ProgressWindow::ProgressWindow()
    : QWidget(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint |
                           Qt::WindowCloseButtonHint),
      recognitionLabel_(new QLabel(this)),
      recognitionBar_(new QProgressBar(this)),
      documentLabel_(new QLabel(this)),
      documentBar_(new QProgressBar(this)),
      cancel_(new QPushButton(this)) {
  setObjectName(QStringLiteral("trovocr3Progress"));
  cancel_->setObjectName(QStringLiteral("cancel"));
  recognitionBar_->setObjectName(QStringLiteral("recognition"));
  documentBar_->setObjectName(QStringLiteral("document"));
  recognitionBar_->setRange(0, 100);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(recognitionLabel_);
  layout->addWidget(recognitionBar_);
  layout->addWidget(documentLabel_);
  layout->addWidget(documentBar_);
  layout->addWidget(cancel_, 0, Qt::AlignRight);
  setMinimumWidth(360);
  connect(cancel_, &QPushButton::clicked, this, &ProgressWindow::cancelClicked);
}

void ProgressWindow::open(QWidget* owner, bool preparing) {
  recognitionBar_->setValue(0);
  if (preparing) {
    // An empty range makes QProgressBar show a busy indicator instead of a percentage.
    documentBar_->setRange(0, 0);
  } else {
    documentBar_->setRange(0, 100);
    documentBar_->setValue(0);
  }
  winId();  // makes the native window, so it can be given its owner
  // The owner may be a child widget, so its top-level window is used, as that one carries the
  // native handle.
  if (owner != nullptr && owner->window()->windowHandle() != nullptr) {
    windowHandle()->setTransientParent(owner->window()->windowHandle());
  } else {
    // Drops an owner left from an earlier opening.
    windowHandle()->setTransientParent(nullptr);
  }
  // The program that loaded the library says whether it may appear and take
  // the focus (a hidden program, a client's work).
  ui::ShowWorkWindow(*this);
}

void ProgressWindow::setTitle(const QString& text) { setWindowTitle(text); }
void ProgressWindow::setRecognitionLabel(const QString& text) { recognitionLabel_->setText(text); }
void ProgressWindow::setDocumentLabel(const QString& text) { documentLabel_->setText(text); }
void ProgressWindow::setCancelText(const QString& text) { cancel_->setText(text); }

void ProgressWindow::setRecognitionProgress(int percent) {
  recognitionBar_->setValue(std::clamp(percent, 0, 100));
}

void ProgressWindow::setDocumentProgress(int pos, int max) {
  // Without a usable total the bar goes to its busy state, which also avoids clamping to a
  // negative upper bound.
  if (max <= 0) {
    documentBar_->setRange(0, 0);
    return;
  }
  // The range goes first because QProgressBar ignores values outside the current one: 8 of 10
  // would be lost while the range was still 0 to 5.
  documentBar_->setRange(0, max);
  documentBar_->setValue(std::clamp(pos, 0, max));
}

void ProgressWindow::closeEvent(QCloseEvent* event) {
  // Closing by the user counts as cancel. Hiding the window from code sends no close event, so
  // that emits nothing.
  emit cancelClicked();
  event->accept();
}

}  // namespace trovocr
