// The sub-database connections kept open through a run of OpenPicbase
// calls (the check), and their closing at its end.

#include "dbmaint/c_database.h"

namespace dbmaint {

CDatabase::KeptPicbases::KeptPicbases(CDatabase& db) : db_(db) { db_.keptPdbs_.emplace(); }

CDatabase::KeptPicbases::~KeptPicbases() {
  // The current one too, kept or not: no sub database stays open.
  Disconnect(db_.m_AdoCnPdb);
  for (auto& [path, connection] : *db_.keptPdbs_) Disconnect(connection);
  db_.keptPdbs_.reset();
}

void CDatabase::ReleasePicbase() {
  if (keptPdbs_) {
    for (const auto& [path, connection] : *keptPdbs_) {
      if (connection == m_AdoCnPdb) {
        m_AdoCnPdb.reset();
        return;
      }
    }
  }
  Disconnect(m_AdoCnPdb);
}

}  // namespace dbmaint
