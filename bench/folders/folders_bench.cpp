// The folder part against plain SQLite on the same archive, in one run:
// opening a folder of 10,000 and of 100,000 documents (filled and painted,
// with the resident growth of the larger), expanding folders of 1,000, 2,000
// and 10,000 child folders (with the test that decides each child's
// placeholder), and an expansion after a 35,000-document list against one
// after an empty list. Prints each ratio, ours / the anchor, beside its goal.

#include <sqlite3.h>

#include <QApplication>
#include <QTreeWidget>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

#include "database/archive_passwords.h"
#include "database/archive_templates.h"
#include "folders/folder_rows.h"
#include "folders/folder_tree_data.h"
#include "folders/main_folders.h"
#include "folders/view_keys.h"
#include "platform/dao/database.h"
#include "platform/dao/dutch_collation.h"
#include "bench/bench_smoke.h"

namespace {

// Fills a temporary archive, reads its folders through bare SQLite statements and then times a
// real folder window loading and painting the same rows. build returns the ids of the top-level
// folders, and the readers, the list loads and the expansions are pointed at their folders by
// these ids. The sizes below steer both the filling and the checks on what was read, so changing
// one moves both together. The archive has to be filled before the measurements, and the baseline
// of resident memory is taken before the first large list is shown.
const int kDocuments = bench::size(10000, 300);
const int kBigDocuments = bench::size(100000, 3000);
const int kMidDocuments = bench::size(35000, 1000);
const int kFewChildren = bench::size(1000, 50);
const int kChildren = bench::size(2000, 100);
const int kManyChildren = bench::size(10000, 300);
const int kRounds = bench::size(5, 1);

double millis(const std::function<void()>& body) {
  const auto start = std::chrono::steady_clock::now();
  body();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// The fastest round counts, because interruptions by the system can only lengthen a run. prepare
// runs before each round, off the clock; an empty function, passed as {}, tests false and is
// skipped. Rounds of 12, 9 and 10 ms give 9.
double best(int rounds, const std::function<void()>& prepare, const std::function<void()>& body) {
  double t = 1e9;
  for (int r = 0; r < rounds; ++r) {
    if (prepare) prepare();
    t = std::min(t, millis(body));
  }
  return t;
}

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "failed: %s\n", what);
    std::exit(1);
  }
}

