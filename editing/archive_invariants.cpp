/*
 * Records an archive's rows and pictures before an operation, then reads the archive again
 * afterwards and lists what no longer holds. Take fills the snapshot. Check opens the main
 * database and its sub databases first so that journals are recovered, then tests each file's
 * integrity, then goes through the rows. Both reach pictures through a per-file cache that lives
 * for one call, so nothing read before the operation can answer for what is there after it.
 */
#include "editing/archive_invariants.h"

#include <QFileInfo>
#include <QMap>
#include <map>
#include <optional>

#include "database/compact_test_archive.h"
#include "database/document_kind.h"
#include "database/sub_database.h"
#include "platform/dao/dao_error.h"
#include "platform/dao/database.h"

namespace archivecheck {

namespace {

// Row's accessors index into this column order and ReadRows fetches exactly nine fields, so a new
// column goes at the end and raises that count. Sorting by ID makes the row problems come out in
// ascending id.
const QString kRows = QStringLiteral(
    "SELECT ID, PARENT, ISFOLDER, NAME, TEMPLATE1, PAGE, DATABASEID, WORD1, NOTES FROM FOLDERS ORDER BY ID");

struct Row {
  qint32 id = 0;
  QVariantList fields;
  QVariant value(int i) const { return fields[i]; }
  qint32 parent() const { return fields[1].toInt(); }
  bool isFolder() const { return fields[2].toBool(); }
  QVariant template1() const { return fields[4]; }
  qint32 page() const { return fields[5].toInt(); }
  QVariant databaseId() const { return fields[6]; }
};

QList<Row> ReadRows(dao::Database& main) {
  QList<Row> rows;
  dao::Recordset rs = main.openRecordset(kRows);
  for (; !rs.eof(); rs.moveNext()) {
    Row r;
    for (int i = 0; i < 9; ++i) r.fields << rs.field(i).value();
    r.id = r.fields[0].toInt();
    rows << r;
  }
  return rows;
}

// The pictures of the archive's sub databases, each file read in one pass
// when a first row names it: a file opened and locked per row made a check
// of thousands of rows slow. A sub database that cannot be read fails every
// row that names it alike.
class Pictures {
 public:
  explicit Pictures(const QString& mainPath) : mainPath_(mainPath) {}

  // The row's picture; nothing when it has none.
  std::optional<QByteArray> read(const Row& r) {
    if (r.databaseId().isNull()) return std::nullopt;
    const QHash<qint32, QByteArray>* sub = load(r.databaseId().toInt());
    if (!sub) return std::nullopt;
    // A NULL PICTURE is held as an empty array and counts as present; only a missing PICTURES row
    // gives nothing.
    const auto it = sub->find(r.id);
    if (it == sub->end()) return std::nullopt;
    return *it;
  }

 private:
  struct Sub {
    bool exists = false;
    QHash<qint32, QByteArray> pictures;
    std::optional<dao::DaoError> error;
  };

  // Null when the sub database's file does not exist; throws when it could not be read. Either
  // outcome is kept just as a success is, so the file is tried once. The returned pointer stays
  // good while other ids are added, because std::map does not move its elements.
  const QHash<qint32, QByteArray>* load(qint32 id) {
    auto it = subs_.find(id);
    if (it == subs_.end()) {
      Sub sub;
      const QString path = archive::subDatabasePath(mainPath_, id);
      sub.exists = QFileInfo::exists(path);
      if (sub.exists) {
        try {
          dao::Database db = dao::Database::open(path, false, true, testarchive::connect());
          dao::Recordset rs = db.openForwardOnly(QStringLiteral("SELECT ID, PICTURE FROM PICTURES"));
          for (; !rs.eof(); rs.moveNext()) sub.pictures.insert(rs.field(0).value().toInt(), rs.field(1).value().toByteArray());
        } catch (const dao::DaoError& e) {
          sub.error = e;
        }
      }
      it = subs_.emplace(id, std::move(sub)).first;
    }
    if (it->second.error) throw *it->second.error;
    return it->second.exists ? &it->second.pictures : nullptr;
  }

