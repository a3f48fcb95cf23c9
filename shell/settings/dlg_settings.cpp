/*
 * Runs the settings dialog: it fills the controls from per-user registry values and from the word
 * list in the open database, keeps paired controls in step, and stores the result. The controls
 * are connected before they are filled, so the change handlers already run during loading. OK and
 * the window's close both go through SaveSettings, which writes the words before the registry
 * values and answers 6, 7 or 2, where 2 keeps the dialog open. The flag saving_ spans both,
 * because events are still handled during a save. The cache setting is also written as soon as its
 * box changes.
 */
#include "shell/settings/dlg_settings.h"

#include <QScopedValueRollback>
#include <QWhatsThis>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFont>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>

#include "capture/ocr_engine_start.h"
#include "capture/ocr_languages.h"
#include "database/word_list.h"
#include "foundations/app_help.h"
#include "foundations/c_mru.h"
#include "foundations/file_operations.h"
#include "foundations/frm_searchwords.h"
#include "foundations/lanuage.h"
#include "foundations/log_writer.h"
#include "foundations/message_boxes.h"
#include "foundations/program_state/database_globals.h"
#include "foundations/program_state/reader_edition.h"
#include "foundations/registry.h"
#include "foundations/step_over.h"
#include "foundations/window_task.h"
#include "platform/dao/database.h"
#include "platform/dao/lock_wait.h"
#include "platform/ui/message_box.h"
#include "shell/settings/settings_help.h"
#include "shell/settings/words_store.h"

using settings::ocrKey;
using settings::programKey;

namespace {

// Name of the dynamic property in which SetHelpIds leaves a control's help number and from which
// HelpContextId reads it back.
const char kHelpIdProperty[] = "helpContextId";

QString text(int id, const char* defaultText) {
  return Lanuage::GetText(id, QString::fromUtf8(defaultText));
}
QString formatted(int id, const char* defaultText) {
  return Lanuage::FormatText(text(id, defaultText));
}

std::int32_t progValue(const char* name, std::int32_t defaultValue) {
  return Registry::GetDWORDDefault(HKEY_CURRENT_USER, programKey(), QString::fromLatin1(name),
                                   defaultValue);
}
std::int32_t ocrValue(const char* name, std::int32_t defaultValue) {
  return Registry::GetDWORDDefault(HKEY_CURRENT_USER, ocrKey(), QString::fromLatin1(name),
                                   defaultValue);
}
void setProg(const char* name, std::int32_t value) {
  Registry::SetDWORD(HKEY_CURRENT_USER, programKey(), QString::fromLatin1(name), value);
}
void setOcr(const char* name, std::int32_t value) {
  Registry::SetDWORD(HKEY_CURRENT_USER, ocrKey(), QString::fromLatin1(name), value);
}

// An exception_ptr can only be examined by throwing it again. Any failure other than a DaoError
// gets the number Reserved, so the callers have something to log. The pointer must not be null;
// the callers pass the current exception from inside a catch block.
int daoNumber(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const dao::DaoError& e) {
    return e.number();
  } catch (...) {
    return dao::err::Reserved;
  }
}

// Whether the failure is another program holding the database past the wait.
bool heldElsewhere(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const dao::DaoError& e) {
    // Only a DaoError can say this; any other failure counts as an ordinary error.
    return e.held();
  } catch (...) {
    return false;
  }
}

// A group box shows "&" as a mnemonic mark; a path keeps its own.
QString literal(QString s) { return s.replace(QLatin1Char('&'), QStringLiteral("&&")); }

// Qt does not support exceptions leaving a slot, so the handlers connected in CreateControls run
// through this wrapper and not directly.
template <typename F>
void guarded(F&& step) {
  User::StepOver(QStringLiteral("Error in the settings dialog"), std::forward<F>(step));
}

}  // namespace

