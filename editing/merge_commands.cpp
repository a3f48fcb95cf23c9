#include "editing/merge_commands.h"

#include <QMessageBox>
#include <QWidget>
#include <exception>

#include "editing/merge_pages.h"
#include "folders/item_keys.h"
#include "foundations/lanuage.h"
#include "foundations/log_writer.h"
#include "foundations/program_state/modal_hold.h"
#include "foundations/window_task.h"
#include "platform/ui/message_box.h"

namespace editing {

namespace {

void WarnUnmergeable(QWidget* parent) {
  ui::MsgBox(Lanuage::GetText(1173, QStringLiteral("Waarschuwing: mappen, niet grafische documenten en multipage "
                                                   "pagina's uit de zoekresultaten kunnen niet worden "
                                                   "samengevoegd in één document.")),
             QMessageBox::Warning, QMessageBox::Ok, QString(), QMessageBox::NoButton, parent);
}

bool AskSplit(QWidget* parent) {
  return ui::MsgBox(Lanuage::GetText(1162, QStringLiteral("Split this document into single pages?")),
                    QMessageBox::NoIcon, QMessageBox::Yes | QMessageBox::No,
                    Lanuage::GetText(1163, QStringLiteral("Split?")), QMessageBox::Yes,
                    parent) == QMessageBox::Yes;
}

}  // namespace

MergeCommands::MergeCommands(MergeHooks hooks) : hooks_(std::move(hooks)) {}

MergeCommands::~MergeCommands() { delete dest_.data(); }

void MergeCommands::Occupied(bool occupied, bool setFocus) {
  if (hooks_.setOccupied) hooks_.setOccupied(occupied, setFocus);
}

void MergeCommands::UnloadDestination() {
  if (dest_) dest_->Unload();
}

bool MergeCommands::SelectionStands() {
  if (!hooks_.entriesStand || !hooks_.selectedItems) return true;
  QStringList keys;
  for (const MergeListItem& item : hooks_.selectedItems()) keys << item.key;
  return keys.isEmpty() || hooks_.entriesStand(keys);
}

void MergeCommands::OpenChooser() {
  UnloadDestination();
  DestinationHooks h = hooks_.chooser;
  h.initMerge = [this] {
    // The chooser's OK: a merge is an action of its own, one that writes.
    const User::WindowTask task(true);
    std::int32_t parent = -1;
    InitMerge(parent);
  };
  h.setOccupied = [this](bool o, bool f) { Occupied(o, f); };
  dest_ = new frmDestination(h);
  dest_->m_ctrlSource = hooks_.lvActiveRef ? hooks_.lvActiveRef() : nullptr;
  dest_->m_nFunctionToCall = 2;
  dest_->setWindowModality(Qt::ApplicationModal);
  Occupied(true, true);
  dest_->ShowOwnedBy(hooks_.mainWindow);
}

void MergeCommands::miMerge_Click(int tag) {
  // The boxes and the properties dialog pump events: should the main window,
  // and with it this object, go meanwhile, nothing of it is touched again.
  const QPointer<QWidget> owner(hooks_.mainWindow);
  const bool hadOwner = !owner.isNull();
  const auto gone = [&] { return hadOwner && owner.isNull(); };
  try {
    std::int32_t id = 0;
    // Entries another program's changes made stale are merged or split
    // into nothing.
    if ((tag == 1 || tag == 2) && !SelectionStands()) return;
    if (tag == 1) {
      if (hooks_.activeIsSearchResults && hooks_.activeIsSearchResults()) {
        // The chooser's OK merges; nothing more happens here.
        OpenChooser();
        return;
      }
      std::int32_t parent = hooks_.currentFolder ? hooks_.currentFolder() : 0;
      id = InitMerge(parent);
      if (gone()) return;
      // Called through a copy: the dialog may take this object, and the hook
      // with it, before the call returns.
      if (id > 0 && hooks_.editDocInfo) {
        const auto editDocInfo = hooks_.editDocInfo;
        editDocInfo(id);
      }
      if (gone()) return;
    } else if (tag == 2) {
      const QList<MergeListItem> items = hooks_.selectedItems ? hooks_.selectedItems() : QList<MergeListItem>();
      if (items.isEmpty()) return;
      // The box pumps events: only the id is carried past it.
      const std::int32_t doc = items.first().tag;
      // No queued command may replace the archive while the question is up.
      shell::ModalHold hold;
      const bool yes = AskSplit(hooks_.mainWindow);
      if (gone()) return;
      if (yes && !hold.SameArchive()) {
        User::WriteLog(QStringLiteral("The database changed during the question; nothing was split"),
                       true, LOG_ERROR);
        return;
      }
      // It may have gone, or become something else, during the question.
      if (yes && !SelectionStands()) return;
      if (yes) {
        id = Split(doc);
        if (id > 0 && hooks_.dropSearchResults) hooks_.dropSearchResults({doc});
      }
    }
    if (id > 0) {
      if (hooks_.deInitViewer) hooks_.deInitViewer();
      if (hooks_.foldersLoad) hooks_.foldersLoad(hooks_.currentFolder ? hooks_.currentFolder() : 0, id);
    }
  } catch (const std::exception& e) {
    User::WriteLog(QString::fromLocal8Bit(e.what()), true, LOG_ERROR);
  }
}

std::int32_t MergeCommands::InitMerge(std::int32_t& nParent) {
  if (nParent == -1) {
    const std::int32_t chosen = dest_ && dest_->m_bOk ? dest_->SelectedFolderId() : -1;
    if (chosen < 0) {
      // Not confirmed, or no folder chosen: the hidden chooser goes too, and
      // the window is free again.
      UnloadDestination();
      Occupied(false, true);
      return 0;
    }
    nParent = chosen;
    // Called from the chooser's own OK handler: it closes now and is
    // deleted later, with its search dialog.
    UnloadDestination();
    Occupied(false, true);
    // The entries may have gone while the chooser was up.
    if (!SelectionStands()) return -1;
  }
  const bool searchList = hooks_.activeIsSearchResults && hooks_.activeIsSearchResults();
  QList<qint32> ids{0};
  QString name;
  bool warn = false;
  const QList<MergeListItem> items = hooks_.selectedItems ? hooks_.selectedItems() : QList<MergeListItem>();
  for (const MergeListItem& item : items) {
    const bool take = folders::IsPictureKey(item.key) ||
                      (!searchList && folders::IsMultipageKey(item.key) && !item.key.contains(QChar(0)));
    if (!take) {
      warn = true;
      continue;
    }
    if (ids.size() == 1) name = item.text;
    ids << item.tag;
  }
  if (warn) {
    const QPointer<QWidget> owner(hooks_.mainWindow);
    const bool hadOwner = !owner.isNull();
    shell::ModalHold hold;
    WarnUnmergeable(hooks_.mainWindow);
    if (hadOwner && owner.isNull()) return -1;  // the window, and this object, went: nothing merged
    if (!hold.SameArchive()) {
      User::WriteLog(QStringLiteral("The database changed during the warning; nothing was merged"),
                     true, LOG_ERROR);
      return -1;
    }
  }
  const std::int32_t result = Merge(ids, nParent, name);
  if (result == -1) return -1;
  // Whichever list it was made from: the merged pictures are pages now and
  // the head a multipage document.
  if (hooks_.dropSearchResults) hooks_.dropSearchResults(ids.mid(1));
  if (hooks_.foldersLoad) hooks_.foldersLoad(nParent, result);
  return result;
}

}  // namespace editing
