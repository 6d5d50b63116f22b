// Ground contact, friction, acceleration and speed scales: water levels, the ground probe and its
// special cases, friction by surface and water, the two acceleration rules and the command scales.
#include <gtest/gtest.h>

#include <cmath>

#include "bgame/bg_event_numbers.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_test_support.h"
#include "qcommon/dvar_table.h"
#include "support/pmove_fake_world.h"
#include "universal/com_vector.h"

namespace {

// Drives the ground part of the player movement one function at a time and compares the results
// with numbers worked out by hand. The fixture holds a player state, a move and the locals of one
// frame; tests write inputs into these structs, call a PM_ function and read the same structs
// back. They live for a whole test, so later steps inherit flags, velocity and settings that are
// not set again. Collision is loaded before the player is set up and unloaded before the base
// class tears down.
class PmoveGroundTest : public BgTest {
protected:
    void SetUp() override
    {
        BgTest::SetUp();
        m_world.LoadCollision();
        InitPlayer(PMOVE_HANDLER_SERVER, 0.0f);
    }

    void TearDown() override
    {
        m_world.UnloadCollision();
        BgTest::TearDown();
    }

    // Starts the player over with a box 30 wide and 70 high whose bottom is at the origin, so
    // origin[2] is the height of the feet. Clearing the frame locals drops the last ground trace.
    // The step is then given in both units, 50 ms and 0.05 s, and the two must agree; at this step
    // a rate of 200 per second comes to 10 in one call.
    void InitPlayer(int handler, float z)
    {
        const vec3_t origin = {0.0f, 0.0f, z};
        PmoveFakeWorld::InitPlayer(&m_pm, &m_ps, handler, origin, 1000);
        Vec3Set(m_pm.mins, -15.0f, -15.0f, 0.0f);
        Vec3Set(m_pm.maxs, 15.0f, 15.0f, 70.0f);
        m_pml = {};
        m_pml.msec = 50;
        m_pml.frametime = 0.05f;
    }

    // The events added to the predictable ring since it held `from` events.
    std::vector<int> EventsSince(int from) const
    {
        std::vector<int> events;
        // The ring has four slots, so the result is right for at most four events: a fifth is
        // stored at 4 & 3 = 0, and the first then reads as the fifth.
        for (int i = from; i < m_ps.predictableEventSequence; ++i)
            events.push_back(m_ps.predictableEvents[i & 3]);
        return events;
    }

