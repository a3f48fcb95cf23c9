/*
 * Turns a problem code into the wording of its log line and its status in the problem list. The
 * switch in ReportTextFor is the one table: ProblemLogLine takes the text and the path flag from
 * it, and IsRepaired takes the status id. No state is kept between calls.
 */
#include "dbmaint/problem_code.h"

#include "dbmaint/tools.h"

namespace dbmaint {

ProblemReportText ReportTextFor(ProblemCode code) {
  const QString none = Tools::kNoResource;
  switch (code) {
    case PDB_CORRUPT:
      return {"] - Pdb is corrupt (", true, 88, none};
    case PDB_NOT_FOUND:
      // The open parenthesis goes with withPath being true: ProblemLogLine adds the path and
      // closes it.
      return {"] - Pdb not found (", true, 103, "Niet gevonden"};
    case BAD_LINK:
      return {"] - Bad link to document", false, 88, none};
    case PDB_LINK_ERROR:
      return {"] - Error linking pdb (", true, 88, none};
    case DATABASE_ERROR:
      return {"] - Database error:", false, 88, none};
    case EMPTY_DOCUMENT:
      return {"] - Empty document", false, 88, none};
    case VIRTUAL_PATH_FIXED:
      // Listed as repaired: the row has been moved to the top level.
      return {"] - Fixed invalid virtual path (document has been moved to the root)", false, 89,
              none};
    case PDB_OPEN_ERROR:
      return {"] - Could not open pdb (", true, 88, none};
    case CORRUPT_DOCUMENT:
      return {"] - Corrupt document", false, 88, none};
    case DUPLICATE_FIXED:
      return {"] - Duplicate reference found: Fixed", false, 89, none};
    case BAD_LINK_FIXED:
      return {"] - Bad link: Fixed link to document", false, 89, none};
    case NO_LINK_FIXED:
      return {"] - No link: Created link to document", false, 89, none};
    case EMPTY_DOCUMENT_FIXED:
      return {"] - Fixed empty document: alternative sub database found", false, 89, none};
    case MULTIPAGE_ORPHAN_FIXED:
      return {"] - Fixed multipage orphan", false, 104, "Gesplitst"};
    case CORRUPT_DOCUMENT_FIXED:
      return {"] - Fixed corrupt document: alternative sub database found", false, 89, none};
    case EMPTY_FOLDER:
      return {"] - This is an empty folder", false, 90, none};
    case PAGE_NUMBERS_FIXED:
      return {"] - Fixed page numbers of multipage document", false, 89, none};
    // IsRepaired does not accept status 107, so a removal does not count as a repair.
    case DOCUMENT_REMOVED:
      return {"] - Removed: the document referenced invalid sub 0", false, 107, none};
    // The switch compares whole values, not bits, so a sum such as 3 (1 + 2) ends here too.
    default:
      return {"] - Unknown error", false, 88, none};
  }
}

QString ProblemLogLine(std::int32_t id, ProblemCode code, const QString& pdbPath,
                       const QString& name, const QString& virtPath) {
  const ProblemReportText report = ReportTextFor(code);
  // Nothing is put between folder path and name, so virtPath must bring its own closing backslash;
  // logText brings the "]".
  QString line = QString::number(id) + " [" + virtPath + name + report.logText;
  if (report.withPath) line += pdbPath + ")";
  return line;
}

bool IsRepaired(ProblemCode code) {
  const int status = ReportTextFor(code).statusId;
  // The status decides, not the 2048 in the code: 256 lacks it but has status 89, while 18432
  // (16384 + 2048) has it but gets 107.
  return status == 89 || status == 104;
}

}  // namespace dbmaint
