#pragma once
// The scan dialog: the properties every new document of a scan session or
// an import gets (the session document properties), the scanner settings
// and the scanner's detection, and the import of files. The main window
// makes it once, runs Form_Initialize, and only hides it between uses.

#include <QDialog>
#include <QStringList>
#include <array>
#include <memory>
#include <vector>

#include "capture/capture_hooks.h"
#include "capture/paper_format.h"
#include "foundations/field_labels.h"

class QCalendarWidget;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace imaging {
class ImagingControl;
}

// The scanner detection's result at set-up; not changed afterwards.
extern bool g_bScannerPresent;

class dlgNewPic : public QDialog, public User::CaptionHost {
  Q_OBJECT
 public:
  // lMain: the main window's imaging control, which scans; null: one of
  // the dialog's own.
  explicit dlgNewPic(imaging::ImagingControl* lMain = nullptr, QWidget* owner = nullptr,
                     capture::CaptureHooks hooks = {});
  ~dlgNewPic() override;

  void SetHooks(capture::CaptureHooks hooks) { hooks_ = std::move(hooks); }
  imaging::ImagingControl& Scanner() const { return *lMain_; }

  // --- Set-up and scanner (detection, settings, check) ---
  // detectScanners false leaves the scanners (and the caption that names
  // one) to EnsureScannersDetected: enumerating the scanner drivers takes a
  // noticeable part of the program's start.
  void Form_Initialize(bool detectScanners = true);
  // Detects the scanners once, when Form_Initialize left them: called by
  // the scan dialog, the scan commands and the source chooser.
  void EnsureScannersDetected();
  bool DetectScanners();
  void SetCaption();
  bool SetScannerOptions(bool showUI, bool useADF, bool autoNumber, bool invertImages,
                         bool scanDuplex, int resolutionIndex, int colourIndex, int paperIndex);
  void ApplyScannerOptions();
  bool CheckScanner();
  void LoadPaperFormats();
  bool ScanDuplex() const { return scanDuplex_; }
  bool EnableADF() const { return useADF_; }
  bool AutoNumber() const { return autoNumber_; }
  bool InvertImages() const { return invertImages_; }
  bool ShowUI() const { return showUI_; }
  bool AcquireNative() const { return nativeTransfer_; }
  int BitDepth() const;
  int Resolution() const;
  int FrameSize() const { return 0; }
  const std::vector<capture::PaperFormatEntry>& PaperFormats() const { return m_aPaperFormats; }
  bool ButtonMode() const { return buttonMode_; }

  // --- Session document properties ---
  void SetDocumentInfo(const QString& name, const QStringList& words, const QString& notes,
                       const QString& zip, const QString& date);
  QString DocumentName() const { return name_; }
  QString DocumentWords(int index) const;
  QString DocumentNotes() const { return notes_; }
  QString DocumentZip() const { return zip_; }
  QString DocumentDate() const { return date_; }

  // --- The property half ---
  void SetSearchDescription(bool& bDefaults) override;
  void SetSearchWords();
  void SetUserMode(bool bAdminMode);
  void SetInputsBusy(bool bBusy);
  // The OK road; the Scan button's click and the unload (Cancel, Esc, close).
  void StartScan();
  void Clear();
  // The unload: writes LastImportLocation; while an import runs refused,
  // while shown m_bOk False, settings saved and hidden (refused), else
  // true (it may go ahead).
  bool Unload();

  // --- Import ---
  // The open dialog, frmImport and ImportFiles; the first new id or 0.
  qint32 ImportDocuments();
  // Stores every path with the session properties in the current folder;
  // the first new id or 0. When the folder is gone by the time a document's
  // rows are written, the import stops there and says so ("The destination
  // folder no longer exists.", code 3021: a box, or in command mode a log
  // line), and DestinationGone() tells until the next import.
  qint32 ImportFiles(const QStringList& files);
  bool DestinationGone() const { return destinationGone_; }
  QString ImportFolder() const { return importFolder_; }
  int ImportFilterIndex() const { return filterIndex_; }

  bool m_bOk = false;
  bool m_bIsLoadIng = false;
  int m_nActiveCombo = 1;

  // Controls.
  QGroupBox* Frame0 = nullptr;
  QGroupBox* Frame1 = nullptr;
  QLabel* lblName = nullptr;
  std::array<QLabel*, 5> lblWord{};
  QLabel* lblPostal = nullptr;
  QLabel* lblNotes = nullptr;
  std::array<QComboBox*, 2> cmbName{};
  std::array<QComboBox*, 5> txtWord{};
  QLineEdit* txtPostal = nullptr;
  QPlainTextEdit* txtNotes = nullptr;
  QCalendarWidget* txtDate = nullptr;
  QPushButton* ClearButton = nullptr;
  QPushButton* OkButton = nullptr;
  QPushButton* CancelButton = nullptr;
  QLabel* lblScanner = nullptr;
  QComboBox* cmbSources = nullptr;
  QPushButton* ScannerButton = nullptr;
  QComboBox* cmbScannerRes = nullptr;
  QComboBox* cmbScannerBits = nullptr;
  QComboBox* cmbScannerSize = nullptr;
  QCheckBox* chkScannerShowUI = nullptr;
  QCheckBox* chkScannerInvert = nullptr;
  QCheckBox* chkScannerADF = nullptr;
  QCheckBox* chkNumberAdd = nullptr;
  QCheckBox* chkDuplex = nullptr;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void reject() override;

 private:
  void buildWindow();
  void EnumWrapperSources(QStringList& names, int& selected);
  void scannerButtonClicked();
  void sourceChosen(int index);
  QWidget* owner() const;

  imaging::ImagingControl* lMain_ = nullptr;
  std::unique_ptr<imaging::ImagingControl> ownControl_;
  capture::CaptureHooks hooks_;

  QString name_, notes_, zip_, date_;
  std::array<QString, 8> words_{};

  bool m_bScannerOptionsLoaded = false;
  bool scannersPending_ = false;  // Form_Initialize left the detection for later
  bool m_bSkipTwainInit = false;
  bool m_bStandardTwain = false;
  bool nativeTransfer_ = false;
  bool buttonMode_ = true;
  bool showUI_ = false, scanDuplex_ = false, useADF_ = false, autoNumber_ = false,
       invertImages_ = false;
  std::vector<capture::PaperFormatEntry> m_aPaperFormats;

  QString importFolder_;
  int filterIndex_ = 0;
  bool destinationGone_ = false;
  bool okClick_ = false;
};
