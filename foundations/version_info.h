#pragma once
// Version blocks of our libraries and the resource library's version check.
// A library's version block is read through its exported VerQueryValue (see
// resourcelib/trov5wui.h); the library is loaded and freed for the read.

#include <QString>
#include <cstdint>

namespace Resource {

struct VersionInfo {
  QString text;              // FileVersion without blanks, e.g. "5,0,0,4"
  std::int16_t field[4] = {0, 0, 0, 0};
  QString language;          // e.g. "English (United States)"
};

// Reads `file`'s version block into `info`. On failure logs "Could not get
// language version info." and leaves `info` as it was. On success writes the
// translation block name ("040904B0") to the setting Language.
void ReadVersionInfo(const QString& file, VersionInfo& info);

// 2: the file is older than required, 1: newer, 3: equal.
std::int16_t CompareVersion(std::int16_t a1, std::int16_t a2, std::int16_t a3, std::int16_t a4,
                            std::int16_t b1, std::int16_t b2, std::int16_t b3, std::int16_t b4);

// True when `file` is at least r1.r2.x.r4 (the third field is not looked at).
// A file without a readable version is reported as missing and accepted; an
// older one is reported as a version mismatch and refused.
bool CheckFileVersion(const QString& file, std::int16_t r1, std::int16_t r2, std::int16_t r4);

// The rule of CheckFileVersion on fields already read: the first, second and
// fourth fields against r1, r2 and r4, the first that differs deciding.
bool VersionAcceptable(const std::int16_t field[4], std::int16_t r1, std::int16_t r2,
                       std::int16_t r4);

// The resource library must be at least 4.4.x.1.
bool CheckResourceLibraryVersion();

// Splits a version text into its four fields: digits build a field, any other
// character moves to the next one. "5,0,0,4" -> 5 0 0 4; "3.1" -> 3 1 0 0.
void VersionFields(const QString& text, std::int16_t field[4]);

// The name of a Windows language id, e.g. 0x0409 -> "English (United States)";
// empty when unknown.
QString LanguageName(int languageId);

}  // namespace Resource
