// File import into a real archive: every format the import names takes its
// road (image or stored), the numbering, missing and hostile files, Cancel
// in the real progress window, a multipage file whose first page fails,
// and the open dialog with the properties form.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <QAbstractEventDispatcher>
#include <QBuffer>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <QtEndian>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <utility>

#include "capture/capture_test_fixture.h"
#include "capture/frm_import.h"
#include "capture/import_left_out.h"
#include "database/c_blob.h"
#include "database/dao_session.h"
#include "database/new_rows.h"
#include "database/store_transaction.h"
#include "foundations/frm_progress.h"
#include "foundations/registry.h"
#include "foundations/test_log.h"
#include "platform/dao/test_lock_wait_bounds.h"
#include "platform/imaging/image_codec.h"
#include "platform/imaging/image_holder.h"
#include "platform/imaging/test_bmp_files.h"
#include "platform/imaging/test_gif_files.h"
#include "platform/imaging/test_size_claims.h"
#include "platform/imaging/test_tiff_files.h"
#include "foundations/program_state/program_globals.h"
#include "testsupport/message_box_answerer.h"
#include "testsupport/mouse_buttons.h"
#include "testsupport/other_program_hold.h"
#include "testsupport/test_environment.h"

namespace {

using capturetest::WhenShown;
using testsupport::MessageBoxAnswerer;

constexpr int W = 64;
constexpr int H = 48;

void be16(QByteArray& b, int v) { b.append(char(v >> 8)).append(char(v)); }
void be32(QByteArray& b, quint32 v) {
  be16(b, int(v >> 16));
  be16(b, int(v & 0xFFFF));
}
void le16(QByteArray& b, int v) { b.append(char(v)).append(char(v >> 8)); }
int greyAt(int x, int y) { return (x * 4 + y * 2) & 0xFF; }

// Targa type 3: 8-bit grey, uncompressed, bottom-up.
QByteArray tga() {
  QByteArray b;
  b.append(char(0)).append(char(0)).append(char(3));
  b += QByteArray(5, '\0');
  le16(b, 0);
  le16(b, 0);
  le16(b, W);
  le16(b, H);
  b.append(char(8)).append(char(0));
  for (int y = H - 1; y >= 0; --y)
    for (int x = 0; x < W; ++x) b.append(char(greyAt(x, y)));
  return b;
}

// PCX: one 8-bit plane, every byte as a run of one, a grey palette.
QByteArray pcx() {
  QByteArray b(128, '\0');
  b[0] = 0x0A;
  b[1] = 5;
  b[2] = 1;
  b[3] = 8;
  qToLittleEndian<quint16>(W - 1, b.data() + 8);
  qToLittleEndian<quint16>(H - 1, b.data() + 10);
  b[65] = 1;
  qToLittleEndian<quint16>(W, b.data() + 66);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) b.append(char(0xC1)).append(char(greyAt(x, y)));
  b.append(char(12));
  for (int i = 0; i < 256; ++i) b.append(char(i)).append(char(i)).append(char(i));
  return b;
}

QByteArray chunk(const char* id, const QByteArray& data) {
  QByteArray c(id, 4);
  be32(c, quint32(data.size()));
  c += data;
  if (data.size() % 2) c.append('\0');
  return c;
}

// ILBM: one plane, uncompressed; `viewMode` 0x800 makes it HAM.
QByteArray ilbm(quint32 viewMode = 0, int planes = 1) {
  QByteArray bmhd;
  be16(bmhd, W);
  be16(bmhd, H);
  be32(bmhd, 0);
  bmhd.append(char(planes)).append(char(0)).append(char(0)).append(char(0));
  be16(bmhd, 0);
  bmhd.append(char(1)).append(char(1));
  be16(bmhd, W);
  be16(bmhd, H);
  QByteArray cmap;
  for (int i = 0; i < (1 << planes); ++i)
    cmap.append(char(i * 255)).append(char(i * 255)).append(char(i * 255));
  QByteArray body;
  for (int y = 0; y < H; ++y)
    for (int p = 0; p < planes; ++p)
      for (int x = 0; x < W / 8; ++x) body.append(char((x + y) % 2 ? 0xF0 : 0x0F));
  QByteArray form("ILBM");
  form += chunk("BMHD", bmhd);
  form += chunk("CMAP", cmap);
  if (viewMode) {
    QByteArray camg;
    be32(camg, viewMode);
    form += chunk("CAMG", camg);
  }
  form += chunk("BODY", body);
  return chunk("FORM", form);
}

// Photoshop: grey (mode 1) or CMYK (mode 4), 8 bits, raw.
QByteArray psd(int mode = 1) {
  const int channels = mode == 4 ? 4 : 1;
  QByteArray b("8BPS");
  be16(b, 1);
  b += QByteArray(6, '\0');
  be16(b, channels);
  be32(b, H);
  be32(b, W);
  be16(b, 8);
  be16(b, mode);
  be32(b, 0);
  be32(b, 0);
  be32(b, 0);
  be16(b, 0);
  for (int c = 0; c < channels; ++c)
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) b.append(char(greyAt(x, y)));
  return b;
}

// The smallest GIF: one white pixel.
QByteArray gif() {
  return QByteArray::fromBase64("R0lGODlhAQABAIAAAP///wAAACwAAAAAAQABAAACAkQBADs=");
}

