#include "platform/ui/message_box.h"

#include <QApplication>

namespace ui {
namespace {
QString& title() {
  static QString t;
  return t;
}
}  // namespace

QString ApplicationTitle() {
  return title().isEmpty() ? QCoreApplication::applicationName() : title();
}

void SetApplicationTitle(const QString& t) { title() = t; }

QMessageBox::StandardButton MsgBox(const QString& text, QMessageBox::Icon icon,
                                   QMessageBox::StandardButtons buttons, const QString& title,
                                   QMessageBox::StandardButton defaultButton, QWidget* parent) {
  QMessageBox box(icon, title.isEmpty() ? ApplicationTitle() : title, text,
                  buttons, parent);
  if (defaultButton != QMessageBox::NoButton) box.setDefaultButton(defaultButton);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace ui
