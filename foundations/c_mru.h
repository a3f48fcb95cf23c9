#pragma once
// The four main databases opened most recently, newest first, kept under the
// settings subkey "MRU" as File1 (newest) to File4, and the shortened display
// form of a path for menus and labels. Each object reads the settings when it
// is made; the settings are the state the objects share. User-interface
// thread only.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>

class CMRU {
 public:
  static constexpr int kMaxItems = 4;
  static constexpr int kMenuLength = 40;

  // Reads File1, File2, ... up to the first missing or empty value.
  CMRU();

  std::int16_t ItemCount() const { return static_cast<std::int16_t>(items_.size()); }
  // The entry at `position` (1 = newest), shortened to 40 characters with
  // `abbreviate`; an empty variant outside 1 to ItemCount.
  QVariant GetItem(int position, bool abbreviate) const;
  // Puts `fileName` at position 1, moving an entry that names the same file
  // to the top (stored with the spelling passed). Writes the changed
  // positions bottom up, File1 last. An empty name is ignored.
  void AddItem(const QString& fileName);
  // The display form of `fullName` in at most `maxLength` characters where
  // the folders allow it: root, "/.../", the innermost folders that fit and
  // the file name.
  static QString AbbreviateName(const QString& fullName, int maxLength);

  // Two paths name the same file: their canonical paths when both exist,
  // else their cleaned absolute paths. Letter case counts, as it does for
  // the file system.
  static bool SameFile(const QString& a, const QString& b);

 private:
  QStringList items_;
};
