// Builtins called on a player a script put in a vehicle, on a turret, linked to an entity or to his
// own missile, dead, spectating or in a level that is changing; then the next server frames run.
// None of it may reach an assertion: one ends a server.
#include <gtest/gtest.h>

#include "bgame/bg_pmove.h"
#include "bgame/bg_weapons.h"
#include "game/g_builtin_sweep_game.h"
#include "game/g_client.h"
#include "game/g_client_think.h"
#include "game/g_main.h"
#include "game/g_scr_player_perks.h"
#include "support/game_test_weapons.h"
#include "support/guided_weapons.h"

namespace {

class OwnerStateTest : public BuiltinSweepGame {
protected:
    int SelfNum(int kind)
    {
        scr_entref_t ref{};
        EXPECT_TRUE(Self(kind, &ref));
        return ref.entnum;
    }
    // The newest missile in play, or -1.
    static int NewestMissile()
    {
        for (int i = MAX_GENTITY_COUNT - 1; i >= MAX_GENTITY_CLIENTS; --i) {
            if (g_entities[i].r.inuse && g_entities[i].s.eType == ET_MISSILE)
                return i;
        }
        return -1;
    }
    // The next server frames: every connected player's command, then the game frame.
    void RunFrames(int count)
    {
        for (int i = 0; i < count; ++i) {
            const int time = level.time + 50;
            for (int clientNum = 0; clientNum < kPlayers; ++clientNum) {
                user_cmd_t cmd = {};
                cmd.serverTime = time;
                if (g_entities[clientNum].client)
                    G_RunClientCommand(&g_entities[clientNum], &cmd);
            }
            bgs = nullptr;
            G_RunFrame(time);
            bgs = &level_bgs;
        }
    }
};

// A rider's view stays locked to his vehicle: the link to his own missile is refused, and a TV-guided
// rocket he fires, which takes his view, leaves him riding his vehicle through the next frames.
TEST_F(OwnerStateTest, ARiderCannotLinkToHisOwnMissileAndHisGuidedViewKeepsHisSeat)
{
    GameTestWeapons weapons(false);
    weapons.Register("os_hellfire_mp", GuidedWeapon_Rocket("Hellfire"));
    weapons.Register("os_tvguided_mp", GuidedWeapon_Rocket("TVGuided"));
    const int vehicle = SelfNum(SWEEP_SELF_VEHICLE);
    ASSERT_EQ("", Method(vehicle, "usevehicle", {E(0), I(0)}).error);
    ASSERT_TRUE(Ps(0).eFlags & EF_VEHICLE);
    ASSERT_EQ(vehicle, Ps(0).viewlocked_entNum);

    ASSERT_EQ("", Function("magicbullet", {S("os_hellfire_mp"), V(-110, 110, 100), V(110, 110, 100), E(0)}).error);
    const int hellfire = NewestMissile();
    ASSERT_NE(-1, hellfire);
    EXPECT_EQ("LinkToMissile(): unable to link player to missile", Method(0, "linktomissile", {E(hellfire)}).error);
    EXPECT_EQ(vehicle, Ps(0).viewlocked_entNum);
    EXPECT_FALSE(Ps(0).eFlags2 & EF2_PLAYER_CONTROLS_MISSILE);
    RunFrames(2);
    EXPECT_EQ(vehicle, Client(0)->sess.cs.attachedVehEntNum);

    ASSERT_EQ("", Function("magicbullet", {S("os_tvguided_mp"), V(-110, -110, 100), V(110, -110, 100), E(0)}).error);
    const int tvguided = NewestMissile();
    ASSERT_NE(-1, tvguided);
    ASSERT_EQ(tvguided, Ps(0).viewlocked_entNum);
    Method(0, "linkguidedmissilecamera", {});
    RunFrames(3);
    ASSERT_FALSE(g_entities[tvguided].r.inuse) << "the rocket has left the room";
    EXPECT_TRUE(Ps(0).eFlags & EF_VEHICLE);
    EXPECT_EQ(vehicle, Ps(0).viewlocked_entNum) << "his view is his vehicle's again";
    EXPECT_EQ(vehicle, Client(0)->sess.cs.attachedVehEntNum);
}

} // namespace
