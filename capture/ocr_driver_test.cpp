// One recognition run over real pages: stored in a real archive, read by
// the engine library on Tesseract, stored back with their documents.

#include "capture/ocr_driver.h"

#include <QFile>
#include <QRegularExpression>

#include "capture/ocr_engine_start.h"
#include "capture/ocr_run_fixture.h"
#include "capture/ocr_template_file.h"
#include "capture/ocr_template_state.h"
#include "database/dao_session.h"
#include "foundations/program_state/ecf_acquire_text.h"
#include "foundations/program_state/program_globals.h"
#include "platform/dao/lock_wait.h"
#include "platform/dao/test_lock_wait_bounds.h"
#include "testsupport/message_box_answerer.h"
#include "testsupport/other_program_hold.h"
#include "testsupport/own_program_folder.h"

namespace {

using ocrtest::setOcr;

const QString kLetter = QStringLiteral("The letter about the garden fence arrived on Monday.");
const QString kInvoice = QStringLiteral("Invoice for seven boxes of green paper and two pens.");
const QString kPage3 = QStringLiteral("Payment is due within thirty days of this invoice.");
const QString kDutch = QStringLiteral("Één brief vóór de vergadering over het oude gemeentehuis.");

class OcrDriverTest : public ocrtest::OcrRunTest {
 protected:
  void SetUp() override {
    OcrRunTest::SetUp();
    wire(driver.hooks);
  }
  void run(bool selection = false, bool show = false, bool unprocessedOnly = false) {
    capture::OcrRunOptions options;
    options.unprocessedOnly = unprocessedOnly;
    options.exportFolder = exportFolder;
    driver.ApplyOcr(selection, show, options, templates);
  }
  void queue(const QList<qint32>& ids) {
    for (qint32 id : ids) driver.queue.processAfterScan(id);
  }
  capture::OcrDriver driver;
  capture::TemplateList templates{{"<None>", "<Predefined>"}, 0, 0};
  QString exportFolder;
};

TEST_F(OcrDriverTest, RecognisesTheQueueAndWritesNamedTextFiles) {
  const qint32 letter = addPage("Letter", kLetter);
  const qint32 head = addPage("Invoice", kInvoice, "MP[Invoice]");
  const qint32 page3 = addPage("x", kPage3, "MC" + QString::number(head), 3);
  exportFolder = testsupport::makeScratchDir("export") + "/texts";  // made by the run
  QDir().mkpath(exportFolder);
  QFile taken(exportFolder + "/Invoice - 3.txt");
  ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
  taken.close();
  setOcr("ExportMode", 1);
  queue({letter, head, page3});

  run();

  EXPECT_GT(share(kLetter, field(letter, "CONTENT")), 0.9);
  EXPECT_GT(share(kInvoice, field(head, "CONTENT")), 0.9);
  EXPECT_GT(share(kPage3, field(page3, "CONTENT")), 0.9);
  for (qint32 id : {letter, head, page3}) EXPECT_EQ(field(id, "TEMPLATE2").toString(), "1,<None>");
  const QString text = log.text();
  int at = 0;
  for (int left : {3, 2, 1}) {
    at = text.indexOf(QString("OCR: %1 document(s) left to process.\r\n").arg(left), at);
    EXPECT_GE(at, 0) << left;
  }
  EXPECT_TRUE(text.contains(QString("OCR: Load image [%1] for processing.\r\n").arg(page3)));
  for (const char* name : {"Letter.txt", "Invoice - 1.txt", "Invoice - 3_001.txt"}) {
    QFile f(exportFolder + "/" + name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    EXPECT_TRUE(f.readAll().endsWith("\r\n")) << name;
  }
  EXPECT_FALSE(driver.queue.hasDocsToProcess());
  EXPECT_EQ(showErrors, (std::vector<bool>{false, true}));
}

// A run asked for while the engine is still starting on its worker waits
// for it, then recognises as always; the engine's lines come first.
TEST_F(OcrDriverTest, RunAskedForWhileTheEngineStartsWaitsThenRecognises) {
  const qint32 letter = addPage("Letter", kLetter);
  queue({letter});
  bool answered = false;
  capture::startOcrEngine(std::intptr_t(window.winId()), nullptr,
                          [&](bool ready) { answered = ready; });
  ASSERT_TRUE(capture::ocrEngineStarting());

  run();

  EXPECT_FALSE(capture::ocrEngineStarting());
  EXPECT_TRUE(answered);
  EXPECT_TRUE(g_bOcrAvailable);
  EXPECT_GT(share(kLetter, field(letter, "CONTENT")), 0.9);
  const QString text = log.text();
  const qsizetype ready = text.indexOf("OCR: Engine initialised [3]\r\n");
  ASSERT_GE(ready, 0);
  EXPECT_GT(text.indexOf("OCR: 1 document(s) left to process.\r\n"), ready);
  EXPECT_FALSE(driver.queue.hasDocsToProcess());
}

TEST_F(OcrDriverTest, DutchTextIsStoredAndWrittenAsUtf8) {
  setOcr("PrimLanguage", 0);  // counts as Dutch
  setOcr("SecLanguage", 0);
  ocrtest::TestEditor editor;
  const qint32 id = addPage("Brief", kDutch, QVariant(), 1, 1);
  queue({id});
  run(false, true);  // shown: into the temporary folder and opened
  const QString content = field(id, "CONTENT").toString();
  EXPECT_GT(share(kDutch, content), 0.8) << content.toStdString();
  EXPECT_TRUE(content.contains(QString::fromUtf8("vóór"))) << content.toStdString();
  const QStringList args = editor.arguments();
  ASSERT_EQ(args.size(), 1);
  EXPECT_TRUE(args[0].endsWith("/Brief.txt"));
  QFile f(args[0]);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(f.readAll()), content + "\r\n");
}

// A cancelled page has no text: it must stay unrecognised, so that a run
// over unrecognised documents takes it again.
TEST_F(OcrDriverTest, CancelledPageStaysUnrecognised) {
  const qint32 a = addPage("A", kLetter.repeated(4));
  const qint32 b = addPage("B", kInvoice);
  queue({a, b});
  ocrtest::CancelClicker cancel;
  run();
  EXPECT_TRUE(cancel.clicked);
  for (qint32 id : {a, b}) {
    EXPECT_TRUE(field(id, "CONTENT").isNull());
    EXPECT_EQ(field(id, "TEMPLATE2").toString(), "0,<None>");
  }
  EXPECT_FALSE(log.text().contains("OCR: 1 document(s) left to process."));
  EXPECT_FALSE(driver.queue.hasDocsToProcess());
  EXPECT_EQ(showErrors.back(), true);

  queue({b, a});
  run(false, false, true);  // only unrecognised: both are read now
  EXPECT_GT(share(kInvoice, field(b, "CONTENT")), 0.9);
  EXPECT_EQ(field(a, "TEMPLATE2").toString(), "1,<None>");
}

TEST_F(OcrDriverTest, CancelWhileFilteringEndsBeforeAnyPage) {
  const QList<qint32> ids = {addPage("A", kLetter), addPage("B", kInvoice)};
  queue(ids);
  ocrtest::CancelClicker cancel;
  run(false, false, true);
  EXPECT_TRUE(cancel.clicked);
  for (qint32 id : ids) EXPECT_TRUE(field(id, "CONTENT").isNull());
  EXPECT_TRUE(log.text().contains("OCR: Filtering for processed images"));
  EXPECT_FALSE(log.text().contains("document(s) left to process"));
  EXPECT_FALSE(driver.queue.hasDocsToProcess());
}

// The image on show stands for a single queued document only when it is
// that document's; otherwise the document's own page is read.
TEST_F(OcrDriverTest, ShownImageIsUsedOnlyForItsOwnDocument) {
  const qint32 shown = addPage("Shown", kLetter);
  const qint32 other = addPage("Other", kInvoice);
  ASSERT_TRUE(store->LoadPicture(shown));
  queue({other});
  run();
  EXPECT_GT(share(kInvoice, field(other, "CONTENT")), 0.9);
  EXPECT_EQ(store->g_nViewerDocumentId, other);

  // The shown document itself: its image is taken as it stands, region and all.
  ASSERT_TRUE(store->LoadPicture(shown));
  lMain->ImgSetRegionRect(0, 0, lMain->ImgWidth(), lMain->ImgHeight() / 2);
  queue({shown});
  run(true);
  lMain->ImgSetRegionRect(0, 0, lMain->ImgWidth(), lMain->ImgHeight() / 2);
  queue({shown});
  run(true);
  const QString twice = field(shown, "CONTENT").toString();
  // Two region texts, one directly after the other; the state is left alone.
  const int first = twice.indexOf("garden");
  EXPECT_GE(first, 0);
  EXPECT_GT(twice.indexOf("garden", first + 1), first);
  EXPECT_EQ(field(shown, "TEMPLATE2").toString(), "0,<None>");
  EXPECT_FALSE(lMain->ImgRegionExists());
}

TEST_F(OcrDriverTest, NothingToDo) {
  const qint32 done = addRow("Done", 0, false, QVariant(), 1);
  g_dbMain.execute("UPDATE FOLDERS SET TEMPLATE2 = '1,<None>' WHERE ID = ?1", {done});
  int boxes = 0;
  driver.hooks.nothingToDoBox = [&] { ++boxes; };
  for (bool ecf : {false, true}) {
    g_bEcfMode = ecf;
    queue({done});
    run(false, false, true);
  }
  g_bEcfMode = false;
  EXPECT_EQ(boxes, 1);  // not in command mode
  EXPECT_EQ(log.text().count("No documents to process in this session\r\n"), 2);
  EXPECT_TRUE(
      log.text().contains(QString("      Exclude [%1] : Applied template = '<None>'").arg(done)));
  // The loaders' boxes were never switched off.
  EXPECT_EQ(std::count(showErrors.begin(), showErrors.end(), false), 0);
}

TEST_F(OcrDriverTest, StoredFileOrMissingRowIsNeverGivenTheShownPage) {
  const qint32 shown = addPage("Shown", kLetter);
  const qint32 file = addRow("Report", 0, false, "FFSTR_PDF", 1);
  ASSERT_TRUE(store->LoadPicture(shown));
  queue({file, 99999});
  run();
  EXPECT_TRUE(field(file, "CONTENT").isNull());
  EXPECT_EQ(log.text().count("OCR: Unable to load picture for recognition.\r\n"), 2);
}

TEST_F(OcrDriverTest, CommandModeTakesTheServersImageAndCanHandTheTextOver) {
  const qint32 id = addPage("A", kLetter);
  imaging::ImageHolder lEcf;
  driver.hooks.lEcf = [&] { return &lEcf; };
  g_bEcfMode = true;
  g_bEcfAcquireText = true;
  queue({id});
  run();
  EXPECT_GT(share(kLetter, g_sEcfAcquiredText), 0.9);
  EXPECT_TRUE(field(id, "CONTENT").isNull());
  EXPECT_EQ(field(id, "TEMPLATE2").toString(), "0,<None>");
  g_bEcfAcquireText = false;
  queue({id});
  run();
  g_bEcfMode = false;
  EXPECT_GT(share(kLetter, field(id, "CONTENT")), 0.9);
  EXPECT_EQ(field(id, "TEMPLATE2").toString(), "1,<None>");
}

// Another program writes the archive past the wait when the first text is
// to be stored: the run stops there instead of waiting as long for every
// document, nothing is marked recognised, and the user is told why.
TEST_F(OcrDriverTest, AnArchiveAnotherProgramHoldsStopsTheRunAndSaysWhy) {
  const qint32 letter = addPage("Letter", kLetter);
  const qint32 invoice = addPage("Invoice", kInvoice);
  queue({letter, invoice});
  const QVariant states[] = {field(letter, "TEMPLATE2"), field(invoice, "TEMPLATE2")};
  testsupport::OtherProgramHold other(main_, testsupport::OtherProgramHold::Hold::Write);
  ASSERT_TRUE(other.held()) << other.output().toStdString();
  testsupport::MessageBoxAnswerer boxes;
  {
    const daotest::ScopedLockWaitBounds bounds({.readMs = 4000, .writeMs = 300});
    run();
  }
  EXPECT_TRUE(driver.StoppedForHeldArchive());
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.boxes()[0].text,
            "Text recognition has stopped. Another program is using the database. "
            "Please try again later.");
  const QString text = log.text();
  EXPECT_TRUE(text.contains("Could not update; currently locked. (3218)"));
  EXPECT_FALSE(text.contains(QString("OCR: Load image [%1] for processing.").arg(invoice)));
  other.release();
  EXPECT_TRUE(field(letter, "CONTENT").toString().isEmpty());
  EXPECT_TRUE(field(invoice, "CONTENT").toString().isEmpty());
  EXPECT_EQ(field(letter, "TEMPLATE2"), states[0]);
  EXPECT_EQ(field(invoice, "TEMPLATE2"), states[1]);
  EXPECT_FALSE(driver.queue.hasDocsToProcess());

