// Checks on the Folders table alone: empty folders, folders that lead round
// in a circle, follow-up pages without their head row, and the page numbers
// of multipage documents.

#include <QPointer>
#include <QProgressBar>
#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "dbmaint/c_database.h"
#include "dbmaint/check_steps.h"
#include "dbmaint/frm_progress.h"
#include "dbmaint/progress_times.h"
#include "dbmaint/tools.h"
#include "foundations/user_utilities.h"

namespace dbmaint {

void CDatabase::AnalyseFolders() {
  if (!Connected(m_AdoCnMain)) return;
  std::int32_t folderId = 0;
  // A failing step is logged and the next one runs.
  const auto step = [&](auto&& body) { return CheckStep(QStringLiteral("Folder Check"), folderId, body); };
  std::int32_t total = 0;
  step([&] { total = CountOf(m_AdoCnMain, QStringLiteral("SELECT COUNT(*) AS CNT FROM FOLDERS WHERE ISFOLDER")); });
  if (total <= 0) return;
  const double increment = 100.0 / total;
  double progress = 0;
  std::int32_t counter = 0;
  // The window goes with its owner; a pointer that notices.
  QPointer<frmProgress> window = new frmProgress(owner_);
  window->setAttribute(Qt::WA_DeleteOnClose, false);
  window->m_sLblProgress1 = Tools::LoadResString(96);
  window->m_sLblProgress2 = Tools::LoadResString(97);
  window->SetInitial(total, 100, false, frmProgress::Clock::now());
  window->ProgressBar1->setValue(window->ProgressBar1->minimum());
  window->show();
  ado::Recordset folders;
  step([&] {
    folders.open(QStringLiteral("SELECT ID, NAME FROM FOLDERS WHERE ISFOLDER"), m_AdoCnMain,
                 ado::CursorType::Static, ado::LockType::ReadOnly);
  });
  while (folders.state() != ado::ObjectState::Closed && !folders.eof() && window &&
         window->isVisible()) {
    QString name;
    step([&] {
      folderId = folders.value(QStringLiteral("ID")).toInt();
      name = User::NullToString(folders.value(QStringLiteral("NAME")));
    });
    step([&] {
      ado::Recordset children;
      children.open(QStringLiteral("SELECT ID FROM FOLDERS WHERE PARENT = ?1"), m_AdoCnMain,
                    ado::CursorType::Static, ado::LockType::ReadOnly, {folderId});
      if (children.eof()) {
        QString path;
        VirtualDocumentPath(folderId, path);
        ReportProblem(folderId, EMPTY_FOLDER, QString(), name, path);
      }
      children.close();
    });
    if (!step([&] { folders.moveNext(); })) break;
    progress += increment;
    ++counter;
    QString next;
    step([&] {
      if (!folders.eof()) next = User::NullToString(folders.value(QStringLiteral("NAME")));
    });
    if (!window) break;
    window->SetProgress(std::int16_t(ProgressTimes::RoundHalfEven(progress)), counter, next);
  }
  if (window) {
    window->hide();
    window->deleteLater();
  }
  try {
    Tools::CloseRecordset(folders);
  } catch (const dao::DaoError&) {
  }
}

void CDatabase::CheckMultipageParentMissing() {
  ado::Recordset kinds;
  ado::Recordset head;
  ado::Recordset pages;
  try {
    kinds.open(QStringLiteral("SELECT DISTINCT TEMPLATE1 FROM FOLDERS WHERE TEMPLATE1 LIKE 'MC*'"),
               m_AdoCnMain, ado::CursorType::Dynamic, ado::LockType::Optimistic);
    for (; !kinds.eof(); kinds.moveNext()) {
      const QString kind = User::NullToString(kinds.value(QStringLiteral("TEMPLATE1")));
      bool ok = false;
      const std::int32_t headId = kind.mid(2).trimmed().toInt(&ok);
      // Not a number a Long holds: the conversion's error ends the check.
      if (!ok) throw dao::DaoError(13, QStringLiteral("Type mismatch"));
      head.open(QStringLiteral("SELECT TEMPLATE1 FROM FOLDERS WHERE ID = ?1"), m_AdoCnMain,
                ado::CursorType::Dynamic, ado::LockType::Optimistic, {headId});
      if (head.eof()) {
        pages.open(QStringLiteral("SELECT * FROM FOLDERS WHERE TEMPLATE1 = ?1"), m_AdoCnMain,
                   ado::CursorType::Dynamic, ado::LockType::Optimistic,
                   {"MC" + QString::number(headId)});
        for (; !pages.eof(); pages.moveNext()) {
          pages.setValue(QStringLiteral("TEMPLATE1"), QVariant());
          pages.setValue(QStringLiteral("PAGE"), 1);
          pages.setValue(QStringLiteral("WIDTH"), 0);
          pages.setValue(QStringLiteral("HEIGHT"), 0);
          pages.update();
        }
        pages.close();
      }
      head.close();
    }
  } catch (const dao::DaoError&) {
    // The first error ends the check; what was saved stays saved.
  }
  for (ado::Recordset* rs : {&kinds, &head, &pages}) {
    try {
      Tools::CloseRecordset(*rs);
    } catch (const dao::DaoError&) {
    }
  }
}

void CDatabase::MultipageRenumberPages() {
  if (m_nVersion != 5) return;
  try {
    RenumberMultipagePages();
  } catch (const dao::DaoError&) {
    // The first error ends the renumbering; documents written stay written.
  }
}

void CDatabase::RenumberMultipagePages() {
  if (!Connected(m_AdoCnMain)) return;
  struct Row {
    std::int32_t id = 0;
    QVariant page;
    QString name;
  };
  std::vector<Row> heads;
  // The follow-up pages by their kind, "MC" and the head's id, compared
  // blind to case as the engine compares it.
  std::map<QString, std::vector<Row>> pagesOf;
  {
    ado::Recordset rows;
    rows.open(
        QStringLiteral("SELECT ID, NAME, PAGE FROM FOLDERS WHERE TEMPLATE1 LIKE 'MP*' ORDER BY ID"),
        m_AdoCnMain, ado::CursorType::Static, ado::LockType::ReadOnly);
    for (; !rows.eof(); rows.moveNext()) {
      heads.push_back({rows.value(QStringLiteral("ID")).toInt(), rows.value(QStringLiteral("PAGE")),
                       User::NullToString(rows.value(QStringLiteral("NAME")))});
    }
    rows.close();
    rows.open(QStringLiteral("SELECT ID, TEMPLATE1, PAGE FROM FOLDERS WHERE TEMPLATE1 LIKE 'MC*'"),
              m_AdoCnMain, ado::CursorType::Static, ado::LockType::ReadOnly);
    for (; !rows.eof(); rows.moveNext()) {
      pagesOf[User::NullToString(rows.value(QStringLiteral("TEMPLATE1"))).toUpper()].push_back(
          {rows.value(QStringLiteral("ID")).toInt(), rows.value(QStringLiteral("PAGE")),
           QString()});
    }
    rows.close();
  }
  const auto numbered = [](const QVariant& page, std::int32_t number) {
    return !page.isNull() && page.isValid() && page.toLongLong() == number;
  };
  dao::Database& db = m_AdoCnMain->database();
  for (const Row& head : heads) {
    std::vector<Row> pages;
    if (const auto found = pagesOf.find("MC" + QString::number(head.id)); found != pagesOf.end()) {
      pages = found->second;
    }
    // In the order of their present numbers, pages without one first, a
    // repeated number by the rows' age.
    std::sort(pages.begin(), pages.end(), [](const Row& a, const Row& b) {
      const bool aNull = a.page.isNull() || !a.page.isValid();
      const bool bNull = b.page.isNull() || !b.page.isValid();
      if (aNull != bNull) return aNull;
      if (!aNull && a.page.toLongLong() != b.page.toLongLong()) {
        return a.page.toLongLong() < b.page.toLongLong();
      }
      return a.id < b.id;
    });
    bool inOrder = numbered(head.page, 1);
    for (std::size_t k = 0; inOrder && k < pages.size(); ++k) {
      inOrder = numbered(pages[k].page, std::int32_t(k + 2));
    }
    if (inOrder) continue;
    // One document's pages change together.
    db.beginTrans();
    try {
      const QString sql = QStringLiteral("UPDATE FOLDERS SET PAGE = ?1 WHERE ID = ?2");
      if (!numbered(head.page, 1)) m_AdoCnMain->execute(sql, {1, head.id});
      for (std::size_t k = 0; k < pages.size(); ++k) {
        const std::int32_t number = std::int32_t(k + 2);
        if (!numbered(pages[k].page, number)) m_AdoCnMain->execute(sql, {number, pages[k].id});
      }
      db.commitTrans();
    } catch (const dao::DaoError&) {
      try {
        db.rollback();
      } catch (const dao::DaoError&) {
      }
      throw;
    }
    QString path;
    if (VirtualDocumentPath(head.id, path) != 0) path = QStringLiteral("\\");
    ReportProblem(head.id, PAGE_NUMBERS_FIXED, QString(), head.name, path);
  }
}

void CDatabase::BreakFolderLoops() {
  if (!Connected(m_AdoCnMain)) return;
  // Only a row that is some row's parent can lie on a circle.
  std::map<std::int32_t, std::int32_t> parentOf;
  std::map<std::int32_t, QString> nameOf;
  {
    ado::Recordset rows;
    rows.open(QStringLiteral("SELECT ID, NAME, PARENT FROM FOLDERS "
                             "WHERE PARENT > 0 AND ID IN (SELECT PARENT FROM FOLDERS)"),
              m_AdoCnMain, ado::CursorType::Static, ado::LockType::ReadOnly);
    for (; !rows.eof(); rows.moveNext()) {
      const std::int32_t id = rows.value(QStringLiteral("ID")).toInt();
      parentOf[id] = rows.value(QStringLiteral("PARENT")).toInt();
      nameOf[id] = User::NullToString(rows.value(QStringLiteral("NAME")));
    }
    rows.close();
  }
  // Each row is walked once: a walk ends at the top, at a missing row, at a
  // row an earlier walk finished, or back at a row of its own path, which
  // closes a circle.
  enum class Mark { OnPath, Done };
  std::map<std::int32_t, Mark> marks;
  std::vector<std::int32_t> moved;
  for (const auto& [start, unused] : parentOf) {
    std::vector<std::int32_t> path;
    std::int32_t at = start;
    while (parentOf.count(at) && !marks.count(at)) {
      marks[at] = Mark::OnPath;
      path.push_back(at);
      at = parentOf[at];
    }
    if (const auto mark = marks.find(at); mark != marks.end() && mark->second == Mark::OnPath) {
      // The oldest row of the circle goes to the top; the others stay below it.
      moved.push_back(*std::min_element(std::find(path.begin(), path.end(), at), path.end()));
    }
    for (std::int32_t id : path) marks[id] = Mark::Done;
  }
  for (std::int32_t id : moved) {
    const bool written = CheckStep(QStringLiteral("Folder Check"), id, [&] {
      m_AdoCnMain->execute(QStringLiteral("UPDATE FOLDERS SET PARENT = NULL WHERE ID = ?1"), {id});
    });
    if (written) ReportProblem(id, VIRTUAL_PATH_FIXED, QString(), nameOf[id], QStringLiteral("\\"));
  }
}

}  // namespace dbmaint
