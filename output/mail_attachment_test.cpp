// The attachment of a multipage document: one TIFF of all its pages, or none
// when a page could not be saved, whichever page that was.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <csignal>

#include "output/mail_naming.h"
#include "output/main_output.h"
#include "platform/imaging/image_buffer.h"
#include "platform/imaging/image_codec.h"
#include "platform/imaging/image_holder.h"
#include "viewer/testing/viewer_fixture.h"

namespace {

class MailAttachment : public viewertest::ViewerFixture {
 protected:
  void SetUp() override {
    ViewerFixture::SetUp();
    ASSERT_TRUE(folder.isValid());
    output::OutputHooks h;
    h.mainWindow = [this]() -> QWidget* { return window.get(); };
    h.mainDatabase = [this]() -> dao::Database* { return &archive->main(); };
    part = std::make_unique<output::MainOutput>(*viewer, std::move(h));
  }
  void TearDown() override {
    part.reset();
    ViewerFixture::TearDown();
  }

  // A colour page of noise: no compression makes its TIFF page small.
  static QByteArray noisePage(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < height; ++y) {
      auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
      for (int x = 0; x < width; ++x) line[x] = 0xFF000000u | (random.generate() & 0xFFFFFFu);
    }
    QByteArray out;
    imaging::saveMemory(imaging::ImageBuffer::fromQImage(image), imaging::kFormatPngStore, 24, 0,
                        out);
    return out;
  }

  // Composes the attachment of the document while no file may grow past
  // `limit` bytes.
  QString compose(const output::MailItem& item, rlim_t limit) {
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = limit;
    setrlimit(RLIMIT_FSIZE, &small);
    const QString path = part->ComposeMailAttachment(&item, false, false, -1, folder.path());
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    return path;
  }

  QTemporaryDir folder;
  std::unique_ptr<output::MainOutput> part;
};

TEST_F(MailAttachment, APageThatCannotBeSavedAnywhereLeavesTheDocumentOut) {
  const struct {
    const char* name;
    int large;  // the page (0-based) too large to be saved; -1: none
    int pages;  // in the attachment
  } cases[] = {
      {"Whole", -1, 3},
      {"Middle", 1, 0},
      {"Last", 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<QByteArray> pages;
    for (int k = 0; k < 3; ++k)
      pages.push_back(k == c.large ? noisePage(400, 400) : viewertest::encodePage(200 + 10 * k, 300, 1));
    const std::vector<qint32> ids = archive->addMultipage(pages, false);
    archive->main().execute("UPDATE FOLDERS SET NAME = ? WHERE ID = ?", {QString(c.name), ids[0]});
    const output::MailItem item{"MK" + QString::number(ids[0]), ids[0], c.name};
    // The 1-bit pages fit many times over, the noise page does not.
    const QString path = compose(item, 64 * 1024);
    if (c.pages == 0) {
      EXPECT_EQ(path, QString());
      EXPECT_TRUE(log.text().contains(QStringLiteral("Mail: page %1 [%2] of '%3' could not be saved.")
                                          .arg(c.large + 1)
                                          .arg(ids[size_t(c.large)])
                                          .arg(c.name)))
          << log.text().toStdString();
    } else {
      imaging::ImageHolder probe;
      ASSERT_EQ(probe.ImgGetFileInfo(path), 0);
      EXPECT_EQ(probe.ImgFilePageCount(), c.pages);
    }
    // Nothing half-made is left for the mail.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
              c.pages ? QStringList{QFileInfo(path).fileName()} : QStringList{});
    if (!path.isEmpty()) QFile::remove(path);
  }
}

}  // namespace
