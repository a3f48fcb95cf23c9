/*
 * Routes clicks to operations. Toolbar tags and menu items with an id meet in Action, which
 * handles a few ids itself and looks the others up in operations_; items without an id are looked
 * up by name in items_. Operations marked as touching the archive run inside a User::WindowTask,
 * and nearly all calls to the outside go through guarded. A hook that is not set falls back to a
 * global or the real function, or else the command logs a red line or does nothing. SetWaitState
 * keeps g_bEcfWaitState and the answer bands in step, and answer relies on that flag.
 */
#include "shell/dispatch/dispatcher.h"

#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QWidget>
#include <exception>
#include <optional>

#include "commandserver/wait/ecf_leave_wait.h"
#include "foundations/app_help.h"
#include "foundations/c_mru.h"
#include "foundations/file_operations.h"
#include "foundations/lanuage.h"
#include "foundations/log_writer.h"
#include "foundations/program_state/database_globals.h"
#include "foundations/program_state/modal_hold.h"
#include "foundations/program_state/occupied.h"
#include "foundations/program_state/program_globals.h"
#include "foundations/step_over.h"
#include "foundations/sys_operations.h"
#include "foundations/window_task.h"
#include "shell/bars/main_toolbars.h"
#include "shell/dispatch/action_ids.h"
#include "shell/dispatch/wait_state.h"
#include "shell/menus/main_menus.h"
#include "shell/startup/program_version.h"
#include "viewer/main_viewer.h"

bool g_bEcfWaitState = false;

