// Imports and scan sessions killed with SIGKILL between two writes to the
// files, at a seeded place among those a run makes, and between the steps
// of a store (test hooks stop the child there): after
// every kill the archive passes SQLite's integrity check, every document
// row has its picture, every follow-up page its head, the pages of a
// document run from 1 without a gap, and every document the child reported
// stored is still there with the bytes it had. The seed is printed; set
// SORTAVO_CRASH_SEED to repeat a run.

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QRandomGenerator>
#include <QThread>
#include <cstdio>
#include <map>

#include "capture/capture_test_fixture.h"
#include "database/compact_test_archive.h"
#include "database/dao_session.h"
#include "database/store_transaction.h"
#include "platform/imaging/image_holder.h"
#include "platform/imaging/image_codec.h"
#include "testsupport/crash_stop.h"
#include "testsupport/test_child.h"
#include "testsupport/test_environment.h"

namespace {

using Hashes = std::map<qint32, QByteArray>;

constexpr int kScanPages = 6;  // the scanned multipage document's pages

void say(const QString& line) {
  std::printf("CRASHCHILD %s\n", line.toUtf8().constData());
  std::fflush(stdout);
}

QByteArray hashOf(const QByteArray& bytes) {
  return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// Every document row's picture, read through its Databases row; a missing
// or empty one is reported in `problems`.
Hashes pictures(dao::Database& main, QStringList& problems) {
  Hashes out;
  dao::Recordset rs = main.openRecordset(
      "SELECT f.ID AS ID, d.Database AS Path FROM Folders f LEFT JOIN Databases d ON d.ID = "
      "f.DatabaseID WHERE NOT f.IsFolder ORDER BY f.ID");
  QMap<QString, dao::Database> subs;
  for (; !rs.eof(); rs.moveNext()) {
    const qint32 id = rs.value("ID").toInt();
    const QString path = rs.value("Path").toString();
    if (path.isEmpty() || !QFile::exists(path)) {
      problems << QString("document %1 has no sub database").arg(id);
      continue;
    }
    if (!subs.contains(path))
      subs[path] = dao::Database::open(path, false, true, testarchive::connect());
    dao::Recordset p =
        subs[path].openRecordset("SELECT Picture FROM Pictures WHERE ID = ?1", {id});
    const QByteArray bytes = p.eof() ? QByteArray() : p.value("Picture").toByteArray();
    if (bytes.isEmpty()) {
      problems << QString("document %1 has no picture").arg(id);
      continue;
    }
    out[id] = hashOf(bytes);
  }
  return out;
}

class StoreCrash : public capturetest::CaptureTest {
 protected:
  void makeFiles(const QString& dir, QRandomGenerator& random) {
    for (int i = 0; i < 10; ++i) {
      const int kind = i % 5;
      const QString path = dir + QString("/file%1").arg(i, 2, 10, QChar('0'));
      if (kind == 3) {
        QFile f(path + ".txt");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(200 + int(random.bounded(4000)), char('a' + i)));
        continue;
      }
      const int pages = kind == 1 ? 3 + int(random.bounded(4)) : 1;
      pagesOfFile[path + (kind == 2 ? ".jpg" : ".tif")] = pages;
      for (int p = 0; p < pages; ++p) {
        imaging::ImageHolder holder;
        holder.ImgCreate(300 + int(random.bounded(300)), 400, kind == 2 ? 24 : 1);
        if (kind == 2) {
          ASSERT_EQ(holder.ImgSave(path + ".jpg", imaging::kFormatJpegFile, 24, 75, 0), 0);
        } else {
          ASSERT_EQ(holder.ImgSave(path + ".tif", imaging::kFormatTiffFile, 1, 0, 1), 0);
        }
      }
    }
  }

  std::map<QString, int> pagesOfFile;  // the multipage files made

  Hashes reported;  // the documents the children said they stored
  std::map<QString, int> stepsOf;  // commits and their eves in a whole run
  std::map<QString, long long> changesOf;  // changes to the files in a whole run
  QList<std::pair<QString, QString>> childEnvironment;  // more for the child

  // Runs the child in `mode` on the files of folder `files`, stopped for
  // good at its stopAt-th step or its stopAtChange-th change of a file (0:
  // neither); true when it was killed there. finished: it ran to its end.
  bool runChild(const QString& mode, const QString& files, int stopAt, long long stopAtChange,
                bool& finished) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("SORTAVO_CRASH_ARCHIVE", main_);
    env.insert("SORTAVO_CRASH_FOLDER", QString::number(folder));
    env.insert("SORTAVO_CRASH_FILES", files);
    env.insert("SORTAVO_CRASH_MODE", mode);
    env.insert("SORTAVO_CRASH_STOP", QString::number(stopAt));
    env.insert("SORTAVO_CRASH_CHANGE", QString::number(stopAtChange));
    for (const auto& [name, value] : childEnvironment) env.insert(name, value);
    testsupport::TestChild child(testsupport::TestChild::thisProgram(),
                                 testsupport::TestChild::testArguments("StoreCrash.DISABLED_Child"),
                                 env);
    EXPECT_TRUE(child.started());
    bool killed = false;
    // Generous limits: a hang, not a slow machine, is what they catch.
    if (child.waitLine("CRASHCHILD ready", 120000, false)) {
      if (stopAt > 0) {
        killed = child.waitLine("CRASHCHILD stopped", 240000, false).has_value();
      } else if (stopAtChange > 0) {
        // The archive grows from run to run, so a run may make a few
        // changes fewer than the counted one: it may end first.
        killed = child.waitLine("STOPPED", 240000, false).has_value() && child.running();
      }
    }
    // A child the scanner's test backend left stuck is ended like the rest.
    if (!killed && !child.waitFinished(60000, false)) killed = true;
    child.kill();
    finished = false;
    for (const QString& line : child.lines()) {
      if (!killed && line.startsWith("CRASHCHILD done ")) {
        finished = true;
        stepsOf[mode] = std::max(stepsOf[mode], line.section(' ', 2, 2).toInt());
        changesOf[mode] = std::max(changesOf[mode], line.section(' ', 3, 3).toLongLong());
      }
    }
    for (const QString& line : child.lines()) {
      if (!line.startsWith("CRASHCHILD stored ")) continue;
      const QStringList parts = line.split(' ');
      reported[parts[2].toInt()] = parts[3].toLatin1();
    }
    return killed;
  }

