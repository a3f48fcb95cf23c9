#include "commandserver/ecf_merge_split_commands.h"

#include <QPointer>

#include "commandserver/ecf_document_rows.h"
#include "commandserver/ecf_filing_window.h"
#include "commandserver/ecf_shown_document.h"
#include "commandserver/ecf_state.h"
#include "editing/merge_pages.h"
#include "folders/item_keys.h"
#include "folders/list_view.h"
#include "folders/main_folders.h"
#include "folders/search_results.h"

namespace ECF {

namespace {

void showSelected(folders::MainFolders& f) { f.lvActiveRef_ItemAction(SelectedListItem(f.lvActiveRef)); }

void deInitViewer(folders::MainFolders& f) {
  if (f.hooks.deInitViewer) f.hooks.deInitViewer();
}

}  // namespace

EcfResult AddToMergeList(std::int32_t id) {
  std::int16_t type = 0;
  if (GetItemType(id, type) != ECF_OK || (type != 2 && type != 8)) return ECF_ERR_DOCUMENT;
  g_alEcfMergeList.append(id);
  return ECF_OK;
}

std::int32_t MergeDocuments(const QList<std::int32_t>& ids, std::int32_t parent, const QString& name) {
  const ShownDocumentChange viewer(ids);
  const std::int32_t head = editing::Merge(ids, parent, name);
  QPointer<folders::MainFolders> f = Filing().folders;
  if (head <= 0 || !f) return head;
  try {
    // Every merged document but the head is now a page of it, and the head
    // a multipage document: no list may still offer them as they were.
    folders::DropSearchResultsOf(f->lvSearchResults, ids.mid(1));
    deInitViewer(*f);
    if (!f) return head;
    if (f->m_bMixedContent) {
      for (qsizetype i = 1; i < ids.size(); ++i) {
        RemoveListItemByKey(f->lvFolders, folders::ItemKey(folders::kPicturePrefix, ids[i]));
        if (ids[i] != head)
          RemoveListItemByKey(f->lvFolders, folders::ItemKey(folders::kMultipagePrefix, ids[i]));
      }
      showSelected(*f);
    } else {
      f->FoldersLoad(parent, head, true, false);
    }
  } catch (...) {
    // The rows are merged; a list that could not follow is refreshed by the
    // next folder load.
  }
  return head;
}

bool SplitDocument(std::int32_t& id) {
  QPointer<folders::MainFolders> f = Filing().folders;
  const ShownDocumentChange viewer({id});
  const std::int32_t n = editing::Split(id);
  if (n <= 0) return false;
  if (!f) return true;
  try {
    // Its items, page hits and all, showed one document that is no more.
    folders::DropSearchResultsOf(f->lvSearchResults, {id});
    deInitViewer(*f);
    if (!f) return true;
    if (f->m_bMixedContent) {
      RemoveListItemByKey(f->lvFolders, folders::ItemKey(folders::kMultipagePrefix, id));
      showSelected(*f);
    } else {
      f->FoldersLoad(f->GetParent(), n, true, false);
    }
  } catch (...) {
    // The document is split; the lists follow at the next folder load.
  }
  return true;
}

}  // namespace ECF
