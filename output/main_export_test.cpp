// The export command over a real archive: documents, pages and stored files
// written into a folder, the folder hierarchy of the switch, the properties
// file, progress and Cancel, the multipage TIFF of several selected
// documents, and hostile names and destinations.

#include "output/main_export.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include "folders/list_view.h"
#include <csignal>

#include "database/file_db.h"
#include "folders/view_keys.h"
#include "foundations/custom_date.h"
#include "foundations/file_operations.h"
#include "foundations/format_ids.h"
#include "foundations/frm_progress.h"
#include "foundations/message_dialogs.h"
#include "foundations/program_state/database_globals.h"
#include "foundations/program_state/program_globals.h"
#include "foundations/registry.h"
#include "platform/dao/recordset.h"
#include "platform/imaging/image_codec.h"
#include "platform/imaging/image_holder.h"
#include "platform/imaging/killed_writer_testing.h"
#include "testsupport/message_box_answerer.h"
#include "viewer/testing/viewer_fixture.h"

namespace {

using testsupport::MessageBoxAnswerer;

// Clicks the answers of the colour questions in turn while they come up.
class HalftoneAnswerer : public QObject {
 public:
  // The colour question is modal, so the command under test does not return while it is open. The
  // timer still fires in the dialog's own event loop, finds the dialog among the top-level widgets
  // and clicks for the user.
  explicit HalftoneAnswerer(QList<int> answers) : answers_(std::move(answers)) {
    connect(&timer_, &QTimer::timeout, this, [this] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<dlgHalftoneMsg*>(w);
        if (dialog == nullptr || !dialog->isVisible() || seen_.contains(dialog)) continue;
        // Noted before the click, so a dialog still visible at the next tick is not answered twice
        // and does not use up a second answer.
        seen_.append(dialog);
        questions.append(dialog->lblQuestion->text());
        // An answer is an index into cmdAnswer: 0 yes, 1 yes to all, 2 no, 3 no to all. When the
        // list has run out, 2 is clicked, so an unexpected question ends up in the count of
        // questions instead of blocking the test.
        const int answer = answers_.isEmpty() ? 2 : answers_.takeFirst();
        dialog->cmdAnswer[size_t(answer)]->click();
      }
    });
    timer_.start(20);
  }
  QStringList questions;

 private:
  QList<int> answers_;
  // QPointer turns null when a dialog is deleted, so a later dialog created at the same address is
  // not taken for one already answered.
  QList<QPointer<dlgHalftoneMsg>> seen_;
  QTimer timer_;
};

// Drives a MainExport over the fixture's archive with every outside service replaced by a hook
// into this object. A test builds rows with doc, folder or multipage, puts their keys into the
// list with select, runs the command and then reads the folder dest back.
class ExportTest : public viewertest::ViewerFixture {
 protected:
  void SetUp() override {
    ViewerFixture::SetUp();
    ASSERT_TRUE(out.isValid());
    dest = QDir(out.path()).filePath("dest");
    QDir().mkpath(dest);
    g_dbMain = archive->main();  // DBGetSubTree reads the session's main database
    list = new folders::ListView(window.get());
    // With single selection, each setSelected in select() would drop the one before it, and the
    // tests of several documents would export one.
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->show();
    output::ExportHooks h;
    h.mainWindow = [this]() -> QWidget* { return window.get(); };
    h.activeList = [this] { return list; };
    h.mainDatabase = [this]() -> dao::Database* { return &archive->main(); };
    // The last value recorded is the present state; before the first call the program counts as
    // not busy.
    h.occupied = [this] { return !occupied.empty() && occupied.back(); };
    h.setOccupied = [this](bool busyNow, bool) { occupied.push_back(busyNow); };
    h.multiExport = [this] { return multi; };
    // The file-safe flag is ignored because findPath below makes each name safe anyway. The
    // callback runs before the path is returned, so a test can act in the middle of a given row,
    // as the Cancel test does.
    h.findPath = [this](std::int32_t parent, bool, std::int32_t base) {
      ++findPathCalls;
      if (onFindPath) onFindPath(findPathCalls);
      return findPath(parent, base);
    };
    h.openDocument = [this](std::int32_t id, QString& file) { return openDocument(id, file); };
    // False for a missing row or an empty picture sends the exporter the usual way, loading the
    // page and saving it again.
    h.storedPicture = [this](std::int32_t id, QByteArray& bytes) {
      dao::Recordset rs =
          archive->sub().openRecordset("SELECT PICTURE FROM PICTURES WHERE ID = ?", {id});
      if (rs.eof()) return false;
      bytes = rs.value("PICTURE").toByteArray();
      return !bytes.isEmpty();
    };
    // An empty `picked` plays the cancelled picker. The title is kept so that a test can also tell
    // that the picker never came up.
    h.browseForFolder = [this](QWidget*, const QString& title) {
      browseTitle = title;
      g_sLastExportLocation = picked;
      return picked;
    };
    // The settings are stored before the throw, so they can be inspected after a cancel too. An
    // empty saveName plays the user's cancel.
    h.showSave = [this](const output::ExportHooks::SaveDialog& d) {
      saveDialog = d;
      if (saveName.isEmpty()) throw database::FileDialogCancel();
      return saveName;
    };
    h.ocrImage = [this] { return &lOcr; };
    // The hooks capture this object and not the values, so a test may change multi, picked,
    // saveName or failOpenDocument at any time after SetUp.
    part = std::make_unique<output::MainExport>(*viewer, std::move(h));
    picked = dest;
    // Each test starts with properties files switched on, whatever the test before it set; tests
    // that look at images alone switch them off first.
    setProperties(1);
  }
  // The part refers to the viewer and its hooks to this object, so it goes first. The global
  // database is emptied before the base class takes down what it set up.
  void TearDown() override {
    part.reset();
    g_dbMain = dao::Database();
    ViewerFixture::TearDown();
  }

  static void setProperties(std::int32_t value) {
    Registry::SetDWORD(HKEY_CURRENT_USER, QString::fromLatin1(Registry::kSettingsKey),
                       QStringLiteral("ExportProperties"), value);
  }