// Resident set size in MB.
double residentMb() {
  QFile f(QStringLiteral("/proc/self/statm"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  // The second field counts resident pages, taken here as 4,096 bytes each: 25,600 pages give 100
  // MB. If the file can't be opened or has too few fields, the answer is 0.
  const QList<QByteArray> parts = f.readAll().split(' ');
  return parts.size() > 1 ? parts[1].toDouble() * 4096.0 / (1024.0 * 1024.0) : 0;
}

// The first seven fields are ids of top-level folders, not sizes; rows counts each inserted row,
// with the folders and the later pages of multipage documents included.
struct Archive {
  std::int32_t docs = 0;
  std::int32_t big = 0;
  std::int32_t mid = 0;
  std::int32_t empty = 0;
  std::int32_t few = 0;
  std::int32_t many = 0;
  std::int32_t huge = 0;
  long long rows = 0;
};

Archive build(dao::Database& db) {
  Archive a;
  const QString insert = QStringLiteral(
      "INSERT INTO Folders (Name, Parent, IsFolder, Date, Template1, Page) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  auto put = [&](const QString& name, const QVariant& parent, bool folder, const QVariant& t,
                 int page) {
    db.execute(insert, {name, parent, folder, QStringLiteral("20040105"), t, page});
    ++a.rows;
  };
  // Reads the new row's id back as the highest in the table, which holds while ids rise with each
  // insert and nobody else writes. It costs a query, so rows whose id isn't needed go through put.
  auto add = [&](const QString& name, const QVariant& parent, bool folder, const QVariant& t,
                 int page) {
    put(name, parent, folder, t, page);
    return db.openRecordset(QStringLiteral("SELECT MAX(ID) AS M FROM Folders")).value("M").toInt();
  };
  const char* stored[] = {"FFSTR_PDF", "FFSTR_DOC", "FFSTR_TXT", "FFSTR_RTF", "FFSTR_HTM",
                          "FFSTR_UDFX"};
  // Documents of every kind; one in eight a multipage head with its pages.
  auto fill = [&](std::int32_t folder, int n) {
    for (int i = 0; i < n; ++i) {
      // 7919 is prime and shares no factor with the sizes used, so the step visits each number
      // below n once: the names are distinct but arrive out of order. With n = 10,000 the first
      // are 000000, 007919 and 005838.
      const QString name = QStringLiteral("Scan %1").arg((std::int64_t(i) * 7919) % n, 6, 10,
                                                        QChar('0'));
      switch (i % 8) {
        case 0: {
          const std::int32_t head = add(name, folder, false, QStringLiteral("MP[x]"), 1);
          // Each later page is a row of its own whose template carries the head's id, so the head
          // has to be inserted first. i = 0 adds page 2, i = 8 adds pages 2 to 4; over 10,000
          // documents the 1,250 heads add 2,500 rows, which the checks on the document count leave
          // out.
          for (int p = 2; p <= 2 + i % 3; ++p)
            put(name, folder, false, QStringLiteral("MC%1").arg(head), p);
          break;
        }
        case 1:
        case 2:
          put(name, folder, false, QVariant(), 1);
          break;
        default:
          put(name, folder, false, QString::fromLatin1(stored[i % 6]), 1);
      }
    }
  };
  auto children = [&](std::int32_t folder, int n) {
    for (int i = 0; i < n; ++i) {
      const std::int32_t child = add(QStringLiteral("Folder %1").arg(i), folder, true, QVariant(), 1);
      if (i % 3 == 0) put(QStringLiteral("Inner"), child, true, QVariant(), 1);
    }
  };
  db.beginTrans();
  a.docs = add(QStringLiteral("Documents"), QVariant(), true, QVariant(), 1);
  a.big = add(QStringLiteral("Big"), QVariant(), true, QVariant(), 1);
  a.mid = add(QStringLiteral("Middle"), QVariant(), true, QVariant(), 1);
  a.empty = add(QStringLiteral("Empty"), QVariant(), true, QVariant(), 1);
  a.few = add(QStringLiteral("Few folders"), QVariant(), true, QVariant(), 1);
  a.many = add(QStringLiteral("Many folders"), QVariant(), true, QVariant(), 1);
  a.huge = add(QStringLiteral("Very many folders"), QVariant(), true, QVariant(), 1);
  fill(a.docs, kDocuments);
  fill(a.big, kBigDocuments);
  fill(a.mid, kMidDocuments);
  children(a.few, kFewChildren);
  children(a.many, kChildren);
  children(a.huge, kManyChildren);
  db.commitTrans();
  return a;
}

// SQLite keeps collations per connection, so this one registers the Dutch collation itself; a
// query that needs an unknown collation fails to prepare. Pass the object by reference: a copy
// would close the same handle twice.
struct Plain {
  sqlite3* db = nullptr;
  explicit Plain(const QString& path) {
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    dao::detail::registerDutchCollation(db);
  }
  ~Plain() { sqlite3_close(db); }
};

// The folder's rows and its multipage heads' page counts, read plainly.
long long plainFolder(Plain& p, std::int32_t folder) {
  long long n = 0;
  sqlite3_stmt* s = nullptr;
  // Template1 needs its own NULL test: substr of NULL is NULL, and NOT NULL is still NULL, which
  // would drop the two documents in eight stored without a template.
  sqlite3_prepare_v2(p.db,
                     "SELECT ID, Name, IsFolder, Date, Parent, Template1 FROM Folders WHERE "
                     "Parent = ?1 AND (length(Template1) = 0 OR Template1 IS NULL OR NOT "
                     "substr(Template1, 1, 2) = 'MC') ORDER BY IsFolder, Name, Date, ID",
                     -1, &s, nullptr);
  sqlite3_bind_int(s, 1, folder);
  while (sqlite3_step(s) == SQLITE_ROW) {
    if (sqlite3_column_int(s, 2) != 0) continue;
    n += sqlite3_column_bytes(s, 1) > 0 ? 1 : 0;
    sqlite3_column_text(s, 3);
    sqlite3_column_text(s, 5);
  }
  sqlite3_finalize(s);
  // The statement variable is reused, so the first statement is finalized before this. Grouping
  // gives one row per head with its highest page: pages 2 to 4 give 4. These rows don't add to n.
  sqlite3_prepare_v2(p.db,
                     "SELECT Template1, MAX(Page) FROM Folders WHERE Parent = ?1 AND "
                     "substr(Template1, 1, 2) = 'MC' GROUP BY Template1",
                     -1, &s, nullptr);
  sqlite3_bind_int(s, 1, folder);
  while (sqlite3_step(s) == SQLITE_ROW) sqlite3_column_int(s, 1);
  sqlite3_finalize(s);
  return n;
}

// The child folders in name order, each with whether it has child folders:
// one query.
long long plainChildren(Plain& p, std::int32_t folder) {
  long long placeholders = 0;
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(p.db,
                     "SELECT F.ID, F.Name, EXISTS (SELECT 1 FROM Folders AS C WHERE C.Parent = "
                     "F.ID AND C.IsFolder) FROM Folders AS F WHERE F.Parent = ?1 AND F.IsFolder "
                     "ORDER BY F.Name",
                     -1, &s, nullptr);
  sqlite3_bind_int(s, 1, folder);
  while (sqlite3_step(s) == SQLITE_ROW) {
    sqlite3_column_text(s, 1);
    if (sqlite3_column_int(s, 2) != 0) ++placeholders;
  }
  sqlite3_finalize(s);
  return placeholders;
}

void ratioLine(const char* what, double ours, double anchor, const char* anchorName, double goal) {
  const double ratio = ours / anchor;
  std::printf("%s: %.1f ms, %s %.1f ms, ratio %.2f (goal: at most %.1f) %s\n", what, ours,
              anchorName, anchor, ratio, goal, ratio <= goal ? "met" : "MISSED");
  bench::goal(what, ours, anchor, "ms", goal);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir dir;
  if (!dir.isValid()) return 1;
  const QString path = dir.path() + "/main.dat";
  const QString connect = archive::connectString(archive::PasswordRole::Version5);
  try {
    archive::writeTemplate(archive::Template::Folders, path);
    Archive a;
    {
      // The block destroys the writing Database before the archive is opened again for the
      // measurements and by the plain reader.
      dao::Database db = dao::Database::open(path, false, false, connect);
      a = build(db);
    }
    dao::Database db = dao::Database::open(path, false, true, connect);
    Plain plain(path);
    std::printf("archive of %lld rows\n", a.rows);

    // The anchors: plain SQLite reading the same rows.
    long long plainListed = 0, plainPlaceholders = 0;
    const double plainDocs = best(kRounds, {}, [&] { plainListed = plainFolder(plain, a.docs); });
    check(plainListed == kDocuments, "plain lists every document");
    const double plainBig = best(3, {}, [&] { plainListed = plainFolder(plain, a.big); });
    check(plainListed == kBigDocuments, "plain lists every document of the big folder");
    const double plainMany =
        best(kRounds, {}, [&] { plainPlaceholders = plainChildren(plain, a.many); });
    // build puts an inner folder into the children with i % 3 == 0, so the expected count is n / 3
    // rounded up: 2,002 / 3 = 667 in integer division for 2,000 children.
    check(plainPlaceholders == (kChildren + 2) / 3, "plain finds the placeholders");
    const auto none = [](std::int32_t) { return false; };
    check(folders::PlanChildLoad(db, a.many, false, none, none).placeholders.size() ==
              plainPlaceholders,
          "the plan finds the same placeholders");

    // The window's part: filled, selected, located and painted.
    QWidget client;
    client.resize(800, 700);
    folders::MainFolders part(&client);
    part.hooks.database = [&db] { return &db; };
    part.tvFolders->setGeometry(0, 0, 400, 300);
    part.lvFolders->setGeometry(0, 330, 400, 360);
    client.show();
    QCoreApplication::processEvents();
    // Between two actions of a user the event loop runs, and with it what
    // the program leaves for later (the rows of a list shown before).
    auto idle = [] { QCoreApplication::processEvents(); };
    auto show = [&](std::int32_t folder) {
      part.FoldersLoad(folder, 0, true, false);
      // repaint paints at once, inside the timed call; update would only queue the painting for an
      // event loop that doesn't run there.
      part.lvFolders->viewport()->repaint();
    };

    part.FoldersLoad(a.empty, 0, true, false);
    idle();
    // Taken with an empty list shown and pending events handled. The growth is measured at the
    // first load of the big folder, because later loads could reuse memory the process already
    // holds and show less.
    const double before = residentMb();
    show(a.big);
    const double growth = residentMb() - before;
    check(part.lvFolders->topLevelItemCount() == kBigDocuments, "the list shows every document");
    // Runs off the clock before each round, so that a round starts from an empty list and doesn't
    // pay for what the previous list left to the event loop.
    auto emptied = [&] {
      part.FoldersLoad(a.empty, 0, true, false);
      idle();
    };
    const double bigList = best(3, emptied, [&] { show(a.big); });
    const double docList = best(kRounds, emptied, [&] { show(a.docs); });
    check(part.lvFolders->topLevelItemCount() == kDocuments, "the list shows every document");
    // The read alone, to tell the rows' reading from the list's filling and
    // painting in the figure above.
    const double docRead = best(kRounds, {}, [&] {
      check(folders::LoadFolderRows(db, a.docs).rows.size() == kDocuments, "every row is read");
    });

    // An expansion of folder `id` by the mouse, the list showing `shown`
    // before it; the tree starts from the top each round.
    auto expansion = [&](std::int32_t id, int children, std::int32_t shown) {
      QTreeWidgetItem* node = nullptr;
      const double t = best(
          kRounds,
          [&] {
            folders::ClearKeyed(part.tvFolders);
            part.FoldersLoad(shown, 0, true, false);
            idle();
            node = folders::GetNode(part.tvFolders, id);
            check(node && node->childCount() == 1, "the folder starts with its placeholder");
          },
          [&] {
            part.m_bMayExpand = true;  // as a press on its button sets it
            node->setExpanded(true);
            part.tvFolders->viewport()->repaint();
          });
      node = folders::GetNode(part.tvFolders, id);
      check(node && node->childCount() == children, "the expansion loads every child");
      return t;
    };
    const double fewTree = expansion(a.few, kFewChildren, a.empty);
    const double manyTree = expansion(a.many, kChildren, a.empty);
    const double hugeTree = expansion(a.huge, kManyChildren, a.empty);
    // Expands the same folder as manyTree, with only the list before it different, so a ratio near
    // 1 means the old list's rows don't slow the expansion.
    const double afterList = expansion(a.many, kChildren, a.mid);

    ratioLine("10,000 documents filled and painted", docList, plainDocs, "plain sqlite3", 1.5);
    std::printf("  the 10,000 rows read alone (no list): %.1f ms, %.2f x plain sqlite3\n", docRead,
                docRead / plainDocs);
    ratioLine("100,000 documents filled and painted", bigList, plainBig, "plain sqlite3", 2.0);
    std::printf("100,000 documents: resident growth %.1f MB (goal: at most 30 MB) %s\n", growth,
                growth <= 30 ? "met" : "MISSED");
    // The anchor is the limit itself: the row reads ours against 30 MB.
    bench::goal("100,000 documents: resident growth (against the 30 MB limit)", growth, 30.0, "MB",
                1.0);
    ratioLine("2,000 child folders expanded and painted", manyTree, plainMany, "plain SQLite", 4.0);
    // Ten times the children should take about ten times as long if each costs the same; a cost
    // growing with the square would give about 100, far over the goal of 11.
    ratioLine("10,000 child folders expanded (against 1,000)", hugeTree, fewTree, "1,000", 11.0);
    ratioLine("2,000 child folders expanded after a 35,000-document list", afterList, manyTree,
              "after an empty list", 1.2);
  } catch (const dao::DaoError& e) {
    std::fprintf(stderr, "%d %s\n", e.number(), qPrintable(e.description()));
    return 1;
  }
  return 0;
}
