// Scan sessions on SANE's test backend into a real archive: names and kind
// markers, the crash marker, result codes, recognition queue, command-mode
// ids, the duplex hint and pages that cannot be kept.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "capture/capture_test_fixture.h"
#include "capture/dlg_scan_msg.h"
#include "capture/scan_names.h"
#include "database/dao_session.h"
#include "foundations/message_dialogs.h"
#include "foundations/program_state/ecf_scan_state.h"
#include "foundations/program_state/program_globals.h"
#include "foundations/registry.h"
#include "foundations/test_log.h"
#include "platform/dao/recordset.h"
#include "platform/imaging/test_pages.h"
#include "platform/scanner/sane_test_config.h"
#include "testsupport/message_box_answerer.h"

namespace {

using capturetest::CaptureTest;
using capturetest::WhenShown;
using testsupport::MessageBoxAnswerer;

// The limit is 50 characters for the name and for the marker, and the cut comes off the front of
// the document name so that number and page suffix survive. With 50 x and number 7, " 007" leaves
// 46 of them; on page 12 " - 12" takes five more and leaves 41. The head's marker also spends four
// on "MP[" and "]": 3 + 37 + 4 + 5 + 1 = 50.
TEST(ScanNames, NamesAndKindMarkers) {
  const QString fifty(50, 'x');
  struct Case {
    QString name;
    int page;
    bool numbering;
    int number;
    QString expectName, expectKind;
  } cases[] = {
      {"Invoice", 0, false, 5, "Invoice", ""},
      {"Invoice", 0, true, 5, "Invoice 005", ""},
      {"Invoice", 0, true, 1234, "Invoice 1234", ""},
      {"", 0, true, 1, " 001", ""},
      {"Invoice", 1, false, 1, "Invoice", "MP[Invoice - 01]"},
      {"Invoice", 1, true, 5, "Invoice 005", "MP[Invoice 005 - 01]"},
      {"Invoice", 2, false, 1, "Invoice - 02", "MC77"},
      {"Invoice", 3, true, 5, "Invoice 005 - 03", "MC77"},
      {fifty, 0, true, 7, QString(46, 'x') + " 007", ""},
      {fifty, 1, true, 7, QString(46, 'x') + " 007", "MP[" + QString(37, 'x') + " 007 - 01]"},
      {fifty, 12, true, 7, QString(41, 'x') + " 007 - 12", "MC77"},
  };
  for (const Case& c : cases) {
    // The head id 77 may show up only in the "MC" markers of later pages; single documents and
    // heads ignore it.
    const capture::ScanPageName n =
        capture::scanPageName(c.name, c.page, c.numbering, c.number, 77);
    EXPECT_EQ(n.name, c.expectName) << c.page << " " << c.name.toStdString();
    EXPECT_EQ(n.kind, c.expectKind) << c.page;
    EXPECT_LE(n.kind.size(), 50);
  }
  // One below the limit: the first raise reaches 32767 and still succeeds, the second finds no
  // room and leaves the value alone.
  int counter = 32766;
  EXPECT_TRUE(capture::raiseCounter(counter));
  EXPECT_FALSE(capture::raiseCounter(counter));
  EXPECT_EQ(counter, 32767);
  // With no number used yet the highest is 0, so the first one given is 001, and the 50-character
  // name loses four characters to it.
  EXPECT_EQ(capture::importNumberedName(fifty, 0), QString(46, 'x') + " 001");
}

// Counts the delivered pages and lets a test act in the middle of a session through onPage. The
// tests set up dialog, options and m_nPageNumber, run AcquireScans, then compare the rows, the
// registry and the calls the base fixture recorded.
class ScanSessionTest : public CaptureTest {
 protected:
  void SetUp() override {
    CaptureTest::SetUp();
    QObject::connect(&lMain, &imaging::ImagingControl::PageDelivered, [this] {
      ++pages;
      // Read while the page is being delivered, because the session sets the value back to 0
      // before AcquireScans returns.
      progStateDuringPage =
          Registry::GetDWORD(HKEY_CURRENT_USER, Registry::kSettingsKey, "ProgState");
      // Runs last, so the hook gets the number of this page counted from 1, and the state is
      // already noted when the hook ends the scan.
      if (onPage) onPage(pages);
    });
  }
  void TearDown() override {
    // The scanned ids are globals and would otherwise carry over into the next test of the same
    // process.
    g_alEcfScannedIds.clear();
    g_nEcfScannedCount = 0;
    CaptureTest::TearDown();
  }
  // Small black-and-white A5 pages from the feeder (or the flatbed).
  void scanner(bool feeder, bool numbering, bool duplex = false) {
    dialog->SetScannerOptions(false, feeder, numbering, false, duplex, 0, 0, 1);
  }
  // Ends the feeder's run from within the delivery of page n; that page is still stored. The
  // comparison is exact, so `pages` must be set back to 0 before another session, or n is not met
  // again.
  void stopAfter(int n) {
    onPage = [this, n](int page) {
      if (page == n) lMain.ImgTwainEnd();
    };
  }
  // 0 lets recognition follow the scan, 1 holds it back, as the cases of
  // RecognitionQueueAndCommandModeIds show.
  void setOcrAfterScan(int value) {
    Registry::SetDWORD(HKEY_CURRENT_USER, QString(Registry::kSettingsKey) + "\\Ocr", "OcrAfterScan",
                       value);
  }
  int pages = 0;
  // -1 tells "no page arrived" from the values 0 and 1 that the session itself writes.
  int progStateDuringPage = -1;
  std::function<void(int)> onPage;
};

TEST_F(ScanSessionTest, NumberedMultipageThenSingleDocuments) {
  // An existing row with number 004 makes the session start at 005, which shows that numbers are
  // taken from the archive.
  addRow("Invoice 004", folder);
  dialog->SetDocumentInfo("Invoice", {"w1", "w2"}, "notes", "1234 AB", "20240102");
  scanner(true, true);
  stopAfter(3);
  // 0 starts one document of many pages, whose count then runs from 1; a negative value makes each
  // page a document of its own.
  capture->m_nPageNumber = 0;
  capture->AcquireScans(false);
  EXPECT_EQ(capture->LastResult(), 0);
  // The marker stands at 1 while pages come in and is back at 0 after an orderly end, so a 1 found
  // later means the session was cut off.
  EXPECT_EQ(progStateDuringPage, 1);
  EXPECT_EQ(Registry::GetDWORD(HKEY_CURRENT_USER, Registry::kSettingsKey, "ProgState"), 0);

  QList<Doc> rows = docs();
  ASSERT_EQ(rows.size(), 4);
  // rows[0] is the "Invoice 004" added above, so the scanned document begins at rows[1].
  const qint32 head = rows[1].id;
  EXPECT_EQ(rows[1].name, "Invoice 005");
  EXPECT_EQ(rows[1].template1, "MP[Invoice 005 - 01]");
  EXPECT_EQ(rows[1].page, 1);
  EXPECT_EQ(rows[2].name, "Invoice 005 - 02");
  // Follow-up pages are tied to their document by the head's id in the marker, not by the name.
  EXPECT_EQ(rows[2].template1, "MC" + QString::number(head));
  EXPECT_EQ(rows[3].name, "Invoice 005 - 03");
  EXPECT_EQ(rows[3].page, 3);
  EXPECT_EQ(field(head, "WORD2").toString(), "w2");
  EXPECT_EQ(field(head, "POSTAL").toString(), "1234 AB");
  EXPECT_EQ(field(head, "DATE").toString(), "20240102");
  EXPECT_EQ(field(head, "NOTES").toString(), "notes");
  EXPECT_EQ(field(head, "PARENT").toInt(), folder);
  EXPECT_EQ(field(head, "TEMPLATE2").toString().left(2), "0,");
  EXPECT_EQ(capture->m_nLastScannedId, rows[3].id);
  ASSERT_FALSE(loads.isEmpty());
  EXPECT_EQ(loads.last().folder, folder);
  // After a good session the window reloads the target folder with the last scanned page selected,
  // and the occupied state is released.
  EXPECT_EQ(loads.last().select, rows[3].id);
  EXPECT_FALSE(occupiedCalls.last());

  // stopAfter(3) is still in place and needs the count to start again.
  pages = 0;
  capture->m_nPageNumber = -1;
  capture->AcquireScans(false);
  rows = docs();
  ASSERT_EQ(rows.size(), 7);
  // The three-page document used up the single number 005, so the single pages go on with 006, 007
  // and 008. They have no marker and each is page 1.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(rows[4 + i].name, QString("Invoice 00%1").arg(6 + i));
    EXPECT_TRUE(rows[4 + i].template1.isEmpty());
    EXPECT_EQ(rows[4 + i].page, 1);
  }
  // Three pages from each session; the row added by hand has no picture.
  EXPECT_EQ(storedPictures(), 6);
}