  // The folder path as the search dialog gives it: the names of the folders
  // from the top down, each through SafeFileName only.
  QString findPath(std::int32_t parent, std::int32_t base) {
    // Climbs from the row's parent to the top and prepends each name, so the outermost folder ends
    // up first: a row in "2003" below "Invoices" with base 0 gives "/Invoices/2003". The base
    // folder itself is left out.
    QStringList names;
    // Ends the climb when folders name each other as parent; without it such a loop would never
    // finish.
    QSet<std::int32_t> seen;
    while (parent != 0 && parent != base && !seen.contains(parent)) {
      seen.insert(parent);
      dao::Recordset rs =
          archive->main().openRecordset("SELECT NAME, PARENT FROM FOLDERS WHERE ID = ?", {parent});
      if (rs.eof()) break;
      names.prepend(FileOperations::SafeFileName(rs.value("NAME").toString()));
      parent = rs.value("PARENT").toInt();
    }
    // No leading "/" when nothing was collected: a row at the top level or directly in the base
    // folder gives an empty path.
    return names.isEmpty() ? QString() : "/" + names.join('/');
  }
  // A stored file's bytes written as the picture store writes them: the
  // format's extension added, the name made free.
  bool openDocument(std::int32_t id, QString& file) {
    // Lets a test play a stored file that cannot be written, with the name left as it was passed
    // in.
    if (failOpenDocument) return false;
    dao::Recordset row =
        archive->main().openRecordset("SELECT TEMPLATE1 FROM FOLDERS WHERE ID = ?", {id});
    QString extension;
    if (row.eof() || !User::FormatIdToExtension(row.value("TEMPLATE1").toString(), extension))
      return false;
    dao::Recordset pic =
        archive->sub().openRecordset("SELECT PICTURE FROM PICTURES WHERE ID = ?", {id});
    if (pic.eof()) return false;
    // The extension is appended and not put in place of what follows the last dot, so "Offer 2.1"
    // becomes "Offer 2.1.pdf". The longer name is a new one and has to be made free again.
    QString name = FileOperations::UniqueFileName(file);
    if (!name.endsWith(extension)) name = FileOperations::UniqueFileName(name + extension);
    QFile f(name);
    // NewOnly makes the open fail when the file exists, so a name that was taken after all is not
    // overwritten.
    if (!f.open(QIODevice::NewOnly)) return false;
    f.write(pic.value("PICTURE").toByteArray());
    f.close();
    // Written back at the very end, so the caller sees a changed name just when the file was made.
    file = name;
    return true;
  }

  // A column name cannot be bound as a parameter, so it is joined into the statement; value and id
  // are bound.
  void set(std::int32_t id, const QString& column, const QVariant& value) {
    archive->main().execute("UPDATE FOLDERS SET " + column + " = ? WHERE ID = ?", {value, id});
  }
  // The depth decides what the export writes for a single picture: 1 bit gives a .tif, 8 and 24
  // bits give a .jpg. The size can be chosen so that a page is recognised by its width afterwards.
  std::int32_t doc(const QString& name, int bits, std::int32_t parent = 0, int w = 300,
                   int h = 400) {
    const std::int32_t id = archive->addPicture(viewertest::encodePage(w, h, bits));
    set(id, "NAME", name);
    // Parent 0 stands for the top level, where the row is left as the archive made it.
    if (parent != 0) set(id, "PARENT", parent);
    return id;
  }
  std::int32_t folder(const QString& name, std::int32_t parent = 0) {
    // A folder is a row without picture bytes whose ISFOLDER is -1, the value DAO stores for True.
    const std::int32_t id = archive->addRow(QByteArray());
    set(id, "NAME", name);
    set(id, "ISFOLDER", -1);
    if (parent != 0) set(id, "PARENT", parent);
    return id;
  }
  // A multipage document named `name` with pages of the given depths and
  // widths 200, 210, 220, ... so their order can be read back.
  std::vector<std::int32_t> multipage(const QString& name, const std::vector<int>& bits,
                                      std::int32_t parent = 0) {
    std::vector<QByteArray> pages;
    for (size_t i = 0; i < bits.size(); ++i)
      pages.push_back(viewertest::encodePage(200 + 10 * int(i), 300, bits[i]));
    const std::vector<std::int32_t> ids = archive->addMultipage(pages, false);
    // The head keeps the plain name and page n gets a two-digit number: "Contract", "Contract -
    // 02", "Contract - 03". The tests rely on this to tell a page's own name from a name built
    // from its head.
    for (size_t i = 0; i < ids.size(); ++i) {
      set(ids[i], "NAME",
          i == 0 ? name : QString("%1 - %2").arg(name).arg(i + 1, 2, 10, QChar('0')));
      // All pages go into the folder, not just the head, because each is a row of its own there.
      if (parent != 0) set(ids[i], "PARENT", parent);
    }
    return ids;
  }
  // Replaces the whole list by rows with these keys, all selected. The order of the keys is the
  // list order, which is the page order of the multipage TIFF.
  void select(const QStringList& keys) {
    folders::ClearKeyed(list);
    for (const QString& key : keys) {
      folders::ListRow* item = folders::AddKeyedItem(list, nullptr, key, key);
      // The tag carries the row id cut out of the key, 12 for "PK12"; the text alone would not
      // give the exporter an id.
      folders::SetTag(item, 0, folders::lvSubstractIDFromKey(key));
      item->setSelected(true);
    }
  }
  // List keys are a two-letter kind and the row id: PK a single picture, MK the head of a
  // multipage document, FK a folder. Tests also spell out PY for a stored file and RK0 for the up
  // entry.
  static QString pk(std::int32_t id) { return "PK" + QString::number(id); }
  static QString mk(std::int32_t id) { return "MK" + QString::number(id); }
  static QString fk(std::int32_t id) { return "FK" + QString::number(id); }

  // Every file below a folder, relative to it, hidden ones included.
  static QStringList filesBelow(const QString& root) {
    // Hidden files are listed so that a partial file left under its hidden name breaks the
    // comparison with the expected names.
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) files.append(QDir(root).relativeFilePath(it.next()));
    // Directory order is not fixed. Expected lists must be in the same code-unit order, in which
    // capitals come before small letters and a space before a dot.
    files.sort();
    return files;
  }
  static QStringList dirsBelow(const QString& root) {
    QStringList dirs;
    QDirIterator it(root, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) dirs.append(QDir(root).relativeFilePath(it.next()));
    dirs.sort();
    return dirs;
  }
  static int pagesIn(const QString& path) {
    imaging::ImageHolder probe;
    // A file that is missing or no image gives -1, which no expected page count equals and which
    // makes pageShapes return an empty list.
    if (probe.ImgGetFileInfo(path) != 0) return -1;
    return probe.ImgFilePageCount();
  }
  // Width and depth of each page of a file.
  static std::vector<std::pair<int, int>> pageShapes(const QString& path) {
    std::vector<std::pair<int, int>> shapes;
    for (int page = 1; page <= pagesIn(path); ++page) {
      imaging::ImageHolder probe;
      // Stops at the first page that does not load, so a damaged file shows up as too few shapes.
      if (probe.ImgLoadFile(path, 0, page, 1) != 0) break;
      shapes.emplace_back(probe.ImgWidth(), probe.ImgBits());
    }
    return shapes;
  }
  // A file that cannot be opened gives the same empty array as an empty file; the list from
  // filesBelow tells the two apart.
  static QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  QString in(const QString& name) const { return QDir(dest).filePath(name); }
  // Needs at least one recorded call, so a command that never touched the busy state fails here as
  // well.
  bool busyLeftClear() const { return !occupied.empty() && !occupied.back(); }

  // The destination is one level below this folder, so anything written beside it can be seen by
  // listing this one.
  QTemporaryDir out;
  QString dest;
  QString picked;
  QString browseTitle;
  QString saveName;
  output::ExportHooks::SaveDialog saveDialog;
  folders::ListView* list = nullptr;
  imaging::ImageHolder lOcr;
  // Every value passed to setOccupied in order, not just the last one.
  std::vector<bool> occupied;
  bool multi = false;
  bool failOpenDocument = false;
  int findPathCalls = 0;
  // Called with the running number of the findPath call, counting from 1.
  std::function<void(int)> onFindPath;
  std::unique_ptr<output::MainExport> part;
};

