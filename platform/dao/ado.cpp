/*
 * Wraps the database layer in ADO-shaped connections and recordsets. A Connection parses its
 * connection string, opens the file and keeps a list of errors; a Recordset remembers its query so
 * that it can run it again. Recordset operations that can fail run inside guarded(), which notes a
 * DaoError in the connection's list and throws it on. A recordset holds its connection only
 * weakly, so the caller must keep the connection alive to run or repeat a query.
 */
#include "platform/dao/ado.h"

namespace ado {

QString quoteValue(const QString& value) {
  // Blanks at the ends need quotes because the parser trims plain values. An "=" needs none, since
  // the parser splits at the first one after the key. The empty check protects front() and back().
  const bool needs = value.contains(';') || value.contains('"') || value.contains('\'') ||
                     (!value.isEmpty() && (value.front().isSpace() || value.back().isSpace()));
  if (!needs) return value;
  // Single quotes serve only when the value holds double quotes and no single ones. With both
  // kinds, double quotes enclose it and the inner ones are doubled: a'b"c becomes "a'b""c".
  const QChar quote = value.contains('"') && !value.contains('\'') ? QChar('\'') : QChar('"');
  QString inner = value;
  inner.replace(quote, QString(2, quote));
  return quote + inner + quote;
}

std::map<QString, QString> parseConnectionString(const QString& text) {
  std::map<QString, QString> pairs;
  qsizetype i = 0;
  const qsizetype n = text.size();
  // Each pass consumes one pair and leaves i just after its semicolon, or at the end. Trailing
  // text without "=" is ignored.
  while (i < n) {
    const qsizetype eq = text.indexOf('=', i);
    if (eq < 0) break;
    const QString key = text.mid(i, eq - i).trimmed().toLower();
    i = eq + 1;
    while (i < n && text[i] == ' ') ++i;
    QString value;
    if (i < n && (text[i] == '"' || text[i] == '\'')) {
      const QChar quote = text[i++];
      while (i < n) {
        if (text[i] == quote) {
          // A doubled quote stands for one character of the value, while a single one closes it:
          // "a""b" yields a"b. Without a closing quote the value runs to the end of the text.
          if (i + 1 < n && text[i + 1] == quote) {
            value += quote;
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        value += text[i++];
      }
      // Whatever stands between the closing quote and the next semicolon is dropped, so a blank
      // there does no harm. Semicolons inside the quotes were already consumed above.
      const qsizetype semi = text.indexOf(';', i);
      i = semi < 0 ? n : semi + 1;
    } else {
      const qsizetype semi = text.indexOf(';', i);
      value = text.mid(i, (semi < 0 ? n : semi) - i).trimmed();
      i = semi < 0 ? n : semi + 1;
    }
    if (!key.isEmpty()) pairs[key] = value;
  }
  return pairs;
}

// Only adds to the list. Entries pile up until open(), execute() or clearErrors() empties it, or a
// recordset is opened on this connection.
void Connection::noteError(const dao::DaoError& e) {
  errors_.push_back({e.number(), e.description()});
}

void Connection::open() {
  errors_.clear();
  const auto pairs = parseConnectionString(ConnectionString);
  const auto at = [&](const char* key) {
    const auto it = pairs.find(QString::fromLatin1(key));
    return it == pairs.end() ? QString() : it->second;
  };
  const QString path = at("data source");
  const QString connect = ";PWD=" + at("jet oledb:database password");
  // The old database is closed first, so a failed open leaves the connection closed instead of
  // still on the earlier file.
  db_.close();
  try {
    try {
      db_ = dao::Database::open(path, false, Mode == ConnectMode::Read, connect);
    } catch (const dao::DaoError& e) {
      // Only a file in use is worth a second try, and not when the first was already read-only.
      // The rethrow leaves the inner try, so the outer handler still notes the error.
      if (Mode == ConnectMode::Read || e.number() != dao::err::FileInUse) throw;
      // Held elsewhere or not ours to write: a file we may read opens
      // read-only, one held exclusively fails again.
      db_ = dao::Database::open(path, false, true, connect);
    }
  } catch (const dao::DaoError& e) {
    noteError(e);
    throw;
  }
}

void Connection::close() { db_.close(); }

ObjectState Connection::state() const {
  return db_.isOpen() ? ObjectState::Open : ObjectState::Closed;
}

QString Connection::property(const QString& name) const {
  // The parser stores its keys trimmed and in lower case, so the name must be brought to the same
  // form.
  const QString key = name.trimmed().toLower();
  if (key.contains(QStringLiteral("password"))) return {};
  const auto pairs = parseConnectionString(ConnectionString);
  const auto it = pairs.find(key);
  return it == pairs.end() ? QString() : it->second;
}

long long Connection::execute(const QString& sql, const QVariantList& params) {
  errors_.clear();
  try {
    // Thrown inside the try so that using a closed connection is noted in the list like any other
    // failure.
    if (!db_.isOpen()) throw dao::DaoError::make(dao::err::ObjectInvalid);
    return db_.execute(sql, params);
  } catch (const dao::DaoError& e) {
    noteError(e);
    throw;
  }
}

bool Connection::canWrite() const { return db_.isOpen() && !db_.isReadOnly(); }

QStringList Connection::userTables() const {
  if (!db_.isOpen()) return {};
  return db_.tableNames();
}

// Runs the body and returns its result, which may be void. If the connection is already gone, the
// error is still thrown but noted nowhere.
template <typename F>
auto Recordset::guarded(F&& body) const -> decltype(body()) {
  try {
    return body();
  } catch (const dao::DaoError& e) {
    if (auto c = connection_.lock()) c->noteError(e);
    throw;
  }
}

void Recordset::ensureOpen() const {
  if (!rs_.isOpen()) throw dao::DaoError::make(dao::err::ObjectInvalid);
}

void Recordset::ensureWritable() const {
  // Comes first so that a closed recordset reports ObjectInvalid, whatever its lock type.
  ensureOpen();
  if (lock_ == LockType::ReadOnly) throw dao::DaoError::make(dao::err::ReadOnly);
}

void Recordset::open(const QString& sql, const ConnectionPtr& connection, CursorType, LockType lock,
                     const QVariantList& params) {
  close();
  // The connection is stored before guarded() runs, so that a failing query can be noted in its
  // list. The query and parameters are kept for requery(). The cursor type is not consulted: the
  // lock type alone decides whether changes are accepted.
  connection_ = connection;
  sql_ = sql;
  params_ = params;
  lock_ = lock;
  if (connection) connection->clearErrors();
  guarded([&] {
    if (!connection || connection->state() != ObjectState::Open) {
      throw dao::DaoError::make(dao::err::ObjectInvalid);
    }
    rs_ = connection->database().openRecordset(sql, params);
  });
}

ObjectState Recordset::state() const {
  return rs_.isOpen() ? ObjectState::Open : ObjectState::Closed;
}

void Recordset::close() {
  if (rs_.isOpen()) rs_.close();
  rs_ = dao::Recordset();
}

bool Recordset::eof() const {
  return guarded([&] {
    ensureOpen();
    return rs_.eof();
  });
}

bool Recordset::bof() const {
  return guarded([&] {
    ensureOpen();
    return rs_.bof();
  });
}

void Recordset::moveFirst() {
  guarded([&] {
    ensureOpen();
    rs_.moveFirst();
  });
}

void Recordset::moveNext() {
  guarded([&] {
    ensureOpen();
    rs_.moveNext();
  });
}

void Recordset::moveLast() {
  guarded([&] {
    ensureOpen();
    // The layer reads forward only: count the rows, then step to the last.
    const long long count = rs_.recordCount();
    if (count <= 0) return;
    requery();
    // After requery() the first row is current, so count - 1 steps reach the last: with 3 rows,
    // two moves. The eof test covers a repeated query that returns fewer rows than were counted.
    for (long long i = 1; i < count && !rs_.eof(); ++i) rs_.moveNext();
  });
}

long long Recordset::recordCount() const {
  return guarded([&] {
    ensureOpen();
    return rs_.recordCount();
  });
}

void Recordset::requery() {
  guarded([&] {
    ensureOpen();
    auto c = connection_.lock();
    // Checked before the old rows are closed, so a lost or closed connection leaves the recordset
    // as it was.
    if (!c || c->state() != ObjectState::Open) throw dao::DaoError::make(dao::err::ObjectInvalid);
    rs_.close();
    rs_ = c->database().openRecordset(sql_, params_);
  });
}

QVariant Recordset::value(const QString& field) const {
  return guarded([&] {
    ensureOpen();
    return rs_.value(field);
  });
}

void Recordset::setValue(const QString& field, const QVariant& v) {
  guarded([&] {
    ensureWritable();
    // After addNew() an edit is already under way; starting another here would turn from the new
    // row to the current one.
    if (rs_.editMode() == dao::EditMode::None) rs_.edit();
    rs_.setValue(field, v);
  });
}

long long Recordset::actualSize(const QString& field) const {
  // The return type is spelled out because the branches return different integer types, which a
  // lambda cannot deduce.
  return guarded([&]() -> long long {
    ensureOpen();
    const QVariant v = rs_.value(field);
    if (!v.isValid() || v.isNull()) return 0;
    if (v.typeId() == QMetaType::QByteArray) return v.toByteArray().size();
    // Other types are measured by their text form, so the number 125 has size 3. QString counts
    // UTF-16 units.
    return v.toString().size();
  });
}

void Recordset::addNew() {
  guarded([&] {
    ensureWritable();
    rs_.addNew();
  });
}

void Recordset::update() {
  guarded([&] {
    ensureWritable();
    rs_.update();
  });
}

void Recordset::cancelUpdate() {
  guarded([&] {
    // Needs only an open recordset, since cancelling writes nothing.
    ensureOpen();
    rs_.cancelUpdate();
  });
}

void Recordset::deleteRecord() {
  guarded([&] {
    ensureWritable();
    rs_.deleteRecord();
  });
}

}  // namespace ado
