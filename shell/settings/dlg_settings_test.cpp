// The settings dialog driven by keys and clicks over real settings files and
// a real main database.

#include "shell/settings/dlg_settings.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QWhatsThis>

#include "database/archive_passwords.h"
#include "database/archive_templates.h"
#include "database/word_list.h"
#include "foundations/c_mru.h"
#include "foundations/file_operations.h"
#include "foundations/frm_searchwords.h"
#include "foundations/program_state/database_globals.h"
#include "foundations/program_state/program_globals.h"
#include "foundations/registry.h"
#include "foundations/test_colour_log.h"
#include "foundations/test_desktop.h"
#include "platform/dao/test_lock_wait_bounds.h"
#include "platform/ui/twips.h"
#include "shell/settings/settings_help.h"
#include "shell/settings/settings_host.h"
#include "shell/settings/words_store.h"
#include "testsupport/child_test.h"
#include "testsupport/message_box_answerer.h"
#include "testsupport/other_program_hold.h"
#include "testsupport/test_environment.h"

namespace {

using testsupport::MessageBoxAnswerer;

// Keys are spelled with backslashes as in the registry; the Ocr values sit in a subkey of the
// program's own key, so a value name alone does not tell which of the two helper pairs below must
// be used.
const QString kProg = QString::fromLatin1(Registry::kSettingsKey);
const QString kOcr = kProg + "\\Ocr";

// A value that was never written comes back as Registry::kMissingNumber, not as 0, so a test can
// tell "stored as 0" from "not stored". The ShowHints check in the Escape test relies on this.
std::int32_t prog(const char* name) { return Registry::GetDWORD(HKEY_CURRENT_USER, kProg, name); }
std::int32_t ocr(const char* name) { return Registry::GetDWORD(HKEY_CURRENT_USER, kOcr, name); }
void setProg(const char* name, std::int32_t v) {
  Registry::SetDWORD(HKEY_CURRENT_USER, kProg, name, v);
}
void setOcr(const char* name, std::int32_t v) {
  Registry::SetDWORD(HKEY_CURRENT_USER, kOcr, name, v);
}

// A check box reacts to a click on its box or caption, not beyond.
void click(QAbstractButton* button) {
  // Without a position QTest clicks the centre of the widget, which for a wide check box with a
  // short caption lies past the text and would toggle nothing. Six pixels from the left edge at
  // half height falls on the box itself.
  QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

// Keeps the entries in list order, so comparing the result with a QStringList checks the order and
// the absence of extra entries as well as the texts.
QStringList comboTexts(const QComboBox* combo) {
  QStringList texts;
  for (int i = 0; i < combo->count(); ++i) texts << combo->itemText(i);
  return texts;
}

// Gives each test an empty settings folder, a new archive made from the Folders template and hooks
// that record what the dialog asks of its host. A test sets stored values or the fields below
// first, then builds a dialog, which reads them while loading. Dialogs must be gone before the
// fixture is, because the hooks capture it and point into it.
struct SettingsDialog : ::testing::Test {
  void SetUp() override {
    dir = testsupport::makeScratchDir("settings");
    // Has to come before the first settings access of the test: from here on values are read from
    // and written to the scratch folder, where nothing is stored yet, so each value starts out
    // missing.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir + "/config");
    path = dir + "/Scan.dat";
    archive::writeTemplate(archive::Template::Folders, path);
    db = dao::Database::open(path, false, false,
                             archive::connectString(archive::PasswordRole::Version5));
    // The dialog takes the name of the open database from this global and the connection from the
    // mainDatabase hook. The two are set separately, so a test that wants no database must clear
    // this one and close db too.
    g_sOpenDatabase = path;
    g_sHelpFile = dir + "/no-help.chm";  // F1 reports a missing file, never starts a viewer
  }
  // The globals and the settings path belong to the whole process, so they are put back here;
  // otherwise the next test would start with this one's database name, help file or settings
  // folder.
  void TearDown() override {
    g_sOpenDatabase.clear();
    g_sAppHelpFile.clear();
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, testsupport::settingsDir());
  }
  settings::SettingsHooks hooks() {
    settings::SettingsHooks h;
    // Asked anew at each call, so closing db in the middle of a test makes the hook answer with
    // null from then on, even for a dialog that is already open.
    h.mainDatabase = [this] { return db.isOpen() ? &db : nullptr; };
    h.readOnlyDatabase = [this] { return readOnly; };
    h.ocrAvailable = [this] { return ocrAvailable; };
    // The dialog writes through these two pointers straight into the fixture, which lets a test
    // see the live cache setting apart from the stored CacheSize.
    h.cacheSize = &cacheSize;
    h.cacheEnabled = &cacheEnabled;
    h.compactRepairDatabases = [this](int mode) { jobs.append(mode); };
    h.searchSetWords = [this] { ++searchRefreshes; };
    h.newPicSetSearchWords = [this] { ++newPicRefreshes; };
    return h;
  }
  // Uses show() and not exec(), so the call returns at once and the test can send keys and clicks
  // itself. The caller owns the dialog; leaving the block or calling reset() unloads it.
  std::unique_ptr<dlgSettings> shown() {
    auto dialog = std::make_unique<dlgSettings>(hooks());
    dialog->show();
    return dialog;
  }
  // Both steps are needed: the tab only brings up the page with the warning, and the button then
  // uncovers the frames with the advanced controls. Tests call this before clicking any of those
  // controls.
  void showAdvanced(dlgSettings& d) {
    d.TabStrip1->setCurrentIndex(2);
    QTest::mouseClick(d.cmdDisplayAdv, Qt::LeftButton);
  }

  QString dir, path;
  dao::Database db;
  bool readOnly = false;
  bool ocrAvailable = true;
  // Starts at a number that is no page count, so a later 35 or 20 can only have come from the
  // dialog.
  std::int32_t cacheSize = -1;
  bool cacheEnabled = false;
  // The modes passed to the compact and repair hook, in call order: 0 from the compress button, 1
  // from the repair button.
  QList<int> jobs;
  int searchRefreshes = 0;
  int newPicRefreshes = 0;
};

// The dialog is built but not shown here. The checks use isHidden(), which tells whether a control
// itself was hidden; isVisible() would be false for every control of an unshown dialog.
TEST_F(SettingsDialog, LoadsThreeTabsWithSizesCaptionsAndHiddenCopies) {
  dlgSettings d(hooks());
  EXPECT_EQ(d.windowTitle(), "Settings");
  ASSERT_EQ(d.TabStrip1->count(), 3);
  EXPECT_EQ(d.TabStrip1->tabText(0), "General");
  EXPECT_EQ(d.TabStrip1->tabText(1), "Text recognition");
  EXPECT_EQ(d.TabStrip1->tabText(2), "Advanced");
  // Sizes are given in twips, 1440 to the inch. Adding 0.5 before the cut to int rounds to the
  // nearest pixel: at 96 dots per inch a pixel is 15 twips, so 7275 by 5925 becomes 485 by 395.
  EXPECT_EQ(d.size(),
            QSize(int(ui::twipsToPixelsX(7275) + 0.5), int(ui::twipsToPixelsY(5925) + 0.5)));
  EXPECT_EQ(d.txtKeywords->height(), int(ui::twipsToPixelsY(1815) + 0.5));
  EXPECT_EQ(d.Frame[2]->y(), int(ui::twipsToPixelsY(2760) + 0.5));
  // The second element of each of these pairs is a copy that stays out of sight; the first is the
  // one the user works with.
  for (QWidget* copy : std::initializer_list<QWidget*>{d.CheckPrint[1], d.CheckCache[1],
                                                       d.lblCachePages[1], d.txtCachePages[1]}) {
    EXPECT_TRUE(copy->isHidden()) << copy->objectName().toStdString();
  }
  EXPECT_TRUE(d.lblLogLevel->parentWidget()->isHidden());
  // Formatted texts: "%n" is a line break.
  EXPECT_EQ(d.lblInfo[3]->text(),
            "Warning: changes made with this program effect the \r\nworking of Sortavo.");
  EXPECT_TRUE(d.cbSearchWords->toolTip().contains("description\r\nthe words"));
  // One page shows at a time; the advanced settings wait behind the warning.
  EXPECT_FALSE(d.FrameTab[1]->isHidden());
  EXPECT_TRUE(d.FrameTab[2]->isHidden());
  // Changing the index in code has the same effect as a click on the tab, since the tab bar
  // signals the change either way.
  d.TabStrip1->setCurrentIndex(2);
  EXPECT_TRUE(d.FrameTab[1]->isHidden());
  EXPECT_FALSE(d.FrameTab[3]->isHidden());
  EXPECT_TRUE(d.Frame[5]->isHidden());
  EXPECT_FALSE(d.lblInfo[3]->isHidden());
  QTest::mouseClick(d.cmdDisplayAdv, Qt::LeftButton);
  EXPECT_FALSE(d.Frame[5]->isHidden());
  EXPECT_FALSE(d.Frame[6]->isHidden());
  EXPECT_FALSE(d.cmdDefaults->isHidden());
  EXPECT_TRUE(d.lblInfo[2]->isHidden());
  // The hidden file dialog of the database operations.
  EXPECT_EQ(d.FileDB.DefaultExt(), ".dat");
  EXPECT_EQ(d.FileDB.FilterIndex(), 1);
  EXPECT_EQ(CFileDlg::Plain(d.FileDB.InitialDir()), FileOperations::GetAppPath());
}

// Escape acts like OK here: it stores everything and closes as accepted. The key goes to the word
// box on purpose, to show that the dialog takes it before the box can count it as typing.
TEST_F(SettingsDialog, EscapeSavesEveryValueWithoutAsking) {
  // Both values lie outside what the dialog keeps. The four log level buttons cover 0 to 3, so 5
  // is pulled down to 3, and the stored ErrorMarking of 7 is replaced by 0.
  setProg("LogLevel", 5);
  setOcr("ErrorMarking", 7);
  MessageBoxAnswerer answerer;
  auto d = shown();
  d->txtKeywords->setFocus();
  QTest::keyClick(d->txtKeywords, Qt::Key_Escape);
  EXPECT_TRUE(d->isHidden());
  EXPECT_EQ(d->result(), QDialog::Accepted);  // saved, not rejected
  EXPECT_TRUE(answerer.boxes().isEmpty());
  EXPECT_FALSE(d->WordsChanged());  // Escape never reached the box
  EXPECT_EQ(prog("LogLevel"), 3);
  EXPECT_EQ(ocr("ErrorMarking"), 0);
  // Missing values take the dialog's defaults.
  EXPECT_EQ(prog("ExportProperties"), 0);
  EXPECT_EQ(prog("CompressMail"), 0);
  EXPECT_EQ(ocr("PrimLanguage"), 1);
  EXPECT_EQ(ocr("SecLanguage"), 0);
  EXPECT_EQ(ocr("AutoOpenDoc"), 1);
  EXPECT_EQ(ocr("OcrAfterScan"), 2);
  EXPECT_EQ(prog("PrintMode"), 0);
  EXPECT_EQ(prog("DatabaseCheck"), 0);
  EXPECT_EQ(ocr("FixedTemplate"), 0);
  EXPECT_EQ(prog("CacheSize"), 20);
  EXPECT_EQ(prog("TwainFlags"), 0);
  // Saving leaves ShowHints alone, so it is still missing; the Defaults button is what writes it,
  // as 255.
  EXPECT_EQ(prog("ShowHints"), Registry::kMissingNumber);
  EXPECT_TRUE(g_sAppHelpFile.isEmpty());
}

// Values out of range go to the nearest end: -4 becomes log level 0, and 9 becomes 2, the last of
// the three OCR options. A negative page count loads as cache off, with 20 in the field ready for
// switching it on.
TEST_F(SettingsDialog, StrangeStoredValuesLoadSafely) {
  setProg("LogLevel", -4);
  setOcr("OcrAfterScan", 9);
  setProg("CacheSize", -3);
  // Only the low five bits are the dialog's. 0x7FFFFF00 | 31 loads as 31, so the high bits are
  // gone after the save, and that difference alone brings the restart notice.
  setProg("TwainFlags", 0x7FFFFF00 | 31);
  // A text where a number belongs is not treated as missing: a missing PrintMode is saved as 0 in
  // the Escape test, while this one loads ticked and is saved as 1.
  Registry::SetString(HKEY_CURRENT_USER, kProg, "PrintMode", "yes");
  MessageBoxAnswerer answerer;
  dlgSettings d(hooks());
  EXPECT_TRUE(d.optionLogLevel[0]->isChecked());
  EXPECT_TRUE(d.optionOcrAfterScan[2]->isChecked());
  EXPECT_FALSE(d.CheckCache[0]->isChecked());
  EXPECT_EQ(d.txtCachePages[0]->text(), "20");
  EXPECT_TRUE(d.CheckPrint[0]->isChecked());
  for (int i : {0, 2, 3, 4}) EXPECT_TRUE(d.Check[std::size_t(i)]->isChecked()) << i;
  // The driver box runs against the flags: it is cleared although all five bits are set, and it is
  // ticked when the flags are 0.
  EXPECT_FALSE(d.Check[1]->isChecked());
  d.SaveSettings(false);
  EXPECT_EQ(prog("TwainFlags"), 31);
  EXPECT_EQ(prog("PrintMode"), 1);
  EXPECT_EQ(prog("LogLevel"), 0);
  EXPECT_EQ(ocr("OcrAfterScan"), 2);
  EXPECT_EQ(answerer.boxes().size(), 1);  // the flags changed: restart notice
}

// 16 ticks the device box alone and leaves it free. 26 is 16 + 8 + 2: the bits 8 and 2 bring a
// cleared driver box and a ticked skip box, and the device box is then ticked and locked. Missing
// flags behave like 0.
TEST_F(SettingsDialog, ScannerBoxesFollowTheStoredFlags) {
  struct Case {
    std::int32_t stored;  // kMissingNumber: missing
    bool driver, skip, device, deviceEnabled;
  };
  const Case cases[] = {
      {16, true, false, true, true},
      {26, false, true, true, false},
      {Registry::kMissingNumber, true, false, false, true},
  };
  for (const Case& c : cases) {
    // A new folder for each case, since the flags stored by the case before would otherwise still
    // be there when the last case needs them missing.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       testsupport::makeScratchDir("twain"));
    if (c.stored != Registry::kMissingNumber) setProg("TwainFlags", c.stored);
    MessageBoxAnswerer answerer;
    dlgSettings d(hooks());
    // Loading alone already stores 0 for missing flags. The save that follows therefore finds 0
    // before and after, and no restart notice appears on a first run.
    EXPECT_EQ(prog("TwainFlags"), c.stored == Registry::kMissingNumber ? 0 : c.stored);
    EXPECT_EQ(d.Check[1]->isChecked(), c.driver) << c.stored;
    EXPECT_EQ(d.Check[3]->isChecked(), c.skip) << c.stored;
    EXPECT_EQ(d.Check[4]->isChecked(), c.device) << c.stored;
    EXPECT_EQ(d.Check[4]->isEnabled(), c.deviceEnabled) << c.stored;
    // Saved unchanged: the same flags, and no restart notice.
    d.SaveSettings(false);
    EXPECT_EQ(prog("TwainFlags"), c.stored == Registry::kMissingNumber ? 0 : c.stored);
    EXPECT_TRUE(answerer.boxes().isEmpty()) << c.stored;
  }
}

// The device box can be changed only while the driver box is ticked and the skip box is not.
// Clearing the driver box ticks and locks the device box; ticking it again unlocks the device box
// but leaves it ticked.
TEST_F(SettingsDialog, DriverBoxForcesTheDeviceBox) {
  setProg("TwainFlags", 0);
  auto d = shown();
  showAdvanced(*d);
  ASSERT_FALSE(d->Check[4]->isChecked());
  // Flags of 0 load with the driver box ticked, so this first click clears it and the next one
  // ticks it again.
  click(d->Check[1]);
  EXPECT_TRUE(d->Check[4]->isChecked());
  EXPECT_FALSE(d->Check[4]->isEnabled());
  click(d->Check[1]);
  EXPECT_TRUE(d->Check[4]->isChecked());
  EXPECT_TRUE(d->Check[4]->isEnabled());
  click(d->Check[3]);
  EXPECT_FALSE(d->Check[4]->isEnabled());
  // The count field sits right after its label, which sized itself.
  EXPECT_EQ(d->txtCachePages[0]->x(), d->lblCachePages[0]->x() + d->lblCachePages[0]->width());
}

// Follows one page count through three places: the text field, the live cacheSize, which changes
// with each accepted key, and the stored CacheSize, which changes only with a click on the cache
// box, OK or closing.
TEST_F(SettingsDialog, PageCountFieldTakesDigitsAndPointAndActsAtOnce) {
  setProg("CacheSize", 35);
  auto d = shown();
  showAdvanced(*d);
  QLineEdit* field = d->txtCachePages[0];
  EXPECT_EQ(field->text(), "35");
  EXPECT_EQ(cacheSize, 35);
  EXPECT_TRUE(cacheEnabled);
  field->setFocus();
  field->selectAll();
  // Of "a-1x.5 " the letters, the minus and the blank are refused, which leaves "1.5". The
  // selected 35 stays until the first accepted key, the 1, replaces it.
  QTest::keyClicks(field, "a-1x.5 ");
  EXPECT_EQ(field->text(), "1.5");
  EXPECT_EQ(cacheSize, 2);  // halves go to the even number
  // The hidden copy of the field is kept in step with the visible one.
  EXPECT_EQ(d->txtCachePages[1]->text(), "1.5");
  field->selectAll();
  // Together with 1.5 above this fixes the rounding: 1.5 goes up to 2 and 2.5 goes down to 2.
  // Rounding halves upwards would give 3 here.
  QTest::keyClicks(field, "2.5");
  EXPECT_EQ(cacheSize, 2);
  field->selectAll();
  // The field holds three characters, so the fourth digit is dropped and the count becomes 123.
  QTest::keyClicks(field, "1234");
  EXPECT_EQ(field->text(), "123");
  EXPECT_EQ(cacheSize, 123);
  // Emptied or a lone point: 20 at once.
  field->selectAll();
  QTest::keyClick(field, Qt::Key_Backspace);
  EXPECT_EQ(field->text(), "20");
  field->selectAll();
  QTest::keyClicks(field, ".");
  EXPECT_EQ(field->text(), "20");
  EXPECT_EQ(cacheSize, 20);
  field->selectAll();
  QTest::keyClicks(field, "1.2");
  EXPECT_EQ(cacheSize, 1);
  // Typing stores nothing; the box click stores at once, both ways, and
  // Cancel does not undo it.
  EXPECT_EQ(prog("CacheSize"), 35);
  // The first click switches the cache off and stores 0, the sign for "off". The second switches
  // it on and stores the rounded count of the field: "1.2" gives 1.
  click(d->CheckCache[0]);
  EXPECT_EQ(prog("CacheSize"), 0);
  EXPECT_FALSE(cacheEnabled);
  EXPECT_FALSE(field->isEnabled());
  EXPECT_FALSE(d->CheckCache[1]->isChecked());
  click(d->CheckCache[0]);
  EXPECT_EQ(prog("CacheSize"), 1);
  EXPECT_TRUE(cacheEnabled);
  QTest::mouseClick(d->cmdCancel, Qt::LeftButton);
  EXPECT_TRUE(d->isHidden());
  EXPECT_EQ(prog("CacheSize"), 1);
}

// A count of 0 and a switched-off cache are stored alike, as CacheSize 0. The typed 0 is therefore
// not shown again: the next dialog has the box cleared and offers 20.
TEST_F(SettingsDialog, CountOfZeroSavesTheCacheOff) {
  {
    auto d = shown();
    // The field lies on a page that is not showing; QTest sends the keys to the widget it is
    // given, so neither the tab nor the focus matters.
    d->txtCachePages[0]->selectAll();
    QTest::keyClicks(d->txtCachePages[0], "0");
    QTest::mouseClick(d->cmdOk, Qt::LeftButton);
  }
  EXPECT_EQ(prog("CacheSize"), 0);
  dlgSettings again(hooks());
  EXPECT_FALSE(again.CheckCache[0]->isChecked());
  EXPECT_EQ(again.txtCachePages[0]->text(), "20");
  EXPECT_FALSE(cacheEnabled);
}

// Defaults mostly changes what the controls show, which Cancel throws away. The cache count and
// ShowHints are written to the settings at once and so outlast Cancel.
TEST_F(SettingsDialog, DefaultsThenCancelKeepsOnlyCacheAndHints) {
  // Each starting value differs from its default (flags 26, print mode 0, log level 0, cache 20),
  // so the checks after the click can tell that the control was really reset.
  setProg("TwainFlags", 16);
  setProg("PrintMode", 1);
  setProg("LogLevel", 2);
  setProg("CacheSize", 0);
  MessageBoxAnswerer answerer({QMessageBox::Yes});
  auto d = shown();
  showAdvanced(*d);
  QTest::mouseClick(d->cmdDefaults, Qt::LeftButton);
  ASSERT_EQ(answerer.boxes().size(), 1);
  EXPECT_EQ(answerer.boxes()[0].text, "Reset to default settings?");
  EXPECT_EQ(answerer.boxes()[0].icon, QMessageBox::Question);
  EXPECT_TRUE(d->optionLogLevel[0]->isChecked());
  EXPECT_FALSE(d->CheckPrint[0]->isChecked());
  EXPECT_TRUE(d->CheckDBCheck->isChecked());
  EXPECT_FALSE(d->Check[1]->isChecked());
  EXPECT_TRUE(d->Check[3]->isChecked());
  EXPECT_TRUE(d->Check[4]->isChecked());
  EXPECT_TRUE(d->CheckCache[0]->isChecked());
  EXPECT_EQ(d->txtCachePages[0]->text(), "20");
  EXPECT_EQ(prog("CacheSize"), 20);
  EXPECT_EQ(prog("ShowHints"), 255);
  QTest::mouseClick(d->cmdCancel, Qt::LeftButton);
  EXPECT_EQ(prog("TwainFlags"), 16);
  EXPECT_EQ(prog("PrintMode"), 1);
  EXPECT_EQ(prog("LogLevel"), 2);
  EXPECT_EQ(prog("CacheSize"), 20);
}

TEST_F(SettingsDialog, DefaultsThenOkSavesTwainFlags26) {
  // Answers are used up in order: Yes for the reset question, then OK for the restart notice.
  MessageBoxAnswerer answerer({QMessageBox::Yes, QMessageBox::Ok});
  auto d = shown();
  showAdvanced(*d);
  QTest::mouseClick(d->cmdDefaults, Qt::LeftButton);
  QTest::mouseClick(d->cmdOk, Qt::LeftButton);
  // 26 is 2 + 8 + 16, the flags for a cleared driver box with the skip and device boxes ticked. A
  // mere first save stores 0 for these flags and for DatabaseCheck, so the defaults of the button
  // are not those of missing values.
  EXPECT_EQ(prog("TwainFlags"), 26);
  EXPECT_EQ(prog("DatabaseCheck"), 1);
  // Both differ from what was stored: the restart notice, OK only, no icon.
  ASSERT_EQ(answerer.boxes().size(), 2);
  EXPECT_EQ(answerer.boxes()[1].text,
            "Some changes will only be applied after you restart Sortavo.");
  EXPECT_EQ(answerer.boxes()[1].title, "Settings...");
  EXPECT_EQ(answerer.boxes()[1].buttons, QMessageBox::Ok);
  EXPECT_EQ(answerer.boxes()[1].icon, QMessageBox::NoIcon);
}

// Each case changes one box and presses OK. Both starting values are stored beforehand, so that a
// difference can only come from the box that was clicked.
TEST_F(SettingsDialog, RestartNoticeOnlyForScannerOrDatabaseCheck) {
  struct Case {
    const char* change;
    bool notice;
  };
  const Case cases[] = {
      {"DatabaseCheck", true}, {"TwainFlags", true}, {"PrintMode", false}, {"CompressMail", false}};
  for (const Case& c : cases) {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       testsupport::makeScratchDir("notice"));
    setProg("TwainFlags", 16);
    setProg("DatabaseCheck", 1);
    MessageBoxAnswerer answerer;
    auto d = shown();
    showAdvanced(*d);
    const QString change = c.change;
    QCheckBox* box = change == "DatabaseCheck" ? d->CheckDBCheck
                     : change == "TwainFlags"  ? d->Check[0]
                     : change == "PrintMode"   ? d->CheckPrint[0]
                                               : d->CheckCompressMail;
    // The mail box is on the general page and the other three are on the advanced one, so the page
    // with the box has to be in front before the click.
    d->TabStrip1->setCurrentIndex(change == "CompressMail" ? 0 : 2);
    click(box);
    QTest::mouseClick(d->cmdOk, Qt::LeftButton);
    EXPECT_EQ(answerer.boxes().size(), c.notice ? 1 : 0) << c.change;
    // The expected value is 1 plus a correction. The scanner flags go from 16 to 17 by their bit
    // 1, the database check goes from 1 to 0 and is written as 1 - 1, and the other two go from 0
    // to 1.
    EXPECT_EQ(prog(c.change), 1 + (change == "TwainFlags"      ? 16
                                   : change == "DatabaseCheck" ? -1
                                                               : 0))
        << c.change;
  }
}