// The plain path of one selected picture with properties on: both files carry the row's name, and
// the busy state is given back at the end.
TEST_F(ExportTest, OnePictureGivesItsImageAndPropertiesFile) {
  const std::int32_t colour = doc("Invoice March", 24);
  set(colour, "DATE", "20030415");
  set(colour, "WORD1", "Velmora");
  select({pk(colour)});
  part->ExportSelection(false);
  EXPECT_EQ(browseTitle, "Select location...");
  EXPECT_EQ(filesBelow(dest), (QStringList{"Invoice March.jpg", "Invoice March.txt"}));
  imaging::ImageHolder probe;
  ASSERT_EQ(probe.ImgLoadFile(in("Invoice March.jpg")), 0);
  EXPECT_EQ(probe.ImgWidth(), 300);
  EXPECT_EQ(probe.ImgBits(), 24);
  // Lines end in CR LF and empty fields keep their line. The date goes through the program's own
  // formatter, so the test does not depend on how a date is displayed.
  const QByteArray expected =
      "Name: Invoice March\r\n\r\nDate: " + CustomDate::FormatDisplayDate("20030415").toUtf8() +
      "\r\n\r\nWord 1: Velmora\r\nWord 2: \r\nWord 3: \r\nWord 4: \r\n"
      "Word 5: \r\n\r\nZip code: \r\n\r\nNotes\r\n\r\n\r\n";
  EXPECT_EQ(bytesOf(in("Invoice March.txt")), expected);
  EXPECT_FALSE(part->Progress().isVisible());  // one row: no progress window
  EXPECT_TRUE(busyLeftClear());
}

// For a picture, the file's extension replaces what follows the last dot, so "Report 1.5" becomes
// "Report 1.jpg". Leading dots, slashes and control characters each become "#", which keeps a name
// from being hidden, climbing or opening a folder level, and an empty name becomes a single "#".
TEST_F(ExportTest, NamesFollowDepthDotsAndTakenNames) {
  setProperties(0);
  const struct {
    QString name;
    int bits;
    QString file;
  } cases[] = {
      {"Grey", 8, "Grey.jpg"},
      {"Bitonal", 1, "Bitonal.tif"},
      {"Report 1.5", 24, "Report 1.jpg"},
      {"..", 24, "##.jpg"},
      {".x", 24, "#x.jpg"},
      {"a/b", 1, "a#b.tif"},
      {"", 24, "#.jpg"},
      {QString("nul") + QChar(0) + "line\nend", 24, "nul#line#end.jpg"},
  };
  // All cases go into the same folder. Their file names differ, so no number is added and each
  // expected name is exact.
  for (const auto& c : cases) {
    const std::int32_t id = doc(c.name, c.bits);
    select({pk(id)});
    part->ExportSelection(false);
    EXPECT_TRUE(QFile::exists(in(c.file))) << c.file.toStdString();
  }
  // Again: the next free names; the first file is never touched.
  const QByteArray first = bytesOf(in("Grey.jpg"));
  // A second row of the same name: "Grey.jpg" is taken, so the two runs give _001 and _002.
  const std::int32_t grey = doc("Grey", 8);
  for (int i = 0; i < 2; ++i) {
    select({pk(grey)});
    part->ExportSelection(false);
  }
  EXPECT_TRUE(QFile::exists(in("Grey_001.jpg")));
  EXPECT_TRUE(QFile::exists(in("Grey_002.jpg")));
  EXPECT_EQ(bytesOf(in("Grey.jpg")), first);
  // Nothing may appear beside the destination, not even for the row named "..".
  EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{});
  for (const QString& f : filesBelow(dest)) EXPECT_FALSE(f.startsWith('.')) << f.toStdString();
}

// Image and properties file are numbered apart. With "Invoice.jpg" taken the image becomes
// "Invoice_001.jpg", but "Invoice.txt" is free and stays without a number, so a pair need not
// share its base name.
TEST_F(ExportTest, ThePropertiesFileFindsItsOwnFreeName) {
  const std::int32_t id = doc("Invoice", 24);
  QFile taken(in("Invoice.jpg"));
  ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
  taken.close();
  select({pk(id)});
  part->ExportSelection(false);
  EXPECT_EQ(filesBelow(dest), (QStringList{"Invoice.jpg", "Invoice.txt", "Invoice_001.jpg"}));
  // The file that was there is still empty: it was neither replaced nor written into.
  EXPECT_EQ(bytesOf(in("Invoice.jpg")), QByteArray());
}

TEST_F(ExportTest, ABatchWritesMultipageDocumentsAsOneTiffInPageOrder) {
  setProperties(0);
  const std::vector<std::int32_t> contract = multipage("Contract", {1, 24, 8});
  // Page rows stored out of order still come out in page order.
  set(contract[1], "PAGE", 3);
  set(contract[2], "PAGE", 2);
  const std::int32_t single = doc("Letter", 1);
  // Element 0 is unused by ExportDocuments, so the vector starts with one blank item and the rows
  // follow from index 1.
  std::vector<DAOImpl::SubTreeItem> ids(1);
  ids.push_back({contract[0], false, false});
  ids.push_back({single, false, false});
  ids.push_back({9999, false, false});  // gone meanwhile
  part->ExportDocuments(ids, dest, 0, false);
  EXPECT_EQ(filesBelow(dest), (QStringList{"Contract.tif", "Letter.tif"}));
  const auto shapes = pageShapes(in("Contract.tif"));
  ASSERT_EQ(shapes.size(), 3u);
  // The widths were 200, 210 and 220 in creation order. After the change of PAGE the row of width
  // 220 is page 2 and the row of width 210 is page 3.
  EXPECT_EQ(shapes[0].first, 200);
  EXPECT_EQ(shapes[1].first, 220);  // page 2
  EXPECT_EQ(shapes[2].first, 210);  // page 3
  EXPECT_EQ(shapes[0].second, 1);
  // A row that is gone is logged and does not stop the batch.
  EXPECT_TRUE(log.text().contains("Error saving file. [id = 9999]"));
  EXPECT_TRUE(part->Progress().isHidden());
  // The bar counts rows, the missing one included: three rows, value 3.
  EXPECT_EQ(part->Progress().pBar[0]->value(), 3);
  EXPECT_TRUE(busyLeftClear());
}

