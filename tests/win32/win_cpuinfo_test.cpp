#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "win32/win_cpuinfo.h"
#include "win32/win_threads.h"

namespace {

// A fake processor: vendor, brand string (empty: no brand leaves), family word and APIC ids.
struct FakeCpu {
    const char *vendor = "GenuineIntel";
    const char *brand = "";
    uint32_t leaf1Eax = 0;
    uint32_t perPackage = 1;
    uint32_t apicIds[8] = {};
    bool faults = false;
    uint32_t pinned = 1;
};
FakeCpu g_cpu;

bool FakeCpuid(uint32_t leaf, uint32_t regs[4])
{
    if (g_cpu.faults)
        return false;
    std::memset(regs, 0, 16);
    char text[49] = {};
    if (leaf == 0) {
        std::strncpy(text, g_cpu.vendor, 12);
        std::memcpy(&regs[1], text + 0, 4);
        std::memcpy(&regs[3], text + 4, 4);
        std::memcpy(&regs[2], text + 8, 4);
    } else if (leaf == 1) {
        int cpu = 0;
        while (!(g_cpu.pinned & (1u << cpu)))
            ++cpu;
        regs[0] = g_cpu.leaf1Eax;
        regs[1] = (g_cpu.apicIds[cpu] << 24) | (g_cpu.perPackage << 16);
    } else if (leaf == 0x80000000u) {
        regs[0] = g_cpu.brand[0] ? 0x80000004u : 0x80000001u;
    } else if (leaf >= 0x80000002u && leaf <= 0x80000004u) {
        std::strncpy(text, g_cpu.brand, 48);
        std::memcpy(regs, text + (leaf - 0x80000002u) * 16, 16);
    }
    return true;
}

bool FakeGetAffinity(uint32_t *process, uint32_t *system)
{
    *process = 0xF;
    *system = 0xF;
    return true;
}

bool FakeSetAffinity(uint32_t mask)
{
    g_cpu.pinned = mask;
    return true;
}

uint64_t g_counter;
uint64_t FakeCounter()
{
    return g_counter += 1000;
}

uint64_t g_totalPhysical, g_availableVirtual;
void FakeMemory(uint64_t *total, uint64_t *available)
{
    *total = g_totalPhysical;
    *available = g_availableVirtual;
}

std::string g_askedTitle, g_askedBody;
bool g_answerYes;
bool FakeAsk(const char *title, const char *body)
{
    g_askedTitle = title;
    g_askedBody = body;
    return g_answerYes;
}

class WinCpuInfo : public testing::Test {
protected:
    void SetUp() override
    {
        Sys_InitMainThread(); // the localized texts are formatted in the thread's buffers
        g_cpu = FakeCpu{};
        SysCpuTestHooks hooks{FakeCpuid, FakeGetAffinity, FakeSetAffinity, FakeCounter, FakeMemory, FakeAsk};
        Sys_SetCpuTestHooks(&hooks);
        g_availableVirtual = 0x40000000ull;
        g_askedTitle.clear();
    }
    void TearDown() override { Sys_SetCpuTestHooks(nullptr); }
};

TEST_F(WinCpuInfo, MemoryIsRoundedUpAndCappedAt4096)
{
    struct Case {
        double mib;
        int expected;
    } cases[] = {{8192.0, 4096}, {2047.3, 2048}, {2048.0, 2048}, {4096.0, 4096}, {4096.6, 4096}, {511.01, 512}};
    for (const Case &c : cases) {
        g_totalPhysical = static_cast<uint64_t>(c.mib * 1024.0 * 1024.0);
        EXPECT_EQ(Sys_GetSystemMemoryMB(), c.expected) << c.mib;
    }
    EXPECT_TRUE(g_askedTitle.empty());
}

TEST_F(WinCpuInfo, LowAddressSpaceAsksTheUser)
{
    g_totalPhysical = 1024ull << 20;
    g_availableVirtual = 0x8000000ull - 1;
    g_answerYes = true;
    EXPECT_EQ(Sys_GetSystemMemoryMB(), 1024);
    EXPECT_EQ(g_askedTitle, "WIN_LOW_MEMORY_TITLE");
    EXPECT_EQ(g_askedBody, "WIN_LOW_MEMORY_BODY");
}

TEST_F(WinCpuInfo, LowAddressSpaceAnsweredNoExits)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    g_totalPhysical = 1024ull << 20;
    g_availableVirtual = 1 << 20;
    g_answerYes = false;
    EXPECT_EXIT(Sys_GetSystemMemoryMB(), testing::ExitedWithCode(0), "");
}

