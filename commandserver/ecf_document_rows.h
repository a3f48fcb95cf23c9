#pragma once
// The Folders rows the filing commands read: a document row, the head of a
// follow-up page, and the kind of any row as a client sees it. Every value
// is bound; database errors are thrown (dao::DaoError).

#include <QString>
#include <cstdint>
#include <optional>

#include "commandserver/ecf_results.h"

namespace ECF {

struct DocumentRow {
  std::int32_t id = 0;
  QString name;
  std::int32_t parent = 0;  // 0 for Null
  QString date;
  QString template1;
  std::int32_t page = 0;
};

// The document row of id (not a folder); nullopt when there is none.
std::optional<DocumentRow> ReadDocumentRow(std::int32_t id);

// The head id a follow-up page marker names ("MC" + id); 0 when the text
// is no such marker.
std::int32_t FollowUpHeadId(const QString& template1);

// The document row of id, a follow-up page resolved to its head with the
// blue line "ECF: Using multipage parent instead!". nullopt for no row, and
// for a head that is itself a follow-up page.
std::optional<DocumentRow> ReadWholeDocumentRow(std::int32_t id);

// ECF_CMD_ITEMTYPE's answer: 1 folder, 2 picture document, 3 to 7 the
// stored formats, 8 multipage head or page, 0 anything else. 14 when the
// id has no row.
EcfResult GetItemType(std::int32_t id, std::int16_t& type);

}  // namespace ECF
