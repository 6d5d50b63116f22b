// Guided missiles: pursuit steering of a target behind, weapon data that cannot steer, the
// TV-guided throttle and detonation, the linked missile's speed and the destabilising turn.
#include <cmath>

#include <gtest/gtest.h>

#include <cstring>

#include "bgame/bg_player_view.h"
#include "bgame/bg_state.h"
#include "bgame/bg_user_cmd.h"
#include "bgame/bg_weapons.h"
#include "game/g_guided_test_support.h"
#include "game/g_client_think.h"
#include "game/g_client_view.h"
#include "game/g_missile_guidance.h"
#include "server/server.h"
#include "server/sv_init.h"
#include "server/sv_migration.h"
#include "support/pmove_fake_world.h"
#include "universal/com_vector.h"

namespace {

// Fires rockets at 1000 units/s and checks what guidance does to them frame by frame: steering per
// guidance type, the TV-guided throttle and detonation, flight linked to a player, and the state a
// launch sets up. Some tests call G_MissileGuide or a step function directly to see one change of
// velocity; others alternate NextFrame and G_MissileThink, because the behaviour depends on time
// or on the owner's buttons. The velocity lives in s.lerp.pos.trDelta, which several tests
// overwrite between calls. Tests that need an owner's view or input pass Player() as the parent;
// the others use a plain marker.
class MissileGuidanceTest : public GuidedMissileTest {
protected:
    // A rocket fired east from (0, 0, 100) at the target by the parent (a plain entity when null).
    game_entity_t *Fire(Weapon weapon, game_entity_t *target, game_entity_t *parent = nullptr)
    {
        if (!parent)
            parent = Marker(-50.0f, 0.0f, 100.0f);
        const vec3_t start = {0.0f, 0.0f, 100.0f}, dir = {1.0f, 0.0f, 0.0f}, still = {0.0f, 0.0f, 0.0f};
        game_entity_t *rocket = G_FireRocket(parent, weapon, start, dir, still, target, nullptr);
        EXPECT_NE(rocket, nullptr);
        return rocket;
    }
    // The full length of the velocity, so a change of direction alone leaves it as it was.
    static float Speed(const game_entity_t *ent) { return Vec3Length(ent->s.lerp.pos.trDelta); }
};

TEST_F(MissileGuidanceTest, ASidewinderTurnsAtATargetBehindOnlyWhenItsRadiusReachesTheMinimumPlus60)
{
    const Weapon sidewinder = Register("guided_sidewinder_mp", GuidedWeapon_Rocket("Sidewinder"));
    // The minimum radius is 1000² / 1000; the target lies 100 behind and to one side.
    struct Case {
        float side; // world y of the target: negative is the missile's right
        float expectedDeltaY;
    } cases[] = {
        {-2200.0f, -50.0f}, // radius 1102: full acceleration to the right
        {2200.0f, 50.0f},   // the same to the left
        {-2080.0f, 0.0f},   // radius 1042: within the minimum plus 60
        {-2000.0f, 0.0f},   // radius 1002
    };
    // The radius is that of the circle which leaves the missile along its heading and passes
    // through the target: (100² + side²) / (2 x side). For 2200 that is 4850000 / 4400 = 1102,
    // above 1000 + 60, so it turns; for 2080 it is 1042 and for 2000 it is 1002, so it flies
    // straight on. A turn adds 1000 units/s² x 0.05 s = 50 sideways.
    for (const Case &c : cases) {
        game_entity_t *target = Marker(-100.0f, c.side, 100.0f);
        game_entity_t *rocket = Fire(sidewinder, target);
        G_MissileGuide(rocket);
        EXPECT_FLOAT_EQ(c.expectedDeltaY, rocket->s.lerp.pos.trDelta[1]) << "target at y " << c.side;
        // The push is purely sideways, so the forward speed stays at 1000 even in the cases that
        // turn.
        EXPECT_FLOAT_EQ(1000.0f, rocket->s.lerp.pos.trDelta[0]);
        EXPECT_FLOAT_EQ(0.0f, rocket->s.lerp.pos.trDelta[2]) << "no climb toward a target behind";
        G_FreeEntity(rocket);
        G_FreeEntity(target);
    }
}

TEST_F(MissileGuidanceTest, ASidewinderAheadClimbsAndTurnsTowardItsTarget)
{
    const Weapon sidewinder = Register("guided_sidewinder_mp", GuidedWeapon_Rocket("Sidewinder"));
    // 1000 ahead, 500 to the right and 200 above the rocket, so both corrections have a definite
    // sign.
    game_entity_t *rocket = Fire(sidewinder, Marker(1000.0f, -500.0f, 300.0f));
    G_MissileGuide(rocket);
    EXPECT_LT(rocket->s.lerp.pos.trDelta[1], 0.0f) << "turns right";
    EXPECT_GT(rocket->s.lerp.pos.trDelta[2], 0.0f) << "climbs";
}

TEST_F(MissileGuidanceTest, AHeatSeekerHalvesItsVelocitysDifferenceToTheTargetEachFrame)
{
    const Weapon seeker = Register("guided_heat_mp", GuidedWeapon_Rocket("HeatSeeking"));
    game_entity_t *rocket = Fire(seeker, Marker(0.0f, 1000.0f, 100.0f));
    G_MissileGuide(rocket);
    // The velocity is (1000, 0, 0) and the wanted one, due north at the same speed, is (0, 1000,
    // 0). Half the difference gives (500, 500, 0), so the missile slows while it turns.
    EXPECT_FLOAT_EQ(500.0f, rocket->s.lerp.pos.trDelta[0]);
    EXPECT_FLOAT_EQ(500.0f, rocket->s.lerp.pos.trDelta[1]);
    EXPECT_FLOAT_EQ(0.0f, rocket->s.lerp.pos.trDelta[2]);
}

TEST_F(MissileGuidanceTest, AHellfireClimbsGentlyUntilItsArcSufficesThenDivesForGood)
{
    const Weapon hellfire = Register("guided_hellfire_mp", GuidedWeapon_Rocket("Hellfire"));
    game_entity_t *rocket = Fire(hellfire, Marker(3000.0f, 0.0f, 0.0f));
    G_MissileGuide(rocket);
    // The wanted climb is capped at 0.3 of the speed; the climb itself at missileHellfireUpAccel.
    EXPECT_FLOAT_EQ(1.0f, rocket->s.lerp.pos.trDelta[2]);
    // For a hellfire trDuration serves as the dive flag: 0 while it climbs, 1 once it dives.
    EXPECT_EQ(0, rocket->s.lerp.pos.trDuration);
    // A steep climb set by hand stands in for the many frames it would take at 1 unit/s a frame.
    rocket->s.lerp.pos.trDelta[2] = 400.0f;
    G_MissileGuide(rocket);
    EXPECT_EQ(1, rocket->s.lerp.pos.trDuration) << "diving";
    EXPECT_FLOAT_EQ(400.0f, rocket->s.lerp.pos.trDelta[2]) << "no acceleration in the frame it turns";
    // The dive starts in one call and steers in the next, so a third call is needed to see the
    // velocity drop.
    G_MissileGuide(rocket);
    EXPECT_LT(rocket->s.lerp.pos.trDelta[2], 400.0f) << "steers down at its target";
}

TEST_F(MissileGuidanceTest, WeaponDataThatCannotSteerLeavesTheMissileUnsteered)
{
    WeaponFields noAccel = GuidedWeapon_Rocket("Sidewinder");
    // The turning radius is the speed squared over this acceleration, so 0 has no usable result
    // and must be caught before the division.
    noAccel.insert(noAccel.begin(), {"maxSteeringAccel", "0"});
    WeaponFields negative = GuidedWeapon_Rocket("Hellfire");
    negative.insert(negative.begin(), {"maxSteeringAccel", "-5"});
    for (const Weapon weapon : {Register("guided_noaccel_mp", noAccel), Register("guided_negaccel_mp", negative)}) {
        // At 100 behind and 2200 to the right a sidewinder with working data does turn, and the
        // target is also 400 above. An unchanged velocity therefore comes from the weapon data and
        // not from the target's place.
        game_entity_t *rocket = Fire(weapon, Marker(-100.0f, -2200.0f, 500.0f));
        G_MissileGuide(rocket);
        EXPECT_FLOAT_EQ(1000.0f, rocket->s.lerp.pos.trDelta[0]);
        EXPECT_FLOAT_EQ(0.0f, rocket->s.lerp.pos.trDelta[1]);
        EXPECT_FLOAT_EQ(0.0f, rocket->s.lerp.pos.trDelta[2]);
    }
}

TEST_F(MissileGuidanceTest, ATVGuidedMissileAtItsSpeedDipsBy50AndRecoversTheNextFrame)
{
    const Weapon tv = Register("guided_tv_mp", GuidedWeapon_Rocket("TVGuided"));
    game_entity_t *rocket = Fire(tv, nullptr);
    const WeaponDef *def = BG_GetWeaponDef(tv);
    // The numbers below hold only from exactly 1000, so the test stops here if the launch speed
    // differs.
    ASSERT_FLOAT_EQ(1000.0f, Speed(rocket));
    // The throttle does not hold the speed steady: at 1000 the missile loses 50, and below it
    // gains 50 back, so it swings between 950 and 1000.
    G_MissileGuidedAdvance(rocket, def);
    EXPECT_FLOAT_EQ(950.0f, Speed(rocket));
    G_MissileGuidedAdvance(rocket, def);
    EXPECT_FLOAT_EQ(1000.0f, Speed(rocket));
    EXPECT_TRUE(rocket->missile.status & MISSILE_STATUS_BOOST_ARMED) << "the boost button is up";
}

TEST_F(MissileGuidanceTest, ATVGuidedMissileLaunchedWithFireHeldDetonatesOnlyAfterARelease)
{
    const Weapon tv = Register("guided_tv_mp", GuidedWeapon_Rocket("TVGuided"));
    game_entity_t *player = Player();
    // A reference into the player's current command, so each later assignment acts as the owner's
    // input for the next think.
    uint32_t &buttons = player->client->sess.cmd.buttons[0];
    // Must be set before the launch, which is what makes the button count as held since then.
    buttons = BUTTON_ATTACK;
    const vec3_t view = {-12.5f, 135.0f, 0.0f};
    // Also before the launch, which saves these angles in guidedMissileReturnAngles.
    Vec3Copy(view, player->client->ps.viewangles);
    game_entity_t *rocket = Fire(tv, nullptr, player);
    EXPECT_EQ(rocket->s.number, player->client->ps.viewlocked_entNum) << "the owner watches the missile";
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(view[i], player->client->guidedMissileReturnAngles[i]) << "kept for the return, " << i;
    for (int i = 0; i < 3; ++i) {
        NextFrame();
        G_MissileThink(rocket);
        ASSERT_TRUE(rocket->r.inuse) << "fire held since the launch";
    }
    // One think has to see the button up; that release lets the next press detonate the missile.
    buttons = 0;
    NextFrame();
    G_MissileThink(rocket);
    ASSERT_TRUE(rocket->r.inuse);
    buttons = BUTTON_ATTACK;
    NextFrame();
    G_MissileThink(rocket);
    // Detonating frees the entity, so its slot is no longer in use.
    EXPECT_FALSE(rocket->r.inuse) << "detonated";
}

TEST_F(MissileGuidanceTest, ALinkedMissileGains100PerFrameUpTo3000)
{
    const Weapon hellfire = Register("guided_hellfire_mp", GuidedWeapon_Rocket("Hellfire"));
    game_entity_t *player = Player();
    game_entity_t *rocket = Fire(hellfire, Marker(3000.0f, 0.0f, 0.0f), player);
    // The controlled step works for a linked missile alone; after the unlink below it returns
    // false.
    ASSERT_TRUE(G_LinkPlayerToMissile(rocket));
    EXPECT_TRUE(G_IsClientControlledMissile(&player->client->ps));
    struct Case {
        float from;
        float expected;
    } cases[] = {{1000.0f, 1100.0f}, {2950.0f, 3000.0f}, {3000.0f, 3000.0f}, {3100.0f, 3075.0f}};
    // 1000 gains the full 100; 2950 would reach 3050 and is held at 3000; 3000 stays. A missile
    // that is already faster is not cut to the limit at once: 3100 loses 25 in the frame.
    for (const Case &c : cases) {
        Vec3Set(rocket->s.lerp.pos.trDelta, c.from, 0.0f, 0.0f);
        vec3_t origin;
        ASSERT_TRUE(G_MissileControlledStep(rocket, origin));
        EXPECT_FLOAT_EQ(c.expected, Speed(rocket)) << "from " << c.from;
    }
    EXPECT_TRUE(G_UnlinkPlayerFromMissile(rocket));
    EXPECT_EQ(ENTITYNUM_NONE, player->client->ps.viewlocked_entNum);
    vec3_t origin;
    EXPECT_FALSE(G_MissileControlledStep(rocket, origin));
}

// A player steering a missile looks and aims along it: his gun axes are the missile's, as his view
// axes are, whatever his own aim.
TEST_F(MissileGuidanceTest, ASteeringPlayersGunPointsAlongTheMissile)
{
    const Weapon hellfire = Register("guided_hellfire_mp", GuidedWeapon_Rocket("Hellfire"));
    game_entity_t *player = Player();
    game_entity_t *rocket = Fire(hellfire, Marker(3000.0f, 0.0f, 0.0f), player);
    ASSERT_TRUE(G_LinkPlayerToMissile(rocket));
    // Pitch 30 and yaw 90 differ from the player's own aim of 0, so axes taken from the wrong
    // source would not match.
    Vec3Set(rocket->r.currentAngles, 30.0f, 90.0f, 0.0f);
    player->client->aimAngles[0] = 0.0f;
    player->client->aimAngles[1] = 0.0f;
    vec3_t gun[3];
    vec3_t view[3];
    vec3_t missile[3];
    G_GetPlayerGunDirection(player, gun[0], gun[1], gun[2]);
    G_GetPlayerViewDirection(player, view[0], view[1], view[2]);
    AnglesToVectors(rocket->r.currentAngles, missile[0], missile[1], missile[2]);
    for (int axis = 0; axis < 3; ++axis) {
        for (int i = 0; i < 3; ++i) {
            EXPECT_FLOAT_EQ(missile[axis][i], gun[axis][i]) << axis << " " << i;
            EXPECT_FLOAT_EQ(missile[axis][i], view[axis][i]) << axis << " " << i;
        }
    }
    EXPECT_TRUE(G_UnlinkPlayerFromMissile(rocket));
}

// The owner's command turns a linked missile by its stick, where its controlled flight heads.
TEST_F(MissileGuidanceTest, APlayersCommandSteersTheMissileItIsLinkedTo)
{
    const Weapon hellfire = Register("guided_hellfire_mp", GuidedWeapon_Rocket("Hellfire"));
    // The command run asks the server about its clients and moves through the shared movement.
    struct ClientRun {
        // Setup and cleanup sit in a constructor and destructor, so the cleanup also runs when a
        // failed ASSERT returns from the test early; bgs and svs are globals that later tests
        // would otherwise find changed.
        ClientRun()
        {
            SV_AllocClientArrays(MAX_CLIENTS);
            bgs = &level_bgs;
        }
        ~ClientRun()
        {
            bgs = nullptr;
            SV_FreeClientArrays();
            std::memset(&svs, 0, sizeof(svs));
        }
    } run;
    game_entity_t *player = Player();
    player->s.number = 0;
    player->client->sess.connected = CON_CONNECTED;
    const vec3_t at = {-50.0f, 0.0f, 100.0f};
    // Comes before the launch and the link, because both write the owner's view lock into this
    // same player state.
    PmoveFakeWorld::InitPlayerState(&player->client->ps, at, level.time);
    game_entity_t *rocket = Fire(hellfire, Marker(3000.0f, 0.0f, 0.0f), player);
    ASSERT_TRUE(G_LinkPlayerToMissile(rocket));
    // The same start angles as expected below; the two must be kept equal.
    Vec3Set(rocket->s.lerp.apos.trBase, 10.0f, 0.0f, 0.0f);
    user_cmd_t cmd = {};
    // Makes the command 50 ms long, which is the duration handed to BG_ApplyStickToAngles for the
    // expected angles.
    cmd.serverTime = player->client->ps.commandTime + 50;
    cmd.forwardmove = 127;
    cmd.rightmove = -127;
    vec3_t expected = {10.0f, 0.0f, 0.0f};
    BG_ApplyStickToAngles(expected, &cmd, 50);
    // Without this the test could pass with a stick that turns nothing, since both sides would
    // keep their start angles.
    ASSERT_NE(expected[1], 0.0f);
    G_RunClientCommand(player, &cmd);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(expected[i], rocket->s.lerp.apos.trBase[i]) << i;
        // The entity's current angles must follow the trajectory's in the same command, not a
        // frame later.
        EXPECT_EQ(rocket->s.lerp.apos.trBase[i], rocket->r.currentAngles[i]) << i;
    }
}

