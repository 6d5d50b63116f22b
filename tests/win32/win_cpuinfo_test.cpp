#include <gtest/gtest.h>

#include <sched.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "support/cpu_machine_answers.h"
#include "win32/win_cpuinfo.h"
#include "win32/win_critsect.h"
#include "win32/win_threads.h"

namespace {

// A fake processor: vendor, brand string (empty: no brand leaves), family word and the APIC id
// of each of the four processors the process may use.
struct FakeCpu {
    const char *vendor = "GenuineIntel";
    const char *brand = "";
    uint32_t leaf1Eax = 0;
    uint32_t perPackage = 1;
    uint32_t apicIds[4] = {};
    uint32_t pinnedMask = 0xF; // the processors the thread could be pinned to
};

// Writes what such a machine answers into the layer's record.
void Answer(const FakeCpu &cpu)
{
    SysMachineAnswers &m = sysMachine;
    m.hasCpuid = true;
    char text[49] = {};
    std::strncpy(text, cpu.vendor, 12);
    std::memcpy(&m.vendorLeaf[1], text + 0, 4);
    std::memcpy(&m.vendorLeaf[3], text + 4, 4);
    std::memcpy(&m.vendorLeaf[2], text + 8, 4);
    m.extendedLeaf[0] = cpu.brand[0] ? 0x80000004u : 0x80000001u;
    std::memset(text, 0, sizeof(text));
    std::strncpy(text, cpu.brand, 48);
    std::memcpy(m.brandLeaves, text, 48);
    m.featureLeaf[0] = cpu.leaf1Eax;
    m.featureLeaf[1] = (cpu.apicIds[0] << 24) | (cpu.perPackage << 16);
    m.processAffinityMask = m.systemAffinityMask = 0xF;
    m.pinnedMask = cpu.pinnedMask;
    for (int i = 0; i < 4; ++i) {
        m.pinnedFeatureLeaf[i][0] = cpu.leaf1Eax;
        m.pinnedFeatureLeaf[i][1] = (cpu.apicIds[i] << 24) | (cpu.perPackage << 16);
    }
}

int64_t g_counter;
int64_t FakeCounter()
{
    return g_counter += 1000;
}

class WinCpuInfo : public testing::Test {
protected:
    void SetUp() override
    {
        Sys_InitMainThread(); // the localized texts are formatted in the thread's buffers
        Answer(FakeCpu{});
        sysMachine.availableVirtual = 0x40000000ull;
        Sys_SetTestPerformanceCounter(FakeCounter);
    }
    void TearDown() override { Sys_SetTestPerformanceCounter(nullptr); }

    SysMachineAnswersScope m_machine;
};

TEST_F(WinCpuInfo, MemoryIsRoundedUpAndCappedAt4096)
{
    struct Case {
        double mib;
        int expected;
    } cases[] = {{8192.0, 4096}, {2047.3, 2048}, {2048.0, 2048}, {4096.0, 4096}, {4096.6, 4096}, {511.01, 512}};
    testing::internal::CaptureStderr();
    for (const Case &c : cases) {
        sysMachine.totalPhysical = static_cast<uint64_t>(c.mib * 1024.0 * 1024.0);
        EXPECT_EQ(Sys_GetSystemMemoryMB(), c.expected) << c.mib;
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("WIN_LOW_MEMORY"), std::string::npos);
}

TEST_F(WinCpuInfo, LowAddressSpaceAsksTheUser)
{
    sysMachine.totalPhysical = 1024ull << 20;
    sysMachine.availableVirtual = 0x8000000ull - 1;
    sysMachine.continueOnLowMemory = true;
    testing::internal::CaptureStderr();
    EXPECT_EQ(Sys_GetSystemMemoryMB(), 1024);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "WIN_LOW_MEMORY_TITLE\nWIN_LOW_MEMORY_BODY\n");
}

TEST_F(WinCpuInfo, LowAddressSpaceAnsweredNoExits)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    sysMachine.totalPhysical = 1024ull << 20;
    sysMachine.availableVirtual = 1 << 20;
    EXPECT_EXIT(Sys_GetSystemMemoryMB(), testing::ExitedWithCode(0), "WIN_LOW_MEMORY_TITLE");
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
        FakeCpu cpu;
        cpu.vendor = c.vendor;
        cpu.brand = c.brand;
        Answer(cpu);
        char vendor[13] = "x", name[49] = "y";
        Sys_GetCpuVendorAndName(vendor, name);
        EXPECT_STREQ(vendor, c.expectedVendor);
        EXPECT_STREQ(name, c.expectedName);
    }
}

