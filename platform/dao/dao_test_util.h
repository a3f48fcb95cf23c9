#pragma once
// Small helpers for the layer's tests: databases made in a scratch folder.

#include <QByteArray>
#include <QString>

#include "platform/dao/database.h"

namespace daotest {

inline const QString kPassword = QStringLiteral("s3cret");
inline const QString kConnect = QStringLiteral(";PWD=s3cret");

// A fresh folder for one test.
QString scratch();

// A database at dir/name with the password above and a table
//   Items(ID autonumber key, Name Text 50 zero-length allowed, Code Text 10
//   refused, Flag Boolean, Count Integer default 1, Notes Memo, Data long
//   binary), index Naam on Name; closed again.
QString makeItemsDatabase(const QString& dir, const QString& name = QStringLiteral("items.dat"));

QByteArray readFile(const QString& path);
void writeFile(const QString& path, const QByteArray& bytes);

// Runs body and returns the DaoError number it throws, 0 when it throws none.
template <typename F>
int errorOf(F&& body) {
  try {
    body();
  } catch (const dao::DaoError& e) {
    return e.number();
  }
  return 0;
}

}  // namespace daotest
