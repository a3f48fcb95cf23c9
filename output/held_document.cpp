#include "output/held_document.h"

#include "foundations/database_in_use.h"
#include "foundations/log_writer.h"

namespace output {

QString logHeldDocument(const QString& sentence, std::int32_t id) {
  const QString text = sentence + QLatin1Char(' ') + User::DatabaseInUseText();
  User::WriteLog(text + QStringLiteral(" [id = ") + QString::number(id) + QLatin1Char(']'), true,
                 LOG_ERROR);
  return text;
}

}  // namespace output
