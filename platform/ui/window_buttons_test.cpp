// The buttons a real window manager gives our boxes and fixed dialogs. The
// offscreen platform has no window manager, so a child of this program runs
// on a virtual X display with openbox managing its windows, and reads back
// what the windows told it and what it allows them (xprop).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>

#include "platform/ui/message_box.h"
#include "platform/ui/text_fit.h"
#include "testsupport/test_environment.h"
#include "testsupport/virtual_display.h"

namespace {

QString xprop(const QStringList& args) {
  QProcess p;
  p.start(QStringLiteral("xprop"), args);
  if (!p.waitForFinished(10000)) {
    p.kill();
    p.waitForFinished();
    return {};
  }
  return QString::fromLocal8Bit(p.readAllStandardOutput());
}

QString windowProperty(const QWidget* w, const char* name) {
  return xprop({QStringLiteral("-id"), QString::number(w->winId()), QString::fromLatin1(name)});
}

// The numbers of a property shown as "NAME(TYPE) = 0x3, 0x26, ...".
QList<qulonglong> numbers(const QString& line) {
  QList<qulonglong> out;
  const int eq = line.indexOf(QLatin1Char('='));
  if (eq < 0) return out;
  for (const QString& part : line.mid(eq + 1).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    bool ok = false;
    const qulonglong v = part.trimmed().toULongLong(&ok, 0);
    if (ok) out << v;
  }
  return out;
}

// What a managed window says and is allowed, checked as a dialog's:
// dialog first among its types, transient for the program, no minimise or
// maximise asked for in its Motif hints, and no maximising allowed.
void expectDialogButtons(const QWidget* w, bool fixed) {
  SCOPED_TRACE(w->windowTitle().toStdString());
  // Openbox writes the allowed actions when it takes the window over.
  QString actions;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    actions = windowProperty(w, "_NET_WM_ALLOWED_ACTIONS");
    return actions.contains(QStringLiteral("_NET_WM_ACTION_CLOSE"));
  }, 30000)) << "openbox did not take the window over: " << actions.toStdString();
  const QString type = windowProperty(w, "_NET_WM_WINDOW_TYPE");
  EXPECT_TRUE(type.contains(QStringLiteral("= _NET_WM_WINDOW_TYPE_DIALOG"))) << type.toStdString();
  const QString transient = windowProperty(w, "WM_TRANSIENT_FOR");
  EXPECT_TRUE(transient.contains(QStringLiteral("window id #"))) << transient.toStdString();

  // Motif hints: flags, functions, decorations. Functions: all 1, resize 2,
  // move 4, minimise 8, maximise 16, close 32. Decorations: all 1,
  // minimise 32, maximise 64.
  const QList<qulonglong> mwm = numbers(windowProperty(w, "_MOTIF_WM_HINTS"));
  ASSERT_GE(mwm.size(), 3);
  if (mwm[0] & 1) {
    EXPECT_EQ(mwm[1] & (1 | 8 | 16), 0u) << "functions " << mwm[1];
  }
  if (mwm[0] & 2) {
    EXPECT_EQ(mwm[2] & (1 | 32 | 64), 0u) << "decorations " << mwm[2];
  }
  EXPECT_TRUE((mwm[0] & 1) || (mwm[0] & 2)) << "no Motif functions or decorations given";

  EXPECT_FALSE(actions.contains(QStringLiteral("_NET_WM_ACTION_MAXIMIZE"))) << actions.toStdString();
  if (fixed) {
    EXPECT_FALSE(actions.contains(QStringLiteral("_NET_WM_ACTION_RESIZE"))) << actions.toStdString();
    const QString hints = windowProperty(w, "WM_NORMAL_HINTS");
    const QRegularExpression minSize(QStringLiteral("minimum size: (\\d+) by (\\d+)"));
    const QRegularExpression maxSize(QStringLiteral("maximum size: (\\d+) by (\\d+)"));
    const auto mn = minSize.match(hints), mx = maxSize.match(hints);
    ASSERT_TRUE(mn.hasMatch() && mx.hasMatch()) << hints.toStdString();
    EXPECT_EQ(mn.captured(1), mx.captured(1)) << hints.toStdString();
    EXPECT_EQ(mn.captured(2), mx.captured(2)) << hints.toStdString();
  }
}

