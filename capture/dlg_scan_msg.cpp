/*
 * Builds a two-way question and reports the answer through m_bCancel and SaveMultipage(). Both
 * button handlers set m_bCancel before done(), so the flag is settled when the caller regains
 * control. It starts as true in the header, so a dialog that was not answered counts as cancelled.
 */
#include "capture/dlg_scan_msg.h"

#include "capture/dialog_parts.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "foundations/lanuage.h"
#include "foundations/registry.h"

using capture::text;

dlgScanMsg::dlgScanMsg(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("dlgScanMsg"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint);
  setWindowTitle(text(1190, "Scan session"));
  auto* layout = new QVBoxLayout(this);
  Frame = new QGroupBox(text(1191, "Store scanned pages"), this);
  auto* options = new QVBoxLayout(Frame);
  optionSavePages[0] = new QRadioButton(text(1192, "Store scans as one multipage document"), Frame);
  optionSavePages[1] = new QRadioButton(text(1193, "Store scans as single pages"), Frame);
  for (int i = 0; i < 2; ++i) {
    optionSavePages[i]->setObjectName(QStringLiteral("optionSavePages%1").arg(i));
    options->addWidget(optionSavePages[i]);
  }
  layout->addWidget(Frame);
  auto* buttons = new QHBoxLayout;
  cmdOk = new QPushButton(text(1194, "OK"), this);
  cmdOk->setObjectName(QStringLiteral("cmdOk"));
  cmdOk->setDefault(true);
  cmdCancel = new QPushButton(text(1054, "Cancel"), this);
  cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
  buttons->addStretch();
  buttons->addWidget(cmdOk);
  buttons->addWidget(cmdCancel);
  layout->addLayout(buttons);
  // A missing value counts as 1; a stored number other than 1 selects single pages.
  const bool multi = Registry::GetDWORDDefault(HKEY_CURRENT_USER, Registry::kSettingsKey,
                                               QStringLiteral("SaveMultiPage"), 1) == 1;
  optionSavePages[multi ? 0 : 1]->setChecked(true);
  connect(cmdOk, &QPushButton::clicked, this, [this] {
    // Stored on OK alone, so Cancel leaves the previous preference in place.
    Registry::SetDWORD(HKEY_CURRENT_USER, Registry::kSettingsKey, QStringLiteral("SaveMultiPage"),
                       SaveMultipage() ? 1 : 0);
    m_bCancel = false;
    done(Accepted);
  });
  connect(cmdCancel, &QPushButton::clicked, this, [this] {
    m_bCancel = true;
    done(Rejected);
  });
}

bool dlgScanMsg::SaveMultipage() const { return optionSavePages[0]->isChecked(); }

// Ignoring the event keeps the window up, so the caller gets no answer that did not come from a
// button.
void dlgScanMsg::closeEvent(QCloseEvent* event) { event->ignore(); }
