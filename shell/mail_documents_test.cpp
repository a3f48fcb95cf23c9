// The mail command of the whole main window on a real archive, with a
// recording xdg-email and a stand-in xdg-mime first on PATH: what xdg-email
// is given (body, attachments in order) and the files it gets.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "folders/list_view.h"
#include <memory>

#include "database/dao_session.h"
#include "database/session_test_support.h"
#include "database/test_archive.h"
#include "folders/item_keys.h"
#include "folders/main_folders.h"
#include "folders/view_keys.h"
#include "foundations/file_operations.h"
#include "foundations/program_state/database_globals.h"
#include "foundations/program_state/occupied.h"
#include "foundations/program_state/program_globals.h"
#include "foundations/registry.h"
#include "foundations/test_log.h"
#include "output/mail_library.h"
#include "output/mail_naming.h"
#include "output/main_output.h"
#include "platform/imaging/image_holder.h"
#include "platform/imaging/imaging_control.h"
#include "shell/dispatch/action_ids.h"
#include "shell/dispatch/dispatcher.h"
#include "shell/document_list_items.h"
#include "shell/frm_main.h"
#include "shell/main_startup.h"
#include "shell/menus/main_menus.h"
#include "shell/program_hooks.h"
#include "testsupport/menu_entry.h"
#include "testsupport/message_box_answerer.h"
#include "testsupport/mouse_buttons.h"
#include "testsupport/restored_file.h"
#include "testsupport/test_environment.h"
#include "viewer/main_viewer.h"
#include "viewer/testing/viewer_archive.h"

namespace {

using Arguments = QList<QByteArray>;

// Records each call's arguments in $MAIL_RECORDS/call<n>, each followed by
// a NUL byte.
const char* kRecorder = R"(#!/bin/sh
dir="$MAIL_RECORDS"
n=0
while [ -e "$dir/call$n" ]; do n=$((n+1)); done
for a in "$@"; do printf '%s\000' "$a"; done > "$dir/partial$n"
mv "$dir/partial$n" "$dir/call$n"
exit 0
)";
// Answers the mailto handler's query with $MAILTO_HANDLER.
const char* kMime = R"(#!/bin/sh
[ "$1 $2 $3" = "query default x-scheme-handler/mailto" ] && [ -n "$MAILTO_HANDLER" ] && echo "$MAILTO_HANDLER"
exit 0
)";

