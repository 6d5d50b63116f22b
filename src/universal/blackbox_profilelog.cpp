/*
 * Times nested sections of server, main-thread and network work and writes them to the telemetry
 * stream with their inclusive and exclusive times. Begin and End add up an id's time within the
 * current frame value of its thread kind. A flush picks the root ids that reached their threshold,
 * and Emit walks down from each through the parent links. Setting a new frame value clears the
 * states of that kind, so the flush has to come first. The switch must be on before the records
 * are defined, or there is no record to write to.
 */
#include "universal/blackbox_profilelog.h"

#include <cstdint>
#include <cstring>

#include "universal/assertive.h"
#include "universal/blackbox.h"
#include "win32/win_critsect.h"
#include "win32/win_threads.h"

namespace {

// One row per id, found by index, so the table's order must match the ids. Parent 0 marks a root.
// The threshold is tested on roots only; a child is written whenever the walk from its root
// reaches it with time on it.
struct ProfileLogDefine {
    int parent;
    int thread;
    float thresholdMs; // negative: never reported by itself
    int interval;      // frame units between reports; -1: none
};

struct ProfileLogState {
    uint8_t active;
    int flags;
    int id;
    // Frame value the accumulated time belongs to; -1 while the id is held back.
    int frame;
    int64_t start;
    float accumulatedMs;
    int nextAllowedFrame;
    int count;
};

// Ids from here on go to the second record, "profilelognet".
constexpr int PROFILELOG_NET_FIRST = 25;
constexpr int PROFILELOG_FLAG_TIMED = 2;
constexpr int PROFILELOG_MAX_MICROSECONDS = 500000;

constexpr int S = PROFILELOG_THREAD_SERVER, M = PROFILELOG_THREAD_MAIN, A = PROFILELOG_THREAD_ANY;

const ProfileLogDefine profilelogDefines[PROFILELOG_MAX] = {
    {0, 0, -1, -1},       // PROFILELOG_UNKNOWN
    {0, S, 16, -1},       // 1 server frame
    {1, S, -1, -1},       // 2 game frame
    {1, S, -1, -1},       // 3 info config strings
    {1, S, -1, -1},       // 4 post frame
    {2, S, -1, -1},       // 5
    {1, S, -1, -1},       // 6 receive packets
    {6, S, -1, -1},       // 7 player move
    {7, S, -1, -1},       // 8 player move step
    {2, S, -1, -1},       // 9 vehicle think
    {2, S, -1, -1},       // 10 actor think
    {10, S, -1, -1},      // 11 actor move think
    {2, S, -1, -1},       // 12
    {0, M, -1, -1},       // 13
    {0, M, 1, 5000},      // 14
    {0, S, 1, 5000},      // 15 net-field row lookup
    {0, M, -25, 2000},    // 16
    {0, S, 9999, 5000},   // 17
    {0, S, 9999, 5000},   // 18
    {0, S, 9999, 5000},   // 19
    {0, S, 9999, 5000},   // 20
    {0, S, 9999, 5000},   // 21
    {0, S, 9999, 5000},   // 22
    {0, S, 9999, 5000},   // 23
    {0, S, 9999, 5000},   // 24
    {0, A, 0.46875f, -1}, // 25
    {0, A, 0.46875f, -1}, // 26
    {26, A, -1, -1},      // 27
    {26, A, -1, -1},      // 28
    {26, A, -1, -1},      // 29
    {26, A, -1, -1},      // 30
    {26, A, -1, -1},      // 31
    {26, A, -1, -1},      // 32
    {26, A, -1, -1},      // 33
    {26, A, -1, -1},      // 34
    {26, A, -1, -1},      // 35
    {26, A, -1, -1},      // 36
};

// PROFILELOG_TYPES replaces these conversions one for one, so both must keep the same four values
// in the same order.
const char PROFILELOG_FORMAT[] = "profileid %c leveltime %u profiletime %u profiletime_exclusive %u";
// One byte, then packed unsigned integers.
const uint8_t PROFILELOG_TYPES[4] = {BB_KIND_SIGNED, BB_KIND_UNSIGNED | BB_TYPE_VARIABLE,
                                     BB_KIND_UNSIGNED | BB_TYPE_VARIABLE, BB_KIND_UNSIGNED | BB_TYPE_VARIABLE};

} // namespace

