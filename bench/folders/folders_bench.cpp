// Opening a folder of 10,000 documents of every kind (rows, kinds, page
// counts, list texts) and listing a folder of 2,000 child folders with the
// count that decides each child's placeholder, through the folder modules
// and through plain SQLite calls on the same archive in the same run; then
// the same through the main window's folder part, offscreen: the document
// list filled and painted, and the 2,000 folders expanded by the mouse and
// painted. Prints times and ratios.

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

namespace {

constexpr int kDocuments = 10000;
constexpr int kChildren = 2000;
constexpr int kTotalRows = 50000;
constexpr int kRounds = 5;

double millis(const std::function<void()>& body) {
  const auto start = std::chrono::steady_clock::now();
  body();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "failed: %s\n", what);
    std::exit(1);
  }
}

struct Archive {
  std::int32_t docs = 0;
  std::int32_t many = 0;
  long long rows = 0;
};

Archive build(dao::Database& db) {
  Archive a;
  const QString insert = QStringLiteral(
      "INSERT INTO Folders (Name, Parent, IsFolder, Date, Template1, Page) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  auto add = [&](const QString& name, const QVariant& parent, bool folder, const QVariant& t,
                 int page) {
    db.execute(insert, {name, parent, folder, QStringLiteral("20040105"), t, page});
    ++a.rows;
    return db.openRecordset(QStringLiteral("SELECT MAX(ID) AS M FROM Folders")).value("M").toInt();
  };
  db.beginTrans();
  a.docs = add(QStringLiteral("Documents"), QVariant(), true, QVariant(), 1);
  a.many = add(QStringLiteral("Many folders"), QVariant(), true, QVariant(), 1);
  const char* stored[] = {"FFSTR_PDF", "FFSTR_DOC", "FFSTR_TXT", "FFSTR_RTF", "FFSTR_HTM",
                          "FFSTR_UDFX"};
  for (int i = 0; i < kDocuments; ++i) {
    const QString name = QStringLiteral("Scan %1").arg((i * 7919) % kDocuments, 5, 10, QChar('0'));
    switch (i % 8) {
      case 0: {
        const std::int32_t head = add(name, a.docs, false, QStringLiteral("MP[x]"), 1);
        for (int p = 2; p <= 2 + i % 3; ++p)
          add(name, a.docs, false, QStringLiteral("MC%1").arg(head), p);
        break;
      }
      case 1:
      case 2:
        add(name, a.docs, false, QVariant(), 1);
        break;
      default:
        add(name, a.docs, false, QString::fromLatin1(stored[i % 6]), 1);
    }
  }
  for (int i = 0; i < kChildren; ++i) {
    const std::int32_t child =
        add(QStringLiteral("Folder %1").arg(i), a.many, true, QVariant(), 1);
    if (i % 3 == 0) add(QStringLiteral("Inner"), child, true, QVariant(), 1);
  }
  while (a.rows < kTotalRows) add(QStringLiteral("Other"), QVariant(), false, QVariant(), 1);
  db.commitTrans();
  return a;
}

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
  sqlite3_prepare_v2(p.db,
                     "SELECT Template1, MAX(Page) FROM Folders WHERE substr(Template1, 1, 2) = "
                     "'MC' GROUP BY Template1",
                     -1, &s, nullptr);
  while (sqlite3_step(s) == SQLITE_ROW) sqlite3_column_int(s, 1);
  sqlite3_finalize(s);
  return n;
}

