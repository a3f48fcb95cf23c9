// Reading image files and byte arrays. Dimensions are checked from the
// header before anything is decoded, so a hostile header cannot make the
// decoder allocate without bound.

#include <QFile>
#include <QFileInfo>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "platform/imaging/image_codec.h"
#include "platform/imaging/imaging_errors.h"
#include "platform/imaging/leptonica_pix.h"

namespace imaging {

namespace {

struct FileCloser {
  void operator()(FILE* fp) const { std::fclose(fp); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

int bitsFromHeader(int bps, int spp, int iscmap) {
  if (spp >= 3) return 24;
  if (bps == 1 && !iscmap) return 1;
  if (bps == 4 && iscmap) return 4;
  if (bps == 4) return 4;
  return 8;
}

// GIF and BMP sizes are read here from the first bytes: the decoder's own
// header reader decodes the whole image first for these formats.
bool peekSize(const l_uint8* data, size_t size, int format, int& w, int& h) {
  if (format == IFF_GIF) {  // logical screen, bytes 6-9
    if (size < 10) return false;
    w = data[6] | (data[7] << 8);
    h = data[8] | (data[9] << 8);
    return true;
  }
  if (size < 26) return false;  // BMP info header: width and height at 18-25
  auto le32 = [data](size_t at) {
    return std::int32_t(std::uint32_t(data[at]) | (std::uint32_t(data[at + 1]) << 8) |
                        (std::uint32_t(data[at + 2]) << 16) | (std::uint32_t(data[at + 3]) << 24));
  };
  w = le32(18);
  const std::int64_t height = le32(22);
  h = int(height < 0 ? std::min<std::int64_t>(-height, INT32_MAX) : height);
  return true;
}

bool sizePeeked(int format) { return format == IFF_GIF || format == IFF_BMP; }

int checkedDims(int w, int h) {
  if (w <= 0 || h <= 0) return kImgErrCompressedData;
  return dimensionsAllowed(w, h) ? kImgOk : kImgErrInvalidImageDims;
}

int finish(PixPtr decoded, ImageBuffer& out) {
  if (!decoded) return kImgErrCompressedData;
  PixPtr normal = normalisePix(std::move(decoded));
  if (!normal) return kImgErrNoMemory;
  out = PixAccess::wrap(std::move(normal));
  return kImgOk;
}

// Opens a path for reading and tells its format.
int openImageFile(const QString& path, FilePtr& fp, int& format) {
  if (path.isEmpty()) return kImgErrInvFilename;
  const QFileInfo fi(path);
  if (!fi.exists()) return kImgErrFileNotFound;
  if (fi.isDir()) return kImgErrFileOpen;
  fp.reset(std::fopen(QFile::encodeName(path).constData(), "rb"));
  if (!fp) return kImgErrFileOpen;
  if (fi.size() == 0) return kImgErrFileFormat;
  // Told from the first bytes, as for byte arrays, so that a damaged file
  // and its bytes get the same answer.
  l_uint8 head[16] = {};
  const size_t n = std::fread(head, 1, sizeof head, fp.get());
  rewind(fp.get());
  format = IFF_UNKNOWN;
  if (n < 12 || findFileFormatBuffer(head, &format) != 0 || format == IFF_UNKNOWN) {
    return kImgErrFileFormat;
  }
  return kImgOk;
}

bool isTiffFormat(int format) {
  switch (format) {
    case IFF_TIFF:
    case IFF_TIFF_PACKBITS:
    case IFF_TIFF_RLE:
    case IFF_TIFF_G3:
    case IFF_TIFF_G4:
    case IFF_TIFF_LZW:
    case IFF_TIFF_ZIP:
    case IFF_TIFF_JPEG:
      return true;
    default:
      return false;
  }
}

// Reads the header of one page of an open file: size and depth, page count.
int readHeader(const QString& path, FILE* fp, int format, int page, FileInfo& info) {
  const QByteArray name = QFile::encodeName(path);
  const int index = page <= 1 ? 0 : page - 1;
  int w = 0, h = 0, bps = 0, spp = 0, cmap = 0, res = 0;
  if (isTiffFormat(format)) {
    l_int32 count = 0;
    if (tiffGetCount(fp, &count) != 0 || count <= 0) return kImgErrCompressedData;
    rewind(fp);
    if (index >= count) return kImgErrPageNotFound;
    l_int32 tiffFormat = 0;
    if (freadHeaderTiff(fp, index, &w, &h, &bps, &spp, &res, &cmap, &tiffFormat) != 0) {
      return kImgErrCompressedData;
    }
    rewind(fp);
    info.pageCount = count;
  } else {
    if (index > 0) return kImgErrPageNotFound;
    if (sizePeeked(format)) {
      l_uint8 head[32] = {};
      const size_t n = std::fread(head, 1, sizeof head, fp);
      rewind(fp);
      if (!peekSize(head, n, format, w, h)) return kImgErrCompressedData;
      bps = format == IFF_BMP && n >= 30 ? head[28] : 8;
      spp = bps >= 24 ? 3 : 1;
    } else {
      l_int32 fmt = 0;
      if (pixReadHeader(name.constData(), &fmt, &w, &h, &bps, &spp, &cmap) != 0) {
        return kImgErrCompressedData;
      }
    }
    info.pageCount = 1;
  }
  if (const int rc = checkedDims(w, h); rc != kImgOk) return rc;
  info.width = w;
  info.height = h;
  info.bitsPerPixel = bitsFromHeader(bps, spp, cmap);
  info.xResolution = res;
  return kImgOk;
}

// Opens a file and checks its header for `page` before anything is decoded.
int openChecked(const QString& path, int page, FilePtr& fp, int& format, FileInfo& header) {
  quietLeptonica();
  if (page < 0) return kImgErrInvParameter;
  if (const int rc = openImageFile(path, fp, format); rc != kImgOk) return rc;
  return readHeader(path, fp.get(), format, page, header);
}

}  // namespace

int readFileInfo(const QString& path, int page, FileInfo& info) {
  FilePtr fp;
  int format = 0;
  FileInfo read;
  if (const int rc = openChecked(path, page, fp, format, read); rc != kImgOk) return rc;
  info = read;
  return kImgOk;
}

int loadFile(const QString& path, int page, ImageBuffer& out) {
  FilePtr fp;
  int format = 0;
  FileInfo header;
  if (const int rc = openChecked(path, page, fp, format, header); rc != kImgOk) return rc;
  const int index = page <= 1 ? 0 : page - 1;
  PixPtr pix;
  if (isTiffFormat(format)) {
    pix.reset(pixReadTiff(QFile::encodeName(path).constData(), index));
  } else {
    pix.reset(pixReadStream(fp.get(), 0));
  }
  return finish(std::move(pix), out);
}

int loadMemory(const QByteArray& bytes, int page, ImageBuffer& out) {
  quietLeptonica();
  if (page < 0) return kImgErrInvParameter;
  const int index = page <= 1 ? 0 : page - 1;
  if (bytes.size() < 12) return kImgErrFileFormat;
  const auto* data = reinterpret_cast<const l_uint8*>(bytes.constData());
  const auto size = size_t(bytes.size());
  l_int32 format = IFF_UNKNOWN;
  if (findFileFormatBuffer(data, &format) != 0 || format == IFF_UNKNOWN) {
    return kImgErrFileFormat;
  }
  int w = 0, h = 0, bps = 0, spp = 0, cmap = 0;
  if (isTiffFormat(format)) {
    l_int32 res = 0, tiffFormat = 0;
    if (readHeaderMemTiff(data, size, index, &w, &h, &bps, &spp, &res, &cmap, &tiffFormat) != 0) {
      return index > 0 ? kImgErrPageNotFound : kImgErrCompressedData;
    }
  } else if (index > 0) {
    return kImgErrPageNotFound;
  } else if (sizePeeked(format)) {
    if (!peekSize(data, size, format, w, h)) return kImgErrCompressedData;
  } else if (pixReadHeaderMem(data, size, &format, &w, &h, &bps, &spp, &cmap) != 0) {
    return kImgErrCompressedData;
  }
  if (const int rc = checkedDims(w, h); rc != kImgOk) return rc;
  PixPtr pix(isTiffFormat(format) ? pixReadMemTiff(data, size, index) : pixReadMem(data, size));
  return finish(std::move(pix), out);
}

}  // namespace imaging