QImage picture(QImage::Format format) {
  QImage image(W * 3, H * 3, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  p.fillRect(10, 10, 60, 30, Qt::black);
  p.fillRect(80, 50, 40, 40, QColor(200, 40, 40));
  p.end();
  return image.convertToFormat(format);
}

// Types the full path into the open dialog and presses its Open button.
void choose(QFileDialog* fd, const QString& path) {
  auto* edit = fd->findChild<QLineEdit*>("fileNameEdit");
  ASSERT_NE(edit, nullptr);
  edit->setText(path);
  QMetaObject::invokeMethod(fd, "accept", Qt::QueuedConnection);
}

class ImportTest : public capturetest::CaptureTest {
 protected:
  void SetUp() override {
    // The scan dialog reads the remembered import folder when it is made,
    // and an earlier test's dialog may have left one.
    Registry::SetString(HKEY_CURRENT_USER, Registry::kSettingsKey, "LastImportLocation", "");
    CaptureTest::SetUp();
    files = testsupport::makeScratchDir("import");
  }
  // Every later update of a picture row (of row `id` only, when given) in
  // the sub database fails with `message`; a trigger's "DAO-<number> text"
  // comes out of the database layer as that error.
  void refusePictureUpdates(const QByteArray& message, qint32 id = 0) {
    DAOImpl::DBClosePicbase();
    QString sub;
    {
      dao::Recordset rs = g_dbMain.openRecordset("SELECT DATABASE FROM DATABASES");
      sub = rs.value("DATABASE").toString();
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(sub).constData(), &db), SQLITE_OK);
    const QByteArray when = id > 0 ? "WHEN NEW.ID = " + QByteArray::number(id) + " " : QByteArray();
    const QByteArray sql = "DROP TRIGGER IF EXISTS refuse; CREATE TRIGGER refuse BEFORE UPDATE ON PICTURES " +
                           when + "BEGIN SELECT RAISE(ABORT, '" + message + "'); END";
    ASSERT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }
  QString write(const QString& name, const QByteArray& bytes) {
    QFile f(files + "/" + name);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return f.fileName();
  }
  QString qtImage(const QString& name, const char* format, QImage::Format depth) {
    const QString path = files + "/" + name;
    EXPECT_TRUE(picture(depth).save(path, format)) << name.toStdString();
    return path;
  }
  // A TIFF of `pages` one-bit pages at 200 x yDpi dpi.
  QString tiff(const QString& name, int pages, int yDpi = 200,
               int format = imaging::kFormatTiffFile) {
    const QString path = files + "/" + name;
    for (int i = 0; i < pages; ++i) {
      imaging::ImageHolder holder;
      holder.ImgCreate(W * 2 + i * 8, H, 1);
      imaging::ImageBuffer image = holder.image();
      image.setResolution(200, yDpi);
      holder.setImage(image);
      EXPECT_EQ(holder.ImgSave(path, format, 1, 0, 1), 0);
    }
    return path;
  }
  QString jpeg(const QString& name) {
    const QString path = files + "/" + name;
    imaging::ImageHolder holder;
    holder.ImgCreate(W, H, 24);
    EXPECT_EQ(holder.ImgSave(path, imaging::kFormatJpegFile, 24, 75, 0), 0);
    return path;
  }
  qint32 import(const QStringList& list, const QString& name = "", const QString& notes = "n") {
    dialog->SetDocumentInfo(name, {"w1", "", "", "", ""}, notes, "1234", "20240102");
    return dialog->ImportFiles(list);
  }
  QString files;
};

TEST_F(ImportTest, EveryFormatTakesItsRoad) {
  TestLog log;
  struct Case {
    QString path;
    QString template1;  // empty: the image road
  } cases[] = {
      {tiff("scan.tif", 1), ""},
      {tiff("fax.tif", 1, 98, imaging::kFormatTiffG4File), ""},
      {jpeg("photo.jpg"), ""},
      {qtImage("page.png", "png", QImage::Format_Grayscale8), ""},
      {qtImage("page.bmp", "bmp", QImage::Format_RGB888), ""},
      {write("dot.gif", gif()), ""},
      {qtImage("page.pbm", "pbm", QImage::Format_Mono), ""},
      {qtImage("page.pgm", "pgm", QImage::Format_Grayscale8), ""},
      {qtImage("page.ppm", "ppm", QImage::Format_RGB888), ""},
      {qtImage("page.webp", "webp", QImage::Format_RGB32), ""},
      {write("grey.tga", tga()), ""},
      {write("grey.pcx", pcx()), ""},
      {write("plane.iff", ilbm()), ""},
      {write("grey.psd", psd()), ""},
      {write("contract.pdf", "%PDF-1.4\n1 0 obj <<>> endobj\ntrailer <<>>\n%%EOF\n"), "FFSTR_PDF"},
      {write("readme.txt", "plain words\n"), "FFSTR_TXT"},
  };
  qint64 pictures = 0;
  for (const Case& c : cases) {
    const qint32 id = import({c.path});
    ASSERT_GT(id, 0) << c.path.toStdString();
    const QString base = QFileInfo(c.path).completeBaseName();
    EXPECT_EQ(field(id, "NAME").toString(), base);
    EXPECT_EQ(field(id, "TEMPLATE1").toString(), c.template1) << base.toStdString();
    EXPECT_EQ(field(id, "NOTES").toString(), c.path + "\r\n\r\nn");
    EXPECT_EQ(field(id, "PARENT").toInt(), folder);
    if (c.template1.isEmpty()) ++pictures;
  }
  EXPECT_EQ(docs().size(), int(std::size(cases)));
  EXPECT_TRUE(log.text().contains("Reformating low quality fax"));
  EXPECT_GE(storedPictures(), pictures);
}

// The box names what the imaging control found: a file cut short, damaged,
// of too many pixels or of a side too long to store says so; only a file it
// cannot read at all is "unsupported".
const QString kUnsupported = "unsupported file format.";
const QString kCutShort = "ERROR_PREMATURE_EOF - Premature end-of-file code.";
const QString kTooLarge = "ERROR_NO_MEMORY - Not enough memory available.";
const QString kTooLong = "ERROR_INV_RANGE - Invalid width or height.";

TEST_F(ImportTest, BrokenFilesOfEveryFormatLeaveNothing) {
  TestLog log;
  auto cut = [&](const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadWrite);
    f.resize(f.size() / 3);
    return path;
  };
  const struct {
    QString path;
    QString reason;
  } cases[] = {
      {cut(tiff("cut.tif", 1)), kCutShort},
      {cut(jpeg("cut.jpg")), kCutShort},
      {cut(qtImage("cut.png", "png", QImage::Format_RGB32)), kCutShort},
      {cut(qtImage("cut.bmp", "bmp", QImage::Format_RGB888)), kCutShort},
      {cut(write("cut.gif", gif())), kCutShort},
      {cut(qtImage("cut.pgm", "pgm", QImage::Format_Grayscale8)), kCutShort},
      {cut(qtImage("cut.webp", "webp", QImage::Format_RGB32)), kCutShort},
      {cut(write("cut.tga", tga())), kCutShort},
      {cut(write("cut.pcx", pcx())), kCutShort},
      {cut(write("cut.iff", ilbm())), kCutShort},
      {cut(write("cut.psd", psd())), kCutShort},
      {write("cmyk.psd", psd(4)), kUnsupported},
      {write("ham.iff", ilbm(0x800, 6)), kUnsupported},
      {write("empty.jpg", ""), kUnsupported},
      {write("noextension", QByteArray(300, '\x01')), kUnsupported},
  };
  QStringList list;
  for (const auto& c : cases) list << c.path;
  MessageBoxAnswerer answerer;
  EXPECT_EQ(import(list), 0);
  ASSERT_EQ(answerer.boxes().size(), list.size());
  for (int i = 0; i < list.size(); ++i) {
    EXPECT_EQ(
        answerer.boxes()[i].text.toStdString(),
        ("Error importing file '" + QFileInfo(list[i]).fileName() + "':\r\n\r\n" + cases[i].reason)
            .toStdString());
  }
  EXPECT_TRUE(docs().isEmpty());
  EXPECT_EQ(log.text().count("Document not saved"), list.size());
}

