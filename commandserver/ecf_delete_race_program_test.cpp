// Two real programs in hidden command mode on one archive, each with its
// own settings, runtime and temporary folders and its own client through
// the real channel: the first deletes a filled folder ([72]) while the
// second moves documents into it ([21]). Which of them comes first is left
// to the machine; whichever it was, no row may be left whose Parent names
// a folder that is gone, and every moved document is either gone with the
// folder (its pictures too) or lies, whole, where the answer says.

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QThread>

#include <memory>
#include <string>

#include "commandserver/ecf_program_harness.h"
#include "database/dao_session.h"
#include "editing/archive_invariants.h"
#include "editing/delete_test_archive.h"
#include "foundations/program_state/database_globals.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "testsupport/test_child.h"
#include "testsupport/test_environment.h"

namespace {

constexpr int kRounds = 5;
constexpr int kDocumentsPerFolder = 36;  // a third of them two pages long
constexpr int kMovedPerRound = 3;
// How long after the deletion was sent the moves are sent, by round: from
// before the deletion begins to after it ended on a quiet machine.
constexpr int kDelaysMs[kRounds] = {0, 25, 50, 100, 400};

// Copies the settings folder (the log level and the components the harness
// registered) for a second program.
void copyTree(const QString& from, const QString& to) {
  QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString file = it.next();
    const QString target = to + file.mid(from.size());
    QDir().mkpath(QFileInfo(target).path());
    QFile::copy(file, target);
  }
}

class EcfDeleteRace : public deletetest::DeleteArchiveTest {
 protected:
  void SetUp() override {
    DeleteArchiveTest::SetUp();
    safe = addFolder("Safe");
    for (int r = 0; r < kRounds; ++r) {
      doomed[r] = addFolder(QStringLiteral("Doomed%1").arg(r));
      for (int k = 0; k < kDocumentsPerFolder; ++k)
        filed << addDocument(QStringLiteral("D%1-%2").arg(r).arg(k), doomed[r], k % 3 == 0 ? 2 : 1,
                             {1 + k % 2, 2 - k % 2});
      for (int k = 0; k < kMovedPerRound; ++k) {
        const QList<qint32> rows = addDocument(QStringLiteral("M%1-%2").arg(r).arg(k), safe, k == 0 ? 2 : 1, {2, 1});
        moving[r] << rows;
      }
    }
    DAOImpl::DBClosePicbase();
    DAOImpl::DBClose();
    before = archivecheck::Take(main_);

    first = std::make_unique<ecftest::Program>();
    // The second program: a user of its own, as on another machine.
    const QString root = testsupport::makeScratchDir("second");
    const QString config = root + "/config", temp = root + "/tmp";
    const QString runtime = testsupport::makeRuntimeScratchDir();
    QDir().mkpath(config);
    QDir().mkpath(temp);
    copyTree(testsupport::settingsDir(), config);
    const QList<QPair<QString, QString>> own{{"XDG_CONFIG_HOME", config}, {"XDG_RUNTIME_DIR", runtime}, {"TMPDIR", temp}};
    second = std::make_unique<ecftest::Program>(ecftest::ProgramOptions{.environment = own});
    ASSERT_TRUE(second->log().contains("ECF: Initialized: listening...")) << second->log().toStdString();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    firstClient = std::make_unique<testsupport::TestChild>("ecfclient", QStringList{"--grant-timeout", "60000"}, env);
    for (const auto& [name, value] : own) env.insert(name, value);
    secondClient = std::make_unique<testsupport::TestChild>("ecfclient", QStringList{"--grant-timeout", "60000"}, env);
    for (testsupport::TestChild* c : {firstClient.get(), secondClient.get()}) {
      ASSERT_TRUE(c->started());
      EXPECT_EQ(reply(*c, "[9](" + main_ + ")"), "<BOOL>1");
    }
  }
  void TearDown() override {
    for (auto* c : {firstClient.get(), secondClient.get()})
      if (c) c->process().closeWriteChannel();
    firstClient.reset();
    secondClient.reset();
    first.reset();
    second.reset();
    DeleteArchiveTest::TearDown();
  }

  static void send(testsupport::TestChild& client, const QString& command) {
    client.process().write((command + "\n").toUtf8());
    // Now, not when this process next waits on that child.
    client.process().waitForBytesWritten(10000);
  }
  static QString reply(testsupport::TestChild& client, const QString& command) {
    send(client, command);
    return client.waitLine("<", 60000).value_or("(none)").prepend("<");
  }

  // A value through a connection of the test's own; "<none>" for no row.
  QString value(const QString& sql, const QVariantList& params = {}) {
    dao::Database db = dao::Database::open(main_, false, true, storetest::version5());
    dao::Recordset rs = db.openRecordset(sql, params);
    if (rs.eof()) return "<none>";
    const QVariant v = rs.field(0).value();
    return v.isNull() ? "<null>" : v.toString();
  }

