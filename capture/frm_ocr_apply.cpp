// The recognition run behind the options form and its OK and browse buttons.
// The main program only: the reader recognises nothing.

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include "capture/frm_ocr.h"
#include "capture/ocr_engine_start.h"
#include "foundations/lanuage.h"
#include "foundations/sys_operations.h"

namespace {
QString T(int id, const char* text) { return Lanuage::GetText(id, QString::fromUtf8(text)); }
}  // namespace

// Takes the options from the widgets, not from options_, so unsaved choices count. The driver may
// change templates_.selected during the run, and the list then follows it.
bool frmOcr::ApplyOcr(bool bSelection, bool bShowResult) {
  capture::waitForOcrEngine();
  capture::OcrRunOptions run;
  run.unprocessedOnly = chkUnprocessedOnly->isChecked();
  run.exportFolder = txtExpFolder->text();
  templates_.selected = cmbTemplates->currentIndex();
  driver.ApplyOcr(bSelection, bShowResult, run, templates_);
  if (templates_.selected >= 0 && templates_.selected < cmbTemplates->count()) {
    cmbTemplates->setCurrentIndex(templates_.selected);
  }
  return true;
}

void frmOcr::cbOk_Click() {
  options_ = readOptions();
  capture::acceptOcrOptions(options_, cmbTemplates->currentIndex(), cmbTemplates->currentText());
  // OK can still leave this False: after a scan with both boxes cleared there is nothing to
  // recognise now.
  m_bOk = options_.ok;
  hide();
}

void frmOcr::cmdBrowse_Click() {
  const QString folder =
      SysOperations::BrowseForFolder(this, T(765, "Select location...")).trimmed();
  // An empty answer keeps the folder already entered.
  if (!folder.isEmpty()) txtExpFolder->setText(folder);
}
