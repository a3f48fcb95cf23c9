// Importing one file as a new document, and the scan numbering.

#include <algorithm>
#include <optional>
#include <utility>

#include "database/document_kind.h"
#include "database/folder_stands.h"
#include "database/import_error_text.h"
#include "database/import_preparation.h"
#include "database/main_store.h"
#include "database/new_rows.h"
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

struct MainStore::PictureLevel {
  qint32 id = 0;
  std::optional<StoreTransaction> level;

  void begin() {
    if (level) return;
    level.emplace(g_dbSub);
    // A row under this id can only be left by a store whose document never
    // committed: its picture is no one's.
    g_dbSub.execute(QStringLiteral("DELETE FROM PICTURES WHERE ID = ?1"), {QVariant(id)});
    g_dbSub.execute(QStringLiteral("INSERT INTO PICTURES (ID) VALUES (?1)"), {QVariant(id)});
  }
};

void MainStore::beginPictureWrite(qint32 id) {
  if (pictureLevel_ && pictureLevel_->id == id) pictureLevel_->begin();
}

bool MainStore::StorePicture(qint32 id, const std::function<bool()>& write) {
  PictureLevel picture{id, {}};
  // The writer opens the level when it has its bytes ready, so that the sub
  // database is not held while a page is encoded.
  struct Current {
    PictureLevel*& slot;
    PictureLevel* outer;
    ~Current() { slot = outer; }
  } current{pictureLevel_, std::exchange(pictureLevel_, &picture)};
  if (!write()) return false;
  // A write that had nothing to change still leaves the row, as it did.
  picture.begin();
  picture.level->commit();
  return true;
}

// A page of a multipage file takes its number from a run reserved in one
// write for the pages ahead; one write a page would cost a file of
// thousands of small pages most of its import. Numbers left over (a cancel,
// a refusal) stay unused, as any reserved number may.
qint32 MainStore::takeFolderId(int nPageNumber) {
  if (nPageNumber < 1 || (idsAhead_.isEmpty() && pagesAhead_ <= 0)) {
    forgetIdsAhead();
    return ReserveFolderId();
  }
  if (idsAhead_.isEmpty()) {
    constexpr int kRun = 256;
    const int count = std::min(pagesAhead_, kRun);
    idsAhead_ = ReserveFolderIds(count);
    pagesAhead_ -= count;
  }
  return idsAhead_.takeFirst();
}

void MainStore::forgetIdsAhead() {
  pagesAhead_ = 0;
  idsAhead_.clear();
}

void MainStore::forgetImport(qint32 id) {
  if (m_lMultipageHeadId == id) m_lMultipageHeadId = 0;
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

void MainStore::BeginImportDocument() {
  DropImportDocument();
  documentOpen_ = true;
}

void MainStore::DropImportDocument() noexcept {
  // Before a document begins the runs are the coming file's.
  if (documentOpen_) forgetIdsAhead();
  documentOpen_ = false;
  documentParent_ = 0;
  for (const NewRow& row : std::exchange(documentRows_, {})) forgetImport(row.id);
  // Nothing of the document is filed: the pictures of its pages go too.
  RemoveUnfiledPictures(std::exchange(documentPictures_, {}));
}

void MainStore::EndImportDocument() {
  if (!documentOpen_) return;
  const qint32 parent = std::exchange(documentParent_, 0);
  const QList<NewRow> rows = std::exchange(documentRows_, {});
  const QList<UnfiledPicture> pictures = std::exchange(documentPictures_, {});
  documentOpen_ = false;
  forgetIdsAhead();
  if (!rows.isEmpty()) writeDocumentRows(parent, rows, pictures);
}

// The rows of one document in one short write; the search dates and the
// command server's first id follow what was written. Rows that could not
// be written take their pictures with them.
void MainStore::writeDocumentRows(qint32 parent, const QList<NewRow>& rows,
                                  const QList<UnfiledPicture>& pictures) {
  destinationRefused_ = false;
  try {
    try {
      WritePictureRows(parent, rows, pictures);
    } catch (const dao::DaoError& e) {
      destinationRefused_ = archive::IsDestinationGone(e.number(), e.description());
      if (destinationRefused_) {
        User::WriteLog(archive::DestinationGoneText() + QStringLiteral(" [") +
                           QString::number(parent) + QStringLiteral("]"),
                       true, LOG_ERROR);
      }
      throw;
    }
  } catch (...) {
    for (const NewRow& row : rows) forgetImport(row.id);
    throw;
  }
  if (n_.resetDtFields) n_.resetDtFields();
  // Only a document that was stored is the command server's first one.
  if (g_bEcfMode && g_lEcfFirstImportedId == 0) g_lEcfFirstImportedId = rows.first().id;
}

// The page of an image file in lMain, as it is to be stored: 0, or the
// load's error after its box (nothing is stored then).
int MainStore::loadImage(const QString& sFilename, int nPageNumber) {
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
    refuseImage(sFilename, nPageNumber, rc);
    lMain.setImgHandle(0);
    return rc;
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
    return 0;
  }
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
  return 0;
}

// A file (or page nPageNumber of it) the control cannot load or the store
// cannot take: the log names the page and the reason, the box the file and
// the reason.
void MainStore::refuseImage(const QString& sFilename, int nPageNumber, int rc) {
  saveRefusalShown_ = true;
  const QString file = QLatin1Char('\'') + sFilename + QLatin1Char('\'');
  User::WriteLog((nPageNumber > 0 ? QStringLiteral("Page ") + QString::number(nPageNumber) +
                                        QStringLiteral(" of ") + file
                                  : file) +
                     QStringLiteral(" cannot be imported: ") + ImportErrorReason(rc),
                 true, LOG_ERROR);
  User::ShowWarning(ImportErrorText(FileOperations::GetFileName(sFilename), rc));
}

