// The debug queues both game threads add to stop at their size.
#include "client/cl_services_debug.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace {

TEST(ClientDebugQueues, TwoThreadsFillingTheLineQueueStopAtItsSizeAndBoxesAreTwelveLines)
{
    CL_ClearServerDebugLines();
    const float a[3] = {0, 0, 0}, b[3] = {1, 1, 1}, color[4] = {1, 1, 1, 1};
    auto fill = [&] {
        for (int i = 0; i < CL_DEBUG_SERVER_LINE_COUNT; ++i)
            CL_AddDebugLine(a, b, color, 0, 0);
    };
    std::thread other(fill);
    fill();
    other.join();
    EXPECT_EQ(CL_DEBUG_SERVER_LINE_COUNT, CL_GetServerDebugLineCount());

    CL_ClearServerDebugLines();
    const float mins[3] = {-1, -2, -3}, maxs[3] = {1, 2, 3};
    CL_AddDebugBox(a, mins, maxs, 90.0f, color, 1, 1);
    ASSERT_EQ(12, CL_GetServerDebugLineCount());
    // Turned a quarter round: x spans the box's y extent.
    for (int i = 0; i < 12; ++i)
        EXPECT_NEAR(2.0f, std::abs(CL_GetServerDebugLines()[i].start[0]), 1e-5f);
    CL_ClearServerDebugLines();

    CL_ClearDebugStrings();
    for (int i = 0; i <= CL_DEBUG_STRING_COUNT; ++i)
        CL_AddDebugString(a, color, 1.0f, "x", 0);
    EXPECT_EQ(CL_DEBUG_STRING_COUNT, CL_GetDebugStringCount());
    CL_ClearDebugStrings();
}

} // namespace