TEST_F(SettingsDialog, CloseBoxAsksOnlyWhenSomethingDiffers) {
  // Only the page count changed: no question, and the count is saved.
  {
    MessageBoxAnswerer answerer;
    auto d = shown();
    d->txtCachePages[0]->selectAll();
    QTest::keyClicks(d->txtCachePages[0], "7");
    EXPECT_TRUE(d->close());
    EXPECT_TRUE(answerer.boxes().isEmpty());
    EXPECT_EQ(prog("CacheSize"), 7);
  }
  // A typed and removed character asks; Cancel keeps the dialog open with
  // its help file, No closes without saving, Yes rewrites the words.
  settings::replaceWords(db, "b\na");
  {
    // The first close() is answered with Cancel and returns false with the dialog still open; the
    // second is answered with No and closes without saving, so CompressMail stays 0.
    MessageBoxAnswerer answerer({QMessageBox::Cancel, QMessageBox::No});
    auto d = shown();
    d->txtKeywords->setFocus();
    // The text ends as it began, but the keys have set the changed flag. The question depends on
    // that flag, not on a comparison of the texts.
    QTest::keyClick(d->txtKeywords, Qt::Key_X);
    QTest::keyClick(d->txtKeywords, Qt::Key_Backspace);
    d->CheckCompressMail->setChecked(true);
    EXPECT_FALSE(d->close());
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(g_sAppHelpFile, settings::settingsHelpFile());
    ASSERT_EQ(answerer.boxes().size(), 1);
    EXPECT_EQ(answerer.boxes()[0].text, "Save the changes made to the settings?");
    EXPECT_EQ(answerer.boxes()[0].title, "Save Changes?");
    EXPECT_EQ(answerer.boxes()[0].buttons,
              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_TRUE(d->close());
    EXPECT_EQ(prog("CompressMail"), 0);
  }
  // Takes one word out of the table behind the dialog's back, so the box starts with "b" alone and
  // the return of "a" proves that Yes wrote the list.
  db.execute("DELETE FROM WORDS WHERE WORD = 'a'");
  {
    MessageBoxAnswerer answerer({QMessageBox::Yes});
    auto d = shown();
    EXPECT_EQ(d->txtKeywords->toPlainText(), "b\n");
    d->txtKeywords->setPlainText("a\nb\n");  // as a mouse paste would: no key
    d->txtKeywords->setFocus();
    // setPlainText does not set the changed flag; without these two keys the new list would not
    // count as changed and would not be written.
    QTest::keyClick(d->txtKeywords, Qt::Key_Y);
    QTest::keyClick(d->txtKeywords, Qt::Key_Backspace);
    EXPECT_TRUE(d->close());
    EXPECT_EQ(answerer.boxes().size(), 1);
    EXPECT_EQ(archive::ReadWords(db), (QStringList{"a", "b"}));
  }
  // Unloading a hidden dialog saves nothing.
  {
    MessageBoxAnswerer answerer;
    auto d = shown();
    d->CheckCompressMail->setChecked(true);
    QTest::mouseClick(d->cmdCancel, Qt::LeftButton);
    // Cancel has only hidden the dialog. Destroying it afterwards must neither ask about the
    // ticked box nor store it.
    d.reset();
    EXPECT_TRUE(answerer.boxes().isEmpty());
    EXPECT_EQ(prog("CompressMail"), 0);
    EXPECT_TRUE(g_sAppHelpFile.isEmpty());
  }
}

TEST_F(SettingsDialog, WhichKeysCountAsTypedWords) {
  // The keys that count are those that carry a character, control characters included: Backspace,
  // Return and Ctrl+V do, while Delete, the arrows and Shift alone do not. A read-only box counts
  // them just the same, though its text cannot change.
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool counts;
  };
  const Case cases[] = {
      {Qt::Key_A, Qt::NoModifier, true},       {Qt::Key_Backspace, Qt::NoModifier, true},
      {Qt::Key_Return, Qt::NoModifier, true},  {Qt::Key_V, Qt::ControlModifier, true},
      {Qt::Key_Delete, Qt::NoModifier, false}, {Qt::Key_Left, Qt::NoModifier, false},
      {Qt::Key_Down, Qt::NoModifier, false},   {Qt::Key_Shift, Qt::ShiftModifier, false},
  };
  for (bool locked : {false, true}) {
    readOnly = locked;
    for (const Case& c : cases) {
      auto d = shown();
      ASSERT_EQ(d->txtKeywords->isReadOnly(), locked);
      d->txtKeywords->setFocus();
      QTest::keyClick(d->txtKeywords, c.key, c.modifiers);
      EXPECT_EQ(d->WordsChanged(), c.counts) << c.key << " locked " << locked;
    }
  }
}

