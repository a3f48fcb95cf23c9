// The scan dialog's field captions: the open database's, the defaults, and
// a refresh when the caption editor saves.

#include "capture/dlg_new_pic.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QComboBox>
#include <QLabel>

#include "foundations/program_state/database_globals.h"
#include "foundations/test_log.h"
#include "testsupport/message_box_answerer.h"
#include "testsupport/test_environment.h"

namespace {

// Drives the real scan dialog through its public widgets and checks the effect on the registry,
// the log, the window title and a real ImagingControl. The scanner tests share a fixture that
// resets stored settings, and they write their own values before Form_Initialize, which is where
// the dialog reads them. Two SANE test sources are expected; the case without a scanner runs in a
// child process with another configuration. Globals such as g_sOpenDatabase and g_bScannerPresent
// outlive a test, so tests put them back or reset them.
TEST(dlgNewPic, CaptionsOfTheOpenDatabaseAndTheirRefresh) {
  const QString dir = testsupport::makeScratchDir("capture");
  g_sOpenDatabase = dir + "/archive.dat";
  QFile f(dir + "/archive.ifw");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // Eight lines in fixed order: name, five words, postal code, notes. The text is scrambled as one
  // piece and the closing line break is added afterwards, unscrambled.
  f.write((User::ScrambleText("Client\r\nA\r\nB\r\nC\r\nD\r\nE\r\nPost\r\nMemo", User::kLabelsKey) +
           "\r\n")
              .toLatin1());
  // Closed before the dialog is built, so that the captions are on disk when its constructor reads
  // them.
  f.close();

  dlgNewPic dialog;
  EXPECT_EQ(dialog.lblName->text(), "Client");
  EXPECT_EQ(dialog.lblWord[0]->text(), "A");
  EXPECT_EQ(dialog.lblWord[4]->text(), "E");
  EXPECT_EQ(dialog.lblPostal->text(), "Post");
  EXPECT_EQ(dialog.lblNotes->text(), "Memo");

  // Asking for the defaults has to win although the caption file still exists.
  bool defaults = true;
  dialog.SetSearchDescription(defaults);
  EXPECT_EQ(dialog.lblName->text(), "Name:");
  EXPECT_EQ(dialog.lblWord[0]->text(), "Word 1:");
  EXPECT_EQ(dialog.lblPostal->text(), "Zip code:");

  // No method of the dialog is called here: saving alone must refresh the labels of a dialog that
  // is already open.
  ASSERT_TRUE(
      User::SaveSearchDescriptions({"Klant", "1", "2", "3", "4", "5", "Postcode", "Notities"}));
  EXPECT_EQ(dialog.lblName->text(), "Klant");
  EXPECT_EQ(dialog.lblWord[4]->text(), "5");
  EXPECT_EQ(dialog.lblNotes->text(), "Notities");
  // The global would otherwise point later tests at this scratch archive.
  g_sOpenDatabase.clear();
}

}  // namespace

// ---------------------------------------------------------------------------
// Session properties, scanner set-up and check, the property half.

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "capture/capture_test_fixture.h"
#include "capture/trovtwn_binding.h"
#include "foundations/custom_date.h"
#include "foundations/message_dialogs.h"
#include "foundations/registry.h"
#include "foundations/test_log.h"
#include "platform/imaging/imaging_control.h"
#include "platform/scanner/default_source.h"
#include "platform/scanner/sane_test_config.h"
#include "testsupport/message_box_answerer.h"

