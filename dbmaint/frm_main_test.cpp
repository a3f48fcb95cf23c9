// The main window, the information and About windows offscreen, with real
// widgets, events and archives.

#include "dbmaint/frm_main.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <functional>
#include <map>
#include <memory>

#include <QApplication>
#include <QDate>
#include <QPalette>
#include <QLocale>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "database/archive_passwords.h"
#include "database/archive_templates.h"
#include "dbmaint/dbmaint_test_support.h"
#include "dbmaint/frm_about.h"
#include "dbmaint/frm_information.h"
#include "dbmaint/frm_reorganize.h"
#include "dbmaint/globals.h"
#include "dbmaint/list_rows.h"
#include "dbmaint/splitter_layout.h"
#include "dbmaint/tools.h"
#include "foundations/database_in_use.h"
#include "foundations/lanuage.h"
#include "platform/dao/lock_wait.h"
#include "platform/ui/twips.h"
#include "testsupport/message_box_answerer.h"
#include "testsupport/other_program_hold.h"
#include "testsupport/test_child.h"
#include "testsupport/test_environment.h"

namespace {

using dbmaint::frmMain;
using testsupport::MessageBoxAnswerer;

const QString kCaption = QStringLiteral("Sortavo Database Maintenance");

class FrmMainTest : public dbmainttest::ArchiveFixture {
 protected:
  void SetUp() override {
    ArchiveFixture::SetUp();
    dbmaint::g_sDatabasePassword.clear();
  }
  bool databaseMenusEnabled(frmMain& w) {
    return w.miDocuments->menuAction()->isEnabled() && w.miAnalyse->menuAction()->isEnabled();
  }
  // Scan.dat in the folder with two sub databases, Scan_1.pdb and
  // Scan_2.pdb, each holding one document's picture; the documents.
  std::vector<qint32> makeTwoSubDatabases() {
    makeMain("Scan.dat");
    std::vector<qint32> docs;
    for (int n : {1, 2}) {
      const QString sub = folder_ + "/Scan_" + QString::number(n) + ".pdb";
      archive::writeTemplate(archive::Template::Pictures, sub);
      run("INSERT INTO Databases (ID, Database) VALUES (?1, ?2)", {n, sub});
      docs.push_back(addRow("Letter", 0, false, n));
      putPicture(sub, docs.back(), "page " + QByteArray::number(n));
    }
    return docs;
  }
};

TEST_F(FrmMainTest, OpensEachKindOfArchiveWithItsPassword) {
  struct Case {
    const char* name;
    QString password;
    bool tvLayout;  // Folders has Page and Content (always so in our template)
    short version;
  };
  const QString v4 = archive::password(archive::PasswordRole::Version4);
  const QString tv = archive::password(archive::PasswordRole::Tenvaro);
  const Case cases[] = {
      {"v5.dat", dbmainttest::version5(), true, 5},
      {"v4.dat", v4, true, 4},
      {"tv.dat", tv, true, 2},
      // Without a password a file opens with any: the version-5 test takes it.
      {"nopassword.dat", QString(), true, 5},
  };
  for (const Case& c : cases) {
    makeMain(c.name, c.password);
    frmMain w;
    MessageBoxAnswerer answerer;
    w.OpenChosen(main_);
    EXPECT_EQ(w.m_sDatabaseName, main_) << c.name;
    EXPECT_EQ(w.m_nVersion, c.version) << c.name;
    EXPECT_EQ(dbmaint::g_sDatabasePassword,
              c.password.isEmpty() ? dbmainttest::version5() : c.password)
        << c.name;
    EXPECT_EQ(w.windowTitle(), kCaption + " - [" + main_ + "]") << c.name;
    EXPECT_TRUE(databaseMenusEnabled(w)) << c.name;
    EXPECT_FALSE(w.miReorganize->isEnabled()) << c.name;  // no sub database: taken as missing
    EXPECT_TRUE(w.m_bMissingPdbs) << c.name;
    const QString log = main_.left(main_.size() - 4) + ".log";
    EXPECT_EQ(dbmaint::g_sLogFileName, log);
    // The connection first, then the sub-database list's lines.
    const QStringList lines = dbmainttest::readText(log).split("\r\n");
    ASSERT_GE(lines.size(), 2) << c.name;
    EXPECT_EQ(lines[0], "Connected to " + main_) << c.name;
    EXPECT_EQ(lines[1], "There were 0 document links found that referenced invalid sub 0") << c.name;
    // Version 0 shows the Tenvaro attempt's boxes before the empty password opens it.
    EXPECT_EQ(answerer.boxes().isEmpty(), c.version != 0) << c.name;
  }
}

TEST_F(FrmMainTest, TenvaroFirstLayoutIsVersionOne) {
  makeMain("tv1.dat", archive::password(archive::PasswordRole::Tenvaro));
  {
    dao::Database db = dao::Database::open(main_, true, false,
                                           archive::connectString(archive::PasswordRole::Tenvaro));
    dao::TableDef folders = db.tableDef("Folders");
    folders.deleteField("Content");
  }
  frmMain w;
  w.OpenChosen(main_);
  EXPECT_EQ(w.m_nVersion, 1);
  EXPECT_EQ(dbmaint::g_sDatabasePassword, archive::password(archive::PasswordRole::Tenvaro));
}

// A plain SQLite file of another program, in WAL mode when asked.
QString foreignDatabase(const QString& path, bool wal) {
  sqlite3* db = nullptr;
  sqlite3_open(QFile::encodeName(path).constData(), &db);
  if (wal) sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
  sqlite3_exec(db, "CREATE TABLE Folders(ID INTEGER PRIMARY KEY, Name TEXT)", nullptr, nullptr,
               nullptr);
  sqlite3_close(db);
  return path;
}

TEST_F(FrmMainTest, BadFilesLeaveNoDatabaseAndAreNotChanged) {
  const QByteArray garbage(10000, 'z');
  QStringList paths = {folder_ + "/garbage.dat", folder_ + "/empty.dat",
                       folder_ + "/odd;'name\".dat"};
  dbmainttest::writeBytes(paths[0], garbage);
  dbmainttest::writeBytes(paths[1], QByteArray());
  dbmainttest::writeBytes(paths[2], garbage);
  paths << foreignDatabase(folder_ + "/foreign.dat", false)
        << foreignDatabase(folder_ + "/wal.dat", true);
  makeMain("good.dat");
  dbmainttest::writeBytes(folder_ + "/truncated.dat", dbmainttest::bytesOf(main_).left(3000));
  paths << folder_ + "/truncated.dat";
  paths << makeMain("otherpassword.dat", "not one of ours");
  for (const QString& path : paths) {
    frmMain w;
    MessageBoxAnswerer answerer;
    const QByteArray before = dbmainttest::bytesOf(path);
    w.OpenChosen(path);
    EXPECT_TRUE(w.m_sDatabaseName.isEmpty()) << path.toStdString();
    EXPECT_EQ(w.windowTitle(), kCaption);
    EXPECT_FALSE(databaseMenusEnabled(w));
    EXPECT_TRUE(dbmaint::g_sLogFileName.isEmpty());
    EXPECT_FALSE(answerer.boxes().isEmpty());
    EXPECT_EQ(dbmainttest::bytesOf(path), before) << path.toStdString();
  }
  // A good archive at a path with ";" and quotes opens.
  makeMain("odd;'name\" 2.dat");
  frmMain w;
  w.OpenChosen(main_);
  EXPECT_EQ(w.m_sDatabaseName, main_);
}

TEST_F(FrmMainTest, LogFileLiesBesideTheDatabaseWhateverTheFolderName) {
  folder_ += "/a.b";
  QDir().mkpath(folder_);
  makeMain("Archive");
  frmMain w;
  w.OpenChosen(main_);
  EXPECT_EQ(dbmaint::g_sLogFileName, folder_ + "/Archive.log");
  EXPECT_TRUE(QFile::exists(folder_ + "/Archive.log"));
}

TEST_F(FrmMainTest, ReadOnlyAttributeIsClearedBeforeTheConnection) {
  makeMain();
  QFile::setPermissions(main_, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
  frmMain w;
  w.OpenChosen(main_);
  EXPECT_EQ(w.m_sDatabaseName, main_);
  EXPECT_TRUE(QFile::permissions(main_) & QFile::WriteOwner);
  EXPECT_TRUE(w.Database().m_AdoCnMain->canWrite());
}

// The archive's file is read-only by its mode and reached through a link:
// a root user could write it, yet the tool takes it as read-only and
// changes nothing, not even through the list's repairs.
TEST_F(FrmMainTest, AReadOnlyArchiveBehindALinkIsNotOpenedForWriting) {
  makeMain("Scan.dat");
  addRow("Zero", 0, false, 0);  // a row the list's repair deletes
  const QString target = testsupport::makeScratchDir("target") + "/Scan.dat";
  ASSERT_TRUE(QFile::rename(main_, target));
  ASSERT_TRUE(QFile::link(target, main_));
  ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0444), 0);
  const QByteArray before = dbmainttest::bytesOf(target);
  frmMain w;
  MessageBoxAnswerer answerer;
  w.OpenChosen(main_);
  EXPECT_TRUE(w.m_sDatabaseName.isEmpty());
  EXPECT_FALSE(databaseMenusEnabled(w));
  ASSERT_TRUE(dbmaint::CDatabase::Connected(w.Database().m_AdoCnMain));
  EXPECT_FALSE(w.Database().m_AdoCnMain->canWrite());
  w.Database().m_AdoCnMain.reset();
  EXPECT_EQ(dbmainttest::bytesOf(target), before);
  EXPECT_FALSE(QFile::exists(target + "-journal"));
  EXPECT_EQ(QFileInfo(target).permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther), 0);
  EXPECT_TRUE(QFileInfo(main_).isSymLink());
}