TEST_F(ExportTest, CancelStopsAfterTheRowAndBetweenPagesLeavingWholeFiles) {
  setProperties(0);
  multi = true;  // the folder path is asked once per row: Cancel is pressed there
  const std::int32_t a = doc("A", 24);
  const std::vector<std::int32_t> book = multipage("Book", {1, 1, 1});
  const std::int32_t c = doc("C", 24);
  // The first call belongs to A, the second to Book. The click arrives while the path for Book is
  // being looked up, before any of its pages is written.
  onFindPath = [this](int call) {
    if (call == 2) QTest::mouseClick(part->Progress().cbCancel, Qt::LeftButton);
  };
  // findPath is only asked for rows below a folder.
  const std::int32_t box = folder("Box");
  // The pages of Book are moved along with their head, so the whole document lies in the box.
  for (std::int32_t id : {a, book[0], book[1], book[2], c}) set(id, "PARENT", box);
  std::vector<DAOImpl::SubTreeItem> ids(1);
  for (std::int32_t id : {a, book[0], c}) ids.push_back({id, false, false});
  part->ExportDocuments(ids, dest, 0, false);
  // A whole, written before the press; Book stopped after its first page
  // and published as a valid one-page file; C never started.
  EXPECT_EQ(filesBelow(dest), (QStringList{"Box/A.jpg", "Box/Book.tif"}));
  EXPECT_EQ(pagesIn(in("Box/Book.tif")), 1);
  EXPECT_TRUE(busyLeftClear());
}

// With the switch on, a selected folder brings its whole subtree and may be mixed with documents.
// Each folder name is made safe as one component, so neither ".." nor "A/B" changes the depth of
// the path.
TEST_F(ExportTest, TheSwitchRepeatsTheFolderPathAndKeepsEverythingInside) {
  setProperties(0);
  multi = true;
  const std::int32_t invoices = folder("Invoices");
  const std::int32_t year = folder("2003", invoices);
  // Holds no document and still gets its directory, since folder rows are created on their own
  // account.
  const std::int32_t empty = folder("Empty", invoices);
  const std::int32_t dots = folder("..", invoices);
  const std::int32_t slash = folder("A/B", invoices);
  const std::int32_t hidden = folder(".hidden", invoices);
  doc("Bill", 24, year);
  doc("Up", 24, dots);
  // Two nested folders named ".." must give "##/##" and must not climb two levels.
  doc("Deeper", 24, folder("..", dots));
  doc("Split", 1, slash);
  doc("Quiet", 1, hidden);
  const std::vector<std::int32_t> contract = multipage("Contract", {1, 1, 1}, year);
  (void)empty;
  const std::int32_t top = doc("Top", 24);
  select({fk(invoices), pk(top)});
  part->ExportSelection(false);
  // Follow-up pages are left out at every depth: the document is one file.
  QStringList expected{"Invoices/##/##/Deeper.jpg",
                       "Invoices/##/Up.jpg",
                       "Invoices/#hidden/Quiet.tif",
                       "Invoices/2003/Bill.jpg",
                       "Invoices/2003/Contract.tif",
                       "Invoices/A#B/Split.tif",
                       "Top.jpg"};
  expected.sort();
  // Contract appears once, though its three pages are all rows of the folder "2003"; the page
  // count below shows that they went into that one file.
  EXPECT_EQ(filesBelow(dest), expected);
  EXPECT_TRUE(QDir(in("Invoices/Empty")).exists());
  EXPECT_EQ(pagesIn(in("Invoices/2003/Contract.tif")), 3);
  EXPECT_TRUE(log.text().contains("MkDir:[" + in("Invoices/2003") + "] "));
  // Nothing beside the destination.
  EXPECT_EQ(QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList{"dest"});
}

TEST_F(ExportTest, ALinkOutOfTheDestinationIsRefused) {
  setProperties(1);
  multi = true;
  const QString elsewhere = QDir(out.path()).filePath("elsewhere");
  QDir().mkpath(elsewhere);
  // The link has the very name the export wants for its folder. Compared as text the path lies
  // inside the destination; only following the link shows that it leads out.
  ASSERT_TRUE(QFile::link(elsewhere, in("Invoices")));
  const std::int32_t invoices = folder("Invoices");
  doc("Bill", 24, invoices);
  MessageBoxAnswerer answerer;
  select({fk(invoices)});
  part->ExportSelection(false);
  // Properties are on, so this covers the image and the text file alike.
  EXPECT_TRUE(filesBelow(elsewhere).isEmpty());
  EXPECT_FALSE(answerer.boxes().isEmpty());
  EXPECT_TRUE(log.text().contains("lies outside the chosen folder"));
}

// In the current-page mode the file is named by the head and the page number without padding,
// "Contract - 3", while the properties file holds the page row's own name, "Contract - 03".
TEST_F(ExportTest, TheCurrentPageIsNamedAfterItsHeadWithItsOwnProperties) {
  const std::vector<std::int32_t> contract = multipage("Contract", {24, 1, 24});
  show("MK", contract[0]);
  ASSERT_TRUE(viewer->m_bMultiPageView);
  viewer->CurrentPageIndex = 3;
  select({mk(contract[0])});
  part->ExportSelection(true);
  // Page 3 has 24 bits and goes out as a JPEG of its own; no multipage TIFF is made.
  EXPECT_EQ(filesBelow(dest), (QStringList{"Contract - 3.jpg", "Contract - 3.txt"}));
  EXPECT_TRUE(bytesOf(in("Contract - 3.txt")).startsWith("Name: Contract - 03\r\n"));
  viewer->CurrentPageIndex = 1;
  part->ExportSelection(true);
  imaging::ImageHolder probe;
  ASSERT_EQ(probe.ImgLoadFile(in("Contract - 1.jpg")), 0);
  // Width 200 is the head's, so index 1 means the head itself.
  EXPECT_EQ(probe.ImgWidth(), 200);
}

