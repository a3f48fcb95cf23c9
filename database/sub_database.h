#pragma once
// Where an archive's sub databases lie: beside the main database, named
// after it.

#include <QString>

namespace archive {

// The main database's path up to its extension's dot, "_", the Databases
// row's ID in decimal and ".pdb": C:/Archive/Scanbase30.dat and 12 give
// C:/Archive/Scanbase30_12.pdb. Only a dot in the file name counts; a main
// database without an extension keeps its whole path before the "_".
QString subDatabasePath(const QString& mainDatabasePath, qint32 id);

}  // namespace archive
