#pragma once
// A date box that takes typed dates as the desktop's date fields do: a
// click or the focus selects the part under the cursor (day, month, year),
// digits replace that part and move on to the next one when it is full,
// and the separator the format shows is taken as written even right after
// such a move. The arrow keys step the selected part as in any date box.

#include <QDateEdit>

namespace ui {

class DateField : public QDateEdit {
 public:
  using QDateEdit::QDateEdit;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;

 private:
  // Where the part `index` begins in the shown text; -1 when there is none.
  int sectionStart(int index) const;
  bool atSectionStart() const;
  // The last digit filled a part and moved on by itself.
  bool movedOn_ = false;
};

}  // namespace ui
