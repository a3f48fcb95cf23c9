/*
 * Runs the delete command from the question to the closing steps. The focus flags decide whether
 * the tree's folder, the list's selected entries or the page on show is meant; after the user's
 * answer the removal goes to DeleteFolderTree, DeleteDocument or DBDeleteFromMultiPage, and the
 * outcome decides which nodes and items leave the window through the hooks. One progress window
 * per DeleteSelection carries both the display and the user's cancel, and the walks reach it
 * through WalkHooks. List entries are checked again after their question, because another program
 * may have changed the archive while the box was up.
 */
#include "editing/delete_selection.h"

#include <QMessageBox>
#include <exception>

#include "editing/delete_progress_pace.h"
#include "editing/remove_page.h"
#include "folders/item_keys.h"
#include "foundations/frm_progress.h"
#include "foundations/held_box_route.h"
#include "foundations/lanuage.h"
#include "foundations/log_writer.h"
#include "foundations/message_boxes.h"
#include "foundations/program_state/database_globals.h"
#include "foundations/program_state/modal_hold.h"
#include "foundations/program_state/program_globals.h"
#include "platform/dao/dao_error.h"
#include "platform/dao/database.h"
#include "platform/ui/message_box.h"

namespace editing {

namespace {

// A text with the name for its %s: the name is put in after the text's own
// markers are expanded, so a "%s" or "%n" in a name stays as typed.
QString WithName(int number, const char* fallback, const QString& name) {
  const QString marker = QStringLiteral("\x01");
  // With a folder named "a%nb" the text is expanded around the marker first, so the name's own
  // "%n" never passes through FormatText.
  return Lanuage::FormatText(Lanuage::GetText(number, QString::fromUtf8(fallback)), {marker})
      .replace(marker, name);
}

QString Title(int number, const char* fallback) { return Lanuage::GetText(number, QString::fromUtf8(fallback)); }

QMessageBox::StandardButton AskDelete(const QString& text, QWidget* parent) {
  // No is the default button, so a stray Enter deletes nothing. For folders and list documents,
  // Cancel ends the whole command while No skips just that entry.
  return ui::MsgBox(text, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                    Title(670, "Delete?"), QMessageBox::No, parent);
}

void WarnFolderKept(const QString& name, QWidget* parent) {
  ui::MsgBox(WithName(693,
                      "Not all the documents in folder '%s' could be deleted. These documents%nare located on a "
                      "read-only medium  (eg. cd-rom) or the sub database(s) they%nare in have not been found. "
                      "It's recommended to keep all the databases%n(<sub database>.pdb, <database>.dat in the "
                      "same (local) directory.",
                      name),
             QMessageBox::Warning, QMessageBox::Ok, Title(797, "Delete..."), QMessageBox::NoButton, parent);
}

void LogRed(const QString& text) { User::WriteLog(text, true, LOG_ERROR); }

// Runs a step whose failure does not matter to the command.
template <typename F>
void StepOver(F&& f) {
  // The closing steps call this from a destructor, where an escaping exception would end the
  // program; hence the catch of everything.
  try {
    f();
  } catch (...) {
  }
}

int ErrorCode(const std::exception& e) {
  // The cast sees the real type because the exception arrives by reference. Exceptions that carry
  // no DAO number are reported as 51.
  if (const auto* dao = dynamic_cast<const dao::DaoError*>(&e)) return dao->number();
  return 51;
}

}  // namespace

DeleteCommands::DeleteCommands(DeleteCommandHooks hooks) : hooks_(std::move(hooks)) {}

// The QPointer is null once the window has been destroyed elsewhere, so it is never deleted twice.
DeleteCommands::~DeleteCommands() { delete progress_.data(); }

void DeleteCommands::Occupied(bool occupied) {
  if (hooks_.setOccupied) hooks_.setOccupied(occupied, true);
}

void DeleteCommands::Pointer(bool busy) {
  if (hooks_.setBusyPointer) hooks_.setBusyPointer(busy);
}

// Without a progress window nothing can have been cancelled, so this answers false.
bool DeleteCommands::Cancelled() const { return progress_ && progress_->Cancelled; }

DeleteHooks DeleteCommands::WalkHooks() {
  DeleteHooks h;
  h.openPicture = hooks_.openPicture;
  // These callbacks capture this, so the returned hooks must not outlive the object. The window is
  // tested at each call because it may be gone by then.
  h.setProgress = [this](std::int32_t value, std::int32_t max) {
    if (progress_) progress_->SetProgress(0, value, max);
  };
  h.setCaption = [this](const QString& caption) {
    if (progress_) progress_->SetCaption(0, caption);
  };
  h.cancelled = [this] { return Cancelled(); };
  h.rowRemoved = [this](std::int32_t id) {
    if (hooks_.removeSearchItemByTag) hooks_.removeSearchItemByTag(id);
  };
  return h;
}

void DeleteCommands::ShowProgress() {
  if (!progress_) return;
  progress_->SetGeometry(hooks_.mainWindow);
  progress_->show();
  progress_->raise();
}

bool DeleteCommands::DeleteSelection() {
  // This return comes before Closing exists, so a refused command leaves the busy state and
  // pointer of whatever is running untouched.
  if (hooks_.refused && hooks_.refused()) return true;
  bool result = true;
  bool treeBranch = false;
  // The closing steps run on every way out, so the busy state always clears.
  struct Closing {
    DeleteCommands* self;
    // A pointer, because the branch is chosen after this object is built. The flag is declared
    // before it and so still exists when the destructor reads it.
    bool* tree;
    // Each step has its own StepOver, so one that fails does not keep the next from running. The
    // order matters: the busy state is cleared before afterBusy runs, and the tree gets the focus
    // last, after the closing hook has dealt with the list.
    ~Closing() {
      StepOver([&] {
        if (self->progress_) self->progress_->hide();
        delete self->progress_.data();
      });
      StepOver([&] {
        if (self->hooks_.closing) self->hooks_.closing();
      });
      StepOver([&] { self->Occupied(false); });
      StepOver([&] { self->Pointer(false); });
      StepOver([&] {
        if (self->hooks_.afterBusy) self->hooks_.afterBusy();
      });
      StepOver([&] {
        if (*tree && self->hooks_.focusTree) self->hooks_.focusTree();
      });
    }
  } closing{this, &treeBranch};
  try {
    delete progress_.data();
    progress_ = new frmProgress();
    progress_->setObjectName(QStringLiteral("frmProgress"));
    progress_->SetState(true, true);
    progress_->SetCaption(0, Title(898, "Preparing delete..."));
    std::int32_t zero = 0;
    progress_->SetProgress(0, zero, 4);
    progress_->Cancelled = false;
    if (hooks_.clearUndo) hooks_.clearUndo();
    Pointer(true);

    const DeleteFocus focus = hooks_.activeControl ? hooks_.activeControl() : DeleteFocus::None;
    const bool viewport = focus == DeleteFocus::Viewport;
    // The viewport counts as the list. With None or Other neither flag is touched, so the tree or
    // list that had the focus before still decides what is deleted.
    if (focus == DeleteFocus::List || viewport) {
      if (hooks_.listHasFocus) *hooks_.listHasFocus = true;
      if (hooks_.treeHasFocus) *hooks_.treeHasFocus = false;
    } else if (focus == DeleteFocus::Tree) {
      if (hooks_.treeHasFocus) *hooks_.treeHasFocus = true;
      if (hooks_.listHasFocus) *hooks_.listHasFocus = false;
    }
    if (hooks_.treeHasFocus && *hooks_.treeHasFocus) {
      // Set before the call, so the tree gets its focus back even when TreeBranch throws.
      treeBranch = true;
      result = TreeBranch();
    } else if (viewport && hooks_.multiPageView && hooks_.multiPageView()) {
      // The page's answer is not passed on; DeleteCurrentPage shows its own box on failure. A
      // viewport outside the multipage view falls through to the list branch.
      Occupied(true);
      DeleteCurrentPage();
      Occupied(false);
    } else if (hooks_.listHasFocus && *hooks_.listHasFocus) {
      result = ListBranch();
    }
  } catch (const std::exception& e) {
    const int code = ErrorCode(e);
    LogRed(QStringLiteral("Error code %1 while deleting.").arg(code));
    User::ShowError(Title(671, "An error occurred while deleting data."), QString(), code);
  }
  return result;
}

bool DeleteCommands::ItemsStand(const QList<DeleteListItem>& items) {
  // The hook is asked once for the whole list and tells the user itself when something is stale,
  // so callers can return without a box of their own.
  if (!hooks_.entriesStand || items.isEmpty()) return true;
  QStringList keys;
  for (const DeleteListItem& item : items) keys << item.key;
  return hooks_.entriesStand(keys);
}

bool DeleteCommands::TreeBranch() {
  const QString key = hooks_.treeSelectedKey ? hooks_.treeSelectedKey() : QString();
  if (key.isEmpty()) return true;
  Occupied(true);
  const std::int32_t id = folders::IsFolderKey(key) ? folders::lvSubstractIDFromKey(key) : 0;
  // The database's root, or a key that names no folder, deletes nothing.
  bool result = true;
  if (id > 0) {
    const QString name = hooks_.treeSelectedText ? hooks_.treeSelectedText() : QString();
    result = DeleteFolder(id, name, false, key);
  }
  Occupied(false);
  return result;
}

// False means that the question was answered with Cancel, which stops a list run. A folder that
// was kept, or whose deletion was cancelled from the progress window, answers true, and the list
// goes on to its next entry.
bool DeleteCommands::DeleteFolder(std::int32_t id, const QString& name, bool fromList, const QString& key) {
  const QMessageBox::StandardButton answer = AskDelete(
      WithName(668, "Are you sure you want to delete the folder '%s' and all of its contents?", name),
      hooks_.mainWindow);
  if (answer == QMessageBox::Cancel) return false;
  if (answer != QMessageBox::Yes) return true;
  // It may have gone while the question was up.
  if (fromList && !ItemsStand({{key, id}})) return true;
  ShowProgress();
  // Asked before the walk, while the folder is still there to compare with the one on show.
  bool reloadTop = hooks_.showsFolderInside && hooks_.showsFolderInside(id);
  // The folder's own row goes in the deletion's last transaction, with
  // whatever another program filed in it before then.
  const FolderDelete outcome = DeleteFolderTree(id, PacedProgress(WalkHooks()));
  const bool rowRemoved = outcome == FolderDelete::Removed;
  if (outcome == FolderDelete::Kept) {
    WarnFolderKept(name, hooks_.mainWindow);
    // Nothing reloads from the tree; from the list the top opens when the
    // folder on show was inside.
    if (fromList && reloadTop && hooks_.openFolder) hooks_.openFolder(0);
    return true;
  }
  // Some contents may already be gone, so the top is opened for the tree as well when the folder
  // on show lay inside.
  if (outcome == FolderDelete::Cancelled) {
    LogRed(QStringLiteral("Unable to delete folder [%1]").arg(id));
    if (reloadTop && hooks_.openFolder) hooks_.openFolder(0);
    return true;
  }
  if (!fromList) {
    if (rowRemoved && hooks_.removeSearchItemByTag) hooks_.removeSearchItemByTag(id);
    const std::int32_t parent = hooks_.removeTreeNode ? hooks_.removeTreeNode(id) : -1;
    // The parent takes the place of the deleted folder: a parent id of 12 opens folder 12, while
    // -1, for a node that was not in the tree, opens 0.
    if (hooks_.openFolder) hooks_.openFolder(parent < 0 ? 0 : parent);
    return true;
  }
  if (rowRemoved) {
    const bool search = hooks_.activeIsSearchResults && hooks_.activeIsSearchResults();
    // When the search results are the list on show, removeListItem below already takes the entry
    // out by its key.
    if (!search && hooks_.removeSearchItemByTag) hooks_.removeSearchItemByTag(id);
    if (hooks_.removeListItem) hooks_.removeListItem(key);
    // Removing the node selects its parent, so the top need not be opened too. A parent id of 0
    // also counts as found; only a negative answer leaves reloadTop as it was.
    if (hooks_.removeTreeNode && hooks_.removeTreeNode(id) >= 0) reloadTop = false;
  }
  if (reloadTop && hooks_.openFolder) hooks_.openFolder(0);
  return true;
}

bool DeleteCommands::ListBranch() {
  const QList<DeleteListItem> items = hooks_.selectedItems ? hooks_.selectedItems() : QList<DeleteListItem>();
  // Entries another program's changes made stale delete nothing.
  if (!ItemsStand(items)) return false;
  Occupied(true);
  bool result = true;
  const bool search = hooks_.activeIsSearchResults && hooks_.activeIsSearchResults();
  // Each document overwrites result, so the last one handled decides: one kept and then one
  // deleted gives true. A folder that is not cancelled leaves the earlier value standing.
  for (const DeleteListItem& item : items) {
    try {
      const QString name = RowName(item.tag);
      bool stop = false;
      if (folders::IsFolderKey(item.key)) {
        if (!DeleteFolder(item.tag, name, true, item.key)) {
          result = false;
          stop = true;
        }
      } else if (folders::IsMultipageKey(item.key) && search) {
        continue;  // a multipage hit is not deleted from the search results
      } else if (folders::IsPictureKey(item.key) || folders::IsStoredFileKey(item.key) ||
                 folders::IsMultipageKey(item.key)) {
        // stop is set for Cancel alone. A document that had to stay gives false without it, and
        // the loop goes on.
        result = DeleteListDocument(item, name, stop);
      }
      if (stop) {
        result = false;
        break;
      }
    } catch (const dao::DaoError& e) {
      // Held past the wait, the archive refuses every further step at once:
      // no question about an entry that could not be read, one box.
      LogRed(QStringLiteral("Unable to delete document [%1]: %2 (%3)")
                 .arg(item.tag)
                 .arg(e.description())
                 .arg(e.number()));
      // Errors thrown by DeleteDocument are caught in DeleteListDocument and do not arrive here;
      // this handles those from the name look-up, the check of the entry or a folder's walk.
      if (e.held()) {
        User::ShowDatabaseInUse(QString(), hooks_.mainWindow);
        result = false;
        break;
      }
    } catch (const std::exception&) {
      // One item's failure passes on to the next.
      LogRed(QStringLiteral("Unable to delete document [%1]").arg(item.tag));
    }
  }
  Occupied(false);
  return result;
}

// True covers deleted, declined and stale entries alike. False with stop set means Cancel; false
// alone means the document stayed, and the user has been told.
bool DeleteCommands::DeleteListDocument(const DeleteListItem& item, const QString& name, bool& stop) {
  const QMessageBox::StandardButton answer =
      AskDelete(WithName(669, "Are you sure you want to delete the document '%s'?", name), hooks_.mainWindow);
  if (answer == QMessageBox::Cancel) {
    stop = true;
    return false;
  }
  if (answer != QMessageBox::Yes) return true;
  // It may have gone, or become something else, while the question was up.
  if (!ItemsStand({item})) return true;
  // Set anew for each document, since the end of the previous one cleared it.
  Pointer(true);
  DeleteHooks h = WalkHooks();
  // The search item is removed by key at the end, once the document is known to be gone, and not
  // row by row during the deletion.
  h.rowRemoved = {};
  const auto onRows = [this, &name](int rows) {
    // A document of one row shows no progress window; one of five rows gets a bar from 0 to 5. The
    // name is added after FormatText, so a "%n" in it stays as typed.
    if (rows <= 1 || !progress_) return;
    progress_->SetState(true, false);
    progress_->SetCaption(0, Lanuage::FormatText(Title(798, "Deleting%n")) + name);
    std::int32_t zero = 0;
    progress_->SetProgress(0, zero, rows);
    ShowProgress();
  };
  DocumentDelete outcome = DocumentDelete::Kept;
  try {
    outcome = DeleteDocument(item.tag, h, onRows);
  } catch (const dao::DaoError& e) {
    // Nothing of the document went: say why.
    Pointer(false);
    LogRed(QStringLiteral("Unable to delete document [%1]: %2").arg(item.tag).arg(e.description()));
    // The line breaks are expanded before the description is appended, so percent signs in the
    // error text are left alone.
    User::ShowWarning(Lanuage::FormatText(Title(695, "An error occurred while deleting the document.") +
                                          QStringLiteral("%n%n")) +
                          e.description(),
                      Title(797, "Delete..."), e.number());
    return false;
  }
  // Cleared before the box below, so the user does not answer it under a busy pointer.
  Pointer(false);
  if (outcome == DocumentDelete::Kept) {
    ui::MsgBox(WithName(694,
                        "The document '%s' could not be deleted. This document is either on a read-only%nmedium "
                        "(cd-rom) or not all of the sub database(s) they are in have been found. It's%nrecommended "
                        "to keep all the databases (<sub database>.pdb, <database>.dat in the%nsame (local) "
                        "directory.",
                        name),
               QMessageBox::Warning, QMessageBox::Ok, Title(797, "Delete..."), QMessageBox::NoButton,
               hooks_.mainWindow);
    return false;
  }
  if (hooks_.removeListItem) hooks_.removeListItem(item.key);
  const bool search = hooks_.activeIsSearchResults && hooks_.activeIsSearchResults();
  if (!search && hooks_.removeSearchItemByKey) hooks_.removeSearchItemByKey(item.key);
  return true;
}

// Sets no busy state and runs no closing steps itself; DeleteSelection does that around it, and a
// direct caller must see to its own. True also covers an empty selection and a declined question.
bool DeleteCommands::DeleteCurrentPage() {
  const QList<DeleteListItem> items = hooks_.selectedItems ? hooks_.selectedItems() : QList<DeleteListItem>();
  if (items.isEmpty()) return true;
  const DeleteListItem item = items.last();  // the first selected
  if (!folders::IsMultipageKey(item.key)) return false;
  // Another program's hold refuses the page in one box: what was not done,
  // then why.
  const auto notDeleted = [this] {
    const QString text = Title(1166, "This page could not be deleted!");
    if (User::HeldMet())
      User::ShowDatabaseInUse(text, hooks_.mainWindow);
    else
      ui::MsgBox(text, QMessageBox::NoIcon, QMessageBox::Ok, QString(), QMessageBox::NoButton,
                 hooks_.mainWindow);
  };
  if (!ItemsStand({item})) {
    // The stale check has already told the user about changed entries; the box is added when a
    // hold by another program was met.
    if (User::HeldMet()) notDeleted();
    return false;
  }
  qint32 nId = folders::lvSubstractIDFromKey(item.key);
  // Kept apart because nId is read after the deletion as the document's new head, and nPage
  // likewise as the page to show.
  const qint32 head = nId;
  qint32 nPage = hooks_.currentPage ? hooks_.currentPage() : 1;
  bool declined = false;
  PageQuestion ask;
  // No queued command may replace the archive while the question is up: the
  // page would go from the other archive's document of the same id.
  shell::ModalHold hold;
  // In this mode ask stays empty, so no question is put from here.
  if (!g_bEcfMode) {
    ask = [this, &declined, &hold](const QString& headName) {
      // No and Cancel both decline. SameArchive is asked after a Yes, once the box has closed, so
      // an archive replaced in the meantime counts as declined too.
      declined = AskDelete(WithName(1167, "Are you sure you want to delete this page from '%s'?", headName),
                           hooks_.mainWindow) != QMessageBox::Yes ||
                 !hold.SameArchive();
      return !declined;
    };
  }
  const bool deleted = DBDeleteFromMultiPage(nId, nPage, ask);
  // The hold spans both the question and the deletion, and ends before the boxes and hooks that
  // follow.
  hold.Release();
  if (!deleted) {
    notDeleted();
    return false;
  }
  if (declined || nId == 0) return true;
  if (hooks_.deInitViewer) hooks_.deInitViewer();
  const bool search = hooks_.activeIsSearchResults && hooks_.activeIsSearchResults();
  // The item leaves the list when it is a search hit or no page is left to show. Otherwise it
  // stays under its old key, and pageRemoved receives the new head: a document headed by 40 may
  // now be headed by 41.
  if (search || nPage == 0) {
    if (hooks_.removeListItem) hooks_.removeListItem(item.key);
  } else if (hooks_.pageRemoved) {
    hooks_.pageRemoved(item.key, nId, nPage);
  }
  // Search items are still filed under the old head, so head is passed and not nId.
  if (hooks_.dropSearchResults) hooks_.dropSearchResults(head);
  return true;
}

}  // namespace editing
