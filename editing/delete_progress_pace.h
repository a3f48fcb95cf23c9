#pragma once
// A folder deletion's progress at a pace the window can follow. Each move
// of the progress window's bar repaints it and pumps the pending events,
// which takes longer than removing a document: shown for every document,
// the window made a large deletion ten times slower. Cancel is read in
// those events, so it still answers within one interval.

#include "editing/delete_walks.h"

namespace editing {

// `hooks` with their bar moves passed on at most once every `milliseconds`
// (the first always); the others are dropped. A caption waits for the next
// bar move that is passed on, so the window names the document it shows
// progress for. The other hooks stay as they are.
DeleteHooks PacedProgress(DeleteHooks hooks, int milliseconds = 100);

}  // namespace editing
