/*
 * Starts a private Xvfb server, runs one test of this program in a child process on it, and gives
 * that child the means to drive openbox and to ask the server what happened. The parent collects
 * the child's output and exit code, and ends the server only after the child. Questions to the
 * display go through short-lived X tools whose text output is searched; since a failed tool yields
 * empty text, polling simply goes on until its time is up. The watches read a running xev instead,
 * and mark "now" by setting a uniquely named property and waiting for its report.
 */
#include "testsupport/virtual_display.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QWidget>
#include <cstdio>

#include "testsupport/test_environment.h"

namespace testsupport {
namespace {

// The tool's standard output, or nothing when it failed.
QString tool(const QString& program, const QStringList& arguments) {
  QProcess p;
  p.start(program, arguments);
  // A tool that could not be started comes here as well as one that hangs. The second wait reaps
  // the killed process before `p` is destroyed.
  if (!p.waitForFinished(20000)) {
    p.kill();
    p.waitForFinished();
    return {};
  }
  if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return {};
  return QString::fromLocal8Bit(p.readAllStandardOutput());
}

QString property(const QString& id, const char* name) {
  return tool(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QString::fromLatin1(name)});
}

}  // namespace

DisplayChildResult runChildTestOnVirtualDisplay(const QString& testName, int timeoutMs,
                                                const QStringList& extraEnvironment) {
  DisplayChildResult result;
  // Looked up before anything is started, including the tools only the child uses, so that a
  // missing one gives a skip here rather than a failure in the child.
  for (const char* needed : {"Xvfb", "openbox", "xprop", "xdotool", "xwininfo"}) {
    if (QStandardPaths::findExecutable(QString::fromLatin1(needed)).isEmpty()) {
      result.skipped = QString::fromLatin1(needed) + QStringLiteral(" is not installed");
      return result;
    }
  }
  // The server picks a free display itself and says which: two tests
  // starting at once never share one (xvfb-run -a can give both the same).
  QProcess xvfb;
  // Standard output carries the display number and nothing else; messages from standard error
  // mixed into it would make toInt() fail below.
  xvfb.setProcessChannelMode(QProcess::SeparateChannels);
  xvfb.start(QStandardPaths::findExecutable(QStringLiteral("Xvfb")),
             {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
              QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
              QStringLiteral("tcp")});
  QByteArray display;
  if (xvfb.waitForStarted(30000)) {
    QDeadlineTimer deadline(60000);
    // The newline tells that the number is complete: of "12\n" a first read may bring only "1".
    // Waiting in slices of 100 ms notices early when the server has ended.
    while (!display.contains('\n') && !deadline.hasExpired() &&
           xvfb.state() == QProcess::Running) {
      xvfb.waitForReadyRead(100);
      display += xvfb.readAllStandardOutput();
    }
  }
  bool numbered = false;
  const int number = display.trimmed().toInt(&numbered);
  // A server that never started or ended early leaves `display` empty, which does not parse, so
  // each of these failures ends here as a skip with the server's own message.
  if (!numbered) {
    result.skipped = QStringLiteral("no virtual X server: ") +
                     QString::fromLocal8Bit(xvfb.readAllStandardError()).left(400);
    xvfb.kill();
    xvfb.waitForFinished(10000);
    return result;
  }
  QProcess child;
  child.setProcessChannelMode(QProcess::MergedChannels);
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":%1").arg(number));
  environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
  environment.insert(QStringLiteral("XDG_CACHE_HOME"), makeScratchDir("display-cache"));
  // Inserted last, so the caller's values win over those above. The split is at the first '=':
  // "A=b=c" sets A to "b=c".
  for (const QString& assignment : extraEnvironment) {
    const qsizetype eq = assignment.indexOf('=');
    environment.insert(assignment.left(eq), assignment.mid(eq + 1));
  }
  child.setProcessEnvironment(environment);
  // The platform is given as an argument because that takes precedence over QT_QPA_PLATFORM, which
  // the test environment sets to "offscreen". GoogleTest takes its own flags out first and leaves
  // this one to QApplication.
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=") + testName,
               QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("-platform"),
               QStringLiteral("xcb")});
  if (child.waitForStarted(30000) && !child.waitForFinished(timeoutMs)) {
    child.kill();
    child.waitForFinished();
  }
  result.child.output = QString::fromLocal8Bit(child.readAll());
  // A child killed at the timeout counts as CrashExit, so `exitCode` then keeps the value
  // ChildResult starts with.
  if (child.exitStatus() == QProcess::NormalExit) result.child.exitCode = child.exitCode();
  if (result.child.output.contains(QStringLiteral("[  SKIPPED ]")))
    result.skipped = QStringLiteral("the child skipped: ") + result.child.output.right(400);
  // Asked to end first: on SIGTERM the X server removes its socket and lock file, which a kill
  // would leave behind.
  xvfb.terminate();
  if (!xvfb.waitForFinished(10000)) {
    xvfb.kill();
    xvfb.waitForFinished(10000);
  }
  return result;
}