TEST_F(MissileGuidanceTest, AnUnstableProjectileStartsTurningAfterItsDistanceAtItsSpeed)
{
    const Weapon unstable = Register("guided_unstable_mp", GuidedWeapon_Destabilising());
    game_entity_t *rocket = Fire(unstable, nullptr);
    // 200 units at 1000 units/s: straight for 200 ms.
    EXPECT_EQ(200, rocket->missile.destabilizeTime);
    // Four frames of 50 ms reach 200 ms exactly, and the missile still flies straight.
    for (int i = 0; i < 4; ++i) {
        NextFrame();
        G_MissileThink(rocket);
    }
    EXPECT_FALSE(rocket->flags & FL_MISSILE_DESTABILIZING);
    NextFrame();
    G_MissileThink(rocket);
    NextFrame();
    G_MissileThink(rocket);
    ASSERT_TRUE(rocket->flags & FL_MISSILE_DESTABILIZING);
    // The field held the start of the turning until now; once the missile turns, it has moved on
    // to 500.
    EXPECT_EQ(500, rocket->missile.destabilizeTime);
    // The turn bends the path without changing the speed.
    EXPECT_NEAR(1000.0f, Speed(rocket), 0.01f);
    EXPECT_NE(0.0f, rocket->missile.curvature[0] + rocket->missile.curvature[1] + rocket->missile.curvature[2]);
}