// Returns nothing because ASSERT_TRUE can only be used in a void function. The owner's execute
// permission is what lets the script be found and run through PATH.
void writeScript(const QString& path, const char* text) {
  QFile script(path);
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  script.write(text);
  script.close();
  script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The stand-ins' folder, first on PATH for the whole process: the library
// looks for xdg-email when it is loaded.
QString standIns() {
  // The static initializer runs once, so later tests get the same folder and PATH is extended only
  // once. The old PATH stays behind the new folder because the recorder still needs mv from it.
  static const QString bin = [] {
    const QString dir = testsupport::makeScratchDir("mailbin");
    writeScript(dir + "/xdg-email", kRecorder);
    writeScript(dir + "/xdg-mime", kMime);
    qputenv("PATH", (dir + ":" + qEnvironmentVariable("PATH")).toLocal8Bit());
    return dir;
  }();
  return bin;
}

// A file that cannot be opened gives an empty array, so a signature or content check fails on it
// instead of stopping the program.
QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct FileInfo {
  int pages = 0, width = 0, height = 0, bits = 0, dpi = 0;
};
// Page 1 is the first.
FileInfo infoOf(const QString& path, int page = 1) {
  // A file that cannot be read gives all zeros. The page count is set before the page is loaded,
  // so a page that does not load still leaves the count, with a width of 0.
  imaging::ImageHolder holder;
  FileInfo info;
  if (holder.ImgGetFileInfo(path, page) != 0) return info;
  info.pages = holder.ImgFilePageCount();
  if (holder.ImgLoadFile(path, 0, page, 1) != 0) return info;
  info.width = holder.ImgWidth();
  info.height = holder.ImgHeight();
  info.bits = holder.ImgBits();
  info.dpi = holder.ImgXResolution();
  return info;
}

bool hasSignature(const QString& path, const QByteArray& signature) {
  return readAll(path).startsWith(signature);
}
const QByteArray kJpeg("\xFF\xD8\xFF", 3);
// The length is given because the signature ends in a NUL byte, which would otherwise end the text
// after three bytes.
const QByteArray kTiff("II*\0", 4);

// A picture at a depth and resolution, as the store keeps it.
QByteArray picture(int bits, int width, int height, int dpi) {
  // Four-bit pictures are made and saved through the image holder, and the dpi argument has no
  // effect on them. The other depths come from the viewer tests' encoder.
  if (bits == 4) {
    imaging::ImageHolder holder;
    holder.ImgCreate(width, height, 4);
    QByteArray out;
    holder.ImgSaveMemory(out, imaging::kFormatPngStore, 4, -2);
    return out;
  }
  return viewertest::encodePage(width, height, bits, dpi);
}

// Builds an archive, runs the real main window on it and reads back what the recorder was given. A
// test adds its rows first, then calls start(), which closes the test's own connections and opens
// the window. After that it goes through select(), action() and call(n), where n counts the mails
// of this test from 0.
class MailDocuments : public storetest::ArchiveTest {
 protected:
  void SetUp() override {
    bin = standIns();
    storetest::ArchiveTest::SetUp();
    // A new folder for each test lets the recorder start again at call0. The script reads the
    // variable on each run, so setting it here is enough.
    records = testsupport::makeScratchDir("mailrecords");
    qputenv("MAIL_RECORDS", records.toLocal8Bit());
    qputenv("MAILTO_HANDLER", "mailer.desktop");
    sessiontest::registerComponent();
    // These globals and the hooks belong to the process, so values left by an earlier test would
    // otherwise carry over into this one.
    g_bActivated = false;
    g_bOccupied = false;
    g_bEcfMode = false;
    g_bEcfHidden = false;
    shell::Hooks() = {};
    shell::InstallProgramHooks();
    openArchive(QStringLiteral("Mail.dat"));
    // Sub database 1 is the only one made, and the helpers below store their documents in it. A
    // row that names another number has no store behind it.
    sub = makeSub(1);
    folder = addRow(QStringLiteral("Post"), 0, true);
    // start() passes no path to the start-up, so the archive is named only here, in the settings.
    Registry::SetString(HKEY_CURRENT_USER, QString::fromLatin1(Registry::kSettingsKey),
                        QStringLiteral("Database"), main_);
  }
  void TearDown() override {
    // MainStartup was built with a reference to the window, so it has to go first. Both go before
    // the hooks are emptied and before the base class takes the archive down.
    startup.reset();
    window.reset();
    shell::Hooks() = {};
    g_bActivated = false;
    storetest::ArchiveTest::TearDown();
    // The mails' folders stay while the program runs, for the mail program
    // to read; the recorder is done with them, and the next test counts its
    // own. The temporary folder is this test program's alone.
    const QDir temp(FileOperations::GetTempDir());
    for (const QString& name : mailFolders()) QDir(temp.filePath(name)).removeRecursively();
    QFile::remove(temp.filePath(QStringLiteral("Invoice.jpg")));  // a planted link
  }

  qint32 addPicture(const QString& name, const QByteArray& bytes) {
    const qint32 id = addRow(name, folder, false, QVariant(), 1);
    // Empty bytes leave the row without a stored picture, which is how a document with a missing
    // picture is made.
    if (!bytes.isEmpty()) putPicture(sub, id, bytes);
    return id;
  }
  // A multipage document whose follow-up pages are stored from the last
  // down, so that only an order by page gives page order. An empty page
  // has no picture.
  qint32 addMultipage(const QString& name, const std::vector<QByteArray>& pages) {
    // The first page is marked as the head, and each later page carries the head's id in its mark,
    // so the head has to be added first. Three pages are stored in the order 1, 3, 2, and only the
    // PAGE column set here tells their real order.
    const auto add = [&](int page, qint32 head) {
      const QVariant mark = page == 1 ? QVariant(QStringLiteral("MP[Document]"))
                                      : QVariant(QStringLiteral("MC%1").arg(head));
      const qint32 id =
          addRow(page == 1 ? name : name + QStringLiteral(" %1").arg(page), folder, false, mark, 1);
      g_dbMain.execute(QStringLiteral("UPDATE FOLDERS SET PAGE = ?1 WHERE ID = ?2"), {page, id});
      putPicture(sub, id, pages[std::size_t(page - 1)]);
      return id;
    };
    const qint32 head = add(1, 0);
    for (int page = int(pages.size()); page >= 2; --page) add(page, head);
    return head;
  }
  qint32 addStored(const QString& name, const QByteArray& bytes) {
    // The mark makes the row a stored PDF file instead of a picture, so its bytes are expected
    // back unchanged in the mail.
    const qint32 id = addRow(name, folder, false, QStringLiteral("FFSTR_PDF"), 1);
    putPicture(sub, id, bytes);
    return id;
  }
  void start() {
    // The test's connections are closed before the window is made, so that the program opens the
    // archive itself.
    DAOImpl::DBClosePicbase();
    DAOImpl::DBClose();
    window = std::make_unique<frmMain>();
    startup = std::make_unique<shell::MainStartup>(*window);
    startup->Create(true);
    // The window has to be on screen before the click below, which uses the places of visible
    // items.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    startup->Activate();
    folders::MainFolders& f = window->Folders();
    // Opening the folder in the tree fills the document list that select() works on.
    click(f.tvFolders, folders::GetNode(f.tvFolders, folder));
  }

  folders::ListView* list() { return window->Folders().lvFolders; }
  template <typename View, typename Item>
  static void click(View* view, Item* item,
                    Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    ASSERT_NE(item, nullptr);
    // An item's rectangle is measured in the viewport, so a row that is scrolled out has to be
    // brought into view before its centre can be clicked.
    view->scrollToItem(item);
    const QPoint at = view->visualItemRect(item).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, at);
  }
  // The list item of a document or folder row, by the id its key ends in.
  folders::ListRow* itemOf(qint32 id) {
    // A key such as FK12 gives id 12. Keys of any other form are passed over, and null means that
    // the list has no row for the id.
    static const QRegularExpression key(QStringLiteral("^[A-Z]{2}(\\d+)$"));
    for (int i = 0; i < list()->topLevelItemCount(); ++i) {
      const QRegularExpressionMatch m = key.match(folders::KeyOf(list()->topLevelItem(i)));
      if (m.hasMatch() && m.captured(1).toInt() == id) return list()->topLevelItem(i);
    }
    return nullptr;
  }
  // Clicks the first id and Ctrl-clicks the others.
  void select(std::initializer_list<qint32> ids) {
    bool first = true;
    for (qint32 id : ids) {
      // The plain first click replaces the earlier selection, so successive calls do not add up.
      click(list(), itemOf(id), first ? Qt::NoModifier : Qt::ControlModifier);
      first = false;
    }
  }
  void action(std::int16_t id) { window->Dispatch().Action(id); }

  // Counts finished records only: the recorder writes under the name partial<n>, which this filter
  // does not match, and renames the file at the end.
  int calls() const { return int(QDir(records).entryList({"call*"}, QDir::Files).size()); }
  // Waits for call n of xdg-email and gives its arguments.
  Arguments call(int n) {
    const QString path = records + QString("/call%1").arg(n);
    // The recorder runs in its own process, so its file may appear after the command has returned.
    // Because of the rename, a file that exists is complete. After 60 seconds the result is an
    // empty list.
    if (!QTest::qWaitFor([&] { return QFileInfo::exists(path); }, 60000)) return {};
    Arguments arguments = readAll(path).split('\0');
    // Each argument ends in a NUL, so the split leaves one empty piece after the last: two
    // arguments give three pieces.
    if (!arguments.isEmpty()) arguments.removeLast();
    return arguments;
  }
  static QStringList attachments(const Arguments& arguments) {
    QStringList paths;
    // Stops one short of the end so that a path can always be read after --attach. The paths keep
    // the order in which they were given.
    for (int i = 0; i + 1 < arguments.size(); ++i)
      if (arguments[i] == "--attach") paths << QFile::decodeName(arguments[i + 1]);
    return paths;
  }
  static QString body(const Arguments& arguments) {
    // Gives an empty text both for a missing body and for an empty one; tests that must tell them
    // apart compare the whole argument list.
    const qsizetype at = arguments.indexOf("--body");
    return at >= 0 && at + 1 < arguments.size() ? QString::fromUtf8(arguments[at + 1]) : QString();
  }
  // The mail folders in the temporary folder.
  static QStringList mailFolders() {
    return QDir(FileOperations::GetTempDir())
        .entryList({QStringLiteral("sortavo-mail-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
  }
  void setCompress(std::int32_t value) {
    Registry::SetDWORD(HKEY_CURRENT_USER, QString::fromLatin1(Registry::kSettingsKey),
                       QStringLiteral("CompressMail"), value);
  }

  // Made first: the test starts without settings and leaves the program's
  // as they were.
  testsupport::RestoredFile settings{testsupport::programSettingsFile(),
                                     testsupport::RestoredFile::During::Absent};
  QString bin;
  QString records;
  QString sub;
  qint32 folder = 0;
  std::unique_ptr<frmMain> window;
  std::unique_ptr<shell::MainStartup> startup;
};

// Every attachment lies in one new private folder of this process.
void expectInOnePrivateFolder(const QStringList& paths) {
  // Checked first because the folder is taken from the first path, and the others are then
  // compared with it.
  ASSERT_FALSE(paths.isEmpty());
  const QString folder = QFileInfo(paths.front()).path();
  EXPECT_EQ(QFileInfo(folder).path(), FileOperations::GetTempDir());
  // The process id in the name is what lets a later start-up tell the folders of ended processes
  // from those still in use. Six more characters keep several mails of one process apart.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^sortavo-mail-%1-.{6}$").arg(::getpid()))
                  .match(QFileInfo(folder).fileName())
                  .hasMatch())
      << folder.toStdString();
  struct stat st {};
  // lstat looks at the entry itself, so a link to a folder would show the link's mode and not that
  // of its target. Mode 0700 gives access to the owner alone.
  ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  for (const QString& p : paths) EXPECT_EQ(QFileInfo(p).path(), folder) << p.toStdString();
}

// Two documents share the name A, so the second file has to become A_001.jpg. Their widths of 120
// and 90 show that each name holds the right picture, in the order of selection.
TEST_F(MailDocuments, SelectedPicturesBecomeFilesNamedInTheBody) {
  const qint32 a1 = addPicture("A", picture(24, 120, 80, 100));
  const qint32 a2 = addPicture("A", picture(24, 90, 60, 100));
  const qint32 b = addPicture("B", picture(24, 70, 50, 100));
  const qint32 sub1 = addRow(QStringLiteral("Sub folder"), folder, true);
  const qint32 up = 0;
  start();
  const auto compressMail = [] {
    return Registry::GetDWORD(HKEY_CURRENT_USER, QString::fromLatin1(Registry::kSettingsKey),
                              QStringLiteral("CompressMail"));
  };
  // The setting has to be missing at this point, or the check for 1 at the end would not show that
  // the mail command stored it.
  ASSERT_EQ(compressMail(), Registry::kMissingNumber);
  // The document list shows no folders: a folder item, and the up entry,
  // write nothing.
  output::MainOutput& out = window->Output();
  const QString scratch = testsupport::makeScratchDir("compose");
  // The folder and up items are passed straight to the composer, since the list gives no way to
  // select them. The third call passes no item, and all three must return an empty name and write
  // no file.
  const output::MailItem folderItem{QStringLiteral("FK%1").arg(sub1), sub1, "Sub folder"};
  const output::MailItem upItem{QStringLiteral("RK%1").arg(up), up, ".."};
  EXPECT_EQ(out.ComposeMailAttachment(&folderItem, false, true, -1, scratch), QString());
  EXPECT_EQ(out.ComposeMailAttachment(&upItem, false, true, -1, scratch), QString());
  EXPECT_EQ(out.ComposeMailAttachment(nullptr, false, true, -1, scratch), QString());
  EXPECT_TRUE(QDir(scratch).isEmpty());
  select({a1, a2, b});
  ASSERT_EQ(list()->selectedItems().size(), 3);
  action(shell::kActionMail);
  const Arguments args = call(0);
  const QStringList files = attachments(args);
  ASSERT_EQ(files.size(), 3) << args.join(' ').toStdString();
  expectInOnePrivateFolder(files);
  QStringList names;
  for (const QString& f : files) names << QFileInfo(f).fileName();
  EXPECT_EQ(names, QStringList({"A.jpg", "A_001.jpg", "B.jpg"}));
  // Comparing the whole list also rules out further arguments. The body has one line for each
  // file, and each line ends in CR LF, including the last.
  EXPECT_EQ(args, Arguments({"--utf8", "--body", "A.jpg\r\nA_001.jpg\r\nB.jpg\r\n", "--attach",
                             QFile::encodeName(files[0]), "--attach", QFile::encodeName(files[1]),
                             "--attach", QFile::encodeName(files[2])}));
  EXPECT_EQ(infoOf(files[0]).width, 120);
  EXPECT_EQ(infoOf(files[1]).width, 90);
  for (const QString& f : files) EXPECT_TRUE(hasSignature(f, kJpeg)) << f.toStdString();
  // The setting was missing: the mail command stored 1.
  EXPECT_EQ(compressMail(), 1);
  // The viewer is shown again, without a picture.
  EXPECT_TRUE(window->Viewer().picContainer()->isVisible());
  EXPECT_EQ(calls(), 1);
}

// One and four bits become TIFF, eight and 24 bits JPEG. With compression on, a picture above 150
// dpi shrinks by 150 / dpi: 300 dpi gives 0.5 and 600 pixels become 300, while 350 dpi gives
// 0.428571428571429 and 700 become 300. At 100 dpi the factor is 1 and the size stays.
TEST_F(MailDocuments, DepthAndResolutionChooseFormatAndSize) {
  struct Case {
    const char* name;
    int bits, width, height, dpi;
    std::int32_t compress;
    const char* file;
    QByteArray signature;
    int fileBits, fileWidth, fileDpi;  // dpi -1: not checked
    const char* logLine;               // "": none; nullptr: not checked
  };
  const Case cases[] = {
      {"One bit", 1, 200, 100, 100, 1, "One bit.tif", kTiff, 1, 200, 100, "Decreasing DPI: 1"},
      {"Four bit", 4, 64, 32, 0, 1, "Four bit.tif", kTiff, 4, -1, -1, nullptr},
      {"Fine", 24, 600, 400, 300, 1, "Fine.jpg", kJpeg, 24, 300, 150, "Decreasing DPI: 0.5"},
      {"Coarse", 24, 300, 200, 100, 1, "Coarse.jpg", kJpeg, 24, 300, 100, "Decreasing DPI: 1"},
      {"Odd", 8, 700, 350, 350, 1, "Odd.jpg", kJpeg, 8, 300, 150,
       "Decreasing DPI: 0.428571428571429"},
      {"Uncompressed", 24, 600, 400, 300, 0, "Uncompressed.jpg", kJpeg, 24, 600, 300, ""},
      // Never below one pixel.
      {"Dense", 24, 600, 400, 65535, 1, "Dense.jpg", kJpeg, 24, 1, -1,
       "Decreasing DPI: 0.00228885328450446"},
  };
  std::vector<qint32> ids;
  // All documents are added before start(). ids[i] therefore belongs to cases[i].
  for (const Case& c : cases)
    ids.push_back(addPicture(c.name, picture(c.bits, c.width, c.height, c.dpi)));
  start();
  int n = 0;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    setCompress(c.compress);
    // A new log for each case, so that the line found below belongs to this mail and not to an
    // earlier one.
    TestLog log;
    select({ids[i]});
    action(shell::kActionMail);
    // Each case sends one mail, so the call number follows the case.
    const QStringList files = attachments(call(n++));
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(QFileInfo(files[0]).fileName(), QString::fromLatin1(c.file));
    EXPECT_TRUE(hasSignature(files[0], c.signature));
    const FileInfo info = infoOf(files[0]);
    EXPECT_EQ(info.bits, c.fileBits);
    if (c.fileWidth >= 0) {
      EXPECT_EQ(info.width, c.fileWidth);
    }
    if (c.fileDpi >= 0) {
      EXPECT_EQ(info.dpi, c.fileDpi);
    }
    if (c.logLine == nullptr) {
    } else if (*c.logLine) {
      // The line end is part of the search, so that a factor of 1 is not also found in a longer
      // number such as 1.5.
      EXPECT_TRUE(log.text().contains(QString::fromLatin1(c.logLine) + "\r\n"))
          << log.text().toStdString();
    } else {
      EXPECT_FALSE(log.text().contains("Decreasing DPI")) << log.text().toStdString();
    }
  }
}

// Each page has its own width, so the widths in the file show the order: 100, 200, 300, although
// page 3 was stored before page 2. The middle page has one bit between two of 24, so each page
// must keep its own depth within the one file.
TEST_F(MailDocuments, AMultipageDocumentIsOneTiffInPageOrder) {
  TestLog log;
  const qint32 head = addMultipage(
      "Report", {picture(24, 100, 60, 100), picture(1, 200, 60, 100), picture(24, 300, 60, 100)});
  // Page 2 of this document cannot be decoded. Widths of 110 and 130 in a file of two pages show
  // that it was skipped; a repeated page 1 would give three pages.
  const qint32 gap = addMultipage("Gap", {picture(24, 110, 60, 100), QByteArray("garbage bytes"),
                                          picture(24, 130, 60, 100)});
  start();
  select({head});
  action(shell::kActionMail);
  QStringList files = attachments(call(0));
  ASSERT_EQ(files.size(), 1);
  EXPECT_EQ(QFileInfo(files[0]).fileName(), "Report.tif");
  EXPECT_TRUE(hasSignature(files[0], kTiff));
  ASSERT_EQ(infoOf(files[0]).pages, 3);
  const int widths[] = {100, 200, 300};
  const int bits[] = {24, 1, 24};
  for (int p = 0; p < 3; ++p) {
    EXPECT_EQ(infoOf(files[0], p + 1).width, widths[p]) << p;
    EXPECT_EQ(infoOf(files[0], p + 1).bits, bits[p]) << p;
  }

  // A page that does not load is left out, not replaced by the one before.
  select({gap});
  action(shell::kActionMail);
  files = attachments(call(1));
  ASSERT_EQ(files.size(), 1);
  ASSERT_EQ(infoOf(files[0]).pages, 2);
  EXPECT_EQ(infoOf(files[0], 1).width, 110);
  EXPECT_EQ(infoOf(files[0], 2).width, 130);
  EXPECT_TRUE(log.text().contains("could not be loaded and is left out")) << log.text().toStdString();
}

TEST_F(MailDocuments, CurrentPageRegionAndStoredFile) {
  const qint32 head = addMultipage(
      "D", {picture(24, 100, 60, 100), picture(24, 120, 60, 100), picture(24, 140, 60, 100)});
  const qint32 photo = addPicture("Photo", picture(24, 200, 100, 100));
  const QByteArray pdf("%PDF-1.4\n% stored bytes\n%%EOF\n");
  const qint32 contract = addStored("Contract", pdf);
  start();
  viewer::MainViewer& v = window->Viewer();

  // The current page of the multipage view, from the page pop-up.
  select({head});
  // JumpToPage needs the multipage view, which choosing the head document has to turn on.
  ASSERT_TRUE(v.m_bMultiPageView);
  v.JumpToPage(3);
  ASSERT_EQ(v.CurrentPageIndex, 3);
  // This goes through the menu item's name and not an action id. The width of 140 is that of page
  // 3, and the page number is part of the file name, in two digits.
  window->Dispatch().MenuClicked(QStringLiteral("piMailDoc"));
  Arguments args = call(0);
  QStringList files = attachments(args);
  ASSERT_EQ(files.size(), 1);
  EXPECT_EQ(QFileInfo(files[0]).fileName(), "D - 03.jpg");
  EXPECT_EQ(infoOf(files[0]).width, 140);
  EXPECT_EQ(body(args), "D - 03.jpg\r\n");

  // The marked region: only the region, the body line marked.
  select({photo});
  ASSERT_EQ(v.lMain->ImgWidth(), 200);
  // The region is 50 wide and 30 high, which has to be the size of the mailed picture. At 100 dpi
  // no reduction changes that.
  v.lMain->ImgSetRegionRect(10, 20, 50, 30);
  action(shell::kActionMailSelection);
  args = call(1);
  files = attachments(args);
  ASSERT_EQ(files.size(), 1);
  EXPECT_EQ(QFileInfo(files[0]).fileName(), "Photo.jpg");
  EXPECT_EQ(infoOf(files[0]).width, 50);
  EXPECT_EQ(infoOf(files[0]).height, 30);
  EXPECT_EQ(body(args), "Photo.jpg(selection)\r\n");

  // Without a region, id 28 mails the current document without the mark...
  v.lMain->ImgFreeRegion();
  action(shell::kActionMailSelection);
  args = call(2);
  EXPECT_EQ(body(args), "Photo.jpg\r\n");

  // A stored file: its bytes under its name with the format's extension.
  select({contract});
  action(shell::kActionMail);
  args = call(3);
  files = attachments(args);
  ASSERT_EQ(files.size(), 1);
  EXPECT_EQ(QFileInfo(files[0]).fileName(), "Contract.pdf");
  // The bytes must be the same as those stored, without being encoded again.
  EXPECT_EQ(readAll(files[0]), pdf);
  EXPECT_EQ(body(args), "Contract.pdf\r\n");
}

// The list pop-up's mail entry with the multipage view on: a page hit in
// the search results mails the page shown, the document list the whole
// document.
TEST_F(MailDocuments, PopUpMailOfAPageHitMailsThePageShown) {
  const qint32 head = addMultipage(
      "D", {picture(24, 100, 60, 100), picture(24, 120, 60, 100), picture(24, 140, 60, 100)});
  start();
  folders::MainFolders& f = window->Folders();
  viewer::MainViewer& v = window->Viewer();
  // The hit is put into the search list by hand, without running a search. Its key names the
  // document together with page 2.
  shell::DocumentListEntry hit;
  hit.key = folders::PageHitKey(head, 2);
  hit.text = QStringLiteral("D");
  hit.image = 2;
  hit.tag = head;
  shell::AppendEntry(f.lvSearchResults, hit);
  // Right-clicks the document's item in `list` and chooses piMail.
  const auto mailFromPopUp = [&](folders::ListView* view, folders::ListRow* item) {
    ASSERT_NE(item, nullptr);
    bool chosen = false;
    // The press on the right button opens the pop-up and returns only when it has closed. The
    // choice therefore has to come from a timer that is started before it.
    QTimer pick;
    QObject::connect(&pick, &QTimer::timeout, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      QAction* entry = window->Menus().Item(QStringLiteral("piMail"));
      // The timer may fire before the pop-up is open, or while another menu is. It then does
      // nothing and tries again 10 ms later.
      if (!menu || !menu->actions().contains(entry)) return;
      pick.stop();
      // Noted before choosing, so that a pop-up that never came and a disabled entry both fail the
      // check below.
      chosen = entry->isEnabled();
      testsupport::ChooseMenuEntry(menu, entry);
    });
    pick.start(10);
    QTest::mousePress(view->viewport(), Qt::RightButton, {}, view->visualItemRect(item).center());
    testsupport::releaseMouseButtons();  // over the pop-up, gone by now
    EXPECT_TRUE(chosen);
  };
  struct Case {
    const char* name;
    bool search;
    const char* file;
    int pages, width;
  };
  const Case cases[] = {
      {"search result", true, "D - 02.jpg", 1, 120},
      {"document list", false, "D.tif", 3, 100},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The tab bar counts from 0, so the search results are index 1 here. SwitchTab must follow,
    // and the check of lvActiveRef makes sure that the pop-up will work on the list just shown.
    f.tsListView->setCurrentIndex(c.search ? 1 : 0);
    f.SwitchTab();
    folders::ListView* view = c.search ? f.lvSearchResults : list();
    ASSERT_EQ(f.lvActiveRef, view);
    folders::ListRow* item = c.search ? folders::KeysOf(view).find(hit.key) : itemOf(head);
    click(view, item);
    ASSERT_TRUE(v.m_bMultiPageView);
    // Page 2 stays shown when the same document is chosen in the other list.
    ASSERT_EQ(v.CurrentPageIndex, 2);
    // The row is looked up again after the click instead of using the earlier pointer.
    mailFromPopUp(view, c.search ? folders::KeysOf(view).find(hit.key) : itemOf(head));
    const Arguments args = call(n++);
    const QStringList files = attachments(args);
    ASSERT_EQ(files.size(), 1) << args.join(' ').toStdString();
    EXPECT_EQ(QFileInfo(files[0]).fileName(), QString::fromLatin1(c.file));
    EXPECT_EQ(body(args), QString::fromLatin1(c.file) + "\r\n");
    // The page hit gives page 2 alone, 120 wide. From the document list all three pages come in
    // one TIFF, whose first page is 100 wide.
    EXPECT_EQ(infoOf(files[0]).pages, c.pages);
    EXPECT_EQ(infoOf(files[0]).width, c.width);
    EXPECT_FALSE(g_bOccupied);
  }
  EXPECT_EQ(calls(), 2);
}