static bool s_enabled;
static int s_frameValues[4];
static ProfileLogState s_states[PROFILELOG_MAX];
// -1 means not defined: times are still summed and cleared, but no event is written.
static int s_recordIds[2] = {-1, -1};
static int s_lastNetStep;

void Blackbox_ProfileLogEnable(bool enable)
{
    s_enabled = enable;
}

bool Blackbox_ProfileLogEnabled()
{
    return s_enabled;
}

void Blackbox_DefineProfileLogRecords()
{
    if (!s_enabled)
        return;
    memset(s_frameValues, 0, sizeof(s_frameValues));
    memset(s_states, 0, sizeof(s_states));
    s_recordIds[0] = Blackbox_DefineEvent("profilelog", PROFILELOG_FORMAT, PROFILELOG_TYPES);
    s_recordIds[1] = Blackbox_DefineEvent("profilelognet", PROFILELOG_FORMAT, PROFILELOG_TYPES);
}

// True when the calling thread runs the id's kind; an unknown kind is reported.
static bool OnOwnThread(int id)
{
    const int thread = profilelogDefines[id].thread;
    switch (thread) {
    case PROFILELOG_THREAD_SERVER:
        return Sys_IsServerThread();
    case PROFILELOG_THREAD_MAIN:
        return Sys_IsMainThread();
    case PROFILELOG_THREAD_ANY:
        return true;
    default:
        ASSERT_MSG(0, "unknown profilelogDefines[id].thread");
        return false;
    }
}

void Blackbox_ProfileLogSetFrame(int threadKind, int value)
{
    if (!s_enabled || threadKind < PROFILELOG_THREAD_SERVER || threadKind > PROFILELOG_THREAD_ANY)
        return;
    s_frameValues[threadKind] = value;
    // Time not yet flushed is dropped here. A cleared state has frame 0, so under a positive frame
    // value the flush passes over an id until it begins again.
    for (int id = 1; id < PROFILELOG_MAX; ++id) {
        if (profilelogDefines[id].thread == threadKind)
            memset(&s_states[id], 0, sizeof(s_states[id]));
    }
}

void Blackbox_ProfileLogBegin(int id, int flags)
{
    ASSERT(id > PROFILELOG_UNKNOWN && id < PROFILELOG_MAX);
    if (!s_enabled || !OnOwnThread(id))
        return;
    ProfileLogState &state = s_states[id];
    // Zero flags stand for 6, which contains the timed bit (6 & 2 = 2).
    state.flags = flags ? flags : 6;
    state.active = 1;
    state.id = id;
    const int frame = s_frameValues[profilelogDefines[id].thread];
    if (state.nextAllowedFrame > frame) {
        // Matches no frame value of zero or more, so the End that follows adds nothing.
        state.frame = -1;
        return;
    }
    if (!(state.flags & PROFILELOG_FLAG_TIMED))
        return;
    // The first Begin under a new frame value starts from zero; later ones add to the same sum. An
    // id must not nest in itself: there is one start per id, so an inner Begin overwrites it and
    // the inner End leaves the outer one inactive.
    if (state.frame != frame) {
        state.accumulatedMs = 0;
        state.frame = frame;
        state.count = 0;
    }
    state.start = Sys_GetPerformanceCounter();
    ++state.count;
}

void Blackbox_ProfileLogEnd(int id)
{
    ASSERT(id > PROFILELOG_UNKNOWN && id < PROFILELOG_MAX);
    if (!s_enabled)
        return;
    ProfileLogState &state = s_states[id];
    const int frame = s_frameValues[profilelogDefines[id].thread];
    if (!state.active || state.frame != frame || state.nextAllowedFrame > frame || !OnOwnThread(id))
        return;
    if (state.flags & PROFILELOG_FLAG_TIMED) {
        const int64_t now = Sys_GetPerformanceCounter();
        if (now != state.start)
            state.accumulatedMs += static_cast<float>(static_cast<double>(now - state.start) * Sys_GetMsecPerRawTimerTick());
    }
    state.active = 0;
}