// The order matters: CreateControls makes the widgets, Form_Load fills them, and only then does
// loaded_ let event() react to an activation of the window.
dlgSettings::dlgSettings(settings::SettingsHooks hooks, QWidget* owner)
    : QDialog(owner), hooks_(std::move(hooks)) {
  // The two pointers are taken over only as a pair, so the size and the on/off flag cannot come
  // from different places. Later code writes through both without a test, so their targets must
  // stay valid as long as the dialog lives.
  if (hooks_.cacheSize && hooks_.cacheEnabled) {
    cacheSize_ = hooks_.cacheSize;
    cacheEnabled_ = hooks_.cacheEnabled;
  }
  setObjectName(QStringLiteral("dlgSettings"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::WindowContextHelpButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  QFont font(QStringLiteral("Arial"));
  font.setPointSizeF(8.25);
  setFont(font);
  CreateControls();
  Form_Load();
  loaded_ = true;
}

void dlgSettings::CreateControls() {
  // This has to come first: the connections need the widgets, and the event filter at the end
  // reaches only the children that exist by then.
  Create(this);

  // Handlers run on a change of state, whether a user or the code made it.
  connect(TabStrip1, &QTabBar::currentChanged, this,
          [this] { guarded([&] { TabStrip1_Click(); }); });
  for (QCheckBox* box : Check)
    connect(box, &QCheckBox::toggled, this, [this] { guarded([&] { Check_Click(); }); });
  // These controls come in pairs that show one setting twice. The index is captured by value, so
  // each handler knows which of the two changed and can update the other, 1 - i.
  for (int i = 0; i < 2; ++i) {
    connect(CheckCache[i], &QCheckBox::toggled, this,
            [this, i] { guarded([&] { CheckCache_Click(i); }); });
    connect(CheckPrint[i], &QCheckBox::toggled, this,
            [this, i] { guarded([&] { CheckPrint_Click(i); }); });
    connect(txtCachePages[i], &QLineEdit::textChanged, this,
            [this, i] { guarded([&] { txtCachePages_Change(i); }); });
  }
  connect(cmdDefaults, &QPushButton::clicked, this,
          [this] { guarded([&] { cmdDefaults_Click(); }); });
  connect(cmdDisplayAdv, &QPushButton::clicked, this,
          [this] { guarded([&] { cmdDisplayAdv_Click(); }); });
  connect(cmdOk, &QPushButton::clicked, this, [this] { guarded([&] { cmdOk_Click(); }); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { guarded([&] { cmdCancel_Click(); }); });
  connect(cbCompress, &QPushButton::clicked, this,
          [this] { guarded([&] { cbCompress_Click(); }); });
  connect(cbRepair, &QPushButton::clicked, this, [this] { guarded([&] { cbRepair_Click(); }); });
  connect(cbSearchWords, &QPushButton::clicked, this,
          [this] { guarded([&] { cbSearchWords_Click(); }); });

  // The dialog sees every key before its controls do.
  for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
}

#if SORTAVO_READER_EDITION
// Holds the reader to its first tab. Putting the index back sends currentChanged again; that
// second call finds index 0 and does nothing, so the recursion ends there.
void dlgSettings::TabStrip1_Click() {
  if (TabStrip1->currentIndex() != 0) TabStrip1->setCurrentIndex(0);
}
#else
void dlgSettings::TabStrip1_Click() { ShowSelectedTab(); }
#endif

// SetHelpIds pointed the global help file name at this dialog's own file; it must not outlast the
// dialog.
dlgSettings::~dlgSettings() {
  // Unloading a hidden dialog saves nothing.
  g_sAppHelpFile.clear();
}

// Prepares the controls once, in the constructor. UpdateSettingsLayout comes last because it
// decides what is shown from the state set up before it, m_bAdvancedShown among it.
void dlgSettings::Form_Load() {
#if SORTAVO_READER_EDITION
  LayOutReaderEdition(this);
#else
  LayOutMainEdition(this);
#endif
  // 3.
  m_bAdvancedShown = false;
  for (int i = 1; i <= 3; ++i) {
    // A widget that fills its own background uses the Window colour, so that role is given the
    // Button colour to tint the whole frame.
    FrameTab[i]->setAutoFillBackground(true);
    QPalette pal = FrameTab[i]->palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Button));
    FrameTab[i]->setPalette(pal);
  }
  // 4.
  CheckCompressMail->setText(text(1137, "Compress documents when send by e-mail"));
  CheckExportText->setText(text(1176,
                                "De naam, sleutelwoorden, notities, etc. van een document "
                                "mee-exporteren als tekstbestand tijdens het exporteren"));
  // The three frames lie on top of each other; ShowSelectedTab hides all but the one that belongs
  // to the selected tab.
  FrameTab[2]->move(FrameTab[1]->pos());
  FrameTab[3]->move(FrameTab[1]->pos());
  // 5.
  ShowSelectedTab();
  FillOcrLanguageCombos();
  // 6.
  lblLogLevel->setText(text(1109, "Log level:"));
  cmdDefaults->setText(text(1108, "Defaults"));
  cmdCancel->setText(text(414, "Annuleren"));
  Frame[5]->setTitle(text(1120, "Scanner settings (TWAIN)"));
  Frame[2]->setTitle(text(1177, "Overige instellingen"));
  // 7.
  static const std::array<std::pair<int, const char*>, 5> scanner = {{
      {1112, "Use buffered transfer while scanning"},
      {1113, "Alternative TWAIN driver"},
      {1114, "Safe mode when using TWAIN"},
      {1115, "Skip intense scanner initialisation"},
      {1116, "TWAIN device selection dialog"},
  }};
  // Row i of the table belongs to Check[i]. The tags, the flag conversions and the help numbers
  // rely on the same order, so a box cannot be moved in one of these places alone.
  for (std::size_t i = 0; i < Check.size(); ++i) {
    Check[i]->setText(text(scanner[i].first, scanner[i].second));
    Check[i]->setProperty("Tag", settings::kTwainTags[i]);
  }
  CheckPrint[0]->setText(text(1117, "Alternative printer driver"));
  CheckPrint[1]->setText(CheckPrint[0]->text());
  for (QCheckBox* p : CheckPrint) p->setProperty("Tag", 1);
  CheckDBCheck->setText(text(1118, "Perform database check at startup"));
  CheckOCRTemplate->setText(text(1119, "Remember last used OCR template"));
  // 8.
  LoadSettings();
  SetHelpIds();
  // 9.
  Frame[3]->setTitle(text(1031, "Recognition languages:"));
  Frame[4]->setTitle(text(1126, "Options:"));
  Frame[6]->setTitle(text(1127, "General"));
  lblInfo[0]->setText(text(1128, "OCR Add-On"));
  lblInfo[1]->setText(
      formatted(1042,
                "The OCR add-on (textrecognition) is not (properly) installed.%n%nInstall the "
                "recognition engine and its language data (the Debian packages tesseract-ocr and "
                "tesseract-ocr-<language>), then start Sortavo again."));
  lblInfo[2]->setText(text(1130, "Advanced settings"));
  lblInfo[3]->setText(
      formatted(1107, "Warning: changes made with this program effect the %nworking of Sortavo."));
  cmdDisplayAdv->setText(text(1129, "Click here to continue"));
  lblPrimary->setText(text(1101, "Primary language:"));
  lblSecondary->setText(text(1102, "Secondary language:"));
  lblOcrAfterScan->setText(text(1178, "Tekstherkenning (OCR) uitvoeren na scansessie"));
  optionOcrAfterScan[0]->setText(text(1179, "Altijd uitvoeren"));
  optionOcrAfterScan[1]->setText(text(1180, "Nooit uitvoeren"));
  optionOcrAfterScan[2]->setText(text(1181, "Vraag stellen"));
  cbOcrOpenDoc->setText(text(1037, "Display result after OCR is processed"));
  txtKeywords->setToolTip(text(502, "In this field you can edit your search words."));
  setWindowTitle(text(501, "Settings"));
  Frame[1]->setTitle(text(899, "List of predefined words:"));
  cbSearchWords->setText(text(546, "Change search description"));
  cbSearchWords->setToolTip(formatted(547,
                                      "With this option it is possible to change the "
                                      "description%nthe words you search for and enter when "
                                      "scanning,%nimporting and editing documents."));
  cbCompress->setText(text(512, "Compact database"));
  cbCompress->setToolTip(text(513, "Compact the database (if possible)"));
  cbRepair->setText(text(510, "Repair database"));
  cbRepair->setToolTip(text(511, "Repair the database"));
  cmdOk->setText(text(516, "OK"));
  // 10.
  FileDB.SetParentForm(this);
  FileDB.SetInitialDir(FileOperations::GetAppPath());
  FileDB.SetDefaultExt(QStringLiteral(".dat"));
  FileDB.SetFilter(text(535, "Databases (*.dat)|*.dat"));
  FileDB.SetFilterIndex(1);
  // 11.
  UpdateSettingsLayout();
}

void dlgSettings::ShowSelectedTab() {
  // Frames count from 1 and tabs from 0, so tab 0 shows FrameTab[1]. The strip must not have more
  // tabs than there are frames.
  for (int i = 1; i <= TabStrip1->count(); ++i) {
    FrameTab[i]->setHidden(TabStrip1->currentIndex() != i - 1);
  }
}

void dlgSettings::FillOcrLanguageCombos() {
  // Loading calls this more than once; without clearing, the languages would be listed twice.
  cmbPrimary->clear();
  cmbSecondary->clear();
  const std::int32_t primary = ocrValue("PrimLanguage", 1);
  const std::int32_t secondary = ocrValue("SecLanguage", 0);
  const QString folder = capture::ocrLanguageFolder();
  int primaryIndex = -1;
  int secondaryIndex = -1;
  for (int index = 0; index < capture::kOcrLanguageCount; ++index) {
    const capture::OcrLanguageEntry entry = capture::FillOcrLanguageTable(index, folder);
    // Languages that are not available get no row, so a row number is not a table index: if entry
    // 0 is missing, entry 1 lands in row 0. That is why each row carries its flag as item data,
    // which ShownSettings reads back.
    if (!entry.available) continue;
    cmbPrimary->addItem(entry.caption, int(entry.flag));
    if (entry.flag == primary) primaryIndex = cmbPrimary->count() - 1;
    cmbSecondary->addItem(entry.caption, int(entry.flag));
    if (entry.flag == secondary) secondaryIndex = cmbSecondary->count() - 1;
  }
  // A stored language that is not in the list falls back to the first row. With no languages at
  // all the box stays without a selection, which ShownSettings reads as 0.
  cmbPrimary->setCurrentIndex(primaryIndex < 0 ? 0 : primaryIndex);
  cmbSecondary->setCurrentIndex(secondaryIndex < 0 ? 0 : secondaryIndex);
}

void dlgSettings::LoadSettings() {
  CheckExportText->setChecked(progValue("ExportProperties", 0) != 0);
  CheckCompressMail->setChecked(progValue("CompressMail", 0) != 0);
  FillOcrLanguageCombos();
  cbOcrOpenDoc->setChecked(ocrValue("AutoOpenDoc", 1) != 0);
  const std::int32_t afterScan = ocrValue("OcrAfterScan", 2);
  // 0 and 1 select their own button; any other stored number, say 7, selects the third, which is
  // also the default.
  optionOcrAfterScan[afterScan == 0 ? 0 : afterScan == 1 ? 1 : 2]->setChecked(true);
  const std::int32_t logLevel = progValue("LogLevel", 0);
  // Clamped to the four buttons: a stored -4 selects the first and 9 the last, so the index stays
  // inside the array.
  optionLogLevel[std::size_t(std::min(3, std::max(0, logLevel)))]->setChecked(true);
  const bool printMode = progValue("PrintMode", 0) != 0;
  CheckPrint[0]->setChecked(printMode);
  CheckPrint[1]->setChecked(printMode);
  CheckDBCheck->setChecked(progValue("DatabaseCheck", 0) != 0);
  CheckOCRTemplate->setChecked(ocrValue("FixedTemplate", 0) != 0);
  LoadCacheSize();
  const auto boxes = settings::twainBoxesFromFlags(progValue("TwainFlags", 0));
  for (std::size_t i = 0; i < Check.size(); ++i) Check[i]->setChecked(boxes[i]);
  WordsRead();
  // Called outright, because boxes that already show the loaded values send no signal, and the
  // rules and the placing of the cache fields are still needed.
  ApplyTwainOptionRules();
}

void dlgSettings::LoadCacheSize() {
  // One registry value holds both the size and the switch: zero or less means the cache is off, so
  // 20 gives an enabled cache of 20 pages and 0 a disabled one.
  const std::int32_t stored = progValue("CacheSize", settings::kDefaultCacheSize);
  *cacheSize_ = stored;
  *cacheEnabled_ = stored > 0;
  const QString shown = settings::cacheTextFromStored(stored);
  for (QLineEdit* field : txtCachePages) field->setText(shown);
  *cacheSize_ = settings::cacheCountFromText(txtCachePages[0]->text()).value;
  // Copied before the boxes are set, because setChecked runs CheckCache_Click, which writes the
  // shared flag itself.
  const bool enabled = *cacheEnabled_;
  for (int i = 0; i < 2; ++i) {
    txtCachePages[i]->setEnabled(enabled);
    lblCachePages[i]->setEnabled(enabled);
  }
  for (QCheckBox* box : CheckCache) box->setChecked(enabled);
}

void dlgSettings::ApplyTwainOptionRules() {
  // Boxes 1 and 3 together decide whether the user may choose box 4. When it is not free, it is
  // switched on and locked.
  if (settings::deviceBoxFree(Check[1]->isChecked(), Check[3]->isChecked())) {
    Check[4]->setEnabled(true);
  } else {
    // If this changes the box, Check_Click enters this method again. The inner call finds the box
    // already checked, sends no signal and ends.
    Check[4]->setChecked(true);
    Check[4]->setEnabled(false);
  }
  CheckCache[0]->setText(text(1182, "Cache inschakelen tijdens multi-page weergave"));
  CheckCache[1]->setText(CheckCache[0]->text());
  lblCachePages[0]->setText(text(1183, "Maximaal aantal pagina's in cache: "));
  lblCachePages[1]->setText(lblCachePages[0]->text());
  for (int i = 0; i < 2; ++i) {
    // The width depends on the translated text, so the label is fitted first and the field then
    // put at its right edge: a label at x 10 that is 180 wide puts the field at x 190.
    lblCachePages[i]->adjustSize();
    txtCachePages[i]->move(lblCachePages[i]->x() + lblCachePages[i]->width(),
                           txtCachePages[i]->y());
  }
}

void dlgSettings::Check_Click() { ApplyTwainOptionRules(); }

void dlgSettings::CheckPrint_Click(int index) {
  // The two print boxes are one setting shown on two tabs.
  QCheckBox* twin = CheckPrint[std::size_t(1 - index)];
  // The comparison ends the exchange: box 0 changes box 1, whose handler finds both equal and
  // stops.
  if (twin->isChecked() != CheckPrint[std::size_t(index)]->isChecked()) {
    twin->setChecked(CheckPrint[std::size_t(index)]->isChecked());
  }
}

// Stores the choice at the click, without waiting for OK. Switching off writes 0 but leaves the
// number in the field, so switching on again takes it from there.
void dlgSettings::CheckCache_Click(int index) {
  const std::size_t i = std::size_t(index);
  const bool checked = CheckCache[i]->isChecked();
  if (checked) {
    const std::int32_t count = settings::cacheCountFromText(txtCachePages[i]->text()).value;
    setProg("CacheSize", count);
    txtCachePages[i]->setEnabled(true);
    lblCachePages[i]->setEnabled(true);
    *cacheSize_ = count;
    *cacheEnabled_ = true;
  } else {
    setProg("CacheSize", 0);
    txtCachePages[i]->setEnabled(false);
    lblCachePages[i]->setEnabled(false);
    *cacheEnabled_ = false;
  }
  const std::size_t t = 1 - i;
  // Only the controls with this index were enabled or disabled above. Changing the twin runs this
  // handler for the other index, which does the same for its own field and label.
  if (CheckCache[t]->isChecked() != checked) CheckCache[t]->setChecked(checked);
  if (txtCachePages[t]->text() != txtCachePages[i]->text()) {
    txtCachePages[t]->setText(txtCachePages[i]->text());
  }
}

void dlgSettings::txtCachePages_Change(int index) {
  QLineEdit* field = txtCachePages[std::size_t(index)];
  const settings::CacheCount count = settings::cacheCountFromText(field->text());
  *cacheSize_ = count.value;
  // Text that does not count as a number is replaced by the default. setText enters this method
  // again, and that inner call sets the shared size to the default's value.
  if (!count.numeric) {
    const QString fallback = QString::number(settings::kDefaultCacheSize);
    if (field->text() != fallback) field->setText(fallback);
  }
  QLineEdit* twin = txtCachePages[std::size_t(1 - index)];
  // The twin's handler runs in turn, finds both texts equal and stops, so the two fields do not
  // keep setting each other.
  if (twin->text() != field->text()) twin->setText(field->text());
}

// Resets the log level, printing, database check, OCR template, TWAIN and cache controls. The
// languages, the other OCR choices, export, mail and the word list stay as they are. CacheSize and
// ShowHints are written at once; the rest is stored only when SaveSettings runs.
void dlgSettings::cmdDefaults_Click() {
  if (ui::MsgBox(text(1110, "Reset to default settings?"), QMessageBox::Question,
                 QMessageBox::Yes | QMessageBox::No, text(1111, "Defaults?")) != QMessageBox::Yes) {
    return;
  }
  optionLogLevel[0]->setChecked(true);
  for (QCheckBox* p : CheckPrint) p->setChecked(false);
  CheckDBCheck->setChecked(true);
  CheckOCRTemplate->setChecked(false);
  Check[0]->setChecked(false);
  Check[1]->setChecked(false);
  Check[2]->setChecked(false);
  Check[3]->setChecked(true);
  Check[4]->setChecked(true);
  *cacheSize_ = settings::kDefaultCacheSize;
  for (int i = 0; i < 2; ++i) {
    txtCachePages[i]->setText(QString::number(settings::kDefaultCacheSize));
    txtCachePages[i]->setEnabled(true);
    lblCachePages[i]->setEnabled(true);
    CheckCache[i]->setChecked(true);
  }
  setProg("CacheSize", settings::kDefaultCacheSize);
  setProg("ShowHints", 255);
  ApplyTwainOptionRules();
}

void dlgSettings::cmdDisplayAdv_Click() {
  m_bAdvancedShown = true;
  UpdateSettingsLayout();
}

// Takes the controls into the same structure that storedSettings returns, so that SaveSettings can
// compare the two and write from this one. The log level and the cache size are not filled in
// here; SaveSettings writes them itself.
settings::ComparedSettings dlgSettings::ShownSettings() const {
  settings::ComparedSettings s;
  std::array<bool, 5> boxes{};
  for (std::size_t i = 0; i < Check.size(); ++i) boxes[i] = Check[i]->isChecked();
  s.twainFlags = settings::twainFlagsFromBoxes(boxes);
  s.printMode = CheckPrint[0]->isChecked() ? 1 : 0;
  s.databaseCheck = CheckDBCheck->isChecked() ? 1 : 0;
  s.fixedTemplate = CheckOCRTemplate->isChecked() ? 1 : 0;
  s.exportProperties = CheckExportText->isChecked() ? 1 : 0;
  s.compressMail = CheckCompressMail->isChecked() ? 1 : 0;
  // Gives the flag kept with the row, not the row number; 0 when nothing is selected.
  s.primLanguage = cmbPrimary->currentIndex() < 0 ? 0 : cmbPrimary->currentData().toInt();
  s.secLanguage = cmbSecondary->currentIndex() < 0 ? 0 : cmbSecondary->currentData().toInt();
  s.autoOpenDoc = cbOcrOpenDoc->isChecked() ? 1 : 0;
  s.ocrAfterScan = 2;
  for (std::size_t i = 0; i < optionOcrAfterScan.size(); ++i) {
    if (optionOcrAfterScan[i]->isChecked()) {
      s.ocrAfterScan = int(i);
      break;
    }
  }
  return s;
}

// Answers 6 when the settings were stored, 7 when the user chose not to store them, and 2 when the
// dialog has to stay open, because the question was cancelled or the database is held elsewhere.
// With bAsk false it stores without a question.
int dlgSettings::SaveSettings(bool bAsk) {
  const settings::ComparedSettings shown = ShownSettings();
  // Read before anything is written: the restart notice at the end compares these old values with
  // the shown ones.
  const settings::ComparedSettings stored = settings::storedSettings();
  if (bAsk && settings::settingsDiffer(shown, stored, m_bWordsChanged)) {
    const auto answer = ui::MsgBox(
        text(1131, "Save the changes made to the settings?"), QMessageBox::Question,
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, text(1132, "Save Changes?"));
    if (answer == QMessageBox::No) return 7;
    if (answer != QMessageBox::Yes) return 2;
  }
  // The word list first: when another program holds the database, nothing
  // is written and the dialog stays open to be confirmed again.
  if (m_bWordsChanged) {
    // On this way out m_bWordsChanged stays set, so the next OK tries the words again.
    if (!WordsWrite()) return 2;
    m_bWordsChanged = false;
  }
  setProg("ExportProperties", shown.exportProperties);
  setProg("CompressMail", shown.compressMail);
  setOcr("PrimLanguage", shown.primLanguage);
  setOcr("SecLanguage", shown.secLanguage);
  setOcr("ErrorMarking", 0);
  setOcr("AutoOpenDoc", shown.autoOpenDoc);
  setOcr("OcrAfterScan", shown.ocrAfterScan);
  setProg("TwainFlags", shown.twainFlags);
  setProg("PrintMode", shown.printMode);
  setProg("DatabaseCheck", shown.databaseCheck);
  setOcr("FixedTemplate", shown.fixedTemplate);
  // An unchecked box stores 0 whatever number the field shows; LoadCacheSize reads that as off.
  setProg("CacheSize", CheckCache[0]->isChecked() ? *cacheSize_ : 0);
  *cacheEnabled_ = CheckCache[0]->isChecked();
  int logLevel = 0;
  for (QRadioButton* option : optionLogLevel) {
    if (option->isChecked()) {
      // The level is the button's caption read as a number, while LoadSettings selects the button
      // by its position. The captions must therefore be the digits of their index; a worded
      // caption would give 0.
      logLevel = option->text().toInt();
      break;
    }
  }
  setProg("LogLevel", logLevel);
  if (shown.twainFlags != stored.twainFlags || shown.databaseCheck != stored.databaseCheck) {
    ui::MsgBox(text(1133, "Some changes will only be applied after you restart Sortavo."),
               QMessageBox::NoIcon, QMessageBox::Ok, text(1134, "Settings..."));
  }
  return 6;
}

bool dlgSettings::DatabaseReadOnly() const {
  // Without the hook the database counts as writable.
  return hooks_.readOnlyDatabase ? hooks_.readOnlyDatabase() : false;
}

bool dlgSettings::OcrAvailable() const {
  // A hook, when given, replaces the two global flags altogether.
  return hooks_.ocrAvailable ? hooks_.ocrAvailable() : (g_bOcrInitialised && g_bOcrAvailable);
}

// Works everything out anew from the current state, so it can be called again whenever that state
// changes, as cmdDisplayAdv_Click does.
void dlgSettings::UpdateSettingsLayout() {
  const bool open = !g_sOpenDatabase.isEmpty();
  const bool readOnly = DatabaseReadOnly();
  // Read-only counts only while a database is open: closed and read-only leaves the buttons
  // enabled, open and read-only disables them. In the reader they are disabled in either case.
  const bool buttons = (!open || !readOnly) && !ReaderEdition;
  for (QPushButton* b : {cbCompress, cbRepair, cbSearchWords}) b->setEnabled(buttons);
  // Stricter than the buttons: the words can be edited only with an open, writable database in the
  // main program, in line with the conditions under which WordsWrite stores them.
  txtKeywords->setReadOnly(!open || ReaderEdition || readOnly);
  const bool ocr = OcrAvailable();
  // The two labels and the two frames exclude each other: without OCR the notice is shown in place
  // of the language and option frames.
  lblInfo[0]->setHidden(ocr);
  lblInfo[1]->setHidden(ocr);
  Frame[3]->setHidden(!ocr);
  Frame[4]->setHidden(!ocr);
  Frame[5]->setHidden(!m_bAdvancedShown);
  Frame[6]->setHidden(!m_bAdvancedShown);
  cmdDefaults->setHidden(!m_bAdvancedShown);
  lblInfo[2]->setHidden(m_bAdvancedShown);
  lblInfo[3]->setHidden(m_bAdvancedShown);
  // The button lies where the General frame shows after it; left on show it
  // would cover that frame's options.
  cmdDisplayAdv->setHidden(m_bAdvancedShown);
}

void dlgSettings::WordsRead() {
  if (g_sOpenDatabase.isEmpty()) {
    txtKeywords->clear();
    return;
  }
  User::WriteLog(QStringLiteral("Reading predefined key words"), true, LOG_INFO);
  try {
    dao::Database* db = hooks_.mainDatabase ? hooks_.mainDatabase() : nullptr;
    // A database name without a usable connection is turned into an error here, so it ends in the
    // same log entry and warning as a failed read.
    if (!db || !db->isOpen()) throw dao::DaoError::make(dao::err::ObjectInvalid);
    const QStringList words = archive::ReadWords(*db);
    // Filling the field is no key press, so it does not set m_bWordsChanged and a freshly loaded
    // list is not written back.
    txtKeywords->setPlainText(settings::textFromWords(words));
    if (hooks_.searchSetWords) hooks_.searchSetWords();
    if (!DatabaseReadOnly() && !ReaderEdition && hooks_.newPicSetSearchWords) {
      hooks_.newPicSetSearchWords();
    }
  } catch (...) {
    const int number = daoNumber(std::current_exception());
    User::WriteLog(QStringLiteral("Error reading key words: ") + QString::number(number), true,
                   LOG_ERROR);
    User::ShowWarning(text(536, "An error occured while reading the key words."), QString(),
                      number);
  }
}

// Answers false only when another program holds the database. With nothing to write, and after any
// other failure, which is logged and shown, it answers true and SaveSettings goes on to the
// registry values.
bool dlgSettings::WordsWrite() {
  dao::Database* db = hooks_.mainDatabase ? hooks_.mainDatabase() : nullptr;
  if (g_sOpenDatabase.isEmpty() || !db || !db->isOpen() || DatabaseReadOnly() || ReaderEdition) {
    return true;
  }
  User::WriteLog(QStringLiteral("Writing predefined key words"), true, LOG_INFO);
  // Each press of OK waits and tells on its own.
  const User::WindowTask attempt(false, User::WindowTask::Kind::Attempt);
  try {
    // All or nothing: a failure leaves the stored list as it was. A write:
    // another program's hold is waited for as long as a write waits.
    const dao::LockWaitForWrite asWrite(*db);
    settings::replaceWords(*db, txtKeywords->toPlainText());
    User::WriteLog(QStringLiteral("Update predefined key words"), true, LOG_INFO);
    if (hooks_.searchSetWords) hooks_.searchSetWords();
    if (hooks_.newPicSetSearchWords) hooks_.newPicSetSearchWords();
  } catch (...) {
    const int number = daoNumber(std::current_exception());
    User::WriteLog(QStringLiteral("Error writing predefined key words: ") + QString::number(number),
                   true, LOG_ERROR);
    // daoNumber has finished its own catch block by now, so the current exception is again the one
    // that ended the write.
    if (heldElsewhere(std::current_exception())) {
      User::ShowDatabaseInUse(QStringLiteral("Your search words have not been saved."), this);
      return false;
    }
    User::ShowWarning(text(538, "An error occured while writing the searchstrings."), QString(), 0);
  }
  return true;
}

// Points the global help file name at the settings help, reads its texts and gives the controls
// their numbers. cmdOk_Click and closeEvent clear that name while saving and put it back if the
// dialog stays open.
void dlgSettings::SetHelpIds() {
  g_sAppHelpFile = settings::settingsHelpFile();
  helpTexts_ = settings::readHelpTexts(g_sAppHelpFile);
  auto give = [this](QWidget* w, int id) {
    w->setProperty(kHelpIdProperty, id);
    // A number without an entry in the help file gives an empty text.
    w->setWhatsThis(helpTexts_.value(id));
  };
  // The five boxes take 3 to 7, directly before the 8 shared by the print boxes; a sixth box would
  // run into that number.
  for (std::size_t i = 0; i < Check.size(); ++i) give(Check[i], 3 + int(i));
  for (QCheckBox* p : CheckPrint) give(p, 8);
  give(CheckDBCheck, 9);
  give(lblLogLevel, 10);
  for (QRadioButton* o : optionLogLevel) give(o, 10);
  give(cmdOk, 11);
  give(cmdCancel, 12);
  give(cmdDefaults, 13);
  give(CheckOCRTemplate, 14);
  for (QCheckBox* c : CheckCache) give(c, 15);
  give(Frame[3], 16);
  give(lblOcrAfterScan, 17);
  give(cbOcrOpenDoc, 18);
  give(Frame[1], 19);
  give(cbSearchWords, 20);
  give(cbCompress, 21);
  give(cbRepair, 22);
  give(CheckCompressMail, 23);
  give(CheckExportText, 24);
  // Frames, labels and fields without a number of their own share 25.
  for (QWidget* w : std::initializer_list<QWidget*>{cmdDisplayAdv,
                                                    Frame[0],
                                                    Frame[2],
                                                    Frame[4],
                                                    Frame[5],
                                                    Frame[6],
                                                    FrameTab[1],
                                                    FrameTab[2],
                                                    FrameTab[3],
                                                    lblCachePages[0],
                                                    lblCachePages[1],
                                                    lblInfo[0],
                                                    lblInfo[1],
                                                    lblInfo[2],
                                                    lblInfo[3],
                                                    lblPrimary,
                                                    lblSecondary,
                                                    optionOcrAfterScan[0],
                                                    optionOcrAfterScan[1],
                                                    optionOcrAfterScan[2],
                                                    TabStrip1,
                                                    txtCachePages[0],
                                                    txtCachePages[1],
                                                    txtKeywords,
                                                    cmbPrimary,
                                                    cmbSecondary}) {
    give(w, 25);
  }
}

int dlgSettings::HelpContextId(const QWidget* control) {
  // A control that was never given a number answers 0, just as no control does.
  return control ? control->property(kHelpIdProperty).toInt() : 0;
}

// Runs at each show and each activation, so the frame names the database that is open at that
// moment. The title has the abbreviated name, the tooltip the full one.
void dlgSettings::Form_Activate() {
  QString name;
  QString tip;
  if (!g_sOpenDatabase.isEmpty()) {
    name = CMRU::AbbreviateName(g_sOpenDatabase, 50);
    tip = g_sOpenDatabase;
  } else {
    name = text(1124, "None");
    tip = QStringLiteral("None");
  }
  Frame[0]->setToolTip(tip);
  // A path such as R&D.dat becomes R&&D.dat here and is shown with one "&". The tooltip gets the
  // path unchanged.
  Frame[0]->setTitle(literal(Lanuage::FormatText(text(1125, "Database (%s)"), {name})));
}

void dlgSettings::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  Form_Activate();
}

