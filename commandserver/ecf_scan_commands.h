#pragma once
// The scanner settings of command mode and the scans a client starts: the
// settings are the server's own (never written back to the scan dialog's
// saved values); a scan files its pages into the folder of a path and
// leaves their ids in g_alEcfScannedIds.

#include <QString>
#include <QStringList>
#include <cstdint>

#include "commandserver/ecf_results.h"

namespace ECF {

void SetScanFlags(std::int16_t flags);
EcfResult SetScanResolution(std::int16_t dpi);
EcfResult SetScanBits(std::int16_t bits);
EcfResult SetPaperFormat(std::int16_t format);
EcfResult SelectScanner();

struct ScanInfo {
  QString name;
  QStringList words;  // five
  QString postal;
  QString notes;
  QString date;  // "yyyymmdd"
};
// ECF_CMD_SCAN (withInfo false: today's date, nothing but the name) and
// ECF_CMD_SCN2.
EcfResult ScanWithInfo(const QString& path, const ScanInfo& info, bool withInfo);
// Entry `index` (1-based) of the last scan's ids; 0 outside the list.
std::int32_t GetScannedId(std::int32_t index);

}  // namespace ECF
