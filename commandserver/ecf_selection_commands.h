#pragma once
// The commands that read the user's selection, ask what a row is and show
// documents: ENUMSEL, SELECTEDITM, CLEARSEL, ACTIVEITEMID, ITEMTYPE,
// CLEARLST and OPENDOC (with the mixed-content list it gathers).

#include <cstdint>

#include "commandserver/ecf_results.h"

namespace ECF {

// The selection list refilled from the list on show; count receives the
// number of ids (counted in 32 bits: long lists are counted whole).
EcfResult EnumSelection(std::int32_t& count);
// Element n of the selection list: 7 outside 1 to its upper bound.
EcfResult GetSelectedItem(std::int16_t n, std::int32_t& id);
void ClearSelection();
// The document on show, -1 for several selected items and for none.
EcfResult GetActiveItemId(std::int32_t& id);
// Empties the mixed-content list (it stays in that mode); else nothing.
EcfResult ClearList();
// Shows document id (a follow-up page: its head). With collect the
// document joins the mixed-content list; without, its folder is opened
// when it is not on show. 14 when id is no document; 31, logged, when
// the database fails.
EcfResult OpenDocument(std::int32_t& id, bool collect);

}  // namespace ECF
