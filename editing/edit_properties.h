#pragma once
// The properties command (command id 7, also Ctrl+E) and the two edits it
// leads to: EditDocInfo (a document's properties in dlgEdit) and
// EditFolderInfo (a folder's name and notes in dlgNewFolder). The root node
// of the tree gives the database information box instead. The main window's
// tree and lists are reached through the hooks, by item key only.

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <cstdint>
#include <functional>
#include <optional>

class QWidget;
class dlgEdit;
class dlgNewFolder;

namespace dao {
class Database;
}

namespace editing {

// Where the main window's focus is when the command starts.
enum class PropertiesFocus { None, List, Tree, Other };

// Where a folder was chosen: its node in the tree or its search hit.
enum class FolderPlace { Tree, SearchResults };

struct PropertiesHooks {
  QWidget* mainWindow = nullptr;
  std::function<dao::Database*()> mainDatabase;  // g_dbMain; null when none is open
  std::function<QString()> mainDatabasePath;
  std::function<bool()> readOnlyDatabase;  // g_bReadOnlyDatabase
  std::function<bool()> occupied;          // the busy state
  std::function<bool()> adminMode;         // m_bAdminMode
  bool* listHasFocus = nullptr;
  bool* treeHasFocus = nullptr;
  std::function<PropertiesFocus()> activeControl;
  std::function<QString()> treeSelectedKey;  // empty when no node is selected
  std::function<void()> focusActiveList;     // when visible and enabled
  std::function<bool()> multiSelection;      // lvMultiSelection
  std::function<QString()> selectedListKey;  // empty when none is selected
  std::function<std::int32_t(const QString& key)> listTag;  // the item's Tag
  std::function<bool()> activeIsDocumentList;  // lvActiveRef is lvFolders
  // Refreshes an entry of the list on show: text, date column text, and its
  // sort key unless that is empty.
  std::function<void(const QString& key, const QString& name, const QString& dateText,
                     const QString& sortKey)>
      setListEntry;
  // The first key of the list on show, from the top, that gives the id.
  std::function<QString(std::int32_t id)> findListKey;
  // Names the folder's tree node (siblings re-sorted); false without a node.
  std::function<bool(std::int32_t id, const QString& name)> renameTreeNode;
  // Names the folder's search hit; false without one.
  std::function<bool(std::int32_t id, const QString& name)> renameSearchHit;
  std::function<void()> clearUndo;            // frmMain.ClearUndo
  std::function<void(bool on)> setRepaint;    // lMain's ImgRepaint
  std::function<bool(std::int32_t id)> locateSubDatabase;  // LocateSubDatabase(id, False)
  // dlgSettings.DatabaseInfo; absent: database::DatabaseInfo.
  std::function<bool(qint64& size, qint64& docs, qint64& folders)> databaseInfo;
  // Runs the prepared dialogs modally; absent: exec(). Tests answer here.
  std::function<void(dlgEdit&)> showEditDialog;
  std::function<void(dlgNewFolder&)> showFolderDialog;
  std::function<void(const QString& text)> showInformation;  // absent: a message box
  // Whether the entries keyed so in the list on show still are the
  // documents they show; when not, the user was told and the list shows
  // what is there now, and nothing is done. Absent: they stand.
  std::function<bool(const QStringList& keys)> entriesStand;
  // Whether folder id's tree node still stands for a folder; when not, the
  // user was told and the tree and the list show what is there now.
  // Absent: it stands.
  std::function<bool(std::int32_t id)> folderNodeStands;
  // Tells that the document or folder no longer exists (another program
  // deleted it), in the lists' words (text 1147). Absent: reported as any
  // failure (box 678).
  std::function<void()> elementGone;
};

class PropertiesCommands {
 public:
  explicit PropertiesCommands(PropertiesHooks hooks);

  // frmMain.EditProperties.
  void EditProperties();
  // frmMain.EditDocInfo: edits document id (a multipage document's head
  // row); itemKey is its entry in the list on show or empty (the entry is
  // then found by id). A failure is logged ("Error code n") and shown (text
  // 678). True when the row was written.
  bool EditDocInfo(std::int32_t id, const QString& itemKey, bool protectedScroll);
  // frmMain.EditFolderInfo, failures reported the same way. True when it
  // wrote; false after Cancel, on a read-only archive or on a failure.
  bool EditFolderInfo(std::int32_t id, FolderPlace place);

  // The dialog open while an edit runs (frmMain.SetUserMode reaches it).
  dlgEdit* OpenEditDialog() const { return openEdit_; }

  // The program's name: the title of its own boxes.
  static QString ProgramTitle();

 private:
  bool ReadOnly() const;
  dao::Database* Db() const;
  void EditList();
  void ShowDatabaseInfo();
  void Run(const std::function<void()>& step);
  // The row of document or folder id went while its properties were read
  // or the dialog was up: nothing was written. The user is told, and what
  // shows it leaves: its tree node (treeNode), else its entry in the list
  // on show (entryKey; empty: found by id).
  void TellGone(std::int32_t id, const QString& entryKey, bool treeNode);

  PropertiesHooks hooks_;
  dlgEdit* openEdit_ = nullptr;
};

// The error every failure of the command reports: "Error code n" in red and
// box 678.
void ReportEditFailure(int code);

}  // namespace editing