namespace {

using testsupport::MessageBoxAnswerer;

const QString kKey = Registry::kSettingsKey;
void setDword(const char* name, int value) {
  Registry::SetDWORD(HKEY_CURRENT_USER, kKey, name, value);
}
int dword(const char* name) { return Registry::GetDWORD(HKEY_CURRENT_USER, kKey, name); }

// Gives each scanner test its own control and a known starting point. Settings missing from the
// list in SetUp, such as ScannerADF or LastImportLocation, keep what an earlier test stored, so a
// test that depends on one must write it itself.
class ScanDialogTest : public testing::Test {
 protected:
  void SetUp() override {
    sanetest::adoptParentConfig();
    QFile::remove(scanner::defaultSourceFile());
    for (const char* v : {"TwainFlags", "ScannerRes", "ScannerBits", "ScannerSize", "ScannerShowUI",
                          "ShowHints", "ProgState"}) {
      // Overwrites leftovers with the marker for a missing number, so that a test starts from the
      // dialog's defaults and not from its predecessor's values.
      Registry::SetDWORD(HKEY_CURRENT_USER, kKey, v, Registry::kMissingNumber);
    }
    g_bScannerPresent = false;
  }
  // Removed after the test as well as before it, so a source chosen here does not become the
  // default elsewhere.
  void TearDown() override { QFile::remove(scanner::defaultSourceFile()); }
  // A fixture member, so it outlives the dialogs that the tests create locally and that hold a
  // pointer to it.
  imaging::ImagingControl lMain;
};

TEST(SessionProperties, CutsDatesAndWords) {
  dlgNewPic d;
  EXPECT_EQ(d.DocumentDate(), "");
  // Sixty characters are ten too many for name, word and postal code, which are cut to 50; the
  // notes keep their full 120.
  const QString sixty(60, 'n');
  d.SetDocumentInfo(sixty, {sixty, "b", "c"}, sixty + sixty, sixty, "20241231");
  EXPECT_EQ(d.DocumentName(), QString(50, 'n'));
  EXPECT_EQ(d.DocumentWords(0), QString(50, 'n'));
  EXPECT_EQ(d.DocumentZip(), QString(50, 'n'));
  EXPECT_EQ(d.DocumentNotes().size(), 120);
  EXPECT_EQ(d.DocumentDate(), "20241231");
  d.SetDocumentInfo("x", {"only"}, "", "", "20240102");
  EXPECT_EQ(d.DocumentWords(0), "only");
  EXPECT_EQ(d.DocumentWords(1), "b") << "a shorter list keeps the others";
  // Word indexes outside the list, above or below, give an empty text instead of failing.
  EXPECT_EQ(d.DocumentWords(8), "");
  EXPECT_EQ(d.DocumentWords(-1), "");
  const QString today = CustomDate::DateToYMD(QDate::currentDate());
  // Empty, one digit short, and eight characters that are no digits: each falls back to today.
  for (const char* bad : {"", "2024010", "abcdefgh"}) {
    d.SetDocumentInfo("x", {}, "", "", bad);
    EXPECT_EQ(d.DocumentDate(), today) << bad;
  }
}

TEST_F(ScanDialogTest, ModesCaptionAndProbingByTwainFlags) {
  // The rows show how parts of TwainFlags combine. With 8 in the sum (8, 12, 26) there is a button
  // and no probing; with 4 in it (4, 12) the init step becomes 0; 0 and 4 give the source list
  // instead of the button. So 12 = 8 + 4 shows the button, skips probing and sets step 0.
  struct Case {
    int flags;
    bool buttonMode;
    bool probed;
    int initStep;
  } cases[] = {{-1, true, true, 1},  {0, false, true, 1},  {2, true, true, 1}, {8, true, false, 1},
               {26, true, false, 1}, {12, true, false, 0}, {4, false, true, 0}};
  const QString source = "Noname frontend-tester [test:1]";
  ASSERT_TRUE(capture::trovtwnSelectSourceByName(source));
  for (const Case& c : cases) {
    // The -1 row writes nothing and relies on SetUp having cleared the value, so it must stay
    // first: later rows leave their flags behind.
    if (c.flags >= 0) setDword("TwainFlags", c.flags);
    TestLog log;
    // The control is shared by the rows, and a row with 4 in its flags leaves 0 here, so the step
    // is put back on each pass.
    lMain.setImgTwainInitStep(1);
    dlgNewPic d(&lMain);
    d.Form_Initialize();
    // Holds for the rows without probing too: there a scanner counts as present although none was
    // looked for.
    EXPECT_TRUE(g_bScannerPresent) << c.flags;
    EXPECT_EQ(d.ButtonMode(), c.buttonMode) << c.flags;
    EXPECT_EQ(d.ScannerButton->isHidden(), !c.buttonMode);
    EXPECT_EQ(d.cmbSources->isHidden(), c.buttonMode);
    EXPECT_EQ(log.text().contains("Initialising scanner(s)..."), c.probed) << c.flags;
    EXPECT_TRUE(log.text().contains("Twain file version = "));
    EXPECT_EQ(lMain.ImgTwainInitStep(), c.initStep) << c.flags;
    // The marker must be back at 0 once set-up is done, whichever path was taken.
    EXPECT_EQ(dword("ProgState"), 0);
    if (c.probed) {
      EXPECT_TRUE(log.text().contains("      2 Twain source(s) found."));
    }
    if (!c.buttonMode) {
      ASSERT_EQ(d.cmbSources->count(), 2);
      EXPECT_EQ(d.cmbSources->currentText(), source);
    }
    // The standard driver names the control's source, the other the
    // wrapper's default: the same chosen scanner.
    EXPECT_EQ(d.windowTitle(), "Start new session - " + source) << c.flags;
  }
}

// At the program's start the scanners are left alone; the first need
// (here the scan check) detects them once, with the same lines and result.
TEST_F(ScanDialogTest, ScannersDetectedWhenFirstNeeded) {
  const QString source = "Noname frontend-tester [test:1]";
  ASSERT_TRUE(capture::trovtwnSelectSourceByName(source));
  setDword("TwainFlags", 0);
  g_bScannerPresent = false;
  TestLog log;
  dlgNewPic d(&lMain);
  d.Form_Initialize(false);
  // Set-up without detection still reads the stored options, as the last check of this group
  // shows.
  EXPECT_FALSE(log.text().contains("Initialising scanner(s)..."));
  EXPECT_FALSE(log.text().contains("Twain file version = "));
  EXPECT_EQ(d.cmbSources->count(), 0);
  EXPECT_FALSE(g_bScannerPresent);
  EXPECT_TRUE(log.text().contains("Read twain source options."));

  // The colour list stands at its first entry by default, which brings no quality advice, so this
  // call does not stop at a modal dialog.
  EXPECT_TRUE(d.CheckScanner());
  EXPECT_TRUE(g_bScannerPresent);
  EXPECT_EQ(log.text().count("Initialising scanner(s)..."), 1);
  EXPECT_TRUE(log.text().contains("      2 Twain source(s) found."));
  ASSERT_EQ(d.cmbSources->count(), 2);
  EXPECT_EQ(d.cmbSources->currentText(), source);
  EXPECT_EQ(d.windowTitle(), "Start new session - " + source);

  // scannersPending_ is already false, so neither this call nor the next check adds a second log
  // line.
  d.EnsureScannersDetected();  // once only
  d.CheckScanner();
  EXPECT_EQ(log.text().count("Initialising scanner(s)..."), 1);
}

TEST_F(ScanDialogTest, StoredSettingsReachTheControl) {
  setDword("ScannerRes", 7);  // edited by hand: the first entry
  setDword("ScannerBits", 1);
  setDword("ScannerSize", 0);
  setDword("TwainFlags", 8);
  {
    // The block ends the first dialog before a second one is attached to the same control.
    TestLog log;
    dlgNewPic d(&lMain);
    d.Form_Initialize();
    EXPECT_EQ(d.cmbScannerRes->currentIndex(), 0);
    // The stored 7 does not fit three entries, so index 0 and its 75 dpi apply; colour index 1
    // gives the 8 bits checked next.
    EXPECT_EQ(lMain.ImgTwainResolution(), 75);
    EXPECT_EQ(lMain.ImgTwainBits(), 8);
    EXPECT_EQ(lMain.ImgTwainPixelType(), 1);
    EXPECT_EQ(lMain.ImgTwainFlags(), 4 + 2);  // native transfer, no scanner software
    // The reverse of the conversion in SetScannerOptions: 2080 * 14.4 / 2.54 = 11792.1 and 2965 *
    // 14.4 / 2.54 = 16809.4.
    EXPECT_NEAR(lMain.ImgTwainFrameWidth(), 11792.1, 0.1);
    EXPECT_NEAR(lMain.ImgTwainFrameHeight(), 16809.4, 0.1);
    EXPECT_EQ(lMain.ImgTwainPreset1(), 2000);
    EXPECT_TRUE(log.text().contains("Scan: 75 dpi, 8 bit color depth"));
  }
  setDword("ScannerShowUI", 1);
  setDword("TwainFlags", 9);
  dlgNewPic d(&lMain);
  d.Form_Initialize();
  EXPECT_TRUE(d.ShowUI());
  EXPECT_FALSE(d.cmbScannerRes->isEnabled());
  EXPECT_EQ(lMain.ImgTwainFlags(), 3);
  // With the scanner's own window the control gets -1 for resolution, depth and frame, whatever
  // the disabled lists show.
  EXPECT_EQ(lMain.ImgTwainResolution(), -1);
  EXPECT_EQ(lMain.ImgTwainBits(), -1);
  EXPECT_EQ(lMain.ImgTwainFrameWidth(), -1);
}

TEST_F(ScanDialogTest, QualityAdviceOnlyForGreyOrColourAboveAverage) {
  // With 8 a scanner counts as present without probing, so the result of CheckScanner depends on
  // the advice alone.
  setDword("TwainFlags", 8);
  dlgNewPic d(&lMain);
  d.Form_Initialize();
  struct Case {
    // Colour and resolution are list indexes, and hints is the stored ShowHints. Colour 0 or
    // resolution 1 brings no advice, and neither does 254. Yes with the tick turns 255 into 254; a
    // stored 300 is first repaired to 255, so the advice still appears.
    int colour, resolution, hints;
    const char* answer;  // "" no advice expected
    bool tick;
    bool result;
    int hintsAfter;
  } cases[] = {
      {0, 2, 255, "", false, true, 255},    {1, 2, 255, "Yes", false, true, 255},
      {2, 2, 255, "No", false, false, 255}, {2, 2, 255, "Cancel", false, false, 255},
      {1, 1, 255, "", false, true, 255},    {2, 2, 254, "", false, true, 254},
      {1, 2, 255, "Yes", true, true, 254},  {1, 2, 300, "Yes", false, true, 255},
  };
  for (const Case& c : cases) {
    setDword("ShowHints", c.hints);
    // Resolution goes before colour here, the other way round from the table's columns.
    d.SetScannerOptions(false, false, false, false, false, c.resolution, c.colour, 0);
    QString seen;
    // Set up before CheckScanner, which does not return until the modal advice has been answered.
    capturetest::WhenShown advice("dlgAdvMsg", [&](QWidget* w) {
      auto* m = static_cast<dlgAdvMsg*>(w);
      // Stays empty if the advice does not appear, so comparing it with the row's "" also proves
      // the silent cases.
      seen = c.answer;
      m->cbDontShow->setChecked(c.tick);
      (seen == "Yes" ? m->cmdYes : seen == "No" ? m->cmdNo : m->cmdCancel)->click();
    });
    EXPECT_EQ(d.CheckScanner(), c.result) << c.colour << c.resolution << c.answer;
    EXPECT_EQ(seen, QString(c.answer)) << c.colour << c.resolution;
    EXPECT_EQ(dword("ShowHints"), c.hintsAfter) << c.answer;
  }
}

TEST_F(ScanDialogTest, PropertyHalfLockClearKeysAndUnload) {
  setDword("TwainFlags", 8);
  Registry::SetString(HKEY_CURRENT_USER, kKey, "LastImportLocation", "/old");
  dlgNewPic d(&lMain);
  d.Form_Initialize();
  EXPECT_EQ(d.ImportFolder(), "/old");

  d.SetInputsBusy(true);
  EXPECT_FALSE(d.OkButton->isEnabled());
  EXPECT_FALSE(d.txtDate->isEnabled());
  EXPECT_FALSE(d.cmbScannerRes->isEnabled());
  EXPECT_TRUE(d.CancelButton->isEnabled());
  d.txtPostal->setText("kept");
  d.Clear();
  EXPECT_EQ(d.txtPostal->text(), "kept") << "Clear does nothing while an import runs";
  d.show();
  // Blanked so that the check after close() can tell a fresh save from the old value: the close is
  // refused, yet the folder is stored again.
  Registry::SetString(HKEY_CURRENT_USER, kKey, "LastImportLocation", "");
  d.close();
  EXPECT_TRUE(d.isVisible()) << "no unload during an import";
  EXPECT_EQ(Registry::GetString(HKEY_CURRENT_USER, kKey, "LastImportLocation"), "/old");
  d.SetInputsBusy(false);
  EXPECT_TRUE(d.OkButton->isEnabled());

  // Enter walks name -> words -> postal code -> notes; Ctrl+A selects notes.
  QApplication::setActiveWindow(&d);
  // Focus checks mean nothing in an inactive window, so the test stops here if activation fails.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
  d.cmbName[1]->setFocus();
  QWidget* expected[] = {d.txtWord[0], d.txtWord[1], d.txtWord[2], d.txtWord[3],
                         d.txtWord[4], d.txtPostal,  d.txtNotes};
  // The key goes to the field that should have focus now, so a broken link shows up at the exact
  // step.
  QWidget* from = d.cmbName[1];
  for (QWidget* next : expected) {
    QTest::keyClick(from, Qt::Key_Return);
    EXPECT_TRUE(next->hasFocus()) << next->objectName().toStdString();
    from = next;
  }
  d.txtNotes->setPlainText("some notes");
  QTest::keyClick(d.txtNotes, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(d.txtNotes->textCursor().selectedText(), "some notes");

  d.txtPostal->setText("1234");
  // A date far from today, so that the check after Clear proves a real reset.
  d.txtDate->setSelectedDate(QDate(2001, 2, 3));
  d.Clear();
  EXPECT_EQ(d.txtPostal->text(), "");
  EXPECT_EQ(d.txtNotes->toPlainText(), "");
  EXPECT_EQ(d.txtDate->selectedDate(), QDate::currentDate());

  // Esc is Cancel: hidden, m_bOk False, settings saved.
  d.m_bOk = true;
  d.cmbScannerBits->setCurrentIndex(2);
  QTest::keyClick(&d, Qt::Key_Escape);
  EXPECT_FALSE(d.isVisible());
  EXPECT_FALSE(d.m_bOk);
  EXPECT_EQ(dword("ScannerBits"), 2);
  EXPECT_EQ(Registry::GetString(HKEY_CURRENT_USER, kKey, "LastImportLocation"), "/old");
}

TEST_F(ScanDialogTest, ScanButtonStoresThePropertiesAndHides) {
  setDword("TwainFlags", 8);
  dlgNewPic d(&lMain);
  d.Form_Initialize();
  d.show();
  // The editable one of the two name boxes.
  d.cmbName[1]->setEditText("Invoice");
  d.txtWord[2]->setEditText("w3");
  d.txtPostal->setText("1234");
  d.txtNotes->setPlainText("n");
  d.txtDate->setSelectedDate(QDate(2023, 4, 5));
  // Passes the scan check without a message: flags 8 count a scanner as present, and the default
  // colour entry brings no quality advice.
  QTest::mouseClick(d.OkButton, Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_TRUE(d.m_bOk);
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(d.DocumentName(), "Invoice");
  EXPECT_EQ(d.DocumentWords(2), "w3");
  EXPECT_EQ(d.DocumentZip(), "1234");
  EXPECT_EQ(d.DocumentNotes(), "n");
  EXPECT_EQ(d.DocumentDate(), "20230405");
}

TEST_F(ScanDialogTest, ChoosingFromTheSourceListSetsTheDefault) {
  // With 0 the dialog shows the source list instead of the button.
  setDword("TwainFlags", 0);
  dlgNewPic d(&lMain);
  d.Form_Initialize();
  ASSERT_EQ(d.cmbSources->count(), 2);
  EXPECT_EQ(d.windowTitle(), "Start new session") << "no default source yet";
  // Hidden (as at set-up) a choice changes nothing.
  emit d.cmbSources->activated(1);
  EXPECT_EQ(capture::trovtwnSelectedSourceName(), "");
  d.show();
  // Started after the hidden attempt, so it holds just the lines of the choice that counts.
  TestLog log;
  emit d.cmbSources->activated(1);
  const QString name = d.cmbSources->itemText(1);
  EXPECT_EQ(capture::trovtwnSelectedSourceName(), name);
  EXPECT_EQ(d.windowTitle(), "Start new session - " + name);
  EXPECT_EQ(d.cmbSources->toolTip(), name);
  EXPECT_TRUE(log.text().contains("Default scanner will be set to " + name));
  EXPECT_EQ(dword("ProgState"), 0);
  d.hide();
}

// The scanner set-up of this process has two sources, so the test below runs in a child with a
// configuration of its own.
TEST(NoScanner, EveryScanIsRefusedAndTheDialogStays) {
  const auto child = sanetest::runWithConfig("ScanDialogTest.DISABLED_NoScanner", {}, true);
  EXPECT_TRUE(child.passed()) << child.output.toStdString();
}

// The DISABLED_ prefix keeps it out of an ordinary run, where scanners exist and it would fail;
// the child is asked for it by name.
TEST_F(ScanDialogTest, DISABLED_NoScanner) {
  TestLog log;
  // Must exist before the click, since the warning is a modal box that waits for an answer.
  MessageBoxAnswerer answerer;
  dlgNewPic d(&lMain);
  d.Form_Initialize();
  EXPECT_FALSE(g_bScannerPresent);
  EXPECT_TRUE(log.text().contains("      0 Twain source(s) found."));
  EXPECT_EQ(d.windowTitle(), "Start new session");
  d.show();
  QTest::mouseClick(d.OkButton, Qt::LeftButton);
  QApplication::processEvents();
  ASSERT_EQ(answerer.boxes().size(), 1);
  EXPECT_EQ(answerer.boxes()[0].title, "Scan");
  EXPECT_TRUE(answerer.boxes()[0].text.startsWith("There is either no scanner installed"));
  EXPECT_EQ(answerer.boxes()[0].icon, QMessageBox::Warning);
  // A refused check leaves the dialog open and not accepted, so the user can choose a scanner and
  // try again.
  EXPECT_TRUE(d.isVisible());
  EXPECT_FALSE(d.m_bOk);
  EXPECT_TRUE(log.text().contains("No scanner installed or found."));
}

}  // namespace

namespace {

// The five word lists and both name boxes are refilled from the open
// archive's word list in its order; the list-only name box shows the first
// name; without a database nothing is read.
class WordListTest : public capturetest::CaptureTest {};

TEST_F(WordListTest, SetSearchWordsFillsTheListsAndSelectsTheFirstName) {
  // Inserted out of order and in mixed case: a plain byte order would put "factuur" after
  // "Offerte", while the expected order is Brief, factuur, Offerte.
  for (const char* word : {"Offerte", "factuur", "Brief"}) {
    g_dbMain.execute("INSERT INTO Words(Word) VALUES (?1)", {QString::fromLatin1(word)});
  }
  dlgNewPic dialog(&lMain);
  dialog.SetSearchWords();
  for (QComboBox* box : dialog.txtWord) {
    ASSERT_EQ(box->count(), 3);
    EXPECT_EQ(box->itemText(0), "Brief");
    EXPECT_EQ(box->itemText(1), "factuur");  // case-blind order
  }
  EXPECT_EQ(dialog.cmbName[1]->count(), 3);
  EXPECT_EQ(dialog.cmbName[0]->currentText(), "Brief");

  const QString open = g_sOpenDatabase;
  g_sOpenDatabase.clear();
  // The table is emptied while the global name is blank; had SetSearchWords read it, the lists
  // would drop from three entries to none.
  g_dbMain.execute("DELETE FROM Words");
  dialog.SetSearchWords();
  EXPECT_EQ(dialog.txtWord[0]->count(), 3);  // nothing read without a database
  g_sOpenDatabase = open;
}

}  // namespace