TEST_F(ImportTest, CutAndOversizedFilesNameWhatHappened) {
  // A photo and a grey scan of noise, too large to survive the cut.
  QImage noise(600, 400, QImage::Format_Grayscale8);
  quint32 seed = 12345;
  for (int y = 0; y < noise.height(); ++y) {
    uchar* line = noise.scanLine(y);
    for (int x = 0; x < noise.width(); ++x)
      line[x] = uchar((seed = seed * 1103515245 + 12345) >> 24);
  }
  const QString photo = files + "/photo.jpg";
  ASSERT_TRUE(noise.convertToFormat(QImage::Format_RGB32).save(photo, "jpg", 90));
  const QString scan = files + "/scan.tif";
  {
    imaging::ImageHolder holder;
    holder.setImage(imaging::ImageBuffer::fromQImage(noise));
    ASSERT_EQ(holder.ImgSave(scan, imaging::kFormatTiffFile, 8, 0, 0), 0);
  }
  auto cutTo = [](const QString& path, qint64 size) {
    QFile f(path);
    EXPECT_GT(f.size(), size);
    f.open(QIODevice::ReadWrite);
    f.resize(size);
    return path;
  };
  QByteArray png;
  {
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture(QImage::Format_Grayscale8).save(&buffer, "png"));
  }
  qToBigEndian<quint32>(100'000, png.data() + 16);
  qToBigEndian<quint32>(100'000, png.data() + 20);
  const struct {
    QString path;
    QString reason;
  } cases[] = {
      {cutTo(photo, 5000), kCutShort},
      {cutTo(scan, 60000), kCutShort},
      {write("huge.png", png), kTooLarge},
      {write("huge.pbm", QByteArray("P4\n30000 30000\n") + QByteArray(4096, '\0')), kTooLarge},
      // Grey and colour pages are stored as JPEG, at most 65,500 pixels a
      // side: refused from the header, not decoded to fail at the store.
      {write("wide.bmp", testbmp::runLengthClaim(100'000, 1'500)), kTooLong},
      {write("tall.pgm", QByteArray("P5 1500 65501 255\n") + QByteArray(64, '\x7f')), kTooLong},
  };
  TestLog log;
  for (const auto& c : cases) {
    MessageBoxAnswerer answerer;
    EXPECT_EQ(import({c.path}), 0);
    ASSERT_EQ(answerer.boxes().size(), 1);
    EXPECT_EQ(answerer.boxes()[0].text.toStdString(),
              ("Error importing file '" + QFileInfo(c.path).fileName() + "':\r\n\r\n" + c.reason)
                  .toStdString());
  }
  EXPECT_TRUE(docs().isEmpty());
  EXPECT_EQ(storedPictures(), 0);
  EXPECT_FALSE(log.text().contains("could not be encoded"));
}

// A black-and-white page is stored as G4, which takes a side as long as the
// control holds: such a file is imported, and loads again from the archive.
TEST_F(ImportTest, ABlackAndWhitePageLongerThanJpegHoldsIsStored) {
  const QString path = files + "/long.tif";
  {
    imaging::ImageHolder holder;
    ASSERT_EQ(holder.ImgCreate(100'000, 40, 1), 0);
    ASSERT_EQ(holder.ImgSave(path, imaging::kFormatTiffFile, 1, 0, 0), 0);
  }
  MessageBoxAnswerer answerer;
  const qint32 id = import({path});
  for (const auto& b : answerer.boxes()) ADD_FAILURE() << b.text.toStdString();
  ASSERT_GT(id, 0);
  lMain.setImgHandle(0);
  ASSERT_TRUE(store->LoadPictureFromPicbase(id));
  EXPECT_EQ(lMain.ImgWidth(), 100'000);
  EXPECT_EQ(lMain.ImgHeight(), 40);
  EXPECT_EQ(lMain.ImgBits(), 1);
}

// A GIF keeps the colours of its table, whichever table it is and however
// few its entries, and its transparent entry shows white: the stored picture
// read back has each pixel's colour (within JPEG's loss, in blocks JPEG
// codes whole). Only a table of black and white is stored as black and white.
TEST_F(ImportTest, AGifIsStoredInItsOwnColoursWithTransparencyOnWhite) {
  const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255), green = qRgb(0, 160, 0),
             yellow = qRgb(255, 255, 0), black = qRgb(0, 0, 0), white = qRgb(255, 255, 255),
             dark = qRgb(64, 64, 64), light = qRgb(192, 192, 192);
  struct Case {
    const char* name;
    std::vector<QRgb> screen, frame;
    int transparent;
    int bits;  // stored
  } cases[] = {
      {"red and blue", {red, blue}, {}, -1, 24},
      {"green and yellow", {green, yellow}, {}, -1, 24},
      {"red and blue in the frame's own table", {black, white}, {red, blue}, -1, 24},
      {"two greys", {dark, light}, {}, -1, 8},
      {"white and black", {white, black}, {}, -1, 1},
      {"four colours", {red, green, blue, white}, {}, -1, 24},
      {"black and red, black transparent", {black, red}, {}, 0, 24},
      {"red and black, black transparent, in the frame's table", {}, {red, black}, 1, 24},
      {"black and white, white transparent", {black, white}, {}, 1, 1},
      {"black, green, blue and red, black transparent", {black, green, blue, red}, {}, 0, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<QRgb>& table = c.frame.empty() ? c.screen : c.frame;
    const int entries = int(table.size());
    // Squares of 16 pixels: JPEG codes each one's colour whole.
    const auto index = [entries](int x, int y) { return (x / 16 + y / 16 * 3) % entries; };
    testgif::Gif gif{W, H, c.screen, c.frame, c.transparent, {}, index};
    const QString path = write(QString("colours %1.gif").arg(&c - cases), testgif::gifOf(gif));
    MessageBoxAnswerer answerer;
    const qint32 id = import({path});
    for (const auto& b : answerer.boxes()) ADD_FAILURE() << b.text.toStdString();
    ASSERT_GT(id, 0);
    lMain.setImgHandle(0);
    ASSERT_TRUE(store->LoadPictureFromPicbase(id));
    EXPECT_EQ(lMain.ImgBits(), c.bits);
    const QImage stored = lMain.image().toQImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(stored.size(), QSize(W, H));
    int wrong = 0;
    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < W; ++x) {
        const int i = index(x, y);
        const QRgb want = i == c.transparent ? white : table[size_t(i)];
        const QRgb got = stored.pixel(x, y);
        const int off = std::max({std::abs(qRed(got) - qRed(want)),
                                  std::abs(qGreen(got) - qGreen(want)),
                                  std::abs(qBlue(got) - qBlue(want))});
        if (off > 24 && wrong++ == 0)
          ADD_FAILURE() << "at " << x << "," << y << ": " << std::hex << got << " for " << want;
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

// Files stored without a box of their own are named once, at the end, each
// with its reason; stored files and files a box named already are not.
TEST_F(ImportTest, FilesLeftOutAreNamedInOneMessageAtTheEnd) {
  TestLog log;
  const QString big = files + "/big.pdf";
  {
    QFile f(big);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(database::kBlobLimit + 1));
  }
  const QStringList list{write("note.txt", "plain words\n"),
                         write("doc4.pdf", ""),
                         qtImage("doc5.png", "png", QImage::Format_Grayscale8),
                         write("blank.txt", ""),
                         big,
                         write("empty.jpg", ""),
                         files + "/missing.pdf"};
  MessageBoxAnswerer answerer;
  import(list, "Tour");
  QStringList names;
  for (const Doc& d : docs()) names << d.name;
  EXPECT_EQ(names, QStringList({"Tour 001", "Tour 003"}));
  ASSERT_EQ(answerer.boxes().size(), 3);
  EXPECT_TRUE(answerer.boxes()[0].text.startsWith("Error importing file 'empty.jpg'"));
  EXPECT_TRUE(answerer.boxes()[1].text.startsWith("Error opening '" + files + "/missing.pdf'"));
  const testsupport::MessageBoxRecord& told = answerer.boxes()[2];
  EXPECT_EQ(told.text.toStdString(),
            "These files were not imported:\r\n\r\n"
            "'doc4.pdf' is empty.\r\n"
            "'blank.txt' is empty.\r\n"
            "'big.pdf' is too large to store.");
  EXPECT_EQ(told.icon, QMessageBox::Warning);
  EXPECT_EQ(told.title, "Error...");
  // The log keeps its lines.
  EXPECT_EQ(log.text().count("Document not saved"), 4);
  EXPECT_TRUE(log.text().contains("Unable to obtain file information"));

  // In command mode the client has its answer: the message goes to the log.
  g_bEcfMode = true;
  MessageBoxAnswerer unanswered;
  EXPECT_EQ(import({list[1]}), 0);
  EXPECT_TRUE(unanswered.boxes().isEmpty());
  EXPECT_TRUE(log.text().contains("These files were not imported:\r\n\r\n'doc4.pdf' is empty."));
}

TEST_F(ImportTest, ManyLeftOutFilesKeepTheMessageSmall) {
  // Each hostile name reads in its own order on one line, with the reason
  // after it intact; a name cut in its middle keeps its characters whole.
  const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");
  const QChar cut(0x2026);
  const struct {
    QString file;
    QString shown;
  } names[] = {
      {QString(18, 'a') + smile + QString(30, 'b') + smile + QString(15, 'c') + ".txt",
       QString(18, 'a') + cut + QString(15, 'c') + ".txt"},
      {"two\nlines.txt", "two?lines.txt"},
      {QStringLiteral("invoice\u202Efdp.txt"), "invoice?fdp.txt"},
      {QStringLiteral("first\u2028second.pdf"), "first?second.pdf"},
      {QStringLiteral("para\u2029graph.txt"), "para?graph.txt"},
      {QStringLiteral("\u202Aleft\u202B\u202Cright\u202D.txt"), "?left??right?.txt"},
      {QStringLiteral("\u2066a\u2067b\u2068c\u2069.txt"), "?a?b?c?.txt"},
      {QStringLiteral("marks\u200E\u200F\u061C.txt"), "marks???.txt"},
      {QString(30, 'a') + QStringLiteral("\u202E") + QString(12, 'b') + "fdp.txt",
       QString(19, 'a') + cut + "?" + QString(12, 'b') + "fdp.txt"},
  };
  QStringList list;
  QStringList expected{"These files were not imported:", ""};
  for (const auto& n : names) {
    list << write(n.file, "");
    expected << "'" + n.shown + "' is empty.";
  }
  // Two more files than the message names.
  for (qsizetype i = 1; list.size() < capture::LeftOutFiles::kNamed + 2; ++i) {
    list << write(QString("e%1.txt").arg(i), "");
    if (expected.size() < capture::LeftOutFiles::kNamed + 2)
      expected << QString("'e%1.txt' is empty.").arg(i);
  }
  expected << "...and 2 more.";
  MessageBoxAnswerer answerer;
  EXPECT_EQ(import(list), 0);
  ASSERT_EQ(answerer.boxes().size(), 1);
  EXPECT_EQ(answerer.boxes()[0].text.toStdString(), expected.join("\r\n").toStdString());
}

TEST_F(ImportTest, NumberingByRoadAndMode) {
  const QString three = tiff("three.tif", 3);
  const QString photo = jpeg("photo.jpg");
  const QString pdf = write("c.pdf", "%PDF-1.4\n%%EOF\n");
  const QString fifty(50, 'L');

  import({three, photo}, "Invoice");
  QList<Doc> rows = docs();
  ASSERT_EQ(rows.size(), 4);
  EXPECT_EQ(rows[0].name, "Invoice 001");
  EXPECT_EQ(rows[0].template1, "MP[Invoice 001 - 001]");
  EXPECT_EQ(rows[1].name, "Invoice 001 - 002");
  EXPECT_EQ(rows[1].template1, "MC" + QString::number(rows[0].id));
  EXPECT_EQ(rows[2].name, "Invoice 001 - 003");
  EXPECT_EQ(rows[2].page, 3);
  EXPECT_EQ(rows[3].name, "Invoice 002");

  struct Case {
    QStringList list;
    QString name;
    bool ecf;
    QStringList expected;
  } cases[] = {
      {{three}, "Alone", false, {"Alone", "Alone - 002", "Alone - 003"}},
      {{pdf}, "Contract", false, {"Contract 001"}},
      {{pdf}, "Contract", false, {"Contract 002"}},
      {{pdf}, "Contract", true, {"Contract"}},
      {{photo, photo}, "Ecf", true, {"Ecf", "Ecf"}},
      {{photo, photo}, fifty, false, {QString(46, 'L') + " 001", QString(46, 'L') + " 002"}},
      // The next import finds the numbers of the cut names and goes on.
      {{photo, photo}, fifty, false, {QString(46, 'L') + " 003", QString(46, 'L') + " 004"}},
      {{photo}, "", false, {"photo"}},
  };
  for (const Case& c : cases) {
    g_bEcfMode = c.ecf;
    const qint64 before = docs().size();
    const qint32 first = import(c.list, c.name);
    rows = docs();
    ASSERT_EQ(rows.size(), before + c.expected.size()) << c.name.toStdString();
    EXPECT_EQ(first, rows[before].id);
    for (int i = 0; i < c.expected.size(); ++i) {
      EXPECT_EQ(rows[before + i].name, c.expected[i]) << c.name.toStdString();
    }
  }
  g_bEcfMode = false;
  EXPECT_EQ(field(docs()[7].id, "TEMPLATE1").toString(), "FFSTR_PDF");

  // The folder is looked up once per import, not once per file.
  TestLog log;
  import({photo, pdf, three, photo}, "Batch");
  EXPECT_EQ(log.text().count("Highest index for Batch"), 1);
  EXPECT_TRUE(log.text().contains("Highest index for Batch = 0"));
  rows = docs();
  EXPECT_EQ(rows.last().name, "Batch 004");
}

TEST_F(ImportTest, MissingFoldersAndFifosAreRefusedUnopened) {
  const QString good = jpeg("good.jpg");
  QDir(files).mkdir("folder.jpg");
  const QString fifo = files + "/pipe.jpg";
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QStringList list{files + "/missing.jpg", good,
                         files + "/folder.jpg",  fifo,
                         files + "/*.jpg",       files + "/../import/\"quoted\".jpg"};
  QList<int> values;
  int maximum = 0;
  WhenShown progress("frmProgress", [&](QWidget* w) {
    QProgressBar* bar = static_cast<frmProgress*>(w)->pBar[0];
    QObject::connect(bar, &QProgressBar::valueChanged, [&, bar](int v) {
      values << v;
      maximum = bar->maximum();
    });
  });
  MessageBoxAnswerer answerer;
  const qint32 id = import(list);
  EXPECT_GT(id, 0);
  ASSERT_EQ(answerer.boxes().size(), 5);
  EXPECT_EQ(answerer.boxes()[0].text,
            "Error opening '" + files + "/missing.jpg', the file does not exist!");
  EXPECT_EQ(answerer.boxes()[0].icon, QMessageBox::Warning);
  EXPECT_EQ(docs().size(), 1);
  EXPECT_EQ(maximum, 12);
  ASSERT_FALSE(values.isEmpty());
  EXPECT_EQ(values.last(), 12);
}

TEST_F(ImportTest, CancelDuringPageTwoKeepsHeadAndPageTwo) {
  const QString five = tiff("five.tif", 5);
  const QString other = jpeg("other.jpg");
  int saves = 0;
  // The store reports every page it writes; page 2 is when the user cancels.
  database::MainStoreNeighbours n;
  n.lMain = &lMain;
  n.getParent = [this] { return folder; };
  n.resetDtFields = [&] {
    if (++saves != 2) return;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->objectName() == "frmProgress" && w->isVisible()) {
        QTest::mouseClick(static_cast<frmProgress*>(w)->cbCancel, Qt::LeftButton);
      }
    }
  };
  store = std::make_unique<database::MainStore>(n);
  const qint32 id = import({five, other}, "Five");
  const QList<Doc> rows = docs();
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(id, rows[0].id);
  EXPECT_EQ(rows[0].name, "Five 001");
  EXPECT_EQ(rows[1].name, "Five 001 - 002");
  EXPECT_EQ(rows[1].page, 2);
}

// Holds the exposure of the top-level widget named `name` until the program
// waits for events, as a window manager does that maps a new window a moment
// after the program showed it: handling the events already there is not
// enough to get the window painted.
class LateExposure : public QObject {
 public:
  explicit LateExposure(const char* name) : name_(QString::fromLatin1(name)) {
    qApp->installEventFilter(this);
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
            [this] {
              if (held_.isEmpty()) return;
              for (const Held& h : std::exchange(held_, {})) {
                if (h.window) QCoreApplication::postEvent(h.window, new QExposeEvent(h.region));
              }
              passing_ = true;
            });
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Expose || passing_) return false;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->objectName() == name_ && w->windowHandle() == watched) {
        held_.append({w->windowHandle(), QRect(QPoint(), w->windowHandle()->size())});
        return true;
      }
    }
    return false;
  }

 private:
  struct Held {
    QPointer<QWindow> window;
    QRegion region;
  };
  QString name_;
  QList<Held> held_;
  bool passing_ = false;
};