bool dlgSettings::event(QEvent* event) {
  // Before loaded_ is set the controls may not exist yet, and Form_Activate uses Frame[0].
  if (event->type() == QEvent::WindowActivate && loaded_) Form_Activate();
  return QDialog::event(event);
}

// Answers true only when the settings were stored and the dialog has ended; CompactOrRepair
// depends on this.
bool dlgSettings::cmdOk_Click() {
  // Storing the words may wait for another program with the windows
  // painting; a second OK is not taken meanwhile.
  if (saving_) return false;
  const QString helpFile = g_sAppHelpFile;
  g_sAppHelpFile.clear();
  int saved = 0;
  {
    // The inner block releases saving_ before done() runs, and the rollback also does so when the
    // save throws.
    const QScopedValueRollback<bool> saving(saving_, true);
    // Pressing OK is the confirmation, so no question is put and only 6 or 2 can come back.
    saved = SaveSettings(false);
  }
  if (saved == 2) {
    g_sAppHelpFile = helpFile;  // still open
    return false;
  }
  done(QDialog::Accepted);
  return true;
}

// Cancel ends the dialog without SaveSettings and so without a question, unlike the window's close
// button, which goes through closeEvent.
void dlgSettings::cmdCancel_Click() { reject(); }

void dlgSettings::reject() { done(QDialog::Rejected); }

