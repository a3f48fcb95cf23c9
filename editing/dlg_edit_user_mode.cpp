#include <QComboBox>

#include "editing/dlg_edit.h"
#include "foundations/user_utilities.h"

// The main program's form: the name box of the mode is shown and takes the
// text of the other. The reader's form is reader/dlg_edit_user_mode.cpp.
void dlgEdit::SetUserMode(bool bAdminMode) {
  const int shown = bAdminMode ? 1 : 0;
  const QString carried = cmbName_[1 - shown]->currentText();
  m_nActiveCombo = shown;
  cmbName_[1 - shown]->hide();
  cmbName_[shown]->show();
  User::SelectComboText(carried, cmbName_[shown]);
}
