#pragma once
// Connect strings and the password check. A database keeps a salted hash of
// its password in the layer's own table; a database without a password opens
// with any connect string.

#include <QString>

namespace dao::detail {

// The password of a connect string such as ";PWD=secret" (the key in any
// case, the value up to the next ";"); empty when there is none.
QString passwordFromConnect(const QString& connect);

// The stored form of a password: "" for none, else "salt:hash" in hex.
QString hashPassword(const QString& password);

// Whether password opens a database whose stored form is stored.
bool passwordMatches(const QString& stored, const QString& password);

}  // namespace dao::detail
