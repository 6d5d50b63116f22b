#pragma once
// Clearing large blocks without making them resident: the whole pages inside the block are
// replaced with fresh zero pages (so a block cleared at start-up and used later only in part
// costs only the pages that use touches); the partial pages at its ends, and a block of a few pages,
// are cleared in place, a page at a time where it holds anything, so that clearing a table that
// was never used leaves it untouched.
#include <cstddef>

size_t Com_PageSize();

// The block must be ordinary read-write memory that the caller owns whole (a static or a heap
// block) and that no other thread uses during the call.
void Com_ZeroPages(void *block, size_t size);

// memcpy of size bytes (the blocks apart) that writes a page piece of dst only where it changes to
// or from zeros: zeros copied onto a piece that holds only zeros leave it untouched, so a ring of
// records whose tails stay empty makes only the pages of their heads resident.
void Com_CopyPages(void *dst, const void *src, size_t size);

// Gives back the whole pages inside [block, block + size): they read as zeros after and use no
// memory until written. The bytes of the partial pages at the ends are left as they are. For a
// part of a block whose contents are no longer needed (the same ownership as Com_ZeroPages).
void Com_ReleasePages(void *block, size_t size);
