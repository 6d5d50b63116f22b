/*
 * Reads processor, affinity and memory facts from Linux once, caches them in sysMachine, and
 * derives the processor names, package count, speed rating and memory size from that cache.
 * Sys_Machine fills the cache on first use, and the query functions go through it instead of
 * asking the machine again. The speed is not looked up but timed, with a fixed floating-point work
 * load. Sys_ConfigureCpu joins the two halves: it counts packages first, then scales the measured
 * speed by that count, so the caller must have set logicalCpuCount beforehand.
 */
#include "win32/win_cpuinfo.h"

#include <cpuid.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

#include "universal/assertive.h"
#include "universal/q_shared.h"
#include "win32/win_critsect.h"
#include "win32/win_localize.h"

SysInfo sysInfo;

// Starts zeroed, so read is false and the first Sys_Machine call fills it. Answers stored here
// beforehand with read set are used as they are.
SysMachineAnswers sysMachine;

// An assertion whose text is given whole (range checks print their bounds this way).
#define SYS_ASSERT_TEXT(cond, text)                                               \
    do {                                                                          \
        if (!(cond) && !Assert_ReportFailure(__FILE__, __LINE__, 0, text, ""))    \
            Assert_Break();                                                       \
    } while (0)

// ---- Machine access ------------------------------------------------------------------------------

static bool Sys_MachineCpuid(uint32_t leaf, uint32_t regs[4])
{
    // The extended leaves report their own maximum; the basic ones through leaf 0.
    const uint32_t base = leaf & 0x80000000u;
    const uint32_t highest = __get_cpuid_max(base, nullptr);
    // An unsupported leaf answers with zeros and still succeeds. Callers can then test the
    // registers: a zero extendedLeaf[0], for instance, sends Sys_GetCpuVendorAndName to its
    // fallback names.
    if (!highest || leaf > highest) {
        if (!base && !highest)
            return false; // no CPUID instruction
        regs[0] = regs[1] = regs[2] = regs[3] = 0;
        return true;
    }
    __cpuid(leaf, regs[0], regs[1], regs[2], regs[3]);
    return true;
}

// Both masks have one bit per processor and cover processors 0 to 31. On failure neither output is
// written, so the caller's initial values remain.
static bool Sys_MachineGetAffinity(uint32_t *processMask, uint32_t *systemMask)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) != 0)
        return false;
    *processMask = 0;
    for (int cpu = 0; cpu < SYS_MAX_AFFINITY_CPUS; ++cpu) {
        if (CPU_ISSET(cpu, &set))
            *processMask |= 1u << cpu;
    }
    // 8 configured processors give 0xFF. 32 or more are handled apart because shifting a 32-bit
    // value by 32 is undefined. The process mask is then merged in, which keeps it a subset of the
    // system mask as Sys_CountPhysicalCpus asserts.
    const long configured = sysconf(_SC_NPROCESSORS_CONF);
    *systemMask = configured >= 32 ? 0xFFFFFFFFu : configured < 1 ? 1u : (1u << configured) - 1u;
    *systemMask |= *processMask;
    return true;
}

// Start-up runs this before other threads exist, so the calling thread stands for the process.
static bool Sys_MachineSetAffinity(uint32_t processMask)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int cpu = 0; cpu < SYS_MAX_AFFINITY_CPUS; ++cpu) {
        if (processMask & (1u << cpu))
            CPU_SET(cpu, &set);
    }
    return sched_setaffinity(0, sizeof(set), &set) == 0;
}

static void Sys_MachineMemoryStatus(uint64_t *totalPhysical, uint64_t *availableVirtual)
{
    // totalram is counted in units of mem_unit bytes, so the product is taken in 64 bits. A failed
    // call reports 0.
    struct sysinfo info;
    *totalPhysical = sysinfo(&info) == 0 ? static_cast<uint64_t>(info.totalram) * info.mem_unit : 0;

    utsname name;
    // A 32-bit process can address 4 GiB under a 64-bit kernel; otherwise 3 GiB is assumed. The
    // machine name tells which, "x86_64" for example.
    const bool wideKernel = uname(&name) == 0 && std::strstr(name.machine, "64");
    uint64_t limit = wideKernel ? 0x100000000ull : 0xC0000000ull;
    rlimit rl;
    // A finite address-space limit below that ceiling lowers it further.
    if (getrlimit(RLIMIT_AS, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY && rl.rlim_cur < limit)
        limit = rl.rlim_cur;
    uint64_t used = 0;
    // VmSize is the address space already mapped, in kB. A value of 200000 counts as 204800000
    // bytes used. If the file cannot be read, used stays 0 and the whole limit is reported as
    // available.
    if (FILE *f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof(line), f)) {
            unsigned long kb;
            if (std::sscanf(line, "VmSize: %lu kB", &kb) == 1) {
                used = static_cast<uint64_t>(kb) * 1024u;
                break;
            }
        }
        std::fclose(f);
    }
    *availableVirtual = used < limit ? limit - used : 0;
}

