/*
 * Shows the two dialogs around a scan. The progress window displays the page count and turns a
 * cancel into a flag shared with the reading, which it refers to but does not own. The chooser
 * blocks in its own event loop while an optional worker thread searches; the names found come back
 * through the dialog's event queue, so the widgets are touched only on the dialog's thread.
 */
#include "platform/imaging/twain_windows.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <thread>

namespace imaging {

TwainProgressWindow::TwainProgressWindow(QWidget* parent, std::atomic<bool>& cancel)
    : QDialog(parent), cancel_(cancel), label_(new QLabel(this)) {
  setObjectName("twainProgress");
  setWindowTitle(tr("Scanning"));
  setWindowModality(Qt::ApplicationModal);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label_);
  auto* button = new QPushButton(tr("Cancel"), this);
  button->setObjectName("cancelButton");
  connect(button, &QPushButton::clicked, this, &TwainProgressWindow::reject);
  layout->addWidget(button, 0, Qt::AlignRight);
  setPages(0);
}

void TwainProgressWindow::setPages(int pages) {
  label_->setText(tr("Scanning... pages so far: %1").arg(pages));
}

// Does not call QDialog's reject, so Esc and the close button, which end up here too, cannot hide
// the window. The flag behind cancel_ must outlive it.
void TwainProgressWindow::reject() {
  // The window stays until the reading has stopped; it only says so.
  cancel_.store(true);
  label_->setText(tr("Cancelling..."));
}

QString chooseTwainSource(QWidget* parent, const QStringList& names, const QString& current,
                          const std::function<QStringList()>& search) {
  QDialog dialog(parent);
  dialog.setObjectName("twainSourceChooser");
  dialog.setWindowTitle(QObject::tr("Choose scanner"));
  auto* layout = new QVBoxLayout(&dialog);
  auto* list = new QListWidget(&dialog);
  list->setObjectName("sourceList");
  list->addItems(names);
  const int at = int(names.indexOf(current));
  if (at >= 0) list->setCurrentRow(at);
  layout->addWidget(list);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
  // Set by hand once, because the signal is connected only after the row was chosen above. A
  // `current` that is not in `names` leaves no row selected and OK disabled.
  ok->setEnabled(list->currentItem() != nullptr);
  QObject::connect(list, &QListWidget::currentRowChanged, ok,
                   [ok](int row) { ok->setEnabled(row >= 0); });
  QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  auto* state = new QLabel(&dialog);
  state->setObjectName("searchState");
  layout->addWidget(state);

  std::thread worker;
  if (search) {
    state->setText(QObject::tr("Searching for network scanners..."));
    worker = std::thread([&dialog, list, state, search] {
      const QStringList found = search();
      QMetaObject::invokeMethod(
          &dialog,
          [list, state, found] {
            // Names already listed are skipped, also repeats within `found`, since each addition
            // is seen by the next lookup.
            for (const QString& name : found) {
              if (list->findItems(name, Qt::MatchExactly).isEmpty()) list->addItem(name);
            }
            state->clear();
          },
          Qt::QueuedConnection);
    });
  }
  const bool accepted = dialog.exec() == QDialog::Accepted && list->currentItem();
  const QString chosen = accepted ? list->currentItem()->text() : QString();
  // The search ends before the dialog goes; what it posts then is dropped.
  if (worker.joinable()) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // join() runs no event loop, so a slow search keeps the interface waiting here; hence the wait
    // cursor.
    worker.join();
    QApplication::restoreOverrideCursor();
  }
  return chosen;
}

}  // namespace imaging
