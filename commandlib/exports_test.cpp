// The exports of the real libtrovecfc.so, loaded by name as the program
// loads it.

#include "commandlib/ecf_protocol.h"
#include "commandlib/trovecfc.h"
#include "platform/com/bstr.h"
#include "platform/com/variant.h"
#include "testsupport/pump_until.h"
#include "testsupport/test_child.h"
#include "platform/winmsg/winmsg.h"
#include "testsupport/test_environment.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QRegularExpression>
#include <QTimer>
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <vector>

namespace {

// Loads the library and looks up its exports by name. The handle is not closed, so library state
// outlives a test, which is why the fixture disconnects after each one.
struct Library {
  Library() {
    const QString path = QCoreApplication::applicationDirPath() + "/libtrovecfc.so";
    handle = ::dlopen(path.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    // Leaves every pointer null and `missing` empty, so SetUp has to test the handle before it
    // looks at `missing`.
    if (!handle) return;
    bind("ECFSetLogFile", setLogFile);
    bind("ECFListen", listen);
    bind("ECFReply", reply);
    bind("ECFDequeue", dequeue);
    bind("ECFGetCommandArgCnt", argCount);
    bind("ECFGetCommandArg", arg);
    bind("ECFGetCommandId", commandId);
    bind("ECFQueueIsEmpty", queueIsEmpty);
    bind("ECFIsConnected", isConnected);
    bind("ECFDisconnect", disconnect);
    bind("ECFGrantRequest", grant);
    bind("ECFGetCommandClient", commandClient);
    bind("ECFReplyTo", replyTo);
    bind("DllCanUnloadNow", canUnloadNow);
    bind("DllGetClassObject", getClassObject);
    bind("DllRegisterServer", registerServer);
  }
  // F is deduced from the field, and dlsym knows no types: a field whose signature differs from
  // the export still binds and only fails when called. Absent names are collected so that SetUp
  // can report one.
  template <typename F>
  void bind(const char* name, F& function) {
    function = reinterpret_cast<F>(::dlsym(handle, name));
    if (!function) missing.push_back(name);
  }

  void* handle = nullptr;
  std::vector<std::string> missing;
  trovecfc::PFN_ECFSetLogFile setLogFile = nullptr;
  trovecfc::PFN_ECFListen listen = nullptr;
  trovecfc::PFN_ECFReply reply = nullptr;
  trovecfc::PFN_ECFDequeue dequeue = nullptr;
  trovecfc::PFN_ECFGetCommandArgCnt argCount = nullptr;
  trovecfc::PFN_ECFGetCommandArg arg = nullptr;
  trovecfc::PFN_ECFGetCommandId commandId = nullptr;
  trovecfc::PFN_ECFQueueIsEmpty queueIsEmpty = nullptr;
  trovecfc::PFN_ECFIsConnected isConnected = nullptr;
  trovecfc::PFN_ECFDisconnect disconnect = nullptr;
  trovecfc::PFN_ECFGrantRequest grant = nullptr;
  trovecfc::PFN_ECFGetCommandClient commandClient = nullptr;
  trovecfc::PFN_ECFReplyTo replyTo = nullptr;
  com::HRESULT (*canUnloadNow)() = nullptr;
  com::HRESULT (*getClassObject)(const com::GUID*, const com::GUID*, void**) = nullptr;
  com::HRESULT (*registerServer)() = nullptr;
};

class Exports : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(lib.handle, nullptr) << ::dlerror();
    ASSERT_TRUE(lib.missing.empty()) << lib.missing.front();
  }
  void TearDown() override {
    // TearDown runs even when an assertion in SetUp failed, and then the pointer may be null.
    if (lib.disconnect) lib.disconnect();
  }
  // The argument as a host reads it: a new BSTR of bytes, never null.
  std::optional<std::string> argument(int index) {
    // Takes ownership of the BSTR the export returned. A null becomes nullopt, which compares
    // unequal to "", so the tests can tell a null from an empty text.
    com::BstrPtr text(lib.arg(index));
    if (!text) return std::nullopt;
    return com::BstrBytes(text.get());
  }
  // Counts instead of using FindWindow, which would not reveal a second window of the same title.
  int serverWindows() {
    int count = 0;
    for (const auto& window : winmsg::EnumWindows()) count += window.title == "ECF Server";
    return count;
  }

