#pragma once
// Joining documents into one multipage document and taking one apart again,
// on the Folders rows of the open main database. The pictures stay where
// they are. Each operation runs in one transaction: a failing statement, or
// a crash, leaves every document as it was.
//
// Neither needs a window: the list commands and the command server call
// them alike; what the search-result list must lose is handed to a hook.

#include <QList>
#include <QString>
#include <QtGlobal>
#include <functional>

namespace editing {

// Merges ids[1..] (ids[0] is a placeholder the callers leave at 0) into
// one multipage document named sName (its first 50 characters) in folder
// nParent (0: the top level). ids[1] is the head: it must be a picture
// document or a multipage head. Later ids that are folders, stored files,
// follow-up pages, the head again or without a row are skipped with their
// log line; a multipage document merged in brings all its pages in order.
// Returns the head id, -1 when refused or when the merge failed (red log
// line, nothing changed).
qint32 Merge(const QList<qint32>& ids, qint32 nParent, const QString& sName);

// Called with each search-result key the split document showed under
// ("MK" + id, then "MK" + id + NUL + k for k from 2), after the rows
// committed.
using SearchKeyRemover = std::function<void(const QString& key)>;

// Turns the multipage document headed by nId into picture documents, one
// per page, in the folder that holds it. Returns nId, or -1 with a red log
// line when nId is no multipage head or the split failed (nothing changed).
qint32 Split(qint32 nId, const SearchKeyRemover& removeSearchKey = {});

// The page-1 name a head keeps in its marker "MP[name]". The merge strips
// the brackets always ("MP]" gives ""), the split only when at least two
// characters follow "MP" ("MP]" gives "]").
QString MergedHeadName(const QString& template1);
QString SplitHeadName(const QString& template1);

}  // namespace editing
