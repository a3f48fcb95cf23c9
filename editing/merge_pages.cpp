#include "editing/merge_pages.h"

#include <QHash>
#include <QVariant>
#include <algorithm>
#include <optional>

#include "database/document_kind.h"
#include "database/folder_stands.h"
#include "database/store_transaction.h"
#include "folders/item_keys.h"
#include "foundations/log_writer.h"
#include "foundations/program_state/database_globals.h"
#include "platform/dao/dao_error.h"
#include "platform/dao/database.h"

namespace editing {

namespace {

constexpr int kNameLength = 50;
// Page is a 16-bit column: a document never gets more pages than this.
constexpr qint32 kMaxPage = 32767;

struct Row {
  qint32 id = 0;
  bool isFolder = false;
  QString template1;  // Null read as empty
  QVariant name;
  qint32 page = 0;
};

void LogRed(const QString& text) { User::WriteLog(text, true, LOG_ERROR); }

QString ErrorLine(const QString& lead, const dao::DaoError& e) {
  return lead + e.description() + QStringLiteral(" (") + QString::number(e.number()) + QLatin1Char(')');
}

std::optional<Row> ReadRow(qint32 id) {
  dao::Recordset rs = g_dbMain.openRecordset(
      QStringLiteral("SELECT ID, NAME, ISFOLDER, TEMPLATE1, PAGE FROM FOLDERS WHERE ID = ?1"), {id});
  if (rs.eof()) return std::nullopt;
  const QVariant t1 = rs.value(QStringLiteral("TEMPLATE1"));
  return Row{id, rs.value(QStringLiteral("ISFOLDER")).toBool(), t1.isNull() ? QString() : t1.toString(),
             rs.value(QStringLiteral("NAME")), rs.value(QStringLiteral("PAGE")).toInt()};
}

// The split document's rows, its head and its follow-up pages, from the
// last page down; rows of one page number by ID.
QList<Row> DocumentRowsDown(qint32 head) {
  QList<Row> rows;
  dao::Recordset rs = g_dbMain.openRecordset(
      QStringLiteral("SELECT ID, NAME, ISFOLDER, TEMPLATE1, PAGE FROM FOLDERS WHERE ID = ?1 OR TEMPLATE1 = ?2 "
                     "ORDER BY PAGE DESC, ID DESC"),
      {head, archive::multipageFollowTemplate(head)});
  for (; !rs.eof(); rs.moveNext()) {
    const QVariant t1 = rs.value(QStringLiteral("TEMPLATE1"));
    rows << Row{rs.value(QStringLiteral("ID")).toInt(), rs.value(QStringLiteral("ISFOLDER")).toBool(),
                t1.isNull() ? QString() : t1.toString(), rs.value(QStringLiteral("NAME")),
                rs.value(QStringLiteral("PAGE")).toInt()};
  }
  return rows;
}

// The follow-up rows of the multipage documents merged in, read in one pass
// over the table when the first one comes (Template1 has no index: a pass
// per document would make a long merge quadratic). A merge changes no
// follow-up row of a document before that document's turn, so what was
// read stays true.
class FollowUps {
 public:
  // Document id's rows, its head row `head` first among equals, by page then ID.
  QList<Row> documentRows(const Row& head) {
    if (!loaded_) load();
    QList<Row> rows = byHead_.value(head.id);
    rows.prepend(head);
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
      return a.page != b.page ? a.page < b.page : a.id < b.id;
    });
    return rows;
  }

 private:
  void load() {
    loaded_ = true;
    dao::Recordset rs = g_dbMain.openRecordset(
        QStringLiteral("SELECT ID, NAME, ISFOLDER, TEMPLATE1, PAGE FROM FOLDERS WHERE TEMPLATE1 LIKE 'MC*'"));
    for (; !rs.eof(); rs.moveNext()) {
      // The marker is matched as the column compares, whatever its case.
      bool ok = false;
      const QString t1 = rs.value(QStringLiteral("TEMPLATE1")).toString();
      const qint32 head = t1.mid(2).toInt(&ok);
      if (!ok || QStringLiteral("MC%1").arg(head).compare(t1, Qt::CaseInsensitive) != 0) continue;
      byHead_[head] << Row{rs.value(QStringLiteral("ID")).toInt(), rs.value(QStringLiteral("ISFOLDER")).toBool(), t1,
                           rs.value(QStringLiteral("NAME")), rs.value(QStringLiteral("PAGE")).toInt()};
    }
  }
  bool loaded_ = false;
  QHash<qint32, QList<Row>> byHead_;
};

