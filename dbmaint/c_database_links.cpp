// The link analysis: every picture of every sub database against its
// document row.

#include <QCoreApplication>
#include <QDate>
#include <QPointer>
#include <QProgressBar>
#include <unordered_map>
#include <vector>

#include "dbmaint/c_database.h"
#include "dbmaint/check_steps.h"
#include "dbmaint/file_operations.h"
#include "dbmaint/folder_paths.h"
#include "dbmaint/frm_progress.h"
#include "dbmaint/globals.h"
#include "dbmaint/progress_pace.h"
#include "dbmaint/progress_times.h"
#include "dbmaint/tools.h"
#include "foundations/user_utilities.h"

namespace dbmaint {

void CDatabase::AnalyseLinkTo() {
  linkAnalysisCancelled_ = false;
  if (!Connected(m_AdoCnMain)) return;
  std::int32_t pictureId = 0;
  HeldFilesScope heldScope(*this);
  HeldFiles& held = *heldInCheck_;
  const QString mainPath = MainDatabaseName();
  // Run alone, it tells of the files it passed over itself.
  const auto finish = [&] {
    if (heldScope.Outer() && !held.Empty()) TellNotChecked(held);
  };
  // A failing step is logged and the next one runs; a step on a file
  // another program holds runs no more.
  const auto stepOn = [&](const QString& file, auto&& body) {
    return CheckStepOn(QStringLiteral("Level 1 Check"), pictureId, &held, file, body);
  };
  const auto step = [&](auto&& body) { return stepOn(mainPath, body); };
  std::int32_t total = 0;
  step([&] { total = CountOf(m_AdoCnMain, QStringLiteral("SELECT COUNT(*) AS CNT FROM FOLDERS WHERE NOT ISFOLDER")); });
  if (total <= 0) return finish();
  const double increment = 100.0 / total;
  double progress = 0;
  std::int32_t counter = 0;
  const bool pagesLayout = m_nVersion == 5 || m_nVersion == 2;
  QPointer<frmProgress> window = new frmProgress(owner_);
  window->m_sLblProgress1 = Tools::LoadResString(98);
  window->m_sLblProgress2 = Tools::LoadResString(99);
  // The picture label's text, fetched once: every fetch loads the companion.
  const QString pictureLabel = Tools::LoadResString(100);
  window->SetInitial(total, 100, false, frmProgress::Clock::now());
  window->ProgressBar1->setValue(window->ProgressBar1->minimum());
  window->show();
  const auto visible = [&] { return window && window->isVisible(); };

  struct Sub {
    std::int32_t id;
    QString path;
  };
  std::vector<Sub> subs;
  step([&] {
    ado::Recordset rows;
    rows.open(QStringLiteral("SELECT * FROM DATABASES"), m_AdoCnMain, ado::CursorType::Static,
              ado::LockType::ReadOnly);
    for (; !rows.eof(); rows.moveNext()) {
      subs.push_back({rows.value(QStringLiteral("ID")).toInt(),
                      User::NullToString(rows.value(QStringLiteral("DATABASE")))});
    }
    rows.close();
  });
  FolderPaths paths(*this);
  ProgressPace pace;
  const auto advance = [&](std::int32_t id) {
    progress += increment;
    ++counter;
    if (pace.Due()) {
      window->SetProgress(std::int16_t(ProgressTimes::RoundHalfEven(progress)), counter,
                          pictureLabel + QString::number(id));
    }
  };
  // The rows there are, and whether each names a multipage head, read once:
  // a picture with bytes whose row needs no mending is passed without
  // reading its row. The rows this analysis makes are added.
  std::unordered_map<std::int32_t, bool> rows;
  try {
    for (dao::Recordset all = m_AdoCnMain->database().openForwardOnly(
             QStringLiteral("SELECT ID, TEMPLATE1 FROM FOLDERS"));
         !all.eof(); all.moveNext()) {
      rows[all.field(0).value().toInt()] =
          User::NullToString(all.field(1).value()).startsWith(QStringLiteral("MC"));
    }
  } catch (const dao::DaoError& e) {
    rows.clear();  // every row read as before
    if (e.held()) held.Note(mainPath, e);
  }
  const auto needsNothing = [&](std::int32_t id, long long size) {
    const auto known = rows.find(id);
    return size > 0 && known != rows.end() && !(pagesLayout && known->second);
  };
  // Whether another program holds the file (or the main database) past the
  // wait: then it is passed over, and nothing is read of it any more.
  const auto heldNow = [&](const QString& file) { return held.Contains(file) || held.Contains(mainPath); };
  for (const Sub& sub : subs) {
    if (!visible() || held.Contains(mainPath)) break;
    Disconnect(m_AdoCnPdb);
    // Held earlier in the check: in use, not broken; the others go on.
    if (held.Contains(sub.path)) continue;
    bool inUse = false;
    // The analysis deletes and relinks, so only the archive's own files are
    // opened: one elsewhere or behind a link is reported as unopenable.
    if (InsideArchiveFolder(sub.path) && !IsMainDatabaseFile(sub.path)) {
      m_AdoCnPdb = OpenConnection(ConnectString(sub.path, g_sDatabasePassword));
      inUse = !Connected(m_AdoCnPdb) && OpenFailedHeld(sub.path);
    } else if (FileOperations::FileExists(sub.path)) {
      Tools::WriteLog(sub.path + " lies outside the archive's folder or behind a link and is not opened");
    }
    if (inUse) continue;
    if (!Connected(m_AdoCnPdb)) {
      ReportProblem(0, FileOperations::FileExists(sub.path) ? PDB_OPEN_ERROR : PDB_NOT_FOUND, sub.path,
                    QString(), QString());
      break;
    }
    Tools::WriteLog("Analysing links to " + sub.path);
    // The ids and sizes first: rows are deleted on the way.
    std::vector<std::pair<std::int32_t, long long>> pictures;
    stepOn(sub.path, [&] {
      ado::Recordset rs;
      rs.open(QStringLiteral("SELECT ID, length(PICTURE) AS SZ FROM PICTURES"), m_AdoCnPdb,
              ado::CursorType::Static, ado::LockType::ReadOnly);
      for (; !rs.eof(); rs.moveNext()) {
        pictures.emplace_back(rs.value(QStringLiteral("ID")).toInt(), rs.value(QStringLiteral("SZ")).toLongLong());
      }
      rs.close();
    });
    for (const auto& [id, size] : pictures) {
      if (!visible() || heldNow(sub.path)) break;
      pictureId = id;
      if (needsNothing(id, size)) {
        advance(id);
        QCoreApplication::processEvents();
        continue;
      }
      const auto deletePicture = [&] {
        return stepOn(sub.path,
                      [&] { m_AdoCnPdb->execute(QStringLiteral("DELETE FROM PICTURES WHERE ID = ?1"), {id}); });
      };
      ado::Recordset row;
      bool exists = false;
      step([&] {
        row.open(pagesLayout ? QStringLiteral("SELECT ID, NAME, PARENT, DATE, DATABASEID, PAGE, TEMPLATE1, "
                                              "WIDTH, HEIGHT FROM FOLDERS WHERE ID = ?1")
                             : QStringLiteral("SELECT ID, NAME, PARENT, DATE, DATABASEID FROM FOLDERS WHERE ID = ?1"),
                 m_AdoCnMain, ado::CursorType::Dynamic, ado::LockType::Optimistic, {id});
        exists = !row.eof();
      });
      if (row.state() == ado::ObjectState::Closed) continue;
      if (!exists && size <= 0) {
        Tools::WriteLog(QString::number(id) + " - Empty unreferenced document detected: deleting");
        deletePicture();
      } else if (!exists) {
        const QString name = "Fixed " + QString::number(id);
        const bool written = step([&] {
          row.addNew();
          row.setValue(QStringLiteral("ID"), id);
          row.setValue(QStringLiteral("NAME"), name);
          row.setValue(QStringLiteral("PARENT"), QVariant());
          row.setValue(QStringLiteral("DATABASEID"), sub.id);
          row.setValue(QStringLiteral("DATE"), QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
          row.update();
        });
        if (written) {
          paths.Forget();
          rows[id] = false;
          // Listed by the document made for it, at the top level.
          ReportProblem(id, NO_LINK_FIXED, sub.path, name, QStringLiteral("\\"));
        } else {
          step([&] { row.cancelUpdate(); });
        }
      } else {
        QString name;
        QString virtPath;
        std::int32_t databaseId = 0;
        step([&] {
          name = User::NullToString(row.value(QStringLiteral("NAME")));
          databaseId = row.value(QStringLiteral("DATABASEID")).toInt();
          if (paths.Of(id, row.value(QStringLiteral("PARENT")), virtPath) != 0) virtPath = QStringLiteral("\\");
        });
        if (pagesLayout) {
          step([&] {
            const QString kind = User::NullToString(row.value(QStringLiteral("TEMPLATE1")));
            if (!kind.startsWith(QStringLiteral("MC"))) return;
            bool ok = false;
            const std::int32_t headId = kind.mid(2).trimmed().toInt(&ok);
            if (!ok) throw dao::DaoError(13, QStringLiteral("Type mismatch"));
            ado::Recordset head;
            head.open(QStringLiteral("SELECT TEMPLATE1 FROM FOLDERS WHERE ID = ?1 AND TEMPLATE1 LIKE 'MP*'"),
                      m_AdoCnMain, ado::CursorType::Static, ado::LockType::ReadOnly, {headId});
            const bool orphan = head.eof();
            head.close();
            if (!orphan) return;
            row.setValue(QStringLiteral("PAGE"), 1);
            row.setValue(QStringLiteral("TEMPLATE1"), QVariant());
            row.setValue(QStringLiteral("WIDTH"), 0);
            row.setValue(QStringLiteral("HEIGHT"), 0);
            try {
              row.update();
            } catch (const dao::DaoError&) {
              row.cancelUpdate();
              throw;
            }
            ReportProblem(id, MULTIPAGE_ORPHAN_FIXED, sub.path, name, virtPath);
          });
        }
        if (size <= 0) {
          if (databaseId != sub.id) {
            // A stray empty copy in a sub database the row does not name:
            // the document's own picture lies elsewhere.
            Tools::WriteLog(QString::number(id) + " - Empty unreferenced document detected: deleting");
            deletePicture();
          } else {
            std::int32_t alternative = 0;
            bool unsearchedHeld = false;
            step([&] { alternative = FindAlternativePicbase(databaseId, id, &unsearchedHeld); });
            bool relinked = false;
            if (alternative != 0) {
              relinked = step([&] {
                row.setValue(QStringLiteral("DATABASEID"), alternative);
                try {
                  row.update();
                } catch (const dao::DaoError&) {
                  row.cancelUpdate();
                  throw;
                }
              });
            }
            if (relinked) {
              ReportProblem(id, EMPTY_DOCUMENT_FIXED, sub.path, name, virtPath);
              deletePicture();
            } else if (alternative != 0 || !(unsearchedHeld || heldNow(sub.path))) {
              // Not when a file another program holds could not be
              // searched: it may hold the picture.
              ReportProblem(id, EMPTY_DOCUMENT, sub.path, name, virtPath);
            }
          }
        }
        advance(id);
      }
      step([&] { Tools::CloseRecordset(row); });
      QCoreApplication::processEvents();
    }
    Disconnect(m_AdoCnPdb);
    QCoreApplication::processEvents();
  }
  Disconnect(m_AdoCnPdb);
  linkAnalysisCancelled_ = !visible();
  if (window) {
    window->hide();
    window->deleteLater();
  }
  finish();
}

}  // namespace dbmaint
