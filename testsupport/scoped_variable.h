#pragma once
// An environment variable a test sets or unsets case by case; whatever it
// was before comes back when the test ends, set or not.

#include <QByteArray>
#include <QtGlobal>

namespace testsupport {

class ScopedVariable {
 public:
  explicit ScopedVariable(const char* name)
      : name_(name), wasSet_(qEnvironmentVariableIsSet(name)), saved_(qgetenv(name)) {}
  ~ScopedVariable() { set(wasSet_ ? saved_.constData() : nullptr); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

  // The variable set to value; unset for null.
  void set(const char* value) const {
    if (value)
      qputenv(name_, value);
    else
      qunsetenv(name_);
  }

 private:
  const char* name_;
  bool wasSet_;
  QByteArray saved_;
};

}  // namespace testsupport