TEST_F(FrmMainTest, VersionTestThroughTheLayer) {
  frmMain w;
  const QString v4 = archive::password(archive::PasswordRole::Version4);
  const QString v5 = dbmainttest::version5();
  EXPECT_EQ(w.GetDatabaseVersion(makeMain("five.dat"), v4, v5), 5);
  EXPECT_EQ(w.GetDatabaseVersion(makeMain("four.dat", v4), v4, v5), 4);
  EXPECT_EQ(w.GetDatabaseVersion(
                makeMain("tv.dat", archive::password(archive::PasswordRole::Tenvaro)), v4, v5),
            0);
  EXPECT_EQ(w.GetDatabaseVersion(folder_ + "/missing.dat", v4, v5), 0);
  EXPECT_FALSE(QFile::exists(folder_ + "/missing.dat"));
}

TEST_F(FrmMainTest, CancelAfterAnOpenLeavesTheNoDatabaseState) {
  makeMain();
  frmMain w;
  w.OpenChosen(main_);
  ASSERT_EQ(w.m_sDatabaseName, main_);
  new QTreeWidgetItem(w.lvPicbases, {"kept"});
  new QTreeWidgetItem(w.lvDocuments, {"problem"});
  // The real dialog, cancelled.
  QTimer::singleShot(50, [] {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (auto* dialog = qobject_cast<QFileDialog*>(top); dialog && dialog->isVisible())
        dialog->reject();
    }
  });
  w.miOpen->trigger();
  EXPECT_TRUE(w.m_sDatabaseName.isEmpty());
  EXPECT_EQ(w.windowTitle(), kCaption);
  EXPECT_TRUE(dbmaint::g_sLogFileName.isEmpty());
  EXPECT_FALSE(databaseMenusEnabled(w));
  EXPECT_FALSE(w.miReorganize->isEnabled());
  EXPECT_EQ(w.lvDocuments->topLevelItemCount(), 0);
  EXPECT_EQ(w.lvPicbases->topLevelItemCount(), 1);
  EXPECT_TRUE(w.m_bMissingPdbs);
  EXPECT_FALSE(w.m_bAnalysed);
}

class FrmMainRemoval : public FrmMainTest {
 protected:
  void SetUp() override {
    FrmMainTest::SetUp();
    makeMain();
    sub_ = folder_ + "/Archive_1.pdb";
    const qint32 subId = makeSub(sub_);
    for (int i = 1; i <= 5; ++i) {
      ids_.push_back(addRow("Doc " + QString::number(i), 0, false, subId));
      putPicture(sub_, ids_.back(), "page");
    }
    window_ = std::make_unique<frmMain>();
    window_->OpenChosen(main_);
    ASSERT_EQ(window_->m_sDatabaseName, main_);
    for (int i = 0; i < 5; ++i) {
      auto* row = dbmaint::ListRows::Add(window_->lvDocuments, "ID" + QString::number(ids_[i]),
                                         "Doc " + QString::number(i + 1));
      dbmaint::ListRows::SetTag(row, 128);
    }
  }
  QStringList rowTexts() {
    QStringList texts;
    for (int i = 0; i < window_->lvDocuments->topLevelItemCount(); ++i) {
      texts << window_->lvDocuments->topLevelItem(i)->text(0);
    }
    return texts;
  }
  QString sub_;
  std::vector<qint32> ids_;
  std::unique_ptr<frmMain> window_;
};

