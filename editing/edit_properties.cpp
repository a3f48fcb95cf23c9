#include "editing/edit_properties.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <exception>
#include <memory>

#include "capture/ocr_template_state.h"
#include "database/database_info.h"
#include "database/store_transaction.h"
#include "editing/dlg_edit.h"
#include "editing/properties_data.h"
#include "folders/dlg_new_folder.h"
#include "folders/item_keys.h"
#include "foundations/custom_date.h"
#include "foundations/held_box_route.h"
#include "foundations/lanuage.h"
#include "foundations/log_writer.h"
#include "foundations/message_boxes.h"
#include "foundations/program_state/database_globals.h"
#include "foundations/program_state/modal_hold.h"
#include "foundations/program_state/reader_edition.h"
#include "foundations/user_utilities.h"
#include "foundations/window_task.h"
#include "platform/dao/dao_error.h"
#include "platform/dao/database.h"
#include "platform/dao/lock_wait.h"
#include "platform/ui/message_box.h"

namespace editing {

namespace {

QString Text(int number, const char* english) {
  return Lanuage::GetText(number, QString::fromUtf8(english));
}

// Box 676: an empty name is never stored; the other fields are.
void RefuseEmptyName() {
  ui::MsgBox(
      Text(676, "The name field may not be empty, the change in the name was not accepted."),
      QMessageBox::Warning, QMessageBox::Ok, PropertiesCommands::ProgramTitle(),
      QMessageBox::NoButton, QApplication::activeWindow());
}

// The document dialog's boxes as they stand.
DocumentBoxes BoxesOf(const dlgEdit& dlg) {
  DocumentBoxes b;
  b.name = dlg.Name();
  for (int i = 0; i < 5; ++i) b.words[i] = dlg.txtWord(i)->currentText();
  b.postal = dlg.txtPostal()->text();
  b.notes = dlg.txtNotes()->toPlainText();
  b.date = dlg.Date();
  return b;
}

// OK found the archive held by another program past the wait: nothing was
// written, and the dialog stays open with what the user typed.
void TellNotSaved(const dao::DaoError& e, QWidget* dialog) {
  User::WriteLog(QStringLiteral("Error code %1").arg(e.number()), true, LOG_ERROR);
  User::ShowDatabaseInUse(QStringLiteral("Your changes have not been saved."), dialog);
}

// What the store at OK came to, reported once the dialog is gone.
struct AtOk {
  enum class Outcome { Nothing, Written, ArchiveChanged, Gone, Failed };
  Outcome outcome = Outcome::Nothing;
  int failure = 0;  // Failed: the database's error number, 0 for any other failure
};

// A properties dialog's SaveOnOk: `write` stores while the dialog is up, on
// the archive it was opened on, and answers whether it wrote. When another
// program holds the archive past the wait the dialog stays open with what
// the user typed; any other failure closes it, to be reported then.
std::function<bool()> StoreAtOk(AtOk& result, const shell::ModalHold& hold, dao::Database* db,
                                QPointer<QWidget> dialog, std::function<bool()> write) {
  return [&result, &hold, db, dialog, write = std::move(write)]() -> bool {
    if (dialog.isNull()) return true;
    if (!hold.SameArchive() || !db->isOpen()) {
      result.outcome = AtOk::Outcome::ArchiveChanged;
      return true;
    }
    // Each press of OK waits and tells on its own: the dialog stays up for
    // the user to try again.
    const User::WindowTask attempt(false, User::WindowTask::Kind::Attempt);
    try {
      // The store is going to write: another program's hold is waited for
      // as long as a write waits, the store's first reads included.
      const dao::LockWaitForWrite asWrite(*db);
      result.outcome = write() ? AtOk::Outcome::Written : AtOk::Outcome::Nothing;
      return true;
    } catch (const dao::DaoError& e) {
      // Another program deleted the row while the dialog was up.
      if (e.number() == dao::err::NoCurrentRecord) {
        result.outcome = AtOk::Outcome::Gone;
        return true;
      }
      if (e.held()) {
        TellNotSaved(e, dialog);
        return false;
      }
      result.failure = e.number();
    } catch (const std::exception&) {
      result.failure = 0;
    }
    result.outcome = AtOk::Outcome::Failed;
    return true;
  };
}

}  // namespace

// The archive the dialog was opened on is no longer the one open: nothing is
// written, and the user is told the change was not stored.
void ReportArchiveChanged() {
  User::WriteLog(QStringLiteral("The database changed while the properties were open; nothing was stored"),
                 true, LOG_ERROR);
  User::ShowError(Text(678, "An error occurred while changing the data."));
}

void ReportEditFailure(int code) {
  User::WriteLog(QStringLiteral("Error code %1").arg(code), true, LOG_ERROR);
  User::ShowError(Text(678, "An error occurred while changing the data."));
}

namespace {

// Reports what the store at OK came to, once the dialog is gone; true when
// it wrote. A row gone is told by `gone`.
bool ReportAtOk(const AtOk& result, const std::function<void()>& gone) {
  switch (result.outcome) {
    case AtOk::Outcome::ArchiveChanged:
      ReportArchiveChanged();
      return false;
    case AtOk::Outcome::Gone:
      gone();
      return false;
    case AtOk::Outcome::Failed:
      ReportEditFailure(result.failure);
      return false;
    case AtOk::Outcome::Nothing:
      return false;
    case AtOk::Outcome::Written:
      break;
  }
  return true;
}

}  // namespace

QString PropertiesCommands::ProgramTitle() { return ui::ApplicationTitle(); }

PropertiesCommands::PropertiesCommands(PropertiesHooks hooks) : hooks_(std::move(hooks)) {}

bool PropertiesCommands::ReadOnly() const {
  return ReaderEdition || (hooks_.readOnlyDatabase ? hooks_.readOnlyDatabase() : g_bReadOnlyDatabase);
}

dao::Database* PropertiesCommands::Db() const {
  dao::Database* db = hooks_.mainDatabase ? hooks_.mainDatabase() : nullptr;
  return db != nullptr && db->isOpen() ? db : nullptr;
}

void PropertiesCommands::Run(const std::function<void()>& step) {
  try {
    step();
  } catch (const dao::DaoError& e) {
    ReportEditFailure(e.number());
  } catch (const std::exception&) {
    ReportEditFailure(0);
  }
}

void PropertiesCommands::TellGone(std::int32_t id, const QString& entryKey, bool treeNode) {
  User::WriteLog(QStringLiteral("The element [%1] no longer exists; nothing was stored").arg(id),
                 true, LOG_ERROR);
  // The list entry or tree node that shows it says so and leaves.
  if (treeNode) {
    if (hooks_.folderNodeStands && !hooks_.folderNodeStands(id)) return;
  } else {
    QString key = entryKey;
    if (key.isEmpty() && hooks_.findListKey) key = hooks_.findListKey(id);
    if (!key.isEmpty() && hooks_.entriesStand && !hooks_.entriesStand({key})) return;
  }
  if (hooks_.elementGone)
    hooks_.elementGone();
  else
    ReportEditFailure(dao::err::NoCurrentRecord);
}

void PropertiesCommands::EditProperties() {
  if (hooks_.occupied && hooks_.occupied()) return;
  // The flags follow the control that has the focus now, when it is a pane.
  const PropertiesFocus focus =
      hooks_.activeControl ? hooks_.activeControl() : PropertiesFocus::Other;
  if (focus == PropertiesFocus::Tree || focus == PropertiesFocus::List) {
    if (hooks_.treeHasFocus) *hooks_.treeHasFocus = focus == PropertiesFocus::Tree;
    if (hooks_.listHasFocus) *hooks_.listHasFocus = focus == PropertiesFocus::List;
  }
  if (hooks_.treeHasFocus && *hooks_.treeHasFocus) {
    const QString key = hooks_.treeSelectedKey ? hooks_.treeSelectedKey() : QString();
    if (key.isEmpty()) return;
    const std::int32_t id = folders::lvSubstractIDFromKey(key);
    if (id == 0)
      ShowDatabaseInfo();
    else
      EditFolderInfo(id, FolderPlace::Tree);
    return;
  }
  EditList();
}

void PropertiesCommands::ShowDatabaseInfo() {
  try {
    qint64 size = 0;
    qint64 docs = 0;
    qint64 folders = 0;
    const bool known = hooks_.databaseInfo ? hooks_.databaseInfo(size, docs, folders)
                                           : database::DatabaseInfo(size, docs, folders);
    if (!known) return;
    const QString path = hooks_.mainDatabasePath ? hooks_.mainDatabasePath() : QString();
    const QString text = Lanuage::FormatText(
        Text(924,
             "Database information:%n%nFilename: %s%nSize: %s MB%n%nContents: %s Document(s) and "
             "%s Folder(s)"),
        {path, DatabaseSizeText(size), QString::number(docs), QString::number(folders)});
    if (hooks_.showInformation) {
      hooks_.showInformation(text);
      return;
    }
    ui::MsgBox(text, QMessageBox::NoIcon, QMessageBox::Ok, ProgramTitle(), QMessageBox::NoButton,
               hooks_.mainWindow);
  } catch (const std::exception&) {
    // The information box is a courtesy: a failure shows nothing.
  }
}

void PropertiesCommands::EditList() {
  if (hooks_.focusActiveList) hooks_.focusActiveList();
  if (hooks_.multiSelection && hooks_.multiSelection()) return;
  Run([&] {
    const QString key = hooks_.selectedListKey ? hooks_.selectedListKey() : QString();
    if (key.isEmpty()) return;
    if (hooks_.entriesStand && !hooks_.entriesStand({key})) return;
    User::WriteLog(QStringLiteral("Edit current field"), true, LOG_INFO);
    const std::int32_t id = hooks_.listTag ? hooks_.listTag(key) : folders::lvSubstractIDFromKey(key);
    if (folders::IsPictureKey(key)) {
      if (hooks_.clearUndo) hooks_.clearUndo();
      if (hooks_.setRepaint) hooks_.setRepaint(false);
      // The repaint comes back on every road out, a failure's included.
      struct RepaintOn {
        const PropertiesHooks& h;
        ~RepaintOn() {
          if (h.setRepaint) h.setRepaint(true);
        }
      } repaintOn{hooks_};
      if (hooks_.locateSubDatabase && !hooks_.locateSubDatabase(id)) {
        User::ShowWarning(
            Text(674, "The document could not be edited because the sub database was not found."),
            Text(675, "Database not found..."));
        return;
      }
      EditDocInfo(id, key, true);
    } else if (folders::IsStoredFileKey(key) || folders::IsMultipageKey(key)) {
      EditDocInfo(id, key, true);
    } else if (folders::IsFolderKey(key)) {
      EditFolderInfo(id, FolderPlace::SearchResults);
    }
  });
}

bool PropertiesCommands::EditDocInfo(std::int32_t id, const QString& itemKey,
                                     bool protectedScroll) {
  dao::Database* db = Db();
  if (db == nullptr) return false;
  bool written = false;
  const bool admin = hooks_.adminMode ? hooks_.adminMode() : true;
  auto dlg = std::make_unique<dlgEdit>(hooks_.mainWindow, admin);
  // frmMain.SetUserMode reaches the dialog only while it exists.
  openEdit_ = dlg.get();
  // The modal loop may see the main window, the dialog's owner and this
  // command's owner, go: then nothing here may be touched any more.
  const QPointer<QWidget> owner(hooks_.mainWindow);
  const bool hadOwner = hooks_.mainWindow != nullptr;
  bool ownerGone = false;
  // No queued command may open another archive while the dialog is up.
  shell::ModalHold hold;
  Run([&] {
    dlg->InitForm();
    dlg->SetWords(db);
    DocumentFields stored;
    try {
      stored = ReadDocumentFields(*db, id);
    } catch (const dao::DaoError& e) {
      if (e.number() != dao::err::NoCurrentRecord) throw;
      TellGone(id, itemKey, false);
      return;
    }
    User::SelectComboText(stored.name, dlg->ActiveCombo());
    const ShownDate date = DateToShow(stored.date, QDate::currentDate());
    if (!date.problem.isEmpty()) User::WriteLog(date.problem, true, LOG_ERROR);
    dlg->SetDate(date.date);
    dlg->txtPostal()->setText(stored.postal);
    for (int i = 0; i < 5; ++i) dlg->txtWord(i)->setEditText(stored.words[i]);
    dlg->txtNotes()->setPlainText(NotesToShow(stored.notes));
    const bool editable = !ReadOnly();
    dlg->SetEditable(editable);
    dlg->ProtectedScroll = protectedScroll;

    // What the boxes hold now is what the user is shown: only a box that
    // differs from it at OK is written.
    const DocumentBoxes shown = BoxesOf(*dlg);

    const archive::OcrState ocr = capture::TPGReadTemplate(*db, id);
    dlg->SelectTemplate(ocr.templateName);
    if (ocr.state == 1 || ocr.state == 0 || ocr.state == 2) {
      const QString state = ocr.state == 1 ? Text(890, "Applied") : Text(891, "Not applied");
      dlg->Frame(1)->setTitle(
          Lanuage::FormatText(Text(888, "Text recognition: (%s)"), {state}));
    }
    dlg->Frame(1)->setEnabled(ocr.state != 2);
    const bool templates = ocr.state != 2 && editable;
    dlg->cmbTemplates()->setEnabled(templates);
    dlg->lblTemplate()->setEnabled(templates);

    // OK writes while the dialog is up: when another program keeps the
    // archive past the wait, the dialog stays open with what the user typed.
    AtOk atOk;
    StoredDocument row;
    dlgEdit* shownDlg = dlg.get();
    if (editable) dlg->SaveOnOk = StoreAtOk(atOk, hold, db, shownDlg, [&] {
      // Another program may have deleted the document, or made it
      // something else, while the dialog was up: then nothing is written.
      // Opened without its entry (after a merge), the entry is found by id.
      const QString entry =
          !itemKey.isEmpty() ? itemKey : hooks_.findListKey ? hooks_.findListKey(id) : QString();
      if (!entry.isEmpty() && hooks_.entriesStand && !hooks_.entriesStand({entry})) {
        // The look was refused by another program's hold, not answered: the
        // dialog stays up and says so.
        if (User::HeldMet()) throw dao::DaoError::make(dao::err::Locked);
        return false;
      }
      const DocumentBoxes boxes = BoxesOf(*shownDlg);
      // The recognition mark is written only for a template the user
      // chose, and keeps the state stored now. A stored template whose
      // file is gone is not in the list: unless the user chose an entry,
      // it stays too.
      const std::optional<QString> chosenTemplate =
          shownDlg->TemplatePicked() ? std::optional(shownDlg->cmbTemplates()->currentText())
                                     : std::nullopt;
      if (boxes.name.isEmpty()) RefuseEmptyName();
      // Another program may have changed the row while the dialog was up:
      // what the user left alone keeps what is stored now. The fields and
      // the recognition mark are one write.
      database::StoreTransaction write(*db);
      row = WriteDocumentChanges(*db, id, ChangedFields(shown, boxes), boxes.date);
      if (chosenTemplate) {
        QString templateName = *chosenTemplate;
        int state = capture::kKeepOcrState;
        capture::TPGWriteTemplate(*db, id, templateName, state, false);
      }
      write.commit();
      return true;
    });

    QPointer<dlgEdit> alive(dlg.get());
    if (hooks_.showEditDialog)
      hooks_.showEditDialog(*dlg);
    else
      dlg->exec();
    if (alive.isNull()) {
      dlg.release();  // deleted with its owner
      ownerGone = hadOwner && owner.isNull();
      return;
    }
    dlg->SaveOnOk = nullptr;
    if (!dlg->Ok || !ReportAtOk(atOk, [&] { TellGone(id, itemKey, false); }))
      return;
    written = true;

    const QString dateText = CustomDate::FormatDisplayDate(row.date);
    const QString sortKey = folders::DateKey(row.date);
    if (!itemKey.isEmpty()) {
      const bool documents = hooks_.activeIsDocumentList && hooks_.activeIsDocumentList();
      if (hooks_.setListEntry)
        hooks_.setListEntry(itemKey, row.name, dateText, documents ? sortKey : QString());
    } else if (hooks_.findListKey) {
      const QString key = hooks_.findListKey(id);
      if (!key.isEmpty() && hooks_.setListEntry)
        hooks_.setListEntry(key, row.name, dateText, sortKey);
    }
    User::WriteLog(QStringLiteral("Entry was updated!"), true, LOG_INFO);
  });
  if (!ownerGone) openEdit_ = nullptr;
  return written;
}

bool PropertiesCommands::EditFolderInfo(std::int32_t id, FolderPlace place) {
  dao::Database* db = Db();
  if (db == nullptr) return false;
  bool written = false;
  shell::ModalHold hold;
  Run([&] {
    FolderFields stored;
    try {
      stored = ReadFolderFields(*db, id);
    } catch (const dao::DaoError& e) {
      if (e.number() != dao::err::NoCurrentRecord) throw;
      TellGone(id, folders::ItemKey(folders::kFolderPrefix, id), place == FolderPlace::Tree);
      return;
    }
    const bool admin = hooks_.adminMode ? hooks_.adminMode() : true;
    auto dlg = std::make_unique<dlgNewFolder>(hooks_.mainWindow, admin);
    dlg->InitForm();
    dlg->setWindowTitle(Text(1165, "Properties of this folder"));
    dlg->SetWords(db);
    User::SelectComboText(stored.name, dlg->ActiveCombo());
    dlg->txtNotes()->setPlainText(NotesToShow(stored.notes));
    const bool editable = !ReadOnly();
    if (editable) {
      dlg->PrepareForEditing();
    } else {
      dlg->CancelButton()->hide();
      const QRect frame = dlg->Frame()->geometry();
      dlg->OkButton()->move(frame.left() + frame.width() - dlg->OkButton()->width(),
                            dlg->OkButton()->y());
      dlg->ActiveCombo()->setEnabled(false);
      dlg->txtNotes()->setReadOnly(true);
    }
    dlg->m_sHelpTopic = QStringLiteral("properties.htm");
    QWidget::setTabOrder(dlg->txtNotes(), dlg->ActiveCombo());
    const QString shownName = dlg->Name();
    const QString shownNotes = dlg->Notes();

    // OK writes while the dialog is up, as for a document.
    AtOk atOk;
    QString name;
    dlgNewFolder* shownDlg = dlg.get();
    if (editable) dlg->SaveOnOk = StoreAtOk(atOk, hold, db, shownDlg, [&] {
      User::WriteLog(QStringLiteral("Edit Folder Properties"), true, LOG_INFO);
      // Only what the user changed is written, as for a document.
      const QString typed = shownDlg->Name();
      const QString notes = shownDlg->Notes();
      if (typed.isEmpty()) RefuseEmptyName();
      const std::optional<QString> newName =
          typed != shownName ? std::optional<QString>(typed) : std::nullopt;
      const std::optional<QString> newNotes =
          notes != shownNotes ? std::optional<QString>(NotesToStore(notes, QString()))
                              : std::nullopt;
      name = WriteFolderChanges(*db, id, newName, newNotes);
      return true;
    });

    QPointer<dlgNewFolder> alive(dlg.get());
    if (hooks_.showFolderDialog)
      hooks_.showFolderDialog(*dlg);
    else
      dlg->exec();
    if (alive.isNull()) {
      dlg.release();  // deleted with its owner
      return;
    }
    dlg->SaveOnOk = nullptr;
    if (!dlg->m_bOk ||
        !ReportAtOk(atOk, [&] {
          TellGone(id, folders::ItemKey(folders::kFolderPrefix, id), place == FolderPlace::Tree);
        }))
      return;
    written = true;
    if (place == FolderPlace::Tree) {
      if (hooks_.renameTreeNode) hooks_.renameTreeNode(id, name);
      if (hooks_.renameSearchHit) hooks_.renameSearchHit(id, name);
    } else {
      // The stored name is what counts; the mirrors follow as they can.
      try {
        if (hooks_.renameSearchHit) hooks_.renameSearchHit(id, name);
        if (hooks_.renameTreeNode) hooks_.renameTreeNode(id, name);
      } catch (const std::exception&) {
      }
    }
    User::WriteLog(QStringLiteral("Entry was updated"), true, LOG_INFO);
  });
  return written;
}

}  // namespace editing