  // Once the other program is done, the same run stores the texts.
  queue({letter, invoice});
  run();
  EXPECT_FALSE(driver.StoppedForHeldArchive());
  EXPECT_GT(share(kLetter, field(letter, "CONTENT")), 0.9);
  EXPECT_GT(share(kInvoice, field(invoice, "CONTENT")), 0.9);
}

// The sub database holding the pages is held by another program: the first
// page waits once, the run stops there instead of waiting again for every
// page, and the user is told why.
TEST_F(OcrDriverTest, APictureAnotherProgramHoldsStopsTheRunAfterOneWait) {
  const qint32 letter = addPage("Letter", kLetter);
  const qint32 invoice = addPage("Invoice", kInvoice);
  queue({letter, invoice});
  DAOImpl::DBClosePicbase();  // as after another document: the page's file is opened anew
  testsupport::OtherProgramHold other(sub);
  ASSERT_TRUE(other.held()) << other.output().toStdString();
  testsupport::MessageBoxAnswerer boxes;
  int waits = 0;
  {
    const daotest::ScopedLockWaitBounds bounds({.readMs = 300, .writeMs = 300});
    dao::setLockWaitHook([&](dao::LockWaitPhase phase) {
      if (phase == dao::LockWaitPhase::Started) ++waits;
    });
    run();
    dao::setLockWaitHook({});
  }
  EXPECT_TRUE(driver.StoppedForHeldArchive());
  EXPECT_EQ(waits, 1);
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.boxes()[0].text,
            "Text recognition has stopped. Another program is using the database. "
            "Please try again later.");
  EXPECT_FALSE(log.text().contains(QString("OCR: Load image [%1] for processing.").arg(invoice)));
  other.release();
  EXPECT_TRUE(field(letter, "CONTENT").toString().isEmpty());
}

