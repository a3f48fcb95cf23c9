// Plays the installer's part for `make run`: writes the default archive
// below the program folder when it is missing, never over an existing file.
//
//   sortavo_install_archive <program folder>

#include <cstdio>

#include "database/default_archive.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <program folder>\n", argv[0]);
    return 2;
  }
  QString error;
  switch (archive::installDefaultArchive(QString::fromLocal8Bit(argv[1]), &error)) {
    case archive::InstallResult::Written:
      std::printf("Default archive written below %s\n", argv[1]);
      return 0;
    case archive::InstallResult::AlreadyThere:
      return 0;
    case archive::InstallResult::Failed:
      std::fprintf(stderr, "Default archive not written: %s\n", qPrintable(error));
      return 1;
  }
  return 1;
}
