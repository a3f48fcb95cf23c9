#include "editing/dlg_edit.h"

// The reader's form: only the index of the name box in use; the boxes keep
// the visibility and text the dialog's layout and its other code gave them.
void dlgEdit::SetUserMode(bool bAdminMode) { m_nActiveCombo = bAdminMode ? 1 : 0; }
