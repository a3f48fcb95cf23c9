#pragma once
// The information window's description of a problem code.

#include <QString>

namespace dbmaint {

// The companion text for the code, filled with its arguments: the sub
// database's file name, the main database's folder, or the code itself.
QString ProblemDescriptionFor(int nErr, const QString& sMainDatabase, const QString& sSubDatase);

}  // namespace dbmaint
