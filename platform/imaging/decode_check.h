#pragma once
// Private to the imaging library (and its tests): the header check of a
// page held in memory, without decoding it: its answer, as loadMemory's
// would be before any decoding, and the bytes it counts the decode to hold
// at its peak.

#include <QByteArray>

namespace imaging {

int checkDecode(const QByteArray& bytes, int page, long long& peakBytes);

}  // namespace imaging
