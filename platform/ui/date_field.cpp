#include "platform/ui/date_field.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace ui {

int DateField::sectionStart(int index) const {
  const QString text = lineEdit()->displayText();
  int part = -1;
  for (int i = 0; i < text.size(); ++i)
    if (text[i].isLetterOrNumber() && (i == 0 || !text[i - 1].isLetterOrNumber()) && ++part == index)
      return i;
  return -1;
}

bool DateField::atSectionStart() const {
  return !lineEdit()->hasSelectedText() &&
         lineEdit()->cursorPosition() == sectionStart(currentSectionIndex());
}

void DateField::keyPressEvent(QKeyEvent* event) {
  const QString text = event->text();
  const bool separator = text.size() == 1 && text[0].isPrint() && !text[0].isLetterOrNumber();
  if (separator && movedOn_) {
    // The full part already moved on: this separator is the one typed
    // after it, not a wish to skip the next part.
    movedOn_ = false;
    event->accept();
    return;
  }
  const bool digit = text.size() == 1 && text[0].isDigit();
  // A digit at the start of a part replaces it instead of making it longer
  // than it can be, which the box would refuse.
  if (digit && atSectionStart()) setSelectedSection(currentSection());
  const int before = currentSectionIndex();
  QDateEdit::keyPressEvent(event);
  movedOn_ = digit && currentSectionIndex() != before;
}

void DateField::mouseReleaseEvent(QMouseEvent* event) {
  QDateEdit::mouseReleaseEvent(event);
  setSelectedSection(currentSection());
  movedOn_ = false;
}

void DateField::focusInEvent(QFocusEvent* event) {
  QDateEdit::focusInEvent(event);
  setSelectedSection(currentSection());
  movedOn_ = false;
}

}  // namespace ui
