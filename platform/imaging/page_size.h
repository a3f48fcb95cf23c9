#pragma once
// The size a page held in memory loads as, read from its header alone: a
// stored page's size without the cost of decoding it.

#include <QByteArray>
#include <QSize>

namespace imaging {

// The width and height loadMemory gives the first page of `bytes` (turned as
// its decoder turns it), from the header check loadMemory makes before it
// decodes anything. 0 with the size, or the error that check answers (size
// untouched). Nothing is decoded: damage past the header is found only by
// the load. Safe on any thread.
int readPageSize(const QByteArray& bytes, QSize& size);

}  // namespace imaging
