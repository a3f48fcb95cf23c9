#pragma once
// Blocks of "global memory" as the text-recognition library takes a bitmap:
// GlobalAlloc answers the address of a block of `size` bytes, GlobalSize its
// size and GlobalFree frees it. The size is kept in a small head just before
// the address, so whoever reads a block can check that what its contents
// promise lies inside it. Header-only, so that the recognition library needs
// no link to this layer; both sides share the process's allocator.
//
// A handle must be 0 or come from GlobalAlloc: GlobalSize and GlobalFree
// answer 0 (and free nothing) for a block whose head is not ours, but they
// do read the head.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace imaging {

namespace global_memory_detail {
struct Head {
  std::uint64_t magic;
  std::uint64_t size;
};
inline constexpr std::uint64_t kMagic = 0x474C'4F42'5452'4F56ULL;
inline Head* headOf(std::intptr_t handle) {
  return reinterpret_cast<Head*>(handle - std::intptr_t(sizeof(Head)));
}
}  // namespace global_memory_detail

// 0 when the memory cannot be had. The bytes are set to 0.
inline std::intptr_t GlobalAlloc(std::size_t size) {
  using namespace global_memory_detail;
  if (size > (std::size_t(1) << 40)) return 0;
  void* raw = std::calloc(1, sizeof(Head) + size);
  if (raw == nullptr) return 0;
  auto* head = static_cast<Head*>(raw);
  head->magic = kMagic;
  head->size = size;
  return reinterpret_cast<std::intptr_t>(head + 1);
}

inline std::size_t GlobalSize(std::intptr_t handle) {
  using namespace global_memory_detail;
  if (handle == 0) return 0;
  const Head* head = headOf(handle);
  return head->magic == kMagic ? std::size_t(head->size) : 0;
}

// 0 once freed; the handle itself when it names no block of ours.
inline std::intptr_t GlobalFree(std::intptr_t handle) {
  using namespace global_memory_detail;
  if (handle == 0) return 0;
  Head* head = headOf(handle);
  if (head->magic != kMagic) return handle;
  head->magic = 0;
  std::free(head);
  return 0;
}

}  // namespace imaging
