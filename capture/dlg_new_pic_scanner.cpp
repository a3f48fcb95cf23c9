// The scanner half of the scan dialog: set-up, detection under the crash
// marker, the caption, the settings given to the imaging control, the check
// before a session, the source chooser and list, and the paper formats.

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

#include "capture/dlg_new_pic.h"
#include "capture/scanner_options.h"
#include "capture/trovtwn_binding.h"
#include "foundations/file_operations.h"
#include "foundations/lanuage.h"
#include "foundations/log_writer.h"
#include "foundations/message_boxes.h"
#include "foundations/message_dialogs.h"
#include "foundations/program_state/prog_state.h"
#include "foundations/program_state/reader_edition.h"
#include "foundations/registry.h"
#include "foundations/resource_texts.h"
#include "platform/imaging/imaging_control.h"
#include "platform/imaging/imaging_errors.h"
#include "platform/ui/message_box.h"

namespace {

// Takes the scan dialog from stored settings to a configured imaging control. Form_Initialize
// fills the lists and tick boxes, and ApplyScannerOptions then stores them and passes them through
// SetScannerOptions as a capture::ScannerChoice to lMain_. Looking for scanners may be put off:
// scannersPending_ stays set until CheckScanner or scannerButtonClicked calls
// EnsureScannersDetected. The result lives in the global g_bScannerPresent, which SetCaption
// reads, so detection has to come before the caption. The paper list must be loaded before
// Form_Initialize, because the stored paper index is checked against its length.
const QString kKey = QString::fromLatin1(Registry::kSettingsKey);

std::int32_t dword(const char* name, std::int32_t def) {
  return Registry::GetDWORDDefault(HKEY_CURRENT_USER, kKey, QString::fromLatin1(name), def);
}
void setDword(const char* name, std::int32_t value) {
  Registry::SetDWORD(HKEY_CURRENT_USER, kKey, QString::fromLatin1(name), value);
}
const QString kSixBlanks = QStringLiteral("      ");

}  // namespace

void dlgNewPic::Form_Initialize(bool detectScanners) {
  // While this is false ApplyScannerOptions returns at once, so a call made during the filling
  // below cannot overwrite stored values with half-loaded ones.
  m_bScannerOptionsLoaded = false;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  if constexpr (ReaderEdition) {
    // No scanner is ever looked for, and the stored scanner values are
    // neither read nor written (a read with a default would write it).
    scannersPending_ = false;
    g_bScannerPresent = false;
  } else {
    // With detectScanners false nothing is probed here; EnsureScannersDetected does the same work
    // at the first need.
    scannersPending_ = !detectScanners;
    if (detectScanners) {
      g_bScannerPresent = DetectScanners();
      SetCaption();
    }
    // A stored index that does not fit the list falls back to the first entry: 7 in a list of
    // three gives 0. The paper list is checked against its real count because its length depends
    // on the paper format file.
    cmbScannerRes->setCurrentIndex(capture::listIndexOrFirst(dword("ScannerRes", 2), 3));
    cmbScannerSize->setCurrentIndex(
        capture::listIndexOrFirst(dword("ScannerSize", 0), cmbScannerSize->count()));
    cmbScannerBits->setCurrentIndex(capture::listIndexOrFirst(dword("ScannerBits", 0), 3));
    User::WriteLog(kSixBlanks + QStringLiteral("Read twain source options."));
    // A stored 1 is the sole value that ticks a box; 2 would read as unticked.
    chkScannerShowUI->setChecked(dword("ScannerShowUI", 0) == 1);
    chkScannerADF->setChecked(dword("ScannerADF", 0) == 1);
    chkScannerInvert->setChecked(dword("ScannerInvert", 0) == 1);
    // Must be set before ApplyScannerOptions below, which otherwise does nothing.
    m_bScannerOptionsLoaded = true;
    User::WriteLog(kSixBlanks, false);
    ApplyScannerOptions();
  }
  QApplication::restoreOverrideCursor();
  txtDate->setSelectedDate(QDate::currentDate());
}

// Runs the postponed detection at most once per Form_Initialize and is cheap to call again. Code
// that reads g_bScannerPresent for a decision calls this first.
void dlgNewPic::EnsureScannersDetected() {
  if constexpr (ReaderEdition) {
    return;  // the reader has no scanner detection
  } else {
    if (!scannersPending_) return;
    // Cleared before the detection starts, so a call that arrives while it is running returns
    // instead of probing a second time.
    scannersPending_ = false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    g_bScannerPresent = DetectScanners();
    SetCaption();
    // The transfer mode the detection read from TwainFlags reaches the control.
    if (m_bScannerOptionsLoaded) ApplyScannerOptions();
    QApplication::restoreOverrideCursor();
  }
}