// A large picture takes seconds to decode with no event handled meanwhile:
// the progress box is on the screen with its text and bar before that.
TEST_F(ImportTest, ProgressBoxIsOnTheScreenBeforeTheFirstFileIsDecoded) {
  LateExposure late("frmProgress");
  QImage shown;
  QImage text;
  QImage bar;
  QPoint textAt;
  QPoint barAt;
  database::MainStoreNeighbours n;
  n.lMain = &lMain;
  n.getParent = [this] { return folder; };
  // The store calls this just before it decodes the file.
  n.resetDtFields = [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->objectName() != "frmProgress" || !w->isVisible() || !text.isNull()) continue;
      auto* progress = static_cast<frmProgress*>(w);
      // What the window system was given of the window, not a fresh rendering.
      shown = w->screen()->grabWindow(w->winId()).toImage();
      text = progress->lblProgress[0]->grab().toImage();
      bar = progress->pBar[0]->grab().toImage();
      textAt = progress->lblProgress[0]->pos();
      barAt = progress->pBar[0]->pos();
    }
  };
  store = std::make_unique<database::MainStore>(n);
  ASSERT_GT(import({jpeg("photo.jpg")}), 0);
  ASSERT_FALSE(text.isNull()) << "no progress box while the file was decoded";
  ASSERT_FALSE(shown.isNull()) << "the box was never painted";
  // The label holds letters, not only its background.
  bool letters = false;
  for (int y = 0; y < text.height() && !letters; ++y)
    for (int x = 0; x < text.width() && !letters; ++x)
      letters = text.pixel(x, y) != text.pixel(0, 0);
  ASSERT_TRUE(letters) << "the label shows no text";
  shown = shown.convertToFormat(text.format());
  EXPECT_EQ(shown.copy(QRect(textAt, text.size())), text);
  EXPECT_EQ(shown.copy(QRect(barAt, bar.size())), bar.convertToFormat(text.format()));
}

