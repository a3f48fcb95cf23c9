// The two searches through the dialog, with the result list filled, on an
// archive of documents with fields and 1-2 KB of recognised text in 500 leaf
// folders, in one run. Per case the search alone (its statements, the rows
// read, the matching) is set against a plain SQLite connection on the same
// file running the same statements with the same values, the layer's like()
// and collation registered on it, every selected column read (the simple
// search: the same term test in plain C++ over the same rows); the time the
// run spends filling the result list is measured apart and printed on its
// own line. Best of three rounds each, the two sides taking turns:
//   walk below folder id: n folders, ms, plain ms, ratio: x
//     one query per folder instead: n folders, ms
//   search <case>: hits n, ms, plain ms, ratio: x
//     fill <case>: n entries, ms
//     like <case>: the text clauses through like() against SQLite's LIKE
//
// search_engines_bench [--documents N] [--save FILE]
//   (100,000 unless given; --save keeps the archive built, for --archive)
// search_engines_bench --archive FILE --all
//   the same cases on an existing archive, opened read-only ("this folder"
//   below --this-folder ID, else below the first top folder)
// search_engines_bench --archive FILE [--name T] [--exact] [--word W]...
//   [--postal T] [--notes T] [--content T] [--barcode T] [--from YYYYMMDD]
//   [--to YYYYMMDD] [--folders-only] [--this-folder ID] [--simple TERMS]
//   one search with the controls filled as the command server does

#include <sqlite3.h>

#include <QApplication>
#include <QFile>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSet>
#include <QTemporaryDir>
#include "folders/list_view.h"
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <functional>
#include <stdexcept>

#include "bench/bench_smoke.h"
#include "database/archive_passwords.h"
#include "database/archive_templates.h"
#include "folders/folder_paths.h"
#include "folders/main_folders.h"
#include "foundations/program_state/database_globals.h"
#include "foundations/user_utilities.h"
#include "platform/dao/database.h"
#include "platform/dao/dutch_collation.h"
#include "platform/dao/jet_like.h"
#include "search/dlg_search.h"
#include "search/search_query.h"
#include "search/search_run.h"
#include "search/simple_terms.h"

