/*
 * Carries a recognition command from the selection through the options dialog to the run, then
 * returns the window to its idle state. The command methods differ only in the region flag and the
 * page they give to OcrDocuments, which calls run and afterwards finish, even when run threw. run
 * reports through its reference parameters how far it got, and finish decides by them what to
 * restore or show. DisplayContent takes the stored text to an editor instead, and may end by
 * starting the same command.
 */
#include "capture/ocr_documents.h"

#include <QApplication>
#include <QFile>
#include <QTreeWidget>

#include "folders/list_view.h"

#include "capture/frm_ocr.h"
#include "capture/ocr_collection.h"
#include "capture/ocr_engine_start.h"
#include "capture/ocr_template_state.h"
#include "capture/text_editor.h"
#include "folders/item_keys.h"
#include "folders/view_keys.h"
#include "foundations/lanuage.h"
#include "foundations/log_writer.h"
#include "foundations/private_temp.h"
#include "foundations/program_state/database_globals.h"
#include "foundations/program_state/occupied.h"
#include "foundations/program_state/reader_edition.h"
#include "foundations/registry.h"
#include "platform/dao/dao_error.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/imaging/image_holder.h"
#include "platform/imaging/imaging_errors.h"
#include "platform/ocr/ocr_wrapper.h"
#include "platform/ui/message_box.h"

namespace capture {

namespace {

int ocrSetting(const char* name, int fallback) {
  return Registry::GetDWORDDefault(
      HKEY_CURRENT_USER, QString::fromLatin1(Registry::kSettingsKey) + QStringLiteral("\\Ocr"),
      QString::fromLatin1(name), fallback);
}

// The number comes from whichever of the three library exceptions e is, as in "Object invalid or
// no longer set. (3420)". Any other exception, such as the runtime_error of DisplayContent, is
// logged with (0).
QString describe(const std::exception& e) {
  int number = 0;
  if (const auto* d = dynamic_cast<const dao::DaoError*>(&e)) number = d->number();
  if (const auto* i = dynamic_cast<const imaging::ImagingError*>(&e)) number = i->number();
  if (const auto* b = dynamic_cast<const trovocr3::BindError*>(&e)) number = b->number();
  return QString::fromUtf8(e.what()) + QStringLiteral(" (") + QString::number(number) +
         QLatin1Char(')');
}

folders::ListRow* selectedItem(folders::ListView* list) {
  if (list == nullptr) return nullptr;
  const QList<folders::ListRow*> items = list->selectedItems();
  if (items.isEmpty()) return nullptr;
  // The first selected item in list order.
  folders::ListRow* first = items.first();
  // The order of selectedItems is not relied on: with rows 4 and 2 selected, row 2 is returned
  // whichever comes first.
  for (folders::ListRow* item : items) {
    if (list->indexOfTopLevelItem(item) < list->indexOfTopLevelItem(first)) first = item;
  }
  return first;
}

// Walks the rows instead of the selection, so the ids are later queued as the list shows them.
// Keys and tags are copied, so the result does not depend on the rows staying alive.
QList<OcrListItem> selectedInListOrder(folders::ListView* list) {
  QList<OcrListItem> items;
  if (list == nullptr) return items;
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    folders::ListRow* item = list->topLevelItem(i);
    if (item->isSelected()) items.append({folders::KeyOf(item), folders::TagOf(item).toInt()});
  }
  return items;
}

}  // namespace

OcrCommands::OcrCommands(OcrCommandHooks h) : hooks(std::move(h)) {}

// An empty hook means the global database, but a hook that returns null does not fall back to it:
// that, like a closed database, throws 3420, which the callers' handlers log.
dao::Database& OcrCommands::db() const {
  dao::Database* d = hooks.database ? hooks.database() : &g_dbMain;
  if (d == nullptr || !d->isOpen()) throw dao::DaoError::make(3420);
  return *d;
}

bool OcrCommands::multiPage() const { return hooks.multiPageView && hooks.multiPageView(); }

// The number is read after the bitmap hook, so it is the one that holds once the hook has run.
// Outside the multipage view the result is -1, which makes a selected multipage document a
// collection.
int OcrCommands::currentPageAfterBitmap() {
  if (!multiPage()) return -1;
  if (hooks.setAppropriateBitmap) hooks.setAppropriateBitmap();
  return hooks.currentPageNumber ? hooks.currentPageNumber() : -1;
}

