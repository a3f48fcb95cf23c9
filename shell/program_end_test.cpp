// The windows and objects the run keeps loaded never go down with the
// process's statics: an exit() while the application object is still up
// (Qt's X connection calls it when the display goes, EndProgram calls it)
// and an end after the application object is gone both finish cleanly.

#include <gtest/gtest.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "commandserver/ecf_server_core.h"
#include "foundations/ex_viewer_wait_link.h"
#include "shell/frm_splash.h"
#include "shell/message_window.h"
#include "testsupport/child_test.h"

namespace {

// What a run has loaded once its main window is up and a stored document
// was opened in its own program: the start-up window, shown and then kept
// hidden; the message-layer window; the command server with its timer
// running; and the wait window, shown and then closed (destroying a window
// is what first makes some of Qt's own globals).
void loadAsARunDoes() {
  frmSplash::Form* splash = frmSplash::Instance();
  splash->show();
  QCoreApplication::processEvents();
  splash->hide();
  shell::SetMessageWindowTitle(QStringLiteral("Sortavo program end test"));
  ECF::Server().Timer().start();
  ExViewerWaitLink wait;
  wait.ShowExternalViewerWait(nullptr);
  QCoreApplication::processEvents();
  wait.Hide();
  wait.Unload();
  std::printf("loaded\n");
  std::fflush(stdout);
}

// Child: exit() with everything loaded, as the display's loss ends it.
TEST(ProgramEndChild, DISABLED_ExitWithTheApplicationUp) {
  loadAsARunDoes();
  std::exit(0);
}

// Child: the test ends with everything loaded; the test program's main
// then destroys the application object and returns.
TEST(ProgramEndChild, DISABLED_EndAfterTheApplicationObject) { loadAsARunDoes(); }

TEST(ProgramEnd, LoadedWindowsNeverCrashTheEnd) {
  EXPECT_EQ(testsupport::uncleanEnds(QStringLiteral("ProgramEndChild"), QStringLiteral("loaded\n")),
            QString());
}

}  // namespace
