// The scan dialog's window and its property half: the session document
// properties, word lists, name box mode, input lock, Clear, keys and the
// unload.

#include "capture/dialog_parts.h"
#include "capture/dlg_new_pic.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "foundations/app_help.h"
#include "foundations/custom_date.h"
#include "foundations/lanuage.h"
#include "foundations/log_writer.h"
#include "foundations/message_boxes.h"
#include "foundations/program_state/database_globals.h"
#include "foundations/registry.h"
#include "foundations/user_utilities.h"
#include "platform/imaging/imaging_control.h"

bool g_bScannerPresent = false;

namespace {
using capture::editableCombo;
using capture::text;

}  // namespace

// With a null lMain the dialog creates an imaging control and owns it; otherwise the control stays
// the caller's and has to outlive its use here. buildWindow comes before the load steps because
// they work on the widgets it makes.
dlgNewPic::dlgNewPic(imaging::ImagingControl* lMain, QWidget* owner, capture::CaptureHooks hooks)
    : QDialog(owner), lMain_(lMain), hooks_(std::move(hooks)) {
  if (!lMain_) {
    ownControl_ = std::make_unique<imaging::ImagingControl>();
    lMain_ = ownControl_.get();
  }
  setObjectName(QStringLiteral("dlgNewPic"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  buildWindow();
  // The form's load.
  SetUserMode(true);
  // Only there to receive the answer; the constructor does not use it.
  bool defaults = false;
  SetSearchDescription(defaults);
  LoadPaperFormats();
  importFolder_ = Registry::GetStringDefault(HKEY_CURRENT_USER, Registry::kSettingsKey,
                                             QStringLiteral("LastImportLocation"), QString());
  filterIndex_ = 0;
  // Paired with RemoveCaptionHost in the destructor, so the dialog is not left registered after it
  // is gone.
  User::AddCaptionHost(this);
}

// The last unload, at program end: the import folder is kept for next time.
dlgNewPic::~dlgNewPic() {
  Registry::SetString(HKEY_CURRENT_USER, Registry::kSettingsKey,
                      QStringLiteral("LastImportLocation"), importFolder_);
  User::RemoveCaptionHost(this);
}

void dlgNewPic::buildWindow() {
  auto* outer = new QGridLayout(this);
  Frame0 = new QGroupBox(text(900, "Properties:"), this);
  Frame0->setObjectName(QStringLiteral("Frame0"));
  auto* grid = new QGridLayout(Frame0);
  // Makes a captionless label in column 0 of the given row; SetSearchDescription supplies the text
  // later.
  auto label = [&](const QString& name, int row) {
    auto* l = new QLabel(Frame0);
    l->setObjectName(name);
    grid->addWidget(l, row, 0);
    return l;
  };
  lblName = label(QStringLiteral("lblName"), 0);
  cmbName[0] = new QComboBox(Frame0);
  cmbName[0]->setObjectName(QStringLiteral("cmbName0"));
  cmbName[1] = editableCombo(Frame0, QStringLiteral("cmbName1"));
  // Both name boxes sit in the same cell, and SetUserMode shows one and hides the other.
  // cmbName[0] only lets the user pick from its list, cmbName[1] also takes typed text.
  grid->addWidget(cmbName[0], 0, 1);
  grid->addWidget(cmbName[1], 0, 1);
  for (int i = 0; i < 5; ++i) {
    lblWord[i] = label(QStringLiteral("lblWord%1").arg(i), 1 + i);
    txtWord[i] = editableCombo(Frame0, QStringLiteral("txtWord%1").arg(i));
    grid->addWidget(txtWord[i], 1 + i, 1);
  }
  lblPostal = label(QStringLiteral("lblPostal"), 6);
  txtPostal = new QLineEdit(Frame0);
  txtPostal->setObjectName(QStringLiteral("txtPostal"));
  grid->addWidget(txtPostal, 6, 1);
  lblNotes = label(QStringLiteral("lblNotes"), 7);
  txtNotes = new QPlainTextEdit(Frame0);
  txtNotes->setObjectName(QStringLiteral("txtNotes"));
  grid->addWidget(txtNotes, 7, 1);
  txtDate = new QCalendarWidget(Frame0);
  txtDate->setObjectName(QStringLiteral("txtDate"));
  txtDate->setToolTip(text(302, "The date for the document"));
  grid->addWidget(txtDate, 6, 2, 2, 1);
  outer->addWidget(Frame0, 0, 0, 1, 3);

  Frame1 = new QGroupBox(text(909, "Scan session:"), this);
  Frame1->setObjectName(QStringLiteral("Frame1"));
  auto* sg = new QGridLayout(Frame1);
  lblScanner = new QLabel(text(314, "Scanner:"), Frame1);
  sg->addWidget(lblScanner, 0, 0);
  cmbSources = new QComboBox(Frame1);
  cmbSources->setObjectName(QStringLiteral("cmbSources"));
  ScannerButton = new QPushButton(text(307, "Choose scanner"), Frame1);
  ScannerButton->setObjectName(QStringLiteral("ScannerButton"));
  sg->addWidget(cmbSources, 0, 1);
  sg->addWidget(ScannerButton, 0, 1);
  auto addList = [&](int row, int labelId, const char* labelText, const QString& name) {
    sg->addWidget(new QLabel(text(labelId, labelText), Frame1), row, 0);
    auto* box = new QComboBox(Frame1);
    box->setObjectName(name);
    sg->addWidget(box, row, 1);
    return box;
  };
  cmbScannerRes = addList(1, 311, "Quality", QStringLiteral("cmbScannerRes"));
  cmbScannerBits = addList(2, 312, "Colors:", QStringLiteral("cmbScannerBits"));
  cmbScannerSize = addList(3, 313, "Format:", QStringLiteral("cmbScannerSize"));
  // The form's own paper formats; the main program's load puts its list in
  // their place.
  cmbScannerSize->addItems({QStringLiteral("A4"), QStringLiteral("A5")});
  // The number is stored as item data beside the translated caption, so a choice can be read
  // without depending on the language.
  cmbScannerRes->addItem(text(335, "Low"), 75);
  cmbScannerRes->addItem(text(336, "Average"), 150);
  cmbScannerRes->addItem(text(337, "High"), 300);
  cmbScannerBits->addItem(text(338, "Black and white"), 1);
  cmbScannerBits->addItem(text(339, "Greyscale"), 8);
  cmbScannerBits->addItem(text(340, "Color"), 24);
  auto check = [&](int id, const char* caption, int tipId, const char* tip, const QString& name,
                   int row, int column) {
    auto* box = new QCheckBox(text(id, caption), Frame1);
    box->setObjectName(name);
    // A tipId of 0 means no tooltip, as for chkDuplex.
    if (tipId) box->setToolTip(text(tipId, tip));
    sg->addWidget(box, row, column);
    return box;
  };
  chkScannerShowUI =
      check(316, "Display scanner software", 303, "Display the software installed with the scanner",
            QStringLiteral("chkScannerShowUI"), 0, 2);
  chkScannerInvert = check(317, "Invert image", 304, "Invert every new document automatically.",
                           QStringLiteral("chkScannerInvert"), 1, 2);
  chkScannerADF =
      check(318, "ADF", 305, "Automatic document feeding", QStringLiteral("chkScannerADF"), 2, 2);
  chkNumberAdd = check(320, "Number", 306, "Automatically number the scanned documents",
                       QStringLiteral("chkNumberAdd"), 3, 2);
  chkDuplex = check(315, "Scan duplex", 0, "", QStringLiteral("chkDuplex"), 4, 2);
  outer->addWidget(Frame1, 1, 0, 1, 3);

  ClearButton = new QPushButton(text(309, "Clear contents"), this);
  ClearButton->setObjectName(QStringLiteral("ClearButton"));
  ClearButton->setToolTip(text(310, "Clear all of the above fields"));
  OkButton = new QPushButton(text(321, "Scan"), this);
  OkButton->setObjectName(QStringLiteral("OkButton"));
  CancelButton = new QPushButton(text(202, "Cancel"), this);
  CancelButton->setObjectName(QStringLiteral("CancelButton"));
  // QDialog presses an auto-default button on Enter. Enter moves between the fields here, so it
  // must not start a scan or cancel by accident.
  for (QPushButton* b : {ClearButton, OkButton, CancelButton}) b->setAutoDefault(false);
  outer->addWidget(ClearButton, 2, 0);
  outer->addWidget(OkButton, 2, 1);
  outer->addWidget(CancelButton, 2, 2);

  connect(ClearButton, &QPushButton::clicked, this, &dlgNewPic::Clear);
  connect(OkButton, &QPushButton::clicked, this, [this] {
    // Set before StartScan, which processes events itself: the check queued by eventFilter on
    // mouse-up may run in there and has to find the flag already set.
    okClick_ = true;
    StartScan();
  });
  OkButton->installEventFilter(this);
  connect(CancelButton, &QPushButton::clicked, this, [this] { close(); });
  connect(ScannerButton, &QPushButton::clicked, this, &dlgNewPic::scannerButtonClicked);
  // activated, like clicked below, fires only on user action, so changing the selection or the
  // check mark from code does not run these handlers.
  connect(cmbSources, &QComboBox::activated, this, &dlgNewPic::sourceChosen);
  connect(chkScannerShowUI, &QCheckBox::clicked, this, &dlgNewPic::ApplyScannerOptions);
  for (QComboBox* box : cmbName) box->installEventFilter(this);
  for (QComboBox* box : txtWord) box->installEventFilter(this);
  txtPostal->installEventFilter(this);
  txtNotes->installEventFilter(this);
}

// Prefers the main window from the hook and falls back to the dialog's parent when the hook is
// empty or gives null. The result can still be null.
QWidget* dlgNewPic::owner() const {
  QWidget* main = hooks_.mainWindow ? hooks_.mainWindow() : nullptr;
  return main ? main : parentWidget();
}

// Keeps the properties for the scan session. Name, words and zip are cut to 50 characters, notes
// are kept whole, and a date that is not valid becomes today. At most 8 words are taken; with a
// shorter list the remaining slots keep their earlier values, so a caller that wants them emptied
// must pass empty strings.
void dlgNewPic::SetDocumentInfo(const QString& name, const QStringList& words, const QString& notes,
                                const QString& zip, const QString& date) {
  name_ = name.left(50);
  for (int i = 0; i < words.size() && i < 8; ++i) words_[i] = words[i].left(50);
  notes_ = notes;
  zip_ = zip.left(50);
  date_ = CustomDate::IsValidYMD(date) ? date : CustomDate::DateToYMD(QDate::currentDate());
}

// An index outside 0 to 7 gives an empty string instead of reading past the array.
QString dlgNewPic::DocumentWords(int index) const {
  return index >= 0 && index < 8 ? words_[index] : QString();
}

void dlgNewPic::SetSearchDescription(bool& bDefaults) {
  capture::SetFieldCaptions(this, lblName, lblWord, lblPostal, lblNotes, bDefaults);
}

// Reloads the word list of the five word boxes and both name boxes, and does nothing without an
// open archive. FillWordBoxes returns 0 on success, so a nonzero number goes straight into the
// warning.
void dlgNewPic::SetSearchWords() {
  if (g_sOpenDatabase.isEmpty() || !g_dbMain.isOpen()) return;
  std::vector<QComboBox*> boxes(txtWord.begin(), txtWord.end());
  boxes.push_back(cmbName[0]);
  boxes.push_back(cmbName[1]);
  if (const int number = capture::FillWordBoxes(boxes)) {
    User::ShowWarning(text(536, "An error occurred while reading the search strings."), QString(),
                      number);
  }
  if (cmbName[0]->count() > 0) cmbName[0]->setCurrentIndex(0);
}

// Chooses which name box is in use: index 1, the editable one, for true and index 0 for false. The
// unused box is found as 1 - m_nActiveCombo. When the mode really changes, the text of the old box
// is handed on to the new one; a repeated call with the same mode leaves the text alone.
void dlgNewPic::SetUserMode(bool bAdminMode) {
  const int before = m_nActiveCombo;
  m_nActiveCombo = bAdminMode ? 1 : 0;
  cmbName[1 - m_nActiveCombo]->hide();
  cmbName[m_nActiveCombo]->show();
  if (before != m_nActiveCombo) {
    User::SelectComboText(cmbName[before]->currentText(), cmbName[m_nActiveCombo]);
  }
}

// Locks or unlocks the inputs and sets m_bIsLoadIng, which also makes Clear, Unload and the Scan
// button's mouse-up check do nothing further while busy. CancelButton stays enabled, but its close
// is refused by Unload.
void dlgNewPic::SetInputsBusy(bool bBusy) {
  m_bIsLoadIng = bBusy;
  QWidget* order[] = {cmbName[1],       cmbName[0],       txtWord[0],    txtWord[1],   txtWord[2],
                      txtWord[3],       txtWord[4],       txtPostal,     txtDate,      txtNotes,
                      chkScannerShowUI, chkScannerInvert, chkScannerADF, chkNumberAdd, chkDuplex,
                      ScannerButton,    ClearButton,      OkButton};
  for (QWidget* w : order) w->setEnabled(!bBusy);
  // With the scanner's own software in use these three lists are left as they are, so ending the
  // busy state does not enable them.
  if (!chkScannerShowUI->isChecked()) {
    for (QComboBox* box : {cmbScannerRes, cmbScannerBits, cmbScannerSize}) box->setEnabled(!bBusy);
  }
}

// Takes over the form's values and, if CheckScanner agrees, ends the dialog with m_bOk set. On
// refusal the dialog stays open and m_bOk is unchanged, although the scanner options and document
// info have already been taken over.
void dlgNewPic::StartScan() {
  QStringList words;
  for (QComboBox* box : txtWord) words << box->currentText();
  // Pads the five words of the form to eight, so that SetDocumentInfo also empties slots 5 to 7
  // rather than leaving values from an earlier call.
  words << QString() << QString() << QString();
  ApplyScannerOptions();
  SetDocumentInfo(cmbName[m_nActiveCombo]->currentText(), words, txtNotes->toPlainText(),
                  txtPostal->text(), CustomDate::DateToYMD(txtDate->selectedDate()));
  if (!CheckScanner()) return;
  m_bOk = true;
  User::WriteLog(QStringLiteral("Scan image..."), true, LOG_INFO);
  hide();
  // Lets the hiding take effect on screen before the caller goes on.
  QApplication::processEvents();
}

// Empties the typed fields and puts the date back to today; ignored while busy. cmbName[0] keeps
// its selection, since it has no edit text to clear.
void dlgNewPic::Clear() {
  if (m_bIsLoadIng) return;
  cmbName[1]->setEditText(QString());
  for (QComboBox* box : txtWord) box->setEditText(QString());
  txtPostal->clear();
  txtNotes->clear();
  txtDate->setSelectedDate(QDate::currentDate());
}

// Returns true only when the dialog may really close. A visible dialog is just hidden with m_bOk
// false, which marks the session as cancelled, and false is returned: the first close hides it,
// and a second one on the hidden dialog is accepted. While busy the close is refused and the
// window stays, but the import folder has been saved by then.
bool dlgNewPic::Unload() {
  Registry::SetString(HKEY_CURRENT_USER, Registry::kSettingsKey,
                      QStringLiteral("LastImportLocation"), importFolder_);
  if (m_bIsLoadIng) return false;
  if (isVisible()) {
    m_bOk = false;
    ApplyScannerOptions();
    hide();
    QApplication::processEvents();
    return false;
  }
  return true;
}

// Does not pass the event to QDialog::closeEvent, which would call reject() for a visible dialog
// and so lead back to close().
void dlgNewPic::closeEvent(QCloseEvent* event) {
  if (Unload()) {
    event->accept();
  } else {
    event->ignore();
  }
}

// Esc: the unload, as Cancel and the close box.
void dlgNewPic::reject() { close(); }

void dlgNewPic::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1) {
    AppHelp::ShowHelp(this, QStringLiteral("documents.htm"));
    return;
  }
  QDialog::keyPressEvent(event);
}

