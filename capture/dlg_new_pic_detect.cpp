// Scanner detection: the sources the scanner wrapper lists, and the imaging
// control's own look for scanners. The main program only: the reader never
// looks for a scanner.

#include <QComboBox>
#include <QPushButton>

#include "capture/dlg_new_pic.h"
#include "capture/scanner_options.h"
#include "capture/trovtwn_binding.h"
#include "capture/twain_version_log.h"
#include "foundations/lanuage.h"
#include "foundations/log_writer.h"
#include "foundations/message_boxes.h"
#include "foundations/message_dialogs.h"
#include "foundations/registry.h"
#include "foundations/resource_texts.h"
#include "platform/imaging/imaging_control.h"
#include "platform/imaging/imaging_errors.h"
#include "platform/ui/message_box.h"
#include "foundations/program_state/prog_state.h"

namespace {

const QString kKey = QString::fromLatin1(Registry::kSettingsKey);

// Reads a per-user setting under the program's settings key; def stands in when there is no stored
// value.
std::int32_t dword(const char* name, std::int32_t def) {
  return Registry::GetDWORDDefault(HKEY_CURRENT_USER, kKey, QString::fromLatin1(name), def);
}
const QString kSixBlanks = QStringLiteral("      ");

}  // namespace

// The answer comes from the imaging control's source count, or is true outright when the first
// step is bypassed. The wrapper's list fills the combo box but does not decide it.
bool dlgNewPic::DetectScanners() {
  const int flags = dword("TwainFlags", capture::kTwainFlagsDefault);
  capture::LogTwainVersion();
  const capture::TwainModes modes = capture::twainModes(flags);
  // These modes go into members because they are needed after this call, for instance by
  // AcquireNative and ButtonMode; safeMode matters only below and stays local.
  nativeTransfer_ = modes.nativeTransfer;
  m_bSkipTwainInit = modes.skipInit;
  m_bStandardTwain = modes.standardTwain;
  buttonMode_ = modes.buttonMode;
  bool result = false;
  if (buttonMode_) {
    cmbSources->hide();
    ScannerButton->show();
  } else {
    ScannerButton->hide();
    cmbSources->show();
    cmbSources->clear();
    QStringList names;
    // Stays -1 unless the wrapper marks a source, and setCurrentIndex(-1) then leaves the combo
    // box with nothing chosen.
    int selected = -1;
    EnumWrapperSources(names, selected);
    cmbSources->addItems(names);
    cmbSources->setCurrentIndex(selected);
    result = !names.isEmpty();
  }
  imaging::ImagingControl& control = *lMain_;
  if (m_bSkipTwainInit) {
    User::WriteLog(QStringLiteral("Bypassing Twain initialisation step 1"));
    // Nothing was looked for here, so true is an assumption and not a finding.
    result = true;
  } else {
    User::WriteLog(QStringLiteral("Initialising scanner(s)..."));
    User::SetProgState(2);
    // Raising is off during the look because the branches below work on return codes; the previous
    // setting is put back afterwards, as the control may be shared with the main window.
    const bool raise = control.ImgRaiseErrors();
    control.setImgRaiseErrors(false);
    const bool present = control.ImgTwainPresent(this);
    if (present) {
      User::WriteLog(kSixBlanks + QStringLiteral("Twain is available: check twain source(s)..."));
    } else {
      User::WriteLog(
          kSixBlanks +
              QStringLiteral("Twain interface is NOT available (check for sources anyway)..."),
          true, LOG_ERROR);
    }
    // Only the low 16 bits count, read as signed: 65535 becomes -1 and so passes neither rc > 0
    // test.
    const int rc = std::int16_t(control.ImgTwainEnumSources(this));
    // These two codes mean no scanner whatever the count; after another code, even one reported
    // below, a count of 1 still gives true.
    if (rc == imaging::kTwainErrNoSourceManager || rc == imaging::kTwainErrFailure) {
      result = false;
    } else {
      result = control.ImgTwainSourceCount() > 0;
    }
    // rc serves both as the text's resource number and as the code shown. A box appears only when
    // Twain is present; otherwise the error goes to the log alone.
    if (rc > 0 && present) {
      User::ShowWarning(User::ResString(rc),
                        Lanuage::GetText(664, QStringLiteral("Twain error...")), rc);
    } else if (rc > 0) {
      User::WriteLog(kSixBlanks + QStringLiteral("Twain error: ") + User::ResString(rc), true,
                     LOG_ERROR);
    }
    User::WriteLog(kSixBlanks + QString::number(control.ImgTwainSourceCount()) +
                   QStringLiteral(" Twain source(s) found."));
    User::WriteLog(kSixBlanks + QStringLiteral("Restore system error handling."), true, LOG_ERROR);
    control.setImgRaiseErrors(raise);
    User::SetProgState(0);
  }
  // Independent of the bypass above: both, either or neither may apply.
  if (modes.safeMode) {
    User::WriteLog(QStringLiteral("Bypassing Twain initialisation step 2"));
    control.setImgTwainInitStep(0);
  }
  return result;
}

// Both arguments are filled for the caller. The progress state is back at 0 before DetectScanners
// sets its own.
void dlgNewPic::EnumWrapperSources(QStringList& names, int& selected) {
  User::SetProgState(3);
  capture::trovtwnSources(names, selected);
  User::SetProgState(0);
}