TEST_F(OcrDriverTest, AnErrorEndsTheRunCleanly) {
  const qint32 id = addPage("A", kLetter);
  QStringList errors;
  driver.hooks.runErrorBox = [&](const QString& e) { errors << e; };
  driver.hooks.database = [] { return static_cast<dao::Database*>(nullptr); };
  queue({id});
  run(false, false, true);
  EXPECT_EQ(errors.size(), 1);
  EXPECT_TRUE(log.text().contains("OCR: Object invalid or no longer set. (3420)"));
  EXPECT_FALSE(driver.queue.hasDocsToProcess());
}

// A damaged template is reported once per run; its documents are read whole.
// The template is written into a program folder of the test's own.
TEST_F(OcrDriverTest, DamagedTemplateBoxOncePerRun) {
  if (!testsupport::inProgramFolderOfItsOwn()) return;
  QDir().mkpath(capture::templatesFolder());
  QFile broken(capture::templatesFolder() + "/Broken.osl");
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write(capture::encodeTemplateFile({{0, 0, 10000, 5000}}).left(12));
  broken.close();
  const qint32 a = addPage("A", kLetter);
  const qint32 b = addPage("B", kInvoice);
  int boxes = 0;
  driver.hooks.templateErrorBox = [&] { ++boxes; };
  templates = capture::TemplateList{{"<None>", "<Predefined>", "Broken"}, 2, 0};
  queue({a, b});
  run();
  EXPECT_EQ(boxes, 1);
  EXPECT_GT(share(kLetter, field(a, "CONTENT")), 0.9);
  EXPECT_GT(share(kInvoice, field(b, "CONTENT")), 0.9);
  for (qint32 id : {a, b}) EXPECT_EQ(field(id, "TEMPLATE2").toString(), "1,<None>");
}

// An export folder that cannot be made: the user is told and the file goes
// to the temporary folder.
TEST_F(OcrDriverTest, ExportFolderThatCannotBeMade) {
  const QString blocker = testsupport::makeScratchDir("export") + "/file";
  QFile f(blocker);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  exportFolder = blocker + "/texts";
  setOcr("ExportMode", 1);
  QStringList told;
  driver.hooks.cannotMakeFolder = [&](const QString& folder, const QString& temp) {
    told << folder << temp;
  };
  const qint32 id = addPage("Fence", kLetter);
  queue({id});
  run();
  ASSERT_EQ(told.size(), 2);
  EXPECT_EQ(told[0], exportFolder);
  EXPECT_TRUE(QFile::exists(told[1] + "/Fence.txt"));
  EXPECT_FALSE(QFile::exists(exportFolder));
}

}  // namespace
