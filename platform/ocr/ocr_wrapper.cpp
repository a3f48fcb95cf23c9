/*
 * Forwards typed calls to the recognition library, looking up each function by name on its first
 * use and keeping the pointer in a function-local static. Strings are converted to UTF-8 on the
 * way in and back to QString on the way out.
 */
#include "platform/ocr/ocr_wrapper.h"

#include "platform/files/library_loader.h"

namespace trovocr3 {

namespace {

constexpr const char* kLibrary = "trovocr3.dll";

const LoadedLibrary& library() {
  // Constructed once per process; the check below runs on each lookup and throws while the library
  // is not loaded.
  static const LoadedLibrary loaded{QString::fromLatin1(kLibrary)};
  if (!loaded.isLoaded()) {
    throw BindError(53, std::string("File not found: ") + kLibrary);
  }
  return loaded;
}

template <typename F>
F bind(const char* name) {
  // Callers store the result in a static. If this throws, that static stays uninitialised, so the
  // next call tries the lookup again.
  F f = library().function<F>(name);
  if (f == nullptr) {
    throw BindError(453, std::string("Can't find DLL entry point ") + name + " in " + kLibrary);
  }
  return f;
}

}  // namespace

void SetLogFile(const QString& path) {
  static auto f = bind<void (*)(const char*)>("SetLogFile");
  // The UTF-8 temporary lives until the call returns, so the pointer is valid just that long.
  f(path.toUtf8().constData());
}

void SetWorkingDir(const QString& folder) {
  static auto f = bind<void (*)(const char*)>("SetWorkingDir");
  f(folder.toUtf8().constData());
}

int InitEngine(std::intptr_t window, const QString& initText) {
  static auto f = bind<std::int16_t (*)(std::intptr_t, const char*)>("InitEngine");
  return f(window, initText.toUtf8().constData());
}

void OcrSetCaption(int which, const QString& text) {
  static auto f = bind<void (*)(std::int32_t, const char*)>("OcrSetCaption");
  f(which, text.toUtf8().constData());
}

int OcrSetProgress(int pos, int max, int mode) {
  static auto f =
      bind<std::int32_t (*)(std::int32_t, std::int32_t, std::int32_t)>("OcrSetProgress");
  return f(pos, max, mode);
}

void SetLanguages(int primary, int secondary) {
  static auto f = bind<void (*)(std::int32_t, std::int32_t)>("SetLanguages");
  f(primary, secondary);
}

void SetDocumentTotal(int total) {
  static auto f = bind<void (*)(std::int32_t)>("SetDocumentTotal");
  f(total);
}

void SetDocumentIndex(int index) {
  static auto f = bind<void (*)(std::int32_t)>("SetDocumentIndex");
  f(index);
}

QString ProcessPageMem2(std::intptr_t dib, int& status, int reserved) {
  static auto f =
      bind<const char* (*)(std::intptr_t, std::int32_t*, std::int32_t)>("ProcessPageMem2");
  // Starts as not recognised, which is what the caller sees if the library leaves it untouched.
  std::int32_t s = 1;
  const char* text = f(dib, &s, reserved);
  status = s;
  return QString::fromUtf8(text ? text : "");
}

}  // namespace trovocr3
