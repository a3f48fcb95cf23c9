#pragma once
// The settings dialog's database operations: create a new main database
// from the empty template and open it (SetNewDB), switch to an existing one
// (SetDB), and the two buttons that ask for the file first. The main
// window's File menu and recent entries and the command server use them
// too. They work through the main window's session part; the settings
// dialog fills the hooks for its own controls.

#include <QString>
#include <functional>

#include "database/file_db.h"

class QWidget;

namespace database {

class MainSession;

struct SettingsDatabasesHooks {
  std::function<void()> wordsWrite;            // dlgSettings.WordsWrite
  std::function<void()> wordsRead;             // dlgSettings.WordsRead
  std::function<void()> updateSettingsLayout;  // dlgSettings.UpdateSettingsLayout
  std::function<void()> hideSettings;          // the settings dialog hidden
};

class SettingsDatabases {
 public:
  // Prepares FileDB as the settings dialog's load does: the program folder,
  // ".dat", filter text 535, filter index 1.
  SettingsDatabases(MainSession& session, SettingsDatabasesHooks hooks = {},
                    QWidget* owner = nullptr);

  // Writes the template to sFilename and opens it. True when the file was
  // written (also when it then did not open); False after the box of a
  // refused name or of the error.
  bool SetNewDB(const QString& sFilename);
  // Switches to the existing main database sFilename after its version
  // check. True when it is open afterwards. A file that cannot be opened is
  // found out before anything closes the archive on show, which then stays
  // open as it was.
  bool SetDB(const QString& sFilename);
  // Open dialog, then SetDB; a cancel does nothing.
  void cbDBPath_Click();
  // Save dialog, then SetNewDB; a cancel does nothing.
  void cbNew_Click();

  DatabaseFileDialog FileDB;

 private:
  void applyUserMode();

  MainSession& session_;
  SettingsDatabasesHooks h_;
};

}  // namespace database