// The second page's one strip in a little-endian TIFF: where its offset is
// written, and the offset and byte count.
struct Strip {
  qsizetype offsetAt = 0;
  quint32 offset = 0;
  quint32 bytes = 0;
};
Strip secondPageStrip(const QByteArray& tiff) {
  auto u16 = [&](qsizetype at) { return qFromLittleEndian<quint16>(tiff.constData() + at); };
  auto u32 = [&](qsizetype at) { return qFromLittleEndian<quint32>(tiff.constData() + at); };
  Strip strip;
  quint32 ifd = u32(4);
  ifd = u32(ifd + 2 + 12 * u16(ifd));
  for (int i = 0; i < u16(ifd); ++i) {
    const qsizetype entry = ifd + 2 + 12 * i;
    if (u32(entry + 4) != 1) continue;  // one strip
    if (u16(entry) == 273) {
      strip.offsetAt = entry + 8;
      strip.offset = u32(entry + 8);
    }
    if (u16(entry) == 279) strip.bytes = u32(entry + 8);
  }
  return strip;
}

// A multipage file with a page the store cannot take is refused whole, as a
// single such page is: nothing of it is filed, its box names the file and
// the reason, the log the page, and no picture of its other pages stays in
// the sub database. A page too long to store, or whose data lies past the
// end of the file, is known from the headers, before any page is stored; a
// page whose data is damaged fails where it is decoded, and the page
// stored before it is taken back. The file after it goes in.
TEST_F(ImportTest, AMultipageFileWithAPageItCannotTakeIsRefusedWhole) {
  auto patched = [&](const QString& path, const std::function<void(QByteArray&, const Strip&)>& patch) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("II*"));
    const Strip strip = secondPageStrip(bytes);
    EXPECT_GT(strip.offsetAt, 0);
    EXPECT_GT(strip.bytes, 8u);
    patch(bytes, strip);
    f.seek(0);
    f.write(bytes);
    return path;
  };
  // Three grey pages of LZW-compressed data.
  auto greyTiff = [&](const QString& name) {
    const QString path = files + "/" + name;
    for (int p = 0; p < 3; ++p) {
      imaging::ImageHolder holder;
      holder.setImage(imaging::ImageBuffer::fromQImage(picture(QImage::Format_Grayscale8)));
      EXPECT_EQ(holder.ImgSave(path, imaging::kFormatTiffFile, 8, 0, 1), 0);
    }
    return path;
  };
  const struct {
    QString path;
    int page;          // the page refused
    QString reason;    // empty: whatever the control says
    bool fromHeaders;  // refused before any page was stored
  } cases[] = {
      // A grey second page of 100,000 x 1,500: longer than JPEG, the grey
      // pages' stored form, holds.
      {write("long.tif", testclaims::tiffOf({{W, H, 1, W * H}, {100'000, 1'500, 1, 16}})), 2,
       kTooLong, true},
      {patched(tiff("past.tif", 3),
               [](QByteArray& b, const Strip& s) {
                 qToLittleEndian<quint32>(quint32(b.size() + 4096), b.data() + s.offsetAt);
               }),
       2, kCutShort, true},
      {patched(greyTiff("damaged.tif"),
               [](QByteArray& b, const Strip& s) {
                 for (quint32 i = 4; i < s.bytes; ++i) b[qsizetype(s.offset + i)] = char(0xFF);
               }),
       2, QString(), false},
  };
  for (const auto& c : cases) {
    const QString name = QFileInfo(c.path).fileName();
    SCOPED_TRACE(name.toStdString());
    int pictureCommits = 0;
    database::SetStoreStepHook([&](database::StoreStep step, const QString& path) {
      if (path != main_ && step == database::StoreStep::AfterCommit) ++pictureCommits;
    });
    const qint64 before = docs().size();
    TestLog log;
    MessageBoxAnswerer answerer;
    const qint32 id = import({c.path, jpeg("after.jpg")});
    database::SetStoreStepHook({});
    const QList<Doc> rows = docs();
    ASSERT_EQ(rows.size(), before + 1);
    EXPECT_EQ(rows.last().name, "after");
    EXPECT_EQ(id, rows.last().id);
    ASSERT_EQ(answerer.boxes().size(), 1);
    const QString opening = "Error importing file '" + name + "':\r\n\r\n";
    EXPECT_TRUE(answerer.boxes()[0].text.startsWith(opening)) << answerer.boxes()[0].text.toStdString();
    const QString reason = answerer.boxes()[0].text.mid(opening.size());
    if (!c.reason.isEmpty()) {
      EXPECT_EQ(reason, c.reason);
    }
    EXPECT_TRUE(log.text().contains(QString("Page %1 of '%2' cannot be imported: %3")
                                        .arg(c.page).arg(c.path, reason)))
        << log.text().toStdString();
    // From the headers, only the file after it was stored; else also its
    // first page, which was then removed.
    EXPECT_EQ(pictureCommits, c.fromHeaders ? 1 : 3);
    EXPECT_EQ(log.text().contains("Removed the pictures"), !c.fromHeaders);
    EXPECT_EQ(unnamedPictures(), 0);
    EXPECT_EQ(storedPictures(), rows.size());
  }
}

