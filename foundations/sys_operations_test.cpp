// System operations on real files, real child processes and real dialogs.

#include "foundations/sys_operations.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include "foundations/file_operations.h"
#include "foundations/test_desktop.h"
#include "foundations/test_log.h"
#include "foundations/test_viewer.h"
#include "foundations/program_state/program_globals.h"
#include "testsupport/message_box_answerer.h"
#include "testsupport/test_environment.h"

namespace {

using testsupport::MessageBoxAnswerer;

// The file is closed when f goes out of scope on return, so callers find the bytes on disk. An
// existing file at the path is truncated. The open is checked with EXPECT because ASSERT cannot be
// used in a function that returns a value.
QString makeFile(const QString& path, const QByteArray& bytes = "data") {
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  f.write(bytes);
  return path;
}

// The change time moves on any chmod, even one that sets the same mode, so an unchanged value
// shows that no mode was written.
struct timespec changeTime(const QString& path) {
  struct stat st {};
  ::stat(QFile::encodeName(path).constData(), &st);
  return st.st_ctim;
}


TEST(SetReadOnly, WriteBitsAsIsReadOnlyReadsThem) {
  const QString file = makeFile(testsupport::makeScratchDir("ro") + "/f.tmp");
  SysOperations::SetReadOnly(file, true);
  EXPECT_TRUE(FileOperations::IsReadOnly(file));
  // Setting read-only clears the write bits of owner, group and others. Clearing it gives back the
  // owner's bit alone.
  EXPECT_EQ(QFileInfo(file).permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther),
            QFile::Permissions());
  // Already so: nothing is written (the change time stays).
  const auto before = changeTime(file);
  SysOperations::SetReadOnly(file, true);
  const auto after = changeTime(file);
  EXPECT_TRUE(before.tv_sec == after.tv_sec && before.tv_nsec == after.tv_nsec);
  SysOperations::SetReadOnly(file, false);
  EXPECT_FALSE(FileOperations::IsReadOnly(file));
  EXPECT_TRUE(QFileInfo(file).permissions() & QFile::ReadOwner);
  SysOperations::SetReadOnly(file + ".missing", true);  // left alone
  EXPECT_FALSE(QFile::exists(file + ".missing"));
}

TEST(SetReadOnly, NeverThroughALink) {
  const QString dir = testsupport::makeScratchDir("ro-link");
  const QString target = makeFile(dir + "/elsewhere.dat");
  const QString link = dir + "/Archive.dat";
  ASSERT_TRUE(QFile::link(target, link));
  // Each start mode has one direction that would alter the target if the link were followed: false
  // would turn 0444 into 0644, and true would turn 0644 into 0444.
  for (const mode_t start : {mode_t(0444), mode_t(0644)}) {
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), start), 0);
    for (const bool readOnly : {false, true}) {
      SysOperations::SetReadOnly(link, readOnly);
      struct stat st {};
      // stat follows the link, so this reads the target's mode, not the link's own.
      ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, start) << readOnly;
      EXPECT_TRUE(QFileInfo(link).isSymLink());
    }
  }
  // The target itself is still changed when named directly.
  SysOperations::SetReadOnly(target, false);
  EXPECT_FALSE(FileOperations::IsReadOnly(target));
}

TEST(DeleteAfterViewing, OnlyAfterMoreThanFourTenths) {
  const QString dir = testsupport::makeScratchDir("view");
  // The limit is exclusive: 400 ms keeps the file and 401 deletes it. The last row is read-only,
  // which takes the path where the attribute is cleared before the removal.
  const struct {
    qint64 elapsedMs;
    bool readOnly;
    bool deleted;
  } cases[] = {{0, false, false}, {400, false, false}, {401, false, true}, {5000, true, true}};
  int n = 0;
  for (const auto& c : cases) {
    const QString file = makeFile(dir + QStringLiteral("/doc%1.pdf").arg(++n));
    if (c.readOnly) SysOperations::SetReadOnly(file, true);
    SysOperations::DeleteAfterViewing(file, c.elapsedMs);
    EXPECT_EQ(!QFile::exists(file), c.deleted) << c.elapsedMs;
  }
  SysOperations::DeleteAfterViewing(dir + "/none.pdf", 1000);  // no file: nothing happens
}

