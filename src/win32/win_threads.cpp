/*
 * Runs the engine's threads, the events they wait on and the table that maps each context to a
 * thread. A spawn call creates its events, starts the thread in a held state until its id is
 * recorded, and then resumes it. Main and server hand frames over with a start and a done event,
 * and the database thread can hold the server while it works. Two eventfds let a thread that
 * sleeps in poll be woken as well. Event handles are null until their spawn or create call has
 * run, and several functions test for that.
 */
#include "win32/win_threads.h"

#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "gfx_d3d/r_cinematic.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "win32/win_critsect.h"
#include "win32/win_minidump.h"

// Indexed by threadContext_t, so the order has to follow that enum.
const char *const s_threadNames[THREAD_CONTEXT_COUNT] = {
    "Main",        "Backend",     "Worker0", "Worker1",  "Worker2",   "Worker3",       "Worker4",       "Worker5",
    "Worker6",     "Worker7",     "Server",  "TitleServer", "Database", "Stream", "Sound Mix", " Sound Decode",
    "WebM Decode",
};

// A Windows event: manual reset stays signalled until reset; auto reset releases one waiter and clears.
struct ThreadEvent {
    // Guards signalled. Waiters test the flag under this lock, so a signal given before the wait
    // begins is not lost.
    std::mutex mutex;
    std::condition_variable cond;
    bool manualReset;
    bool signalled;
};

// Reserved as the wait without a limit; Sys_WaitForSingleObjectTimeout never passes it on.
static constexpr unsigned INFINITE = 0xFFFFFFFFu;

// Context table: written once per context before other threads read it.
static std::atomic<uint32_t> s_threadId[THREAD_CONTEXT_COUNT];
// Plain data, written before the release store of the same context's id; a reader that has loaded
// that id with acquire sees it complete.
static pthread_t s_threadHandle[THREAD_CONTEXT_COUNT];
static bool s_threadHandleValid[THREAD_CONTEXT_COUNT];
static void (*s_threadFunc[THREAD_CONTEXT_COUNT])(unsigned int);
// Set to 1 by Sys_DatabaseIdle and back to 0 by Sys_DatabaseResume; while it is set,
// Sys_WaitStartServer reports no start.
static std::atomic<int32_t> s_serverHold{0};

// One row of slots per context; a thread reaches its row through t_threadData.values.
static void *s_threadValues[THREAD_CONTEXT_COUNT][THREAD_VALUE_COUNT];

// Starts zeroed in each thread: null values means Sys_SetThreadValues has not run there, and
// threadId 0 means the id has not been fetched yet.
struct ThreadLocalData {
    void **values;
    uint32_t threadId;
};
static thread_local ThreadLocalData t_threadData;

// Processors
static uint32_t sys_processMask;
// Kept in the range 1 to 8 by Sys_InitProcessorsFromMask.
static int sys_cpuCount = 1;
// One mask per slot, where -1 sets no restriction and 0 marks a slot without a processor of its
// own.
static int sys_affinityMasks[8];

// Events
static ThreadEvent s_frameEvent{{}, {}, false, false};
static ThreadEventHandle s_serverStartEvent;
static ThreadEventHandle s_serverDoneEvent;
static ThreadEventHandle s_allowServerNetworkEvent;
static ThreadEventHandle s_serverNetworkIdleEvent;
static ThreadEventHandle s_databaseWorkEvent;
static ThreadEventHandle s_databaseIdleEvent;
static ThreadEventHandle s_databaseResumeEvent;
static ThreadEventHandle s_databaseFourthEvent;
static ThreadEventHandle s_gumpLoadedEvent;
static ThreadEventHandle s_gumpFlushedEvent;
static ThreadEventHandle s_streamWakeAEvent;
static ThreadEventHandle s_streamWakeBEvent;
static ThreadEventHandle s_streamRequestEvent;
static ThreadEventHandle s_streamDoneEvent;
static ThreadEventHandle s_demoWriteEvent;
static ThreadEventHandle s_secondDemoEvent;

// Renderer events: created by the renderer's thread start-up, which the dedicated server never runs.
static ThreadEventHandle s_backendGenericEvent;
static ThreadEventHandle s_backendWorkEvent;
static ThreadEventHandle s_renderDoneEvent;
static ThreadEventHandle s_frontendEvent;
static void *s_smpData;
// The quit request is a plain atomic flag so that a signal handler may raise it.
static std::atomic<bool> s_quitRequested{false};

// Id of the thread inside Sys_BeginServerNetwork and Sys_EndServerNetwork, or 0 when there is
// none.
static std::atomic<uint32_t> g_networkOverrideThread{0};

static std::atomic<bool> s_gumpLoadPending{false};
static std::atomic<bool> s_gumpLoadPending2{false};

static uint32_t Sys_GetOSThreadId()
{
    return static_cast<uint32_t>(syscall(SYS_gettid));
}

