#pragma once
// Real page images for the tests: text pages drawn with QPainter at a given
// resolution, at each depth the control holds.

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QString>
#include <cstdint>
#include <functional>

#include "platform/imaging/image_buffer.h"

struct Pix;  // Leptonica's picture

namespace testpages {

// A white page of `width` x `height` pixels at `dpi` with lines of black
// text (y 180 to 850), a solid black box at kBlackBox, and (in colour) a red bar at
// kRedBar; scaled with the page size where the page is not 850 x 1100.
inline const QRect kBlackBox(60, 60, 120, 80);
inline const QRect kRedBar(300, 60, 400, 40);
QImage textPage(int width = 850, int height = 1100, int dpi = 100);

// The page at 1, 4, 8 or 24 bits (4: sixteen grey levels).
imaging::ImageBuffer page(int bits, int width = 850, int height = 1100, int dpi = 100);

// Mean absolute difference of the grey values of two pictures of equal size
// (0 to 255); 255 when the sizes differ.
double meanGreyDifference(const QImage& a, const QImage& b);

// Grey value (0 black, 255 white) of an image pixel.
int greyAt(const imaging::ImageBuffer& image, int x, int y);

// Count of pixels darker than mid grey inside the rectangle.
int darkPixels(const imaging::ImageBuffer& image, const QRect& rect);

QString writeFile(const QString& path, const QByteArray& bytes);

// The bytes one of Leptonica's writers put in memory (its data and size),
// taken over: the library's buffer is freed.
QByteArray fromLept(unsigned char* data, size_t size);

// What one of Leptonica's in-memory writers makes of a width x height
// picture of one value at `depth`: a grey level at 8 bits, an RGBA value at
// 32 with `spp` samples a pixel; a picture of another depth stays as
// created. Empty when the writer fails.
using LeptWriter = std::function<int(unsigned char** data, size_t* size, Pix* pix)>;
QByteArray flatLeptFile(int width, int height, int depth, std::uint32_t value, int spp,
                        const LeptWriter& write);

}  // namespace testpages