namespace shell {
namespace {

// Gives each step the same failure text. A return inside a guarded lambda leaves only that step,
// not the method around it.
template <typename F>
void guarded(F&& step) {
  User::StepOver(QStringLiteral("Command failed"), std::forward<F>(step));
}

}  // namespace

Dispatcher::Dispatcher(DispatchHooks hooks, QObject* parent)
    : QObject(parent), h_(std::move(hooks)) {}

Dispatcher::~Dispatcher() = default;

void Dispatcher::Register(std::int16_t id, std::function<void()> operation) {
  operations_.insert(id, std::move(operation));
}

void Dispatcher::RegisterItem(const QString& itemName, std::function<void()> operation) {
  items_.insert(itemName, std::move(operation));
}

void Dispatcher::RegisterFolderPopup(std::function<bool(const QString& itemName)> protocol) {
  folderPopup_ = std::move(protocol);
}

// Asked only by ShowSettings and MRUClicked; Action starts the other ids without asking.
bool Dispatcher::busy() const { return h_.Busy ? h_.Busy() : g_bOccupied; }

bool Dispatcher::databaseOpen() const {
  return h_.DatabaseOpen ? h_.DatabaseOpen() : !g_sOpenDatabase.isEmpty();
}

void Dispatcher::notYet(const QString& what) {
  User::WriteLog(what + QStringLiteral(" is not available in this build yet"), true, LOG_ERROR);
}

// The ids in the switch are taken before the table is searched, so an operation registered for one
// of them, such as the help file, never runs. An id that IsCommandId rejects is logged and never
// reaches the table.
void Dispatcher::Action(std::int16_t ActionId) {
  const int id = ActionId;
  switch (id) {
    case kActionSettings: {
      // Its word lists are read from the archive; its OK stores them.
      const User::WindowTask task(false);
      ShowSettings();
      return;
    }
    case kActionHelpFile:
      openWithAssociated(h_.HelpFile ? h_.HelpFile() : g_sHelpFile);
      return;
    case kActionAbout:
      guarded([&] { showModal(h_.MakeAbout); });
      return;
    case kActionZoomIn:
    case kActionZoomOut:
    case kActionFitPage:
    case kActionFitWidth:
      zoom(ActionId);
      return;
    case kActionAnswer1:
      answer(1);
      return;
    case kActionAnswer2:
      answer(2);
      return;
    default:
      break;
  }
  if (!IsCommandId(id)) {
    User::WriteLog(QStringLiteral("Unknown button id (%1)").arg(id), true, LOG_ERROR);
    return;
  }
  const auto it = operations_.constFind(ActionId);
  // An id registered with an empty function counts as not registered.
  if (it == operations_.constEnd() || !*it) {
    notYet(QStringLiteral("Command %1 (%2)").arg(id).arg(CommandName(id)));
    return;
  }
  runAction(TouchesArchive(id), WritesArchive(id), *it);
}

// Without touches no window task is opened and writes has no effect.
void Dispatcher::runAction(bool touches, bool writes, const std::function<void()>& operation) {
  if (!touches) {
    guarded(operation);
    return;
  }
  // The operation may replace itself (a window closed meanwhile); it runs
  // from a copy.
  const std::function<void()> run = operation;
  const User::WindowTask task(writes);
  guarded(run);
}

void Dispatcher::zoom(std::int16_t id) {
  if (h_.viewer == nullptr) return;
  // The open state is passed on rather than tested here, so ZoomAction is reached without a
  // database too.
  guarded([&] { h_.viewer->Zoom().ZoomAction(id, databaseOpen()); });
}

// The value is handed over while the flag is still true, and the wait state ends afterwards. A
// second click then finds the flag false and sends nothing.
void Dispatcher::answer(int value) {
  if (!g_bEcfWaitState) return;
  guarded([&] {
    if (h_.LeaveWaitState) {
      h_.LeaveWaitState(value);
    } else {
      ECF::LeaveWaitState(value);
    }
  });
  SetWaitState(false);
}

void Dispatcher::SetWaitState(bool bState) {
  g_bEcfWaitState = bState;
  if (h_.toolbars != nullptr) h_.toolbars->SetAnswerBandsVisible(bState);
}

void Dispatcher::openWithAssociated(const QString& file) {
  guarded([&] {
    if (h_.OpenWithAssociatedProgram) {
      h_.OpenWithAssociatedProgram(file);
    } else {
      SysOperations::OpenWithAssociatedProgram(file, false);
    }
  });
}

void Dispatcher::showModal(const DialogFactory& make) {
  if (!make) {
    notYet(QStringLiteral("This window"));
    return;
  }
  // Owned here, so the dialog is destroyed as soon as exec has returned and nothing may keep a
  // plain pointer to it.
  std::unique_ptr<QDialog> dialog = make(h_.owner);
  if (!dialog) return;
  // The one-argument setParent would clear the window flags and embed the dialog in the owner as a
  // plain child; passing them with Qt::Dialog keeps it a window of its own.
  if (h_.owner && dialog->parentWidget() != h_.owner)
    dialog->setParent(h_.owner, dialog->windowFlags() | Qt::Dialog);
  dialog->setWindowModality(Qt::ApplicationModal);
  dialog->exec();
}

void Dispatcher::ShowSettings() {
  if (busy()) return;
  try {
    if (!h_.MakeSettings) {
      notYet(QStringLiteral("The settings dialog"));
      return;
    }
    // Each opening loads the dialog afresh; it is destroyed when it closes.
    // While it is up no queued command may open another archive: the
    // dialog writes its word lists into the archive it read them from.
    ModalHold hold;
    showModal(h_.MakeSettings);
    hold.Release();
    // Asked for only after the dialog has closed, so the focus goes to the list that is active
    // then. A disabled or hidden list is left alone.
    QWidget* list = h_.ActiveList ? h_.ActiveList() : nullptr;
    if (list != nullptr && list->isEnabled() && list->isVisible())
      list->setFocus(Qt::OtherFocusReason);
  } catch (...) {
    // Any failure ends the command silently.
  }
}

void Dispatcher::MRUClicked(int index) {
  if (busy()) return;
  const User::WindowTask task(false);
  guarded([&] {
    const QString path =
        h_.RecentDatabase ? h_.RecentDatabase(index) : CMRU().GetItem(index, false).toString();
    // An index without an entry gives an empty path and ends here without a log line.
    if (path.isEmpty()) return;
    if (!h_.SetDB) {
      notYet(QStringLiteral("Opening a recent database"));
      return;
    }
    h_.SetDB(path);
  });
}

void Dispatcher::setFitButtons(bool fitPage, bool fitWidth) {
  if (h_.toolbars == nullptr) return;
  if (ToolbarButton* b = h_.toolbars->GetToolbarButton(kActionFitPage, 4)) b->SetValue(fitPage);
  if (ToolbarButton* b = h_.toolbars->GetToolbarButton(kActionFitWidth, 4)) b->SetValue(fitWidth);
}

// Entries 10 and 11 are the two fit modes, the others percentages held in the entry's data. The
// fit button is put down before Action because the command acts on the button's state, as after a
// real click. Entry 3 carries 300, so the box gets "300 %" and the layout follows.
void Dispatcher::ZoomClicked(int index) {
  guarded([&] {
    if (index == 10) {
      setFitButtons(true, false);
      Action(kActionFitPage);
    } else if (index == 11) {
      setFitButtons(false, true);
      Action(kActionFitWidth);
    } else {
      setFitButtons(false, false);
      // The fit buttons are already released at this point, so without a database they are all
      // that changes.
      if (!databaseOpen() || h_.viewer == nullptr || h_.viewer->Zoom().cmbZoom == nullptr) return;
      const QAction* entry = menus_ ? menus_->Zoom(index) : nullptr;
      const std::optional<std::int16_t> percent =
          entry != nullptr ? ActionIdFromTag(entry->data().toString()) : std::nullopt;
      // Drops a tag that is no 16-bit number, and also zero and negative percentages.
      if (!percent || *percent <= 0) return;
      h_.viewer->Zoom().cmbZoom->setText(QStringLiteral("%1 %").arg(*percent));
      h_.viewer->UpdateViewerLayout();
    }
  });
}

void Dispatcher::ButtonClick(std::int16_t tag) { Action(tag); }

void Dispatcher::MenuClicked(const QString& itemName) {
  if (itemName == QLatin1String("miExit")) {
    guarded([&] {
      if (h_.CloseMainWindow) {
        h_.CloseMainWindow();
      } else if (h_.owner) {
        h_.owner->close();
      }
    });
    return;
  }
  if (itemName == QLatin1String("miInfo")) {
    guarded([&] { showModal(h_.MakeAbout); });
    return;
  }
  if (itemName == QLatin1String("miDisplayHelp")) {
    openWithAssociated(AppHelp::DefaultHelpFile());
    return;
  }
  if (itemName == QLatin1String("miUpdate")) {
    // The version as major, minor and revision run together: 5.0.12 is "5012".
    const QString version =
        QStringLiteral("%1%2%3").arg(kVersionMajor).arg(kVersionMinor).arg(kVersionRevision);
    const QString address = Lanuage::FormatText(
        Lanuage::GetText(
            508,
            QStringLiteral("https://www.sortavo.example.com/downloads/checkupdate.php?version=%s")),
        {version});
    openWithAssociated(address);
    return;
  }
  const ItemCommand command = CommandOfItem(itemName);
  switch (command.kind) {
    case ItemCommand::Id:
      Action(command.id);
      return;
    case ItemCommand::Nothing:
      return;
    case ItemCommand::FolderPopup: {
      if (!folderPopup_) {
        notYet(QStringLiteral("The folder pop-up menu"));
        return;
      }
      // Opening the folder and its command are one action.
      const User::WindowTask task(WritesArchive(command.id));
      // Stays false when the protocol fails partway, so the command cannot run on a folder that
      // was not made current.
      bool opened = false;
      guarded([&] { opened = folderPopup_(itemName); });
      if (!opened) return;
      // Id 0 means the item has no numbered command, and only its own operation below runs.
      if (command.id != 0) Action(command.id);
      // Items that do more than their id register their own operation.
      if (const auto more = items_.constFind(itemName); more != items_.constEnd() && *more)
        guarded(*more);
      return;
    }
    case ItemCommand::Operation: {
      const auto it = items_.constFind(itemName);
      if (it == items_.constEnd() || !*it) {
        notYet(QStringLiteral("Menu item %1").arg(itemName));
        return;
      }
      runAction(ItemTouchesArchive(itemName), ItemWritesArchive(itemName), *it);
      return;
    }
  }
}

// Call it once for a pair of objects: Qt does not merge equal connections, so a second call would
// run each command twice per click. The toolbars are not stored here; the methods that change
// buttons or bands use the pointer from the hooks.
void Dispatcher::Connect(MainMenus& menus, MainToolbars& toolbars) {
  menus_ = &menus;
  connect(&menus, &MainMenus::Clicked, this, &Dispatcher::MenuClicked);
  connect(&menus, &MainMenus::MRUClicked, this, &Dispatcher::MRUClicked);
  connect(&menus, &MainMenus::ZoomClicked, this, &Dispatcher::ZoomClicked);
  connect(&toolbars, &MainToolbars::ButtonClick, this, &Dispatcher::ButtonClick);
}

}  // namespace shell