TEST_F(SettingsDialog, WordsReadAndWrittenWithTheRefreshes) {
  // Reading shows the words sorted without regard to case, each followed by a line break, and the
  // line of blanks does not become a word.
  settings::replaceWords(db, "Zeta\nalpha\n  \nBeta");
  auto d = shown();
  EXPECT_EQ(d->txtKeywords->toPlainText(), "alpha\nBeta\nZeta\n");
  EXPECT_EQ(searchRefreshes, 1);
  EXPECT_EQ(newPicRefreshes, 1);
  // The Delete key alone changes the text but not the flag: OK writes nothing.
  d->txtKeywords->setFocus();
  d->txtKeywords->moveCursor(QTextCursor::Start);
  QTest::keyClick(d->txtKeywords, Qt::Key_Delete);
  EXPECT_EQ(d->txtKeywords->toPlainText(), "lpha\nBeta\nZeta\n");
  QTest::mouseClick(d->cmdOk, Qt::LeftButton);
  EXPECT_EQ(archive::ReadWords(db), (QStringList{"alpha", "Beta", "Zeta"}));
  // Typed words, no final line break, a leading blank, a 60-character line.
  auto e = shown();
  e->txtKeywords->setFocus();
  e->txtKeywords->selectAll();
  // This key press sets the changed flag for the whole edit; insertPlainText below adds its lines
  // without any key.
  QTest::keyClicks(e->txtKeywords, "b");
  QTest::keyClick(e->txtKeywords, Qt::Key_Return);
  e->txtKeywords->insertPlainText(" lead\n\n" + QString(60, QLatin1Char('x')) + "\na");
  QTest::mouseClick(e->cmdOk, Qt::LeftButton);
  EXPECT_FALSE(e->WordsChanged());
  // Leading blanks are kept, empty lines are dropped, a last line without a line break still
  // counts, and the 60-character line is cut to 50.
  EXPECT_EQ(archive::ReadWords(db),
            (QStringList{" lead", "a", "b", QString(50, QLatin1Char('x'))}));
  // The first dialog's OK added nothing to the count, which shows again that its Delete key led to
  // no write.
  EXPECT_EQ(searchRefreshes, 3);  // read, read, write
  EXPECT_EQ(newPicRefreshes, 3);
}

