// The check of a whole open database: every document's sub database,
// picture row, picture and folder chain, by the flags given.

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>
#include <QTreeWidget>
#include <memory>
#include <optional>

#include "dbmaint/c_database.h"
#include "dbmaint/check_steps.h"
#include "dbmaint/folder_paths.h"
#include "dbmaint/frm_progress.h"
#include "dbmaint/picture_decode.h"
#include "dbmaint/picture_decode_ahead.h"
#include "dbmaint/picture_read_ahead.h"
#include "dbmaint/progress_pace.h"
#include "dbmaint/progress_times.h"
#include "dbmaint/tools.h"
#include "foundations/user_utilities.h"
#include "platform/imaging/imaging_errors.h"
#include "platform/ui/message_box.h"

namespace dbmaint {
namespace {

// The stored kinds of multipage documents, compared in these capitals.
bool isMultipageKind(const QString& kind) {
  return kind.startsWith(QStringLiteral("MP")) || kind.startsWith(QStringLiteral("MC"));
}

}  // namespace

void CDatabase::Analyse(std::int16_t Flags, std::int16_t nVersion) {
  if (!Connected(m_AdoCnMain)) return;
  std::int32_t id = 0;
  HeldFilesScope heldScope(*this);
  HeldFiles& held = *heldInCheck_;
  const QString mainPath = MainDatabaseName();
  // A failing step is logged and the next one runs; a step on a file
  // another program holds runs no more.
  const auto stepOn = [&](const QString& file, auto&& body) {
    return CheckStepOn(QStringLiteral("Level 2 Check"), id, &held, file, body);
  };
  const auto step = [&](auto&& body) { return stepOn(mainPath, body); };
  const bool savedShowErrors = m_bShowErrors;
  bool cancelled = false;
  const bool checkVirtualPath = Flags & CHECK_VIRTUAL_PATH;
  const bool checkEmpty = Flags & CHECK_EMPTY;
  const bool checkDecode = Flags & CHECK_DECODE;
  const bool checkMissing = Flags & CHECK_MISSING;
  const bool checkLinks = Flags & CHECK_LINKS;
  StartProblemList();
  m_bShowErrors = false;
  if (Flags == CHECK_FOLDERS) {
    AnalyseFolders();
    m_bShowErrors = savedShowErrors;
    return;
  }
  // At every depth the folder tree is mended first, so that every document
  // can be reached from the top, and the pages of multipage documents are
  // put in order.
  step([&] { BreakFolderLoops(); });
  if (nVersion == 5) step([&] { RenumberMultipagePages(); });
  QPointer<frmProgress> window;
  if (Flags != CHECK_LINKS) {
    // The documents come in parent order, from all sub databases in turn:
    // each is opened once for the loop and closed at its end.
    KeptPicbases kept(*this);
    std::int32_t total = 0;
    step([&] {
      ado::Recordset count;
      count.open(QStringLiteral("SELECT COUNT(ID) AS CNT FROM FOLDERS WHERE NOT ISFOLDER"),
                 m_AdoCnMain, ado::CursorType::Static, ado::LockType::ReadOnly);
      if (!count.eof()) total = count.value(QStringLiteral("CNT")).toInt();
      count.close();
    });
    const double increment = total > 0 ? 100.0 / total : 0;
    window = new frmProgress(owner_);
    window->SetInitial(total, 100, checkDecode, frmProgress::Clock::now());
    window->m_sLblProgress1 = Tools::LoadResString(62);
    window->m_sLblProgress2 = Tools::LoadResString(63);
    window->show();

    ado::Recordset documents;
    step([&] {
      documents.open(QStringLiteral("SELECT ID, NAME, TEMPLATE1, NOTES, DATABASEID, PARENT FROM FOLDERS "
                                    "WHERE NOT ISFOLDER ORDER BY PARENT"),
                     m_AdoCnMain, ado::CursorType::Dynamic, ado::LockType::Optimistic);
    });
    // The pictures are decoded on every core ahead of the loop, which takes
    // each result in its own order where it decoded the picture before.
    std::unique_ptr<PictureDecodeAhead> decoder;
    std::unique_ptr<PictureReadAhead> reader;
    if (checkDecode && !held.Contains(mainPath)) {
      decoder = std::make_unique<PictureDecodeAhead>(window->ThumbnailBox());
      reader = std::make_unique<PictureReadAhead>(*this, nVersion, *decoder);
    }
    FolderPaths paths(*this);
    ProgressPace pace;
    double progress = 0;
    std::int32_t counter = 0;
    const auto atEnd = [&] {
      bool end = true;
      // A document query that cannot be read ends the loop.
      step([&] { end = documents.state() == ado::ObjectState::Closed || documents.eof(); });
      return end;
    };
    // Another program holding the main database past the wait ends the
    // loop: nothing more can be read.
    while (!held.Contains(mainPath) && !atEnd() && window && window->isVisible()) {
      if (reader) reader->Fill();
      ProblemCode code = 0;
      QString name;
      QString pdbName;
      std::int32_t pdbId = 0;
      QString virtPath;
      ProblemCode pathResult = 0;
      step([&] {
        id = documents.value(QStringLiteral("ID")).toInt();
        name = User::NullToString(documents.value(QStringLiteral("NAME")));
      });
      ++counter;
      progress += increment;
      const bool shown = pace.Due();
      if (shown) window->SetProgress(std::int16_t(ProgressTimes::RoundHalfEven(progress)), counter, name);
      if (!window) break;
      window->TimedUpdate->start();
      step([&] { pathResult = paths.Of(id, documents.value(QStringLiteral("PARENT")), virtPath); });
      // A document whose sub database could not be looked up, or that
      // another program holds, is not examined: the sub-database connection
      // at hand may be another document's.
      const bool looked = step([&] { code = OpenPicbase(id, pdbName, pdbId); });
      const bool inUse = looked && PicbaseHeld();
      if (inUse) code = 0;
      if (looked && !inUse && code == 0) {
        bool decodable = false;
        if (checkDecode) {
          step([&] {
            const QString kind = User::NullToString(documents.value(QStringLiteral("TEMPLATE1")));
            decodable = kind.isEmpty() || (isMultipageKind(kind) && (nVersion == 5 || nVersion == 2));
          });
          if (!decodable) window->lProgress->hide();
        } else {
          window->ProgressBar1->setValue(window->ProgressBar1->minimum());
        }
        // Relinks the document to another sub database that holds its
        // picture; reported only once the row is written. Not reported when
        // a file another program holds could not be searched: it may hold
        // the picture.
        const auto relink = [&](ProblemCode fixed, ProblemCode unfixed, const QString& path) {
          std::int32_t alternative = 0;
          bool unsearchedHeld = false;
          step([&] { alternative = FindAlternativePicbase(pdbId, id, &unsearchedHeld); });
          if (alternative < 1) {
            if (!unsearchedHeld && !held.Contains(mainPath)) code = unfixed;
            return;
          }
          const bool written = step([&] {
            documents.setValue(QStringLiteral("DATABASEID"), alternative);
            documents.update();
          });
          if (written) {
            ReportProblem(id, fixed, pdbName, name, path);
          } else {
            step([&] { documents.cancelUpdate(); });
            code = unfixed;
          }
        };
        const QString pdbPath = m_AdoCnPdb->property(QStringLiteral("Data Source"));
        stepOn(pdbPath, [&] {
          ado::Recordset picture;
          picture.open(QStringLiteral("SELECT ID, PICTURE FROM PICTURES WHERE ID = ?1"), m_AdoCnPdb,
                       ado::CursorType::Static, ado::LockType::ReadOnly, {id});
          if (picture.eof()) {
            if (checkMissing) relink(BAD_LINK_FIXED, BAD_LINK, QString());
          } else if (picture.actualSize(QStringLiteral("PICTURE")) == 0) {
            Tools::WriteLog(QString::number(id) + " - Empty document found searching alternative");
            if (checkEmpty) relink(EMPTY_DOCUMENT_FIXED, EMPTY_DOCUMENT, virtPath);
          } else if (decodable && checkDecode) {
            code = DecodeCurrentPicture(picture, window, id, decoder.get(), shown);
            if (code != 0) Tools::WriteLog(QString::number(id) + " - Unable to load document");
          } else if (window) {
            window->ProgressBar1->setValue(window->ProgressBar1->maximum());
          }
          picture.close();
        });
        if (checkVirtualPath && pathResult != 0) {
          const bool written = step([&] {
            documents.setValue(QStringLiteral("PARENT"), QVariant());
            documents.update();
          });
          if (written) {
            paths.Forget();
            ReportProblem(id, VIRTUAL_PATH_FIXED, pdbName, name, QStringLiteral("\\"));
          } else {
            // Not moved: the failure's log line stands alone.
            step([&] { documents.cancelUpdate(); });
          }
        }
      }
      if (code != 0) ReportProblem(id, code, pdbName, name, virtPath);
      QCoreApplication::processEvents();
      if (!window) break;
      window->TimedUpdate->stop();
      step([&] { documents.moveNext(); });
    }
    step([&] { Tools::CloseRecordset(documents); });
    cancelled = !window || !window->isVisible();
  }
  if (window) {
    window->hide();
    window->deleteLater();
  }
  if (checkLinks && !cancelled && !held.Contains(mainPath)) {
    // It shows its own window; a cancel there counts as the run's.
    step([&] { AnalyseLinkTo(); });
    cancelled = linkAnalysisCancelled_;
  }
  m_bAnalysed = !cancelled;
  m_bShowErrors = savedShowErrors;
  // A check that passed over a file cannot say it found no errors.
  if (!held.Empty()) {
    if (heldScope.Outer()) TellNotChecked(held);
  } else if (problemList_ && problemList_->topLevelItemCount() == 0) {
    Tools::WriteLog(QStringLiteral("No errors found in this database"));
    ui::MsgBox(Tools::LoadResString(101), QMessageBox::Information, QMessageBox::Ok,
               Tools::LoadResString(1), QMessageBox::NoButton, owner_);
  }
}

void CDatabase::TellNotChecked(const HeldFiles& held) {
  ui::MsgBox(held.Message(), QMessageBox::Warning, QMessageBox::Ok, Tools::LoadResString(1),
             QMessageBox::NoButton, owner_);
}

ProblemCode CDatabase::DecodeCurrentPicture(ado::Recordset& picture, frmProgress* window,
                                            std::int32_t id, PictureDecodeAhead* ahead, bool show) {
  QByteArray bytes;
  try {
    bytes = picture.value(QStringLiteral("PICTURE")).toByteArray();
  } catch (const dao::DaoError&) {
    // A read that failed is the file system's, not the picture's.
    return 0;
  }
  std::optional<PictureDecodeAhead::Result> decoded;
  if (ahead) decoded = ahead->Take(id, bytes);
  if (!decoded) {
    QImage shown;
    decoded.emplace();
    decoded->code = PictureDecode::Decode(bytes, &shown);
    if (window && show && decoded->code == 0) {
      decoded->thumbnail = PictureDecode::Thumbnail(shown, window->ThumbnailBox());
    }
  }
  const int result = decoded->code;
  if (window) window->ProgressBar1->setValue(0);
  if (result == 0) {
    if (window && show) window->ShowFittedThumbnail(decoded->thumbnail);
    return 0;
  }
  if (result == imaging::kImgErrFileRead) return 0;
  Tools::WriteLog("Error loading from database (" + QString::number(result) + ")");
  if (window) window->lProgress->clear();
  return CORRUPT_DOCUMENT;
}

}  // namespace dbmaint