// Fetches the id once per thread and keeps it, which spares a system call on each later identity
// test.
uint32_t Sys_GetCurrentThreadId()
{
    if (!t_threadData.threadId)
        t_threadData.threadId = Sys_GetOSThreadId();
    return t_threadData.threadId;
}

// Returns 0 for a context out of range and for one that has no thread yet.
uint32_t Sys_GetThreadIdForContext(threadContext_t context)
{
    if (static_cast<unsigned>(context) >= static_cast<unsigned>(THREAD_CONTEXT_COUNT))
        return 0;
    return s_threadId[context].load(std::memory_order_acquire);
}

void Sys_SetThreadName(uint32_t threadId, const char *name)
{
    // The kernel keeps at most 15 characters of a thread's name.
    char shortName[16];
    I_strlcpy(shortName, name, sizeof(shortName));
    // 0xFFFFFFFF stands for the calling thread. prctl can name only the caller, so another thread
    // is named through its comm file; if that thread has ended, the open fails and nothing
    // happens.
    if (threadId == 0xFFFFFFFFu || threadId == Sys_GetOSThreadId()) {
        prctl(PR_SET_NAME, shortName, 0, 0, 0);
        return;
    }
    char path[64];
    std::snprintf(path, sizeof(path), "/proc/self/task/%u/comm", threadId);
    if (FILE *f = std::fopen(path, "w")) {
        std::fputs(shortName, f);
        std::fclose(f);
    }
}

// Ties the calling thread to a context's slots. The row is attached before Com_InitThreadLocals
// runs, so Sys_SetValue works from that call on.
void Sys_SetThreadValues(threadContext_t context)
{
    ASSERT(static_cast<unsigned>(context) < static_cast<unsigned>(THREAD_CONTEXT_COUNT));
    if (static_cast<unsigned>(context) >= static_cast<unsigned>(THREAD_CONTEXT_COUNT))
        return;
    t_threadData.values = s_threadValues[context];
    Com_InitThreadLocals(context);
}

// Null can mean an empty slot, a bad slot number or a thread that was never tied to a context.
void *Sys_GetValue(int slot)
{
    ASSERT(static_cast<unsigned>(slot) < static_cast<unsigned>(THREAD_VALUE_COUNT));
    if (!t_threadData.values || static_cast<unsigned>(slot) >= static_cast<unsigned>(THREAD_VALUE_COUNT))
        return nullptr;
    return t_threadData.values[slot];
}

void Sys_SetValue(int slot, void *value)
{
    ASSERT(static_cast<unsigned>(slot) < static_cast<unsigned>(THREAD_VALUE_COUNT));
    ASSERT(t_threadData.values);
    if (!t_threadData.values || static_cast<unsigned>(slot) >= static_cast<unsigned>(THREAD_VALUE_COUNT))
        return;
    t_threadData.values[slot] = value;
}

// Enters the calling thread in the table. The id is stored last with release order, so whoever
// reads it also sees the handle.
static void RecordCurrentThread(threadContext_t context)
{
    s_threadHandle[context] = pthread_self();
    s_threadHandleValid[context] = true;
    s_threadId[context].store(Sys_GetCurrentThreadId(), std::memory_order_release);
}

// Must run on the thread that is to count as main, because it adopts its caller. Other threads are
// started through Sys_CreateThread.
void Sys_InitMainThread()
{
    RecordCurrentThread(THREAD_CONTEXT_MAIN);
    Sys_InitProcessors();
    Sys_SetThreadValues(THREAD_CONTEXT_MAIN);
}

// Adopts the calling thread for this context rather than starting a new one.
void Sys_InitTitleServerThread()
{
    RecordCurrentThread(THREAD_CONTEXT_TITLE_SERVER);
    Sys_SetThreadValues(THREAD_CONTEXT_TITLE_SERVER);
}

// An id of 0 means the context has no thread, so it must not match anybody.
static bool IsContextThread(threadContext_t context)
{
    const uint32_t id = s_threadId[context].load(std::memory_order_acquire);
    return id != 0 && id == Sys_GetCurrentThreadId();
}

bool Sys_IsMainThread()
{
    return IsContextThread(THREAD_CONTEXT_MAIN);
}

bool Sys_IsRenderThread()
{
    return IsContextThread(THREAD_CONTEXT_BACKEND);
}

bool Sys_IsServerThread()
{
    return IsContextThread(THREAD_CONTEXT_SERVER);
}

bool Sys_IsDatabaseThread()
{
    return IsContextThread(THREAD_CONTEXT_DATABASE);
}

bool Sys_IsStreamThread()
{
    return IsContextThread(THREAD_CONTEXT_STREAM);
}

