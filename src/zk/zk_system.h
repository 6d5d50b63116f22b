#pragma once
// Base of the zk library: the hooks through which the library reports asserts, fatal errors,
// warnings and prints, allocates memory and reads files. The host installs one callback record;
// every hook falls back to a default when its callback is null.
#include <atomic>
#include <cstddef>
#include <cstdint>

// A file read through the host's read-file hook.
struct zkFile {
    void *Data;
    uint32_t Size;
};

struct zkCallbacks {
    bool (*ReadFile)(const char *path, zkFile *file, uint32_t alignment, uint32_t flags);
    void (*ReleaseFile)(zkFile *file);
    void (*FatalError)(const char *text);
    void (*Warning)(const char *text);
    void (*Print)(const char *text);
    void *(*Alloc)(size_t size, uint32_t alignment, uint32_t flags);
    void *(*Realloc)(void *ptr, size_t size, uint32_t alignment, uint32_t flags);
    void (*Free)(void *ptr);
};
static_assert(sizeof(zkCallbacks) == 32);

// zkAlloc flag: a null result is returned to the caller instead of being fatal.
enum : uint32_t { ZK_ALLOC_CAN_FAIL = 1u << 1 };

void zkSetCallbacks(const zkCallbacks *callbacks);

void zkPrint(const char *format, ...) __attribute__((format(printf, 1, 2)));
void zkWarning(const char *format, ...) __attribute__((format(printf, 1, 2)));
// True when the assertion site must break into the debugger.
bool zkReportAssert(const char *file, int line, const char *condition, const char *message);
void zkFatalError(const char *format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void zkDebugBreak();

void *zkAlloc(size_t size, uint32_t alignment, uint32_t flags);
void zkFree(void *ptr);
int zkGetLiveAllocationCount();

// High-resolution counter (nanosecond ticks, the rate of a processor-clock counter) and its rate.
uint64_t zkGetTicks();
double zkGetTicksPerMs();
// Test-only: when set, zkGetTicks returns this function's value instead of the counter.
void zkSetTestTicks(uint64_t (*ticks)());

// 64-bit read-modify-write loops that yield after a failed swap; they return the new value.
uint64_t zkAtomicAnd64(std::atomic<uint64_t> *word, uint64_t mask);
uint64_t zkAtomicOr64(std::atomic<uint64_t> *word, uint64_t mask);

// The scratchpad flag the physics library sets around its sub-steps: a check, not a lock.
extern bool zkScratchpadLocked;

// Happens-before marks for the thread checker (valgrind's DRD), which does not see the ordering
// that atomics give. They compile to nothing unless the checking build asks for them.
#if defined(ZK_VALGRIND_ANNOTATIONS) && __has_include(<valgrind/drd.h>)
#include <valgrind/drd.h>
#define ZK_HAPPENS_BEFORE(addr) ANNOTATE_HAPPENS_BEFORE(addr)
#define ZK_HAPPENS_AFTER(addr) ANNOTATE_HAPPENS_AFTER(addr)
#else
#define ZK_HAPPENS_BEFORE(addr) ((void)0)
#define ZK_HAPPENS_AFTER(addr) ((void)0)
#endif

// Library assertion: the condition text and a message go to zkReportAssert.
#define ZK_ASSERT_MSG(cond, condText, msg)                                        \
    do {                                                                          \
        if (!(cond) && zkReportAssert(__FILE__, __LINE__, condText, msg))         \
            zkDebugBreak();                                                       \
    } while (0)
