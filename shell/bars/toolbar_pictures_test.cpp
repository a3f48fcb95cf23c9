/*
 * Guards the link between the key list and the drawing code: each listed key must give a 16 x 16
 * picture that is neither blank nor equal to another, and unknown keys must give a null one.
 */
#include "shell/bars/toolbar_pictures.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QSet>

namespace shell {
namespace {

TEST(ToolbarPictures, EveryKeyHasAPictureOfItsOwn) {
  ASSERT_EQ(ToolbarPictureKeys().size(), 33);
  QSet<QByteArray> seen;
  for (const QString& key : ToolbarPictureKeys()) {
    const QImage image = ToolbarPicture(key).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(image.size(), QSize(16, 16)) << key.toStdString();
    QSet<QRgb> colours;
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) colours.insert(image.pixel(x, y));
    }
    // A key without drawing code leaves only the transparent colour, which counts as one.
    EXPECT_GE(colours.size(), 2) << key.toStdString() << " is blank";
    const QByteArray bytes(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
    EXPECT_FALSE(seen.contains(bytes)) << key.toStdString() << " looks like another picture";
    seen.insert(bytes);
  }
  EXPECT_TRUE(ToolbarPicture("IMG_UNKNOWN").isNull());
  EXPECT_TRUE(ToolbarPicture("").isNull());
  EXPECT_FALSE(DropDownPicture().isNull());
}

}  // namespace
}  // namespace shell