TEST_F(SettingsDialog, FailedWriteRollsBackAndWarns) {
  settings::replaceWords(db, "old one\nold two");
  MessageBoxAnswerer answerer;
  auto d = shown();
  // The last word has 50 characters of three bytes each in UTF-8, 150 bytes against the limit of
  // 120 set below. The first two words fit, so the write fails on the third and must bring back
  // both old words.
  d->txtKeywords->setPlainText("new a\nnew b\n" + QString(50, QChar(0x6587)) + "\n");
  db.setMaxValueSize(120);
  ColourLog log;
  // Called directly, because setPlainText leaves the changed flag unset and OK would skip the
  // write.
  d->WordsWrite();
  db.setMaxValueSize(1000000000);
  EXPECT_TRUE(log.has("Writing predefined key words", LOG_INFO));
  EXPECT_TRUE(log.has("Error writing predefined key words: 3163", LOG_ERROR));
  EXPECT_FALSE(log.has("Update predefined key words", LOG_INFO));
  ASSERT_EQ(answerer.boxes().size(), 1);
  EXPECT_EQ(answerer.boxes()[0].text, "An error occured while writing the searchstrings.");
  EXPECT_EQ(answerer.boxes()[0].icon, QMessageBox::Warning);
  EXPECT_EQ(archive::ReadWords(db), (QStringList{"old one", "old two"}));
}