// A passing exit code alone proves little, since GoogleTest also returns 0 when the filter matches
// no test; `done` in the output shows that the child came to its end.
void expectChildOnVirtualDisplayPassed(const QString& testName, int timeoutMs, const char* done) {
  const DisplayChildResult run = runChildTestOnVirtualDisplay(testName, timeoutMs);
  if (!run.skipped.isEmpty()) GTEST_SKIP() << run.skipped.toStdString();
  EXPECT_TRUE(run.child.passed()) << run.child.output.toStdString();
  EXPECT_TRUE(run.child.output.contains(QString::fromLatin1(done)))
      << run.child.output.toStdString();
}

void endUnderOpenbox(QProcess& wm, const char* done) {
  wm.terminate();
  if (!wm.waitForFinished(10000)) wm.kill();
  std::printf("%s\n", done);
  // The parent reads through a pipe, where stdout is buffered in full, so the line is pushed out
  // at once.
  std::fflush(stdout);
}

// Ready means two things: the root window names a supporting manager, and this process still runs.
// The property alone could be another manager's. The manager's messages are forwarded into the
// child's own output, where the parent captures them.
bool startOpenbox(QProcess& wm) {
  wm.setProcessChannelMode(QProcess::ForwardedChannels);
  wm.start(QStringLiteral("openbox"), {});
  if (!wm.waitForStarted(10000)) return false;
  // Another manager already there would make this one end.
  return QTest::qWaitFor(
             [] {
               return tool(QStringLiteral("xprop"),
                           {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                   .contains(QStringLiteral("window id #"));
             },
             30000) &&
         wm.state() == QProcess::Running;
}

QString xWindowId(const QWidget& w) { return QString::number(w.winId()); }

// With -f xdotool names the very window that has the focus; without it, it climbs to a parent that
// has a WM_CLASS. Trimmed, the text compares directly with xWindowId().
QString focusedXWindow() {
  return tool(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus"), QStringLiteral("-f")})
      .trimmed();
}

// The tool's exit code is not looked at, as the focus read back decides. `id` has to be decimal,
// since a hex id would never equal what focusedXWindow() returns.
bool giveFocus(const QString& id) {
  QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), id});
  return QTest::qWaitFor([&] { return focusedXWindow() == id; }, 30000);
}

bool xWindowViewable(const QString& id) {
  return tool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id})
      .contains(QStringLiteral("Map State: IsViewable"));
}

bool managed(const QString& id) {
  return property(id, "_NET_WM_ALLOWED_ACTIONS").contains(QStringLiteral("_NET_WM_ACTION_CLOSE"));
}

// Each hide and show makes a new map request, which a manager that has come up meanwhile can
// catch. Twelve attempts of 5 seconds give it about a minute, and the id is read anew at each
// poll.
bool showManaged(QWidget& w) {
  for (int attempt = 0; attempt < 12; ++attempt) {
    w.hide();
    w.show();
    if (QTest::qWaitFor([&] { return managed(xWindowId(w)); }, 5000)) return true;
  }
  return false;
}

bool waitForWindowManager(QWidget& w) {
  static int round = 0;
  const char* const kBase = "sortavoTitleBeforeSync";
  // The first title is kept on the widget so that the numbers do not pile up: "Files" becomes
  // "Files 1", then "Files 2", not "Files 1 2".
  if (!w.property(kBase).isValid()) w.setProperty(kBase, w.windowTitle());
  const QString title =
      w.property(kBase).toString() + QStringLiteral(" ") + QString::number(++round);
  w.setWindowTitle(title);
  // Read from the property the manager writes, not the one Qt sets. The quotes on both sides keep
  // "Files 1" from matching "Files 12".
  return QTest::qWaitFor(
      [&] { return property(xWindowId(w), "_NET_WM_VISIBLE_NAME").contains('"' + title + '"'); },
      30000);
}

XEventWatch::XEventWatch(const QStringList& arguments) {
  xev_.setProcessChannelMode(QProcess::SeparateChannels);
  xev_.start(QStringLiteral("xev"), arguments);
  xev_.waitForStarted(10000);
}

XEventWatch::~XEventWatch() {
  xev_.kill();
  xev_.waitForFinished(5000);
}