// A javelin leaves the launcher climbing and from its right side: 2.5 units for a fired one, 10
// for one launched with its own velocity.
TEST_F(MissileGuidanceTest, AJavelinLeavesClimbingFromTheLaunchersRight)
{
    const Weapon javelin = Register("guided_javelin_mp", GuidedWeapon_Rocket("Javelin"));
    game_entity_t *target = Marker(2000.0f, 0.0f, 0.0f);
    game_entity_t *fired = Fire(javelin, target);
    EXPECT_FLOAT_EQ(-2.5f, fired->r.currentOrigin[1]) << "yaw 0: the right is -y";
    // The launch direction is (1, 0, 0.3) made unit length: 1² + 0.3² = 1.09, so the climb is 300
    // / 1.044, about 287.
    EXPECT_NEAR(1000.0f * 0.3f / std::sqrt(1.09f), fired->s.lerp.pos.trDelta[2], 1.0f);

    const vec3_t start = {0.0f, 0.0f, 100.0f}, east = {1.0f, 0.0f, 0.0f}, velocity = {500.0f, 0.0f, 0.0f};
    game_entity_t *launched =
        G_FireMissileWithVelocity(Marker(-50.0f, 0.0f, 100.0f), javelin, start, east, velocity, target, nullptr);
    ASSERT_TRUE(launched);
    EXPECT_FLOAT_EQ(-10.0f, launched->r.currentOrigin[1]);
    // The given velocity replaces the weapon's speed of 1000.
    EXPECT_FLOAT_EQ(500.0f, launched->s.lerp.pos.trDelta[0]) << "its own velocity";
}

