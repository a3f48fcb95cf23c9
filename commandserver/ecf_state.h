#pragma once
// Command-mode values of the server itself and of the search description and
// scanner settings that its commands fill. User-interface thread only.

#include <QList>
#include <QString>
#include <cstdint>

#include "foundations/program_state/ecf_folder_state.h"

// A command is being run by the timer.
extern bool g_bEcfBusy;
// The running command's reply is going or has gone out before the program
// was asked to end: its client has what it asked for, and what remains are
// the command's own last steps (ECF::MarkReplied).
extern bool g_bEcfReplied;
// Commands announced by the channel and not yet taken.
extern std::int32_t g_nEcfPendingCommands;
// A client asked to connect; the grant is still to be sent.
extern bool g_bEcfConnectRequest;
// Failed commands are also shown in a box.
extern bool g_bEcfErrorMessages;
// Id lists: element 0 is a placeholder, ids from index 1.
extern QList<std::int32_t> g_alEcfPrintList;
extern QList<std::int32_t> g_alEcfOcrList;
extern QList<std::int32_t> g_alEcfMergeList;
extern QList<std::int32_t> g_alEcfSelectionList;

// The search description.
extern QString g_sEcfSearchName;
extern QString g_asEcfSearchWord[5];
extern QString g_sEcfSearchNotes;
extern QString g_sEcfSearchContent;
extern QString g_sEcfSearchPostal;
extern QString g_sEcfSearchFrom;
extern QString g_sEcfSearchTo;
extern bool g_bEcfSearchDates;
extern bool g_bEcfSearchFoldersOnly;
extern bool g_bEcfSearchNotExact;
extern bool g_bEcfSearchAllFolders;

// Scanner settings of the scan commands.
extern bool g_bEcfScanShowUI;
extern bool g_bEcfScanADF;
extern bool g_bEcfScanInvert;
extern bool g_bEcfScanDuplex;
extern bool g_bEcfScanAutoNumber;
extern std::int32_t g_nEcfScanResolution;
extern std::int32_t g_nEcfScanBits;
extern std::int32_t g_nEcfScanPaper;
extern bool g_bEcfScanMultipage;

namespace ECF {
// Texts, words and dates of the search description emptied; inexact names,
// no folders-only, no date range. The all-folders flag is left.
void ClearSearchDescription();
// Scanner settings from the scan dialog's registry values (readStored;
// otherwise, in the reader, which scans nothing, their defaults, so that a
// missing value is not written by its read); error boxes off.
void ResetScannerFlags(bool readStored = true);
// An id list as the placeholder alone.
void ResetIdList(QList<std::int32_t>& list);
// The running command's reply is about to go out: the command is done for
// its client, unless a termination signal came while it worked (asked of
// `endRequested`, once one is set), which then found the program busy.
void MarkReplied();
void SetEndRequestedCheck(bool (*endRequested)());
}  // namespace ECF
