/*
 * Runs two real programs as two users on one archive, each driven by its own connected client, and
 * looks into the archive beside them. startPrograms must succeed before the clients are used; the
 * checks open the database themselves, so they read what is stored and not what a program
 * remembers.
 */
#include "commandserver/ecf_two_programs_fixture.h"

#include "platform/dao/database.h"
#include "platform/dao/recordset.h"

namespace ecftest {

void TwoProgramsArchiveTest::startPrograms(const QList<QPair<QString, QString>>& secondExtra,
                                           const QList<QPair<QString, QString>>& firstExtra) {
  first = std::make_unique<Program>(programOf(firstUser, firstExtra));
  // Kept, so that the program and its client below share one and the same user.
  otherUser = secondUser();
  second = std::make_unique<Program>(programOf(otherUser, secondExtra));
  ASSERT_TRUE(first->log().contains("ECF: Initialized: listening..."))
      << first->log().toStdString();
  ASSERT_TRUE(second->log().contains("ECF: Initialized: listening..."))
      << second->log().toStdString();
  firstClient = lineClient(firstUser);
  secondClient = lineClient(otherUser);
  for (testsupport::TestChild* c : {firstClient.get(), secondClient.get()}) {
    ASSERT_TRUE(c->started());
    ASSERT_EQ(reply(*c, "[9](" + main_ + ")"), "<BOOL>1");
  }
}

void TwoProgramsArchiveTest::TearDown() {
  // A client is null when startPrograms stopped at an early assertion.
  for (testsupport::TestChild* c : {firstClient.get(), secondClient.get()})
    if (c) c->process().closeWriteChannel();
  firstClient.reset();
  secondClient.reset();
  first.reset();
  second.reset();
  DeleteArchiveTest::TearDown();
}

QString TwoProgramsArchiveTest::value(const QString& sql, const QVariantList& params) {
  dao::Database db = dao::Database::open(main_, false, true, storetest::version5());
  dao::Recordset rs = db.openRecordset(sql, params);
  if (rs.eof()) return "<none>";
  const QVariant v = rs.field(0).value();
  return v.isNull() ? "<null>" : v.toString();
}

// A Parent that exists but is no folder counts as lost too; Null and 0 do not.
QString TwoProgramsArchiveTest::lostRows() {
  return value(
      "SELECT COUNT(*) FROM Folders f WHERE f.Parent IS NOT NULL AND f.Parent <> 0 AND NOT "
      "EXISTS (SELECT 1 FROM Folders p WHERE p.ID = f.Parent AND p.IsFolder)");
}

}  // namespace ecftest