// A name too long for its number is cut in front; every later session
// finds the numbers stored so and goes on after them.
TEST_F(ScanSessionTest, LongNamesKeepCountingAcrossSessions) {
  // 48 characters and " 001" would make 52, two more than fit, so 46 remain in the stored name. A
  // search for the full 48 characters would therefore miss the numbers already given.
  const QString name(48, 'N');
  const QString kept(46, 'N');
  dialog->SetDocumentInfo(name, {}, "", "", "");
  scanner(true, true);
  stopAfter(2);
  // Two pages per session: the first two sessions take 001 to 004, the multipage one takes 005 for
  // both its pages, and the last goes on with 006. The name ending in " - 02" must not be mistaken
  // for number 2.
  for (const int pageNumber : {-1, -1, 0, -1}) {
    pages = 0;
    capture->m_nPageNumber = pageNumber;
    capture->AcquireScans(false);
  }
  const QList<Doc> rows = docs();
  const QStringList expected{kept + " 001", kept + " 002", kept + " 003", kept + " 004",
                             kept + " 005", QString(41, 'N') + " 005 - 02", kept + " 006",
                             kept + " 007"};
  ASSERT_EQ(rows.size(), expected.size());
  for (int i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].name, expected[i]) << i;
}

TEST_F(ScanSessionTest, OnePageMultipageSessionAtTheTopLevel) {
  // Folder 0 stands for the top level and is stored as a null PARENT, not as 0.
  folder = 0;
  dialog->SetDocumentInfo("Letter", {}, "", "", "");
  // The flatbed gives one page and ends by itself, so no stopAfter is needed.
  scanner(false, false);
  capture->m_nPageNumber = 0;
  capture->AcquireScans(false);
  const QList<Doc> rows = docs();
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0].name, "Letter");
  // The head is marked when the document is begun as multipage, even if no second page follows.
  EXPECT_EQ(rows[0].template1, "MP[Letter - 01]");
  EXPECT_TRUE(field(rows[0].id, "PARENT").isNull());
  EXPECT_EQ(storedPictures(), 1);
}

