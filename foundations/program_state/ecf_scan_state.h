#pragma once
// The ids of the rows the last scan started by an external command filed,
// in delivery order: g_alEcfScannedIds[0] is id 1 of the reply. The scan
// commands set the count to 0 (and may clear the list) before scanning;
// the scan session appends every recorded page in command mode.
// User-interface thread only.

#include <QList>
#include <QtGlobal>

extern QList<qint32> g_alEcfScannedIds;
extern qint16 g_nEcfScannedCount;

namespace Ecf {
// Appends a recorded page; the count stops at 32767 (the id is kept).
void AppendScannedId(qint32 id);
// Id n (1-based), or 0 outside 1 .. count.
qint32 ScannedId(int n);
}  // namespace Ecf
