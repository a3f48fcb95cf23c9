// CDatabase: problem reports, virtual paths, document details and removal.

#include <QTreeWidget>
#include <vector>

#include "dbmaint/c_database.h"
#include "dbmaint/custom_date.h"
#include "dbmaint/file_operations.h"
#include "dbmaint/list_rows.h"
#include "dbmaint/tools.h"
#include "foundations/user_utilities.h"

namespace dbmaint {
namespace {

// Folders above a document that a path collects; a longer chain, or a
// cycle, counts as broken.
constexpr int kMaxFolderSteps = 128;

}  // namespace

void CDatabase::ReportProblem(std::int32_t nId, ProblemCode nCode, const QString& sPdbPath,
                              const QString& sName, const QString& sVirtPath) {
  Tools::WriteLog(ProblemLogLine(nId, nCode, sPdbPath, sName, sVirtPath));
  ListProblem(nId, nCode, sPdbPath, sName, sVirtPath);
}

void CDatabase::ListProblem(std::int32_t nId, ProblemCode nCode, const QString& sPdbPath,
                            const QString& sName, const QString& sVirtPath, bool follow) {
  if (!problemList_) return;
  const ProblemReportText report = ReportTextFor(nCode);
  const QString status = Tools::LoadResString(report.statusId, report.statusDefault);
  // A removed document's row has no key: its id names no row any more, or
  // one the link analysis made for a picture left behind, which Information
  // and Remove on this row must not reach.
  const QString key =
      nId != 0 && nCode != DOCUMENT_REMOVED ? "ID" + QString::number(nId) : QString();
  QTreeWidgetItem* row = ListRows::Add(problemList_, key, sName);
  if (!row) {
    // A document reported before keeps its first report's row, unless that
    // row tells of a repair and this is a problem that still stands: a
    // document is never listed as repaired while it has one.
    QTreeWidgetItem* listed = ListRows::FindByKey(problemList_, key);
    if (!listed || !IsRepaired(ProblemCode(ListRows::Tag(listed).toInt())) || IsRepaired(nCode) ||
        nCode == EMPTY_FOLDER) {
      return;
    }
    ListRows::SetTag(listed, int(nCode));
    listed->setText(3, status);
    return;
  }
  ListRows::SetTag(row, int(nCode));
  row->setText(1, sVirtPath);
  row->setText(2, FileOperations::GetFileName(sPdbPath));
  row->setText(3, status);
  if (follow) problemList_->scrollToItem(row);
}

void CDatabase::ListRemoved(std::size_t first) {
  if (!problemList_) return;
  for (std::size_t i = first; i < removedDocuments_.size(); ++i) {
    const RemovedDocument& doc = removedDocuments_[i];
    ListProblem(doc.id, DOCUMENT_REMOVED, doc.pdbPath, doc.name, doc.virtPath, false);
  }
  const int rows = problemList_->topLevelItemCount();
  if (first < removedDocuments_.size() && rows > 0) {
    problemList_->scrollToItem(problemList_->topLevelItem(rows - 1));
  }
}

void CDatabase::StartProblemList() {
  if (!problemList_) return;
  problemList_->clear();
  ListRemoved(0);
}

std::int32_t CDatabase::ParentOf(std::int32_t nId, const QVariant& parent) {
  // Null, or the row itself, is the top.
  const std::int32_t above = parent.isNull() || !parent.isValid() ? 0 : parent.toInt();
  return above == nId ? 0 : above;
}

std::int32_t CDatabase::GetParentId(std::int32_t nId) {
  if (!Connected(m_AdoCnMain) || nId <= 0) return 0;
  ado::Recordset rs;
  rs.open(QStringLiteral("SELECT PARENT FROM FOLDERS WHERE (ID = ?1)"), m_AdoCnMain,
          ado::CursorType::Static, ado::LockType::ReadOnly, {nId});
  std::int32_t parent = -1;
  if (!rs.eof()) parent = ParentOf(nId, rs.value(QStringLiteral("PARENT")));
  rs.close();
  return parent;
}

ProblemCode CDatabase::VirtualDocumentPath(std::int32_t nPicId, QString& sVirtPath) {
  if (!Connected(m_AdoCnMain)) return 0;
  return VirtualFolderPath(GetParentId(nPicId), sVirtPath);
}

ProblemCode CDatabase::VirtualFolderPath(std::int32_t parent, QString& sVirtPath) {
  sVirtPath.clear();
  bool intact = true;
  int steps = 0;
  while (intact && parent > 0) {
    ado::Recordset rs;
    rs.open(QStringLiteral("SELECT NAME FROM FOLDERS WHERE ID = ?1"), m_AdoCnMain,
            ado::CursorType::Static, ado::LockType::ReadOnly, {parent});
    if (rs.eof()) {
      intact = false;
    } else {
      sVirtPath = User::NullToString(rs.value(QStringLiteral("NAME"))) + "\\" + sVirtPath;
    }
    rs.close();
    parent = GetParentId(parent);
    if (++steps > kMaxFolderSteps) intact = false;
  }
  sVirtPath = "\\" + sVirtPath;
  return intact && parent == 0 ? ProblemCode(0) : VIRTUAL_PATH_FIXED;
}

void CDatabase::DocumentInfo(std::int32_t nPicId, QString& sName, QString& sWords, QString& sNotes,
                             QString& sDate, QString& sZip) {
  if (!Connected(m_AdoCnMain)) return;
  ado::Recordset rs;
  try {
    rs.open(QStringLiteral("SELECT * FROM FOLDERS WHERE ID = ?1"), m_AdoCnMain,
            ado::CursorType::Static, ado::LockType::ReadOnly, {nPicId});
    if (rs.eof()) return;
  } catch (const dao::DaoError&) {
    return;
  }
  // Each field on its own: one that fails to read leaves its value as it was.
  const auto read = [&](const char* field, QString& out, auto&& shape) {
    try {
      out = shape(User::NullToString(rs.value(QString::fromLatin1(field))));
    } catch (const dao::DaoError&) {
    }
  };
  const auto same = [](const QString& s) { return s; };
  read("NAME", sName, same);
  for (int i = 1; i <= 5; ++i) {
    try {
      sWords += User::NullToString(rs.value("WORD" + QString::number(i)));
      if (!sWords.isEmpty() && !sWords.endsWith(QStringLiteral("; ")))
        sWords += QStringLiteral("; ");
    } catch (const dao::DaoError&) {
    }
  }
  if (sWords.endsWith(QStringLiteral("; "))) sWords.chop(2);
  read("NOTES", sNotes, same);
  read("DATE", sDate, [](const QString& s) { return CustomDate::FormatDisplayDate(s); });
  read("POSTAL", sZip, same);
  rs.close();
}

bool CDatabase::RemoveDoc(std::int32_t nPicId) {
  // Ids 0 and below name no document; a sub database's row under such an id
  // is not this call's to delete.
  if (!Connected(m_AdoCnMain) || nPicId <= 0) return false;
  const auto logged = [&](auto&& step) {
    try {
      step();
      return true;
    } catch (const dao::DaoError& e) {
      Tools::WriteLog(QString::number(nPicId) + " - Error removing (" +
                      QString::number(e.number()) + ")!");
      return false;
    }
  };
  // The document's rows: its own and, when it heads a multipage document,
  // its follow-up pages, which would be left without their head otherwise.
  std::vector<std::int32_t> ids;
  const bool found = logged([&] {
    ado::Recordset rs;
    rs.open(QStringLiteral("SELECT ID FROM FOLDERS WHERE ID = ?1"), m_AdoCnMain,
            ado::CursorType::Static, ado::LockType::ReadOnly, {nPicId});
    if (rs.eof()) return;
    ids.push_back(nPicId);
    rs.close();
    // Only the layouts of version 5 and 2 have multipage documents.
    if (m_nVersion != 5 && m_nVersion != 2) return;
    rs.open(QStringLiteral("SELECT P.ID AS ID FROM FOLDERS P, FOLDERS H WHERE H.ID = ?1 AND "
                           "H.TEMPLATE1 LIKE 'MP*' AND P.TEMPLATE1 = ?2 AND NOT P.ISFOLDER "
                           "AND P.ID <> H.ID ORDER BY P.PAGE"),
            m_AdoCnMain, ado::CursorType::Static, ado::LockType::ReadOnly,
            {nPicId, "MC" + QString::number(nPicId)});
    for (; !rs.eof(); rs.moveNext()) ids.push_back(rs.value(QStringLiteral("ID")).toInt());
    rs.close();
  });
  if (!found || ids.empty()) return false;

  // Where each picture lies, found while its row still names it.
  std::vector<QString> pictureFiles;
  for (const std::int32_t id : ids) {
    QString file;
    logged([&] {
      QString name;
      std::int32_t databaseId = 0;
      if (OpenPicbase(id, name, databaseId) == 0) {
        file = m_AdoCnPdb->property(QStringLiteral("Data Source"));
      }
    });
    pictureFiles.push_back(file);
  }

  // The rows first, all of them or none: a kill or a failure from here on
  // leaves at worst a picture no row names, never a row without its
  // picture or a document short of pages.
  dao::Database& main = m_AdoCnMain->database();
  const bool removed = logged([&] {
    main.beginTrans();
    try {
      long long gone = 0;
      for (const std::int32_t id : ids) {
        gone += m_AdoCnMain->execute(QStringLiteral("DELETE FROM FOLDERS WHERE ID = ?1"), {id});
      }
      if (gone != static_cast<long long>(ids.size())) {
        throw dao::DaoError::make(dao::err::RecordDeleted);
      }
      main.commitTrans();
    } catch (const dao::DaoError&) {
      try {
        main.rollback();
      } catch (const dao::DaoError&) {
      }
      throw;
    }
  });
  if (!removed) return false;

  // Then the pictures, each in its own sub database; one whose sub database
  // could not be opened goes from the current one, where a row under its id
  // can only be its own.
  for (std::size_t i = 0; i < ids.size(); ++i) {
    logged([&] {
      const QString& file = pictureFiles[i];
      if (!file.isEmpty() &&
          !(Connected(m_AdoCnPdb) && m_AdoCnPdb->property(QStringLiteral("Data Source")) == file)) {
        Disconnect(m_AdoCnPdb);
        m_AdoCnPdb = OpenPdbConnection(file);
      }
      if (!Connected(m_AdoCnPdb)) throw dao::DaoError::make(dao::err::ObjectInvalid);
      m_AdoCnPdb->execute(QStringLiteral("DELETE FROM PICTURES WHERE ID = ?1"), {ids[i]});
    });
  }
  return true;
}

}  // namespace dbmaint
