#pragma once
// Field types by the engine's type codes, and how each is stored.

namespace dao {

enum class FieldType {
  Unknown = 0,      // a computed column of a query; values keep the type they have
  Boolean = 1,      // Yes/No: True is stored as -1, False as 0; never Null
  Integer = 3,      // 16-bit signed
  Long = 4,         // 32-bit signed; an autonumber field is a Long
  Double = 7,       // only ever reported, for columns made outside the layer
  Text = 10,        // up to its size (1..255) in characters
  LongBinary = 11,  // bytes, read and written whole or in chunks
  Memo = 12,        // text without a size
};

// Edit state of a recordset.
enum class EditMode { None = 0, InProgress = 1, Add = 2 };

}  // namespace dao
