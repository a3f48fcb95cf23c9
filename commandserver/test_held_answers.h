#pragma once
// For tests: what each command of the channel answers its client once
// another program's hold of the archive stopped it, as README.md tells
// clients, and whether it writes the archive. Written here once, apart from
// the program's command table, so that the tests hold the table and the
// program to it rather than to themselves.

#include <cstdint>

namespace ecftest {

struct Told {
  std::int16_t id;
  // The reply once the hold stopped it; nullptr for a command that works
  // without the archive: beside any hold it answers as usual.
  const char* held;
  bool writes;
};

inline constexpr const char* kAsUsual = nullptr;

inline constexpr Told kTold[] = {
    // The database group.
    {10, "<ERR>31", false},
    {11, "<ERR>31", true},
    {12, "<ERR>31", false},
    {13, "<ERR>31", true},
    {14, "<ERR>31", false},
    {15, kAsUsual, false},
    {16, "<ERR>31", false},
    {17, kAsUsual, false},
    {18, kAsUsual, false},
    {19, kAsUsual, false},
    {20, kAsUsual, false},
    {21, "<ERR>31", true},
    {22, kAsUsual, false},
    {23, "<ERR>31", false},
    {24, "<ERR>31", false},
    {25, "<ERR>31", true},
    {26, "<ERR>31", true},
    {27, "<ERR>31", true},
    {28, "<ERR>31", true},
    {29, "<ERR>31", true},
    {30, "<ERR>31", false},
    {31, "<ERR>31", false},
    {32, "<ERR>31", false},
    {33, "<ERR>31", false},
    {34, "<ERR>31", false},
    {35, kAsUsual, false},
    {36, kAsUsual, false},
    {38, kAsUsual, false},
    {39, kAsUsual, false},
    {40, kAsUsual, false},
    {41, "<ERR>31", true},
    {42, "<ERR>31", true},
    {43, "<NUM>-1", true},
    {44, kAsUsual, false},
    {45, "<ERR>31", false},
    {46, kAsUsual, false},
    {47, kAsUsual, false},
    {48, kAsUsual, false},
    {49, kAsUsual, false},
    {50, kAsUsual, false},
    {51, kAsUsual, false},
    {61, "<ERR>31", false},
    {62, "<ERR>3", false},  // writes in some forms only
    {63, "<ERR>3", false},
    {64, "<BOOL>0", true},
    {65, "<ERR>31", false},
    {67, kAsUsual, false},
    {69, kAsUsual, false},
    {72, "<ERR>31", true},
    {77, "<ERR>31", false},
    // The global group.
    {1, kAsUsual, false},
    {2, kAsUsual, false},
    {3, kAsUsual, false},
    {4, kAsUsual, false},
    {5, kAsUsual, false},
    {6, kAsUsual, false},
    {7, kAsUsual, false},
    {8, kAsUsual, false},  // a new archive beside the one held
    {9, "<ERR>3", false},
    {59, kAsUsual, false},
    {60, kAsUsual, false},
    {68, kAsUsual, false},
    {70, "<ERR>3", false},  // writes in some forms only
    {71, "<ERR>7", true},
    {75, kAsUsual, false},
    {76, "<ERR>3", false},
    {905, kAsUsual, false},
    {906, kAsUsual, false},
};

// The row of `id`, or nullptr.
constexpr const Told* told(int id) {
  for (const Told& t : kTold)
    if (t.id == id) return &t;
  return nullptr;
}

}  // namespace ecftest
