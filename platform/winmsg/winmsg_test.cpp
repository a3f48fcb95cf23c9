#include "testsupport/test_child.h"
#include "platform/winmsg/endpoint.h"
#include "platform/winmsg/frame.h"
#include "platform/winmsg/winmsg.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <vector>

namespace {

using winmsg::Error;
using winmsg::HWND;
using testsupport::TestChild;

constexpr winmsg::UINT kAdd = 0x401, kSleep = 0x402, kCallBack = 0x403, kDoubled = 0x404,
                       kQuit = 0x405, kVanish = 0x406;

// A probe process with a window titled `title`.
struct Probe {
  explicit Probe(const QString& title, const QString& mode = "serve")
      : child("winmsg_probe", {mode, title}) {
    if (auto ready = child.waitLine("READY ")) handle = ready->toULongLong(nullptr, 16);
  }
  TestChild child;
  HWND handle = 0;
};

TEST(WindowMessages, FoundByTitleAndAnsweredByTheReceiver) {
  Probe probe("Probe One");
  ASSERT_NE(probe.handle, 0u);
  EXPECT_EQ(winmsg::FindWindow("Probe One"), probe.handle);
  EXPECT_EQ(winmsg::FindWindow("Probe"), 0u);
  EXPECT_TRUE(winmsg::IsWindow(probe.handle));

  struct Case {
    winmsg::WPARAM w;
    winmsg::LPARAM l;
    winmsg::LRESULT expected;
  };
  const Case cases[] = {{1, 2, 3},
                        {static_cast<winmsg::WPARAM>(-5), 2, -3},
                        {0x7FFFFFFF, 1, 0x80000000LL},
                        {0, -1, -1}};
  for (const auto& c : cases) {
    EXPECT_EQ(winmsg::SendMessage(probe.handle, kAdd, c.w, c.l), c.expected) << c.w << "+" << c.l;
  }
}

// However a window goes away, sends to it fail at once and it is no longer
// found; a stale socket left by a killed program does not confuse anyone.
TEST(WindowMessages, WindowThatWentAwayFailsAtOnce) {
  enum class End { kQuits, kKilled, kVanishesWhileAnswering };
  for (End end : {End::kQuits, End::kKilled, End::kVanishesWhileAnswering}) {
    SCOPED_TRACE(static_cast<int>(end));
    Probe probe("Probe Ending");
    ASSERT_NE(probe.handle, 0u);
    switch (end) {
      case End::kQuits:
        EXPECT_EQ(winmsg::SendMessage(probe.handle, kQuit, 0, 0), 1);
        break;
      case End::kKilled:
        ::kill(static_cast<pid_t>(probe.child.pid()), SIGKILL);
        break;
      case End::kVanishesWhileAnswering:
        // Waiting without a time-out: the send must still come back.
        EXPECT_EQ(winmsg::SendMessage(probe.handle, kVanish, 0, 0), 0);
        EXPECT_EQ(winmsg::GetLastError(), Error::kWindowGone);
        break;
    }
    ASSERT_TRUE(probe.child.waitFinished());
    EXPECT_FALSE(winmsg::IsWindow(probe.handle));
    // First on the connection still open to it, then on a new one.
    for (const winmsg::UINT flags :
         {winmsg::SMTO_BLOCK | winmsg::SMTO_ABORTIFHUNG, winmsg::SMTO_NORMAL}) {
      SCOPED_TRACE(flags);
      EXPECT_FALSE(winmsg::SendMessageTimeout(probe.handle, kAdd, 1, 1, flags, 60000, nullptr));
      EXPECT_EQ(winmsg::GetLastError(), Error::kWindowGone);
    }
    EXPECT_EQ(winmsg::FindWindow("Probe Ending"), 0u);
  }
}

// A message whose wait timed out is still delivered, in order with what the
// same sender sent after it, and its late result is not taken for the
// result of a later message.
TEST(WindowMessages, TimedOutMessagesAreDeliveredInOrder) {
  Probe probe("Probe Slow");
  ASSERT_NE(probe.handle, 0u);
  winmsg::LRESULT result = 0;
  EXPECT_FALSE(winmsg::SendMessageTimeout(probe.handle, kSleep, 0, 1000, winmsg::SMTO_NORMAL, 50,
                                          &result));
  EXPECT_EQ(winmsg::GetLastError(), Error::kTimedOut);
  // The receiver hangs: with SMTO_ABORTIFHUNG nothing is sent at all.
  EXPECT_FALSE(winmsg::SendMessageTimeout(probe.handle, kAdd, 99, 0,
                                          winmsg::SMTO_BLOCK | winmsg::SMTO_ABORTIFHUNG, 5000,
                                          &result));
  EXPECT_EQ(winmsg::GetLastError(), Error::kNotResponding);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(winmsg::SendMessageTimeout(probe.handle, kAdd, i, 0, winmsg::SMTO_NORMAL, 1,
                                            &result));
  }
  EXPECT_EQ(winmsg::SendMessage(probe.handle, kAdd, 7, 8), 15);
  // Answered again: no longer taken for hung.
  EXPECT_TRUE(winmsg::SendMessageTimeout(probe.handle, kAdd, 1, 1, winmsg::SMTO_ABORTIFHUNG,
                                         5000, &result));
  EXPECT_EQ(result, 2);

