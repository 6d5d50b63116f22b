// The movement driver: steps of at most 66 ms over at most 150 ms of lost time, the command seed,
// the mover ride, the input restrictions and flags of a step, the blocked-move correction, the
// touch lists, the velocity helpers and the player trace.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "bgame/bg_event_numbers.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_random.h"
#include "bgame/bg_mantle.h"
#include "bgame/bg_movers.h"
#include "bgame/bg_weapon_value.h"
#include "bgame/bg_weapon_aim.h"
#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapon_fire.h"
#include "bgame/bg_weapon_moves.h"
#include "bgame/bg_weapon_offhand.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapon_reload.h"
#include "bgame/bg_weapon_switch.h"
#include "bgame/bg_weapon_view.h"
#include "bgame/bg_weapon_state.h"
#include "game/g_local.h"
#include "bgame/bg_weapons.h"
#include "riotshield/bg_riotshield.h"
#include "bgame/bg_test_support.h"
#include "qcommon/dvar_table.h"
#include "support/pmove_fake_world.h"
#include "universal/com_vector.h"

namespace {

class PmoveTest : public BgTest {
protected:
    void SetUp() override
    {
        BgTest::SetUp();
        m_world.LoadCollision();
        m_world.AddFloor(0.0f);
        const vec3_t origin = {0.0f, 0.0f, 0.0f};
        PmoveFakeWorld::InitPlayer(&m_pm, &m_ps, PMOVE_HANDLER_SERVER, origin, kStartTime);
    }

    void TearDown() override
    {
        m_world.UnloadCollision();
        BgTest::TearDown();
    }

    // One step through Pmove, which carries the command into oldcmd.
    void Step(int serverTime)
    {
        m_pm.cmd.serverTime = serverTime;
        Pmove(&m_pm);
    }

    void RunCommand(int serverTime)
    {
        m_pm.cmd.serverTime = serverTime;
        BG_PlayerMove(&m_pm);
    }

    static void SetButton(user_cmd_t *cmd, int button)
    {
        cmd->buttons[button / 32] |= 0x80000000u >> (button % 32);
    }