void dlgSettings::CompactOrRepair(int mode) {
  if (g_sOpenDatabase.isEmpty()) return;
  // The settings are stored and the dialog is closed before the database work begins. If the save
  // is refused or still running, the work does not start.
  if (!cmdOk_Click()) return;
  if (hooks_.compactRepairDatabases) hooks_.compactRepairDatabases(mode);
}

void dlgSettings::cbCompress_Click() { CompactOrRepair(0); }
void dlgSettings::cbRepair_Click() { CompactOrRepair(1); }

void dlgSettings::cbSearchWords_Click() {
  if (g_sOpenDatabase.isEmpty()) return;
  QWidget* owner = hooks_.mainWindow ? hooks_.mainWindow() : nullptr;
  // The main window owns the editor when there is one, otherwise this dialog does. exec() returns
  // only after the editor has closed, so a local object is enough.
  frmSearchwords editor(owner ? owner : this);
  editor.setWindowModality(Qt::ApplicationModal);
  editor.exec();
}

void dlgSettings::closeEvent(QCloseEvent* event) {
  // Not while OK stores: the window system's close comes through the wait.
  if (saving_) {
    event->ignore();
    return;
  }
  // Held to the end of the method, so an OK or a second close that arrives during the question or
  // the wait is turned away.
  const QScopedValueRollback<bool> saving(saving_, true);
  const QString helpFile = g_sAppHelpFile;
  g_sAppHelpFile.clear();
  // A dialog that is not visible closes without storing anything. Both 6 and 7 let it close; only
  // 2 keeps it open.
  if (isVisible() && SaveSettings(true) == 2) {
    g_sAppHelpFile = helpFile;  // still loaded
    event->ignore();
    return;
  }
  event->accept();
}

