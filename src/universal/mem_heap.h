#pragma once
// Two allocation schemes that live inside a block supplied by the caller and keep all their
// bookkeeping in it: a first-fit heap with individual frees and a pool of fixed-size blocks.
#include <cstdint>

#include "database/threads_interlock.h"
#include "universal/hunk_user.h"

struct FIRSTFIT_HEAPNODE {
    FIRSTFIT_HEAPNODE *next; // next free node; 0xDEADBEEF while the block is allocated
    int32_t size;            // bytes of the block, this node included
};
static_assert(sizeof(FIRSTFIT_HEAPNODE) == 8);

struct FIRSTFIT_HUNKUSER {
    HunkUser base;
    int32_t size; // bytes of the whole block, header included
    FIRSTFIT_HEAPNODE *free_blocks;
    int32_t watermarkId;
    int32_t total;
    SpinRWLock critSect;
};
static_assert(sizeof(FIRSTFIT_HUNKUSER) == 40);

struct FIXED_HEAPNODE {
    FIXED_HEAPNODE *next;
};

struct FIXED_HUNKUSER {
    HunkUser base;
    int32_t size;
    int32_t block_size;
    FIXED_HEAPNODE *free_blocks;
    SpinRWLock critSect;
};
static_assert(sizeof(FIXED_HUNKUSER) == 36);

// Scheme data of a fixed-size pool.
struct FixedSchemeData {
    int32_t blockSize;
};

HunkUser *FirstFit_Init(void *block, int size, int scheme, uint32_t flags, void *schemeData, const char *name,
                        int type);
void FirstFit_Reset(HunkUser *hunk);
void FirstFit_Destroy(HunkUser *hunk);
void *FirstFit_Alloc(HunkUser *hunk, int size, int alignment, const char *name);
void FirstFit_Free(HunkUser *hunk, void *ptr);

HunkUser *Fixed_Init(void *block, int size, int scheme, uint32_t flags, void *schemeData, const char *name, int type);
void Fixed_Reset(HunkUser *hunk);
void Fixed_Destroy(HunkUser *hunk);
void *Fixed_Alloc(HunkUser *hunk, int size, int alignment, const char *name);
void Fixed_Free(HunkUser *hunk, void *ptr);
