// Folder "Source" of N documents (--count, default 5,000; every tenth a
// multipage head with four follow-up pages) and a child folder "Keep" of
// ten documents; an empty folder "Target"; filler elsewhere up to ten times
// N rows. Source is opened, all its items selected and moved to Target
// through DBMoveToFolder as the drop calls it: ms per 1,000 items (aim:
// 5,000 items under 5 s), and the ratios against plain SQLite updating the
// same rows with a commit per item, and with a savepoint per item inside
// one commit (the shape of ours; goal: at most twice its time). Ours and
// the savepoint anchor run three times on fresh copies, the best of each
// counted. --keep DIR builds the archive in DIR and leaves it there.

#include <algorithm>
#include <array>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <functional>
#include <sqlite3.h>

#include "bench/bench_smoke.h"
#include "database/archive_passwords.h"
#include "database/archive_templates.h"
#include "database/dao_session.h"
#include "database/document_kind.h"
#include "editing/move_selection.h"
#include "foundations/program_state/database_globals.h"
#include "platform/dao/dutch_collation.h"

namespace {

QString v5() { return archive::connectString(archive::PasswordRole::Version5); }

double seconds(const std::function<void()>& body) {
  const auto start = std::chrono::steady_clock::now();
  body();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Fixture {
  QString mainPath;
  qint32 source = 0;
  qint32 target = 0;
  // The items of Source, each with the ids of its rows.
  QList<QPair<editing::MoveListItem, QList<qint32>>> items;
};

Fixture Build(const QString& dir, int n) {
  Fixture f;
  f.mainPath = dir + "/Bench.dat";
  archive::writeTemplate(archive::Template::Folders, f.mainPath);
  dao::Database main = dao::Database::open(f.mainPath, false, false, v5());
  main.beginTrans();
  qint32 next = 0;
  qint64 rows = 0;
  auto row = [&](const QString& name, qint32 parent, bool isFolder, const QVariant& t1, int page) {
    const qint32 id = ++next;
    ++rows;
    main.execute("INSERT INTO FOLDERS (ID, PARENT, ISFOLDER, NAME, TEMPLATE1, PAGE, DATE) VALUES "
                 "(?1, ?2, ?3, ?4, ?5, ?6, '20040105')",
                 {id, parent > 0 ? QVariant(parent) : QVariant(), isFolder, name, t1, page});
    return id;
  };
  auto document = [&](const QString& name, qint32 parent, int pages) {
    QList<qint32> ids;
    for (int k = 1; k <= pages; ++k) {
      QVariant t1;
      if (pages > 1) t1 = k == 1 ? archive::multipageHeadTemplate(name) : archive::multipageFollowTemplate(ids[0]);
      ids << row(k == 1 ? name : QString("%1 - %2").arg(name).arg(k), parent, false, t1, k);
    }
    return ids;
  };
  f.source = row("Source", 0, true, {}, 0);
  f.target = row("Target", 0, true, {}, 0);
  const qint32 keep = row("Keep", f.source, true, {}, 0);
  f.items.append({{QString("FK%1").arg(keep), "Keep", keep, true}, {keep}});
  for (int d = 0; d < 10; ++d) document(QString("Kept %1").arg(d), keep, 1);
  for (int d = 0; d < n; ++d) {
    const bool multi = d % 10 == 0;
    const QList<qint32> ids = document(QString("Doc %1").arg(d), f.source, multi ? 5 : 1);
    f.items.append({{QString("%1K%2").arg(multi ? "M" : "P").arg(ids[0]), QString("Doc %1").arg(d), ids[0], false}, ids});
  }
  const qint32 filler = row("Filler", 0, true, {}, 0);
  for (int d = 0; rows < 10LL * n; ++d) document(QString("Other %1").arg(d), filler, d % 10 == 0 ? 5 : 1);
  main.commitTrans();
  return f;
}

void Exec(sqlite3* db, const char* sql) { sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

// The same rows: a transaction per item, or (batched) a savepoint per item
// inside one transaction, as ours does.
void PlainMove(sqlite3* db, const Fixture& f, bool batched) {
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "UPDATE FOLDERS SET PARENT = ?1 WHERE ID = ?2", -1, &st, nullptr);
  if (batched) Exec(db, "BEGIN");
  for (int i = int(f.items.size()) - 1; i >= 0; --i) {
    Exec(db, batched ? "SAVEPOINT item" : "BEGIN");
    for (qint32 id : f.items[i].second) {
      sqlite3_bind_int64(st, 1, f.target);
      sqlite3_bind_int64(st, 2, id);
      sqlite3_step(st);
      sqlite3_reset(st);
    }
    Exec(db, batched ? "RELEASE item" : "COMMIT");
  }
  if (batched) Exec(db, "COMMIT");
  sqlite3_finalize(st);
}

qint64 Count(sqlite3* db, const QString& sql) {
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr);
  qint64 n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
  sqlite3_finalize(st);
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  int n = bench::size(5000, 200);
  QString keepDir;
  const QStringList args = app.arguments();
  for (int i = 1; i + 1 < args.size(); ++i) {
    if (args[i] == "--count") n = std::max(1, args[i + 1].toInt());
    if (args[i] == "--keep") keepDir = args[i + 1];
  }
  QTemporaryDir temp;
  const QString base = keepDir.isEmpty() ? temp.path() + "/ours" : keepDir;
  const QString plain = temp.path() + "/plain";
  QDir().mkpath(base);
  QDir().mkpath(plain);
  const Fixture f = Build(base, n);
  QFile::copy(f.mainPath, plain + "/Bench.dat");

  editing::MoveHooks hooks;
  hooks.mainDatabase = [] { return &g_dbMain; };
  // Source opened, every item selected: from the last to the first.
  hooks.selectedItems = [&f] {
    QList<editing::MoveListItem> items;
    for (int i = int(f.items.size()) - 1; i >= 0; --i) items.append(f.items[i].first);
    return items;
  };
  hooks.currentFolder = [&f] { return f.source; };

  auto plainRun = [&f](const QString& path, bool batched) {
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    dao::detail::registerDutchCollation(db);
    const double s = seconds([&] { PlainMove(db, f, batched); });
    sqlite3_close(db);
    return s;
  };
  // Ours and the savepoint anchor take turns, each round on fresh copies of
  // the archive; the best of each counts, so that a busy moment of the
  // machine falls on neither side alone.
  constexpr int kRounds = 3;
  double oursMove = 1e300;
  double batchedMove = 1e300;
  QString oursPath, batchedPath;
  for (int round = 0; round < kRounds; ++round) {
    const QString dir = temp.path() + QString("/round%1").arg(round);
    QDir().mkpath(dir + "/ours");
    QDir().mkpath(dir + "/batched");
    oursPath = dir + "/ours/Bench.dat";
    batchedPath = dir + "/batched/Bench.dat";
    QFile::copy(f.mainPath, oursPath);
    QFile::copy(f.mainPath, batchedPath);
    if (DAOImpl::DBOpen(oursPath, false, false, v5()) != 0) {
      std::fprintf(stderr, "cannot open %s\n", qPrintable(oursPath));
      return 1;
    }
    editing::MoveCommands moves(hooks);
    oursMove = std::min(oursMove, seconds([&] { moves.DBMoveToFolder(f.target); }));
    DAOImpl::DBClose();
    batchedMove = std::min(batchedMove, plainRun(batchedPath, true));
  }
  const double plainMove = plainRun(plain + "/Bench.dat", false);

  // Both did the same work: as many rows lie in Target, none in Source.
  sqlite3* check = nullptr;
  std::vector<std::array<long long, 3>> counts;
  for (const QString& path : {oursPath, plain + "/Bench.dat", batchedPath}) {
    sqlite3_open(QFile::encodeName(path).constData(), &check);
    counts.push_back({Count(check, QString("SELECT COUNT(*) FROM FOLDERS WHERE PARENT = %1").arg(f.target)),
                      Count(check, QString("SELECT COUNT(*) FROM FOLDERS WHERE PARENT = %1").arg(f.source)),
                      Count(check, "SELECT COUNT(*) FROM FOLDERS")});
    std::printf("%s: %lld rows in Target, %lld left in Source, %lld rows in all\n",
                qPrintable(path == oursPath ? QString("ours") : QFileInfo(path).dir().dirName() + " plain SQLite"),
                counts.back()[0], counts.back()[1], counts.back()[2]);
    sqlite3_close(check);
  }
  bench::agree(counts[0] == counts[1] && counts[0] == counts[2] && counts[0][1] == 0,
               "ours and plain SQLite moved different rows");
  const double items = double(f.items.size());
  std::printf("moved %lld items: %.2f s, %.0f ms per 1,000 items (aim: 5,000 under 5 s)\n", qint64(items), oursMove,
              oursMove * 1e6 / items);
  std::printf("plain SQLite, a commit per item: %.0f ms per 1,000; ratio %.2f\n", plainMove * 1e6 / items,
              oursMove / plainMove);
  std::printf("plain SQLite, a savepoint per item in one commit: %.0f ms per 1,000; ratio %.2f\n",
              batchedMove * 1e6 / items, oursMove / batchedMove);
  const std::string moved = QString("move: %1 items by drop").arg(qint64(items)).toStdString();
  bench::goal(moved + " vs plain SQLite, a savepoint per item in one commit", oursMove, batchedMove, "s", 2.0);
  bench::goal(moved + " vs 1 s per 1,000 items", oursMove, items / 1000.0, "s", 1.0);
  if (!keepDir.isEmpty()) std::printf("archive kept in %s\n", qPrintable(keepDir));
  return 0;
}
