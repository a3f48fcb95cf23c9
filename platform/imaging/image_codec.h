#pragma once
// Image files and byte arrays: reading the formats the control lists (TIFF
// single and multipage with CCITT G3/G4 fax pages and 16-bit grey pages,
// JPEG, PNG, BMP, GIF, PNM, WebP) and, through readers of ours, Targa, PCX,
// IFF-ILBM and a Photoshop file's flattened image (extra_formats.h); any
// other format answers kImgErrFileFormat unread. Writing by the control's
// format codes. Every function answers 0 or an error number of
// imaging_errors.h and leaves its output untouched on failure. Safe on any
// thread for distinct buffers.

#include <QByteArray>
#include <QSize>
#include <QString>
#include <cstdint>

#include "platform/imaging/image_buffer.h"

namespace imaging {

// Format codes. The store picks 26, 84 or 5 by the image's depth; file export
// uses 10, 29 and 87. Every code works for memory and for files.
enum ImgFormat : int {
  kFormatJpegStore = 5,     // JPEG, 8-bit grey or 24-bit colour
  kFormatJpegFile = 10,     // JPEG, 8-bit grey or 24-bit colour
  kFormatTiffG4Store = 26,  // TIFF, CCITT G4, 1 bit
  kFormatTiffG4File = 29,   // TIFF, CCITT G4, 1 bit
  kFormatPngStore = 84,     // PNG, lossless at 1, 4, 8 and 24 bits
  kFormatTiffFile = 87,     // TIFF, lossless at any depth: G4 for 1 bit, else LZW
};

// The longest side a JPEG can have (the codec's own bound). The store keeps
// grey and colour pages as JPEG, black-and-white ones as G4 and 4-bit ones
// as PNG, which take any side the control holds (kMaxImageSide).
inline constexpr int kMaxJpegSide = 65'500;
// The longest side of a page the store can keep at this depth (1, 4, 8 or
// 24 bits).
int storedSideLimit(int bitsPerPixel);

// Quality argument of the saves: the presets -1 (best) to -9 (smallest) pick
// a JPEG quality of 95, 90, then 80 down to 20 in steps of 10; 0 is -2, the
// store's choice. A positive factor 1 to 255 is a compression factor, lower
// is better (2 gives JPEG quality 95). Lossless formats ignore it. Colour is
// kept at full resolution (no chroma subsampling). The store re-encodes a
// page after each edit: at quality 90 without subsampling a colour A4 page
// keeps 38 dB after four quarter turns (80 with 4:2:0 kept 31).
int jpegQualityFor(int quality);

struct FileInfo {
  int pageCount = 0;
  int width = 0;  // of the page asked for
  int height = 0;
  int bitsPerPixel = 0;  // 1, 4, 8 or 24 as the page would load
  int xResolution = 0;   // dots per inch, 0 unknown
  // Set by loadFile alone: a JPEG whose Exif orientation asks for a turn
  // was loaded as stored, for want of the memory to turn it.
  bool keptUnturned = false;
};

// Page numbers count from 1; 0 means the first page as well. A page past the
// file's last answers kImgErrPageNotFound (kImgErrPrematureEof when the file
// was cut before it). Sizes are those the page decodes to (a GIF's first
// frame, not its logical screen). Before anything is decoded, from the
// header: more pixels or decoding stages than the limits take answer
// kImgErrNoMemory, a side longer than the control holds kImgErrInvRange
// (also a JPEG's past kMaxJpegSide, and a file's page longer than the store
// keeps at its depth, storedSideLimit: a file's page is read to be stored),
// data that cannot fill the announced size, where the format tells,
// kImgErrPrematureEof. A decode whose pixels cannot be allocated answers
// kImgErrNoMemory as well; data the decoder rejects kImgErrCompressedData.
int readFileInfo(const QString& path, int page, FileInfo& info);
// Checks and decodes through one open file; info, when given, receives what
// readFileInfo would. jpeg, when given, receives the file's bytes when the
// page is a JPEG decoded from exactly those bytes (loadMemory gives the same
// image from them), else it is left empty. A JPEG whose Exif orientation is
// not 1 loads turned upright, as a TIFF page with an orientation does, and
// leaves jpeg empty; the loads from memory (stored pages) never turn one.
// A colour picture turns within its own pixels, a grey one through a copy;
// when the memory for the turn cannot be had, the picture loads as stored
// and info->keptUnturned says so.
int loadFile(const QString& path, int page, ImageBuffer& out, FileInfo* info = nullptr,
             QByteArray* jpeg = nullptr);

// One page (counted as for files) of an image file held in memory.
int loadMemory(const QByteArray& bytes, int page, ImageBuffer& out);
// The same for a page about to be shown fitted into a box of `fit` pixels
// (a zero height: fitted to the width): a JPEG page is decoded at the
// largest reduction (2, 4 or 8) whose picture still covers its fitted size;
// its full pixels are decoded when first read (an edit, recognition, a
// save, a view larger than the reduced picture). Size, depth and resolution
// are the full page's from the start. An empty fit decodes in full.
int loadMemory(const QByteArray& bytes, int page, ImageBuffer& out, QSize fit);
// The reduction loadMemory with a fit box uses for a page of width x height:
// 1, 2, 4 or 8.
int reductionToFit(int width, int height, QSize fit);

// Encodes the image by format code at the given depth (0: the image's own;
// 1, 4, 8 or 24, converting when it differs). G4 codes need 1 bit; JPEG
// writes 1- and 4-bit images as 8-bit grey, and refuses a side past
// kMaxJpegSide with kImgErrInvRange before anything is converted.
int saveMemory(const ImageBuffer& image, int format, int bits, int quality, QByteArray& out);

// Writes a new file (encoded as saveMemory encodes; replacing an existing
// one only once the new one is complete), or with appendPage adds the image
// as the last page of a TIFF file, creating it when missing. A failed append
// leaves the file as it was.
int saveFile(const ImageBuffer& image, const QString& path, int format, int bits, int quality,
             bool appendPage);
// Where the next page of a TIFF being written goes: its size and the place
// of its last page's link, known from the last page written this way (so
// that no append reads the whole file's pages again).
struct TiffAppendState {
  bool known = false;
  bool bigEndian = false;
  std::int64_t size = 0;
  std::int64_t lastLinkAt = 0;
};
// The page of a stored one-page G4 TIFF (InspectStoredPage, stored_pages.h)
// written without decoding: its strips as they are, with the tags a save of
// the decoded page writes. With appendPage the page goes after those of the
// classic TIFF at path (`state`, when known, says where; a failed append
// leaves the file as it was); otherwise, or when the file is empty, path
// becomes a file of that page (emptied when it fails). `state` is known
// afterwards when the page went in; nothing else may write the file
// meanwhile.
int saveStoredG4Page(const QByteArray& stored, const QString& path, bool appendPage,
                     TiffAppendState& state);

}  // namespace imaging
