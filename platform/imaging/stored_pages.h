#pragma once
// The bytes a page was stored with, when they already are the file an
// export writes: the export then copies them instead of decoding and
// encoding the page again (which costs time and, for a JPEG, quality).

#include <QByteArray>

namespace imaging {

enum class StoredPageKind {
  Other,   // decode and encode as usual
  Jpeg,    // a JPEG file as it is
  G4Tiff,  // a TIFF of one G4 page, whose strips can go into another TIFF as they are
};

struct StoredPageInfo {
  StoredPageKind kind = StoredPageKind::Other;
  int bits = 0;  // the depth the page loads as: 8 or 24 for a JPEG, 1 for G4
};

// Only what a save of the decoded page would write the same way: a whole
// baseline or progressive JPEG of 8-bit grey or 24-bit colour with its
// resolution in dots per inch (JFIF), without Exif or Adobe colour data; a
// TIFF of exactly one page, G4, 1 bit, white as 0, top-left, first bit the
// highest, in strips, with a resolution in whole dots per inch.
StoredPageInfo InspectStoredPage(const QByteArray& bytes);

}  // namespace imaging
