// Players on turrets: who may mount by the arc, the view clamp a mount gives, the view lock of a
// shot, leaving one unit behind; and mounted weapons on the fixture map's wall tops by height.
#include <gtest/gtest.h>

#include <cmath>

#include "bgame/bg_event_numbers.h"
#include "bgame/bg_weapons.h"

#include "game/g_scr_const.h"
#include "game/g_utils.h"
#include "game/g_weapon_mount.h"
#include "turret/turret.h"
#include "turret/turret_support.h"
#include "support/turret_test_map.h"
#include "turret/turret_use.h"
#include "universal/com_vector.h"

namespace {

using TurretUseTest = TurretGameTest;

// Runs players through mounting, aiming, firing and leaving a turret, and through setting their
// own weapon up on a wall top. The first group spawns a turret entity and drives Turret_Use,
// Turret_Fire, Turret_UpdateUserAim and Turret_StopUse by hand, reading the results from the
// player state. The second group goes through G_MountWeaponOnEvent, which makes the turret itself,
// so the tests find it through viewlocked_entNum. Turrets made by hand are freed by the test,
// while mounted ones go when their user leaves.
const vec3_t kOrigin = {-40.0f, -80.0f, 0.0f};
constexpr float kTraceEpsilon = 0.125f;

TEST_F(TurretUseTest, APlayerMayMountUpToTheArcsHalfWidthOffTheCentreLine)
{
    game_entity_t *turret = Turret(kWeapon, kOrigin);
    for (const auto &[degrees, inArc] : {std::pair{45.0f, true}, std::pair{-45.0f, true}, std::pair{46.0f, false}}) {
        const float r = degrees * static_cast<float>(M_PI) / 180.0f;
        // The turret faces +x, so the player stands 30 units behind it on a circle round its
        // origin. At 45 degrees that is about 21.2 units back and 21.2 to the side, which is the
        // last angle still let in.
        const vec3_t at = {kOrigin[0] - std::cos(r) * 30.0f, kOrigin[1] - std::sin(r) * 30.0f, 0.0f};
        game_entity_t *player = Player(1, at);
        EXPECT_EQ(inArc, Turret_IsUserInArc(turret, player)) << degrees;
        EXPECT_EQ(inArc, Turret_CanPlayerUse(turret, player)) << degrees;
    }
    game_entity_t *player = &g_entities[1];
    player->client->ps.groundEntityNum = ENTITYNUM_NONE;
    EXPECT_FALSE(Turret_CanPlayerUse(turret, player)) << "in the air";
    G_FreeEntity(turret);
}

TEST_F(TurretUseTest, MountingClampsTheViewToTheArcsAndLeavingPutsThePlayerOneUnitBack)
{
    // Unequal arcs show that the clamp is centred between them and not on the turret's own yaw.
    game_entity_t *turret = Turret(kWeapon, kOrigin, 0.0f, {{"rightarc", "60"}, {"leftarc", "30"}});
    const vec3_t at = {kOrigin[0] - 30.0f, kOrigin[1], 0.0f};
    game_entity_t *player = Player(1, at);
    player->client->ps.pm_flags = 0x1;
    Turret_Use(turret, player, player);
    const player_state_t *ps = &player->client->ps;
    EXPECT_EQ(1, turret->active);
    EXPECT_EQ(1, player->active);
    EXPECT_EQ(turret->s.number, ps->viewlocked_entNum);
    // Half of the whole arc: (60 + 30) / 2 = 45.
    EXPECT_FLOAT_EQ(45.0f, ps->viewAngleClampRange[1]);
    // The middle of the arc lies 15 degrees to the right of yaw 0, which is 345 once wrapped. 345
    // plus or minus 45 gives back the limits, 60 to the right and 30 to the left.
    EXPECT_FLOAT_EQ(345.0f, ps->viewAngleClampBase[1]);
    EXPECT_EQ(0x300, ps->eFlags & 0x300) << "a standing turret";
    // Leaving flips this bit instead of setting it, so the value from before is needed for the
    // comparison.
    const int teleportBit = ps->eFlags & 0x2;
    // A pitch other than zero, so that the levelling on leaving can be seen.
    player->r.currentAngles[0] = 20.0f;
    Turret_StopUse(turret);
    EXPECT_EQ(0.0f, player->r.currentAngles[0]) << "a teleported player without a tag link stands level";
    EXPECT_EQ(0, turret->active);
    EXPECT_EQ(ENTITYNUM_NONE, ps->viewlocked_entNum);
    // The turret has yaw 0, so back means along -x: from -70 to -71. The player is also lifted one
    // unit, from 0 to 1.
    EXPECT_FLOAT_EQ(at[0] - 1.0f, ps->origin[0]);
    EXPECT_FLOAT_EQ(1.0f, ps->origin[2]);
    EXPECT_NE(teleportBit, ps->eFlags & 0x2) << "clients do not interpolate the move";
    EXPECT_EQ(ps->eFlags & 0x2, player->s.lerp.eFlags & 0x2);
    // Player state, entity and interpolation base must all hold the new place, or the game and the
    // clients would disagree on where the player stands.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ps->origin[i], player->r.currentOrigin[i]) << i;
        EXPECT_EQ(ps->origin[i], player->s.lerp.pos.trBase[i]) << i;
        EXPECT_EQ(turret->r.currentAngles[i], ps->viewangles[i]) << i;
    }
    // The events form a ring of four and the sequence counts those already added, so the newest
    // one lies at sequence - 1, masked to 0..3.
    EXPECT_EQ(EV_STANCE_FORCE_PRONE, ps->predictableEvents[(ps->predictableEventSequence - 1) & 3])
        << "the prone player gets his stance back";
    G_FreeEntity(turret);
}

