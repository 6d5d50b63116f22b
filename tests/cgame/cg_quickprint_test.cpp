// The quick-print log: text is gathered and written to "quickprint.log" when the buffer passes
// its flush mark or on a flush, never cut in the middle of a line that fits.
#include <gtest/gtest.h>

#include <string>

#include "cgame/cg_quickprint.h"
#include "support/engine_test_env.h"
#include "support/files_test_support.h"

namespace {

class QuickPrintTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        m_fs.Begin();
    }
    void TearDown() override
    {
        QuickPrint_Shutdown();
        m_fs.Stop();
        EngineTest::TearDown();
    }
    std::string Log() const { return m_fs.Read("main/quickprint.log"); }

    FilesTestFileSystem m_fs;
};

TEST_F(QuickPrintTest, TextReachesTheLogAtTheFlushMarkAndOnAFlush)
{
    QuickPrint("first %d\n", 1);
    EXPECT_FALSE(m_fs.Exists("main/quickprint.log"));
    QuickPrint_Flush();
    EXPECT_EQ("first 1\n", Log());

    const std::string line(100, 'x');
    int written = 0;
    while (written <= QUICKPRINT_FLUSH_AT - 101) {
        QuickPrint("%s\n", line.c_str());
        written += 101;
    }
    EXPECT_EQ("first 1\n", Log());
    QuickPrint("%s\n", line.c_str());
    QuickPrint_Shutdown();
    EXPECT_EQ(8u + static_cast<size_t>(written) + 101u, Log().size());
}

} // namespace