// Searches the table for the caller's id and returns the first context that has it. An unknown
// thread gets THREAD_CONTEXT_COUNT, which is no valid index, so callers must check the range as
// Sys_GetCurrentThreadName does.
threadContext_t Sys_GetCurrentThreadContext()
{
    const uint32_t id = Sys_GetCurrentThreadId();
    for (int context = 0; context < THREAD_CONTEXT_COUNT; ++context) {
        if (s_threadId[context].load(std::memory_order_acquire) == id)
            return static_cast<threadContext_t>(context);
    }
    Com_Printf(CON_CHANNEL_ERROR, "Current thread is not in thread table\n");
    ASSERT_MSG(false, "Current thread is not in thread table");
    return THREAD_CONTEXT_COUNT;
}

const char *Sys_GetCurrentThreadName()
{
    const threadContext_t context = Sys_GetCurrentThreadContext();
    if (static_cast<unsigned>(context) >= static_cast<unsigned>(THREAD_CONTEXT_COUNT))
        return "";
    return s_threadNames[context];
}

// Start-up hand-shake of a new thread: it records its id, then waits to be resumed.
struct ThreadStart {
    std::mutex mutex;
    std::condition_variable cond;
    bool idRecorded = false;
    bool resumed = false;
};
static ThreadStart s_threadStart[THREAD_CONTEXT_COUNT];

// Sets up the thread from inside before its function runs: the name, then the value slots, then
// the crash stack. The function receives its context number as argument.
static unsigned int Sys_ThreadMain(threadContext_t context)
{
    ASSERT(static_cast<unsigned>(context) < static_cast<unsigned>(THREAD_CONTEXT_COUNT));
    ASSERT(s_threadFunc[context]);
    Sys_SetThreadName(0xFFFFFFFFu, s_threadNames[context]);
    Sys_SetThreadValues(context);
    Sys_InstallCrashStackForThread(context);
    s_threadFunc[context](static_cast<unsigned int>(context));
    return 0;
}

static void ThreadEntry(threadContext_t context)
{
    ThreadStart &start = s_threadStart[context];
    {
        // The creator waits on the same condition. Waiting for the resume releases the lock, which
        // lets the creator go on.
        std::unique_lock<std::mutex> lock(start.mutex);
        s_threadHandle[context] = pthread_self();
        s_threadHandleValid[context] = true;
        s_threadId[context].store(Sys_GetCurrentThreadId(), std::memory_order_release);
        start.idRecorded = true;
        start.cond.notify_all();
        // The predicate covers a resume that comes before this wait as well as a false wake-up.
        start.cond.wait(lock, [&] { return start.resumed; });
    }
    // Runs outside the block, so the lock is not held for the life of the thread.
    Sys_ThreadMain(context);
}

// Starts a context's thread and returns once its id is in the table, with the thread still held. A
// context can be started once only: its function must be unset, and nothing clears it later.
void Sys_CreateThread(threadContext_t context, void (*function)(unsigned int))
{
    ASSERT(static_cast<unsigned>(context) < static_cast<unsigned>(THREAD_CONTEXT_COUNT));
    if (static_cast<unsigned>(context) >= static_cast<unsigned>(THREAD_CONTEXT_COUNT))
        return;
    ASSERT((s_threadFunc[context] == 0));
    // Set before the thread exists, because Sys_ThreadMain reads it from there.
    s_threadFunc[context] = function;

    // Created "suspended": the thread records its id and waits for Sys_ResumeThread.
    ThreadStart &start = s_threadStart[context];
    try {
        std::thread thread(ThreadEntry, context);
        // Nobody joins these threads. Their hand-shake record is static, so it outlives this call.
        thread.detach();
    } catch (const std::system_error &e) {
        ASSERT((s_threadHandleValid[context] != 0));
        // The handle stays invalid without a thread, so the following Sys_ResumeThread returns
        // false and the spawn call passes that on.
        Com_Printf(CON_CHANNEL_ERROR, "error %d while creating thread %d\n", e.code().value(), static_cast<int>(context));
        return;
    }
    // From here on s_threadId is filled, which the naming below and later identity tests need.
    std::unique_lock<std::mutex> lock(start.mutex);
    start.cond.wait(lock, [&] { return start.idRecorded; });
    lock.unlock();
    Sys_SetThreadName(s_threadId[context].load(), s_threadNames[context]);
}

// Returns false when no thread was created for the context. The flag stays set, so it does not
// matter whether the thread has reached its wait yet.
static bool Sys_ResumeThread(threadContext_t context)
{
    if (!s_threadHandleValid[context])
        return false;
    ThreadStart &start = s_threadStart[context];
    std::lock_guard<std::mutex> lock(start.mutex);
    start.resumed = true;
    start.cond.notify_all();
    return true;
}

