#pragma once
// ECF_CMD_EXPORT's writer: one document to the file a client names (only
// its extension and a uniqueness suffix may change): a picture as JPEG
// (8 bits and more) or TIFF, a multipage document as one TIFF file in page
// order, a stored file with its own bytes. The folder is made when missing.
// Every file is new: written beside its name and published without
// replacing anything there, a symbolic link included. A document whose sub
// database another program holds is waited for once and then written not
// at all (no page of it is left behind).

#include <QString>
#include <cstdint>
#include <memory>

#include "commandserver/ecf_results.h"

namespace imaging {
class MultipageTiffWriter;
}

namespace ECF {

// 0 written, 11 the name cannot be a file (no last component, ".", "..",
// a relative path) or the file could not be made, 14 no such document or
// a page not written, 31 another failure, among them a picture whose sub
// database another program holds (busy: nothing written, try again later).
// `file` receives the name used.
EcfResult ExportDocument(std::int32_t id, QString& file);

// Why SaveDocumentFile wrote nothing.
enum class SaveFailure {
  None,
  FileNotMade,  // the file could not be made
  Held,         // another program holds the picture's sub database
  Other,
};

// Writes document id: mode 1 a document of one row, 2 page 1 of a
// multipage document (starting `pages`), 3 a further page (appended to
// `pages`). In modes 1 and 2 `file` receives the name to be used. True when
// written; otherwise `why` tells why not.
bool SaveDocumentFile(std::int32_t id, QString& file, int mode,
                      std::unique_ptr<imaging::MultipageTiffWriter>& pages, SaveFailure& why);

}  // namespace ECF
