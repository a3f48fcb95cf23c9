#pragma once
// Text recognition started by a client: ECF_CMD_OCRPROCESS's runs over one
// id or the OCR list (folders by their documents or whole subtrees,
// multipage documents with their pages) and ECF_CMD_ACQUIRETEXT, which
// hands one document's text back without storing it.

#include <QList>
#include <cstdint>

#include "commandserver/ecf_results.h"

namespace ECF {

// `ids`: element 0 a placeholder. A list of the single id 0 stands for the
// top level and is replaced by its rows.
EcfResult ApplyOcr(QList<std::int32_t>& ids, bool unprocessedOnly, bool subtrees);
// Recognises document id into g_sEcfAcquiredText; 14 when no page of it
// gave text.
EcfResult AcquireText(std::int32_t id);

}  // namespace ECF