  // What must hold after any kill; `reported` are the documents the child
  // said were stored, with their pictures' hashes.
  QStringList check(const Hashes& reported) {
    QStringList problems;
    QStringList files{main_};
    try {
      dao::Database main = dao::Database::open(main_, false, false, testarchive::connect());
      for (dao::Recordset rs = main.openRecordset("SELECT Database FROM Databases"); !rs.eof();
           rs.moveNext()) {
        const QString path = rs.value("Database").toString();
        if (!QFile::exists(path)) continue;
        files << path;
        // The layer's open rolls back what a killed writer left half done.
        dao::Database::open(path, false, false, testarchive::connect()).close();
      }
      for (const QString& f : files) {
        const QString ok = testarchive::integrity(f);
        if (ok != "ok") problems << f + ": integrity " + ok;
      }
      const Hashes stored = pictures(main, problems);
      for (const auto& [id, hash] : reported) {
        const auto it = stored.find(id);
        if (it == stored.end())
          problems << QString("reported document %1 is gone").arg(id);
        else if (it->second != hash)
          problems << QString("document %1 has other bytes").arg(id);
      }
      // Heads and their pages.
      std::map<qint32, QList<int>> pagesOf;
      std::map<qint32, int> expected;  // an imported file's pages, a scanned document's 6
      for (dao::Recordset rs = main.openRecordset(
               "SELECT ID, Template1, Page, Notes FROM Folders WHERE NOT IsFolder");
           !rs.eof(); rs.moveNext()) {
        const qint32 id = rs.value("ID").toInt();
        const QString kind = rs.value("Template1").toString();
        if (kind.startsWith("MP[")) {
          pagesOf[id].append(rs.value("Page").toInt());
          const QString source = rs.value("Notes").toString().section("\r\n", 0, 0);
          const auto file = pagesOfFile.find(source);
          expected[id] = file != pagesOfFile.end() ? file->second : kScanPages;
        }
        if (kind.startsWith("MC")) pagesOf[kind.mid(2).toInt()].append(rs.value("Page").toInt());
      }
      for (auto& [head, pages] : pagesOf) {
        if (main.openRecordset("SELECT ID FROM Folders WHERE ID = ?1 AND Template1 LIKE 'MP[*'",
                               {head})
                .eof()) {
          problems << QString("pages without their head %1").arg(head);
          continue;
        }
        std::sort(pages.begin(), pages.end());
        if (pages.size() != expected[head])
          problems << QString("document %1 has %2 of %3 pages").arg(head).arg(pages.size()).arg(expected[head]);
        for (int i = 0; i < pages.size(); ++i) {
          if (pages[i] != i + 1) {
            problems << QString("document %1 has pages %2").arg(head).arg(
                            QStringList([&] {
                              QStringList t;
                              for (int p : pages) t << QString::number(p);
                              return t;
                            }())
                                .join(','));
            break;
          }
        }
      }
    } catch (const dao::DaoError& e) {
      problems << "reading: " + e.description();
    }
    return problems;
  }
};

