/*
 * Holds the command mode's shared values with their starting state, and the functions that return
 * groups of them to it. Commands leave their search and scanner choices here between one call and
 * the next, so a reset must run before a new description or scan may rely on defaults. Nothing
 * here locks.
 */
#include "commandserver/ecf_state.h"

#include "foundations/log_writer.h"
#include "foundations/registry.h"

bool g_bEcfBusy = false;
bool g_bEcfReplied = false;
std::int32_t g_nEcfPendingCommands = 0;
bool g_bEcfConnectRequest = false;
bool g_bEcfErrorMessages = false;
// A list without ids has size 1, not 0, so the number of ids is size() - 1.
QList<std::int32_t> g_alEcfPrintList{0};
QList<std::int32_t> g_alEcfOcrList{0};
QList<std::int32_t> g_alEcfMergeList{0};
QList<std::int32_t> g_alEcfSelectionList{0};

QString g_sEcfSearchName;
QString g_asEcfSearchWord[5];
QString g_sEcfSearchNotes;
QString g_sEcfSearchContent;
QString g_sEcfSearchPostal;
QString g_sEcfSearchFrom;
QString g_sEcfSearchTo;
bool g_bEcfSearchDates = false;
bool g_bEcfSearchFoldersOnly = false;
bool g_bEcfSearchNotExact = true;
bool g_bEcfSearchAllFolders = true;

bool g_bEcfScanShowUI = false;
bool g_bEcfScanADF = false;
bool g_bEcfScanInvert = false;
bool g_bEcfScanDuplex = false;
bool g_bEcfScanAutoNumber = false;
// These starting values equal the fallbacks in ResetScannerFlags; change both together.
std::int32_t g_nEcfScanResolution = 1;
std::int32_t g_nEcfScanBits = 0;
std::int32_t g_nEcfScanPaper = 0;
bool g_bEcfScanMultipage = false;

namespace ECF {

void ClearSearchDescription() {
  g_sEcfSearchName.clear();
  for (QString& word : g_asEcfSearchWord) word.clear();
  g_sEcfSearchNotes.clear();
  g_sEcfSearchContent.clear();
  g_sEcfSearchPostal.clear();
  g_bEcfSearchNotExact = true;
  g_bEcfSearchFoldersOnly = false;
  g_bEcfSearchDates = false;
}

void ResetScannerFlags(bool readStored) {
  User::WriteLog(QStringLiteral("ECF: Reset scanner flags"), true, LOG_NOTICE);
  const QString key = QString::fromLatin1(Registry::kSettingsKey);
  // With readStored false the registry is not touched at all and the fallback comes back, so
  // ScannerRes gives 1.
  auto dword = [&](const char* name, std::int32_t fallback) {
    return readStored ? Registry::GetDWORDDefault(HKEY_CURRENT_USER, key,
                                                  QString::fromLatin1(name), fallback)
                      : fallback;
  };
  g_bEcfScanShowUI = dword("ScannerShowUI", 0) != 0;
  g_bEcfScanADF = dword("ScannerADF", 0) != 0;
  g_bEcfScanInvert = dword("ScannerInvert", 0) != 0;
  // Duplex, numbering and multipage go off even when readStored is true, as no stored value is
  // read for them.
  g_bEcfScanDuplex = false;
  g_bEcfScanAutoNumber = false;
  g_nEcfScanResolution = dword("ScannerRes", 1);
  g_nEcfScanBits = dword("ScannerBits", 0);
  g_nEcfScanPaper = dword("ScannerSize", 0);
  g_bEcfScanMultipage = false;
  g_bEcfErrorMessages = false;
}

void ResetIdList(QList<std::int32_t>& list) { list = QList<std::int32_t>{0}; }

namespace {
bool (*g_endRequested)() = nullptr;
}  // namespace

// Without a check the reply counts at once. With one, a requested end stores false, even over an
// earlier true.
void MarkReplied() { g_bEcfReplied = g_endRequested == nullptr || !g_endRequested(); }

void SetEndRequestedCheck(bool (*endRequested)()) { g_endRequested = endRequested; }

}  // namespace ECF