namespace {

double millis(const std::function<void()>& body) {
  const auto start = std::chrono::steady_clock::now();
  body();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

const char* const kWords[] = {"invoice", "tax", "red", "car", "letter", "bank",  "insurance",
                              "contract", "receipt", "2004", "garden", "school", "energy", "rent"};

QString text(int seed, int length) {
  QString out;
  out.reserve(length + 16);
  std::uint32_t x = static_cast<std::uint32_t>(seed) * 2654435761u + 1;
  while (out.size() < length) {
    x = x * 1103515245u + 12345u;
    out += QLatin1String(kWords[(x >> 16) % std::size(kWords)]);
    out += QLatin1Char(' ');
  }
  return out;
}

// Folders 5 x 5 x 5 x 4 deep (the first area holds 100 leaves below it) and
// documents spread over the 500 leaves.
std::int32_t build(dao::Database& db, int documents) {
  const QString insert = QStringLiteral(
      "INSERT INTO Folders (Name, Parent, IsFolder, Date, Word1, Word2, Postal, Notes, Content) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
  db.beginTrans();
  std::int32_t next = 0;
  auto add = [&](const QString& name, const QVariant& parent, bool folder, const QVariantList& more) {
    const int md = (next % 12 + 1) * 100 + next % 28 + 1;
    QVariantList v{name, parent, folder, QStringLiteral("2004%1").arg(md, 4, 10, QChar('0'))};
    v += more;
    while (v.size() < 9) v << QVariant();
    db.execute(insert, v);
    return ++next;
  };
  QList<std::int32_t> leaves;
  std::int32_t firstArea = 0;
  for (int a = 0; a < 5; ++a) {
    const auto fa = add(QStringLiteral("Area %1").arg(a), QVariant(), true, {});
    if (a == 0) firstArea = fa;
    for (int b = 0; b < 5; ++b) {
      const auto fb = add(QStringLiteral("Group %1").arg(b), fa, true, {});
      for (int c = 0; c < 5; ++c) {
        const auto fc = add(QStringLiteral("Year %1").arg(2000 + c), fb, true, {});
        for (int d = 0; d < 4; ++d) leaves << add(QStringLiteral("Q%1").arg(d + 1), fc, true, {});
      }
    }
  }
  for (int i = 0; i < documents; ++i) {
    const QString name = i % 97 == 0 ? QStringLiteral("red car %1").arg(i)
                                     : QStringLiteral("Document %1").arg(i);
    const QString notes = i % 1000 == 0 ? QStringLiteral("barcode 1O0%1").arg(i) : QString();
    add(name, leaves[i % leaves.size()], false,
        {QLatin1String(kWords[i % std::size(kWords)]), QLatin1String(kWords[(i / 3) % std::size(kWords)]),
         QStringLiteral("%1 AB").arg(1000 + i % 9000), notes, text(i, 1024 + i % 1024)});
  }
  db.commitTrans();
  return firstArea;
}

struct Window {
  QWidget client;
  folders::MainFolders part{&client};
  dlgSearch dialog;
  Window() {
    for (folders::ListView* list : {part.lvFolders, part.lvSearchResults, part.lvFake})
      list->setColumnCount(3);
    part.hooks.isSearching = [this] { return dialog.m_bIsSearching; };
    part.hooks.database = [] { return &g_dbMain; };
    dialog.mainFolders = &part;
    dialog.lvRealRef = part.lvSearchResults;
    dialog.lvFakeRef = part.lvFake;
    dialog.SetUserMode(true);
    client.show();
  }
  void clear() {
    dialog.DoRefresh();
    dialog.dtFrom->setDate(QDate(1990, 1, 1));
    dialog.dtTo->setDate(QDate(2030, 12, 31));
  }
  int hits() const { return part.lvSearchResults->topLevelItemCount(); }
};

// A plain SQLite connection on the same file with the layer's like() and
// collation: the same SQL and values do the same work, minus the layer.
class Plain {
 public:
  explicit Plain(const QString& path) {
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, SQLITE_OPEN_READONLY, nullptr) !=
            SQLITE_OK ||
        dao::detail::registerDutchCollation(db_) != SQLITE_OK ||
        dao::detail::registerJetLike(db_) != SQLITE_OK)
      throw std::runtime_error("plain SQLite cannot open the archive");
  }
  ~Plain() { sqlite3_close(db_); }
  Plain(const Plain&) = delete;
  Plain& operator=(const Plain&) = delete;

  // Prepares sql once per call, binds values (ids as integers, the rest as
  // UTF-8 text) and hands every row to `row`.
  void run(const QString& sql, const QVariantList& values, const std::function<void(sqlite3_stmt*)>& row) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
      throw std::runtime_error(sqlite3_errmsg(db_));
    for (int i = 0; i < values.size(); ++i) {
      const QVariant& v = values[i];
      if (v.isNull()) {
        sqlite3_bind_null(st, i + 1);
      } else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong) {
        sqlite3_bind_int64(st, i + 1, v.toLongLong());
      } else {
        const QByteArray text = v.toString().toUtf8();
        sqlite3_bind_text(st, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
      }
    }
    while (sqlite3_step(st) == SQLITE_ROW) row(st);
    sqlite3_finalize(st);
  }

 private:
  sqlite3* db_ = nullptr;
};

// Every column of the current row read as a program reads it: numbers as
// numbers, texts as their UTF-8 bytes.
void readColumns(sqlite3_stmt* st) {
  for (int i = 0, n = sqlite3_column_count(st); i < n; ++i) {
    if (sqlite3_column_type(st, i) == SQLITE_TEXT)
      sqlite3_column_bytes(st, i), sqlite3_column_text(st, i);
    else
      sqlite3_column_int64(st, i);
  }
}

QString columnText(sqlite3_stmt* st, int i) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
  return text ? QString::fromUtf8(text, sqlite3_column_bytes(st, i)) : QString();
}

// The folders below `folder` by the walk's own statement, in the walk's order.
QList<std::int32_t> plainWalk(Plain& plain, std::int32_t folder) {
  QList<std::pair<std::int32_t, std::int32_t>> pairs;
  plain.run(folders::SubFolderWalk(folder).sql, folders::SubFolderWalk(folder).values, [&](sqlite3_stmt* st) {
    pairs.append({sqlite3_column_int(st, 0), sqlite3_column_int(st, 1)});
  });
  return folders::OrderSubFolders(folder, pairs);
}

// The walk as it was before it became one statement, for comparison: one
// query through the layer for the subfolders of each folder met.
qsizetype perFolderWalk(dao::Database& db, std::int32_t folder) {
  QList<std::int32_t> open{folder}, ids;
  QSet<std::int32_t> seen{folder};
  while (!open.isEmpty()) {
    dao::Recordset rs = db.openForwardOnly(
        QStringLiteral("SELECT ID FROM Folders WHERE Parent = ?1 AND IsFolder"), {open.takeLast()});
    for (; !rs.eof(); rs.moveNext()) {
      const std::int32_t id = rs.value(QStringLiteral("ID")).toInt();
      if (seen.contains(id)) continue;
      seen.insert(id);
      ids << id;
      open << id;
    }
  }
  return ids.size();
}