TEST_F(WinCpuInfo, VendorAndNameFromCpuid)
{
    struct Case {
        const char *vendor, *brand, *expectedVendor, *expectedName;
    } cases[] = {
        {"AuthenticAMD", "", "AuthenticAMD", "Unknown AMD CPU"},
        {"GenuineIntel", "", "GenuineIntel", "Unknown Intel CPU"},
        {"CyrixInstead", "", "CyrixInstead", "Unknown CPU"},
        {"   OddVendor", "", "OddVendor", "Unknown CPU"},
        {"GenuineIntel", "        Intel(R) Xeon(R) CPU  E5-2670 @ 2.60GHz", "GenuineIntel",
         "Intel(R) Xeon(R) CPU  E5-2670 @ 2.60GHz"},
    };
    for (const Case &c : cases) {
        g_cpu.vendor = c.vendor;
        g_cpu.brand = c.brand;
        char vendor[13] = "x", name[49] = "y";
        Sys_GetCpuVendorAndName(vendor, name);
        EXPECT_STREQ(vendor, c.expectedVendor);
        EXPECT_STREQ(name, c.expectedName);
    }
}

TEST_F(WinCpuInfo, FaultingCpuidLeavesTheTextsAlone)
{
    g_cpu.faults = true;
    char vendor[13] = "", name[49] = "";
    Sys_GetCpuVendorAndName(vendor, name);
    EXPECT_STREQ(vendor, "");
    EXPECT_STREQ(name, "");
    SysInfo info{};
    info.logicalCpuCount = 4;
    Sys_CountPhysicalCpus(&info);
    EXPECT_EQ(info.physicalCpuCount, 4);
}

TEST_F(WinCpuInfo, CopyTrimmedSkipsLeadingBlanksWithinTheLength)
{
    struct Case {
        int length;
        const char *text, *expected;
    } cases[] = {{5, "  abc", "abc"}, {5, "     ", ""}, {3, "abcdef", "abc"}, {4, "  abcdef", "ab"}, {8, "ab", "ab"}};
    for (const Case &c : cases) {
        char out[16];
        Sys_CopyTrimmed(c.length, out, c.text);
        EXPECT_STREQ(out, c.expected) << c.text;
    }
}

TEST_F(WinCpuInfo, PhysicalProcessorsAreCountedByApicPackage)
{
    SysInfo info{};
    info.logicalCpuCount = 4;
    g_cpu.vendor = "AuthenticAMD";
    Sys_CountPhysicalCpus(&info);
    EXPECT_EQ(info.physicalCpuCount, 4); // only Intel processors are counted

    g_cpu.vendor = "GenuineIntel";
    g_cpu.leaf1Eax = 0xF << 8;
    g_cpu.perPackage = 2; // two logical processors per package: APIC bits 0..1 name them
    const uint32_t ids[] = {0, 1, 4, 5};
    std::memcpy(g_cpu.apicIds, ids, sizeof(ids));
    Sys_CountPhysicalCpus(&info);
    EXPECT_EQ(info.physicalCpuCount, 2);
    EXPECT_EQ(g_cpu.pinned, 0xFu); // the affinity is restored

    g_cpu.leaf1Eax = 6 << 8; // family 6 without an extended family: not counted
    Sys_CountPhysicalCpus(&info);
    EXPECT_EQ(info.physicalCpuCount, 4);
}

TEST_F(WinCpuInfo, EstimatedPerformanceScalesByPackageCount)
{
    g_cpu.vendor = "GenuineIntel";
    g_cpu.leaf1Eax = 0xF << 8;
    g_cpu.perPackage = 1;
    const double speed = Sys_EstimateCpuSpeed();
    EXPECT_GT(speed, 0.0);
    struct Case {
        uint32_t ids[4];
        double factor;
    } cases[] = {{{0, 0, 0, 0}, 1.0}, {{0, 0, 2, 2}, 1.75}, {{0, 2, 4, 6}, 2.0}};
    for (const Case &c : cases) {
        std::memcpy(g_cpu.apicIds, c.ids, sizeof(c.ids));
        SysInfo info{};
        info.logicalCpuCount = 4;
        Sys_ConfigureCpu(&info);
        EXPECT_DOUBLE_EQ(info.configureGHz, speed * c.factor);
    }
}

TEST(WinCpuInfoMachine, DescribesThisMachine)
{
    Sys_InitMainThread();
    char vendor[13] = "", name[49] = "";
    Sys_GetCpuVendorAndName(vendor, name);
    EXPECT_GT(std::strlen(vendor), 0u);
    EXPECT_GT(std::strlen(name), 0u);
    EXPECT_NE(name[0], ' ');
    EXPECT_GT(Sys_EstimateCpuSpeed(), 0.0);
    EXPECT_GT(Sys_GetSystemMemoryMB(), 0);
    char card[512];
    Sys_GetVideoCardDescription(sizeof(card), card);
    EXPECT_STREQ(card, "Unknown video card");
    SysInfo info{};
    info.logicalCpuCount = 2;
    Sys_ConfigureCpu(&info);
    EXPECT_GE(info.physicalCpuCount, 1);
    EXPECT_LE(info.physicalCpuCount, 2);
}

} // namespace
