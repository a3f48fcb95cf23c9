/*
 * Explains one problem in a full sentence for display. Each case picks only a text id and its
 * arguments, and the shared lambda loads and fills the text.
 */
#include "dbmaint/problem_description.h"

#include "dbmaint/file_operations.h"
#include "dbmaint/problem_code.h"
#include "dbmaint/tools.h"
#include "foundations/lanuage.h"

namespace dbmaint {

QString ProblemDescriptionFor(int nErr, const QString& sMainDatabase, const QString& sSubDatase) {
  const auto text = [](int id, const QVariantList& args = {},
                       const QString& fallback = Tools::kNoResource) {
    // Loading comes before formatting, so a fallback is filled with the arguments just as a loaded
    // text is.
    return Lanuage::FormatText(Tools::LoadResString(id, fallback), args);
  };
  switch (nErr) {
    case PDB_CORRUPT:
      return text(39, {sSubDatase});
    case PDB_NOT_FOUND:
      // The order of the arguments counts: first the file, then the folder, as in "Archive_3.pdb"
      // and "/data" for the main database /data/Archive.dat.
      return text(40, {sSubDatase, FileOperations::GetParentDir(sMainDatabase)});
    case BAD_LINK:
      return text(51);
    case PDB_LINK_ERROR:
      return text(41);
    case DATABASE_ERROR:
      return text(42);
    case EMPTY_DOCUMENT:
      return text(48);
    case VIRTUAL_PATH_FIXED:
      return text(43);
    case PDB_OPEN_ERROR:
      return text(44, {sSubDatase});
    case CORRUPT_DOCUMENT:
      return text(46);
    case DUPLICATE_FIXED:
      return text(52);
    case BAD_LINK_FIXED:
      return text(50);
    case NO_LINK_FIXED:
      return text(49);
    case EMPTY_DOCUMENT_FIXED:
      return text(47);
    case MULTIPAGE_ORPHAN_FIXED:
      return text(105, {},
                  QStringLiteral("Dit was een onbereikbare pagina van een multipage document. "
                                 "De pagina is omgezet naar een enkelvoudig document."));
    case CORRUPT_DOCUMENT_FIXED:
      return text(45);
    case EMPTY_FOLDER:
      return text(59);
    case PAGE_NUMBERS_FIXED:
      return text(106);
    case DOCUMENT_REMOVED:
      return text(108, {sSubDatase});
    default:
      // The number is shown as it came in, so 4096 gives "Unknown problem (code 4096)."
      return text(60, {nErr});
  }
}

}  // namespace dbmaint
