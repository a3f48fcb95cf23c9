#pragma once
// Writing one descriptive column of a Folders row by id: the SET commands of
// names, words, postal codes, notes and dates (main program only).

#include <QString>
#include <cstdint>
#include <optional>

#include "commandserver/ecf_field_commands.h"

namespace ECF {

// Writes text into the column of row id, cut in place to maxLength
// characters first when one is given. 13 without a database, 14 without
// the row, 31 (logged in blue) when the database fails: the row stays.
EcfResult SetField(FieldColumn column, std::int32_t id, QString& text,
                   std::optional<int> maxLength = std::nullopt);

// After a new name: the row's item in the document list shows it, else
// its folder node.
void ShowNewName(std::int32_t id, const QString& name);
// After a new date: the row's item in the document list shows it.
void ShowNewDate(std::int32_t id, const QString& date);

}  // namespace ECF
