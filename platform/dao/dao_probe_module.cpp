// A library loaded at run time that opens databases through the layer, as
// the resource library's compaction worker and the conversion component do.
// Test use only.

#include "platform/dao/database.h"

extern "C" __attribute__((visibility("default"))) int dao_probe_open(const char* path,
                                                                     int exclusive,
                                                                     const char* connect) {
  try {
    dao::Database::open(QString::fromUtf8(path), exclusive != 0, false, QString::fromUtf8(connect))
        .close();
    return 0;
  } catch (const dao::DaoError& e) {
    return e.number();
  } catch (...) {
    return -1;
  }
}