qint32 NextPage(qint32 counter) {
  if (counter >= kMaxPage)
    throw dao::DaoError(6, QStringLiteral("Overflow: a document has at most %1 pages").arg(kMaxPage));
  return counter + 1;
}

// The destination as stored: Null for the top level. Anything but the top
// level or a folder row is refused: documents under it would be listed
// nowhere. Read inside the merge's transaction.
QVariant Destination(qint32 nParent) {
  if (nParent == 0) return {};
  if (nParent < 0 || !archive::FolderStands(g_dbMain, nParent))
    throw dao::DaoError(3021, QStringLiteral("The destination %1 is not a folder").arg(nParent));
  return nParent;
}

// Checks the head; false, with its log line, when it cannot head a document.
bool HeadUsable(const std::optional<Row>& head, qint32 id) {
  if (!head) {
    LogRed(QStringLiteral("Unable to merge pages: the document %1 was not found (3021)").arg(id));
    return false;
  }
  if (head->isFolder) {
    LogRed(QStringLiteral("Warning: Folders are not supported: unable to merge!"));
    return false;
  }
  const archive::DocumentKind kind = archive::documentKind(head->template1);
  if (kind != archive::DocumentKind::Picture && kind != archive::DocumentKind::MultipageHead) {
    LogRed(QStringLiteral("Warning: Unsupported format: unable to merge!"));
    return false;
  }
  return true;
}

qint32 MergeRows(const QList<qint32>& ids, const QVariant& parent, const Row& head, const QString& name) {
  const QString follows = archive::multipageFollowTemplate(head.id);
  const bool headWasMultipage = head.template1.startsWith(QLatin1String("MP"));
  const QString headTemplate =
      headWasMultipage ? head.template1
                       : archive::multipageHeadTemplate(head.name.isNull() ? QString() : head.name.toString());
  g_dbMain.execute(QStringLiteral("UPDATE FOLDERS SET PARENT = ?1, TEMPLATE1 = ?2, NAME = ?3, PAGE = 1 WHERE ID = ?4"),
                   {parent, headTemplate, name, head.id});
  qint32 counter = 1;
  FollowUps followUps;
  if (headWasMultipage) {
    g_dbMain.execute(QStringLiteral("UPDATE FOLDERS SET PARENT = ?1 WHERE TEMPLATE1 = ?2"), {parent, follows});
    dao::Recordset rs = g_dbMain.openRecordset(
        QStringLiteral("SELECT MAX(PAGE) AS MAXPAGE FROM FOLDERS WHERE TEMPLATE1 = ?1"), {follows});
    const QVariant maxPage = rs.eof() ? QVariant() : rs.value(QStringLiteral("MAXPAGE"));
    if (!maxPage.isNull()) counter = std::max(1, maxPage.toInt());
  }
  for (qsizetype i = 2; i < ids.size(); ++i) {
    const qint32 id = ids[i];
    // The head listed again is no page of itself.
    if (id == head.id) {
      LogRed(QStringLiteral("Warning: Unsupported format: unable to merge!"));
      continue;
    }
    const std::optional<Row> row = ReadRow(id);
    if (!row) continue;
    if (row->isFolder) {
      LogRed(QStringLiteral("Warning: Folders are not supported: unable to merge!"));
      continue;
    }
    switch (archive::documentKind(row->template1)) {
      case archive::DocumentKind::Picture:
        counter = NextPage(counter);
        g_dbMain.execute(QStringLiteral("UPDATE FOLDERS SET TEMPLATE1 = ?1, PAGE = ?2, PARENT = ?3 WHERE ID = ?4"),
                         {follows, counter, parent, id});
        break;
      case archive::DocumentKind::MultipageHead:
        for (const Row& page : followUps.documentRows(*row)) {
          counter = NextPage(counter);
          if (page.id == id)
            g_dbMain.execute(
                QStringLiteral("UPDATE FOLDERS SET NAME = ?1, TEMPLATE1 = ?2, PAGE = ?3, PARENT = ?4 WHERE ID = ?5"),
                {MergedHeadName(row->template1), follows, counter, parent, page.id});
          else
            g_dbMain.execute(
                QStringLiteral("UPDATE FOLDERS SET TEMPLATE1 = ?1, PAGE = ?2, PARENT = ?3 WHERE ID = ?4"),
                {follows, counter, parent, page.id});
        }
        break;
      default:
        LogRed(QStringLiteral("Warning: Unsupported format: unable to merge!"));
        break;
    }
  }
  return counter;
}

}  // namespace

