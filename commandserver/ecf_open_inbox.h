#pragma once
// OPENINBOX: a folder by path, and a walk through its documents (main
// program only).

#include <QString>
#include <cstdint>

#include "commandserver/ecf_results.h"

namespace ECF {

// Opens the folder a path names (nothing is created; -1 when a folder is
// missing) and carries out the view: 0 first, 1 next, 2 last, 3 previous
// item, 4 nothing; another folder always shows its first item. 7 for an
// unknown view. documentId receives the document on show.
EcfResult OpenInbox(const QString& path, std::int16_t view, std::int32_t& documentId);

}  // namespace ECF
