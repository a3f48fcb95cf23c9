#pragma once
// What the settings dialog reaches outside the shell through the program's
// integration: the main database session, the page cache of the multipage
// view, compaction and repair, and the word lists of the other dialogs.
// Every hook may be left empty; the dialog then does without it.

#include <QWidget>
#include <cstdint>
#include <functional>

namespace dao {
class Database;
}

namespace settings {

struct SettingsHooks {
  // The open main database (g_dbMain), or nullptr when none is open.
  std::function<dao::Database*()> mainDatabase;
  // The open main database is read-only (g_bReadOnlyDatabase).
  std::function<bool()> readOnlyDatabase;
  // Text recognition is available; empty: g_bOcrInitialised and
  // g_bOcrAvailable both set.
  std::function<bool()> ocrAvailable;
  // The page cache of the multipage view (&g_nCacheSize, &g_bCacheEnabled).
  // Null: the dialog keeps the two values to itself.
  std::int32_t* cacheSize = nullptr;
  bool* cacheEnabled = nullptr;
  // User.CompactRepairDatabases: 0 compacts, 1 repairs the open database.
  std::function<void(int mode)> compactRepairDatabases;
  // dlgSearch.SetWords and dlgNewPic.SetSearchWords: the other dialogs read
  // the word list again.
  std::function<void()> searchSetWords;
  std::function<void()> newPicSetSearchWords;
  // The owner of the field-label editor (the main window).
  std::function<QWidget*()> mainWindow;
};

}  // namespace settings