TEST_F(TurretUseTest, AShotLocksTheViewForItsFirstTwoHundredMilliseconds)
{
    // The fire time is given in seconds and kept in milliseconds. Half a second leaves room to
    // look at both sides of the 200 ms limit.
    TurretWeapon("test_slow_turret_mp", {{"fireTime", "0.5"}});
    game_entity_t *turret = Turret("test_slow_turret_mp", kOrigin);
    const vec3_t at = {kOrigin[0] - 30.0f, kOrigin[1], 0.0f};
    game_entity_t *player = Player(1, at);
    Turret_Use(turret, player, player);
    player_state_t *ps = &player->client->ps;
    Turret_Fire(player, turret);
    EXPECT_EQ(PLAYER_VIEWLOCK_SHOT, ps->viewlocked);
    EXPECT_EQ(500, turret->pTurretInfo->fireTime);
    // The remaining fire time is set directly in place of running frames. With 500 in all, 450
    // means 50 ms have passed and 300 means exactly 200, which still locks.
    for (int fireTime : {450, 300}) {
        turret->pTurretInfo->fireTime = fireTime;
        Turret_UpdateUserAim(turret, player);
        EXPECT_EQ(PLAYER_VIEWLOCK_SHOT, ps->viewlocked) << fireTime;
    }
    // 201 ms after the shot the lock falls back to the ordinary one of a mounted player.
    turret->pTurretInfo->fireTime = 299;
    Turret_UpdateUserAim(turret, player);
    EXPECT_EQ(PLAYER_VIEWLOCK_TURRET, ps->viewlocked);
    Turret_StopUse(turret);
    G_FreeEntity(turret);
}

class WeaponMountTest : public TurretGameTest {
protected:
    std::vector<uint8_t> BuildMap() const override { return TurretTestMap_Build(false); }
    void SetUp() override
    {
        TurretGameTest::SetUp();
        TurretWeapon("test_mg_stand_mp");
        TurretWeapon("test_mg_crouch_mp");
        TurretWeapon("test_mg_prone_mp");
        // The weapon names one turret weapon per stance. The index returned here is what the tests
        // hand to BG_MakeWeapon.
        m_mountable = m_weapons->Register("test_mg_mp", {{"weaponType", "bullet"},
                                                         {"inventoryType", "primary"},
                                                         {"mountableWeapon", "1"},
                                                         {"standMountedWeapdef", "test_mg_stand_mp"},
                                                         {"crouchMountedWeapdef", "test_mg_crouch_mp"},
                                                         {"proneMountedWeapdef", "test_mg_prone_mp"}});
    }
    int m_mountable = 0;
};

