#pragma once
// Reading one descriptive column of a Folders row by id, for documents and
// folders alike: the GET commands of names, words, postal codes, notes,
// dates and the recognised text. The SET commands are in ecf_field_writes.

#include <QString>
#include <cstdint>
#include <optional>

#include "commandserver/ecf_results.h"

namespace ECF {

// The columns a client may reach; never a name a client sent.
enum class FieldColumn { Name, Word1, Word2, Word3, Word4, Word5, Postal, Notes, Date, Content };

QString ColumnName(FieldColumn column);
// WORD1 to WORD5 for n 1 to 5; nullopt otherwise.
std::optional<FieldColumn> WordColumn(int n);

// The column's text ("" for Null). 13 without a database, 14 without the
// row, 31 (logged in blue) when the database fails.
EcfResult GetField(FieldColumn column, QString& text, std::int32_t id);

}  // namespace ECF