// The search's own statements and values (the subtree walk too), every row
// read, the barcode re-checked; nothing listed.
int plainAdvanced(Plain& plain, const search::SearchCriteria& c, std::int32_t folder) {
  int rows = 0;
  QList<std::int32_t> sub;
  if (c.thisFolder && folder != 0) sub = plainWalk(plain, folder);
  const search::SearchQuery q = search::BuildSearchQuery(c);
  for (const auto& batch : search::ParentBatches(c.thisFolder, folder, sub)) {
    const search::SqlPart s = search::BatchStatement(q, batch);
    plain.run(s.sql, s.values, [&](sqlite3_stmt* st) {
      readColumns(st);
      // Notes is the fifth column, Content the ninth.
      if (q.withContent && !search::MatchBarcode(columnText(st, 4), c.barcode) &&
          !search::MatchBarcode(columnText(st, 8), c.barcode))
        return;
      ++rows;
    });
  }
  return rows;
}

int plainSimple(Plain& plain, const QString& terms) {
  int rows = 0;
  QStringList must, mustNot;
  if (!search::ParseSimpleSearch(terms, must, mustNot))
    search::ParseSimpleSearch(User::RemoveQuotes(terms), must, mustNot);
  static const char* const kNames[] = {"Name", "Word1", "Word2", "Word3", "Word4",
                                       "Word5", "Notes", "Content", "Postal"};
  std::array<int, 9> at{};
  bool resolved = false;
  plain.run(QStringLiteral("SELECT * FROM Folders ORDER BY IsFolder, Name"), {}, [&](sqlite3_stmt* st) {
    if (!resolved) {
      for (std::size_t i = 0; i < at.size(); ++i)
        for (int k = 0; k < sqlite3_column_count(st); ++k)
          if (qstricmp(sqlite3_column_name(st, k), kNames[i]) == 0) at[i] = k;
      resolved = true;
    }
    readColumns(st);
    search::SimpleFields f;
    for (std::size_t i = 0; i < f.size(); ++i) f[i] = columnText(st, at[i]);
    if (search::MatchesTerms(f, must, mustNot)) ++rows;
  });
  return rows;
}

// Best of kRounds, ours and plain taking turns, so neither pays alone for a
// cold cache or a busy moment of the machine.
const int kRounds = bench::size(3, 1);

struct Timing {
  double search = 1e12, fill = 1e12, plain = 1e12;
};

// The text clauses alone (no dates, no order), through the layer's like()
// and through SQLite's own LIKE with the pattern turned into % and _.
void likeRatio(const char* name, dao::Database& db, const QString& path,
               const search::SearchCriteria& c) {
  search::SqlPart q = search::BuildSearchQuery(c).where;
  const qsizetype cut = q.sql.indexOf(QStringLiteral(" AND (Date IS NULL"));
  if (cut < 0) return;
  q.sql.truncate(cut);
  q.values = q.values.mid(0, q.values.size() - 2);
  q.sql.replace(q.sql.left(q.sql.indexOf(QStringLiteral(" FROM"))), QStringLiteral("SELECT ID"));
  int layerRows = 0, plainRows = 0;
  // Best of three each, so neither side pays for a cold cache.
  double layer = 1e12, builtIn = 1e12;
  for (int round = 0; round < 3; ++round)
    layer = std::min(layer, millis([&] {
      layerRows = 0;
      for (dao::Recordset rs = db.openForwardOnly(q.sql, q.values); !rs.eof(); rs.moveNext()) ++layerRows;
    }));
  sqlite3* plain = nullptr;
  sqlite3_open_v2(QFile::encodeName(path).constData(), &plain, SQLITE_OPEN_READONLY, nullptr);
  // The collation too, so the text columns' indexes serve both sides alike.
  dao::detail::registerDutchCollation(plain);
  QList<QByteArray> patterns;
  for (const QVariant& v : q.values)
    patterns << v.toString().replace('*', '%').replace('?', '_').toUtf8();
  for (int round = 0; round < 3; ++round)
    builtIn = std::min(builtIn, millis([&] {
    plainRows = 0;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(plain, q.sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) return;
    for (int i = 0; i < patterns.size(); ++i)
      sqlite3_bind_text(st, i + 1, patterns[i].constData(), -1, SQLITE_STATIC);
    while (sqlite3_step(st) == SQLITE_ROW) ++plainRows;
    sqlite3_finalize(st);
  }));
  sqlite3_close(plain);
  std::printf("  like %s: rows %d/%d, %.1f ms, sqlite LIKE %.1f ms, ratio: %.2f\n", name, layerRows,
              plainRows, layer, builtIn, layer / builtIn);
  bench::agree(layerRows == plainRows, std::string("like ") + name + ": the layer and SQLite's LIKE found different rows");
}

