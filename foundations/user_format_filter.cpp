// The import dialog's filter of the user's own formats. On its own so that a
// program without an import (the reader) links none of it.

#include "foundations/format_ids.h"

namespace User {

QString GetUserFormatFilter() { return GetUserFormatFilterIn(UserFormatsFile()); }

}  // namespace User
