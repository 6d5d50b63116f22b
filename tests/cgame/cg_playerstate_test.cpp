// The local player's state between frames: each ring event plays once, a slot the server
// overwrote plays again, wraps of the 8-bit counters, damage kicks and the respawn reset.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "bgame/bg_event_numbers.h"
#include "cgame/cg_event.h"
#include "cgame/cg_main.h"
#include "cgame/cg_playerstate.h"
#include "cgame/cg_services_events.h"
#include "qcommon/dvar.h"
#include "support/cg_harness.h"
#include "support/engine_env.h"

namespace {

class CgPlayerStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cgameGlob = CG_GetLocalClientGlobals(0);
        ASSERT_TRUE(cgameGlob);
        cgameGlob->snap = &cgameGlob->activeSnapshots[0];
        cgameGlob->nextSnap = &cgameGlob->activeSnapshots[1];
        EngineEnv_SetInt("com_maxclients", 18);
        CG_ResetEventStandIns();
    }
    void TearDown() override
    {
        CG_ClearEventState(0);
        CG_ResetEventStandIns();
        // The dvars a test changed go back to their defaults for the tests after it.
        for (const char *name : {"bg_viewKickScale", "bg_viewKickMin", "bg_viewKickMax", "cg_hudDamageIconTime"}) {
            if (const dvar_t *dvar = Dvar_FindByName(name))
                Dvar_Reset(dvar, DVAR_SOURCE_INTERNAL);
        }
    }
    // Every slot of both rings holds the counted event, its parameter telling the ring and slot.
    static void FillRings(player_state_t *ps, int predictable, int unpredictable)
    {
        for (int i = 0; i < 4; ++i) {
            ps->predictableEvents[i] = EV_DESTRUCTIBLE_DISABLE_PIECES;
            ps->predictableEventParms[i] = 10 + i;
            ps->unpredictableEvents[i] = EV_DESTRUCTIBLE_DISABLE_PIECES;
            ps->unpredictableEventParms[i] = 20 + i;
        }
        ps->predictableEventSequence = static_cast<int16_t>(predictable);
        ps->unpredictableEventSequence = static_cast<int16_t>(unpredictable);
    }
    static int Runs() { return CG_EventStandInCalls("CG_DestructibleDisablePieces"); }
    CgHarness harness;
    CgameGlobals *cgameGlob = nullptr;
};

TEST_F(CgPlayerStateTest, EventsOfBothRingsPlayOnceAcrossWraps)
{
    struct Case {
        int oldPredictable;
        int oldUnpredictable;
        int predictable;
        int unpredictable;
        int runs;
    } cases[] = {
        {5, 7, 6, 9, 1 + 2},
        {6, 9, 6, 9, 0},
        {250, 250, 2, 2, 4 + 8}, // old -6: predictable i = -2 .. 1, unpredictable i = -6 .. 1
    };
    for (const Case &c : cases) {
        CG_ResetEventStandIns();
        player_state_t before{};
        FillRings(&before, c.oldPredictable, c.oldUnpredictable);
        PlayerStateTransition transition{};
        CG_StorePlayerStateTransition(&before, &transition);
        player_state_t ps{};
        FillRings(&ps, c.predictable, c.unpredictable);
        CG_TransitionPlayerState(0, &ps, &transition);
        EXPECT_EQ(Runs(), c.runs) << c.oldPredictable << " -> " << c.predictable;
    }
}

TEST_F(CgPlayerStateTest, PredictedEventTheServerReplacedPlaysAgain)
{
    EngineEnv_SetBool("showevents", true);
    player_state_t predicted{};
    FillRings(&predicted, 8, 0);
    predicted.predictableEvents[3] = EV_STOP_ALL_RUMBLES;
    PlayerStateTransition transition{};
    CG_StorePlayerStateTransition(&predicted, &transition);
    player_state_t server = predicted;
    server.predictableEvents[3] = EV_DESTRUCTIBLE_DISABLE_PIECES;
    EnginePrintCapture prints;
    CG_TransitionPlayerState(0, &server, &transition);
    EXPECT_EQ(Runs(), 1);
    EXPECT_STREQ(CG_EventStandInLastArgs("CG_DestructibleDisablePieces"), "0 13");
    EXPECT_EQ(prints.Count("processed unanticipated predicted event"), 1);
    EXPECT_EQ(CG_EventStandInCalls("CG_StopAllRumbles"), 0);
    EngineEnv_SetBool("showevents", false);
}

