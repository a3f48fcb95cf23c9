// Checks on the Folders table alone: empty folders, follow-up pages without
// their head row, and the page numbers of multipage documents.

#include <QPointer>
#include <QProgressBar>
#include <cmath>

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
  ado::Recordset heads;
  ado::Recordset pages;
  try {
    heads.open(QStringLiteral("SELECT ID, PAGE FROM FOLDERS WHERE TEMPLATE1 LIKE 'MP*'"), m_AdoCnMain,
               ado::CursorType::Dynamic, ado::LockType::Optimistic);
    for (; !heads.eof(); heads.moveNext()) {
      heads.setValue(QStringLiteral("PAGE"), 1);
      // Null page numbers sort first, as the engine sorts them.
      pages.open(QStringLiteral("SELECT ID, PAGE FROM FOLDERS WHERE TEMPLATE1 = ?1 ORDER BY PAGE ASC, ID"),
                 m_AdoCnMain, ado::CursorType::Dynamic, ado::LockType::Optimistic,
                 {"MC" + QString::number(heads.value(QStringLiteral("ID")).toInt())});
      std::int32_t number = 2;
      for (; !pages.eof(); pages.moveNext()) {
        pages.setValue(QStringLiteral("PAGE"), number++);
        pages.update();
      }
      pages.close();
      heads.update();
    }
  } catch (const dao::DaoError&) {
    // The first error ends the renumbering; what was saved stays saved.
  }
  for (ado::Recordset* rs : {&heads, &pages}) {
    try {
      Tools::CloseRecordset(*rs);
    } catch (const dao::DaoError&) {
    }
  }
}

}  // namespace dbmaint