// Builds the title from scratch, so a source name from an earlier call does not linger. The name
// comes from the control with the standard driver and from the wrapper otherwise, and is added
// when a scanner is present and the name is not empty.
void dlgNewPic::SetCaption() {
  QString caption = Lanuage::GetText(301, QStringLiteral("Start new session"));
  if constexpr (ReaderEdition) {
    setWindowTitle(caption);  // no scanner, no source name
    return;
  }
  if (m_bStandardTwain) {
    const QString source = lMain_->ImgTwainSourceName();
    if (g_bScannerPresent && !source.isEmpty()) caption += QStringLiteral(" - ") + source;
  } else if (g_bScannerPresent) {
    // The marker stands at 3 just for the wrapper call. Keep the reset to 0 directly after it: a
    // return in between would leave the marker set.
    User::SetProgState(3);
    const QString source = capture::trovtwnSelectedSourceName();
    User::SetProgState(0);
    // No default source yet: no dangling " - ".
    if (!source.isEmpty()) caption += QStringLiteral(" - ") + source;
  }
  setWindowTitle(caption);
}

// Saves the three ticks first, then hands the whole set to the control, and saves the list choices
// last and under a condition.
void dlgNewPic::ApplyScannerOptions() {
  if (!m_bScannerOptionsLoaded || ReaderEdition) return;
  User::WriteLog(QStringLiteral("Set twain source options."));
  setDword("ScannerShowUI", chkScannerShowUI->isChecked() ? 1 : 0);
  setDword("ScannerADF", chkScannerADF->isChecked() ? 1 : 0);
  setDword("ScannerInvert", chkScannerInvert->isChecked() ? 1 : 0);
  // The indexes go in as resolution, colour, paper; all three are plain ints, so a swap would
  // compile unnoticed.
  SetScannerOptions(chkScannerShowUI->isChecked(), chkScannerADF->isChecked(),
                    chkNumberAdd->isChecked(), chkScannerInvert->isChecked(),
                    chkDuplex->isChecked(), cmbScannerRes->currentIndex(),
                    cmbScannerBits->currentIndex(), cmbScannerSize->currentIndex());
  // When the scanner's own window is used the lists are greyed and their stored values stay
  // untouched, ready for when the tick is removed.
  const bool lists = !chkScannerShowUI->isChecked();
  for (QComboBox* box : {cmbScannerBits, cmbScannerRes, cmbScannerSize}) box->setEnabled(lists);
  if (lists) {
    setDword("ScannerRes", cmbScannerRes->currentIndex());
    setDword("ScannerSize", cmbScannerSize->currentIndex());
    setDword("ScannerBits", cmbScannerBits->currentIndex());
  }
}

// Keeps the five flags in members and sends a part of them on: numbering, inverting and duplex do
// not enter the ScannerChoice built here.
bool dlgNewPic::SetScannerOptions(bool showUI, bool useADF, bool autoNumber, bool invertImages,
                                  bool scanDuplex, int resolutionIndex, int colourIndex,
                                  int paperIndex) {
  showUI_ = showUI;
  scanDuplex_ = scanDuplex;
  useADF_ = useADF;
  autoNumber_ = autoNumber;
  invertImages_ = invertImages;
  capture::ScannerChoice choice;
  choice.showUI = showUI;
  choice.useADF = useADF;
  // Not an argument but a member that detection fills, which is why EnsureScannersDetected applies
  // the options again.
  choice.nativeTransfer = nativeTransfer_;
  choice.resolutionIndex = resolutionIndex;
  choice.colourIndex = colourIndex;
  // A paper index outside the list leaves the frame as it was.
  if (paperIndex >= 0 && paperIndex < int(m_aPaperFormats.size())) {
    choice.paper = m_aPaperFormats[paperIndex];
  } else {
    // Converts the control's frame units to the whole numbers of a paper format, with 0.5 added to
    // round. A width of 11792.1 gives 2079.995 and so 2080.
    choice.paper.Width = int(lMain_->ImgTwainFrameWidth() * 2.54 / 14.4 + 0.5);
    choice.paper.Height = int(lMain_->ImgTwainFrameHeight() * 2.54 / 14.4 + 0.5);
  }
  capture::applyScannerChoice(*lMain_, choice);
  return true;
}

