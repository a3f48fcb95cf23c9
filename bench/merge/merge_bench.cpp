// The documents of the top-level folder "Merge" (--pages N rows in all,
// default 2,000; picture and multipage documents over two sub databases,
// every picture distinct; the same for the same N) merged into one there
// through Merge, then split again through Split: seconds for each (aim:
// under one) and the ratio against plain SQLite updating the same rows in
// one transaction. --keep DIR builds our archive in DIR and leaves it.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <sqlite3.h>

#include "database/dao_session.h"
#include "database/document_kind.h"
#include "editing/merge_pages.h"
#include "editing/merge_test_archive.h"
#include "platform/dao/dutch_collation.h"
#include "bench/bench_smoke.h"

namespace {

double seconds(const std::function<void()>& body) {
  const auto start = std::chrono::steady_clock::now();
  body();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void say(const QString& text) {
  std::printf("%s\n", qPrintable(text));
  std::fflush(stdout);
}

// The same row changes on plain SQLite, one transaction each.
class Plain {
 public:
  explicit Plain(const QString& mainPath) {
    sqlite3_open(QFile::encodeName(mainPath).constData(), &db_);
    dao::detail::registerDutchCollation(db_);  // the indexes' text order
  }
  ~Plain() {
    for (sqlite3_stmt* st : std::as_const(prepared_)) sqlite3_finalize(st);
    sqlite3_close(db_);
  }

  // Like Merge, each document is looked up by its ID, the follow-up pages
  // of all of them in one pass.
  void merge(const QList<qint32>& documents, const QList<qint32>& multipage, qint32 folder) {
    exec("BEGIN");
    const qint32 head = documents.first();
    const QByteArray follows = archive::multipageFollowTemplate(head).toUtf8();
    update("UPDATE FOLDERS SET PARENT = ?1, TEMPLATE1 = ?2, NAME = 'Merged', PAGE = ?3 WHERE ID = ?4", folder,
           "MP[x]", 1, head);
    qint64 page = 1;
    // Every follow-up page in one pass, in page order, as Merge reads them.
    QHash<qint64, QList<qint64>> followUps;
    {
      sqlite3_stmt* st = nullptr;
      sqlite3_prepare_v2(db_, "SELECT ID, TEMPLATE1 FROM FOLDERS WHERE TEMPLATE1 LIKE 'MC%' ORDER BY PAGE, ID", -1,
                         &st, nullptr);
      while (sqlite3_step(st) == SQLITE_ROW)
        followUps[QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))).mid(2).toLongLong()]
            << sqlite3_column_int64(st, 0);
      sqlite3_finalize(st);
    }
    for (qsizetype d = 1; d < documents.size(); ++d) {
      QList<qint64> rows = rowOf(documents[d]);
      if (multipage.contains(documents[d])) rows += followUps.value(documents[d]);
      for (qint64 id : rows)
        update("UPDATE FOLDERS SET PARENT = ?1, TEMPLATE1 = ?2, PAGE = ?3 WHERE ID = ?4", folder, follows, ++page,
               id);
    }
    exec("COMMIT");
  }
  void split(qint32 head) {
    exec("BEGIN");
    for (qint64 id : rowsOf(head, "ORDER BY PAGE DESC"))
      update("UPDATE FOLDERS SET PAGE = ?1, WIDTH = ?3, HEIGHT = ?3, TEMPLATE1 = ?2 WHERE ID = ?4", 1, {}, 0, id);
    exec("COMMIT");
  }

 private:
  void exec(const char* sql) { sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }
  QList<qint64> rowOf(qint32 id) {
    sqlite3_stmt*& st = prepared_["SELECT ID FROM FOLDERS WHERE ID = ?1"];
    if (st == nullptr) sqlite3_prepare_v2(db_, "SELECT ID FROM FOLDERS WHERE ID = ?1", -1, &st, nullptr);
    sqlite3_reset(st);
    sqlite3_bind_int64(st, 1, id);
    QList<qint64> ids;
    while (sqlite3_step(st) == SQLITE_ROW) ids << sqlite3_column_int64(st, 0);
    return ids;
  }
  QList<qint64> rowsOf(qint32 head, const char* order) {
    QList<qint64> ids;
    sqlite3_stmt* st = nullptr;
    const QByteArray sql = QByteArray("SELECT ID FROM FOLDERS WHERE ID = ?1 OR TEMPLATE1 = ?2 ") + order;
    sqlite3_prepare_v2(db_, sql.constData(), -1, &st, nullptr);
    const QByteArray follows = archive::multipageFollowTemplate(head).toUtf8();
    sqlite3_bind_int64(st, 1, head);
    sqlite3_bind_text(st, 2, follows.constData(), int(follows.size()), SQLITE_TRANSIENT);
    while (sqlite3_step(st) == SQLITE_ROW) ids << sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return ids;
  }
  // An UPDATE with a number, a text (null when empty), a number and an id.
  void update(const char* sql, qint64 a, const QByteArray& text, qint64 b, qint64 id) {
    sqlite3_stmt*& st = prepared_[QByteArray(sql)];
    if (st == nullptr) sqlite3_prepare_v2(db_, sql, -1, &st, nullptr);
    sqlite3_reset(st);
    sqlite3_bind_int64(st, 1, a);
    if (text.isEmpty()) sqlite3_bind_null(st, 2);
    else sqlite3_bind_text(st, 2, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(st, 3, b);
    sqlite3_bind_int64(st, 4, id);
    sqlite3_step(st);
  }
  sqlite3* db_ = nullptr;
  QHash<QByteArray, sqlite3_stmt*> prepared_;  // prepared once, as our layer does
};

