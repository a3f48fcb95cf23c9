// The recognition commands: which ids a selection stands for, the whole
// command with the real options dialog on pages of a real archive, and the
// display of a page's recognised text in the user's text editor.

#include "capture/ocr_documents.h"

#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QTreeWidget>

#include "folders/list_view.h"

#include "capture/frm_ocr.h"
#include "capture/ocr_collection.h"
#include "capture/ocr_engine_start.h"
#include "capture/ocr_run_fixture.h"
#include "folders/view_keys.h"
#include "foundations/private_temp.h"
#include "foundations/program_state/occupied.h"
#include "foundations/test_desktop.h"
#include "testsupport/message_box_answerer.h"

namespace {

using capture::OcrListItem;
using ocrtest::setOcr;

// Two different sentences, so that a recognised text shows which page it was read from.
const QString kLetter = QStringLiteral("The letter about the garden fence arrived on Monday.");
const QString kPage3 = QStringLiteral("Payment is due within thirty days of this invoice.");

// Builds one small tree with every kind of row the id functions tell apart: a folder holding a
// picture, a multipage document of three pages, a stored file and a sub folder with a picture of
// its own.
class OcrCollectionTest : public storetest::ArchiveTest {
 protected:
  void SetUp() override {
    ArchiveTest::SetUp();
    openArchive();
    folder = addRow("F", 0, true);
    p1 = addRow("P1", folder);
    head = addRow("M", folder, false, "MP[M]");
    // MC and the head's id tie both pages to the head. Their PAGE is written below, because the
    // queries in collectOcrIds and singleOcrIds go by it.
    page2 = addRow("M", folder, false, "MC" + QString::number(head));
    page3 = addRow("M", folder, false, "MC" + QString::number(head));
    g_dbMain.execute("UPDATE FOLDERS SET PAGE = 3 WHERE ID = ?1", {page3});
    g_dbMain.execute("UPDATE FOLDERS SET PAGE = 2 WHERE ID = ?1", {page2});
    file = addRow("S", folder, false, "FFSTR_PDF");
    sub = addRow("G", folder, true);
    p2 = addRow("P2", sub);
  }
  TestLog log;
  qint32 folder, p1, head, page2, page3, file, sub, p2;
};

TEST_F(OcrCollectionTest, WhatASelectionStandsFor) {
  // folder, sub and file are left out. p2 lies in sub, so it appears only if the walk goes down
  // more than one level.
  const QList<qint32> everything = {p1, head, page2, page3, p2};
  // From the tree: everything below the folder; stored files logged.
  EXPECT_EQ(capture::collectOcrIds(g_dbMain, true, "FK" + QString::number(folder), {}), everything);
  EXPECT_TRUE(log.text().contains(QString("%1 is not an image!\r\n").arg(file)));
  // List items of mixed kinds, in list order; a folder among search results.
  const QList<OcrListItem> items = {{"MK" + QString::number(head), head},
                                    {"TY" + QString::number(file), file},
                                    {"FK" + QString::number(sub), sub},
                                    {"PK" + QString::number(p1), p1}};
  // The head expands to its three pages, the TY item adds nothing, sub yields p2, and p1 comes
  // last because it is last in the list, although its row was made first.
  EXPECT_EQ(capture::collectOcrIds(g_dbMain, false, QString(), items),
            (QList<qint32>{head, page2, page3, p2, p1}));
  // One item.
  const OcrListItem multipage{"MK" + QString::number(head), head};
  // Page 3 is found by its PAGE and page 1 through the head's own id, while -1 gives the head
  // without a query. PK7 ignores the page and returns its Tag.
  EXPECT_EQ(capture::singleOcrIds(g_dbMain, multipage, 3), QList<qint32>{page3});
  EXPECT_EQ(capture::singleOcrIds(g_dbMain, multipage, 1), QList<qint32>{head});
  EXPECT_EQ(capture::singleOcrIds(g_dbMain, multipage, -1), QList<qint32>{head});
  EXPECT_EQ(capture::singleOcrIds(g_dbMain, {"PK7", 7}, 2), QList<qint32>{7});

  // The two multipage cases differ in the page alone: -1 means the whole document and so a
  // collection, 2 means one page. A folder stays a collection even when a page is given.
  const struct {
    bool multi, tree;
    std::optional<OcrListItem> li;
    int page;
    bool collection;
  } cases[] = {{true, false, std::nullopt, -1, true},
               {false, true, std::nullopt, -1, true},
               {false, false, std::nullopt, -1, false},
               {false, false, OcrListItem{"FK3", 3}, 2, true},
               {false, false, multipage, -1, true},
               {false, false, multipage, 2, false},
               {false, false, OcrListItem{"PK3", 3}, -1, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(capture::isOcrCollection(c.multi, c.tree, c.li, c.page), c.collection)
        << c.multi << c.tree << c.page;
  }
}

// Runs OcrCommands against a real options dialog and list, with hooks in place of the main window.
// The hooks read multiPage, currentPage and currentPageId when they are called, so a test can set
// these after SetUp. Others record what the command did, in occupied, listFocus and shownAgain.
class OcrCommandsTest : public ocrtest::OcrRunTest {
 protected:
  void SetUp() override {
    OcrRunTest::SetUp();
    // OcrDocuments returns at once while this is false, so it is set by hand.
    g_bOcrAvailable = true;
    form = new frmOcr(&window);
    wire(form->driver.hooks);
    list = new folders::ListView(&window);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    capture::OcrCommandHooks& h = commands.hooks;
    h.ocr = form;
    h.mainWindow = &window;
    h.database = [] { return &g_dbMain; };
    h.activeList = [this] { return list; };
    h.activeControl = [this] { return static_cast<QWidget*>(list); };
    h.setFocusFlags = [this](bool l, bool t) { listFocus = l && !t; };
    h.lMain = [this] { return static_cast<imaging::ImageHolder*>(lMain.get()); };
    h.loadPicture = [this](qint32 id) { return store->LoadPicture(id); };
    h.multiPageView = [this] { return multiPage; };
    h.currentPageNumber = [this] { return currentPage; };
    h.currentPageId = [this] { return currentPageId; };
    // Loads the picture of the current page, which run needs for a single document. Tests in the
    // multipage view therefore do not load one themselves.
    h.setAppropriateBitmap = [this] { return store->LoadPicture(currentPageId); };
    // Also sets the global: the busy hook is left empty, so DisplayContent reads g_bOccupied.
    h.setOccupied = [this](bool busy, bool focus) {
      occupied.push_back({busy, focus});
      g_bOccupied = busy;
    };
    h.itemAction = [this](folders::ListRow* item) { shownAgain = folders::KeyOf(item); };
    window.show();
  }
  // The globals outlive the fixture, so they are reset here before another test starts.
  void TearDown() override {
    g_bOcrAvailable = false;
    g_bOccupied = false;
    OcrRunTest::TearDown();
  }
  folders::ListRow* item(const QString& prefix, qint32 id, bool select = true) {
    folders::ListRow* it = folders::AddKeyedItem(list, nullptr, prefix + QString::number(id), "x");
    // The Tag must be the row id, as pictures are queued by their Tag and not by the number in the
    // key.
    folders::SetTag(it, 0, id);
    it->setSelected(select);
    return it;
  }
  // Runs the command, pressing `button` of the options dialog once it is up.
  void runWith(const std::function<void()>& command, QPushButton* frmOcr::*button) {
    QTimer press;
    press.setInterval(10);
    QObject::connect(&press, &QTimer::timeout, form, [&] {
      if (!form->isVisible()) return;
      // Stopped before the click, so that no further tick presses the button a second time while
      // the click is being handled.
      press.stop();
      dialogShown = true;
      dialogCaption = form->Frame[1]->title();
      QTest::mouseClick(form->*button, Qt::LeftButton);
    });
    press.start();
    command();
  }

  QPointer<frmOcr> form;
  folders::ListView* list = nullptr;
  capture::OcrCommands commands;
  // The busy and focus arguments of each setOccupied call, in call order.
  std::vector<std::pair<bool, bool>> occupied;
  bool listFocus = false;
  bool multiPage = false;
  int currentPage = 1;
  qint32 currentPageId = 0;
  bool dialogShown = false;
  QString dialogCaption;
  QString shownAgain;
};

TEST_F(OcrCommandsTest, RecognisesTheSelectedDocumentAndShowsItsText) {
  ocrtest::TestEditor editor;
  const qint32 id = addPage("Letter", kLetter);
  item("PK", id);
  // Without a loaded picture the command would end at the undefined tag message, before the
  // dialog.
  ASSERT_TRUE(store->LoadPicture(id));
  runWith([&] { commands.OcrCommand(); }, &frmOcr::cbOk);
  EXPECT_TRUE(dialogShown);
  EXPECT_EQ(dialogCaption, "Text recognition: (Not applied)");
  EXPECT_TRUE(listFocus);
  // Asks for a share above 0.9 instead of equality, which leaves room for a few misread
  // characters.
  EXPECT_GT(share(kLetter, field(id, "CONTENT")), 0.9);
  EXPECT_EQ(field(id, "TEMPLATE2").toString(), "1,<None>");
  const QStringList args = editor.arguments();  // AutoOpenDoc 1: the text is shown
  ASSERT_EQ(args.size(), 1);
  EXPECT_TRUE(args[0].endsWith("/Letter.txt"));
  // ExportMode 0: the main window takes the focus back.
  EXPECT_EQ(occupied, (std::vector<std::pair<bool, bool>>{{true, false}, {false, true}}));
  // Set by itemAction, so finish found the row again by its key after a confirmed run.
  EXPECT_EQ(shownAgain, "PK" + QString::number(id));
  EXPECT_FALSE(form->HasDocsToProcess());
}

TEST_F(OcrCommandsTest, ApplyOnAPageOfTheStripRecognisesThatPageOnly) {
  const qint32 head = addPage("Invoice", kLetter, "MP[Invoice]");
  const qint32 page3 = addPage("Invoice", kPage3, "MC" + QString::number(head), 3);
  item("MK", head);
  multiPage = true;
  // Number and id must name the same page: singleOcrIds finds the row by the number, while the
  // bitmap hook loads the picture by the id.
  currentPage = 3;
  currentPageId = page3;
  // Keeps the run from opening the text file, as this test sets up no editor.
  setOcr("AutoOpenDoc", 0);
  runWith([&] { commands.piApplyOcr_Click(); }, &frmOcr::cbOk);
  EXPECT_GT(share(kPage3, field(page3, "CONTENT")), 0.9);
  // The head stays null, so the page number narrowed the multipage document to one row.
  EXPECT_TRUE(field(head, "CONTENT").isNull());
}

TEST_F(OcrCommandsTest, CancelledDialogQueuesNothing) {
  const qint32 id = addPage("Letter", kLetter);
  item("PK", id);
  ASSERT_TRUE(store->LoadPicture(id));
  runWith([&] { commands.OcrSelectionCommand(); }, &frmOcr::cbCancel);
  EXPECT_TRUE(dialogShown);
  EXPECT_TRUE(field(id, "CONTENT").isNull());
  // finish runs after a cancel too, and passes focus true because nothing was confirmed.
  EXPECT_EQ(occupied.back(), std::make_pair(false, true));
  EXPECT_TRUE(shownAgain.isEmpty());
}

TEST_F(OcrCommandsTest, WithoutEngineOrDocumentNothingIsAsked) {
  const qint32 id = addPage("Letter", kLetter);
  g_bOcrAvailable = false;
  item("PK", id);
  commands.OcrCommand();
  EXPECT_TRUE(occupied.empty());  // returns at once

  g_bOcrAvailable = true;
  list->clearSelection();  // nothing selected, no collection
  commands.OcrCommand();
  EXPECT_TRUE(log.text().contains("OCR: Undefined tag; document will not be processed!\r\n"));
  // The missing item is noticed only after the command has gone busy, so it is finish that clears
  // the state again.
  EXPECT_EQ(occupied.back(), std::make_pair(false, true));
  EXPECT_FALSE(g_bOccupied);
}

// Whatever fails inside the command, the program is not left busy.
TEST_F(OcrCommandsTest, AnErrorNeverLeavesTheProgramBusy) {
  const qint32 id = addPage("Letter", kLetter);
  item("PK", id);
  ASSERT_TRUE(store->LoadPicture(id));
  // Makes db() throw 3420. run first asks for the database when it reads the template, after going
  // busy but before the dialog, so no button has to be pressed here.
  commands.hooks.database = [] { return static_cast<dao::Database*>(nullptr); };
  // Queued by hand, since run throws before it queues an id; only finish can have emptied the
  // queue at the end.
  form->ProcessAfterScan(id);
  commands.OcrCommand();
  EXPECT_TRUE(log.text().contains("OCR: Object invalid or no longer set. (3420)\r\n"));
  ASSERT_FALSE(occupied.empty());
  EXPECT_EQ(occupied.front(), std::make_pair(true, false));
  EXPECT_EQ(occupied.back(), std::make_pair(false, true));
  EXPECT_FALSE(g_bOccupied);
  EXPECT_FALSE(form->HasDocsToProcess());
}

TEST_F(OcrCommandsTest, DisplayContentShowsTheTextOrSaysWhyNot) {
  ocrtest::TestEditor editor;
  const qint32 empty = addRow("Empty", 0, false, QVariant(), 1);
  // An empty CONTENT is not null and so counts as text: the file holds only the line break that
  // DisplayContent appends.
  g_dbMain.execute("UPDATE FOLDERS SET CONTENT = '', TEMPLATE2 = '1,<None>' WHERE ID = ?1",
                   {empty});
  item("PK", empty);
  commands.DisplayContent();
  const QStringList args = editor.arguments();
  ASSERT_EQ(args.size(), 1);
  QFile shown(args[0]);
  ASSERT_TRUE(shown.open(QIODevice::ReadOnly));
  EXPECT_EQ(shown.readAll(), QByteArray("\r\n"));
  EXPECT_EQ(QFileInfo(args[0]).absolutePath(), PrivateTemp::Folder());

  list->clear();
  // The keys kept for the list go as well as its rows. DisplayContent takes the first selected
  // row, so the earlier one must be gone.
  folders::ClearKeyed(list);
  const qint32 recognised = addRow("Done", 0, false, QVariant(), 1);
  // Only TEMPLATE2 is set. With CONTENT null, its leading 1 selects the box that informs and does
  // not offer recognition.
  g_dbMain.execute("UPDATE FOLDERS SET TEMPLATE2 = '1,<None>' WHERE ID = ?1", {recognised});
  item("PK", recognised);
  {
    testsupport::MessageBoxAnswerer answerer;
    commands.DisplayContent();
    ASSERT_EQ(answerer.boxes().size(), 1);
    EXPECT_TRUE(answerer.boxes()[0].text.startsWith("A search index for this page is unavailable"));
  }
  g_bOccupied = true;  // busy: nothing at all
  {
    testsupport::MessageBoxAnswerer answerer;
    commands.DisplayContent();
    EXPECT_TRUE(answerer.boxes().isEmpty());
  }
  g_bOccupied = false;
}

TEST_F(OcrCommandsTest, DisplayContentOffersToRecognise) {
  const qint32 id = addPage("Letter", kLetter);
  item("PK", id);
  ASSERT_TRUE(store->LoadPicture(id));
  {
    testsupport::MessageBoxAnswerer answerer({QMessageBox::No});
    commands.DisplayContent();
    ASSERT_EQ(answerer.boxes().size(), 1);
    EXPECT_EQ(answerer.boxes()[0].title, "Text recognition...");
    // After No the command is not started at all, so the busy state was never touched.
    EXPECT_TRUE(occupied.empty());
  }
  testsupport::MessageBoxAnswerer answerer({QMessageBox::Yes});
  setOcr("AutoOpenDoc", 0);
  // Yes leads through piApplyOcr_Click to the options dialog, which runWith confirms. multiPage is
  // false, so the page is -1 and the row's Tag is taken.
  runWith([&] { commands.DisplayContent(); }, &frmOcr::cbOk);
  EXPECT_TRUE(dialogShown);
  EXPECT_GT(share(kLetter, field(id, "CONTENT")), 0.9);
}

TEST_F(OcrCommandsTest, WithoutAnEditorTheUserIsTold) {
  const qint32 id = addRow("Text", 0, false, QVariant(), 1);
  // With text present the file is written first. The openInEditor hook is empty, so
  // OpenInTextEditor is called and the failure shows there.
  g_dbMain.execute("UPDATE FOLDERS SET CONTENT = 'words' WHERE ID = ?1", {id});
  item("PK", id);
  TestDesktop desktop;  // no program for plain text
  testsupport::MessageBoxAnswerer answerer;
  commands.DisplayContent();
  ASSERT_EQ(answerer.boxes().size(), 1);
  EXPECT_EQ(answerer.boxes()[0].title, "Error opening file...");
}

}  // namespace
