#pragma once
// Where the viewer's pictures come from: the picture store reads a row's
// picture from its sub database into an imaging control. The viewer never
// opens sub databases itself.

#include <QByteArray>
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
  // The stored bytes of the picture of row `id`, not decoded. False when
  // there are none, when they cannot be read (silent: LastLoadHeld tells a
  // held file) and from a source that does not give them; the caller then
  // loads the picture instead.
  virtual bool ReadPicture(qint32 id, QByteArray& bytes) {
    Q_UNUSED(id);
    Q_UNUSED(bytes);
    return false;
  }
};

}  // namespace viewer