bool Sys_SpawnServerThread(void (*function)(unsigned int))
{
    // The events come before the thread, which may wait on them as soon as it runs.
    Sys_CreateEvent(true, false, &s_serverStartEvent);
    Sys_CreateEvent(true, false, &s_serverDoneEvent);
    // Both network events start signalled: the server may use the network, and nobody is using it
    // yet.
    Sys_CreateEvent(true, true, &s_allowServerNetworkEvent);
    Sys_CreateEvent(true, true, &s_serverNetworkIdleEvent);
    Sys_CreateThread(THREAD_CONTEXT_SERVER, function);
    return Sys_ResumeThread(THREAD_CONTEXT_SERVER);
}

bool Sys_SpawnDatabaseThread(void (*function)(unsigned int))
{
    // Auto reset, so one wake lets Sys_WaitDatabaseWork pass once.
    Sys_CreateEvent(false, false, &s_databaseWorkEvent);
    // Starts signalled, so Sys_SyncDatabase returns at once until Sys_DatabaseBusy clears it.
    Sys_CreateEvent(true, true, &s_databaseIdleEvent);
    Sys_CreateEvent(true, true, &s_databaseResumeEvent);
    Sys_CreateEvent(true, true, &s_databaseFourthEvent);
    Sys_CreateEvent(false, false, &s_gumpLoadedEvent);
    Sys_CreateEvent(false, false, &s_gumpFlushedEvent);
    Sys_CreateThread(THREAD_CONTEXT_DATABASE, function);
    return Sys_ResumeThread(THREAD_CONTEXT_DATABASE);
}

bool Sys_SpawnStreamThread(void (*function)(unsigned int))
{
    Sys_CreateEvent(true, false, &s_streamWakeAEvent);
    Sys_CreateEvent(true, false, &s_streamWakeBEvent);
    Sys_CreateEvent(true, false, &s_streamRequestEvent);
    // Auto reset: Sys_WakeStreamAndWait uses up the signal, and the next request waits afresh.
    Sys_CreateEvent(false, false, &s_streamDoneEvent);
    Sys_CreateThread(THREAD_CONTEXT_STREAM, function);
    return Sys_ResumeThread(THREAD_CONTEXT_STREAM);
}

// The demo events live for the process: a start-up that runs again keeps them.
void Sys_CreateDemoWriteEvent()
{
    if (!s_demoWriteEvent)
        Sys_CreateEvent(false, false, &s_demoWriteEvent);
}

void Sys_CreateSecondDemoEvent()
{
    if (!s_secondDemoEvent)
        Sys_CreateEvent(false, false, &s_secondDemoEvent);
}

// Event wrappers

void Sys_CreateEvent(bool manualReset, bool initialState, ThreadEventHandle *handle)
{
    // When memory runs out the handle is stored as null, which the wait, set and reset calls below
    // reject.
    ThreadEvent *e = new (std::nothrow) ThreadEvent;
    if (e) {
        e->manualReset = manualReset;
        e->signalled = initialState;
    } else {
        Com_Printf(CON_CHANNEL_ERROR, "error %d while creating event\n", 8);
    }
    ASSERT((e != 0));
    *handle = e;
}

// The event must have no waiters left, since its mutex and condition are destroyed with it.
void Sys_DestroyEvent(ThreadEventHandle *handle)
{
    ASSERT(handle);
    if (!handle)
        return;
    delete *handle;
    *handle = nullptr;
}

// Signals do not add up: setting an event twice before anyone waits releases an auto-reset waiter
// once.
void Sys_SetEvent(ThreadEventHandle handle)
{
    ASSERT(handle);
    if (!handle)
        return;
    std::lock_guard<std::mutex> lock(handle->mutex);
    handle->signalled = true;
    // A manual event stays set for all waiters, while an auto-reset signal can be taken by one
    // only, so waking more would be wasted.
    if (handle->manualReset)
        handle->cond.notify_all();
    else
        handle->cond.notify_one();
}

void Sys_ResetEvent(ThreadEventHandle handle)
{
    ASSERT(handle);
    if (!handle)
        return;
    std::lock_guard<std::mutex> lock(handle->mutex);
    handle->signalled = false;
}

// Waits up to msec (INFINITE: no limit); true when the event was signalled.
static bool WaitEvent(ThreadEventHandle handle, unsigned msec)
{
    std::unique_lock<std::mutex> lock(handle->mutex);
    if (msec == INFINITE) {
        handle->cond.wait(lock, [&] { return handle->signalled; });
    } else if (!handle->signalled) {
        // A look that finds the event clear needs no timed wait, which would enter the kernel.
        if (msec == 0)
            return false;
        // The predicate is tested again after each wake-up, so a false one does not end the wait
        // early.
        if (!handle->cond.wait_for(lock, std::chrono::milliseconds(msec), [&] { return handle->signalled; }))
            return false;
    }
    // Cleared under the lock that saw it set, so two waiters cannot both take one signal.
    if (!handle->manualReset)
        handle->signalled = false;
    return true;
}