TEST_F(ScanSessionTest, CancelKeepsThePagesWithoutBoxOrRecognition) {
  TestLog log;
  MessageBoxAnswerer answerer;
  // Both conditions for recognition are met here, so the empty `recognised` below is due to the
  // cancel alone.
  ocr = true;
  setOcrAfterScan(0);
  dialog->SetDocumentInfo("Doc", {}, "", "", "");
  scanner(true, false);
  onPage = [](int page) {
    // The click comes during the second page, which is still kept: two documents remain.
    if (page != 2) return;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->objectName() == "twainProgress" && w->isVisible()) {
        w->findChild<QPushButton*>("cancelButton")->click();
      }
    }
  };
  capture->m_nPageNumber = -1;
  capture->AcquireScans(true);
  // A cancel has its own result code and is logged like a failure, but the user, who asked for it,
  // gets no message box.
  EXPECT_EQ(capture->LastResult(), 20090);
  EXPECT_TRUE(answerer.boxes().isEmpty());
  EXPECT_TRUE(log.text().contains("Failed to acquire image!"));
  EXPECT_EQ(docs().size(), 2);
  EXPECT_TRUE(recognised.isEmpty());
  EXPECT_FALSE(capture->Queue().hasDocsToProcess());
  ASSERT_FALSE(loads.isEmpty());
  // The folder is loaded again so that the kept pages show, but none of them is selected.
  EXPECT_EQ(loads.last().select, 0);
}

