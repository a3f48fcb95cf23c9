/*
 * Runs SaveBeforeClosing through each outcome of a save, then through a save that deletes the
 * dialog. The first test also watches the saving flag, which must be set during the save and
 * cleared after it.
 */
#include "foundations/save_on_ok.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <memory>
#include <stdexcept>

namespace {

TEST(SaveBeforeClosing, ClosesUnlessTheSaveKeepsTheDialogOrTheDialogWent) {
  struct Case {
    const char* what;
    std::function<bool()> save;
    bool closes;
  };
  const Case cases[] = {
      {"no save", nullptr, true},
      {"stored", [] { return true; }, true},
      {"kept open", [] { return false; }, false},
      {"threw", []() -> bool { throw std::runtime_error("failed"); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QDialog dialog;
    bool saving = false;
    bool savingWhileRun = false;
    // An empty save has to stay empty: wrapped in a lambda it would count as a save and set the
    // flag.
    const std::function<bool()> save =
        c.save ? std::function<bool()>([&] {
          savingWhileRun = saving;
          return c.save();
        })
               : std::function<bool()>();
    EXPECT_EQ(User::SaveBeforeClosing(&dialog, saving, save), c.closes);
    EXPECT_FALSE(saving);
    EXPECT_EQ(savingWhileRun, bool(c.save));
  }
}

TEST(SaveBeforeClosing, ADialogDeletedDuringTheSaveIsNotClosed) {
  auto owner = std::make_unique<QWidget>();
  auto* dialog = new QDialog(owner.get());
  bool saving = false;
  // The save returns true, yet the answer is false because the dialog is gone. The flag is left
  // set on this path, since it normally belongs to the dialog.
  EXPECT_FALSE(User::SaveBeforeClosing(dialog, saving, [&] {
    owner.reset();  // the dialog goes with its owner
    return true;
  }));
  EXPECT_EQ(owner, nullptr);
}

}  // namespace
