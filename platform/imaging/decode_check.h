#pragma once
// Private to the imaging library (and its tests and benchmarks): the header check of a
// page, without decoding it: its answer, as loadMemory's (or, asFile, as
// loadFile's for a file of these bytes) would be before any decoding, and
// the bytes it counts the decode to hold at its peak; and, when it passes,
// the size the page loads as.

#include <QByteArray>
#include <QSize>

namespace imaging {

int checkDecode(const QByteArray& bytes, int page, bool asFile, long long& peakBytes,
                QSize* loadedSize = nullptr);

}  // namespace imaging