// Recognition runs only when it is asked for, OcrAfterScan is 0 and command mode is off. The cases
// break one condition at a time; in command mode the ids are collected for the caller instead.
TEST_F(ScanSessionTest, RecognitionQueueAndCommandModeIds) {
  dialog->SetDocumentInfo("Doc", {}, "", "", "");
  scanner(true, false);
  capture->m_nPageNumber = -1;
  struct Case {
    bool ocr;
    int after;
    bool ecf;
    bool recognisedExpected;
  } cases[] = {{true, 0, false, true},
               {true, 1, false, false},
               {false, 0, false, false},
               {true, 0, true, false}};
  for (const Case& c : cases) {
    ocr = c.ocr;
    setOcrAfterScan(c.after);
    g_bEcfMode = c.ecf;
    g_nEcfScannedCount = 0;
    recognised.clear();
    pages = 0;
    stopAfter(2);
    // The cases share one archive, so each looks only at the two rows added after this count.
    const qint64 before = docs().size();
    capture->AcquireScans(c.ocr && !c.ecf);
    const QList<Doc> rows = docs();
    ASSERT_EQ(rows.size(), before + 2);
    const QList<qint32> ids{rows[before].id, rows[before + 1].id};
    if (c.recognisedExpected) {
      ASSERT_EQ(recognised.size(), 1);
      // Both documents are handed over in one call and in page order, not one call for each page.
      EXPECT_EQ(recognised[0], ids);
    } else {
      EXPECT_TRUE(recognised.isEmpty()) << c.after;
    }
    // Nothing may be left waiting: the ids were either handed over or not queued for later.
    EXPECT_FALSE(capture->Queue().hasDocsToProcess());
    if (c.ecf) {
      EXPECT_EQ(g_nEcfScannedCount, 2);
      EXPECT_EQ(g_alEcfScannedIds, ids);
      // ScannedId counts from 1, so 2 gives the second id, and a number past the end gives 0.
      EXPECT_EQ(Ecf::ScannedId(2), ids[1]);
      EXPECT_EQ(Ecf::ScannedId(3), 0);
    }
  }
}

TEST_F(ScanSessionTest, DuplexHintClearsItsBitAndDuplexIsStillAsked) {
  // All eight hint bits are on, so the duplex hint is due.
  Registry::SetDWORD(HKEY_CURRENT_USER, Registry::kSettingsKey, "ShowHints", 255);
  dialog->SetDocumentInfo("Doc", {}, "", "", "");
  scanner(false, false, true);
  QString hintText;
  // Must stand before AcquireScans, because the hint is shown and answered inside that call.
  WhenShown hint("dlgAdvMsg", [&](QWidget* w) {
    hintText = static_cast<dlgAdvMsg*>(w)->lblMessage->text();
    static_cast<dlgAdvMsg*>(w)->cbDontShow->setChecked(true);
    static_cast<dlgAdvMsg*>(w)->cmdNo->click();
  });
  capture->m_nPageNumber = -1;
  capture->AcquireScans(false);
  EXPECT_TRUE(hint.seen());
  EXPECT_TRUE(hintText.startsWith("This scanner probably does not support duplex scanning."));
  // The ticked box clears only the bit of this hint, worth 2: 255 - 2 = 253. The other hints stay
  // on.
  EXPECT_EQ(Registry::GetDWORD(HKEY_CURRENT_USER, Registry::kSettingsKey, "ShowHints"), 253);
  // Answering the hint with No does not withdraw the request for duplex.
  EXPECT_TRUE(lMain.ImgTwainDuplex());
  EXPECT_EQ(docs().size(), 1);
}