TEST_F(CgPlayerStateTest, DamageKicksTheViewAndMarksWhereItCameFrom)
{
    EngineEnv_SetFloat("bg_viewKickScale", 0.5f);
    EngineEnv_SetFloat("bg_viewKickMin", 1.0f);
    EngineEnv_SetFloat("bg_viewKickMax", 8.0f);
    EngineEnv_SetInt("cg_hudDamageIconTime", 2000);
    cgameGlob->snap->serverTime = 9000;
    cgameGlob->time = 9100;
    cgameGlob->refdef.viewaxis[0][0] = 1.0f;
    cgameGlob->refdef.viewaxis[1][1] = 1.0f;

    CG_DamageFeedback(0, 255, 255, 10);
    EXPECT_FLOAT_EQ(cgameGlob->v_dmg_pitch, -5.0f);
    EXPECT_FLOAT_EQ(cgameGlob->v_dmg_roll, 0.0f);
    EXPECT_FLOAT_EQ(cgameGlob->v_dmg_kick, 5.0f);
    EXPECT_EQ(cgameGlob->damageTime, 9600);
    for (const cg_damage_indicator_t &indicator : cgameGlob->damageIndicators)
        EXPECT_EQ(indicator.startTime, 0);

    // A hit from straight ahead, clamped to the largest kick; slot 0 is the oldest of equals.
    CG_DamageFeedback(0, 0, 0, 100);
    EXPECT_FLOAT_EQ(cgameGlob->v_dmg_pitch, -5.0f); // bytes (0, 0) kick nothing
    EXPECT_EQ(cgameGlob->damageIndicators[0].startTime, 9000);
    EXPECT_EQ(cgameGlob->damageIndicators[0].duration, 2000);
    const float yaw = cgameGlob->damageIndicators[0].yaw;
    EXPECT_TRUE(yaw <= 10.0f || yaw >= 350.0f) << yaw;
    CG_DamageFeedback(0, 0, 1, 100);
    EXPECT_FLOAT_EQ(cgameGlob->v_dmg_pitch, 8.0f * std::cos(360.0f / 255.0f * 3.14159265f / 180.0f));
    EXPECT_EQ(cgameGlob->damageIndicators[1].startTime, 9000);
}

TEST_F(CgPlayerStateTest, RespawnTakesTheSnapshotStateAndClearsThePerLifeState)
{
    cgameGlob->snap->ps.clientNum = 2;
    cgameGlob->snap->ps.offHandWeapon = Weapon{7};
    cgameGlob->v_dmg_pitch = 3.0f;
    cgameGlob->damageIndicators[4].startTime = 77;
    FillRings(&cgameGlob->predictedPlayerState, 12, 30);
    CG_Respawn(0, true);
    EXPECT_EQ(cgameGlob->predictedPlayerState.clientNum, 2);
    EXPECT_EQ(cgameGlob->lastOffhandWeapon.weaponData, 7u);
    EXPECT_EQ(cgameGlob->v_dmg_pitch, 0.0f);
    EXPECT_EQ(cgameGlob->damageIndicators[4].startTime, 0);
    // The events before the respawn stay played.
    EXPECT_EQ(cgameGlob->lastPredicted.transition.predictableEventSequence, 12);
    EXPECT_EQ(cgameGlob->lastPredicted.transition.unpredictableEventSequence, 30);
    EXPECT_STREQ(CG_EventStandInLastArgs("CG_SetEquippedOffhand"), "0 7");
    CG_Respawn(0, false);
    EXPECT_EQ(cgameGlob->lastPredicted.transition.predictableEventSequence, 0);
}

} // namespace
