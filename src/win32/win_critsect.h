#pragma once
#include <cstdint>
// The process-wide critical sections, taken by fixed index, and the millisecond clock.

enum CriticalSection : int {
    CRITSECT_OCCLUSION_QUERY = 2,
    CRITSECT_PHYSICS = 3,
    CRITSECT_PHYSICS_JOB = 4,
    CRITSECT_SOUND_QUEUE = 8,
    CRITSECT_CONSOLE = 14,
    CRITSECT_DEBUG_SOCKET_MESSAGE = 15,
    CRITSECT_COM_ERROR = 16,
    CRITSECT_PMEM_LOW = 18,
    CRITSECT_PMEM_HIGH = 19,
    CRITSECT_MOVEMENT_PHYSICS = 21,
    CRITSECT_DOBJ_ALLOC = 24,
    CRITSECT_XANIM = 25,
    CRITSECT_CLIENT_LISTS = 26,
    CRITSECT_SV_USERINFO = 28,
    CRITSECT_SCRIPT_STRING = 29,
    CRITSECT_MEMORY_TREE = 30,
    CRITSECT_ASSERT = 31,
    CRITSECT_RD_BUFFER = 32,
    CRITSECT_SYS_EVENT_QUEUE = 33,
    CRITSECT_FATAL_ERROR = 34,
    CRITSECT_RENDER_CMDS = 37,
    CRITSECT_DEBUG_SOCKET_FREE_LIST = 38,
    CRITSECT_SCRIPT_DEBUGGER = 39,
    CRITSECT_DEBUG_SOCKET = 40,
    CRITSECT_DB_POOLS = 41,
    CRITSECT_VCS = 45,
    CRITSECT_CINEMATIC = 46,
    CRITSECT_CINEMATIC_UPDATE = 48,
    CRITSECT_NETWORK_OWNER = 50,
    CRITSECT_NET_THREAD = 51,
    CRITSECT_IK = 52,
    CRITSECT_ZK_ALLOC = 53,
    CRITSECT_MEMORY_TRACK = 55,
    CRITSECT_CBUF = 56,
    CRITSECT_CURVES = 57,
    CRITSECT_NETQUEUE = 58,
    CRITSECT_BLACKBOX = 60,
    CRITSECT_ASSET_EDITOR = 61,
    CRITSECT_LEVEL_EDITOR_CMDS = 63,
    CRITSECT_LEVEL_EDITOR_STORAGE = 64,
    CRITSECT_STREAM_REQUESTS = 67,
    CRITSECT_STREAM_FILES = 68,
    CRITSECT_HEAP = 69,
    CRITSECT_GLASS = 71,
    CRITSECT_DB_LOOKUP = 72,
    CRITSECT_DEV_HOST = 73,
    CRITSECT_STREAM_PAK_CACHE = 74,
    CRITSECT_DEDICATED_LEADERBOARDS = 77,
    CRITSECT_COUNT = 78,
};

void Sys_InitCriticalSections();
void Sys_EnterCriticalSection(int critSect);
bool Sys_TryEnterCriticalSection(int critSect);
void Sys_LeaveCriticalSection(int critSect);

// Milliseconds since the first call (which returns 0). Tests drive it through the hook.
int Sys_Milliseconds();
void Sys_InitTimer();
// The high-resolution performance counter, in raw timer ticks (nanoseconds here).
int64_t Sys_GetPerformanceCounter();
// Tests drive the counter; null goes back to the monotonic clock.
void Sys_SetTestPerformanceCounter(int64_t (*counter)());
// Resolution of the raw timer, measured by Sys_InitTimer.
double Sys_GetMsecPerRawTimerTick();
double Sys_GetUsecPerRawTimerTick();
// Test-only: when set, Sys_Milliseconds returns this function's value instead of the clock.
void Sys_SetTestClock(int (*clock)());
bool Sys_HasTestClock();
void Sys_Sleep(int msec);
