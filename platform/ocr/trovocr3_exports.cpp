// The nine functions of libtrovocr3.so, bound by name by the programs. Texts
// are UTF-8. No exception leaves a function: a failure is logged and
// answered as "not ready" or "not recognised".

#include <cstdint>
#include <exception>

#include "platform/ocr/ocr_session.h"

// C linkage keeps the names unmangled for lookup by name, and default visibility exports them even
// when the build hides symbols.
#define TROVOCR_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// R is deduced from failed alone and the body's result is converted to it, so callers give failed
// the exact return type. The logging has its own try because it can throw as well, and an
// exception leaving a noexcept function would end the process.
template <typename F, typename R>
R guarded(const char* what, R failed, F&& body) noexcept {
  try {
    return body();
  } catch (const std::exception& e) {
    try {
      trovocr::Session::instance().log().line(std::string(what) + " failed: " + e.what());
    } catch (...) {
    }
  } catch (...) {
    try {
      trovocr::Session::instance().log().line(std::string(what) + " failed");
    } catch (...) {
    }
  }
  return failed;
}

}  // namespace

TROVOCR_EXPORT void SetLogFile(const char* path) {
  // The 0 here and in the other void functions only gives guarded a type to return; it is dropped.
  guarded("SetLogFile", 0, [&] {
    trovocr::Session::instance().setLogFile(path);
    return 0;
  });
}

TROVOCR_EXPORT void SetWorkingDir(const char* folder) {
  guarded("SetWorkingDir", 0, [&] {
    trovocr::Session::instance().setWorkingDir(folder);
    return 0;
  });
}

TROVOCR_EXPORT std::int16_t InitEngine(std::intptr_t window, const char* initText) {
  return guarded("InitEngine", std::int16_t(0), [&] {
    return std::int16_t(trovocr::Session::instance().initEngine(window, initText));
  });
}

TROVOCR_EXPORT void OcrSetCaption(std::int32_t which, const char* text) {
  guarded("OcrSetCaption", 0, [&] {
    trovocr::Session::instance().setCaption(which, text);
    return 0;
  });
}

TROVOCR_EXPORT std::int32_t OcrSetProgress(std::int32_t pos, std::int32_t max, std::int32_t mode) {
  // A failure answers 1, the same as "not cancelled", so an error in the progress display doesn't
  // stop the caller's run; 0 is the answer after a cancel.
  return guarded("OcrSetProgress", std::int32_t(1), [&] {
    return std::int32_t(trovocr::Session::instance().setProgress(pos, max, mode));
  });
}

TROVOCR_EXPORT void SetLanguages(std::int32_t primary, std::int32_t secondary) {
  guarded("SetLanguages", 0, [&] {
    trovocr::Session::instance().setLanguages(primary, secondary);
    return 0;
  });
}

TROVOCR_EXPORT void SetDocumentTotal(std::int32_t total) {
  guarded("SetDocumentTotal", 0, [&] {
    trovocr::Session::instance().setDocumentTotal(total);
    return 0;
  });
}

TROVOCR_EXPORT void SetDocumentIndex(std::int32_t index) {
  guarded("SetDocumentIndex", 0, [&] {
    trovocr::Session::instance().setDocumentIndex(index);
    return 0;
  });
}

TROVOCR_EXPORT const char* ProcessPageMem2(std::intptr_t dib, std::int32_t* status,
                                           std::int32_t /*reserved*/) {
  // Set before any work, so an exception thrown before processPage writes its own status leaves 1,
  // "not recognised", with the empty text. A null status is allowed here and is passed on as it
  // is.
  if (status != nullptr) *status = 1;
  return guarded("ProcessPageMem2", "",
                 [&] { return trovocr::Session::instance().processPage(dib, status); });
}
