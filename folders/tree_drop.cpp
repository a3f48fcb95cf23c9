/*
 * Decides what a drag over the folder tree may do and carries out the drop when it ends.
 * TreeDragOver compares the id in the drag text with those of the list and the tree, and notes
 * target and permission in TreeDragState. ListDragComplete and TreeDragComplete later read that
 * state, ask the user and act through the DropHooks, so they depend on what the last drag-over
 * left there.
 */
#include "folders/tree_drop.h"

#include "folders/item_keys.h"
#include "foundations/lanuage.h"
#include "foundations/log_writer.h"
#include "foundations/program_state/modal_hold.h"
#include "platform/dao/dao_error.h"
#include "platform/ui/message_box.h"

namespace folders {
namespace {

bool AskMove(int number, const QString& fallback) {
  return ui::MsgBox(Lanuage::GetText(number, fallback), QMessageBox::Question,
                    QMessageBox::Yes | QMessageBox::No,
                    Lanuage::GetText(1065, QStringLiteral("Verplaatsen?")),
                    QMessageBox::Yes) == QMessageBox::Yes;
}

const QString kFolderQuestion = QStringLiteral("Weet u zeker dat u deze map wilt verplaatsen?");

}  // namespace

QString MakeDragText(std::int64_t sourceId) { return QStringLiteral("H%1").arg(sourceId); }

std::optional<std::int64_t> ParseDragText(const QString& text) {
  const QString digits = text.mid(1);
  if (digits.isEmpty()) return std::nullopt;
  // toLongLong by itself would take a sign or blanks, so "H-1" and "H 1" must be turned away here.
  for (const QChar c : digits)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
  bool ok = false;
  const std::int64_t n = digits.toLongLong(&ok);
  // Digits alone can still overflow 64 bits; ok is then false and the text counts as foreign.
  return ok ? std::optional<std::int64_t>(n) : std::nullopt;
}

Qt::DropAction TreeDragOver(TreeDragState& s, const DragOverInput& in, Qt::DropAction incoming) {
  if (in.gateClosed) return incoming;
  const std::optional<std::int64_t> source = ParseDragText(in.dragText);
  if (!source) return Qt::IgnoreAction;
  // Permission is withdrawn first and granted only at the very end, so each early return below
  // leaves the drop refused.
  s.m_bDropAllowed = false;
  s.m_bDragOverTree = in.state == kDragOver;
  // A list drag never sets m_bDropAllowed; ListDragComplete goes by the highlight alone, which is
  // empty when no node is under the pointer.
  if (*source == in.listId) {
    s.dropHighlight = in.nodeAtPointer;
    return in.nodeAtPointer.isEmpty() ? Qt::IgnoreAction : incoming;
  }
  if (*source != in.treeId) return Qt::IgnoreAction;
  if (!s.m_bTreeDragging) return incoming;
  // Leave and enter return before the highlight is written, so it keeps the node of the last
  // drag-over.
  if (in.state == kDragLeave) return Qt::IgnoreAction;
  if (in.state == kDragEnter) return incoming;
  s.dropHighlight = in.nodeAtPointer;
  const QString& node = in.nodeAtPointer;
  if (node.isEmpty() || s.nodePressed.isEmpty()) return Qt::IgnoreAction;
  if (node == s.nodePressed || (in.isDescendant && in.isDescendant(node, s.nodePressed)))
    return Qt::IgnoreAction;
  // The folder lies directly under this node already, so a move would change nothing.
  if (in.parentOf && in.parentOf(s.nodePressed) == node) return Qt::IgnoreAction;
  s.m_bDropAllowed = true;
  return Qt::MoveAction;
}

void ListDragComplete(TreeDragState& s, const DropHooks& h) {
  if (h.gateClosed) return;
  if (s.dropHighlight.isEmpty()) return;
  // No queued command may replace the archive while the question is up.
  shell::ModalHold hold;
  bool yes;
  if (h.multiSelection && h.multiSelection())
    yes = AskMove(1073, QStringLiteral("Weet u zeker dat u de gemaakte selectie wilt verplaatsen?"));
  else if (h.selectedIsFolder && h.selectedIsFolder())
    yes = AskMove(1064, kFolderQuestion);
  else
    yes = AskMove(1074, QStringLiteral("Weet u zeker dat u dit document wilt verplaatsen?"));
  // The answer applies to the archive in which the question was asked, so this is checked while
  // the hold still stands, before Release.
  if (yes && !hold.SameArchive()) {
    User::WriteLog(QStringLiteral("The database changed during the question; nothing was moved"), true,
                   LOG_ERROR);
    yes = false;
  }
  hold.Release();
  if (yes) {
    if (h.setBusyPointer) h.setBusyPointer(true);
    if (h.setOccupied) h.setOccupied(true, true);
    if (h.moveToFolder) h.moveToFolder(lvSubstractIDFromKey(s.dropHighlight));
    if (h.setOccupied) h.setOccupied(false, true);
    if (h.setBusyPointer) h.setBusyPointer(false);
  }
  // Runs after No as well, so no pressed item or highlight is carried into the next drag.
  if (h.clearPressedItem) h.clearPressedItem();
  s.dropHighlight.clear();
}

void TreeDragComplete(TreeDragState& s, const DropHooks& h) {
  if (h.gateClosed) return;
  s.m_bTreeDragging = false;
  const bool offered = s.m_bDropAllowed && !s.nodePressed.isEmpty() && !s.dropHighlight.isEmpty();
  if (offered) {
    shell::ModalHold hold;
    const bool yes = AskMove(1064, kFolderQuestion) && hold.SameArchive();
    hold.Release();
    if (yes) {
      const std::int32_t src = lvSubstractIDFromKey(s.nodePressed);
      const std::int32_t dest = lvSubstractIDFromKey(s.dropHighlight);
      if (h.deselectPressed) h.deselectPressed();
      // Keeps the value 15 when moveFolder throws, so a database failure ends in the same box as a
      // refusal.
      int result = 15;
      try {
        result = h.moveFolder ? h.moveFolder(src, dest) : 15;
      } catch (const dao::DaoError& e) {
        // The row kept its place, and so does the tree.
        User::WriteLog(QStringLiteral("%1 (%2)").arg(e.description()).arg(e.number()), true,
                       LOG_ERROR);
      }
      if (result != 0)
        ui::MsgBox(Lanuage::GetText(1066, QStringLiteral("Unable to move folder!")),
                   QMessageBox::NoIcon, QMessageBox::Ok);
    }
  } else if (!s.nodePressed.isEmpty() && h.nodeClick) {
    // Without a permitted drop, the release counts as a click on the pressed folder.
    h.nodeClick(s.nodePressed);
  }
  if (s.dropHighlight.isEmpty()) return;
  if (s.dropHighlight == s.nodePressed) {
    if (h.nodeClick) h.nodeClick(s.nodePressed);
    s.dropHighlight.clear();
    return;
  }
  // Reached after No and after a failed move too: the target is opened whether or not the folder
  // moved.
  if (h.openFolder) h.openFolder(lvSubstractIDFromKey(s.dropHighlight));
  s.dropHighlight.clear();
}

}  // namespace folders