// Tiled pages are filed as any other: a file of fifteen pages, four of them
// tiled (as ImageMagick tiles them, two of colour uncompressed, in tiles of
// 16 and of 24), is one multipage document of fifteen pages, each page's
// picture of its own size.
TEST_F(ImportTest, AMultipageFileWithTiledPagesIsFiledWhole) {
  std::vector<testtiff::Page> pages;
  for (int i = 0; i < 15; ++i) {
    testtiff::Page p;
    p.width = 40 + 8 * i;
    p.height = 30 + 2 * i;
    p.samples = i % 2 == 0 ? 3 : 1;
    p.compression = i == 5 ? 7 : i == 8 || i == 2 ? 1 : 5;  // JPEG, none or LZW
    if (i % 3 == 2 && i < 12) p.tileWidth = p.tileLength = i == 8 ? 24 : 16;
    p.sample = [](int x, int y, int s) { return testtiff::pattern(x, y, s, 8); };
    pages.push_back(p);
  }
  const QString path = write("tiles.tif", testtiff::tiffOf(pages));
  MessageBoxAnswerer answerer;
  const qint32 id = import({path});
  for (const auto& b : answerer.boxes()) ADD_FAILURE() << b.text.toStdString();
  ASSERT_GT(id, 0);
  const QList<Doc> rows = docs();
  ASSERT_EQ(rows.size(), 15);
  EXPECT_EQ(rows[0].template1, "MP[tiles - 001]");
  for (int i = 0; i < 15; ++i) {
    SCOPED_TRACE(i + 1);
    EXPECT_EQ(rows[i].page, i + 1);
    lMain.setImgHandle(0);
    ASSERT_TRUE(store->LoadPictureFromPicbase(rows[i].id));
    EXPECT_EQ(lMain.ImgWidth(), pages[size_t(i)].width);
    EXPECT_EQ(lMain.ImgHeight(), pages[size_t(i)].height);
  }
  EXPECT_EQ(storedPictures(), 15);
}

// A page that is not stored (its sub database refuses the write) takes the
// file's other pages back: nothing of the file is filed, and no picture of
// it stays in the sub database; the file is named at the end.
TEST_F(ImportTest, APageNotStoredTakesTheFilesOtherPagesBack) {
  ASSERT_GT(import({jpeg("first.jpg")}), 0);
  const QString three = tiff("three.tif", 3);
  for (const int refused : {1, 2, 3}) {
    SCOPED_TRACE(refused);
    // The file's pages take the numbers after this one.
    const qint32 next = database::ReserveFolderId() + 1;
    ASSERT_NO_FATAL_FAILURE(refusePictureUpdates("refused", next + refused - 1));
    TestLog log;
    MessageBoxAnswerer answerer;
    const qint32 id = import({three, jpeg("after.jpg")});
    const QList<Doc> rows = docs();
    ASSERT_EQ(rows.size(), 1 + refused);
    EXPECT_EQ(rows.last().name, "after");
    EXPECT_EQ(id, rows.last().id);
    EXPECT_EQ(log.text().count("Document not saved"), 1);
    ASSERT_EQ(answerer.boxes().size(), 1);
    EXPECT_EQ(answerer.boxes()[0].text,
              "These files were not imported:\r\n\r\n'three.tif' could not be stored.");
    EXPECT_EQ(unnamedPictures(), 0);
    EXPECT_EQ(storedPictures(), rows.size());
  }
}

