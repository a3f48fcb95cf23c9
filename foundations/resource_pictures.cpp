/*
 * Turns a numbered bitmap of trov5wui.dll into a QImage, then a pixmap, then the content of a
 * label. LoadBitmapImage only reports failure, by a null image and a flag. The two functions after
 * it show a message and end the program.
 */
#include "foundations/resource_pictures.h"

#include <QLabel>

#include "foundations/log_writer.h"
#include "foundations/message_boxes.h"
#include "foundations/program_end.h"
#include "platform/files/library_loader.h"
#include "resourcelib/trov5wui.h"

namespace Resource {

QImage LoadBitmapImage(int number, bool* libraryLoaded) {
  LoadedLibrary library(QStringLiteral("trov5wui.dll"));
  auto loadBitmap = library.function<Trov5wuiLoadBitmapFn>("ResLoadBitmap");
  // A library that loads but lacks ResLoadBitmap counts as not loaded, so LoadResBitmap reports
  // the file as invalid instead of a picture as missing.
  if (libraryLoaded) *libraryLoaded = library.isLoaded() && loadBitmap;
  if (!loadBitmap) return QImage();
  int size = 0;
  const unsigned char* bytes = loadBitmap(number, &size);
  if (!bytes || size <= 0) return QImage();
  // fromData decodes into memory of our own before the library is freed.
  return QImage::fromData(bytes, size, "BMP");
}

QPixmap PictureFromBitmap(const QImage& bitmap) {
  QPixmap picture = bitmap.isNull() ? QPixmap() : QPixmap::fromImage(bitmap);
  if (picture.isNull()) {
    User::ShowError("Unable to load interface, please reinstall sortavo.", QString(), 0);
    EndProgram();
  }
  return picture;
}

void LoadResBitmap(QLabel* control, int number) {
  bool loaded = false;
  const QImage bitmap = LoadBitmapImage(number, &loaded);
  if (!loaded) {
    User::WriteLog(QStringLiteral("Failed to load library trov5wui.dll"), true, LOG_ERROR);
    User::ShowWarning("A file is missing or invalid: trov5wui.dll\r\nPlease reinstall Sortavo.",
                      QString(), 0);
    EndProgram();
  }
  const QPixmap picture = PictureFromBitmap(bitmap);
  // With a null control the load and its failure checks have still run.
  if (control) control->setPixmap(picture);
}

}  // namespace Resource
