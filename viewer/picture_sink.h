#pragma once
// Where the viewer's edited pictures go: the picture store writes the image
// of an imaging control back to a row's picture in its sub database.

#include <QtGlobal>

namespace imaging {
class ImagingControl;
}

namespace viewer {

class PictureSink {
 public:
  virtual ~PictureSink() = default;
  // Stores the image of `control` as the picture of row `id` when the
  // control reports a change (or Force). True when stored or when there was
  // nothing to store; False when the row could not be written. A store may
  // throw for a missing row; the viewer counts that as False.
  virtual bool DBPicSave2(qint32 id, bool Force, imaging::ImagingControl& control) = 0;
};

}  // namespace viewer
