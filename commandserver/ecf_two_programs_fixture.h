#pragma once
// For the end-to-end tests of two programs on one archive: the real program
// in hidden command mode for this test's user and for a second user (as on
// another machine), both on the archive a DeleteArchiveTest made, each with
// a client of its own that stays connected through the real channel.

#include <QList>
#include <QPair>
#include <QString>
#include <QVariantList>

#include <memory>

#include "commandserver/ecf_program_harness.h"
#include "editing/delete_test_archive.h"
#include "testsupport/test_child.h"

namespace ecftest {

class TwoProgramsArchiveTest : public deletetest::DeleteArchiveTest {
 protected:
  // Starts both programs and their clients and opens the archive through
  // each; `secondExtra` goes into the second program's environment,
  // `firstExtra` into the first's. Call it once the archive is closed,
  // under ASSERT_NO_FATAL_FAILURE.
  void startPrograms(const QList<QPair<QString, QString>>& secondExtra = {},
                     const QList<QPair<QString, QString>>& firstExtra = {});
  void TearDown() override;

  // A value through a connection of the test's own; "<none>" for no row,
  // "<null>" for Null.
  QString value(const QString& sql, const QVariantList& params = {});
  // How many rows name as their Parent a folder that is not there.
  QString lostRows();

  User firstUser;
  User otherUser;
  std::unique_ptr<Program> first, second;
  std::unique_ptr<testsupport::TestChild> firstClient, secondClient;
};

}  // namespace ecftest