// A page whose picture the sub database refuses leaves no document behind
// and ends the session.
TEST_F(ScanSessionTest, PageWhosePictureIsRefusedIsRemoved) {
  const QString sub = makeSub(1);
  {
    // The store's own layer takes no schema statements: SQLite directly.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(sub).constData(), &db), SQLITE_OK);
    // The trigger stops updates but lets inserts through, so a row for the picture can already
    // exist when its bytes are refused. That row has to go too, which the empty PICTURES table
    // below confirms.
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TRIGGER refuse BEFORE UPDATE ON PICTURES BEGIN "
                           "SELECT RAISE(ABORT, 'refused'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // Closed before the scan so that this connection cannot hold a lock on the file the session
    // writes to.
    sqlite3_close(db);
  }
  MessageBoxAnswerer answerer;
  dialog->SetDocumentInfo("Doc", {}, "", "", "");
  scanner(true, false);
  // A known start value: it must still be 0 at the end, since a refused page does not count as
  // scanned.
  capture->m_nLastScannedId = 0;
  capture->m_nPageNumber = 0;
  capture->AcquireScans(false);
  // The feeder has more pages and nothing here calls ImgTwainEnd, so a single delivery shows that
  // the refusal ended the session.
  EXPECT_EQ(pages, 1);
  ASSERT_EQ(answerer.boxes().size(), 1);
  EXPECT_EQ(answerer.boxes()[0].text, "The document could not be saved.");
  EXPECT_TRUE(docs().isEmpty());
  EXPECT_EQ(rowCount("SELECT ID FROM FOLDERS WHERE ISFOLDER = FALSE"), 0);
  DAOImpl::DBClosePicbase();
  dao::Database db = dao::Database::open(sub, false, false, storetest::version5());
  EXPECT_TRUE(db.openRecordset("SELECT ID FROM PICTURES").eof());
  EXPECT_EQ(capture->m_nLastScannedId, 0);
}

// Another program deletes the folder a session files into. A multipage
// document's rows wait for its last page: the folder is gone by then, so
// none is written, the user is told what a move into a deleted folder is
// told, no page counts as scanned, and their pictures are taken back.
// Single pages already written went with the folder; the next one is
// refused (its picture taken back) and the session stops. The window is
// then asked to show what stands, and does not open the deleted folder.
TEST_F(ScanSessionTest, AFolderDeletedDuringTheSessionRefusesWhatComesAfter) {
  g_bEcfMode = true;  // the scanned ids are kept in command mode
  // A second connection to the same file plays the other program.
  dao::Database other = dao::Database::open(main_, false, false, storetest::version5());
  const qint32 inbox = folder;
  for (const int pageNumber : {0, -1}) {
    SCOPED_TRACE(pageNumber);
    // Each round needs a folder of its own, since the one before was deleted.
    folder = addRow("Doomed", inbox, true);
    g_alEcfScannedIds.clear();
    g_nEcfScannedCount = 0;
    onPage = [&](int page) {
      if (page == 2) {
        // With single pages the count is 3: the folder and the rows of pages 1 and 2, the second
        // already written when this hook runs. A multipage document has no rows yet, so only the
        // folder itself goes.
        EXPECT_EQ(other.execute("DELETE FROM Folders WHERE Parent = ?1 OR ID = ?1", {folder}),
                  pageNumber < 0 ? 3 : 1);
      }
      // Reached only by the multipage session, because single pages stop at the refused page 3.
      if (page == 4) lMain.ImgTwainEnd();
    };
    MessageBoxAnswerer answerer;
    dialog->SetDocumentInfo("Doc", {}, "", "", "");
    scanner(true, false);
    pages = 0;
    loads.clear();
    standsAsked.clear();
    capture->m_nPageNumber = pageNumber;
    capture->AcquireScans(false);
    EXPECT_EQ(standsAsked, QList<qint32>{folder});
    EXPECT_TRUE(loads.isEmpty());
    // A multipage session scans on; single pages stop at the refused one.
    EXPECT_EQ(pages, pageNumber < 0 ? 3 : 4);
    ASSERT_EQ(answerer.boxes().size(), 1);
    EXPECT_EQ(answerer.boxes()[0].text,
              "The destination folder no longer exists.\r\n\r\nCode: 3021");
    EXPECT_EQ(rowCount("SELECT ID FROM FOLDERS WHERE ISFOLDER = FALSE"), 0);
    // The two single pages were stored before the folder went, so their ids stay listed; the
    // multipage document's pages were not stored at all.
    EXPECT_EQ(g_alEcfScannedIds.size(), pageNumber < 0 ? 2 : 0);
    // Only the pictures of the two single pages whose rows the other
    // connection deleted without them.
    EXPECT_EQ(unnamedPictures(), pageNumber < 0 ? 2 : 0);
  }
  g_bEcfMode = false;
  // No row may be left under a parent that is missing or is not a folder; rows at the top level
  // have null or 0 there and are left out.
  EXPECT_EQ(rowCount("SELECT * FROM FOLDERS f WHERE f.PARENT IS NOT NULL AND f.PARENT <> 0 AND "
                     "NOT EXISTS (SELECT 1 FROM FOLDERS p WHERE p.ID = f.PARENT AND p.ISFOLDER)"),
            0);
}