TEST_F(FrmMainRemoval, RemovesExactlyTheSelectedRows) {
  QTreeWidget* list = window_->lvDocuments;
  list->topLevelItem(1)->setSelected(true);
  list->topLevelItem(3)->setSelected(true);
  MessageBoxAnswerer answerer({QMessageBox::Yes});
  window_->miRemoveDocs->setEnabled(true);
  window_->miRemoveDocs->trigger();
  ASSERT_EQ(answerer.boxes().size(), 1);
  EXPECT_EQ(answerer.boxes()[0].text, "Are you sure you want to remove all selected documents?");
  EXPECT_EQ(answerer.boxes()[0].title, "Remove?");
  EXPECT_EQ(rowTexts(), QStringList({"Doc 1", "Doc 3", "Doc 5"}));
  window_->m_Database.reset();
  EXPECT_EQ(count(main_, "SELECT count(*) FROM Folders WHERE ID IN (?1, ?2)", {ids_[1], ids_[3]}),
            0);
  EXPECT_EQ(count(main_, "SELECT count(*) FROM Folders"), 3);
  EXPECT_EQ(count(sub_, "SELECT count(*) FROM Pictures"), 3);
  const QString log = dbmainttest::readText(folder_ + "/Archive.log");
  EXPECT_TRUE(log.contains(QString::number(ids_[1]) + " - Removing from database\r\n"));
  EXPECT_TRUE(log.contains(QString::number(ids_[3]) + " - Removing from database\r\n"));
}

TEST_F(FrmMainRemoval, OneRowAfterTheQuestionAndTheNextSelected) {
  QTreeWidget* list = window_->lvDocuments;
  list->setCurrentItem(list->topLevelItem(4));
  {
    MessageBoxAnswerer no({QMessageBox::No});
    window_->miRemoveDocs->trigger();
    ASSERT_EQ(no.boxes().size(), 1);
    EXPECT_EQ(no.boxes()[0].text, "Remove the document 'Doc 5' from the database?");
    EXPECT_EQ(rowTexts().size(), 5);
  }
  MessageBoxAnswerer yes({QMessageBox::Yes});
  window_->miRemoveDocs->trigger();
  EXPECT_EQ(rowTexts().size(), 4);
  EXPECT_TRUE(list->selectedItems().isEmpty());  // the last row went

  list->setCurrentItem(list->topLevelItem(1));
  window_->miRemoveDocs->trigger();
  EXPECT_EQ(rowTexts(), QStringList({"Doc 1", "Doc 3", "Doc 4"}));
  ASSERT_EQ(list->selectedItems().size(), 1);
  EXPECT_EQ(list->selectedItems()[0]->text(0), "Doc 3");
}

TEST_F(FrmMainRemoval, ARowWhoseDocumentStaysIsKeptAndTheUserTold) {
  // Document 2 is gone from the database already; row 3 has no key.
  run("DELETE FROM Folders WHERE ID = ?1", {ids_[1]});
  QTreeWidget* list = window_->lvDocuments;
  dbmaint::ListRows::Add(list, QString(), "No key");
  list->topLevelItem(1)->setSelected(true);
  list->topLevelItem(2)->setSelected(true);
  list->topLevelItem(5)->setSelected(true);
  MessageBoxAnswerer answerer({QMessageBox::Yes, QMessageBox::Ok});
  window_->miRemoveDocs->trigger();
  EXPECT_EQ(rowTexts(), QStringList({"Doc 1", "Doc 2", "Doc 4", "Doc 5", "No key"}));
  ASSERT_EQ(answerer.boxes().size(), 2);
  EXPECT_TRUE(answerer.boxes()[1].text.contains("Doc 2"));
}

TEST_F(FrmMainRemoval, MenuStatesFollowTheSelection) {
  QTreeWidget* list = window_->lvDocuments;
  dbmaint::ListRows::Add(list, QString(), "No key");
  MessageBoxAnswerer notice;  // the main window's first activation
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    list->visualItemRect(list->topLevelItem(0)).center());
  EXPECT_TRUE(window_->miDocumentInfo->isEnabled());
  EXPECT_TRUE(window_->miRemoveDocs->isEnabled());
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    list->visualItemRect(list->topLevelItem(5)).center());
  EXPECT_TRUE(window_->miDocumentInfo->isEnabled());
  EXPECT_FALSE(window_->miRemoveDocs->isEnabled());
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                    list->visualItemRect(list->topLevelItem(2)).center());
  emit window_->miDocuments->aboutToShow();
  EXPECT_FALSE(window_->miDocumentInfo->isEnabled());  // several rows
}

TEST_F(FrmMainRemoval, InformationWindowIsOneAndRefilled) {
  QTreeWidget* list = window_->lvDocuments;
  run("UPDATE Folders SET Word1 = 'w', Postal = 'P1' WHERE ID = ?1", {ids_[0]});
  MessageBoxAnswerer notice;  // the main window's first activation
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  list->setCurrentItem(list->topLevelItem(0));
  window_->miDocumentInfo->setEnabled(true);
  window_->miDocumentInfo->trigger();
  QPointer<dbmaint::frmInformation> info = window_->Information();
  ASSERT_TRUE(info);
  EXPECT_TRUE(info->isVisible());
  EXPECT_FALSE(info->isModal());
  EXPECT_EQ(info->txtName->text(), "Doc 1");
  EXPECT_EQ(info->txtWords->text(), "w");
  EXPECT_EQ(info->txtZip->text(), "P1");
  EXPECT_EQ(info->txtErrorDescription->toPlainText(), "The picture of this document is empty.");
  EXPECT_EQ(info->windowTitle(), "Information");

  const QPoint third = list->visualItemRect(list->topLevelItem(2)).center();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, third);
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, third);
  QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, third);
  EXPECT_EQ(window_->Information(), info);
  EXPECT_EQ(info->txtName->text(), "Doc 3");

  // A row without a key shows document 0.
  auto* keyless = dbmaint::ListRows::Add(list, QString(), "No key");
  dbmaint::ListRows::SetTag(keyless, 4096);
  list->setCurrentItem(keyless);
  window_->miDocumentInfo->trigger();
  EXPECT_EQ(info->txtName->text(), "");
  EXPECT_EQ(info->txtErrorDescription->toPlainText(), "Unknown problem (code 4096).");

  // Closed with its frame, it is unloaded; the next request loads it again.
  info->close();
  static_cast<void>(QTest::qWaitFor([&] { return info.isNull(); }, 30000));
  EXPECT_FALSE(info);
  window_->miDocumentInfo->trigger();
  ASSERT_TRUE(window_->Information());
  EXPECT_TRUE(window_->Information()->isVisible());
}

