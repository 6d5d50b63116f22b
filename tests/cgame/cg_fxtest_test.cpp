// The effect test commands and the water ripple depths: the commands act only with a snapshot,
// refuse an "fx/" path, and the frame repeats the test effect at its restart time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cgame/cg_fxtest.h"
#include "cgame/cg_main.h"
#include "qcommon/cmd.h"
#include "universal/com_vector.h"
#include "support/cscr_harness.h"
#include "support/engine_env.h"

namespace {

// Drives the effect test commands as the console would and checks what they print and the state
// they leave. Each test sets the client's clock or view, then passes a command line through Run,
// which pushes its words, calls the handler and pops them again. The repeat test also steps the
// clock through CG_UpdateTestEffect. The ripple test needs no client state, only an origin and a
// water height.
class CgFxTestTest : public testing::Test {
protected:
    void SetUp() override
    {
        harness.Init();
        harness.GiveSnapshot();
        cgameGlob = CG_GetLocalClientGlobals(0);
    }
    void TearDown() override { CG_RemoveFxTestCommands(); }
    static void Run(void (*command)(), const char *text)
    {
        Cmd_PushArgs(text);
        command();
        Cmd_PopArgs();
    }
    CScrHarness harness;
    CgameGlobals *cgameGlob = nullptr;
};

TEST_F(CgFxTestTest, AnFxPathIsRefusedAndNothingSpawns)
{
    EnginePrintCapture prints;
    cgameGlob->time = 100;
    Run(CG_FxTest_f, "fxTest fx/explosions/big 0.5");
    // The handler's text is matched whole, including the space before its newline.
    EXPECT_TRUE(prints.Saw("Fx path [fx/explosions/big] must not include \"fx/\" \n"));
    EXPECT_FALSE(prints.Saw("Spawning Fx"));
    EXPECT_EQ(CG_GetTestEffectRestartTime(0), 0);
    prints.Clear();
    Run(CG_FxTest_f, "fxTest");
    EXPECT_EQ(prints.Text(), "Must supply filename from base path.  Optional restart time.\n");
}

TEST_F(CgFxTestTest, ARestartTimeRepeatsTheEffectAtThatPeriod)
{
    EnginePrintCapture prints;
    cgameGlob->time = 1000;
    Run(CG_FxTest_f, "fxTest explosions/big 0.5");
    EXPECT_TRUE(prints.Saw("Spawning Fx explosions/big\n"));
    EXPECT_STREQ(CG_GetTestEffectName(0), "explosions/big");
    // The argument is in seconds and is kept in milliseconds, so 0.5 becomes 500.
    ASSERT_EQ(CG_GetTestEffectRestartTime(0), 500);
    // The frame respawns it once more than 500 ms have passed since the last spawn.
    std::vector<int> spawns;
    // Steps of 25 land exactly on 1500, where the elapsed time is 500 and not yet more than 500,
    // so the first respawn is at 1525. Each later one counts from the actual spawn: 1525 + 525 =
    // 2050, then 2575.
    for (int time = 1000; time <= 2600; time += 25) {
        cgameGlob->time = time;
        CG_UpdateTestEffect(0);
        // The command itself spawned at 1000, so that time is no repeat.
        if (CG_GetTestEffectLastSpawnTime(0) == time && time != 1000)
            spawns.push_back(time);
    }
    EXPECT_EQ(spawns, (std::vector<int>{1525, 2050, 2575}));
    Run(CG_FxTest_f, "fxTest explosions/big");
    EXPECT_EQ(CG_GetTestEffectRestartTime(0), 0) << "without a restart time it spawns once";
}

TEST_F(CgFxTestTest, CommandsWaitForASnapshot)
{
    snapshot_t *next = cgameGlob->nextSnap;
    cgameGlob->nextSnap = nullptr;
    EnginePrintCapture prints;
    Run(CG_FxTest_f, "fxTest explosions/big");
    Run(CG_FxSetTestPosition_f, "fxSetTestPosition");
    // Put back before the check, so the shared client state is whole again whatever the outcome.
    cgameGlob->nextSnap = next;
    EXPECT_EQ(prints.Text(), "");
}

TEST_F(CgFxTestTest, TheTestPositionIsAHundredUnitsAlongTheView)
{
    const cg_refdef_t saved = cgameGlob->refdef;
    // 100 units along the forward axis (0, 1, 0) from (0, 0, 10) gives (0, 100, 10).
    Vec3Set(cgameGlob->refdef.vieworg, 0.0f, 0.0f, 10.0f);
    Vec3Set(cgameGlob->refdef.viewaxis[0], 0.0f, 1.0f, 0.0f);
    EnginePrintCapture prints;
    Run(CG_FxSetTestPosition_f, "fxSetTestPosition");
    cgameGlob->refdef = saved;
    EXPECT_EQ(prints.Text(), "\n\nFX Testing position set to: (0.000000, 100.000000, 10.000000)\n\n");
}

TEST(CgWaterRipples, WadingDepthChoosesTheShallowOrTheDeepEffect)
{
    const vec3_t origin = {0.0f, 0.0f, 100.0f};
    // The depth is the water height less the origin's 100: 20 and 29.9 are shallow, 30 is already
    // deep.
    const std::pair<float, int> cases[] = {
        {120.0f, CG_WATER_RIPPLE_SHALLOW}, {129.9f, CG_WATER_RIPPLE_SHALLOW},
        {130.0f, CG_WATER_RIPPLE_DEEP},    {175.0f, CG_WATER_RIPPLE_DEEP}};
    for (const auto &[height, kind] : cases)
        EXPECT_EQ(CG_WaterRippleKind(origin, height), kind) << height;
}

} // namespace