// Returns true when the session may start. The quality advice comes before detection, so a user
// who declines does not wait for the scanners.
bool dlgNewPic::CheckScanner() {
  if constexpr (ReaderEdition) return true;  // no scanner is asked about
  // With the scanner's own window both values are -1, so no advice is given.
  if (lMain_->ImgTwainBits() >= 8 && lMain_->ImgTwainResolution() > 150) {
    bool rewrite = false;
    // An unusable stored number such as 300 is replaced by 255 and written back; if that write
    // fails, the hints count as 0.
    int hints = capture::showHintsByte(dword("ShowHints", 255), rewrite);
    if (rewrite && !Registry::SetDWORD(HKEY_CURRENT_USER, kKey, QStringLiteral("ShowHints"), 255)) {
      hints = 0;
    }
    if (capture::qualityAdviceDue(lMain_->ImgTwainBits(), lMain_->ImgTwainResolution(), hints)) {
      dlgAdvMsg advice;
      advice.setObjectName(QStringLiteral("dlgAdvMsg"));
      advice.SetMessage(
          Lanuage::GetText(807,
                           QStringLiteral("It is advised not to select high quality (300 dpi) when "
                                          "scanning color / greyscale, images become several mega "
                                          "bytes in size and take longer to load. Continue scan "
                                          "session?")),
          0, Lanuage::GetText(808, QStringLiteral("Continue scan session?")));
      advice.ShowModal(this);
      // Cancel leaves before the "don't show" tick is looked at, while No stores the tick and then
      // refuses.
      if (advice.CancelClicked) return false;
      if (advice.DontShowAgain) setDword("ShowHints", capture::hintsWithoutQualityAdvice(hints));
      if (advice.NoClicked) return false;
    }
  }
  EnsureScannersDetected();
  if (g_bScannerPresent) return true;
  User::WriteLog(QStringLiteral("No scanner installed or found."), true, LOG_ERROR);
  ui::MsgBox(Lanuage::FormatText(Lanuage::GetText(
                 346, QStringLiteral(
                          "There is either no scanner installed, or there is not one selected "
                          "yet.%nTo select a scanner click on 'Choose scanner'. If this list is "
                          "empty%nyou will have to (re)install your scanner drivers."))),
             QMessageBox::Warning, QMessageBox::Ok, QStringLiteral("Scan"));
  return false;
}

void dlgNewPic::scannerButtonClicked() {
  if constexpr (ReaderEdition) return;  // the reader opens no scanner session
  if (m_bIsLoadIng) return;
  EnsureScannersDetected();
  imaging::ImagingControl& control = *lMain_;
  // Raising is switched off so that a failure or a cancel arrives as rc; the former setting is put
  // back before any return.
  const bool raise = control.ImgRaiseErrors();
  control.setImgRaiseErrors(false);
  const int rc = control.ImgTwainSelectSource(this);
  control.setImgRaiseErrors(raise);
  if (rc == imaging::kTwainErrCancel) return;
  if (rc != 0) {
    ui::MsgBox(QStringLiteral("Unable to initialize Twain. Make sure Twain drivers are installed."),
               QMessageBox::Critical, QMessageBox::Ok, QStringLiteral("Twain error..."));
    User::WriteLog(QStringLiteral("Error while selecting scanner. Twain code: ; Error code: ") +
                       QString::number(rc),
                   true, LOG_ERROR);
    return;
  }
  SetCaption();
}

void dlgNewPic::sourceChosen(int index) {
  if constexpr (ReaderEdition) return;  // the reader has no scanner source
  // Choices signalled while the dialog is hidden, as during set-up, must not change the user's
  // default scanner.
  if (!isVisible() || index < 0) return;
  const QString name = cmbSources->itemText(index);
  User::WriteLog(QStringLiteral("Default scanner will be set to ") + name);
  User::SetProgState(3);
  const bool ok = capture::trovtwnSelectSourceByName(name);
  User::SetProgState(0);
  if (!ok) {
    User::WriteLog(QStringLiteral("Source selection failed for '") + name + QStringLiteral("'!"),
                   true, LOG_ERROR);
  }
  // Asks for the source name afresh, so after a failed choice the title does not simply repeat the
  // rejected name.
  SetCaption();
  cmbSources->setToolTip(name);
}

void dlgNewPic::LoadPaperFormats() {
  if constexpr (ReaderEdition) return;  // the reader scans nothing: the form's list stays
  m_aPaperFormats = capture::builtInPaperFormats(Lanuage::GetText(341, QStringLiteral("A4")),
                                                 Lanuage::GetText(342, QStringLiteral("A5")));
  User::WriteLog(QStringLiteral("Read custom paper format..."));
  capture::loadPaperFormatFile(FileOperations::GetAppPath() + QStringLiteral("/PaperFormat"),
                               m_aPaperFormats);
  // Refilled in the order of m_aPaperFormats, because SetScannerOptions uses the box's index
  // directly as an index into that vector.
  cmbScannerSize->clear();
  for (const capture::PaperFormatEntry& e : m_aPaperFormats) cmbScannerSize->addItem(e.Name);
}

// Reads the data attached to the entry, not its index; with nothing selected the result is 0.
int dlgNewPic::BitDepth() const { return cmbScannerBits->currentData().toInt(); }
int dlgNewPic::Resolution() const { return cmbScannerRes->currentData().toInt(); }
