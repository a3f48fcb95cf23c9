#include "shell/held_words_kept.h"

#include "foundations/database_in_use.h"
#include "foundations/log_writer.h"

namespace shell {

HeldWordsKept::HeldWordsKept() : outer_(User::SetHeldBoxRoute(this)) {}

HeldWordsKept::~HeldWordsKept() { User::SetHeldBoxRoute(outer_); }

void HeldWordsKept::Tell(const QString& notDone, QWidget*) {
  met_ = true;
  const QString text = notDone.isEmpty() ? User::DatabaseInUseText()
                                         : notDone + QLatin1Char(' ') + User::DatabaseInUseText();
  User::WriteLog(QStringLiteral("Kept for the command to tell: ") + text, true, LOG_ERROR);
}

bool HeldWordsKept::Met() const { return met_ || (outer_ != nullptr && outer_->Met()); }

bool HeldWordsKept::Claim() { return outer_ == nullptr || outer_->Claim(); }

void HeldWordsKept::NoteMet() { met_ = true; }

}  // namespace shell