TEST_F(ExportTest, StoredFilesKeepTheirBytesAndMissingOnesWriteNothing) {
  setProperties(0);
  const QByteArray pdf = "%PDF-1.4 stored bytes\n";
  const std::int32_t offer = archive->addRow(pdf, QStringLiteral("FFSTR_PDF"));
  set(offer, "NAME", "Offer 2.1");
  select({"PY" + QString::number(offer)});
  part->ExportSelection(false);
  // A stored file keeps its full name and gets the extension after it, unlike a picture, where
  // ".1" would be replaced.
  EXPECT_EQ(filesBelow(dest), QStringList{"Offer 2.1.pdf"});
  EXPECT_EQ(bytesOf(in("Offer 2.1.pdf")), pdf);

  // A stored file that cannot be written: after a picture was shown, its
  // image must not be written under the stored file's name.
  const std::int32_t picture = doc("Picture", 24);
  // Puts an image into the main image control, so that an export falling back to whatever is
  // loaded would be noticed.
  ASSERT_TRUE(viewer->LoadPicture(picture));
  failOpenDocument = true;
  MessageBoxAnswerer answerer;
  select({"PY" + QString::number(offer)});
  part->ExportSelection(false);
  EXPECT_EQ(filesBelow(dest), QStringList{"Offer 2.1.pdf"});
  ASSERT_EQ(answerer.boxes().size(), 1);
  EXPECT_TRUE(answerer.boxes()[0].text.startsWith("Error saving file '"));

  // A picture row without its picture, and garbage bytes: a warning each.
  const std::int32_t missing = archive->addRow(QByteArray());
  set(missing, "NAME", "Missing");
  // The two rows fail at different points: the one above has no bytes to load, this one has bytes
  // that no decoder accepts.
  const std::int32_t garbage = archive->addRow(QByteArray("not an image at all"));
  set(garbage, "NAME", "Garbage");
  select({pk(missing)});
  part->ExportSelection(false);
  select({pk(garbage)});
  part->ExportSelection(false);
  EXPECT_EQ(filesBelow(dest), QStringList{"Offer 2.1.pdf"});
  // One box from the stored file above and one for each of these two rows.
  EXPECT_EQ(answerer.boxes().size(), 3);
}