  std::vector<QString> received;
  for (int i = 0; i < 6; ++i) {
    auto line = probe.child.waitLine("GOT ");
    ASSERT_TRUE(line) << i;
    received.push_back(*line);
  }
  EXPECT_EQ(received, (std::vector<QString>{"402 0 1000", "401 0 0", "401 1 0", "401 2 0",
                                            "401 7 8", "401 1 1"}));
}

// While a program waits for its own send, messages sent to it are
// delivered: the receiver calling back into the waiting sender works.
TEST(WindowMessages, MutualSendsDoNotDeadlock) {
  Probe probe("Probe Mutual");
  ASSERT_NE(probe.handle, 0u);
  std::error_code error;
  auto own = winmsg::Window::Create(
      [](winmsg::UINT msg, winmsg::WPARAM, winmsg::LPARAM l) -> winmsg::LRESULT {
        return msg == kDoubled ? 2 * l : -1;
      },
      "", error);
  ASSERT_TRUE(own) << error.message();
  EXPECT_EQ(winmsg::SendMessage(probe.handle, kCallBack, own->handle(), 21), 43);
}

// A procedure can tell its senders apart: one program's messages carry one
// sender, another program's another, a call from the window's own thread
// none; a sender whose program has ended is no longer connected.
TEST(WindowMessages, SendersAreToldApart) {
  Probe first("Probe Sender One"), second("Probe Sender Two");
  ASSERT_NE(first.handle, 0u);
  ASSERT_NE(second.handle, 0u);
  std::vector<std::uint64_t> senders;
  std::error_code error;
  auto own = winmsg::Window::Create(
      [&](winmsg::UINT msg, winmsg::WPARAM, winmsg::LPARAM l) -> winmsg::LRESULT {
        if (msg != kDoubled) return -1;
        senders.push_back(winmsg::CurrentSender());
        return 2 * l;
      },
      "", error);
  ASSERT_TRUE(own) << error.message();
  for (HWND probe : {first.handle, second.handle, first.handle}) {
    EXPECT_EQ(winmsg::SendMessage(probe, kCallBack, own->handle(), 1), 3);
  }
  EXPECT_EQ(winmsg::SendMessage(own->handle(), kDoubled, 0, 1), 2);
  EXPECT_EQ(winmsg::CurrentSender(), 0u);
  ASSERT_EQ(senders.size(), 4u);
  EXPECT_NE(senders[0], 0u);
  EXPECT_NE(senders[1], 0u);
  EXPECT_NE(senders[0], senders[1]);
  EXPECT_EQ(senders[2], senders[0]);
  EXPECT_EQ(senders[3], 0u);
  EXPECT_TRUE(winmsg::IsSenderConnected(senders[0]));
  EXPECT_FALSE(winmsg::IsSenderConnected(0));

  EXPECT_EQ(winmsg::SendMessage(first.handle, kQuit, 0, 0), 1);
  ASSERT_TRUE(first.child.waitFinished());
  QDeadlineTimer deadline(30000);
  while (winmsg::IsSenderConnected(senders[0]) && !deadline.hasExpired())
    winmsg::ProcessMessages(50);
  EXPECT_FALSE(winmsg::IsSenderConnected(senders[0]));
  EXPECT_TRUE(winmsg::IsSenderConnected(senders[1]));
}

