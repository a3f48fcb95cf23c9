// No export of libtrovecfc.so lets an exception reach its caller, even when
// memory runs out inside it. This program replaces operator new so that
// allocations can be made to fail on demand; the library, loaded by name,
// allocates through it too.

#include "commandlib/trovecfc.h"
#include "testsupport/test_environment.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> g_failAllocations{false};
}  // namespace

void* operator new(std::size_t size) {
  if (g_failAllocations.load()) throw std::bad_alloc();
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

std::int32_t quietCallback(std::int32_t) { return 0; }

template <typename F>
F bind(void* handle, const char* name) {
  return reinterpret_cast<F>(::dlsym(handle, name));
}

struct FailingAllocations {
  FailingAllocations() { g_failAllocations = true; }
  ~FailingAllocations() { g_failAllocations = false; }
};

TEST(ExportsWithoutMemory, NoExceptionReachesTheCaller) {
  const QString path = QCoreApplication::applicationDirPath() + "/libtrovecfc.so";
  void* handle = ::dlopen(path.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_TRUE(handle) << ::dlerror();
  const QString log = testsupport::makeScratchDir("ecflog") + "/ecf.log";
  bind<trovecfc::PFN_ECFSetLogFile>(handle, "ECFSetLogFile")(log.toLocal8Bit().constData());
  ASSERT_EQ(bind<trovecfc::PFN_ECFListen>(handle, "ECFListen")(&quietCallback), 1);

  const auto dequeue = bind<trovecfc::PFN_ECFDequeue>(handle, "ECFDequeue");
  const auto argCount = bind<trovecfc::PFN_ECFGetCommandArgCnt>(handle, "ECFGetCommandArgCnt");
  const auto commandId = bind<trovecfc::PFN_ECFGetCommandId>(handle, "ECFGetCommandId");
  const auto isEmpty = bind<trovecfc::PFN_ECFQueueIsEmpty>(handle, "ECFQueueIsEmpty");
  const auto isConnected = bind<trovecfc::PFN_ECFIsConnected>(handle, "ECFIsConnected");
  const auto disconnect = bind<trovecfc::PFN_ECFDisconnect>(handle, "ECFDisconnect");
  {
    FailingAllocations failing;
    EXPECT_NO_THROW(dequeue());
    EXPECT_NO_THROW(argCount());
    EXPECT_NO_THROW(commandId());
    EXPECT_NO_THROW(isEmpty());
    EXPECT_NO_THROW(isConnected());
    // Disconnecting writes its trace line, which needs memory.
    std::int32_t result = 0;
    EXPECT_NO_THROW(result = disconnect());
    EXPECT_EQ(result, 1);
  }
}

}  // namespace
