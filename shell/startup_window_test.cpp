#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QMessageBox>
#include <QScopeGuard>
#include <chrono>
#include <cstdio>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "commandserver/ecf_work_windows.h"
#include "controls/control_site.h"
#include "controls/trovbtn.h"
#include "foundations/lanuage.h"
#include "foundations/program_state/database_globals.h"
#include "foundations/program_state/program_globals.h"
#include "foundations/program_state/splash_progress.h"
#include "foundations/registry.h"
#include "foundations/test_log.h"
#include "platform/com/guid.h"
#include "platform/com/registration.h"
#include "platform/winmsg/winmsg.h"
#include "shell/caption.h"
#include "shell/ecf_wiring.h"
#include "shell/frm_about.h"
#include "shell/frm_splash.h"
#include "shell/hp.h"
#include "shell/message_window.h"
#include "testsupport/child_test.h"
#include "testsupport/message_box_answerer.h"
#include "testsupport/test_environment.h"

namespace {

QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

// --- The progress bar of the start-up window --------------------------------

TEST(StartUpWindow, BarTakesTextsWhileUpAndNeverPassesItsMax) {
  frmSplash::Form* form = frmSplash::Instance();
  controls::ControlSite* bar = form->TrovProgressBar;
  // The bar comes from the control library with the window's saved
  // properties.
  ASSERT_TRUE(bar->HasControl());
  EXPECT_EQ(bar->ControlWidget()->parentWidget(), bar);
  EXPECT_EQ(bar->GetNumber(com::DISPID_TrovProgressBar_Color), 192);
  EXPECT_EQ(bar->GetNumber(com::DISPID_TrovProgressBar_StepWidth), 2);
  EXPECT_EQ(bar->GetNumber(com::DISPID_TrovProgressBar_StepSpacing), 2);
  const auto Value = [&] { return bar->GetNumber(com::DISPID_TrovProgressBar_Value); };
  const auto Max = [&] { return bar->GetNumber(com::DISPID_TrovProgressBar_Max); };

  g_bSplashActive = true;
  frmSplash::SetProgress(0, 180);
  EXPECT_EQ(Value(), 0);
  EXPECT_EQ(Max(), 180);
  Lanuage::GetText(174, "Sortavo 5");
  Lanuage::GetText(1145, "x");
  EXPECT_EQ(Value(), 2);  // one step per fetched text
  frmSplash::PbIncrease(50);
  EXPECT_EQ(Value(), 52);
  frmSplash::SetProgress(500, 180);
  EXPECT_EQ(Value(), 180);  // more texts leave the bar full
  frmSplash::PbIncrease(1);
  EXPECT_EQ(Value(), 180);
  frmSplash::SetProgress(200, 200);
  EXPECT_EQ(Value(), 200);
  EXPECT_EQ(Max(), 200);

  g_bSplashActive = false;  // outside the start-up nothing moves
  frmSplash::SetProgress(10, 50);
  Lanuage::GetText(174, "Sortavo 5");
  EXPECT_EQ(Value(), 200);
  EXPECT_EQ(Max(), 200);
  frmSplash::Unload();
}

// Child: the bar's class is not registered. Making the start-up window
// shows the error box, which this child reports on its output and closes,
// and the program ends.
TEST(SplashWithoutBarChild, DISABLED_EndsWithError339) {
  ASSERT_EQ(com::ApplyRegistryScript({{com::ScriptStep::DeleteTree,
                                       "CLSID/" + com::GuidToString(com::CLSID_TrovProgressBar), "",
                                       ""}}),
            com::S_OK);
  QTimer watcher;
  QObject::connect(&watcher, &QTimer::timeout, [] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(w);
      if (!box || !box->isVisible()) continue;
      std::fprintf(stderr, "box: %s\n", qPrintable(box->text()));
      std::fflush(stderr);
      box->done(QMessageBox::Ok);
    }
  });
  watcher.start(10);
  frmSplash::Instance();
  ADD_FAILURE() << "the program did not end";
}

