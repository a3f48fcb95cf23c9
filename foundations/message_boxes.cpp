#include "foundations/message_boxes.h"

#include "foundations/database_in_use.h"
#include "foundations/lanuage.h"
#include "platform/ui/message_box.h"

namespace User {
namespace {

void showBox(const QString& text, const QString& title, std::int32_t code, QMessageBox::Icon icon) {
  const QString shownTitle =
      title.isEmpty() ? Lanuage::GetText(805, QStringLiteral("Error...")) : title;
  QString shownText = text;
  if (code > 0) {
    shownText += Lanuage::FormatText(Lanuage::GetText(801, QStringLiteral("%n%nCode: %i")), {code});
  }
  ui::MsgBox(shownText, icon, QMessageBox::Ok, shownTitle);
}

}  // namespace

void ShowError(const QString& text, const QString& title, std::int32_t code) {
  showBox(text, title, code, QMessageBox::Critical);
}

void ShowWarning(const QString& text, const QString& title, std::int32_t code) {
  showBox(text, title, code, QMessageBox::Warning);
}

void ShowDatabaseInUse(const QString& notDone, QWidget* over) {
  const QString text =
      notDone.isEmpty() ? DatabaseInUseText() : notDone + QLatin1Char(' ') + DatabaseInUseText();
  ui::MsgBox(text, QMessageBox::Warning, QMessageBox::Ok, QString(), QMessageBox::NoButton, over);
}

}  // namespace User
