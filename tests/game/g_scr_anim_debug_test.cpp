// The animation builtins' trace line.
#include <gtest/gtest.h>

#include "game/g_scr_builtins.h"
#include "support/engine_env.h"
#include "xanim/xanim.h"
#include "xanim/xanim_test_support.h"

using GScrAnimDebugTest = XAnimTest;

// Outside a script call the position is unknown.
TEST_F(GScrAnimDebugTest, TheTraceNamesTheAnimationItsNumbersAndTheCommand)
{
    XAnim_s *anims = XAnimCreateAnimList("trace", 2, Hunk_AllocXAnimPrecache);
    XAnimBlend(anims, 0, "body", 1, 1, 0);
    XAnimCreate(anims, 1, "void");
    EnginePrintCapture prints;
    Scr_PrintAnimDebugInfo("setanim", anims, 0, 1.0f, 0.5f, 2.0f);
    // Each number directly follows a ^5 colour code, so "^51.00" is the weight 1.00 and not 51.
    // Weight, time and rate appear in argument order with two decimals; the 0 after the error mark
    // is the animation's index.
    EXPECT_TRUE(prints.Saw("^3body  ^7weight=^51.00 ^7time=^50.50 ^7rate=^52.00   ^7<ERROR>:0   setanim\n"))
        << prints.Text();
}
