#include "commandserver/ecf_print_export.h"

#include <QApplication>
#include <QPrintDialog>
#include <QTimer>
#include <memory>
#include <optional>

#include "commandserver/ecf_command_services.h"
#include "commandserver/ecf_state.h"
#include "database/document_kind.h"
#include "database/picture_load.h"
#include "foundations/database_in_use.h"
#include "foundations/lanuage.h"
#include "foundations/log_writer.h"
#include "foundations/message_boxes.h"
#include "foundations/program_state/database_globals.h"
#include "foundations/program_state/program_globals.h"
#include "output/c_printer.h"
#include "output/main_output.h"
#include "platform/dao/lock_wait.h"
#include "platform/dao/recordset.h"
#include "platform/imaging/image_holder.h"

namespace ECF {
namespace {

// Nobody can answer the print dialog of a hidden program: while this
// lives, a print dialog that comes up is confirmed at once with the
// printer it offers, as the boxes take their default answer.
class HiddenPrintDialogAnswer {
 public:
  HiddenPrintDialogAnswer() {
    if (!(g_bEcfMode && g_bEcfHidden)) return;
    timer_ = std::make_unique<QTimer>();
    timer_->setInterval(10);
    QObject::connect(timer_.get(), &QTimer::timeout, [] {
      if (auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget())) {
        User::WriteLog(QStringLiteral("ECF: Print dialog answered by default."), true, LOG_ERROR);
        dialog->accept();
      }
    });
    timer_->start();
  }

 private:
  std::unique_ptr<QTimer> timer_;
};

// A picture, a follow-up page or a multipage head (its page 1).
bool printable(std::int32_t id) {
  dao::Recordset row = g_dbMain.openRecordset(
      QStringLiteral("SELECT Template1 FROM Folders WHERE Id = ?1 AND NOT IsFolder"), {id});
  return !row.eof() &&
         archive::documentKind(row.value(QStringLiteral("Template1"))) != archive::DocumentKind::StoredFile;
}

// Opens the print session; false when the dialog was cancelled or failed.
bool startSession(CPrinter& printer, bool alternative, std::optional<std::int16_t>& copies) {
  HiddenPrintDialogAnswer answer;
  QWidget* main = Services().mainWindow ? Services().mainWindow() : nullptr;
  if (!alternative) {
    printer.StartSession(2);
    return printer.ShowPrinter(main);
  }
  try {
    if (!Services().filePrint) return false;
    copies = Services().filePrint();
    if (!copies) return false;
  } catch (...) {
    return false;
  }
  printer.StartSession(1);
  QCoreApplication::processEvents();
  return true;
}

}  // namespace

EcfResult PrintDocuments(const QList<std::int32_t>& ids) {
  const bool alternative = output::ReadPrintMode() == 1;
  // The session ends with the command: its printer is not held afterwards.
  CPrinter printer;
  std::optional<std::int16_t> copies;
  if (!startSession(printer, alternative, copies)) return ECF_ERR_CANCELLED;

  const QList<std::int32_t> list = ids;  // a copy: the loop pumps events
  EcfResult result = ECF_OK;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  {
    OccupiedScope busy;
    // The list waits once in all for a sub database another program holds.
    dao::LockWaitBudget budget(dao::lockWaitBounds().readMs);
    try {
      imaging::ImageHolder& image = HiddenImage();
      const int last = std::min<qsizetype>(list.size() - 1, 32767);
      for (int i = 1; i <= last; ++i) {
        QCoreApplication::processEvents();
        const std::int32_t id = list[i];
        if (!printable(id)) {
          result = ECF_ERR_DOCUMENT;
          continue;
        }
        image.setImgHandle(0);
        if (!DAOImpl::DBLoadPicture(id, image)) {
          // A sub database another program holds: busy, not "no document".
          if (DAOImpl::LastPictureLoadFailure().held) {
            User::WriteLog(QStringLiteral("This document cannot be printed now. ") +
                               User::DatabaseInUseText() + QStringLiteral(" [id = ") +
                               QString::number(id) + QStringLiteral("]"),
                           true, LOG_ERROR);
            result = ECF_ERR_UNDEFINED;
          } else {
            result = ECF_ERR_DOCUMENT;
          }
          continue;
        }
        const std::optional<std::int16_t> pageCopies = alternative ? copies : std::optional<std::int16_t>(0);
        if (!printer.PrintPage(&image, QStringLiteral("Sortavo ECF"), pageCopies)) {
          User::WriteLog(QStringLiteral("Failed to print page!"), true, LOG_INFO);
          result = ECF_ERR_UNDEFINED;
        }
      }
      image.setImgHandle(0);
    } catch (const std::exception& e) {
      result = ECF_ERR_UNDEFINED;
      User::WriteLog(QStringLiteral("Error code 0"), true, LOG_ERROR);
      if (g_bEcfErrorMessages)
        User::ShowWarning(Lanuage::FormatText(Lanuage::GetText(690, QStringLiteral("Error occurred while printing: %s")),
                                              {QString::fromLocal8Bit(e.what())}),
                          QString(), 0);
    }
  }
  printer.EndSession();
  QApplication::restoreOverrideCursor();
  return result;
}

}  // namespace ECF
