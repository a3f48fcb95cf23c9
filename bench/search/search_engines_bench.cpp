// The two searches through the dialog, with the result list filled, against
// the same statement and values read with plain SQLite through the data
// layer (the simple search: the same term test in plain C++ over the same
// rows), in one run, on an archive of documents with fields and 1-2 KB of
// recognised text in 500 leaf folders. Prints one line per case:
//   search <case>: hits n, ms, plain ms, ratio: x
//
// search_engines_bench [--documents N]   (100,000 unless given)

#include <sqlite3.h>

#include <QApplication>
#include <QFile>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

#include "database/archive_passwords.h"
#include "database/archive_templates.h"
#include "database/state/database_globals.h"
#include "folders/folder_paths.h"
#include "folders/main_folders.h"
#include "platform/dao/database.h"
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
    for (QTreeWidget* list : {part.lvFolders, part.lvSearchResults, part.lvFake})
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

// The same statement and values, every row read, nothing listed.
double plainAdvanced(dao::Database& db, const search::SearchCriteria& c, std::int32_t folder,
                     const QList<std::int32_t>& sub, int& rows) {
  return millis([&] {
    rows = 0;
    const search::SearchQuery q = search::BuildSearchQuery(c);
    for (const auto& batch : search::ParentBatches(c.thisFolder, folder, sub)) {
      const search::SqlPart s = search::BatchStatement(q, batch);
      dao::Recordset rs = db.openForwardOnly(s.sql, s.values);
      for (; !rs.eof(); rs.moveNext()) {
        if (q.withContent &&
            !search::MatchBarcode(rs.value(QStringLiteral("Notes")).toString(), c.barcode) &&
            !search::MatchBarcode(rs.value(QStringLiteral("Content")).toString(), c.barcode))
          continue;
        rs.value(QStringLiteral("Name"));
        ++rows;
      }
    }
  });
}

double plainSimple(dao::Database& db, const QString& terms, int& rows) {
  return millis([&] {
    rows = 0;
    QStringList must, mustNot;
    search::ParseSimpleSearch(terms, must, mustNot);
    static const char* const kNames[] = {"Name", "Word1", "Word2", "Word3", "Word4",
                                         "Word5", "Notes", "Content", "Postal"};
    dao::Recordset rs = db.openForwardOnly(QStringLiteral("SELECT * FROM Folders ORDER BY IsFolder, Name"));
    for (; !rs.eof(); rs.moveNext()) {
      search::SimpleFields f;
      for (std::size_t i = 0; i < f.size(); ++i) f[i] = rs.value(QString::fromLatin1(kNames[i])).toString();
      if (search::MatchesTerms(f, must, mustNot)) ++rows;
    }
  });
}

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
}

void report(const char* name, int hits, double ours, double plain) {
  std::printf("search %s: hits %d, %.1f ms, plain %.1f ms, ratio: %.2f\n", name, hits, ours, plain,
              ours / plain);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  int documents = 100000;
  if (const int at = args.indexOf(QStringLiteral("--documents")); at > 0 && at + 1 < args.size())
    documents = args[at + 1].toInt();
  try {
    QTemporaryDir dir;
    const QString path = dir.path() + "/main.dat";
    archive::writeTemplate(archive::Template::Folders, path);
    const QString connect = archive::connectString(archive::PasswordRole::Version5);
    std::int32_t area = 0;
    {
      dao::Database db = dao::Database::open(path, false, false, connect);
      area = build(db, documents);
    }
    g_dbMain = dao::Database::open(path, false, true, connect);
    search::SearchRun::SetPumpInterval(20);
    Window w;
    struct Case {
      const char* name;
      std::function<void(dlgSearch&)> set;
    } cases[] = {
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
    const QList<std::int32_t> sub = folders::SubFolders(g_dbMain, area);
    w.part.FoldersLoad(area, 0, false, false);
    for (const Case& c : cases) {
      w.clear();
      c.set(w.dialog);
      const double ours = millis([&] { w.dialog.Search(); });
      int rows = 0;
      const double plain = plainAdvanced(g_dbMain, w.dialog.Criteria(), area, sub, rows);
      report(c.name, w.hits(), ours, plain);
      if (rows != w.hits()) std::printf("  (plain found %d)\n", rows);
      likeRatio(c.name, g_dbMain, path, w.dialog.Criteria());
    }
    w.dialog.txtSimpleSearch->setText("\"red car\" invoice -garden");
    const double ours = millis([&] { w.dialog.SimpleSearch(); });
    int rows = 0;
    const double plain = plainSimple(g_dbMain, w.dialog.txtSimpleSearch->text(), rows);
    report("three simple terms", w.hits(), ours, plain);
    g_dbMain = dao::Database();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "failed: %s\n", e.what());
    g_dbMain = dao::Database();
    return 1;
  }
  return 0;
}