TEST_F(FrmMainTest, SplitterDragStopsInsideTheBand) {
  frmMain w;
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  const double inner = w.InnerHeightTwips();
  QWidget* grip = w.imgSplitter;
  for (int direction : {-1, 1}) {
    const QPoint start(10, 1);
    QTest::mousePress(grip, Qt::LeftButton, {}, start);
    EXPECT_TRUE(w.picSplitter->isVisible());
    QMouseEvent move(QEvent::MouseMove, QPointF(10, direction * 5000),
                     grip->mapToGlobal(QPointF(10, direction * 5000)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(grip, &move);
    const double barTop = ui::pixelsToTwipsY(w.picSplitter->y());
    const double expected =
        direction < 0 ? dbmaint::kSplitterBandTwips : inner - dbmaint::kSplitterBandTwips;
    EXPECT_NEAR(barTop, expected, ui::twipsPerPixelY());
    QTest::mouseRelease(grip, Qt::LeftButton, {}, start);
    EXPECT_FALSE(w.picSplitter->isVisible());
    EXPECT_NEAR(w.SplitterTopTwips(), expected, 2 * ui::twipsPerPixelY());
    // The lists meet at the splitter.
    EXPECT_EQ(w.lvPicbases->geometry().bottom() + 1, w.lvPicbases->y() + w.lvPicbases->height());
    EXPECT_LE(w.lvPicbases->y() + w.lvPicbases->height(), w.lvDocuments->y());
  }
}

TEST(SplitterLayout, ArithmeticAndCheckerboard) {
  const auto layout = dbmaint::LayoutFor(2000, 7845, 5000, 60);
  ASSERT_TRUE(layout.picbases && layout.grip && layout.documents);
  EXPECT_EQ(layout.picbases->height, 2000);
  EXPECT_EQ(layout.picbases->width, 7845 - dbmaint::kFramePixels);
  EXPECT_EQ(layout.grip->top, 1940);
  EXPECT_EQ(layout.grip->height, 180);
  EXPECT_EQ(layout.documents->top, 2060);
  EXPECT_EQ(layout.documents->height, 2940);
  // A window too small for the lower list leaves it where it was.
  EXPECT_FALSE(dbmaint::LayoutFor(2000, 7845, 1000, 60).documents);
  EXPECT_EQ(dbmaint::ClampSplitterTop(-50, 5000), 175);
  EXPECT_EQ(dbmaint::ClampSplitterTop(4900, 5000), 4825);
  EXPECT_EQ(dbmaint::ClampSplitterTop(2000, 5000), 2000);
  const auto points = dbmaint::CheckerboardPixels(6, 2);
  const std::vector<QPoint> expected = {{1, 0}, {3, 0}, {5, 0}, {2, 1},
                                        {4, 1}, {1, 2}, {3, 2}, {5, 2}};
  EXPECT_EQ(points, expected);
}

TEST_F(FrmMainTest, NoticeAtTheFirstActivationOnly) {
  MessageBoxAnswerer answerer;
  frmMain w;
  w.show();
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  ASSERT_TRUE(answerer.waitForBoxes(1));
  EXPECT_TRUE(answerer.boxes()[0].text.startsWith("This tool checks"));
  EXPECT_FALSE(answerer.boxes()[0].text.contains("%n"));
  EXPECT_EQ(answerer.boxes()[0].title, kCaption);
  QWidget other;
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other, 30000));
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w, 30000));
  // A notice would be posted while the activation is handled; a marker posted now runs after it,
  // and a box it opened is answered (and recorded) before no modal window is left.
  bool settled = false;
  QTimer::singleShot(0, &w, [&settled] { settled = true; });
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return settled && !QApplication::activeModalWidget(); }, 30000));
  EXPECT_EQ(answerer.boxes().size(), 1);
}

TEST_F(FrmMainTest, MenusTakeTheirTextsAndShortcuts) {
  frmMain w;
  EXPECT_EQ(w.windowTitle(), kCaption);
  EXPECT_EQ(w.miOpen->text(), "&Open...");
  EXPECT_EQ(w.miCheckSub[4]->text(), "&Empty folders...");
  EXPECT_TRUE(w.miCheckSub[3]->isSeparator());
  EXPECT_EQ(w.miDocumentInfo->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_I));
  EXPECT_EQ(w.miRemoveDocs->shortcut(), QKeySequence(Qt::Key_Delete));
  EXPECT_EQ(w.lvDocuments->headerItem()->text(3), "Status");
  EXPECT_FALSE(databaseMenusEnabled(w));
  EXPECT_FALSE(w.miReorganize->isEnabled());
}