static void Sys_VendorText(const uint32_t leaf0[4], char vendor[13])
{
    // The vendor string is spread over EBX, EDX and ECX in that order, hence the indexes 1, 3, 2.
    std::memcpy(vendor + 0, &leaf0[1], 4);
    std::memcpy(vendor + 4, &leaf0[3], 4);
    std::memcpy(vendor + 8, &leaf0[2], 4);
    vendor[12] = 0;
}

// Whether the processors are counted by package (Intel with the logical-processor count in leaf 1),
// and the APIC id bits that name the logical processor within one.
static bool Sys_CountsByPackage(const SysMachineAnswers &machine, uint32_t *logicalBits)
{
    if (!machine.hasCpuid)
        return false;
    char vendor[13];
    Sys_VendorText(machine.vendorLeaf, vendor);
    if (std::strcmp(vendor, "GenuineIntel") != 0)
        return false;
    const uint32_t eax = machine.featureLeaf[0];
    const uint32_t family = (eax >> 8) & 0xF;
    const uint32_t extendedFamily = (eax >> 20) & 0xFF;
    const uint32_t perPackage = (machine.featureLeaf[1] >> 16) & 0xFF;
    // Only family 0xF or a nonzero extended family qualifies; a leaf 1 EAX of 0xF29 has family
    // 0xF. For any other processor the physical count stays equal to the logical one.
    if (!(family == 0xF || extendedFamily != 0) || perPackage == 0 || perPackage == 255)
        return false;
    int log2 = 0;
    // Leaves log2 at the position of the highest set bit: 2 gives 1 and 5 gives 2. perPackage is
    // nonzero here, so that bit exists.
    while ((perPackage >> (log2 + 1)) != 0)
        ++log2;
    *logicalBits = (1u << (log2 + 1)) - 1u;
    return true;
}

// Leaf 1 on each processor the process may use. Processors it may not use are not pinned: that
// would only fail.
static void Sys_ReadPinnedFeatureLeaves(SysMachineAnswers *machine)
{
    // Needs processAffinityMask already filled in. A bit in pinnedMask marks the matching
    // pinnedFeatureLeaf entry as valid.
    const uint32_t processMask = machine->processAffinityMask;
    for (int cpu = 0; cpu < SYS_MAX_AFFINITY_CPUS; ++cpu) {
        const uint32_t bit = 1u << cpu;
        if (!(bit & processMask) || !Sys_MachineSetAffinity(bit))
            continue;
        std::this_thread::yield();
        if (Sys_MachineCpuid(1, machine->pinnedFeatureLeaf[cpu]))
            machine->pinnedMask |= bit;
    }
    // The thread is still bound to the last pinned processor here; without this it would stay
    // there for good.
    Sys_MachineSetAffinity(processMask);
    std::this_thread::yield();
}

static void Sys_ReadMachineAnswers(SysMachineAnswers *machine)
{
    *machine = SysMachineAnswers{};
    machine->read = true;
    machine->hasCpuid = Sys_MachineCpuid(0, machine->vendorLeaf);
    if (machine->hasCpuid) {
        Sys_MachineCpuid(0x80000000u, machine->extendedLeaf);
        for (uint32_t leaf = 0; leaf < 3; ++leaf)
            Sys_MachineCpuid(0x80000002u + leaf, machine->brandLeaves[leaf]);
        Sys_MachineCpuid(1, machine->featureLeaf);
    }
    // The order matters from here: the package test uses the vendor and feature leaves read above,
    // and the pinned reads use the process mask.
    Sys_MachineGetAffinity(&machine->processAffinityMask, &machine->systemAffinityMask);
    uint32_t logicalBits;
    // The thread is moved between processors only when the package count will use the result.
    if (Sys_CountsByPackage(*machine, &logicalBits))
        Sys_ReadPinnedFeatureLeaves(machine);
    Sys_MachineMemoryStatus(&machine->totalPhysical, &machine->availableVirtual);
}

static const SysMachineAnswers &Sys_Machine()
{
    if (!sysMachine.read)
        Sys_ReadMachineAnswers(&sysMachine);
    return sysMachine;
}

// There is no desktop to show a message box on: the question goes to the console.
static bool Sys_AskLowMemory(const char *title, const char *body)
{
    // Nothing waits for a reply: the answer is the stored continueOnLowMemory, which a fresh read
    // of the machine leaves false.
    std::fprintf(stderr, "%s\n%s\n", title, body);
    return Sys_Machine().continueOnLowMemory;
}

// ---- Memory and video card -------------------------------------------------------------------------

