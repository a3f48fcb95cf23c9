// The window's Export, Print to file and Mail of documents whose sub
// database another program holds (the sqlite3 command in a child process,
// inside BEGIN EXCLUSIVE): one wait per command, no file of the document
// left behind (a partial multipage TIFF, a properties file, a folder made
// for it, a printed page, a mail's files), a file the user chose to add to
// left as it was, and the user told why. Once the hold ends they write.

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>

#include "database/archive_passwords.h"
#include "database/archive_templates.h"
#include "database/dao_session.h"
#include "database/file_db.h"
#include "database/picture_load.h"
#include "folders/list_view.h"
#include "folders/view_keys.h"
#include "foundations/file_operations.h"
#include "foundations/program_state/database_globals.h"
#include "foundations/registry.h"
#include "output/main_export.h"
#include "output/main_output.h"
#include "platform/dao/lock_wait.h"
#include "platform/dao/recordset.h"
#include "platform/imaging/image_holder.h"
#include "platform/print/printer_object.h"
#include "platform/print/testing/dialog_answer.h"
#include "testsupport/mail_stand_ins.h"
#include "testsupport/message_box_answerer.h"
#include "testsupport/other_program_hold.h"
#include "viewer/testing/viewer_fixture.h"

namespace {

using testsupport::MessageBoxAnswerer;

const QString kInUse =
    QStringLiteral("Another program is using the database. Please try again later.");

class HeldOutput : public viewertest::ViewerFixture {
 protected:
  void SetUp() override {
    saved_ = dao::lockWaitBounds();
    dao::setLockWaitBounds({.readMs = 500, .writeMs = 10000});
    ViewerFixture::SetUp();
    ASSERT_TRUE(out.isValid());
    dest = out.filePath("dest");
    home = out.filePath("home");
    records = out.filePath("records");
    for (const QString& dir : {dest, home, records}) QDir().mkpath(dir);
    oldHome_ = qgetenv("HOME");
    qputenv("HOME", home.toLocal8Bit());
    testsupport::MailStandIns(records);
    // A second sub database, so that a document can lie in two.
    sub2 = QFileInfo(archive->subPath()).path() + "/Scan_2.pdb";
    archive::writeTemplate(archive::Template::Pictures, sub2);
    archive->main().execute("INSERT INTO Databases(ID, Database) VALUES (2, ?1)", {sub2});
    Registry::SetDWORD(HKEY_CURRENT_USER, QString::fromLatin1(Registry::kSettingsKey),
                       QStringLiteral("ExportProperties"), 1);
    Registry::SetDWORD(HKEY_CURRENT_USER, QString::fromLatin1(Registry::kSettingsKey),
                       QStringLiteral("PrintMode"), 0);
    Registry::SetDWORD(HKEY_CURRENT_USER, QString::fromLatin1(Registry::kSettingsKey),
                       QStringLiteral("CompressMail"), 0);

    list = new folders::ListView(window.get());
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->show();
    output::ExportHooks e;
    e.mainWindow = [this]() -> QWidget* { return window.get(); };
    e.activeList = [this] { return list; };
    e.mainDatabase = [this]() -> dao::Database* { return &archive->main(); };
    e.setOccupied = [](bool, bool) {};
    e.multiExport = [this] { return multiExport; };
    e.findPath = [](std::int32_t parent, bool, std::int32_t) {
      return parent != 0 ? QStringLiteral("/Invoices") : QString();
    };
    // A stored file's bytes, written as the picture store writes them.
    e.openDocument = [this](std::int32_t id, QString& file) {
      ++storedOpened;
      const QString name = FileOperations::UniqueFileName(file + ".pdf");
      QFile f(name);
      if (!f.open(QIODevice::NewOnly)) return false;
      f.write(storedBytes(id));
      f.close();
      file = name;
      return true;
    };
    e.storedPicture = [](std::int32_t id, QByteArray& bytes) { return DAOImpl::DBReadPicture(id, bytes); };
    e.pictureHeld = [](std::int32_t id) { return DAOImpl::DBPictureHeld(id); };
    e.browseForFolder = [this](QWidget*, const QString&) { return dest; };
    e.showSave = [this](const output::ExportHooks::SaveDialog&) { return saveName; };
    e.ocrImage = [this] { return &lOcr; };
    exporter = std::make_unique<output::MainExport>(*viewer, std::move(e));

    output::OutputHooks o;
    o.mainWindow = [this]() -> QWidget* { return window.get(); };
    o.activeList = [this] { return list; };
    o.searchList = [] { return nullptr; };
    o.mainDatabase = [this]() -> dao::Database* { return &archive->main(); };
    o.ocrImage = [this] { return &lOcr; };
    o.setOccupied = [](bool, bool) {};
    o.printerObject = &printer;
    o.openDocument = [this](std::int32_t, QString&) {
      ++storedOpened;
      return false;
    };
    o.pictureHeld = [](std::int32_t id) { return DAOImpl::DBPictureHeld(id); };
    output_ = std::make_unique<output::MainOutput>(*viewer, std::move(o));
    dao::setLockWaitHook([this](dao::LockWaitPhase phase) {
      if (phase == dao::LockWaitPhase::Started) ++waits;
    });
  }
  void TearDown() override {
    dao::setLockWaitHook({});
    exporter.reset();
    output_.reset();
    ViewerFixture::TearDown();
    DAOImpl::DBClosePicbase();
    g_dbMain = dao::Database();
    g_sOpenDatabase.clear();
    qputenv("HOME", oldHome_);
    dao::setLockWaitBounds(saved_);
  }
  void configure(viewer::MainViewerNeighbours& n) override {
    g_dbMain = archive->main();
    g_sOpenDatabase = archive->mainPath();
    n.pictures = &session;
  }