// Looks without taking: an auto-reset event stays signalled, unlike after WaitEvent with 0
// milliseconds.
static bool PollEvent(ThreadEventHandle handle)
{
    std::lock_guard<std::mutex> lock(handle->mutex);
    return handle->signalled;
}

void Sys_WaitForSingleObject(ThreadEventHandle handle)
{
    ASSERT(handle);
    if (!handle)
        return;
    const bool result = WaitEvent(handle, INFINITE);
    ASSERT_MSG(result, "(result) = %i", result ? 0 : -1);
}

// Returns false on a timeout and on a null handle alike.
bool Sys_WaitForSingleObjectTimeout(ThreadEventHandle handle, unsigned msec)
{
    ASSERT(msec != INFINITE);
    ASSERT(handle);
    if (!handle)
        return false;
    // The reserved value is lowered by one, to about 49.7 days, so this call always has a limit.
    return WaitEvent(handle, msec == INFINITE ? INFINITE - 1 : msec);
}

// A handle that was never created counts as not set, so this may be asked before the owning thread
// is spawned.
bool Sys_IsEventSet(ThreadEventHandle handle)
{
    if (!handle)
        return false;
    return PollEvent(handle);
}

// Server hand-off

void Sys_WakeServer()
{
    // A done event left from the last frame would let a wait return before this frame ran.
    Sys_ResetEvent(s_serverDoneEvent);
    Sys_SetEvent(s_serverStartEvent);
    // A server in Sys_WaitServerWake polls the descriptor and not the event. The event is set
    // first, so the woken server finds it.
    Sys_InterruptServerWait();
}

// Write and read are safe in a signal handler.
static void SignalWakeFd(int fd)
{
    // An eventfd takes an eight-byte value and adds it to its counter, so several wakes before a
    // read merge into one.
    const uint64_t one = 1;
    if (fd >= 0 && write(fd, &one, sizeof(one)) < 0) {
        // Full counter or no descriptor: the waiter is woken already or times out.
    }
}

static void DrainWakeFd(int fd)
{
    // One read takes the whole count and sets it to zero. The descriptor does not block, so with
    // nothing pending the read fails at once.
    uint64_t count;
    if (fd >= 0 && read(fd, &count, sizeof(count)) < 0) {
        // Nothing pending.
    }
}

int Sys_ServerWakeFd()
{
    // Made on the first call and kept for the process. If creation fails the value is -1, which
    // the signal and drain calls skip and poll ignores.
    static const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    return fd;
}

void Sys_InterruptServerWait()
{
    SignalWakeFd(Sys_ServerWakeFd());
}

void Sys_DrainServerWakeFd()
{
    DrainWakeFd(Sys_ServerWakeFd());
}