    PmoveFakeWorld m_world;
    pmove_t m_pm;
    player_state_t m_ps;
    pml_t m_pml;
};

TEST_F(PmoveGroundTest, WaterLevelsByDepthOfTheSurfaceAboveTheFeet)
{
    struct Row {
        float depth;
        int level;
    };
    // The rows sit on both sides of the steps at 3, 38 and 45, so a threshold that moves or turns
    // from "at least" into "more than" fails here. No row lies between 3 and 24, so the exact
    // start of level 2 is left open.
    const Row rows[] = {{2.9f, 0}, {3.0f, 1}, {24.0f, 2}, {37.9f, 2}, {38.0f, 3}, {40.0f, 3},
                        {44.9f, 3}, {45.0f, 4}, {54.0f, 5}, {60.0f, 6}, {500.0f, 6}};
    m_ps.origin[2] = 100.0f;
    for (const Row &row : rows)
        EXPECT_EQ(row.level, PM_GetWaterLevelForHeight(&m_ps, 100.0f + row.depth)) << row.depth;
    EXPECT_EQ(0, PM_GetWaterLevelForHeight(&m_ps, -131072.0f));
    // A low standing height passes over the fixed 38; a shallow setting replaces 5 % of it.
    SetInt(player_standingViewHeight, 40);
    // The feet are at 100, so the surface is 38 deep. That gave level 3 in the table, but it is 95
    // % of a standing height of 40, and the higher level wins.
    EXPECT_EQ(5, PM_GetWaterLevelForHeight(&m_ps, 138.0f));
    SetFloat(tu6_player_shallowWaterHeight, 10.0f);
    EXPECT_EQ(0, PM_GetWaterLevelForHeight(&m_ps, 105.0f));
    EXPECT_EQ(1, PM_GetWaterLevelForHeight(&m_ps, 110.0f));
}

TEST_F(PmoveGroundTest, WaterLevelFromTheWaterOfTheMap)
{
    PM_SetWaterLevel(&m_pm);
    EXPECT_EQ(0, m_ps.waterLevel);
    const vec3_t mins = {-256.0f, -256.0f, -64.0f};
    const vec3_t maxs = {256.0f, 256.0f, 40.0f};
    // The surface is at 40 and the feet at 0, which is 40 deep and level 3. Lowering the feet to
    // -5 makes it 45, the first depth of level 4.
    m_world.AddWater(mins, maxs);
    PM_SetWaterLevel(&m_pm);
    EXPECT_EQ(3, m_ps.waterLevel);
    m_ps.origin[2] = -5.0f;
    PM_SetWaterLevel(&m_pm);
    EXPECT_EQ(4, m_ps.waterLevel);
}

TEST_F(PmoveGroundTest, FrictionZeroesASpeedBelowOneWithTheVerticalPart)
{
    m_pml.walking = 1;
    // While walking, the speed is measured without the vertical part: 0.9 is below one although
    // the player rises at 50, and the stop clears all of the velocity.
    Vec3Set(m_ps.velocity, 0.9f, 0.0f, 50.0f);
    PM_Friction(&m_pm, &m_ps, &m_pml);
    EXPECT_EQ(0.0f, m_ps.velocity[0]);
    EXPECT_EQ(0.0f, m_ps.velocity[2]);
    m_pml.walking = 0;
    // Off the ground the vertical part counts: the length of (0, 0.6, 0.6) is about 0.85, still
    // below one.
    Vec3Set(m_ps.velocity, 0.0f, 0.6f, 0.6f);
    PM_Friction(&m_pm, &m_ps, &m_pml);
    EXPECT_EQ(0.0f, m_ps.velocity[1]);
    EXPECT_EQ(0.0f, m_ps.velocity[2]);
}

TEST_F(PmoveGroundTest, FrictionBySurfaceWaterAndMovementType)
{
    struct Row {
        const char *what;
        int walking;
        int sflags;
        int pmFlags;
        int waterLevel;
        int pmType;
        float drop;
    };
    const float ft = 0.05f;
    // The drop is speed * factor * frame time, so plain ground takes 200 * 5.5 * 0.05 = 55.
    // Ankle-deep water adds its own 55 to that. From waist deep on the ground part is gone and
    // water alone brakes, by 93.5 and then 110. Slick ground has its own factor of 1.5, with or
    // without walking, and the hard landing's 0.3 does not reduce it.
    const Row rows[] = {
        {"ground", 1, 0, 0, 0, PM_NORMAL, 200.0f * 5.5f * ft},
        {"hard landing", 1, 0, PMF_TIME_HARDLANDING, 0, PM_NORMAL, 200.0f * 0.3f * 5.5f * ft},
        {"knock-back", 1, 0, PMF_TIME_KNOCKBACK, 0, PM_NORMAL, 0.0f},
        {"slick ignores the landing", 1, FAKE_SURF_SLICK, PMF_TIME_HARDLANDING, 0, PM_NORMAL, 1.5f * 200.0f * ft},
        {"slick in the air", 0, FAKE_SURF_SLICK, 0, 0, PM_NORMAL, 1.5f * 200.0f * ft},
        {"ankle deep", 1, 0, 0, 1, PM_NORMAL, 200.0f * 5.5f * ft + 5.5f * 200.0f * 1.0f * ft},
        {"waist deep", 1, 0, 0, 2, PM_NORMAL, 5.5f * 200.0f * 1.7f * ft},
        {"chest deep", 1, 0, 0, 3, PM_NORMAL, 5.5f * 200.0f * 2.0f * ft},
        {"spectator", 0, 0, 0, 0, PM_SPECTATOR, 200.0f * 5.0f * ft},
    };
    for (const Row &row : rows) {
        m_pml.walking = row.walking;
        m_pml.groundTrace.sflags = row.sflags;
        m_ps.pm_flags = row.pmFlags;
        m_ps.waterLevel = row.waterLevel;
        m_ps.pm_type = row.pmType;
        // The call changes the velocity in place, so the next row has to start from 200 again.
        Vec3Set(m_ps.velocity, 200.0f, 0.0f, 0.0f);
        PM_Friction(&m_pm, &m_ps, &m_pml);
        EXPECT_FLOAT_EQ(200.0f - row.drop, m_ps.velocity[0]) << row.what;
    }
}

TEST_F(PmoveGroundTest, MeleeChargeFrictionBrakesToArriveAtTheTarget)
{
    m_ps.pm_flags = PMF_MELEE_CHARGE;
    m_ps.meleeChargeEnt = 40;
    m_ps.meleeChargeTime = 500;
    const vec3_t target = {100.0f, 0.0f, 0.0f};
    const vec3_t angles = {0.0f, 0.0f, 0.0f};
    m_world.SetEntityOrigin(40, target, angles);
    // The target is 100 away, but the way to go is 85: 15 less, the half width of the player's
    // box.
    Vec3Set(m_ps.velocity, 300.0f, 0.0f, 0.0f);
    // 85 units to go at 300 per second over half a second: the drop lands the player there.
    EXPECT_FLOAT_EQ(300.0f - 85.0f / 0.5f, PM_MeleeChargeFriction(&m_pm, &m_pml));
    // Entity 41 was given no origin here. With no target to aim at, the brake is a fixed 1200 per
    // second, 60 for this step.
    m_ps.meleeChargeEnt = 41;
    EXPECT_FLOAT_EQ(1200.0f * 0.05f, PM_MeleeChargeFriction(&m_pm, &m_pml));
    // Without the friction rule the charge stops over its time.
    SetBool(player_meleeVRN4ChargeMovement, false);
    PM_Friction(&m_pm, &m_ps, &m_pml);
    // Stopping from 300 in 0.5 s takes 600 per second, so a step of 0.05 s removes 30 and leaves
    // 270.
    EXPECT_FLOAT_EQ(300.0f - 300.0f / 0.5f * 0.05f, m_ps.velocity[0]);
}

TEST_F(PmoveGroundTest, AccelerationOffAndOnLadders)
{
    const vec3_t forward = {1.0f, 0.0f, 0.0f};
    Vec3Clear(m_ps.velocity);
    PM_Accelerate(&m_ps, forward, &m_pml, 190.0f, 9.0f);
    EXPECT_FLOAT_EQ(0.05f * 9.0f * 190.0f, m_ps.velocity[0]);
    // Never beyond the wish speed.
    Vec3Set(m_ps.velocity, 180.0f, 0.0f, 0.0f);
    PM_Accelerate(&m_ps, forward, &m_pml, 190.0f, 9.0f);
    EXPECT_FLOAT_EQ(190.0f, m_ps.velocity[0]);
    // On a ladder the velocity is pushed toward the wish as a whole.
    m_ps.pm_flags = PMF_LADDER;
    Vec3Set(m_ps.velocity, 0.0f, 0.0f, -100.0f);
    PM_Accelerate(&m_ps, forward, &m_pml, 100.0f, 10.0f);
    // The push runs from the current velocity (0, 0, -100) to the wished (100, 0, 0), along (100,
    // 0, 100) with length 141.4. Its size is 0.05 * 10 * 100 = 50, about 35.4 on both axes. The
    // fall is braked too, which the rule off ladders would not do, as it looks only along the wish
    // direction.
    const float pushLen = std::sqrt(100.0f * 100.0f + 100.0f * 100.0f);
    EXPECT_NEAR(100.0f / pushLen * 50.0f, m_ps.velocity[0], 1e-4f);
    EXPECT_NEAR(-100.0f + 100.0f / pushLen * 50.0f, m_ps.velocity[2], 1e-4f);
}

TEST_F(PmoveGroundTest, SlickGroundSlidesDownTheSlopeUpToTheCap)
{
    m_pml.groundTrace.sflags = FAKE_SURF_SLICK;
    m_pml.groundTrace.fraction = 0.5f;
    // The normal has unit length and leans toward +x, so downhill is +x.
    Vec3Set(m_pml.groundTrace.normal, 0.6f, 0.0f, 0.8f);
    Vec3Clear(m_ps.velocity);
    PM_SlickAccelerate(&m_pml, &m_ps);
    EXPECT_FLOAT_EQ(0.05f * 2.0f * 4000.0f, m_ps.velocity[0]);
    // The first call reached 400, and one more would pass the cap of 500. Repeated calls must hold
    // the length there and not let it grow.
    for (int i = 0; i < 10; ++i)
        PM_SlickAccelerate(&m_pml, &m_ps);
    EXPECT_NEAR(500.0f, Vec3Length(m_ps.velocity), 0.01f);
    // Flat ground without the ice flag adds nothing.
    m_pml.groundTrace.sflags = 0;
    Vec3Clear(m_ps.velocity);
    // The trace still holds the normal of the slope, so the cleared flag alone is what stops the
    // push.
    PM_SlickAccelerate(&m_pml, &m_ps);
    EXPECT_EQ(0.0f, m_ps.velocity[0]);
}

TEST_F(PmoveGroundTest, CommandScalesKeepTheWishSpeedOfADiagonal)
{
    user_cmd_t forward = {};
    forward.forwardmove = 127;
    user_cmd_t diagonal = forward;
    diagonal.rightmove = 127;
    // A diagonal command is longer, 179.6 against 127, so its scale has to be smaller by the same
    // ratio. Scale times length then gives the same wish speed, and moving diagonally is no
    // faster.
    const float full = std::sqrt(127.0f * 127.0f + 127.0f * 127.0f);
    EXPECT_FLOAT_EQ(PM_CmdScale(&m_ps, &forward) * 127.0f, PM_CmdScale(&m_ps, &diagonal) * full);
    EXPECT_FLOAT_EQ(PM_CmdScaleWalk(&m_pm, &forward) * 127.0f, PM_CmdScaleWalk(&m_pm, &diagonal) * full);
    EXPECT_FLOAT_EQ(190.0f / 127.0f, PM_CmdScale(&m_ps, &forward));
    user_cmd_t idle = {};
    // An idle command has length zero, which cannot serve as a divisor, so the scale has to come
    // out as exactly 0.
    EXPECT_EQ(0.0f, PM_CmdScale(&m_ps, &idle));
    EXPECT_EQ(0.0f, PM_CmdScaleWalk(&m_pm, &idle));
    EXPECT_EQ(0.0f, PM_CmdScale3D(&m_ps, 0.0f, 0.0f, 0.0f));
    // The comma expression changes the movement type before the call. It comes last because the
    // shared player state keeps the new type, which makes the scale six times as large.
    EXPECT_FLOAT_EQ(190.0f / 127.0f * 6.0f, (m_ps.pm_type = PM_UFO, PM_CmdScale3D(&m_ps, 0.0f, 0.0f, 127.0f)));
}

TEST_F(PmoveGroundTest, WalkScaleFactors)
{
    struct Row {
        const char *what;
        int forward;
        int right;
        int pmFlags;
        int viewHeightTarget;
        int waterLevel;
        float scale;
    };
    const float base = 190.0f / 127.0f;
    // The factors multiply the base of 190 / 127, about 1.5. A crouched sprint gets 0.65 alone,
    // without the sprint's 1.5. Water at level 2 takes away 2 / 3 of 0.4, which leaves about 0.73.
    const Row rows[] = {
        {"forward", 127, 0, 0, 60, 0, base},
        {"backward", -127, 0, 0, 60, 0, base * 0.7f},
        {"strafe", 0, 127, 0, 60, 0, base * 0.8f},
        {"slow walk", 127, 0, PMF_WALKING, 60, 0, base * 0.4f},
        {"sprint", 127, 0, PMF_SPRINTING, 60, 0, base * 1.5f},
        {"crouched sprint", 127, 0, PMF_SPRINTING, 40, 0, base * 0.65f},
        {"prone", 127, 0, 0, 11, 0, base * 0.15f},
        {"in water", 127, 0, 0, 60, 2, base * (1.0f - 2.0f * 0.33333334f * 0.39999998f)},
    };
    for (const Row &row : rows) {
        m_ps.pm_flags = row.pmFlags;
        m_ps.viewHeightTarget = row.viewHeightTarget;
        m_ps.waterLevel = row.waterLevel;
        user_cmd_t cmd = {};
        cmd.forwardmove = static_cast<int8_t>(row.forward);
        cmd.rightmove = static_cast<int8_t>(row.right);
        EXPECT_FLOAT_EQ(row.scale, PM_CmdScaleWalk(&m_pm, &cmd)) << row.what;
    }
}

TEST_F(PmoveGroundTest, StanceSpeedBlendsWhileTheViewHeightLerps)
{
    m_ps.viewHeightTarget = PRONE_VIEWHEIGHT;
    m_ps.viewHeightLerpTarget = PRONE_VIEWHEIGHT;
    m_ps.viewHeightLerpTime = 1000;
    m_pm.cmd.serverTime = 1300;
    // At 300 ms the lerp down to prone is half done, so the scale is the mean of crouch and prone,
    // 0.4. At 700 ms it is over and prone's 0.15 holds alone.
    EXPECT_FLOAT_EQ(0.5f * 0.65f + 0.5f * 0.15f, PM_GetStanceSpeedScale(&m_pm));
    m_pm.cmd.serverTime = 1700;
    EXPECT_FLOAT_EQ(0.15f, PM_GetStanceSpeedScale(&m_pm));
    // Up to crouch over 400 ms.
    m_ps.viewHeightTarget = CROUCH_VIEWHEIGHT;
    m_ps.viewHeightLerpTarget = CROUCH_VIEWHEIGHT;
    // With the down flag clear, the target of crouch is reached from prone, so the blend starts at
    // 0.15: a quarter of the way gives 0.275.
    m_ps.viewHeightLerpDown = 0;
    m_pm.cmd.serverTime = 1100;
    EXPECT_FLOAT_EQ(0.75f * 0.15f + 0.25f * 0.65f, PM_GetStanceSpeedScale(&m_pm));
    // The lerp is still running at this time, so diving overrides the stance blend.
    m_ps.pm_flags = PMF_DIVING;
    EXPECT_EQ(1.0f, PM_GetStanceSpeedScale(&m_pm));
}

TEST_F(PmoveGroundTest, DamageScale)
{
    EXPECT_EQ(1.0f, PM_DamageScale(0));
    EXPECT_EQ(1.0f, PM_DamageScale(750));
    SetFloat(player_dmgtimer_minScale, 0.5f);
    // The value 0.75 lies half way between the minimum of 0.5 and the full 1.
    EXPECT_FLOAT_EQ(0.75f, PM_DamageScale(375));
    // The minimum is still 0.5, so the full scale comes from the zero maximum time, which must not
    // end up as a divisor.
    SetFloat(player_dmgtimer_maxTime, 0.0f);
    EXPECT_EQ(1.0f, PM_DamageScale(375));
}

TEST_F(PmoveGroundTest, GroundTraceStandsOnWalkableGroundAndTouchesIt)
{
    m_world.AddFloor(0.0f, FakeSurfaceType(7) | FAKE_SURF_NOSTEPS, 25);
    // The player already stands on this entity, so the probe has to keep him there; he does not
    // arrive from the air.
    m_ps.groundEntityNum = 25;
    PM_GroundTrace(&m_pm, &m_pml);
    EXPECT_TRUE(m_pml.walking);
    EXPECT_TRUE(m_pml.groundPlane);
    EXPECT_EQ(25, m_ps.groundEntityNum);
    EXPECT_EQ(7, m_ps.groundSurfaceType);
    // The state keeps the real type 7, while the no-steps flag makes the query answer 0. The two
    // results differ on purpose for the same trace.
    EXPECT_EQ(0, PM_GroundSurfaceType(&m_ps, &m_pml));
    ASSERT_EQ(1, m_pm.numtouch);
    EXPECT_EQ(25, m_pm.touchents[0]);
}

TEST_F(PmoveGroundTest, SteepGroundAndOtherPlayersAreNotWalkable)
{
    m_world.AddSlope(60.0f);
    // The box's low corner at x = 15 just above the ground, 15 * tan 60 = 25.98 up.
    m_ps.origin[2] = 26.0f;
    m_ps.groundEntityNum = ENTITYNUM_WORLD;
    PM_GroundTrace(&m_pm, &m_pml);
    EXPECT_FALSE(m_pml.walking);
    EXPECT_TRUE(m_pml.groundPlane);
    EXPECT_EQ(ENTITYNUM_NONE, m_ps.groundEntityNum);

    PmoveFakeWorld players;
    // This floor is level, so it is not the slope but the entity number, 5, that keeps the player
    // from standing on it.
    players.AddFloor(0.0f, 0, 5);
    InitPlayer(PMOVE_HANDLER_SERVER, 0.0f);
    PM_GroundTrace(&m_pm, &m_pml);
    EXPECT_FALSE(m_pml.walking);
    EXPECT_EQ(ENTITYNUM_NONE, m_ps.groundEntityNum);
}

TEST_F(PmoveGroundTest, NothingBelowLeavesTheGround)
{
    m_world.AddFloor(-0.5f);
    m_ps.origin[2] = 0.5f;
    m_ps.groundEntityNum = ENTITYNUM_NONE;
    PM_GroundTrace(&m_pm, &m_pml);
    // Within a unit of ground in the air is almost ground.
    EXPECT_TRUE(m_pml.almostGroundPlane);
    EXPECT_FALSE(m_pml.groundPlane);
    m_ps.origin[2] = 40.0f;
    // Marking the player as standing at a height of 40 shows that the probe itself clears the
    // ground entity.
    m_ps.groundEntityNum = ENTITYNUM_WORLD;
    PM_GroundTrace(&m_pm, &m_pml);
    EXPECT_FALSE(m_pml.almostGroundPlane);
    EXPECT_FALSE(m_pml.walking);
    EXPECT_EQ(ENTITYNUM_NONE, m_ps.groundEntityNum);
}

TEST_F(PmoveGroundTest, MovingUpAndAwayLeavesTheGround)
{
    m_world.AddFloor(0.0f);
    m_ps.groundEntityNum = ENTITYNUM_WORLD;
    // The feet touch the floor, so only the upward speed of 100 can take the player off it.
    Vec3Set(m_ps.velocity, 0.0f, 0.0f, 100.0f);
    PM_GroundTrace(&m_pm, &m_pml);
    EXPECT_FALSE(m_pml.groundPlane);
    EXPECT_EQ(ENTITYNUM_NONE, m_ps.groundEntityNum);
}

TEST_F(PmoveGroundTest, BuriedPlayerIsNudgedOutOntoTheGround)
{
    m_world.AddFloor(0.0f);
    m_ps.origin[2] = -0.5f;
    PM_GroundTrace(&m_pm, &m_pml);
    // The floor is at 0 and he began half a unit inside it. He ends an eighth of a unit above it,
    // so the nudge is followed by settling back down.
    EXPECT_NEAR(0.125f, m_ps.origin[2], 1e-5f);
    EXPECT_TRUE(m_pml.walking);
    EXPECT_EQ(ENTITYNUM_WORLD, m_ps.groundEntityNum);
    // Deep inside with no free spot a unit away: on what holds him, nothing more.
    const vec3_t mins = {-100.0f, -100.0f, -100.0f};
    const vec3_t maxs = {100.0f, 100.0f, 200.0f};
    // The box reaches far more than a unit past the player on all sides, so no small shift frees
    // him. The origin must then stay as it was.
    m_world.AddBox(mins, maxs, 0, FAKE_CONTENTS_SOLID, 70);
    m_ps.origin[2] = 0.0f;
    PM_GroundTrace(&m_pm, &m_pml);
    EXPECT_EQ(70, m_ps.groundEntityNum);
    EXPECT_FALSE(m_pml.walking);
    EXPECT_EQ(0.0f, m_ps.origin[2]);
}

TEST_F(PmoveGroundTest, StartingInSolidTwiceStandsOnItWithoutLanding)
{
    // A ceiling the head is just inside, and still inside a thousandth lower.
    const vec3_t mins = {-100.0f, -100.0f, 69.9f};
    const vec3_t maxs = {100.0f, 100.0f, 80.0f};
    // The brush starts at 69.9 and the player's top is at 70, an overlap of 0.1. It becomes the
    // ground entity even though it is over his head, and walking stays off.
    m_world.AddBox(mins, maxs, 0, FAKE_CONTENTS_SOLID, 33);
    PM_GroundTrace(&m_pm, &m_pml);
    EXPECT_EQ(33, m_ps.groundEntityNum);
    EXPECT_TRUE(m_pml.groundPlane);
    EXPECT_TRUE(m_pml.almostGroundPlane);
    EXPECT_FALSE(m_pml.walking);
}

TEST_F(PmoveGroundTest, SlickGroundSlidesWithStanceEventsAndTheServerAnnouncesIt)
{
    for (int handler : {PMOVE_HANDLER_CLIENT, PMOVE_HANDLER_SERVER}) {
        PmoveFakeWorld world;
        const int slick = world.AddFloor(0.0f, FAKE_SURF_SLICK);
        // Both the state and its event sequence must start over here, since the lists below read
        // the ring from event 0.
        InitPlayer(handler, 0.0f);
        m_pm.cmd.serverTime = 1234;
        PM_GroundTrace(&m_pm, &m_pml);
        EXPECT_TRUE(m_ps.pm_flags & PMF_SLIDING);
        EXPECT_EQ(1234, m_ps.slideTime);
        const std::vector<int> started = EventsSince(0);
        PM_GroundTrace(&m_pm, &m_pml);
        EXPECT_EQ(started, EventsSince(0)) << "a slide starts once";
        (void)slick;
        // The world made last answers the traces: the slick one still exists, yet the plain floor
        // ends the slide.
        PmoveFakeWorld plain;
        plain.AddFloor(0.0f);
        PM_GroundTrace(&m_pm, &m_pml);
        EXPECT_FALSE(m_ps.pm_flags & PMF_SLIDING);
        EXPECT_EQ(0, m_ps.slideTime);
        if (handler == PMOVE_HANDLER_SERVER) {
            // The server's four events just fill the ring. One more event in this sequence would
            // overwrite the first and break the comparison.
            EXPECT_EQ((std::vector<int>{EV_STANCE_FORCE_CROUCH, EV_SLIDE_START, EV_STANCE_FORCE_STAND, EV_SLIDE_STOP}),
                      EventsSince(0));
        } else {
            EXPECT_EQ((std::vector<int>{EV_STANCE_FORCE_CROUCH, EV_STANCE_FORCE_STAND}), EventsSince(0));
        }
    }
}

TEST_F(PmoveGroundTest, GroundSurfaceTypeInWaterAndOutOfTheTable)
{
    m_pml.groundTrace.sflags = FakeSurfaceType(12);
    EXPECT_EQ(12, PM_GroundSurfaceType(&m_ps, &m_pml));
    // Without a player state there is no water level to look at, so the type comes from the trace
    // alone.
    EXPECT_EQ(12, PM_GroundSurfaceType(nullptr, &m_pml));
    m_ps.waterLevel = 1;
    EXPECT_EQ(FAKE_SURF_TYPE_WATER, PM_GroundSurfaceType(&m_ps, &m_pml));
    // The map's flags may carry a type past the table: it reads as the default.
    m_ps.waterLevel = 0;
    m_pml.groundTrace.sflags = FakeSurfaceType(40);
    EXPECT_EQ(0, PM_GroundSurfaceType(&m_ps, &m_pml));
}

} // namespace
