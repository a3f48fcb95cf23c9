#pragma once
// The tables of an archive's database files, described once: the template
// generator makes the empty template files from this, and nothing else
// creates these tables.
//
// Main database: Folders, Databases, Words (Memos is added later, by the
// memo support of the conversion component). Sub database: Pictures.
// No field is required; a field without a value holds Null.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

#include "platform/dao/database.h"
#include "platform/dao/field_type.h"

namespace archive {

struct FieldSpec {
  QString name;
  dao::FieldType type;
  int size = 0;                  // Text only
  bool allowZeroLength = false;  // Text and Memo only
  QVariant defaultValue;         // Null: none
  bool autoNumber = false;
};

struct TableSpec {
  QString name;
  std::vector<FieldSpec> fields;  // in column order
  std::vector<dao::IndexDef> indexes;
};

const std::vector<TableSpec>& mainDatabaseTables();
const std::vector<TableSpec>& subDatabaseTables();

// Makes the tables in an empty database opened for writing.
void createTables(dao::Database& db, const std::vector<TableSpec>& tables);

}  // namespace archive