TEST(ScanFailure, DeviceFailureIsAFailureWithItsCode) {
  // The test backend's settings must differ for this one case, so the test body runs in a child
  // process with its own configuration. The DISABLED_ prefix keeps that body out of an ordinary
  // run, where no jam would occur.
  const auto child = sanetest::runWithConfig("ScanSessionTest.DISABLED_Jammed",
                                             {{"read-status-code", "SANE_STATUS_JAMMED"}});
  EXPECT_TRUE(child.passed()) << child.output.toStdString();
}

TEST_F(ScanSessionTest, DISABLED_Jammed) {
  TestLog log;
  MessageBoxAnswerer answerer;
  ocr = true;
  setOcrAfterScan(0);
  dialog->SetDocumentInfo("Doc", {}, "", "", "");
  scanner(true, false);
  capture->AcquireScans(true);
  // Unlike a cancel, a device failure has code 20080 and is shown in a box. The log line, the
  // skipped recognition and the reload without a selection are the same.
  EXPECT_EQ(capture->LastResult(), 20080);
  ASSERT_EQ(answerer.boxes().size(), 1);
  EXPECT_TRUE(answerer.boxes()[0].text.startsWith("Twain error: "));
  EXPECT_TRUE(log.text().contains("Failed to acquire image!"));
  EXPECT_TRUE(recognised.isEmpty());
  ASSERT_FALSE(loads.isEmpty());
  EXPECT_EQ(loads.last().select, 0);
}

}  // namespace

