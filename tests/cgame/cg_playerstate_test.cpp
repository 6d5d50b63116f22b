// The local player's state between frames: each ring event plays once, a slot the server
// overwrote plays again, wraps of the 8-bit counters, damage kicks and the respawn reset.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "bgame/bg_event_numbers.h"
#include "cgame/cg_event.h"
#include "cgame/cg_main.h"
#include "cgame/cg_playerstate.h"
#include "cgame/cg_rumble.h"
#include "cgame_mp/cg_offhand_mp.h"
#include "qcommon/dvar.h"
#include "support/cg_bullet_fixture.h"
#include "support/cg_harness.h"
#include "support/engine_env.h"
#include "support/rumble_files.h"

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
    }
    void TearDown() override
    {
        CG_ClearEventState(0);
        CG_ClearOffhandSelection(0);
        // The dvars a test changed go back to their defaults for the tests after it.
        for (const char *name : {"bg_viewKickScale", "bg_viewKickMin", "bg_viewKickMax", "cg_hudDamageIconTime"}) {
            if (const dvar_t *dvar = Dvar_FindByName(name))
                Dvar_Reset(dvar, DVAR_SOURCE_INTERNAL);
        }
    }
    // Every slot of both rings holds the counted event, a rumble whose index past the rumble
    // strings is reported with it; the index tells the ring and slot.
    static void FillRings(player_state_t *ps, int predictable, int unpredictable)
    {
        for (int i = 0; i < 4; ++i) {
            ps->predictableEvents[i] = EV_PLAY_RUMBLE_ON_ENT;
            ps->predictableEventParms[i] = 100 + i;
            ps->unpredictableEvents[i] = EV_PLAY_RUMBLE_ON_ENT;
            ps->unpredictableEventParms[i] = 200 + i;
        }
        ps->predictableEventSequence = static_cast<int16_t>(predictable);
        ps->unpredictableEventSequence = static_cast<int16_t>(unpredictable);
    }
    static int Runs(const EnginePrintCapture &prints) { return prints.Count("with rumble"); }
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
        EnginePrintCapture prints;
        player_state_t before{};
        FillRings(&before, c.oldPredictable, c.oldUnpredictable);
        PlayerStateTransition transition{};
        CG_StorePlayerStateTransition(&before, &transition);
        player_state_t ps{};
        FillRings(&ps, c.predictable, c.unpredictable);
        CG_TransitionPlayerState(0, &ps, &transition);
        EXPECT_EQ(Runs(prints), c.runs) << c.oldPredictable << " -> " << c.predictable;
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
    server.predictableEvents[3] = EV_PLAY_RUMBLE_ON_ENT;
    // The predicted stop of every rumble already ran: a rumble started since stays.
    ActiveRumble *slot = &CG_GetActiveRumbles(0)[0];
    RumbleFiles_Plant(slot, 50);
    EnginePrintCapture prints;
    CG_TransitionPlayerState(0, &server, &transition);
    EXPECT_EQ(Runs(prints), 1);
    EXPECT_EQ(prints.Count("with rumble 103 ignored"), 1);
    EXPECT_EQ(prints.Count("processed unanticipated predicted event"), 1);
    EXPECT_EQ(slot->startTime, 50);
    CG_StopAllRumbles(0);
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
    WeaponDef fragDef{};
    fragDef.offhandClass = 1;
    fragDef.offhandSlot = 1;
    CgTestWeapon frag(fragDef, "cg_test_frag_mp");
    cgameGlob->snap->ps.offHandWeapon = frag.weapon();
    cgameGlob->v_dmg_pitch = 3.0f;
    cgameGlob->damageIndicators[4].startTime = 77;
    // A landing just before the respawn.
    cgameGlob->landChange = -8.0f;
    cgameGlob->landTime = cgameGlob->time - 100;
    FillRings(&cgameGlob->predictedPlayerState, 12, 30);
    CG_Respawn(0, true);
    EXPECT_EQ(cgameGlob->landChange, 0.0f);
    EXPECT_EQ(cgameGlob->landTime, 0);
    EXPECT_EQ(cgameGlob->predictedPlayerState.clientNum, 2);
    EXPECT_EQ(cgameGlob->lastOffhandWeapon.weaponData, frag.weapon().weaponData);
    EXPECT_EQ(cgameGlob->v_dmg_pitch, 0.0f);
    EXPECT_EQ(cgameGlob->damageIndicators[4].startTime, 0);
    // The events before the respawn stay played.
    EXPECT_EQ(cgameGlob->lastPredicted.transition.predictableEventSequence, 12);
    EXPECT_EQ(cgameGlob->lastPredicted.transition.unpredictableEventSequence, 30);
    // The equipped off-hand is the selected one.
    EXPECT_EQ(CG_GetOffhandSelection(0).weaponData, frag.weapon().weaponData);
    CG_Respawn(0, false);
    EXPECT_EQ(cgameGlob->lastPredicted.transition.predictableEventSequence, 0);
}

} // namespace