// Answers true when the key has been used up. Both eventFilter and keyPressEvent ask here first,
// so these keys work the same wherever the focus is.
bool dlgSettings::PreviewKey(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    // Escape acts as OK: it stores and closes. The key is used up even when the save leaves the
    // dialog open.
    cmdOk_Click();
    return true;
  }
  // Shift+F1 asks what a control is for: the next click on one shows its
  // text from the help file. F1 alone opens the main help.
  if (event->key() == Qt::Key_F1 && event->modifiers().testFlag(Qt::ShiftModifier)) {
    QWhatsThis::enterWhatsThisMode();
    return true;
  }
  if (event->key() == Qt::Key_F1) {
    AppHelp::ShowHelp(this, QStringLiteral("settings.htm"));
    return true;
  }
  return false;
}

// Answers true to swallow the key. Text that arrives without a key press, for instance from the
// field's context menu, is dealt with in txtCachePages_Change.
bool dlgSettings::FilterCacheKey(QKeyEvent* event) {
  const int key = event->key();
  // Let through first, because such keys can carry a control character as their text, which the
  // character test below would judge like typed input.
  if (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Delete ||
      key == Qt::Key_Backspace) {
    return false;
  }
  const QString typed = event->text();
  if (typed.isEmpty()) return false;  // no character: arrows, Home, ...
  return !(typed.size() == 1 && settings::cacheKeyAccepted(typed.at(0)));
}