  void name(qint32 id, const QString& text) {
    archive->main().execute("UPDATE Folders SET Name = ?1 WHERE ID = ?2", {text, id});
  }
  QByteArray storedBytes(qint32 id) {
    dao::Recordset rs = archive->sub().openRecordset("SELECT Picture FROM Pictures WHERE ID = ?1", {id});
    return rs.eof() ? QByteArray() : rs.value("Picture").toByteArray();
  }
  // Row id's picture moved into the second sub database.
  void moveToSub2(qint32 id) {
    const QByteArray bytes = storedBytes(id);
    archive->sub().execute("DELETE FROM Pictures WHERE ID = ?1", {id});
    dao::Database other =
        dao::Database::open(sub2, false, false, archive::connectString(archive::PasswordRole::Version5));
    other.execute("INSERT INTO Pictures(ID, Picture) VALUES (?1, ?2)", {id, bytes});
    other.close();
    archive->main().execute("UPDATE Folders SET DatabaseID = 2 WHERE ID = ?1", {id});
  }
  // Black and white unless asked: a colour page would ask about its
  // conversion when gathered into one TIFF.
  qint32 picture(const QString& text, int bits = 1) {
    const qint32 id = archive->addPicture(viewertest::encodePage(120, 90, bits));
    name(id, text);
    return id;
  }
  // Five pages; with `secondElsewhere` page 2 lies in the second sub
  // database, the others in the first.
  qint32 fivePages(const QString& text, bool secondElsewhere, int bits = 1) {
    std::vector<QByteArray> pages;
    for (int i = 0; i < 5; ++i) pages.push_back(viewertest::encodePage(100 + 10 * i, 80, bits));
    const std::vector<qint32> ids = archive->addMultipage(pages, false);
    name(ids[0], text);
    if (secondElsewhere) moveToSub2(ids[1]);
    return ids[0];
  }
  void select(const QString& key, qint32 id, const QString& text) {
    folders::ClearKeyed(list);
    folders::ListRow* item = folders::AddKeyedItem(list, nullptr, key, text);
    folders::SetTag(item, 0, id);
    item->setSelected(true);
    list->setCurrentItem(item);
  }
  void selectAll(const QList<std::pair<QString, qint32>>& items) {
    folders::ClearKeyed(list);
    for (const auto& [key, id] : items) {
      folders::ListRow* item = folders::AddKeyedItem(list, nullptr, key, key);
      folders::SetTag(item, 0, id);
      item->setSelected(true);
      if (list->currentItem() == nullptr) list->setCurrentItem(item);
    }
  }
  static QStringList below(const QString& root, QDir::Filters filters) {
    QStringList found;
    QDirIterator it(root, filters | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) found << QDir(root).relativeFilePath(it.next());
    found.sort();
    return found;
  }
  static QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
  }
  // The held file's one wait, its lock named in the log and never a closed
  // sub database.
  void expectOneWaitNamingTheLock() {
    EXPECT_EQ(waits, 1);
    EXPECT_TRUE(log.text().contains("Could not update; currently locked. (3218)"))
        << log.text().toStdString();
    EXPECT_FALSE(log.text().contains("(3420)")) << log.text().toStdString();
  }
  static QStringList mailFolders() {
    return QDir(FileOperations::GetTempDir())
        .entryList({QStringLiteral("sortavo-mail-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
  }

  viewertest::SessionPictures session;
  QTemporaryDir out;
  QString dest, home, records, sub2, saveName;
  folders::ListView* list = nullptr;
  imaging::ImageHolder lOcr;
  print::PrinterObject printer;
  bool multiExport = false;
  int storedOpened = 0;
  std::atomic<int> waits{0};
  std::unique_ptr<output::MainExport> exporter;
  std::unique_ptr<output::MainOutput> output_;

 private:
  dao::LockWaitBounds saved_;
  QByteArray oldHome_;
};

TEST_F(HeldOutput, AnExportOfAHeldDocumentLeavesNothingAndSaysWhy) {
  struct Case {
    const char* name;
    const char* prefix;
    bool multipage;
    bool secondElsewhere;  // only page 2's file is held: page 1 was written first
    bool tree;             // the folder path below the destination (multi_export)
  };
  const Case cases[] = {{"picture", "PK", false, false, false},
                        {"five pages", "MK", true, false, false},
                        {"page 2 held", "MK", true, true, false},
                        {"page 2 held, in its folder", "MK", true, true, true},
                        {"stored file", "PY", false, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qint32 id = 0;
    if (QString(c.prefix) == "PY") {
      id = archive->addRow(QByteArray("%PDF-1.4 stored"), QStringLiteral("FFSTR_PDF"));
      name(id, "Offer");
    } else {
      id = c.multipage ? fivePages("Bundle", c.secondElsewhere, 24) : picture("Invoice", 24);
    }
    if (c.tree) archive->main().execute("UPDATE Folders SET Parent = 99 WHERE ID = ?1", {id});
    multiExport = c.tree;
    select(c.prefix + QString::number(id), id, "doc");
    DAOImpl::DBClosePicbase();
    User::EmptyLogFile();
    waits = 0;
    storedOpened = 0;
    {
      testsupport::OtherProgramHold other(c.secondElsewhere ? sub2 : archive->subPath());
      ASSERT_TRUE(other.held()) << other.output().toStdString();
      MessageBoxAnswerer boxes;
      exporter->ExportSelection(false);
      EXPECT_EQ(below(dest, QDir::Files | QDir::Dirs), QStringList());
      ASSERT_EQ(boxes.boxes().size(), 1);
      EXPECT_EQ(boxes.boxes()[0].text, "This document cannot be exported now. " + kInUse);
      EXPECT_EQ(storedOpened, 0);
      expectOneWaitNamingTheLock();
    }
    MessageBoxAnswerer none;
    exporter->ExportSelection(false);
    EXPECT_TRUE(none.boxes().isEmpty());
    EXPECT_EQ(below(dest, QDir::Files).size(), 2)
        << below(dest, QDir::Files).join(",").toStdString();
    for (const QString& f : below(dest, QDir::Files)) QFile::remove(dest + "/" + f);
    for (const QString& d : below(dest, QDir::Dirs)) QDir(dest + "/" + d).removeRecursively();
  }
}

// Several documents into one TIFF, to be added to a file the user chose:
// the file stays as it was, and no new file is made beside it.
TEST_F(HeldOutput, AFileTheUserChoseToAddToStaysAsItWas) {
  const qint32 a = picture("A");
  const qint32 b = fivePages("B", true);
  saveName = dest + "/bundle.tif";
  {
    imaging::ImageHolder page;
    ASSERT_EQ(page.ImgCreate(40, 30, 1), 0);
    ASSERT_EQ(page.ImgSave(saveName, 29, 1, 0, 0), 0);
  }
  const QByteArray before = bytesOf(saveName);
  for (const QMessageBox::StandardButton answer : {QMessageBox::Yes, QMessageBox::No}) {
    SCOPED_TRACE(answer == QMessageBox::Yes ? "added to" : "beside it");
    selectAll({{"PK" + QString::number(a), a}, {"MK" + QString::number(b), b}});
    DAOImpl::DBClosePicbase();
    User::EmptyLogFile();
    waits = 0;
    testsupport::OtherProgramHold other(sub2);
    ASSERT_TRUE(other.held()) << other.output().toStdString();
    // Question 819, question 1151, then the reason.
    MessageBoxAnswerer boxes({QMessageBox::Yes, answer, QMessageBox::Ok});
    exporter->ExportSelection(false);
    EXPECT_EQ(bytesOf(saveName), before);
    EXPECT_EQ(below(dest, QDir::Files), QStringList{"bundle.tif"});
    ASSERT_EQ(boxes.boxes().size(), 3);
    EXPECT_EQ(boxes.boxes()[2].text, "This document cannot be exported now. " + kInUse);
    expectOneWaitNamingTheLock();
  }
}

// Print to file (the session's printer writes PDF files): page 1 of the
// document printed, page 2 held; the file printed for it goes.
TEST_F(HeldOutput, APrintToFileOfAHeldDocumentLeavesNoFile) {
  const qint32 id = fivePages("Bundle", true);
  select("MK" + QString::number(id), id, "Bundle");
  User::EmptyLogFile();
  testsupport::OtherProgramHold other(sub2);
  ASSERT_TRUE(other.held()) << other.output().toStdString();
  printtest::PrintDialogAnswerer dialog(true);
  MessageBoxAnswerer boxes;
  output_->PrintDocuments(false, -1);
  EXPECT_EQ(dialog.count(), 1);
  EXPECT_TRUE(log.text().contains("Printer: PDF")) << log.text().toStdString();  // page 1 printed
  EXPECT_EQ(below(home, QDir::Files), QStringList());
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.boxes()[0].text, "This document cannot be printed now. " + kInUse);
  expectOneWaitNamingTheLock();
}

// A mail of a picture and a document whose page 2 is held: no mail, none
// of its files left, and the user told.
TEST_F(HeldOutput, AMailWithAHeldDocumentIsNotSentAndLeavesNoFile) {
  const qint32 a = picture("A", 24);
  const qint32 b = fivePages("B", true, 24);
  selectAll({{"PK" + QString::number(a), a}, {"MK" + QString::number(b), b}});
  const QStringList foldersBefore = mailFolders();
  User::EmptyLogFile();
  testsupport::OtherProgramHold other(sub2);
  ASSERT_TRUE(other.held()) << other.output().toStdString();
  MessageBoxAnswerer boxes;
  output_->MailDocuments(false, false);
  EXPECT_EQ(mailFolders(), foldersBefore);
  EXPECT_EQ(below(records, QDir::Files), QStringList());
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.boxes()[0].text, "This document cannot be mailed now. " + kInUse);
  expectOneWaitNamingTheLock();
}

}  // namespace
