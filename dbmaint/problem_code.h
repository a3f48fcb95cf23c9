#pragma once
// The problems the tool finds or repairs. A repaired problem's code is its
// base value plus 2048.

#include <QString>
#include <cstdint>

namespace dbmaint {

using ProblemCode = std::int16_t;

inline constexpr ProblemCode PDB_CORRUPT = 1;
inline constexpr ProblemCode PDB_NOT_FOUND = 2;
inline constexpr ProblemCode BAD_LINK = 8;
inline constexpr ProblemCode PDB_LINK_ERROR = 32;
inline constexpr ProblemCode DATABASE_ERROR = 64;
inline constexpr ProblemCode EMPTY_DOCUMENT = 128;
inline constexpr ProblemCode VIRTUAL_PATH_FIXED = 256;
inline constexpr ProblemCode PDB_OPEN_ERROR = 512;
inline constexpr ProblemCode CORRUPT_DOCUMENT = 1024;
inline constexpr ProblemCode DUPLICATE_FIXED = 2052;
inline constexpr ProblemCode BAD_LINK_FIXED = 2056;
inline constexpr ProblemCode NO_LINK_FIXED = 2064;
inline constexpr ProblemCode EMPTY_DOCUMENT_FIXED = 2176;
inline constexpr ProblemCode MULTIPAGE_ORPHAN_FIXED = 2304;
inline constexpr ProblemCode CORRUPT_DOCUMENT_FIXED = 3072;
inline constexpr ProblemCode EMPTY_FOLDER = 5632;
// The pages of a multipage document had gaps or repeats in their numbers
// and were numbered again in their order.
inline constexpr ProblemCode PAGE_NUMBERS_FIXED = 10240;
// The document named sub database 0, which holds no document's picture, and
// was removed from the database by the sub-database list's repair.
inline constexpr ProblemCode DOCUMENT_REMOVED = 18432;

// The bits that select the checks of one run of CDatabase::Analyse.
using AnalyseFlags = std::int16_t;
inline constexpr AnalyseFlags CHECK_BASIC = 1;
inline constexpr AnalyseFlags CHECK_VIRTUAL_PATH = 2;
inline constexpr AnalyseFlags CHECK_EMPTY = 4;
inline constexpr AnalyseFlags CHECK_DECODE = 8;
inline constexpr AnalyseFlags CHECK_MISSING = 16;
inline constexpr AnalyseFlags CHECK_LINKS = 32;
inline constexpr AnalyseFlags CHECK_FOLDERS = 64;

// How a problem is logged and listed.
struct ProblemReportText {
  QString logText;        // follows the document's name in the log line
  bool withPath = false;  // the sub database's path and ")" follow
  int statusId = 88;      // companion text of the list's status column
  QString statusDefault;  // its default
};

ProblemReportText ReportTextFor(ProblemCode code);

// The log line of a reported problem: the id, " [", the folder path and the
// name, the code's text, and for some codes the sub database's path and ")".
QString ProblemLogLine(std::int32_t id, ProblemCode code, const QString& pdbPath,
                       const QString& name, const QString& virtPath);

// Whether the code's list status tells of a repair ("Repaired", "Split").
bool IsRepaired(ProblemCode code);

}  // namespace dbmaint
