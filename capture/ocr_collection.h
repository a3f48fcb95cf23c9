#pragma once
// Which documents a recognition command stands for: one page, one document,
// several list items, or whole folders, as row ids in the order the queue
// takes them.

#include <QList>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace dao {
class Database;
}

namespace capture {

// A list item as the command reads it: its key ("PK12", "MK7", "FK3", ...)
// and its Tag (the row id).
struct OcrListItem {
  QString key;
  qint32 tag = 0;
};

// The ids come from several documents, a folder or all pages of a multipage
// document: several items selected, a run started from the tree, a folder,
// or a multipage document without a page.
bool isOcrCollection(bool multiSelection, bool fromTree, const std::optional<OcrListItem>& li,
                     int page);

// The ids of a collection. From the tree with a folder node (its key in
// treeFolderKey): every row below it that is neither a folder nor a stored
// file, each stored file logged as not an image. Otherwise the selected
// items in list order: a picture its id, a multipage document its head and
// then its pages by page number, a folder (search results) everything below
// it but folders and stored files. Database errors reach the caller.
QList<qint32> collectOcrIds(dao::Database& db, bool fromTree, const QString& treeFolderKey,
                            const QList<OcrListItem>& selected);

// The ids of one item: a multipage document with page 1 or more that
// page's row (page 1 the head), below 1 the head; any other item its Tag.
QList<qint32> singleOcrIds(dao::Database& db, const OcrListItem& li, int page);

}  // namespace capture
