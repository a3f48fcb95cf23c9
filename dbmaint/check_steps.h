#pragma once
// Small pieces the checks share: a step whose database error is logged and
// passed over (one on a file another program holds is not run), and the
// count a check's progress runs to.

#include <QString>
#include <cstdint>
#include <utility>

#include "dbmaint/held_files.h"
#include "dbmaint/tools.h"
#include "platform/dao/ado.h"
#include "platform/dao/dao_error.h"

namespace dbmaint {

// Runs body; a database error is logged as "<check> [<id>]: <description>
// (<number>)" and answers false, so the check goes on with its next step.
// With `held`, a step on one file of the archive: passed over (false) once
// another program is known to hold the file, and the file noted held when
// the step's error says another program holds it past the wait. So a held
// file costs one wait, not one per document.
template <typename Body>
bool CheckStepOn(const QString& check, std::int32_t id, HeldFiles* held, const QString& file,
                 Body&& body) {
  if (held && held->Contains(file)) return false;
  try {
    body();
    return true;
  } catch (const dao::DaoError& e) {
    Tools::WriteLog(check + " [" + QString::number(id) + "]: " + e.description() + " (" +
                    QString::number(e.number()) + ")");
    if (held && e.held()) held->Note(file, e);
    return false;
  }
}

// A step on no file in particular.
template <typename Body>
bool CheckStep(const QString& check, std::int32_t id, Body&& body) {
  return CheckStepOn(check, id, nullptr, QString(), std::forward<Body>(body));
}

// The CNT column of a counting query read on the connection.
inline std::int32_t CountOf(const ado::ConnectionPtr& connection, const QString& sql) {
  ado::Recordset count;
  count.open(sql, connection, ado::CursorType::Static, ado::LockType::ReadOnly);
  const std::int32_t total = count.eof() ? 0 : count.value(QStringLiteral("CNT")).toInt();
  count.close();
  return total;
}

}  // namespace dbmaint
