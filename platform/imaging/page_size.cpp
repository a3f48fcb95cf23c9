/*
 * Runs the load's header check into a local size and hands that over only when the check succeeds.
 */
#include "platform/imaging/page_size.h"

#include "platform/imaging/decode_check.h"
#include "platform/imaging/imaging_errors.h"

namespace imaging {

int readPageSize(const QByteArray& bytes, QSize& size) {
  long long peakBytes = 0;
  QSize loaded;
  const int rc = checkDecode(bytes, 0, false, peakBytes, &loaded);
  if (rc == kImgOk) size = loaded;
  return rc;
}

}  // namespace imaging