QString MergedHeadName(const QString& template1) {
  QString s = template1.mid(2);
  if (s.endsWith(QLatin1Char(']'))) s.chop(1);
  if (s.startsWith(QLatin1Char('['))) s.remove(0, 1);
  return s;
}

QString SplitHeadName(const QString& template1) {
  QString s = template1.mid(2);
  if (s.size() < 2) return s;
  if (s.endsWith(QLatin1Char(']'))) s.chop(1);
  if (s.startsWith(QLatin1Char('['))) s.remove(0, 1);
  return s;
}

qint32 Merge(const QList<qint32>& ids, qint32 nParent, const QString& sName) {
  if (ids.size() < 3) {
    LogRed(QStringLiteral("Cannot merge 1 page!"));
    return -1;
  }
  const qint32 headId = ids[1];
  qint32 pages = 0;
  try {
    // The head and the destination are read inside the write: another
    // program may change either until the transaction holds the lock.
    database::StoreTransaction tx(g_dbMain);
    const std::optional<Row> head = ReadRow(headId);
    if (!HeadUsable(head, headId)) return -1;
    const QVariant parent = Destination(nParent);
    pages = MergeRows(ids, parent, *head, sName.left(kNameLength));
    tx.commit();
  } catch (const dao::DaoError& e) {
    LogRed(ErrorLine(QStringLiteral("Unable to merge pages: "), e));
    return -1;
  }
  User::WriteLog(QStringLiteral("Pages have been merged to a multipage document containing %1 pages.").arg(pages),
                 true, LOG_INFO);
  return headId;
}

qint32 Split(qint32 nId, const SearchKeyRemover& removeSearchKey) {
  qint32 pages = 0;
  try {
    // The head is read inside the write: another program may change it
    // until the transaction holds the lock.
    database::StoreTransaction tx(g_dbMain);
    const std::optional<Row> head = ReadRow(nId);
    if (!head) throw dao::DaoError(3021, QStringLiteral("The document %1 was not found").arg(nId));
    // A picture or stored file would lose its kind, a follow-up page its document.
    if (head->isFolder || archive::documentKind(head->template1) != archive::DocumentKind::MultipageHead)
      throw dao::DaoError(13, QStringLiteral("The document %1 is not a multipage document").arg(nId));
    for (const Row& row : DocumentRowsDown(nId)) {
      pages = NextPage(pages);
      if (row.id == nId)
        g_dbMain.execute(QStringLiteral("UPDATE FOLDERS SET NAME = ?1, PAGE = 1, WIDTH = 0, HEIGHT = 0, "
                                        "TEMPLATE1 = NULL WHERE ID = ?2"),
                         {SplitHeadName(row.template1), row.id});
      else
        g_dbMain.execute(
            QStringLiteral("UPDATE FOLDERS SET PAGE = 1, WIDTH = 0, HEIGHT = 0, TEMPLATE1 = NULL WHERE ID = ?1"),
            {row.id});
    }
    tx.commit();
  } catch (const dao::DaoError& e) {
    LogRed(ErrorLine(QStringLiteral("Unable to split pages: "), e));
    return -1;
  }
  if (removeSearchKey) {
    for (qint32 k = 1; k <= pages; ++k) {
      removeSearchKey(k == 1 ? folders::ItemKey(folders::kMultipagePrefix, nId) : folders::PageHitKey(nId, k));
    }
  }
  User::WriteLog(QStringLiteral("Document has been split: %1 pages").arg(pages), true, LOG_INFO);
  return nId;
}

}  // namespace editing
