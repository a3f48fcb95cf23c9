// Writing images by format code, to memory and to files.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>
#include <algorithm>
#include <cstdio>

#include "platform/imaging/image_codec.h"
#include "platform/imaging/imaging_errors.h"
#include "platform/imaging/leptonica_pix.h"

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

PixPtr toGrey8(PIX* pix) { return PixPtr(pixConvertTo8(pix, 0)); }

// The image at the depth asked for, as a Pix the encoder accepts.
int prepare(const ImageBuffer& image, const Encoding& enc, int bits, PixPtr& out) {
  PIX* src = PixAccess::pix(image);
  if (src == nullptr) return kImgErrNoBitmap;
  const int own = image.bitsPerPixel();
  int target = bits == 0 ? own : (bits == 32 ? 24 : bits);
  if (target != 1 && target != 4 && target != 8 && target != 24) return kImgErrBitsPerPixel;
  if (enc.g4 && target != 1) return kImgErrBitsPerPixel;

  PixPtr pix(pixClone(src));
  if (target != own) {
    switch (target) {
      case 1:
        pix.reset(pixConvertTo1(src, 128));
        break;
      case 4: {
        PixPtr grey = toGrey8(src);
        pix.reset(grey ? pixConvert8To4(grey.get()) : nullptr);
        break;
      }
      case 8:
        pix = toGrey8(src);
        break;
      default:
        pix.reset(pixConvertTo32(src));
        break;
    }
    if (!pix) return kImgErrNoMemory;
    pixCopyResolution(pix.get(), src);
  }
  if (enc.jpeg) {
    // JPEG holds only 8-bit grey and 24-bit colour.
    PIX* p = pix.get();
    PixPtr fit;
    if (pixGetColormap(p)) {
      fit.reset(pixRemoveColormap(p, REMOVE_CMAP_BASED_ON_SRC));
      if (fit && pixGetDepth(fit.get()) != 8 && pixGetDepth(fit.get()) != 32) {
        fit = toGrey8(fit.get());
      }
    } else if (pixGetDepth(p) < 8) {
      fit = toGrey8(p);
    }
    if (fit) {
      pixCopyResolution(fit.get(), src);
      pix = std::move(fit);
    } else if (pixGetDepth(p) != 8 && pixGetDepth(p) != 32) {
      return kImgErrNoMemory;
    }
  }
  if (pixGetDepth(pix.get()) == 32) pixSetSpp(pix.get(), 3);
  out = std::move(pix);
  return kImgOk;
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
    failed = pixWriteMemJpeg(&raw, &size, pix, jpegQualityFor(quality), 0);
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

int countTiffPages(const QString& path, int& pages) {
  FILE* fp = std::fopen(QFile::encodeName(path).constData(), "rb");
  if (fp == nullptr) return kImgErrFileOpen;
  l_int32 format = IFF_UNKNOWN;
  l_int32 n = 0;
  const bool isTiff = findFileFormatStream(fp, &format) == 0 && L_FORMAT_IS_TIFF(format);
  rewind(fp);
  const bool counted = isTiff && tiffGetCount(fp, &n) == 0;
  std::fclose(fp);
  if (!counted) return kImgErrFileFormat;
  pages = n;
  return kImgOk;
}

// Appends through a copy beside the file that replaces it once the new page
// is in, so a failure cannot damage the pages already written.
int appendTiffPage(PIX* pix, const Encoding& enc, const QString& path) {
  int before = 0;
  if (const int rc = countTiffPages(path, before); rc != kImgOk) return rc;
  const QFileInfo target(path);
  QTemporaryFile copy(target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                      QStringLiteral(".XXXXXX"));
  QFile original(path);
  if (!copy.open() || !original.open(QIODevice::ReadOnly)) return kImgErrFileOpen;
  copy.setPermissions(original.permissions());
  while (!original.atEnd()) {
    const QByteArray chunk = original.read(1 << 20);
    if (chunk.isEmpty() || copy.write(chunk) != chunk.size()) return kImgErrFileWrite;
  }
  original.close();
  if (!copy.flush()) return kImgErrFileWrite;
  copy.close();
  const QByteArray copyName = QFile::encodeName(copy.fileName());
  if (pixWriteTiff(copyName.constData(), pix, tiffCompressionFor(pix, enc), "a") != 0) {
    return kImgErrFileWrite;
  }
  int after = 0;
  if (countTiffPages(copy.fileName(), after) != kImgOk || after != before + 1) {
    return kImgErrFileWrite;
  }
  if (std::rename(copyName.constData(), QFile::encodeName(path).constData()) != 0) {
    return kImgErrFileWrite;
  }
  copy.setAutoRemove(false);
  return kImgOk;
}

}  // namespace

int jpegQualityFor(int quality) {
  if (quality == 0) return 80;
  if (quality < 0) return quality >= -9 ? 100 + 10 * quality : 10;
  return std::clamp(97 - quality, 5, 95);
}

int saveMemory(const ImageBuffer& image, int format, int bits, int quality, QByteArray& out) {
  quietLeptonica();
  Encoding enc;
  if (!encodingFor(format, enc)) return kImgErrNotSupported;
  PixPtr pix;
  if (const int rc = prepare(image, enc, bits, pix); rc != kImgOk) return rc;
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
  PixPtr pix;
  if (const int rc = prepare(image, enc, bits, pix); rc != kImgOk) return rc;
  if (appendPage && QFileInfo::exists(path)) return appendTiffPage(pix.get(), enc, path);

  QByteArray bytes;
  if (const int rc = encode(pix.get(), enc, quality, bytes); rc != kImgOk) return rc;
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return kImgErrFileOpen;
  if (file.write(bytes) != bytes.size()) return kImgErrFileWrite;
  return file.commit() ? kImgOk : kImgErrFileWrite;
}

}  // namespace imaging
