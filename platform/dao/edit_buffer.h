#pragma once
// The values of a row being added or edited, not yet written: one slot per
// column of the recordset. Long binaries and memos given in chunks are kept
// as their pieces, so storing a big value piece by piece costs one pass over
// its bytes, not one per piece; the writer puts the pieces in place.

#include <QByteArray>
#include <QVariant>
#include <optional>
#include <vector>

namespace dao::detail {

class EditBuffer {
 public:
  void reset(std::size_t columns);

  bool has(int column) const;
  // The pending value (a gathered buffer as a QByteArray).
  QVariant value(int column) const;
  void set(int column, QVariant value);
  // Adds to the value set so far in this edit (none: the chunk starts it).
  // 3163 when the value would grow past limit bytes.
  void append(int column, const QByteArray& bytes, long long limit);
  long long gatheredSize(int column) const;
  // The pieces of a value given in chunks; nullptr for one set whole.
  const std::vector<QByteArray>* pieces(int column) const;

 private:
  struct Pieces {
    std::vector<QByteArray> parts;
    long long size = 0;
  };
  struct Slot {
    std::optional<QVariant> value;
    std::optional<Pieces> gathered;
  };
  std::vector<Slot> slots_;
};

}  // namespace dao::detail