// Another program writes the archive past the wait (the sqlite3 command in
// a child process): the typed word list is not stored, the dialog stays
// open with it and says why, whether confirmed with OK or saved on closing;
// once the archive is free, OK stores it and closes.
TEST_F(SettingsDialog, WordsHeldByAnotherProgramStayInTheOpenDialogUntilStored) {
  // A write gives up after 300 ms here; the bounds are the process's again
  // however the test ends.
  const daotest::ScopedLockWaitBounds shortWait({.readMs = 4000, .writeMs = 300});
  // One way of confirming the dialog, with the answers it needs. OK meets only the warning;
  // closing first meets the save question, so its list starts with Yes.
  struct Road {
    const char* what;
    std::function<void(dlgSettings&)> confirm;
    QList<testsupport::MessageBoxAnswer> answers;
  };
  const Road roads[] = {
      {"OK", [](dlgSettings& d) { QTest::mouseClick(d.cmdOk, Qt::LeftButton); }, {QMessageBox::Ok}},
      {"saved on closing", [](dlgSettings& d) { d.close(); }, {QMessageBox::Yes, QMessageBox::Ok}},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.what);
    settings::replaceWords(db, "old");
    MessageBoxAnswerer answerer(road.answers);
    ColourLog log;
    auto d = shown();
    d->txtKeywords->setFocus();
    d->txtKeywords->selectAll();
    QTest::keyClicks(d->txtKeywords, "typed");
    {
      // The other program holds the file until the end of this block. The check on held() makes
      // sure that the lock is really in place, as otherwise the save would simply succeed.
      testsupport::OtherProgramHold other(path, testsupport::OtherProgramHold::Hold::Write);
      ASSERT_TRUE(other.held()) << other.output().toStdString();
      road.confirm(*d);
      ASSERT_FALSE(answerer.boxes().isEmpty());
      EXPECT_EQ(answerer.boxes().last().text,
                "Your search words have not been saved. Another program is using the database. "
                "Please try again later.");
      EXPECT_EQ(answerer.boxes().last().icon, QMessageBox::Warning);
      EXPECT_TRUE(d->isVisible());
      EXPECT_TRUE(d->WordsChanged());
      EXPECT_EQ(d->txtKeywords->toPlainText(), "typed");
      EXPECT_TRUE(log.has("Error writing predefined key words: 3218", LOG_ERROR));
    }
    // Read only after the hold has ended, to show that the failed save left the old list whole.
    EXPECT_EQ(archive::ReadWords(db), QStringList{"old"});
    // The number of boxes is remembered because it differs between the two ways; the second try
    // must add none.
    const qsizetype boxes = answerer.boxes().size();
    QTest::mouseClick(d->cmdOk, Qt::LeftButton);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(answerer.boxes().size(), boxes);
    EXPECT_EQ(archive::ReadWords(db), QStringList{"typed"});
  }
}