// Finds the folder picker while it is up and closes it, choosing `folder`
// (or cancelling when empty).
void answerPicker(const QString& folder, QString* seenStart) {
  // The picker blocks its caller in an event loop of its own, so the answer has to be queued
  // before BrowseForFolder is called and then runs inside that loop. Captures are by value because
  // this function has returned by then; seenStart must point to something that outlives the
  // dialog.
  QTimer::singleShot(0, [=] {
    auto* picker = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (picker == nullptr) {
      // The dialog may not be up on the first tick, so the answer queues itself again every 10 ms
      // until it is.
      QTimer::singleShot(10, [=] { answerPicker(folder, seenStart); });
      return;
    }
    *seenStart = QDir(picker->directory()).absolutePath();
    if (folder.isEmpty()) {
      picker->reject();
    } else {
      picker->setDirectory(folder);
      picker->selectFile(folder);
      // QFileDialog declares accept as protected, so it is called by name through the meta-object
      // system.
      QMetaObject::invokeMethod(picker, "accept");
    }
  });
}

TEST(BrowseForFolder, StartsAtTheRememberedFolderWhichAChoiceReplaces) {
  const QString start = testsupport::makeScratchDir("start");
  const QString other = testsupport::makeScratchDir("other");
  // The remembered folder is a program-wide variable, so the test sets it rather than rely on what
  // an earlier test left there.
  g_sLastExportLocation = start;
  QString seen;
  answerPicker(QString(), &seen);
  // A cancel returns an empty text and leaves the remembered folder as it was, which is why the
  // next call opens at the same place.
  EXPECT_EQ(SysOperations::BrowseForFolder(nullptr, "Pick"), "");
  EXPECT_EQ(seen, start);
  EXPECT_EQ(g_sLastExportLocation, start);
  answerPicker(other, &seen);
  EXPECT_EQ(SysOperations::BrowseForFolder(nullptr, "Pick"), other);
  EXPECT_EQ(seen, start);
  EXPECT_EQ(g_sLastExportLocation, other);
  // A start folder given replaces the remembered one first.
  answerPicker(QString(), &seen);
  EXPECT_EQ(SysOperations::BrowseForFolder(nullptr, "Pick", start), "");
  EXPECT_EQ(seen, start);
  // The given folder was stored before the picker opened, so it stays remembered even though this
  // call was cancelled.
  EXPECT_EQ(g_sLastExportLocation, start);
}

// A remembered folder removed since: the picker opens its parent with
// nothing chosen, and a folder picked there is taken without a complaint.
TEST(BrowseForFolder, AVanishedRememberedFolderStartsAtItsParent) {
  const QString parent = testsupport::makeScratchDir("parent");
  const QString other = testsupport::makeScratchDir("other");
  // Two levels are missing: the search goes from "deeper" to "gone" and then to parent, the first
  // folder that exists.
  g_sLastExportLocation = parent + "/gone/deeper";
  QString seen;
  QStringList offered;
  QTimer::singleShot(0, [&] {
    auto* picker = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(picker, nullptr);
    // With nothing selected, a picker in folder mode reports the folder it is showing. Getting
    // parent alone therefore shows that the vanished name was not offered as the choice.
    offered = picker->selectedFiles();
    picker->reject();
  });
  EXPECT_EQ(SysOperations::BrowseForFolder(nullptr, "Pick"), "");
  EXPECT_EQ(offered, QStringList{parent});
  // The cancel above did not store the parent, so the remembered path is still the vanished one
  // and the second call has to climb again.
  answerPicker(other, &seen);
  EXPECT_EQ(SysOperations::BrowseForFolder(nullptr, "Pick"), other);
  EXPECT_EQ(seen, parent);
}

