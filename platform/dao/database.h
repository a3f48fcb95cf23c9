#pragma once
// The database layer: database files opened by path, rows read and written
// through recordsets and SQL, table definitions, passwords, compaction and
// repair. It stands on SQLite; one database is one SQLite file with a
// rollback journal (never WAL), and an open never creates a missing file.
//
// SQL. There is no translation of another dialect: callers write SQLite's
// SQL to the effect they need, and bind every value that comes from a user,
// a file, a path or another program as a parameter (?1, ?2, ...), never
// pasted into the text. The layer gives the semantics callers rely on:
//   - text compares and sorts in Dutch order, blind to case (see
//     dutch_collation.h): "Name = ?1" finds "abc" for "ABC", ORDER BY Name
//     puts "é" beside "e". That holds where a bare Text or Memo column is
//     compared or sorted. An expression (ifnull(Name, ''), Name || 'x',
//     substr(Name, 1, 3), a parameter against a parameter) compares bytes
//     unless it names the order itself: add COLLATE dutch_ci to it, as in
//     "ifnull(Name, '') COLLATE dutch_ci = ?1" and
//     "ORDER BY ifnull(Name, '') COLLATE dutch_ci";
//   - x LIKE pattern takes * ? # and [...] (see jet_like.h), blind to case;
//     SQL's % and _ are plain characters there;
//   - a Boolean is True as -1 and False as 0: test it bare ("WHERE IsFolder",
//     "WHERE NOT IsFolder"); SQLite's TRUE is 1, so do not compare with it.
//     A bool bound as a parameter is bound as -1 or 0;
//   - "x = NULL" matches no row (use "x IS NULL"), so "WHERE ID = NULL"
//     gives an empty updatable recordset to add rows to;
//   - autonumbers are never handed out twice, not even after the rows with
//     the highest numbers were deleted;
//   - Text sizes and zero-length rules hold for every write (3163, 3315).
//   - Integer and Long values keep their ranges (3349) for every write.
// Where another dialect has LEN, MID, ISNULL(x), & and CHR, write length,
// substr, x IS NULL, || and char (|| gives Null when either side is Null,
// so wrap a side that may be Null in ifnull(x, '') and, to compare or sort
// the result, add COLLATE dutch_ci as above). Text goes in single quotes;
// "x" is always a name here.
// Only SELECT, INSERT, UPDATE and DELETE run as SQL (3129 otherwise): the
// schema changes through TableDef, transactions through beginTrans, nothing
// else is attached or configured. The layer's own tables (dao_*), SQLite's
// schema table (sqlite_schema, sqlite_master) and the pragma_* table
// functions stay out of sight (3078); load_extension is unknown (3085).
//
// Errors: every failure throws DaoError; dao_error.h lists the numbers.
//
// Threads: a Database, with its recordsets and definitions, is used by one
// thread at a time; different Database objects may be used on different
// threads. Copies of a Database share one open file; it closes when close()
// is called or the last copy goes, and its recordsets are invalid then (3420).

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <memory>

#include "platform/dao/dao_error.h"
#include "platform/dao/field_type.h"
#include "platform/dao/recordset.h"
#include "platform/dao/row_reader.h"
#include "platform/dao/table_def.h"

namespace dao {

namespace detail {
class Connection;
}

class Database {
 public:
  Database() = default;  // no database

  // Opens an existing database file. exclusive: nobody else may open it
  // while it is open, in this process or another; readOnly: no change is
  // made through it (3027). connect is ";PWD=<password>"; the password must
  // match the one kept in the file (3031) unless the file has none.
  // Errors: 3024 missing file (never created), 3044 bad path or a folder,
  // 3343 not a database or not one of this layer's, 3049 damaged, 3051 held
  // exclusively elsewhere, open anywhere when exclusive is asked, or not
  // writable (file or folder) when readOnly is not asked, 3218 when another
  // writer kept the file busy for seconds (a commit in progress is waited
  // out). Nothing is written to a file that fails to open.
  // A file a writer left in the middle of a transaction (a hot journal) is
  // rolled back first, also for a read-only open, when this process may
  // write the file and its folder; otherwise the open fails with 3051 and a
  // text saying the file needs recovery by a writer.
  static Database open(const QString& path, bool exclusive = false, bool readOnly = false,
                       const QString& connect = QString());

  // Creates a new, empty database file with the password of connect and
  // returns it open exclusively. 3204 when the file exists. Meant for the
  // writer of template files; everything else opens existing files.
  static Database create(const QString& path, const QString& connect = QString());

  bool isOpen() const;
  void close();
  QString name() const;  // the path
  bool isReadOnly() const;
  bool isExclusive() const;

  // Rows of a SELECT with its parameters bound in order. 3219 for INSERT,
  // UPDATE or DELETE, 3061 for a missing parameter or an unknown column,
  // 3078 for an unknown table.
  Recordset openRecordset(const QString& sql, const QVariantList& params = {});
  // The same rows read once, front to back, straight from the statement: no
  // keys are gathered and no row is read twice, so a long listing costs one
  // pass. It cannot be changed (3326) nor moved back (moveFirst: 3251);
  // recordCount is the rows read so far. The file stays locked for reading
  // until the last row is passed or the recordset is closed.
  Recordset openForwardOnly(const QString& sql, const QVariantList& params = {});
  // The same single pass for a listing that is only shown: each column is
  // read as the caller asks for it, with no value or row made in between
  // (row_reader.h). Errors as openRecordset gives them, when called.
  RowReader readRows(const QString& sql, const QVariantList& params = {});

  // Runs an INSERT, UPDATE or DELETE and returns the rows it changed, also
  // kept for recordsAffected(). 3065 for a SELECT, 3129 for anything else.
  long long execute(const QString& sql, const QVariantList& params = {});
  long long recordsAffected() const;

  // Transactions: every change between beginTrans and commitTrans is
  // written at once, or none is after rollback. They nest up to five deep
  // (3003 beyond); commitTrans or rollback without one gives 3034. The
  // outer level holds the file's write lock from beginTrans on, so other
  // connections wait for it (3218 after a few seconds); closing the database
  // rolls back what was not committed. Recordsets opened before a rollback
  // may still list rows it took away (3167 when read).
  void beginTrans();
  void commitTrans();
  void rollback();

  // Table definitions. tableDef: 3265 when missing. createTableDef gives a
  // definition to fill and hand to appendTableDef (3010 when the table
  // exists).
  QStringList tableNames() const;
  TableDef tableDef(const QString& name) const;
  TableDef createTableDef(const QString& name) const;
  void appendTableDef(TableDef& def);

  // Lowers the largest value (text or bytes) this connection stores, from
  // SQLite's 1,000,000,000 bytes; writes beyond it fail with 3163 (so does
  // a long binary gathered past it by appendChunk). Lets tests reach the
  // limit without gigabytes.
  void setMaxValueSize(int bytes);

  // Changes the password of a database opened exclusively (3621 otherwise);
  // 3031 when oldPassword is not its password.
  void newPassword(const QString& oldPassword, const QString& newPassword);

 private:
  struct Handle;
  detail::Connection& conn() const;
  std::shared_ptr<Handle> handle_;
  long long affected_ = 0;
};

}  // namespace dao