// Writes the id's event and its children's; the id's time in microseconds (the children's
// sum when its own is not written).
static int Emit(int id)
{
    const ProfileLogDefine &define = profilelogDefines[id];
    ProfileLogState &state = s_states[id];
    const int frame = s_frameValues[define.thread];
    // Without time of its own an id ends the walk, and its children are not visited.
    if ((define.thread != PROFILELOG_THREAD_ANY && state.frame != frame) || state.accumulatedMs == 0)
        return 0;
    int sum = 0;
    // Children go first because the parent's exclusive time needs their sum; their events
    // therefore precede the parent's in the stream.
    for (int child = 1; child < PROFILELOG_MAX; ++child) {
        if (profilelogDefines[child].parent == id)
            sum += Emit(child);
    }
    const int t = static_cast<int>(state.accumulatedMs * 1000.0f);
    // Cleared so that a second flush under the same frame value does not write this time again.
    state.accumulatedMs = 0;
    // A time above half a second is not written; the caller then subtracts only what the children
    // reported.
    if (t > PROFILELOG_MAX_MICROSECONDS || t < 0)
        return sum;
    // A record defined at start-up is written whatever the throttles say later.
    const int recordId = s_recordIds[id < PROFILELOG_NET_FIRST ? 0 : 1];
    if (recordId >= 0) {
        // With t = 2000 and children of 1200 and 300, the exclusive time is 500. It stops at 0
        // when the children's sum is larger.
        const int exclusive = t - sum > 0 ? t - sum : 0;
        Blackbox_PrintDefined(recordId, 0, id, static_cast<unsigned>(frame), static_cast<unsigned>(t),
                              static_cast<unsigned>(exclusive));
        state.nextAllowedFrame = frame + define.interval;
    }
    return t;
}

void Blackbox_ProfileLogNetStep(int serverTime)
{
    // Steps at least 100 apart, but a time that runs backwards steps at once: after 1000, 1050 is
    // ignored while 1100 and 400 both pass.
    if (!s_enabled || (serverTime < s_lastNetStep + 100 && serverTime >= s_lastNetStep))
        return;
    s_lastNetStep = serverTime;
    Blackbox_ProfileLogFlush(PROFILELOG_THREAD_ANY);
    Blackbox_ProfileLogSetFrame(PROFILELOG_THREAD_ANY, serverTime);
}

static bool SelectorCovers(int selector, int thread)
{
    // Ids of the any-thread kind are not covered by this selector; they need their own.
    if (selector == PROFILELOG_FLUSH_CALLING_THREAD) {
        return (thread == PROFILELOG_THREAD_SERVER && Sys_IsServerThread()) ||
               (thread == PROFILELOG_THREAD_MAIN && Sys_IsMainThread());
    }
    return selector == thread;
}

void Blackbox_ProfileLogFlush(int selector)
{
    if (!s_enabled)
        return;
    for (int id = 1; id < PROFILELOG_MAX; ++id) {
        const ProfileLogDefine &define = profilelogDefines[id];
        if (define.parent != 0 || !SelectorCovers(selector, define.thread))
            continue;
        const ProfileLogState &state = s_states[id];
        // Id 1 has a threshold of 16 ms: at 12 ms its whole tree is skipped, at 17.5 ms it is
        // written with its children.
        if (state.frame < s_frameValues[define.thread] || define.thresholdMs < 0 ||
            state.accumulatedMs < define.thresholdMs)
            continue;
        // Held over the whole walk, so that one root's events are written under a single hold of
        // the lock.
        Sys_EnterCriticalSection(CRITSECT_BLACKBOX);
        Emit(id);
        Sys_LeaveCriticalSection(CRITSECT_BLACKBOX);
    }
}
