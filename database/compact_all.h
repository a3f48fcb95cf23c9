#pragma once
// Compaction and repair of the open main database and the sub databases its
// Databases table lists (each under the archive's own name for it, beside
// the main database), one file after the other, through the resource
// library's worker. Each file is compacted into, or copied and repaired as,
// the safety copy "PICBCK.$$$" in the process's private temporary folder;
// only a result that opens with the password replaces the file, through a
// checked copy renamed over it (the real file where a link leads), so the
// folder holds one good version of every file at every moment. Cancel in
// the progress window is read between files.
//
// The operation reaches the main window and the database session through
// hooks the main window fills once; a hook left empty is a step left out.
// User-interface thread only.

#include <QString>
#include <cstdint>
#include <functional>

#include "platform/dao/database.h"

class QWidget;

namespace User {

struct CompactRepairHooks {
  QWidget* mainWindow = nullptr;                     // owner of the progress window
  std::function<void(std::int32_t id)> loadPicture;  // frmMain.LoadPicture (0: none)
  std::function<void(bool visible)> showViewer;      // frmMain.ShowViewer
  std::function<void()> closePicbase;                // DAOImpl.DBClosePicbase
  std::function<dao::Database()> mainDatabase;       // g_dbMain; not open when none is
  std::function<void()> deinitialise;                // frmMain.DBDeinitialise
  std::function<void(const QString& path)> initialise;  // frmMain.DBInitialise
  std::function<void(bool occupied, bool setFocus)> setOccupied;  // frmMain.SetOccupied
  // Bytes free on the file system of a folder, -1 when unknown; empty:
  // SysInfo::GetDiskFreeBytes.
  std::function<std::int64_t(const QString& folder)> freeBytes;
  // Called with each file's path once its worker finished, before its result
  // is checked (progress reporting, tests).
  std::function<void(const QString& path)> workerFinished;
};

void SetCompactRepairHooks(CompactRepairHooks hooks);
const CompactRepairHooks& GetCompactRepairHooks();

// nMode 0 compacts, 1 repairs; any other value does nothing after the
// existence check. Every outcome is reported by boxes and log lines.
void CompactRepairDatabases(std::int16_t nMode);

}  // namespace User