TEST(SetTopMost, OnAndOff) {
  QWidget window;
  // The window must be on show first: changing its flags hides it, and the visibility checks below
  // prove that SetTopMost shows it again.
  window.show();
  EXPECT_EQ(SysOperations::SetTopMost(&window, true), 1);
  EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(window.isVisible());
  // Here 0 is the normal answer for taking a window off the top, not a sign of failure.
  EXPECT_EQ(SysOperations::SetTopMost(&window, false), 0);
  EXPECT_FALSE(window.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(window.isVisible());
}

TEST(OpenWithAssociatedProgram, WaitsForTheViewerWithTheFileAsOneArgument) {
  TestViewer viewer;
  TestLog log;
  const QString dir = testsupport::makeScratchDir("open");
  const QString previous = QDir::currentPath();
  // The names are passed relative to this folder, yet the viewer must receive absolute paths. That
  // is what keeps "-rf.pdf" from being read as an option.
  QDir::setCurrent(dir);
  const struct {
    const char* name;
    bool commandMode;
  } cases[] = {
      {"it's \"quoted\" $(touch pwned); rm -rf x.pdf", false},
      {"line\nbreak & `id`.pdf", true},
      {"-rf.pdf", false},  // relative, starting with "-"
  };
  for (const auto& c : cases) {
    const QString name = QString::fromUtf8(c.name);
    makeFile(dir + '/' + name);
    // The flag selects how openAndWait waits: when set, it only keeps handling events; otherwise
    // it also waits on the process for up to 100 ms per round. The second row covers the first
    // way.
    g_bEcfMode = c.commandMode;
    MessageBoxAnswerer answerer;
    SysOperations::OpenWithAssociatedProgram(name, true);
    g_bEcfMode = false;
    EXPECT_TRUE(answerer.boxes().isEmpty()) << c.name;
    EXPECT_EQ(viewer.recordedArguments(), (QStringList{"--view", dir + '/' + name})) << c.name;
    // The record is removed so that the next round cannot pass on the arguments of this one.
    QFile::remove(viewer.recordFile());
  }
  QDir::setCurrent(previous);
  // Had a shell read the first name, its $(touch pwned) part would have created this file in the
  // current folder.
  EXPECT_FALSE(QFile::exists(dir + "/pwned"));
  // One line per viewer run, each with exit code 7. A non-zero code is only logged; it is not
  // treated as a failure to open, so no warning box appeared above.
  EXPECT_EQ(log.text().count("Terminated [7]: focus\r\n"), 3);
}

TEST(OpenWithAssociatedProgram, NoProgramWarns972) {
  TestDesktop desktop;  // none of the machine's programs
  TestViewer viewer;
  const QString dir = testsupport::makeScratchDir("open");
  for (const QString& file : {dir + "/data.sortavo-unknown", dir + "/letter.rtf"}) {
    makeFile(file);
    // The answerer lives for one round, so the count below covers the box of this file alone.
    MessageBoxAnswerer answerer;
    SysOperations::OpenWithAssociatedProgram(file, true);
    // ASSERT stops the test here when no box came up, since the lines below read the first
    // element.
    ASSERT_EQ(answerer.boxes().size(), 1);
    EXPECT_EQ(answerer.boxes()[0].text, "The file '" + file +
                                            "' could not be opened. Please check if there are any "
                                            "programs associated with this file.");
    EXPECT_EQ(answerer.boxes()[0].title, "Error opening file...");
    EXPECT_EQ(answerer.boxes()[0].icon, QMessageBox::Warning);
  }
  EXPECT_FALSE(viewer.started());
}

TEST(OpenTempFileAndDelete, DeletedWhenTheViewerRanLong) {
  TestViewer viewer;
  // The viewer is held open so that the time spent in OpenTempFileAndDelete surely passes the 400
  // ms limit.
  viewer.holdUntilReleased();
  const QString file = makeFile(testsupport::makeScratchDir("temp") + "/copy.pdf");
  SysOperations::SetReadOnly(file, true);  // as the writer of the copy leaves it
  QElapsedTimer since;
  QTimer release;
  // The timer fires while the call below is waiting, because that wait keeps handling events. The
  // first tick that sees the viewer running starts the clock, and a later one, after more than 500
  // ms, lets the viewer end. Everything captured by reference outlives the blocking call.
  QObject::connect(&release, &QTimer::timeout, [&] {
    // Released once the viewer runs and half a second has passed.
    if (viewer.started() && since.isValid() && since.elapsed() > 500) viewer.release();
    if (viewer.started() && !since.isValid()) since.start();
  });
  release.start(10);
  SysOperations::OpenTempFileAndDelete(file);
  EXPECT_EQ(viewer.recordedArguments(), (QStringList{"--view", file}));
  EXPECT_FALSE(QFile::exists(file));
}

// Without waiting, a file goes to its own program, started here, so that a
// file no program takes is reported instead of vanishing in the desktop's
// opener; a web address still goes to that opener.
TEST(OpenWithAssociatedProgram, WithoutWaitingAFileReachesItsProgramOrTheUserIsTold) {
  TestDesktop desktop;
  const QString viewer = desktop.recorder("viewer");
  const QString opener = desktop.recorder("xdg-open");
  const QByteArray oldPath = qgetenv("PATH");
  // The recorder's folder comes first, so its xdg-open is found ahead of one installed on the
  // machine.
  qputenv("PATH", QFile::encodeName(QFileInfo(opener).path()) + ":/usr/bin:/bin");
  // The %f in the entry stands for the file, so the recorder should receive the path as its only
  // argument.
  desktop.write(TestDesktop::UserApplications, "test-viewer.desktop",
                TestDesktop::entry("Viewer", viewer.toUtf8() + " %f"));
  desktop.write(TestDesktop::UserConfig, "mimeapps.list",
                TestDesktop::defaults("application/pdf", "test-viewer.desktop"));
  const QString dir = testsupport::makeScratchDir("open");
  const QString previous = QDir::currentPath();
  QDir::setCurrent(dir);
  makeFile(dir + "/-x y.pdf");
  makeFile(dir + "/data.sortavo-unknown");
  {
    MessageBoxAnswerer answerer;
    SysOperations::OpenWithAssociatedProgram("-x y.pdf", false);
    EXPECT_TRUE(answerer.boxes().isEmpty());
    // As an absolute path, so a name that begins with "-" is no option.
    EXPECT_EQ(desktop.recorded("viewer"), (QStringList{dir + "/-x y.pdf"}));
  }
  // No program for the type, or no such file: warning 972, the opener untouched.
  for (const QString& file : {dir + "/data.sortavo-unknown", dir + "/missing.pdf"}) {
    SCOPED_TRACE(file.toStdString());
    MessageBoxAnswerer answerer;
    SysOperations::OpenWithAssociatedProgram(file, false);
    ASSERT_EQ(answerer.boxes().size(), 1);
    EXPECT_EQ(answerer.boxes()[0].text, "The file '" + file +
                                            "' could not be opened. Please check if there are any "
                                            "programs associated with this file.");
    EXPECT_EQ(answerer.boxes()[0].title, "Error opening file...");
  }
  // This has to come before the web address is opened, since that step does start the opener and
  // leaves a record.
  EXPECT_FALSE(desktop.recorded("xdg-open", 0).has_value());
  // A web address goes to the desktop's opener as it stands.
  SysOperations::OpenWithAssociatedProgram("https://example.org/a?b=c", false);
  EXPECT_EQ(desktop.recorded("xdg-open"), (QStringList{"https://example.org/a?b=c"}));
  // No opener at all: the warning.
  qputenv("PATH", QFile::encodeName(dir));
  {
    // PATH now holds only the scratch folder, which has no xdg-open, so the detached start fails
    // and the warning is the only result.
    MessageBoxAnswerer answerer;
    SysOperations::OpenWithAssociatedProgram("https://example.org/", false);
    EXPECT_EQ(answerer.boxes().size(), 1);
  }
  // PATH and the current folder belong to the whole process; later tests would otherwise look for
  // programs and relative names in this scratch folder.
  qputenv("PATH", oldPath);
  QDir::setCurrent(previous);
}

}  // namespace

