// The real program serving a client on a real display, beside the user's
// editor: on a virtual X display managed by openbox, the program imports
// multipage files, recognises a page and scans one while the user types. Started
// hidden, it maps no window at all (its start included); shown, its work
// windows come up but the keyboard focus never leaves the editor, and the
// typed text arrives whole either way. Nor do they take the focus from the
// program's own window while the user types nothing.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <cstdio>
#include <string>

#include "commandserver/ecf_program_harness.h"
#include "platform/imaging/image_codec.h"
#include "platform/imaging/image_holder.h"
#include "platform/ocr/text_pages.h"
#include "testsupport/test_environment.h"
#include "testsupport/virtual_display.h"

namespace {

using ecftest::ask;
using ecftest::number;

const QString kTyped = QStringLiteral("TYPEDBYUSERA1234567890");

// A TIFF of `pages` one-bit pages.
QString multipage(const QString& path, int pages) {
  for (int i = 0; i < pages; ++i) {
    imaging::ImageHolder holder;
    holder.ImgCreate(600 + i * 8, 800, 1);
    EXPECT_EQ(holder.ImgSave(path, imaging::kFormatTiffFile, 1, 0, 1), 0);
  }
  return path;
}

// The child: openbox, the editor with the focus, the program started with
// `switches`, then the client's work while the user types.
void serveBesideAnEditor(const QStringList& switches) {
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "no X display";
  if (QStandardPaths::findExecutable(QStringLiteral("xev")).isEmpty()) GTEST_SKIP() << "no xev";
  const bool hidden = switches.contains(QStringLiteral("-hidden"));
  QProcess wm;
  ASSERT_TRUE(testsupport::startOpenbox(wm)) << "openbox did not start";

  QLineEdit editor;
  editor.setWindowTitle(QStringLiteral("Editor"));
  editor.resize(500, 60);
  ASSERT_TRUE(testsupport::showManaged(editor)) << "openbox did not take the editor over";
  const QString editorId = testsupport::xWindowId(editor);
  const auto focusToEditor = [&] { return testsupport::giveFocus(editorId); };
  ASSERT_TRUE(focusToEditor()) << "the editor did not get the focus";

  // A hidden program is watched from before its start.
  std::unique_ptr<testsupport::MapWatch> maps;
  if (hidden) {
    maps = std::make_unique<testsupport::MapWatch>();
    ASSERT_TRUE(maps->ready());
  }
  ecftest::Program program(ecftest::ProgramOptions{
      .switches = switches, .environment = {{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb")}}});
  auto client = ecftest::connected();
  // A shown program starts as a program is started: in front, with the
  // focus. The user then goes back to the editor.
  if (!hidden) {
    ASSERT_TRUE(focusToEditor()) << "the editor did not get the focus back";
    maps = std::make_unique<testsupport::MapWatch>();
    ASSERT_TRUE(maps->ready());
  }
  testsupport::FocusLossWatch losses(editor);
  ASSERT_TRUE(losses.ready());

  const QString dir = testsupport::makeScratchDir("beside");
  ASSERT_EQ(ask(*client, "[8](" + (dir + "/archive.dat").toStdString() + ")"), "<BOOL>1");
  const QString text = dir + QStringLiteral("/text.png");
  ASSERT_TRUE(textpages::render(textpages::englishSample(), 300, 210, 80).save(text));

  // The user types while the program works.
  QProcess typing;
  typing.start(QStringLiteral("xdotool"),
               {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), kTyped});
  ASSERT_TRUE(typing.waitForStarted(10000));
  for (int i = 1; i <= 4; ++i) {
    const QString file = multipage(dir + QStringLiteral("/doc%1.tif").arg(i), 5);
    EXPECT_TRUE(number(ask(*client, "[43](\\Inbox\\)(" + file.toStdString() + ")", 120000)).has_value());
  }
  const auto page = number(ask(*client, "[43](\\Inbox\\)(" + text.toStdString() + ")", 120000));
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(ask(*client, "[62](1)(" + std::to_string(*page) + ")", 120000), "<BOOL>1");
  EXPECT_EQ(ask(*client, "[62](16)(" + std::to_string(*page) + ")"), "<BOOL>1");  // recognised
  // A scan from SANE's test backend: the scanner's window.
  for (const char* setting : {"[39](150)", "[38](8)", "[36](0)", "[67](0)"})
    EXPECT_EQ(ask(*client, setting), "<BOOL>1") << setting;
  EXPECT_EQ(ask(*client, "[41](\\Scans\\)(Scan)", 120000), "<NUM>1");
  ASSERT_TRUE(QTest::qWaitFor([&] { return typing.state() == QProcess::NotRunning; }, 60000));

  EXPECT_TRUE(QTest::qWaitFor([&] { return editor.text() == kTyped; }, 30000))
      << "typed: " << editor.text().toStdString();
  const QStringList lost = losses.lossesUpToNow();
  EXPECT_TRUE(lost.isEmpty()) << lost.join('\n').toStdString();
  EXPECT_EQ(testsupport::focusedXWindow(), editorId);
  const QStringList mapped = maps->mappedUpToNow();
  if (hidden) {
    EXPECT_TRUE(mapped.isEmpty()) << "mapped: " << mapped.join(", ").toStdString();
  } else {
    EXPECT_FALSE(mapped.isEmpty()) << "the work windows did not come up";
  }
  EXPECT_EQ(program.process().state(), QProcess::Running) << program.log().right(3000).toStdString();

  testsupport::endUnderOpenbox(wm, "display check done");
}

TEST(EcfBesideAnEditor, DISABLED_Hidden) { serveBesideAnEditor({"-ecf", "-hidden"}); }
TEST(EcfBesideAnEditor, DISABLED_Shown) { serveBesideAnEditor({"-ecf"}); }

// The program's shown main window, by its X id; empty when none came up.
QString programWindow(qint64 pid) {
  QString id;
  const bool found = QTest::qWaitFor(
      [&] {
        QProcess search;
        search.start(QStringLiteral("xdotool"),
                     {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                      QStringLiteral("--pid"), QString::number(pid), QStringLiteral("--name"),
                      QStringLiteral("\\[ECF\\]")});
        if (!search.waitForFinished(20000)) return false;
        id = QString::fromLocal8Bit(search.readAllStandardOutput()).trimmed();
        return !id.isEmpty() && !id.contains('\n');
      },
      60000);
  return found ? id : QString();
}

// The child: openbox and the program shown, the user in the program's
// window, typing nothing. A client imports a multipage file (the progress
// window, the main window's own), recognises a page (the recognition
// window) and scans one (the scanner's window): each comes up, and the
// keyboard focus stays in the main window.
void workWhileTheUserStays() {
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "no X display";
  if (QStandardPaths::findExecutable(QStringLiteral("xev")).isEmpty()) GTEST_SKIP() << "no xev";
  QProcess wm;
  ASSERT_TRUE(testsupport::startOpenbox(wm)) << "openbox did not start";
  ecftest::Program program(ecftest::ProgramOptions{
      .switches = {"-ecf"}, .environment = {{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb")}}});
  auto client = ecftest::connected();
  const QString dir = testsupport::makeScratchDir("stays");
  ASSERT_EQ(ask(*client, "[8](" + (dir + "/archive.dat").toStdString() + ")"), "<BOOL>1");
  const QString main = programWindow(program.process().processId());
  ASSERT_FALSE(main.isEmpty()) << "the program's window was not found";

  ASSERT_TRUE(testsupport::giveFocus(main)) << "the program's window did not get the focus";
  testsupport::FocusLossWatch losses(main);
  ASSERT_TRUE(losses.ready());
  testsupport::MapWatch maps;
  ASSERT_TRUE(maps.ready());
  const QString file = multipage(dir + QStringLiteral("/doc.tif"), 5);
  EXPECT_TRUE(number(ask(*client, "[43](\\Inbox\\)(" + file.toStdString() + ")", 120000)).has_value());
  EXPECT_FALSE(maps.mappedUpToNow().isEmpty()) << "the progress window did not come up";
  QStringList lost = losses.lossesUpToNow();
  EXPECT_TRUE(lost.isEmpty()) << lost.join('\n').toStdString();
  EXPECT_EQ(testsupport::focusedXWindow(), main);

  const QString text = dir + QStringLiteral("/text.png");
  ASSERT_TRUE(textpages::render(textpages::englishSample(), 300, 210, 80).save(text));
  const auto page = number(ask(*client, "[43](\\Inbox\\)(" + text.toStdString() + ")", 120000));
  ASSERT_TRUE(page.has_value());
  const qsizetype mappedBefore = maps.mappedUpToNow().size();
  EXPECT_EQ(ask(*client, "[62](1)(" + std::to_string(*page) + ")", 120000), "<BOOL>1");
  EXPECT_GT(maps.mappedUpToNow().size(), mappedBefore) << "the recognition window did not come up";
  for (const char* setting : {"[39](150)", "[38](8)", "[36](0)", "[67](0)"})
    EXPECT_EQ(ask(*client, setting), "<BOOL>1") << setting;
  const qsizetype mappedBeforeScan = maps.mappedUpToNow().size();
  EXPECT_EQ(ask(*client, "[41](\\Scans\\)(Scan)", 120000), "<NUM>1");
  EXPECT_GT(maps.mappedUpToNow().size(), mappedBeforeScan) << "the scanner's window did not come up";
  lost = losses.lossesUpToNow();
  EXPECT_TRUE(lost.isEmpty()) << lost.join('\n').toStdString();
  EXPECT_EQ(testsupport::focusedXWindow(), main);
  EXPECT_EQ(program.process().state(), QProcess::Running) << program.log().right(3000).toStdString();
  testsupport::endUnderOpenbox(wm, "display check done");
}

TEST(EcfShownProgram, DISABLED_WorkWhileTheUserStays) { workWhileTheUserStays(); }

void expectDisplayChildPassed(const char* test) {
  testsupport::expectChildOnVirtualDisplayPassed(QString::fromLatin1(test), 280000,
                                                 "display check done");
}

TEST(EcfBesideAnEditor, AHiddenProgramMapsNoWindowAndTheTypingReachesTheEditor) {
  expectDisplayChildPassed("EcfBesideAnEditor.DISABLED_Hidden");
}

TEST(EcfBesideAnEditor, AShownProgramsWorkWindowsLeaveTheFocusInTheEditor) {
  expectDisplayChildPassed("EcfBesideAnEditor.DISABLED_Shown");
}

TEST(EcfShownProgram, AClientsWorkWindowsLeaveTheFocusInTheProgramsWindow) {
  expectDisplayChildPassed("EcfShownProgram.DISABLED_WorkWhileTheUserStays");
}

}  // namespace
