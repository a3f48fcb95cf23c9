#include "folders/new_folder_command.h"

#include <QPointer>
#include <exception>
#include <memory>

#include "folders/dlg_new_folder.h"
#include "folders/folder_paths.h"
#include "foundations/lanuage.h"
#include "foundations/log_writer.h"
#include "foundations/message_boxes.h"
#include "foundations/program_state/modal_hold.h"
#include "foundations/window_task.h"
#include "platform/dao/dao_error.h"
#include "platform/dao/database.h"
#include "platform/dao/lock_wait.h"

namespace folders {
namespace {

void ReportFailure(int code) {
  User::WriteLog(QStringLiteral("Error code %1").arg(code), true, LOG_ERROR);
  User::ShowError(
      Lanuage::GetText(681, QStringLiteral("An error occurred while creating the folder.")),
      QString(), code);
}

// Runs one step; a failure is reported and the command goes on.
template <typename F>
void Step(F&& f) {
  try {
    f();
  } catch (const dao::DaoError& e) {
    ReportFailure(e.number());
  } catch (const std::exception&) {
    ReportFailure(0);
  }
}

}  // namespace

bool CreateFolderAtOk(dao::Database& db, std::int32_t& parent, std::int32_t current,
                      dlgNewFolder& dlg, std::int32_t& newId) {
  newId = 0;
  // Each press of OK waits and tells on its own.
  const User::WindowTask attempt(false, User::WindowTask::Kind::Attempt);
  try {
    // A write: another program's hold is waited for as long as a write
    // waits, whatever it holds.
    const dao::LockWaitForWrite asWrite(db);
    newId = CreateFolderRow(db, parent, current, dlg.Name(), dlg.Notes());
  } catch (const dao::DaoError& e) {
    if (e.held()) {
      User::ShowDatabaseInUse(QStringLiteral("The folder has not been created."), &dlg);
      return false;
    }
  } catch (const std::exception&) {
  }
  return true;
}

std::int32_t NewFolder(const NewFolderHooks& hooks) {
  dao::Database* db = hooks.mainDatabase ? hooks.mainDatabase() : nullptr;
  if (!db || !db->isOpen()) return 0;

  // No queued command may replace the archive while the dialog is up.
  shell::ModalHold hold;
  auto dlg = std::make_unique<dlgNewFolder>(hooks.owner, hooks.adminMode);
  dlg->InitForm();
  dlg->setWindowTitle(Lanuage::GetText(201, QStringLiteral("New Folder")));
  dlg->m_sHelpTopic = QStringLiteral("folders.htm");
  dlg->SetWords(db);
  dlg->PrepareForEditing();
  // The folder is made at OK while the dialog is up: when another program
  // keeps the archive past the wait, the dialog stays open with what the
  // user typed.
  std::int32_t parent = -1;
  std::int32_t newId = 0;
  bool archiveChanged = false;
  const QPointer<dlgNewFolder> shown(dlg.get());
  dlg->SaveOnOk = [&, shown]() -> bool {
    if (shown.isNull() || shown->Name().isEmpty()) return true;
    if (!hold.SameArchive() || !db->isOpen()) {
      archiveChanged = true;
      return true;
    }
    const std::int32_t current = hooks.currentFolder ? hooks.currentFolder() : 0;
    parent = -1;
    return CreateFolderAtOk(*db, parent, current, *shown, newId);
  };
  if (hooks.showDialog)
    hooks.showDialog(*dlg);
  else
    dlg->exec();
  if (shown.isNull()) {
    dlg.release();  // deleted with its owner
    return 0;
  }
  dlg->SaveOnOk = nullptr;
  if (!dlg->m_bOk) return 0;
  const QString name = dlg->Name();
  if (name.isEmpty()) return 0;
  dlg.reset();
  if (archiveChanged) {
    User::WriteLog(QStringLiteral("The database changed while the dialog was open; no folder was made"),
                   true, LOG_ERROR);
    User::ShowError(
        Lanuage::GetText(681, QStringLiteral("An error occurred while creating the folder.")));
    return 0;
  }
  hold.Release();
  if (newId == 0) {
    // Nothing was stored: no node to add and no folder to open.
    User::ShowError(
        Lanuage::GetText(681, QStringLiteral("An error occurred while creating the folder.")));
    return 0;
  }
  Step([&] {
    if (hooks.treeHasSelection && hooks.treeHasSelection() && hooks.addNode)
      hooks.addNode(parent, newId, name);
  });
  Step([&] {
    if (hooks.openFolder) hooks.openFolder(newId);
  });
  return newId;
}

}  // namespace folders
