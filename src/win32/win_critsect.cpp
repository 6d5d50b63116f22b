#include "win32/win_critsect.h"

#include <atomic>
#include <cerrno>
#include <ctime>
#include <mutex>
#include <thread>

#include "universal/assertive.h"
#include "universal/memtrack.h"

// Recursive like the Windows sections they stand for. Constructed statically, so a section can be
// taken even by code that runs before Sys_InitCriticalSections.
static std::recursive_mutex s_criticalSection[CRITSECT_COUNT];
static std::atomic<bool> s_criticalSectionsInitialized{false};

static std::atomic<int (*)()> s_testClock{nullptr};

// Clock base: the raw millisecond counter at the first call.
static std::atomic<bool> s_timeBaseSet{false};
static std::atomic<uint32_t> s_timeBase{0};
static std::once_flag s_timeBaseOnce;

// Milliseconds and microseconds per raw timer tick (Sys_InitTimer).

static double s_msecPerRawTimerTick;
static double s_usecPerRawTimerTick;

static bool CritSectIndexValid(int critSect)
{
    ASSERT_MSG((unsigned)(critSect) < (unsigned)(CRITSECT_COUNT), "critSect doesn't index CRITSECT_COUNT\n\t%i not in [0, %i)",
               critSect, static_cast<int>(CRITSECT_COUNT));
    return static_cast<unsigned>(critSect) < static_cast<unsigned>(CRITSECT_COUNT);
}

void TRACK_win_common()
{
    track_static_alloc(s_criticalSection, sizeof(s_criticalSection), "s_criticalSection", TRACK_MISC);
}

void Sys_InitCriticalSections()
{
    s_criticalSectionsInitialized.store(true);
}

// Sections are mostly held for microseconds: a short spin takes one from the other thread
// without the two context switches of a sleep, as the spin count of a Windows section does.
static constexpr int CRITSECT_SPIN_COUNT = 200;

void Sys_EnterCriticalSection(int critSect)
{
    if (!CritSectIndexValid(critSect))
        return;
    std::recursive_mutex &section = s_criticalSection[critSect];
    for (int spin = 0; spin < CRITSECT_SPIN_COUNT; ++spin) {
        if (section.try_lock())
            return;
        __builtin_ia32_pause();
    }
    section.lock();
}

bool Sys_TryEnterCriticalSection(int critSect)
{
    if (!CritSectIndexValid(critSect))
        return false;
    return s_criticalSection[critSect].try_lock();
}

void Sys_LeaveCriticalSection(int critSect)
{
    if (CritSectIndexValid(critSect))
        s_criticalSection[critSect].unlock();
}

// The Windows millisecond counter: 32 bits that wrap after about 49.7 days.
static uint32_t RawMilliseconds()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Only the low 32 bits are kept, so 32-bit arithmetic gives them (no 64-bit division).
    return static_cast<uint32_t>(ts.tv_sec) * 1000u + static_cast<uint32_t>(ts.tv_nsec) / 1000000u;
}

int Sys_Milliseconds()
{
    if (int (*clock)() = s_testClock.load())
        return clock();
    if (!s_timeBaseSet.load(std::memory_order_acquire)) {
        bool first = false;
        std::call_once(s_timeBaseOnce, [&first] {
            s_timeBase.store(RawMilliseconds());
            s_timeBaseSet.store(true, std::memory_order_release);
            first = true;
        });
        if (first)
            return 0;
    }
    return static_cast<int>(RawMilliseconds() - s_timeBase.load(std::memory_order_relaxed));
}

static std::atomic<int64_t (*)()> s_testPerformanceCounter;

int64_t Sys_GetPerformanceCounter()
{
    if (int64_t (*counter)() = s_testPerformanceCounter.load())
        return counter();
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void Sys_SetTestPerformanceCounter(int64_t (*counter)())
{
    s_testPerformanceCounter.store(counter);
}

void Sys_InitTimer()
{
    // The monotonic clock counts nanoseconds: its "frequency" is 10^9 ticks per second.
    std::this_thread::yield();
    const double frequency = 1e9;
    s_msecPerRawTimerTick = 1000.0 / frequency;
    std::this_thread::yield();
    s_usecPerRawTimerTick = 1000000.0 / frequency;
}

double Sys_GetMsecPerRawTimerTick()
{
    return s_msecPerRawTimerTick;
}

double Sys_GetUsecPerRawTimerTick()
{
    return s_usecPerRawTimerTick;
}

void Sys_SetTestClock(int (*clock)())
{
    s_testClock.store(clock);
}

bool Sys_HasTestClock()
{
    return s_testClock.load() != nullptr;
}

void Sys_Sleep(int msec)
{
    // Under a test clock time only moves when the test moves it.
    if (s_testClock.load())
        return;
    if (msec <= 0) {
        std::this_thread::yield();
        return;
    }
    timespec ts{msec / 1000, static_cast<long>(msec % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) == -1 && errno == EINTR) {
    }
}
