#include "testsupport/virtual_display.h"

#include <QCoreApplication>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTest>
#include <QWidget>

#include "testsupport/test_environment.h"

namespace testsupport {
namespace {

// The tool's standard output, or nothing when it failed.
QString tool(const QString& program, const QStringList& arguments) {
  QProcess p;
  p.start(program, arguments);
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
  for (const char* needed : {"xvfb-run", "openbox", "xprop", "xdotool", "xwininfo"}) {
    if (QStandardPaths::findExecutable(QString::fromLatin1(needed)).isEmpty()) {
      result.skipped = QString::fromLatin1(needed) + QStringLiteral(" is not installed");
      return result;
    }
  }
  QProcess child;
  child.setProcessChannelMode(QProcess::MergedChannels);
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("XDG_CACHE_HOME"), makeScratchDir("display-cache"));
  for (const QString& assignment : extraEnvironment) {
    const qsizetype eq = assignment.indexOf('=');
    environment.insert(assignment.left(eq), assignment.mid(eq + 1));
  }
  child.setProcessEnvironment(environment);
  child.start(QStandardPaths::findExecutable(QStringLiteral("xvfb-run")),
              {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1280x1024x24"),
               QCoreApplication::applicationFilePath(), QStringLiteral("--gtest_filter=") + testName,
               QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("-platform"),
               QStringLiteral("xcb")});
  if (!child.waitForStarted(30000)) {
    result.skipped = QStringLiteral("xvfb-run did not start");
    return result;
  }
  if (!child.waitForFinished(timeoutMs)) {
    child.kill();
    child.waitForFinished();
  }
  result.child.output = QString::fromLocal8Bit(child.readAll());
  if (child.exitStatus() == QProcess::NormalExit) result.child.exitCode = child.exitCode();
  if (result.child.output.contains(QStringLiteral("Xvfb failed to start")))
    result.skipped = QStringLiteral("no virtual X server: ") + result.child.output.left(400);
  return result;
}

bool startOpenbox(QProcess& wm) {
  wm.setProcessChannelMode(QProcess::ForwardedChannels);
  wm.start(QStringLiteral("openbox"), {});
  if (!wm.waitForStarted(10000)) return false;
  return QTest::qWaitFor(
      [] {
        return tool(QStringLiteral("xprop"),
                    {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
            .contains(QStringLiteral("window id #"));
      },
      30000);
}

QString xWindowId(const QWidget& w) { return QString::number(w.winId()); }

QString focusedXWindow() {
  return tool(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus"), QStringLiteral("-f")})
      .trimmed();
}

bool xWindowViewable(const QString& id) {
  return tool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id})
      .contains(QStringLiteral("Map State: IsViewable"));
}

bool managed(const QString& id) {
  return property(id, "_NET_WM_ALLOWED_ACTIONS").contains(QStringLiteral("_NET_WM_ACTION_CLOSE"));
}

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
  if (!w.property(kBase).isValid()) w.setProperty(kBase, w.windowTitle());
  const QString title =
      w.property(kBase).toString() + QStringLiteral(" ") + QString::number(++round);
  w.setWindowTitle(title);
  return QTest::qWaitFor(
      [&] { return property(xWindowId(w), "_NET_WM_VISIBLE_NAME").contains('"' + title + '"'); },
      30000);
}

}  // namespace testsupport
