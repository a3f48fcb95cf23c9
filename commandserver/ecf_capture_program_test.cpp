// Scanning, import, printing and recognition driven by a client: the real
// program in hidden command mode, scanning from SANE's test backend,
// printing to PDF files (no printer here) and recognising with Tesseract.

#include <QDate>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <set>

#include <sqlite3.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <optional>

#include "commandserver/ecf_program_harness.h"
#include "testsupport/test_environment.h"
#include "platform/imaging/test_bmp_files.h"
#include "platform/imaging/test_size_claims.h"
#include "platform/ocr/text_pages.h"
#include "platform/print/testing/pdf_probe.h"
#include "platform/scanner/sane_test_config.h"

namespace {

using ecftest::ask;
using ecftest::connected;
using ecftest::expectReplies;
using ecftest::number;
using ecftest::Program;
using ecftest::ProgramOptions;

// A program with a home folder of its own, so its print jobs can be counted.
ProgramOptions withHome(ProgramOptions options = {}) {
  options.ownHome = true;
  return options;
}

std::string s(const QString& text) { return text.toStdString(); }

// A field of a row of the archive's Folders table, read as the program left
// it (the program keeps the archive open; reading beside it is allowed).
QString field(const QString& archive, long id, const char* column) {
  sqlite3* db = nullptr;
  QString value;
  if (sqlite3_open_v2(QFile::encodeName(archive).constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
      SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    const QByteArray sql = QByteArray("SELECT ") + column + " FROM Folders WHERE ID = ?1";
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) == SQLITE_OK) {
      sqlite3_bind_int64(st, 1, id);
      if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_type(st, 0) != SQLITE_NULL)
        value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return value;
}

// The first column of the first row of `sql` on the database file at path,
// as a number; -1 when it cannot be read.
qint64 scalar(const QString& path, const char* sql) {
  sqlite3* db = nullptr;
  qint64 value = -1;
  if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
      SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
      value = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return value;
}

// The pictures in the sub databases beside the archive dir/archive.dat.
qint64 pictures(const QString& dir) {
  qint64 n = 0;
  for (const QString& sub : QDir(dir).entryList({"archive_*.pdb"}, QDir::Files))
    n += scalar(dir + "/" + sub, "SELECT COUNT(*) FROM Pictures");
  return n;
}

// The PDF files the print jobs left in the program's home folder.
QStringList printedFiles(const Program& program) {
  return QDir(program.home()).entryList({"print*.pdf"}, QDir::Files, QDir::Name);
}

QString writeImage(const QString& dir, const QString& name, const QImage& image) {
  const QString path = dir + "/" + name;
  EXPECT_TRUE(image.save(path));
  return path;
}

QImage blankPage() {
  QImage page(400, 300, QImage::Format_Grayscale8);
  page.fill(Qt::white);
  return page;
}

QImage framePage() {
  QImage page = blankPage();
  QPainter p(&page);
  p.fillRect(40, 40, 320, 220, Qt::black);
  return page;
}

std::string newDatabase(ecfclient::EcfClient& client, const QString& dir) {
  const std::string db = s(dir + "/archive.dat");
  EXPECT_EQ(ask(client, "[8](" + db + ")"), "<BOOL>1");
  return db;
}

TEST(EcfScanCommands, SettingsRefuseOtherValuesAndFeederPagesMakeOneDocument) {
  Program program(withHome());
  auto client = connected();
  const QString dir = testsupport::makeScratchDir("ecfscan");
  newDatabase(*client, dir);
  const QString archive = dir + "/archive.dat";
  expectReplies(*client, {
      {"[36](31)", "<BOOL>1"},
      {"[36](32)", "<BOOL>1"},
      {"[39](200)", "<ERR>7"},
      {"[39](-1)", "<ERR>7"},
      {"[39](99999)", "<ERR>7"},
      {"[39](75)", "<BOOL>1"},
      {"[38](16)", "<ERR>7"},
      {"[38](8)", "<BOOL>1"},
      {"[40](3)", "<ERR>7"},
      {"[40](1)", "<BOOL>1"},
      // Nothing scanned yet: no index is valid.
      {"[51](1)", "<ERR>7"},
      {"[51](0)", "<ERR>7"},
      // A date that is no calendar date refuses before any folder is made.
      {"[42](\\Inbox\\Bad)(n)(a)(b)(c)(d)(e)(1234)(notes)(2004011)", "<ERR>7"},
      {"[42](\\Inbox\\Bad)(n)(a)(b)(c)(d)(e)(1234)(notes)(20041301)", "<ERR>7"},
      {"[12](\\Inbox\\Bad)", "<NUM>-1"},
      // Nobody can answer the chooser of a hidden program: cancelled.
      {"[35]", "<BOOL>1"},
  });

  // Ten feeder pages as one multipage document.
  expectReplies(*client, {{"[67](1)", "<BOOL>1"}, {"[36](2)", "<BOOL>1"}});
  EXPECT_EQ(ask(*client, "[42](\\Inbox\\2004)(Letter)(one)(two)(three)(four)(five)(1234AB)(notes)(20040315)",
                120000),
            "<NUM>10")
      << program.log().right(4000).toStdString();
  std::set<long> ids;
  for (int i = 1; i <= 10; ++i) {
    const auto id = number(ask(*client, "[51](" + std::to_string(i) + ")"));
    ASSERT_TRUE(id.has_value()) << i;
    ids.insert(*id);
  }
  EXPECT_EQ(ids.size(), 10u);
  expectReplies(*client, {{"[51](11)", "<ERR>7"}, {"[51](40000)", "<ERR>7"}, {"[51](65537)", "<ERR>7"}});
  const long head = *ids.begin();
  EXPECT_EQ(number(ask(*client, "[51](1)")), head);
  // The client's properties, each in its own field: notes are argument 8,
  // the postal code argument 7.
  EXPECT_TRUE(field(archive, head, "TEMPLATE1").startsWith("MP"));
  EXPECT_EQ(field(archive, head, "WORD1"), "one");
  EXPECT_EQ(field(archive, head, "WORD5"), "five");
  EXPECT_EQ(field(archive, head, "POSTAL"), "1234AB");
  EXPECT_EQ(field(archive, head, "NOTES"), "notes");
  EXPECT_EQ(field(archive, head, "DATE"), "20040315");
  for (long id : ids) {
    if (id != head) {
      EXPECT_EQ(field(archive, id, "TEMPLATE1"), QString("MC%1").arg(head)) << id;
    }
  }

  // One page from the bed into a path that does not exist yet.
  expectReplies(*client, {{"[67](0)", "<BOOL>1"}, {"[36](0)", "<BOOL>1"}});
  EXPECT_EQ(ask(*client, "[41](\\Inbox\\Flat\\Deep)(Single)", 120000), "<NUM>1");
  const auto single = number(ask(*client, "[51](1)"));
  ASSERT_TRUE(single.has_value());
  EXPECT_EQ(ids.count(*single), 0u);
  EXPECT_EQ(ask(*client, "[51](2)"), "<ERR>7");
  EXPECT_GT(number(ask(*client, "[12](\\Inbox\\Flat\\Deep)")).value_or(-1), 0);

  // The multipage document exports as one TIFF file of its ten pages.
  const QString tiff = testsupport::makeScratchDir("ecfexportscan") + "/letter.pdf";
  EXPECT_EQ(ask(*client, "[65](" + std::to_string(head) + ")(" + s(tiff) + ")"), "<BOOL>1");
  QImageReader pages(QFileInfo(tiff).path() + "/letter.tif");
  EXPECT_EQ(pages.imageCount(), 10);

  // The multipage document prints its first page only, one job.
  EXPECT_EQ(ask(*client, "[24](1)(" + std::to_string(head) + ")"), "<BOOL>1");
  const QStringList printed = printedFiles(program);
  ASSERT_EQ(printed.size(), 1) << printed.join(",").toStdString();
  EXPECT_EQ(printtest::ReadPdfInfo(program.home() + "/" + printed[0]).pages, 1);
  EXPECT_TRUE(program.log().contains("ECF: Scan image."));
}

TEST(EcfScanCommands, WithoutAScannerTheScanFailsAndTheFolderStays) {
  const QString empty = testsupport::makeScratchDir("nosane");
  QFile conf(empty + "/dll.conf");
  ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
  conf.close();
  Program program(withHome({.environment = {{"SANE_CONFIG_DIR", empty}}}));
  auto client = connected();
  newDatabase(*client, testsupport::makeScratchDir("ecfnoscan"));
  EXPECT_EQ(ask(*client, "[41](\\Post\\Today)(x)"), "<ERR>3");
  EXPECT_GT(number(ask(*client, "[12](\\Post\\Today)")).value_or(-1), 0);
  EXPECT_EQ(ask(*client, "[51](1)"), "<ERR>7");
  // The busy state went with the command: the next one runs.
  EXPECT_EQ(ask(*client, "[60]"), "<NUM>1");
}

// Grey or colour at 300 dpi brings the advice to scan finer pages no more:
// nobody can answer it in a hidden program, so its default (go on) counts,
// its text goes to the log, and the page is filed.
TEST(EcfScanCommands, AHiddenProgramGoesOnPastTheQualityAdvice) {
  Program program(withHome());
  auto client = connected();
  newDatabase(*client, testsupport::makeScratchDir("ecffine"));
  expectReplies(*client, {
      {"[39](300)", "<BOOL>1"},
      {"[38](8)", "<BOOL>1"},
      {"[36](0)", "<BOOL>1"},
      {"[67](0)", "<BOOL>1"},
  });
  EXPECT_EQ(ask(*client, "[41](\\Fine)(Page)", 60000), "<NUM>1")
      << program.log().right(4000).toStdString();
  EXPECT_TRUE(number(ask(*client, "[51](1)")).has_value());
  EXPECT_TRUE(program.log().contains("It is advised not to select high quality (300 dpi)"))
      << program.log().right(4000).toStdString();
}

TEST(EcfScanCommands, AnEmptyFeederFilesNothingAndTheProgramGoesOn) {
  const QString sane = sanetest::writeConfig({{"read-status-code", "SANE_STATUS_NO_DOCS"}});
  Program program(withHome({.environment = {{"SANE_CONFIG_DIR", sane}}}));
  auto client = connected();
  newDatabase(*client, testsupport::makeScratchDir("ecfempty"));
  expectReplies(*client, {
      {"[39](75)", "<BOOL>1"},
      {"[38](8)", "<BOOL>1"},
      {"[36](2)", "<BOOL>1"},
      {"[67](1)", "<BOOL>1"},
      {"[41](\\Empty)(Nothing)", "<NUM>0"},
      {"[51](1)", "<ERR>7"},
      {"[60]", "<NUM>1"},
  });
  EXPECT_GT(number(ask(*client, "[12](\\Empty)")).value_or(-1), 0);
}

TEST(EcfImportAndPrint, ImportsFilesRefusesOthersAndPrintsByList) {
  Program program(withHome());
  auto client = connected();
  const QString dir = testsupport::makeScratchDir("ecfimport");
  newDatabase(*client, dir);
  const QString first = writeImage(dir, "first.png", framePage());
  const QString second = writeImage(dir, "second.png", framePage());
  QDir().mkpath(dir + "/folder");
  ASSERT_EQ(::mkfifo(QFile::encodeName(dir + "/fifo.png").constData(), 0600), 0);
  QFile text(dir + "/notes.txt");
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("a stored file\n");
  text.close();
  QFile(dir + "/empty.png").open(QIODevice::WriteOnly);
  QFile whole(first);
  ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
  QFile cut(dir + "/cut.png");
  ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
  cut.write(whole.read(whole.size() / 2));
  cut.close();

  // Nothing to import: 11, and no folder made.
  expectReplies(*client, {
      {"[43](\\Mail\\In)(" + s(dir) + "/missing.png)", "<ERR>11"},
      {"[43](\\Mail\\In)()", "<ERR>11"},
      {"[43](\\Mail\\In)(" + s(dir) + "/folder)", "<ERR>11"},
      {"[43](\\Mail\\In)(" + s(dir) + "/fifo.png)", "<ERR>11"},
      {"[12](\\Mail\\In)", "<NUM>-1"},
  });
  const auto a = number(ask(*client, "[43](\\Mail\\In)(" + s(first) + ")"));
  const auto b = number(ask(*client, "[43](\\Mail\\In)(" + s(second) + ")"));
  const auto stored = number(ask(*client, "[43](\\Mail\\In)(" + s(dir) + "/notes.txt)"));
  ASSERT_TRUE(a && b && stored);
  EXPECT_GT(*a, 0);
  EXPECT_GT(*b, *a);  // the second import answers its own document
  EXPECT_GT(*stored, *b);
  EXPECT_EQ(field(dir + "/archive.dat", *a, "NAME"), "first");
  EXPECT_EQ(field(dir + "/archive.dat", *a, "DATE"), QDate::currentDate().toString("yyyyMMdd"));
  const auto folder = number(ask(*client, "[12](\\Mail\\In)"));
  ASSERT_GT(folder.value_or(-1), 0);
  EXPECT_EQ(ask(*client, "[15]"), "<NUM>" + std::to_string(*folder));
  // Broken files are filed whole; the program goes on.
  for (const char* name : {"empty.png", "cut.png"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(number(ask(*client, "[43](\\Mail\\In)(" + s(dir) + "/" + name + ")")).has_value());
  }
  // A grey picture wider than the store keeps: refused from its header, as
  // the import's box says (in the log here), and nothing stored.
  QFile wide(dir + "/wide.bmp");
  ASSERT_TRUE(wide.open(QIODevice::WriteOnly));
  wide.write(testbmp::runLengthClaim(100'000, 1'500));
  wide.close();
  EXPECT_EQ(ask(*client, "[43](\\Mail\\In)(" + s(wide.fileName()) + ")"), "<NUM>-1");
  EXPECT_TRUE(program.log().contains("Error importing file 'wide.bmp':"))
      << program.log().right(2000).toStdString();
  EXPECT_TRUE(program.log().contains("ERROR_INV_RANGE - Invalid width or height."));
  EXPECT_FALSE(program.log().contains("could not be encoded"));
  // A two-page TIFF whose second page claims 100,000 x 1,500 is refused
  // whole, as that page alone would be: nothing of it is filed, no picture
  // of its first page stays, and the log names the page and the reason.
  {
    const QString archive = dir + "/archive.dat";
    const qint64 documents = scalar(archive, "SELECT COUNT(*) FROM Folders WHERE NOT IsFolder");
    const qint64 stored = pictures(dir);
    ASSERT_GT(stored, 0);
    QFile two(dir + "/two.tif");
    ASSERT_TRUE(two.open(QIODevice::WriteOnly));
    two.write(testclaims::tiffOf({{64, 48, 1, 64 * 48}, {100'000, 1'500, 1, 16}}));
    two.close();
    EXPECT_EQ(ask(*client, "[43](\\Mail\\In)(" + s(two.fileName()) + ")"), "<NUM>-1");
    EXPECT_TRUE(program.log().contains("Error importing file 'two.tif':"))
        << program.log().right(2000).toStdString();
    EXPECT_TRUE(program.log().contains("Page 2 of '" + two.fileName() +
                                       "' cannot be imported: ERROR_INV_RANGE - Invalid width or height."))
        << program.log().right(2000).toStdString();
    EXPECT_EQ(scalar(archive, "SELECT COUNT(*) FROM Folders WHERE NOT IsFolder"), documents);
    EXPECT_EQ(pictures(dir), stored);
  }

  // One id, then a list holding a picture, a folder, a stored file and a
  // missing id: the pictures print, the last failure is the answer.
  EXPECT_EQ(ask(*client, "[24](1)(" + std::to_string(*a) + ")"), "<BOOL>1");
  ASSERT_EQ(printedFiles(program).size(), 1);
  expectReplies(*client, {
      {"[24](8)", "<BOOL>1"},
      {"[24](4)(" + std::to_string(*a) + ")", "<BOOL>1"},
      {"[24](4)(" + std::to_string(*folder) + ")", "<BOOL>1"},
      {"[24](4)(" + std::to_string(*stored) + ")", "<BOOL>1"},
      {"[24](4)(" + std::to_string(*b) + ")", "<BOOL>1"},
      {"[24](2)", "<ERR>14"},
      {"[24](1)(999999)", "<ERR>14"},
      {"[24](1)(" + std::to_string(*folder) + ")", "<ERR>14"},
  });
  const QStringList printed = printedFiles(program);
  ASSERT_EQ(printed.size(), 3) << printed.join(",").toStdString();
  for (const QString& file : printed) EXPECT_EQ(printtest::ReadPdfInfo(program.home() + "/" + file).pages, 1);
  // The list stays for another run; mode 8 empties it.
  EXPECT_EQ(ask(*client, "[24](2)"), "<ERR>14");
  EXPECT_EQ(printedFiles(program).size(), 5);
  expectReplies(*client, {{"[24](8)", "<BOOL>1"}, {"[24](2)", "<BOOL>1"}});
  EXPECT_EQ(printedFiles(program).size(), 5);
}

TEST(EcfExport, WritesOneNewFileUnderTheNameGiven) {
  Program program(withHome());
  auto client = connected();
  const QString dir = testsupport::makeScratchDir("ecfexport");
  newDatabase(*client, dir);
  QImage mono = framePage().convertToFormat(QImage::Format_Mono);
  const auto grey = number(ask(*client, "[43](\\X)(" + s(writeImage(dir, "grey.png", framePage())) + ")"));
  const auto bw = number(ask(*client, "[43](\\X)(" + s(writeImage(dir, "bw.png", mono)) + ")"));
  QFile text(dir + "/report.txt");
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("stored bytes\n");
  text.close();
  const auto stored = number(ask(*client, "[43](\\X)(" + s(dir) + "/report.txt)"));
  const auto folder = number(ask(*client, "[12](\\X)"));
  ASSERT_TRUE(grey && bw && stored && folder);
  const QString out = dir + "/out";
  const std::string g = std::to_string(*grey);

  // A grey picture is JPEG whatever the name says; the folder is made, a
  // taken name gets the next free one.
  expectReplies(*client, {
      {"[65](" + g + ")(" + s(out) + "/new/page.tif)", "<BOOL>1"},
      {"[65](" + g + ")(" + s(out) + "/new/page.tif)", "<BOOL>1"},
      {"[65](" + std::to_string(*bw) + ")(" + s(out) + "/bw.jpg)", "<BOOL>1"},
      {"[65](" + std::to_string(*stored) + ")(" + s(out) + "/copy)", "<BOOL>1"},
  });
  EXPECT_TRUE(QImage(out + "/new/page.jpg").format() != QImage::Format_Invalid);
  EXPECT_TRUE(QFileInfo::exists(out + "/new/page_001.jpg"));
  EXPECT_FALSE(QFileInfo::exists(out + "/new/page.tif"));
  const QImage tiff(out + "/bw.tif");
  ASSERT_FALSE(tiff.isNull());
  EXPECT_EQ(tiff.size(), mono.size());
  const QStringList copies = QDir(out).entryList({"copy*"}, QDir::Files);
  ASSERT_EQ(copies.size(), 1);
  EXPECT_EQ(ecftest::readAll(out + "/" + copies[0]), QByteArray("stored bytes\n"));

  // A link at the name, dangling too, is taken: never followed.
  ASSERT_TRUE(QFile::link(dir + "/nowhere.jpg", out + "/linked.jpg"));
  EXPECT_EQ(ask(*client, "[65](" + g + ")(" + s(out) + "/linked.jpg)"), "<BOOL>1");
  EXPECT_FALSE(QFileInfo::exists(dir + "/nowhere.jpg"));
  EXPECT_TRUE(QFileInfo(out + "/linked.jpg").isSymLink());
  EXPECT_TRUE(QFileInfo::exists(out + "/linked_001.jpg"));

  // Names that cannot be a file, folders that cannot be made, no document.
  const QStringList before = QDir(out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
  expectReplies(*client, {
      {"[65](" + g + ")()", "<ERR>14"},
      {"[65](" + g + ")(" + s(out) + "/)", "<ERR>11"},
      {"[65](" + g + ")(" + s(out) + "/.)", "<ERR>11"},
      {"[65](" + g + ")(" + s(out) + "/..)", "<ERR>11"},
      {"[65](" + g + ")(relative.jpg)", "<ERR>11"},
      {"[65](" + g + ")(" + s(dir) + "/report.txt/sub/x.jpg)", "<ERR>11"},
      {"[65](999999)(" + s(out) + "/none.jpg)", "<ERR>14"},
      {"[65](" + std::to_string(*folder) + ")(" + s(out) + "/folder.jpg)", "<ERR>14"},
  });
  EXPECT_EQ(QDir(out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System), before);
  EXPECT_TRUE(program.log().contains(" Error saving image , invalid filename or document contains no data."));
  EXPECT_TRUE(program.log().contains("This document was not succesfully saved! [Cancelled]"));
}

// Every kind of BMP file image tools write is filed as a picture and goes
// out again as one, its colours, size and resolution kept.
TEST(EcfImportAndPrint, BmpFilesOfEveryKindAreFiledAndExportedAsTheirPicture) {
  Program program;
  auto client = connected();
  const QString dir = testsupport::makeScratchDir("ecfbmp");
  newDatabase(*client, dir);
  constexpr int W = 96, H = 64;
  int n = 0;
  for (const testbmp::Kind kind : testbmp::kAllKinds) {
    SCOPED_TRACE(testbmp::name(kind));
    const QString name = QString("kind%1").arg(++n);
    QFile file(dir + "/" + name + ".bmp");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(testbmp::file(kind, W, H));
    file.close();
    const auto id = number(ask(*client, "[43](\\BMP)(" + s(file.fileName()) + ")"));
    ASSERT_TRUE(id.has_value());
    ASSERT_GT(*id, 0) << program.log().right(2000).toStdString();
    EXPECT_EQ(field(dir + "/archive.dat", *id, "NAME"), name);
    EXPECT_EQ(ask(*client, "[65](" + std::to_string(*id) + ")(" + s(dir) + "/out/" + s(name) + ".jpg)"),
              "<BOOL>1");
    const QStringList out = QDir(dir + "/out").entryList({name + ".*"}, QDir::Files);
    ASSERT_EQ(out.size(), 1);
    const QImage exported(dir + "/out/" + out[0]);
    ASSERT_FALSE(exported.isNull());
    EXPECT_EQ(exported.size(), QSize(W, H));
    if (testbmp::dotsPerInch(kind) > 0) {
      EXPECT_NEAR(exported.dotsPerMeterX() / 39.37, testbmp::dotsPerInch(kind), 1);
    }
    // The middle of each quadrant, where JPEG keeps a flat colour.
    for (const QPoint at : {QPoint(W / 4, H / 4), QPoint(3 * W / 4, H / 4), QPoint(W / 4, 3 * H / 4),
                            QPoint(3 * W / 4, 3 * H / 4)}) {
      const QRgb got = exported.pixel(at);
      const QRgb want = testbmp::shownColour(kind, at.x(), at.y(), W, H);
      EXPECT_NEAR(qRed(got), qRed(want), 24) << at.x() << "," << at.y();
      EXPECT_NEAR(qGreen(got), qGreen(want), 24) << at.x() << "," << at.y();
      EXPECT_NEAR(qBlue(got), qBlue(want), 24) << at.x() << "," << at.y();
    }
  }
}

TEST(EcfImportAndPrint, ThePrinterObjectModePrintsWithoutADialogAnswerLeft) {
  Program program(withHome({.settings = {"PrintMode=dword:00000001"}}));
  auto client = connected();
  const QString dir = testsupport::makeScratchDir("ecfprint1");
  newDatabase(*client, dir);
  const auto id = number(ask(*client, "[43](\\P)(" + s(writeImage(dir, "p.png", framePage())) + ")"));
  ASSERT_TRUE(id.has_value());
  EXPECT_EQ(ask(*client, "[24](1)(" + std::to_string(*id) + ")"), "<BOOL>1");
  ASSERT_EQ(printedFiles(program).size(), 1);
  EXPECT_EQ(ask(*client, "[60]"), "<NUM>1");
}

TEST(EcfRecognition, RecognisesStoresAndAcquiresText) {
  Program program(withHome());
  auto client = connected();
  const QString dir = testsupport::makeScratchDir("ecfocr");
  newDatabase(*client, dir);
  const QString truth = textpages::englishSample();
  const QString page = writeImage(dir, "text.png", textpages::render(truth, 300, 210, 100));
  const auto doc = number(ask(*client, "[43](\\Ocr\\Sub)(" + s(page) + ")"));
  const auto blank = number(ask(*client, "[43](\\Ocr)(" + s(writeImage(dir, "blank.png", blankPage())) + ")"));
  QFile textFile(dir + "/plain.txt");
  ASSERT_TRUE(textFile.open(QIODevice::WriteOnly));
  textFile.write("stored");
  textFile.close();
  const auto file = number(ask(*client, "[43](\\Ocr)(" + s(dir) + "/plain.txt)"));
  const auto top = number(ask(*client, "[12](\\Ocr)"));
  ASSERT_TRUE(doc && blank && file && top);

  // Acquired text is handed back, not stored.
  const std::string acquired = ask(*client, "[63](" + std::to_string(*doc) + ")", 120000);
  ASSERT_EQ(acquired.rfind("<STR>", 0), 0u) << acquired;
  const textpages::WordScore score =
      textpages::wordsCorrect(truth, QString::fromStdString(acquired.substr(5)));
  EXPECT_GT(score.matched * 10, score.total * 8) << acquired;
  EXPECT_EQ(ask(*client, "[62](16)(" + std::to_string(*doc) + ")"), "<BOOL>0");
  // A page without text never answers the earlier document's text.
  expectReplies(*client, {
      {"[63](" + std::to_string(*blank) + ")", "<ERR>14"},
      {"[63](" + std::to_string(*file) + ")", "<ERR>14"},
      {"[63](" + std::to_string(*top) + ")", "<ERR>14"},
      {"[63](999999)", "<ERR>14"},
  });

  // Recognition over the list: stored files and missing ids are passed over.
  expectReplies(*client, {
      {"[62](8)", "<BOOL>1"},
      {"[62](4)(" + std::to_string(*doc) + ")", "<BOOL>1"},
      {"[62](4)(" + std::to_string(*file) + ")", "<BOOL>1"},
      {"[62](4)(999999)", "<BOOL>1"},
      {"[62](2)", "<BOOL>1"},
      {"[62](16)(" + std::to_string(*doc) + ")", "<BOOL>1"},
      // The state query wins over every other bit: nothing is appended.
      {"[62](8)", "<BOOL>1"},
      {"[62](20)(" + std::to_string(*doc) + ")", "<BOOL>1"},
      {"[62](2)", "<ERR>14"},
      // Already recognised: nothing to do, still a success.
      {"[62](33)(" + std::to_string(*doc) + ")", "<BOOL>1"},
      {"[62](8)", "<BOOL>1"},
      {"[62](2)", "<ERR>14"},
      {"[62](1)(" + std::to_string(*file) + ")", "<ERR>14"},
      // A folder by its own documents, and by its whole subtree.
      {"[62](1)(" + std::to_string(*top) + ")", "<BOOL>1"},
      {"[62](65)(" + std::to_string(*top) + ")", "<BOOL>1"},
      {"[62](32)", "<BOOL>1"},
      {"[62](64)", "<BOOL>1"},
  });
  EXPECT_TRUE(program.log().contains("ECF: OCR -> No documents to process"));
  const textpages::WordScore stored =
      textpages::wordsCorrect(truth, field(dir + "/archive.dat", *doc, "CONTENT"));
  EXPECT_GT(stored.matched * 10, stored.total * 8);
  EXPECT_TRUE(program.log().contains("characters have been attached to document [" +
                                     QString::number(*doc) + "]"));
  EXPECT_EQ(ask(*client, "[60]"), "<NUM>1");
}

TEST(EcfRecognition, WithoutTheRecognitionLibraryRunsAreRefusedAndListsStillWork) {
  Program program(withHome({.leaveOut = {"libtrovocr3.so"}}));
  auto client = connected();
  const QString dir = testsupport::makeScratchDir("ecfnoocr");
  newDatabase(*client, dir);
  const auto doc = number(ask(*client, "[43](\\N)(" + s(writeImage(dir, "p.png", framePage())) + ")"));
  ASSERT_TRUE(doc.has_value());
  const std::string id = std::to_string(*doc);
  expectReplies(*client, {
      {"[63](" + id + ")", "<ERR>3"},
      {"[62](1)(" + id + ")", "<ERR>3"},
      {"[62](4)(" + id + ")", "<BOOL>1"},
      {"[62](2)", "<ERR>3"},
      {"[62](16)(" + id + ")", "<BOOL>0"},
      {"[62](8)", "<BOOL>1"},
      {"[60]", "<NUM>1"},
  });
  EXPECT_FALSE(program.log().contains("ECF: OCR -> "));
}

// The shell script of the README's block between <!-- name --> and
// <!-- /name -->.
QString readmeBlock(const QString& name) {
  QFile readme(QStringLiteral(SORTAVO_SOURCE_DIR "/README.md"));
  if (!readme.open(QIODevice::ReadOnly)) return {};
  const QString text = QString::fromUtf8(readme.readAll());
  const qsizetype from = text.indexOf("<!-- " + name + " -->");
  const qsizetype to = text.indexOf("<!-- /" + name + " -->");
  if (from < 0 || to < from) return {};
  QString script = text.mid(from, to - from);
  const qsizetype code = script.indexOf("```sh\n");
  if (code < 0) return {};
  script = script.mid(code + 6);
  return script.left(script.indexOf("```"));
}

struct ShellRun {
  int exitCode = -1;
  QStringList out;
  QString err;
};

// Runs a README script as a newcomer pastes it: bash in the project root,
// with the system's PATH only. The root is a folder of the test's own whose
// "build" leads to this build's folder, so any build folder serves.
ShellRun runFromProjectRoot(const QString& script) {
  const QString root = testsupport::makeScratchDir("project-root");
  const QString buildDir = QFileInfo(QCoreApplication::applicationDirPath() + "/..").canonicalFilePath();
  EXPECT_TRUE(QFile::link(buildDir, root + "/build"));
  QProcess shell;
  shell.setWorkingDirectory(root);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  EXPECT_FALSE(env.value("PATH").split(':').contains(QCoreApplication::applicationDirPath()));
  shell.setProcessEnvironment(env);
  shell.start("bash", {"-e", "-o", "pipefail", "-c", script});
  ShellRun run;
  if (!shell.waitForFinished(180000)) {
    shell.kill();
    shell.waitForFinished();
    return run;
  }
  run.exitCode = shell.exitCode();
  run.err = QString::fromUtf8(shell.readAllStandardError());
  run.out = QString::fromUtf8(shell.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  return run;
}

// The README's first client examples, as written, against a program that
// has had an archive open.
TEST(EcfReadmeExample, TheClientExamplesRunAsWritten) {
  Program program(withHome());
  auto client = connected();
  newDatabase(*client, testsupport::makeScratchDir("readme-intro"));
  const QString script = readmeBlock("ecf-intro");
  ASSERT_FALSE(script.isEmpty());
  const ShellRun run = runFromProjectRoot(script);
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  ASSERT_GE(run.out.size(), 5) << run.out.join(" ").toStdString();
  EXPECT_EQ(run.out[0], "<NUM>1");
  EXPECT_EQ(run.out[1], "<BOOL>1");
  EXPECT_TRUE(number(s(run.out[2])).value_or(0) > 0) << s(run.out[2]);
  EXPECT_EQ(run.out[3], "<NUM>1");
  EXPECT_TRUE(run.out[4].startsWith("Usage: ecfclient")) << s(run.out[4]);
}

// The README's scripted example, run as written with the archive in a
// folder of the test's own.
TEST(EcfReadmeExample, TheScriptRunsAsWritten) {
  Program program(withHome());
  QString script = readmeBlock("ecf-example");
  ASSERT_TRUE(script.startsWith("dir=$(mktemp -d) "));
  const QString dir = testsupport::makeScratchDir("readme");
  script.replace("dir=$(mktemp -d) ", "dir=" + dir + " ");
  // The id the script read, to hold the search's answer against.
  script += QStringLiteral("echo \"id=$id\"\n");

  const ShellRun run = runFromProjectRoot(script);
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
  const QStringList& replies = run.out;
  ASSERT_EQ(replies.size(), 18) << replies.join(" ").toStdString();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(replies[i], "<BOOL>1") << i;
  EXPECT_EQ(replies[5], "<NUM>1");
  for (int i = 6; i < 9; ++i) EXPECT_EQ(replies[i], "<BOOL>1") << i;
  // The search for the word finds the page and shows it.
  ASSERT_TRUE(replies[17].startsWith("id=")) << replies[17].toStdString();
  const QString id = replies[17].mid(3);
  EXPECT_GT(id.toInt(), 0);
  EXPECT_EQ(replies[9], "<BOOL>1");
  EXPECT_EQ(replies[10], "<NUM>" + id);
  EXPECT_TRUE(replies[11].startsWith("<STR>") || replies[11] == "<ERR>14") << replies[11].toStdString();
  EXPECT_EQ(replies[12], "<BOOL>1");
  EXPECT_TRUE(replies[13] == "<BOOL>1" || replies[13] == "<BOOL>0") << replies[13].toStdString();
  EXPECT_EQ(replies[14], "<BOOL>1");
  EXPECT_EQ(replies[15], "<BOOL>1");
  // Brackets in a name, written with backslashes before them.
  EXPECT_EQ(replies[16], "<BOOL>1");
  EXPECT_TRUE(QFileInfo::exists(dir + "/Archive.dat"));
  EXPECT_FALSE(QImage(dir + "/Invoice.jpg").isNull());
  EXPECT_FALSE(QImage(dir + "/Invoice (copy).jpg").isNull());
  EXPECT_EQ(printedFiles(program).size(), 1);
}

}  // namespace