TEST_F(WeaponMountTest, TheWallTopsHeightPicksTheVariant)
{
    // Indexed by lane, in step with the stances below. The two middle lanes have different wall
    // tops but share the crouch variant.
    const char *const variants[4] = {"test_mg_prone_mp", "test_mg_crouch_mp", "test_mg_crouch_mp", "test_mg_stand_mp"};
    const int stances[4] = {TURRET_STANCE_PRONE, TURRET_STANCE_CROUCH, TURRET_STANCE_CROUCH, TURRET_STANCE_STAND};
    for (int lane = 0; lane < 4; ++lane) {
        const float y = kTurretMapLaneY[lane];
        // A player on the floor rests where the ground trace ends, a trace epsilon above it, as
        // the wall top's probe ends above the top.
        const vec3_t at = {kTurretMapLedgeFace - 20.0f, y, kTraceEpsilon};
        game_entity_t *player = Player(1, at);
        player_state_t *ps = &player->client->ps;
        ps->weapon = BG_MakeWeapon(m_mountable);
        Vec3Copy(at, player->s.lerp.pos.trBase);
        // The requested point lies 2 units before the face and 6 below the top, so the fit has to
        // move it 10 units forward and a little over 6 up.
        Vec3Set(ps->mountOrigin, kTurretMapLedgeFace - 2.0f, y, kTurretMapLedgeHeights[lane] - 6.0f);
        ps->mountYaw = 0.0f;
        vec3_t mount;
        // The fit is checked by itself first, which tells a wrong mount point from a wrong choice
        // of variant further down.
        G_FitMountPoint(player, mount);
        EXPECT_NEAR(kTurretMapLedgeFace + 8.0f, mount[0], kTraceEpsilon) << "8 behind the face of a thick ledge";
        EXPECT_NEAR(kTurretMapLedgeHeights[lane] + kTraceEpsilon, mount[2], 0.001f) << lane;
        G_MountWeaponOnEvent(player);
        // Stops here if nothing was mounted, since the lines below treat this entity as a turret
        // and use its pTurretInfo.
        ASSERT_EQ(ET_TURRET, g_entities[ps->viewlocked_entNum].s.eType) << lane;
        game_entity_t *turret = &g_entities[ps->viewlocked_entNum];
        char name[64];
        BG_GetWeaponName(turret->s.weapon, name, sizeof(name));
        EXPECT_STREQ(variants[lane], name) << lane;
        EXPECT_EQ(stances[lane], turret->pTurretInfo->stance) << lane;
        EXPECT_EQ(scr_const.deployed_turret, turret->classname);
        EXPECT_FLOAT_EQ(0.0f, turret->r.currentAngles[1]);
        // The last lane frees the turret under its user, the reverse of the other lanes, where the
        // user leaves first. Both ways must end with no link between the two.
        if (lane == 3) {
            G_FreeEntity(turret);
            EXPECT_EQ(0, player->active) << "a freed mounted weapon lets its user go";
            continue;
        }
        Turret_StopUse(turret);
        EXPECT_FALSE(turret->r.inuse) << "a mounted weapon is freed when its user leaves";
    }
    EXPECT_EQ(0, G_CountTurrets());
}

TEST_F(WeaponMountTest, NoTurretForAPlayerInTheAirOrWithoutAMountableWeapon)
{
    const vec3_t at = {kTurretMapLedgeFace - 20.0f, kTurretMapLaneY[1], 0.0f};
    game_entity_t *player = Player(1, at);
    player_state_t *ps = &player->client->ps;
    Vec3Set(ps->mountOrigin, kTurretMapLedgeFace - 2.0f, kTurretMapLaneY[1], 24.0f);
    // Each attempt breaks one condition: first a weapon that cannot be mounted, then the mountable
    // one with no ground under the player. The count at the end covers both.
    ps->weapon = BG_MakeWeapon(m_weapons->rifle);
    G_MountWeaponOnEvent(player);
    ps->weapon = BG_MakeWeapon(m_mountable);
    ps->groundEntityNum = ENTITYNUM_NONE;
    G_MountWeaponOnEvent(player);
    EXPECT_EQ(0, G_CountTurrets());
}

} // namespace
