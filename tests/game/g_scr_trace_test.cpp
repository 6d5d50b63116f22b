// The trace builtins in the sample room (walls at +-128, floor at 0, ceiling at 128, the crate
// from (-16, -16, 0) to (16, 16, 32)): the result array, the masks by flags, sight hints, the
// telefrag test and the water queries.
#include "game/g_scr_player_test_support.h"

#include "bgame/bg_pmove.h"
#include "server/sv_world.h"

namespace {

using TraceBuiltinTest = PlayerBuiltinTest;

TEST_F(TraceBuiltinTest, ATraceThatHitsNothingEndsAtItsEnd)
{
    EXPECT_EQ(Value("groundtrace", {V(-100, -100, 50), V(-100, -60, 50), I(1), I(0)}),
              "{\"fraction\":1f, \"position\":(-100, -60, 50), \"entity\":undefined, \"normal\":(0, 1, 0), "
              "\"surfacetype\":\"none\"}");
}

// A hit stops the trace's surface clearance (1/8 unit) short of the surface.
TEST_F(TraceBuiltinTest, TheFloorIsHitHalfWayWithItsNormal)
{
    EXPECT_EQ(Value("worldtrace", {V(-100, -100, 50), V(-100, -100, -50)}),
              "{\"fraction\":0.49875f, \"position\":(-100, -100, 0.125), \"normal\":(0, 0, 1), "
              "\"surfacetype\":\"default\"}");
    // Flags 8 trace the 0x200 contents only: the floor is passed through.
    EXPECT_EQ(Value("physicstrace", {V(-100, -100, 50), V(-100, -100, -50), V(0, 0, 0), V(0, 0, 0), I(0), I(8)})
                  .rfind("{\"fraction\":1f", 0),
              0u);
    EXPECT_EQ(Value("playerphysicstrace", {V(-100, -100, 50), V(-100, -100, -50)}), "(-100, -100, 0.125)");
    EXPECT_EQ(Value("sighttracepassed", {V(-100, -100, 50), V(-100, -60, 50), I(0), I(0)}), "1");
    EXPECT_EQ(Value("bullettracepassed", {V(-100, -100, 50), V(-100, -100, -50), I(0), I(0)}), "0");
}

TEST_F(TraceBuiltinTest, APhysicsTraceBoxWithMinsAboveItsMaxsIsRefused)
{
    // Three arguments: the maxs are the origin.
    EXPECT_EQ(Error("physicstrace", {V(0, 0, 0), V(0, 0, 100), V(5, 5, 5)}),
              "physicstrace: mins (5, 5, 5) above maxs (0, 0, 0)");
    EXPECT_EQ(Error("physicstrace", {V(0, 0, 0), V(0, 0, 100), V(-5, -5, 5), V(5, 5, 4)}),
              "physicstrace: mins (-5, -5, 5) above maxs (5, 5, 4)");
    EXPECT_EQ(Error("physicstrace", {V(-100, -100, 50), V(-100, -100, -50), V(-5, -5, 0), V(5, 5, 0)}), "");
}

TEST_F(TraceBuiltinTest, OnlyALivePlayerWouldBeTelefragged)
{
    game_entity_t *ent = &g_entities[1];
    ent->r.contents = 0x2000000;
    SV_LinkEntity(ent);
    EXPECT_EQ(Value("positionwouldtelefrag", {V(70, 0, 0)}), "1");
    EXPECT_EQ(Value("boundswouldtelefrag", {V(-100, -100, 0), V(-90, -90, 10)}), "0");
    Ps(1).pm_type = PM_DEAD;
    EXPECT_EQ(Value("positionwouldtelefrag", {V(70, 0, 0)}), "0");
}

TEST_F(TraceBuiltinTest, SightFromThePlayersEyeNeedsItToLookThatWay)
{
    // The player looks along +x from (-100, 0), its eye 60 up, over the crate.
    g_entities[1].r.currentAngles[1] = 0.0f;
    Ps(1).origin[0] = -100.0f;
    Ps(1).viewHeightCurrent = 60.0f;
    // Behind the player: blocked without a trace, even near.
    EXPECT_EQ(Method(1, "playersighttrace", {V(-110, 0, 60), I(1000), I(0)}).value, "1");
    EXPECT_EQ(Method(1, "playersighttrace", {V(100, 0, 60), I(1000), I(0)}).value, "0");
    // In the cone but beyond the distance.
    EXPECT_EQ(Method(1, "playersighttrace", {V(100, 0, 60), I(10), I(0)}).value, "1");
}

TEST_F(TraceBuiltinTest, NoWaterAnywhere)
{
    EXPECT_EQ(Value("getwaterheight", {V(0, 0, 64)}), "-131072f");
    EXPECT_EQ(Method(1, "depthinwater", {}).value, "0f");
    EXPECT_EQ(Method(1, "depthofplayerinwater", {}).value, "0");
}

} // namespace
