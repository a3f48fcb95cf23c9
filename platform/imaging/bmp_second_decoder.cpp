#include "platform/imaging/bmp_second_decoder.h"

#include <QIODevice>
#include <QImage>
#include <QImageReader>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/imaging/bmp_palette_rows.h"
#include "platform/imaging/bmp_run_length.h"
#include "platform/imaging/image_buffer.h"
#include "platform/imaging/imaging_errors.h"

namespace imaging {

namespace {

constexpr int kFileHeaderBytes = 14;
constexpr int kWindows4 = 108;

// The file's bytes as a device for Qt's reader, read on demand (the file may
// be large): `head` in place of the file's first `replaced` bytes.
class SourceDevice : public QIODevice {
 public:
  SourceDevice(const ByteSource& source, QByteArray head, std::int64_t replaced)
      : source_(source), head_(std::move(head)), replaced_(replaced) {}
  bool isSequential() const override { return false; }
  qint64 size() const override { return head_.size() + (source_.size() - replaced_); }

 protected:
  qint64 readData(char* data, qint64 maxSize) override {
    qint64 at = pos();
    qint64 done = 0;
    while (done < maxSize && at < size()) {
      qint64 n = 0;
      if (at < head_.size()) {
        n = std::min(maxSize - done, head_.size() - at);
        std::memcpy(data + done, head_.constData() + at, size_t(n));
      } else {
        const std::int64_t from = replaced_ + (at - head_.size());
        if (from < cacheAt_ || from >= cacheAt_ + cached_) {
          cached_ = std::min<std::int64_t>(std::int64_t(cache_.size()), source_.size() - from);
          if (cached_ <= 0 || !source_.read(from, cache_.data(), cached_)) {
            cached_ = 0;
            return done > 0 ? done : -1;
          }
          cacheAt_ = from;
        }
        n = std::min<qint64>(maxSize - done, cacheAt_ + cached_ - from);
        std::memcpy(data + done, cache_.data() + (from - cacheAt_), size_t(n));
      }
      done += n;
      at += n;
    }
    return done;
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  const ByteSource& source_;
  const QByteArray head_;
  const std::int64_t replaced_;
  // Qt's reader takes run-length data a byte at a time.
  std::vector<char> cache_ = std::vector<char>(size_t(1) << 16);
  std::int64_t cacheAt_ = 0;
  std::int64_t cached_ = 0;
};

// A 52- or 56-byte header (bit-field masks inside) as the Windows 4 header
// that begins with the same fields; the bytes after it, palette and pixels,
// follow as in the file.
bool windows4Head(const ByteSource& source, const BmpHeader& header, QByteArray& head) {
  const int size = int(header.headerSize);
  head = QByteArray(kFileHeaderBytes + kWindows4, '\0');
  if (!source.read(0, head.data(), kFileHeaderBytes + size)) return false;
  const int grown = kWindows4 - size;
  qToLittleEndian<quint32>(qFromLittleEndian<quint32>(head.constData() + 2) + grown, head.data() + 2);
  qToLittleEndian<quint32>(qFromLittleEndian<quint32>(head.constData() + 10) + grown,
                           head.data() + 10);
  qToLittleEndian<quint32>(kWindows4, head.data() + kFileHeaderBytes);
  return true;
}

// Four bits a pixel keep four bits with their palette, as Leptonica holds
// an uncompressed 4-bit file; Qt's reader gives them eight.
PixPtr fourBitPix(const QImage& image) {
  const int w = image.width();
  const int h = image.height();
  PixPtr pix(pixCreate(w, h, 4));
  if (!pix) return pix;
  l_uint32* data = pixGetData(pix.get());
  const int wpl = pixGetWpl(pix.get());
  for (int y = 0; y < h; ++y) {
    const uchar* in = image.constScanLine(y);
    l_uint32* line = data + qsizetype(y) * wpl;
    for (int x = 0; x < w; ++x) SET_DATA_QBIT(line, x, in[x] & 0x0f);
  }
  PIXCMAP* cmap = pixcmapCreate(4);
  const QList<QRgb> table = image.colorTable();
  for (int i = 0; i < 16; ++i) {
    const QRgb c = i < table.size() ? table[i] : qRgb(0, 0, 0);
    pixcmapAddColor(cmap, qRed(c), qGreen(c), qBlue(c));
  }
  pixSetColormap(pix.get(), cmap);
  return pix;
}

}  // namespace

int decodeBmpSecond(const ByteSource& source, const BmpHeader& header, PixPtr& out) {
  out.reset();
  if (header.runLength()) return decodeRunLength(source, header, out);
  if (header.paletteRows) return decodePaletteRows(source, header, out);
  QByteArray head;
  std::int64_t replaced = 0;
  if (header.headerSize == 52 || header.headerSize == 56) {
    if (!windows4Head(source, header, head)) return kImgErrPrematureEof;
    replaced = kFileHeaderBytes + header.headerSize;
  }
  QImage image;
  {
    SourceDevice device(source, std::move(head), replaced);
    if (!device.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return kImgErrFileRead;
    QImageReader reader(&device, "bmp");
    // The header check bounded the size already; Qt's own bound is lower.
    reader.setAllocationLimit(int(kMaxDecodeBytes >> 20) + 1);
    image = reader.read();
  }
  if (image.isNull() || image.width() != header.width || image.height() != header.height)
    return kImgErrCompressedData;
  out = header.bits == 4 && image.format() == QImage::Format_Indexed8 ? fourBitPix(image)
                                                                      : pixFromQImage(image, true);
  if (out) pixSetResolution(out.get(), header.xResolution, header.yResolution);
  return kImgOk;
}

}  // namespace imaging
