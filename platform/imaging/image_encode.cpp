// Writing images by format code, to memory and to files.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/imaging/byte_source.h"
#include "platform/imaging/image_codec.h"
#include "platform/imaging/imaging_errors.h"
#include "platform/imaging/leptonica_pix.h"
#include "platform/imaging/pix_depth.h"
#include "platform/imaging/tiff_directory.h"
#include "platform/imaging/tiff_stream.h"

namespace imaging {

namespace {

struct Encoding {
  int iffType = IFF_UNKNOWN;
  bool jpeg = false;
  bool g4 = false;
  bool tiff = false;
};

bool encodingFor(int format, Encoding& enc) {
  switch (format) {
    case kFormatJpegStore:
    case kFormatJpegFile:
      enc = {IFF_JFIF_JPEG, true, false, false};
      return true;
    case kFormatTiffG4Store:
    case kFormatTiffG4File:
      enc = {IFF_TIFF_G4, false, true, true};
      return true;
    case kFormatPngStore:
      enc = {IFF_PNG, false, false, false};
      return true;
    case kFormatTiffFile:
      enc = {IFF_TIFF_LZW, false, false, true};
      return true;
    default:
      return false;
  }
}

// kImgErrInvRange for an image the format cannot hold: JPEG's sides are
// bounded. Checked before anything is converted or encoded.
int checkSides(const ImageBuffer& image, const Encoding& enc) {
  if (enc.jpeg && std::max(image.width(), image.height()) > kMaxJpegSide) return kImgErrInvRange;
  return kImgOk;
}

// The image at the depth asked for, as a Pix the encoder accepts (possibly a
// clone of the buffer's pixels: use it under the buffer's PixRead).
int prepare(const PixRead& read, const Encoding& enc, int bits, PixPtr& out) {
  PIX* src = read.get();
  if (src == nullptr) return kImgErrNoBitmap;
  const int own = pixGetDepth(src) == 32 ? 24 : pixGetDepth(src);
  const int target = bits == 0 ? own : (bits == 32 ? 24 : bits);
  if (target != 1 && target != 4 && target != 8 && target != 24) return kImgErrBitsPerPixel;
  if (enc.g4 && target != 1) return kImgErrBitsPerPixel;
  PixPtr pix = target != own ? toDepth(src, target) : PixPtr(pixClone(src));
  // JPEG holds only 8-bit grey and 24-bit colour.
  if (pix && enc.jpeg && (pixGetColormap(pix.get()) || pixGetDepth(pix.get()) < 8)) {
    pix = toGreyOrColour(pix.get(), false);
  }
  if (!pix) return kImgErrNoMemory;
  out = std::move(pix);
  return kImgOk;
}

// Writes a JPEG with full-resolution colour: pages are re-encoded after each
// edit, and halved chroma loses colour edges again at every generation.
l_ok writeJpeg(l_uint8** raw, size_t* size, PIX* pix, int quality) {
  const l_int32 special = pix->special;
  pixSetChromaSampling(pix, 0);
  const l_ok failed = pixWriteMemJpeg(raw, size, pix, quality, 0);
  pix->special = special;
  return failed;
}

// LZW TIFF writes black-and-white pages as G4, far smaller and as lossless.
int tiffCompressionFor(PIX* pix, const Encoding& enc) {
  return enc.iffType == IFF_TIFF_LZW && pixGetDepth(pix) == 1 ? IFF_TIFF_G4 : enc.iffType;
}

int encode(PIX* pix, const Encoding& enc, int quality, QByteArray& out) {
  l_uint8* raw = nullptr;
  size_t size = 0;
  l_ok failed = 1;
  if (enc.jpeg) {
    failed = writeJpeg(&raw, &size, pix, jpegQualityFor(quality));
  } else if (enc.tiff) {
    failed = pixWriteMemTiff(&raw, &size, pix, tiffCompressionFor(pix, enc));
  } else {
    failed = pixWriteMemPng(&raw, &size, pix, 0.0f);
  }
  LeptBytes data(raw);
  if (failed != 0 || !data || size == 0) return kImgErrFailure;
  out = QByteArray(reinterpret_cast<const char*>(data.get()), qsizetype(size));
  return kImgOk;
}

int fileSize(FILE* fp, std::int64_t& size) {
  if (std::fseek(fp, 0, SEEK_END) != 0) return kImgErrFileRead;
  size = std::ftell(fp);
  rewind(fp);
  return size < 0 ? kImgErrFileRead : kImgOk;
}

int readChain(const QByteArray& name, TiffChain& chain, std::int64_t& size) {
  FILE* raw = std::fopen(name.constData(), "rb");
  if (raw == nullptr) return kImgErrFileOpen;
  const std::unique_ptr<FILE, int (*)(FILE*)> fp(raw, &std::fclose);
  if (const int rc = fileSize(raw, size); rc != kImgOk) return rc;
  return readTiffChain(ByteSource(raw, size), chain) ? kImgOk : kImgErrFileFormat;
}

// Puts the file back as it was before an append: its old length, and the
// old last page's link to no next page.
void restoreTiff(const QByteArray& name, const TiffChain& before, std::int64_t oldSize) {
  const int fd = ::open(name.constData(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return;
  const unsigned char zeros[8] = {};
  bool ok = ::ftruncate(fd, off_t(oldSize)) == 0;
  ok = ok && ::pwrite(fd, zeros, before.bigTiff ? 8 : 4, off_t(before.lastLinkAt)) ==
                 (before.bigTiff ? 8 : 4);
  ok = ::fsync(fd) == 0 && ok;
  ::close(fd);
  if (!ok) qWarning("imaging: could not restore %s after a failed append", name.constData());
}

// After an append: kept when the file gained exactly one page of the given
// size whose data lies in the file; otherwise put back as it was before.
int keepAppendedPage(const QByteArray& name, const TiffChain& before, std::int64_t oldSize,
                     bool written, std::int64_t width, std::int64_t height) {
  TiffChain after;
  std::int64_t newSize = 0;
  bool whole =
      written && readChain(name, after, newSize) == kImgOk &&
      after.directories.size() == before.directories.size() + 1 &&
      std::equal(before.directories.begin(), before.directories.end(), after.directories.begin());
  if (whole) {
    FILE* raw = std::fopen(name.constData(), "rb");
    TiffPage page;
    whole =
        raw != nullptr &&
        readTiffPage(ByteSource(raw, newSize), after, int(after.directories.size()) - 1, page) &&
        page.width == width && page.height == height && page.dataFits;
    if (raw != nullptr) std::fclose(raw);
  }
  if (whole) return kImgOk;
  restoreTiff(name, before, oldSize);
  return kImgErrFileWrite;
}

// Appends the page in place: the new page's data and directory go after the
// file's end, then the last page links to it, so nothing of the file is
// copied. On any failure the file is cut back to its old length and the old
// link restored, which leaves the pages already there as they were.
int appendTiffPage(PIX* pix, int compression, const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  TiffChain before;
  std::int64_t oldSize = 0;
  if (const int rc = readChain(name, before, oldSize); rc != kImgOk) return rc;
  if (!before.complete) return kImgErrFileFormat;
  const bool written = pixWriteTiff(name.constData(), pix, compression, "a") == 0;
  return keepAppendedPage(name, before, oldSize, written, pixGetWidth(pix), pixGetHeight(pix));
}

// The page of a stored G4 TIFF: the tags a save of it writes, and its
// strips as they are.
struct G4Page {
  std::uint32_t width = 0, height = 0, rowsPerStrip = 0, t6Options = 0;
  bool hasT6Options = false;
  float xres = 0, yres = 0;
  QByteArray description, software, dateTime;
  std::vector<QByteArray> strips;
};

bool readG4Page(const QByteArray& stored, G4Page& page) {
  const ByteSource source(reinterpret_cast<const unsigned char*>(stored.constData()),
                          stored.size());
  TiffStream stream{&source};
  const TiffPtr in = openTiffStream(stream);
  if (!in) return false;
  TIFF* t = in.get();
  if (!TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &page.width) ||
      !TIFFGetField(t, TIFFTAG_IMAGELENGTH, &page.height) ||
      !TIFFGetField(t, TIFFTAG_XRESOLUTION, &page.xres) ||
      !TIFFGetField(t, TIFFTAG_YRESOLUTION, &page.yres))
    return false;
  TIFFGetFieldDefaulted(t, TIFFTAG_ROWSPERSTRIP, &page.rowsPerStrip);
  page.hasT6Options = TIFFGetField(t, TIFFTAG_T6OPTIONS, &page.t6Options) != 0;
  const auto text = [t](ttag_t tag) {
    const char* value = nullptr;
    return TIFFGetField(t, tag, &value) && value != nullptr ? QByteArray(value) : QByteArray();
  };
  page.description = text(TIFFTAG_IMAGEDESCRIPTION);
  page.software = text(TIFFTAG_SOFTWARE);
  page.dateTime = text(TIFFTAG_DATETIME);
  const tstrip_t strips = TIFFNumberOfStrips(t);
  for (tstrip_t s = 0; s < strips; ++s) {
    const tmsize_t size = TIFFRawStripSize(t, s);
    if (size <= 0 || size > tmsize_t(kMaxDecodeBytes)) return false;
    QByteArray strip(qsizetype(size), Qt::Uninitialized);
    if (TIFFReadRawStrip(t, s, strip.data(), size) != size) return false;
    page.strips.push_back(std::move(strip));
  }
  return !page.strips.empty();
}

// A classic TIFF directory in the file's byte order, with the values that
// do not fit an entry after it.
class DirectoryBytes {
 public:
  DirectoryBytes(bool bigEndian, std::int64_t at, int entries)
      : big_(bigEndian), at_(at), valuesAt_(at + 2 + 12 * entries + 4) {
    put16(entries_, unsigned(entries));
  }
  void shorts(unsigned tag, unsigned value) { entry(tag, 3, 1, bytes16(value)); }
  void longs(unsigned tag, const std::vector<std::uint32_t>& values) {
    QByteArray data;
    for (const std::uint32_t v : values) put32(data, v);
    entry(tag, 4, std::uint32_t(values.size()), data);
  }
  void rational(unsigned tag, std::uint32_t numerator) {
    QByteArray data;
    put32(data, numerator);
    put32(data, 1);
    entry(tag, 5, 1, data);
  }
  void text(unsigned tag, const QByteArray& value) {
    if (!value.isEmpty()) entry(tag, 2, std::uint32_t(value.size() + 1), value + '\0');
  }
  // The directory, its link to no next one and its values.
  QByteArray bytes() const {
    QByteArray out = entries_;
    put32(out, 0);
    return out + values_;
  }
  std::int64_t linkAt() const { return at_ + entries_.size(); }

 private:
  void entry(unsigned tag, unsigned type, std::uint32_t count, const QByteArray& data) {
    put16(entries_, tag);
    put16(entries_, type);
    put32(entries_, count);
    if (data.size() <= 4) {
      entries_ += data + QByteArray(4 - data.size(), '\0');
      return;
    }
    if (values_.size() % 2 != 0) values_ += '\0';
    put32(entries_, std::uint32_t(valuesAt_ + values_.size()));
    values_ += data;
  }
  QByteArray bytes16(unsigned v) const {
    QByteArray out;
    put16(out, v);
    return out;
  }
  void put16(QByteArray& out, unsigned v) const {
    char b[2];
    for (int i = 0; i < 2; ++i) b[big_ ? 1 - i : i] = char((v >> (8 * i)) & 0xFF);
    out += QByteArray(b, 2);
  }
  void put32(QByteArray& out, std::uint32_t v) const {
    char b[4];
    for (int i = 0; i < 4; ++i) b[big_ ? 3 - i : i] = char((v >> (8 * i)) & 0xFF);
    out += QByteArray(b, 4);
  }

  bool big_;
  std::int64_t at_;
  std::int64_t valuesAt_;
  QByteArray entries_;
  QByteArray values_;
};

bool pwriteAll(int fd, const QByteArray& bytes, std::int64_t at) {
  qsizetype done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(fd, bytes.constData() + done, size_t(bytes.size() - done),
                               off_t(at + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += n;
  }
  return true;
}

// The strips, then the directory, after the file's end (each at an even
// place); then the link of the last page to it. Offsets stay below 4 GiB.
// `linkAt` receives where the new directory's own link lies, `end` where
// the page ends: the file's new size.
bool writeG4Page(int fd, const G4Page& page, const TiffAppendState& state, std::int64_t& linkAt,
                 std::int64_t& end) {
  QByteArray data(qsizetype(state.size % 2), '\0');
  std::vector<std::uint32_t> offsets, counts;
  for (const QByteArray& strip : page.strips) {
    offsets.push_back(std::uint32_t(state.size + data.size()));
    counts.push_back(std::uint32_t(strip.size()));
    data += strip;
  }
  if (data.size() % 2 != 0) data += '\0';
  const std::int64_t directoryAt = state.size + data.size();
  const int entries = 13 + (page.hasT6Options ? 1 : 0) + (page.description.isEmpty() ? 0 : 1) +
                      (page.software.isEmpty() ? 0 : 1) + (page.dateTime.isEmpty() ? 0 : 1);
  DirectoryBytes dir(state.bigEndian, directoryAt, entries);
  dir.longs(256, {page.width});
  dir.longs(257, {page.height});
  dir.shorts(258, 1);
  dir.shorts(259, COMPRESSION_CCITTFAX4);
  dir.shorts(262, PHOTOMETRIC_MINISWHITE);
  dir.text(270, page.description);
  dir.longs(273, offsets);
  dir.shorts(277, 1);
  dir.longs(278, {page.rowsPerStrip});
  dir.longs(279, counts);
  dir.rational(282, std::uint32_t(page.xres));
  dir.rational(283, std::uint32_t(page.yres));
  dir.shorts(284, PLANARCONFIG_CONTIG);
  if (page.hasT6Options) dir.longs(293, {page.t6Options});
  dir.shorts(296, RESUNIT_INCH);
  dir.text(305, page.software);
  dir.text(306, page.dateTime);
  const QByteArray directory = dir.bytes();
  if (directoryAt + directory.size() >= (std::int64_t(1) << 32)) return false;
  linkAt = dir.linkAt();
  end = directoryAt + directory.size();
  QByteArray link;
  const std::uint32_t v = std::uint32_t(directoryAt);
  for (int i = 0; i < 4; ++i) link += char((v >> (8 * (state.bigEndian ? 3 - i : i))) & 0xFF);
  return pwriteAll(fd, data + directory, state.size) && pwriteAll(fd, link, state.lastLinkAt);
}

}  // namespace

int saveStoredG4Page(const QByteArray& stored, const QString& path, bool appendPage,
                     TiffAppendState& state) {
  G4Page page;
  if (!readG4Page(stored, page)) return kImgErrFileFormat;
  const QByteArray name = QFile::encodeName(path);
  // A file whose end is known is not empty; the size check after the write
  // tells if it was.
  const bool newFile = !appendPage || (!state.known && QFileInfo(path).size() == 0);
  if (newFile) {
    state = {true, false, 8, 4};
  } else if (!state.known) {
    TiffChain chain;
    std::int64_t size = 0;
    if (const int rc = readChain(name, chain, size); rc != kImgOk) return rc;
    if (!chain.complete) return kImgErrFileFormat;
    if (chain.bigTiff) return kImgErrNotSupported;
    state = {true, chain.bigEndian, size, chain.lastLinkAt};
  }
  const TiffAppendState before = state;
  state.known = false;  // known again once the page is in
  const int fd = ::open(name.constData(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return kImgErrFileOpen;
  std::int64_t linkAt = 0, end = 0;
  bool written = (!newFile || (::ftruncate(fd, 0) == 0 &&
                               pwriteAll(fd, QByteArray("II*\0\0\0\0\0", 8), 0))) &&
                 writeG4Page(fd, page, before, linkAt, end);
  // Every offset written lies below the page's end, counted from where the
  // file ended; the file ending there too says nothing else was in the way,
  // without reading the new directory back.
  struct stat st {};
  written = written && ::fstat(fd, &st) == 0 && std::int64_t(st.st_size) == end;
  ::close(fd);
  if (written) {
    state = {true, before.bigEndian, end, linkAt};
    return kImgOk;
  }
  if (newFile) {
    if (::truncate(name.constData(), 0) != 0) qWarning("imaging: could not empty %s", name.constData());
  } else {
    TiffChain chain;
    chain.lastLinkAt = before.lastLinkAt;
    restoreTiff(name, chain, before.size);
  }
  return kImgErrFileWrite;
}

int storedSideLimit(int bitsPerPixel) {
  return bitsPerPixel == 1 || bitsPerPixel == 4 ? kMaxImageSide : kMaxJpegSide;
}

int jpegQualityFor(int quality) {
  if (quality == 0) quality = -2;
  if (quality == -1) return 95;
  if (quality == -2) return 90;
  if (quality < 0) return quality >= -9 ? 110 + 10 * quality : 20;
  return std::clamp(97 - quality, 5, 95);
}

int saveMemory(const ImageBuffer& image, int format, int bits, int quality, QByteArray& out) {
  quietLeptonica();
  Encoding enc;
  if (!encodingFor(format, enc)) return kImgErrNotSupported;
  if (const int rc = checkSides(image, enc); rc != kImgOk) return rc;
  const PixRead read(image);
  PixPtr pix;
  if (const int rc = prepare(read, enc, bits, pix); rc != kImgOk) return rc;
  return encode(pix.get(), enc, quality, out);
}

int saveFile(const ImageBuffer& image, const QString& path, int format, int bits, int quality,
             bool appendPage) {
  quietLeptonica();
  Encoding enc;
  if (!encodingFor(format, enc)) return kImgErrNotSupported;
  if (path.isEmpty()) return kImgErrInvFilename;
  if (QFileInfo(path).isDir()) return kImgErrFileOpen;
  if (appendPage && !enc.tiff) return kImgErrNotSupported;
  if (const int rc = checkSides(image, enc); rc != kImgOk) return rc;
  QByteArray bytes;
  {
    const PixRead read(image);
    PixPtr pix;
    if (const int rc = prepare(read, enc, bits, pix); rc != kImgOk) return rc;
    if (appendPage && QFileInfo::exists(path)) {
      return appendTiffPage(pix.get(), tiffCompressionFor(pix.get(), enc), path);
    }
    if (const int rc = encode(pix.get(), enc, quality, bytes); rc != kImgOk) return rc;
  }
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return kImgErrFileOpen;
  if (file.write(bytes) != bytes.size()) return kImgErrFileWrite;
  return file.commit() ? kImgOk : kImgErrFileWrite;
}

}  // namespace imaging
