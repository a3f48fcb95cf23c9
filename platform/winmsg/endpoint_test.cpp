#include "platform/winmsg/endpoint.h"
#include "testsupport/test_child.h"
#include "platform/winmsg/winmsg.h"
#include "testsupport/test_environment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

using winmsg::Error;

// A window counting its messages; null, with the failure added, when it
// cannot be made: callers ASSERT on it before they use it.
std::unique_ptr<winmsg::Window> makeWindow(int* count, std::string_view title = "") {
  std::error_code error;
  auto window = winmsg::Window::Create(
      [count](winmsg::UINT, winmsg::WPARAM, winmsg::LPARAM) -> winmsg::LRESULT {
        ++*count;
        return 1;
      },
      title, error);
  if (!window) ADD_FAILURE() << "the window could not be made: " << error.message();
  return window;
}

// Points XDG_RUNTIME_DIR at a folder for one scope, however the scope ends.
class RuntimeFolderSwitch {
 public:
  explicit RuntimeFolderSwitch(const std::string& folder)
      : saved_(std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "") {
    ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
  }
  ~RuntimeFolderSwitch() { ::setenv("XDG_RUNTIME_DIR", saved_.c_str(), 1); }
  RuntimeFolderSwitch(const RuntimeFolderSwitch&) = delete;
  RuntimeFolderSwitch& operator=(const RuntimeFolderSwitch&) = delete;

 private:
  std::string saved_;
};

TEST(Titles, AnyBytesRoundTripAndTooLongIsRefused) {
  int count = 0;
  const std::string odd = "a/b %\xE9\n..";
  auto window = makeWindow(&count, odd);
  ASSERT_TRUE(window);
  EXPECT_EQ(winmsg::FindWindow(odd), window->handle());

  std::error_code error;
  EXPECT_TRUE(window->SetTitle("Renamed", error));
  EXPECT_EQ(winmsg::FindWindow(odd), 0u);
  EXPECT_EQ(winmsg::FindWindow("Renamed"), window->handle());

  EXPECT_FALSE(window->SetTitle(std::string(200, '#'), error));
  EXPECT_EQ(error, Error::kBadTitle);
  EXPECT_EQ(window->title(), "Renamed");
  EXPECT_FALSE(winmsg::Window::Create({}, std::string(300, 'x'), error));
  EXPECT_EQ(error, Error::kBadTitle);

  window.reset();
  EXPECT_EQ(winmsg::FindWindow("Renamed"), 0u);
}

// Processes of another user cannot talk to a window: the folder keeps them
// out, and one privileged enough to pass the folder is refused by the window.
TEST(Credentials, AnotherUsersProcessIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "switching to another user needs root";
  int count = 0;
  auto window = makeWindow(&count);
  ASSERT_TRUE(window);
  std::error_code error;
  const auto folder = winmsg::detail::RuntimeFolder(error);
  ASSERT_TRUE(folder) << error.message();
  const std::string path = *folder + "/" + winmsg::detail::SocketName(window->handle());

  struct Case {
    const char* as;
    const char* outcome;
    int delivered;
  };
  for (const Case& c : {Case{"same", "REPLIED", 1}, Case{"nobody", "UNREACHABLE", 0},
                        Case{"nobody-dac", "REFUSED", 0}}) {
    count = 0;
    testsupport::TestChild child("winmsg_probe",
                                     {"connect-as", c.as, QString::fromStdString(path)});
    ASSERT_TRUE(child.waitFinished());
    ASSERT_FALSE(child.lines().isEmpty()) << c.as;
    EXPECT_EQ(child.lines().last(), c.outcome) << c.as;
    EXPECT_EQ(count, c.delivered) << c.as;
  }
}

// The layer works only in a folder that is the user's alone.
TEST(RuntimeFolder, UnsafeFolderIsRefused) {
  enum class Flaw { kOpenToOthers, kOtherOwner, kSymlink };
  for (Flaw flaw : {Flaw::kOpenToOthers, Flaw::kOtherOwner, Flaw::kSymlink}) {
    if (flaw == Flaw::kOtherOwner && ::geteuid() != 0) continue;
    SCOPED_TRACE(static_cast<int>(flaw));
    const std::string root = testsupport::makeRuntimeScratchDir().toStdString();
    const std::string folder = root + "/sortavo-winmsg";
    switch (flaw) {
      case Flaw::kOpenToOthers:
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
        break;
      case Flaw::kOtherOwner:
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
        break;
      case Flaw::kSymlink:
        ASSERT_EQ(::mkdir((root + "/elsewhere").c_str(), 0700), 0);
        ASSERT_EQ(::symlink((root + "/elsewhere").c_str(), folder.c_str()), 0);
        break;
    }
    const RuntimeFolderSwitch runtime(root);
    std::error_code error;
    EXPECT_FALSE(winmsg::Window::Create({}, "Anything", error));
    EXPECT_EQ(error, Error::kAccessDenied);
    EXPECT_FALSE(winmsg::SendMessageTimeout(0x1234, 0x401, 0, 0, 0, 100, nullptr));
    EXPECT_EQ(winmsg::GetLastError(), Error::kAccessDenied);
  }
}

TEST(RuntimeFolder, MadePrivateWhenMissing) {
  const std::string root = testsupport::makeRuntimeScratchDir().toStdString();
  const RuntimeFolderSwitch runtime(root);
  int count = 0;
  auto window = makeWindow(&count, "Private");
  struct stat info {};
  ASSERT_EQ(::stat((root + "/sortavo-winmsg").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ASSERT_TRUE(window);
  EXPECT_EQ(winmsg::SendMessage(window->handle(), 0x401, 0, 0), 1);
  EXPECT_EQ(count, 1);
}

}  // namespace
