#include "support/child_process.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "support/temp_paths.h"

namespace {

// A child that hangs fails its test instead of the run: a fatal error on the server thread
// (a script runtime error, say) parks that thread until a main loop quits, and a test has none.
// The limit leaves room for the longest child (a minute of play against a real server, which
// takes twice that on a loaded machine) and stays under the suite's per-test time-out.
constexpr unsigned kChildLimitSeconds = 420;

// The child's side: runs the body, reports its failures on stderr (the parent shows them) and
// ends with a status that tells.
[[noreturn]] void RunChild(const std::function<void()> &body)
{
    alarm(kChildLimitSeconds);
    body();
    const ::testing::TestResult *result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
    for (int i = 0; i < result->total_part_count(); ++i) {
        const ::testing::TestPartResult &part = result->GetTestPartResult(i);
        if (part.failed())
            std::fprintf(stderr, "%s:%d: %s\n", part.file_name() ? part.file_name() : "", part.line_number(),
                         part.summary());
    }
    const bool failed = ::testing::Test::HasFailure();
    std::fprintf(stderr, failed ? "child test failed\n" : "child test passed\n");
    std::fflush(nullptr);
    // The child ends without destructors: the scratch folders it made go first.
    TempPaths_RemoveAll();
    std::_Exit(failed ? 1 : 0);
}

} // namespace

void InChild(const std::function<void()> &body)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunChild(body), ::testing::ExitedWithCode(0), "child test passed");
}