// With no database the words are neither read nor written and no failure is reported. The three
// database buttons stay enabled, but clicking them does nothing and leaves the dialog open.
TEST_F(SettingsDialog, WithoutDatabase) {
  g_sOpenDatabase.clear();
  db.close();
  MessageBoxAnswerer answerer({QMessageBox::Yes});
  auto d = shown();
  EXPECT_EQ(d->Frame[0]->title(), "Database (None)");
  EXPECT_EQ(d->Frame[0]->toolTip(), "None");
  EXPECT_TRUE(d->txtKeywords->isReadOnly());
  EXPECT_TRUE(d->txtKeywords->toPlainText().isEmpty());
  EXPECT_EQ(searchRefreshes, 0);
  for (QPushButton* b : {d->cbCompress, d->cbRepair, d->cbSearchWords}) {
    EXPECT_TRUE(b->isEnabled());
    QTest::mouseClick(b, Qt::LeftButton);
  }
  EXPECT_TRUE(d->isVisible());
  EXPECT_TRUE(jobs.isEmpty());
  // A typed character in the locked box asks on close; nothing is written.
  d->txtKeywords->setFocus();
  QTest::keyClick(d->txtKeywords, Qt::Key_Q);
  EXPECT_TRUE(answerer.boxes().isEmpty());
  EXPECT_TRUE(d->close());
  ASSERT_EQ(answerer.boxes().size(), 1);
  EXPECT_EQ(answerer.boxes()[0].title, "Save Changes?");
}

// The file is opened read-only and the readOnly field is set as well, since the dialog learns of
// the lock through its hook. The words are still read, but the newPicSetSearchWords refresh is
// left out, and a call to WordsWrite ends quietly without touching the table.
TEST_F(SettingsDialog, ReadOnlyDatabase) {
  settings::replaceWords(db, "kept");
  db.close();
  db = dao::Database::open(path, false, true,
                           archive::connectString(archive::PasswordRole::Version5));
  readOnly = true;
  MessageBoxAnswerer answerer;
  auto d = shown();
  for (QPushButton* b : {d->cbCompress, d->cbRepair, d->cbSearchWords})
    EXPECT_FALSE(b->isEnabled());
  EXPECT_TRUE(d->txtKeywords->isReadOnly());
  EXPECT_EQ(d->txtKeywords->toPlainText(), "kept\n");
  EXPECT_EQ(searchRefreshes, 1);
  EXPECT_EQ(newPicRefreshes, 0);
  d->txtKeywords->setPlainText("other\n");
  d->WordsWrite();
  EXPECT_TRUE(answerer.boxes().isEmpty());
  EXPECT_EQ(archive::ReadWords(db), QStringList{"kept"});
}

// The notice labels and the two settings frames exclude each other: whichever the ocrAvailable
// hook calls for is shown and the other pair is hidden.
TEST_F(SettingsDialog, RecognitionTabWithAndWithoutTheEngine) {
  for (bool available : {true, false}) {
    ocrAvailable = available;
    // Has to exist before the dialog is built, since the texts are looked up during construction
    // and a missing one would be logged then.
    ColourLog log;
    dlgSettings d(hooks());
    EXPECT_EQ(d.lblInfo[0]->isHidden(), available);
    EXPECT_EQ(d.lblInfo[1]->isHidden(), available);
    EXPECT_EQ(d.Frame[3]->isHidden(), !available);
    EXPECT_EQ(d.Frame[4]->isHidden(), !available);
    EXPECT_EQ(d.lblInfo[0]->text(), "OCR Add-On");
    EXPECT_TRUE(d.lblInfo[1]->text().startsWith(
        "The OCR add-on (textrecognition) is not (properly) installed."));
    // Every text the dialog shows, the add-on notice included, is in the
    // resource library: opening it logs no missing text.
    for (const auto& line : log.lines()) {
      EXPECT_FALSE(line.first.startsWith("Resources not found") ||
                   line.first.startsWith("Failed to load library"))
          << line.first.toStdString();
    }
  }
}

TEST_F(SettingsDialog, DatabaseFrameNamesTheOpenDatabase) {
  // The part added to dir is already 57 characters long, so the path always exceeds the 50 allowed
  // in the title. No such file is needed, because only the name is shown; the tool tip keeps the
  // full path.
  const QString deep = dir + "/a&b/" + QString(40, QLatin1Char('f')) + "/Archive.dat";
  g_sOpenDatabase = deep;
  auto d = shown();
  EXPECT_EQ(d->Frame[0]->toolTip(), deep);
  QString name = CMRU::AbbreviateName(deep, 50);
  // A group box takes a single & as the mark of a shortcut key, so each one in the path is doubled
  // to appear as itself.
  EXPECT_EQ(d->Frame[0]->title(), "Database (" + name.replace("&", "&&") + ")");
}

// The stored ErrorMarking of 5 turning into 0 proves that the settings were saved. It is set again
// on each pass, because the pass before left 0 behind.
TEST_F(SettingsDialog, CompactAndRepairSaveHideThenStartTheirJob) {
  for (int mode : {0, 1}) {
    setOcr("ErrorMarking", 5);
    auto d = shown();
    QTest::mouseClick(mode == 0 ? d->cbCompress : d->cbRepair, Qt::LeftButton);
    EXPECT_TRUE(d->isHidden());
    EXPECT_EQ(ocr("ErrorMarking"), 0);
  }
  EXPECT_EQ(jobs, (QList<int>{0, 1}));
}

