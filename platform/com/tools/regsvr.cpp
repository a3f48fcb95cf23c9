// Registers or unregisters an in-process server library in the registration
// store of the user running it, as the system's server registration tool
// does: sortavo_regsvr [-u] <library>. Exit code 0 on success; 1 when the
// entry point failed (its HRESULT is printed), 2 for a wrong command line,
// 3 when the library cannot be loaded, 4 when it lacks the entry point.

#include <dlfcn.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

#include "platform/com/com_abi.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  const bool unregister = !args.isEmpty() && args.front() == "-u";
  if (unregister) args.pop_front();
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: sortavo_regsvr [-u] <library>\n");
    return 2;
  }
  const QString path = QFileInfo(args.front()).absoluteFilePath();
  void* handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    std::fprintf(stderr, "cannot load %s: %s\n", qPrintable(path), ::dlerror());
    return 3;
  }
  const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
  auto fn = reinterpret_cast<com::DllRegisterServerFn>(::dlsym(handle, entry));
  if (!fn) {
    std::fprintf(stderr, "%s has no %s\n", qPrintable(path), entry);
    ::dlclose(handle);
    return 4;
  }
  const com::HRESULT hr = fn();
  ::dlclose(handle);
  if (hr != com::S_OK) {
    std::fprintf(stderr, "%s of %s failed: 0x%08X\n", entry, qPrintable(path),
                 static_cast<unsigned>(hr));
    return 1;
  }
  return 0;
}