// Waits until a start is pending, someone interrupts, or msec have passed. True does not prove a
// start, because Sys_InterruptServerWait ends the wait too; the start event itself is left as it
// is.
bool Sys_WaitServerWake(int msec)
{
    // A wake after the drain makes the descriptor readable again; a start before it is seen here.
    DrainWakeFd(Sys_ServerWakeFd());
    if (Sys_IsEventSet(s_serverStartEvent))
        return true;
    pollfd fd = {Sys_ServerWakeFd(), POLLIN, 0};
    int ready;
    // A signal handler ends poll with EINTR, which is no wake, so the wait begins again with the
    // full msec.
    do {
        ready = poll(&fd, 1, msec);
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
}

int Sys_MainWakeFd()
{
    static const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    return fd;
}

void Sys_WakeMainThread()
{
    SignalWakeFd(Sys_MainWakeFd());
}

void Sys_DrainMainWakeFd()
{
    DrainWakeFd(Sys_MainWakeFd());
}

// True only when a start came within msec and the server is not held. The start event is manual
// reset and stays set until Sys_ClearServerStart or Sys_ResetServerEvents clears it.
bool Sys_WaitStartServer(int msec)
{
    if (!Sys_WaitForSingleObjectTimeout(s_serverStartEvent, static_cast<unsigned>(msec)))
        return false;
    // This frame is not done yet, so a signal left from an earlier one must not satisfy
    // Sys_WaitServer.
    Sys_ResetEvent(s_serverDoneEvent);
    return s_serverHold.load() == 0;
}

void Sys_ClearServerStart()
{
    const PixNamedEventScope profile("sleep server");
    if (Sys_IsEventSet(s_serverStartEvent))
        Sys_ResetEvent(s_serverStartEvent);
}

void Sys_ServerCompleted()
{
    Sys_SetEvent(s_serverDoneEvent);
}

// The done event is manual reset, so repeated waits keep passing until the next start clears it.
bool Sys_WaitServer(int msec)
{
    return Sys_WaitForSingleObjectTimeout(s_serverDoneEvent, static_cast<unsigned>(msec));
}

// Brings the four server events back to their state at spawn and forgets the network owner. The
// events must exist, so Sys_SpawnServerThread has to come first.
void Sys_ResetServerEvents()
{
    Sys_ResetEvent(s_serverStartEvent);
    Sys_ResetEvent(s_serverDoneEvent);
    Sys_SetEvent(s_allowServerNetworkEvent);
    Sys_SetEvent(s_serverNetworkIdleEvent);
    g_networkOverrideThread.store(0);
}

void Sys_AllowServerNetwork()
{
    Sys_SetEvent(s_allowServerNetworkEvent);
}

void Sys_DisallowServerNetwork()
{
    Sys_ResetEvent(s_allowServerNetworkEvent);
}

// Passes straight through while the network is allowed; after Sys_DisallowServerNetwork it blocks,
// without a timeout, until it is allowed again.
void Sys_WaitAllowServerNetworkLoop()
{
    ASSERT(Sys_IsServerThread());
    const PixNamedEventScope profile("Sys_WaitAllowServerNetworkLoop");
    Sys_WaitForSingleObject(s_allowServerNetworkEvent);
}

// Claims the network for the calling thread. Owner id and idle event change together under the
// critical section. Calls do not nest: a second begin before the end trips the assertion.
void Sys_BeginServerNetwork()
{
    Sys_EnterCriticalSection(CRITSECT_NETWORK_OWNER);
    ASSERT((!g_networkOverrideThread));
    g_networkOverrideThread.store(Sys_GetCurrentThreadId());
    Sys_ResetEvent(s_serverNetworkIdleEvent);
    Sys_LeaveCriticalSection(CRITSECT_NETWORK_OWNER);
}

void Sys_EndServerNetwork()
{
    Sys_EnterCriticalSection(CRITSECT_NETWORK_OWNER);
    // Only the owner may end its claim, though an end with no owner is accepted, as after
    // Sys_ResetServerEvents.
    ASSERT(!g_networkOverrideThread || g_networkOverrideThread == Sys_GetCurrentThreadId());
    g_networkOverrideThread.store(0);
    Sys_SetEvent(s_serverNetworkIdleEvent);
    Sys_LeaveCriticalSection(CRITSECT_NETWORK_OWNER);
}

// Waits for a claim in progress to end. It does not stop a new one from starting afterwards.
void Sys_WaitServerNetworkIdle()
{
    ASSERT(Sys_IsMainThread());
    Sys_WaitForSingleObject(s_serverNetworkIdleEvent);
}

// Database

void Sys_WakeDatabase()
{
    Sys_SetEvent(s_databaseWorkEvent);
}

void Sys_WaitDatabaseWork()
{
    // Wakes that arrive while the database thread is busy merge into one, so a single pass has to
    // take all the work that is queued.
    Sys_WaitForSingleObject(s_databaseWorkEvent);
}

// The hold is raised first, so Sys_WaitStartServer accepts no further frame. Then the current
// frame is waited for, and only after that is the database reported idle.
void Sys_DatabaseIdle()
{
    s_serverHold.store(1);
    // Without a server thread the event is null and there is no frame to wait for.
    if (s_serverDoneEvent)
        Sys_WaitForSingleObject(s_serverDoneEvent);
    Sys_SetEvent(s_databaseIdleEvent);
}

void Sys_DatabaseBusy()
{
    Sys_ResetEvent(s_databaseIdleEvent);
}

bool Sys_IsDatabaseIdle()
{
    return Sys_IsEventSet(s_databaseIdleEvent);
}

void Sys_DatabaseResume()
{
    // The hold is lifted before the event is set, so a thread woken by it finds the server free.
    s_serverHold.store(0);
    Sys_SetEvent(s_databaseResumeEvent);
}

void Sys_DatabasePause()
{
    Sys_ResetEvent(s_databaseResumeEvent);
}

bool Sys_IsDatabaseResumed()
{
    return Sys_IsEventSet(s_databaseResumeEvent);
}

ThreadEventHandle Sys_GetDatabaseFourthEvent()
{
    return s_databaseFourthEvent;
}

void Sys_SyncDatabase()
{
    const PixNamedEventScope profile("Sys_SyncDatabase()");
    // A null event means the database thread was never spawned, so there is nothing to wait for.
    if (!s_databaseIdleEvent || Sys_IsEventSet(s_databaseIdleEvent))
        return;
    // Waits in slices of one second, so the cinematic and the error check get their turn during a
    // long load.
    while (!Sys_WaitForSingleObjectTimeout(s_databaseIdleEvent, 1000)) {
        R_Cinematic_UpdateFrame(false);
        Sys_CheckErrorQuit();
    }
}

bool Sys_IsServerHeld()
{
    return s_serverHold.load() != 0;
}

// Gumps

void Sys_GumpPrint(const char *format, ...)
{
    // Looked up on each call, so the setting can change at run time; while it is off, no text is
    // formatted.
    const dvar_t *verbose = Dvar_FindByName("gump_verbose");
    if (!verbose || !Dvar_GetBool(verbose))
        return;
    char text[512];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof(text), format, ap);
    va_end(ap);
    Com_Printf(CON_CHANNEL_FILES, "GUMP(%s): %s\n", Sys_GetCurrentThreadName(), text);
}

