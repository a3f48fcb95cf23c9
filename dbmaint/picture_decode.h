#pragma once
// The thorough check's decode of one stored picture, through the imaging
// layer: 0 when the page decodes (with the image for the thumbnail), else
// the layer's error number. Safe on any thread: each call decodes its own
// copy and the layer keeps no shared state but its once-set quiet mode.

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace dbmaint::PictureDecode {

int Decode(const QByteArray& bytes, QImage* shown);

// The image fitted into box (its aspect kept, smoothly scaled), as the
// progress window shows it; null for a null image or an empty box.
QImage Thumbnail(const QImage& image, QSize box);

}  // namespace dbmaint::PictureDecode
