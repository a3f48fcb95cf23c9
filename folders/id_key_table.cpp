/*
 * Turns plainly written item keys into 64-bit numbers and keeps a table from such numbers to
 * pointers. Both PackedKey forms give 0 when there is no number, and the table marks an empty slot
 * with that same 0. Adding, finding and removing start at home() and step forward, wrapping round,
 * to the key or the first empty slot. These walks end because add and reserve keep half of the
 * slots or more empty. The masks and the hash shift need a power of two as capacity.
 */
#include "folders/id_key_table.h"

#include <algorithm>
#include <bit>

namespace folders {

namespace {

bool IsCapital(char16_t c) { return c >= u'A' && c <= u'Z'; }

// "PK" gives 0x504B in the upper half, so even number 0 leaves the whole key non-zero.
std::uint64_t Letters(char16_t first, char16_t second) {
  return (std::uint64_t(first) << 40) | (std::uint64_t(second) << 32);
}

}  // namespace

std::uint64_t PackedKey(QStringView key) {
  const qsizetype size = key.size();
  // Ten digits at most: 4294967295 is the largest number below 2^32.
  if (size < 3 || size > 12) return 0;
  const char16_t* c = key.utf16();
  if (!IsCapital(c[0]) || !IsCapital(c[1])) return 0;
  // "FK0" passes; "PK012" must not, or it would share the number of "PK12".
  if (c[2] == u'0' && size > 3) return 0;
  std::uint64_t value = 0;
  for (qsizetype i = 2; i < size; ++i) {
    if (c[i] < u'0' || c[i] > u'9') return 0;
    value = value * 10 + std::uint64_t(c[i] - u'0');
  }
  if (value > 0xFFFFFFFFu) return 0;
  return Letters(c[0], c[1]) | value;
}

std::uint64_t PackedKey(QStringView prefix, std::int64_t id) {
  if (prefix.size() != 2 || id < 0 || id > 0xFFFFFFFFll) return 0;
  const char16_t* c = prefix.utf16();
  if (!IsCapital(c[0]) || !IsCapital(c[1])) return 0;
  return Letters(c[0], c[1]) | std::uint64_t(id);
}

std::size_t IdKeyTable::home(std::uint64_t key) const {
  // Fibonacci hashing: ids that follow one another spread over the table.
  const int bits = std::countr_zero(slots_.size());
  // The top bits pick the slot: 16 slots give 4 bits, a shift of 60 and a place from 0 to 15.
  // Needs a table with slots.
  return std::size_t((key * 0x9E3779B97F4A7C15ull) >> (64 - bits));
}

void IdKeyTable::grow(std::size_t capacity) {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(capacity, Slot{});
  const std::size_t mask = capacity - 1;
  for (const Slot& s : old) {
    if (s.key == 0) continue;
    // Keys in the old slots are distinct, so the first empty slot will do without comparing.
    std::size_t i = home(s.key);
    while (slots_[i].key != 0) i = (i + 1) & mask;
    slots_[i] = s;
  }
}

void IdKeyTable::reserve(std::size_t count) {
  // At most half full.
  std::size_t capacity = 16;
  while (capacity < 2 * count) capacity *= 2;
  if (capacity > slots_.size()) grow(capacity);
}

bool IdKeyTable::add(std::uint64_t key, void* value) {
  // Growing comes first: the ninth entry in 16 slots needs 18, so the table doubles to 32.
  if (2 * (size_ + 1) > slots_.size()) grow(slots_.empty() ? 16 : 2 * slots_.size());
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = home(key);
  while (slots_[i].key != 0) {
    if (slots_[i].key == key) return false;
    i = (i + 1) & mask;
  }
  slots_[i] = {key, value};
  ++size_;
  return true;
}

const IdKeyTable::Slot* IdKeyTable::slotOf(std::uint64_t key) const {
  // An empty table may have no slots at all, which home() cannot work with.
  if (size_ == 0) return nullptr;
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = home(key); slots_[i].key != 0; i = (i + 1) & mask)
    if (slots_[i].key == key) return &slots_[i];
  return nullptr;
}

void* IdKeyTable::find(std::uint64_t key) const {
  const Slot* s = slotOf(key);
  return s ? s->value : nullptr;
}

bool IdKeyTable::contains(std::uint64_t key) const { return slotOf(key) != nullptr; }

bool IdKeyTable::remove(std::uint64_t key) {
  if (size_ == 0) return false;
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = home(key);
  while (slots_[i].key != key) {
    if (slots_[i].key == 0) return false;
    i = (i + 1) & mask;
  }
  // Each entry after the gap that may not stay behind it moves into it.
  for (std::size_t j = (i + 1) & mask; slots_[j].key != 0; j = (j + 1) & mask) {
    const std::size_t k = home(slots_[j].key);
    // An entry at j stays if its home k lies after the gap i, counted round the end. With 16
    // slots, gap 14 and entry 1, home 15 stays; home 13 moves, as a search from 13 would stop at
    // the gap.
    const bool stays = i <= j ? (i < k && k <= j) : (i < k || k <= j);
    if (stays) continue;
    slots_[i] = slots_[j];
    i = j;
  }
  slots_[i] = Slot{};
  --size_;
  return true;
}

void IdKeyTable::clearKeepingRoom(std::size_t most) {
  if (slots_.size() > most) {
    clear();
    return;
  }
  std::fill(slots_.begin(), slots_.end(), Slot{});
  size_ = 0;
}

void IdKeyTable::clear() {
  slots_.clear();
  slots_.shrink_to_fit();
  size_ = 0;
}

}  // namespace folders
