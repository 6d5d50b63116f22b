// The map-load profiler on a driven performance counter (nanosecond ticks): scopes told apart
// by label pointer, file operations charged to the open scopes, the report and its hot spots.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "qcommon/com_profilemapload.h"
#include "support/engine_env.h"
#include "win32/win_critsect.h"

namespace {

// The profiler's clock during a test. It moves only when test code adds to it, which makes the
// durations in the report exact.
int64_t g_ticks;

int64_t TestTicks()
{
    return g_ticks;
}

const int64_t SECOND = 1000000000;

class MapLoadProfileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EngineEnv_InitCore();
        Sys_InitTimer();
        Com_ProfileMapLoad_Init();
        // Set before the counter is installed, so the profiler cannot read a value left by an
        // earlier test.
        g_ticks = 1000;
        Sys_SetTestPerformanceCounter(TestTicks);
    }
    void TearDown() override
    {
        // A failed ASSERT can leave a load running. It is ended here, while the driven counter is
        // still in place, so the next test can start its own; the capture keeps the report off the
        // output.
        if (Com_ProfileMapLoad_IsLoading()) {
            EnginePrintCapture quiet;
            Com_ProfileMapLoad_End();
        }
        Sys_SetTestPerformanceCounter(nullptr);
    }
    static void Scope(const char *label, int64_t ticks)
    {
        // All the ticks pass between begin and end with no scope nested inside, so they count as
        // the scope's self time.
        Com_ProfileMapLoad_BeginScope(label);
        g_ticks += ticks;
        Com_ProfileMapLoad_EndScope();
    }
    static void FileOp(int kind, int64_t ticks)
    {
        Com_ProfileMapLoad_BeginFileOp(kind);
        g_ticks += ticks;
        Com_ProfileMapLoad_EndFileOp(kind);
    }
    // The report of everything profiled since Start.
    static std::string EndAndReport()
    {
        // Com_ProfileMapLoad_End prints the report itself, so the capture has to be open before
        // the call.
        EnginePrintCapture prints;
        Com_ProfileMapLoad_End();
        return prints.Text();
    }
};

// Two arrays with equal text are sure to have different addresses. Two equal string literals could
// be merged into one, and the labels would then be the same pointer.
const char s_loadWorld[] = "Load world";
const char s_loadWorldAgain[] = "Load world";
const char s_initGame[] = "Init game";

} // namespace

TEST_F(MapLoadProfileTest, SameLabelPointerIsOneEntryAndSameTextAnother)
{
    {
        // The block closes this capture before EndAndReport opens its own.
        EnginePrintCapture prints;
        Com_ProfileMapLoad_Start();
        EXPECT_TRUE(prints.Saw("^6Activating map load profiler\n"));
    }
    Scope(s_loadWorld, SECOND);
    Scope(s_loadWorld, SECOND);
    Scope(s_loadWorldAgain, SECOND / 2);
    // Init game lasts 0.25 s in the nested scope and 0.25 s by itself, so 0.500 total and 0.250
    // self. Under this parent, s_loadWorld gets a separate entry, indented two spaces further.
    Com_ProfileMapLoad_BeginScope(s_initGame);
    Scope(s_loadWorld, SECOND / 4);
    g_ticks += SECOND / 4;
    Com_ProfileMapLoad_EndScope();
    const std::string report = EndAndReport();
    EXPECT_NE(report.find("^6  Load world - 2.000 total, 2.000 self, 0.000 file, 2 hits\n"), std::string::npos) << report;
    EXPECT_NE(report.find("^6  Load world - 0.500 total, 0.500 self, 0.000 file, 1 hits\n"), std::string::npos);
    EXPECT_NE(report.find("^6  Init game - 0.500 total, 0.250 self, 0.000 file, 1 hits\n"), std::string::npos);
    EXPECT_NE(report.find("^6    Load world - 0.250 total, 0.250 self, 0.000 file, 1 hits\n"), std::string::npos);

    // Hot spots: one row per label pointer, over its parents, largest self first.
    const size_t hot = report.find("^6---------- Load time hot spots ----------\n");
    ASSERT_NE(hot, std::string::npos);
    const std::string spots = report.substr(hot);
    // s_loadWorld sums to 2.0 + 0.25 = 2.25 s over 3 hits. With 0.5 and 0.25 for the other two
    // labels, the self times make 3 s.
    EXPECT_EQ(spots.find("^6---------- Load time hot spots ----------\n^6Load world: 2.250 self, 0.000 file, 3 hits\n"
                         "^6Load world: 0.500 self, 0.000 file, 1 hits\n^6Init game: 0.250 self, 0.000 file, 1 hits\n"
                         "\n^6Hot spot total time: 3.000 self, 0.000 file\n\n"),
              0u)
        << spots;
    // Only the outermost scopes add up here: 2.0 + 0.5 + 0.5 = 3 s. Adding the nested one would
    // count its time twice.
    EXPECT_NE(report.find("^6Total Load Time: 3.0000\n^6Profiled Time: 3.0000\n^6Unprofiled Time: 0.0000\n"),
              std::string::npos);
}