// The child ends as the program does and writes its log beside the program:
// it runs from a program folder of its own.
TEST(StartUpWindow, AnUnregisteredBarEndsTheProgramWithError339) {
  const QString folder = testsupport::makeScratchDir("program");
  const auto result = testsupport::runChildTestInProgramFolder(
      "SplashWithoutBarChild.DISABLED_EndsWithError339", folder);
  EXPECT_EQ(result.exitCode, 1) << qPrintable(result.output);
  EXPECT_TRUE(result.output.contains(
      "box: Component 'TrovBtn.dll' or one of its dependencies not correctly registered"))
      << qPrintable(result.output);
  EXPECT_FALSE(result.output.contains("the program did not end"));
  EXPECT_TRUE(QFileInfo(folder + "/sortavo.log").isFile());
}

TEST(StartUpWindow, LayoutForANormalAndAHiddenStart) {
  g_bEcfMode = false;
  g_bEcfHidden = false;
  frmSplash::ArrangeSplash();
  frmSplash::Form* form = frmSplash::Instance();
  EXPECT_FALSE(form->Image1->pixmap().isNull());
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(form->TrovProgressBar->width(), 252);
  EXPECT_EQ(form->TrovProgressBar->y(), 216);
  frmSplash::Unload();

  g_bEcfMode = true;
  g_bEcfHidden = true;
  frmSplash::ArrangeSplash();
  form = frmSplash::Instance();
  EXPECT_TRUE(form->Image1->pixmap().isNull());
  EXPECT_EQ(form->TrovProgressBar->geometry(), QRect(8, 88, 321, 9));
  EXPECT_EQ(form->TrovProgressBar->GetNumber(com::DISPID_TrovProgressBar_Color), 0);
  EXPECT_EQ(form->windowTitle(), Lanuage::GetText(174, "Sortavo 5"));
  frmSplash::Unload();
  g_bEcfMode = false;
  g_bEcfHidden = false;
}

// --- Caption and application title ------------------------------------------

TEST(Caption, VersionTagsAndDatabase) {
  const QString templ = "Sortavo %s.%s.%s %sby Velmora";
  struct Case {
    int major, minor, revision;
    bool ecf, ocr;
    const char* expected;
  };
  const Case cases[] = {
      {5, 0, 23, false, true, "Sortavo 5.0.23 [OCR] by Velmora"},
      {5, 0, 0, false, false, "Sortavo 5.0 by Velmora"},
      {5, 10, 0, true, false, "Sortavo 5.10 [ECF] by Velmora"},
      {5, 1, 0, true, true, "Sortavo 5.1.0 [ECF] [OCR] by Velmora"},
      {5, 0, 12, false, false, "Sortavo 5.0.12 by Velmora"},
      {5, 0, 4, false, false, "Sortavo 5.0.4 by Velmora"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shell::VersionCaption(templ, c.major, c.minor, c.revision,
                                    shell::CaptionTags(c.ecf, c.ocr)),
              c.expected);
  }
  EXPECT_EQ(shell::CaptionWithDatabase("T", "/data/Archief.dat"), "T  -  [Archief]");
  EXPECT_EQ(shell::CaptionWithDatabase("T", ".dat"), "T");
  EXPECT_EQ(shell::CaptionWithDatabase("T", ""), "T");
}

