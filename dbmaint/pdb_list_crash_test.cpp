// The sub-database list's repair killed with SIGKILL at every boundary a
// crash can fall on (each SQLite sync, first page written and journal
// removal, and each named step; see testsupport/crash_boundaries.h):
// afterwards every document it removed for naming sub database 0 is named
// in the log, the count line is written only when all of them went, and
// the next open removes and names the rest.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <cstdio>
#include <gtest/gtest.h>
#include <map>

#include "database/archive_passwords.h"
#include "database/archive_templates.h"
#include "dbmaint/c_database.h"
#include "dbmaint/dbmaint_test_support.h"
#include "dbmaint/globals.h"
#include "testsupport/crash_boundaries.h"
#include "testsupport/message_box_answerer.h"
#include "testsupport/test_child.h"
#include "testsupport/test_environment.h"

namespace {

using dbmainttest::readText;
using dbmainttest::version5;

QString logOf(const QString& main) { return main.left(main.lastIndexOf('.')) + ".log"; }

// The list's repair as the open runs it first, on the archive named in the
// environment.
TEST(PdbListCrash, DISABLED_Child) {
  const QString mainPath = qEnvironmentVariable("SORTAVO_PDBLIST_ARCHIVE");
  ASSERT_FALSE(mainPath.isEmpty());
  crashstops::Install();
  testsupport::MessageBoxAnswerer answerer;
  dbmaint::g_sDatabasePassword = version5();
  dbmaint::g_sLogFileName = logOf(mainPath);
  dbmaint::CDatabase db;
  ASSERT_TRUE(db.OpenDatabase(db.ConnectString(mainPath, version5()), false));
  std::printf("CRASHCHILD start\n");
  std::fflush(stdout);
  crashstops::ArmAsAsked();
  db.ManagePdbList(nullptr);
  std::printf("CRASHCHILD done\n");
  std::fflush(stdout);
}

class Child : public testsupport::TestChild {
 public:
  // killAt 0: undisturbed, every boundary listed.
  Child(const QString& archive, long killAt)
      : TestChild(thisProgram(), testArguments("PdbListCrash.DISABLED_Child"), environment(archive, killAt)) {}

 private:
  static QProcessEnvironment environment(const QString& archive, long killAt) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("SORTAVO_PDBLIST_ARCHIVE", archive);
    crashstops::AskChild(env, killAt);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    return env;
  }
};

class PdbListCrashTest : public dbmainttest::ArchiveFixture {
 protected:
  // Documents of sub database 0 (by id, with the log line that names
  // them), in folders, at the top, under a lost parent, with names that
  // are empty, hold brackets or are not ASCII; and documents of sub
  // database 1, which stay.
  void SetUp() override {
    ArchiveFixture::SetUp();
    makeMain("Scan.dat");
    run("INSERT INTO Databases (ID, Database) VALUES (0, ?1)", {folder_ + "/Scan_0.pdb"});
    const QString sub = folder_ + "/Scan_1.pdb";
    archive::writeTemplate(archive::Template::Pictures, sub);
    run("INSERT INTO Databases (ID, Database) VALUES (1, ?1)", {sub});
    const qint32 letters = addRow("Letters", 0, true);
    const qint32 deeper = addRow("2024 ] März", letters, true);
    const struct {
      qint32 parent;
      QString path;
    } places[] = {{0, "\\"}, {letters, "\\Letters\\"}, {deeper, "\\Letters\\2024 ] März\\"}, {987654, "\\"}};
    const QString names[] = {"", "Brief ] an [Müller]", "日本語の手紙", "Zero"};
    dao::Database db = dao::Database::open(main_, false, false, archive::connectString(mainPassword_));
    db.beginTrans();
    for (int i = 0; i < 48; ++i) {
      const auto& place = places[i % 4];
      const QString name = names[(i / 4) % 4] + (i < 16 ? QString() : " " + QString::number(i));
      db.execute("INSERT INTO Folders (Name, Parent, IsFolder, DatabaseID) VALUES (?1, ?2, 0, ?3)",
                 {name, place.parent, i % 12 == 5 ? 1 : 0});
      const qint32 id = db.openRecordset("SELECT last_insert_rowid()").field(0).value().toInt();
      if (i % 12 == 5) {
        kept_ << id;
      } else {
        removedLines_[id] = QString::number(id) + " [" + place.path + name +
                            "] - Removed: the document referenced invalid sub 0\r\n";
      }
    }
    db.commitTrans();
  }

