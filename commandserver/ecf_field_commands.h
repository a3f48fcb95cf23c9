#pragma once
// Reading and writing one descriptive column of a Folders row by id, for
// documents and folders alike: the SET and GET commands of names, words,
// postal codes, notes, dates and the recognised text.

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

// Writes text into the column of row id, cut in place to maxLength
// characters first when one is given. 13 without a database, 14 without
// the row, 31 (logged in blue) when the database fails: the row stays.
EcfResult SetField(FieldColumn column, std::int32_t id, QString& text,
                   std::optional<int> maxLength = std::nullopt);
// The column's text ("" for Null): 0, 13, 14 or 31 as SetField.
EcfResult GetField(FieldColumn column, QString& text, std::int32_t id);

// After a new name: the row's item in the document list shows it, else
// its folder node.
void ShowNewName(std::int32_t id, const QString& name);
// After a new date: the row's item in the document list shows it.
void ShowNewDate(std::int32_t id, const QString& date);

}  // namespace ECF
