#pragma once
// frmOcr: the recognition options dialog and, behind it, the recognition
// driver. The main window loads it once and keeps it, hidden, until the
// program ends; callers lay it out with SetState, show it modally and read
// m_bOk. Its buttons, Esc and the window's close only hide it.
//
// Two layouts: the question after a scan session (recognise now, template,
// make it the default) and the options of a recognition the user starts
// (only unrecognised documents, text files in a folder, template).

#include <QDialog>
#include <QString>
#include <array>
#include <cstdint>

#include "capture/ocr_driver.h"
#include "capture/ocr_options.h"
#include "capture/ocr_template_state.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class frmOcr : public QDialog {
  Q_OBJECT
 public:
  // The form's load: texts, export folder and export box from the settings,
  // the question layout, the template list.
  explicit frmOcr(QWidget* owner = nullptr);
  ~frmOcr() override;
  // The unload at the program's end (the main window's release order): a
  // shown form is first hidden as cancelled, then the engine's unloading is
  // logged. Once only; a form nobody unloaded logs it when destroyed.
  void Form_Unload();

  // --- Engine and driver ---
  // Starts the engine once (the reader has none: both flags False, True).
  // barcodeEnabled receives the search dialog's barcode state; setCaption
  // refreshes the main window's title.
  bool InitialiseOcrEngine(std::intptr_t mainWindow,
                           const std::function<void(bool)>& barcodeEnabled,
                           const std::function<void()>& setCaption);
  // The same started on a worker thread (ocr_engine_start.h): returns at
  // once; barcodeEnabled and setCaption run when the engine has answered,
  // while this form lives.
  void StartOcrEngine(std::intptr_t mainWindow, const std::function<void(bool)>& barcodeEnabled,
                      const std::function<void()>& setCaption);
  void CancelDocsToProcess() { driver.queue.cancelDocsToProcess(); }
  void ProcessAfterScan(qint32 Id) { driver.queue.processAfterScan(Id); }
  bool HasDocsToProcess() const { return driver.queue.hasDocsToProcess(); }
  bool FilterUnprocessed() { return driver.FilterUnprocessed(); }
  // One run over the queue with the options the controls hold. Always True.
  bool ApplyOcr(bool bSelection, bool bShowResult);

  // --- Dialog ---
  void SetState(bool bScanSession, bool bMultiSelection, bool bSelection, std::uint8_t nState,
                bool bAllowPredefined);
  void SaveOptions();
  // Fills cmbTemplates from the Templates folder and preselects the default.
  void SetTemplateMode();
  void SetPredefinedEntry(bool bAdd);
  // Selects the name in list (cmbTemplates when null); True when found.
  bool TPGSetTemplate(const QString& name, QComboBox* list = nullptr);

  capture::OcrDriver driver;
  bool m_bOk = false;
  QString m_sHelpTopic;
  int m_nTemplateMode = 0;

  std::array<QGroupBox*, 2> Frame{};
  std::array<QGroupBox*, 2> FrameSub{};
  std::array<QLabel*, 2> lblTemplate{};
  QLabel* lblOcrInfo0 = nullptr;
  QLabel* Label1_0 = nullptr;
  QCheckBox* chkCreateSearchIndex = nullptr;
  QCheckBox* chkDontAsk = nullptr;
  QCheckBox* chkUnprocessedOnly = nullptr;
  QCheckBox* chkExport = nullptr;
  QLineEdit* txtExpFolder = nullptr;
  QPushButton* cmdBrowse = nullptr;
  QComboBox* cmbTemplates = nullptr;
  QPushButton* cbOk = nullptr;
  QPushButton* cbCancel = nullptr;
  QPushButton* cbHelp = nullptr;

  void cbOk_Click();
  void cbCancel_Click();
  void cbHelp_Click();
  void cmdBrowse_Click();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void reject() override;

 private:
  void makeControls();
  void showOptions();
  capture::OcrOptions readOptions() const;
  void showTemplates();
  // Lays the template list out beside `label`, at (x, y) in the dialog or
  // further right where the label's text needs it, up to `right`.
  void placeTemplateList(QLabel* label, int x, int y, int right);
  void exportFollows();

  capture::OcrOptions options_;
  capture::TemplateList templates_;
  bool unloaded_ = false;
};