// The caption names the open database; the application title leaves it out
// and is published on the message layer; command mode records the database.
TEST(Caption, SetCaptionFollowsTheProgramState) {
  QWidget main;
  g_sOpenDatabase = "/x/Scanbases/Scanbase30.dat";
  g_bEcfMode = true;
  g_bEcfDatabaseLoaded = false;
  shell::SetCaption(&main);
  EXPECT_TRUE(main.windowTitle().endsWith("  -  [Scanbase30]"));
  EXPECT_TRUE(main.windowTitle().contains("[ECF] "));
  EXPECT_TRUE(g_bEcfDatabaseLoaded);
  const QString title = shell::ApplicationTitle();
  EXPECT_EQ(main.windowTitle(), title + "  -  [Scanbase30]");
  EXPECT_NE(winmsg::FindWindow(title.toStdString()), 0u);

  g_sOpenDatabase.clear();
  shell::SetCaption(&main);
  EXPECT_FALSE(g_bEcfDatabaseLoaded);
  EXPECT_EQ(main.windowTitle(), shell::ApplicationTitle());

  g_bEcfMode = false;
  g_bEcfDatabaseLoaded = true;  // outside command mode it is left alone
  shell::SetCaption(&main);
  EXPECT_TRUE(g_bEcfDatabaseLoaded);
  EXPECT_FALSE(main.windowTitle().contains("[ECF]"));
  g_bEcfDatabaseLoaded = false;
  shell::CloseMessageWindow();
}

// --- About box ---------------------------------------------------------------

