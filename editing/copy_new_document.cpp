#include "editing/copy_new_document.h"

#include <QDate>
#include <QMessageBox>
#include <exception>

#include "database/main_store.h"
#include "database/scan_numbering.h"
#include "database/new_rows.h"
#include "database/unfiled_pictures.h"
#include "editing/copy_naming.h"
#include "folders/item_keys.h"
#include "foundations/custom_date.h"
#include "foundations/lanuage.h"
#include "foundations/log_writer.h"
#include "foundations/message_boxes.h"
#include "foundations/program_state/database_globals.h"
#include "foundations/user_utilities.h"
#include "platform/dao/dao_error.h"
#include "platform/dao/database.h"
#include "platform/imaging/image_holder.h"
#include "platform/ui/message_box.h"

namespace editing {
namespace {

// A copy that cannot be made as asked; reported like any other error.
struct CopyFailure {
  QString description;
  int number = 0;
};

// The values the new Folders row receives (Parent and DatabaseID aside).
struct CopyFields {
  QString name;
  QString words[5];
  QString postal, notes, content;
  QVariant template2;  // Null when empty
  QVariant date;       // "yyyymmdd"; Null when empty
};

QVariant TextOrNull(const QString& text) { return text.isEmpty() ? QVariant() : QVariant(text); }

template <typename F>
void StepOver(F&& f) {
  try {
    f();
  } catch (...) {
  }
}

// The source row's fields for a whole copy; its name gives the copy's.
CopyFields SourceFields(std::int32_t source) {
  dao::Recordset rs =
      g_dbMain.openRecordset(QStringLiteral("SELECT * FROM FOLDERS WHERE ID = ?1"), {source});
  if (rs.eof())
    throw CopyFailure{QStringLiteral("The document to copy no longer exists"), dao::err::NoCurrentRecord};
  auto text = [&rs](const QString& field) { return User::NullToString(rs.value(field)); };
  CopyFields f;
  f.name = text(QStringLiteral("Name"));
  for (int i = 0; i < 5; ++i) f.words[i] = text(QStringLiteral("Word%1").arg(i + 1));
  f.postal = text(QStringLiteral("Postal"));
  f.notes = text(QStringLiteral("Notes"));
  f.content = text(QStringLiteral("Content"));
  f.template2 = TextOrNull(text(QStringLiteral("Template2")));
  f.date = TextOrNull(text(QStringLiteral("Date")));
  return f;
}

// The copy's row, written once its picture is stored.
database::NewRow CopyRow(std::int32_t id, const CopyFields& f, std::int32_t parent,
                         std::int32_t databaseId) {
  database::NewRow row;
  row.id = id;
  row.set(QStringLiteral("ISFOLDER"), false);
  row.set(QStringLiteral("NAME"), f.name);
  for (int i = 0; i < 5; ++i) row.set(QStringLiteral("WORD%1").arg(i + 1), f.words[i].left(50));
  row.set(QStringLiteral("POSTAL"), f.postal);
  row.set(QStringLiteral("NOTES"), f.notes);
  row.set(QStringLiteral("CONTENT"), f.content);
  row.set(QStringLiteral("TEMPLATE2"), f.template2);
  row.set(QStringLiteral("DATE"), f.date);
  if (parent > 0) row.set(QStringLiteral("PARENT"), parent);
  row.set(QStringLiteral("DATABASEID"), databaseId);
  return row;
}

// `held`: another program held the archive past the wait, and the box
// says so.
void ReportError(const QString& description, int number, bool held = false) {
  User::WriteLog(QStringLiteral("An error occured copying the selection: ") + description +
                     QStringLiteral(" (") + QString::number(number) + QStringLiteral(")"),
                 true, LOG_ERROR);
  const QString text =
      Lanuage::GetText(802, QStringLiteral("An error occured while copying the selection."));
  if (held)
    User::ShowDatabaseInUse(text);
  else
    User::ShowWarning(text);
}

void ReportNotStored() {
  User::ShowError(Lanuage::GetText(666, QStringLiteral("The document could not be saved.")));
}

// The hourglass while it lives.
class BusyPointer {
 public:
  explicit BusyPointer(const std::function<void(bool)>& set) : set_(set) {
    if (set_) set_(true);
  }
  ~BusyPointer() {
    if (set_) StepOver([this] { set_(false); });
  }
  BusyPointer(const BusyPointer&) = delete;
  BusyPointer& operator=(const BusyPointer&) = delete;

