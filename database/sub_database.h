#pragma once
// Where an archive's sub databases lie: beside the main database, named
// after it.

#include <QString>

namespace dao {
class Database;
}

namespace archive {

// The main database's path up to its extension's dot, "_", the Databases
// row's ID in decimal and ".pdb": C:/Archive/Scanbase30.dat and 12 give
// C:/Archive/Scanbase30_12.pdb. Only a dot in the file name counts; a main
// database without an extension keeps its whole path before the "_".
QString subDatabasePath(const QString& mainDatabasePath, qint32 id);

// True when a Databases row's stored path names a file of its own beside
// the main database: a plain file (no link) in the main database's folder,
// neither the main database nor the file at the row's derived path, and not
// plainly something else than a picture database while the derived file is
// one. Such a row keeps its path: what stands at the derived name may be a
// stray, and only the maintenance tool's renumbering brings the stored file
// there. A path into another folder (a copied or moved archive) is not one.
bool storedFileStandsApart(const QString& mainDatabasePath, const QString& stored, qint32 id);

// The file holding the pictures of Databases row id whose stored path is
// `stored`: that path when the row keeps it (storedFileStandsApart), else
// the derived path. Every reader and writer of pictures, the maintenance
// tool included, picks the file by this one rule, so a stray at the derived
// name is never read or written for a row that keeps its path.
QString subDatabaseFile(const QString& mainDatabasePath, qint32 id, const QString& stored);
// The same for row id as the main database `main` stores it; the derived
// path when the row is missing or names nothing. Throws dao::DaoError when
// the row cannot be read.
QString subDatabaseFileOf(dao::Database& main, const QString& mainDatabasePath, qint32 id);

// 0 when the file opens, shared and read-only, with the version-5 or
// version-4 password and holds a Pictures table: one of our picture
// databases. Otherwise the layer's error number. Nothing is written to it.
int pictureDatabaseError(const QString& path);
inline bool isPictureDatabase(const QString& path) { return pictureDatabaseError(path) == 0; }

// Whether the file at path may hold a document's picture: one of our
// picture databases with a Pictures row, or one that any other connection,
// of this process or another, has open right now (it is not waited for):
// a program that has just made a sub database, or has it open, may be
// writing its first picture there. A store commits its pictures before the
// rows that name them, so such a file is never set aside to reuse its
// Databases row. False for a missing file, an empty one, and one that is
// plainly no picture database. When false for one of our picture
// databases, `hold` receives the file opened exclusively: while it stays
// open nobody else opens the file, so it can be set aside before anyone
// starts to write into it.
bool mayHoldPictures(const QString& path, dao::Database& hold);

}  // namespace archive