// Both flags rise here and fall together in Sys_GumpLoaded.
void Sys_BeginGumpLoad()
{
    s_gumpLoadPending.store(true);
    s_gumpLoadPending2.store(true);
}

bool Sys_IsGumpLoadPending()
{
    return s_gumpLoadPending.load();
}

bool Sys_IsGumpLoadPending2()
{
    return s_gumpLoadPending2.load();
}

void Sys_GumpLoaded()
{
    Sys_GumpPrint("Sys_GumpLoaded set gumpLoadedEvent\n");
    // The flags fall before the event is set, so a waiter it wakes no longer sees the load as
    // pending.
    s_gumpLoadPending.store(false);
    s_gumpLoadPending2.store(false);
    if (s_gumpLoadedEvent)
        Sys_SetEvent(s_gumpLoadedEvent);
}

void Sys_GumpFlushed()
{
    Sys_GumpPrint("Sys_GumpFlushed set gumpFlushedEvent\n");
    if (s_gumpFlushedEvent)
        Sys_SetEvent(s_gumpFlushedEvent);
}

// False means a timeout or that the database thread and its events do not exist. A success uses up
// the signal, so a second wait needs another load.
bool Sys_WaitGumpLoaded(int msec)
{
    if (!s_gumpLoadedEvent)
        return false;
    return Sys_WaitForSingleObjectTimeout(s_gumpLoadedEvent, static_cast<unsigned>(msec));
}

bool Sys_WaitGumpFlushed(int msec)
{
    if (!s_gumpFlushedEvent)
        return false;
    return Sys_WaitForSingleObjectTimeout(s_gumpFlushedEvent, static_cast<unsigned>(msec));
}

// Stream

void Sys_WakeStreamAndWait()
{
    // Both wake events are manual reset: they stay set while the stream thread works and are
    // cleared only after its done signal.
    Sys_SetEvent(s_streamWakeAEvent);
    Sys_SetEvent(s_streamWakeBEvent);
    Sys_WaitForSingleObject(s_streamDoneEvent);
    Sys_ResetEvent(s_streamWakeAEvent);
    Sys_ResetEvent(s_streamWakeBEvent);
}

void Sys_ClearStreamRequest()
{
    Sys_ResetEvent(s_streamRequestEvent);
}

// Waits one millisecond at most, so the stream thread can use it in a loop. The wake signal is not
// used up.
bool Sys_StreamWaitWake()
{
    return Sys_WaitForSingleObjectTimeout(s_streamWakeBEvent, 1);
}

void Sys_StreamDone()
{
    Sys_SetEvent(s_streamDoneEvent);
}

// Demo

void Sys_SetDemoWriteEvent()
{
    // Before the stats layer's start-up made the event nobody can be waiting on it.
    if (s_demoWriteEvent)
        Sys_SetEvent(s_demoWriteEvent);
}

// Waits without a limit and needs Sys_CreateDemoWriteEvent to have run. The timeout form below
// accepts a missing event and returns false.
void Sys_WaitDemoWriteEvent()
{
    Sys_WaitForSingleObject(s_demoWriteEvent);
}

bool Sys_WaitDemoWriteEventTimeout(int msec)
{
    if (!s_demoWriteEvent)
        return false;
    return Sys_WaitForSingleObjectTimeout(s_demoWriteEvent, static_cast<unsigned>(msec));
}

ThreadEventHandle Sys_GetSecondDemoEvent()
{
    return s_secondDemoEvent;
}

// Renderer

void Sys_CreateRendererEvents()
{
    Sys_CreateEvent(false, false, &s_backendGenericEvent);
    Sys_CreateEvent(false, false, &s_backendWorkEvent);
    // Starts signalled, as no frame is being drawn yet.
    Sys_CreateEvent(true, true, &s_renderDoneEvent);
    Sys_CreateEvent(false, false, &s_frontendEvent);
}

// The frame event is a static object, so it can be used without any create call.
void Sys_SetFrameEvent()
{
    Sys_SetEvent(&s_frameEvent);
}

ThreadEventHandle Sys_GetFrameEvent()
{
    return &s_frameEvent;
}

void Sys_WakeRenderer()
{
    ASSERT(s_backendGenericEvent);
    if (s_backendGenericEvent)
        Sys_SetEvent(s_backendGenericEvent);
}

