// The reader's document properties dialog: its user mode only picks the
// name box in use and changes no control.

#include <gtest/gtest.h>

#include <QComboBox>

#include "editing/dlg_edit.h"
#include "foundations/program_state/reader_edition.h"

namespace {

static_assert(ReaderEdition);

TEST(ReaderDlgEdit, SetUserModeStoresTheIndexOnly) {
  dlgEdit dialog(nullptr, true);
  dialog.show();
  dialog.cmbName(0)->addItem("Listed");
  dialog.cmbName(0)->setCurrentIndex(0);
  dialog.cmbName(1)->setEditText("Typed");
  struct State {
    bool visible0, visible1;
    QString text0, text1;
    bool operator==(const State&) const = default;
  };
  const auto state = [&] {
    return State{dialog.cmbName(0)->isVisible(), dialog.cmbName(1)->isVisible(),
                 dialog.cmbName(0)->currentText(), dialog.cmbName(1)->currentText()};
  };
  const State before = state();
  for (const bool admin : {false, true, false}) {
    SCOPED_TRACE(admin);
    dialog.SetUserMode(admin);
    EXPECT_EQ(dialog.m_nActiveCombo, admin ? 1 : 0);
    EXPECT_TRUE(state() == before);
  }
}

}  // namespace
