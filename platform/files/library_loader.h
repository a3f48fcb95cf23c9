#pragma once
// Libraries bound by file name. The programs name a library as the Windows
// build did ("trov5wui.dll"); on disk it is lib<name>.so. A library is looked
// for beside the program first, then through the loader's own search (the
// program's RUNPATH, the system folders).

#include <QString>

#include <memory>

class LoadedLibrary {
 public:
  // Loads the library; isLoaded() tells whether that worked. Freed when the
  // object goes away.
  explicit LoadedLibrary(const QString& dllName);
  ~LoadedLibrary();
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;

  bool isLoaded() const { return handle_ != nullptr; }
  // Leaves the library loaded for the rest of the process: its reference
  // is never given back, and this object holds nothing afterwards. The
  // addresses taken from it stay good.
  void keepLoaded() { handle_ = nullptr; }
  // The address of an exported function, or nullptr.
  void* symbol(const char* name) const;
  template <typename F>
  F function(const char* name) const {
    return reinterpret_cast<F>(symbol(name));
  }

  // "trov5wui.dll" -> "libtrov5wui.so"; a name that is already a path or a
  // .so name is kept.
  static QString fileNameFor(const QString& dllName);
  // The file that would be loaded: the program folder's copy when present.
  static QString resolve(const QString& dllName);

 private:
  void* handle_ = nullptr;
};
