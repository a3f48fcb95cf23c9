/*
 * Resolves a path to a folder, loads it if it is not the current one, triggers the action for the
 * requested view and reports the document then current.
 */
#include "commandserver/ecf_open_inbox.h"

#include <QCoreApplication>

#include "commandserver/ecf_filing_window.h"
#include "commandserver/ecf_state.h"
#include "folders/folder_paths.h"
#include "folders/main_folders.h"
#include "foundations/program_state/database_globals.h"

namespace ECF {

namespace {
void pump() { QCoreApplication::processEvents(); }
}  // namespace

EcfResult OpenInbox(const QString& path, std::int16_t view, std::int32_t& documentId) {
  QPointer<folders::MainFolders> f = Filing().folders;
  if (!f) return ECF_ERR_NODATABASE;
  const std::int32_t old = f->GetParent();
  const std::int32_t id = folders::VirtualPathId(g_dbMain, path, pump);
  g_lEcfFolderId = id;
  if (!f) return ECF_ERR_NODATABASE;
  if (id != old) {
    if (f->hooks.loadPicture) f->hooks.loadPicture(0);
    if (f) f->FoldersLoad(id, 0, true, false);
    // A newly loaded folder overrides the requested view, so its action is 21.
    view = 0;
  }
  static constexpr std::int16_t kActions[] = {21, 20, 22, 19};
  if (view < 0 || view > 4) return ECF_ERR_INVALIDARG;
  // View 1 triggers action 20, for example; view 4 is valid but has no table entry, hence the
  // bound.
  if (view < 4 && Filing().action) Filing().action(kActions[view]);
  documentId = f ? f->GetCurrentDocumentId() : 0;
  return ECF_OK;
}

}  // namespace ECF
