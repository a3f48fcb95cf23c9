/*
 * Picks the database and read-only flag a run works with, hooks before globals, and filters the
 * queue against that database.
 */
#include "capture/ocr_driver.h"

#include "foundations/program_state/database_globals.h"
#include "platform/dao/dao_error.h"
#include "platform/dao/database.h"
#include "platform/ocr/ocr_wrapper.h"

namespace capture {

OcrDriver::OcrDriver(OcrDriverHooks h) : hooks(std::move(h)) {}

// Only an absent hook falls back to g_dbMain; a hook returning null throws 3420, as a closed
// database does.
dao::Database& OcrDriver::db() const {
  dao::Database* d = hooks.database ? hooks.database() : &g_dbMain;
  if (d == nullptr || !d->isOpen()) throw dao::DaoError::make(3420);
  return *d;
}

bool OcrDriver::readOnly() const { return hooks.readOnly ? hooks.readOnly() : g_bReadOnlyDatabase; }

// db() throws before the queue is touched; ApplyOcr catches that and empties the queue.
bool OcrDriver::FilterUnprocessed() {
  return queue.filterUnprocessed(
      db(), [](int pos, int max, int mode) { return trovocr3::OcrSetProgress(pos, max, mode); });
}

}  // namespace capture
