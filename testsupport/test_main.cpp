// The main of every test program: a private environment, then a
// QApplication on the offscreen platform, then GoogleTest.

#include "testsupport/mouse_buttons.h"
#include "testsupport/test_environment.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdio>
#include <exception>

#if defined(SORTAVO_SANITIZE)
#include <dlfcn.h>

namespace {
// SANE's test backend keeps one allocation it never frees. libsane unloads
// the backend at sane_exit, so LeakSanitizer's report cannot name it and no
// suppression could match; loaded here for good, the backend keeps its name
// and scripts/lsan.supp suppresses exactly that leak.
void keepSaneTestBackendLoaded() {
  for (const char* path : {"/usr/lib/x86_64-linux-gnu/sane/libsane-test.so.1",
                           "/usr/lib/sane/libsane-test.so.1"}) {
    if (::dlopen(path, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE)) return;
  }
}
}  // namespace
#endif

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Checked at each test's end before its result is printed (end events
  // reach the listeners in reverse order), so a failure it adds is the
  // test's own.
  testing::UnitTest::GetInstance()->listeners().Append(new testsupport::MouseButtonsCheck);
  try {
    testsupport::setUpProcessEnvironment();
  } catch (const std::exception& e) {
    // No test can run without its folders: said plainly, not as a crash.
    std::fprintf(stderr, "The tests' private folders could not be made: %s\n", e.what());
    return 1;
  }
#if defined(SORTAVO_SANITIZE)
  keepSaneTestBackendLoaded();
#endif
  int result = 0;
  {
    QApplication app(argc, argv);
    result = RUN_ALL_TESTS();
  }
  testsupport::tearDownProcessEnvironment();
  return result;
}