TEST_F(MapLoadProfileTest, FileOperationsChargeEveryOpenScopeOnTheMainThread)
{
    EnginePrintCapture quiet;
    Com_ProfileMapLoad_Start();
    FileOp(MAPLOAD_FILEOP_READ, SECOND);
    Com_ProfileMapLoad_BeginScope(s_initGame);
    FileOp(MAPLOAD_FILEOP_OPEN, SECOND / 4);
    Com_ProfileMapLoad_BeginScope(s_loadWorld);
    FileOp(MAPLOAD_FILEOP_READ, SECOND / 2);
    // Runs while two scopes are open, and joins before g_ticks is touched again. It takes no
    // ticks, so the access count is what would give it away.
    std::thread([] { FileOp(MAPLOAD_FILEOP_SEEK, 0); }).join();
    Com_ProfileMapLoad_EndScope();
    Com_ProfileMapLoad_EndScope();
    g_ticks += SECOND;
    quiet.Stop();
    const std::string report = EndAndReport();
    // The total is 0.25 + 0.5 s. The file column holds only the open made directly in this scope;
    // the nested read stands on the row of Load world.
    EXPECT_NE(report.find("^6  Init game - 0.750 total, 0.250 self, 0.250 file, 1 hits\n"), std::string::npos)
        << report;
    // In the totals below, 1 s of reading before the scopes and 1 s of waiting after them make the
    // 2 s unprofiled.
    EXPECT_NE(report.find("^6    Load world - 0.500 total, 0.500 self, 0.500 file, 1 hits\n"), std::string::npos);
    // The read outside any scope and the other thread's seek count nowhere.
    EXPECT_NE(report.find("^6Total Load Time: 2.7500\n^6Profiled Time: 0.7500\n^6Unprofiled Time: 2.0000\n"
                          "^6File Open Time: 0.2500, Accessed 1 times\n^6File Seek Time: 0.0000, Accessed 0 times\n"
                          "^6File Read Time: 0.5000, Accessed 1 times\n"),
              std::string::npos)
        << report;
}

TEST_F(MapLoadProfileTest, LoadWithoutScopesPrintsOnlyHeadersAndTotals)
{
    {
        EnginePrintCapture quiet;
        Com_ProfileMapLoad_Start();
    }
    g_ticks += SECOND;
    const std::string report = EndAndReport();
    // The report is compared whole, so a stray row or blank line fails the test too.
    EXPECT_EQ(report, "\n\n^6---------- Load time hot spots ----------\n\n^6Hot spot total time: 0.000 self, 0.000 "
                      "file\n\n^6Total Load Time: 1.0000\n^6Profiled Time: 0.0000\n^6Unprofiled Time: 1.0000\n"
                      "^6File Open Time: 0.0000, Accessed 0 times\n^6File Seek Time: 0.0000, Accessed 0 times\n"
                      "^6File Read Time: 0.0000, Accessed 0 times\n");
    // Outside a load nothing is counted.
    Scope(s_loadWorld, SECOND);
    EXPECT_FALSE(Com_ProfileMapLoad_IsLoading());
}

TEST_F(MapLoadProfileTest, FullTableIsReportedAndNeverWrittenPast)
{
    {
        EnginePrintCapture quiet;
        Com_ProfileMapLoad_Start();
    }
    // Labels are told apart by address, so each byte serves as a label. Two are needed beyond the
    // table size: one that finds it full and one nested inside that scope.
    static char labels[PROFLOAD_ENTRY_COUNT + 2];
    EngineAssertCapture asserts;
    // The scopes stay open and nest, so the table fills up and only the last begin finds no room.
    for (int i = 0; i < PROFLOAD_ENTRY_COUNT + 1; ++i)
        Com_ProfileMapLoad_BeginScope(&labels[i]);
    EXPECT_EQ(asserts.Count(), 1);
    EXPECT_TRUE(asserts.Saw("(mapLoadProfile.profileEntryCount < PROFLOAD_ENTRY_COUNT)"));
    // Inside the scope that found no room, the next one is charged to the scope around it too.
    Com_ProfileMapLoad_BeginScope(&labels[PROFLOAD_ENTRY_COUNT + 1]);
    g_ticks += SECOND;
    // One end for each begin, including the two scopes that got no entry.
    for (int i = 0; i < PROFLOAD_ENTRY_COUNT + 2; ++i)
        Com_ProfileMapLoad_EndScope();
    // Still 1, so the second scope without room raised no assert of its own.
    EXPECT_EQ(asserts.Count(), 1) << "the ends stay balanced";
    const std::string report = EndAndReport();
    // The second spent in the innermost scope must reach the outermost one exactly once. On
    // failure only the report's tail is shown, where the totals stand.
    EXPECT_NE(report.find("^6Profiled Time: 1.0000\n"), std::string::npos) << report.substr(report.size() - 400);
}
