#pragma once
// User hunks: named arenas owned by one subsystem, each with its allocation scheme.
#include <cstdint>

enum : int32_t {
    HU_SCHEME_DEFAULT = 0,  // reserved address space, pages committed on demand, chained blocks
    HU_SCHEME_DEBUG = 1,    // fully committed block holding a first-fit heap
    HU_SCHEME_FIRSTFIT = 2, // first-fit heap in the caller's buffer
    HU_SCHEME_FIXED = 3,    // fixed-size blocks in the caller's buffer
    HU_SCHEME_NULL = 4,     // no memory; counts bytes
    HU_SCHEME_COUNT = 5,
};

// Flag bits of a user hunk.
enum : uint32_t {
    HU_FLAG_NO_RESERVE = 1u << 1, // memory supplied by the caller or fully committed
    HU_FLAG_NO_GROW = 1u << 2,    // one block only; allows Hunk_UserSetPos
    HU_FLAG_TRACK = 1u << 3,      // report every allocation to the user-hunk table of memory tracking
    HU_FLAG_THREAD_SAFE = 1u << 4,
};

// Common header, first in every user hunk.
struct HunkUser {
    int32_t scheme;
    uint32_t flags;
    const char *name;
    int32_t type;
};
static_assert(sizeof(HunkUser) == 16);

// Scheme 0, one per block; the first block is the user hunk itself.
struct HunkUserDefault {
    HunkUser base;
    HunkUserDefault *current;
    HunkUserDefault *next;
    int32_t maxSize;
    uintptr_t end;
    uintptr_t pos;
    uintptr_t committedEnd;
    char buf[1];
};

// Scheme 4, a caller-owned record.
struct HunkUserNull {
    HunkUser base;
    int32_t size;
    int32_t alignment;
};

typedef HunkUser *(*HunkUserInitFn)(void *memory, int size, int scheme, uint32_t flags, void *schemeData,
                                    const char *name, int type);
typedef void (*HunkUserResetFn)(HunkUser *user);
typedef void (*HunkUserDestroyFn)(HunkUser *user);
typedef void *(*HunkUserAllocFn)(HunkUser *user, int size, int alignment, const char *name);
typedef void (*HunkUserFreeFn)(HunkUser *user, void *ptr);

struct HunkUserSchemeOps {
    HunkUserInitFn init;
    HunkUserResetFn reset;
    HunkUserDestroyFn destroy;
    HunkUserAllocFn alloc;
    HunkUserFreeFn free;
};
extern const HunkUserSchemeOps g_hunkUserSchemeOps[HU_SCHEME_COUNT];

HunkUser *Hunk_UserCreate(int size, int scheme, uint32_t flags, void *schemeData, const char *name, int type);
HunkUser *Hunk_UserCreateInBuffer(void *memory, int size, int scheme, uint32_t flags, void *schemeData,
                                  const char *name, int type);
HunkUser *Hunk_UserCreateNull(HunkUserNull *record);
void *Hunk_UserAllocByScheme(HunkUser *user, int size, int alignment, const char *name);
// True when the scheme's alloc can take the request without a fatal error or a write past its
// block: for sizes that come from outside, asked before Hunk_UserAllocByScheme.
bool Hunk_UserCanAlloc(HunkUser *user, int size, int alignment);
void Hunk_UserFreeByScheme(HunkUser *user, void *ptr);
void Hunk_UserReset(HunkUser *user);
void Hunk_UserDestroy(HunkUser *user);
char *Hunk_UserCopyString(HunkUser *user, const char *text);
void *Hunk_UserAlloc(HunkUser *user, int size, int alignment, const char *name);
void Hunk_UserSetPos(HunkUser *user, void *pos);

void Hunk_InitDebugMemory();
void Hunk_ShutdownDebugMemory();
extern HunkUser *g_ScriptDebugHunk;
