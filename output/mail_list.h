#pragma once
// What the mail command reads from the list on show, taken as values at
// once so that nothing holds a list item while files are written (boxes of
// the store may run events that rebuild the list).

#include <optional>
#include <vector>

#include "output/mail_naming.h"

namespace folders {
class ListView;
class ListRow;
}  // namespace folders

namespace output {

// The selected items, in list order.
std::vector<MailItem> SelectedMailItems(folders::ListView* list);
// The list's selected (current) item; nothing when it has none.
std::optional<MailItem> CurrentMailItem(folders::ListView* list);

}  // namespace output
