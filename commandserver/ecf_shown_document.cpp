#include "commandserver/ecf_shown_document.h"

#include "commandserver/ecf_filing_window.h"
#include "folders/list_view.h"
#include "folders/main_folders.h"
#include "foundations/log_writer.h"

namespace ECF {

std::int32_t ShownDocumentId(const folders::MainFolders& f) {
  // Without a viewer of its own the part knows what it handed out.
  return f.hooks.shownDocumentId ? f.hooks.shownDocumentId() : f.GetCurrentDocumentId();
}

ShownDocumentChange::ShownDocumentChange(const QList<std::int32_t>& ids)
    : ShownDocumentChange([&ids](std::int32_t shown) { return ids.contains(shown); }) {}

ShownDocumentChange::ShownDocumentChange(const std::function<bool(std::int32_t)>& affected)
    : folders_(Filing().folders) {
  if (!folders_) return;
  const std::int32_t shown = ShownDocumentId(*folders_);
  if (shown < 1 || !affected(shown)) return;
  emptied_ = true;
  if (folders_->hooks.showViewer) folders_->hooks.showViewer(false);
  if (folders_->hooks.deInitViewer) folders_->hooks.deInitViewer();
}

ShownDocumentChange::~ShownDocumentChange() {
  if (!emptied_ || !folders_) return;
  try {
    // Shows the selected item, or empties the viewer and sets the commands'
    // state when there is none. A caller that holds the busy state shows it
    // once that ends.
    folders_->lvActiveRef_ItemAction(SelectedListItem(folders_->lvActiveRef));
    if (folders_ && folders_->hooks.setState) folders_->hooks.setState();
  } catch (const std::exception& e) {
    User::WriteLog(QStringLiteral("The document could not be shown again: %1").arg(e.what()), true,
                   LOG_ERROR);
  }
}

}  // namespace ECF
