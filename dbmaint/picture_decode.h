#pragma once
// The thorough check's decode of one stored picture, through the imaging
// layer: 0 when the page decodes (with the image for the thumbnail), else
// the layer's error number.

#include <QByteArray>
#include <QImage>

namespace dbmaint::PictureDecode {

int Decode(const QByteArray& bytes, QImage* shown);

}  // namespace dbmaint::PictureDecode