// Where the folder's rows stand: ID, page and whether each is a single page.
QByteArray Layout(const QString& mainPath, qint32 folder) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(QFile::encodeName(mainPath).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* st = nullptr;
  QByteArray out;
  sqlite3_prepare_v2(db, "SELECT ID, PAGE, TEMPLATE1 IS NULL FROM FOLDERS WHERE PARENT = ?1 ORDER BY ID", -1, &st,
                     nullptr);
  sqlite3_bind_int64(st, 1, folder);
  while (sqlite3_step(st) == SQLITE_ROW)
    out += QByteArray::number(sqlite3_column_int64(st, 0)) + ' ' + QByteArray::number(sqlite3_column_int64(st, 1)) +
           ' ' + QByteArray::number(sqlite3_column_int(st, 2)) + '\n';
  sqlite3_finalize(st);
  sqlite3_close(db);
  return out;
}

void CopyArchive(const QString& from, const QString& to) {
  for (const QString& name : QDir(from).entryList(QDir::Files)) QFile::copy(from + "/" + name, to + "/" + name);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  int rows = bench::size(2000, 200);
  QString keepDir;
  const QStringList args = app.arguments();
  for (int i = 1; i + 1 < args.size(); ++i) {
    if (args[i] == "--pages") rows = std::max(2, args[i + 1].toInt());
    if (args[i] == "--keep") keepDir = args[i + 1];
  }
  QTemporaryDir temp;
  const QString ours = keepDir.isEmpty() ? temp.path() + "/ours" : keepDir;
  const QString plain = temp.path() + "/plain";
  QDir().mkpath(ours);
  QDir().mkpath(plain);
  const mergetest::MergeArchive a = mergetest::BuildMergeArchive(ours, rows);
  CopyArchive(ours, plain);

  if (DAOImpl::DBOpen(a.mainPath, false, false, mergetest::MergeArchiveConnect()) != 0) {
    std::fprintf(stderr, "cannot open %s\n", qPrintable(a.mainPath));
    return 1;
  }
  QList<qint32> ids{0};
  ids << a.documents;
  say(QString("start merge: %1 documents, %2 rows").arg(a.documents.size()).arg(a.rows.size()));
  qint32 head = -1;
  const double oursMerge = seconds([&] { head = editing::Merge(ids, a.folder, "Merged"); });
  say("start split");
  qint32 split = -1;
  const double oursSplit = seconds([&] { split = editing::Split(head); });
  say("end split");
  DAOImpl::DBClose();
  if (head != a.documents.first() || split != head) {
    std::fprintf(stderr, "the merge or the split failed (%d, %d)\n", head, split);
    return 1;
  }

  double plainMerge = 0, plainSplit = 0;
  {
    Plain sql(plain + "/Merge.dat");
    plainMerge = seconds([&] { sql.merge(a.documents, a.multipageHeads, a.folder); });
    plainSplit = seconds([&] { sql.split(a.documents.first()); });
  }
  // Both ended with every row of the folder a single page of its own.
  const QByteArray oursLayout = Layout(a.mainPath, a.folder);
  bench::agree(oursLayout.count('\n') == a.rows.size() && oursLayout == Layout(plain + "/Merge.dat", a.folder),
               "ours and plain SQLite left the folder's rows differently");

  std::printf("merge: %d rows in %.3f s (aim: under 1 s), plain SQLite %.3f s, ratio %.1f\n", rows, oursMerge,
              plainMerge, oursMerge / std::max(plainMerge, 1e-6));
  std::printf("split: %d rows in %.3f s (aim: under 1 s), plain SQLite %.3f s, ratio %.1f\n", rows, oursSplit,
              plainSplit, oursSplit / std::max(plainSplit, 1e-6));
  const std::string folder = "merge: " + std::to_string(rows) + " rows";
  bench::goal(folder + " merged vs 1 s", oursMerge, 1.0, "s", 1.0);
  bench::goal(folder + " split vs 1 s", oursSplit, 1.0, "s", 1.0);
  if (!keepDir.isEmpty()) std::printf("archive kept in %s\n", qPrintable(keepDir));
  return 0;
}
