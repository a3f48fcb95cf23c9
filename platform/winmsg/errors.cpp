#include "platform/winmsg/winmsg.h"

namespace winmsg {
namespace {

class Category : public std::error_category {
 public:
  const char* name() const noexcept override { return "winmsg"; }
  std::string message(int value) const override {
    switch (static_cast<Error>(value)) {
      case Error::kNone: return "no error";
      case Error::kWindowGone: return "the window does not exist";
      case Error::kTimedOut: return "the window did not answer in time";
      case Error::kNotResponding: return "the window is not responding";
      case Error::kAccessDenied: return "the window or its folder belongs to another user";
      case Error::kBadTitle: return "the window title is too long";
      case Error::kSystem: return "a system call failed";
    }
    return "unknown error";
  }
};

}  // namespace

const std::error_category& ErrorCategory() {
  static const Category category;
  return category;
}

std::error_code make_error_code(Error e) { return {static_cast<int>(e), ErrorCategory()}; }

}  // namespace winmsg
