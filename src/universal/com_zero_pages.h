#pragma once
// Clearing large blocks without making them resident: the whole pages inside the block are
// replaced with fresh zero pages (so a block cleared at start-up and used later only in part
// costs only the pages that use touches); the partial pages at its ends, and a block of a few pages,
// are cleared in place, a page at a time where it holds anything, so that clearing a table that
// was never used leaves it untouched.
#include <cstddef>

// The block must be ordinary read-write memory that the caller owns whole (a static or a heap
// block) and that no other thread uses during the call.
void Com_ZeroPages(void *block, size_t size);