    static constexpr int kStartTime = 10000;
    PmoveFakeWorld m_world;
    pmove_t m_pm;
    player_state_t m_ps;
};

// The command times at which the steps traced: the end of each step.
std::vector<int> s_traceTimes;
const player_state_t *s_tracedPlayer;
PmoveFakeWorld *s_tracedWorld;

void RecordingTrace(TraceResults *results, const vec3_t start, const vec3_t mins, const vec3_t maxs, const vec3_t end,
                    int passEntityNum, int contentMask, IgnoreEntParams *params)
{
    if (s_traceTimes.empty() || s_traceTimes.back() != s_tracedPlayer->commandTime)
        s_traceTimes.push_back(s_tracedPlayer->commandTime);
    s_tracedWorld->Trace(results, start, mins, maxs, end, passEntityNum, contentMask);
}

TEST_F(PmoveTest, CommandFarAheadRunsStepsOf66And66And18FromTheLostTimeLimit)
{
    s_traceTimes.clear();
    s_tracedPlayer = &m_ps;
    s_tracedWorld = &m_world;
    pmoveHandlers[PMOVE_HANDLER_SERVER].trace = RecordingTrace;
    m_pm.cmd.serverTime = kStartTime + 200;
    Pmove(&m_pm);
    EXPECT_EQ((std::vector<int>{kStartTime + 50 + 66, kStartTime + 50 + 132, kStartTime + 200}), s_traceTimes);
}

TEST_F(PmoveTest, PmoveStartsAtMost150MsBackAndCopiesEachStepIntoOldcmd)
{
    m_pm.cmd.serverTime = kStartTime + 200;
    m_pm.cmd.forwardmove = 5;
    m_pm.numtouch = 7;
    Pmove(&m_pm);
    EXPECT_EQ(kStartTime + 200, m_ps.commandTime);
    EXPECT_EQ(kStartTime + 200, m_pm.oldcmd.serverTime);
    EXPECT_EQ(5, m_pm.oldcmd.forwardmove);
    // The floor is the world, which never joins the touch list.
    EXPECT_EQ(0, m_pm.numtouch);
    // Three steps, each with its ground traces, the mantle's surface probe and the walk move's
    // sweeps and step probes.
    EXPECT_EQ(22, m_world.TraceCount());
}

TEST_F(PmoveTest, OldOrCurrentCommandChangesNothing)
{
    for (int serverTime : {kStartTime, kStartTime - 30}) {
        player_state_t before;
        memcpy(&before, &m_ps, sizeof(before));
        m_pm.cmd.serverTime = serverTime;
        Pmove(&m_pm);
        EXPECT_EQ(0, memcmp(&before, &m_ps, sizeof(before))) << serverTime;
    }
    EXPECT_EQ(0, m_world.TraceCount());
}

TEST_F(PmoveTest, StepLengthIsClampedTo1And200)
{
    m_ps.velocity[0] = 100.0f;
    // A step of 0 ms counts as 1 ms: the player walks a tenth of a unit.
    m_pm.cmd.serverTime = m_ps.commandTime;
    PmoveStep(&m_pm);
    EXPECT_GT(m_ps.origin[0], 0.09f);
    EXPECT_LT(m_ps.origin[0], 0.1f);
    m_pm.cmd.serverTime = m_ps.commandTime + 500;
    PmoveStep(&m_pm);
    EXPECT_EQ(kStartTime + 500, m_ps.commandTime);
}

TEST_F(PmoveTest, SeedsAdvanceByTheSharedGenerator)
{
    for (int32_t seed : {0, 1, 12345, -7, 0x7FFFFFFF}) {
        int32_t fourSteps = seed;
        BG_AdvanceSeed4(&fourSteps);
        EXPECT_EQ(static_cast<int32_t>(159719620u - static_cast<uint32_t>(seed) * 570470319u), fourSteps) << seed;
    }
    int32_t seed = 1;
    // 1 * 214013 + 2531011 = 2745024, and 2745024 >> 17 = 20.
    EXPECT_EQ(20, BG_RandomInt(&seed));
    EXPECT_EQ(2745024, seed);
    seed = 1;
    EXPECT_EQ(20.0f / 32768.0f, BG_RandomFloatFromSeed(&seed));
    seed = 0x7FFFFFFF;
    const int value = static_cast<int>((0x7FFFFFFFu * 214013u + 2531011u) >> 17);
    EXPECT_EQ(10 + ((value * 90) >> 15), BG_RandomIntRange(10, 100, &seed));
    int32_t mixed = 0x12345678;
    BG_SeedRandom(&mixed);
    EXPECT_EQ(static_cast<int32_t>(0x12345678u ^ 0x7800u ^ 0x78780000u), mixed);
}

TEST_F(PmoveTest, MoverStaysForTwoSecondsOfAirAndGoesAtOnceOnTheWorld)
{
    // Standing on mover 25: recorded with the command's time.
    m_ps.groundEntityNum = 25;
    RunCommand(kStartTime + 50);
    EXPECT_EQ(25, m_ps.moverEntityNum);
    EXPECT_EQ(kStartTime + 50, m_ps.moverTimestamp);
    // In the air (the world floor is far below) the ride lasts 2000 ms.
    m_ps.origin[2] = 500.0f;
    m_ps.groundEntityNum = ENTITYNUM_NONE;
    RunCommand(kStartTime + 2050);
    EXPECT_EQ(25, m_ps.moverEntityNum);
    RunCommand(kStartTime + 2051);
    EXPECT_EQ(ENTITYNUM_NONE, m_ps.moverEntityNum);

    // Landing on the world ends it at once.
    m_ps.groundEntityNum = 25;
    RunCommand(kStartTime + 2100);
    EXPECT_EQ(25, m_ps.moverEntityNum);
    m_ps.groundEntityNum = ENTITYNUM_WORLD;
    RunCommand(kStartTime + 2150);
    EXPECT_EQ(ENTITYNUM_NONE, m_ps.moverEntityNum);

    // A player (below 18) is never a mover; noclip drops the ride.
    m_ps.groundEntityNum = 17;
    RunCommand(kStartTime + 2200);
    EXPECT_EQ(ENTITYNUM_NONE, m_ps.moverEntityNum);
    m_ps.groundEntityNum = 25;
    m_ps.pm_type = PM_NOCLIP;
    RunCommand(kStartTime + 2250);
    EXPECT_EQ(ENTITYNUM_NONE, m_ps.moverEntityNum);
}

// A mover carries the player standing on it, unless it is remote controlled.
TEST_F(PmoveTest, ARemoteControlledMoverCarriesNoPlayer)
{
    constexpr int kMover = 25;
    game_entity_t *mover = &g_entities[kMover];
    const game_entity_t saved = *mover;
    for (const bool remote : {false, true}) {
        *mover = game_entity_t{};
        mover->r.inuse = 1;
        mover->s.number = kMover;
        mover->s.lerp.eFlags2 = EF2_POSITION_HISTORY | (remote ? EF2_REMOTE_CONTROL : 0);
        const vec3_t here = {0.0f, 0.0f, 0.0f}, there = {10.0f, 0.0f, 0.0f}, angles = {0.0f, 0.0f, 0.0f};
        ASSERT_TRUE(BG_MoverHistoryRecord(mover, here, angles, kStartTime));
        ASSERT_TRUE(BG_MoverHistoryRecord(mover, there, angles, kStartTime + 50));
        const vec3_t origin = {0.0f, 0.0f, 0.0f};
        PmoveFakeWorld::InitPlayer(&m_pm, &m_ps, PMOVE_HANDLER_SERVER, origin, kStartTime);
        m_ps.groundEntityNum = kMover;
        RunCommand(kStartTime + 50);
        EXPECT_NEAR(remote ? 0.0f : 10.0f, m_ps.origin[0], 0.01f) << remote;
        BG_ClearServerPositionHistories();
    }
    *mover = saved;
}

TEST_F(PmoveTest, MoverTrackingWaitsWhileMantlingOrOnALadder)
{
    m_ps.groundEntityNum = 25;
    m_ps.pm_flags = PMF_LADDER;
    RunCommand(kStartTime + 50);
    EXPECT_EQ(ENTITYNUM_NONE, m_ps.moverEntityNum);
}

TEST_F(PmoveTest, InputRestrictionsTakeTheFirstRuleThatApplies)
{
    // Melee charge forces full forward, then the hard freeze zeroes the moves again.
    m_ps.pm_flags = PMF_MELEE_CHARGE | PMF_FROZEN_HARD;
    m_ps.velocity[0] = 50.0f;
    m_pm.cmd.buttons[0] = 0xFFFFFFFFu;
    m_pm.cmd.buttons[1] = 0xFFFFFFFFu;
    m_pm.cmd.rightmove = 20;
    m_pm.cmd.serverTime = kStartTime + 50;
    PmoveStep(&m_pm);
    EXPECT_EQ(0, m_pm.cmd.forwardmove);
    EXPECT_EQ(0, m_pm.cmd.rightmove);
    // Only buttons 8, 9 and 12 pass.
    EXPECT_EQ(0x00800000u | 0x00400000u | 0x00080000u, m_pm.cmd.buttons[0]);
    EXPECT_EQ(0u, m_pm.cmd.buttons[1]);
    EXPECT_EQ(0.0f, m_ps.velocity[0]);

    // Melee charge alone keeps the forced forward move.
    m_ps.pm_flags = PMF_MELEE_CHARGE;
    m_pm.cmd = {};
    m_pm.cmd.serverTime = kStartTime + 100;
    PmoveStep(&m_pm);
    EXPECT_EQ(127, m_pm.cmd.forwardmove);

    // A link without movement clears sprint, melee and jump and keeps the velocity.
    m_ps.pm_flags = 0;
    m_ps.linkFlags = 0x4;
    m_pm.cmd = {};
    // Every button but 29, the location selection.
    m_pm.cmd.buttons[0] = ~0x4u;
    m_pm.cmd.forwardmove = 100;
    m_ps.velocity[1] = 64.0f;
    m_pm.cmd.serverTime = kStartTime + 150;
    PmoveStep(&m_pm);
    EXPECT_EQ(0, m_pm.cmd.forwardmove);
    EXPECT_EQ(~(0x4u | 0x40000000u | 0x20000000u | 0x00200000u), m_pm.cmd.buttons[0]);
}

TEST_F(PmoveTest, LocationSelectionKeepsItsButtonsAndMarksTheEntity)
{
    m_pm.cmd.buttons[0] = 0xFFFFFFFFu;
    m_pm.cmd.buttons[1] = 0xFFFFFFFFu;
    m_pm.cmd.forwardmove = 90;
    m_pm.cmd.serverTime = kStartTime + 50;
    PmoveStep(&m_pm);
    EXPECT_EQ(0x40000000u | 0x00800000u | 0x00400000u | 0x00100000u | 0x00080000u | 0x00000004u,
              m_pm.cmd.buttons[0]);
    EXPECT_EQ(0u, m_pm.cmd.buttons[1]);
    EXPECT_EQ(0, m_pm.cmd.forwardmove);
    EXPECT_TRUE(m_ps.eFlags & EF_TALKING);
    m_ps.locationSelectionType = 2;
    m_pm.cmd.buttons[0] = 0x4u;
    m_pm.cmd.serverTime = kStartTime + 100;
    PmoveStep(&m_pm);
    EXPECT_FALSE(m_ps.eFlags & EF_TALKING);
}

TEST_F(PmoveTest, StepFlagsFromTheCommand)
{
    // Backward move sets the flag, a side move alone clears it.
    m_pm.cmd.forwardmove = -20;
    m_pm.cmd.serverTime = kStartTime + 50;
    PmoveStep(&m_pm);
    EXPECT_TRUE(m_ps.pm_flags & PMF_BACKWARDS_RUN);
    m_pm.cmd.forwardmove = 0;
    m_pm.cmd.rightmove = 30;
    m_pm.cmd.serverTime = kStartTime + 100;
    PmoveStep(&m_pm);
    EXPECT_FALSE(m_ps.pm_flags & PMF_BACKWARDS_RUN);

    // Frozen input stays while attack or prone is held and ends when both are up.
    m_ps.pm_flags |= PMF_FROZEN | PMF_NO_PRONE;
    SetButton(&m_pm.cmd, 0);
    m_pm.cmd.serverTime = kStartTime + 150;
    PmoveStep(&m_pm);
    EXPECT_TRUE(m_ps.pm_flags & PMF_FROZEN);
    EXPECT_FALSE(m_ps.pm_flags & PMF_NO_PRONE);
    m_pm.cmd.buttons[0] = 0;
    m_pm.cmd.serverTime = kStartTime + 200;
    PmoveStep(&m_pm);
    EXPECT_FALSE(m_ps.pm_flags & PMF_FROZEN);

    // The weapon's idle clock follows the command time while the sight is down.
    EXPECT_EQ(kStartTime + 150, m_ps.weaponIdleTime);
}

TEST_F(PmoveTest, DeadPlayerTracesLoseThePlayerClip)
{
    m_ps.pm_type = PM_DEAD;
    m_pm.tracemask = 0x810011 | 0x2000000 | 0x8000;
    m_pm.cmd.serverTime = kStartTime + 50;
    PmoveStep(&m_pm);
    EXPECT_EQ(0x810011, m_pm.tracemask);
    m_pm.tracemask = 0x810011 | 0x2000000 | 0x8000;
    m_ps.linkFlags = 0x4;
    m_pm.cmd.serverTime = kStartTime + 100;
    PmoveStep(&m_pm);
    EXPECT_EQ(0x810011 | 0x2000000 | 0x8000, m_pm.tracemask);
}

TEST_F(PmoveTest, ProneWeaponRaisedClearsWhenStandingOrWhenMovementGrows)
{
    m_ps.pm_flags = PMF_PRONEMOVE_OVERRIDDEN;
    m_pm.cmd.serverTime = kStartTime + 50;
    PmoveStep(&m_pm);
    EXPECT_FALSE(m_ps.pm_flags & PMF_PRONEMOVE_OVERRIDDEN);

    // Prone and aiming: growing input lowers the weapon and leaves the sight.
    m_ps.pm_flags = PMF_PRONE | PMF_PRONEMOVE_OVERRIDDEN | PMF_SIGHT_AIMING;
    m_ps.weaponstate = WEAPON_RECHAMBERING;
    m_pm.oldcmd.forwardmove = 10;
    m_pm.cmd.forwardmove = -40;
    const int sequence = m_ps.predictableEventSequence;
    Step(kStartTime + 100);
    EXPECT_FALSE(m_ps.pm_flags & (PMF_PRONEMOVE_OVERRIDDEN | PMF_SIGHT_AIMING));
    EXPECT_EQ(EV_RESET_ADS, m_ps.predictableEvents[sequence & 3]);

    // No growth: the bit stays while the weapon is busy and not aimed, and clears once it idles.
    m_ps.pm_flags = PMF_PRONE | PMF_PRONEMOVE_OVERRIDDEN;
    m_ps.weaponstate = WEAPON_FIRING;
    Step(kStartTime + 150);
    EXPECT_TRUE(m_ps.pm_flags & PMF_PRONEMOVE_OVERRIDDEN);
    m_ps.weaponstate = WEAPON_RELOADING;
    Step(kStartTime + 200);
    EXPECT_FALSE(m_ps.pm_flags & PMF_PRONEMOVE_OVERRIDDEN);
}

TEST_F(PmoveTest, BlockedMoveTakesTheTravelledVelocityTruncated)
{
    // Against a wall a knock keeps its velocity through the collision, so the velocity still
    // says 300 although the player did not move: the velocity becomes what he travelled.
    m_world.AddWallAtX(16.0f);
    m_ps.velocity[0] = 300.0f;
    m_ps.velocity[1] = -2.7f;
    m_ps.pm_time = 500;
    m_pm.cmd.serverTime = kStartTime + 50;
    PmoveStep(&m_pm);
    EXPECT_LT(m_ps.origin[0], 1.0f);
    EXPECT_EQ(std::trunc(m_ps.origin[0] / 0.05f), m_ps.velocity[0]);
    EXPECT_EQ(std::trunc(m_ps.origin[1] / 0.05f), m_ps.velocity[1]);
}

TEST_F(PmoveTest, FrozenPlayerKeepsOriginVelocityAndViewAngles)
{
    m_ps.pm_type = PM_FROZEN;
    m_ps.velocity[0] = 123.5f;
    m_ps.viewangles[1] = 45.0f;
    m_ps.pm_flags = PMF_LADDER;
    m_pm.cmd.serverTime = kStartTime + 50;
    PmoveStep(&m_pm);
    EXPECT_EQ(123.5f, m_ps.velocity[0]);
    EXPECT_EQ(45.0f, m_ps.viewangles[1]);
    EXPECT_EQ(0.0f, m_ps.origin[2]);
    EXPECT_EQ(PMF_LADDER_FALL, m_ps.pm_flags);
}

TEST_F(PmoveTest, TurretBreaksDownADeployedWeaponOnceItsClipIsEmpty)
{
    m_ps.eFlags = EF_TURRET_PRONE;
    m_ps.weaponstate = WEAPON_DEPLOYING;
    m_ps.groundEntityNum = ENTITYNUM_WORLD;
    m_pm.cmd.serverTime = kStartTime + 50;
    PmoveStep(&m_pm);
    EXPECT_EQ(WEAPON_DEPLOYED, m_ps.weaponstate);
    EXPECT_TRUE(m_ps.weapFlags & PWF_BREAKDOWN_REQUEST);
    EXPECT_EQ(EV_WEAPON_BREAKING_DOWN, m_ps.predictableEvents[0]);
    EXPECT_EQ(ENTITYNUM_NONE, m_ps.groundEntityNum);
    // On the turret the night-vision button toggles on a fresh press only.
    SetButton(&m_pm.cmd, 18);
    Step(kStartTime + 100);
    EXPECT_TRUE(m_ps.weapFlags & PWF_NIGHTVISION);
    EXPECT_EQ(EV_NIGHTVISION_WEAR, m_ps.predictableEvents[1]);
    Step(kStartTime + 150);
    EXPECT_TRUE(m_ps.weapFlags & PWF_NIGHTVISION);
    EXPECT_EQ(2, m_ps.predictableEventSequence);
}

TEST_F(PmoveTest, DropTimersCountDownAndEndTheTimedStates)
{
    pml_t pml = {};
    pml.msec = 50;
    m_ps.pm_time = 120;
    m_ps.pm_flags = PMF_TIME_HARDLANDING | PMF_JUMPING;
    m_ps.legsTimer = 30;
    m_ps.torsoTimer = 80;
    PM_DropTimers(&m_ps, &pml);
    EXPECT_EQ(70, m_ps.pm_time);
    EXPECT_EQ(0, m_ps.legsTimer);
    EXPECT_EQ(30, m_ps.torsoTimer);
    PM_DropTimers(&m_ps, &pml);
    PM_DropTimers(&m_ps, &pml);
    EXPECT_EQ(0, m_ps.pm_time);
    EXPECT_EQ(0, m_ps.pm_flags);
    // The world-bound timed state ends at once on the world.
    m_ps.pm_time = 1000;
    m_ps.pm_flags = PMF_TIME_WORLD | PMF_TIME_KNOCKBACK;
    m_ps.groundEntityNum = ENTITYNUM_WORLD;
    PM_DropTimers(&m_ps, &pml);
    EXPECT_EQ(0, m_ps.pm_time);
    EXPECT_EQ(0, m_ps.pm_flags);
}

TEST_F(PmoveTest, SlowWalkNeedsTheAimButtonAndTheSight)
{
    m_ps.pm_flags = PMF_SIGHT_AIMING;
    m_ps.otherFlags = 1 << 2;
    SetButton(&m_pm.cmd, 11);
    PM_UpdateSlowWalkFlag(&m_pm);
    EXPECT_TRUE(m_ps.pm_flags & PMF_WALKING);
    m_ps.weaponstate = WEAPON_RELOAD_END;
    PM_UpdateSlowWalkFlag(&m_pm);
    EXPECT_FALSE(m_ps.pm_flags & PMF_WALKING);
    m_ps.weaponstate = WEAPON_READY;
    m_ps.perks[1] = 1u << (59 - 32);
    PM_UpdateSlowWalkFlag(&m_pm);
    EXPECT_FALSE(m_ps.pm_flags & PMF_WALKING);
}

TEST_F(PmoveTest, TouchListsSkipTheWorldDuplicatesAndOverflow)
{
    m_pm.numtouch = 0;
    PM_AddTouchEnt(&m_pm, ENTITYNUM_WORLD);
    PM_AddTouchEnt(&m_pm, 40);
    PM_AddTouchEnt(&m_pm, 40);
    EXPECT_EQ(1, m_pm.numtouch);
    for (int i = 0; i < 40; ++i)
        PM_AddTouchEnt(&m_pm, 100 + i);
    EXPECT_EQ(MAXTOUCH, m_pm.numtouch);
    EXPECT_EQ(130, m_pm.touchents[MAXTOUCH - 1]);
    PM_AddTouchGlass(&m_pm, -1);
    PM_AddTouchGlass(&m_pm, 999);
    PM_AddTouchGlass(&m_pm, 999);
    EXPECT_EQ(1, m_pm.numglasstouch);
    EXPECT_EQ(999, m_pm.glasstouch[0]);
}

TEST_F(PmoveTest, ClipAndProjectVelocity)
{
    const vec3_t in = {100.0f, 0.0f, -50.0f};
    const vec3_t up = {0.0f, 0.0f, 1.0f};
    vec3_t out;
    PM_ClipVelocity(in, up, out);
    // Pushed a hair off the plane.
    EXPECT_EQ(100.0f, out[0]);
    EXPECT_EQ(-50.0f - (-50.0f - 50.0f * 0.001f), out[2]);

    const vec3_t flat = {100.0f, 20.0f, 0.0f};
    PM_ProjectVelocity(flat, up, out);
    EXPECT_EQ(0, memcmp(flat, out, sizeof(out)));
    const vec3_t nearlyWall = {0.7f, 0.0f, 0.0005f};
    PM_ProjectVelocity(flat, nearlyWall, out);
    EXPECT_EQ(0, memcmp(flat, out, sizeof(out)));
    // Along a 45-degree slope the speed is kept: running uphill turns upward.
    const vec3_t slope = {-0.70710677f, 0.0f, 0.70710677f};
    const vec3_t run = {100.0f, 0.0f, 0.0f};
    PM_ProjectVelocity(run, slope, out);
    EXPECT_NEAR(70.710678f, out[0], 0.001f);
    EXPECT_NEAR(70.710678f, out[2], 0.001f);
}

TEST_F(PmoveTest, EffectiveStanceFromTheViewHeightTarget)
{
    struct Row {
        int target;
        int waterLevel;
        int stance;
    };
    const Row rows[] = {{11, 0, 1}, {40, 0, 2}, {60, 0, 0}, {22, 0, 1}, {22, 2, 2}, {22, 3, 0}, {50, 0, 0}};
    for (const Row &row : rows) {
        m_ps.viewHeightTarget = row.target;
        m_ps.waterLevel = row.waterLevel;
        EXPECT_EQ(row.stance, PM_GetEffectiveStance(&m_ps)) << row.target << " " << row.waterLevel;
    }
}

TEST_F(PmoveTest, PlayerTraceRetriesWithoutPlayerClipAndTouchesIt)
{
    Vec3Set(m_pm.mins, -15.0f, -15.0f, 0.0f);
    Vec3Set(m_pm.maxs, 15.0f, 15.0f, 70.0f);
    const vec3_t clipMins = {-50.0f, -50.0f, -10.0f};
    const vec3_t clipMaxs = {50.0f, 50.0f, 100.0f};
    m_world.AddBox(clipMins, clipMaxs, 0, FAKE_CONTENTS_PLAYERCLIP, 60);
    TraceResults trace;
    const vec3_t start = {0.0f, 0.0f, 10.0f};
    const vec3_t end = {0.0f, 0.0f, -10.0f};
    m_pm.numtouch = 0;
    PM_playerTrace(&m_pm, &trace, start, m_pm.mins, m_pm.maxs, end, 0, FAKE_PLAYER_TRACEMASK);
    EXPECT_FALSE(trace.startsolid);
    EXPECT_LT(trace.fraction, 1.0f);
    ASSERT_EQ(1, m_pm.numtouch);
    EXPECT_EQ(60, m_pm.touchents[0]);
    EXPECT_TRUE(PM_PositionFits(start, m_pm.mins, m_pm.maxs, &m_pm, start, FAKE_PLAYER_TRACEMASK));
    const vec3_t buried = {0.0f, 0.0f, -40.0f};
    EXPECT_FALSE(PM_PositionFits(buried, m_pm.mins, m_pm.maxs, &m_pm, buried, FAKE_PLAYER_TRACEMASK));
    const int counted = PM_GetTraceCount(PMOVE_HANDLER_SERVER);
    PM_trace(&m_pm, &trace, start, m_pm.mins, m_pm.maxs, end, 0, FAKE_PLAYER_TRACEMASK);
    EXPECT_EQ(counted + 1, PM_GetTraceCount(PMOVE_HANDLER_SERVER));
}

} // namespace