// Notes key presses instead of comparing texts, so typing a letter and removing it again still
// counts as a change. SaveSettings writes the words only when this mark is set.
void dlgSettings::NoteKeywordsKey(const QKeyEvent* event) {
  const int key = event->key();
  if (key == Qt::Key_Delete || key == Qt::Key_Tab || key == Qt::Key_Backtab) return;
  const bool control = event->modifiers() & Qt::ControlModifier;
  // Control with a letter counts too, so cut and paste are noted even when the key carries no
  // text.
  if (key == Qt::Key_Backspace || key == Qt::Key_Return || key == Qt::Key_Enter ||
      (control && key >= Qt::Key_A && key <= Qt::Key_Z) || !event->text().isEmpty()) {
    m_bWordsChanged = true;
  }
}

// Sees the key presses of the dialog's children before they do; true keeps the key from the
// control.
bool dlgSettings::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  try {
    if (PreviewKey(key)) return true;
    for (QLineEdit* field : txtCachePages) {
      // For a cache field this answer is final: false lets the key reach the field.
      if (watched == field) return FilterCacheKey(key);
    }
    if (watched == txtKeywords) NoteKeywordsKey(key);
  } catch (...) {
    User::WriteLog(QStringLiteral("Unexpected error in the settings dialog"), true, LOG_ERROR);
    // The exception must not leave into Qt's event handling, so the failure is logged and the key
    // dropped.
    return true;
  }
  return false;
}

// Handles keys that reach the dialog itself, for instance those a child left unused. The preview
// has to come before the base class, which would take Escape as a rejection and close without
// storing.
void dlgSettings::keyPressEvent(QKeyEvent* event) {
  try {
    if (PreviewKey(event)) return;
  } catch (...) {
    User::WriteLog(QStringLiteral("Unexpected error in the settings dialog"), true, LOG_ERROR);
    return;
  }
  QDialog::keyPressEvent(event);
}