  QString mainPath_;
  std::map<qint32, Sub> subs_;
};

}  // namespace

Snapshot Take(const QString& mainPath) {
  Snapshot s;
  dao::Database main = dao::Database::open(mainPath, false, true, testarchive::connect());
  Pictures pictures(mainPath);
  for (const Row& r : ReadRows(main)) {
    s.rows.insert(r.id, r.fields);
    if (r.isFolder()) continue;
    // A document without a picture gets no entry, and Check then asks none of it.
    if (const std::optional<QByteArray> bytes = pictures.read(r)) s.pictures.insert(r.id, *bytes);
  }
  return s;
}

QStringList Check(const QString& mainPath, const Snapshot& before, const QSet<qint32>& changeable) {
  QStringList problems;
  QList<Row> rows;
  QStringList files{mainPath};
  try {
    // Opening through the layer rolls a hot journal back first.
    dao::Database main = dao::Database::open(mainPath, false, false, testarchive::connect());
    rows = ReadRows(main);
    dao::Recordset subs = main.openRecordset(QStringLiteral("SELECT ID FROM DATABASES"));
    for (; !subs.eof(); subs.moveNext()) {
      const QString path = archive::subDatabasePath(mainPath, subs.field(0).value().toInt());
      // A missing file is not reported here: rows whose picture lay in it turn up below as having
      // lost it.
      if (!QFileInfo::exists(path)) continue;
      dao::Database::open(path, false, false, testarchive::connect()).close();
      files << path;
    }
  } catch (const dao::DaoError& e) {
    return {QStringLiteral("the archive does not open: ") + e.description()};
  }
  for (const QString& f : files) {
    const QString verdict = testarchive::integrity(f);
    if (verdict != QLatin1String("ok")) problems << f + QStringLiteral(": ") + verdict;
  }
  QHash<qint32, const Row*> byId;
  for (const Row& r : rows) byId.insert(r.id, &r);
  QMap<qint32, QList<qint32>> pages;  // head -> page numbers
  Pictures pictures(mainPath);
  for (const Row& r : rows) {
    // A null PARENT reads as 0, so top-level rows are not looked up.
    if (r.parent() > 0 && !byId.contains(r.parent()))
      problems << QStringLiteral("row %1 names the removed parent %2").arg(r.id).arg(r.parent());
    const archive::DocumentKind kind = archive::documentKind(r.template1());
    // The head counts as page 1 whatever its PAGE says; followers add their own number below.
    if (kind == archive::DocumentKind::MultipageHead) pages[r.id] << 1;
    if (kind == archive::DocumentKind::MultipageFollow) {
      const std::optional<qint32> head = archive::multipageHeadId(r.template1());
      const Row* h = head ? byId.value(*head) : nullptr;
      // A row that exists but is not a head counts as missing too. The follower then stays out of
      // pages, so it does not also show up as a numbering problem.
      if (!h || archive::documentKind(h->template1()) != archive::DocumentKind::MultipageHead)
        problems << QStringLiteral("page %1 has no head").arg(r.id);
      else
        pages[*head] << r.page();
    }
    if (!r.isFolder() && before.pictures.contains(r.id)) {
      std::optional<QByteArray> bytes;
      try {
        bytes = pictures.read(r);
      } catch (const dao::DaoError& e) {
        problems << QStringLiteral("picture %1 unreadable: %2").arg(r.id).arg(e.description());
        continue;
      }
      if (!bytes) problems << QStringLiteral("row %1 lost its picture").arg(r.id);
      else if (*bytes != before.pictures.value(r.id)) problems << QStringLiteral("picture %1 changed").arg(r.id);
    }
    // A row added since the snapshot is compared with an empty list, so it is reported as changed
    // unless its id is in changeable.
    if (!changeable.contains(r.id) && before.rows.value(r.id) != r.fields)
      problems << QStringLiteral("row %1 changed").arg(r.id);
  }
  for (auto it = pages.begin(); it != pages.end(); ++it) {
    QList<qint32> numbers = it.value();
    std::sort(numbers.begin(), numbers.end());
    // Each sorted number must be its index plus one: 1,2,4 fails at index 2, where 3 is due, and a
    // duplicate such as 1,2,2 fails there as well. The break keeps it to one problem per document.
    for (int i = 0; i < numbers.size(); ++i)
      if (numbers[i] != i + 1) {
        problems << QStringLiteral("document %1 has pages %2").arg(it.key()).arg(
                        [&] {
                          QStringList t;
                          for (qint32 n : numbers) t << QString::number(n);
                          return t.join(',');
                        }());
        break;
      }
  }
  // The loop over present rows cannot see a vanished one, so the snapshot's ids are walked as
  // well.
  for (auto it = before.rows.begin(); it != before.rows.end(); ++it)
    if (!changeable.contains(it.key()) && !byId.contains(it.key()))
      problems << QStringLiteral("row %1 is gone").arg(it.key());
  return problems;
}

}  // namespace archivecheck