// The child, on a virtual display: openbox, the program's window, a box
// and a fixed dialog made as the forms make theirs.
TEST(WindowButtons, DISABLED_UnderOpenbox) {
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "no X display";
  QProcess wm;
  wm.setProcessChannelMode(QProcess::ForwardedChannels);
  wm.start(QStringLiteral("openbox"), {});
  ASSERT_TRUE(wm.waitForStarted(10000));
  ASSERT_TRUE(QTest::qWaitFor([] {
    return xprop({QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
        .contains(QStringLiteral("window id #"));
  }, 30000)) << "openbox did not start";
  ui::InstallTextFitting();

  QWidget main;
  main.setWindowTitle(QStringLiteral("Program"));
  main.resize(640, 480);
  // Openbox names itself before it takes windows over; a window mapped in
  // between stays unmanaged, so the first one is shown again until it is.
  const auto managed = [&] {
    return windowProperty(&main, "_NET_WM_ALLOWED_ACTIONS").contains(QStringLiteral("_NET_WM_ACTION_CLOSE"));
  };
  bool mainManaged = false;
  for (int attempt = 0; attempt < 12 && !mainManaged; ++attempt) {
    main.hide();
    main.show();
    mainManaged = QTest::qWaitFor(managed, 5000);
  }
  ASSERT_TRUE(mainManaged) << "openbox did not take the program's window over";

  QDialog fixed(&main);
  fixed.setWindowTitle(QStringLiteral("Fixed dialog"));
  fixed.setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                       Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint);
  auto* layout = new QVBoxLayout(&fixed);
  layout->addWidget(new QLabel(QStringLiteral("A dialog of a fixed size")));
  fixed.show();
  expectDialogButtons(&fixed, true);
  fixed.close();

  // The box is modal: it is looked at from inside its own loop, then closed.
  bool looked = false;
  QTimer::singleShot(0, [&] {
    QPointer<QMessageBox> box;
    const bool shown = QTest::qWaitFor([&] {
      box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      return box != nullptr;
    }, 30000);
    EXPECT_TRUE(shown) << "the box did not come up";
    if (box) expectDialogButtons(box, true);
    looked = true;
    if (box) box->done(QMessageBox::Ok);
  });
  ui::MsgBox(QStringLiteral("A box's text"), QMessageBox::Information, QMessageBox::Ok,
             QStringLiteral("Box"), QMessageBox::Ok, &main);
  EXPECT_TRUE(looked);

  testsupport::endUnderOpenbox(wm, "windows looked at");
}

TEST(WindowButtons, BoxesAndFixedDialogsAskForNoMinimiseOrMaximiseUnderOpenbox) {
  for (const char* tool : {"xvfb-run", "openbox", "xprop"})
    if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
      GTEST_SKIP() << tool << " is not installed";
  QProcess child;
  child.setProcessChannelMode(QProcess::MergedChannels);
  // Openbox keeps its log and sessions in the cache folder: one of the
  // test's own, not the user's.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("XDG_CACHE_HOME"), testsupport::makeScratchDir("cache"));
  child.setProcessEnvironment(environment);
  child.start(QStandardPaths::findExecutable(QStringLiteral("xvfb-run")),
              {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1280x1024x24"),
               QCoreApplication::applicationFilePath(),
               QStringLiteral("--gtest_filter=WindowButtons.DISABLED_UnderOpenbox"),
               QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("-platform"),
               QStringLiteral("xcb")});
  ASSERT_TRUE(child.waitForStarted(10000));
  if (!child.waitForFinished(180000)) {
    child.kill();
    child.waitForFinished();
  }
  const QString output = QString::fromLocal8Bit(child.readAll());
  if (output.contains(QStringLiteral("Xvfb failed to start")))
    GTEST_SKIP() << "no X display: " << output.left(400).toStdString();
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
  EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
  EXPECT_TRUE(output.contains(QStringLiteral("windows looked at"))) << output.toStdString();
  EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}

}  // namespace