// Another program (a second connection to the archive) deletes one of the
// selected documents: the mail command says so in the search results'
// words and mails nothing; the entry leaves the list, the other stays
// selected.
TEST_F(MailDocuments, ASelectedDocumentAnotherProgramDeletedMailsNothing) {
  const qint32 a = addPicture("A", picture(24, 120, 80, 100));
  const qint32 b = addPicture("B", picture(24, 70, 50, 100));
  start();
  select({a, b});
  ASSERT_EQ(list()->selectedItems().size(), 2);
  {
    dao::Database other = dao::Database::open(main_, false, false, storetest::version5());
    other.execute(QStringLiteral("DELETE FROM Folders WHERE ID = ?1"), {b});
  }
  // Made before the command, because a message box waits for an answer and would otherwise hold up
  // the test.
  testsupport::MessageBoxAnswerer boxes;
  action(shell::kActionMail);
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_TRUE(boxes.boxes()[0].text.contains("This element no longer exists"));
  // Document A still exists, yet no folder is made and no mail is started: one missing document
  // stops the whole mail.
  EXPECT_TRUE(mailFolders().isEmpty());
  EXPECT_EQ(calls(), 0);
  EXPECT_EQ(itemOf(b), nullptr);
  ASSERT_EQ(list()->selectedItems().size(), 1);
  EXPECT_EQ(list()->selectedItems()[0], itemOf(a));
}