TEST(FrmAbout, LinkUnderlinesOnHoverAndOpensOnRelease) {
  // A stand-in opener on PATH records what it was handed.
  const QString bin = testsupport::makeScratchDir("opener");
  const QString record = bin + "/opened.txt";
  // Each launch appends, so a second one shows; the record appears whole, by a rename.
  const QString opener = QStringLiteral(
                             "#!/bin/sh\n{ cat '%1' 2>/dev/null; printf '%s' \"$1\"; } > '%1.$$'\n"
                             "mv '%1.$$' '%1'\n")
                             .arg(record);
  dbmainttest::writeBytes(bin + "/xdg-open", opener.toUtf8());
  QFile::setPermissions(bin + "/xdg-open", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const QByteArray oldPath = qgetenv("PATH");
  qputenv("PATH", QFile::encodeName(bin) + ":" + oldPath);

  dbmaint::frmAbout about(nullptr);
  EXPECT_EQ(about.windowTitle(), "About");
  EXPECT_EQ(about.lblTitle->text(), "Sortavo Database Maintenance 5.0.4");
  EXPECT_EQ(about.lblProductInfo->text(),
            "Checks, repairs and reorganises Sortavo archives.\n\nVelmora");
  about.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
  QLabel* link = about.lblHyperlink;
  QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), link->mapToGlobal(QPointF(2, 2)));
  QApplication::sendEvent(link, &enter);
  EXPECT_TRUE(link->font().underline());
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(link, &leave);
  EXPECT_FALSE(link->font().underline());
  EXPECT_FALSE(QFile::exists(record));

  // Released outside the label: nothing opens.
  QTest::mousePress(link, Qt::LeftButton, {}, QPoint(2, 2));
  QTest::mouseRelease(link, Qt::LeftButton, {}, QPoint(-30, -30));
  QTest::qWait(300);
  EXPECT_FALSE(QFile::exists(record));
  QTest::mousePress(link, Qt::LeftButton, {}, QPoint(2, 2));
  QTest::mouseRelease(link, Qt::LeftButton, {}, QPoint(2, 2));
  // The opener is a program started on the release: give it time on a busy machine.
  EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(record); }, 60000));
  EXPECT_EQ(dbmainttest::readText(record), "https://www.sortavo.example.com");
  qputenv("PATH", oldPath);

  QTest::mouseClick(about.cmdOk, Qt::LeftButton);
  EXPECT_FALSE(about.isVisible());
}

TEST(DbmaintProgram, StartsFromTheProgramFolder) {
  QProcess program;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  program.setProcessEnvironment(env);
  program.start(QCoreApplication::applicationDirPath() + "/dbmaint", {});
  ASSERT_TRUE(program.waitForStarted(5000));
  // It runs its window (and its notice box) until it is ended.
  EXPECT_FALSE(program.waitForFinished(1500)) << program.readAllStandardError().toStdString();
  EXPECT_EQ(program.state(), QProcess::Running);
  program.kill();
  program.waitForFinished(3000);
}

}  // namespace

namespace {

TEST_F(FrmMainTest, OpenRenumbersAndTheCheckMenuRunsTheCheck) {
  makeMain("Scan.dat");
  const QString sub = folder_ + "/Scan_4.pdb";
  archive::writeTemplate(archive::Template::Pictures, sub);
  run("INSERT INTO Databases (ID, Database) VALUES (4, ?1)", {sub});
  const qint32 doc = addRow("Letter", 0, false, 4);
  putPicture(sub, doc, "page");
  const qint32 lost = addRow("Lost", 0, false, 4);
  frmMain w;
  MessageBoxAnswerer answerer;
  w.OpenChosen(main_);
  ASSERT_EQ(w.m_sDatabaseName, main_);
  EXPECT_FALSE(w.m_bMissingPdbs);
  ASSERT_EQ(w.lvPicbases->topLevelItemCount(), 1);
  EXPECT_EQ(w.lvPicbases->topLevelItem(0)->text(0), folder_ + "/Scan_1.pdb");
  EXPECT_TRUE(w.miReorganize->isEnabled());
  w.miCheckSub[1]->trigger();
  ASSERT_EQ(w.lvDocuments->topLevelItemCount(), 1);
  EXPECT_EQ(dbmaint::ListRows::Key(w.lvDocuments->topLevelItem(0)), "ID" + QString::number(lost));
  EXPECT_TRUE(w.isEnabled());
  EXPECT_TRUE(w.m_bAnalysed);
  const QString log = dbmainttest::readText(folder_ + "/Scan.log");
  EXPECT_TRUE(log.contains("Normal database check started " +
                           QLocale().toString(QDate::currentDate(), QLocale::ShortFormat) + " "));
  EXPECT_TRUE(answerer.boxes().isEmpty());
}

}  // namespace

