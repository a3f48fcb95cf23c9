#include "commandserver/ecf_import.h"

#include <QDate>
#include <QFile>
#include <QPointer>

#include <sys/stat.h>

#include "capture/dlg_new_pic.h"
#include "commandserver/ecf_command_services.h"
#include "commandserver/ecf_host.h"
#include "database/folder_stands.h"
#include "foundations/custom_date.h"
#include "foundations/log_writer.h"
#include "foundations/program_state/ecf_import_state.h"
#include "platform/dao/dao_error.h"

namespace ECF {
namespace {

// A folder, a FIFO or a device is no file to import: reading a FIFO would
// hold the program until a writer came.
bool isRegularFile(const QString& file) {
  struct stat st{};
  return !file.isEmpty() && ::stat(QFile::encodeName(file).constData(), &st) == 0 &&
         S_ISREG(st.st_mode);
}

}  // namespace

EcfResult ImportFile(const QString& path, const QString& file) {
  if (!isRegularFile(file)) return ECF_ERR_INVALIDFILE;
  CommandServices& s = Services();
  // Opening the path pumps events: the dialog is held by a guard.
  QPointer<dlgNewPic> dialog(s.newPic ? s.newPic() : nullptr);
  const auto& open = CurrentHost().OpenVirtualPath;
  if (!dialog || !open) return ECF_ERR_BUSY;
  g_lEcfFirstImportedId = 0;
  try {
    bool gone = false;
    {
      OccupiedScope busy;
      dialog->SetDocumentInfo(QString(), {}, QString(), QString(),
                              CustomDate::DateToYMD(QDate::currentDate()));
      std::int32_t folder = 0;
      open(path, folder);
      if (!dialog) return ECF_ERR_BUSY;
      dialog->ImportFiles({file});
      gone = dialog && dialog->DestinationGone();
    }
    const std::int32_t parent = s.getParent ? s.getParent() : 0;
    if (gone) {
      // The folder went (another program deleted it) before the document's
      // rows were written: refused as a move into it is, and the window
      // shows what stands, as after any deletion by another program.
      User::WriteLog(QStringLiteral("ECF: Import failed: ") + archive::DestinationGoneText(), true,
                     LOG_ERROR);
      if (s.folderStands) s.folderStands(parent);
      return ECF_ERR_UNDEFINED;
    }
    if (s.foldersLoad) s.foldersLoad(parent, g_lEcfFirstImportedId, true, false);
  } catch (const std::exception& e) {
    User::WriteLog(QStringLiteral("ECF: Import failed: ") + QString::fromLocal8Bit(e.what()), true,
                   LOG_ERROR);
    // Another program held the archive past the wait, before the store
    // began: nothing was stored, as when the store meets that hold.
    const auto* dao = dynamic_cast<const dao::DaoError*>(&e);
    return dao != nullptr && dao->held() ? ECF_OK : ECF_ERR_BUSY;
  }
  return ECF_OK;
}

}  // namespace ECF
