/*
 * Runs PrintDocuments on list rows backed by archive pages and judges it by the PDF files it
 * leaves behind. A test adds and selects rows, puts a dialog answerer in place, prints, and then
 * reads the files from a temporary home folder. Pages are told apart by the shape of their ink, so
 * the test pages are mostly solid black with differing proportions. The HOME variable and the
 * PrintMode setting are shared by the whole process, which is why the fixture sets both before
 * each test.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "folders/list_view.h"
#include "folders/view_keys.h"
#include "foundations/registry.h"
#include "output/main_output.h"
#include "output/print_sizing.h"
#include "platform/imaging/image_holder.h"
#include "platform/print/printer_object.h"
#include "platform/print/testing/dialog_answer.h"
#include "platform/print/testing/pdf_probe.h"
#include "shell/file_print.h"
#include "testsupport/message_box_answerer.h"
#include "viewer/testing/viewer_fixture.h"

namespace {

using testsupport::MessageBoxAnswerer;

// A white page of w x h with a black box at `box`, as PNG bytes.
QByteArray pageWithBox(int w, int h, QRect box) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(Qt::white);
  // The painter is a temporary that ends with this statement, so painting is finished before the
  // image is saved.
  QPainter(&image).fillRect(box, Qt::black);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}
// With the whole page inked, the printed ink keeps the page's proportions: 200 x 400 gives an
// aspect of 0.5.
QByteArray blackPage(int w, int h) { return pageWithBox(w, h, QRect(0, 0, w, h)); }

// PrintDocuments picks the value up at its next call, so a test can switch modes without building
// the part again.
void setPrintMode(std::int32_t mode) {
  Registry::SetDWORD(HKEY_CURRENT_USER, QString::fromLatin1(Registry::kSettingsKey),
                     QStringLiteral("PrintMode"), mode);
}

class PrintDocumentsTest : public viewertest::ViewerFixture {
 protected:
  void SetUp() override {
    ViewerFixture::SetUp();
    // The session's printer writes to print.pdf in the home folder.
    oldHome = qgetenv("HOME");
    home = out.filePath("home");
    QDir().mkpath(home);
    qputenv("HOME", home.toLocal8Bit());
    list = new folders::ListView(window.get());
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    search = new folders::ListView(window.get());
    search->setSelectionMode(QAbstractItemView::ExtendedSelection);
    shown = list;
    // This printer gets a file name of its own, so the name of a printed file tells which printer
    // made it: object.pdf for this one, print.pdf and its numbered successors for the session's.
    object.printer().setOutputFormat(QPrinter::PdfFormat);
    object.printer().setOutputFileName(QDir(home).filePath("object.pdf"));
    output::OutputHooks h;
    h.mainWindow = [this]() -> QWidget* { return window.get(); };
    h.activeList = [this] { return shown; };
    h.searchList = [this] { return search; };
    h.mainDatabase = [this]() -> dao::Database* { return &archive->main(); };
    h.ocrImage = [this] { return &lOcr; };
    // Keeps the whole sequence of busy reports, of which the last must be false when a command is
    // over. onBusy lets a test step in at the moment the part turns busy.
    h.setOccupied = [this](bool busyNow, bool) {
      occupied.push_back(busyNow);
      if (busyNow && onBusy) onBusy();
    };
    // Passes the test's copy count into the dialog and hands back the count the dialog holds once
    // it has closed.
    h.filePrint = [this]() -> std::optional<std::int16_t> {
      shell::FilePrint dialog(window.get(), &object);
      dialog.PrinterDefault = true;
      dialog.CancelError = true;
      dialog.Copies = copies;
      dialog.ShowPrinter();
      return dialog.Copies;
    };
    h.printerObject = &object;
    part = std::make_unique<output::MainOutput>(*viewer, std::move(h));
    setPrintMode(0);
  }
  void TearDown() override {
    // The part was built on the viewer, so it goes before the base class takes the viewer down.
    part.reset();
    qputenv("HOME", oldHome);
    ViewerFixture::TearDown();
  }

  // The row id goes into the tag as well, because a key can hold more than the id, such as a page
  // number behind it.
  folders::ListRow* add(folders::ListView* view, const QString& key, qint32 id) {
    folders::ListRow* item = folders::AddKeyedItem(view, nullptr, key, key);
    folders::SetTag(item, 0, id);
    return item;
  }
  folders::ListRow* addDoc(const QString& prefix, qint32 id) {
    return add(list, prefix + QString::number(id), id);
  }
  // The current item is set first: in extended selection, setting it selects that item alone and
  // would undo a selection made before.
  void selectAll(folders::ListView* view, folders::ListRow* current) {
    view->setCurrentItem(current);
    for (int i = 0; i < view->topLevelItemCount(); ++i) view->topLevelItem(i)->setSelected(true);
  }
  // Sorted by name, which is also the order of the session printer's jobs: the dot in print.pdf
  // sorts before the underscore in print_001.pdf.
  QStringList pdfs() const {
    return QDir(home).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
  }
  // The inked box of a printed file relative to the printed image: its
  // aspect, width over height.
  double inkAspect(const QString& name) {
    // A page without ink gives 0, which lies outside the tolerance of every aspect the tests
    // expect.
    const QRect ink = printtest::InkBox(printtest::RenderPage(QDir(home).filePath(name), 40));
    return ink.isNull() ? 0 : double(ink.width()) / ink.height();
  }
  // A command that never reported busy fails this as well, so it also proves that the busy state
  // was reached.
  bool occupiedLeftClear() const { return !occupied.empty() && !occupied.back(); }

  QTemporaryDir out;
  QByteArray oldHome;
  QString home;
  folders::ListView* list = nullptr;
  folders::ListView* search = nullptr;
  folders::ListView* shown = nullptr;
  print::PrinterObject object;
  imaging::ImageHolder lOcr;
  std::vector<bool> occupied;
  std::function<void()> onBusy;
  std::int16_t copies = 1;
  std::unique_ptr<output::MainOutput> part;
};

TEST_F(PrintDocumentsTest, NothingToPrintEndsSilently) {
  // The answerer would accept a dialog, so an unwanted print would show in its count and as a
  // file.
  printtest::PrintDialogAnswerer answer(true);
  part->PrintDocuments(false, -1);  // no focused item
  addDoc("FK", 5);
  list->setCurrentItem(list->topLevelItem(0));
  part->PrintDocuments(false, -1);  // a folder alone
  add(list, "UK7", 7);
  list->setCurrentItem(list->topLevelItem(1));
  part->PrintDocuments(false, -1);  // a stored file alone
  QApplication::processEvents();
  EXPECT_EQ(answer.count(), 0);
  EXPECT_TRUE(occupied.empty());
  EXPECT_TRUE(pdfs().isEmpty());
}

TEST_F(PrintDocumentsTest, PictureFolderAndTwoPageDocumentGiveThreeJobs) {
  const qint32 picture = archive->addPicture(blackPage(300, 300));
  const auto doc = archive->addMultipage({blackPage(200, 400), blackPage(400, 100)}, false);
  folders::ListRow* first = addDoc("PK", picture);
  addDoc("FK", 3);
  addDoc("MK", doc[0]);
  selectAll(list, first);
  printtest::PrintDialogAnswerer answer(true);
  part->PrintDocuments(false, -1);
  // One dialog serves the whole selection. The folder row between the two documents adds no file:
  // one picture and two pages make three.
  EXPECT_EQ(answer.count(), 1);
  ASSERT_EQ(pdfs(), QStringList({"print.pdf", "print_001.pdf", "print_002.pdf"}));
  // Picture, then the pages in their order.
  EXPECT_NEAR(inkAspect("print.pdf"), 1.0, 0.1);
  EXPECT_NEAR(inkAspect("print_001.pdf"), 0.5, 0.1);
  EXPECT_NEAR(inkAspect("print_002.pdf"), 4.0, 0.4);
  EXPECT_EQ(viewer->lMain->ImgHandle(), 0);
  EXPECT_TRUE(viewer->m_bViewerVisible);
  EXPECT_TRUE(occupiedLeftClear());
  EXPECT_TRUE(window->cursor().shape() != Qt::WaitCursor);
}

TEST_F(PrintDocumentsTest, SearchHitsPrintTheirPageAndTheListAllPages) {
  const auto doc =
      archive->addMultipage({blackPage(300, 300), blackPage(200, 400), blackPage(400, 100)}, false);
  struct Case {
    folders::ListView* view;
    QString key;
    QList<double> aspects;
  };
  // A search hit's key may carry a page after a null character: "3" picks the third page, 400 x
  // 100, hence 4.0. Text that is no number, or no suffix at all, gives the first page, while the
  // same document in the plain list prints all three.
  const QString id = QString::number(doc[0]);
  const Case cases[] = {
      {search, "MK" + id + QChar(0) + "3", {4.0}},
      {search, "MK" + id + QChar(0) + "abc", {1.0}},
      {search, "MK" + id, {1.0}},
      {list, "MK" + id, {1.0, 0.5, 4.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key.toStdString());
    // Files of the case before would otherwise be counted again and shift the numbering.
    for (const QString& f : pdfs()) QFile::remove(QDir(home).filePath(f));
    folders::ClearKeyed(c.view);
    shown = c.view;
    c.view->setCurrentItem(add(c.view, c.key, doc[0]));
    printtest::PrintDialogAnswerer answer(true);
    part->PrintDocuments(false, -1);
    const QStringList files = pdfs();
    ASSERT_EQ(files.size(), c.aspects.size());
    // The tolerance still separates the pages, since the closest aspects, 0.5 and 1.0, are 0.5
    // apart.
    for (int i = 0; i < files.size(); ++i) EXPECT_NEAR(inkAspect(files[i]), c.aspects[i], 0.4);
  }
}

TEST_F(PrintDocumentsTest, FollowUpsWithoutTheirHeadStillPrint) {
  const auto doc =
      archive->addMultipage({blackPage(300, 300), blackPage(200, 400), blackPage(400, 100)}, false);
  // Only the first page's row goes. The list row made next still carries its id, and the two
  // remaining pages have to be found through it.
  archive->main().execute(QStringLiteral("DELETE FROM Folders WHERE ID = ?"), {doc[0]});
  list->setCurrentItem(addDoc("MK", doc[0]));
  printtest::PrintDialogAnswerer answer(true);
  part->PrintDocuments(false, -1);
  const QStringList files = pdfs();
  ASSERT_EQ(files.size(), 2);
  EXPECT_NEAR(inkAspect(files[0]), 0.5, 0.1);
  EXPECT_NEAR(inkAspect(files[1]), 4.0, 0.4);
  EXPECT_TRUE(occupiedLeftClear());
}

TEST_F(PrintDocumentsTest, RegionPrintsOnAWhiteCanvasOfThePage) {
  const qint32 picture = archive->addPicture(pageWithBox(400, 600, QRect(50, 60, 100, 50)));
  list->setCurrentItem(addDoc("PK", picture));
  // The region is taken from the page in the viewer, so the picture has to be on show before a
  // region can be set.
  show("PK", picture);
  ASSERT_NE(viewer->lMain->ImgHandle(), 0);
  viewer->lMain->ImgSetRegionRect(50, 60, 100, 50);
  printtest::PrintDialogAnswerer answer(true);
  part->PrintDocuments(true, -1);
  ASSERT_EQ(pdfs(), QStringList({"print.pdf"}));
  const QImage page = printtest::RenderPage(QDir(home).filePath("print.pdf"), 40);
  const QRect ink = printtest::InkBox(page);
  // Only the region's 100 x 50 pixels are inked, at the canvas's top-left
  // corner (inside the printer's margins): a quarter of the printed width,
  // a twelfth of its height. The portrait canvas prints 1.04 times narrower.
  EXPECT_LT(ink.left(), page.width() / 10);
  EXPECT_LT(ink.top(), page.height() / 10);
  EXPECT_LT(ink.width(), page.width() / 3);
  // 3.0 * 400 / 600 is 2.0, the proportion of the 100 x 50 region itself; divided by 1.04 it
  // leaves about 1.92.
  EXPECT_NEAR(double(ink.width()) / ink.height(), 3.0 * (400.0 / 600.0) / 1.04, 0.15);
  // Printing uses the region up, so each further call needs a new one. The last call below relies
  // on this to run without any.
  EXPECT_FALSE(viewer->lMain->ImgRegionExists());
  EXPECT_EQ(viewer->lUndo->ImgHandle(), 0);
  EXPECT_EQ(lOcr.ImgHandle(), 0);
  EXPECT_NE(viewer->lMain->ImgHandle(), 0);  // the shown page stays

  // A region reaching past the page is cut to it; without a region nothing
  // is printed after the dialog.
  viewer->lMain->ImgSetRegionRect(350, 550, 100, 100);
  // Starting at 350, 550 on a page of 400 x 600, only 50 x 50 pixels of the region lie on the
  // page.
  part->PrintDocuments(true, -1);
  EXPECT_EQ(pdfs().size(), 2);
  part->PrintDocuments(true, -1);
  EXPECT_EQ(pdfs().size(), 2);
  EXPECT_EQ(answer.count(), 3);
  EXPECT_TRUE(occupiedLeftClear());
}

TEST_F(PrintDocumentsTest, PrintModeChoosesTheDialog) {
  const qint32 picture = archive->addPicture(blackPage(100, 200));
  list->setCurrentItem(addDoc("PK", picture));
  struct Case {
    std::int32_t mode;
    QString file;
    int pages;
  };
  // Mode 7 behaves like 0 and takes the next free session file. The two copies reach only mode 1,
  // whose dialog is filled by the filePrint hook, and there they become two pages in one file.
  const Case cases[] = {{0, "print.pdf", 1}, {7, "print_001.pdf", 1}, {1, "object.pdf", 2}};
  copies = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    setPrintMode(c.mode);
    printtest::PrintDialogAnswerer answer(true);
    part->PrintDocuments(false, -1);
    EXPECT_EQ(answer.count(), 1);
    if (c.mode == 1) {
      EXPECT_EQ(answer.title(), "Print");
    }
    EXPECT_EQ(printtest::ReadPdfInfo(QDir(home).filePath(c.file)).pages, c.pages);
  }
  // A cancelled dialog prints nothing and leaves nothing busy.
  for (std::int32_t mode : {1, 0}) {
    setPrintMode(mode);
    // Emptied so that the check below judges this call alone and not the reports of earlier ones.
    occupied.clear();
    printtest::PrintDialogAnswerer cancel(false);
    part->PrintDocuments(false, -1);
    EXPECT_EQ(cancel.count(), 1);
    // The three files are those of the loop above, one for each mode.
    EXPECT_EQ(pdfs().size(), 3);
    EXPECT_TRUE(occupiedLeftClear());
  }
  // A text where the number belongs reads as the device-context mode.
  Registry::SetString(HKEY_CURRENT_USER, QString::fromLatin1(Registry::kSettingsKey),
                      QStringLiteral("PrintMode"), QStringLiteral("abc"));
  printtest::PrintDialogAnswerer answer(true);
  part->PrintDocuments(false, -1);
  EXPECT_EQ(answer.count(), 1);
  // print.pdf and print_001.pdf exist already, so a job of the session's printer lands in
  // print_002.pdf.
  EXPECT_EQ(printtest::ReadPdfInfo(QDir(home).filePath("print_002.pdf")).pages, 1);
}

TEST_F(PrintDocumentsTest, AFailingPageGetsItsBoxAndTheRestPrint) {
  const qint32 a = archive->addPicture(blackPage(100, 100));
  // A row without image data: it can be listed and selected, but there is no page to print from
  // it.
  const qint32 missing = archive->addRow(QByteArray());
  const qint32 b = archive->addPicture(blackPage(100, 100));
  folders::ListRow* first = addDoc("PK", a);
  addDoc("PK", missing);
  addDoc("PK", b);
  selectAll(list, first);
  {
    MessageBoxAnswerer boxes;
    printtest::PrintDialogAnswerer answer(true);
    part->PrintDocuments(false, -1);
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].text, "Failed to print page!");
    EXPECT_EQ(boxes.boxes()[0].title, "Printer error...");
    EXPECT_EQ(boxes.boxes()[0].icon, QMessageBox::Warning);
    // The pictures before and after the failing row both came out.
    EXPECT_EQ(pdfs().size(), 2);
  }
  // A printer whose folder is gone once printing starts refuses every page.
  const QString gone = QDir(home).filePath("gone");
  QDir().mkpath(gone);
  qputenv("HOME", gone.toLocal8Bit());
  // The folder must still exist when the command starts, so it is removed only once the part
  // reports busy.
  onBusy = [gone] { QDir(gone).removeRecursively(); };
  occupied.clear();
  MessageBoxAnswerer boxes;
  printtest::PrintDialogAnswerer answer(true);
  part->PrintDocuments(false, -1);
  // The three rows are still selected from the first half, and now the two good pictures fail
  // along with the empty row.
  EXPECT_EQ(boxes.boxes().size(), 3);
  EXPECT_TRUE(occupiedLeftClear());
}

TEST_F(PrintDocumentsTest, AFailureEndsTheCommandWithItsWarning) {
  const auto doc = archive->addMultipage({blackPage(300, 300), blackPage(200, 400)}, false);
  list->setCurrentItem(addDoc("MK", doc[0]));
  // Replaced on the finished part, so only this test sees a missing database. The rows were added
  // beforehand and stay in the list.
  part->hooks.mainDatabase = [] { return static_cast<dao::Database*>(nullptr); };
  MessageBoxAnswerer boxes;
  printtest::PrintDialogAnswerer answer(true);
  part->PrintDocuments(false, -1);
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_TRUE(
      boxes.boxes()[0].text.startsWith("Error occurred while printing: No database is open."));
  EXPECT_EQ(boxes.boxes()[0].icon, QMessageBox::Warning);
  EXPECT_TRUE(log.text().contains("Error code 3420"));
  EXPECT_TRUE(pdfs().isEmpty());
  // The failure path has to undo the same state as a normal end: busy cleared here, and the viewer
  // marked visible below.
  EXPECT_TRUE(occupiedLeftClear());
  EXPECT_TRUE(viewer->m_bViewerVisible);
}

}  // namespace
