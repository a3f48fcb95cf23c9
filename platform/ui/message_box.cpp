/*
 * Settles each message box in a fixed order: a refusal answers first, then the unattended report
 * may take the default answer, and only then does a real modal box run. The title, the report and
 * the refusal flag are kept for the whole process, so a setter affects every later call. The
 * refusal flag is read again after the box ends, because it can change while the box is up.
 */
#include "platform/ui/message_box.h"

#include <QApplication>
#include <QPointer>

namespace ui {
namespace {
// Built on first use, so it can be set or read even during another file's static initialisation.
QString& title() {
  static QString t;
  return t;
}

UnattendedReport& unattended() {
  static UnattendedReport report;
  return report;
}

bool& refused() {
  static bool refuse = false;
  return refuse;
}

}  // namespace

void RefuseBoxes(bool refuse) { refused() = refuse; }
bool BoxesRefused() { return refused(); }

QMessageBox::StandardButton RefusedAnswer(QMessageBox::StandardButtons buttons,
                                          QMessageBox::StandardButton defaultButton) {
  // Yes|No with default Yes gives No here; a box with OK alone matches nothing and falls through
  // to DefaultAnswer.
  for (QMessageBox::StandardButton b : {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Abort,
                                        QMessageBox::Ignore, QMessageBox::Close})
    if (buttons.testFlag(b)) return b;
  return DefaultAnswer(buttons, defaultButton);
}

QString ApplicationTitle() {
  return title().isEmpty() ? QCoreApplication::applicationName() : title();
}

void SetApplicationTitle(const QString& t) { title() = t; }

void SetUnattendedBoxes(UnattendedReport report) { unattended() = std::move(report); }

bool AnsweredUnattended(const QString& text, QMessageBox::StandardButton answer) {
  const UnattendedReport& report = unattended();
  // An empty function tests false, so without a report the box is shown.
  return report && report(text, answer);
}

QMessageBox::StandardButton DefaultAnswer(QMessageBox::StandardButtons buttons,
                                          QMessageBox::StandardButton defaultButton) {
  // A default the box has no button for is ignored: Yes|No with default Cancel gives Yes.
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
  // Comes before the report, so a refused box is never reported.
  if (refused()) return RefusedAnswer(buttons, defaultButton);
  if (const QMessageBox::StandardButton answer = DefaultAnswer(buttons, defaultButton);
      AnsweredUnattended(text, answer))
    return answer;
  // On the heap and watched: a parent deleted while the box is up takes the
  // box with it, which a box on the stack would survive only to be freed twice.
  QPointer<QMessageBox> box =
      new QMessageBox(icon, title.isEmpty() ? ApplicationTitle() : title, text, buttons, parent);
  if (defaultButton != QMessageBox::NoButton) box->setDefaultButton(defaultButton);
  // Runs a nested event loop: other code may delete the parent or call RefuseBoxes before it
  // returns.
  const int answer = box->exec();
  // The pointer is null once the parent took the box along; this must precede the delete, and
  // answers Cancel even if the box had no such button.
  if (!box) return QMessageBox::Cancel;
  delete box.data();
  // Cancelled from outside while the program ends.
  if (refused()) return RefusedAnswer(buttons, defaultButton);
  return static_cast<QMessageBox::StandardButton>(answer);
}

}  // namespace ui
