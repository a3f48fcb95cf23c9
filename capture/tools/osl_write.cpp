// Writes a region template file: osl_write FILE REGION...
// Each REGION is left,top,width,height in 1/10000 of the page, e.g.
//   osl_write Templates/Invoice.osl 100,200,3000,1500 5000,0,5000,2000

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <cstdio>

#include "capture/ocr_template_file.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  // The first argument is the output file, so at least one region must follow it; bad usage or a
  // bad region exits with 2, a failed write with 1.
  if (args.size() < 2) {
    std::fprintf(stderr, "usage: osl_write FILE left,top,width,height ...\n");
    return 2;
  }
  std::vector<capture::TemplateRegion> regions;
  for (const QString& arg : args.mid(1)) {
    const QStringList parts = arg.split(QLatin1Char(','));
    bool ok = parts.size() == 4;
    int v[4] = {0, 0, 0, 0};
    // toInt clears ok at the first part that is not a number, which ends the loop:
    // "100,x,3000,1500" stops at i = 1.
    for (int i = 0; ok && i < 4; ++i) v[i] = parts[i].trimmed().toInt(&ok);
    if (!ok) {
      std::fprintf(stderr, "not a region: %s\n", qPrintable(arg));
      return 2;
    }
    regions.push_back({v[0], v[1], v[2], v[3]});
  }
  // Opened only once every region has parsed, since Truncate would otherwise empty an existing
  // file for a mistyped argument.
  QFile out(args.first());
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      out.write(capture::encodeTemplateFile(regions)) < 0) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(args.first()));
    return 1;
  }
  return 0;
}