TEST_F(SettingsDialog, SearchDescriptionEditorOpensModallyOverTheMainWindow) {
  QWidget mainWindow;
  settings::SettingsHooks h = hooks();
  h.mainWindow = [&] { return &mainWindow; };
  dlgSettings d(h);
  d.show();
  QWidget* seenParent = nullptr;
  bool seenModal = false;
  // The click below does not return while the editor is open, so this check is queued first and
  // runs inside the editor's own event loop. It must close the editor with reject(), or the click
  // would never come back.
  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* editor = qobject_cast<frmSearchwords*>(w); editor && editor->isVisible()) {
        seenParent = editor->parentWidget();
        seenModal = editor->isModal();
        editor->reject();
      }
    }
  });
  QTest::mouseClick(d.cbSearchWords, Qt::LeftButton);
  EXPECT_EQ(seenParent, &mainWindow);
  EXPECT_TRUE(seenModal);
  EXPECT_TRUE(d.isVisible());
}

TEST_F(SettingsDialog, HelpKeyAndWhatsThisTexts) {
  MessageBoxAnswerer answerer;
  auto d = shown();
  EXPECT_EQ(g_sAppHelpFile, FileOperations::GetAppPath() + "/Help/trovcfg.hlp");
  EXPECT_EQ(dlgSettings::HelpContextId(d->Check[0]), 3);
  EXPECT_EQ(dlgSettings::HelpContextId(d->CheckPrint[1]), 8);
  EXPECT_EQ(dlgSettings::HelpContextId(d->optionLogLevel[2]), 10);
  EXPECT_EQ(dlgSettings::HelpContextId(d->CheckExportText), 24);
  EXPECT_EQ(dlgSettings::HelpContextId(d->txtKeywords), 25);
  const auto texts = settings::readHelpTexts(g_sAppHelpFile);
  // The ids in use run from 3 to 25, and each needs a text in the help file; a control without an
  // id has the id 0 and is passed over further down.
  for (int id = 3; id <= 25; ++id) EXPECT_FALSE(texts.value(id).isEmpty()) << id;
  EXPECT_EQ(d->Check[0]->whatsThis(), texts.value(3));
  // F1 anywhere opens the main help and goes no further; with no program
  // for the help's pages, the help says so.
  d->txtKeywords->setFocus();
  {
    TestDesktop desktop;
    QTest::keyClick(d->txtKeywords, Qt::Key_F1);
  }
  ASSERT_EQ(answerer.boxes().size(), 1);
  EXPECT_EQ(answerer.boxes()[0].text, "Unable to display help!");
  EXPECT_FALSE(d->WordsChanged());
  EXPECT_TRUE(d->isVisible());
  // Shift+F1, then a click on a control: that control's text, no failure box.
  QTest::keyClick(d->txtKeywords, Qt::Key_F1, Qt::ShiftModifier);
  EXPECT_TRUE(QWhatsThis::inWhatsThisMode());
  // In What's This mode the click is spent on showing the text, and it also ends the mode. The
  // compress button itself does not act.
  QTest::mouseClick(d->cbCompress, Qt::LeftButton);
  EXPECT_FALSE(QWhatsThis::inWhatsThisMode());
  EXPECT_EQ(answerer.boxes().size(), 1);
  QWidget* shownText = nullptr;
  // Qt shows the text in a window of a private class, which can only be recognised by its class
  // name among the top-level windows.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->inherits("QWhatsThat") && w->isVisible()) shownText = w;
  ASSERT_NE(shownText, nullptr);
  QWhatsThis::hideText();
  // Every control with a help id carries its id's text from the file.
  for (QWidget* w : d->findChildren<QWidget*>()) {
    const int id = dlgSettings::HelpContextId(w);
    if (id == 0) continue;
    EXPECT_EQ(w->whatsThis(), texts.value(id)) << w->objectName().toStdString();
  }
  QTest::mouseClick(d->cmdOk, Qt::LeftButton);
  EXPECT_TRUE(g_sAppHelpFile.isEmpty());
}

TEST(SettingsHelpFile, MalformedLinesArePassedOver) {
  const QString file = testsupport::makeScratchDir("help") + "/t.hlp";
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // Only the first and the last line are usable. The carriage return is dropped from "three", and
  // only the first tab separates the id from the text, so the later tab stays part of the text of
  // 7.
  f.write("3\tthree\r\nno tab\n\tno id\nx\tbad id\n7\tseven\twith tab\n");
  f.close();
  const auto texts = settings::readHelpTexts(file);
  EXPECT_EQ(texts.size(), 2);
  EXPECT_EQ(texts.value(3), "three");
  EXPECT_EQ(texts.value(7), "seven\twith tab");
  EXPECT_TRUE(settings::readHelpTexts(file + ".missing").isEmpty());
}

// Runs in a program folder of its own, whose Ocr folder it shapes.
TEST(LanguageListsChild, DISABLED_FollowTheOcrFolder) {
  const QString ocrDir = FileOperations::GetAppPath() + "/Ocr";
  QDir(ocrDir).removeRecursively();
  g_sOpenDatabase.clear();
  // Builds a new dialog at each call, so the folder and the stored languages are read afresh. The
  // order is primary entries, shown primary, shown secondary, secondary entries.
  auto lists = [] {
    dlgSettings d;
    return std::make_tuple(comboTexts(d.cmbPrimary), d.cmbPrimary->currentText(),
                           d.cmbSecondary->currentText(), comboTexts(d.cmbSecondary));
  };
  // No Ocr folder: the two entries that need no file; stored Dutch shows
  // "<none>", written when missing.
  {
    auto [primary, shownPrimary, shownSecondary, secondary] = lists();
    EXPECT_EQ(primary, (QStringList{"<none>", "Alfabetical"}));
    EXPECT_EQ(secondary, primary);
    EXPECT_EQ(shownPrimary, "<none>");
    EXPECT_EQ(shownSecondary, "<none>");
    EXPECT_EQ(ocr("PrimLanguage"), 1);
    EXPECT_EQ(ocr("SecLanguage"), 0);
  }
  setOcr("SecLanguage", 64);
  EXPECT_EQ(std::get<2>(lists()), "Alfabetical");
  // Every file present; a folder or a dangling link does not count; Digits
  // is never offered.
  ASSERT_TRUE(QDir().mkpath(ocrDir));
  // The files are left empty: only their presence counts for the lists, not their content.
  for (const char* f : {"nld", "eng", "deu", "fra", "ita"}) {
    QFile file(ocrDir + "/" + f + ".traineddata");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  ASSERT_TRUE(QDir().mkpath(ocrDir + "/spa.traineddata"));
  ASSERT_TRUE(QFile::link(ocrDir + "/gone", ocrDir + "/num.ytr"));
  setOcr("SecLanguage", 0);
  {
    auto [primary, shownPrimary, shownSecondary, secondary] = lists();
    EXPECT_EQ(primary, (QStringList{"<none>", "Dutch", "English", "German", "French", "Italian",
                                    "Alfabetical"}));
    EXPECT_EQ(shownPrimary, "Dutch");
    EXPECT_EQ(shownSecondary, "<none>");
  }
  // A stored language whose file went: "<none>", and the close box asks.
  setOcr("PrimLanguage", 16);
  QFile::remove(ocrDir + "/ita.traineddata");
  MessageBoxAnswerer answerer({QMessageBox::Yes});
  {
    dlgSettings d;
    d.show();
    EXPECT_EQ(d.cmbPrimary->currentText(), "<none>");
    EXPECT_TRUE(d.close());
  }
  EXPECT_EQ(answerer.boxes().size(), 1);
  EXPECT_EQ(ocr("PrimLanguage"), 0);
}

// Runs the disabled test above in a program folder made in a scratch directory; the child's whole
// output is shown if it fails.
TEST(LanguageLists, FollowTheOcrFolder) {
  const auto result = testsupport::runChildTestInProgramFolder(
      "LanguageListsChild.DISABLED_FollowTheOcrFolder", testsupport::makeScratchDir("program"));
  EXPECT_TRUE(result.passed()) << result.output.toStdString();
}

TEST_F(SettingsDialog, ListsOfTheBuildOfferEverySystemLanguage) {
  dlgSettings d(hooks());
  EXPECT_EQ(comboTexts(d.cmbPrimary), (QStringList{"<none>", "Dutch", "English", "German", "French",
                                                   "Italian", "Spanish", "Alfabetical"}));
  EXPECT_EQ(d.cmbPrimary->currentData().toInt(), 1);
  EXPECT_EQ(d.cmbSecondary->currentData().toInt(), 0);
}

}  // namespace

