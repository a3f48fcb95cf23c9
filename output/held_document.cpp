#include "output/held_document.h"

#include "foundations/database_in_use.h"
#include "foundations/held_box_route.h"
#include "foundations/log_writer.h"
#include "foundations/message_boxes.h"

namespace output {

void tellHeldDocument(const QString& sentence, std::int32_t id, QWidget* over) {
  User::WriteLog(sentence + QLatin1Char(' ') + User::DatabaseInUseText() +
                     QStringLiteral(" [id = ") + QString::number(id) + QLatin1Char(']'),
                 true, LOG_ERROR);
  // The action's route shows it unless a box of the action told it already.
  User::ShowDatabaseInUse(sentence, over);
}

bool tellHeldStop(const QString& sentence, QWidget* over) {
  if (!User::HeldMet()) return false;
  User::ShowDatabaseInUse(sentence, over);
  return true;
}

}  // namespace output