int Sys_GetSystemMemoryMB()
{
    const SysMachineAnswers &machine = Sys_Machine();
    // The threshold is 128 MiB of free address space, not of installed memory. A negative answer
    // ends the process.
    if (machine.availableVirtual < 0x8000000ull) {
        const char *title = Win_LocalizeText("WIN_LOW_MEMORY_TITLE");
        char body[1024];
        I_strlcpy(body, Win_LocalizeText("WIN_LOW_MEMORY_BODY"), sizeof(body));
        if (!Sys_AskLowMemory(title, body))
            std::exit(0);
    }
    const double mib = static_cast<double>(machine.totalPhysical) / (1024.0 * 1024.0);
    // Adds just under 1 before the floor, so a fraction rounds up and a whole number stays: 2047.2
    // gives 2048, and 2048.0 also gives 2048. The result is capped at 4096.
    const double rounded = std::floor(mib + 0.4999999990686774 + 0.5);
    return rounded > 4096.0 ? 4096 : static_cast<int>(rounded);
}

void Sys_GetVideoCardDescription(int capacity, char *text)
{
    // No graphics adapter interface on this platform: the default stays.
    I_strlcpy(text, "Unknown video card", capacity);
}

// ---- Processor -----------------------------------------------------------------------------------

void Sys_CopyTrimmed(int length, char *out, const char *text)
{
    // length limits the characters read, skipped spaces included: with length 12 and two leading
    // spaces at most 10 are copied. out needs length + 1 bytes. Trailing spaces are kept.
    int i = 0;
    while (i < length && text[i] == ' ')
        ++i;
    int n = 0;
    for (; i < length && text[i]; ++i)
        out[n++] = text[i];
    out[n] = 0;
}

void Sys_GetCpuVendorAndName(char *vendor, char *name)
{
    const SysMachineAnswers &machine = Sys_Machine();
    // Without CPUID both buffers are left untouched, so the caller must have given them usable
    // contents.
    if (!machine.hasCpuid)
        return;
    char vendorText[13];
    Sys_VendorText(machine.vendorLeaf, vendorText);
    char nameText[49] = {};
    // The name is 48 bytes across leaves 0x80000002 to 0x80000004, so the last of them must be
    // supported. The zeroed 49th byte ends the string.
    if (machine.extendedLeaf[0] >= 0x80000004u) {
        for (uint32_t leaf = 0; leaf < 3; ++leaf)
            std::memcpy(nameText + leaf * 16, machine.brandLeaves[leaf], 16);
    } else if (!std::strcmp(vendorText, "GenuineIntel")) {
        I_strlcpy(nameText, "Unknown Intel CPU", sizeof(nameText));
    } else if (!std::strcmp(vendorText, "AuthenticAMD")) {
        I_strlcpy(nameText, "Unknown AMD CPU", sizeof(nameText));
    } else {
        I_strlcpy(nameText, "Unknown CPU", sizeof(nameText));
    }
    // vendor must hold 13 bytes and name 49, the sizes of the SysInfo fields.
    Sys_CopyTrimmed(12, vendor, vendorText);
    Sys_CopyTrimmed(48, name, nameText);
}

static int Sys_AddUnique(int *ids, int count, int id)
{
    // Returns the new count; an id already present leaves it unchanged.
    for (int existingIter = 0; existingIter < count; ++existingIter) {
        if (ids[existingIter] == id)
            return count;
    }
    const int existingIter = count;
    SYS_ASSERT_TEXT((unsigned)(existingIter) < (unsigned)(32), "(unsigned)(existingIter) < (unsigned)(32)");
    // Keeps the write inside the array even when execution continues past the assertion.
    if (existingIter >= 32)
        return count;
    ids[existingIter] = id;
    return count + 1;
}

void Sys_CountPhysicalCpus(SysInfo *info)
{
    // This is the answer when processors are not counted by package, so logicalCpuCount must be
    // set before the call.
    info->physicalCpuCount = info->logicalCpuCount;
    const SysMachineAnswers &machine = Sys_Machine();
    uint32_t logicalBits;
    if (!Sys_CountsByPackage(machine, &logicalBits))
        return;
    const uint32_t processAffinityMask = machine.processAffinityMask;
    ASSERT(processAffinityMask);
    ASSERT(machine.systemAffinityMask);
    ASSERT(!(processAffinityMask & ~machine.systemAffinityMask));

    int ids[SYS_MAX_AFFINITY_CPUS];
    int count = 0;
    for (int cpu = 0; cpu < SYS_MAX_AFFINITY_CPUS; ++cpu) {
        const uint32_t bit = 1u << cpu;
        if (!(bit & processAffinityMask))
            continue;
        // A processor the thread could not be pinned to counts as a package of its own.
        const int id = (bit & machine.pinnedMask)
                           ? static_cast<int>(((machine.pinnedFeatureLeaf[cpu][1] >> 24) & 0xFF) & ~logicalBits)
                           : -1;
        // The id is the APIC id from the top byte of EBX with the logical bits cleared. With
        // logicalBits 3, APIC ids 0 and 1 both become 0 while 6 and 7 become 4, which makes two
        // packages. Processors without a pinned answer all share the id -1 and together add one
        // entry.
        count = Sys_AddUnique(ids, count, id);
    }
    info->physicalCpuCount = count;
    SYS_ASSERT_TEXT((1) <= (info->physicalCpuCount) && (info->physicalCpuCount) <= (info->logicalCpuCount),
                    "(1) <= (sysInfo->physicalCpuCount) && (sysInfo->physicalCpuCount) <= (sysInfo->logicalCpuCount)");
}