  Library lib;
};

TEST_F(Exports, WithoutServerNothingHappens) {
  EXPECT_EQ(lib.disconnect(), 1);
  EXPECT_EQ(lib.grant(1), 0);
  EXPECT_EQ(lib.reply(trovecfc::ECF_REPLY_BOOL, com::MakeBool(true)), 0);
  EXPECT_EQ(lib.replyTo(0, trovecfc::ECF_REPLY_BOOL, com::MakeBool(true)), 0);
  EXPECT_EQ(lib.dequeue(), 0);
  EXPECT_EQ(lib.commandClient(), 0u);
  EXPECT_EQ(lib.commandId(), 0);
  EXPECT_EQ(lib.argCount(), 0);
  EXPECT_EQ(argument(0), "");
  EXPECT_EQ(lib.queueIsEmpty(), 1);
  EXPECT_EQ(lib.isConnected(), 0);
  EXPECT_EQ(lib.canUnloadNow(), com::S_OK);
  // Starts as a non-null pointer, its own address, so the null check below proves that the call
  // cleared it.
  void* object = &object;
  EXPECT_EQ(lib.getClassObject(nullptr, nullptr, &object), com::CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(lib.registerServer(), com::S_OK);
  EXPECT_EQ(lib.setLogFile(nullptr), 1);
}

// The callback receives a reason and no context pointer, so what it records has to live in
// globals, which each test clears before listening.
std::vector<std::int32_t> g_first, g_second;
std::int32_t first(std::int32_t reason) {
  g_first.push_back(reason);
  return 0;
}
std::int32_t second(std::int32_t reason) {
  g_second.push_back(reason);
  return 0;
}

// Listening twice keeps one window and the latest callback, which the
// window calls from the Qt event loop when a client (here: a window that
// does not exist) connects.
TEST_F(Exports, ListenTwiceKeepsOneWindowAndTheNewCallback) {
  g_first.clear();
  g_second.clear();
  const QString log = testsupport::makeScratchDir("log") + "/ecf.log";
  EXPECT_EQ(lib.setLogFile(log.toLocal8Bit().constData()), 1);
  EXPECT_EQ(lib.listen(&first), 1);
  EXPECT_EQ(lib.listen(&second), 1);
  EXPECT_EQ(serverWindows(), 1);
  EXPECT_EQ(lib.canUnloadNow(), com::S_FALSE);
  const winmsg::HWND server = winmsg::FindWindow(trovecfc::kServerTitle);
  ASSERT_NE(server, 0u);

  // Sends WM_ECF (0x4FF) with wParam 77 as the client window and lParam 5, MSG_CONNECT.
  testsupport::TestChild client(
      "winmsg_probe", {"send", QString::number(server, 16), "0x4ff", "77", "5"});
  QEventLoop loop;
  QObject::connect(&client.process(), &QProcess::finished, &loop, &QEventLoop::quit);
  QTimer::singleShot(5000, &loop, &QEventLoop::quit);
  // The server window is served by this thread, so the wait has to run an event loop or the probe
  // would get no answer. A probe that has already ended sends no further finished signal; the
  // state test avoids sitting out the 5 seconds.
  if (client.process().state() != QProcess::NotRunning) loop.exec();
  EXPECT_EQ(client.waitLine("", 1000, false), "RESULT 0");
  EXPECT_TRUE(g_first.empty());
  EXPECT_EQ(g_second, std::vector<std::int32_t>{trovecfc::ECF_CB_CONNECT});

  // The recorded client is no window: nothing to grant; a reply goes into
  // the void and still counts as sent.
  EXPECT_EQ(lib.isConnected(), 0);
  EXPECT_EQ(lib.grant(1), 0);
  // No command has been taken, so the reply falls back to the client that connected last, 77.
  // SendReplyTo returns 0 only without a client or on an exception.
  EXPECT_EQ(lib.reply(trovecfc::ECF_REPLY_NUM, com::MakeI4(1)), 1);

  // Nothing pending: id 0; arguments out of range are empty, not null.
  EXPECT_EQ(lib.queueIsEmpty(), 1);
  EXPECT_EQ(lib.dequeue(), 0);
  EXPECT_EQ(lib.commandId(), 0);
  EXPECT_EQ(argument(-1), "");
  EXPECT_EQ(argument(0), "");

  // Called here and not left to TearDown, because the checks below need the window gone and the
  // closing trace line written. The second call in TearDown finds no server and does no harm.
  EXPECT_EQ(lib.disconnect(), 1);
  EXPECT_EQ(winmsg::FindWindow(trovecfc::kServerTitle), 0u);
  EXPECT_EQ(lib.canUnloadNow(), com::S_OK);

  QFile file(log);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // Each line ends in "\r\n", so the split leaves an empty last part that has to be skipped for
  // lines.last() to be the final entry.
  const QStringList lines = QString::fromUtf8(file.readAll()).split("\r\n", Qt::SkipEmptyParts);
  ASSERT_GE(lines.size(), 3);
  const QRegularExpression format(
      R"(^ECF Lib    \[\d{4}-\d\d-\d\d\] \[\d\d:\d\d:\d\d\]: \S.*$)");
  for (const QString& line : lines) EXPECT_TRUE(format.match(line).hasMatch()) << line.toStdString();
  EXPECT_TRUE(lines.first().endsWith("Listening"));
  EXPECT_TRUE(lines.last().endsWith("Disconnected"));
}

std::vector<std::int32_t> g_events;
std::int32_t record(std::int32_t reason) {
  g_events.push_back(reason);
  return 0;
}

// Two programs ask to connect before the host grants: one grant answers
// both, and each sends its command.
TEST_F(Exports, EveryClientThatAskedBeforeTheGrantIsGranted) {
  g_events.clear();
  ASSERT_EQ(lib.listen(&record), 1);
  const QStringList args{"--grant-timeout", "60000", "--no-reply", "[1]"};
  testsupport::TestChild first("ecfclient", args), second("ecfclient", args);
  // Counts each reason instead of comparing the whole sequence, as the order of events from two
  // separate programs is not fixed.
  const auto count = [](std::int32_t reason) {
    return std::count(g_events.begin(), g_events.end(), reason);
  };
  // Both requests have to be in before the grant: granting empties the list of waiting clients, so
  // a later one would need another grant.
  ASSERT_TRUE(testsupport::pumpUntil([&] { return count(trovecfc::ECF_CB_CONNECT) == 2; }));
  // The result is 1 as soon as one client is granted, so it does not show that both were. The exit
  // codes and the two command events below do.
  EXPECT_EQ(lib.grant(0), 1);
  // The clients' commands arrive only while this thread pumps messages. The limit of 90 seconds
  // outlasts their 60-second grant time-out, so an ungranted client can end by itself and show up
  // in its exit code.
  ASSERT_TRUE(testsupport::pumpUntil([&] { return !first.running() && !second.running(); }, 90000));
  EXPECT_EQ(first.process().exitCode(), 0);
  EXPECT_EQ(second.process().exitCode(), 0);
  EXPECT_EQ(count(trovecfc::ECF_CB_COMMAND), 2);
  EXPECT_EQ(count(trovecfc::ECF_CB_CONNECT), 2);
}

}  // namespace
