/*
 * Decides from a page's stored bytes whether an export may copy them, without decoding the
 * picture. InspectStoredPage chooses a check by the leading bytes: JPEG markers are walked by
 * hand, a TIFF's tags are read through libtiff from memory. Either check gives up at the first
 * condition that isn't met and returns a default StoredPageInfo, which is Other with 0 bits, so
 * doubtful input falls back to decoding.
 */
#include "platform/imaging/stored_pages.h"

#include <cmath>
#include <cstdint>

#include "platform/imaging/byte_source.h"
#include "platform/imaging/tiff_stream.h"

namespace imaging {
namespace {

// The cast keeps bytes from 0x80 up positive; where char is signed, a plain comparison with 0xFF
// would fail.
unsigned byteAt(const QByteArray& b, qsizetype i) { return static_cast<unsigned char>(b[i]); }
unsigned u16At(const QByteArray& b, qsizetype i) { return byteAt(b, i) << 8 | byteAt(b, i + 1); }

// The markers up to the first scan: depth by the frame header, the JFIF
// resolution unit, and nothing that changes the picture on decoding.
StoredPageInfo inspectJpeg(const QByteArray& b) {
  const qsizetype size = b.size();
  // A file cut short or with bytes after its end-of-image marker stops here; the size test comes
  // first so that both indexes are valid.
  if (size < 4 || byteAt(b, size - 2) != 0xFF || byteAt(b, size - 1) != 0xD9) return {};
  bool dpi = false;
  int bits = 0;
  qsizetype pos = 2;
  while (pos + 4 <= size) {
    if (byteAt(b, pos) != 0xFF) return {};
    const unsigned marker = byteAt(b, pos + 1);
    if (marker == 0xFF) {  // fill byte
      ++pos;
      continue;
    }
    // The length counts its own two bytes but not the marker: a JFIF segment of length 16 at pos 2
    // has n = 14 bytes of content from offset 6, and the next marker is at 20.
    const qsizetype length = u16At(b, pos + 2);
    if (length < 2 || pos + 2 + length > size) return {};
    const qsizetype at = pos + 4;
    const qsizetype n = length - 2;
    switch (marker) {
      case 0xE0:  // JFIF: unit 1 is dots per inch
        if (n >= 12 && b.mid(at, 5) == QByteArray("JFIF", 5))
          dpi = byteAt(b, at + 7) == 1 && u16At(b, at + 8) > 0 && u16At(b, at + 10) > 0;
        break;
      case 0xE1:  // Exif (orientation), a colour profile, Adobe (colour transform)
      case 0xE2:
      case 0xEE:
        return {};
      case 0xC0:  // baseline and progressive Huffman frames
      case 0xC1:
      case 0xC2: {
        if (n < 6 || byteAt(b, at) != 8) return {};
        const unsigned components = byteAt(b, at + 5);
        if (components != 1 && components != 3) return {};
        bits = components == 1 ? 8 : 24;
        break;
      }
      case 0xDA:  // the first scan: the headers are all read
        if (bits == 0 || !dpi) return {};
        return {StoredPageKind::Jpeg, bits};
      default:
        // Any other frame (lossless, hierarchical, arithmetic) or a marker
        // without a length is not copied.
        if ((marker >= 0xC3 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
             marker != 0xCC) ||
            marker == 0x01 || (marker >= 0xD0 && marker <= 0xD9))
          return {};
        break;
    }
    pos += 2 + length;
  }
  return {};
}

StoredPageInfo inspectTiff(const QByteArray& b) {
  const ByteSource source(reinterpret_cast<const unsigned char*>(b.constData()), b.size());
  TiffStream stream{&source};
  const TiffPtr tif = openTiffStream(stream);
  if (!tif || TIFFIsTiled(tif.get()) || TIFFNumberOfDirectories(tif.get()) != 1) return {};
  TIFF* t = tif.get();
  std::uint16_t bps = 0, spp = 0, compression = 0, photometric = 9, fill = 0, orientation = 0,
                planar = 0, unit = 0;
  std::uint32_t width = 0, height = 0;
  float xres = 0, yres = 0;
  // Tags the file leaves out take the TIFF default here, so a missing fill order counts as highest
  // bit first; the five tags read with TIFFGetField below must be present.
  TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bps);
  TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &spp);
  TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &compression);
  TIFFGetFieldDefaulted(t, TIFFTAG_FILLORDER, &fill);
  TIFFGetFieldDefaulted(t, TIFFTAG_ORIENTATION, &orientation);
  TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(t, TIFFTAG_RESOLUTIONUNIT, &unit);
  const bool whole = TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &width) &&
                     TIFFGetField(t, TIFFTAG_IMAGELENGTH, &height) &&
                     TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric) &&
                     TIFFGetField(t, TIFFTAG_XRESOLUTION, &xres) &&
                     TIFFGetField(t, TIFFTAG_YRESOLUTION, &yres);
  // 300 passes, 299.5 does not, and NaN fails the first comparison.
  const auto wholeDpi = [](float r) { return r >= 1 && r < 1e6f && std::floor(r) == r; };
  if (!whole || width == 0 || height == 0 || bps != 1 || spp != 1 ||
      compression != COMPRESSION_CCITTFAX4 || photometric != PHOTOMETRIC_MINISWHITE ||
      fill != FILLORDER_MSB2LSB || orientation != ORIENTATION_TOPLEFT ||
      planar != PLANARCONFIG_CONTIG || unit != RESUNIT_INCH || !wholeDpi(xres) || !wholeDpi(yres))
    return {};
  return {StoredPageKind::G4Tiff, 1};
}

}  // namespace

StoredPageInfo InspectStoredPage(const QByteArray& bytes) {
  if (bytes.startsWith("\xFF\xD8")) return inspectJpeg(bytes);
  // The length 4 is given because the literal holds a zero byte, where a plain C string would end
  // after MM.
  if (bytes.startsWith("II*") || bytes.startsWith(QByteArray("MM\0*", 4))) return inspectTiff(bytes);
  return {};
}

}  // namespace imaging