TEST_F(WinCpuInfo, WithoutCpuidTheTextsAndCountStayAlone)
{
    FakeCpu cpu;
    cpu.leaf1Eax = 0xF << 8;
    cpu.perPackage = 2;
    Answer(cpu);
    sysMachine.hasCpuid = false;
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
    // Two logical processors per package: APIC id bits 0..1 name them.
    struct Case {
        const char *vendor;
        uint32_t leaf1Eax;
        uint32_t perPackage;
        uint32_t ids[4];
        uint32_t pinnedMask;
        int expected;
    } cases[] = {
        {"AuthenticAMD", 0xF << 8, 2, {0, 1, 4, 5}, 0xF, 4}, // only Intel processors are counted
        {"GenuineIntel", 0xF << 8, 2, {0, 1, 4, 5}, 0xF, 2},
        {"GenuineIntel", 1 << 20 | 6 << 8, 2, {0, 1, 4, 5}, 0xF, 2}, // an extended family counts too
        {"GenuineIntel", 6 << 8, 2, {0, 1, 4, 5}, 0xF, 4},           // family 6 alone: not counted
        {"GenuineIntel", 0xF << 8, 0, {0, 1, 4, 5}, 0xF, 4},         // no per-package count
        {"GenuineIntel", 0xF << 8, 255, {0, 1, 4, 5}, 0xF, 4},
        // A processor the thread could not be pinned to is a package of its own.
        {"GenuineIntel", 0xF << 8, 2, {0, 1, 4, 5}, 0xD, 3},
    };
    for (const Case &c : cases) {
        FakeCpu cpu;
        cpu.vendor = c.vendor;
        cpu.leaf1Eax = c.leaf1Eax;
        cpu.perPackage = c.perPackage;
        std::memcpy(cpu.apicIds, c.ids, sizeof(c.ids));
        cpu.pinnedMask = c.pinnedMask;
        Answer(cpu);
        SysInfo info{};
        info.logicalCpuCount = 4;
        Sys_CountPhysicalCpus(&info);
        EXPECT_EQ(info.physicalCpuCount, c.expected) << c.vendor << " " << c.leaf1Eax << " " << c.pinnedMask;
    }
}

TEST_F(WinCpuInfo, EstimatedPerformanceScalesByPackageCount)
{
    const double speed = Sys_EstimateCpuSpeed();
    EXPECT_GT(speed, 0.0);
    struct Case {
        uint32_t ids[4];
        double factor;
    } cases[] = {{{0, 0, 0, 0}, 1.0}, {{0, 0, 2, 2}, 1.75}, {{0, 2, 4, 6}, 2.0}};
    for (const Case &c : cases) {
        FakeCpu cpu;
        cpu.leaf1Eax = 0xF << 8;
        std::memcpy(cpu.apicIds, c.ids, sizeof(c.ids));
        Answer(cpu);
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

TEST(WinCpuInfoMachine, ReadingTheMachineKeepsTheThreadsAffinity)
{
    Sys_InitMainThread();
    const SysMachineAnswers saved = sysMachine;
    sysMachine = SysMachineAnswers{};
    cpu_set_t before, after;
    ASSERT_EQ(0, sched_getaffinity(0, sizeof(before), &before));
    char vendor[13] = "", name[49] = "";
    Sys_GetCpuVendorAndName(vendor, name);
    ASSERT_EQ(0, sched_getaffinity(0, sizeof(after), &after));
    EXPECT_TRUE(sysMachine.read);
    EXPECT_TRUE(CPU_EQUAL(&before, &after));
    uint32_t mask = 0;
    for (int cpu = 0; cpu < SYS_MAX_AFFINITY_CPUS; ++cpu)
        mask |= CPU_ISSET(cpu, &before) ? 1u << cpu : 0u;
    EXPECT_EQ(mask, sysMachine.processAffinityMask);
    EXPECT_EQ(0u, sysMachine.processAffinityMask & ~sysMachine.systemAffinityMask);
    EXPECT_FALSE(sysMachine.continueOnLowMemory);
    sysMachine = saved;
}

} // namespace