  // A copy of the archive in a folder of its own.
  QString copy(const QString& hint) const {
    const QString to = testsupport::makeScratchDir(hint);
    for (const QString& name : QDir(folder_).entryList(QDir::Files)) QFile::copy(folder_ + "/" + name, to + "/" + name);
    return to + "/Scan.dat";
  }

  QSet<qint32> documentsIn(const QString& main) {
    QSet<qint32> ids;
    dao::Database db = dao::Database::open(main, false, true, archive::connectString(mainPassword_));
    for (dao::Recordset rs = db.openRecordset("SELECT ID FROM Folders WHERE NOT IsFolder"); !rs.eof(); rs.moveNext()) {
      ids.insert(rs.field(0).value().toInt());
    }
    return ids;
  }

  // Every document of sub database 0 that is gone but not named in the
  // log, every kept one that is gone, and a count line for a removal that
  // did not happen in full.
  QStringList problems(const QString& main) {
    QStringList found;
    const QSet<qint32> left = documentsIn(main);
    const QString log = readText(logOf(main));
    int gone = 0;
    for (const auto& [id, line] : removedLines_) {
      if (left.contains(id)) continue;
      ++gone;
      if (!log.contains(line)) found << QString("document %1 was removed unnamed").arg(id);
    }
    for (const qint32 id : kept_) {
      if (!left.contains(id)) found << QString("document %1 of sub database 1 is gone").arg(id);
    }
    const QString counted = QString("There were %1 document links found that referenced invalid sub 0\r\n")
                                .arg(removedLines_.size());
    if (log.contains(counted) && gone != int(removedLines_.size())) {
      found << QString("the log counts %1 removed, %2 went").arg(removedLines_.size()).arg(gone);
    }
    return found;
  }

  std::map<qint32, QString> removedLines_;
  QSet<qint32> kept_;
};

TEST_F(PdbListCrashTest, KilledAnywhereEveryRemovedDocumentIsNamed) {
  // An undisturbed run: every boundary it passes, in order.
  QStringList labels;
  {
    const QString main = copy("pdblist-undisturbed");
    Child child(main, 0);
    ASSERT_TRUE(child.waitLine("CRASHCHILD start", 20000));
    ASSERT_TRUE(child.waitFinished(60000, false));
    ASSERT_TRUE(child.lines().contains("CRASHCHILD done"));
    for (const QString& line : child.lines()) {
      if (line.startsWith("CRASHSTEP ")) labels << line.section(' ', 2, -1);
    }
    EXPECT_EQ(problems(main).join("\n").toStdString(), "");
    EXPECT_EQ(documentsIn(main), kept_);
  }
  ASSERT_TRUE(labels.contains("pdb list: documents removed / passed")) << labels.join("\n").toStdString();
  for (long at = 1; at <= labels.size(); ++at) {
    const QString main = copy("pdblist-" + QString::number(at));
    SCOPED_TRACE(QString("killed at boundary %1 (%2)").arg(at).arg(labels[at - 1]).toStdString());
    {
      Child child(main, at);
      ASSERT_TRUE(child.waitLine("CRASHCHILD start", 20000));
      ASSERT_TRUE(child.waitFinished(60000, false));
      EXPECT_TRUE(child.lines().contains(QString("CRASHKILL %1 %2").arg(at).arg(labels[at - 1])));
    }
    EXPECT_EQ(problems(main).join("\n").toStdString(), "");
    // The next open removes what is left of them, and names it.
    {
      testsupport::MessageBoxAnswerer answerer;
      dbmaint::g_sLogFileName = logOf(main);
      dbmaint::CDatabase db;
      ASSERT_TRUE(db.OpenDatabase(db.ConnectString(main, version5()), false));
      db.ManagePdbList(nullptr);
    }
    EXPECT_EQ(problems(main).join("\n").toStdString(), "");
    EXPECT_EQ(documentsIn(main), kept_);
  }
  std::printf("pdb list crash test: killed at each of %d boundaries: %s\n", int(labels.size()),
              qPrintable(labels.join("; ")));
}

}  // namespace
