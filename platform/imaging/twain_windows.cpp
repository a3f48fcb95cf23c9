#include "platform/imaging/twain_windows.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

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

void TwainProgressWindow::reject() {
  // The window stays until the reading has stopped; it only says so.
  cancel_.store(true);
  label_->setText(tr("Cancelling..."));
}

QString chooseTwainSource(QWidget* parent, const QStringList& names, const QString& current) {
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
  ok->setEnabled(list->currentItem() != nullptr);
  QObject::connect(list, &QListWidget::currentRowChanged, ok, [ok](int row) { ok->setEnabled(row >= 0); });
  QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  if (dialog.exec() != QDialog::Accepted || !list->currentItem()) return {};
  return list->currentItem()->text();
}

}  // namespace imaging