// Another program takes the main database whole (as its compaction or
// check does, or sqlite3's BEGIN EXCLUSIVE) once the first page of a
// multipage file is stored, and keeps it past the wait: the next page's
// number cannot be taken, so nothing of the file is filed, and the first
// page's picture, in a sub database no one holds, goes again at once,
// though the main database cannot even be read meanwhile.
TEST_F(ImportTest, AFileRefusedWhileTheMainDatabaseIsHeldWholeTakesItsPicturesBack) {
  const daotest::ScopedLockWaitBounds bounds({.readMs = 1000, .writeMs = 1500});
  ASSERT_GT(import({jpeg("first.jpg")}), 0);  // the archive has its sub database
  const QString three = tiff("three.tif", 3);
  std::unique_ptr<testsupport::OtherProgramHold> hold;
  database::SetStoreStepHook([&](database::StoreStep step, const QString& path) {
    if (path == main_ || step != database::StoreStep::AfterCommit || hold) return;
    hold = std::make_unique<testsupport::OtherProgramHold>(
        main_, testsupport::OtherProgramHold::Hold::Exclusive);
  });
  TestLog log;
  MessageBoxAnswerer answerer;
  EXPECT_EQ(import({three}), 0);
  database::SetStoreStepHook({});
  ASSERT_TRUE(hold && hold->held()) << (hold ? hold->output().toStdString() : "no hold");
  hold.reset();
  EXPECT_EQ(docs().size(), 1);
  EXPECT_EQ(unnamedPictures(), 0);
  EXPECT_EQ(storedPictures(), 1);
  EXPECT_EQ(log.text().count("Removed the pictures"), 1) << log.text().toStdString();
  EXPECT_FALSE(log.text().contains("until the database is compacted")) << log.text().toStdString();
}

// A file left out because the archive's disk is full says so, whichever
// road it took; a file refused for another reason does not.
TEST_F(ImportTest, AFullDiskIsNamedAsTheReason) {
  ASSERT_GT(import({jpeg("first.jpg")}), 0);  // the archive has its sub database
  const QStringList list{jpeg("photo.jpg"), tiff("three.tif", 3), write("note.txt", "plain words\n"),
                         write("scan.pdf", "%PDF-1.4 not much\n")};
  ASSERT_NO_FATAL_FAILURE(refusePictureUpdates("DAO-3026 disk full"));
  {
    MessageBoxAnswerer answerer;
    EXPECT_EQ(import(list), 0);
    ASSERT_EQ(answerer.boxes().size(), 1);
    EXPECT_EQ(answerer.boxes()[0].text.toStdString(),
              "These files were not imported:\r\n\r\n"
              "'photo.jpg' could not be stored: the disk is full.\r\n"
              "'three.tif' could not be stored: the disk is full.\r\n"
              "'note.txt' could not be stored: the disk is full.\r\n"
              "'scan.pdf' could not be stored: the disk is full.");
  }
  // In command mode the log says it.
  g_bEcfMode = true;
  {
    TestLog log;
    EXPECT_EQ(import({list[0]}), 0);
    EXPECT_TRUE(log.text().contains("'photo.jpg' could not be stored: the disk is full."));
  }
  g_bEcfMode = false;
  ASSERT_NO_FATAL_FAILURE(refusePictureUpdates("refused"));
  MessageBoxAnswerer answerer;
  EXPECT_EQ(import({list[0], list[2]}), 0);
  ASSERT_EQ(answerer.boxes().size(), 1);
  EXPECT_EQ(answerer.boxes()[0].text.toStdString(),
            "These files were not imported:\r\n\r\n"
            "'photo.jpg' could not be stored.\r\n"
            "'note.txt' could not be stored.");
  EXPECT_EQ(docs().size(), 1);
}

// Another program deletes the folder (with what it holds) while a
// multipage file is imported, after its pages' pictures were stored: the
// import stops there with what a move into a deleted folder is told, the
// file's pages are not filed (their pictures are taken back), the files
// after it are not tried, and no row names the folder that is gone.
TEST_F(ImportTest, AFolderDeletedDuringTheImportStopsIt) {
  const QStringList list{jpeg("first.jpg"), tiff("three.tif", 3), jpeg("after.jpg"),
                         write("note.txt", "words\n")};
  dao::Database other = dao::Database::open(main_, false, false, storetest::version5());
  int pictures = 0;
  database::SetStoreStepHook([&](database::StoreStep step, const QString& path) {
    if (path == main_ || step != database::StoreStep::AfterCommit) return;
    // The first file's picture, then the three pages'.
    if (++pictures == 4) {
      EXPECT_EQ(other.execute("DELETE FROM Folders WHERE Parent = ?1 OR ID = ?1", {folder}), 2);
    }
  });
  TestLog log;
  MessageBoxAnswerer answerer;
  import(list);
  database::SetStoreStepHook({});
  EXPECT_EQ(pictures, 5);  // the last, the removal of the file's pages
  EXPECT_TRUE(dialog->DestinationGone());
  ASSERT_EQ(answerer.boxes().size(), 1);
  EXPECT_EQ(answerer.boxes()[0].text, "The destination folder no longer exists.\r\n\r\nCode: 3021");
  EXPECT_EQ(answerer.boxes()[0].icon, QMessageBox::Critical);
  EXPECT_EQ(count("SELECT * FROM FOLDERS"), 0);
  // Only the first file's picture, whose row the other connection deleted
  // without it.
  EXPECT_EQ(unnamedPictures(), 1);
  EXPECT_FALSE(log.text().contains("after.jpg"));

  // The next import into a folder that stands goes in, and says nothing.
  folder = addRow("Inbox again", 0, true);
  MessageBoxAnswerer quiet;
  EXPECT_GT(import({list[2]}), 0);
  EXPECT_FALSE(dialog->DestinationGone());
  EXPECT_TRUE(quiet.boxes().isEmpty());
  EXPECT_EQ(docs().size(), 1);
}

