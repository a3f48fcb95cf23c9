#pragma once
// Raising or lowering the running number at the end of document names
// ("Scan 009" + 1 gives "Scan 010"), in Folders.Name and in the list.

#include <QString>
#include <cstdint>
#include <optional>

namespace dao {
class Database;
}

namespace folders {

// The number rule alone: name's trailing digits after a blank, read as a
// 16-bit number, moved by step, padded with "0" to their old width (a number
// that grows keeps its extra digit). Returns nullopt when the name does not
// change: no digits at the end, digits only, no blank before them, a number
// above 32767 before or after the step, or 0 with a negative step.
std::optional<QString> ShiftNumberInName(const QString& name, int step);

// The new name of the item keyed key showing text: the rule applied to the
// row's Folders.Name (not to the list text). Only picture documents and
// stored files take part; every other case gives text unchanged.
QString ShiftDocNumber(dao::Database& db, const QString& key, const QString& text, int step);

// The list as the run sees it; the list widget adapts itself to this. The
// count is asked again on every pass.
class NumberShiftList {
 public:
  virtual ~NumberShiftList() = default;
  virtual int count() const = 0;
  virtual int selectedCount() const = 0;
  virtual bool isSelected(int index) const = 0;  // 0-based
  virtual int currentSelected() const = 0;      // -1 when none
  virtual QString key(int index) const = 0;
  virtual QString text(int index) const = 0;
  virtual void setText(int index, const QString& text) = 0;
};

struct NumberShiftError {
  int number = 0;
  QString description;
  bool held = false;  // another program held the archive past the wait
};

// lvChangeAllDocNrs over the database: every selected item (or the one
// selected item) gets its new name written to its row and then to its text.
// An item whose row is gone keeps its text. An error ends the run with the
// red line "Error code n while updating name index" and is returned for the
// caller's warning box; items handled before it keep their new names.
std::optional<NumberShiftError> ChangeAllDocNumbers(dao::Database& db, NumberShiftList& list,
                                                    int step);

}  // namespace folders
