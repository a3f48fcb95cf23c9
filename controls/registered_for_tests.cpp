// Linked into the test programs of hosts of the control library: before
// their tests run, the build's libTrovBtn.so is registered in the test
// process's own registration store, as the installer registers it.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include "platform/com/com_abi.h"

namespace {

class TrovBtnRegistered : public testing::Environment {
 public:
  void SetUp() override {
    void* library = ::dlopen(SORTAVO_TROVBTN_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(library) << ::dlerror();
    auto registerServer =
        reinterpret_cast<com::DllRegisterServerFn>(::dlsym(library, "DllRegisterServer"));
    ASSERT_TRUE(registerServer);
    ASSERT_EQ(registerServer(), com::S_OK);
    ::dlclose(library);
  }
};

[[maybe_unused]] testing::Environment* const g_registered =
    testing::AddGlobalTestEnvironment(new TrovBtnRegistered);

}  // namespace