void OcrCommands::OcrCommand() { OcrDocuments(false, -1); }

void OcrCommands::OcrSelectionCommand() { OcrDocuments(true, currentPageAfterBitmap()); }

void OcrCommands::piApplyOcr_Click() { OcrDocuments(false, currentPageAfterBitmap()); }

// Unlike OcrSelectionCommand, takes the page without calling setAppropriateBitmap, so the picture
// on which the region was just drawn is left as it is here.
void OcrCommands::AltDragRecognise() {
  const int page = multiPage() && hooks.currentPageNumber ? hooks.currentPageNumber() : -1;
  OcrDocuments(true, page);
}

void OcrCommands::OcrDocuments(bool regionOnly, int page) {
  if constexpr (ReaderEdition) return;
  // The flag is read only after the wait. Nothing has been changed yet, so this return needs no
  // finish.
  waitForOcrEngine();
  if (!g_bOcrAvailable || hooks.ocr.isNull()) return;
  // Declared outside the try because finish needs what run had stored in them by the time it
  // threw.
  bool confirmed = false;
  bool collection = false;
  QString liKey;
  try {
    run(regionOnly, page, confirmed, collection, liKey);
  } catch (const std::exception& e) {
    // Whatever failed, the command ends as a cancelled one: never left busy.
    User::WriteLog(QStringLiteral("OCR: ") + describe(e), true, LOG_ERROR);
    confirmed = false;
  }
  finish(confirmed, collection, liKey);
}

