// The installer's part for `make run`: writes the empty default archive
// "Scanbases/Scanbase30.dat" below the given program folder when nothing is
// at that name yet.
//
//   sortavo_write_default_archive <program folder>

#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <exception>

#include "database/archive_templates.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <program folder>\n", argv[0]);
    return 2;
  }
  const QString folder = QFile::decodeName(argv[1]) + QStringLiteral("/Scanbases");
  const QString path = folder + QStringLiteral("/Scanbase30.dat");
  if (QFileInfo(path).exists() || QFileInfo(path).isSymLink()) return 0;
  if (!QDir().mkpath(folder)) {
    std::fprintf(stderr, "cannot make %s\n", qPrintable(folder));
    return 1;
  }
  try {
    archive::writeTemplate(archive::Template::Folders, path);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path), e.what());
    return 1;
  }
  std::printf("Wrote the default archive %s\n", qPrintable(path));
  return 0;
}
