// The decoders ahead of the thorough check: the results taken in the
// check's order are those of decoding each picture where it stands, and a
// result is only ever given for the very bytes it was queued with.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <vector>

#include "dbmaint/picture_decode.h"
#include "dbmaint/picture_decode_ahead.h"

namespace {

QByteArray page(int seed, const char* format) {
  QImage image(48 + seed % 7, 40 + seed % 5, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(x * 5 + seed, y * 6, (x ^ y ^ seed) & 255));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes;
}

// Sixty pictures, a damaged one (garbage, cut short) at known places.
std::vector<QByteArray> pictures() {
  std::vector<QByteArray> all;
  for (int i = 0; i < 60; ++i) {
    QByteArray bytes = page(i, i % 2 ? "PNG" : "JPEG");
    if (i % 13 == 5) bytes = bytes.left(bytes.size() / 3);
    if (i == 31) bytes = QByteArray(400, 'x');
    all.push_back(bytes);
  }
  return all;
}

TEST(PictureDecodeAhead, ResultsInOrderAreThoseOfDecodingEachPictureInPlace) {
  const QSize box(90, 70);
  const std::vector<QByteArray> all = pictures();
  for (const int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    dbmaint::PictureDecodeAhead ahead(box, threads);
    for (int i = 0; i < int(all.size()); ++i) ahead.Add(1000 + i, all[size_t(i)]);
    int damaged = 0;
    for (int i = 0; i < int(all.size()); ++i) {
      const auto result = ahead.Take(1000 + i, all[size_t(i)]);
      ASSERT_TRUE(result.has_value()) << i;
      QImage shown;
      const int code = dbmaint::PictureDecode::Decode(all[size_t(i)], &shown);
      EXPECT_EQ(result->code, code) << i;
      damaged += code != 0;
      if (code == 0) {
        EXPECT_EQ(result->thumbnail, dbmaint::PictureDecode::Thumbnail(shown, box)) << i;
      } else {
        EXPECT_TRUE(result->thumbnail.isNull()) << i;
      }
    }
    EXPECT_EQ(damaged, 5);  // 5, 18, 31, 44, 57
    EXPECT_EQ(ahead.Queued(), 0u);
  }
}

TEST(PictureDecodeAhead, GivesNothingForOtherBytesOrAPictureNotQueued) {
  dbmaint::PictureDecodeAhead ahead(QSize(50, 50), 2);
  const QByteArray a = page(1, "PNG"), b = page(2, "PNG"), c = page(3, "PNG");
  ahead.Add(1, a);
  ahead.Add(2, b);
  ahead.Add(3, c);
  // The check read other bytes for document 1 than were read ahead.
  EXPECT_FALSE(ahead.Take(1, b).has_value());
  // Document 2 was passed by: taking 3 drops it.
  const auto third = ahead.Take(3, c);
  ASSERT_TRUE(third.has_value());
  EXPECT_EQ(third->code, 0);
  EXPECT_FALSE(ahead.Take(2, b).has_value());
  EXPECT_FALSE(ahead.Take(4, a).has_value());
  EXPECT_EQ(ahead.Queued(), 0u);
}

TEST(PictureDecodeAhead, StopsWithPicturesStillQueued) {
  const std::vector<QByteArray> all = pictures();
  dbmaint::PictureDecodeAhead ahead(QSize(60, 60), 3);
  for (int i = 0; i < int(all.size()); ++i) ahead.Add(i, all[size_t(i)]);
  ASSERT_TRUE(ahead.Take(0, all[0]).has_value());
  EXPECT_EQ(ahead.Queued(), all.size() - 1);
  // The destructor drops the rest and joins the workers.
}

}  // namespace
