// The checks of the main window while another program (the sqlite3 command
// inside BEGIN EXCLUSIVE, in a process of its own) holds a sub database past
// the wait for it: the file is named as in use by another program, never as
// damaged, none of its documents is listed or repaired, the check waits for
// it once, nothing on disk changes, and once the other program has let go
// the same check finds what is really there. A damaged or missing file keeps
// its report. And the window does not close while a statement waits.

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QTest>
#include <QThread>
#include <QTreeWidget>
#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "database/archive_passwords.h"
#include "database/archive_templates.h"
#include "dbmaint/dbmaint_test_support.h"
#include "dbmaint/frm_main.h"
#include "dbmaint/globals.h"
#include "dbmaint/held_files.h"
#include "dbmaint/list_rows.h"
#include "foundations/database_in_use.h"
#include "platform/dao/dao_error.h"
#include "platform/dao/lock_wait.h"
#include "platform/ui/lock_wait_pump.h"
#include "testsupport/message_box_answerer.h"
#include "testsupport/other_program_hold.h"
#include "testsupport/test_environment.h"

namespace {

using dbmaint::frmMain;
using testsupport::MessageBoxAnswerer;

const QString kCaption = QStringLiteral("Sortavo Database Maintenance");
const QString kNoErrors = QStringLiteral("No errors were found in this database.");

// A real page the thorough check decodes.
QByteArray page(int seed) {
  QImage image(48, 48, QImage::Format_RGB32);
  image.fill(qRgb(seed * 40 % 256, 90, 200));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// Every file of the folder but the tool's log, with a checksum of its bytes.
std::map<QString, QByteArray> checksums(const QString& folder) {
  std::map<QString, QByteArray> sums;
  for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden)) {
    if (f.suffix() == QStringLiteral("log")) continue;
    sums[f.fileName()] =
        QCryptographicHash::hash(dbmainttest::bytesOf(f.filePath()), QCryptographicHash::Sha256).toHex();
  }
  return sums;
}

// The problem list's rows as "key code sub-database", in a steady order.
QStringList rowsOf(QTreeWidget* list) {
  QStringList rows;
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    QTreeWidgetItem* row = list->topLevelItem(i);
    rows << dbmaint::ListRows::Key(row) + " " + dbmaint::ListRows::Tag(row).toString() + " " + row->text(2);
  }
  rows.sort();
  return rows;
}

// The box that names the files a check passed over.
QString inUseText(const QStringList& files) {
  return "These files of the archive were not checked:\r\n" + files.join("\r\n") + "\r\n\r\n" +
         User::DatabaseInUseText();
}

// The log's line for a file held past the wait: the file and the lock.
QString heldLogLine(const QString& path) {
  return "File '" + path + "' is in use by another program and was not checked: " +
         dao::DaoError::make(dao::err::Locked).description() + " (3218)\r\n";
}

class HeldCheckTest : public dbmainttest::ArchiveFixture {
 protected:
  void SetUp() override {
    ArchiveFixture::SetUp();
    dbmaint::g_sDatabasePassword.clear();
    bounds_ = dao::lockWaitBounds();
    dao::setLockWaitBounds({500, bounds_.writeMs});
    // Counts the check's waits for another program's lock (each wait's
    // start on this, the user-interface, thread).
    dao::setLockWaitHook([this](dao::LockWaitPhase phase) {
      if (phase == dao::LockWaitPhase::Started && QThread::currentThread() == qApp->thread()) ++waits_;
    });
  }
  void TearDown() override {
    dao::setLockWaitHook({});
    dao::setLockWaitBounds(bounds_);
    ArchiveFixture::TearDown();
  }
  QString log() const { return dbmainttest::readText(folder_ + "/Scan.log"); }

  dao::LockWaitBounds bounds_;
  int waits_ = 0;
};

// Scan_2.pdb as each case has it, with three documents; Scan_1.pdb always
// sound with one; in one case a damaged Scan_3.pdb with one more.
enum class Second { Sound, Garbage, NotUsable, Missing };

