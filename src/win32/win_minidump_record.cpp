// The crash record written by the crash handler. Everything here runs inside a signal handler
// of a damaged process: plain system calls and static buffers only, and memory that may be gone
// is read through write(), which refuses it instead of faulting.
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "qcommon/com_buildinfo.h"
#include "universal/assertive.h"
#include "universal/q_shared.h"
#include "win32/win_minidump_local.h"
#include "win32/win_shared.h"
#include "win32/win_threads.h"

enum : uint32_t {
    CRASH_TEXT_SIZE = 8192,
    CRASH_COPY_CHUNK = 4096,
    CRASH_STACK_MEMORY_MAX = 64 * 1024,
    CRASH_PAGE_SIZE = 4096,
    CRASH_GUARD_SEARCH = 2 * 1024 * 1024,
};

static char s_crashText[CRASH_TEXT_SIZE];
static uint8_t s_crashCopy[CRASH_COPY_CHUNK];

static bool WriteAll(int fd, const void *data, uint32_t size)
{
    const uint8_t *bytes = static_cast<const uint8_t *>(data);
    while (size > 0) {
        const ssize_t written = write(fd, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        size -= static_cast<uint32_t>(written);
    }
    return true;
}

static bool WriteSectionHeader(int fd, const char *tag, uint32_t size)
{
    uint8_t header[8];
    std::memcpy(header, tag, 4);
    for (int i = 0; i < 4; ++i)
        header[4 + i] = static_cast<uint8_t>(size >> (8 * i));
    return WriteAll(fd, header, sizeof(header));
}

static bool WriteSection(int fd, const char *tag, const void *data, uint32_t size)
{
    return WriteSectionHeader(fd, tag, size) && WriteAll(fd, data, size);
}

// A section whose size is known only after its bytes: the size is patched in afterwards.
static bool PatchSectionSize(int fd, off_t headerAt, uint32_t size)
{
    uint8_t bytes[4];
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<uint8_t>(size >> (8 * i));
    return pwrite(fd, bytes, sizeof(bytes), headerAt + 4) == static_cast<ssize_t>(sizeof(bytes));
}

static uint32_t FaultInstruction(const ucontext_t *context)
{
    return context ? static_cast<uint32_t>(context->uc_mcontext.gregs[REG_EIP]) : 0;
}

static bool WriteInfo(int fd, int signalNumber, const siginfo_t *info, const ucontext_t *context, uint32_t code)
{
    const int length = I_snprintf(s_crashText, sizeof(s_crashText),
                                  "signal %d\ncode %d\nfault address 0x%08x\nexception 0x%08x\ninstruction 0x%08x\n"
                                  "thread %u\ntime %ld\nexecutable %s\nversion %s\n",
                                  signalNumber, info ? info->si_code : 0,
                                  info ? static_cast<uint32_t>(reinterpret_cast<uintptr_t>(info->si_addr)) : 0u, code,
                                  FaultInstruction(context), Sys_GetCurrentThreadId(), static_cast<long>(time(nullptr)),
                                  Sys_GetExePath(), Com_GetVersionString());
    return WriteSection(fd, "INFO", s_crashText, static_cast<uint32_t>(length > 0 ? length : 0));
}

static bool WriteRegisters(int fd, const ucontext_t *context)
{
    if (!context)
        return WriteSection(fd, "REGS", nullptr, 0);
    return WriteSection(fd, "REGS", context->uc_mcontext.gregs, sizeof(context->uc_mcontext.gregs));
}

static bool WriteStack(int fd, const ucontext_t *context)
{
    const void *fault = reinterpret_cast<const void *>(static_cast<uintptr_t>(FaultInstruction(context)));
    const int length = Assert_FormatCurrentStack(0, s_crashText, sizeof(s_crashText), context ? fault : nullptr);
    return WriteSection(fd, "STAK", s_crashText, static_cast<uint32_t>(length));
}

static bool WriteMemoryMap(int fd)
{
    const off_t headerAt = lseek(fd, 0, SEEK_CUR);
    if (headerAt < 0 || !WriteSectionHeader(fd, "MAPS", 0))
        return false;
    uint32_t total = 0;
    const int maps = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (maps >= 0) {
        ssize_t got;
        while ((got = read(maps, s_crashCopy, sizeof(s_crashCopy))) > 0 &&
               WriteAll(fd, s_crashCopy, static_cast<uint32_t>(got)))
            total += static_cast<uint32_t>(got);
        close(maps);
    }
    return PatchSectionSize(fd, headerAt, total);
}

// Copies the page piece at the address into the record; false when the memory is not there.
// The system call itself, so that no library check looks at the raw memory first.
static bool CopyPagePiece(int fd, uintptr_t at, uint32_t size)
{
    return syscall(SYS_write, fd, reinterpret_cast<const void *>(at), size) == static_cast<long>(size);
}

// The first address at or above the stack pointer whose page is there: an overflowed stack
// pointer lies in the guard gap below the stack.
static uintptr_t FirstMappedAbove(int fd, uintptr_t stackPointer, off_t probeAt)
{
    uintptr_t at = stackPointer;
    for (uint32_t skipped = 0; skipped < CRASH_GUARD_SEARCH; skipped += CRASH_PAGE_SIZE) {
        const uint32_t size = CRASH_PAGE_SIZE - static_cast<uint32_t>(at % CRASH_PAGE_SIZE);
        if (CopyPagePiece(fd, at, 1)) {
            lseek(fd, probeAt, SEEK_SET);
            return at;
        }
        at += size;
    }
    return stackPointer;
}

// The start address and the stack memory from there, page by page until a page is gone or the
// limit.
static bool WriteStackMemory(int fd, const ucontext_t *context)
{
    uint8_t marker;
    const uintptr_t stackPointer =
        context ? static_cast<uintptr_t>(context->uc_mcontext.gregs[REG_ESP]) : reinterpret_cast<uintptr_t>(&marker);
    const off_t headerAt = lseek(fd, 0, SEEK_CUR);
    if (headerAt < 0 || !WriteSectionHeader(fd, "STKM", 0))
        return false;
    const uintptr_t first = FirstMappedAbove(fd, stackPointer, headerAt + 8);
    const uint32_t start = static_cast<uint32_t>(first);
    if (!WriteAll(fd, &start, sizeof(start)))
        return false;
    uint32_t total = sizeof(start);
    for (uintptr_t at = first; total - sizeof(start) < CRASH_STACK_MEMORY_MAX;) {
        const uint32_t size = CRASH_PAGE_SIZE - static_cast<uint32_t>(at % CRASH_PAGE_SIZE);
        if (!CopyPagePiece(fd, at, size))
            break;
        total += size;
        at += size;
    }
    // A piece cut short leaves the file behind the patched size: put the end back.
    if (ftruncate(fd, headerAt + 8 + total) != 0)
        return false;
    lseek(fd, 0, SEEK_END);
    return PatchSectionSize(fd, headerAt, total);
}

bool Sys_WriteCrashRecord(int fd, int signalNumber, const siginfo_t *info, const ucontext_t *context, uint32_t code)
{
    // What needs no lookup comes first: the symbol lookups of the call stack read files and may
    // fail in a damaged process.
    return WriteAll(fd, "VRNDUMP1", 8) && WriteInfo(fd, signalNumber, info, context, code) &&
           WriteRegisters(fd, context) && WriteStackMemory(fd, context) && WriteMemoryMap(fd) && WriteStack(fd, context);
}