// Each early return leaves confirmed false, which finish treats like a cancelled dialog. confirmed
// turns true only after the dialog was accepted; an exception after that point is reset to false
// by OcrDocuments.
void OcrCommands::run(bool regionOnly, int page, bool& confirmed, bool& collection,
                      QString& liKey) {
  folders::ListView* list = hooks.activeList ? hooks.activeList() : nullptr;
  folders::ListRow* li = selectedItem(list);
  std::optional<OcrListItem> item;
  if (li != nullptr) {
    item = OcrListItem{folders::KeyOf(li), folders::TagOf(li).toInt()};
    liKey = item->key;
  }
  if (hooks.setBusyPointer) hooks.setBusyPointer();
  bool fromTree = false;
  // Read now because the dialog takes the focus later; fromTree keeps the answer until the ids are
  // collected.
  QWidget* active = hooks.activeControl ? hooks.activeControl() : QApplication::focusWidget();
  if (active != nullptr && active == list) {
    if (hooks.setFocusFlags) hooks.setFocusFlags(true, false);
  } else if (active != nullptr && active == hooks.tvFolders.data()) {
    if (hooks.setFocusFlags) hooks.setFocusFlags(false, true);
    fromTree = true;
  }
  // Entries another program's changes made stale are recognised as nothing.
  if (!fromTree && list != nullptr && hooks.entriesStand) {
    QStringList keys;
    for (const folders::ListRow* row : list->selectedItems()) keys << folders::KeyOf(row);
    if (!keys.isEmpty() && !hooks.entriesStand(keys)) {
      liKey.clear();
      return;
    }
  }
  if (hooks.setOccupied) hooks.setOccupied(true, false);

  collection =
      isOcrCollection(hooks.multiSelection && hooks.multiSelection(), fromTree, item, page);
  imaging::ImageHolder* lMain = hooks.lMain ? hooks.lMain() : nullptr;
  const bool image = lMain != nullptr && lMain->ImgHandle() != 0;
  bool region = false;
  // A region counts only for a single document with a loaded picture. In the other cases the
  // viewer is hidden unless the multipage view is on, and finish shows it again under that same
  // condition.
  if (image && !collection) {
    region = lMain->ImgRegionExists() && regionOnly;
  } else if (!multiPage() && hooks.showViewer) {
    hooks.showViewer(false);
  }
  // A single document needs both a list item and a loaded picture. A collection needs neither, as
  // its ids are gathered after the dialog.
  if (!collection && (!item || !image)) {
    User::WriteLog(QStringLiteral("OCR: Undefined tag; document will not be processed!"), true,
                   LOG_ERROR);
    return;
  }

  frmOcr& ocr = *hooks.ocr;
  archive::OcrState state;
  state.state = 0;
  // With several rows selected, the template shown in the dialog is that of the first one. Without
  // a row the state passed on stays 0.
  if (item) state = TPGReadTemplate(db(), item->tag);
  ocr.SetState(false, collection, region, std::uint8_t(state.state), true);
  if (item) ocr.TPGSetTemplate(state.templateName);
  ocr.m_sHelpTopic = QStringLiteral("Ocr_manual.htm");
  ocr.exec();
  // exec runs an event loop in which the form can be destroyed, so the QPointer is tested before
  // the reference ocr is used again.
  if (hooks.ocr.isNull() || !ocr.m_bOk) return;
  confirmed = true;

  if (hooks.mainWindow) hooks.mainWindow->raise();
  // Lets the main window repaint where the dialog stood before the run begins. Other pending
  // events are handled too, so row pointers taken earlier, such as li, must not be used from here
  // on.
  QCoreApplication::processEvents();
  if (hooks.setBusyPointer) hooks.setBusyPointer();
  QList<qint32> ids;
  if (collection) {
    trovocr3::OcrSetCaption(3, Lanuage::GetText(1009, QStringLiteral("Preparing OCR session:")));
    trovocr3::OcrSetCaption(2, Lanuage::GetText(1008, QStringLiteral("Recognition process:")));
    trovocr3::OcrSetProgress(0, 0, 4);
    QString treeKey;
    if (fromTree && hooks.tvFolders) {
      const QList<QTreeWidgetItem*> nodes = hooks.tvFolders->selectedItems();
      // A selected node goes before the current one. With neither, treeKey stays empty and
      // collectOcrIds turns to the list's selection.
      QTreeWidgetItem* node = nodes.isEmpty() ? hooks.tvFolders->currentItem() : nodes.first();
      if (node != nullptr) treeKey = folders::KeyOf(node);
    }
    // The list may have been refilled while events ran: read it again.
    ids = collectOcrIds(db(), fromTree, treeKey,
                        selectedInListOrder(hooks.activeList ? hooks.activeList() : nullptr));
  } else {
    // item has a value here: the undefined tag test above lets only a collection pass without one.
    ids = singleOcrIds(db(), *item, page);
  }
  // All ids are queued before the one call of ApplyOcr. Its second argument is false for a
  // collection, whatever AutoOpenDoc holds.
  for (qint32 id : ids) ocr.ProcessAfterScan(id);
  // The run itself is the main program's alone.
  if constexpr (!ReaderEdition) ocr.ApplyOcr(region, ocrSetting("AutoOpenDoc", 1) != 0 && !collection);
}

// Runs after success, cancel and error alike, so no step may assume that run got as far as the
// dialog. The queue is emptied first, which keeps ids of this command out of the next one.
void OcrCommands::finish(bool confirmed, bool collection, const QString& liKey) {
  if (hooks.ocr) hooks.ocr->CancelDocsToProcess();
  try {
    // Caught here because the handler in OcrDocuments does not cover finish: an exception that got
    // out would skip the setOccupied call below and leave the program busy.
    trovocr3::OcrSetProgress(0, 0, 3);
  } catch (const std::exception&) {
    // No library: no window to close.
  }
  if (hooks.restorePointer) hooks.restorePointer();
  if (collection && hooks.loadPicture) hooks.loadPicture(0);
  if (!multiPage() && hooks.showViewer) hooks.showViewer(true);
  bool focus = true;
  // With AutoOpenDoc 1, ExportMode 0 leaves focus true and any other ExportMode makes it false.
  // After a cancel or an error the main window takes the focus in each case.
  if (confirmed && !collection && ocrSetting("AutoOpenDoc", 1) == 1 &&
      ocrSetting("ExportMode", 0) != 0) {
    focus = false;  // the text file the run opened keeps the front
  }
  if (hooks.setOccupied) hooks.setOccupied(false, focus);
  if (hooks.restorePointer) hooks.restorePointer();
  if (hooks.setState) hooks.setState();
  if (confirmed && !liKey.isEmpty() && hooks.itemAction && hooks.activeList) {
    if (folders::ListView* list = hooks.activeList()) {
      // Looked up again by key, since events ran during the command and the row it started from
      // may be gone. If no row has the key now, nothing is shown again.
      if (folders::ListRow* li = folders::KeysOf(list).find(liKey)) hooks.itemAction(li);
    }
  }
}

