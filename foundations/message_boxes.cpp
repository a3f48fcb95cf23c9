#include "foundations/message_boxes.h"

#include <QRegularExpression>
#include <QStringList>

#include "foundations/database_in_use.h"
#include "foundations/held_box_route.h"
#include "foundations/lanuage.h"
#include "platform/dao/dao_error.h"
#include "platform/ui/message_box.h"

namespace User {
namespace {

// The sentence of an error box that says what was not done, without the
// lock's own description, which the hold's words replace.
QString notDoneOf(const QString& text) {
  static const QRegularExpression paragraphs(QStringLiteral("(\\r?\\n){2,}"));
  const QString locked = dao::errorDescription(dao::err::Locked);
  const QString inUse = dao::errorDescription(dao::err::FileInUse).section(QLatin1Char('|'), 0, 0);
  for (const QString& part : text.split(paragraphs, Qt::SkipEmptyParts)) {
    const QString sentence = part.trimmed();
    if (sentence.isEmpty() || sentence == locked) continue;
    if (!inUse.isEmpty() && sentence.startsWith(inUse)) continue;
    return sentence;
  }
  return {};
}

// A failure the user must hear of in its own words even beside another
// program's hold: a full disk, a disk or file that cannot be reached, a
// damaged or read-only file. Other failures once the hold stopped a step
// (an object a refused statement left unset) are the hold's.
bool namesOwnCondition(std::int32_t code) {
  switch (code) {
    case 53:  // file not found
    case 61:  // disk full
    case 71:  // disk not ready
    case 76:  // path not found
    case dao::err::FileNotFound:
    case dao::err::DiskFull:
    case dao::err::ReadOnly:
    case dao::err::DiskError:
    case dao::err::InvalidPath:
    case dao::err::CannotOpenDatabase:
    case dao::err::UnrecognizedFormat:
      return true;
    default:
      return false;
  }
}

void showBox(const QString& text, const QString& title, std::int32_t code, QMessageBox::Icon icon) {
  // An error with the lock's code, or any other once the action has met
  // another program's hold (a step that failed for it), is the hold's: the
  // action tells it once.
  if (HeldBoxRoute* route = CurrentHeldBoxRoute();
      route && (IsHeldBoxCode(code, *route) || (route->Met() && !namesOwnCondition(code)))) {
    route->Tell(notDoneOf(text), nullptr);
    return;
  }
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
  if (HeldBoxRoute* route = CurrentHeldBoxRoute()) {
    route->Tell(notDone, over);
    return;
  }
  ShowDatabaseInUseBox(notDone, over);
}

void ShowDatabaseInUseBox(const QString& notDone, QWidget* over) {
  const QString text =
      notDone.isEmpty() ? DatabaseInUseText() : notDone + QLatin1Char(' ') + DatabaseInUseText();
  ui::MsgBox(text, QMessageBox::Warning, QMessageBox::Ok, QString(), QMessageBox::NoButton, over);
}

}  // namespace User