// Hands a new frame's data to the backend. The done event is cleared first, so a wait for this
// frame cannot pass on the signal of the last one.
void Sys_SetSmpData(void *data)
{
    const PixNamedEventScope event("set smpData");
    if (s_renderDoneEvent)
        Sys_ResetEvent(s_renderDoneEvent);
    // Stored before the events are set; their lock makes the new pointer visible to the thread
    // they wake.
    s_smpData = data;
    if (s_backendGenericEvent)
        Sys_SetEvent(s_backendGenericEvent);
    if (s_backendWorkEvent)
        Sys_SetEvent(s_backendWorkEvent);
}

void *Sys_GetSmpData()
{
    return s_smpData;
}

// Sets the backend work event besides the done event, so a thread waiting for either wakes up.
void Sys_RenderCompleted()
{
    if (s_renderDoneEvent)
        Sys_SetEvent(s_renderDoneEvent);
    if (s_backendWorkEvent)
        Sys_SetEvent(s_backendWorkEvent);
}

// Returns at once when the renderer's events were never created.
void Sys_FrontendSleep()
{
    if (s_frontendEvent)
        Sys_WaitForSingleObject(s_frontendEvent);
}

void Sys_RequestQuit()
{
    // Raised before the wake, so the main thread finds the request when its wait ends.
    s_quitRequested.store(true);
    Sys_WakeMainThread();
}

bool Sys_IsQuitRequested()
{
    return s_quitRequested.load();
}

// Processors

void Sys_InitProcessors()
{
    // If the affinity cannot be read the mask stays 0, which is later treated as a single
    // processor.
    uint32_t processMask = 0;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        // The mask has 32 bits, so processors from number 32 up are left out.
        for (int cpu = 0; cpu < 32; ++cpu) {
            if (CPU_ISSET(cpu, &set))
                processMask |= 1u << cpu;
        }
    }
    Sys_InitProcessorsFromMask(processMask);
}

// Works out the processor count and the slot masks from a given set of processors. Kept apart from
// the system query, so any mask can be passed in.
void Sys_InitProcessorsFromMask(uint32_t processMask)
{
    uint32_t bits[32];
    int count = 0;
    sys_processMask = processMask;
    for (int bit = 0; bit < 32; ++bit) {
        if (sys_processMask & (1u << bit))
            bits[count++] = 1u << bit;
    }

    for (int &mask : sys_affinityMasks)
        mask = 0;
    // With one processor or an unknown set, slot 0 is left unrestricted.
    if (count <= 1) {
        sys_cpuCount = 1;
        sys_affinityMasks[0] = -1;
    } else if (count <= 4) {
        sys_cpuCount = count;
        // Slot 0 gets the lowest processor and slot 1 the highest; the ones between follow. Mask
        // 0x0F gives the slots 1, 8, 2 and 4, and mask 0x07 gives 1, 4 and 2.
        sys_affinityMasks[0] = static_cast<int>(bits[0]);
        sys_affinityMasks[1] = static_cast<int>(bits[count - 1]);
        if (count >= 3)
            sys_affinityMasks[2] = static_cast<int>(bits[1]);
        if (count == 4)
            sys_affinityMasks[3] = static_cast<int>(bits[2]);
    } else {
        // From five processors on no slot is pinned, and the count stops at 8, so 16 processors
        // are reported as 8.
        sys_cpuCount = count < 8 ? count : 8;
        for (int &mask : sys_affinityMasks)
            mask = -1;
    }
}

int Sys_GetCpuCount()
{
    return sys_cpuCount;
}

// Gives 1 worker for one or two processors, 2 for three or four, and from five on two fewer than
// the count: 5 gives 3 and 8 gives 6.
int Sys_GetWorkerCount()
{
    if (sys_cpuCount <= 2)
        return 1;
    if (sys_cpuCount <= 4)
        return 2;
    return sys_cpuCount - 2;
}

uint32_t Sys_GetProcessAffinityMask()
{
    return sys_processMask;
}

// A slot outside 0 to 7 gives -1, no restriction. With up to four processors a slot past the last
// one in use gives 0, which callers must not take for a usable mask.
int Sys_GetAffinityMask(int workerSlot)
{
    ASSERT(static_cast<unsigned>(workerSlot) < 8u);
    if (static_cast<unsigned>(workerSlot) >= 8u)
        return -1;
    return sys_affinityMasks[workerSlot];
}

// Enters worker threads that were started elsewhere, so the identity tests can find them. Only
// their ids are stored here, not their handles.
void Sys_RegisterWorkerThreads(const uint32_t *workerThreadIds, int workerCount)
{
    // Worker records 1 and 2 become contexts 2 and 3; with more than five processors records 3 to 5
    // become contexts 4 to 6.
    const int last = sys_cpuCount > 5 ? 5 : 2;
    for (int record = 1; record <= last; ++record) {
        // Records past workerCount are skipped and their contexts keep the id they had: with a
        // count of 2 only record 1 is stored.
        if (record < workerCount)
            s_threadId[THREAD_CONTEXT_WORKER0 + record - 1].store(workerThreadIds[record], std::memory_order_release);
    }
}