// The search alone (statements, rows read, matching) against plain; the
// list's fill on its own line.
void report(const char* name, int hits, const Timing& t) {
  std::printf("search %s: hits %d, %.1f ms, plain %.1f ms, ratio: %.2f\n", name, hits, t.search,
              t.plain, t.search / t.plain);
  std::printf("  fill %s: %d entries, %.1f ms\n", name, hits, t.fill);
  std::fflush(stdout);
}

// Runs ours through the dialog with the fill clock set.
void timeOurs(Timing& t, const std::function<void()>& search) {
  std::chrono::nanoseconds fill{0};
  search::SearchRun::SetFillClock(&fill);
  const double total = millis(search);
  search::SearchRun::SetFillClock(nullptr);
  const double fillMs = std::chrono::duration<double, std::milli>(fill).count();
  t.search = std::min(t.search, total - fillMs);
  t.fill = std::min(t.fill, fillMs);
}

// The value after a flag, or a null string.
QString option(const QStringList& args, const QString& flag) {
  const qsizetype at = args.indexOf(flag);
  return at > 0 && at + 1 < args.size() ? args[at + 1] : QString();
}

QDate ymd(const QString& text) { return QDate::fromString(text, QStringLiteral("yyyyMMdd")); }

// The controls from the command line; false when no criterion was given.
bool fillFromArgs(const QStringList& args, dlgSearch& d) {
  bool any = false;
  auto text = [&](const char* flag, const std::function<void(const QString&)>& set) {
    const QString v = option(args, QString::fromLatin1(flag));
    if (v.isNull()) return;
    set(v);
    any = true;
  };
  text("--name", [&](const QString& v) { d.txtName->setEditText(v); });
  text("--postal", [&](const QString& v) { d.txtPostal->setText(v); });
  text("--notes", [&](const QString& v) { d.txtNotes->setPlainText(v); });
  text("--content", [&](const QString& v) { d.txtOcr->setPlainText(v); });
  text("--barcode", [&](const QString& v) { d.txtBarcode->setText(v); });
  text("--from", [&](const QString& v) { d.dtFrom->setDate(ymd(v)); });
  text("--to", [&](const QString& v) { d.dtTo->setDate(ymd(v)); });
  std::size_t word = 0;
  for (qsizetype at = 0; at + 1 < args.size() && word < d.txtWord.size(); ++at) {
    if (args[at] != QLatin1String("--word")) continue;
    d.txtWord[word++]->setEditText(args[at + 1]);
    any = true;
  }
  auto flag = [&](const char* name, QCheckBox* box) {
    if (!args.contains(QString::fromLatin1(name))) return;
    box->setChecked(true);
    any = true;
  };
  flag("--exact", d.cbExact);
  flag("--folders-only", d.cbFoldersOnly);
  if (args.contains(QStringLiteral("--this-folder"))) {
    d.cbThisFolderOnly->setChecked(true);
    any = true;
  }
  return any;
}

struct Case {
  QString name;
  std::function<void(dlgSearch&)> set;
};

QList<Case> standardCases() {
  return {
      {"name", [](dlgSearch& d) { d.txtName->setEditText("red car 9"); }},
      {"two words", [](dlgSearch& d) {
         d.txtWord[0]->setEditText("tax");
         d.txtWord[1]->setEditText("bank");
       }},
      {"red car", [](dlgSearch& d) { d.txtNotes->setPlainText("red car"); }},
      {"barcode", [](dlgSearch& d) { d.txtBarcode->setText("1O0"); }},
      {"one month", [](dlgSearch& d) {
         d.dtFrom->setDate(QDate(2004, 3, 1));
         d.dtTo->setDate(QDate(2004, 3, 31));
       }},
      {"this folder", [](dlgSearch& d) { d.cbThisFolderOnly->setChecked(true); }},
  };
}

