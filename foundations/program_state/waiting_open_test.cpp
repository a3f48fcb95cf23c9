// A waiting open with a real main window bound to the system operations and
// a wait window registered through its link: the busy state while the
// viewer runs, and the program idle afterwards.

#include <gtest/gtest.h>

#include <QDialog>
#include <QListWidget>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include "foundations/sys_operations.h"
#include "foundations/sys_operations_links.h"
#include "foundations/test_colour_log.h"
#include "foundations/test_viewer.h"
#include "foundations/program_state/main_window_binding.h"
#include "foundations/program_state/occupied.h"
#include "testsupport/message_box_answerer.h"

namespace {

// Stands for the wait window until the real one registers itself.
struct WaitWindow : SysOperations::WaitWindowLink {
  // The link is given this object's address, so the destructor clears it again before the address
  // goes stale.
  WaitWindow() { SysOperations::SetWaitWindowLink(this); }
  ~WaitWindow() override { SysOperations::SetWaitWindowLink(nullptr); }
  void ShowExternalViewerWait(QWidget* owner) override {
    calls.append("show");
    owners.append(owner);
    // The owner may delete its child dialog first; the QPointer then turns null, so neither Hide
    // nor Unload touches a dead object.
    dialog = new QDialog(owner);
    dialog->show();
  }
  void Hide() override {
    calls.append("hide");
    if (dialog) dialog->hide();
  }
  void Unload() override {
    calls.append("unload");
    delete dialog.data();
  }
  QStringList calls;
  QList<QWidget*> owners;
  QPointer<QDialog> dialog;
};

struct Program {
  // The callback reads lvActiveRef when it is called, not here, where the pointer is still null;
  // it must not run before the list exists.
  Program() : binding(&window, [this] { ++listFocused; lvActiveRef->setFocus(); }) {
    lvActiveRef = new QListWidget;
    window.setCentralWidget(lvActiveRef);
    window.show();
  }
  QMainWindow window;
  QListWidget* lvActiveRef = nullptr;
  // Declared after window, so it is built on a finished window and destroyed before it.
  shell::MainWindowBinding binding;
  int listFocused = 0;
};

TEST(WaitingOpen, BusyWhileTheViewerRunsIdleAfterwards) {
  TestViewer viewer;
  viewer.holdUntilReleased();
  ColourLog log;
  Program program;
  WaitWindow wait;
  const QString file = testsupport::makeScratchDir("wait") + "/doc.pdf";
  // Creates an empty file; the temporary closes it at the end of the statement.
  QFile(file).open(QIODevice::WriteOnly);

  struct State {
    bool occupied = false, enabled = true, busyPointer = false, waitShown = false;
  };
  // Empty until the probe has taken its one sample.
  std::optional<State> during;
  QTimer probe;
  // Runs inside the open call below, which has to process events while it waits; otherwise the
  // held viewer would never be released.
  QObject::connect(&probe, &QTimer::timeout, [&] {
    if (!viewer.started() || during) return;
    during = State{g_bOccupied, shell::IsMainWindowEnabled(&program.window),
                   program.window.cursor().shape() == Qt::BusyCursor,
                   wait.dialog && wait.dialog->isVisible()};
    // Only after the sample: a viewer released earlier could end before the busy state was read.
    viewer.release();
  });
  probe.start(10);
  SysOperations::OpenWithAssociatedProgram(file, true);
  probe.stop();

  // Stops here if no tick saw the viewer running, as the next checks read the sample.
  ASSERT_TRUE(during.has_value());
  EXPECT_TRUE(during->occupied);
  EXPECT_FALSE(during->enabled);
  EXPECT_TRUE(during->busyPointer);
  EXPECT_TRUE(during->waitShown);
  EXPECT_EQ(wait.calls, (QStringList{"show", "hide", "unload"}));
  EXPECT_EQ(wait.owners, QList<QWidget*>{&program.window});
  EXPECT_TRUE(log.has("Terminated [7]: focus", LOG_INFO));
  EXPECT_FALSE(g_bOccupied);
  EXPECT_TRUE(shell::IsMainWindowEnabled(&program.window));
  EXPECT_EQ(program.window.cursor().shape(), Qt::ArrowCursor);
  EXPECT_EQ(program.listFocused, 1);
}

TEST(WaitingOpen, NoProgramLeavesTheProgramIdleWithTheWarning) {
  TestViewer viewer;
  Program program;
  WaitWindow wait;
  testsupport::MessageBoxAnswerer answerer;
  const QString file = testsupport::makeScratchDir("wait") + "/letter.rtf";
  SysOperations::OpenWithAssociatedProgram(file, true);
  ASSERT_EQ(answerer.boxes().size(), 1);
  EXPECT_EQ(answerer.boxes()[0].title, "Error opening file...");
  // A failed start goes from show straight to unload, without the hide of a finished wait.
  EXPECT_EQ(wait.calls, (QStringList{"show", "unload"}));
  EXPECT_TRUE(wait.dialog.isNull());
  EXPECT_FALSE(g_bOccupied);
  EXPECT_TRUE(shell::IsMainWindowEnabled(&program.window));
  EXPECT_EQ(program.window.cursor().shape(), Qt::ArrowCursor);
  EXPECT_EQ(program.listFocused, 0);
}

}  // namespace