// A slash becomes '#', a line break and the dots at the start become '_', and an empty name
// becomes '_'. So "../../escape" gives "__#..#escape.jpg": dots further in are kept, since they
// are harmless without a slash. "%s" and "-x" pass unchanged.
TEST_F(MailDocuments, HostileNamesStayInsideTheMailsFolder) {
  const char* names[] = {"..", "/", "", ".x", "two\nlines", "%s", "-x", "../../escape"};
  std::vector<qint32> ids;
  for (const char* n : names) ids.push_back(addPicture(QString::fromUtf8(n), picture(8, 40, 30, 100)));
  const qint32 missing = addPicture("Missing", QByteArray());
  const qint32 garbage = addPicture("Garbage", QByteArray("not an image at all"));
  // A stored file whose sub database is gone.
  const qint32 lost = addRow(QStringLiteral("Lost"), folder, false, QStringLiteral("FFSTR_PDF"), 7);
  // The start-up's check reports the missing sub database; the store
  // reports the pictures it cannot load.
  testsupport::MessageBoxAnswerer answerer;
  start();
  list()->selectAll();
  action(shell::kActionMail);
  const Arguments args = call(0);
  const QStringList files = attachments(args);
  QStringList got;
  for (const QString& f : files) got << QFileInfo(f).fileName();
  // Only the set of names matters here, so both lists are sorted before they are compared.
  got.sort();
  QStringList expected = {"__.jpg", "#.jpg", "_.jpg", "_x.jpg", "two_lines.jpg",
                          "%s.jpg", "-x.jpg", "__#..#escape.jpg"};
  expected.sort();
  EXPECT_EQ(got, expected);
  expectInOnePrivateFolder(files);
  // Of the 11 selected documents the three that cannot be loaded are left out of the files and of
  // the body, and the other eight are still mailed.
  EXPECT_EQ(body(args).count("\r\n"), 8);
  // Nothing landed beside the mail folders.
  for (const QString& entry :
       QDir(FileOperations::GetTempDir()).entryList(QDir::Files | QDir::NoDotAndDotDot))
    EXPECT_FALSE(entry.endsWith(".jpg")) << entry.toStdString();
  (void)missing;
  (void)garbage;
  (void)lost;
}

