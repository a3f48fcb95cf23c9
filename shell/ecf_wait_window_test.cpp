// The question a client asks through the visible window: the answer buttons
// carry the client's texts, and a real click on one answers the waiting
// client.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDeadlineTimer>
#include <QTest>
#include <functional>
#include <memory>

#include "commandserver/ecf_state.h"
#include "foundations/program_state/occupied.h"
#include "foundations/program_state/program_globals.h"
#include "shell/bars/cool_bar.h"
#include "shell/bars/main_toolbars.h"
#include "shell/bars/toolbar.h"
#include "shell/dispatch/wait_state.h"
#include "shell/frm_main.h"
#include "shell/testing/command_mode_window.h"
#include "testsupport/pump_until.h"
#include "testsupport/test_child.h"

namespace {

using testsupport::pumpUntil;

// Pumps this process's events until the child has stopped, because the window and the server that
// answer the child live in this same process and could not work during a blocking wait. Only then
// does the short waitFinished run.
bool finished(testsupport::TestChild& child) {
  return pumpUntil([&] { return child.process().state() == QProcess::NotRunning; }) &&
         child.waitFinished(1000);
}

TEST(EcfWaitWindow, ButtonTextsAndARealClickAnswerTheClient) {
  shelltest::CommandModeWindow program;
  ASSERT_NO_FATAL_FAILURE(program.start());
  frmMain* window = program.get();

  {
    // The client leaves without waiting for a reply, so its exit does not prove that the texts
    // were set; the pump on the caption below waits for that.
    testsupport::TestChild labels("ecfclient", {"--no-reply", "[905](2)(Annuleren deze vraag)(Nee)"});
    ASSERT_TRUE(finished(labels));
  }
  shell::Toolbar* second = window->Toolbars().Toolbar(7);
  ASSERT_TRUE(pumpUntil([&] { return second->Buttons(1).Caption().startsWith("Annuleren deze"); }));
  EXPECT_EQ(second->Buttons(1).Caption(), QStringLiteral("Annuleren deze vraag      "));
  EXPECT_EQ(second->Buttons(1).ToolTipText(), QStringLiteral("Nee"));
  shell::CoolBar* bands = window->Toolbars().CoolBar();
  // Band 8 holds this toolbar. Its width and minimum width must both follow the button's new
  // width, or a long text would be cut off.
  EXPECT_DOUBLE_EQ(bands->BandWidth(8), second->WidthTwips());
  EXPECT_DOUBLE_EQ(bands->BandMinWidth(8), second->WidthTwips());
  EXPECT_DOUBLE_EQ(second->WidthTwips(), second->Buttons(1).Width());

  struct Case {
    int tag;
    const char* reply;
  };
  // Each round needs a new client, since one answer ends one question: button tag 100 replies 1
  // and tag 101 replies 2.
  for (const Case& c : {Case{100, "<NUM>1"}, Case{101, "<NUM>2"}}) {
    SCOPED_TRACE(c.tag);
    testsupport::TestChild client("ecfclient", {"--timeout", "15000", "[906]"});
    ASSERT_TRUE(pumpUntil([] { return g_bEcfWaitState; }));
    shell::ToolbarButton* button = window->Toolbars().GetToolbarButton(std::int16_t(c.tag), -1);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return button->Widget()->isVisible(); }, 3000));
    QTest::mouseClick(qobject_cast<QAbstractButton*>(button->Widget()), Qt::LeftButton);
    ASSERT_TRUE(finished(client));
    EXPECT_EQ(client.lines(), QStringList{QString::fromLatin1(c.reply)});
    // The flag must be down again here, otherwise the next round's pump would pass before its own
    // client is waiting.
    EXPECT_FALSE(g_bEcfWaitState);
  }
}

}  // namespace
