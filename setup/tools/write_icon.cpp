// Writes the launcher's icon as a PNG file: the desktop entries of an
// installation show it. write_icon <file.png>
#include <QGuiApplication>

#include "setup/sortavo_icon.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc != 2) return 2;
  return Setup::SortavoIcon().save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
