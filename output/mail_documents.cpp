// frmMain.MailDocuments and frmMain.ComposeMailAttachment.
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QRect>
#include <QScopedValueRollback>
#include "folders/list_view.h"
#include <algorithm>
#include <cmath>
#include <exception>
#include <vector>

#include "database/document_pages.h"
#include "folders/item_keys.h"
#include "foundations/file_operations.h"
#include "foundations/held_box_route.h"
#include "foundations/lanuage.h"
#include "foundations/log_writer.h"
#include "foundations/private_temp.h"
#include "foundations/registry.h"
#include "output/held_document.h"
#include "output/mail_folder.h"
#include "output/mail_library.h"
#include "output/mail_list.h"
#include "output/mail_naming.h"
#include "output/mail_program.h"
#include "output/main_output.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/imaging/imaging_control.h"
#include "platform/ui/message_box.h"
#include "viewer/main_viewer.h"
#include "viewer/picture_reads.h"

namespace output {
namespace {

QString errorTitle() { return Lanuage::GetText(805, QStringLiteral("Error...")); }

QString notMailed() { return QStringLiteral("This document cannot be mailed now."); }

// The PageTable row of page nPage of the shown document: the row with that
// page number, else the row at that ordinal; 0 when there is none.
qint32 pageRowId(const viewer::MainViewer& viewer, int nPage) {
  const auto& table = viewer.PageTable;
  for (std::size_t i = 1; i < table.size(); ++i) {
    if (table[i].nPage == nPage) return table[i].nId;
  }
  return nPage >= 1 && std::size_t(nPage) < table.size() ? table[std::size_t(nPage)].nId : 0;
}

void removeFile(const QString& path) {
  if (!path.isEmpty()) QFile::remove(path);
}

}  // namespace

std::int32_t ReadCompressMail() {
  return Registry::GetDWORDDefault(HKEY_CURRENT_USER, QString::fromLatin1(Registry::kSettingsKey),
                                   QStringLiteral("CompressMail"), 1);
}

void MainOutput::MailDocuments(bool bSelection, bool bCurrentPage) {
  QPointer<QWidget> window = hooks.mainWindow ? hooks.mainWindow() : nullptr;
  try {
    // Entries another program's changes made stale are mailed as nothing.
    if (folders::ListView* shown = hooks.activeList ? hooks.activeList() : nullptr;
        shown && hooks.entriesStand) {
      QStringList keys;
      for (const MailItem& item : SelectedMailItems(shown)) keys << item.key;
      if (const std::optional<MailItem> current = CurrentMailItem(shown);
          current && !keys.contains(current->key))
        keys << current->key;
      if (!keys.isEmpty() && !hooks.entriesStand(keys)) {
        tellHeldStop(notMailed(), window.data());
        return;
      }
    }

    const bool bCompress = ReadCompressMail() == 1;
    QPointer<folders::ListView> list = hooks.activeList ? hooks.activeList() : nullptr;
    if (list && list->isEnabled() && list->isVisible()) list->setFocus();

    const QString folder = MakeMailFolder(FileOperations::GetTempDir());
    if (folder.isEmpty())
      User::WriteLog(QStringLiteral("Unable to create a folder for the mail's files."), true,
                     LOG_ERROR);

    // Element 0 of the attachment list is not used: the list holds from 1 on.
    std::vector<QString> attachments;
    const std::vector<MailItem> selected = SelectedMailItems(list);
    // A sub database another program holds is waited for once in the mail.
    viewer::PictureReads reads(viewer_);
    const QScopedValueRollback<viewer::PictureReads*> readsInProgress(reads_, &reads);
    std::int32_t heldId = 0;
    if (selected.size() > 1) {
      viewer_.ShowViewer(false);
      for (const MailItem& item : selected) {
        attachments.push_back(ComposeMailAttachment(&item, bSelection, bCompress, -1, folder));
        if (reads.held()) {
          heldId = item.id;
          break;
        }
      }
      viewer_.LoadPicture(0);
      viewer_.ShowViewer(true);
    } else if (list) {
      int page = -1;
      if (viewer_.m_bMultiPageView && bCurrentPage && viewer_.CurrentPageIndex >= 1 &&
          std::size_t(viewer_.CurrentPageIndex) < viewer_.PageTable.size())
        page = std::max(1, viewer_.PageTable[std::size_t(viewer_.CurrentPageIndex)].nPage);
      const std::optional<MailItem> item = CurrentMailItem(list);
      attachments.push_back(
          ComposeMailAttachment(item ? &*item : nullptr, bSelection, bCompress, page, folder));
      if (reads.held() && item) heldId = item->id;
    }

    if (heldId != 0) {
      // A mail without one of the documents asked for is not sent: its
      // files go, and the user hears why.
      PrivateTemp::RemoveTree(folder);
      tellHeldDocument(notMailed(), heldId, window.data());
      return;
    }

    // xdg-email answers after the library has returned: without a mail
    // program the user would otherwise never hear that nothing was sent.
    // Asked once the documents are known to be readable: a mail that
    // cannot be made says so, whatever program would have sent it.
    if (const QString missing = MissingMailProgram(); !missing.isEmpty()) {
      PrivateTemp::RemoveTree(folder);
      User::WriteLog(missing, true, LOG_ERROR);
      ui::MsgBox(missing, QMessageBox::Warning, QMessageBox::Ok, errorTitle(), QMessageBox::Ok,
                 window.data());
      return;
    }

    if (attachments.empty()) {
      PrivateTemp::RemoveTree(folder);
      User::WriteLog(QStringLiteral("Unable to send mail [") + QString::number(0) +
                         QStringLiteral("]"),
                     true, LOG_ERROR);
      ui::MsgBox(Lanuage::GetText(895, QStringLiteral("Unable to send mail. Unable to compose export!")),
                 QMessageBox::Warning, QMessageBox::Ok, errorTitle(), QMessageBox::Ok,
                 window.data());
      return;
    }

    int attached = 0;
    try {
      MailLibrary& library = hooks.mailLibrary ? *hooks.mailLibrary : Trov5wuiMail();
      const QString mark = Lanuage::GetText(894, QStringLiteral(" (Selection)"));
      QString body;
      library.MailClearAttach();
      for (const QString& path : attachments) {
        if (!FileOperations::FileExists(path)) continue;
        library.MailAttach(path);
        ++attached;
        body += MailBodyLine(path, bSelection, mark);
      }
      library.MailSend(QString(), QString(), body, true);
    } catch (const MailError& e) {
      // Nothing was handed over: the files go now.
      PrivateTemp::RemoveTree(folder);
      ui::MsgBox(Lanuage::FormatText(Lanuage::GetText(896, QStringLiteral("Error sending mail (%s):%n%n%s")),
                                     {e.number, e.description}),
                 QMessageBox::Warning, QMessageBox::Ok, errorTitle(), QMessageBox::Ok,
                 window.data());
      if (hooks.setOccupied) hooks.setOccupied(false, true);
      return;
    }
    // A mail without files leaves an empty folder behind; the library
    // deletes the files of the others.
    if (attached == 0) PrivateTemp::RemoveTree(folder);
  } catch (const std::exception& e) {
    User::WriteLog(QStringLiteral("Mail: ") + QString::fromLocal8Bit(e.what()), true, LOG_ERROR);
  } catch (...) {
    User::WriteLog(QStringLiteral("Mail: unexpected failure"), true, LOG_ERROR);
  }
}

QString MainOutput::ComposeMailAttachment(const MailItem* item, bool bSelection, bool bCompress,
                                          int nPage, const QString& folder) {
  if (item == nullptr) return {};
  QString result;
  try {
    if (!folder.isEmpty()) {
      const QString base = folder + QLatin1Char('/') + MailFileName(item->text);
      if (folders::IsStoredFileKey(item->key)) {
        QString path = FileOperations::UniqueFileName(base);
        // Opening a held sub database for the bytes would wait again.
        if (heldNow(item->id)) path.clear();
        if (!path.isEmpty() && hooks.openDocument) {
          hooks.openDocument(item->id, path);
          result = path;
        }
      } else if (folders::IsPictureKey(item->key)) {
        viewer_.ClearUndo();
        // The picture on show is not read again: its sub database is
        // looked at, as an export looks, so that a held one mails nothing.
        if (!heldNow(item->id) && viewer_.LoadPicture(item->id) &&
            viewer_.lMain->ImgHandle() != 0)
          result = composeImage(base, bSelection, bCompress, 0);
      } else if (folders::IsMultipageKey(item->key)) {
        if (nPage < 1) {
          result = composeMultipage(*item, bCompress, base);
        } else {
          const qint32 id = pageRowId(viewer_, nPage);
          if (id != 0 && viewer_.LoadPicture(id) && viewer_.lMain->ImgHandle() != 0)
            result = composeImage(base, bSelection, bCompress, nPage);
        }
      }
      // Folders and the up entry write nothing.
    }
  } catch (const std::exception& e) {
    User::WriteLog(QStringLiteral("Mail: ") + QString::fromLocal8Bit(e.what()), true, LOG_ERROR);
  } catch (...) {
    User::WriteLog(QStringLiteral("Mail: unexpected failure"), true, LOG_ERROR);
  }
  try {
    viewer_.ClearUndo();
  } catch (...) {
  }
  return result;
}

QString MainOutput::composeImage(const QString& baseName, bool bSelection, bool bCompress,
                                 int nPage) {
  imaging::ImagingControl* lMain = viewer_.lMain;
  imaging::ImagingControl* lUndo = viewer_.lUndo;
  lUndo->setImgHandle(lMain->ImgHandle());
  if (bSelection) {
    if (!lMain->ImgRegionExists()) return {};
    // A region reaching past the image is cut to it.
    const QRect region = QRect(lMain->ImgRegionLeft(), lMain->ImgRegionTop(),
                               lMain->ImgRegionWidth(), lMain->ImgRegionHeight())
                             .intersected(QRect(0, 0, lMain->ImgWidth(), lMain->ImgHeight()));
    if (region.isEmpty() ||
        lUndo->ImgTrim(region.x(), region.y(), region.width(), region.height()) != 0)
      return {};
  }
  QString name = baseName;
  if (nPage > 0) name += QStringLiteral(" - %1").arg(nPage, 2, 10, QLatin1Char('0'));
  if (bCompress) reduceForMail();
  const int bits = lUndo->ImgBits();
  const MailImageFormat format = MailFormatForBits(bits);
  const QString path = FileOperations::UniqueFileName(name + format.extension);
  if (path.isEmpty()) return {};
  if (lUndo->ImgSave(path, format.formatCode, bits, 2, 0) != 0) {
    removeFile(path);
    return {};
  }
  return path;
}

QString MainOutput::composeMultipage(const MailItem& item, bool bCompress, const QString& base) {
  dao::Database* db = hooks.mainDatabase ? hooks.mainDatabase() : nullptr;
  if (db == nullptr) return {};
  const QString path = FileOperations::UniqueFileName(base + QStringLiteral(".tif"));
  if (path.isEmpty()) return {};
  const std::vector<archive::DocumentPageRow> pages = archive::DocumentPages(*db, item.id, true);
  imaging::ImagingControl* lMain = viewer_.lMain;
  imaging::ImagingControl* lUndo = viewer_.lUndo;
  int saved = 0;
  int failed = 0;
  for (const archive::DocumentPageRow& page : pages) {
    // A page that does not load is left out; saving the image still in
    // lMain would mail the page before it twice. A page another program
    // holds ends the document: it cannot be mailed whole now.
    if (!viewer_.LoadPicture(page.id) && viewer_.LastLoadHeld()) {
      lUndo->setImgHandle(0);
      removeFile(path);
      return {};
    }
    if (lMain->ImgHandle() == 0) {
      User::WriteLog(QStringLiteral("Mail: page [") + QString::number(page.id) +
                         QStringLiteral("] could not be loaded and is left out."),
                     true, LOG_ERROR);
      continue;
    }
    lUndo->setImgHandle(lMain->ImgHandle());
    if (bCompress) reduceForMail();
    const int bits = lUndo->ImgBits();
    // Every page's save counts: a file that silently lacks a page in the
    // middle is no copy of the document.
    if (lUndo->ImgSave(path, bits == 1 ? 29 : 87, bits, 2, 1) == 0) {
      ++saved;
    } else {
      ++failed;
      User::WriteLog(QStringLiteral("Mail: page %1 [%2] of '%3' could not be saved.")
                         .arg(page.page)
                         .arg(page.id)
                         .arg(item.text),
                     true, LOG_ERROR);
    }
    lUndo->setImgHandle(0);
  }
  if (failed > 0 || saved == 0) {
    if (failed > 0)
      User::WriteLog(QStringLiteral("Mail: '") + item.text +
                         QStringLiteral("' is not attached: not all of its pages could be saved."),
                     true, LOG_ERROR);
    removeFile(path);
    return {};
  }
  return path;
}

bool MainOutput::heldNow(std::int32_t id) {
  if (!hooks.pictureHeld || !hooks.pictureHeld(id)) return false;
  if (reads_) reads_->noteHeld();
  return true;
}

void MainOutput::reduceForMail() {
  imaging::ImagingControl* lUndo = viewer_.lUndo;
  const double factor = MailReductionFactor(lUndo->ImgXResolution());
  User::WriteLog(QStringLiteral("Decreasing DPI: ") + DoubleText(factor), true, LOG_INFO);
  const double width = std::max(1.0, std::round(lUndo->ImgWidth() * factor));
  const double height = std::max(1.0, std::round(lUndo->ImgHeight() * factor));
  lUndo->ImgResize(width, height, 3);
}

}  // namespace output