namespace {

// A referenced sub database that is missing stops the renumbering, not the
// opening: the archive opens with the file marked missing, and the box says
// no more than that.
TEST_F(FrmMainTest, AMissingSubDatabaseStopsTheRenumberingNotTheOpening) {
  makeMain("Scan.dat");
  const QString sub = folder_ + "/Scan_4.pdb";
  run("INSERT INTO Databases (ID, Database) VALUES (4, ?1)", {sub});
  addRow("Letter", 0, false, 4);
  frmMain w;
  MessageBoxAnswerer answerer;
  w.OpenChosen(main_);
  EXPECT_EQ(w.m_sDatabaseName, main_);
  EXPECT_TRUE(w.m_bMissingPdbs);
  EXPECT_FALSE(w.miReorganize->isEnabled());
  ASSERT_EQ(answerer.boxes().size(), 1);
  EXPECT_TRUE(answerer.boxes()[0].text.contains(sub));
  EXPECT_FALSE(answerer.boxes()[0].text.contains("Abort", Qt::CaseInsensitive));
  EXPECT_TRUE(answerer.boxes()[0].text.contains("not been renumbered"));
}

// A document of sub database 0, with a Databases row 0 whose file is
// missing: the open's repair removes it, the log names it, and every check
// until the next open lists it by name, folder and sub database as removed.
TEST_F(FrmMainTest, ADocumentTheToolRemovesIsNamedInTheLogAndListed) {
  makeMain("Scanbase30.dat");
  run("INSERT INTO Databases (ID, Database) VALUES (0, ?1)", {folder_ + "/Scanbase30_0.pdb"});
  const qint32 folder = addRow("Letters", 0, true);
  const qint32 zero = addRow("Zero", folder, false, 0);
  const QString sub = folder_ + "/Scanbase30_1.pdb";
  archive::writeTemplate(archive::Template::Pictures, sub);
  run("INSERT INTO Databases (ID, Database) VALUES (1, ?1)", {sub});
  putPicture(sub, addRow("One", 0, false, 1), "page");
  frmMain w;
  MessageBoxAnswerer answerer;
  // The open lists each document it removed once, not once while it
  // removes it and again afterwards.
  int listed = 0;
  QObject::connect(w.lvDocuments->model(), &QAbstractItemModel::rowsInserted,
                   [&](const QModelIndex&, int first, int last) { listed += last - first + 1; });
  w.OpenChosen(main_);
  ASSERT_EQ(w.m_sDatabaseName, main_);
  EXPECT_EQ(listed, 1);
  EXPECT_EQ(count(main_, "SELECT COUNT(*) FROM Folders WHERE ID = ?1", {zero}), 0);
  const QString log = dbmainttest::readText(folder_ + "/Scanbase30.log");
  EXPECT_TRUE(log.contains(QString::number(zero) +
                           " [\\Letters\\Zero] - Removed: the document referenced invalid sub 0\r\n"))
      << log.toStdString();
  // As opened, then after Quick, Normal and Empty folders in turn: each run
  // starts its list afresh with the removal; the folder it emptied is the
  // only other row.
  const struct {
    int item;  // -1: as opened
    int rows;
  } checks[] = {{-1, 1}, {0, 1}, {1, 1}, {4, 2}};
  for (const auto& check : checks) {
    SCOPED_TRACE(check.item);
    if (check.item >= 0) w.miCheckSub[check.item]->trigger();
    ASSERT_EQ(w.lvDocuments->topLevelItemCount(), check.rows);
    const QTreeWidgetItem* row = w.lvDocuments->topLevelItem(0);
    EXPECT_EQ(QStringList({row->text(0), row->text(1), row->text(2), row->text(3)}),
              QStringList({"Zero", "\\Letters\\", "Scanbase30_0.pdb", "Removed"}));
    // No key: the id names no document any more, so Remove cannot reach it.
    EXPECT_EQ(dbmaint::ListRows::Key(row), "");
  }
  EXPECT_TRUE(answerer.boxes().isEmpty());  // no "no errors" after a removal
  // Opened again, the archive has nothing removed to show.
  w.OpenChosen(main_);
  w.miCheckSub[0]->trigger();
  EXPECT_EQ(w.lvDocuments->topLevelItemCount(), 0);
  EXPECT_EQ(answerer.boxes().size(), 1);
}

// A log that will not take the names of the documents of sub database 0
// keeps them, and the open says so in one box, however often its repairs
// ran: how many, the log's path and the system's reason. Mended, the next
// open removes and names them without a word.
TEST_F(FrmMainTest, DocumentsKeptForALogThatCannotBeWrittenAreToldOnce) {
  const struct {
    const char* what;
    std::function<bool(const QString& log, const QString& main)> block;
    bool possible;
  } cases[] = {
      {"a folder", [](const QString& log, const QString&) { return QDir().mkpath(log); }, true},
      {"the full device",
       [](const QString& log, const QString&) { return QFile::link("/dev/full", log); },
       QFile::exists("/dev/full")},
      {"a path under a file",
       [](const QString& log, const QString& main) { return QFile::link(main + "/Scan.log", log); },
       true},
  };
  // The box's template, its arguments in place of what they say.
  const QStringList pieces = dbmaint::Tools::LoadResString(109).split("%s");
  ASSERT_EQ(pieces.size(), 4);
  QStringList escaped;
  for (const QString& piece : pieces) {
    escaped << QRegularExpression::escape(Lanuage::FormatText(piece));
  }
  const QRegularExpression told("^" + escaped.join("(.+)") + "$",
                                QRegularExpression::DotMatchesEverythingOption);
  int n = 0;
  for (const auto& c : cases) {
    if (!c.possible) continue;
    SCOPED_TRACE(c.what);
    const QString name = "Scan" + QString::number(++n);
    makeMain(name + ".dat");
    const QString log = folder_ + "/" + name + ".log";
    const qint32 letters = addRow("Letters", 0, true);
    const qint32 zero = addRow("Zero", letters, false, 0);
    const qint32 nought = addRow("Nought", 0, false, 0);
    const QString sub = folder_ + "/" + name + "_1.pdb";
    archive::writeTemplate(archive::Template::Pictures, sub);
    run("INSERT INTO Databases (ID, Database) VALUES (1, ?1)", {sub});
    putPicture(sub, addRow("One", 0, false, 1), "page");
    const QString keptQuery = "SELECT COUNT(*) FROM Folders WHERE ID IN (?1, ?2)";
    ASSERT_TRUE(c.block(log, main_));

    frmMain w;
    MessageBoxAnswerer answerer;
    w.OpenChosen(main_);
    ASSERT_EQ(w.m_sDatabaseName, main_);
    EXPECT_EQ(count(main_, keptQuery, {zero, nought}), 2);
    ASSERT_EQ(answerer.boxes().size(), 1);
    EXPECT_EQ(answerer.boxes()[0].title, dbmaint::Tools::LoadResString(86));
    EXPECT_EQ(answerer.boxes()[0].icon, QMessageBox::Warning);
    const QRegularExpressionMatch match = told.match(answerer.boxes()[0].text);
    ASSERT_TRUE(match.hasMatch()) << answerer.boxes()[0].text.toStdString();
    EXPECT_EQ(match.captured(1), "2");
    EXPECT_EQ(match.captured(2), log);
    EXPECT_FALSE(match.captured(3).trimmed().isEmpty());
    EXPECT_EQ(w.lvDocuments->topLevelItemCount(), 0);  // nothing was removed

    ASSERT_TRUE(QFileInfo(log).isDir() ? QDir(log).removeRecursively() : QFile::remove(log));
    w.OpenChosen(main_);
    EXPECT_EQ(count(main_, keptQuery, {zero, nought}), 0);
    const QString written = dbmainttest::readText(log);
    for (const QString& named : {QString::number(zero) + " [\\Letters\\Zero] - Removed",
                                 QString::number(nought) + " [\\Nought] - Removed"}) {
      EXPECT_TRUE(written.contains(named)) << written.toStdString();
    }
    EXPECT_EQ(w.lvDocuments->topLevelItemCount(), 2);
    EXPECT_EQ(answerer.boxes().size(), 1);  // nothing more to tell
  }
}

TEST_F(FrmMainTest, ReorganiseMenuAsksThenPacksThePictures) {
  const std::vector<qint32> docs = makeTwoSubDatabases();
  frmMain w;
  {
    MessageBoxAnswerer answerer;
    w.OpenChosen(main_);
  }
  ASSERT_TRUE(w.miReorganize->isEnabled());
  {
    // No: nothing happens.
    MessageBoxAnswerer answerer({QMessageBox::No});
    w.miReorganize->trigger();
    ASSERT_EQ(answerer.boxes().size(), 1);
    EXPECT_EQ(answerer.boxes()[0].icon, QMessageBox::Question);
    EXPECT_FALSE(dbmainttest::readText(folder_ + "/Scan.log").contains("Reorganize started"));
  }
  MessageBoxAnswerer answerer({QMessageBox::Yes});
  w.miReorganize->trigger();
  ASSERT_EQ(answerer.boxes().size(), 1);
  EXPECT_EQ(scalar(main_, "SELECT DatabaseID FROM Folders WHERE ID = ?1", {docs[1]}).toInt(), 1);
  EXPECT_TRUE(QFile::exists(folder_ + "/Scan_2.pdb.obsolete"));
  EXPECT_EQ(w.lvPicbases->topLevelItemCount(), 1);
  EXPECT_TRUE(w.isEnabled());
  // The list was refilled while the window was disabled for the run: the
  // found file's row still takes the window-text colour, not that state's grey.
  const QPalette& palette = w.lvPicbases->palette();
  const QColor windowText = palette.color(QPalette::Active, QPalette::Text);
  ASSERT_NE(windowText, palette.color(QPalette::Disabled, QPalette::Text));
  EXPECT_EQ(w.lvPicbases->topLevelItem(0)->foreground(0).color(), windowText);
  const QString log = dbmainttest::readText(folder_ + "/Scan.log");
  EXPECT_TRUE(log.contains("Reorganize started " + QLocale().toString(QDate::currentDate(), QLocale::ShortFormat) + " "));
}

}  // namespace


