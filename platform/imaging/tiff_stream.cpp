/*
 * Connects libtiff's client callbacks to a ByteSource. The TiffStream passed as the handle carries
 * the read position, which seekTo sets and readBytes advances, so two open TIFFs must not share
 * one. Writing and mapping are turned down, and messages are swallowed.
 */
#include "platform/imaging/tiff_stream.h"

#include <algorithm>
#include <cstdarg>

#include "platform/imaging/image_buffer.h"

namespace imaging {
namespace {

// Clips the request to what is left, so a read at or past the end gives 0; a failed read gives -1
// and leaves the position alone.
tmsize_t readBytes(thandle_t handle, void* buffer, tmsize_t n) {
  auto* s = static_cast<TiffStream*>(handle);
  const std::int64_t left = s->source->size() - s->position;
  const std::int64_t count = std::min<std::int64_t>(n, std::max<std::int64_t>(left, 0));
  if (count > 0 && !s->source->read(s->position, buffer, count)) return -1;
  s->position += count;
  return tmsize_t(count);
}

tmsize_t writeBytes(thandle_t, void*, tmsize_t) { return -1; }

// A position past the end is accepted, and the next read there returns 0 bytes; one before the
// start is refused.
toff_t seekTo(thandle_t handle, toff_t offset, int whence) {
  auto* s = static_cast<TiffStream*>(handle);
  std::int64_t base = 0;
  if (whence == SEEK_CUR) base = s->position;
  if (whence == SEEK_END) base = s->source->size();
  const std::int64_t to = base + std::int64_t(offset);
  if (to < 0) return toff_t(-1);
  s->position = to;
  return toff_t(to);
}

// The source belongs to the caller, so there is nothing to release.
int closeStream(thandle_t) { return 0; }
toff_t streamSize(thandle_t handle) {
  return toff_t(static_cast<TiffStream*>(handle)->source->size());
}
int noMapping(thandle_t, void**, toff_t*) { return 0; }
void noUnmapping(thandle_t, void*, toff_t) {}

// Returning 1 marks the message as handled, which stops libtiff from calling its global handlers
// too.
int quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct OptionsFreer {
  void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

}  // namespace

void quietTiffMessages(TIFFOpenOptions* options) {
  TIFFOpenOptionsSetErrorHandlerExtR(options, quiet, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options, quiet, nullptr);
}

TiffPtr openTiffStream(TiffStream& stream) {
  std::unique_ptr<TIFFOpenOptions, OptionsFreer> options(TIFFOpenOptionsAlloc());
  if (!options) return nullptr;
  quietTiffMessages(options.get());
  TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), tmsize_t(kMaxDecodeBytes));
  // The handle keeps the address of the stream, so stream and source must outlive the returned
  // pointer.
  return TiffPtr(TIFFClientOpenExt("page", "rm", &stream, readBytes, writeBytes, seekTo,
                                   closeStream, streamSize, noMapping, noUnmapping,
                                   options.get()));
}

}  // namespace imaging