TEST_F(MailDocuments, NothingSelectedOpensAnEmptyMail) {
  addPicture("A", picture(24, 40, 30, 100));
  start();
  list()->clearSelection();
  // The current item is cleared as well, because a list can have a current row without any
  // selection.
  list()->setCurrentItem(nullptr);
  action(shell::kActionMail);
  // The mail is still started, with no body and no attachment.
  EXPECT_EQ(call(0), Arguments({"--utf8"}));
  // The empty folder does not stay.
  EXPECT_TRUE(mailFolders().isEmpty()) << mailFolders().join(',').toStdString();
}

// A link planted in the shared temporary folder under a document's name is
// never followed, and a second mail leaves the first one's files alone.
TEST_F(MailDocuments, PlantedLinksAndASecondMail) {
  // The link carries the name that the document's file would have if it were written straight into
  // the temporary folder. The target must keep its text, and the link must still be a link
  // afterwards.
  const qint32 invoice = addPicture("Invoice", picture(24, 80, 60, 100));
  const QString victim = testsupport::makeScratchDir("victim") + "/precious.txt";
  {
    QFile f(victim);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("precious");
  }
  ASSERT_TRUE(QFile::link(victim, FileOperations::GetTempDir() + "/Invoice.jpg"));
  start();
  select({invoice});
  action(shell::kActionMail);
  const QStringList first = attachments(call(0));
  // The selection has not changed, so the same document is mailed again. Both files are called
  // Invoice.jpg without a number, because each mail has its own folder.
  action(shell::kActionMail);
  const QStringList second = attachments(call(1));
  ASSERT_EQ(first.size(), 1);
  ASSERT_EQ(second.size(), 1);
  EXPECT_NE(QFileInfo(first[0]).path(), QFileInfo(second[0]).path());
  EXPECT_EQ(QFileInfo(first[0]).fileName(), "Invoice.jpg");
  EXPECT_EQ(QFileInfo(second[0]).fileName(), "Invoice.jpg");
  EXPECT_TRUE(hasSignature(first[0], kJpeg));
  EXPECT_TRUE(hasSignature(second[0], kJpeg));
  EXPECT_EQ(readAll(victim), QByteArray("precious"));
  EXPECT_TRUE(QFileInfo(FileOperations::GetTempDir() + "/Invoice.jpg").isSymLink());
}

