#pragma once
// The list pop-up's merge/split entry (miMerge) and the merge of the
// selected documents (InitMerge). The rows are changed by merge_pages; the
// main window's lists, chooser and viewer are reached through the hooks, so
// the commands run and are tested without the window.

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

#include "folders/frm_destination.h"

class QWidget;

namespace editing {

// A selected item of the list on show.
struct MergeListItem {
  QString key;
  QString text;
  std::int32_t tag = 0;  // the row id
};

// What the commands need of the main window. Hooks left empty are skipped.
struct MergeHooks {
  QWidget* mainWindow = nullptr;
  std::function<void(bool occupied, bool setFocus)> setOccupied;
  std::function<QWidget*()> lvActiveRef;
  std::function<bool()> activeIsSearchResults;  // lvActiveRef is lvSearchResults
  // The selected items of the list on show, from the first to the last.
  std::function<QList<MergeListItem>()> selectedItems;
  std::function<std::int32_t()> currentFolder;  // frmMain.GetParent
  // lvSearchResults drops every item of these documents (page hits too),
  // which a merge or split made something else than those items show.
  std::function<void(const QList<std::int32_t>& ids)> dropSearchResults;
  // frmMain.FoldersLoad(folder, id, True, False).
  std::function<void(std::int32_t folder, std::int32_t id)> foldersLoad;
  std::function<void(std::int32_t id)> editDocInfo;  // EditDocInfo(id, no item, False)
  std::function<void()> deInitViewer;
  // The chooser's own needs (its database, mirror, mode); its OK and Cancel
  // are wired here.
  DestinationHooks chooser;
  // Whether the entries keyed so in the list on show still are the
  // documents they show; when not, the user was told and the list shows
  // what is there now, and nothing is done. Absent: they stand.
  std::function<bool(const QStringList& keys)> entriesStand;
};

class MergeCommands {
 public:
  explicit MergeCommands(MergeHooks hooks);
  ~MergeCommands();
  MergeCommands(const MergeCommands&) = delete;
  MergeCommands& operator=(const MergeCommands&) = delete;

  // The entry's click with its Tag: 1 merge, 2 split, anything else nothing.
  void miMerge_Click(int tag);
  // Merges the selected documents of the list on show into folder nParent;
  // -1 takes the folder chosen in the chooser (nParent receives it). The
  // head id, -1 when the merge was refused, 0 when the chooser was not
  // confirmed or has no folder selected.
  std::int32_t InitMerge(std::int32_t& nParent);

  // The chooser while it is open for a merge.
  frmDestination* Destination() const { return dest_; }

 private:
  void OpenChooser();
  // The selected entries still are what they show (entriesStand).
  bool SelectionStands();
  void UnloadDestination();
  void Occupied(bool occupied, bool setFocus);

  MergeHooks hooks_;
  QPointer<frmDestination> dest_;
};

}  // namespace editing