struct Case {
  const char* what;
  Second second;
  bool held;          // sqlite3 holds Scan_2.pdb during the first round
  bool damagedThird;  // Scan_3.pdb is garbage
};

struct Preset {
  const char* name;
  int item;  // of the Check menu
  bool documents;  // the document loop runs
  bool links;      // the link analysis runs
};

TEST_F(HeldCheckTest, AHeldSubDatabaseIsInUseNotDamagedAndTheOthersKeepTheirReports) {
  const Case cases[] = {
      {"held", Second::Sound, true, false},
      {"damaged", Second::Garbage, false, false},
      {"missing", Second::Missing, false, false},
      {"held beside a damaged one", Second::Sound, true, true},
      {"held and not usable itself", Second::NotUsable, true, false},
  };
  const Preset presets[] = {{"Quick", 0, false, true},
                            {"Normal", 1, true, false},
                            {"Thorough", 2, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    folder_ = testsupport::makeScratchDir("held");
    makeMain("Scan.dat");
    const QString sub1 = folder_ + "/Scan_1.pdb";
    const QString sub2 = folder_ + "/Scan_2.pdb";
    const QString sub3 = folder_ + "/Scan_3.pdb";
    makeSub(sub1);
    putPicture(sub1, addRow("a", 0, false, 1), page(1));
    if (c.second == Second::Garbage) {
      dbmainttest::writeBytes(sub2, QByteArray(8192, 'g'));
      addDatabase(sub2);
    } else if (c.second == Second::Missing) {
      addDatabase(sub2);
    } else {
      makeSub(sub2);
    }
    std::vector<qint32> seconds;
    for (int n = 0; n < 3; ++n) {
      seconds.push_back(addRow("b" + QString::number(n), 0, false, 2));
      if (c.second == Second::Sound || c.second == Second::NotUsable) putPicture(sub2, seconds.back(), page(n + 2));
    }
    if (c.second == Second::NotUsable) {
      // A file of the archive's kind that the tool's password does not open.
      dao::Database db = dao::Database::open(sub2, true, false, archive::connectString(dbmainttest::version5()));
      db.newPassword(dbmainttest::version5(), "another");
    }
    qint32 third = 0;
    if (c.damagedThird) {
      dbmainttest::writeBytes(sub3, QByteArray(8192, 'h'));
      addDatabase(sub3);
      third = addRow("c", 0, false, 3);
    }

    frmMain w;
    {
      MessageBoxAnswerer openBoxes;  // the open's word on damaged or missing files
      w.OpenChosen(main_);
    }
    ASSERT_EQ(w.m_sDatabaseName, main_);
    const auto before = checksums(folder_);

    // What a check finds in Scan_2.pdb and Scan_3.pdb when it can read them.
    const auto expectedRows = [&](const Preset& p, bool holding) {
      QStringList rows;
      const bool secondInUse = holding && c.held;
      const bool secondBad = c.second != Second::Sound && !secondInUse;
      const QString code2 = c.second == Second::Missing ? "2" : "512";
      if (secondBad && p.documents) {
        for (qint32 id : seconds) rows << "ID" + QString::number(id) + " " + code2 + " Scan_2.pdb";
      }
      if (c.damagedThird && p.documents) rows << "ID" + QString::number(third) + " 512 Scan_3.pdb";
      // The link analysis ends at the first file it cannot open; one in use
      // it passes over.
      if (p.links && secondBad) {
        rows << " " + code2 + " Scan_2.pdb";
      } else if (p.links && c.damagedThird) {
        rows << " 512 Scan_3.pdb";
      }
      rows.sort();
      return rows;
    };

    for (const bool holding : {true, false}) {
      std::unique_ptr<testsupport::OtherProgramHold> hold;
      if (holding && c.held) {
        hold = std::make_unique<testsupport::OtherProgramHold>(sub2);
        ASSERT_TRUE(hold->held()) << hold->output().toStdString();
      }
      const bool inUse = hold != nullptr;
      for (const Preset& p : presets) {
        SCOPED_TRACE(std::string(p.name) + (holding ? ", while held" : ", after"));
        const qsizetype logBefore = log().size();
        waits_ = 0;
        MessageBoxAnswerer answerer;
        w.miCheckSub[p.item]->trigger();
        EXPECT_TRUE(w.isEnabled());

        const QStringList rows = rowsOf(w.lvDocuments);
        EXPECT_EQ(rows.join(" | ").toStdString(), expectedRows(p, holding).join(" | ").toStdString());
        if (inUse) {
          for (qint32 id : seconds) {
            EXPECT_FALSE(rows.join(' ').contains("ID" + QString::number(id) + " ")) << id;
          }
        }
        // Told once: the file in use, else no errors when nothing was listed.
        QStringList boxes;
        for (const auto& box : answerer.boxes()) boxes << box.text;
        if (inUse) {
          EXPECT_EQ(boxes.join(" | ").toStdString(), inUseText({sub2}).toStdString());
          ASSERT_EQ(answerer.boxes().size(), 1);
          EXPECT_EQ(answerer.boxes()[0].icon, QMessageBox::Warning);
          EXPECT_EQ(answerer.boxes()[0].title, kCaption);
        } else {
          EXPECT_EQ(boxes.join(" | ").toStdString(), rows.isEmpty() ? kNoErrors.toStdString() : "");
        }
        // The log names the file and the lock once; the check waited for it once.
        const QString written = log().mid(logBefore);
        EXPECT_EQ(written.count(heldLogLine(sub2)), inUse ? 1 : 0) << written.toStdString();
        EXPECT_EQ(written.contains("No errors found in this database"), !inUse && rows.isEmpty());
        EXPECT_EQ(waits_, inUse ? 1 : 0) << written.toStdString();
        EXPECT_TRUE(checksums(folder_) == before);
      }
    }
  }
}

// The main database held past the wait: the check reads nothing more of
// it, names it as in use and does not say it found no errors; it waited
// once. Let go, the same check finds nothing wrong.
TEST_F(HeldCheckTest, AHeldMainDatabaseIsNamedInUseNotFoundWithoutErrors) {
  makeMain("Scan.dat");
  const QString sub = folder_ + "/Scan_1.pdb";
  makeSub(sub);
  for (int n = 0; n < 3; ++n) putPicture(sub, addRow("a" + QString::number(n), 0, false, 1), page(n));
  frmMain w;
  w.OpenChosen(main_);
  ASSERT_EQ(w.m_sDatabaseName, main_);
  const auto before = checksums(folder_);
  for (const bool holding : {true, false}) {
    std::optional<testsupport::OtherProgramHold> hold;
    if (holding) {
      hold.emplace(main_);
      ASSERT_TRUE(hold->held()) << hold->output().toStdString();
    }
    for (int item : {0, 1, 2}) {
      SCOPED_TRACE(QString("item %1%2").arg(item).arg(holding ? ", while held" : ", after").toStdString());
      const qsizetype logBefore = log().size();
      waits_ = 0;
      MessageBoxAnswerer answerer;
      w.miCheckSub[item]->trigger();
      EXPECT_EQ(w.lvDocuments->topLevelItemCount(), 0);
      ASSERT_EQ(answerer.boxes().size(), 1);
      EXPECT_EQ(answerer.boxes()[0].text.toStdString(),
                (holding ? inUseText({main_}) : kNoErrors).toStdString());
      const QString written = log().mid(logBefore);
      EXPECT_EQ(written.count(heldLogLine(main_)), holding ? 1 : 0) << written.toStdString();
      EXPECT_EQ(written.contains("No errors found in this database"), !holding);
      EXPECT_EQ(waits_, holding ? 1 : 0);
      EXPECT_TRUE(checksums(folder_) == before);
    }
  }
}

// Opening the main database while another program holds it past the wait:
// one wait, then one box that says another program is using the database,
// nothing of a missing file or a wrong password, and nothing opened; the
// file as it was. Let go, the same open opens it.
TEST_F(HeldCheckTest, OpeningAHeldMainDatabaseSaysOnceThatAnotherProgramUsesIt) {
  makeMain("Scan.dat");
  const QString sub = folder_ + "/Scan_1.pdb";
  makeSub(sub);
  putPicture(sub, addRow("a", 0, false, 1), page(1));
  const auto before = checksums(folder_);
  frmMain w;
  {
    testsupport::OtherProgramHold hold(main_);
    ASSERT_TRUE(hold.held()) << hold.output().toStdString();
    MessageBoxAnswerer answerer;
    w.OpenChosen(main_);
    QStringList texts;
    for (const auto& box : answerer.boxes()) texts << box.text;
    EXPECT_EQ(texts.join("\n---\n").toStdString(),
              ("The database could not be opened:\r\n" + User::DatabaseInUseText()).toStdString());
    EXPECT_EQ(waits_, 1);
    EXPECT_TRUE(w.m_sDatabaseName.isEmpty());
    EXPECT_EQ(w.windowTitle(), kCaption);
  }
  EXPECT_TRUE(checksums(folder_) == before);
  MessageBoxAnswerer answerer;
  w.OpenChosen(main_);
  EXPECT_TRUE(answerer.boxes().isEmpty());
  EXPECT_EQ(w.m_sDatabaseName, main_);
}

// Documents whose picture is missing or empty in their own sub database,
// and lies in one another program holds: the search for it there proves
// nothing, so neither the normal nor the quick check lists them (nor
// relinks them) while the file is held. Let go, the normal check relinks
// them to it.
TEST_F(HeldCheckTest, ADocumentWhosePictureMayLieInAHeldFileIsNotListed) {
  makeMain("Scan.dat");
  const QString sub1 = folder_ + "/Scan_1.pdb";
  const QString sub2 = folder_ + "/Scan_2.pdb";
  makeSub(sub1);
  makeSub(sub2);
  const qint32 lost = addRow("lost", 0, false, 1);
  const qint32 empty = addRow("empty", 0, false, 1);
  putPicture(sub1, empty, QByteArray());
  putPicture(sub2, lost, page(1));
  putPicture(sub2, empty, page(2));
  putPicture(sub2, addRow("other", 0, false, 2), page(3));  // in use, so the open keeps it
  frmMain w;
  w.OpenChosen(main_);
  ASSERT_EQ(w.m_sDatabaseName, main_);
  const auto before = checksums(folder_);
  {
    testsupport::OtherProgramHold hold(sub2);
    ASSERT_TRUE(hold.held()) << hold.output().toStdString();
    for (int item : {1, 0}) {
      SCOPED_TRACE(item == 1 ? "Normal" : "Quick");
      waits_ = 0;
      MessageBoxAnswerer answerer;
      w.miCheckSub[item]->trigger();
      EXPECT_EQ(rowsOf(w.lvDocuments).join(" | ").toStdString(), "");
      ASSERT_EQ(answerer.boxes().size(), 1);
      EXPECT_EQ(answerer.boxes()[0].text.toStdString(), inUseText({sub2}).toStdString());
      EXPECT_EQ(waits_, 1);
      EXPECT_TRUE(checksums(folder_) == before);
    }
    EXPECT_TRUE(log().contains(QString::number(lost) +
                               " - No alternative sub database found; one in use by another program was not searched"));
  }
  MessageBoxAnswerer answerer;
  w.miCheckSub[1]->trigger();
  EXPECT_TRUE(answerer.boxes().isEmpty());
  QStringList relinked = {"ID" + QString::number(empty) + " 2176 Scan_1.pdb",
                          "ID" + QString::number(lost) + " 2056 Scan_1.pdb"};
  relinked.sort();
  EXPECT_EQ(rowsOf(w.lvDocuments).join(" | ").toStdString(), relinked.join(" | ").toStdString());
  EXPECT_EQ(scalar(main_, "SELECT count(*) FROM Folders WHERE DatabaseID = 2").toInt(), 3);
}

// While a check waits for a sub database another program holds, the window
// keeps painting (the program's lock-wait pump) and will not close under the
// wait; a close asked meanwhile is taken once the wait is over.
TEST_F(HeldCheckTest, ACloseWhileAStatementWaitsIsTakenOnceTheWaitIsOver) {
  ui::InstallLockWaitPump();
  makeMain("Scan.dat");
  const QString sub = folder_ + "/Scan_1.pdb";
  makeSub(sub);
  putPicture(sub, addRow("a", 0, false, 1), page(1));

  frmMain w;
  {
    MessageBoxAnswerer notice;  // the first activation's
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    ASSERT_TRUE(notice.waitForBoxes(1));
    w.OpenChosen(main_);
    ASSERT_EQ(w.m_sDatabaseName, main_);
  }
  // Another window of the program, painted during the wait: it asks the
  // main window to close from there, as a click on its frame would.
  struct Painted : QWidget {
    QPointer<QWidget> target;
    std::optional<bool> closed;
    bool visibleAfterClose = false;
    int paintsInWait = 0;
    void paintEvent(QPaintEvent*) override {
      QPainter(this).fillRect(rect(), Qt::white);
      if (dao::lockWaitActive()) {
        ++paintsInWait;
        if (!closed && target) {
          closed = target->close();
          visibleAfterClose = target->isVisible();
        }
      }
      if (!closed) update();
    }
  } other;
  other.target = &w;
  other.resize(100, 60);
  other.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));

  testsupport::OtherProgramHold hold(sub);
  ASSERT_TRUE(hold.held()) << hold.output().toStdString();
  MessageBoxAnswerer answerer;
  w.miCheckSub[1]->trigger();
  ASSERT_TRUE(other.closed.has_value());
  EXPECT_FALSE(*other.closed);
  EXPECT_TRUE(other.visibleAfterClose);
  EXPECT_GE(other.paintsInWait, 1);
  // A guard against a hang only.
  static_cast<void>(QTest::qWaitFor([&w] { return !w.isVisible(); }, 20000));
  EXPECT_FALSE(w.isVisible());
  ASSERT_EQ(answerer.boxes().size(), 1);
  EXPECT_EQ(answerer.boxes()[0].text, inUseText({sub}));
  dao::setLockWaitHook({});
}

