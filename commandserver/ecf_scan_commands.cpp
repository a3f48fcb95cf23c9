#include "commandserver/ecf_scan_commands.h"

#include <QDate>
#include <QPointer>
#include <array>

#include "capture/dlg_new_pic.h"
#include "capture/main_capture.h"
#include "commandserver/ecf_command_services.h"
#include "commandserver/ecf_host.h"
#include "commandserver/ecf_state.h"
#include "foundations/custom_date.h"
#include "foundations/log_writer.h"
#include "foundations/program_state/ecf_scan_state.h"
#include "foundations/program_state/program_globals.h"
#include "platform/imaging/imaging_control.h"
#include "platform/imaging/imaging_twain.h"
#include "platform/ui/message_box.h"

namespace ECF {
namespace {

// The index of `value` in `table`, or -1.
template <std::size_t N>
int indexOf(const std::array<int, N>& table, int value) {
  for (std::size_t i = 0; i < N; ++i)
    if (table[i] == value) return int(i);
  return -1;
}

EcfResult storeIndex(std::int32_t& setting, int index) {
  if (index < 0) return ECF_ERR_INVALIDARG;
  setting = index;
  return ECF_OK;
}

}  // namespace

void SetScanFlags(std::int16_t flags) {
  g_bEcfScanShowUI = (flags & 0x01) != 0;
  g_bEcfScanADF = (flags & 0x02) != 0;
  g_bEcfScanInvert = (flags & 0x04) != 0;
  g_bEcfScanDuplex = (flags & 0x08) != 0;
  g_bEcfScanAutoNumber = (flags & 0x10) != 0;
}

EcfResult SetScanResolution(std::int16_t dpi) {
  return storeIndex(g_nEcfScanResolution, indexOf(std::array{75, 150, 300}, dpi));
}

EcfResult SetScanBits(std::int16_t bits) {
  return storeIndex(g_nEcfScanBits, indexOf(std::array{1, 8, 24}, bits));
}

EcfResult SetPaperFormat(std::int16_t format) {
  return storeIndex(g_nEcfScanPaper, indexOf(std::array{1, 2}, format));
}

EcfResult SelectScanner() {
  dlgNewPic* dialog = Services().newPic ? Services().newPic() : nullptr;
  if (dialog == nullptr) return ECF_ERR_SCANNER;
  // Nobody can answer the chooser of a hidden program: it counts as
  // cancelled, the answer a user closing it would give.
  if (g_bEcfMode && g_bEcfHidden) {
    User::WriteLog(QStringLiteral("ECF: Scanner selection skipped: the program is hidden."), true,
                   LOG_NOTICE);
    return ECF_OK;
  }
  dialog->EnsureScannersDetected();
  imaging::ImagingControl& control = dialog->Scanner();
  const bool raise = control.ImgRaiseErrors();
  control.setImgRaiseErrors(false);
  const int rc = control.ImgTwainSelectSource(Services().mainWindow ? Services().mainWindow() : nullptr);
  control.setImgRaiseErrors(raise);
  if (rc == 0 || rc == imaging::kTwainErrCancel) return ECF_OK;
  if (g_bEcfErrorMessages)
    ui::MsgBox(QStringLiteral("Unable to initialise Twain. Make sure Twain drivers are installed."),
               QMessageBox::Critical, QMessageBox::Ok, QStringLiteral("Twain error..."));
  User::WriteLog(QStringLiteral("Error while selecting scanner. Twain code: 0; Error code: ") +
                     QString::number(rc),
                 true, LOG_ERROR);
  return ECF_ERR_SCANNER;
}

EcfResult ScanWithInfo(const QString& path, const ScanInfo& info, bool withInfo) {
  g_nEcfScannedCount = 0;
  if (withInfo && !CustomDate::IsValidYMD(info.date)) return ECF_ERR_INVALIDARG;
  const auto& open = CurrentHost().OpenVirtualPath;
  if (!Services().newPic || !Services().capture || !open) return ECF_ERR_BUSY;
  // Opening the path pumps events: the dialog is held by a guard and the
  // capture part looked up again afterwards.
  QPointer<dlgNewPic> dialog(Services().newPic());
  if (!dialog) return ECF_ERR_BUSY;
  std::int32_t folder = 0;
  open(path, folder);
  capture::MainCapture* capture = Services().capture();
  if (!dialog || capture == nullptr) return ECF_ERR_BUSY;
  // The first detection applies the scan dialog's saved settings: it comes
  // first, so that the server's settings hold for the scan.
  dialog->EnsureScannersDetected();
  dialog->SetScannerOptions(g_bEcfScanShowUI, g_bEcfScanADF, g_bEcfScanAutoNumber,
                            g_bEcfScanInvert, g_bEcfScanDuplex, g_nEcfScanResolution,
                            g_nEcfScanBits, g_nEcfScanPaper);
  if (withInfo)
    dialog->SetDocumentInfo(info.name, info.words, info.notes, info.postal, info.date);
  else
    dialog->SetDocumentInfo(info.name, {}, QString(), QString(),
                            CustomDate::DateToYMD(QDate::currentDate()));
  capture->m_nPageNumber = g_bEcfScanMultipage ? 0 : -1;
  // The check may show its boxes.
  if (!dialog->CheckScanner()) return ECF_ERR_BUSY;
  capture = Services().capture();
  if (!dialog || capture == nullptr) return ECF_ERR_BUSY;

  User::WriteLog(QStringLiteral("ECF: Scan image."), true, LOG_NOTICE);
  OccupiedScope busy;
  capture->AcquireScans(false);
  return ECF_OK;
}

std::int32_t GetScannedId(std::int32_t index) {
  // The list keeps the last scan that stored pages, also after a scan that
  // stored none.
  if (index < 1 || index > g_alEcfScannedIds.size()) return 0;
  return g_alEcfScannedIds[index - 1];
}

}  // namespace ECF