 private:
  const std::function<void(bool)>& set_;
};

}  // namespace

CopyCommands::CopyCommands(CopyHooks hooks) : hooks_(std::move(hooks)) {}

CopyResult CopyCommands::CopySelectionCommand() {
  bool hasImage = false;
  bool whole = true;
  try {
    if (hooks_.multiPageView && hooks_.multiPageView() && hooks_.setAppropriateBitmap)
      hooks_.setAppropriateBitmap();
    hasImage = hooks_.lMain && hooks_.lMain->ImgHandle() != 0;
    whole = !(hooks_.lMain && hooks_.lMain->ImgRegionExists());
  } catch (...) {
  }
  if (!hasImage) return CopyResult::NothingSelected;
  return CopyToNewDocument(whole);
}

CopyResult CopyCommands::CopyToNewDocument(bool whole) {
  if (hooks_.focusActiveList) StepOver(hooks_.focusActiveList);
  std::optional<CopyListItem> item;
  StepOver([&] {
    if (hooks_.selectedItem) item = hooks_.selectedItem();
  });
  if (!item) return CopyResult::NothingSelected;

  // The new row and its picture are one store, made as an import makes it:
  // its number taken and its sub database chosen in short writes, the
  // picture cut, encoded and committed, and the row written last, so the
  // main database is never held while the sub database is waited for. A
  // row without its picture would be a document nobody can open; a picture
  // no row names is left at worst.
  bool undoUsed = false;
  auto freeUndo = [&] {
    if (!undoUsed) return;
    undoUsed = false;
    StepOver([&] { hooks_.lUndo->setImgHandle(0); });
    if (hooks_.clearUndo) StepOver(hooks_.clearUndo);
  };
  try {
    imaging::ImageHolder* lMain = hooks_.lMain;
    imaging::ImageHolder* lUndo = hooks_.lUndo;
    if (!lMain || !lUndo || !hooks_.store)
      throw CopyFailure{QStringLiteral("No viewer to copy from"), 0};
    const bool multi = hooks_.multiPageView && hooks_.multiPageView();
    std::int32_t source = 0;
    int page = 1;
    // The copy is named after one row and must hold that row's picture.
    if (multi) {
      if (!hooks_.setAppropriateBitmap || !hooks_.setAppropriateBitmap())
        throw CopyFailure{QStringLiteral("The current page could not be loaded"), 0};
      source = hooks_.currentPageId ? hooks_.currentPageId() : 0;
      page = hooks_.currentPageNumber ? hooks_.currentPageNumber() : 1;
    } else {
      source = item->tag;
      const std::int32_t shown = hooks_.viewerDocumentId ? hooks_.viewerDocumentId() : 0;
      if (shown != source)
        throw CopyFailure{QStringLiteral("The page shown is not the selected document"), 0};
    }
    if (lMain->ImgHandle() == 0) throw CopyFailure{QStringLiteral("No image to copy"), 0};
    // The region in image pixels, read before the copy.
    int left = 0, top = 0, width = 0, height = 0;
    if (!whole) {
      left = lMain->ImgRegionLeft();
      top = lMain->ImgRegionTop();
      width = lMain->ImgRegionWidth();
      height = lMain->ImgRegionHeight();
      if (!lMain->ImgRegionExists() || width <= 0 || height <= 0)
        throw CopyFailure{QStringLiteral("No selection to copy"), 0};
    }
    if (!g_dbMain.isOpen()) throw CopyFailure{QStringLiteral("No archive is open"), 0};

    BusyPointer busy(hooks_.setBusyPointer);
    const std::int32_t folder = hooks_.currentFolder ? hooks_.currentFolder() : 0;
    CopyFields fields;
    if (whole) {
      fields = SourceFields(source);
      fields.name = multi ? PageCopyName(item->text, page) : WholeCopyName(fields.name);
    } else {
      const QString base = RegionCopyBase(item->text);
      fields.name = RegionCopyName(base, database::HighestScanIndex(folder, base));
      fields.date = CustomDate::DateToYMD(QDate::currentDate());
    }

    std::int32_t newId = database::ReserveFolderId();
    std::int32_t databaseId = 0;
    if (!hooks_.store->AssignSubDatabase(newId, databaseId, false)) {
      User::WriteLog(QStringLiteral("Unable to assign sub database; image could not be saved."),
                     true, LOG_ERROR);
      ReportNotStored();
      return CopyResult::Failed;
    }
    // The undo control takes the copy only now: opening a sub database
    // drops what it holds.
    User::WriteLog(QStringLiteral("Image (selection) will be saved as ") + fields.name);
    undoUsed = true;
    const int assigned = lUndo->setImgHandle(lMain->ImgHandle());
    if (assigned != 0) throw CopyFailure{QStringLiteral("The image could not be copied"), assigned};
    if (!whole) {
      const int trimmed = lUndo->ImgTrim(left, top, width, height);
      if (trimmed != 0)
        throw CopyFailure{QStringLiteral("The selection could not be cut out"), trimmed};
    }
    // Cut and encoded before the sub database is written (StorePicture
    // takes its lock only when the bytes are ready).
    User::WriteLog(QStringLiteral("Save selected image"));
    const bool saved = hooks_.store->StorePicture(
        newId, [&] { return hooks_.store->DBPicSave2(newId, false, lUndo); });
    freeUndo();
    if (!saved) {
      User::WriteLog(QStringLiteral("No picture saved"), true, LOG_ERROR);
      ReportNotStored();
      return CopyResult::Failed;
    }
    // The current folder is looked at inside this write: another program
    // may have deleted it since it was opened. A copy whose row is not
    // written takes its picture out again.
    database::WritePictureRows(folder, {CopyRow(newId, fields, folder, databaseId)},
                               {{newId, g_sOpenSubDatabase}});
    lastId_ = newId;

    if (hooks_.activeIsDocumentList && hooks_.activeIsDocumentList() &&
        hooks_.addDocumentListItem) {
      const QString date = fields.date.toString();
      const CopiedListItem listed{folders::ItemKey(folders::kPicturePrefix, newId), fields.name,
                                  CustomDate::FormatDisplayDate(date), folders::DateKey(date),
                                  newId};
      StepOver([&] { hooks_.addDocumentListItem(listed); });
    }
    QString text, title;
    if (!whole) {
      text = Lanuage::GetText(803, QStringLiteral("The copied selection has been saved in this folder as '%s'."));
      title = Lanuage::GetText(804, QStringLiteral("Copy selection"));
    } else if (multi) {
      text = Lanuage::GetText(1164, QStringLiteral("A copy of this page has been saved as '%s'."));
      title = Lanuage::GetText(1089, QStringLiteral("Copy"));
    } else {
      text = Lanuage::GetText(1070, QStringLiteral("A copy of this document has been saved as '%s'."));
      title = Lanuage::GetText(1089, QStringLiteral("Copy"));
    }
    ui::MsgBox(Lanuage::FormatText(text, {fields.name}), QMessageBox::Information, QMessageBox::Ok,
               title);
    return CopyResult::Copied;
  } catch (const CopyFailure& e) {
    freeUndo();
    StepOver([&] { ReportError(e.description, e.number); });
  } catch (const dao::DaoError& e) {
    freeUndo();
    StepOver([&] { ReportError(e.description(), e.number(), e.held()); });
  } catch (const std::exception& e) {
    freeUndo();
    StepOver([&] { ReportError(QString::fromLocal8Bit(e.what()), 0); });
  }
  return CopyResult::Failed;
}

}  // namespace editing
