#pragma once
// Where the viewer's pictures come from: the picture store reads a row's
// picture from its sub database into an imaging control. The viewer never
// opens sub databases itself.

#include <QtGlobal>

namespace imaging {
class ImagingControl;
}

namespace viewer {

class PictureSource {
 public:
  virtual ~PictureSource() = default;
  // Loads the picture of the Folders row `id` into `target`. True when the
  // control holds it afterwards; on failure the source logs (and shows its
  // box where it shows boxes) and the control's image is left to the caller.
  virtual bool LoadPicture(qint32 id, imaging::ImagingControl& target) = 0;
  // Whether the last LoadPicture failed because another program holds the
  // picture's file past the wait for it (trying again later may succeed).
  virtual bool LastLoadHeld() const { return false; }
};

}  // namespace viewer