  qint32 safe = 0;
  qint32 doomed[kRounds] = {};
  QList<QList<qint32>> moving[kRounds];  // the documents moved, each by its rows
  QList<qint32> filed;  // the rows of the folders to delete
  archivecheck::Snapshot before;
  std::unique_ptr<ecftest::Program> first, second;
  std::unique_ptr<testsupport::TestChild> firstClient, secondClient;
};

TEST_F(EcfDeleteRace, MovesIntoAFolderAnotherProgramDeletesEndInItOrAreRefused) {
  QStringList seen;  // what happened to each moved document, for the failure text
  QSet<qint32> changeable;
  for (int r = 0; r < kRounds; ++r) {
    SCOPED_TRACE(r);
    const QString path = QStringLiteral("\\Doomed%1\\").arg(r);
    QElapsedTimer clock;
    clock.start();
    send(*firstClient, QStringLiteral("[72](%1)").arg(doomed[r]));
    QThread::msleep(kDelaysMs[r]);
    QStringList moved;
    for (const QList<qint32>& doc : moving[r])
      moved << reply(*secondClient, QStringLiteral("[21](%1)(%2)(0)").arg(doc[0]).arg(path));
    const qint64 movedAt = clock.elapsed();
    const QString deleted = firstClient->waitLine("<", 120000).value_or("(none)").prepend("<");
    seen << QStringLiteral("round %1: moves answered after %2 ms, [72] %3 after %4 ms")
                .arg(r).arg(movedAt).arg(deleted).arg(clock.elapsed());
    EXPECT_EQ(deleted, "<BOOL>1");
    EXPECT_EQ(value("SELECT ID FROM Folders WHERE ID = ?1", {doomed[r]}), "<none>");
    for (int k = 0; k < moving[r].size(); ++k) {
      const qint32 id = moving[r][k][0];
      const QString parent = value("SELECT Parent FROM Folders WHERE ID = ?1", {id});
      seen << QStringLiteral("round %1: [21](%2) %3, Parent %4").arg(r).arg(id).arg(moved[k], parent);
      if (moved[k] == "<BOOL>1") {
        // Moved in before the deletion's last look, it went with the
        // folder; moved after it, the path made a new folder of that name.
        if (parent == "<none>") {
          for (qint32 row : moving[r][k]) {
            EXPECT_EQ(value("SELECT ID FROM Folders WHERE ID = ?1", {row}), "<none>") << row;
            for (int sub : {1, 2}) EXPECT_EQ(pictureIn(sub, row).toString(), "<no row>") << row;
          }
        } else {
          EXPECT_EQ(value("SELECT Name FROM Folders WHERE ID = ?1 AND IsFolder", {parent.toInt()}),
                    QStringLiteral("Doomed%1").arg(r))
              << id;
        }
      } else {
        // Refused: the folder it was found under was gone at the move's write.
        EXPECT_EQ(moved[k], "<ERR>31") << id;
        EXPECT_EQ(parent.toInt(), safe) << id;
      }
    }
    changeable.insert(doomed[r]);
    for (const QList<qint32>& doc : moving[r])
      for (qint32 id : doc) changeable.insert(id);
  }
  // Every row of the deleted folders may be gone; rows made since (the
  // folders the paths made again) may be anything but broken.
  for (qint32 id : filed) changeable.insert(id);
  {
    dao::Database db = dao::Database::open(main_, false, true, storetest::version5());
    dao::Recordset rs = db.openRecordset("SELECT ID FROM Folders");
    for (; !rs.eof(); rs.moveNext())
      if (!before.rows.contains(rs.field(0).value().toInt())) changeable.insert(rs.field(0).value().toInt());
  }
  EXPECT_EQ(archivecheck::Check(main_, before, changeable).join("\n").toStdString(), "") << seen.join("\n").toStdString();
  EXPECT_EQ(value("SELECT COUNT(*) FROM Folders f WHERE f.Parent IS NOT NULL AND f.Parent <> 0 AND NOT EXISTS "
                  "(SELECT 1 FROM Folders p WHERE p.ID = f.Parent AND p.IsFolder)"),
            "0")
      << seen.join("\n").toStdString();
  // Each document of the deleted folders went, pictures and all.
  for (qint32 id : filed) {
    EXPECT_EQ(value("SELECT ID FROM Folders WHERE ID = ?1", {id}), "<none>") << id;
    for (int sub : {1, 2}) EXPECT_EQ(pictureIn(sub, id).toString(), "<no row>") << id;
  }
  std::printf("%s\nthe deletion looked again %lld times\n", qPrintable(seen.join("\n")),
              qlonglong(first->log().count("received new contents while it was deleted")));
}

}  // namespace
