#include "foundations/program_state/ecf_scan_state.h"

QList<qint32> g_alEcfScannedIds;
qint16 g_nEcfScannedCount = 0;

namespace Ecf {

void AppendScannedId(qint32 id) {
  // A count of 0 means a new scan: the ids of an earlier one are dropped.
  if (g_nEcfScannedCount <= 0) g_alEcfScannedIds.clear();
  g_alEcfScannedIds.append(id);
  if (g_nEcfScannedCount < 32767) ++g_nEcfScannedCount;
}

qint32 ScannedId(int n) {
  if (n < 1 || n > g_nEcfScannedCount || n > g_alEcfScannedIds.size()) return 0;
  return g_alEcfScannedIds[n - 1];
}

}  // namespace Ecf
