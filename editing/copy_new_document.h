#pragma once
// Copy as a new document (command ids 16 and 27, the page pop-up's copy):
// the page shown in the viewer, or the part inside its selection region,
// stored as a new picture document in the current folder. The new row and
// its picture commit together or not at all; the main window's list,
// viewer and pointer are reached through the hooks.

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace database {
class MainStore;
}
namespace imaging {
class ImageHolder;
}

namespace editing {

// The selected item of the list on show.
struct CopyListItem {
  QString key;
  QString text;
  std::int32_t tag = 0;  // the row id
};

// The document list's new item: key "PK" + id, the picture icon, a blank
// page count, the date shown and keyed "DT" + date, Tag the id.
struct CopiedListItem {
  QString key;
  QString text;
  QString dateText;
  QString dateKey;
  std::int32_t tag = 0;
};

struct CopyHooks {
  database::MainStore* store = nullptr;   // AssignSubDatabase, DBPicSave2
  imaging::ImageHolder* lMain = nullptr;  // the page shown
  imaging::ImageHolder* lUndo = nullptr;  // the undo copy, used as scratch
  std::function<void()> focusActiveList;  // when visible and enabled
  std::function<std::optional<CopyListItem>()> selectedItem;
  std::function<bool()> multiPageView;
  // Puts the current page and its selection into lMain (multipage view).
  std::function<bool()> setAppropriateBitmap;
  // The current page's row and number in the multipage view.
  std::function<std::int32_t()> currentPageId;
  std::function<int()> currentPageNumber;
  std::function<std::int32_t()> viewerDocumentId;  // the row lMain was loaded from
  std::function<std::int32_t()> currentFolder;     // GetParent
  std::function<bool()> activeIsDocumentList;      // lvActiveRef is lvFolders
  std::function<void(const CopiedListItem&)> addDocumentListItem;
  std::function<void()> clearUndo;
  std::function<void(bool busy)> setBusyPointer;
};

// What a copy came to; the message boxes have been shown.
enum class CopyResult { NothingSelected, Copied, Failed };

class CopyCommands {
 public:
  explicit CopyCommands(CopyHooks hooks);
  // frmMain.CopyToNewDocument(whole): whole = the page shown, else the
  // selection region. Never throws.
  CopyResult CopyToNewDocument(bool whole);
  // Command 27: the current page into lMain, then a region copy when it has
  // a region, else a whole copy.
  CopyResult CopySelectionCommand();
  // The id of the last document made; 0 when none.
  std::int32_t LastCopyId() const { return lastId_; }

 private:
  CopyHooks hooks_;
  std::int32_t lastId_ = 0;
};

}  // namespace editing