namespace {

// The busy window of every run takes Cancel, also the second run in a
// session and a run on another archive: the main window is disabled for a
// run, and a window it owns must not stay disabled with it.
TEST_F(FrmMainTest, EveryReorganisationCanBeCancelled) {
  // Two archives, each with one page in its first sub database and six in
  // its second; the documents of the second.
  const auto archiveIn = [&](const QString& place) {
    QDir().mkpath(folder_ + "/" + place);
    makeMain(place + "/Scan.dat");
    std::vector<qint32> second;
    for (int n : {1, 2}) {
      const QString sub = folder_ + "/" + place + "/Scan_" + QString::number(n) + ".pdb";
      archive::writeTemplate(archive::Template::Pictures, sub);
      run("INSERT INTO Databases (ID, Database) VALUES (?1, ?2)", {n, sub});
      for (int page = 0; page < (n == 1 ? 1 : 6); ++page) {
        const qint32 doc = addRow("Letter", 0, false, n);
        putPicture(sub, doc, "page " + QByteArray::number(doc));
        if (n == 2) second.push_back(doc);
      }
    }
    return std::make_pair(main_, second);
  };
  const auto [first, firstDocs] = archiveIn("first");
  const auto [other, otherDocs] = archiveIn("other");
  const auto moved = [&](const QString& main, const std::vector<qint32>& docs) {
    int n = 0;
    for (qint32 doc : docs) n += scalar(main, "SELECT DatabaseID FROM Folders WHERE ID = ?1", {doc}).toInt() == 1;
    return n;
  };
  frmMain w;
  w.show();
  // Escape on the busy window as soon as it takes Cancel, then a click on
  // Cancel should Escape have been refused.
  QTimer canceller;
  QObject::connect(&canceller, &QTimer::timeout, [&] {
    dbmaint::frmReorganize* busy = w.Database().ReorganizeWindow();
    if (!busy || !busy->isVisible() || !busy->cmdCancel->isEnabled()) return;
    QTest::keyClick(busy, Qt::Key_Escape);
    if (busy->isVisible()) QTest::mouseClick(busy->cmdCancel, Qt::LeftButton);
  });
  const auto cancelledRun = [&] {
    MessageBoxAnswerer answerer({QMessageBox::Yes});
    canceller.start(0);
    w.miReorganize->trigger();
    canceller.stop();
    EXPECT_TRUE(w.isEnabled());
  };
  {
    MessageBoxAnswerer answerer;
    w.OpenChosen(first);
  }
  ASSERT_TRUE(w.miReorganize->isEnabled());
  cancelledRun();
  EXPECT_EQ(moved(first, firstDocs), 1);
  cancelledRun();
  EXPECT_EQ(moved(first, firstDocs), 2);
  {
    MessageBoxAnswerer answerer;
    w.OpenChosen(other);
  }
  ASSERT_EQ(w.m_sDatabaseName, other);
  ASSERT_TRUE(w.miReorganize->isEnabled());
  cancelledRun();
  EXPECT_EQ(moved(other, otherDocs), 1);
}

// Opening an archive removes what interrupted compactions left beside its
// files, by their exact names and never through a link.
TEST_F(FrmMainTest, OpeningRemovesLeftoversOfInterruptedCompactions) {
  makeMain("Scan.dat");
  const QString sub = folder_ + "/Scan_1.pdb";
  archive::writeTemplate(archive::Template::Pictures, sub);
  run("INSERT INTO Databases (ID, Database) VALUES (1, ?1)", {sub});
  const qint32 doc = addRow("Letter", 0, false, 1);
  putPicture(sub, doc, "page");
  const QString outside = testsupport::makeScratchDir("outside") + "/kept.bin";
  dbmainttest::writeBytes(outside, "not the archive's");
  const QStringList leftovers = {sub + ".compacted", sub + ".compacted-journal", sub + ".$$$",
                                 main_ + ".compacted-journal", main_ + ".$$$"};
  for (const QString& name : leftovers) dbmainttest::writeBytes(name, "half");
  ASSERT_TRUE(QFile::link(outside, main_ + ".compacted"));
  const QStringList kept = {sub + "_001.compacted", sub + ".compacted.bak", folder_ + "/Scan_7.pdb.$$$"};
  for (const QString& name : kept) dbmainttest::writeBytes(name, "someone's");
  frmMain w;
  MessageBoxAnswerer answerer;
  w.OpenChosen(main_);
  ASSERT_EQ(w.m_sDatabaseName, main_);
  for (const QString& name : leftovers) EXPECT_FALSE(QFileInfo::exists(name)) << name.toStdString();
  EXPECT_FALSE(QFileInfo(main_ + ".compacted").isSymLink());
  EXPECT_EQ(dbmainttest::bytesOf(outside), "not the archive's");
  for (const QString& name : kept) EXPECT_EQ(dbmainttest::bytesOf(name), "someone's") << name.toStdString();
  EXPECT_EQ(scalar(sub, "SELECT Picture FROM Pictures WHERE ID = ?1", {doc}).toByteArray(), "page");
  EXPECT_TRUE(dbmainttest::readText(folder_ + "/Scan.log").contains("Removed the leftover " + sub + ".$$$"));
}

}  // namespace

