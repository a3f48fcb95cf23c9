// Writes, with the main program's own archive code, the archive the reader's
// read-only test opens: two sub databases (the second listed under a stale
// path), a folder, picture documents, a multipage document whose page sizes
// were never stored, a memo, recognised text, Null dates and a document
// without a picture. Usage: make_reader_archive <folder>; prints the main
// database's path.

#include <QGuiApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

#include "database/archive_passwords.h"
#include "database/archive_templates.h"
#include "database/sub_database.h"
#include "foundations/program_state/reader_edition.h"
#include "platform/dao/database.h"
#include "viewer/testing/viewer_archive.h"

static_assert(!ReaderEdition, "the archive comes from the main program's code");

int main(int argc, char** argv) {
  // The page images are drawn with fonts: a GUI application, off screen.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_reader_archive <folder>\n");
    return 2;
  }
  const QString folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
  try {
    QDir().mkpath(folder);
    viewertest::ViewerArchive a(folder, true);
    dao::Database& db = a.main();
    db.execute("INSERT INTO Folders(Name, Parent, IsFolder, DatabaseID) VALUES ('Letters', 0, -1, 0)");
    const qint32 letters =
        db.openRecordset("SELECT ID FROM Folders WHERE Name = 'Letters'").value("ID").toInt();
    const qint32 first = a.addRow(viewertest::encodePage(240, 320, 24));
    const qint32 second = a.addRow(viewertest::encodePage(320, 240, 8));
    const std::vector<qint32> pages = a.addMultipage(
        {viewertest::encodePage(200, 280, 1), viewertest::encodePage(280, 200, 8),
         viewertest::encodePage(210, 297, 24)},
        false);
    const qint32 unlinked = a.addRow(QByteArray());
    db.execute("UPDATE Folders SET DatabaseID = 0 WHERE ID = ?1", {unlinked});
    for (const qint32 id : {first, second, pages.front(), unlinked})
      db.execute("UPDATE Folders SET Parent = ?1 WHERE ID = ?2", {letters, id});
    for (std::size_t i = 1; i < pages.size(); ++i)
      db.execute("UPDATE Folders SET Parent = ?1 WHERE ID = ?2", {letters, pages[i]});
    db.execute("UPDATE Folders SET Content = ?1, Date = '2004-03-01', Word1 = 'invoice' "
               "WHERE ID = ?2",
               {QStringLiteral("Payment is due within thirty days."), first});
    db.execute("INSERT INTO Memos(Id, X, Y, Width, Height, Expanded, MemoText) "
               "VALUES (?1, 10, 10, 120, 60, -1, 'Call back on Monday')",
               {first});
    // A second sub database beside the main one, listed where it once was.
    const QString sub2 = archive::subDatabasePath(a.mainPath(), 2);
    archive::writeTemplate(archive::Template::Pictures, sub2);
    db.execute("INSERT INTO Databases(ID, Database) VALUES (2, ?1)",
               {QStringLiteral("/media/old-disk/Archive/") + QFileInfo(sub2).fileName()});
    db.execute("INSERT INTO Folders(Name, Parent, IsFolder, DatabaseID) VALUES ('Far', ?1, 0, 2)",
               {letters});
    const qint32 far =
        db.openRecordset("SELECT ID FROM Folders WHERE Name = 'Far'").value("ID").toInt();
    {
      dao::Database s = dao::Database::open(
          sub2, false, false, archive::connectString(archive::PasswordRole::Version5));
      s.execute("INSERT INTO Pictures(ID, Picture) VALUES (?1, ?2)",
                {far, viewertest::encodePage(300, 200, 24)});
    }
    std::printf("%s\n", qPrintable(a.mainPath()));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_reader_archive: %s\n", e.what());
    return 1;
  }
  return 0;
}
