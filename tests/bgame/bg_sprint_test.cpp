/*
 * Runs the sprint meter and the melee charge against a player state, a command and a fake
 * collision world. The sprint fixture prepares a grounded player who holds forward and sprint, and
 * its time helper moves the command clock and runs one sprint update. The charge fixture adds a
 * target to that setup, and its tests call the charge functions directly, first to start the
 * charge and then to launch or move it. Weapon definitions, the handler table, level time and the
 * entity array are shared globals, so the values changed there are put back afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "bgame/bg_movers.h"
#include "bgame/bg_player_view.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_sprint.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "bgame/bg_test_support.h"
#include "game/actor.h"
#include "game/g_client_think.h"
#include "game/g_local.h"
#include "game/g_mover.h"
#include "qcommon/dvar_table.h"
#include "support/pmove_fake_world.h"
#include "universal/com_vector.h"

namespace {

class SprintTest : public PmoveStepTest {
protected:
    void SetUp() override
    {
        PmoveStepTest::SetUp();
        InitStep(9950, 10000, 0.05f);
        StandOnGround();
        m_ps.sprintState.sprintDuration = 8000;
        m_ps.sprintState.sprintCooldown = 500;
        // Forward and sprint are held from the start, so an update alone may begin a sprint; the
        // prone test depends on this, since it never calls PM_StartSprint.
        m_pm.cmd.forwardmove = 127;
        PM_SetButton(&m_pm.cmd, BUTTON_NUM_SPRINT);
        m_world.AddFloor(0.0f);
        m_world.LoadCollision();
        // The empty hand's definition gives no sprint time of its own.
        m_savedScale = BG_GetWeaponDef(m_ps.weapon)->sprintDurationScale;
        BG_GetWeaponDef(m_ps.weapon)->sprintDurationScale = 1.0f;
    }

    void TearDown() override
    {
        // The definition is looked up again through m_ps.weapon, so a test must leave that field
        // as SetUp had it, or the saved scale lands on another weapon.
        BG_GetWeaponDef(m_ps.weapon)->sprintDurationScale = m_savedScale;
        m_world.UnloadCollision();
        PmoveStepTest::TearDown();
    }

    void At(int time)
    {
        // The old command is copied after the test has changed buttons, so both commands show the
        // same buttons and the update sees a held button, not a fresh press.
        m_pm.oldcmd = m_pm.cmd;
        m_pm.cmd.serverTime = time;
        PM_UpdateSprint(&m_pm);
    }

    PmoveFakeWorld m_world;
    float m_savedScale = 0.0f;
};

TEST_F(SprintTest, ASprintRunsOutAtItsLengthAndNeedsTheCooldown)
{
    ASSERT_GE(BG_GetMaxSprintTime(&m_ps), 4000);
    // The command clock stands at 10000, so a length of 4000 ms puts the end at 14000: 13999 still
    // sprints and 14000 does not.
    PM_StartSprint(&m_pm, 4000);
    ASSERT_TRUE(PM_IsSprinting(&m_ps));
    At(13999);
    EXPECT_TRUE(PM_IsSprinting(&m_ps));
    At(14000);
    EXPECT_FALSE(PM_IsSprinting(&m_ps));
    EXPECT_EQ(14000, m_ps.sprintState.lastSprintEnd);
    EXPECT_TRUE(m_ps.sprintState.sprintDelay);
    EXPECT_TRUE(m_ps.sprintState.sprintButtonUpRequired) << "the button was still held";
    At(14100);
    EXPECT_FALSE(PM_IsSprinting(&m_ps)) << "the button must be released first";
    // The release needs an update of its own to clear sprintButtonUpRequired; pressing again
    // without one would leave the sprint locked.
    PM_ClearButton(&m_pm.cmd, BUTTON_NUM_SPRINT);
    At(14200);
    EXPECT_FALSE(m_ps.sprintState.sprintButtonUpRequired);
    PM_SetButton(&m_pm.cmd, BUTTON_NUM_SPRINT);
    // The 500 ms cooldown counts from the end at 14000, so it lasts until 14500.
    At(14400);
    EXPECT_FALSE(PM_IsSprinting(&m_ps)) << "cooldown";
    // The meter ran empty and refills only once the cooldown is over: 15400 - 14500 = 900 ms.
    At(15400);
    EXPECT_FALSE(PM_IsSprinting(&m_ps)) << "the meter holds 900 ms, not the minimum second";
    // Now 15600 - 14500 = 1100 ms are in the meter, which passes the minimum and becomes the
    // length of the new sprint.
    At(15600);
    EXPECT_TRUE(PM_IsSprinting(&m_ps));
    EXPECT_EQ(1100, m_ps.sprintState.sprintStartMaxLength);
}

TEST_F(SprintTest, TheMeterRefillsAtRealTimeAfterARelease)
{
    PM_StartSprint(&m_pm, 4000);
    PM_ClearButton(&m_pm.cmd, BUTTON_NUM_SPRINT);
    m_pm.cmd.forwardmove = 0;
    // The sprint used 2000 of its 4000 ms. It was released before running out, so the refill
    // starts at 12000 with no cooldown: 2000 + 1000 at 13000, and 2000 + 8000 cut to 8000 at
    // 20000.
    At(12000);
    EXPECT_FALSE(PM_IsSprinting(&m_ps));
    EXPECT_EQ(2000, PM_GetSprintLeftAtEnd(&m_ps));
    EXPECT_EQ(3000, PM_GetSprintLeft(&m_ps, 13000));
    EXPECT_EQ(8000, PM_GetSprintLeft(&m_ps, 20000)) << "capped at the maximum sprint time";
}

TEST_F(SprintTest, AJumpOutOfASprintRecoversLaterAndInputsBlockTheStart)
{
    PM_StartSprint(&m_pm, 4000);
    PM_SetButton(&m_pm.cmd, BUTTON_NUM_JUMP);
    At(11000);
    EXPECT_FALSE(PM_IsSprinting(&m_ps));
    // The jump at 11000 dates the end 800 ms ahead, which delays the recovery by that much.
    EXPECT_EQ(11800, m_ps.sprintState.lastSprintEnd);

    const uint32_t none[2] = {0, 0};
    // 105 and 106 are the two sides of the forward move threshold; the later checks use 127 so
    // that only water or a button can block.
    EXPECT_TRUE(PM_SprintStartBlocked(&m_ps, 105, none));
    EXPECT_FALSE(PM_SprintStartBlocked(&m_ps, 106, none));
    m_ps.waterLevel = 2;
    EXPECT_TRUE(PM_SprintStartBlocked(&m_ps, 127, none));
    m_ps.waterLevel = 0;
    const uint32_t attack[2] = {0x80000000u, 0};
    EXPECT_TRUE(PM_SprintStartBlocked(&m_ps, 127, attack));
}

TEST_F(SprintTest, AProneSprinterNeedsRoomToCrouch)
{
    // The slab hangs 40 units above the floor: high enough for a prone body, too low for a
    // crouching one.
    const vec3_t tableMins = {-64.0f, -64.0f, 40.0f};
    const vec3_t tableMaxs = {64.0f, 64.0f, 48.0f};
    m_world.AddBox(tableMins, tableMaxs);
    // SetUp loaded the collision with just the floor, so it is loaded again to take in the new
    // box.
    m_world.LoadCollision();
    m_ps.pm_flags |= PMF_PRONE;
    At(10050);
    EXPECT_FALSE(PM_IsSprinting(&m_ps));
}

// A melee target 80 units ahead at +x.
class MeleeChargeTest : public SprintTest {
protected:
    void SetUp() override
    {
        SprintTest::SetUp();
        const vec3_t target = {80.0f, 0.0f, 0.0f};
        const vec3_t angles = {0.0f, 0.0f, 0.0f};
        m_world.SetEntityOrigin(5, target, angles);
        m_pm.cmd.meleeChargeEnt = 5;
        m_pm.cmd.meleeChargeDist = 80;
        // With the client handler the target's origin comes from the fake world; the server test
        // below switches to the real entity array.
        m_pm.handler = PMOVE_HANDLER_CLIENT;
    }
};

TEST_F(MeleeChargeTest, TheDefaultRuleLungesOverTheMeleeDelay)
{
    SetBool(player_meleeVRN4ChargeMovement, false);
    WeaponDef *def = BG_GetWeaponDef(m_ps.meleeWeapon);
    const int savedDelay = def->meleeDelay;
    def->meleeDelay = 400;
    SetFloat(player_meleeRange, 100.0f);
    PM_StartMeleeCharge(&m_pm, &m_pml);
    ASSERT_TRUE(m_ps.pm_flags & PMF_MELEE_CHARGE);
    PM_MeleeLungeStart(&m_pm);
    // The steps below run with the shared definition already restored, so the 400 ms must come
    // from the player state.
    def->meleeDelay = savedDelay;
    // Slowing evenly to zero, the launch speed is twice the average: 2 * 80 units / 0.4 s = 400.
    EXPECT_FLOAT_EQ(400.0f, m_ps.velocity[0]);
    EXPECT_NEAR(0.0f, m_ps.velocity[1], 1e-3f);
    EXPECT_EQ(400, m_ps.meleeChargeTime);
    EXPECT_TRUE(PM_IsMeleeCharging(&m_pm));
    m_pml.msec = 50;
    m_pml.frametime = 0.05f;
    m_pml.groundTrace.normal[2] = 1.0f;
    // Eight steps of 50 ms make exactly 400 ms, so the flag must be cleared by the eighth step at
    // the latest.
    for (int step = 0; step < 8 && (m_ps.pm_flags & PMF_MELEE_CHARGE); ++step)
        PM_MeleeChargeMove(&m_pm, &m_pml);
    EXPECT_FALSE(m_ps.pm_flags & PMF_MELEE_CHARGE) << "stops after 400 ms";
    EXPECT_NEAR(80.0f, m_ps.origin[0], 1.0f) << "having covered the distance";
    EXPECT_EQ(0.0f, m_ps.velocity[0]);
}

TEST_F(MeleeChargeTest, TheAlternativeRuleLaunchesFromTheFriction)
{
    SetBool(player_meleeVRN4ChargeMovement, true);
    SetBool(player_meleeCalcSpeedFromTarget, false);
    m_pm.cmd.meleeChargeDist = 100;
    PM_StartMeleeCharge(&m_pm, &m_pml);
    // Zero milliseconds keep the launch speed from being worn down before it is checked.
    m_pml.msec = 0;
    PM_UpdateMeleeCharge(&m_pm, &m_pml);
    // The command's distance of 100 counts here, not the 80 units to the entity. 489.9 squared is
    // 2 * 1200 * 100, a slow-down of 1200 units per second squared, and 489.9 / 1200 gives 408 ms.
    EXPECT_NEAR(489.9f, m_ps.velocity[0], 0.05f);
    EXPECT_EQ(408, m_ps.meleeChargeTime);
    EXPECT_FALSE(PM_IsMeleeCharging(&m_pm)) << "the normal moves stay";

    m_ps.groundEntityNum = ENTITYNUM_NONE;
    m_ps.velocity[2] = 241.0f;
    m_pml.msec = 50;
    PM_UpdateMeleeCharge(&m_pm, &m_pml);
    EXPECT_FALSE(m_ps.pm_flags & PMF_MELEE_CHARGE) << "jumping out of a charge ends it";
}

TEST_F(MeleeChargeTest, TargetsTheWorldNoneOrAnUnknownEntityStartNoCharge)
{
    // 1022 is the world and 1023 is none; 2000 and -1 lie outside the entity numbers, and 6 was
    // never given an origin in the fake world.
    const int targets[] = {1022, 1023, 2000, -1, 6};
    for (int target : targets) {
        m_pm.cmd.meleeChargeEnt = static_cast<int16_t>(target);
        PM_StartMeleeCharge(&m_pm, &m_pml);
        EXPECT_FALSE(m_ps.pm_flags & PMF_MELEE_CHARGE) << target;
        EXPECT_EQ(ENTITYNUM_NONE, m_ps.meleeChargeEnt) << target;
    }
}

// On the server the charge aims at the actor where the attacker saw it: an actor riding a
// platform that has since moved 100 units sideways is rewound with its platform, and put back.
TEST_F(MeleeChargeTest, TheServerAimsAtTheActorWhereTheAttackerSawIt)
{
    constexpr int kPlatform = 200;
    const vec3_t zero = {0.0f, 0.0f, 0.0f};
    const vec3_t platformNow = {0.0f, 100.0f, 0.0f};
    game_entity_t *platform = &g_entities[kPlatform];
    game_entity_t *actorEnt = &g_entities[ACTOR_ENTITY_FIRST];
    memset(platform, 0, sizeof(*platform));
    memset(actorEnt, 0, sizeof(*actorEnt));
    platform->r.inuse = 1;
    platform->s.lerp.eFlags2 = EF2_POSITION_HISTORY;
    BG_MoverHistoryRecord(platform, zero, zero, 1000);
    BG_MoverHistoryRecord(platform, platformNow, zero, 1100);
    static actor_t actor;
    actorEnt->r.inuse = 1;
    actorEnt->actor = &actor;
    // Standing on the platform is what ties the actor to its history: at time 1000 the platform
    // was 100 units lower in y, so the actor rewinds from (80, 100) to (80, 0).
    actorEnt->s.groundEntityNum = kPlatform;
    const vec3_t actorNow = {80.0f, 100.0f, 0.0f};
    Vec3Copy(actorNow, actorEnt->r.currentOrigin);

    // G_InitPmoveHandlers overwrites this row of a global table, so a copy is kept for the restore
    // below.
    const pmoveHandler_t savedRow = pmoveHandlers[PMOVE_HANDLER_SERVER];
    G_InitPmoveHandlers();
    const int savedLevelTime = level.time;
    const int savedViewTime = g_clients[m_ps.clientNum].lastServerTime;
    level.time = 1100;
    // The attacker's view is 100 ms behind level.time and matches the first history record.
    g_clients[m_ps.clientNum].lastServerTime = 1000;

    SetBool(player_meleeVRN4ChargeMovement, true);
    SetBool(player_meleeCalcSpeedFromTarget, false);
    m_pm.handler = PMOVE_HANDLER_SERVER;
    m_pm.cmd.meleeChargeEnt = ACTOR_ENTITY_FIRST;
    PM_StartMeleeCharge(&m_pm, &m_pml);
    ASSERT_TRUE(m_ps.pm_flags & PMF_MELEE_CHARGE);
    m_pml.msec = 0;
    PM_UpdateMeleeCharge(&m_pm, &m_pml);
    // The position is copied out now because the cleanup zeroes the entity before the checks run.
    const vec3_t actorAfter = {actorEnt->r.currentOrigin[0], actorEnt->r.currentOrigin[1],
                               actorEnt->r.currentOrigin[2]};

    level.time = savedLevelTime;
    g_clients[m_ps.clientNum].lastServerTime = savedViewTime;
    pmoveHandlers[PMOVE_HANDLER_SERVER] = savedRow;
    BG_ClearServerPositionHistories();
    G_ClearMovers();
    memset(platform, 0, sizeof(*platform));
    memset(actorEnt, 0, sizeof(*actorEnt));

    EXPECT_GT(m_ps.velocity[0], 400.0f);
    // Aiming at the actor's present place, (80, 100), would have given a large sideways speed.
    EXPECT_NEAR(0.0f, m_ps.velocity[1], 1e-3f) << "launched at (80, 0), where the attacker saw the actor";
    EXPECT_EQ(80.0f, actorAfter[0]);
    EXPECT_EQ(100.0f, actorAfter[1]) << "the actor is back where it stands";
}

} // namespace