bool MainStore::PagesImportable(const QString& sFilename, int pages) {
  saveRefusalShown_ = false;
  imaging::ImagingControl& lMain = *n_.lMain;
  const bool raise = lMain.ImgRaiseErrors();
  lMain.setImgRaiseErrors(false);
  int rc = 0;
  int page = 1;
  // What the load of each page checks first, from the headers alone.
  for (; page <= pages; ++page) {
    try {
      rc = lMain.ImgGetFileInfo(sFilename, page, 1);
    } catch (const imaging::ImagingError& e) {
      rc = e.number() == 0 ? imaging::kImgErrFailure : e.number();
    } catch (...) {
      rc = imaging::kImgErrFailure;
    }
    if (rc != 0) break;
  }
  lMain.setImgRaiseErrors(raise);
  forgetIdsAhead();
  if (rc == 0) {
    pagesAhead_ = pages;
    return true;
  }
  refuseImage(sFilename, page, rc);
  return false;
}

// lMain's page as row id's picture; id, or -1 when it was not stored.
qint32 MainStore::storeImage(qint32 id) {
  imaging::ImagingControl& lMain = *n_.lMain;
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
  destinationRefused_ = false;
  // A new single page or page 1 ends the multipage document imported before.
  if (nPageNumber <= 1) m_lMultipageHeadId = 0;

  const QString extension = FileOperations::GetExtension(sFilename);
  QString letter;
  const QString formatId = User::ExtensionToFormatId(extension, letter);
  // An image is decoded, turned and inverted before anything is written.
  if (formatId.isEmpty() && loadImage(sFilename, nPageNumber) != 0) return -1;

  qint32 id = takeFolderId(nPageNumber);
  if (nPageNumber == 1) m_lMultipageHeadId = id;

  NewRow row;
  row.id = id;
  row.set(QStringLiteral("ISFOLDER"), false);
  QString name;
  QVariant template1;
  int page = 1;  // the column's default
  if (nPageNumber <= 1) {
    name = sName.left(50);
    if (nPageNumber == 1) template1 = archive::multipageHeadTemplate(sName + pageSuffix(1));
  } else {
    name = (sName + pageSuffix(nPageNumber)).right(50);
    if (m_lMultipageHeadId > 0) {
      template1 = archive::multipageFollowTemplate(m_lMultipageHeadId);
      page = nPageNumber;
    }
  }
  const QString words[] = {sWord1, sWord2, sWord3, sWord4, sWord5};
  for (int i = 0; i < 5; ++i) row.set(QStringLiteral("WORD%1").arg(i + 1), words[i].left(50));
  row.set(QStringLiteral("POSTAL"), sZip);
  // Date refuses an empty text: no date is Null.
  row.set(QStringLiteral("DATE"), textOrNull(sDate));
  row.set(QStringLiteral("NOTES"), sNotes);
  row.set(QStringLiteral("PAGE"), page);

  qint32 databaseId = 0;
  if (!AssignSubDatabase(id, databaseId, false)) {
    User::WriteLog(QStringLiteral("No database (") + QString::number(databaseId) +
                       QStringLiteral(" to assign ") + QString::number(id) + QStringLiteral(" to)"),
                   true, LOG_ERROR);
    User::WriteLog(QStringLiteral("Deleting main entry"), true, LOG_ERROR);
    forgetImport(id);
    ui::MsgBox(Lanuage::GetText(764, QStringLiteral("The document was not saved successfully.")),
               QMessageBox::Warning, QMessageBox::Ok);
    return -1;
  }
  row.set(QStringLiteral("DATABASEID"), databaseId);
  const qint32 parent = nParentId < 0 ? (n_.getParent ? n_.getParent() : 0) : nParentId;
  if (parent > 0) row.set(QStringLiteral("PARENT"), parent);

  qint32 result = -1;
  try {
    if (formatId == QStringLiteral("FFSTR_UDF")) {
      if (StorePicture(id, [&] { return StoreFileAsBlob(id, sFilename, formatId + letter); })) {
        template1 = formatId + letter;
        name = (name + extension).right(50);
        result = id;
      }
    } else if (!formatId.isEmpty()) {
      if (StorePicture(id, [&] { return StoreFileAsBlob(id, sFilename, formatId); })) {
        template1 = formatId;
        result = id;
      }
    } else {
      result = storeImage(id);
    }
  } catch (...) {
    forgetImport(id);
    throw;
  }
  if (result <= 0) {
    forgetImport(id);
    return -1;
  }
  // The picture is in the sub database now; it goes again when its row is
  // not written.
  const UnfiledPicture picture{id, g_sOpenSubDatabase};
  row.set(QStringLiteral("NAME"), name);
  if (!template1.isNull()) row.set(QStringLiteral("TEMPLATE1"), template1);

  if (documentOpen_) {
    // The page's row waits for the document's other pages; the dates are
    // taken again with each page, and once more when the rows are there.
    if (documentRows_.isEmpty()) documentParent_ = parent;
    documentRows_.append(row);
    documentPictures_.append(picture);
    if (n_.resetDtFields) n_.resetDtFields();
    return id;
  }
  writeDocumentRows(parent, {row}, {picture});
  return result;
}

int MainStore::DBGetHighestScanIndex(qint32 nParentId, const QString& sName) {
  return HighestScanIndex(nParentId, sName);
}

}  // namespace database