void OcrCommands::DisplayContent() {
  const bool busy = hooks.busy ? hooks.busy() : g_bOccupied;
  if (busy) return;
  // The reader skips both engine tests. There the text branch below is taken even for null
  // content, so the offer to recognise is never reached.
  if (!ReaderEdition) waitForOcrEngine();
  if (!ReaderEdition && !g_bOcrAvailable) return;
  if (hooks.setBusyPointer) hooks.setBusyPointer();
  // The answer is only noted inside the try and acted on after it, when the recordset is gone and
  // the pointer has been restored.
  bool recognise = false;
  try {
    folders::ListRow* li = selectedItem(hooks.activeList ? hooks.activeList() : nullptr);
    // 0 means nothing to show: no selection, an item that is neither a picture nor a multipage
    // document, or a multipage document outside the multipage view. The method then ends without a
    // message.
    qint32 row = 0;
    if (li != nullptr) {
      const QString key = folders::KeyOf(li);
      if (folders::IsMultipageKey(key)) {
        if (multiPage() && hooks.currentPageId) row = hooks.currentPageId();
      } else if (folders::IsPictureKey(key)) {
        row = folders::TagOf(li).toInt();
      }
    }
    if (row != 0) {
      dao::Recordset rs = db().openRecordset(
          QStringLiteral("SELECT CONTENT, TEMPLATE2 FROM FOLDERS WHERE ID = ?1"), {row});
      if (!rs.eof()) {
        const QVariant content = rs.value(QStringLiteral("CONTENT"));
        const QString template2 = rs.value(QStringLiteral("TEMPLATE2")).toString();
        // Both values are copied out first, so the recordset is closed before a box or an editor
        // comes up.
        rs.close();
        // Null and empty differ here: an empty text is shown as a file holding just a line break,
        // while null leads on to TEMPLATE2.
        if (!content.isNull() || ReaderEdition) {
          // The process's own folder: the text goes when the program ends.
          const QString path = PrivateTemp::NewFile(QStringLiteral("ocr"));
          QFile file(path);
          if (path.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            throw std::runtime_error(file.errorString().toStdString());
          }
          file.write(content.toString().toUtf8() + "\r\n");
          file.close();
          if (hooks.openInEditor) {
            hooks.openInEditor(path);
          } else {
            OpenInTextEditor(path);
          }
        } else if (template2.startsWith(QLatin1Char('1'))) {
          // A TEMPLATE2 such as "1,<None>" is what a page carries after recognition, so this box
          // only informs and recognise stays false.
          ui::MsgBox(Lanuage::GetText(930, QStringLiteral("A search index for this page is "
                                                          "unavailable or text recognition has "
                                                          "not yet been applied.")),
                     QMessageBox::NoIcon, QMessageBox::Ok, QString(), QMessageBox::NoButton,
                     hooks.mainWindow);
        } else {
          recognise =
              ui::MsgBox(Lanuage::GetText(931, QStringLiteral("A search index for this page has "
                                                              "not yet been created. Do you wish "
                                                              "to create it now?")),
                         QMessageBox::Question, QMessageBox::Yes | QMessageBox::No,
                         Lanuage::GetText(1049, QStringLiteral("Text recognition...")),
                         QMessageBox::NoButton, hooks.mainWindow) == QMessageBox::Yes;
        }
      }
    }
  } catch (const std::exception& e) {
    User::WriteLog(QStringLiteral("DisplayContent: ") + describe(e), true, LOG_ERROR);
  }
  if (hooks.restorePointer) hooks.restorePointer();
  if (recognise) {
    // With the focus moved there, run finds neither the list nor the tree active, so fromTree
    // stays false and the list's selection is recognised even if the tree had the focus before.
    if (hooks.focusViewPort) hooks.focusViewPort();
    piApplyOcr_Click();
  }
}

}  // namespace capture
