#pragma once
// The number behind an item key and a table keyed by it. Nearly every key of
// a list or tree is two capital letters and a row id written plainly
// ("PK1234"); such a key packs into one 64-bit number, which hashes and
// compares far cheaper than its text. Any other key (a page hit, a leading
// zero or blank, lower case) has no number and is kept by its text.

#include <QStringView>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace folders {

// Two letters 'A'-'Z' then a decimal number below 2^32 without a leading
// zero ("FK0" has one digit): the letters in the upper half, the number in
// the lower; 0 for any other key (no key packs to 0). Each number stands for
// exactly one text.
std::uint64_t PackedKey(QStringView key);
// The packed key of prefix + id; 0 when prefix is no two capitals or id is
// negative or too large.
std::uint64_t PackedKey(QStringView prefix, std::int64_t id);

// An open-addressing table from packed keys (never 0) to pointers, grown by
// doubling; removal shifts the following entries back, so no tombstones
// slow later look-ups.
class IdKeyTable {
 public:
  IdKeyTable() = default;
  IdKeyTable(const IdKeyTable&) = default;
  IdKeyTable& operator=(const IdKeyTable&) = default;
  // A table moved from is left empty.
  IdKeyTable(IdKeyTable&& other) noexcept
      : slots_(std::move(other.slots_)), size_(std::exchange(other.size_, 0)) {
    other.slots_.clear();
  }
  IdKeyTable& operator=(IdKeyTable&& other) noexcept {
    slots_ = std::move(other.slots_);
    other.slots_.clear();
    size_ = std::exchange(other.size_, 0);
    return *this;
  }

  // False, and nothing changes, when key is present already.
  bool add(std::uint64_t key, void* value);
  void* find(std::uint64_t key) const;
  bool contains(std::uint64_t key) const;
  bool remove(std::uint64_t key);
  void clear();
  // Empties the table but keeps its room, up to `most` slots, for the next
  // fill: a list refilled to its size again needs no growing, whose fresh
  // memory costs more than the rehashing itself.
  void clearKeepingRoom(std::size_t most);
  void reserve(std::size_t count);
  std::size_t size() const { return size_; }

 private:
  struct Slot {
    std::uint64_t key = 0;
    void* value = nullptr;
  };
  std::size_t home(std::uint64_t key) const;
  const Slot* slotOf(std::uint64_t key) const;
  void grow(std::size_t capacity);

  std::vector<Slot> slots_;
  std::size_t size_ = 0;
};

}  // namespace folders
