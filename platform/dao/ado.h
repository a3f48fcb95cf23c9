#pragma once
// The maintenance tool's data access: the few connection and recordset
// operations it uses, in their ADO shape, over the same database layer as
// everything else (database.h), so every rule of that layer holds here too:
// SQLite's SQL with values bound as parameters, text compared blind to case
// in Dutch order, LIKE with the layer's wildcards ("LIKE 'MP*'"); an
// expression that must match exactly these capitals compares bytes
// ("substr(x, 1, 2) = 'MP'"). Errors are the layer's DaoError, with Jet's
// positive numbers, and are also kept in the connection's error list.
//
// One thread, the caller's, uses a connection and its recordsets.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <map>
#include <memory>
#include <vector>

#include "platform/dao/database.h"

namespace ado {

// One error of a connection's list.
struct Error {
  int number = 0;
  QString description;
};

enum class ObjectState { Closed = 0, Open = 1 };

// Connection strings: "key=value;key=value". A value holding ";", a quote or
// blanks at either end is quoted: in double quotes, or in single quotes when
// it holds a double quote; a quote of the enclosing kind inside is doubled.
QString quoteValue(const QString& value);
// The keys in lower case with their values unquoted; a later key wins.
std::map<QString, QString> parseConnectionString(const QString& text);

// ADO's connect modes: Unknown writes where the file allows it, Read opens
// read-only whatever the file allows.
enum class ConnectMode { Unknown = 0, Read = 1 };

class Connection {
 public:
  QString ConnectionString;
  ConnectMode Mode = ConnectMode::Unknown;

  // Opens the file of "Data Source" with the password of "Jet OLEDB:Database
  // Password". A file the layer may not write (no permission, a read-only
  // medium) opens read-only, as the engine would, and so does every file
  // with Mode Read; canWrite() tells. Clears
  // the error list first; a failure adds the error there and throws it.
  void open();
  void close();
  ObjectState state() const;
  // A value of the connection string by its key, any case ("Data Source"
  // gives the path as given); empty for a key the string lacks and for any
  // key naming a password, which is never handed out.
  QString property(const QString& name) const;
  const std::vector<Error>& errors() const { return errors_; }
  void clearErrors() { errors_.clear(); }

  // Runs INSERT, UPDATE or DELETE; the rows affected. Errors as for open.
  long long execute(const QString& sql, const QVariantList& params = {});

  // True when changes can be written through this connection: open, and
  // not opened read-only.
  bool canWrite() const;
  // The user tables, the layer's own left out.
  QStringList userTables() const;

  dao::Database& database() { return db_; }
  void noteError(const dao::DaoError& e);

 private:
  dao::Database db_;
  std::vector<Error> errors_;
};

using ConnectionPtr = std::shared_ptr<Connection>;

enum class CursorType { Static, Dynamic };
enum class LockType { ReadOnly, Optimistic };

// Rows of a query. Static read-only recordsets refuse changes (3027);
// dynamic optimistic ones change the rows of a one-table query.
class Recordset {
 public:
  // Errors go to the connection's list and are thrown.
  void open(const QString& sql, const ConnectionPtr& connection, CursorType cursor, LockType lock,
            const QVariantList& params = {});
  ObjectState state() const;
  void close();

  bool eof() const;
  bool bof() const;
  void moveFirst();
  void moveNext();
  // The last row (nothing to do without rows).
  void moveLast();
  long long recordCount() const;
  // Opens the query again, on its first row.
  void requery();

  QVariant value(const QString& field) const;
  // Starts the edit of the current row when none is under way.
  void setValue(const QString& field, const QVariant& value);
  // Bytes of a binary value, characters of a text; 0 for Null.
  long long actualSize(const QString& field) const;
  void addNew();
  void update();
  void cancelUpdate();
  void deleteRecord();

 private:
  template <typename F>
  auto guarded(F&& body) const -> decltype(body());
  void ensureOpen() const;
  void ensureWritable() const;

  dao::Recordset rs_;
  std::weak_ptr<Connection> connection_;
  QString sql_;
  QVariantList params_;
  LockType lock_ = LockType::ReadOnly;
};

}  // namespace ado
