/*
 * Decodes 16-bit grey pages stored in strips, one scanline at a time, into an 8-bit Pix. The
 * predicate picks such pages from header fields already parsed; the reader asks libtiff for the
 * fields afresh and returns null for a page outside its range or a row that fails. Grey goes
 * through a fixed order: high byte, inversion if white-is-zero, then the blend with alpha.
 */
#include "platform/imaging/tiff_grey16.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <memory>
#include <vector>

#include "platform/imaging/image_buffer.h"
#include "platform/imaging/tiff_directory.h"
#include "platform/imaging/tiff_stream.h"

namespace imaging {

// With two samples any photometric passes here, but readTiffGrey16 returns null for one above 1.
bool isOwnGrey16Page(const TiffPage& page) {
  return page.bitsPerSample == 16 && !page.palette &&
         (page.samplesPerPixel == 2 || (page.samplesPerPixel == 1 && page.photometric == 0));
}

PixPtr readTiffGrey16(const ByteSource& page) {
  TiffStream stream{&page};
  const TiffPtr tif = openTiffStream(stream);
  if (!tif || TIFFIsTiled(tif.get())) return nullptr;
  std::uint32_t w = 0, h = 0;
  std::uint16_t bps = 0, spp = 0, planar = 0, photometric = 0;
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_BITSPERSAMPLE, &bps);
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLESPERPIXEL, &spp);
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_PLANARCONFIG, &planar);
  if (!TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &w) ||
      !TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &h) ||
      !TIFFGetField(tif.get(), TIFFTAG_PHOTOMETRIC, &photometric)) {
    return nullptr;
  }
  if (bps != 16 || spp < 1 || spp > 2 || photometric > 1 || w == 0 || h == 0) return nullptr;
  // Whether the alpha sample is premultiplied into the grey one.
  bool associated = false;
  std::uint16_t extras = 0;
  std::uint16_t* kinds = nullptr;
  if (spp == 2 && TIFFGetField(tif.get(), TIFFTAG_EXTRASAMPLES, &extras, &kinds) && extras > 0) {
    associated = kinds[0] == EXTRASAMPLE_ASSOCALPHA;
  }
  const bool separate = spp == 2 && planar == PLANARCONFIG_SEPARATE;
  const tmsize_t lineBytes = TIFFScanlineSize(tif.get());
  const tmsize_t needed = tmsize_t(w) * 2 * (separate ? 1 : spp);
  // The loops index the row by w, so a shorter scanline would be overrun: for w = 100 it takes 400
  // bytes with grey and alpha interleaved, 200 with one sample or separate planes.
  if (lineBytes < needed) return nullptr;
  PixPtr pix(pixCreate(int(w), int(h), 8));
  if (!pix) return nullptr;
  std::vector<std::uint16_t> row(size_t(lineBytes / 2 + 1));
  l_uint32* data = pixGetData(pix.get());
  const int wpl = pixGetWpl(pix.get());
  // Grey 100 under alpha 128 gives 100 + 127 = 227 when premultiplied, otherwise (12800 + 32385 +
  // 127) / 255 = 177. The min keeps a grey larger than its alpha from passing 255.
  auto toWhite = [associated](unsigned value, unsigned a) {
    if (associated) return std::min(255u, value + (255 - a));
    return (value * a + 255 * (255 - a) + 127) / 255;
  };
  // Separate planes are read one after the other (grey, then alpha laid on
  // it): switching planes row by row would decode each strip again.
  const int passes = separate ? 2 : 1;
  for (int pass = 0; pass < passes; ++pass) {
    for (std::uint32_t y = 0; y < h; ++y) {
      if (TIFFReadScanline(tif.get(), row.data(), y, std::uint16_t(pass)) < 0) return nullptr;
      l_uint32* line = data + std::int64_t(y) * wpl;
      for (std::uint32_t x = 0; x < w; ++x) {
        if (pass == 1) {
          // Here the row holds alpha, while the line holds the grey of pass 0, already inverted
          // where needed.
          SET_DATA_BYTE(line, x, toWhite(GET_DATA_BYTE(line, x), row[x] >> 8));
          continue;
        }
        unsigned value = (spp == 2 && !separate ? row[2 * size_t(x)] : row[x]) >> 8;
        if (photometric == 0) value = 255 - value;
        if (spp == 2 && !separate) value = toWhite(value, row[2 * size_t(x) + 1] >> 8);
        SET_DATA_BYTE(line, x, value);
      }
    }
  }
  float xdpi = 0, ydpi = 0;
  std::uint16_t unit = RESUNIT_INCH;
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_RESOLUTIONUNIT, &unit);
  if (TIFFGetField(tif.get(), TIFFTAG_XRESOLUTION, &xdpi) &&
      TIFFGetField(tif.get(), TIFFTAG_YRESOLUTION, &ydpi) && xdpi > 0 && ydpi > 0 && xdpi < 1e6 &&
      ydpi < 1e6) {
    // Dots per centimetre become dots per inch: 118.11 * 2.54 rounds to 300.
    const float scale = unit == RESUNIT_CENTIMETER ? 2.54f : 1.0f;
    pixSetResolution(pix.get(), l_int32(xdpi * scale + 0.5f), l_int32(ydpi * scale + 0.5f));
  }
  return pix;
}

}  // namespace imaging
