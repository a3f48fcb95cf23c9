/*
 * Binds a shared library by its Windows-style name: the constructor has resolve turn the name into
 * a path, with fileNameFor giving the file's name, and keeps the handle that symbol searches and
 * the destructor releases.
 */
#include "platform/files/library_loader.h"

#include <dlfcn.h>

#include <QFileInfo>

#include "platform/files/file_names.h"

QString LoadedLibrary::fileNameFor(const QString& dllName) {
  if (dllName.contains('/') || dllName.endsWith(".so")) return dllName;
  QString base = dllName;
  if (base.endsWith(".dll", Qt::CaseInsensitive)) base.chop(4);
  return "lib" + base + ".so";
}

QString LoadedLibrary::resolve(const QString& dllName) {
  const QString fileName = fileNameFor(dllName);
  if (fileName.contains('/')) return fileName;
  const QString besideProgram = files::ProgramFolder() + '/' + fileName;
  if (QFileInfo::exists(besideProgram)) return besideProgram;
  return fileName;
}

LoadedLibrary::LoadedLibrary(const QString& dllName) {
  // RTLD_NOW makes an unresolved function fail the load here instead of at its first call.
  handle_ = ::dlopen(QFile::encodeName(resolve(dllName)).constData(), RTLD_NOW | RTLD_LOCAL);
}

LoadedLibrary::~LoadedLibrary() {
  if (handle_) ::dlclose(handle_);
}

void* LoadedLibrary::symbol(const char* name) const {
  return handle_ ? ::dlsym(handle_, name) : nullptr;
}