TEST_F(MailDocuments, WithoutAMailProgramTheUserIsWarnedAndNothingIsSent) {
  const qint32 a = addPicture("A", picture(24, 40, 30, 100));
  start();
  select({a});
  const QByteArray path = qgetenv("PATH");
  struct Case {
    const char* what;
    std::function<void()> arrange;
  };
  // A folder with the query script alone. The script names /bin/sh by its full path and uses only
  // what the shell has built in, so it still runs when PATH holds nothing else.
  const QString onlyMime = testsupport::makeScratchDir("onlymime");
  writeScript(onlyMime + "/xdg-mime", kMime);
  const Case cases[] = {
      {"no mailto handler", [] { qputenv("MAILTO_HANDLER", ""); }},
      {"no xdg-email", [&] { qputenv("PATH", onlyMime.toLocal8Bit()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.arrange();
    testsupport::MessageBoxAnswerer answerer;
    action(shell::kActionMail);
    // Both variables are put back after each case, so that the second case lacks only xdg-email.
    qputenv("PATH", path);
    qputenv("MAILTO_HANDLER", "mailer.desktop");
    ASSERT_EQ(answerer.boxes().size(), 1);
    EXPECT_EQ(answerer.boxes()[0].icon, QMessageBox::Warning);
    EXPECT_TRUE(answerer.boxes()[0].text.startsWith("No mail program can be started"))
        << answerer.boxes()[0].text.toStdString();
  }
  // A mail program would be started in a process of its own, and its record could come late. The
  // short wait gives a wrongly started one time to show up in the count.
  QTest::qWait(200);
  EXPECT_EQ(calls(), 0);
  EXPECT_TRUE(mailFolders().isEmpty());
}

// Error 53 is a library that is not found, 453 one that lacks the entry point MailClearAttach.
// Both have to end in a warning box, with the busy flag cleared and no mail folder left behind.
TEST_F(MailDocuments, LibraryErrorsShowNumberAndDescription) {
  const qint32 a = addPicture("A", picture(24, 40, 30, 100));
  start();
  select({a});
  const struct {
    const char* library;
    const char* text;
  } cases[] = {
      {"nosuchmail.dll", "MAPI Error 53: File not found: nosuchmail.dll"},
      {"trovecfc.dll", "MAPI Error 453: Can't find DLL entry point MailClearAttach in trovecfc.dll"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.library);
    output::MailLibrary library{QString::fromLatin1(c.library)};
    // The hook holds a pointer to a local object, so it is set back to null before the object goes
    // out of scope at the end of each round.
    window->Output().hooks.mailLibrary = &library;
    // Set beforehand, so that the check below shows the command clearing it and not merely leaving
    // it alone.
    g_bOccupied = true;
    testsupport::MessageBoxAnswerer answerer;
    action(shell::kActionMail);
    window->Output().hooks.mailLibrary = nullptr;
    ASSERT_EQ(answerer.boxes().size(), 1);
    EXPECT_EQ(answerer.boxes()[0].text, QString::fromLatin1(c.text));
    EXPECT_EQ(answerer.boxes()[0].title, "Error...");
    EXPECT_EQ(answerer.boxes()[0].icon, QMessageBox::Warning);
    EXPECT_FALSE(g_bOccupied);  // cleared after the box
    EXPECT_TRUE(mailFolders().isEmpty()) << mailFolders().join(',').toStdString();
  }
  EXPECT_EQ(calls(), 0);
}

TEST_F(MailDocuments, StartUpRemovesTheFoldersOfEndedProcesses) {
  // Gives the id of a process that has surely ended. The child leaves with _exit, so it does not
  // run this program's own clean-up, and waiting for it removes its entry from the process table;
  // until then the id would still count as in use.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  const QString temp = FileOperations::GetTempDir();
  const QString dead = temp + QStringLiteral("/sortavo-mail-%1-abcdef").arg(child);
  // The parent process is still running and is not this one, so its folder must be kept. TearDown
  // removes it afterwards.
  const QString alive = temp + QStringLiteral("/sortavo-mail-%1-ghijkl").arg(::getppid());
  ASSERT_TRUE(QDir().mkpath(dead));
  ASSERT_TRUE(QDir().mkpath(alive));
  // A file inside the folder means that removing an empty folder is not enough.
  QFile(dead + "/Invoice.jpg").open(QIODevice::WriteOnly);
  start();
  EXPECT_FALSE(QFileInfo::exists(dead));
  EXPECT_TRUE(QFileInfo::exists(alive));
}

}  // namespace
