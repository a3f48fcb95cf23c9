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

std::unique_ptr<winmsg::Window> makeWindow(int* count, std::string_view title = "") {
  std::error_code error;
  auto window = winmsg::Window::Create(
      [count](winmsg::UINT, winmsg::WPARAM, winmsg::LPARAM) -> winmsg::LRESULT {
        ++*count;
        return 1;
      },
      title, error);
  EXPECT_TRUE(window) << error.message();
  return window;
}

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
  const std::string path =
      *winmsg::detail::RuntimeFolder(error) + "/" + winmsg::detail::SocketName(window->handle());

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
  const std::string saved = std::getenv("XDG_RUNTIME_DIR");
  for (Flaw flaw : {Flaw::kOpenToOthers, Flaw::kOtherOwner, Flaw::kSymlink}) {
    if (flaw == Flaw::kOtherOwner && ::geteuid() != 0) continue;
    SCOPED_TRACE(static_cast<int>(flaw));
    const std::string root = testsupport::makeScratchDir("runtime").toStdString();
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
    ::setenv("XDG_RUNTIME_DIR", root.c_str(), 1);
    std::error_code error;
    EXPECT_FALSE(winmsg::Window::Create({}, "Anything", error));
    EXPECT_EQ(error, Error::kAccessDenied);
    EXPECT_FALSE(winmsg::SendMessageTimeout(0x1234, 0x401, 0, 0, 0, 100, nullptr));
    EXPECT_EQ(winmsg::GetLastError(), Error::kAccessDenied);
    ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
  }
}

TEST(RuntimeFolder, MadePrivateWhenMissing) {
  const std::string saved = std::getenv("XDG_RUNTIME_DIR");
  const std::string root = testsupport::makeScratchDir("runtime").toStdString();
  ::setenv("XDG_RUNTIME_DIR", root.c_str(), 1);
  int count = 0;
  auto window = makeWindow(&count, "Private");
  struct stat info {};
  ASSERT_EQ(::stat((root + "/sortavo-winmsg").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(winmsg::SendMessage(window->handle(), 0x401, 0, 0), 1);
  window.reset();
  ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
}

}  // namespace