// The fixed work load: 0.1010328 ms at 1 GHz.
static float Sys_CpuWorkLoad(float x, float y)
{
    // The amount of work is tied to the 0.1010328 constant in Sys_EstimateCpuSpeed; changing any
    // step here changes the reported speed.
    const float r = 2.6f;
    float ratio = 0.0f;
    uint32_t v = 0;
    for (int i = 0; i < 1000; ++i) {
        x = (1.0f - x) * x * r + x;
        y = (1.0f - y) * y * r + y;
        ratio += y / x;
        x = (1.0f - x) * x * r + x;
        y = (1.0f - y) * y * r + y;
        // Runs on 500 of the 1000 passes. Each step flips the low bit of v, and 1500 flips from 0
        // leave it 0, so the return value gains nothing from v.
        if (i & 1) {
            v = v * 0x343FDu + 0x269EC3u;
            v = v * 0x343FDu + 0x269EC3u;
            v = v * 0x343FDu + 0x269EC3u;
        }
    }
    // Every running value feeds the result, so the compiler cannot drop the loop's work.
    return x + y + ratio + static_cast<float>(v & 1);
}

double Sys_EstimateCpuSpeed()
{
    const pid_t tid = static_cast<pid_t>(syscall(SYS_gettid));
    // getpriority can return -1 as a real priority, so only errno tells a failure, and it has to
    // be cleared first.
    errno = 0;
    const int oldPriority = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
    // Raising the priority usually needs privileges. If it is refused, the timing goes ahead at
    // the current priority and nothing is restored afterwards.
    const bool raised = errno == 0 && setpriority(PRIO_PROCESS, static_cast<id_t>(tid), -20) == 0;

    // Volatile inputs keep the work load from being computed at compile time, and the volatile
    // sink keeps its result in use.
    volatile float start[2] = {0.25f, 0.75f};
    volatile float sink = 0.0f;
    uint64_t best = ~0ull;
    for (int run = 0; run < 1000; ++run) {
        std::this_thread::yield();
        const uint64_t before = static_cast<uint64_t>(Sys_GetPerformanceCounter());
        // The barriers stop the compiler from moving memory accesses across the timed region.
        asm volatile("" ::: "memory");
        sink = Sys_CpuWorkLoad(start[0], start[1]);
        asm volatile("" ::: "memory");
        const uint64_t after = static_cast<uint64_t>(Sys_GetPerformanceCounter());
        // The shortest of the 1000 runs is kept, since interruptions can only lengthen a run.
        if (after - before < best)
            best = after - before;
    }
    (void)sink;
    if (raised)
        setpriority(PRIO_PROCESS, static_cast<id_t>(tid), oldPriority);

    double msecPerTick = Sys_GetMsecPerRawTimerTick();
    // The tick length is 0 until Sys_InitTimer has run.
    if (msecPerTick <= 0.0)
        msecPerTick = 1e-6; // the counter counts nanoseconds
    // Two equal counter readings would otherwise divide by zero.
    if (best == 0)
        best = 1;
    // Time at 1 GHz over measured time gives GHz: a best run of 50516 ticks at 1e-6 ms each is
    // about 0.0505 ms, or roughly 2.0.
    return 0.1010328 / (static_cast<double>(best) * msecPerTick);
}

void Sys_ConfigureCpu(SysInfo *info)
{
    // Must come before the scaling below, which reads physicalCpuCount. A measured speed of 2.0
    // becomes 2.0 for one package, 3.5 for two and 4.0 for three or more.
    Sys_CountPhysicalCpus(info);
    const double speed = Sys_EstimateCpuSpeed();
    SYS_ASSERT_TEXT((info->physicalCpuCount) >= (1), "(sysInfo->physicalCpuCount) >= (1)");
    if (info->physicalCpuCount == 1)
        info->configureGHz = speed;
    else if (info->physicalCpuCount == 2)
        info->configureGHz = speed * 1.75;
    else
        info->configureGHz = speed * 2.0;
}
