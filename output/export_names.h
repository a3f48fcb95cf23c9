#pragma once
// The names and formats of exported files, without a window: a database name
// as one safe path component, the extension part of a base path, the image
// format by colour depth, the containment of every written path in the
// destination, and the bytes of the properties file.

#include <QByteArray>
#include <QString>
#include <array>

namespace output {

// A database name (document or folder) as one file-name component: trimmed,
// made safe by FileOperations::SafeFileName, then control characters become
// "#", an empty name "#", a name of dots only "#" per dot, a leading "."
// "#". The result is never empty, ".", ".." or hidden, and holds no "/".
QString ExportFileComponent(const QString& name);

// The base path with its extension part (from the last "." after the last
// "/") replaced by `extension` (with its dot): "Report 1.5" + ".jpg" gives
// "Report 1.jpg".
QString ReplaceExtension(const QString& basePath, const QString& extension);

// The image file of a page by its bits per pixel: 8, 12, 16 and 24 bits
// JPEG (".jpg", format 10, quality 2), 1 bit TIFF G4 (".tif", 29), any
// other TIFF (".tif", 87), quality 0 for TIFF.
struct ImageFormat {
  QString extension;
  int format = 0;
  int quality = 0;
};
ImageFormat ExportImageFormat(int bits);
// A page of a multipage TIFF: 29 for 1 bit, 87 otherwise.
int MultipageFormat(int bits);

// True when `path` lies at or below `destination` by its text: absolute,
// without "." or ".." components once cleaned and inside the folder.
bool LiesInside(const QString& destination, const QString& path);
// True when the existing part of `path` (the path itself, or its nearest
// existing ancestor) resolves, links followed, to a place inside the
// destination's real path.
bool RealPathInside(const QString& destination, const QString& path);

// The fields of a properties file, as the row holds them.
struct ExportProperties {
  QString date;  // "yyyymmdd"
  QString name;
  std::array<QString, 5> words;
  QString notes;
  QString postal;
};
// The labels of the open database (name, words 1 to 5, postal code, notes).
struct ExportLabels {
  QString name;
  std::array<QString, 5> words;
  QString postal;
  QString notes;
  QString date;  // text 611
};
// A label with one trailing ":" removed.
QString LabelWithoutColon(const QString& label);
// The properties file's bytes: UTF-8, lines ended by CR LF, notes as stored.
QByteArray PropertiesFileBytes(const ExportLabels& labels, const ExportProperties& fields,
                               const QString& displayDate);

}  // namespace output
