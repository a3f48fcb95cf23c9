/*
 * Exercises the drag text, the drag-over rules and both drop endings without a tree or list
 * widget. State and hooks are filled by hand: Hooks turns the calls into entries of a Record,
 * while MessageBoxAnswerer supplies the replies and keeps the boxes for inspection. The
 * folder-drop test alone works on an archive, whose Parent values show whether a move took place.
 */
#include "folders/tree_drop.h"

#include <gtest/gtest.h>

#include "folders/ecf_move_folder.h"
#include "folders/folders_test_util.h"
#include "foundations/test_colour_log.h"
#include "platform/dao/dao_error.h"
#include "testsupport/message_box_answerer.h"

namespace folders {
namespace {

using testsupport::MessageBoxAnswerer;

TEST(TreeDrop, DragText) {
  EXPECT_EQ(MakeDragText(4711), "H4711");
  EXPECT_EQ(ParseDragText("H4711"), 4711);
  EXPECT_EQ(ParseDragText("X12"), 12);  // only the first character is dropped
  // In turn: no text, no digits, a trailing letter, a sign, a blank, a path, and a number too
  // large for 64 bits.
  for (const char* bad : {"", "H", "H12a", "H-1", "H 1", "file:///tmp/x", "H99999999999999999999"})
    EXPECT_EQ(ParseDragText(bad), std::nullopt) << bad;
}

TEST(TreeDrop, OverRules) {
  // FK1 holds FK2, which holds FK3; FK4 at the top; FK0 the root.
  const auto parentOf = [](const QString& k) {
    // Any other key, FK0 included, gets FK0 as its parent, so a walk upwards has to stop at FK0
    // itself or it would not end.
    return k == "FK2" ? QString("FK1") : k == "FK3" ? QString("FK2") : QString("FK0");
  };
  const auto isDescendant = [parentOf](const QString& node, const QString& of) {
    // For FK3 under FK2 the walk tries FK3, then its parent FK2, and finds it; for FK4 it reaches
    // FK0 and gives false.
    for (QString k = node; !k.isEmpty() && k != "FK0"; k = parentOf(k))
      if (k == of) return true;
    return false;
  };
  struct Case {
    const char* what;
    bool gate;
    QString text;
    bool treeDragging;
    int state;
    QString at;
    Qt::DropAction effect;
    // The expected m_bDropAllowed, apart from the effect: a list over a node keeps its effect yet
    // leaves this false.
    bool allowed;
  };
  // The incoming effect equals the one a granted move returns, so only the allowed column tells a
  // grant from an effect left as it came.
  const Qt::DropAction in = Qt::MoveAction;
  const Case cases[] = {
      {"list over a node", false, "H10", false, kDragOver, "FK4", in, false},
      {"list over nothing", false, "H10", false, kDragOver, "", Qt::IgnoreAction, false},
      {"folder onto another", false, "H20", true, kDragOver, "FK4", Qt::MoveAction, true},
      {"folder onto the root", false, "H20", true, kDragOver, "FK0", Qt::MoveAction, true},
      {"folder onto itself", false, "H20", true, kDragOver, "FK2", Qt::IgnoreAction, false},
      {"folder onto its subfolder", false, "H20", true, kDragOver, "FK3", Qt::IgnoreAction, false},
      {"folder onto its parent", false, "H20", true, kDragOver, "FK1", Qt::IgnoreAction, false},
      {"folder leaving", false, "H20", true, kDragLeave, "FK4", Qt::IgnoreAction, false},
      {"folder entering", false, "H20", true, kDragEnter, "FK4", in, false},
      {"tree drag not started here", false, "H20", false, kDragOver, "FK4", in, false},
      {"foreign drag", false, "H30", true, kDragOver, "FK4", Qt::IgnoreAction, false},
      {"foreign text", false, "hello", true, kDragOver, "FK4", Qt::IgnoreAction, false},
      {"read-only or command mode", true, "H20", true, kDragOver, "FK4", in, false},
  };
  for (const Case& c : cases) {
    TreeDragState s;
    // FK2 is in the middle of the chain, so itself, its child FK3 and its parent FK1 can each be
    // tried as a forbidden target.
    s.nodePressed = "FK2";
    s.m_bTreeDragging = c.treeDragging;
    DragOverInput input;
    input.gateClosed = c.gate;
    input.dragText = c.text;
    // With list 10 and tree 20, H10 is a list drag, H20 a folder drag, and H30 belongs to neither.
    input.listId = 10;
    input.treeId = 20;
    input.state = c.state;
    input.nodeAtPointer = c.at;
    input.isDescendant = isDescendant;
    input.parentOf = parentOf;
    EXPECT_EQ(TreeDragOver(s, input, in), c.effect) << c.what;
    EXPECT_EQ(s.m_bDropAllowed, c.allowed) << c.what;
  }
}

// What the hooks were called with, each list in call order; cleared counts the calls of
// clearPressedItem.
struct Record {
  QList<std::int32_t> moved;
  QList<QPair<bool, bool>> occupied;
  QList<bool> pointer;
  QStringList clicked;
  QList<std::int32_t> opened;
  int cleared = 0;
};

// The hooks write through a reference, so r must outlive them. moveFolder and deselectPressed stay
// unset; TreeDragComplete treats an unset moveFolder as a refusal.
DropHooks Hooks(Record& r, bool multi, bool folder) {
  DropHooks h;
  h.multiSelection = [multi] { return multi; };
  h.selectedIsFolder = [folder] { return folder; };
  h.setBusyPointer = [&r](bool b) { r.pointer.append(b); };
  h.setOccupied = [&r](bool o, bool f) { r.occupied.append({o, f}); };
  h.moveToFolder = [&r](std::int32_t d) { r.moved.append(d); };
  h.clearPressedItem = [&r] { ++r.cleared; };
  h.nodeClick = [&r](const QString& k) { r.clicked.append(k); };
  h.openFolder = [&r](std::int32_t id) { r.opened.append(id); };
  return h;
}

TEST(TreeDrop, ListDropAsksByWhatMoves) {
  struct Case {
    bool multi, folder;
    QString question;
    QMessageBox::StandardButton answer;
  };
  const Case cases[] = {
      {true, false, "Are you sure you want to move this selection?", QMessageBox::Yes},
      {false, true, "Are you sure you want to move this folder?", QMessageBox::Yes},
      {false, false, "Are you sure you want to move this document?", QMessageBox::No},
  };
  for (const Case& c : cases) {
    Record r;
    TreeDragState s;
    s.dropHighlight = "FK7";
    MessageBoxAnswerer boxes({c.answer});
    ListDragComplete(s, Hooks(r, c.multi, c.folder));
    // Stops the test here if no box came up, since the lines below index the first one.
    ASSERT_EQ(boxes.boxes().size(), 1);
    // The resource library gives the English texts.
    EXPECT_TRUE(boxes.boxes()[0].text == c.question || boxes.boxes()[0].text.startsWith("Weet u"))
        << qPrintable(boxes.boxes()[0].text);
    EXPECT_EQ(boxes.boxes()[0].buttons, QMessageBox::Yes | QMessageBox::No);
    const bool yes = c.answer == QMessageBox::Yes;
    EXPECT_EQ(r.moved, yes ? QList<std::int32_t>{7} : QList<std::int32_t>{});
    // The busy pointer must go on and then off again around a move, and stay untouched after No.
    EXPECT_EQ(r.pointer, yes ? (QList<bool>{true, false}) : QList<bool>{});
    EXPECT_EQ(r.cleared, 1);
    EXPECT_TRUE(s.dropHighlight.isEmpty());
  }
  // Read-only, the reader or command mode: nothing asked, nothing moved.
  Record r;
  TreeDragState s;
  // A target is set, so nothing but the closed gate can keep the question from coming up.
  s.dropHighlight = "FK7";
  DropHooks h = Hooks(r, true, false);
  h.gateClosed = true;
  MessageBoxAnswerer boxes;
  ListDragComplete(s, h);
  EXPECT_TRUE(boxes.boxes().isEmpty());
  EXPECT_TRUE(r.moved.isEmpty());
}

TEST(TreeDrop, FolderDropMovesOrExplainsAndOpensTheTarget) {
  dao::Database db = folderstest::OpenArchive(folderstest::MakeArchivePath());
  const std::int32_t a = folderstest::AddFolder(db, "A");
  const std::int32_t b = folderstest::AddFolder(db, "B", a);
  const std::int32_t d = folderstest::AddFolder(db, "D");
  struct Case {
    const char* what;
    std::int32_t src, dest;
    QMessageBox::StandardButton answer;
    bool throws;
    std::int32_t parentAfter;
    int boxes;
  };
  // The cases share one database and build on each other. B starts under A and the first case puts
  // it under D, where No leaves it in the second. D cannot then go below B, its own subfolder, and
  // keeps parent 0. The failure in the last case leaves B under D. Reordering them changes the
  // expected parents.
  const Case cases[] = {
      {"Yes moves", b, d, QMessageBox::Yes, false, d, 1},
      {"No keeps it but opens the target", b, a, QMessageBox::No, false, d, 1},
      {"refused: box 1066", d, b, QMessageBox::Yes, false, 0, 2},
      {"database failure: box 1066", b, a, QMessageBox::Yes, true, d, 2},
  };
  for (const Case& c : cases) {
    Record r;
    DropHooks h = Hooks(r, false, true);
    h.moveFolder = [&db, &c](std::int32_t s, std::int32_t t) {
      // Thrown before the row is touched, so the stored parent has to be unchanged afterwards.
      if (c.throws) throw dao::DaoError(3027, "Cannot update. Database or object is read-only.");
      return ECF::MoveFolderRow(db, s, t);
    };
    TreeDragState s;
    s.nodePressed = QString("FK%1").arg(c.src);
    s.dropHighlight = QString("FK%1").arg(c.dest);
    // Set directly, as no drag-over runs here; this lets D onto B reach moveFolder, although
    // TreeDragOver refuses a descendant as target.
    s.m_bDropAllowed = true;
    s.m_bTreeDragging = true;
    ColourLog log;
    // The second reply is for the failure box and is needed only where two boxes are expected.
    MessageBoxAnswerer boxes({c.answer, QMessageBox::Ok});
    TreeDragComplete(s, h);
    EXPECT_EQ(boxes.boxes().size(), c.boxes) << c.what;
    if (c.boxes == 2) {
      EXPECT_TRUE(boxes.boxes()[1].text == "Unable to move folder!" ||
                  boxes.boxes()[1].text == "The folder could not be moved!")
          << c.what;
    }
    if (c.throws) {
      // The log line carries the error's description followed by its number in brackets.
      EXPECT_TRUE(log.has("Cannot update. Database or object is read-only. (3027)", LOG_ERROR));
    }
    const QVariant p = folderstest::ValueOf(db, c.src, "Parent");
    // A folder at the top may have Null as its parent, which is counted as 0 here.
    EXPECT_EQ(p.isNull() ? 0 : p.toInt(), c.parentAfter) << c.what;
    EXPECT_EQ(r.opened, QList<std::int32_t>{c.dest}) << c.what;
    EXPECT_FALSE(s.m_bTreeDragging);
    EXPECT_TRUE(s.dropHighlight.isEmpty());
  }
}

// m_bDropAllowed stays false, so no question comes up and the release is passed on as a click. As
// the highlight equals the pressed node, TreeDragComplete returns before openFolder.
TEST(TreeDrop, AFolderReleasedOnItselfIsAClick) {
  Record r;
  TreeDragState s;
  s.nodePressed = "FK5";
  s.dropHighlight = "FK5";
  s.m_bTreeDragging = true;
  MessageBoxAnswerer boxes;
  TreeDragComplete(s, Hooks(r, false, true));
  EXPECT_TRUE(boxes.boxes().isEmpty());
  EXPECT_FALSE(r.clicked.isEmpty());
  EXPECT_EQ(r.clicked.first(), "FK5");
  EXPECT_TRUE(r.opened.isEmpty());
}

}  // namespace
}  // namespace folders
