// 1. Folder "Delete" of N documents (--count, default 10,000; a third
//    multipage, two levels of subfolders) removed through DBSubTreeDelete
//    with the progress window: documents a second, and the ratio against
//    plain SQLite making the same deletes and commits.
// 2. Page 1 of the 300-page document "Pages" removed 100 times (command
//    mode): ms a removal (aim: under 100), and the ratio against plain SQLite.
// The fixture is the same for the same N, every picture distinct: a main
// and two sub databases; "Keep" (N/10 documents) stays untouched. --keep DIR
// builds our archive in DIR and leaves it there.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHash>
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
#include "database/sub_database.h"
#include "editing/delete_group.h"
#include "editing/delete_progress_pace.h"
#include "editing/delete_rows.h"
#include "editing/delete_walks.h"
#include "editing/remove_page.h"
#include "foundations/frm_progress.h"
#include "foundations/program_state/database_globals.h"
#include "foundations/program_state/program_globals.h"
#include "platform/dao/dutch_collation.h"

namespace {

QString v5() { return archive::connectString(archive::PasswordRole::Version5); }

// Runs the body once and returns the elapsed seconds as a fraction. The steady clock keeps a
// change of the system time from distorting a long run.
double seconds(const std::function<void()>& body) {
  const auto start = std::chrono::steady_clock::now();
  body();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Flushed at once because stdout is buffered when it goes to a pipe, and a marker that appears
// late would no longer mark the start or end of a phase.
void say(const char* text) {
  std::printf("%s\n", text);
  std::fflush(stdout);
}

// The IDs hold for both archives, since the second one is a file copy of the first; only the path
// differs.
struct Fixture {
  QString mainPath;
  qint32 folder = 0;
  qint32 pagesHead = 0;
};

Fixture Build(const QString& dir, int n) {
  Fixture f;
  f.mainPath = dir + "/Bench.dat";
  archive::writeTemplate(archive::Template::Folders, f.mainPath);
  dao::Database main = dao::Database::open(f.mainPath, false, false, v5());
  QList<dao::Database> subs;
  for (int s = 1; s <= 2; ++s) {
    const QString path = archive::subDatabasePath(f.mainPath, s);
    archive::writeTemplate(archive::Template::Pictures, path);
    // The stored path is the one in our own archive, and the copy carries it along unchanged. The
    // plain side therefore derives its sub database paths from the main path and doesn't read this
    // table.
    main.execute("INSERT INTO DATABASES (ID, [DATABASE]) VALUES (?1, ?2)", {s, path});
    subs << dao::Database::open(path, false, false, v5());
    subs.back().beginTrans();
  }
  main.beginTrans();
  qint32 next = 0;
  // Adds one row, and for a page its picture too, and returns the new ID. Folders and pages share
  // the counter, so IDs run from 1 without gaps. Pages alternate between the sub databases by ID:
  // 27 gives 1 + 1 = 2, 28 gives 1 + 0 = 1. A parent of 0 is stored as NULL, which puts the row at
  // the top level.
  auto row = [&](const QString& name, qint32 parent, bool isFolder, const QVariant& t1, int page) {
    const qint32 id = ++next;
    const int sub = 1 + id % 2;
    main.execute("INSERT INTO FOLDERS (ID, PARENT, ISFOLDER, NAME, TEMPLATE1, PAGE, DATABASEID) VALUES "
                 "(?1, ?2, ?3, ?4, ?5, ?6, ?7)",
                 {id, parent > 0 ? QVariant(parent) : QVariant(), isFolder, name, t1, page,
                  isFolder ? QVariant() : QVariant(sub)});
    if (!isFolder) {
      // The fill byte repeats every 251 IDs, so the ID in front is what makes each picture
      // distinct: 1 and 252 share the fill byte 1 but begin with "1:" and "252:".
      QByteArray bytes(256, char(id % 251));
      bytes.prepend(QByteArray::number(id) + ':');
      subs[sub - 1].execute("INSERT INTO PICTURES (ID, PICTURE) VALUES (?1, ?2)", {id, bytes});
    }
    return id;
  };
  // All pages of a document are siblings under the same parent. The head has to be inserted first,
  // because each later page stores the head's ID in TEMPLATE1. A single page keeps TEMPLATE1 NULL.
  auto document = [&](const QString& name, qint32 parent, int pages) {
    qint32 head = 0;
    for (int k = 1; k <= pages; ++k) {
      const QString pageName = QString("%1 - %2").arg(name).arg(k, 3, 10, QLatin1Char('0'));
      QVariant t1;
      if (pages > 1) t1 = k == 1 ? archive::multipageHeadTemplate(pageName) : archive::multipageFollowTemplate(head);
      const qint32 id = row(k == 1 ? name : pageName, parent, false, t1, k);
      if (k == 1) head = id;
    }
    return head;
  };
  // The tree has 1 + 5 + 5 * 4 = 26 folders, which take the IDs 1 to 26; the first document's head
  // is therefore 27.
  f.folder = row("Delete", 0, true, {}, 0);
  QList<qint32> places{f.folder};
  for (int a = 0; a < 5; ++a) {
    const qint32 sub = row(QString("Sub %1").arg(a), f.folder, true, {}, 0);
    places << sub;
    for (int b = 0; b < 4; ++b) places << row(QString("Sub %1.%2").arg(a).arg(b), sub, true, {}, 0);
  }
  // Documents go round the 26 folders in turn. As 3 and 26 share no factor, the multipage ones
  // reach every folder and don't gather in a few. With N = 10,000 there are 3,334 of three pages
  // and 6,666 of one, 16,668 rows together.
  for (int d = 0; d < n; ++d) document(QString("Doc %1").arg(d), places[d % places.size()], d % 3 == 0 ? 3 : 1);
  const qint32 keep = row("Keep", 0, true, {}, 0);
  for (int d = 0; d < n / 10; ++d) document(QString("Kept %1").arg(d), keep, 1);
  // Placed at the top level, outside "Delete", so that it survives the folder run. 100 removals
  // leave 200 of its pages.
  f.pagesHead = document("Pages", 0, 300);
  main.commitTrans();
  for (dao::Database& s : subs) s.commitTrans();
  return f;
}

// --- The same work on plain SQLite ---

void Exec(sqlite3* db, const char* sql) { sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

// Reads the first two columns as numbers; NULL comes back as 0. Callers that need only the ID
// select a constant 0 as the second column. A statement without ?1 makes the first bind fail
// without effect, so its callers pass any number. The text is bound only when it isn't null.
QList<std::pair<qint64, int>> Rows(sqlite3* db, const char* sql, qint64 arg, const QByteArray& text = {}) {
  QList<std::pair<qint64, int>> out;
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
  sqlite3_bind_int64(st, 1, arg);
  if (!text.isNull()) sqlite3_bind_text(st, 2, text.constData(), int(text.size()), SQLITE_TRANSIENT);
  while (sqlite3_step(st) == SQLITE_ROW) out << std::pair{sqlite3_column_int64(st, 0), sqlite3_column_int(st, 1)};
  sqlite3_finalize(st);
  return out;
}

// Prepares and finalizes the statement on every call, so that cost is part of the plain times.
// Outside BEGIN and COMMIT each call is a transaction of its own.
void Run(sqlite3* db, const char* sql, qint64 a, qint64 b = 0) {
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
  sqlite3_bind_int64(st, 1, a);
  sqlite3_bind_int64(st, 2, b);
  sqlite3_step(st);
  sqlite3_finalize(st);
}

// Holds the connections and the state of the group being collected. The array is indexed by sub
// database number, so entry 0 stays null and must not be used.
struct Plain {
  sqlite3* main = nullptr;
  sqlite3* subs[3] = {nullptr, nullptr, nullptr};
  explicit Plain(const QString& mainPath) {
    sqlite3_open(QFile::encodeName(mainPath).constData(), &main);
    dao::detail::registerDutchCollation(main);  // the indexes' text order
    for (int s = 1; s <= 2; ++s) {
      sqlite3_open(QFile::encodeName(archive::subDatabasePath(mainPath, s)).constData(), &subs[s]);
      dao::detail::registerDutchCollation(subs[s]);
    }
  }
  // Closing the null entry 0 does nothing. Each method finalizes its statements before it returns,
  // as sqlite3_close refuses a connection that still has one open.
  ~Plain() {
    sqlite3_close(main);
    for (sqlite3* s : subs) sqlite3_close(s);
  }
  // The same walk and the same groups as ours: documents whole (their
  // pictures looked up first), each group's rows in one commit, then its
  // pictures in one commit per sub database; a folder's row goes with a
  // group after its contents.
  struct Child {
    qint64 id = 0;
    bool folder = false;
    // 0 when DATABASEID is NULL, as it is for folders.
    int sub = 0;
  };
  QHash<qint64, QList<qint64>> follows;  // a head's follow-up pages
  QHash<qint64, qint64> heads;           // a follow-up page's head
  QList<std::pair<qint64, int>> groupRows;  // id, sub database
  QList<qint64> groupFolders;
  int groupDocuments = 0;
  int groupLimit = 0;
  // Counts groups, not SQL commits: one group makes three, one in each database.
  int commits = 0;
  // Writes out the collected group and empties it; an empty group is neither written nor counted.
  // The main database goes first, so a stop in between leaves pictures without rows, not rows
  // without pictures.
  void flush() {
    if (groupRows.isEmpty() && groupFolders.isEmpty()) return;
    ++commits;
    Exec(main, "BEGIN IMMEDIATE");
    for (const auto& r : groupRows) Run(main, "DELETE FROM FOLDERS WHERE ID = ?1", r.first);
    for (qint64 f : groupFolders) Run(main, "DELETE FROM FOLDERS WHERE ID = ?1", f);
    Exec(main, "COMMIT");
    for (int s = 1; s <= 2; ++s) {
      Exec(subs[s], "BEGIN IMMEDIATE");
      for (const auto& r : groupRows)
        if (r.second == s) Run(subs[s], "DELETE FROM PICTURES WHERE ID = ?1", r.first);
      Exec(subs[s], "COMMIT");
    }
    groupRows.clear();
    groupFolders.clear();
    groupDocuments = 0;
  }
  // Reads the whole list and finalizes the statement before returning, so no read is open on
  // FOLDERS while flush deletes from it and commits.
  QList<Child> children(qint64 folder) {
    QList<Child> out;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(main, "SELECT ID, ISFOLDER, DATABASEID FROM FOLDERS WHERE PARENT = ?1 ORDER BY ISFOLDER", -1,
                       &st, nullptr);
    sqlite3_bind_int64(st, 1, folder);
    while (sqlite3_step(st) == SQLITE_ROW)
      out << Child{sqlite3_column_int64(st, 0), sqlite3_column_int(st, 1) != 0, sqlite3_column_int(st, 2)};
    sqlite3_finalize(st);
    return out;
  }
  // Goes depth first: a subfolder's ID is queued only after its contents, so its row leaves in the
  // same group as the last of them or in a later one.
  void walk(qint64 folder) {
    const QList<Child> kids = children(folder);
    // The pages of a document are siblings, so this one map gives the sub database of every
    // follow-up page and also tells whether a page's head is in this folder.
    QHash<qint64, int> subOf;
    for (const Child& c : kids) subOf.insert(c.id, c.sub);
    for (const Child& c : kids) {
      if (c.folder) {
        walk(c.id);
        groupFolders << c.id;
        continue;
      }
      if (heads.contains(c.id) && subOf.contains(heads.value(c.id))) continue;  // goes with its head
      QList<std::pair<qint64, int>> rows{{c.id, c.sub}};
      // A page that isn't in this folder gets 0 here, which makes the check below skip the
      // document.
      for (qint64 page : follows.value(c.id)) rows << std::pair{page, subOf.value(page)};
      // The number is tested before it is used as an index, because entry 0 is null. After the
      // first missing picture no further lookup is made.
      bool whole = true;
      for (const auto& r : rows)
        whole = whole && r.second > 0 && !Rows(subs[r.second], "SELECT ID, 0 FROM PICTURES WHERE ID = ?1", r.first).isEmpty();
      if (!whole) continue;
      groupRows << rows;
      // The limit counts documents, not rows: one of three pages adds three rows but only one to
      // the count.
      if (++groupDocuments >= groupLimit) flush();
    }
  }
  // Removes the contents of the folder; the folder's own row is left to the caller. The limit is
  // the number of documents in a group.
  void removeTree(qint64 folder, int limit) {
    groupLimit = limit;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(main, "SELECT ID, TEMPLATE1 FROM FOLDERS WHERE TEMPLATE1 LIKE 'MC%'", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
      // The head's ID follows the two-letter prefix: "MC27" on the rows 28 and 29 gives
      // follows[27] = 28, 29 and maps both back to 27.
      const qint64 head = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))).mid(2).toLongLong();
      follows[head] << sqlite3_column_int64(st, 0);
      heads.insert(sqlite3_column_int64(st, 0), head);
    }
    sqlite3_finalize(st);
    walk(folder);
    // Writes the last group, which is usually below the limit.
    flush();
  }
  // Page 1 goes; page 2 becomes the head; the rest move up.
  qint64 removeFirstPage(qint64 head) {
    const auto rows = Rows(main, "SELECT ID, PAGE FROM FOLDERS WHERE TEMPLATE1 = ?2 ORDER BY PAGE", head,
                           archive::multipageFollowTemplate(qint32(head)).toUtf8());
    // Has to be read before the head's row is deleted, as it tells where the picture is.
    const auto sub = Rows(main, "SELECT ID, DATABASEID FROM FOLDERS WHERE ID = ?1", head);
    // A document without follow-up pages is left as it is, and 0 is returned.
    if (rows.isEmpty()) return 0;
    const qint64 next = rows[0].first;
    Exec(main, "BEGIN");
    Run(main, "DELETE FROM FOLDERS WHERE ID = ?1", head);
    Run(main, "UPDATE FOLDERS SET PAGE = 1, TEMPLATE1 = 'MP[x]' WHERE ID = ?1", next);
    const QByteArray follows = archive::multipageFollowTemplate(qint32(next)).toUtf8();
    // Starts at 1 because the first row has become the head. Each other page names its head by ID,
    // so all must be rewritten: from 300 pages, 298 rows are updated here, and old page 3 becomes
    // page 2.
    for (int i = 1; i < rows.size(); ++i) {
      sqlite3_stmt* st = nullptr;
      sqlite3_prepare_v2(main, "UPDATE FOLDERS SET PAGE = ?1, TEMPLATE1 = ?3 WHERE ID = ?2", -1, &st, nullptr);
      sqlite3_bind_int64(st, 1, rows[i].second - 1);
      sqlite3_bind_int64(st, 2, rows[i].first);
      sqlite3_bind_text(st, 3, follows.constData(), int(follows.size()), SQLITE_TRANSIENT);
      sqlite3_step(st);
      sqlite3_finalize(st);
    }
    Exec(main, "COMMIT");
    Run(subs[sub.value(0).second], "DELETE FROM PICTURES WHERE ID = ?1", head);
    return next;
  }
};