namespace {

// The scan command end to end: scan dialog, multipage question, acquisition.
TEST_F(ScanSessionTest, ScanCommandThroughBothDialogs) {
  // These values must be stored before Form_Initialize, which takes them over into the dialog.
  // TwainFlags 8 skips probing and assumes a scanner.
  Registry::SetDWORD(HKEY_CURRENT_USER, Registry::kSettingsKey, "TwainFlags", 8);
  Registry::SetDWORD(HKEY_CURRENT_USER, Registry::kSettingsKey, "ScannerRes", 0);
  Registry::SetDWORD(HKEY_CURRENT_USER, Registry::kSettingsKey, "ScannerSize", 1);
  Registry::SetDWORD(HKEY_CURRENT_USER, Registry::kSettingsKey, "SaveMultiPage", 1);
  dialog->Form_Initialize();
  struct Case {
    bool cancelQuestion;
    // The cancelled round comes first: it must add no document and must not remember the choice
    // made in the question, or the second round would no longer find the multipage option preset.
    int docsAfter;
  } cases[] = {{true, 0}, {false, 1}};
  for (const Case& c : cases) {
    occupiedCalls.clear();
    bool preset = false;
    // Both answers are prepared before the command starts, since the two dialogs open one after
    // the other inside StartScanSession.
    WhenShown scan("dlgNewPic", [&](QWidget* w) {
      auto* d = static_cast<dlgNewPic*>(w);
      d->cmbName[1]->setEditText("Memo");
      d->OkButton->click();
    });
    WhenShown question("dlgScanMsg", [&](QWidget* w) {
      auto* q = static_cast<dlgScanMsg*>(w);
      preset = q->optionSavePages[0]->isChecked();
      // Changes the preset multipage choice to one document per page, which gives m_nPageNumber -1
      // and SaveMultiPage 0 once it is confirmed.
      q->optionSavePages[1]->setChecked(true);
      (c.cancelQuestion ? q->cmdCancel : q->cmdOk)->click();
    });
    capture->StartScanSession();
    EXPECT_TRUE(scan.seen());
    EXPECT_TRUE(question.seen());
    EXPECT_TRUE(preset);
    ASSERT_EQ(docs().size(), c.docsAfter);
    // The window is marked occupied only when scanning really begins, and the last call releases
    // it in both rounds.
    EXPECT_EQ(occupiedCalls.contains(true), !c.cancelQuestion);
    EXPECT_FALSE(occupiedCalls.last());
  }
  EXPECT_EQ(docs()[0].name, "Memo");
  EXPECT_TRUE(docs()[0].template1.isEmpty());
  EXPECT_EQ(capture->m_nPageNumber, -1);
  EXPECT_EQ(Registry::GetDWORD(HKEY_CURRENT_USER, Registry::kSettingsKey, "SaveMultiPage"), 0);

  // While busy the command does nothing.
  capture::CaptureHooks hooks;
  hooks.occupied = [] { return true; };
  capture::MainCapture busy(*dialog, hooks);
  busy.StartScanSession();
  EXPECT_FALSE(dialog->isVisible());
}

}  // namespace

namespace {

// With "Invert image" every scanned page is stored inverted.
TEST_F(ScanSessionTest, InvertedPagesAreStoredInverted) {
  dialog->SetDocumentInfo("Doc", {}, "", "", "");
  capture->m_nPageNumber = -1;
  // The two calls differ only in the fourth argument, the inversion, so the stored pictures can be
  // compared point by point.
  dialog->SetScannerOptions(false, false, false, false, false, 0, 1, 1);
  capture->AcquireScans(false);
  dialog->SetScannerOptions(false, false, false, true, false, 0, 1, 1);
  capture->AcquireScans(false);
  const QList<Doc> rows = docs();
  ASSERT_EQ(rows.size(), 2);
  ASSERT_TRUE(store->LoadPicture(rows[0].id));
  // LoadPicture puts each picture into the same control, so the first must be taken out before the
  // second is loaded.
  const imaging::ImageBuffer plain = lMain.image();
  ASSERT_TRUE(store->LoadPicture(rows[1].id));
  const imaging::ImageBuffer inverted = lMain.image();
  ASSERT_EQ(plain.width(), inverted.width());
  int checked = 0;
  // Samples along the middle row: a width of 600 gives steps of 86 and seven points. The + 1 keeps
  // the step above 0 for a very narrow picture.
  for (int x = 0; x < plain.width(); x += plain.width() / 7 + 1) {
    const int y = plain.height() / 2;
    // A grey of 40 must come back as 215, give or take 2.
    EXPECT_NEAR(testpages::greyAt(inverted, x, y), 255 - testpages::greyAt(plain, x, y), 2) << x;
    ++checked;
  }
  // Makes sure the loop compared something; an empty picture would otherwise pass.
  EXPECT_GE(checked, 5);
}

}  // namespace