TEST_F(ExportTest, NothingHappensWithoutSomethingToExport) {
  const std::int32_t box = folder("Box");
  select({});
  part->ExportSelection(false);
  select({fk(box)});
  part->ExportSelection(false);  // a folder without the switch
  select({"RK0"});
  part->ExportSelection(false);  // the up entry
  // In all three cases the command ended before the folder picker was shown.
  EXPECT_TRUE(browseTitle.isEmpty());
  // The switch makes a folder exportable, but this one is empty, so the command ends with the log
  // line.
  multi = true;
  select({fk(box)});
  part->ExportSelection(false);
  EXPECT_TRUE(log.text().contains("No document(s) to save."));
  // A cancelled picker, a destination that is a file, one that vanished.
  const std::int32_t id = doc("Doc", 24);
  select({pk(id)});
  // An empty result from the picker is a cancel and must leave no file behind.
  picked.clear();
  part->ExportSelection(false);
  QFile file(QDir(out.path()).filePath("afile"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  MessageBoxAnswerer answerer;
  for (const QString& bad : {file.fileName(), QDir(out.path()).filePath("vanished/deep")}) {
    picked = bad;
    part->ExportSelection(false);
  }
  // The file refuses every write; the vanished folder is made again.
  EXPECT_EQ(filesBelow(out.path()),
            (QStringList{"afile", "vanished/deep/Doc.jpg", "vanished/deep/Doc.txt"}));
  EXPECT_TRUE(busyLeftClear());
}

TEST_F(ExportTest, AFullDiskLeavesNoHalfFile) {
  // Large enough that its encoded image cannot fit under the 600-byte limit set below.
  const std::int32_t colour = doc("Big", 24, 0, 1200, 1600);
  const std::vector<std::int32_t> book = multipage("Book", {24, 24, 24});
  std::vector<DAOImpl::SubTreeItem> ids(1);
  ids.push_back({colour, false, false});
  ids.push_back({book[0], false, false});
  MessageBoxAnswerer answerer;
  {
    // Files may not grow past 600 bytes: the properties files fit, no image does.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // Growing past the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets
    // the write fail with an error as on a full disk. It must be ignored before the limit is
    // lowered and restored after the limit is raised again.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved;
    // Lowering just the soft limit lets the process raise it again without privileges. The limit
    // holds for the whole process, so nothing but the export runs under it.
    limit.rlim_cur = 600;
    setrlimit(RLIMIT_FSIZE, &limit);
    part->ExportDocuments(ids, dest, 0, false);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
  }
  // The small properties files stay although their images failed, and no partial image is left,
  // hidden or not.
  EXPECT_EQ(filesBelow(dest), (QStringList{"Big.txt", "Book.txt"}));
  EXPECT_GE(answerer.boxes().size(), 2);
  EXPECT_TRUE(busyLeftClear());
}

TEST_F(ExportTest, AFollowUpPageWithoutItsHeadKeepsItsOwnName) {
  setProperties(0);
  // A page row numbered 4 whose head does not exist, so no head name can be looked up for it.
  const std::int32_t orphan =
      archive->addRow(viewertest::encodePage(200, 300, 1), QStringLiteral("MC424242"), 4);
  set(orphan, "NAME", "Lost - 04");
  std::vector<DAOImpl::SubTreeItem> ids(1);
  ids.push_back({orphan, false, false});
  // As a current page it gets its own name plus its page number, "Lost - 04 - 4"; as an ordinary
  // row just its own name.
  part->ExportDocuments(ids, dest, 0, true);
  part->ExportDocuments(ids, dest, 0, false);
  EXPECT_EQ(filesBelow(dest), (QStringList{"Lost - 04 - 4.tif", "Lost - 04.tif"}));
}

TEST_F(ExportTest, AnUnknownModeWritesNothingAndLeavesTheLineOpen) {
  const std::int32_t id = doc("Doc", 24);
  QString file = in("Doc");
  part->ExportDocument(id, file, 7);
  EXPECT_TRUE(filesBelow(dest).isEmpty());
  // The text is still pending because the log line was begun and not ended; a caller that goes on
  // logging continues this line.
  EXPECT_EQ(g_sPendingLogText, "This document was not succesfully saved! [Cancelled]");
}

// A multipage document's pages that cannot be loaded, the head among them,
// are reported one by one; the pages that load still make its file.
TEST_F(ExportTest, PagesThatCannotBeLoadedAreReportedAndTheOthersExported) {
  setProperties(0);
  const struct {
    QString name;
    std::vector<int> broken;  // page indexes whose picture is no image
    std::vector<int> widths;  // of the pages in the file
  } cases[] = {
      {"Head", {0}, {210, 220, 230}},
      {"Head and second", {0, 1}, {220, 230}},
      {"Third", {2}, {200, 210, 230}},
      {"None", {0, 1, 2, 3}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    const std::vector<std::int32_t> pages = multipage(c.name, {1, 1, 1, 1});
    // Replaces the stored bytes and leaves the FOLDERS rows alone, so every page is still found
    // and fails only when it is loaded.
    for (int k : c.broken)
      archive->sub().execute("UPDATE PICTURES SET PICTURE = ? WHERE ID = ?",
                             {QByteArray("not an image at all"), pages[size_t(k)]});
    std::vector<DAOImpl::SubTreeItem> ids(1);
    ids.push_back({pages[0], false, false});
    MessageBoxAnswerer answerer;
    part->ExportDocuments(ids, dest, 0, false);
    const QString file = in(c.name + ".tif");
    std::vector<int> widths;
    for (const auto& shape : pageShapes(file)) widths.push_back(shape.first);
    // With pages 1 and 2 broken, the file is started by page 3 and holds the widths 220 and 230.
    // With all four broken there are four warnings and no file.
    EXPECT_EQ(widths, c.widths);
    EXPECT_EQ(QFile::exists(file), !c.widths.empty());
    // One warning for each page left out.
    EXPECT_EQ(answerer.boxes().size(), c.broken.size());
    for (const auto& box : answerer.boxes())
      EXPECT_TRUE(box.text.startsWith("Error saving file '" + in(c.name))) << box.text.toStdString();
  }
  EXPECT_TRUE(log.text().contains("Error saving image " + in("Head") +
                                  ", it was not loaded from sub database."));
  EXPECT_TRUE(busyLeftClear());
}

// gtest skips tests with the DISABLED_ prefix in a normal run. The next test passes this one's
// full name to the helper that yields a killed writer's partial file, so a change of suite or test
// name must be made there too.
TEST(ExportPartials, DISABLED_WriterKilledMidFile) { killedwriter::WriteUntilKilled(); }

// An export killed while it wrote leaves a hidden partial file; the next
// export into that folder removes it and says so. A folder no export writes
// into keeps its own until one does.
TEST_F(ExportTest, TheNextExportRemovesWhatAKilledExportLeft) {
  setProperties(0);
  const QString child = "ExportPartials.DISABLED_WriterKilledMidFile";
  ASSERT_TRUE(QDir().mkpath(in("other")));
  const QString inDest = killedwriter::PartialLeftByKilledWriter(in("sub.tif"), child);
  const QString inOther = killedwriter::PartialLeftByKilledWriter(in("other/sub.tif"), child);
  // An empty name would mean that no partial file was left, and the checks of its removal would
  // prove nothing.
  ASSERT_FALSE(inDest.isEmpty());
  ASSERT_FALSE(inOther.isEmpty());
  const QString otherName = "other/" + QFileInfo(inOther).fileName();
  auto removed = [this](const QString& path) {
    return log.text().contains("Removed [" + path +
                               "], a partial file left by an export that did not finish.");
  };

  const std::int32_t letter = doc("Letter", 24);
  select({pk(letter)});
  part->ExportSelection(false);
  // The sweep covers the folder written to and not those below it, so the partial file in "other"
  // is still listed.
  EXPECT_EQ(filesBelow(dest), (QStringList{"Letter.jpg", otherName}));
  EXPECT_TRUE(removed(inDest));
  EXPECT_FALSE(removed(inOther));

  // The multipage TIFF of several documents, into the other folder.
  const std::int32_t a = doc("A", 1);
  const std::int32_t b = doc("B", 1);
  saveName = in("other/scan.tif");
  MessageBoxAnswerer answerer({QMessageBox::Yes});
  // Two selected documents without the switch take the path of the single TIFF, which sweeps its
  // own target folder in the same way.
  select({pk(a), pk(b)});
  part->ExportSelection(false);
  EXPECT_EQ(filesBelow(dest), (QStringList{"Letter.jpg", "other/scan.tif"}));
  EXPECT_TRUE(removed(inOther));
}

// --- several selected without the switch: one multipage TIFF ---

TEST_F(ExportTest, SeveralSelectedGoIntoOneTiffInListOrder) {
  const std::int32_t first = doc("First", 1, 0, 150);
  const std::vector<std::int32_t> book = multipage("Book", {1, 1, 1});
  const std::int32_t last = doc("Last", 1, 0, 170);
  // ".tiff" does not count as the extension ".tif", so ".tif" is appended and the file is
  // "scan.tiff.tif".
  saveName = in("scan.tiff");
  MessageBoxAnswerer answerer({QMessageBox::Yes});
  select({pk(first), mk(book[0]), pk(last)});
  part->ExportSelection(true);  // the current page makes no difference here
  EXPECT_EQ(saveDialog.DialogTitle, "Enter filename...");
  EXPECT_EQ(saveDialog.Filter, "TIFF (*.tif)|*.tif");
  EXPECT_EQ(saveDialog.DefaultExt, ".tif");
  EXPECT_EQ(saveDialog.Flags, 2129924);
  EXPECT_TRUE(saveDialog.CancelError);
  EXPECT_EQ(filesBelow(dest), QStringList{"scan.tiff.tif"});
  const auto shapes = pageShapes(in("scan.tiff.tif"));
  // One page, three pages and one page. The widths 150, 200, 220 and 170 at indexes 0, 1, 3 and 4
  // show list order outside and page order within the book.
  ASSERT_EQ(shapes.size(), 5u);
  EXPECT_EQ(shapes[0].first, 150);
  EXPECT_EQ(shapes[1].first, 200);
  EXPECT_EQ(shapes[3].first, 220);
  EXPECT_EQ(shapes[4].first, 170);
  EXPECT_TRUE(log.text().contains("5 Pages have been save to " + in("scan.tiff.tif")));
  // The folder of the chosen file is remembered as the last export location, as a picked folder
  // is.
  EXPECT_EQ(g_sLastExportLocation, dest);
  ASSERT_EQ(answerer.boxes().size(), 1);  // 819 only: no properties, no 1151
  EXPECT_EQ(answerer.boxes()[0].text,
            "Export all the selected images to a single multipage tiff file?");
  // No properties file, whatever the setting.
  EXPECT_TRUE(busyLeftClear());
  // Cancel stays disabled for this command, unlike in a batch of documents.
  EXPECT_FALSE(part->Progress().cbCancel->isEnabled());
}

TEST_F(ExportTest, AnExistingFileIsExtendedOrLeftByTheAnswer) {
  const std::int32_t a = doc("A", 1, 0, 150);
  const std::int32_t b = doc("B", 1, 0, 160);
  // Capitals in the extension are accepted, so nothing is appended to this name.
  saveName = in("SCAN.TIF");
  {
    MessageBoxAnswerer answerer({QMessageBox::Yes});
    select({pk(a), pk(b)});
    part->ExportSelection(false);
  }
  ASSERT_EQ(pagesIn(in("SCAN.TIF")), 2);
  {
    // The second Yes adds to the file that exists: its two pages become four.
    MessageBoxAnswerer answerer({QMessageBox::Yes, QMessageBox::Yes});
    part->ExportSelection(false);
    ASSERT_EQ(answerer.boxes().size(), 2);
    EXPECT_EQ(answerer.boxes()[1].text,
              "The file 'SCAN.TIF' already exists. Do you want to add the documents to the "
              "existing file?\n");
    EXPECT_EQ(answerer.boxes()[1].icon, QMessageBox::NoIcon);
  }
  EXPECT_EQ(pagesIn(in("SCAN.TIF")), 4);
  {
    // No leaves the existing file and writes the two pages under the next free name,
    // "SCAN_001.tif".
    MessageBoxAnswerer answerer({QMessageBox::Yes, QMessageBox::No});
    part->ExportSelection(false);
  }
  EXPECT_EQ(pagesIn(in("SCAN_001.tif")), 2);
  const QByteArray before = bytesOf(in("SCAN.TIF"));
  {
    // Cancel ends the command; the comparison of bytes below shows the existing file untouched.
    MessageBoxAnswerer answerer({QMessageBox::Yes, QMessageBox::Cancel});
    part->ExportSelection(false);
  }
  EXPECT_EQ(bytesOf(in("SCAN.TIF")), before);
  // "scan.tiff.tif" exists: the question is about that name, never "scan.tiff".
  saveName = in("scan.tiff");
  {
    // The target does not exist yet, so the second answer is not needed in this run; the next run
    // finds the file and asks.
    MessageBoxAnswerer answerer({QMessageBox::Yes, QMessageBox::No});
    part->ExportSelection(false);
  }
  {
    MessageBoxAnswerer answerer({QMessageBox::Yes, QMessageBox::No});
    part->ExportSelection(false);
    ASSERT_EQ(answerer.boxes().size(), 2);
    EXPECT_TRUE(answerer.boxes()[1].text.contains("'scan.tiff.tif'"));
  }
  EXPECT_EQ(filesBelow(dest),
            (QStringList{"SCAN.TIF", "SCAN_001.tif", "scan.tiff.tif", "scan.tiff_001.tif"}));
}

// Each page deeper than 1 bit asks whether to convert it, until an answer "to all" settles the
// rest. For yes, no, yes: One becomes 1 bit, Two is skipped, Three keeps its depth and Four
// becomes 1 bit, which makes three questions for four pages.
TEST_F(ExportTest, ColourPagesAreConvertedByTheAnswers) {
  const struct {
    QList<int> answers;
    int questions;
    std::vector<int> depths;
  } cases[] = {
      {{1}, 1, {1, 1, 1, 1}},        // yes to all on the first
      {{3}, 1, {24, 1, 8, 24}},      // no to all
      {{0, 2, 0}, 3, {1, 1, 8, 1}},  // yes, (1 bit), no, yes: asked per page
  };
  int run = 0;
  for (const auto& c : cases) {
    const std::int32_t p1 = doc("One", 24);
    const std::int32_t p2 = doc("Two", 1);  // never asked about
    const std::int32_t p3 = doc("Three", 8);
    const std::int32_t p4 = doc("Four", 24);
    // A file of its own for each run, so the question about an existing file does not come up and
    // need an answer.
    saveName = in(QString("run%1.tif").arg(++run));
    MessageBoxAnswerer boxes({QMessageBox::Yes});
    HalftoneAnswerer halftone(c.answers);
    select({pk(p1), pk(p2), pk(p3), pk(p4)});
    part->ExportSelection(false);
    EXPECT_EQ(halftone.questions.size(), c.questions) << run;
    if (!halftone.questions.isEmpty()) {
      EXPECT_TRUE(halftone.questions[0].startsWith("The document 'One' is a colored image."));
    }
    std::vector<int> depths;
    // Depths are reduced to 1 bit or deeper, since the test is about which pages were converted.
    for (const auto& shape : pageShapes(saveName)) depths.push_back(shape.second == 1 ? 1 : 0);
    std::vector<int> expected;
    for (int d : c.depths) expected.push_back(d == 1 ? 1 : 0);
    EXPECT_EQ(depths, expected) << run;
  }
}

TEST_F(ExportTest, AnUnsuitableSelectionOrACancelledDialogWritesNothing) {
  const std::int32_t a = doc("A", 1);
  const std::int32_t offer = archive->addRow(QByteArray("%PDF"), QStringLiteral("FFSTR_PDF"));
  {
    MessageBoxAnswerer answerer;
    // One stored file among the pictures makes the whole selection unsuitable; the box comes
    // instead of the question about a single TIFF.
    select({pk(a), "PY" + QString::number(offer)});
    part->ExportSelection(false);
    ASSERT_EQ(answerer.boxes().size(), 1);
    EXPECT_TRUE(answerer.boxes()[0].text.startsWith("Only image files can be saved"));
    EXPECT_EQ(answerer.boxes()[0].title, "Export...");
  }
  const std::int32_t b = doc("B", 1);
  {
    MessageBoxAnswerer answerer({QMessageBox::No});
    select({pk(a), pk(b)});
    part->ExportSelection(false);
  }
  saveName.clear();  // the dialog is cancelled
  {
    MessageBoxAnswerer answerer({QMessageBox::Yes});
    part->ExportSelection(false);
  }
  // A cancelled save dialog arrives as an exception and ends in the log; the busy state must be
  // cleared on this way out as well.
  EXPECT_TRUE(log.text().contains("Error: Cancel was selected. (32755)"));
  EXPECT_TRUE(filesBelow(dest).isEmpty());
  EXPECT_TRUE(busyLeftClear());
}

// The held image as PNG: equal bytes are equal pixels and resolution.
QByteArray pngOf(imaging::ImageHolder& image) {
  QByteArray out;
  // PNG is lossless, so pages saved with different compressions can be compared by their content.
  EXPECT_EQ(image.ImgSaveMemory(out, imaging::kFormatPngStore, 0, 0), 0);
  return out;
}

QByteArray storedPicture(viewertest::ViewerArchive& archive, std::int32_t id) {
  dao::Recordset rs = archive.sub().openRecordset("SELECT PICTURE FROM PICTURES WHERE ID = ?", {id});
  return rs.eof() ? QByteArray() : rs.value("PICTURE").toByteArray();
}

// A picture stored as a JPEG is written as its stored bytes: no further
// generation of loss. One row leaves its page in the main image control as
// a load does.
TEST_F(ExportTest, StoredJpegPicturesAreWrittenAsTheirStoredBytes) {
  setProperties(0);
  const std::int32_t grey = doc("Grey", 8);
  const std::int32_t colour = doc("Colour", 24);
  std::vector<DAOImpl::SubTreeItem> ids(1);
  ids.push_back({grey, false, false});
  ids.push_back({colour, false, false});
  part->ExportDocuments(ids, dest, 0, false);
  EXPECT_EQ(filesBelow(dest), (QStringList{"Colour.jpg", "Grey.jpg"}));
  // Equality byte for byte shows that the picture was copied; decoding and saving a JPEG again
  // would give other bytes.
  EXPECT_EQ(bytesOf(in("Grey.jpg")), storedPicture(*archive, grey));
  EXPECT_EQ(bytesOf(in("Colour.jpg")), storedPicture(*archive, colour));
  EXPECT_EQ(viewer->lMain->ImgHandle(), 0);  // a batch of several ends without a page

  // Now a batch of one row. The copy does not load the page, so it is loaded at the end, and the
  // checks below find it in the main image control.
  select({pk(colour)});
  part->ExportSelection(false);
  EXPECT_EQ(bytesOf(in("Colour_001.jpg")), storedPicture(*archive, colour));
  ASSERT_NE(viewer->lMain->ImgHandle(), 0);
  EXPECT_EQ(viewer->lMain->ImgWidth(), 300);
  EXPECT_EQ(viewer->lMain->ImgBits(), 24);
  EXPECT_TRUE(busyLeftClear());
}

// A document of G4 pages becomes one TIFF whose pages are the stored ones:
// the same pixels, resolution and depth, as compact as they were stored.
TEST_F(ExportTest, AStoredG4DocumentKeepsItsPages) {
  setProperties(0);
  std::vector<QByteArray> pages;
  // Widths 400, 420 and 440 at 300 dots per inch; the widths identify the pages and the resolution
  // must survive the export.
  for (int k = 0; k < 3; ++k) pages.push_back(viewertest::encodePage(400 + 20 * k, 500, 1, 300));
  const std::vector<std::int32_t> book = archive->addMultipage(pages, false);
  set(book[0], "NAME", "Book");
  std::vector<DAOImpl::SubTreeItem> ids(1);
  ids.push_back({book[0], false, false});
  part->ExportDocuments(ids, dest, 0, false);
  ASSERT_EQ(filesBelow(dest), QStringList{"Book.tif"});
  ASSERT_EQ(pagesIn(in("Book.tif")), 3);
  qint64 storedSize = 0;
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    imaging::ImageHolder stored, written;
    ASSERT_EQ(stored.ImgLoadMemory(pages[size_t(k)]), 0);
    ASSERT_EQ(written.ImgLoadFile(in("Book.tif"), 0, k + 1, 1), 0);
    EXPECT_EQ(written.ImgBits(), 1);
    EXPECT_EQ(written.ImgXResolution(), 300);
    EXPECT_EQ(written.ImgYResolution(), 300);
    // Compared after decoding, because each page now lies in one shared TIFF and its file bytes
    // cannot equal the stored ones.
    EXPECT_EQ(pngOf(written), pngOf(stored));
    storedSize += pages[size_t(k)].size();
  }
  // G4 still: another compression would not come near the stored size.
  EXPECT_LT(QFileInfo(in("Book.tif")).size(), storedSize + 1024);
  // One row: the main image control holds its last page as after loading it.
  ASSERT_NE(viewer->lMain->ImgHandle(), 0);
  // The width of the third page, 400 + 20 * 2, so it is the last page that stays loaded.
  EXPECT_EQ(viewer->lMain->ImgWidth(), 440);
}

// Stored bytes that a save of the page would not write the same way go the
// usual way, decoded and saved again: an Exif segment, a resolution in dots
// per centimetre, a JPEG page of a multipage document (written as TIFF).
TEST_F(ExportTest, PagesNotStoredAsTheFileWrittenAreSavedAgain) {
  setProperties(0);
  QByteArray jpeg = viewertest::encodePage(300, 400, 24);
  // The length is given because the data contains zero bytes, at which the array would otherwise
  // end.
  const QByteArray exif("Exif\0\0II*\0\x08\0\0\0\0\0\0\0\0\0", 20);
  // The segment goes right after the two bytes that start a JPEG. Its length field is 0x16 = 22:
  // the 20 bytes of data and the two of the field itself.
  QByteArray withExif = jpeg.left(2) + QByteArray("\xFF\xE1\0\x16", 4) + exif + jpeg.mid(2);
  QByteArray inCentimetres = jpeg;
  // After "JFIF" and its zero byte come two bytes of version, so the unit of the resolution is at
  // offset 7; 2 means per centimetre.
  inCentimetres[inCentimetres.indexOf(QByteArray("JFIF\0", 5)) + 7] = 2;
  const struct {
    const char* name;
    QByteArray bytes;
  } cases[] = {{"Exif", withExif}, {"Centimetres", inCentimetres}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::int32_t id = archive->addPicture(c.bytes);
    set(id, "NAME", c.name);
    select({pk(id)});
    part->ExportSelection(false);
    const QString file = in(QString(c.name) + ".jpg");
    ASSERT_TRUE(QFile::exists(file));
    // Different bytes with the same width and depth: the page was saved again and not copied.
    EXPECT_NE(bytesOf(file), c.bytes);
    imaging::ImageHolder probe;
    ASSERT_EQ(probe.ImgLoadFile(file), 0);
    EXPECT_EQ(probe.ImgWidth(), 300);
    EXPECT_EQ(probe.ImgBits(), 24);
  }
  const std::vector<std::int32_t> mixed = multipage("Mixed", {24, 1});
  std::vector<DAOImpl::SubTreeItem> ids(1);
  ids.push_back({mixed[0], false, false});
  part->ExportDocuments(ids, dest, 0, false);
  const auto shapes = pageShapes(in("Mixed.tif"));
  ASSERT_EQ(shapes.size(), 2u);
  // The JPEG page keeps its 24 bits inside the TIFF, next to a page of 1 bit.
  EXPECT_EQ(shapes[0], std::make_pair(200, 24));
  EXPECT_EQ(shapes[1], std::make_pair(210, 1));
}

}  // namespace

namespace {

// Files a batch publishes later (stored bytes, properties files) and files
// written at once (a page saved again) share one set of names, given in row
// order; nothing hidden is left once the batch is done.
TEST_F(ExportTest, FilesWaitingForTheBatchKeepTheirNamesInRowOrder) {
  setProperties(1);
  const QByteArray jpeg = viewertest::encodePage(300, 400, 24);
  const QByteArray exif("Exif\0\0II*\0\x08\0\0\0\0\0\0\0\0\0", 20);
  const QByteArray withExif = jpeg.left(2) + QByteArray("\xFF\xE1\0\x16", 4) + exif + jpeg.mid(2);
  const std::int32_t first = doc("Same", 24);
  // Carries the added segment, so its bytes are not copied and its file is published at once,
  // while the first row's file may still be waiting under a hidden name.
  const std::int32_t again = archive->addPicture(withExif);
  set(again, "NAME", "Same");
  const std::int32_t third = doc("Same", 8);
  std::vector<DAOImpl::SubTreeItem> ids(1);
  for (const std::int32_t id : {first, again, third}) ids.push_back({id, false, false});
  part->ExportDocuments(ids, dest, 0, false);
  // The second row must skip "Same.jpg" although that file may not be visible yet: a name promised
  // to a waiting file counts as taken. Numbers therefore follow the rows, and image and text file
  // agree here because both names were taken equally often.
  EXPECT_EQ(filesBelow(dest), (QStringList{"Same.jpg", "Same.txt", "Same_001.jpg", "Same_001.txt",
                                           "Same_002.jpg", "Same_002.txt"}));
  EXPECT_EQ(bytesOf(in("Same.jpg")), storedPicture(*archive, first));
  EXPECT_NE(bytesOf(in("Same_001.jpg")), withExif);  // saved again, at once
  EXPECT_EQ(bytesOf(in("Same_002.jpg")), storedPicture(*archive, third));
  EXPECT_TRUE(bytesOf(in("Same_001.txt")).contains("Same"));
  EXPECT_TRUE(busyLeftClear());
}

}  // namespace