// A file met by two names (as stored, and beside the main database through
// a link) is one file: noted once, logged once, known by either name.
TEST_F(HeldCheckTest, AHeldFileIsOneFileWhateverItsName) {
  makeMain("Scan.dat");
  dbmaint::g_sLogFileName = folder_ + "/Scan.log";
  const QString sub = folder_ + "/Scan_1.pdb";
  makeSub(sub);
  const QString other = folder_ + "/sub/../Scan_1.pdb";
  QDir().mkpath(folder_ + "/sub");
  const QString link = folder_ + "/Link_1.pdb";
  ASSERT_TRUE(QFile::link(sub, link));

  dbmaint::HeldFiles held;
  EXPECT_TRUE(held.Empty());
  EXPECT_FALSE(held.Contains(sub));
  const dao::DaoError lock = dao::DaoError::make(dao::err::Locked);
  held.Note(sub, lock);
  held.Note(other, lock);
  held.Note(link, lock);
  EXPECT_FALSE(held.Empty());
  EXPECT_EQ(held.Paths(), QStringList({sub}));
  EXPECT_TRUE(held.Contains(other));
  EXPECT_TRUE(held.Contains(link));
  EXPECT_FALSE(held.Contains(main_));
  EXPECT_EQ(log().count(" is in use by another program"), 1);
  EXPECT_TRUE(log().contains(heldLogLine(sub)));
  EXPECT_EQ(held.Message(), inUseText({sub}));

  // Two files, in the order met.
  held.Note(main_, dao::DaoError::heldElsewhere(dao::err::FileInUse, main_));
  EXPECT_EQ(held.Message(), inUseText({sub, main_}));
}

}  // namespace
