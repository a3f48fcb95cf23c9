// Pages appended to a multipage TIFF go into the file itself, and a failed
// append leaves the pages already there intact.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QFile>
#include <csignal>

#include "platform/imaging/image_codec.h"
#include "platform/imaging/imaging_errors.h"
#include "platform/imaging/test_pages.h"
#include "testsupport/test_environment.h"

using namespace imaging;

namespace {

QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

ino_t inodeOf(const QString& path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// Limits the size of files this process writes, as a nearly full disk or a
// quota would, for the length of a scope.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);  // writes past it fail with EFBIG
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, oldHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*oldHandler_)(int) = nullptr;
};

TEST(TiffAppend, PagesGoIntoTheFileItself) {
  const QString path = testsupport::makeScratchDir() + "/pages.tif";
  ASSERT_EQ(saveFile(testpages::page(1), path, kFormatTiffG4File, 1, 0, true), kImgOk);
  ASSERT_EQ(saveFile(testpages::page(8), path, kFormatTiffFile, 8, 2, true), kImgOk);
  const ino_t inode = inodeOf(path);
  const QByteArray before = readAll(path);
  ASSERT_EQ(saveFile(testpages::page(24), path, kFormatTiffFile, 24, 2, true), kImgOk);
  // The same file, grown: the old bytes stay where they were, but for the
  // last page's link to the new one.
  EXPECT_EQ(inodeOf(path), inode);
  const QByteArray after = readAll(path);
  ASSERT_GT(after.size(), before.size());
  int differing = 0;
  for (qsizetype i = 0; i < before.size(); ++i) differing += before[i] != after[i];
  EXPECT_GE(differing, 1);
  EXPECT_LE(differing, 4);
  FileInfo info;
  ASSERT_EQ(readFileInfo(path, 3, info), kImgOk);
  EXPECT_EQ(info.pageCount, 3);
  ImageBuffer third;
  ASSERT_EQ(loadFile(path, 3, third), kImgOk);
  EXPECT_TRUE(third.samePixels(testpages::page(24)));
}

TEST(TiffAppend, AFailureMidWriteLeavesTheExistingPagesIntact) {
  const QString path = testsupport::makeScratchDir() + "/pages.tif";
  for (const int bits : {1, 8}) {
    ASSERT_EQ(saveFile(testpages::page(bits), path, bits == 1 ? kFormatTiffG4File : kFormatTiffFile,
                       bits, 2, true),
              kImgOk);
  }
  const QByteArray before = readAll(path);
  // Room for part of the new page's data only.
  for (const rlim_t room : {rlim_t(0), rlim_t(100), rlim_t(20000)}) {
    SCOPED_TRACE(room);
    {
      const FileSizeLimit limit(rlim_t(before.size()) + room);
      EXPECT_EQ(saveFile(testpages::page(24, 1700, 2200), path, kFormatTiffFile, 24, 2, true),
                kImgErrFileWrite);
    }
    EXPECT_EQ(readAll(path), before);
  }
  // The file takes further pages as before.
  ASSERT_EQ(saveFile(testpages::page(24), path, kFormatTiffFile, 24, 2, true), kImgOk);
  for (int page = 1; page <= 3; ++page) {
    ImageBuffer loaded;
    ASSERT_EQ(loadFile(path, page, loaded), kImgOk) << page;
    EXPECT_TRUE(loaded.samePixels(testpages::page(page == 1 ? 1 : page == 2 ? 8 : 24))) << page;
  }
}

// A stored G4 page that does not fit leaves the file as it was, whether
// the writer knew where the file ended or read it first; the file takes
// further pages as before.
TEST(TiffAppend, AStoredG4PageThatDoesNotFitLeavesTheFileAsItWas) {
  const QString path = testsupport::makeScratchDir() + "/stored.tif";
  QByteArray stored;
  ASSERT_EQ(saveMemory(testpages::page(1, 1700, 2200, 200), kFormatTiffG4Store, 1, 0, stored),
            kImgOk);
  TiffAppendState state;
  ASSERT_EQ(saveFile(testpages::page(8), path, kFormatTiffFile, 8, 2, true), kImgOk);
  ASSERT_EQ(saveStoredG4Page(stored, path, true, state), kImgOk);
  ASSERT_TRUE(state.known);
  const QByteArray before = readAll(path);
  for (const bool known : {true, false}) {
    for (const rlim_t room : {rlim_t(0), rlim_t(100), rlim_t(stored.size() / 2)}) {
      SCOPED_TRACE(std::to_string(room) + (known ? " known" : " read first"));
      TiffAppendState at = known ? state : TiffAppendState{};
      {
        const FileSizeLimit limit(rlim_t(before.size()) + room);
        EXPECT_EQ(saveStoredG4Page(stored, path, true, at), kImgErrFileWrite);
      }
      EXPECT_EQ(readAll(path), before);
    }
  }
  ASSERT_EQ(saveStoredG4Page(stored, path, true, state), kImgOk);
  ImageBuffer fromStore;
  ASSERT_EQ(loadMemory(stored, 1, fromStore), kImgOk);
  for (int page = 1; page <= 3; ++page) {
    ImageBuffer loaded;
    ASSERT_EQ(loadFile(path, page, loaded), kImgOk) << page;
    EXPECT_TRUE(loaded.samePixels(page == 1 ? testpages::page(8) : fromStore)) << page;
  }
}

}  // namespace