TEST(AboutBox, ClosesOnAnyClickOrKey) {
  struct Case {
    const char* name;
    std::function<void(frmAbout&)> act;
  };
  const Case cases[] = {
      {"click on the picture", [](frmAbout& a) { QTest::mouseClick(a.Image1, Qt::LeftButton); }},
      {"right click", [](frmAbout& a) { QTest::mouseClick(&a, Qt::RightButton); }},
      {"a letter", [](frmAbout& a) { QTest::keyClick(&a, Qt::Key_A); }},
      {"Escape", [](frmAbout& a) { QTest::keyClick(&a, Qt::Key_Escape); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    frmAbout about;
    EXPECT_EQ(about.windowTitle(), "Informatie");
    EXPECT_FALSE(about.Image1->pixmap().isNull());
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    c.act(about);
    EXPECT_FALSE(about.isVisible());
  }
}

// --- Component check and updater ------------------------------------------------

TEST(ComponentCheck, VersionTable) {
  struct Case {
    std::int16_t field[4];
    bool outdated;
  };
  const Case cases[] = {
      {{12, 1, 0, 55}, true},  {{12, 1, 0, 56}, false}, {{12, 1, 1, 0}, false},
      {{13, 0, 0, 0}, false},  {{12, 0, 9, 99}, true},  {{0, 0, 0, 0}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(HP::IsOutdated(c.field), c.outdated) << c.field[3];
  EXPECT_EQ(HP::InstallationFolder("/opt/imaging/IMGCTL12.OCX"), "/opt/imaging");
  EXPECT_EQ(HP::InstallationFolder("/a/x.so"), "/a");  // any length of name
}

// The check logs only what is wrong. With the program's own control (none
// registered) or a current one, a missing updater is no failure; an
// outdated control without the updater, or a registered file that is not
// there, is. A stale parameter file goes whatever happens, a planted link
// without being followed.
TEST(ComponentCheck, LogsOnlyWhatIsWrongAndRemovesAStaleParameterFile) {
  const QString probes = QCoreApplication::applicationDirPath() + "/testlibs/imaging-";
  const QString verifyFailed = "An error occured while verifying installed components!";
  const QString noPatch = "Patch file was not found!";
  const QString undetected = "Warning: unable to detect (critical) system components!";
  struct Case {
    const char* name;
    QString registered;  // "" for none
    QStringList logged;
    QStringList notLogged;
  };
  const Case cases[] = {
      {"built-in control", "", {}, {verifyFailed, noPatch, undetected}},
      {"current control", probes + "12.1.0.56/libimgctl12.so", {}, {verifyFailed, noPatch, undetected}},
      {"outdated control, no updater", probes + "12.1.0.55/libimgctl12.so",
       {noPatch, verifyFailed}, {undetected}},
      {"registered file missing", probes + "none/libimgctl12.so", {undetected},
       {verifyFailed, noPatch}},
  };
  ASSERT_FALSE(QFileInfo::exists(HP::UpdaterPath()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every file named is there, but for the one meant to be missing.
    if (!c.registered.isEmpty()) {
      ASSERT_EQ(QFileInfo(c.registered).isFile(), !c.logged.contains(undetected))
          << c.registered.toStdString();
    }
    TestLog log;
    const QString victim = testsupport::makeScratchDir("hp") + "/victim";
    writeFile(victim, "keep");
    const QString varlist = testsupport::tempDir() + "/varlist.tmp";
    QFile::remove(varlist);
    ASSERT_TRUE(QFile::link(victim, varlist));
    const QString registered = c.registered;
    HP::SetComponentLookup([registered](const QString&) { return registered; });
    EXPECT_FALSE(HP::CheckSystemComponents());
    EXPECT_FALSE(QFileInfo(varlist).isSymLink());
    EXPECT_EQ(readAll(victim), "keep");
    for (const QString& line : c.logged)
      EXPECT_TRUE(log.text().contains(line + "\r\n")) << line.toStdString();
    if (c.logged.size() == 2) {
      EXPECT_TRUE(log.text().contains(c.logged[0] + "\r\n" + c.logged[1] + "\r\n"));
    }
    for (const QString& line : c.notLogged)
      EXPECT_FALSE(log.text().contains(line)) << line.toStdString();
  }
  HP::SetComponentLookup(nullptr);
}

TEST(ComponentCheck, ParameterFileIsWrittenExclusively) {
  const QString dir = testsupport::makeScratchDir("varlist");
  const QStringList lines = HP::VarListLines("/opt/imaging");
  ASSERT_EQ(lines.size(), 8);
  EXPECT_EQ(lines[0], "INSTDIR=/opt/imaging");
  EXPECT_EQ(lines[1], "NVER=5.0");
  EXPECT_EQ(lines[2], "LAUNCH=" + QCoreApplication::applicationFilePath());
  EXPECT_EQ(lines[4], "TITLE=Sortavo");
  EXPECT_EQ(lines[7], "STR3=The files could not be updated. The folder '/opt/imaging' does not exist!");
  ASSERT_TRUE(HP::WriteVarList(dir + "/varlist.tmp", {"A=é", "B=2"}));
  EXPECT_EQ(readAll(dir + "/varlist.tmp"), QByteArray("A=\xc3\xa9\r\nB=2\r\n"));

  writeFile(dir + "/victim", "keep");
  ASSERT_TRUE(QFile::link(dir + "/victim", dir + "/link.tmp"));
  EXPECT_FALSE(HP::WriteVarList(dir + "/link.tmp", {"A=1"}));
  EXPECT_EQ(readAll(dir + "/victim"), "keep");
}

// Child: the registered control is old, the user says Yes: the parameter
// file is written, the updater started with "/M=<file>" and the program
// ends. The folder to use comes from the parent.
TEST(ComponentCheckChild, DISABLED_UpdateEndsTheProgram) {
  const QString shared = qEnvironmentVariable("SORTAVO_UPDATE_DIR");
  ASSERT_FALSE(shared.isEmpty());
  qputenv("TMPDIR", QFile::encodeName(shared + "/tmp"));
  HP::SetComponentLookup([&](const QString&) { return shared + "/imaging/imgctl12.ocx"; });
  ASSERT_TRUE(HP::CheckSystemComponents());
  testsupport::MessageBoxAnswerer answer({QMessageBox::Yes});
  HP::RunComponentUpdate();
  ADD_FAILURE() << "the program did not end";
}

TEST(ComponentCheck, UpdateWritesTheParameterFileStartsTheUpdaterAndEnds) {
  const QString program = testsupport::makeScratchDir("update-program");
  const QString shared = testsupport::makeScratchDir("update");
  QDir().mkpath(shared + "/tmp");
  QDir().mkpath(shared + "/imaging");
  writeFile(shared + "/imaging/imgctl12.ocx", "not a library: version unreadable");
  writeFile(shared + "/system.pch",
            "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$SORTAVO_UPDATE_DIR/args.tmp\"\n"
            "mv \"$SORTAVO_UPDATE_DIR/args.tmp\" \"$SORTAVO_UPDATE_DIR/args.txt\"\n");
  QFile::setPermissions(shared + "/system.pch", QFile::ReadOwner | QFile::ExeOwner);
  writeFile(shared + "/tmp/varlist.tmp", "stale");
  qputenv("SORTAVO_UPDATE_DIR", QFile::encodeName(shared));
  const auto result = testsupport::runChildTestInProgramFolder(
      "ComponentCheckChild.DISABLED_UpdateEndsTheProgram", program,
      {{shared + "/system.pch", "system.pch"}}, 30000, {"-ecf", "-hidden"});
  qunsetenv("SORTAVO_UPDATE_DIR");
  EXPECT_EQ(result.exitCode, 0) << qPrintable(result.output);
  EXPECT_FALSE(result.output.contains("the program did not end"));
  const QByteArray varlist = readAll(shared + "/tmp/varlist.tmp");
  EXPECT_TRUE(varlist.startsWith("INSTDIR=" + QFile::encodeName(shared) + "/imaging\r\nNVER=5.0\r\n"))
      << varlist.constData();
  EXPECT_TRUE(varlist.contains("\r\nCMDLIST="));
  EXPECT_TRUE(varlist.contains("-ecf -hidden\r\n"));
  // The updater runs on its own; its one line of arguments appears shortly.
  static_cast<void>(QTest::qWaitFor([&] { return QFile::exists(shared + "/args.txt"); }, 60000));
  EXPECT_EQ(readAll(shared + "/args.txt"), "/M=" + QFile::encodeName(shared) + "/tmp/varlist.tmp\n");
}

// --- A second start -------------------------------------------------------------

// Child: a second start of the program: the box 1145, the first instance
// asked to come to the front, nothing logged or stored. Started hidden
// (SORTAVO_SECOND_HIDDEN), as `-ecf -hidden` starts it, the box is answered
// unseen and the first instance is left where it is: a hidden start takes
// no focus.
TEST(SecondStartChild, DISABLED_EndsAfterTheBox) {
  qputenv("XDG_RUNTIME_DIR", qgetenv("SORTAVO_FIRST_RUNTIME"));
  const bool hidden = qEnvironmentVariableIsSet("SORTAVO_SECOND_HIDDEN");
  g_bEcfMode = hidden;
  g_bEcfHidden = hidden;
  shell::InstallUnattendedBoxes();
  ECF::InstallWorkWindowRule();
  testsupport::MessageBoxAnswerer answer;
  EXPECT_TRUE(frmSplash::Initialize());
  ASSERT_EQ(answer.boxes().size(), hidden ? 0 : 1);
  if (!hidden) {
    EXPECT_EQ(answer.boxes()[0].text, Lanuage::GetText(1145, ""));
    EXPECT_EQ(answer.boxes()[0].icon, QMessageBox::Warning);
    // Titled with the product's name, not the program file's.
    EXPECT_EQ(answer.boxes()[0].title, "Sortavo");
  }
  EXPECT_TRUE(shell::ApplicationTitle().isEmpty());
  EXPECT_FALSE(QFile::exists(testsupport::settingsDir() + "/Velmora/Sortavo 5.conf"));
  EXPECT_FALSE(QFile::exists(g_sLogFile));
}

TEST(SecondStart, RaisesTheRunningInstanceUnlessStartedHidden) {
  ASSERT_FALSE(frmSplash::Initialize());  // this process is the first
  QWidget main;
  main.setWindowTitle("main");
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  QWidget other;
  other.show();
  shell::SetRaiseTarget(&main);
  shell::SetCaption(&main);
  const auto release = qScopeGuard([] {
    shell::SetRaiseTarget(nullptr);
    shell::CloseMessageWindow();
  });

  for (const bool hidden : {true, false}) {
    SCOPED_TRACE(hidden ? "hidden" : "shown");
    other.activateWindow();
    QTRY_VERIFY_WITH_TIMEOUT(other.isActiveWindow(), 30000);
    // The child asks this process, whose event loop must run meanwhile.
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("SORTAVO_FIRST_RUNTIME", testsupport::runtimeDir());
    if (hidden) env.insert("SORTAVO_SECOND_HIDDEN", "1");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    QEventLoop loop;
    QObject::connect(&child, &QProcess::finished, &loop, &QEventLoop::quit);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=SecondStartChild.DISABLED_EndsAfterTheBox",
                 "--gtest_also_run_disabled_tests"});
    ASSERT_TRUE(child.waitForStarted());
    // A second start that hangs fails the test instead of holding it up.
    QTimer::singleShot(90000, &loop, &QEventLoop::quit);
    loop.exec();
    if (child.state() != QProcess::NotRunning) {
      child.kill();
      child.waitForFinished(10000);
      FAIL() << "the second start did not end: " << qPrintable(QString::fromUtf8(child.readAll()));
    }
    const QString output = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << qPrintable(output);
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << qPrintable(output);
    // The raise request, when there is one, has been handled: the child
    // waited for its answer before it ended.
    EXPECT_EQ(main.isActiveWindow(), !hidden);
    EXPECT_EQ(other.isActiveWindow(), hidden);
  }
}

// A first instance that no longer answers does not hold up the second
// start: the request is given up after its time-out.
TEST(SecondStart, AHungFirstInstanceIsGivenUp) {
  std::mutex m;
  std::condition_variable cv;
  bool tried = false, release = false;
  std::error_code error;  // why the window could not be made
  bool created = false;
  std::thread hung([&] {
    std::error_code made;
    auto window = winmsg::Window::Create(nullptr, "Sortavo hung 5.0", made);
    std::unique_lock lock(m);
    created = window != nullptr;
    error = made;
    tried = true;
    cv.notify_all();
    cv.wait(lock, [&] { return release; });  // never pumps its messages
  });
  // However the test ends, the thread is let go and joined.
  const auto releaseHung = qScopeGuard([&] {
    {
      std::lock_guard lock(m);
      release = true;
    }
    cv.notify_all();
    hung.join();
  });
  {
    std::unique_lock lock(m);
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(30), [&] { return tried; }))
        << "the hung instance's thread did not start";
  }
  ASSERT_TRUE(created) << "the hung instance's window could not be made: " << error.message();
  EXPECT_FALSE(shell::RaiseRunningInstance("Sortavo hung", 200));
}

// --- The Load steps, in a program folder of their own ---------------------------

// Child: a start with ProgState 1 left by the last run and LogLevel 1,
// with the work-window rule the program installs before it.
TEST(StartUpChild, DISABLED_Load) {
  ECF::InstallWorkWindowRule();
  const QString key = QString::fromLatin1(Registry::kSettingsKey);
  Registry::SetDWORD(HKEY_CURRENT_USER, key, "ProgState", 1);
  Registry::SetDWORD(HKEY_CURRENT_USER, key, "LogLevel", 1);
  const QString settingsFile = QSettings(QStringLiteral("Velmora"), QStringLiteral("Sortavo 5")).fileName();
  int created = 0, hidden = -1, markerOnDisk = -1, gatheredOnDisk = -1, splash = -1;
  ASSERT_TRUE(frmSplash::Load([&](bool h) {
    ++created;
    hidden = h;
    splash = frmSplash::Instance()->isVisible();
    // What the file holds when the main window is made: the crash marker's
    // reset already, the start-up's other writes (the debug window's
    // placement) not yet.
    const QByteArray bytes = readAll(settingsFile);
    markerOnDisk = bytes.contains("ProgState=dword:00000000") &&
                   bytes.contains("TwainFlags=dword:00000012");
    gatheredOnDisk = bytes.contains("TopMost");
  }));
  // A second Load (pumped events can re-enter) does nothing.
  ASSERT_TRUE(frmSplash::Load([&](bool) { ++created; }));
  printf("RESULT created=%d hidden=%d ecf=%d ecfhidden=%d twain=%d progstate=%d help=%s "
         "marker=%d gathered=%d after=%d splash=%d\n",
         created, hidden, int(g_bEcfMode), int(g_bEcfHidden),
         Registry::GetDWORD(HKEY_CURRENT_USER, key, "TwainFlags"),
         Registry::GetDWORD(HKEY_CURRENT_USER, key, "ProgState"), qPrintable(g_sHelpFile),
         markerOnDisk, gatheredOnDisk, int(readAll(settingsFile).contains("TopMost")), splash);
  frmSplash::Unload();
}

TEST(StartUp, LoadRunsTheStepsInOrderForEachKindOfStart) {
  struct Case {
    const char* name;
    QStringList arguments;
    bool ecf, hidden;
  };
  const Case cases[] = {
      {"normal", {}, false, false},
      {"ecf", {"-ecf"}, true, false},
      {"ecf hidden", {"-ecf", "-hidden"}, true, true},
      {"hidden alone", {"-hidden"}, false, false},
  };
  const QString bin = QCoreApplication::applicationDirPath();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString folder = testsupport::makeScratchDir("program");
    const testsupport::ChildResult child = testsupport::runChildTestInProgramFolder(
        "StartUpChild.DISABLED_Load", folder, {{bin + "/libtrov5wui.so", "libtrov5wui.so"}},
        30000, c.arguments);
    ASSERT_TRUE(child.passed()) << child.output.toStdString();
    const QRegularExpressionMatch m =
        QRegularExpression("RESULT created=(\\d) hidden=(-?\\d) ecf=(\\d) ecfhidden=(\\d) "
                           "twain=(\\d+) progstate=(\\d+) help=(\\S+) marker=(-?\\d) "
                           "gathered=(-?\\d) after=(\\d) splash=(-?\\d)")
            .match(child.output);
    ASSERT_TRUE(m.hasMatch()) << child.output.toStdString();
    EXPECT_EQ(m.captured(1).toInt(), 1);
    EXPECT_EQ(m.captured(2).toInt(), int(c.hidden));
    EXPECT_EQ(m.captured(3).toInt(), int(c.ecf));
    EXPECT_EQ(m.captured(4).toInt(), int(c.hidden));
    EXPECT_EQ(m.captured(5).toInt(), 18);  // the crash marker's lasting effect
    EXPECT_EQ(m.captured(6).toInt(), 0);
    EXPECT_EQ(m.captured(7), folder + "/Help/sortavo5/index.htm");
    // The start-up's settings writes: the crash marker's reset at once, the
    // others gathered into one write after it.
    EXPECT_EQ(m.captured(8).toInt(), 1);
    EXPECT_EQ(m.captured(9).toInt(), 0);
    EXPECT_EQ(m.captured(10).toInt(), 1);
    // A hidden program shows no start-up window either.
    EXPECT_EQ(m.captured(11).toInt(), int(!c.hidden));
    const QString log = QString::fromUtf8(readAll(folder + "/sortavo.log"));
    EXPECT_TRUE(log.startsWith("Sortavo Version 5.0.4 Launched ")) << log.toStdString();
    // The marker is read before the log is emptied: its line is not kept.
    EXPECT_FALSE(log.contains("last scan session"));
    const int language = log.indexOf("Setting up language\r\n");
    const int help = log.indexOf("Helpfile: " + folder + "/Help/sortavo5/index.htm\r\n");
    EXPECT_GE(language, 0);
    // A healthy start: the component check finds nothing wrong, so it logs
    // nothing in red.
    for (const char* line :
         {"Patch file was not found!", "An error occured while verifying installed components!"})
      EXPECT_FALSE(log.contains(line)) << line;
    EXPECT_GT(help, language);
    EXPECT_EQ(log.contains("ECF: Launch hidden\r\n"), c.hidden);
  }
}

}  // namespace