// The child folders in name order and one count per child.
long long plainChildren(Plain& p, std::int32_t folder) {
  long long placeholders = 0;
  sqlite3_stmt* s = nullptr;
  sqlite3_stmt* c = nullptr;
  sqlite3_prepare_v2(p.db, "SELECT ID, Name FROM Folders WHERE Parent = ?1 AND IsFolder ORDER BY Name",
                     -1, &s, nullptr);
  sqlite3_prepare_v2(p.db, "SELECT COUNT(ID) FROM Folders WHERE Parent = ?1 AND IsFolder", -1, &c,
                     nullptr);
  sqlite3_bind_int(s, 1, folder);
  while (sqlite3_step(s) == SQLITE_ROW) {
    sqlite3_column_text(s, 1);
    sqlite3_bind_int(c, 1, sqlite3_column_int(s, 0));
    if (sqlite3_step(c) == SQLITE_ROW && sqlite3_column_int(c, 0) > 0) ++placeholders;
    sqlite3_reset(c);
  }
  sqlite3_finalize(c);
  sqlite3_finalize(s);
  return placeholders;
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
      dao::Database db = dao::Database::open(path, false, false, connect);
      a = build(db);
    }
    dao::Database db = dao::Database::open(path, false, true, connect);
    Plain plain(path);
    double layerList = 1e9, plainList = 1e9, layerTree = 1e9, plainTree = 1e9;
    long long listed = 0, plainListed = 0, placeholders = 0, plainPlaceholders = 0;
    auto none = [](std::int32_t) { return false; };
    for (int r = 0; r < kRounds; ++r) {
      layerList = std::min(layerList, millis([&] {
                             listed = folders::LoadFolderRows(db, a.docs).rows.size();
                           }));
      plainList = std::min(plainList, millis([&] { plainListed = plainFolder(plain, a.docs); }));
      layerTree = std::min(layerTree, millis([&] {
                             placeholders =
                                 folders::PlanChildLoad(db, a.many, false, none, none)
                                     .placeholders.size();
                           }));
      plainTree =
          std::min(plainTree, millis([&] { plainPlaceholders = plainChildren(plain, a.many); }));
    }
    check(listed == kDocuments && plainListed == kDocuments, "both list every document");
    check(placeholders == plainPlaceholders && placeholders == (kChildren + 2) / 3,
          "both find the same placeholders");
    std::printf("archive of %lld rows\n", a.rows);
    std::printf("open folder of %d documents (rows, kinds, pages, dates; best of %d): "
                "folders %.1f ms, plain %.1f ms, ratio %.2f\n",
                kDocuments, kRounds, layerList, plainList, layerList / plainList);
    std::printf("list %d child folders with placeholder counts (best of %d): "
                "folders %.1f ms, plain %.1f ms, ratio %.2f\n",
                kChildren, kRounds, layerTree, plainTree, layerTree / plainTree);

    // The window's part: filled, selected, located and painted.
    QWidget client;
    client.resize(800, 700);
    folders::MainFolders part(&client);
    part.hooks.database = [&db] { return &db; };
    part.tvFolders->setGeometry(0, 0, 400, 300);
    part.lvFolders->setGeometry(0, 330, 400, 360);
    client.show();
    QCoreApplication::processEvents();
    double widgetList = 1e9, widgetTree = 1e9;
    for (int r = 0; r < kRounds; ++r) {
      widgetList = std::min(widgetList, millis([&] {
                              part.FoldersLoad(a.docs, 0, true, false);
                              part.lvFolders->viewport()->repaint();
                            }));
      check(part.lvFolders->topLevelItemCount() == kDocuments, "the list shows every document");
      folders::ClearKeyed(part.tvFolders);
      part.FoldersLoad(0, 0, true, false);
      QTreeWidgetItem* many = folders::GetNode(part.tvFolders, a.many);
      check(many && many->childCount() == 1, "the folder starts with its placeholder");
      widgetTree = std::min(widgetTree, millis([&] {
                              part.m_bMayExpand = true;  // as a press on its button sets it
                              many->setExpanded(true);
                              part.tvFolders->viewport()->repaint();
                            }));
      many = folders::GetNode(part.tvFolders, a.many);
      check(many && many->childCount() == kChildren, "the expansion loads every child");
    }
    std::printf("document list filled and painted (best of %d): %.1f ms, plain %.1f ms, "
                "ratio %.2f (aim: under 1000 ms)\n",
                kRounds, widgetList, plainList, widgetList / plainList);
    std::printf("%d child folders expanded and painted (best of %d): %.1f ms, plain %.1f ms, "
                "ratio %.2f\n",
                kChildren, kRounds, widgetTree, plainTree, widgetTree / plainTree);
  } catch (const dao::DaoError& e) {
    std::fprintf(stderr, "%d %s\n", e.number(), qPrintable(e.description()));
    return 1;
  }
  return 0;
}
