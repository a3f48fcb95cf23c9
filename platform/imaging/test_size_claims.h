#pragma once
// Small files of the formats the control reads, each claiming in its header
// a grey or colour page with a side longer than the store keeps such a page
// (kMaxJpegSide): 100,000 x 1,500 where the format's size fields reach that
// far, else the longest side they can say. A few bytes each; their data
// could never fill the size.

#include <QByteArray>
#include <QSize>
#include <vector>

namespace testclaims {

struct Claim {
  const char* name;
  QByteArray bytes;
  int page;   // the page that claims the size (counted from 1)
  bool jpeg;  // a JPEG: no decoder here reads it, from a file or stored
};

std::vector<Claim> longSidedPages();

// Files whose header a size check once read apart from the decoder, or
// whose decoding costs more than their pixels: a number running past the
// digits the check read, a JPEG repeating a scan at will, decoders holding
// more than four bytes a pixel. Each with the answer it has from a file and
// from memory.
struct HostileClaim {
  const char* name;
  QByteArray bytes;
  int fromFile;
  int fromMemory;
  QSize loads = {};  // the picture's size, where it loads from memory
  // Its header costs more than its picture (the imaging benchmark reads
  // these against Leptonica).
  bool costlyHeader = false;
};
std::vector<HostileClaim> hostileClaims();

// A PNG chunk of that kind and data, with its check sum.
QByteArray pngChunk(const char* kind, const QByteArray& data);

// A JPEG of a flat mid tone: grey (depth 8) or colour (32, its chroma
// not subsampled) of w x h, progressive or not.
QByteArray flatJpeg(int depth, int w, int h, bool progressive);

// A grey progressive JPEG of w x h whose last scan (a refinement of every
// block) follows `repeats` more times.
QByteArray progressiveRepeatingItsLastScan(int w, int h, int repeats);

// A Photoshop file of one raw 8-bit RGB page of w x h: its header only.
QByteArray photoshopClaiming(quint32 w, quint32 h);

// A little-endian TIFF of uncompressed 8-bit pages, each a strip of
// `stripBytes` bytes of mid grey (or colour with three samples).
struct TiffPage {
  quint32 width;
  quint32 height;
  quint32 samples;
  quint32 stripBytes;
};
QByteArray tiffOf(const std::vector<TiffPage>& pages);

// A little-endian TIFF of one w x h page whose one strip is `jpeg`
// (compression 7, or 6 for the old-style JPEG compression): grey, or with
// three samples colour as YCbCr sampled as the JPEG's own frame is. With
// `underTileTags` its strip table is given under the tags of a tile table
// (324 and 325), without a tile side.
QByteArray tiffOfJpegStrip(const QByteArray& jpeg, quint32 w, quint32 h, int samples,
                           unsigned compression = 7, bool underTileTags = false);

// The same in one tile of tileW x tileH (322 to 325).
QByteArray tiffOfJpegTile(const QByteArray& jpeg, quint32 w, quint32 h, int samples, quint32 tileW,
                          quint32 tileH);

// A little-endian TIFF whose first directory's field `tag` is changed: its
// value, where it is one held in the entry, and its count where `count` is
// given. Unchanged when the directory has no such field.
QByteArray withTiffField(QByteArray tiff, quint16 tag, quint32 value, qint64 count = -1);

// A JPEG's frame header made to say w x h.
QByteArray withFrameSize(QByteArray jpeg, quint16 w, quint16 h);

}  // namespace testclaims