// Handles the Scan button's mouse-up and the keyboard path through the fields. Returning true
// swallows the event; returning false lets the watched widget handle it as usual.
bool dlgNewPic::eventFilter(QObject* watched, QEvent* event) {
  // The Scan button's mouse-up: runs the road unless its click just did.
  if (watched == OkButton && event->type() == QEvent::MouseButtonRelease) {
    if (m_bIsLoadIng) return false;
    // The click follows the release in Qt: let it run, then look again.
    QMetaObject::invokeMethod(
        this,
        [this] {
          // A set flag means the click has already run StartScan, so it is only reset. Otherwise
          // the button was released without a click, and the scan starts here if the dialog is
          // still showing.
          if (okClick_) {
            okClick_ = false;
          } else if (isVisible()) {
            StartScan();
          }
        },
        Qt::QueuedConnection);
    // The button must still get the release, or it would never emit clicked.
    return false;
  }
  if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  // Handled before the Enter rules, so that Enter in the notes still starts a new line.
  if (watched == txtNotes) {
    if (key->key() == Qt::Key_A && key->modifiers() == Qt::ControlModifier) {
      txtNotes->selectAll();
      return true;
    }
    return false;
  }
  // From here on only Enter matters. It leads from the name through txtWord[0] to txtWord[4], then
  // to txtPostal and last to txtNotes.
  if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
  if (watched == cmbName[0] || watched == cmbName[1]) {
    if (txtWord[0]->isVisible()) txtWord[0]->setFocus();
    // Swallowed even when the focus could not move, so Enter does not travel on to the dialog.
    return true;
  }
  for (int i = 0; i < 5; ++i) {
    if (watched == txtWord[i]) {
      // For example, Enter in txtWord[3] focuses txtWord[4], and Enter there leaves the word boxes
      // for txtPostal, as index 5 does not exist.
      if (i < 4) {
        txtWord[i + 1]->setFocus();
      } else {
        txtPostal->setFocus();
      }
      return true;
    }
  }
  if (watched == txtPostal) {
    txtNotes->setFocus();
    return true;
  }
  return false;
}