// The child: imports the files of SORTAVO_CRASH_FILES (mode import) or
// scans a multipage document and then single pages (mode scan) into the
// archive SORTAVO_CRASH_ARCHIVE, saying what it stored; with
// SORTAVO_CRASH_STOP n it stops for good before or after its nth commit.
TEST_F(StoreCrash, DISABLED_Child) {
  DAOImpl::DBClosePicbase();
  DAOImpl::DBClose();
  main_ = qEnvironmentVariable("SORTAVO_CRASH_ARCHIVE");
  ASSERT_EQ(DAOImpl::DBOpen(main_, false, false, storetest::version5()), 0);
  folder = qEnvironmentVariableIntValue("SORTAVO_CRASH_FOLDER");
  const int stopAt = qEnvironmentVariableIntValue("SORTAVO_CRASH_STOP");
  testsupport::stopAtFileChange(qEnvironmentVariableIntValue("SORTAVO_CRASH_CHANGE"));
  qint32 lastReported = 0;
  {
    dao::Recordset rs = g_dbMain.openRecordset("SELECT max(ID) AS M FROM Folders");
    lastReported = rs.value("M").toInt();
  }
  int steps = 0;
  database::SetStoreStepHook([&](database::StoreStep step, const QString& path) {
    ++steps;
    if (step == database::StoreStep::AfterCommit && path == main_) {
      // The documents committed now, with their pictures' hashes.
      QStringList problems;
      dao::Database reader = dao::Database::open(main_, false, true, storetest::version5());
      const Hashes now = pictures(reader, problems);
      for (const auto& [id, hash] : now) {
        if (id > lastReported) say(QString("stored %1 %2").arg(id).arg(QString::fromLatin1(hash)));
      }
      if (!now.empty()) lastReported = std::max(lastReported, now.rbegin()->first);
    }
    if (steps == stopAt) {
      say("stopped");
      for (;;) QThread::sleep(1);
    }
  });
  say("ready");
  if (qEnvironmentVariable("SORTAVO_CRASH_MODE") == "import") {
    QStringList files;
    const QDir dir(qEnvironmentVariable("SORTAVO_CRASH_FILES"));
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name))
      files << dir.filePath(name);
    dialog->SetDocumentInfo("Batch", {}, "", "", "");
    dialog->ImportFiles(files);
  } else {
    dialog->SetDocumentInfo("Scan", {}, "", "", "");
    dialog->SetScannerOptions(false, true, true, false, false, 0, 0, 1);
    int delivered = 0;
    int last = 0;
    QObject::connect(&lMain, &imaging::ImagingControl::PageDelivered, [&] {
      if (++delivered == last) lMain.ImgTwainEnd();
    });
    const int singles = qEnvironmentVariableIsSet("SORTAVO_CRASH_SINGLES")
                            ? qEnvironmentVariableIntValue("SORTAVO_CRASH_SINGLES")
                            : 3;
    for (const auto& [pageNumber, pages] : {std::pair{0, kScanPages}, std::pair{-1, singles}}) {
      delivered = 0;
      last = pages;
      capture->m_nPageNumber = pageNumber;
      capture->AcquireScans(false);
    }
  }
  database::SetStoreStepHook({});
  say(QString("done %1 %2").arg(steps).arg(testsupport::fileChanges()));
}