namespace {

// Another program holding the archive as the main program does while it
// shows a document: the main database and that document's sub database
// open for reading and writing, not exclusively. Until its input closes.
TEST(DbmaintArchiveHolder, DISABLED_HoldLikeTheMainProgram) {
  const QString connect = archive::connectString(dbmainttest::version5());
  dao::Database main = dao::Database::open(qEnvironmentVariable("HOLD_MAIN"), false, false, connect);
  dao::Database sub = dao::Database::open(qEnvironmentVariable("HOLD_SUB"), false, false, connect);
  std::printf("HELD\n");
  std::fflush(stdout);
  char c = 0;
  while (std::fread(&c, 1, 1, stdin) == 1) {
  }
}

// Every file of a folder but the tool's log, with its bytes.
std::map<QString, QByteArray> filesOf(const QString& folder) {
  std::map<QString, QByteArray> files;
  for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden)) {
    if (f.suffix() != "log") files[f.fileName()] = dbmainttest::bytesOf(f.filePath());
  }
  return files;
}

// With the archive open in another program, the open says the list of sub
// databases could not be made; Reorganise, after its question, says that it
// did not reorganise the database because another program is using it, and
// leaves every file as it was. Once the other program has let go it packs
// the pictures. The other program is a process of ours holding the files
// as the main program does, or the sqlite3 command inside BEGIN EXCLUSIVE
// on the sub database (its lock outlasting the wait for it).
class FrmMainHeld : public FrmMainTest {
 protected:
  void SetUp() override {
    FrmMainTest::SetUp();
    bounds_ = dao::lockWaitBounds();
    dao::setLockWaitBounds({500, bounds_.writeMs});
  }
  void TearDown() override {
    dao::setLockWaitBounds(bounds_);
    FrmMainTest::TearDown();
  }
  dao::LockWaitBounds bounds_;
};

TEST_F(FrmMainHeld, ReorganiseWhileAnotherProgramHasTheArchiveOpenSaysSoAndChangesNothing) {
  enum class Holder { MainProgramLike, SqliteCommand };
  for (const Holder holder : {Holder::MainProgramLike, Holder::SqliteCommand}) {
    const bool command = holder == Holder::SqliteCommand;
    SCOPED_TRACE(command ? "sqlite3 command" : "a program holding the archive open");
    folder_ = testsupport::makeScratchDir("held");
    const std::vector<qint32> docs = makeTwoSubDatabases();
    const QString held = folder_ + "/Scan_2.pdb";
    const QString log = folder_ + "/Scan.log";
    const int lockNumber = command ? dao::err::Locked : dao::err::FileInUse;

    frmMain w;
    {
      std::unique_ptr<testsupport::TestChild> child;
      std::unique_ptr<testsupport::OtherProgramHold> hold;
      if (command) {
        hold = std::make_unique<testsupport::OtherProgramHold>(held);
        ASSERT_TRUE(hold->held()) << hold->output().toStdString();
      } else {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOLD_MAIN", main_);
        env.insert("HOLD_SUB", held);
        child = std::make_unique<testsupport::TestChild>(
            testsupport::TestChild::thisProgram(),
            testsupport::TestChild::testArguments("DbmaintArchiveHolder.DISABLED_HoldLikeTheMainProgram"),
            env);
        ASSERT_TRUE(child->waitLine("HELD").has_value()) << child->lines().join("\n").toStdString();
      }
      {
        MessageBoxAnswerer answerer;
        w.OpenChosen(main_);
        ASSERT_EQ(w.m_sDatabaseName, main_);
        ASSERT_EQ(answerer.boxes().size(), 1);
        EXPECT_TRUE(answerer.boxes()[0].text.startsWith("The list of sub databases could not be made: "));
        // Another program has it, which the box says in the program's words.
        EXPECT_TRUE(answerer.boxes()[0].text.endsWith("(" + QString::number(lockNumber) + "). " +
                                                      User::DatabaseInUseText()))
            << answerer.boxes()[0].text.toStdString();
      }
      ASSERT_TRUE(w.miReorganize->isEnabled());
      const auto before = filesOf(folder_);

      MessageBoxAnswerer answerer({QMessageBox::Yes, QMessageBox::Ok});
      w.miReorganize->trigger();
      ASSERT_EQ(answerer.boxes().size(), 2);
      EXPECT_EQ(answerer.boxes()[0].icon, QMessageBox::Question);
      const testsupport::MessageBoxRecord& told = answerer.boxes()[1];
      EXPECT_EQ(told.text, "The database has not been reorganised. " + User::DatabaseInUseText());
      EXPECT_EQ(told.title, "Reorganise");
      EXPECT_EQ(told.icon, QMessageBox::Warning);
      EXPECT_TRUE(w.isEnabled());
      EXPECT_FALSE(w.Database().ReorganizeWindow()->isVisible());
      EXPECT_TRUE(before == filesOf(folder_));
      const QString written = dbmainttest::readText(log);
      EXPECT_TRUE(written.contains("Reorganize: the renumbering of the sub databases failed: stopping"));
      EXPECT_TRUE(written.contains("Sub database '" + held + "' cannot be opened alone: " +
                                   dao::DaoError::make(lockNumber, held).description() + " (" +
                                   QString::number(lockNumber) + ")"))
          << written.toStdString();
      if (child) {
        child->process().closeWriteChannel();
        EXPECT_TRUE(child->waitFinished());
      }
    }
    // Let go, the same command packs the pictures without a word more.
    MessageBoxAnswerer answerer({QMessageBox::Yes});
    w.miReorganize->trigger();
    ASSERT_EQ(answerer.boxes().size(), 1);
    EXPECT_EQ(scalar(main_, "SELECT DatabaseID FROM Folders WHERE ID = ?1", {docs[1]}).toInt(), 1);
    EXPECT_TRUE(QFile::exists(held + ".obsolete"));
  }
}

}  // namespace