std::int32_t firstTopFolder(dao::Database& db) {
  dao::Recordset rs = db.openForwardOnly(
      QStringLiteral("SELECT ID FROM Folders WHERE Parent IS NULL AND IsFolder <> 0 ORDER BY ID"));
  return rs.eof() ? 0 : rs.value(QStringLiteral("ID")).toInt();
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  int documents = bench::size(100000, 2000);
  if (const QString n = option(args, QStringLiteral("--documents")); !n.isNull()) documents = n.toInt();
  const QString archivePath = option(args, QStringLiteral("--archive"));
  try {
    QTemporaryDir dir;
    QString path = archivePath;
    const QString connect = archive::connectString(archive::PasswordRole::Version5);
    std::int32_t area = 0;
    if (path.isEmpty()) {
      path = option(args, QStringLiteral("--save"));
      if (path.isEmpty()) path = dir.path() + "/main.dat";
      archive::writeTemplate(archive::Template::Folders, path);
      dao::Database db = dao::Database::open(path, false, false, connect);
      area = build(db, documents);
    } else if (!QFile::exists(path)) {
      std::fprintf(stderr, "failed: no archive %s\n", qPrintable(path));
      return 1;
    }
    g_dbMain = dao::Database::open(path, false, true, connect);
    if (const QString id = option(args, QStringLiteral("--this-folder")); !id.isNull())
      area = id.toInt();
    else if (area == 0)
      area = firstTopFolder(g_dbMain);
    search::SearchRun::SetPumpInterval(20);
    Window w;
    QList<Case> cases;
    QString simple = QStringLiteral("\"red car\" invoice -garden");
    if (archivePath.isEmpty() || args.contains(QStringLiteral("--all"))) {
      cases = standardCases();
    } else {
      simple = option(args, QStringLiteral("--simple"));
      w.clear();
      if (fillFromArgs(args, w.dialog) || simple.isNull())
        cases << Case{"archive", [&args](dlgSearch& d) { fillFromArgs(args, d); }};
    }
    w.part.FoldersLoad(area, 0, false, false);
    Plain plain(path);
    {
      // The walk below the folder on its own: through the layer against the
      // same statement read plainly.
      double walk = 1e12, plainWalkMs = 1e12, perFolder = 1e12;
      qsizetype n = 0, plainN = 0, perFolderN = 0;
      for (int round = 0; round < kRounds; ++round) {
        walk = std::min(walk, millis([&] { n = folders::SubFolders(g_dbMain, area).size() - 1; }));
        plainWalkMs = std::min(plainWalkMs, millis([&] { plainN = plainWalk(plain, area).size() - 1; }));
        perFolder = std::min(perFolder, millis([&] { perFolderN = perFolderWalk(g_dbMain, area); }));
      }
      bench::agree(n == plainN && n == perFolderN, "the walks below the folder found different folders");
      std::printf("walk below folder %d: %lld folders, %.1f ms, plain %.1f ms (%lld), ratio: %.2f\n", area,
                  static_cast<long long>(n), walk, plainWalkMs, static_cast<long long>(plainN),
                  walk / plainWalkMs);
      std::printf("  one query per folder instead: %lld folders, %.1f ms\n",
                  static_cast<long long>(perFolderN), perFolder);
    }
    for (const Case& c : cases) {
      Timing t;
      int rows = 0;
      for (int round = 0; round < kRounds; ++round) {
        w.clear();
        c.set(w.dialog);
        timeOurs(t, [&] { w.dialog.Search(); });
        t.plain = std::min(t.plain, millis([&] { rows = plainAdvanced(plain, w.dialog.Criteria(), area); }));
      }
      const QByteArray name = c.name.toUtf8();
      report(name.constData(), w.hits(), t);
      if (!bench::agree(rows == w.hits(), "search " + name.toStdString() + ": plain found " + std::to_string(rows)))
        std::printf("  (plain found %d)\n", rows);
      likeRatio(name.constData(), g_dbMain, path, w.dialog.Criteria());
    }
    if (!simple.isNull()) {
      w.dialog.txtSimpleSearch->setText(simple);
      Timing t;
      int rows = 0;
      for (int round = 0; round < kRounds; ++round) {
        timeOurs(t, [&] { w.dialog.SimpleSearch(); });
        t.plain = std::min(t.plain, millis([&] { rows = plainSimple(plain, w.dialog.txtSimpleSearch->text()); }));
      }
      report(archivePath.isEmpty() || args.contains(QStringLiteral("--all")) ? "three simple terms"
                                                                             : "simple terms",
             w.hits(), t);
      if (!bench::agree(rows == w.hits(), "simple terms: plain found " + std::to_string(rows)))
        std::printf("  (plain found %d)\n", rows);
    }
    g_dbMain = dao::Database();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "failed: %s\n", e.what());
    g_dbMain = dao::Database();
    return 1;
  }
  return 0;
}
