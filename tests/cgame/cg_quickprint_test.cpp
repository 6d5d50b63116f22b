// The quick-print log: text is gathered and written to "quickprint.log" in the working folder in
// blocks, the buffer never overruns, and each run starts a new file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "cgame/cg_quickprint.h"
#include "support/cg_quickprint_run.h"
#include "support/engine_test_env.h"
#include "support/files_test_support.h"

namespace {

class QuickPrintTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        ASSERT_NE(getcwd(m_cwd, sizeof(m_cwd)), nullptr);
        ASSERT_EQ(chdir(m_folder.Path().c_str()), 0);
        QuickPrintTest_BeginRun();
    }
    void TearDown() override
    {
        QuickPrintTest_BeginRun();
        EXPECT_EQ(chdir(m_cwd), 0);
        EngineTest::TearDown();
    }
    bool LogExists() const { return m_folder.Exists("quickprint.log"); }
    std::string Log() const { return m_folder.Read("quickprint.log"); }

    FilesTempDir m_folder;
    char m_cwd[4096] = {};
};

TEST_F(QuickPrintTest, WritesInBlocksAtTheMarkAndOnAFlush)
{
    QuickPrint_Flush();
    EXPECT_FALSE(LogExists());

    QuickPrint_Printf("first %d\n", 1);
    EXPECT_FALSE(LogExists());
    QuickPrint_Flush();
    EXPECT_EQ("first 1\n", Log());

    // 3,839 characters wait; the one that makes 3,840 writes the block at once.
    const std::string most(QUICKPRINT_FLUSH_AT - 1, 'a');
    QuickPrint_Printf("%s", most.c_str());
    EXPECT_EQ("first 1\n", Log());
    QuickPrint_Printf("b");
    EXPECT_EQ("first 1\n" + most + "b", Log());
}

TEST_F(QuickPrintTest, ATextThatDoesNotFitFlushesFirstAndALongOneIsCut)
{
    const std::string part(3000, 'x');
    const std::string next(2500, 'y');
    QuickPrint_Printf("%s", part.c_str());
    QuickPrint_Printf("%s", next.c_str());
    // The first text went out whole; the second waits at the start of the buffer.
    EXPECT_EQ(part, Log());

    const std::string huge(3 * QUICKPRINT_BUFFER_SIZE, 'z');
    QuickPrint_Printf("%s", huge.c_str());
    EXPECT_EQ(part + next + std::string(QUICKPRINT_BUFFER_SIZE - 1, 'z'), Log());
}

TEST_F(QuickPrintTest, ASecondRunsFileHoldsOnlyItsOwnText)
{
    QuickPrint_Printf("run one\n");
    QuickPrint_Shutdown();
    // A restart of the server within the run appends.
    QuickPrint_Printf("run one again\n");
    QuickPrint_Flush();
    EXPECT_EQ("run one\nrun one again\n", Log());

    QuickPrintTest_BeginRun();
    QuickPrint_Printf("run two\n");
    QuickPrint_Flush();
    EXPECT_EQ("run two\n", Log());
}

} // namespace
