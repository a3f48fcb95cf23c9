// Importing one file as a new document, and the scan numbering.

#include "database/document_kind.h"
#include "database/import_error_text.h"
#include "database/import_preparation.h"
#include "database/main_store.h"
#include "database/scan_numbering.h"
#include "database/store_transaction.h"
#include "foundations/file_operations.h"
#include "foundations/format_ids.h"
#include "foundations/lanuage.h"
#include "foundations/log_writer.h"
#include "foundations/message_boxes.h"
#include "foundations/program_state/database_globals.h"
#include "foundations/program_state/ecf_import_state.h"
#include "foundations/program_state/program_globals.h"
#include "platform/imaging/imaging_control.h"
#include "platform/imaging/imaging_errors.h"
#include "platform/ui/message_box.h"

namespace database {

namespace {

QString pageSuffix(int page) {
  return QStringLiteral(" - ") + QStringLiteral("%1").arg(page, 3, 10, QLatin1Char('0'));
}

QVariant textOrNull(const QString& text) { return text.isEmpty() ? QVariant() : QVariant(text); }

}  // namespace

bool MainStore::StorePicture(qint32 id, const std::function<bool()>& write) {
  StoreTransaction picture(g_dbSub);
  // A row under this id can only be left by a store whose document never
  // committed: the id was not taken then, so its picture is no one's.
  g_dbSub.execute(QStringLiteral("DELETE FROM PICTURES WHERE ID = ?1"), {QVariant(id)});
  g_dbSub.execute(QStringLiteral("INSERT INTO PICTURES (ID) VALUES (?1)"), {QVariant(id)});
  if (!write()) return false;
  picture.commit();
  return true;
}

void MainStore::forgetImport(qint32 id) {
  if (m_lMultipageHeadId == id) m_lMultipageHeadId = 0;
  KeepIdTaken(id);
}

void MainStore::PrepareImport(const QStringList& files) {
  preparation_.reset();
  // Only the files stored as page images are loaded ahead.
  QStringList images;
  for (const QString& path : files) {
    QString letter;
    if (User::ExtensionToFormatId(FileOperations::GetExtension(path), letter).isEmpty()) images << path;
  }
  // One file alone gains nothing from a worker.
  if (images.size() < 2) return;
  preparation_ = std::make_shared<ImportPreparation>(images, n_.invertImages && n_.invertImages());
}

void MainStore::EndImportPreparation() { preparation_.reset(); }

// Steps of an image file; the new id, -1 (not stored) or -2 (unreadable).
qint32 MainStore::storeImage(qint32 id, const QString& sFilename, int nPageNumber) {
  imaging::ImagingControl& lMain = *n_.lMain;
  const bool invert = n_.invertImages && n_.invertImages();
  // The page loaded and encoded ahead, when it was, with the same setting.
  std::shared_ptr<const PreparedPage> prepared;
  int rc = imaging::kImgErrFileNotFound;
  // A folder, FIFO or device is never handed to the decoder.
  if (FileOperations::FileExists(sFilename)) {
    if (preparation_ && nPageNumber == 0 && preparation_->Inverts() == invert) {
      prepared = preparation_->Take(sFilename);
    }
    if (prepared) {
      rc = prepared->loaded;
    } else {
      try {
        rc = lMain.ImgLoadFile(sFilename, 0, nPageNumber, 1);
      } catch (const imaging::ImagingError& e) {
        rc = e.number() == 0 ? imaging::kImgErrFailure : e.number();
      } catch (...) {
        rc = imaging::kImgErrFailure;
      }
    }
  }
  if (rc != 0) {
    saveRefusalShown_ = true;
    User::ShowWarning(ImportErrorText(FileOperations::GetFileName(sFilename), rc));
    lMain.setImgHandle(0);
    return -2;  // unreadable: not recorded for the command server either
  }
  if (prepared) {
    // Reformatted and inverted already; its stored form goes with it.
    lMain.setImage(prepared->image, prepared->format, prepared->bits, prepared->stored);
    if (prepared->fax) {
      User::WriteLog(QStringLiteral("Reformating low quality fax"));
      if (prepared->reformatted != 0) {
        User::WriteLog(QStringLiteral("Unable to reformat low quality fax format!"), true, LOG_ERROR);
      }
    }
    if (n_.resetZoomIfEmpty) n_.resetZoomIfEmpty();
  } else {
    if (FileOperations::GetExtension(sFilename).startsWith(QStringLiteral(".tif")) &&
        lMain.ImgYResolution() == 98) {
      User::WriteLog(QStringLiteral("Reformating low quality fax"));
      int resized = 0;
      try {
        resized = lMain.ImgResize(lMain.ImgWidth(), double(lMain.ImgHeight()) * 2, 2);
      } catch (const imaging::ImagingError& e) {
        resized = e.number();
      }
      if (resized != 0) {
        User::WriteLog(QStringLiteral("Unable to reformat low quality fax format!"), true, LOG_ERROR);
      }
    }
    if (n_.resetZoomIfEmpty) n_.resetZoomIfEmpty();
    try {
      if (invert) lMain.ImgInvert();
    } catch (...) {
    }
  }
  bool saved = false;
  try {
    saved = StorePicture(id, [&] { return DBPicSave2(id, false, &lMain); });
  } catch (const dao::DaoError& e) {
    saveError_ = e.number();
  } catch (...) {
    saved = false;
  }
  return saved ? id : -1;
}

qint32 MainStore::DBSavePicture(const QString& sFilename, const QString& sName,
                                const QString& sWord1, const QString& sWord2, const QString& sWord3,
                                const QString& sWord4, const QString& sWord5, const QString& sZip,
                                const QString& sDate, const QString& sNotes,
                                bool /*bCopySelection*/, int nPageNumber, qint32 nParentId) {
  User::WriteLog(QStringLiteral("Import file '") + sFilename + QStringLiteral("' as '") + sName +
                 QLatin1Char('\''));
  saveRefusalShown_ = false;
  saveError_ = 0;
  // A new single page or page 1 ends the multipage document imported before.
  if (nPageNumber <= 1) m_lMultipageHeadId = 0;

  // The page's rows become visible only with its picture, which commits
  // first; an import of a multipage file holds the level around its pages.
  StoreTransaction rows(g_dbMain);
  qint32 id = 0;
  {
    dao::Recordset rs =
        g_dbMain.openRecordset(QStringLiteral("SELECT * FROM FOLDERS WHERE ID = NULL"));
    rs.addNew();
    rs.setValue(QStringLiteral("ISFOLDER"), false);
    if (nPageNumber <= 1) {
      rs.setValue(QStringLiteral("NAME"), sName.left(50));
      rs.setValue(QStringLiteral("PAGE"), 1);
      if (nPageNumber == 1) {
        rs.setValue(QStringLiteral("TEMPLATE1"),
                    archive::multipageHeadTemplate(sName + pageSuffix(1)));
      }
    } else {
      rs.setValue(QStringLiteral("NAME"), (sName + pageSuffix(nPageNumber)).right(50));
      if (m_lMultipageHeadId > 0) {
        rs.setValue(QStringLiteral("TEMPLATE1"),
                    archive::multipageFollowTemplate(m_lMultipageHeadId));
        rs.setValue(QStringLiteral("PAGE"), nPageNumber);
      }
    }
    const QString words[] = {sWord1, sWord2, sWord3, sWord4, sWord5};
    for (int i = 0; i < 5; ++i) {
      rs.setValue(QStringLiteral("WORD%1").arg(i + 1), words[i].left(50));
    }
    rs.setValue(QStringLiteral("POSTAL"), sZip);
    // Date refuses an empty text: no date is Null.
    rs.setValue(QStringLiteral("DATE"), textOrNull(sDate));
    rs.setValue(QStringLiteral("NOTES"), sNotes);
    id = rs.value(QStringLiteral("ID")).toInt();
    rs.update();
  }
  if (nPageNumber == 1) m_lMultipageHeadId = id;

  qint32 databaseId = 0;
  if (!AssignSubDatabase(id, databaseId, false)) {
    User::WriteLog(QStringLiteral("No database (") + QString::number(databaseId) +
                       QStringLiteral(" to assign ") + QString::number(id) + QStringLiteral(" to)"),
                   true, LOG_ERROR);
    User::WriteLog(QStringLiteral("Deleting main entry"), true, LOG_ERROR);
    rows.rollback();
    forgetImport(id);
    ui::MsgBox(Lanuage::GetText(764, QStringLiteral("The document was not saved successfully.")),
               QMessageBox::Warning, QMessageBox::Ok);
    return -1;
  }

  qint32 result = -1;
  try {
    {
      dao::Recordset rs = g_dbMain.openRecordset(
          QStringLiteral("SELECT * FROM FOLDERS WHERE ID = ?1"), {QVariant(id)});
      rs.edit();
      rs.setValue(QStringLiteral("DATABASEID"), databaseId);
      const qint32 parent = nParentId < 0 ? (n_.getParent ? n_.getParent() : 0) : nParentId;
      if (parent > 0) rs.setValue(QStringLiteral("PARENT"), parent);
      rs.update();
    }
    if (n_.resetDtFields) n_.resetDtFields();
    const QString extension = FileOperations::GetExtension(sFilename);
    QString letter;
    const QString formatId = User::ExtensionToFormatId(extension, letter);
    if (formatId == QStringLiteral("FFSTR_UDF")) {
      if (StorePicture(id, [&] { return StoreFileAsBlob(id, sFilename, formatId + letter); })) {
        dao::Recordset rs = g_dbMain.openRecordset(
            QStringLiteral("SELECT NAME FROM FOLDERS WHERE ID = ?1"), {QVariant(id)});
        rs.edit();
        rs.setValue(QStringLiteral("NAME"),
                    (rs.value(QStringLiteral("NAME")).toString() + extension).right(50));
        rs.update();
        result = id;
      }
    } else if (!formatId.isEmpty()) {
      if (StorePicture(id, [&] { return StoreFileAsBlob(id, sFilename, formatId); })) result = id;
    } else {
      result = storeImage(id, sFilename, nPageNumber);
    }
    if (result > 0) rows.commit();
  } catch (...) {
    rows.rollback();
    forgetImport(id);
    throw;
  }
  if (result <= 0) {
    rows.rollback();
    forgetImport(id);
    return -1;
  }
  // Only a document that was stored is the command server's first one.
  if (g_bEcfMode && g_lEcfFirstImportedId == 0) g_lEcfFirstImportedId = id;
  return result;
}

int MainStore::DBGetHighestScanIndex(qint32 nParentId, const QString& sName) {
  return HighestScanIndex(nParentId, sName);
}

}  // namespace database
