/*
 * Checks the support layer between the zk library and the engine: console output, assertion
 * reports and memory. The fixture installs the support before each test and afterwards clears the
 * library callbacks and the assertion handler, which would otherwise stay set for later tests.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "support/engine_test_env.h"
#include "qcommon/zk_support.h"
#include "universal/assertive.h"
#include "zk/zk_system.h"

namespace {

struct ReportedAssert {
    std::string file, expression, message;
    int line = 0;
};
// Global because the handler is a plain function with no context argument.
ReportedAssert g_reported;

bool CaptureAssert(const char *file, int line, int, const char *expression, const char *message)
{
    // The values follow the member order of the struct, not the parameter order. The strings are
    // copied, so the report outlives the call.
    g_reported = {file, expression, message, line};
    return true;
}

class ZkSupport : public testing::Test {
protected:
    void SetUp() override
    {
        CoreTest_Init();
        ZK_InitSupport(64 * 1024);
    }
    void TearDown() override
    {
        zkSetCallbacks(nullptr);
        Assert_SetHandler(nullptr);
    }
};

TEST_F(ZkSupport, PrintsAndWarningsGoToTheConsole)
{
    StdoutCapture capture;
    zkPrint("zk says %d\n", 3);
    zkWarning("careful");
    ZK_ReadFile("a.bin", nullptr, 16, 0);
    ZK_ReleaseFile(nullptr);
    const std::string text = capture.Text();
    EXPECT_NE(text.find("zk says 3\n"), std::string::npos) << text;
    EXPECT_NE(text.find("ZK Warning: careful\n"), std::string::npos) << text;
    EXPECT_NE(text.find("ZK Warning: ZK_ReadFile: no implementation\n"), std::string::npos) << text;
    EXPECT_NE(text.find("ZK Warning: ZK_ReleaseFile: no implementation\n"), std::string::npos) << text;
}

TEST_F(ZkSupport, LibraryAssertsBecomeAssertionReports)
{
    Assert_SetHandler(CaptureAssert);
    EXPECT_FALSE(zkReportAssert("phys.cpp", 9, "n > 0", "empty"));
    EXPECT_EQ(g_reported.file, "qcommon/zk_support");
    // File and line name the assertion inside the support code itself. The library's own place,
    // phys.cpp(9), appears only in the message text.
    EXPECT_EQ(g_reported.line, 75);
    EXPECT_EQ(g_reported.expression, "true");
    EXPECT_EQ(g_reported.message, "ASSERT in phys.cpp(9):\n\"n > 0\" - empty");
}

TEST_F(ZkSupport, AllocationsComeFromTheSupportHunk)
{
    // The two alignments differ, so the second block must meet its own while starting at least
    // 1000 bytes after the first.
    uint8_t *a = static_cast<uint8_t *>(zkAlloc(1000, 128, 0));
    uint8_t *b = static_cast<uint8_t *>(zkAlloc(24, 16, 0));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 128, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 16, 0u);
    EXPECT_GE(b, a + 1000); // one bump arena: later blocks follow
    std::memset(a, 1, 1000);
    zkFree(a);
    zkFree(b);
}

} // namespace
