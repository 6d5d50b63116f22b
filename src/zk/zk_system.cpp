/*
 * Gives the engine its platform services: text output, fatal errors, memory, a clock and atomic
 * bit operations. Output, errors and memory go to the callbacks set through zkSetCallbacks where
 * present, and otherwise to stderr and the C library.
 */
#include "zk/zk_system.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

bool zkScratchpadLocked;

// Plain data without a lock, so set it before other threads use these functions. Changing Alloc or
// Free while blocks are live would free them through the wrong allocator.
static zkCallbacks s_zkCallbacks;
// Workers allocate concurrently; a relaxed atomic keeps the count exact without a lock.
static std::atomic<int> s_zkLiveAllocations{0};

// Stands in for the debugger output window.
static void zkDebugOutput(const char *text)
{
    std::fputs(text, stderr);
    std::fflush(stderr);
}

void zkSetCallbacks(const zkCallbacks *callbacks)
{
    if (callbacks)
        s_zkCallbacks = *callbacks;
    else
        s_zkCallbacks = zkCallbacks{};
}

void zkPrint(const char *format, ...)
{
    // Longer text is cut to 511 characters.
    char text[512];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof(text), format, ap);
    va_end(ap);
    if (s_zkCallbacks.Print)
        s_zkCallbacks.Print(text);
    else
        zkDebugOutput(text);
}

void zkWarning(const char *format, ...)
{
    char text[512];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof(text), format, ap);
    va_end(ap);
    // The fallback passes the finished text as an argument, so a percent sign in it is not read as
    // a format again.
    if (s_zkCallbacks.Warning)
        s_zkCallbacks.Warning(text);
    else
        zkPrint("%s", text);
}

static void zkDefaultFatal(const char *text)
{
    zkDebugOutput("ZK Fatal Error: ");
    zkDebugOutput(text);
    zkDebugOutput("\n");
}

// True means no handler took the report. Unlike zkFatalError, this does not trap by itself.
bool zkReportAssert(const char *file, int line, const char *condition, const char *message)
{
    char text[256];
    std::snprintf(text, sizeof(text), "ASSERT in %s(%d):\n\"%s\" - %s", file, line, condition ? condition : "",
                  message ? message : "");
    if (s_zkCallbacks.FatalError) {
        s_zkCallbacks.FatalError(text);
        return false;
    }
    zkDefaultFatal(text);
    return true;
}

void zkFatalError(const char *format, ...)
{
    char text[512];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof(text), format, ap);
    va_end(ap);
    // With a handler installed this function returns, so callers must cope with carrying on.
    if (s_zkCallbacks.FatalError) {
        s_zkCallbacks.FatalError(text);
        return;
    }
    zkDefaultFatal(text);
    zkDebugBreak();
}

void zkDebugBreak()
{
    __builtin_trap();
}

void *zkAlloc(size_t size, uint32_t alignment, uint32_t flags)
{
    s_zkLiveAllocations.fetch_add(1, std::memory_order_relaxed);
    void *ptr;
    if (s_zkCallbacks.Alloc) {
        ptr = s_zkCallbacks.Alloc(size, alignment, flags);
    } else {
        // The mask needs a power-of-two alignment: size 20 at alignment 16 becomes (20 + 15) & ~15
        // = 32. Size 0 takes one alignment unit.
        size_t align = alignment < sizeof(void *) ? sizeof(void *) : alignment;
        // aligned_alloc wants a size that is a multiple of the alignment.
        size_t rounded = (size + align - 1) & ~(align - 1);
        ptr = std::aligned_alloc(align, rounded ? rounded : align);
    }
    // A null result for size 0 is no failure. After a handled fatal error the caller still
    // receives null.
    if (!ptr && size && !(flags & ZK_ALLOC_CAN_FAIL))
        zkFatalError("Memory allocation failed. %d bytes, %d align", static_cast<int>(size), static_cast<int>(alignment));
    return ptr;
}

void zkFree(void *ptr)
{
    s_zkLiveAllocations.fetch_sub(1, std::memory_order_relaxed);
    if (s_zkCallbacks.Free)
        s_zkCallbacks.Free(ptr);
    else
        std::free(ptr);
}

int zkGetLiveAllocationCount()
{
    return s_zkLiveAllocations.load(std::memory_order_relaxed);
}

static std::atomic<uint64_t (*)()> s_zkTestTicks{nullptr};

void zkSetTestTicks(uint64_t (*ticks)())
{
    s_zkTestTicks.store(ticks);
}

// Ticks are nanoseconds from a clock that does not jump with the wall time. zkGetTicksPerMs
// depends on that unit, so a test clock must count in it too.
uint64_t zkGetTicks()
{
    if (uint64_t (*ticks)() = s_zkTestTicks.load(std::memory_order_relaxed))
        return ticks();
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

double zkGetTicksPerMs()
{
    return 1000000.0;
}

// Returns the new word, where fetch_and would return the old one: 1100 with mask 0110 gives 0100.
// A failed exchange reloads old, so the mask is applied to the latest value.
uint64_t zkAtomicAnd64(std::atomic<uint64_t> *word, uint64_t mask)
{
    uint64_t old = word->load();
    while (!word->compare_exchange_weak(old, old & mask))
        std::this_thread::yield();
    return old & mask;
}

uint64_t zkAtomicOr64(std::atomic<uint64_t> *word, uint64_t mask)
{
    uint64_t old = word->load();
    while (!word->compare_exchange_weak(old, old | mask))
        std::this_thread::yield();
    return old | mask;
}