namespace {

TEST(ShellOpenFile, WaitsForTheProgramOrWarnsWithNumberAndDescription) {
  TestViewer viewer;
  const QString dir = testsupport::makeScratchDir("shell-open");
  const QString pdf = makeFile(dir + "/it's a \"letter\".pdf");
  {
    MessageBoxAnswerer answerer;
    // Waiting bypasses the desktop's opener: the associated program is started as a child and gets
    // the path, quotes and blanks included, as one argument.
    EXPECT_TRUE(SysOperations::ShellOpenFile(pdf, true));
    EXPECT_TRUE(answerer.boxes().isEmpty());
    EXPECT_EQ(viewer.recordedArguments(), (QStringList{"--view", pdf}));
  }
  const QByteArray oldPath = qgetenv("PATH");
  qputenv("PATH", QFile::encodeName(dir));  // no desktop opener either
  // The two rows fail at different steps. The first finds no associated command and gives 31. The
  // second does not wait, so it needs xdg-open, which the reduced PATH lacks, and gives 2 although
  // the document itself exists.
  const struct {
    QString file;
    bool wait;
    QString text;
  } failures[] = {
      {makeFile(dir + "/data.sortavo-unknown"), true,
       "31 (There is no application associated with the given file name extension.)"},
      {pdf, false, "2 (The system cannot find the file specified.)"},
  };
  for (const auto& f : failures) {
    MessageBoxAnswerer answerer;
    EXPECT_FALSE(SysOperations::ShellOpenFile(f.file, f.wait));
    ASSERT_EQ(answerer.boxes().size(), 1);
    EXPECT_EQ(answerer.boxes()[0].text, f.text);
    EXPECT_EQ(answerer.boxes()[0].title, "Error...");
    EXPECT_EQ(answerer.boxes()[0].icon, QMessageBox::Warning);
  }
  // The old PATH is put back for the tests that run after this one.
  qputenv("PATH", oldPath);
}

}  // namespace
