#include "editing/move_selection.h"

#include <QCoreApplication>
#include <QWidget>
#include <exception>
#include <optional>

#include "database/store_transaction.h"
#include "editing/move_to_folder.h"
#include "folders/item_keys.h"
#include "foundations/lanuage.h"
#include "foundations/log_writer.h"
#include "foundations/message_boxes.h"
#include "foundations/window_task.h"
#include "platform/dao/dao_error.h"
#include "platform/dao/database.h"

namespace editing {
namespace {

void WarnSubfolder() {
  User::ShowWarning(
      Lanuage::GetText(685, QStringLiteral("It is not possible to move to a subfolder.")),
      Lanuage::GetText(684, QStringLiteral("Information...")));
}

// Runs a closing step whose failure does not matter to the move.
template <typename F>
void StepOver(F&& f) {
  try {
    f();
  } catch (const std::exception&) {
  }
}

}  // namespace

MoveCommands::MoveCommands(MoveHooks hooks) : hooks_(std::move(hooks)) {}

MoveCommands::~MoveCommands() { delete dest_.data(); }

void MoveCommands::Pointer(bool busy) {
  if (hooks_.setBusyPointer) hooks_.setBusyPointer(busy);
}

void MoveCommands::Occupied(bool occupied, bool setFocus) {
  if (hooks_.setOccupied) hooks_.setOccupied(occupied, setFocus);
}

void MoveCommands::MoveSelection() {
  try {
    bool viewerCounts = false;
    const MoveFocus focus = hooks_.activeControl ? hooks_.activeControl() : MoveFocus::None;
    if (focus == MoveFocus::List) {
      if (hooks_.listHasFocus) *hooks_.listHasFocus = true;
      if (hooks_.treeHasFocus) *hooks_.treeHasFocus = false;
    } else if (focus == MoveFocus::Tree) {
      if (hooks_.treeHasFocus) *hooks_.treeHasFocus = true;
      if (hooks_.listHasFocus) *hooks_.listHasFocus = false;
    } else if (focus == MoveFocus::Other) {
      viewerCounts = hooks_.viewerShowsDocument && hooks_.viewerShowsDocument();
    }
    const bool listFocus = hooks_.listHasFocus && *hooks_.listHasFocus;
    const bool treeFocus = hooks_.treeHasFocus && *hooks_.treeHasFocus;
    const QString key = hooks_.treeSelectedKey ? hooks_.treeSelectedKey() : QString();
    const std::int32_t id = key.isEmpty() ? 0 : folders::lvSubstractIDFromKey(key);
    if (!(listFocus || (treeFocus && id != 0) || viewerCounts)) return;
    // The list's entries another program's changes made stale move nothing.
    if (!treeFocus && hooks_.selectedItems && !ItemsStand(hooks_.selectedItems())) return;

    if (dest_) UnloadDestination();
    DestinationHooks h = hooks_.chooser;
    if (!h.mainDatabase) h.mainDatabase = hooks_.mainDatabase;
    // The chooser's OK comes after the command has returned: the move is
    // an action of its own, one that writes.
    h.moveToFolder = [this] {
      const User::WindowTask task(true);
      DBMoveToFolder(-1);
    };
    h.setOccupied = [this](bool o, bool f) { Occupied(o, f); };
    dest_ = new frmDestination(h);
    if (hooks_.mainWindow) hooks_.mainWindow->raise();
    dest_->m_ctrlSource = treeFocus ? hooks_.tvFolders
                                    : (hooks_.lvActiveRef ? hooks_.lvActiveRef() : nullptr);
    dest_->lower();
    Occupied(true, true);
    dest_->m_nFunctionToCall = 1;
    dest_->ShowOwnedBy(hooks_.mainWindow);
  } catch (const std::exception&) {
    // The command fails silently.
  }
}

bool MoveCommands::DBMoveToFolder(std::int32_t nDragDestId) {
  dao::Database* db = hooks_.mainDatabase ? hooks_.mainDatabase() : nullptr;
  try {
    if (nDragDestId == -1) {
      Occupied(false, true);
      if (!dest_ || !dest_->m_bOk || dest_->SelectedFolderId() < 0 || !db) {
        UnloadDestination();
        return false;
      }
      const std::int32_t dest = dest_->SelectedFolderId();
      QWidget* source = dest_->m_ctrlSource;
      if (source && source == hooks_.tvFolders)
        MoveFolder(*db, dest);
      else if (source && hooks_.lvActiveRef && source == hooks_.lvActiveRef())
        MoveItems(*db, dest);
    } else if (db) {
      MoveItems(*db, nDragDestId);
    }
  } catch (const dao::DaoError& e) {
    // What moved stays moved; the user learns that the rest did not.
    ReportFailure(e.description(), e.number());
  } catch (const std::exception& e) {
    ReportFailure(QString::fromLocal8Bit(e.what()), 0);
  }
  StepOver([&] { UnloadDestination(); });
  return false;
}

void MoveCommands::ReportFailure(const QString& description, int number) {
  StepOver([&] {
    User::WriteLog(QStringLiteral("%1 (%2)").arg(description).arg(number), true, LOG_ERROR);
  });
  StepOver([&] { Pointer(false); });
  StepOver([&] { Occupied(false, true); });
  StepOver([&] { User::ShowError(description, QString(), number); });
}

void MoveCommands::MoveFolder(dao::Database& db, std::int32_t dest) {
  if (dest_) dest_->hide();
  Pointer(true);
  QCoreApplication::processEvents();
  const QString key = hooks_.treeSelectedKey ? hooks_.treeSelectedKey() : QString();
  if (!key.isEmpty()) {
    if (hooks_.clearUndo) hooks_.clearUndo();
    const std::int32_t src = folders::lvSubstractIDFromKey(key);
    const MoveOutcome outcome = MoveFolderRowTo(db, src, dest);
    if (outcome == MoveOutcome::Refused) {
      WarnSubfolder();
    } else if (outcome == MoveOutcome::Moved) {
      if (hooks_.repairTreeAfterFolderMove) hooks_.repairTreeAfterFolderMove(src, dest);
      RefreshSearchResults({src});
    }
  }
  Pointer(false);
}

void MoveCommands::MoveItems(dao::Database& db, std::int32_t dest) {
  if (dest_) dest_->hide();
  Pointer(true);
  QCoreApplication::processEvents();
  const bool searchList = hooks_.activeIsSearchResults && hooks_.activeIsSearchResults();
  const QList<MoveListItem> items = hooks_.selectedItems ? hooks_.selectedItems() : QList<MoveListItem>();
  // They may have gone, or become something else, while the chooser was up.
  if (!ItemsStand(items)) {
    Pointer(false);
    StepOver([&] { Occupied(false, true); });
    return;
  }

  // The rows first, with no window work in between: every item in a level
  // of its own (whole or not at all), all of them inside one outer level,
  // so that a move of thousands commits once instead of once per item.
  struct Done {
    qsizetype item = 0;  // in items
    ItemMove move;
  };
  QList<Done> done;
  done.reserve(items.size());
  std::optional<dao::DaoError> failure;
  {
    // The outer level of the move.
    database::StoreTransaction batch(db);
    // A destination deleted meanwhile: nothing moves, and the move fails.
    const MoveDestination destination = MoveDestination::Check(db, dest);
    bool pastFirstHit = false;
    for (qsizetype i = 0; i < items.size(); ++i) {
      ItemMove move;
      try {
        move = MoveItemRowsTo(db, items[i].tag, destination);
      } catch (const dao::DaoError& e) {
        // Among search hits past the first, a failing item is passed over;
        // otherwise the move ends here and what moved before stays moved.
        if (pastFirstHit) continue;
        failure = e;
        break;
      }
      if (searchList && move.outcome == MoveOutcome::Moved) pastFirstHit = true;
      done.append({i, std::move(move)});
    }
    batch.commit();
  }

  // Then the tree and the lists, item by item.
  QList<std::int32_t> changed;
  for (const Done& d : done) {
    const MoveListItem& item = items[d.item];
    if (d.move.outcome == MoveOutcome::Refused) {
      WarnSubfolder();
      continue;
    }
    if (d.move.outcome == MoveOutcome::AlreadyThere) continue;
    changed.append(item.tag);
    if (d.move.outcome == MoveOutcome::Gone) {
      // Its row was deleted meanwhile: the item names nothing and goes,
      // also from the document list (-1 names no folder: nothing is added).
      if (searchList && hooks_.syncDocumentList)
        StepOver([&] { hooks_.syncDocumentList(item, -1); });
      if (hooks_.removeListItem) StepOver([&] { hooks_.removeListItem(item.key); });
      continue;
    }
    for (std::int32_t f : d.move.movedFolders)
      if (hooks_.removeTreeNode) StepOver([&] { hooks_.removeTreeNode(f); });
    if (searchList && hooks_.syncDocumentList)
      StepOver([&] { hooks_.syncDocumentList(item, dest); });
    User::WriteLog(QStringLiteral("Removing ") + item.text, true, LOG_ERROR);
    if (hooks_.removeListItem) StepOver([&] { hooks_.removeListItem(item.key); });
  }
  // The other entries of what moved (a document's other page hits, what
  // lies below a folder) show its new place.
  RefreshSearchResults(changed);
  if (failure) throw *failure;
  StepOver([&] {
    if (hooks_.reloadTreeBranch) hooks_.reloadTreeBranch(dest);
  });
  StepOver([&] { Occupied(false, true); });
  StepOver([&] {
    if (hooks_.focusActiveList) hooks_.focusActiveList();
  });
  StepOver([&] {
    const std::int32_t current = hooks_.currentFolder ? hooks_.currentFolder() : -1;
    if (dest != current && hooks_.showFirstListItem) hooks_.showFirstListItem();
  });
  Pointer(false);
}

bool MoveCommands::ItemsStand(const QList<MoveListItem>& items) {
  if (!hooks_.entriesStand || items.isEmpty()) return true;
  QStringList keys;
  for (const MoveListItem& item : items) keys << item.key;
  return hooks_.entriesStand(keys);
}

void MoveCommands::RefreshSearchResults(const QList<std::int32_t>& ids) {
  if (!ids.isEmpty() && hooks_.refreshSearchResults)
    StepOver([&] { hooks_.refreshSearchResults(ids); });
}

void MoveCommands::UnloadDestination() {
  if (dest_) dest_->Unload();
}

}  // namespace editing
