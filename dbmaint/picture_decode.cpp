/*
 * Decodes picture bytes into an image, which a separate step scales to fit a box.
 */
#include "dbmaint/picture_decode.h"

#include "platform/imaging/image_codec.h"
#include "platform/imaging/imaging_errors.h"

namespace dbmaint::PictureDecode {

int Decode(const QByteArray& bytes, QImage* shown) {
  imaging::ImageBuffer image;
  const int code = imaging::loadMemory(bytes, 1, image);
  // On failure *shown keeps its old value; a null shown just yields the code.
  if (code == 0 && shown) *shown = image.toQImage();
  return code;
}

QImage Thumbnail(const QImage& image, QSize box) {
  if (image.isNull() || box.isEmpty()) return {};
  // Smaller images grow too: 48x40 in a 90x70 box becomes 84x70.
  return image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

}  // namespace dbmaint::PictureDecode
