/*
 * Maps a picture number to a span over embedded bytes; callers get a view, not a copy.
 */
#include "resourcelib/bitmaps.h"

#include "resourcelib/embedded_pictures.h"

namespace trov5wui {

std::span<const unsigned char> BitmapBytes(int number) {
  switch (number) {
    case 25019: return {kAboutPicture, kAboutPictureSize};
    case 25020: return {kSplashPicture, kSplashPictureSize};
    default: return {};
  }
}

}  // namespace trov5wui
