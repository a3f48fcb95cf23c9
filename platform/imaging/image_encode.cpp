// Writing images by format code, to memory and to files.

#include <fcntl.h>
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

// Copies the tags a save of the page writes and its strips as they are.
bool copyG4Page(TIFF* in, TIFF* out) {
  std::uint32_t width = 0, height = 0, rowsPerStrip = 0;
  float xres = 0, yres = 0;
  if (!TIFFGetField(in, TIFFTAG_IMAGEWIDTH, &width) ||
      !TIFFGetField(in, TIFFTAG_IMAGELENGTH, &height) ||
      !TIFFGetField(in, TIFFTAG_XRESOLUTION, &xres) ||
      !TIFFGetField(in, TIFFTAG_YRESOLUTION, &yres))
    return false;
  TIFFGetFieldDefaulted(in, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
  bool ok = TIFFSetField(out, TIFFTAG_IMAGEWIDTH, width) &&
            TIFFSetField(out, TIFFTAG_IMAGELENGTH, height) &&
            TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 1) &&
            TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, 1) &&
            TIFFSetField(out, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4) &&
            TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE) &&
            TIFFSetField(out, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
            TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, rowsPerStrip) &&
            TIFFSetField(out, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH) &&
            TIFFSetField(out, TIFFTAG_XRESOLUTION, xres) &&
            TIFFSetField(out, TIFFTAG_YRESOLUTION, yres);
  std::uint32_t options = 0;
  if (ok && TIFFGetField(in, TIFFTAG_T6OPTIONS, &options))
    ok = TIFFSetField(out, TIFFTAG_T6OPTIONS, options);
  for (const ttag_t tag : {TIFFTAG_IMAGEDESCRIPTION, TIFFTAG_SOFTWARE, TIFFTAG_DATETIME}) {
    const char* text = nullptr;
    if (ok && TIFFGetField(in, tag, &text) && text != nullptr) ok = TIFFSetField(out, tag, text);
  }
  const tstrip_t strips = TIFFNumberOfStrips(in);
  std::vector<unsigned char> buffer;
  for (tstrip_t s = 0; ok && s < strips; ++s) {
    const tmsize_t size = TIFFRawStripSize(in, s);
    if (size <= 0 || size > tmsize_t(kMaxDecodeBytes)) return false;
    buffer.resize(size_t(size));
    ok = TIFFReadRawStrip(in, s, buffer.data(), size) == size &&
         TIFFWriteRawStrip(out, s, buffer.data(), size) == size;
  }
  return ok && TIFFWriteDirectory(out) != 0;
}

}  // namespace

int saveStoredG4Page(const QByteArray& stored, const QString& path, bool appendPage) {
  const ByteSource source(reinterpret_cast<const unsigned char*>(stored.constData()),
                          stored.size());
  TiffStream stream{&source};
  const TiffPtr in = openTiffStream(stream);
  if (!in) return kImgErrFileFormat;
  const QByteArray name = QFile::encodeName(path);
  TiffChain before;
  std::int64_t oldSize = 0;
  appendPage = appendPage && QFileInfo(path).size() > 0;
  if (appendPage) {
    if (const int rc = readChain(name, before, oldSize); rc != kImgOk) return rc;
    if (!before.complete) return kImgErrFileFormat;
  }
  std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)> options(TIFFOpenOptionsAlloc(),
                                                                       TIFFOpenOptionsFree);
  if (!options) return kImgErrNoMemory;
  quietTiffMessages(options.get());
  bool written = false;
  {
    const TiffPtr out(TIFFOpenExt(name.constData(), appendPage ? "a" : "w", options.get()));
    if (!out) return kImgErrFileOpen;
    written = copyG4Page(in.get(), out.get());
  }
  std::uint32_t width = 0, height = 0;
  TIFFGetField(in.get(), TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(in.get(), TIFFTAG_IMAGELENGTH, &height);
  if (appendPage) return keepAppendedPage(name, before, oldSize, written, width, height);
  // A new file: it holds the one page, whole, or it is left empty.
  TiffChain after;
  std::int64_t newSize = 0;
  TiffPage page;
  FILE* raw = written && readChain(name, after, newSize) == kImgOk && after.complete &&
                      after.directories.size() == 1
                  ? std::fopen(name.constData(), "rb")
                  : nullptr;
  const bool whole = raw != nullptr && readTiffPage(ByteSource(raw, newSize), after, 0, page) &&
                     page.width == width && page.height == height && page.dataFits;
  if (raw != nullptr) std::fclose(raw);
  if (whole) return kImgOk;
  if (::truncate(name.constData(), 0) != 0) qWarning("imaging: could not empty %s", name.constData());
  return kImgErrFileWrite;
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
