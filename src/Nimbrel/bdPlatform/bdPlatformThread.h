#pragma once
// Threads of the library over pthreads: created suspended, then resumed, as the system the
// library was written for does it.
#include <cstdint>

struct bdPlatformThreadData;
using bdPlatformThreadHandle = bdPlatformThreadData *;

class bdPlatformThread {
public:
    using EntryRoutine = uint32_t (*)(void *entryBlock);

    // A suspended thread with the given stack size (0: the system's default); the priority is
    // kept but not applied. name (at most 15 characters kept) may be null.
    static bool create(EntryRoutine entry, void *entryBlock, bdPlatformThreadHandle &handle, int32_t priority,
                       uint32_t stackSize, const char *name);
    static bool resume(bdPlatformThreadHandle handle);
    // Waits without time-out for the thread to end.
    static bool join(bdPlatformThreadHandle handle);
    // A thread that never ran is abandoned; a running one goes on without its handle.
    static void close(bdPlatformThreadHandle &handle);
};
