#pragma once
// Table and field definitions of a database: see Database::tableDef.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

#include "platform/dao/field_type.h"

namespace dao {

namespace detail {
class Connection;
}

struct IndexDef {
  QString name;
  QStringList fields;
  bool unique = false;
  // The primary key: the table's autonumber field, which is its key.
  bool primary = false;
};

// A field's definition. Made by TableDef::createField it is a description
// to append; read from a table it stands for that table's field, and its
// setters change the table at once.
class FieldDef {
 public:
  FieldDef() = default;
  FieldDef(const QString& name, FieldType type, int size = 0);

  QString name() const { return name_; }
  FieldType type() const { return type_; }
  int size() const { return size_; }  // Text: 1..255 (255 when none is given)
  bool allowZeroLength() const { return allowZeroLength_; }  // Text and Memo; default false
  QVariant defaultValue() const { return default_; }         // Null: no default
  bool autoIncrement() const { return autoIncrement_; }
  bool isAppended() const { return conn_ != nullptr; }

  // On a table's field: size only for Text, and never below what a row
  // holds (3163); a new default applies to rows added from then on;
  // autoIncrement cannot change (3219). 3027 on a read-only database.
  void setSize(int size);
  void setAllowZeroLength(bool allow);
  void setDefaultValue(const QVariant& value);
  void setAutoIncrement(bool on);

 private:
  friend class TableDef;
  QString name_;
  FieldType type_ = FieldType::Text;
  int size_ = 0;
  bool allowZeroLength_ = false;
  QVariant default_;
  bool autoIncrement_ = false;
  std::shared_ptr<detail::Connection> conn_;
  QString table_;
};

class TableDef {
 public:
  TableDef() = default;

  QString name() const { return name_; }
  bool isAppended() const { return appended_; }

  std::vector<FieldDef> fields() const;
  FieldDef field(const QString& name) const;  // any case; 3265 when missing
  bool hasField(const QString& name) const;
  std::vector<IndexDef> indexes() const;

  // A new field description (not yet part of the table).
  FieldDef createField(const QString& name, FieldType type, int size = 0) const;
  // On an existing table the field is added at once: existing rows read its
  // default (Null without one). 3191 when the name is taken.
  void appendField(const FieldDef& field);
  // 3280 for the autonumber key or a field of an index.
  void deleteField(const QString& name);
  // 3284 when the name is taken, 3265 for a missing field.
  void appendIndex(const IndexDef& index);

 private:
  friend class Database;
  TableDef(std::shared_ptr<detail::Connection> conn, QString name, bool appended);
  void ensureUsable() const;
  void create();  // makes the table of a new definition (Database::appendTableDef)

  std::shared_ptr<detail::Connection> conn_;
  QString name_;
  bool appended_ = false;
  std::vector<FieldDef> newFields_;
  std::vector<IndexDef> newIndexes_;
};

}  // namespace dao
