/*
 * Implements a COM stream over a QByteArray with a hand-filled function table instead of C++
 * virtual functions. Callers hold a pointer to the `face` member; the functions in kTable turn it
 * back into the whole object with self(). Read, write and seek share one position, which may lie
 * past the end of the bytes. The object starts with one reference and deletes itself when the last
 * one is released.
 */
#include "platform/com/memory_stream.h"

#include <atomic>
#include <cstring>
#include <new>

#include "platform/com/guid.h"

namespace com {
namespace {

// Positions and sizes stay below this bound, so a seek cannot make a write
// ask for an absurd amount of memory.
constexpr std::int64_t kMaxSize = std::int64_t(1) << 30;

// `face` must stay the first member: self() casts the interface pointer straight to the object,
// which holds only while both share one address.
struct MemoryStream {
  IStream face{nullptr};
  std::atomic<ULONG> refs{1};
  QByteArray bytes;
  std::int64_t position = 0;
};

MemoryStream* self(IStream* s) { return reinterpret_cast<MemoryStream*>(s); }

HRESULT query(IStream* s, const IID* riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!riid) return E_POINTER;
  if (!(*riid == IID_IUnknown || *riid == IID_IStream || *riid == IID_ISequentialStream))
    return E_NOINTERFACE;
  ++self(s)->refs;
  *object = s;
  return S_OK;
}

HRESULT read(IStream* s, void* buffer, ULONG size, ULONG* done) {
  if (done) *done = 0;
  if (!buffer && size) return E_POINTER;
  MemoryStream* m = self(s);
  // A seek or a shrinking resize can leave the position past the end; the clamp makes that a read
  // of nothing. With 6 bytes, position 4 and size 8, two bytes are copied and the result is
  // S_FALSE.
  const std::int64_t left = std::max<std::int64_t>(0, m->bytes.size() - m->position);
  const ULONG n = static_cast<ULONG>(std::min<std::int64_t>(left, size));
  if (n) std::memcpy(buffer, m->bytes.constData() + m->position, n);
  m->position += n;
  if (done) *done = n;
  return n == size ? S_OK : S_FALSE;
}

HRESULT write(IStream* s, const void* buffer, ULONG size, ULONG* done) {
  if (done) *done = 0;
  if (!buffer && size) return E_POINTER;
  MemoryStream* m = self(s);
  // Added in 64 bits, so a size near the ULONG limit cannot wrap round and slip under the bound.
  const std::int64_t end = m->position + size;
  if (end > kMaxSize) return E_OUTOFMEMORY;
  try {
    // Fills a gap left by a seek with zeros: 3 bytes written at position 10 of a 6-byte stream
    // give 13 bytes, with 6 to 9 zero.
    if (end > m->bytes.size()) m->bytes.resize(static_cast<qsizetype>(end), '\0');
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  if (size) std::memcpy(m->bytes.data() + m->position, buffer, size);
  m->position = end;
  if (done) *done = size;
  return S_OK;
}

HRESULT seek(IStream* s, std::int64_t move, DWORD origin, std::uint64_t* position) {
  MemoryStream* m = self(s);
  std::int64_t base = 0;
  switch (origin) {
    case 0:
      base = 0;
      break;
    case 1:
      base = m->position;
      break;
    case 2:
      base = m->bytes.size();
      break;
    default:
      return STG_E_INVALIDFUNCTION;
  }
  // Bounding the move first keeps the addition below from overflowing on extreme values.
  if (move > kMaxSize || move < -kMaxSize) return STG_E_INVALIDFUNCTION;
  const std::int64_t target = base + move;
  if (target < 0 || target > kMaxSize) return STG_E_INVALIDFUNCTION;
  m->position = target;
  if (position) *position = static_cast<std::uint64_t>(target);
  return S_OK;
}

const IStreamVtbl kTable = {
    query,
    [](IStream* s) -> ULONG { return ++self(s)->refs; },
    [](IStream* s) -> ULONG {
      // Decide on the value the decrement returned; once the count has dropped, another thread may
      // release the last reference and delete the object.
      const ULONG left = --self(s)->refs;
      if (left == 0) delete self(s);
      return left;
    },
    read,
    write,
    seek,
    [](IStream* s, std::uint64_t size) -> HRESULT {
      if (size > std::uint64_t(kMaxSize)) return E_OUTOFMEMORY;
      try {
        // The position is left alone, even when the new size is below it.
        self(s)->bytes.resize(static_cast<qsizetype>(size), '\0');
      } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
      }
      return S_OK;
    },
    [](IStream*, IStream*, std::uint64_t, std::uint64_t*, std::uint64_t*) { return E_NOTIMPL; },
    [](IStream*, DWORD) { return S_OK; },
    [](IStream*) { return S_OK; },
    [](IStream*, std::uint64_t, std::uint64_t, DWORD) { return STG_E_INVALIDFUNCTION; },
    [](IStream*, std::uint64_t, std::uint64_t, DWORD) { return STG_E_INVALIDFUNCTION; },
    [](IStream*, void*, DWORD) { return E_NOTIMPL; },
    [](IStream*, IStream** copy) -> HRESULT {
      if (copy) *copy = nullptr;
      return E_NOTIMPL;
    },
};

}  // namespace

IStream* CreateMemoryStream(const QByteArray& bytes) {
  auto* m = new (std::nothrow) MemoryStream;
  if (!m) return nullptr;
  m->face.lpVtbl = &kTable;
  m->bytes = bytes;
  return &m->face;
}

QByteArray MemoryStreamBytes(IStream* stream) {
  return stream ? self(stream)->bytes : QByteArray();
}

}  // namespace com
