#pragma once
// Small steps the conversion operations share.

#include <QString>
#include <exception>

#include "platform/dao/database.h"

namespace conversion::steps {

// Runs body; 0 when it threw nothing, else the error's number (an error that
// is not the database layer's counts as the layer's reserved error). The
// operations keep the rule that an attempt failed only with a number above 0.
template <typename Body>
int attempt(Body&& body) noexcept {
  try {
    body();
    return 0;
  } catch (const dao::DaoError& e) {
    return e.number();
  } catch (...) {
    return dao::err::Reserved;
  }
}

// Opens the file, never read-only, with the connect string of password.
dao::Database open(const QString& path, bool exclusive, const QString& password);

// The conversions' existence check: a path naming a normal, not hidden, file.
bool fileFound(const QString& path);

// Lets pending events run, only where the process has an application object.
void doEvents();

// Shows the layer's error description in a box titled "vmdbconvert" where
// the process has a widget application; otherwise shows nothing.
void showError(const QString& description);

}  // namespace conversion::steps