// A missile launched with its own velocity flies as a fired rocket does: a TV-guided one can be
// shot down and takes its owner's view, and an exploding rocket hits what a plain missile passes.
TEST_F(MissileGuidanceTest, AMissileLaunchedWithItsVelocityIsGuidedAndClippedAsAFiredRocket)
{
    const vec3_t start = {0.0f, 0.0f, 100.0f}, east = {1.0f, 0.0f, 0.0f}, velocity = {500.0f, 0.0f, 0.0f};
    const Weapon tv = Register("guided_tv_mp", GuidedWeapon_Rocket("TVGuided"));
    game_entity_t *player = Player();
    game_entity_t *launched = G_FireMissileWithVelocity(player, tv, start, east, velocity, nullptr, nullptr);
    ASSERT_TRUE(launched);
    EXPECT_EQ(launched->s.number, player->client->ps.viewlocked_entNum) << "the owner watches the missile";
    EXPECT_EQ(1, launched->takedamage);
    EXPECT_EQ(10000, launched->health);
    // Both bits of the mask must be set; other contents are left open.
    EXPECT_EQ(0x2100, launched->r.contents & 0x2100);
    EXPECT_EQ(0x10u, launched->r.svFlags & 0x10u);

    WeaponFields exploding = GuidedWeapon_Rocket("None");
    exploding.insert(exploding.begin(), {"impactType", "rocket_explode"});
    const Weapon rocket = Register("guided_exploding_mp", exploding);
    game_entity_t *marker = Marker(-50.0f, 0.0f, 100.0f);
    // The same literal is expected from both ways of launching, so a change to the mask in one of
    // them alone fails here.
    EXPECT_EQ(0x280ec93, G_FireMissileWithVelocity(marker, rocket, start, east, velocity, nullptr, nullptr)->clipmask);
    EXPECT_EQ(0x280ec93, Fire(rocket, nullptr, marker)->clipmask);
}

