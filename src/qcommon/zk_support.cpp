/*
 * Creates a private hunk and hands the zk library a table of callbacks that print, report failures
 * and allocate from that hunk. Allocating and freeing share one critical section.
 */
#include "qcommon/zk_support.h"

#include "qcommon/com_print.h"
#include "universal/assertive.h"
#include "universal/hunk_user.h"
#include "win32/win_critsect.h"

static HunkUser *s_zkHunk;

// Workers allocate concurrently; the guard also leaves the section when an error unwinds.
struct ZK_AllocLock {
    ZK_AllocLock() { Sys_EnterCriticalSection(CRITSECT_ZK_ALLOC); }
    ~ZK_AllocLock() { Sys_LeaveCriticalSection(CRITSECT_ZK_ALLOC); }
};

static void ZK_Warning(const char *text)
{
    Com_PrintWarning(CON_CHANNEL_ZK, "ZK Warning: %s\n", text);
}

static void ZK_Print(const char *text)
{
    // Passed as an argument, not as the format, so percent signs in the library's text print as
    // they are.
    Com_Printf(CON_CHANNEL_ZK, "%s", text);
}

static void ZK_FatalError(const char *text)
{
    // Breaks only when the report returns false; otherwise control goes back to the library.
    if (!Assert_ReportFailure("qcommon/zk_support", 75, 0, "true", "%s", text))
        Assert_Break();
}

bool ZK_ReadFile(const char *path, zkFile *file, uint32_t alignment, uint32_t flags)
{
    ZK_Warning("ZK_ReadFile: no implementation");
    return false;
}

void ZK_ReleaseFile(zkFile *file)
{
    ZK_Warning("ZK_ReleaseFile: no implementation");
}

static void *ZK_Alloc(size_t size, uint32_t alignment, uint32_t flags)
{
    ZK_AllocLock lock;
    // An alignment of 0 is passed on as 1.
    return Hunk_UserAllocByScheme(s_zkHunk, static_cast<int>(size), alignment ? static_cast<int>(alignment) : 1,
                                  nullptr);
}

static void *ZK_Realloc(void *ptr, size_t size, uint32_t alignment, uint32_t flags)
{
    return nullptr;
}

static void ZK_Free(void *ptr)
{
    ZK_AllocLock lock;
    Hunk_UserFreeByScheme(s_zkHunk, ptr);
}

void ZK_InitSupport(int hunkSize)
{
    // Created before the callbacks are registered, because ZK_Alloc and ZK_Free use s_zkHunk
    // without checking it.
    s_zkHunk = Hunk_UserCreate(hunkSize, HU_SCHEME_DEFAULT, HU_FLAG_NO_GROW, nullptr, "ZK_MemAlloc support", 40);
    const zkCallbacks callbacks = {ZK_ReadFile, ZK_ReleaseFile, ZK_FatalError, ZK_Warning,
                                   ZK_Print,    ZK_Alloc,      ZK_Realloc,    ZK_Free};
    zkSetCallbacks(&callbacks);
}
