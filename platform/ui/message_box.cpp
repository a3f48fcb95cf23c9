#include "platform/ui/message_box.h"

#include <QApplication>

namespace ui {

QMessageBox::StandardButton MsgBox(const QString& text, QMessageBox::Icon icon,
                                   QMessageBox::StandardButtons buttons, const QString& title,
                                   QMessageBox::StandardButton defaultButton, QWidget* parent) {
  QMessageBox box(icon, title.isEmpty() ? QApplication::applicationDisplayName() : title, text,
                  buttons, parent);
  if (defaultButton != QMessageBox::NoButton) box.setDefaultButton(defaultButton);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace ui
