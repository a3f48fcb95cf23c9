#include "platform/ui/message_box.h"

#include <QApplication>

namespace ui {
namespace {

UnattendedReport& unattended() {
  static UnattendedReport report;
  return report;
}

}  // namespace

void SetUnattendedBoxes(UnattendedReport report) { unattended() = std::move(report); }

QMessageBox::StandardButton DefaultAnswer(QMessageBox::StandardButtons buttons,
                                          QMessageBox::StandardButton defaultButton) {
  if (defaultButton != QMessageBox::NoButton && buttons.testFlag(defaultButton)) return defaultButton;
  for (QMessageBox::StandardButton b : {QMessageBox::Ok, QMessageBox::Yes, QMessageBox::Retry,
                                        QMessageBox::Ignore, QMessageBox::No, QMessageBox::Cancel,
                                        QMessageBox::Abort})
    if (buttons.testFlag(b)) return b;
  return QMessageBox::Ok;
}

QMessageBox::StandardButton MsgBox(const QString& text, QMessageBox::Icon icon,
                                   QMessageBox::StandardButtons buttons, const QString& title,
                                   QMessageBox::StandardButton defaultButton, QWidget* parent) {
  if (const UnattendedReport& report = unattended()) {
    const QMessageBox::StandardButton answer = DefaultAnswer(buttons, defaultButton);
    if (report(text, answer)) return answer;
  }
  QMessageBox box(icon, title.isEmpty() ? QApplication::applicationDisplayName() : title, text,
                  buttons, parent);
  if (defaultButton != QMessageBox::NoButton) box.setDefaultButton(defaultButton);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace ui