// Splits everything read since the start again, so each call returns the whole history and a
// caller must not add up results. Joining a block into one line lets a search span xev's line
// breaks; text without the event mark, such as xev's opening lines, is dropped.
QStringList XEventWatch::events() {
  output_ += QString::fromLocal8Bit(xev_.readAllStandardOutput());
  // xev writes an event as a block of lines, a blank line between blocks;
  // the last block may still be coming.
  QStringList out;
  const QStringList blocks = output_.split(QStringLiteral("\n\n"), Qt::SkipEmptyParts);
  for (const QString& block : blocks) {
    const QString event = block.simplified();
    if (event.contains(QStringLiteral(" event, serial "))) out << event;
  }
  return out;
}

// An event reported before the call satisfies it at once, so waiting for something new needs a
// text that has not occurred yet.
bool XEventWatch::waitFor(const QString& text, int timeoutMs) {
  return QTest::qWaitFor(
      [&] {
        xev_.waitForReadyRead(10);
        for (const QString& event : events())
          if (event.contains(text)) return true;
        return false;
      },
      timeoutMs);
}

namespace {

// Sets a property of a fresh name on the window (`id` as xprop takes it)
// until `watch` reports it: every event the server made for the window
// before it has been reported then. Set again until reported: xev may not
// watch yet when it first is.
bool syncThroughProperty(XEventWatch& watch, const QStringList& window) {
  // Shared by all watches of the process, so a name is not used twice and an old report cannot
  // pass for a new one.
  static int round = 0;
  for (int attempt = 0; attempt < 30; ++attempt) {
    const QString name = QStringLiteral("SORTAVO_TEST_SYNC_%1").arg(++round);
    QProcess set;
    // xprop does not know the type of an invented property, hence the format: 8s is a string of
    // 8-bit characters.
    set.start(QStringLiteral("xprop"), window + QStringList{QStringLiteral("-f"), name,
                                                            QStringLiteral("8s"),
                                                            QStringLiteral("-set"), name,
                                                            QStringLiteral("1")});
    if (!set.waitForFinished(20000) || set.exitCode() != 0) return false;
    // xev writes the property's name in parentheses, so waiting for "(SORTAVO_TEST_SYNC_1)" is not
    // met by number 12.
    if (watch.waitFor(QLatin1Char('(') + name + QLatin1Char(')'), 2000)) return true;
  }
  return false;
}

}  // namespace

// The "substructure" events report maps of the root's direct children; the "property" events are
// there for sync(), which would otherwise see no report.
MapWatch::MapWatch()
    : watch_({QStringLiteral("-root"), QStringLiteral("-event"), QStringLiteral("substructure"),
              QStringLiteral("-event"), QStringLiteral("property")}) {
  ready_ = sync();
}

bool MapWatch::sync() { return syncThroughProperty(watch_, {QStringLiteral("-root")}); }

QStringList MapWatch::mappedUpToNow() {
  QStringList mapped;
  // A failed sync returns a message as the only entry, so a test that expects an empty list fails
  // instead of passing unseen.
  if (!sync()) return {QStringLiteral("(the display did not report the root's property)")};
  // A MapNotify names several windows; the one directly before "override" is the window that was
  // mapped, the earlier ones are where the event was reported.
  const QRegularExpression map(QStringLiteral("^MapNotify event, .* window (0x[0-9a-f]+), override"));
  for (const QString& event : watch_.events()) {
    const QRegularExpressionMatch m = map.match(event);
    if (m.hasMatch()) mapped << m.captured(1);
  }
  return mapped;
}

FocusLossWatch::FocusLossWatch(QWidget& w) : FocusLossWatch(xWindowId(w)) {}

FocusLossWatch::FocusLossWatch(const QString& id)
    : id_(id),
      watch_({QStringLiteral("-id"), id, QStringLiteral("-event"), QStringLiteral("focus"),
              QStringLiteral("-event"), QStringLiteral("property")}) {
  ready_ = sync();
}

// This xev reports on one window only, so the property is set on that window and not on the root.
bool FocusLossWatch::sync() { return syncThroughProperty(watch_, {QStringLiteral("-id"), id_}); }

QStringList FocusLossWatch::lossesUpToNow() {
  if (!sync()) return {QStringLiteral("(the display did not report the window's property)")};
  QStringList losses;
  for (const QString& event : watch_.events()) {
    if (!event.startsWith(QStringLiteral("FocusOut event"))) continue;
    // A grab takes the keys for a moment; inferior and pointer details are
    // moves inside the window.
    if (!event.contains(QStringLiteral("mode NotifyNormal")) &&
        !event.contains(QStringLiteral("mode NotifyWhileGrabbed")))
      continue;
    if (event.contains(QStringLiteral("detail NotifyInferior")) ||
        event.contains(QStringLiteral("detail NotifyPointer")))
      continue;
    // Left here are losses such as "mode NotifyNormal, detail NotifyNonlinear", where the focus
    // went to another window.
    losses << event;
  }
  return losses;
}

}  // namespace testsupport