// Messages reach a program that only runs its Qt event loop; a window may
// destroy itself while it handles one.
TEST(WindowMessages, DeliveredByTheQtEventLoop) {
  struct Case {
    bool destroysItself;
    QString expected;
  };
  for (const Case& c : {Case{false, "RESULT 35"}, Case{true, "FAILED 1"}}) {
    std::vector<std::pair<winmsg::WPARAM, winmsg::LPARAM>> got;
    std::unique_ptr<winmsg::Window> own;
    std::error_code error;
    own = winmsg::Window::Create(
        [&](winmsg::UINT msg, winmsg::WPARAM w, winmsg::LPARAM l) -> winmsg::LRESULT {
          if (msg != 0x410) return 0;
          got.emplace_back(w, l);
          if (c.destroysItself) own.reset();
          return static_cast<winmsg::LRESULT>(w) * l;
        },
        "", error);
    ASSERT_TRUE(own) << error.message();
    const HWND handle = own->handle();
    TestChild sender("winmsg_probe",
                     {"send", QString::number(handle, 16), "0x410", "5", "7"});
    QEventLoop loop;
    QObject::connect(&sender.process(), &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    if (sender.process().state() != QProcess::NotRunning) loop.exec();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], std::make_pair(winmsg::WPARAM{5}, winmsg::LPARAM{7}));
    EXPECT_EQ(sender.waitLine("", 1000, false), c.expected);
    EXPECT_EQ(winmsg::IsWindow(handle), !c.destroysItself);
  }
}

// A program that used the layer before its application object existed still
// serves the windows it makes afterwards.
TEST(WindowMessages, WindowMadeAfterEarlyUseIsServed) {
  Probe probe("Probe Early", "serve-early");
  ASSERT_NE(probe.handle, 0u);
  winmsg::LRESULT result = 0;
  ASSERT_TRUE(winmsg::SendMessageTimeout(probe.handle, kAdd, 2, 3, winmsg::SMTO_NORMAL, 3000,
                                         &result));
  EXPECT_EQ(result, 5);
}

// A receiver out of descriptors neither spins on its waiting connections nor
// loses them: once descriptors are free again it serves them.
TEST(WindowMessages, ReceiverOutOfDescriptorsRestsAndRecovers) {
  Probe probe("Probe Starved", "serve-starved");
  ASSERT_NE(probe.handle, 0u);
  std::error_code error;
  const auto folder = winmsg::detail::RuntimeFolder(error);
  ASSERT_TRUE(folder) << error.message();
  const std::string path = *folder + "/" + winmsg::detail::SocketName(probe.handle);
  std::vector<int> waiting;
  for (int i = 0; i < 3; ++i) {
    const int fd = winmsg::detail::ConnectSocket(path);
    ASSERT_GE(fd, 0);
    waiting.push_back(fd);
  }
  const auto cpu = probe.child.waitLine("CPU ", 10000, false);
  ASSERT_TRUE(cpu);
  // A spinning listener burns the whole 1.5 s; a resting one a few ms.
  EXPECT_LT(cpu->toInt(), 500);
  for (int fd : waiting) {
    winmsg::detail::Frame frame{winmsg::detail::kRequest, kAdd, 1, 20, 22};
    ASSERT_EQ(::send(fd, &frame, sizeof frame, MSG_NOSIGNAL), static_cast<ssize_t>(sizeof frame));
    pollfd p{fd, POLLIN, 0};
    winmsg::detail::Frame reply{};
    ASSERT_EQ(::poll(&p, 1, 5000), 1);
    ASSERT_EQ(::recv(fd, &reply, sizeof reply, 0), static_cast<ssize_t>(sizeof reply));
    EXPECT_EQ(reply.lParam, 42);
    ::close(fd);
  }
}

}  // namespace