namespace {

TEST_F(SettingsDialog, ShownModallyOnceThenUnloaded) {
  settings::SetSettingsHooks(hooks());
  QWidget mainWindow;
  // Loaded hidden by a database operation, then shown: the same dialog.
  dlgSettings* hidden = &settings::LoadedSettings();
  EXPECT_TRUE(hidden->isHidden());
  hidden->optionLogLevel[2]->setChecked(true);
  dlgSettings* seen = nullptr;
  // ShowSettings blocks until the dialog closes, so the Escape that ends it is queued beforehand.
  // Escape saves, which is how log level 2 gets stored.
  QTimer::singleShot(0, [&] {
    seen = qobject_cast<dlgSettings*>(QApplication::activeModalWidget());
    if (seen) QTest::keyClick(seen->cmdOk, Qt::Key_Escape);
  });
  settings::ShowSettings(&mainWindow);
  // By now the dialog is unloaded; both pointers are only compared and must not be used to reach
  // it.
  EXPECT_EQ(seen, hidden);
  EXPECT_FALSE(settings::SettingsLoaded());
  EXPECT_EQ(prog("LogLevel"), 2);
  // These hooks are kept beyond the dialog and capture the fixture, so they are emptied before the
  // fixture goes away.
  settings::SetSettingsHooks({});
}

}  // namespace

namespace {

TEST_F(SettingsDialog, FailedReadKeepsTheShownWordsAndWarnsWithTheNumber) {
  settings::replaceWords(db, "shown");
  auto d = shown();
  // Only the connection is closed; g_sOpenDatabase still names the file. The read is therefore
  // tried and fails with 3420, whereas in WithoutDatabase, where both are gone, no read and no
  // warning occur.
  db.close();
  MessageBoxAnswerer answerer;
  ColourLog log;
  d->WordsRead();
  EXPECT_EQ(d->txtKeywords->toPlainText(), "shown\n");
  EXPECT_TRUE(log.has("Error reading key words: 3420", LOG_ERROR));
  ASSERT_EQ(answerer.boxes().size(), 1);
  EXPECT_EQ(answerer.boxes()[0].icon, QMessageBox::Warning);
  EXPECT_TRUE(answerer.boxes()[0].text.contains("3420"));
  EXPECT_EQ(searchRefreshes, 1);  // only the first, successful read
}

}  // namespace

namespace {

// Saves through one dialog and checks through a second one, so each value has to make the trip
// through the settings. Every control is moved away from its value on a first start.
TEST_F(SettingsDialog, EveryValueSavedIsShownOnReopening) {
  MessageBoxAnswerer answerer({QMessageBox::Ok});
  {
    auto d = shown();
    click(d->CheckCompressMail);
    click(d->CheckExportText);
    d->TabStrip1->setCurrentIndex(1);
    // Entries are chosen by their language number and not by position, since the position depends
    // on which language files are present: 4 is German, 64 is "Alfabetical".
    d->cmbPrimary->setCurrentIndex(d->cmbPrimary->findData(4));
    d->cmbSecondary->setCurrentIndex(d->cmbSecondary->findData(64));
    click(d->optionOcrAfterScan[0]);
    // This box starts ticked, because a missing AutoOpenDoc counts as 1, so the click clears it.
    click(d->cbOcrOpenDoc);
    showAdvanced(*d);
    click(d->Check[0]);
    click(d->Check[2]);
    click(d->CheckPrint[0]);
    click(d->CheckDBCheck);
    click(d->CheckOCRTemplate);
    d->txtCachePages[0]->selectAll();
    QTest::keyClicks(d->txtCachePages[0], "42");
    QTest::mouseClick(d->cmdOk, Qt::LeftButton);
  }
  EXPECT_EQ(answerer.boxes().size(), 1);  // scanner flags and database check changed
  dlgSettings d(hooks());
  EXPECT_TRUE(d.CheckCompressMail->isChecked());
  EXPECT_TRUE(d.CheckExportText->isChecked());
  EXPECT_EQ(d.cmbPrimary->currentText(), "German");
  EXPECT_EQ(d.cmbSecondary->currentText(), "Alfabetical");
  EXPECT_TRUE(d.optionOcrAfterScan[0]->isChecked());
  EXPECT_FALSE(d.cbOcrOpenDoc->isChecked());
  EXPECT_TRUE(d.Check[0]->isChecked());
  EXPECT_TRUE(d.Check[2]->isChecked());
  EXPECT_TRUE(d.CheckPrint[0]->isChecked());
  EXPECT_TRUE(d.CheckDBCheck->isChecked());
  EXPECT_TRUE(d.CheckOCRTemplate->isChecked());
  EXPECT_EQ(d.txtCachePages[0]->text(), "42");
  // Check[0] contributes 1 and Check[2] contributes 4. The driver box stays ticked and the skip
  // and device boxes cleared, which adds nothing, so the sum is 5.
  EXPECT_EQ(prog("TwainFlags"), 1 + 4);
  EXPECT_EQ(ocr("SecLanguage"), 64);
  EXPECT_EQ(ocr("OcrAfterScan"), 0);
}

}  // namespace
