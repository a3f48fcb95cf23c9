#pragma once
// TIFF files written by libtiff for the tests, in memory: pages in strips or
// in tiles, as ImageMagick (which writes through libtiff) writes them with
// `-define tiff:tile-geometry=WxH`; and JPEGs of a chosen number of scans
// written by libjpeg, for the decoders' scan limits.

#include <QByteArray>
#include <cstdint>
#include <functional>
#include <vector>

namespace testtiff {

// Sample `s` of the pixel at x, y, within the page's bits (a colour index
// where the page has a colour map).
using Sample = std::function<unsigned(int x, int y, int s)>;

struct Page {
  int width = 0;
  int height = 0;
  int samples = 1;      // 1 grey (or indices), 2 grey and alpha, 3 RGB, 4 RGBA
  int bits = 8;         // 1, 2, 4, 8 or 16
  int compression = 5;  // libtiff's code: 1 none, 5 LZW, 7 JPEG, 4 G4, 8 deflate
  int tileWidth = 0;    // 0: in strips (of 16 rows)
  int tileLength = 0;
  bool separatePlanes = false;
  bool palette = false;  // a colour map of grey and red levels
  bool ycbcr = false;    // JPEG colour stored as YCbCr (libtiff converting)
  int orientation = 1;
  Sample sample;
};

// A TIFF of the pages, in the order given. Tiles of sides other than
// sixteens (which libtiff does not write) are written here, uncompressed.
QByteArray tiffOf(const std::vector<Page>& pages);

// A sample pattern of every depth: stripes and a gradient, so that a
// misplaced tile row shows.
unsigned pattern(int x, int y, int s, int bits);

// A colour JPEG of w x h, 4:2:0, written progressively by libjpeg in `scans`
// scans (3 to 128): the DC of all components, the luminance's AC, then each
// chroma's AC in narrow bands. A valid progression whose scans pass over
// the picture's blocks few times (a chroma band a sixth of a pass), so that
// nothing but its number of scans can refuse it.
QByteArray colourJpegOfScans(int scans, int w, int h);

}  // namespace testtiff
