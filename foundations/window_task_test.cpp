// One window action beside another program's hold of a database file (the
// sqlite3 command in a second process, inside BEGIN EXCLUSIVE): the boxes
// its steps show, and the one it shows at its end.

#include "foundations/window_task.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <functional>
#include <string>
#include <optional>

#include "foundations/database_in_use.h"
#include "foundations/held_box_route.h"
#include "foundations/message_boxes.h"
#include "platform/dao/dao_error.h"
#include "platform/dao/dao_test_util.h"
#include "platform/dao/database.h"
#include "platform/dao/test_lock_wait_bounds.h"
#include "testsupport/message_box_answerer.h"
#include "testsupport/other_program_hold.h"
#include "testsupport/test_environment.h"

namespace {

using testsupport::MessageBoxAnswerer;

QString held(const QString& notDone) {
  return notDone.isEmpty() ? User::DatabaseInUseText()
                           : notDone + QLatin1Char(' ') + User::DatabaseInUseText();
}

// The boxes' texts, one a line.
std::string texts(const MessageBoxAnswerer& boxes) {
  QStringList l;
  for (const auto& box : boxes.boxes()) l << box.text;
  return l.join(QLatin1Char('\n')).toStdString();
}
std::string texts(const QStringList& l) { return l.join(QLatin1Char('\n')).toStdString(); }

// A database file of this test's own, open, and another program holding it.
class WindowTaskBesideAHold : public ::testing::Test {
 protected:
  void SetUp() override {
    const QString path = daotest::makeItemsDatabase(testsupport::makeScratchDir("windowtask"));
    db.emplace(dao::Database::open(path, false, false, daotest::kConnect));
    other.emplace(path);
    ASSERT_TRUE(other->held()) << other->output().toStdString();
  }
  void TearDown() override {
    other.reset();
    db.reset();
  }
  // A statement that meets the hold and waits until its wait runs out.
  int readHeld() {
    return daotest::errorOf([this] { db->openRecordset(QStringLiteral("SELECT * FROM Items")); });
  }

  // Running out is the point: the waits may be short.
  const daotest::ScopedLockWaitBounds bounds{{.readMs = 100, .writeMs = 200}};
  std::optional<dao::Database> db;
  std::optional<testsupport::OtherProgramHold> other;
};

// An action whose wait ran out and whose steps told nothing says so once,
// at its end; an action inside it leaves the telling to it.
TEST_F(WindowTaskBesideAHold, AnActionWhoseWaitRanOutTellsTheHoldOnceAtItsEnd) {
  MessageBoxAnswerer boxes;
  {
    const User::WindowTask action(false);
    {
      const User::WindowTask inner(false);
      ASSERT_EQ(readHeld(), dao::err::Locked);
    }
    EXPECT_TRUE(boxes.boxes().isEmpty());
    EXPECT_TRUE(User::HeldMet());
  }
  EXPECT_EQ(texts(boxes), texts({held(QString())}));
  EXPECT_FALSE(User::WindowTaskRunning());
}

// What the steps of an action that met the hold show, by what they tell:
// each action tells the hold once, in its own sentence where one says what
// was not done; an error that is not the hold's keeps its own words.
TEST_F(WindowTaskBesideAHold, TheStepsOfAnActionThatMetTheHoldTellItOnceAndOtherErrorsAsThemselves) {
  const QString exported = QStringLiteral("This document cannot be exported now.");
  const QString disk = QStringLiteral("Not enough space on disk.");
  struct Case {
    const char* what;
    std::function<void()> steps;
    QStringList shown;
  };
  const Case cases[] = {
      {"a step's own sentence, twice",
       [&] {
         User::ShowDatabaseInUse(exported);
         User::ShowDatabaseInUse(exported);
       },
       {held(exported)}},
      {"the viewer's notice, then the action's own sentence",
       [&] {
         User::ClaimHeldNotice();
         User::ShowDatabaseInUse(exported);
       },
       {held(exported)}},
      {"the viewer's notice alone", [] { User::ClaimHeldNotice(); }, {}},
      {"an error box with the lock's code",
       [] {
         User::ShowError(QStringLiteral("This page could not be deleted!\n\n") +
                             dao::errorDescription(dao::err::Locked),
                         QString(), dao::err::Locked);
       },
       {held(QStringLiteral("This page could not be deleted!"))}},
      {"an error box of a full disk",
       [&] { User::ShowError(disk, QString(), 61); },
       {disk + QStringLiteral("\r\n\r\nCode: 61"), held(QString())}},
      {"an error box of a damaged file",
       [] { User::ShowWarning(QStringLiteral("Damaged."), QString(), dao::err::CannotOpenDatabase); },
       {QStringLiteral("Damaged.\r\n\r\nCode: 3049"), held(QString())}},
      {"an error box of an object the refused statement left unset",
       [] { User::ShowWarning(QStringLiteral("An error occurred while searching."), QString(), 91); },
       {held(QStringLiteral("An error occurred while searching."))}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MessageBoxAnswerer boxes;
    {
      const User::WindowTask action(false);
      ASSERT_EQ(readHeld(), dao::err::Locked);
      c.steps();
    }
    EXPECT_EQ(texts(boxes), texts(c.shown));
  }
}

}  // namespace
