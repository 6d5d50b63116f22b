// States scripts put players and entities in, read by the next server frames: a rider's and a
// turret user's view lock, a missile's weapon and flight, a player without an off-hand weapon or
// launched like an object. No frame may meet a state its readers assert against (an assertion
// ends a server) or drop the map.
#include <gtest/gtest.h>

#include "bgame/bg_event_numbers.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_trajectory.h"
#include "bgame/bg_weapon_state.h"
#include "bgame/bg_weapons.h"
#include "game/g_builtin_sweep_game.h"
#include "game/g_scr_player_perks.h"
#include "game/g_items.h"

namespace {

class ScriptStateFramesTest : public BuiltinSweepGame {
protected:
    int SelfNum(int kind)
    {
        scr_entref_t ref{};
        EXPECT_TRUE(Self(kind, &ref));
        return ref.entnum;
    }
    // The missile the call fired, or -1.
    template <class Call> static int FiredBy(Call &&call)
    {
        bool before[MAX_GENTITY_COUNT];
        for (int i = 0; i < MAX_GENTITY_COUNT; ++i)
            before[i] = g_entities[i].r.inuse;
        call();
        for (int i = MAX_GENTITY_CLIENTS; i < MAX_GENTITY_COUNT; ++i) {
            if (!before[i] && g_entities[i].r.inuse && g_entities[i].s.eType == ET_MISSILE)
                return i;
        }
        return -1;
    }
    // A rocket of the weapon fired by player 0 along a wall of the room.
    int FireRocket(const char *weapon, float y)
    {
        return FiredBy([&] {
            EXPECT_EQ("", Function("magicbullet", {S(weapon), V(-110, y, 100), V(110, y, 100), E(0)}).error);
        });
    }
};

// A rider's view stays locked to his vehicle: the link to his own missile is refused, and a TV-guided
// rocket he fires, which takes his view, leaves him riding his vehicle through the next frames. On
// foot, the end of the rocket's view leaves his view free.
TEST_F(ScriptStateFramesTest, ARiderCannotLinkToHisOwnMissileAndHisGuidedViewKeepsHisSeat)
{
    const int onFoot = FireRocket(kTvGuided, -110);
    ASSERT_NE(-1, onFoot);
    ASSERT_EQ(onFoot, Ps(0).viewlocked_entNum);
    RunFrames(3);
    ASSERT_FALSE(g_entities[onFoot].r.inuse) << "the rocket has left the room";
    EXPECT_EQ(ENTITYNUM_NONE, Ps(0).viewlocked_entNum);

    const int vehicle = SelfNum(SWEEP_SELF_VEHICLE);
    ASSERT_EQ("", Method(vehicle, "usevehicle", {E(0), I(0)}).error);
    ASSERT_TRUE(Ps(0).eFlags & EF_VEHICLE);
    ASSERT_EQ(vehicle, Ps(0).viewlocked_entNum);

    const int hellfire = FireRocket(kHellfire, 110);
    ASSERT_NE(-1, hellfire);
    EXPECT_EQ("LinkToMissile(): unable to link player to missile", Method(0, "linktomissile", {E(hellfire)}).error);
    EXPECT_EQ(vehicle, Ps(0).viewlocked_entNum);
    EXPECT_FALSE(Ps(0).eFlags2 & EF2_REMOTE_CONTROL);
    RunFrames(2);
    EXPECT_EQ(vehicle, Client(0)->sess.cs.attachedVehEntNum);

    const int tvguided = FireRocket(kTvGuided, -110);
    ASSERT_NE(-1, tvguided);
    ASSERT_EQ(tvguided, Ps(0).viewlocked_entNum);
    Method(0, "linkguidedmissilecamera", {});
    RunFrames(3);
    ASSERT_FALSE(g_entities[tvguided].r.inuse) << "the rocket has left the room";
    EXPECT_TRUE(Ps(0).eFlags & EF_VEHICLE);
    EXPECT_EQ(vehicle, Ps(0).viewlocked_entNum) << "his view is his vehicle's again";
    EXPECT_EQ(vehicle, Client(0)->sess.cs.attachedVehEntNum);
}

// A vehicle weapon a script fires runs no script threads inside the call; the gunner's TV-guided
// rocket, striking at once, gives his view back to his vehicle and he rides on through the next
// frames.
TEST_F(ScriptStateFramesTest, AVehicleWeaponAScriptFiresRunsNoScriptsInsideTheCall)
{
    ASSERT_TRUE(SetOwnerState(SWEEP_OWNER_GUNNER));
    const int vehicle = SelfNum(SWEEP_SELF_VEHICLE);
    const int rocket = FiredBy([&] { EXPECT_EQ("", Method(vehicle, "firegunnerweapon", {I(0)}).error); });
    ASSERT_NE(-1, rocket);
    EXPECT_EQ(BG_GetWeaponIndex(BG_GetWeaponForName(kTvGuided, G_GetWeaponIndexForName)),
              BG_GetWeaponIndex(g_entities[rocket].s.weapon));
    // The rocket strikes at once inside the call: it took his view and gave it back at its impact.
    EXPECT_EQ(EV_ROCKET_EXPLODE, g_entities[rocket].s.events[0]);
    EXPECT_EQ(vehicle, Ps(0).viewlocked_entNum);
    RunFrames(2);
    EXPECT_TRUE(Ps(0).eFlags & EF_VEHICLE);
    EXPECT_EQ(vehicle, Client(0)->sess.cs.attachedVehEntNum);
}

// A turret user's view lock is his turret's: a missile link neither takes nor clears it, he places
// nothing from it, and only he can be linked to it again.
TEST_F(ScriptStateFramesTest, ATurretUsersViewLockStaysHisTurrets)
{
    ASSERT_TRUE(SetOwnerState(SWEEP_OWNER_ON_TURRET));
    const int turret = SelfNum(SWEEP_SELF_TURRET);
    const int missile = SelfNum(SWEEP_SELF_MISSILE);
    EXPECT_EQ("LinkToMissile(): unable to link player to missile", Method(0, "linktomissile", {E(missile)}).error);
    EXPECT_EQ("UnlinkFromMissile(): player is not linked to a missile", Method(0, "unlinkfrommissile", {}).error);
    EXPECT_EQ(turret, Ps(0).viewlocked_entNum);
    const Result placed = Method(0, "canplayerplaceturret", {});
    EXPECT_EQ("", placed.error);
    EXPECT_EQ(0u, placed.value.find("{\"result\":0")) << placed.value;
    RunFrames(2);
    EXPECT_EQ(turret, Ps(0).viewlocked_entNum);

    // A rider linked to a turret he does not use would be taken for its user.
    ASSERT_TRUE(SetOwnerState(SWEEP_OWNER_DRIVER));
    Method(0, "relinktoturret", {E(SelfNum(SWEEP_SELF_TURRET))});
    EXPECT_EQ(SelfNum(SWEEP_SELF_VEHICLE), Ps(0).viewlocked_entNum);
    EXPECT_FALSE(Ps(0).eFlags & EF_TURRET);
    RunFrames(2);
}

// A missile flies, hits and explodes by the weapon and the trajectories it was fired with.
TEST_F(ScriptStateFramesTest, AMissileKeepsTheWeaponAndFlightItWasFiredWith)
{
    const int missile = SelfNum(SWEEP_SELF_MISSILE);
    const game_entity_t *ent = &g_entities[missile];
    const Weapon weapon = ent->s.weapon;
    const int trType = ent->s.lerp.pos.trType;
    EXPECT_EQ("", Method(missile, "setactorweapon", {S("none")}).error);
    EXPECT_EQ("", Method(missile, "startragdoll", {}).error);
    EXPECT_EQ(BG_GetWeaponIndex(weapon), BG_GetWeaponIndex(ent->s.weapon));
    EXPECT_EQ(trType, ent->s.lerp.pos.trType);
    RunFrames(2);
    EXPECT_TRUE(ent->r.inuse);
}

// Without an off-hand weapon there is none to put away; a launched player goes on moving by his
// commands and keeps the contents of a player in play.
TEST_F(ScriptStateFramesTest, APlayerWithoutAnOffhandOrLaunchedRunsHisFrames)
{
    Ps(0).offHandWeapon = {};
    const int weaponState = Ps(0).weaponstate;
    EXPECT_EQ("", Method(0, "forceoffhandend", {}).error);
    EXPECT_EQ(weaponState, Ps(0).weaponstate);
    EXPECT_EQ("", Method(0, "launch", {V(10, 20, 30)}).error);
    RunFrames(2);
    EXPECT_NE(0, g_entities[0].r.contents);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Ps(0).origin[i], g_entities[0].r.currentOrigin[i]) << i;
}

} // namespace