// A projectile that may destabilise keeps its launcher's stability; one that may not is stable.
TEST_F(MissileGuidanceTest, AnUnstableProjectileInheritsItsLaunchersStability)
{
    const Weapon unstable = Register("guided_unstable_mp", GuidedWeapon_Destabilising());
    const Weapon steady = Register("guided_steady_mp", GuidedWeapon_Rocket("None"));
    game_entity_t *launcher = Marker(-50.0f, 0.0f, 100.0f);
    // The order of the three shots matters, as they share one launcher. Its flag is clear for the
    // first two: the unstable rocket takes that over, while the steady one is stable regardless.
    // Then the flag is set and the unstable rocket inherits it.
    EXPECT_FALSE(Fire(unstable, nullptr, launcher)->flags & FL_STABLE_MISSILES);
    EXPECT_TRUE(Fire(steady, nullptr, launcher)->flags & FL_STABLE_MISSILES);
    launcher->flags |= FL_STABLE_MISSILES;
    EXPECT_TRUE(Fire(unstable, nullptr, launcher)->flags & FL_STABLE_MISSILES);
}

// While the host migrates, a TV-guided missile holds still; other missiles fly on.
TEST_F(MissileGuidanceTest, ATVGuidedMissileWaitsOutAHostMigration)
{
    const Weapon tv = Register("guided_tv_mp", GuidedWeapon_Rocket("TVGuided"));
    const Weapon plain = Register("guided_plain_mp", GuidedWeapon_Rocket("None"));
    game_entity_t *camera = Fire(tv, nullptr);
    game_entity_t *rocket = Fire(plain, nullptr);
    // Both positions are taken before the frame; the plain rocket shows that time did pass while
    // the TV-guided one stood still.
    const float cameraX = camera->r.currentOrigin[0], rocketX = rocket->r.currentOrigin[0];
    migGlob.migrating = 1;
    NextFrame();
    G_MissileThink(camera);
    G_MissileThink(rocket);
    // Cleared before the checks and the next think; the flag is global and must not outlast this
    // test.
    migGlob.migrating = 0;
    EXPECT_EQ(cameraX, camera->r.currentOrigin[0]);
    EXPECT_GT(rocket->r.currentOrigin[0], rocketX);
    NextFrame();
    G_MissileThink(camera);
    // The hold ends with the migration: the first think afterwards moves the missile again.
    EXPECT_GT(camera->r.currentOrigin[0], cameraX);
}

} // namespace