TEST_F(ImportTest, OpenDialogPropertiesFormAndRememberedChoices) {
  const QString photo = jpeg("Letter.to.bank.jpg");
  QStringList filters;
  // Cancelled open dialog: nothing stored, no folder remembered.
  {
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* fd = qobject_cast<QFileDialog*>(w); fd && fd->isVisible()) {
          filters = fd->nameFilters();
          fd->reject();
        }
      }
    });
    poll.start(20);
    EXPECT_EQ(dialog->ImportDocuments(), 0);
  }
  ASSERT_FALSE(filters.isEmpty());
  EXPECT_TRUE(filters[0].startsWith("All supported files (*.doc *.rtf *.pdf"));
  EXPECT_EQ(dialog->ImportFolder(), "");

  // Chosen file, the Jpeg filter, properties form: the name up to the last ".".
  QString shownName;
  bool formSeen = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* fd = qobject_cast<QFileDialog*>(w); fd && fd->isVisible()) {
        fd->selectNameFilter(fd->nameFilters()[6]);
        choose(fd, files + "/" + QFileInfo(photo).fileName());
      } else if (auto* form = qobject_cast<frmImport*>(w); form && form->isVisible() && !formSeen) {
        formSeen = true;
        shownName = form->cmbName->currentText();
        EXPECT_EQ(form->txtDate->toolTip(), "De datum voor het document");
        QTest::mouseClick(form->cmdOk, Qt::RightButton);
        EXPECT_TRUE(form->isVisible()) << "only the left button acts";
        form->cmbName->setEditText("Bank");
        QTest::mousePress(form->cmdOk, Qt::LeftButton);
        testsupport::releaseMouseButtons();  // the press hid the form
      }
    }
  });
  poll.start(20);
  const qint32 id = dialog->ImportDocuments();
  poll.stop();
  EXPECT_EQ(shownName, "Letter.to.bank");
  ASSERT_GT(id, 0);
  EXPECT_EQ(field(id, "NAME").toString(), "Bank");
  EXPECT_EQ(dialog->ImportFolder(), files);
  EXPECT_EQ(dialog->ImportFilterIndex(), 7);
  EXPECT_FALSE(dialog->m_bOk);
  EXPECT_FALSE(dialog->m_bIsLoadIng);

  // While an import runs, no second one starts.
  dialog->SetInputsBusy(true);
  EXPECT_EQ(dialog->ImportDocuments(), 0);
  dialog->SetInputsBusy(false);
}

// The open dialog starts in the remembered folder while it is one, else in
// the home folder, which is not remembered for it.
TEST_F(ImportTest, OpenDialogStartsInTheRememberedFolderOrHome) {
  const QString file = jpeg("a.jpg");
  const struct {
    QString remembered;
    QString shown;
  } cases[] = {
      {"", QDir::homePath()},
      {files + "/gone", QDir::homePath()},
      {file, QDir::homePath()},
      {".", QDir::homePath()},
      {files, files},
  };
  for (const auto& c : cases) {
    Registry::SetString(HKEY_CURRENT_USER, Registry::kSettingsKey, "LastImportLocation",
                        c.remembered);
    dlgNewPic d(&lMain);
    QString shown;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* fd = qobject_cast<QFileDialog*>(w); fd && fd->isVisible()) {
          shown = fd->directory().absolutePath();
          fd->reject();
        }
      }
    });
    poll.start(20);
    EXPECT_EQ(d.ImportDocuments(), 0);
    poll.stop();
    EXPECT_EQ(shown, c.shown) << c.remembered.toStdString();
    EXPECT_EQ(d.ImportFolder(), c.remembered);
  }
}

TEST_F(ImportTest, ImportCommandReloadsTheFolderWithTheFirstDocument) {
  // While busy the command does nothing at all.
  capture::CaptureHooks hooks;
  hooks.occupied = [] { return true; };
  hooks.foldersLoad = [this](qint32 f, qint32 s, bool, bool) { loads.append({f, s}); };
  capture::MainCapture busy(*dialog, hooks);
  busy.DoImport();
  EXPECT_TRUE(loads.isEmpty());

  const QString photo = jpeg("x.jpg");
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* fd = qobject_cast<QFileDialog*>(w); fd && fd->isVisible()) {
        choose(fd, files + "/x.jpg");
      } else if (auto* form = qobject_cast<frmImport*>(w); form && form->isVisible()) {
        QTest::mousePress(form->cmdOk, Qt::LeftButton);
        testsupport::releaseMouseButtons();  // the press hid the form
      }
    }
  });
  poll.start(20);
  capture->DoImport();
  poll.stop();
  ASSERT_EQ(loads.size(), 1);
  EXPECT_EQ(loads[0].folder, folder);
  EXPECT_EQ(loads[0].select, docs().first().id);
  EXPECT_EQ(occupiedCalls.first(), true);
  EXPECT_EQ(occupiedCalls.last(), false);
}

}  // namespace

namespace {

TEST(frmImport, CloseBoxKeysAndWordLists) {
  frmImport form;
  form.show();
  QApplication::setActiveWindow(&form);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  EXPECT_EQ(form.windowTitle(), "Import files...");
  EXPECT_EQ(form.cmdOk->text(), "Import");
  EXPECT_EQ(form.txtDate->selectedDate(), QDate::currentDate());

  form.cmbName->setFocus();
  QWidget* from = form.cmbName;
  for (QWidget* next :
       {static_cast<QWidget*>(form.txtWord[0]), static_cast<QWidget*>(form.txtWord[1]),
        static_cast<QWidget*>(form.txtWord[2]), static_cast<QWidget*>(form.txtWord[3]),
        static_cast<QWidget*>(form.txtWord[4]), static_cast<QWidget*>(form.txtPostal),
        static_cast<QWidget*>(form.txtNotes)}) {
    QTest::keyClick(from, Qt::Key_Return);
    EXPECT_TRUE(next->hasFocus()) << next->objectName().toStdString();
    from = next;
  }
  QTest::keyClick(&form, Qt::Key_Escape);
  EXPECT_TRUE(form.isVisible()) << "no Esc handling";

  form.m_bOk = true;
  form.close();
  EXPECT_FALSE(form.isVisible());
  EXPECT_FALSE(form.m_bOk);
}

}  // namespace

namespace {

class WordListsTest : public capturetest::CaptureTest {};

TEST_F(WordListsTest, PredefinedWordsFillEveryBoxInOrder) {
  for (const char* w : {"Tax", "Bank", "Insurance"}) {
    g_dbMain.execute("INSERT INTO WORDS (WORD) VALUES (?1)", {QString(w)});
  }
  dialog->SetSearchWords();
  const QStringList expected{"Bank", "Insurance", "Tax"};
  for (QComboBox* box :
       {dialog->cmbName[0], dialog->cmbName[1], dialog->txtWord[0], dialog->txtWord[4]}) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
    EXPECT_EQ(items, expected) << box->objectName().toStdString();
  }
  EXPECT_EQ(dialog->cmbName[0]->currentIndex(), 0);
  frmImport form;
  EXPECT_EQ(form.cmbName->count(), 3);
  EXPECT_EQ(form.cmbName->currentText(), "");

  // Without an open database the lists stay as they are.
  const QString open = g_sOpenDatabase;
  g_sOpenDatabase.clear();
  g_dbMain.execute("DELETE FROM WORDS");
  dialog->SetSearchWords();
  EXPECT_EQ(dialog->txtWord[2]->count(), 3);
  g_sOpenDatabase = open;
  dialog->SetSearchWords();
  EXPECT_EQ(dialog->txtWord[2]->count(), 0);
  EXPECT_EQ(dialog->cmbName[0]->currentIndex(), -1);
}

}  // namespace
