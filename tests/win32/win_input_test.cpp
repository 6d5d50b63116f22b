/*
 * Drives the cursor and mouse calls and reads their effect from the cursor's display count and
 * from g_wmv. Both outlast a test, so each test puts back what it moved.
 */
#include <gtest/gtest.h>

#include "platform/user32/user32.h"
#include "support/engine_test_env.h"
#include "win32/win_input.h"

namespace {

// The cursor's display count, read by a step there and back.
int DisplayCount()
{
    // ShowCursor returns the count after its own step, so one step up and one down reads it
    // unchanged: from 2 it goes to 3 and then returns 2.
    ShowCursor(true);
    return ShowCursor(false);
}

} // namespace

TEST(MouseInputTest, ShowCursorStepsTheDisplayCountToShownOrHiddenFromAnywhere)
{
    const int start = DisplayCount();
    for (int i = 0; i < 3; ++i)
        ShowCursor(true);
    IN_ShowCursor(true);
    EXPECT_EQ(DisplayCount(), 0) << "shown from a count above 0";
    IN_ShowCursor(false);
    EXPECT_EQ(DisplayCount(), -1);
    for (int i = 0; i < 4; ++i)
        ShowCursor(false);
    IN_ShowSystemCursor();
    EXPECT_EQ(DisplayCount(), 0) << "shown from a count below -1";
    // At most one of these two loops runs, depending on which side of start the count was left.
    while (DisplayCount() < start)
        ShowCursor(true);
    while (DisplayCount() > start)
        ShowCursor(false);
}

TEST(MouseInputTest, WithoutAGameWindowTheMouseNeverBecomesActive)
{
    CmdTest_Init();
    EngineEnv_SetBool(IN_SETTING_MOUSE, true);
    IN_Frame();
    IN_DeactivateMouse();
    EXPECT_FALSE(g_wmv.mouseActive) << "an uninitialised mouse ignores the frame";

    g_wmv.mouseInitialized = true;
    g_wmv.appActive = true;
    IN_Frame();
    EXPECT_FALSE(g_wmv.mouseActive) << "the game window is not in front";
    g_wmv.appActive = false;
    IN_Frame();
    EXPECT_FALSE(g_wmv.mouseActive);
    g_wmv = WinMouseVars{};
    EngineEnv_SetBool(IN_SETTING_MOUSE, false);
}