TEST_F(StoreCrash, KilledAnywhereEveryDocumentIsWholeOrAbsent) {
  const quint32 seed = testsupport::crashSeed();
  RecordProperty("seed", std::to_string(seed));
  QRandomGenerator random(seed);
  const QString files = testsupport::makeScratchDir("crash-files");
  makeFiles(files, random);
  DAOImpl::DBClosePicbase();
  DAOImpl::DBClose();

  auto run = [&](const QString& mode, int stopAt, long long stopAtChange, bool& finished) {
    return runChild(mode, files, stopAt, stopAtChange, finished);
  };

  QElapsedTimer clock;
  clock.start();
  // Whole runs first: they tell how many steps a run has.
  for (const QString mode : {"import", "scan"}) {
    bool finished = false;
    run(mode, 0, 0, finished);
    if (!finished) run(mode, 0, 0, finished);  // the backend's rare stuck reader
    ASSERT_TRUE(finished) << mode.toStdString();
    ASSERT_GT(stepsOf[mode], 0);
    ASSERT_GT(changesOf[mode], 0);
  }
  ASSERT_EQ(check(reported).join("\n").toStdString(), "");
  int kills = 0, atSteps = 0;
  constexpr int kRounds = 12;
  for (int round = 0; round < kRounds; ++round) {
    const QString mode = round % 2 ? "scan" : "import";
    const bool atStep = (round / 2) % 2 == 0;
    const int stopAt = atStep ? 1 + int(random.bounded(stepsOf[mode])) : 0;
    const long long change = atStep ? 0 : 1 + qint64(random.bounded(quint32(changesOf[mode])));
    SCOPED_TRACE(QString("round %1 %2 %3")
                     .arg(round)
                     .arg(mode)
                     .arg(atStep ? QString("step %1").arg(stopAt) : QString("file change %1").arg(change))
                     .toStdString());
    bool finished = false;
    if (run(mode, stopAt, change, finished)) {
      ++kills;
      if (atStep) ++atSteps;
    }
    EXPECT_EQ(check(reported).join("\n").toStdString(), "");
  }
  // Runs after all those kills still store everything they are given.
  for (const QString mode : {"import", "scan"}) {
    const size_t before = reported.size();
    bool finished = false;
    run(mode, 0, 0, finished);
    if (!finished) run(mode, 0, 0, finished);  // the backend's rare stuck reader
    EXPECT_TRUE(finished) << mode.toStdString();
    EXPECT_GT(reported.size(), before) << mode.toStdString();
    EXPECT_EQ(check(reported).join("\n").toStdString(), "");
  }
  std::printf(
      "crash test: seed %u, %d rounds, %d kills (%d between steps of %d/%d), %zu documents, "
      "%.1f s\n",
      seed, kRounds, kills, atSteps, stepsOf["import"], stepsOf["scan"], reported.size(),
      double(clock.elapsed()) / 1000.0);
  EXPECT_GT(kills, 0);
}

// A store takes a document's number, assigns its sub database, commits
// its picture there and last writes its rows, each in a write of its own:
// a kill before each of those commits in turn (the state every earlier one
// left) leaves every document whole or absent. A photo, a stored file and
// a three-page file are imported; six scanned pages make one document and
// a seventh one of its own.
TEST_F(StoreCrash, KilledBeforeEachCommitOfAStoreEveryDocumentIsWholeOrAbsent) {
  const QString files = testsupport::makeScratchDir("crash-few");
  for (const auto& [name, pages] : {std::pair{"a.jpg", 1}, std::pair{"b.tif", 3}}) {
    const QString path = files + "/" + name;
    for (int p = 0; p < pages; ++p) {
      imaging::ImageHolder holder;
      holder.ImgCreate(300 + 20 * p, 400, pages == 1 ? 24 : 1);
      ASSERT_EQ(pages == 1 ? holder.ImgSave(path, imaging::kFormatJpegFile, 24, 75, 0)
                           : holder.ImgSave(path, imaging::kFormatTiffFile, 1, 0, 1),
                0);
    }
    if (pages > 1) pagesOfFile[path] = pages;
  }
  {
    QFile text(files + "/c.txt");
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write(QByteArray(5000, 'c'));
  }
  childEnvironment = {{"SORTAVO_CRASH_SINGLES", "1"}};
  DAOImpl::DBClosePicbase();
  DAOImpl::DBClose();
  int kills = 0;
  for (const QString mode : {"import", "scan"}) {
    SCOPED_TRACE(mode.toStdString());
    bool finished = false;
    runChild(mode, files, 0, 0, finished);
    if (!finished) runChild(mode, files, 0, 0, finished);  // the backend's rare stuck reader
    ASSERT_TRUE(finished);
    ASSERT_EQ(check(reported).join("\n").toStdString(), "");
    // Steps come in pairs: the eve of a commit, then the commit done. Each
    // page commits its picture and each document its rows; a single page
    // takes its number alone, the three pages of the TIFF take theirs in
    // one write.
    const int steps = stepsOf[mode];
    ASSERT_GE(steps, 2 * (mode == "import" ? 5 + 3 + 3 : 7 * 2 + 2));
    for (int stopAt = 1; stopAt < steps; stopAt += 2) {
      SCOPED_TRACE(stopAt);
      if (runChild(mode, files, stopAt, 0, finished)) ++kills;
      EXPECT_EQ(check(reported).join("\n").toStdString(), "");
    }
  }
  EXPECT_GT(kills, 0);
  std::printf("killed %d times before a commit; %d and %d steps\n", kills, stepsOf["import"],
              stepsOf["scan"]);
}

}  // namespace
