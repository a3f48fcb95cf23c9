#pragma once
// An IStream over bytes held in memory: hosts hand a control its saved
// properties through one, and read back what it saved. Reads past the end
// give fewer bytes, never an error; writes grow the stream.

#include <QByteArray>

#include "platform/com/com_abi.h"

namespace com {

// A new stream holding a copy of `bytes`, positioned at its start, with one
// reference for the caller. Null only when memory ran out.
IStream* CreateMemoryStream(const QByteArray& bytes = QByteArray());

// The whole content of a stream made by CreateMemoryStream.
QByteArray MemoryStreamBytes(IStream* stream);

}  // namespace com
