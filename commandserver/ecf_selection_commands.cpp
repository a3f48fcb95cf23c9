/*
 * Serves the client commands that read the user's selection and show documents, working on the
 * folder part that Filing() supplies, which may be null. EnumSelection takes a snapshot of the
 * selected ids into g_alEcfSelectionList, and GetSelectedItem reads from that snapshot, so it has
 * to be refilled to follow a later change. OpenDocument reads the document's row and then either
 * gathers it in the mixed-content list or shows it in its own folder. The part's m_bMixedContent
 * flag records that gathering has begun, and ClearList acts only while it is set.
 */
#include "commandserver/ecf_selection_commands.h"

#include <QTreeWidget>

#include "commandserver/ecf_document_rows.h"
#include "commandserver/ecf_filing_window.h"
#include "commandserver/ecf_state.h"
#include "folders/folder_rows.h"
#include "folders/item_keys.h"
#include "folders/list_view.h"
#include "folders/main_folders.h"
#include "folders/max_page.h"
#include "folders/view_keys.h"
#include "foundations/log_writer.h"
#include "foundations/program_state/database_globals.h"
#include "platform/dao/dao_error.h"

namespace ECF {

// The reset list keeps one element at index 0, so ids start at 1 and the count is the size less
// one: three selected items give size 4 and count 3. Without a folder part the count is 0.
EcfResult EnumSelection(std::int32_t& count) {
  ResetIdList(g_alEcfSelectionList);
  folders::MainFolders* f = Filing().folders;
  if (f) g_alEcfSelectionList.append(SelectedIdsInListOrder(f->lvActiveRef));
  count = std::int32_t(g_alEcfSelectionList.size() - 1);
  return ECF_OK;
}

// The size itself is already outside, because index 0 holds no id. A refused n leaves id as it
// was.
EcfResult GetSelectedItem(std::int16_t n, std::int32_t& id) {
  if (n < 1 || n >= g_alEcfSelectionList.size()) return ECF_ERR_INVALIDARG;
  id = g_alEcfSelectionList[n];
  return ECF_OK;
}

void ClearSelection() { ResetIdList(g_alEcfSelectionList); }

EcfResult GetActiveItemId(std::int32_t& id) {
  folders::MainFolders* f = Filing().folders;
  if (!f || f->lvMultiSelection()) {
    id = -1;
    return ECF_OK;
  }
  id = f->GetCurrentDocumentId();
  if (id == 0) id = -1;
  return ECF_OK;
}

EcfResult ClearList() {
  folders::MainFolders* f = Filing().folders;
  if (f && f->m_bMixedContent) {
    RemoveAllListItems(f->lvFolders);
    UnselectTreeNode(f->tvFolders);
  }
  return ECF_OK;
}

namespace {

// The document joins the mixed-content list and is shown there.
void collectDocument(folders::MainFolders& f, const DocumentRow& row) {
  // Only the first collected document clears the folder's rows away; later ones find the flag set
  // and join those already gathered.
  if (!f.m_bMixedContent) {
    UnselectTreeNode(f.tvFolders);
    if (QTreeWidgetItem* root = folders::GetNode(f.tvFolders, 0, folders::kFolderPrefix))
      f.CollapseNode(root);
    RemoveAllListItems(f.lvFolders);
    f.m_bMixedContent = true;
  }
  const folders::ListKind kind = folders::ListKindOf(row.template1);
  const std::int32_t pages = kind.multipage ? editing::GetMaxPage(g_dbMain, row.id) : 0;
  const QString key = folders::ItemKey(kind.prefix, row.id);
  // A document collected before keeps its row, so opening it twice does not list it twice.
  folders::ListRow* item = ListItemByKey(f.lvFolders, key);
  if (!item)
    item = AddDocumentListItem(f.lvFolders, key, row.name, kind.image, row.date,
                               pages > 0 ? QString::number(pages) : QStringLiteral(" "));
  if (!item) return;
  SelectOnlyListItem(f.lvFolders, item);
  folders::SetTag(item, 0, row.id);
  f.lvActiveRef_ItemAction(item);
}

void showInFolder(folders::MainFolders& f, const DocumentRow& row) {
  // Showing the document may end with the part destroyed. The guard then turns null, and the
  // folder id is not read from it.
  QPointer<folders::MainFolders> guard(&f);
  if (row.parent != f.GetParent()) {
    folders::ClearKeyed(f.tvFolders);
    f.FoldersLoad(row.parent, row.id, true, false);
    g_lEcfFolderId = row.parent;
    return;
  }
  const QString key = folders::ItemKey(folders::ListKindOf(row.template1).prefix, row.id);
  if (folders::ListRow* item = ListItemByKey(f.lvFolders, key)) {
    SelectOnlyListItem(f.lvFolders, item);
    f.lvActiveRef_ItemAction(item);
  } else if (f.hooks.loadPicture) {
    f.hooks.loadPicture(0);
  }
  if (guard) g_lEcfFolderId = guard->GetParent();
}

}  // namespace

// The row's id is written back before anything is shown, so a database error during the showing
// returns 31 with id already replaced.
EcfResult OpenDocument(std::int32_t& id, bool collect) {
  folders::MainFolders* f = Filing().folders;
  if (!f) return ECF_ERR_DOCUMENT;
  try {
    const std::optional<DocumentRow> row = ReadWholeDocumentRow(id);
    if (!row) return ECF_ERR_DOCUMENT;
    id = row->id;
    if (collect) collectDocument(*f, *row);
    else showInFolder(*f, *row);
    return ECF_OK;
  } catch (const dao::DaoError& e) {
    User::WriteLog(QStringLiteral("ECF: OpenDocument failed: ") + e.description() + QStringLiteral(" (") +
                       QString::number(e.number()) + QLatin1Char(')'),
                   true, LOG_INFO);
    return ECF_ERR_UNDEFINED;
  }
}

}  // namespace ECF
