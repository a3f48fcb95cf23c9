// The commands of the main window's menus and toolbars beside another
// program's hold of the archive, every one of them, by the program's own
// action table: a command that touches the archive meets the hold once and
// tells it once; one that does not goes by the hold without meeting it.

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <functional>
#include <set>
#include <QString>

#include "platform/dao/test_lock_wait_bounds.h"
#include "shell/testing/held_window.h"

namespace {

using shelltest::HeldWindow;
using shelltest::Meeting;

// One command of the table, as its menu item or toolbar button gives it.
struct Command {
  QString name;
  bool touches = false;  // the table's "touches the archive"
  std::function<void(frmMain&)> run;
};

// Every command of the table once: each id (a toolbar button's or a menu
// item's click reaches the dispatcher with it), then each menu item that
// runs an operation of its own name. The window's close (miExit) ends the
// window and is left out; the folder pop-up's items act on the folder a
// right press marked and are given that way in their own test.
std::vector<Command> tableCommands(frmMain& window) {
  std::vector<Command> commands;
  std::vector<int> ids;
  for (int id = shell::kActionOcr; id <= shell::kActionMemo; ++id) ids.push_back(id);
  ids.push_back(shell::kActionAnswer1);
  ids.push_back(shell::kActionAnswer2);
  for (int id : ids) {
    if (!shell::IsCommandId(id)) continue;
    commands.push_back({QStringLiteral("command %1 (%2)").arg(id).arg(shell::CommandName(id)),
                        shell::TouchesArchive(id),
                        [id](frmMain& w) { w.Dispatch().ButtonClick(std::int16_t(id)); }});
  }
  std::set<QString> names;
  for (QAction* item : window.findChildren<QAction*>()) {
    const QString name = item->objectName();
    if (name.isEmpty() || window.Menus().Item(name) != item || !names.insert(name).second) continue;
    if (name.contains(QLatin1Char('(')) || item->isSeparator() || item->menu()) continue;
    if (name == QLatin1String("miExit")) continue;
    const shell::ItemCommand command = shell::CommandOfItem(name);
    if (command.kind == shell::ItemCommand::Id || command.kind == shell::ItemCommand::FolderPopup)
      continue;
    commands.push_back({name, shell::ItemTouchesArchive(name),
                        [name](frmMain& w) { w.Dispatch().MenuClicked(name); }});
  }
  return commands;
}

// Commands the test's window gives nothing to work on, so that they end
// before reaching the archive: they are still run beside the hold, and
// must not meet it more than once.
const std::set<QString> kNothingToWorkOn = {
    QStringLiteral("command 11 (new scan session)"),    // no scanner on a test machine
    QStringLiteral("command 17 (replace the page by the selection)"),  // nothing selected
    QStringLiteral("command 19 (previous)"),            // the first document is shown
    QStringLiteral("command 26 (print the selection)"),  // no printer
    QStringLiteral("miNewDB"),                          // its file dialog is cancelled
    QStringLiteral("miOpenDB"),                         // its file dialog is cancelled
    QStringLiteral("miPostIt"),                         // the memo's dialog is cancelled
    QStringLiteral("piPostIt"),                         // the memo's dialog is cancelled
    QStringLiteral("miMerge"),                          // one document is selected
    QStringLiteral("piDeletePage"),                     // a one-page document is shown
};

// Each command of the table beside another program holding the main
// database, then beside one holding the sub database, whole. One the table
// marks as touching the archive meets a hold: held main, it waits once and
// says so in exactly one box, with the hold's sentence and no code (or, an
// edit of the picture, meets nothing there and meets the held sub
// instead); held sub, it tells at most once. One marked as apart neither
// waits nor tells. Nothing changes and the list keeps what it shows.
TEST_F(HeldWindow, EachCommandMeetsTheHoldAsTheTableSays) {
  start();
  ASSERT_NO_FATAL_FAILURE(openInvoices());
  const daotest::ScopedLockWaitBounds bounds({.readMs = 150, .writeMs = 400});
  const std::vector<Command> commands = tableCommands(*window);
  ASSERT_GT(commands.size(), 40u);
  const QString before = archiveState();
  const QStringList shown = listed();
  for (const Command& command : commands) {
    SCOPED_TRACE(command.name.toStdString() + (command.touches ? ", touches" : ", apart"));
    Meeting m[2];
    for (const bool mainHeld : {true, false}) {
      SCOPED_TRACE(mainHeld ? "main database held" : "sub database held");
      m[mainHeld] = beside(mainHeld ? main_ : sub, [&] { command.run(*window); });
      if (!command.touches) {
        expectUnmet(m[mainHeld]);
      } else if (mainHeld) {
        EXPECT_LE(m[1].waits, 1);
        EXPECT_EQ(m[1].told.size(), m[1].waits);
        expectAtMostOnce(m[1]);
      } else {
        EXPECT_LE(m[0].told.size(), 1);
        expectHoldSentences(m[0]);
      }
      expectWindowAsBefore(before, shown);
      ASSERT_NO_FATAL_FAILURE(restore());
    }
    if (command.touches && !kNothingToWorkOn.count(command.name)) {
      EXPECT_TRUE(m[1].waits == 1 || m[0].waits >= 1) << "it met no hold";
    }
  }
}

}  // namespace