// Takes only the files directly in the folder. Build has committed everything by then, so the copy
// starts with the same rows and pictures.
void CopyArchive(const QString& from, const QString& to) {
  for (const QString& name : QDir(from).entryList(QDir::Files)) QFile::copy(from + "/" + name, to + "/" + name);
}

}  // namespace

int main(int argc, char** argv) {
  // Must be set before QApplication is constructed, which picks the platform plugin; the progress
  // window then needs no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  int n = bench::size(10000, 200);
  QString keepDir;
  const QStringList args = app.arguments();
  // Stops one short of the end so that a value always follows; an option given last without one is
  // ignored. A count that isn't a number reads as 0 and is raised to 1.
  for (int i = 1; i + 1 < args.size(); ++i) {
    if (args[i] == "--count") n = std::max(1, args[i + 1].toInt());
    if (args[i] == "--keep") keepDir = args[i + 1];
  }
  QTemporaryDir temp;
  const QString ours = keepDir.isEmpty() ? temp.path() + "/ours" : keepDir;
  const QString plain = temp.path() + "/plain";
  QDir().mkpath(ours);
  QDir().mkpath(plain);
  const Fixture f = Build(ours, n);
  CopyArchive(ours, plain);
  const Fixture p{plain + "/Bench.dat", f.folder, f.pagesHead};

  if (DAOImpl::DBOpen(f.mainPath, false, false, v5()) != 0) {
    std::fprintf(stderr, "cannot open %s\n", qPrintable(f.mainPath));
    return 1;
  }
  frmProgress progress;
  progress.SetState(true, true);
  progress.show();
  // As the delete command drives the window.
  editing::DeleteHooks hooks;
  // The hooks hold references to the window, which must outlive their use.
  hooks.setProgress = [&](qint32 v, qint32 max) { progress.SetProgress(0, v, max); };
  hooks.setCaption = [&](const QString& c) { progress.SetCaption(0, c); };
  hooks.cancelled = [&] { return progress.Cancelled; };
  hooks = editing::PacedProgress(hooks);
  int commits = 0;
  editing::SetRowsCommittedHook([&] { ++commits; });
  const int documents = n;
  say("start delete");
  const double oursDelete = seconds([&] {
    editing::DeleteFolderTree(f.folder, hooks);
  });
  // Taken before the page removals, so that groups committed there can't enter the comparison.
  const int oursCommits = commits;
  g_bEcfMode = true;
  say("start pages");
  qint32 head = f.pagesHead;
  const double oursPages = seconds([&] {
    for (int i = 0; i < 100; ++i) {
      // The ID is passed as a variable and read back afterwards: it then names the head for the
      // next round. The page number is set to 1 afresh each time.
      qint32 nId = head, nPage = 1;
      editing::DBDeleteFromMultiPage(nId, nPage);
      head = nId;
    }
  });
  say("end pages");
  DAOImpl::DBClosePicbase();
  DAOImpl::DBClose();

  // Opened outside the timed part, so connecting doesn't count.
  Plain sql(p.mainPath);
  const double plainDelete = seconds([&] {
    // Uses the default document limit of our own delete, so both sides form groups of the same
    // size.
    sql.removeTree(p.folder, editing::DeleteGroupLimits{}.documents);
    Run(sql.main, "DELETE FROM FOLDERS WHERE ID = ?1", p.folder);
  });
  qint64 plainHead = p.pagesHead;
  const double plainPages = seconds([&] {
    for (int i = 0; i < 100; ++i) plainHead = sql.removeFirstPage(plainHead);
  });
  // Both did the same work: the same rows are left.
  const qsizetype plainLeft = Rows(sql.main, "SELECT ID, 0 FROM FOLDERS", 0).size();
  dao::Database check = dao::Database::open(f.mainPath, false, true, v5());
  qsizetype oursLeft = 0;
  for (dao::Recordset rs = check.openRecordset("SELECT ID FROM FOLDERS"); !rs.eof(); rs.moveNext()) ++oursLeft;
  std::printf("rows left: ours %lld, plain SQLite %lld\n", qint64(oursLeft), qint64(plainLeft));
  bench::agree(oursLeft == plainLeft, "ours and plain SQLite left different numbers of rows");
  for (int s = 1; s <= 2; ++s) {
    dao::Database sub = dao::Database::open(archive::subDatabasePath(f.mainPath, s), false, true, v5());
    qsizetype oursPictures = 0;
    for (dao::Recordset rs = sub.openRecordset("SELECT ID FROM PICTURES"); !rs.eof(); rs.moveNext()) ++oursPictures;
    const qsizetype plainPictures = Rows(sql.subs[s], "SELECT ID, 0 FROM PICTURES", 0).size();
    std::printf("pictures left in sub database %d: ours %lld, plain SQLite %lld\n", s, qint64(oursPictures),
                qint64(plainPictures));
    bench::agree(oursPictures == plainPictures, "ours and plain SQLite left different numbers of pictures");
  }
  std::printf("groups committed: ours %d, plain SQLite %d\n", oursCommits, sql.commits);
  std::printf("folder of %d documents: %.1f s, %.0f documents/s; plain SQLite %.1f s; ratio %.2f\n", documents,
              oursDelete, documents / oursDelete, plainDelete, oursDelete / plainDelete);
  // Seconds for 100 removals times 1000 / 100 give milliseconds for one: 0.5 s is 5.0 ms.
  std::printf("page 1 of 300 removed 100 times: %.1f ms a removal (aim < 100); plain SQLite %.1f ms; ratio %.2f\n",
              oursPages * 10.0, plainPages * 10.0, oursPages / plainPages);
  const std::string folder = QString("delete: folder of %1 documents").arg(documents).toStdString();
  bench::goal(folder + " vs plain SQLite, the same groups", oursDelete, plainDelete, "s", 2.0);
  // The 10 s don't scale with --count, so this figure means something else for another N.
  bench::goal(folder + " vs 10 s", oursDelete, 10.0, "s", 1.0);
  bench::goal("delete: page 1 of 300 removed vs 100 ms", oursPages * 10.0, 100.0, "ms", 1.0);
  if (!keepDir.isEmpty()) std::printf("archive kept in %s\n", qPrintable(keepDir));
  return 0;
}
