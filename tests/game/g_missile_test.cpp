// Grenades and rockets: launch timing, fuses, the missile trace, leaving the world, bouncing,
// resting, rolling and riding a lift, impacts on players, shields and water, duds and bolts.
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "bgame/bg_event_numbers.h"
#include "bgame/bg_movers.h"
#include "bgame/bg_trajectory.h"
#include "bgame/bg_weapons.h"
#include "clientscript/scr_entity.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_threads.h"
#include "game/g_csindex.h"
#include "bgame/bg_pmove.h"
#include "game/g_corpse.h"
#include "game/g_dobj.h"
#include "game/g_dvars.h"
#include "game/g_main.h"
#include "game/g_missile.h"
#include "game/g_missile_flight.h"
#include "game/g_missile_bounce.h"
#include "game/g_missile_impact.h"
#include "game/g_scr_const.h"
#include "game/g_scr_mover.h"
#include "game/g_tagging.h"
#include "game/g_test_support.h"
#include "game/g_utils.h"
#include "game/g_weapon.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "server/sv_world.h"
#include "xanim/dobj.h"
#include "support/cl_debug_capture.h"
#include "support/engine_env.h"
#include "support/game_test_weapons.h"
#include "support/game_test_model.h"
#include "support/missile_test_map.h"

namespace {

// Base fixture for the missile tests. The thrower is a plain entity without a client, for launches
// that must not depend on player state; tests that need a client call Player(), which borrows slot
// 0. Most tests build a trace by hand and pass it to the impact code, so the contact is exact; the
// others step the missile's think.
class MissileTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        // Built after the base fixture is up and dropped in ReleaseTestData, not in TearDown, so
        // the base class decides when the weapons go.
        m_weapons.emplace(false);
        m_thrower = G_Spawn();
        const vec3_t origin = {-100.0f, 0.0f, 64.0f};
        G_SetEntityOrigin(m_thrower, origin);
    }
    void TearDown() override
    {
        // Slot 0 was filled in by hand and not spawned, so it is emptied by hand before the base
        // teardown runs.
        if (m_player) {
            m_player->client = nullptr;
            m_player->r.inuse = 0;
        }
        GameTest::TearDown();
    }
    void ReleaseTestData() override { m_weapons.reset(); }

    // Builds a thrown weapon that keeps 0.6 of its speed along a surface and 0.4 across it unless
    // the test says otherwise. A test that passes a parallelDefaultBounce of 0.1 puts it ahead of
    // the 0.6 here, and 0.1 holds.
    Weapon Grenade(const std::string &name, WeaponFields extra = {})
    {
        WeaponFields fields = {{"weaponType", "grenade"},          {"inventoryType", "offhand"},
                               {"projExplosionType", "grenade"},   {"parallelDefaultBounce", "0.6"},
                               {"perpendicularDefaultBounce", "0.4"}};
        // The first value of a key counts: the test's own come first.
        fields.insert(fields.begin(), extra.begin(), extra.end());
        return BG_MakeWeapon(m_weapons->Register(name, fields));
    }
    // Builds a projectile that explodes on impact, flies 1000 units/s, lives 10 seconds and does
    // 50 contact damage. No explosion radius is set, so a test that wants splash must add one.
    Weapon Rocket(const std::string &name, WeaponFields extra = {})
    {
        WeaponFields fields = {{"weaponType", "projectile"}, {"inventoryType", "primary"},
                               {"projExplosionType", "rocket"}, {"projImpactExplode", "1"},
                               {"projectileSpeed", "1000"},     {"projectileLifetime", "10"},
                               {"damage", "50"}};
        // The first value of a key counts: the test's own come first.
        fields.insert(fields.begin(), extra.begin(), extra.end());
        return BG_MakeWeapon(m_weapons->Register(name, fields));
    }
    // Every call hands back the same slot, made healthy again, so a test can hold one player at a
    // time.
    game_entity_t *Player()
    {
        m_player = &g_entities[0];
        m_player->r.inuse = 1;
        m_player->client = &g_clients[0];
        // A launch by a player takes the time of his last command into account. Setting it to the
        // level's time means no lag unless a test sets one.
        m_player->client->lastCmdTime = level.time;
        // Zero would name entity 0, which is this very player, so the field needs the explicit
        // "none".
        m_player->client->ps.throwBackGrenadeOwner = ENTITYNUM_NONE;
        m_player->takedamage = 1;
        m_player->health = 100;
        return m_player;
    }
    // A solid 16-unit box with 100 health that explosions can reach.
    static game_entity_t *Target(float x, float y, float z)
    {
        game_entity_t *target = G_Spawn();
        const vec3_t origin = {x, y, z};
        const vec3_t mins = {-8.0f, -8.0f, -8.0f}, maxs = {8.0f, 8.0f, 8.0f};
        G_SetEntityOrigin(target, origin);
        Vec3Copy(mins, target->r.mins);
        Vec3Copy(maxs, target->r.maxs);
        target->r.contents = 1;
        target->takedamage = 1;
        target->health = 100;
        // Linked last: the world files an entity by its origin, bounds and contents, so these must
        // be set first.
        SV_LinkEntity(target);
        return target;
    }
    // Runs missile frames until the missile rests, is gone, or the frames run out.
    void Fly(game_entity_t *missile, int frames)
    {
        for (int i = 0; i < frames && missile->r.inuse && missile->s.lerp.pos.trType != TR_STATIONARY; ++i) {
            // The old time has to be saved before the clock moves, since the two times bound the
            // 50 ms the missile flies in this frame. The missile is a slot of g_entities, so the
            // loop may still test it after it was freed.
            level.previousTime = level.time;
            level.time += 50;
            G_MissileThink(missile);
        }
    }
    static bool HasEvent(const entity_state_t &es, int event)
    {
        // Looks through every slot of the event ring, not just the newest, so an event raised
        // earlier and not yet overwritten counts too.
        for (uint8_t e : es.events)
            if (e == event)
                return true;
        return false;
    }
    static bool HasPlayerEvent(const player_state_t &ps, int event)
    {
        for (int e : ps.predictableEvents)
            if (e == event)
                return true;
        return false;
    }
    // Makes the trace an impact would have brought, with no geometry behind it. The fraction puts
    // the contact in the middle of the frame; bounce tests that need the frame's end set it to 1.
    // The world is passed as an entity hit as well, under ENTITYNUM_WORLD.
    static TraceResults Hit(int entnum, const vec3_t normal, int hitLoc = 0, int sflags = 0)
    {
        TraceResults trace{};
        trace.fraction = 0.5f;
        trace.hitType = TRACE_HITTYPE_ENTITY;
        trace.hitId = static_cast<uint16_t>(entnum);
        trace.partGroup = static_cast<uint16_t>(hitLoc);
        trace.sflags = sflags;
        Vec3Copy(normal, trace.normal);
        return trace;
    }

    // Optional, so that SetUp can build it late and ReleaseTestData can destroy it before the
    // fixture itself goes.
    std::optional<GameTestWeapons> m_weapons;
    game_entity_t *m_thrower = nullptr;
    game_entity_t *m_player = nullptr;
};

TEST_F(MissileTest, APlayersGrenadeCountsAsLaunchedAfterADelayBySpeed)
{
    const Weapon frag = Grenade("m_frag_mp", {{"fuseTime", "3"}});
    game_entity_t *player = Player();
    const vec3_t start = {0.0f, 0.0f, 64.0f};
    struct Case {
        float speed;
        int delay;
    };
    // The faster the throw, the shorter the delay: 50 ms at 600 units/s and 20 ms at 1200. The
    // relation is not a straight line, as 900 would then give 35 and not 32.
    for (const Case c : {Case{1200.0f, 20}, Case{600.0f, 50}, Case{900.0f, 32}}) {
        const vec3_t velocity = {c.speed, 0.0f, 0.0f};
        game_entity_t *grenade = G_FireGrenade(player, start, velocity, frag, 0, false, 3000);
        ASSERT_TRUE(grenade);
        EXPECT_EQ(level.time + c.delay, grenade->s.lerp.u.missile.launchTime) << c.speed;
        EXPECT_EQ(ET_MISSILE, grenade->s.eType);
        EXPECT_EQ(TR_GRAVITY, grenade->s.lerp.pos.trType);
        G_FreeEntity(grenade);
    }
}

TEST_F(MissileTest, FusesDefaultTo30SecondsAndNeverPass60)
{
    // A player's grenade without a timed detonation has no explode time of its own.
    const Weapon noFuse = Grenade("m_nofuse_mp");
    const vec3_t start = {0.0f, 0.0f, 64.0f};
    const vec3_t velocity = {100.0f, 0.0f, 0.0f};
    // This weapon has no timed detonation and the call passes a fuse of 0, so the think time falls
    // back to 30000 ms from now.
    game_entity_t *grenade = G_FireGrenade(Player(), start, velocity, noFuse, 0, false, 0);
    ASSERT_TRUE(grenade);
    EXPECT_EQ(level.time + 30000, grenade->thinkTime);
    G_FreeEntity(grenade);
    const Weapon frag = Grenade("m_frag_mp", {{"fuseTime", "3"}, {"timedDetonation", "1"}});
    grenade = G_FireGrenade(m_thrower, start, velocity, frag, 0, false, 3000);
    EXPECT_EQ(level.time, grenade->s.lerp.u.missile.launchTime); // no player: no delay
    EXPECT_EQ(level.time + 3000, grenade->thinkTime);
    G_FreeEntity(grenade);
    // The time passed to the call counts, not the weapon's fuseTime of 3 seconds: 90000 ms is
    // asked for and cut to 60000.
    grenade = G_FireGrenade(m_thrower, start, velocity, frag, 0, false, 90000);
    EXPECT_EQ(level.time + 60000, grenade->thinkTime);
    G_FreeEntity(grenade);
}

// A grenade handed to rigid-body physics starts at the throw's start, however far behind the
// level its thrower's command lags; its body takes the throw's velocity.
TEST_F(MissileTest, ARigidBodyGrenadeStartsAtTheThrowsStart)
{
    const Weapon frag = Grenade("m_frag_mp", {{"fuseTime", "3"}});
    game_entity_t *player = Player();
    // With the command 100 ms behind, a path begun at the command's time would already be 60 units
    // along x (600 units/s for 0.1 s). The checks below want the untouched start and the level's
    // own time instead.
    player->client->lastCmdTime = level.time - 100;
    Dvar_SetFromStringByName("grenadeUseRigidBodyPhysics", "1");
    const vec3_t start = {0.0f, 0.0f, 64.0f};
    const vec3_t velocity = {600.0f, 0.0f, 300.0f};
    game_entity_t *grenade = G_FireGrenade(player, start, velocity, frag, 0, false, 3000);
    // Switched back before the first assertion, so a failure that ends the test early cannot leave
    // rigid-body grenades on for later launches.
    Dvar_SetFromStringByName("grenadeUseRigidBodyPhysics", "0");
    ASSERT_TRUE(grenade);
    const trajectory_t &pos = grenade->s.lerp.pos;
    ASSERT_EQ(TR_PHYSICS, pos.trType);
    EXPECT_EQ(TR_PHYSICS, grenade->s.lerp.apos.trType);
    EXPECT_EQ(level.time, pos.trTime);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(start[i], pos.trBase[i]) << i;
        EXPECT_EQ(velocity[i], pos.trDelta[i]) << i;
    }
    G_FreeEntity(grenade);
}

TEST_F(MissileTest, ALaunchWithABrokenNumberMakesNoMissile)
{
    const Weapon frag = Grenade("m_frag_mp");
    const Weapon rocket = Rocket("m_rocket_mp");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Only whether the numbers are finite matters here, so this one vector serves as a start, a
    // direction and a velocity.
    const vec3_t good = {0.0f, 0.0f, 64.0f};
    const vec3_t badStart = {nan, 0.0f, 64.0f};
    const vec3_t badVelocity = {0.0f, inf, 0.0f};
    // The count is compared at the end as well as the null results, so a launch that spawned an
    // entity first and refused afterwards would show.
    const int before = level.num_entities;
    EXPECT_FALSE(G_FireGrenade(m_thrower, badStart, good, frag, 0, false, 0));
    EXPECT_FALSE(G_FireGrenade(m_thrower, good, badVelocity, frag, 0, false, 0));
    EXPECT_FALSE(G_FireRocket(m_thrower, rocket, badStart, good, good, nullptr, nullptr));
    EXPECT_FALSE(G_FireMissileWithVelocity(m_thrower, rocket, good, good, badVelocity, nullptr, nullptr));
    EXPECT_EQ(before, level.num_entities);
}

TEST_F(MissileTest, ATraceStartingInSolidHasNoFractionAndFacesBack)
{
    const Weapon frag = Grenade("m_frag_mp");
    TraceResults trace;
    const vec3_t start = {0.0f, 0.0f, 16.0f}; // inside the crate
    const vec3_t end = {0.0f, 40.0f, 16.0f};
    G_MissileTrace(&trace, start, end, ENTITYNUM_NONE, 0x280e893, frag);
    EXPECT_EQ(0.0f, trace.fraction);
    // With no surface to take a normal from, the trace gives the reverse of its own direction:
    // start to end runs along +y, so the normal is (0, -1, 0).
    EXPECT_FLOAT_EQ(-1.0f, trace.normal[1]);
}

TEST_F(MissileTest, AMissileOutsideTheWorldIsRemoved)
{
    const Weapon frag = Grenade("m_frag_mp");
    const vec3_t start = {5000.0f, 0.0f, 64.0f};
    // Launched at rest, so it is the place itself that puts the grenade out of the world, not a
    // step across the edge.
    const vec3_t velocity = {0.0f, 0.0f, 0.0f};
    game_entity_t *grenade = G_FireGrenade(m_thrower, start, velocity, frag, 0, false, 3000);
    ASSERT_TRUE(grenade);
    CmdPrintCapture printed;
    Fly(grenade, 1);
    EXPECT_FALSE(grenade->r.inuse);
    // The message carries the launch position with z still 64, before any fall in this frame.
    EXPECT_TRUE(printed.Saw("Removing missile at position  ( 5000.000000, 0.000000, 64.000000 )\n"));
}

TEST_F(MissileTest, StickToAllRestsAtTheWallAndStickToGroundBouncesOffIt)
{
    // Into the east wall at x = 128, slowly: a frame's step past the world's edge removes a missile.
    const vec3_t start = {100.0f, 60.0f, 64.0f};
    // At 250 units/s a frame covers 12.5 units, so the 28 units to the wall are used up in the
    // third frame.
    const vec3_t velocity = {250.0f, 0.0f, 100.0f};
    game_entity_t *sticky = G_FireGrenade(m_thrower, start, velocity, Grenade("m_sticky_mp", {{"stickiness", "Stick to all"}}),
                                          0, false, 3000);
    Fly(sticky, 20);
    ASSERT_TRUE(sticky->r.inuse);
    EXPECT_EQ(TR_STATIONARY, sticky->s.lerp.pos.trType);
    EXPECT_NEAR(128.0f, sticky->r.currentOrigin[0], 2.0f);
    // The grenade reached the wall while still near its launch height of 64, so a rest on the
    // floor after sliding down would fail here.
    EXPECT_GT(sticky->r.currentOrigin[2], 40.0f); // at the wall, not on the floor

    game_entity_t *ground = G_FireGrenade(m_thrower, start, velocity,
                                          Grenade("m_ground_mp", {{"stickiness", "Stick to ground"}}), 0, false, 3000);
    // Four frames are enough to reach the wall in the third and bounce, but too few to come to
    // rest on the floor, so the reversed x speed can be seen.
    Fly(ground, 4);
    ASSERT_TRUE(ground->r.inuse);
    EXPECT_NE(TR_STATIONARY, ground->s.lerp.pos.trType);
    EXPECT_LT(ground->s.lerp.pos.trDelta[0], 0.0f); // back off the wall
    Fly(ground, 60);
    EXPECT_EQ(TR_STATIONARY, ground->s.lerp.pos.trType);
    EXPECT_NEAR(0.0f, ground->r.currentOrigin[2], 2.0f); // rests on the floor
}

TEST_F(MissileTest, ASlowRollingGrenadeOnAFloorRollsWhereOthersBounce)
{
    const Weapon roller = Grenade("m_roll_mp", {{"isRollingGrenade", "1"}});
    const Weapon plain = Grenade("m_plain_mp");
    const vec3_t start = {-80.0f, 60.0f, 1.0f};
    const vec3_t velocity = {200.0f, 0.0f, -20.0f}; // under 25 units/s into the floor
    EngineEnv_SetFloat("grenadeBumpFreq", 0.0f); // no random bump off the floor
    const vec3_t up = {0.0f, 0.0f, 1.0f};
    const vec3_t direction = {1.0f, 0.0f, 0.0f};
    // The frame gets no length, so wherever the trace's fraction falls inside it, the contact is
    // at level.time.
    level.previousTime = level.time;
    game_entity_t *rolling = G_FireGrenade(m_thrower, start, velocity, roller, 0, false, 3000);
    game_entity_t *bouncing = G_FireGrenade(m_thrower, start, velocity, plain, 0, false, 3000);
    const TraceResults floor = Hit(ENTITYNUM_WORLD, up);
    // Both grenades get the very same hit from the same start and speed. The isRollingGrenade
    // field alone makes one follow the floor and the other leave it.
    MissileImpact(rolling, &floor, rolling->r.currentOrigin, direction);
    MissileImpact(bouncing, &floor, bouncing->r.currentOrigin, direction);
    EXPECT_NEAR(0.0f, rolling->s.lerp.pos.trDelta[2], 0.01f); // along the floor
    EXPECT_GT(rolling->s.lerp.pos.trDelta[0], 50.0f);
    EXPECT_EQ(TR_LINEAR, rolling->s.lerp.apos.trType); // spinning as it rolls
    EXPECT_GT(bouncing->s.lerp.pos.trDelta[2], 0.0f); // off the floor
    // The bump frequency is shared state and is put back by hand. The checks above do not end the
    // test when they fail, so this line is still reached.
    EngineEnv_SetFloat("grenadeBumpFreq", 0.3f);
}

// A grenade launched without spin still turns to the floor it bounces off.
TEST_F(MissileTest, ALaunchedGrenadeBouncingOffTheFloorTurnsToIt)
{
    const Weapon frag = Grenade("m_launched_bounce_mp");
    const vec3_t start = {0.0f, 60.0f, 64.0f};
    const vec3_t velocity = {100.0f, 0.0f, -400.0f};
    level.previousTime = level.time;
    game_entity_t *grenade = G_FireGrenade(m_thrower, start, velocity, frag, 0, false, 3000);
    ASSERT_TRUE(grenade);
    ASSERT_EQ(TR_STATIONARY, grenade->s.lerp.apos.trType) << "launched without spin";
    // Tilted by hand, because the grenade starts level in pitch and the check below would pass
    // even if the bounce turned nothing.
    grenade->s.lerp.apos.trBase[0] = 30.0f;
    const vec3_t up = {0.0f, 0.0f, 1.0f};
    TraceResults floor = Hit(ENTITYNUM_WORLD, up);
    // Puts the contact at the very end of the frame instead of the middle, where Hit places it.
    floor.fraction = 1.0f;
    // The grenade must still be moving: the test is about the turn made in a bounce, not the pose
    // taken at rest.
    ASSERT_FALSE(G_MissileBounce(grenade, &floor) && grenade->s.lerp.pos.trType == TR_STATIONARY);
    EXPECT_NEAR(0.0f, grenade->s.lerp.apos.trBase[0], 1e-3f) << "the pitch lies in the floor";
    G_FreeEntity(grenade);
}

// A bounce lifts the missile a tenth off the surface along the normal, but never upward: off a
// floor it keeps its height, off a wall it steps out, under a ceiling it drops.
TEST_F(MissileTest, ABounceLiftsOffTheSurfaceButNeverUp)
{
    const Weapon frag = Grenade("m_lift_off_mp");
    struct Case {
        const char *what;
        vec3_t normal;
        // The expected move away from the surface. The tenth along the normal is kept for the wall
        // and the ceiling, while the floor's would point up and becomes zero.
        vec3_t step;
    };
    const Case cases[] = {
        {"floor", {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f}},
        {"wall", {-1.0f, 0.0f, 0.0f}, {-0.1f, 0.0f, 0.0f}},
        {"ceiling", {0.0f, 0.0f, -1.0f}, {0.0f, 0.0f, -0.1f}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const vec3_t start = {0.0f, 60.0f, 64.0f};
        vec3_t velocity;
        // Sends the grenade straight into the surface at 400 units/s and adds 100 along y, which
        // lies in all three surfaces. For the wall's normal (-1, 0, 0) the velocity is (400, 100,
        // 0).
        Vec3Scale(c.normal, -400.0f, velocity);
        velocity[1] += 100.0f;
        game_entity_t *grenade = G_FireGrenade(m_thrower, start, velocity, frag, 0, false, 3000);
        ASSERT_TRUE(grenade);
        TraceResults trace = Hit(ENTITYNUM_WORLD, c.normal);
        trace.fraction = 1.0f;
        // The bounce's result is not needed; what counts is that the grenade did not come to rest
        // and where it was put.
        G_MissileBounce(grenade, &trace);
        ASSERT_NE(TR_STATIONARY, grenade->s.lerp.pos.trType);
        // The tolerance is a thousandth of the 0.1 step, so a missing or doubled lift shows on any
        // axis.
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(start[i] + c.step[i], grenade->r.currentOrigin[i], 1e-4f) << i;
        G_FreeEntity(grenade);
    }
}

TEST_F(MissileTest, TwoContactsWithOneEntityDamageItOnce)
{
    const Weapon frag = Grenade("m_frag_mp", {{"damage", "10"}});
    // Spawned without bounds and never linked: the hand-made trace names it by number, so no
    // collision has to find it.
    game_entity_t *target = G_Spawn();
    target->takedamage = 1;
    target->health = 100;
    const vec3_t start = {0.0f, 60.0f, 64.0f};
    const vec3_t velocity = {500.0f, 0.0f, 0.0f};
    game_entity_t *grenade = G_FireGrenade(m_thrower, start, velocity, frag, 0, false, 3000);
    const vec3_t normal = {-1.0f, 0.0f, 0.0f};
    const vec3_t direction = {1.0f, 0.0f, 0.0f};
    const TraceResults trace = Hit(target->s.number, normal);
    MissileImpact(grenade, &trace, grenade->r.currentOrigin, direction);
    // The same trace a second time. The weapon does 10 damage, so the health must stay at 90; a
    // second count would give 80.
    MissileImpact(grenade, &trace, grenade->r.currentOrigin, direction);
    EXPECT_EQ(90, target->health);
    G_FreeEntity(grenade);
}

// A launched grenade (a projectile of the grenade class) is held to one damaging contact as a
// thrown one is; another projectile that bounces damages at every contact.
TEST_F(MissileTest, ALaunchedGrenadeDamagesWhatItHitsOnce)
{
    struct Case {
        const char *name;
        const char *weaponClass;
        int health;
    };
    // Each contact is worth 10 damage and there are two: 90 left means one was counted, 80 means
    // both were. The weapon class is the field that differs between the cases.
    for (const Case &c : {Case{"m_launched_frag_mp", "grenade", 90}, Case{"m_bouncing_shell_mp", "rocketlauncher", 80}}) {
        // The impact explosion is turned off so that the projectile outlives the first contact and
        // can make a second.
        const Weapon weapon = Rocket(c.name, {{"weaponClass", c.weaponClass}, {"projImpactExplode", "0"}, {"damage", "10"}});
        // Guards the premise: the class "grenade" must not change the weapon's type, or this would
        // repeat the thrown case.
        ASSERT_EQ(WEAPTYPE_PROJECTILE, BG_GetWeaponDef(weapon)->weaponType);
        game_entity_t *target = G_Spawn();
        target->takedamage = 1;
        target->health = 100;
        const vec3_t start = {0.0f, 60.0f, 64.0f};
        const vec3_t east = {1.0f, 0.0f, 0.0f};
        const vec3_t still = {0.0f, 0.0f, 0.0f};
        game_entity_t *shell = G_FireRocket(m_thrower, weapon, start, east, still, nullptr, nullptr);
        ASSERT_TRUE(shell);
        const vec3_t normal = {-1.0f, 0.0f, 0.0f};
        const TraceResults trace = Hit(target->s.number, normal);
        MissileImpact(shell, &trace, shell->r.currentOrigin, east);
        ASSERT_TRUE(shell->r.inuse) << c.name;
        MissileImpact(shell, &trace, shell->r.currentOrigin, east);
        EXPECT_EQ(c.health, target->health) << c.name;
        // The second contact may have used the projectile up, so it is freed only while its slot
        // is still in use.
        if (shell->r.inuse)
            G_FreeEntity(shell);
        G_FreeEntity(target);
    }
}

// Players with a body model: the root tag "tag_origin" and the head bone "j_head" 32 above it.
// A shield bearer holds a raised shield on the root tag, facing along the entity's angles.
class MissileShieldTest : public MissileTest {
protected:
    static constexpr const char *kBody = "test_missile_body";
    void SetUp() override
    {
        MissileTest::SetUp();
        // The model must exist before GiveBody can name it, and the tag names are looked up once
        // here and held until TearDown.
        m_model.emplace(kBody, "tag_origin", "j_head");
        m_tag = SL_GetString("tag_origin", 0);
        m_head = SL_GetString("j_head", 0);
    }
    void TearDown() override
    {
        // Gives back the string references taken in SetUp.
        SL_RemoveRefToString(m_tag);
        SL_RemoveRefToString(m_head);
        // The player's model object goes while m_player is still a valid player; the base teardown
        // then empties the slot.
        if (m_player)
            G_FreeEntityDObj(m_player);
        MissileTest::TearDown();
    }
    static void GiveBody(game_entity_t *ent) { GameTestModel_Give(ent, kBody); }
    void ReleaseTestData() override
    {
        m_model.reset();
        MissileTest::ReleaseTestData();
    }
    // The yaw goes into the entity's angles, which the shield tag follows, and not into the view
    // angles. The body must be there as well, since the shield hangs on one of its tags.
    game_entity_t *ShieldBearer(float yaw)
    {
        game_entity_t *player = Player();
        player->r.currentAngles[1] = yaw;
        GiveBody(player);
        player->client->riotShieldTagName = static_cast<uint16_t>(m_tag);
        return player;
    }

    std::optional<GameTestModelScope> m_model;
    unsigned int m_tag = 0;
    unsigned int m_head = 0;
};

// The shield's own forward axis decides: met head-on the shield event and the direct flag; from
// behind the hit is no shield hit at all. The player's view plays no part.
TEST_F(MissileShieldTest, ARocketHittingAShieldHeadOnRaisesTheShieldEvent)
{
    const Weapon rocket = Rocket("m_rocket_mp");
    struct Case {
        float shieldYaw, viewYaw;
        bool headOn;
    };
    // A yaw of 180 turns the shield toward the rocket, which flies along +x: the dot product is -1
    // and the hit is direct. A yaw of 0 gives 1, a hit from behind. The view looks the opposite
    // way each time, so reading it would swap the two results.
    for (const Case c : {Case{180.0f, 0.0f, true}, Case{0.0f, 180.0f, false}}) {
        SCOPED_TRACE(c.shieldYaw);
        game_entity_t *player = ShieldBearer(c.shieldYaw);
        player->client->ps.viewangles[1] = c.viewYaw;
        // Remembered so that the new event can be found: it lands in the slot given by the old
        // sequence modulo four.
        const int events = player->client->ps.predictableEventSequence;
        const vec3_t start = {0.0f, 0.0f, 64.0f};
        const vec3_t dir = {1.0f, 0.0f, 0.0f};
        const vec3_t still = {0.0f, 0.0f, 0.0f};
        game_entity_t *missile = G_FireRocket(m_thrower, rocket, start, dir, still, nullptr, nullptr);
        ASSERT_TRUE(missile);
        const vec3_t normal = {-1.0f, 0.0f, 0.0f};
        // Shield location and shield surface flag are set in both cases, so the direction alone
        // has to tell them apart.
        const TraceResults trace = Hit(player->s.number, normal, HITLOC_RIOTSHIELD_INDEX, SURF_FLAGS_RIOTSHIELD);
        EnginePrintCapture capture;
        // Debug output is on just around the impact, since the printed dot product is the one way
        // to see the value the code used.
        Dvar_SetBool(riotshield_debug, true);
        MissileImpact(missile, &trace, missile->r.currentOrigin, dir);
        Dvar_SetBool(riotshield_debug, false);
        ASSERT_EQ(c.headOn ? events + 1 : events, player->client->ps.predictableEventSequence);
        if (c.headOn) {
            EXPECT_EQ(EV_EXPLOSIVE_IMPACT_ON_SHIELD, player->client->ps.predictableEvents[events & 3]);
        }
        EXPECT_TRUE(capture.Saw(c.headOn ? "MissileImpact(), hit shield directly - dotprod was: -1.00\n"
                                         : "MissileImpact(), hit shield directly - dotprod was: 1.00\n"));
        // The rocket explodes either way; the shield event comes on top of that for the direct
        // hit.
        EXPECT_TRUE(HasEvent(missile->s, EV_ROCKET_EXPLODE));
        // The next pass gives the same player a fresh body, so this one is taken off first.
        G_FreeEntityDObj(player);
    }
}

// A dud raises its dud impact and does no splash: a rocket that has not flown its arming
// distance, and a javelin still in its soft launch, whose impact faces back along its flight.
// A blade stuck in a player's head faces along its flight and sits 5 units behind the head's
// bone, linked to it.
TEST_F(MissileShieldTest, ABladeStickingInAHeadSitsBehindItsBone)
{
    const Weapon knife = Grenade("m_blade_mp", {{"stickiness", "Stick to all"}, {"rotate", "1"},
                                                {"rotateType", "Rotate one axis, blade style"}});
    game_entity_t *player = Player();
    GiveBody(player);
    // The speed is 1000 with a direction of (0.8, 0.6, 0). Five units back along it are 4 in x and
    // 3 in y, and the yaw is atan(600 / 800), about 36.87 degrees.
    const vec3_t start = {-40.0f, 0.0f, 64.0f}, velocity = {800.0f, 600.0f, 0.0f};
    game_entity_t *blade = G_FireGrenade(m_thrower, start, velocity, knife, 0, false, 3000);
    ASSERT_TRUE(blade);
    const vec3_t normal = {-1.0f, 0.0f, 0.0f};
    const TraceResults trace = Hit(player->s.number, normal, HITLOC_HEAD);
    // The direction passed here points along -x and differs from the flight, so the yaw checked
    // below must come from the blade's own trajectory.
    MissileImpact(blade, &trace, blade->r.currentOrigin, normal);
    ASSERT_TRUE(blade->tagInfo) << "stuck";
    EXPECT_EQ(player, blade->tagInfo->parent);
    EXPECT_EQ(m_head, blade->tagInfo->name);
    vec3_t head;
    // The bone's place is asked for after the impact and serves as the reference for the offset,
    // so no position of the model is written into the test.
    ASSERT_TRUE(G_DObjGetWorldTagPos(player, m_head, head));
    EXPECT_NEAR(head[0] - 5.0f * 0.8f, blade->r.currentOrigin[0], 1e-3f);
    EXPECT_NEAR(head[1] - 5.0f * 0.6f, blade->r.currentOrigin[1], 1e-3f);
    EXPECT_NEAR(36.869896f, blade->r.currentAngles[1], 1e-3f) << "the yaw of the flight";
    EXPECT_EQ(0.0f, blade->r.currentAngles[0]);
    G_DetachEntity(blade);
    G_FreeEntity(blade);
}

// A bolt into a player keeps the hit location in its index, where the client finds the bone to
// play its effect on, and leaves its grenade on that bone; a dead player's corpse takes his place.
TEST_F(MissileShieldTest, ABoltInAPlayerStrikesTheBoneOfItsHitLocation)
{
    // Registered for its name alone, ahead of the bolt whose grenadeWeapon field refers to it.
    Grenade("m_bolt_charge_mp", {{"fuseTime", "2"}, {"timedDetonation", "1"}});
    const Weapon bolt = Rocket("m_bolt_mp", {{"projExplosionType", "bolt"}, {"grenadeWeapon", "m_bolt_charge_mp"}});
    game_entity_t *player = Player();
    GiveBody(player);
    const vec3_t start = {-40.0f, 0.0f, 64.0f}, dir = {1.0f, 0.0f, 0.0f}, still = {0.0f, 0.0f, 0.0f};
    const vec3_t normal = {-1.0f, 0.0f, 0.0f};
    // Fires a bolt, lets it hit the player's head and returns it with the charge it left, or null
    // for the charge. A charge is known by being a linked missile other than the bolt, so an
    // earlier one must be freed before the next strike or it could be found again.
    const auto strike = [&]() {
        game_entity_t *missile = G_FireRocket(m_thrower, bolt, start, dir, still, nullptr, nullptr);
        const TraceResults trace = Hit(player->s.number, normal, HITLOC_HEAD);
        MissileImpact(missile, &trace, missile->r.currentOrigin, dir);
        game_entity_t *charge = nullptr;
        for (int i = MAX_STATIC_ENTITIES; i < level.num_entities; ++i) {
            if (g_entities[i].r.inuse && g_entities[i].s.eType == ET_MISSILE && &g_entities[i] != missile &&
                g_entities[i].tagInfo)
                charge = &g_entities[i];
        }
        return std::pair{missile, charge};
    };
    auto [missile, charge] = strike();
    EXPECT_EQ(HITLOC_HEAD, missile->s.index);
    EXPECT_EQ(player->s.number, missile->s.groundEntityNum);
    ASSERT_TRUE(charge);
    EXPECT_EQ(player, charge->tagInfo->parent);
    EXPECT_EQ(m_head, charge->tagInfo->name);
    G_DetachEntity(charge);
    G_FreeEntity(charge);
    G_FreeEntity(missile);

    game_entity_t *corpse = Target(200.0f, 0.0f, 8.0f);
    const int slot = 0;
    // The corpse table is global, so the entry borrowed here is saved and put back at the end.
    const int savedEntnum = g_playerCorpseInfo[slot].entnum;
    g_playerCorpseInfo[slot].entnum = corpse->s.number;
    player->client->ps.corpseIndex = slot;
    // The trace still names the player. His dead state and corpse index together lead the bolt on
    // to the corpse entity.
    player->client->ps.pm_type = PM_DEAD;
    auto [deadMissile, deadCharge] = strike();
    EXPECT_EQ(corpse->s.number, deadMissile->s.groundEntityNum) << "the corpse takes the bolt";
    // The box used as a corpse was given no body model and so has no head bone, which is why the
    // test does not insist on a charge here.
    if (deadCharge) {
        G_DetachEntity(deadCharge);
        G_FreeEntity(deadCharge);
    }
    player->client->ps.pm_type = PM_NORMAL;
    g_playerCorpseInfo[slot].entnum = savedEntnum;
}

// A retrievable weapon's end names what it stuck in and the bone there.
TEST_F(MissileShieldTest, ARetrievableMissileNamesTheBoneItHit)
{
    const Weapon bolt = Rocket("m_retrieve_mp", {{"retrievable", "1"}, {"stickiness", "Stick to all"}});
    game_entity_t *player = Player();
    GiveBody(player);
    GetEntityId(SCRIPTINSTANCE_SERVER, player->s.number, 0, 0);
    const vec3_t start = {-40.0f, 0.0f, 64.0f}, dir = {1.0f, 0.0f, 0.0f}, still = {0.0f, 0.0f, 0.0f};
    game_entity_t *missile = G_FireRocket(m_thrower, bolt, start, dir, still, nullptr, nullptr);
    ASSERT_TRUE(missile);
    // Static because the listener is a plain function pointer: its lambda cannot capture, so it
    // reaches the object to watch and the place for the answer this way.
    static std::string s_bone;
    static unsigned int s_object;
    // A value no bone has, so a notify that never came cannot be mistaken for one with an empty
    // name.
    s_bone = "?";
    s_object = GetEntityId(SCRIPTINSTANCE_SERVER, missile->s.number, 0, 0);
    Scr_RegisterNotifyListener(SCRIPTINSTANCE_SERVER, [](unsigned int objectId, unsigned int name) {
        // The bone name is read straight from the script stack, five values below the top while
        // the notify is being raised. It is copied into a std::string because the stack moves on
        // afterwards, and the offset depends on the order and number of the notify's values.
        if (objectId == s_object && name == scr_const.stationary)
            s_bone = SL_ConvertToString(gScrVmPub[SCRIPTINSTANCE_SERVER].top[-5].u.stringValue);
    });
    const vec3_t normal = {-1.0f, 0.0f, 0.0f};
    const TraceResults trace = Hit(player->s.number, normal, HITLOC_HEAD);
    MissileImpact(missile, &trace, missile->r.currentOrigin, dir);
    // Taken out before the check, as the listener would otherwise go on hearing notifies from
    // later code.
    gScrVmPub[SCRIPTINSTANCE_SERVER].notifyCallback = nullptr;
    EXPECT_EQ("j_head", s_bone);
    G_FreeEntity(missile);
}

// A grenade whose model has its explosion tag bursts there: the event and the blast's centre.
TEST_F(MissileShieldTest, AGrenadeBurstsAtItsExplosionTag)
{
    // The level counts as loading while the model and the weapon are registered, so that the model
    // can be precached, and is set back before the grenade is fired.
    level.initializing = 1;
    G_ModelIndex(kBody);
    // Inner and outer damage are equal, so the distance within the radius does not matter: the
    // target is either reached or not.
    const Weapon frag = Grenade("m_tagged_frag_mp", {{"projectileModel", kBody}, {"explosionTag", "j_head"},
                                                     {"explosionRadius", "20"}, {"explosionInnerDamage", "50"},
                                                     {"explosionOuterDamage", "50"}, {"damageConeAngle", "180"}});
    level.initializing = 0;
    // 28 ahead of the grenade: out of the blast's reach from the grenade, 4 from the tag.
    game_entity_t *target = Target(28.0f, 60.0f, 64.0f);
    const vec3_t point = {0.0f, 60.0f, 64.0f}, still = {0.0f, 0.0f, 0.0f};
    game_entity_t *grenade = G_FireGrenade(m_thrower, point, still, frag, 0, false, 3000);
    ASSERT_TRUE(grenade);
    ASSERT_TRUE(grenade->model) << "the model was precached";
    vec3_t tag;
    ASSERT_TRUE(G_DObjGetWorldTagPos(grenade, m_head, tag));
    ASSERT_NEAR(32.0f, tag[0], 1e-3f) << "the bone lies 32 along the model's forward axis";
    // Called directly instead of waiting for the fuse, so the grenade is still exactly where the
    // tag was measured.
    G_MissileExplode(grenade);
    game_entity_t *event = nullptr;
    // The burst is looked for on a general entity, by its event, and its origin is then compared
    // with the tag's position.
    for (int i = MAX_STATIC_ENTITIES; i < level.num_entities; ++i) {
        if (g_entities[i].r.inuse && g_entities[i].s.eType == ET_GENERAL && HasEvent(g_entities[i].s, EV_GRENADE_EXPLODE))
            event = &g_entities[i];
    }
    ASSERT_TRUE(event);
    EXPECT_NEAR(tag[0], event->r.currentOrigin[0], 1e-3f);
    EXPECT_LT(target->health, 100);
    G_FreeEntity(event);
    // A loaded weapon holds its tag until the string system goes down with the map.
    SL_RemoveRefToString(BG_GetWeaponDef(frag)->explosionTag);
}

TEST_F(MissileTest, ADudRaisesTheDudImpactAndDoesNoSplash)
{
    const WeaponFields splash = {{"explosionRadius", "200"}, {"explosionInnerDamage", "80"},
                                 {"explosionOuterDamage", "40"}, {"damageConeAngle", "180"}};
    // The copies start with the same splash fields, so a blast that did go off would hurt in both
    // cases; what differs is the reason for being a dud.
    WeaponFields armed = splash;
    armed.insert(armed.begin(), {"projectileActivateDist", "5000"});
    WeaponFields javelin = splash;
    javelin.insert(javelin.begin(), {"guidedMissileType", "Javelin"});
    const Weapon dud = Rocket("m_dud_mp", armed);
    const Weapon jav = Rocket("m_dud_javelin_mp", javelin);
    // About 72 units from the launch point, far inside the radius of 200, so untouched health
    // proves that no blast happened.
    game_entity_t *target = Target(40.0f, 60.0f, 64.0f);
    const vec3_t start = {0.0f, 0.0f, 64.0f};
    const vec3_t dir = {1.0f, 0.0f, 0.0f};
    const vec3_t still = {0.0f, 0.0f, 0.0f};
    const vec3_t normal = {-1.0f, 0.0f, 0.0f};
    for (const Weapon weapon : {dud, jav}) {
        game_entity_t *missile = G_FireRocket(m_thrower, weapon, start, dir, still, nullptr, nullptr);
        ASSERT_TRUE(missile);
        const TraceResults trace = Hit(ENTITYNUM_WORLD, normal);
        // Checks the premise before the impact: one rocket has flown nothing of its 5000 units,
        // the other is still in its first stage.
        ASSERT_TRUE(G_MissileIsDud(G_MissileWeaponDef(missile), missile));
        vec3_t back;
        // Takes the flight direction from the trajectory and turns it round. This must be done
        // before the impact, which may change the trajectory.
        BG_EvaluateTrajectoryDelta(&missile->s.lerp.pos, level.time, back);
        Vec3Normalize(back);
        Vec3Negate(back, back);
        MissileImpact(missile, &trace, missile->r.currentOrigin, dir);
        ASSERT_TRUE(HasEvent(missile->s, EV_DUD_IMPACT));
        EXPECT_FALSE(HasEvent(missile->s, EV_ROCKET_EXPLODE));
        // The sequence points at the next free slot, so the newest event's parameter is one before
        // it in the ring of four.
        const int parm = missile->s.eventParms[(missile->s.eventSequence - 1) & 3];
        // The two cases expect different facings: the javelin's looks back along its flight, the
        // other's follows the surface normal.
        EXPECT_EQ(Vec3ToByteDir(weapon.weaponData == jav.weaponData ? back : normal), parm);
        EXPECT_EQ(100, target->health) << "no splash";
        G_FreeEntity(missile);
    }
    // Once ignited the javelin is armed.
    game_entity_t *ignited = G_FireRocket(m_thrower, jav, start, dir, still, nullptr, nullptr);
    // Moving the stage on by hand is all it takes; the missile has still not flown.
    ignited->missile.stage = MISSILESTAGE_ASCENT;
    EXPECT_FALSE(G_MissileIsDud(G_MissileWeaponDef(ignited), ignited));
    G_FreeEntity(ignited);
}

// A missile that neither explodes at its impact nor bounces by its flag glances off a body it
// may not stick to, and flies on; one that sticks to all does not glance and is spent.
TEST_F(MissileTest, AMissileThatNeitherExplodesNorBouncesGlancesOffABody)
{
    const Weapon glancing = Rocket("m_glance_mp", {{"projImpactExplode", "0"}});
    const Weapon sticky = Rocket("m_glance_sticky_mp", {{"projImpactExplode", "0"}, {"stickiness", "Stick to all"}});
    const vec3_t start = {0.0f, 0.0f, 64.0f};
    const vec3_t dir = {1.0f, 0.0f, 0.0f};
    const vec3_t still = {0.0f, 0.0f, 0.0f};
    // Met at an angle: no head-on contact that would explode a fast projectile anyway.
    const vec3_t normal = {-0.6f, 0.8f, 0.0f};
    // The two weapons differ in stickiness alone, and each pass gets a fresh target with 100
    // health, so the 50 left is one contact's damage.
    for (const bool glances : {true, false}) {
        SCOPED_TRACE(glances);
        game_entity_t *target = Target(40.0f, 0.0f, 64.0f);
        game_entity_t *missile = G_FireRocket(m_thrower, glances ? glancing : sticky, start, dir, still, nullptr, nullptr);
        ASSERT_TRUE(missile);
        const TraceResults trace = Hit(target->s.number, normal);
        MissileImpact(missile, &trace, missile->r.currentOrigin, dir);
        EXPECT_EQ(50, target->health) << "the contact damage";
        EXPECT_EQ(glances, HasEvent(missile->s, EV_GRENADE_BOUNCE));
        EXPECT_EQ(glances, !(missile->s.lerp.eFlags & 0x20)) << "spent";
        if (glances) {
            // Mirrored in the normal (-0.6, 0.8, 0), the direction (1, 0, 0) becomes (0.28, 0.96,
            // 0), so a true glance must give speed toward +y.
            EXPECT_GT(missile->s.lerp.pos.trDelta[1], 0.0f) << "off the surface";
        }
        G_FreeEntity(missile);
        G_FreeEntity(target);
    }
}

// A top-attack javelin diving on its own target sets off its blast facing up; in direct mode, or
// on anything else, the blast faces the surface.
TEST_F(MissileTest, ATopAttackOnItsTargetFacesUp)
{
    const Weapon jav = Rocket("m_top_javelin_mp", {{"guidedMissileType", "Javelin"}});
    game_entity_t *target = Target(40.0f, 0.0f, 64.0f);
    game_entity_t *other = Target(40.0f, 80.0f, 64.0f);
    const vec3_t start = {0.0f, 0.0f, 64.0f};
    const vec3_t dir = {1.0f, 0.0f, 0.0f};
    const vec3_t still = {0.0f, 0.0f, 0.0f};
    const vec3_t normal = {-1.0f, 0.0f, 0.0f};
    const vec3_t up = {0.0f, 0.0f, 1.0f};
    struct Case {
        int mode;
        game_entity_t *hit;
        bool faceUp;
    };
    // The first case meets both conditions. The second changes the mode and the third the entity
    // hit, so each condition is shown to be needed.
    for (const Case c : {Case{MISSILEFLIGHTMODE_TOP, target, true}, Case{MISSILEFLIGHTMODE_DIRECT, target, false},
                         Case{MISSILEFLIGHTMODE_TOP, other, false}}) {
        // The target handed over at launch is the one the impact compares with, also in the case
        // where the missile hits the other box.
        game_entity_t *missile = G_FireRocket(m_thrower, jav, start, dir, still, target, nullptr);
        ASSERT_TRUE(missile);
        // Stage and mode are written by hand after the launch. The descent stage also takes the
        // missile out of its soft launch, in which it would be a dud.
        missile->missile.stage = MISSILESTAGE_DESCENT;
        missile->missile.flightMode = c.mode;
        const TraceResults trace = Hit(c.hit->s.number, normal);
        MissileImpact(missile, &trace, missile->r.currentOrigin, dir);
        ASSERT_TRUE(HasEvent(missile->s, EV_ROCKET_EXPLODE));
        EXPECT_EQ(Vec3ToByteDir(c.faceUp ? up : normal), missile->s.eventParms[(missile->s.eventSequence - 1) & 3]);
        G_FreeEntity(missile);
    }
}

// A TV-guided missile gives its owner's view back when it hits and when it explodes.
TEST_F(MissileTest, ATVGuidedMissileGivesTheViewBackAtItsImpactAndItsExplosion)
{
    const Weapon tv = Rocket("m_tv_mp", {{"guidedMissileType", "TVGuided"}});
    game_entity_t *player = Player();
    // Set to "none" first, because zero is a valid entity number and the view must start unlocked.
    player->client->ps.viewlocked_entNum = ENTITYNUM_NONE;
    const vec3_t start = {0.0f, 0.0f, 64.0f};
    const vec3_t dir = {1.0f, 0.0f, 0.0f};
    const vec3_t still = {0.0f, 0.0f, 0.0f};
    for (const bool impact : {true, false}) {
        SCOPED_TRACE(impact);
        game_entity_t *missile = G_FireRocket(player, tv, start, dir, still, nullptr, nullptr);
        ASSERT_TRUE(missile);
        // The launch itself takes the view: the lock names the missile and the 0x200 weapon flag
        // is set. Both are asserted, or the checks at the end could pass without anything having
        // been given back.
        ASSERT_EQ(missile->s.number, player->client->ps.viewlocked_entNum);
        ASSERT_TRUE(player->client->ps.weapFlags & 0x200);
        // An impact leaves the entity in place with its event, so the test frees it. After an
        // explosion the missile is not touched again.
        if (impact) {
            const vec3_t normal = {-1.0f, 0.0f, 0.0f};
            const TraceResults trace = Hit(ENTITYNUM_WORLD, normal);
            MissileImpact(missile, &trace, missile->r.currentOrigin, dir);
            G_FreeEntity(missile);
        } else {
            G_MissileExplode(missile);
        }
        EXPECT_EQ(ENTITYNUM_NONE, player->client->ps.viewlocked_entNum);
        EXPECT_FALSE(player->client->ps.weapFlags & 0x200);
    }
}

TEST_F(MissileTest, ABoltLeavesItsGrenadeStuckInWhatItHit)
{
    Grenade("m_bolt_charge_mp", {{"fuseTime", "2"}, {"timedDetonation", "1"}});
    const Weapon bolt = Rocket("m_bolt_mp", {{"projExplosionType", "bolt"}, {"grenadeWeapon", "m_bolt_charge_mp"}});
    game_entity_t *target = Target(60.0f, 0.0f, 40.0f);
    // The grenade is attached to what the bolt hit, and the box must allow links for that.
    target->flags |= FL_SUPPORTS_LINKTO;
    const vec3_t start = {0.0f, 0.0f, 40.0f};
    const vec3_t dir = {1.0f, 0.0f, 0.0f};
    const vec3_t still = {0.0f, 0.0f, 0.0f};
    game_entity_t *missile = G_FireRocket(m_thrower, bolt, start, dir, still, nullptr, nullptr);
    const vec3_t normal = {-1.0f, 0.0f, 0.0f};
    // On the near face of the box, whose centre is at 60 with a half width of 8.
    const vec3_t point = {52.0f, 0.0f, 40.0f};
    const TraceResults trace = Hit(target->s.number, normal);
    MissileImpact(missile, &trace, point, dir);
    EXPECT_TRUE(HasEvent(missile->s, EV_BOLT_IMPACT));
    EXPECT_EQ(target->s.number, missile->s.groundEntityNum);
    game_entity_t *charge = nullptr;
    // The charge is the one other missile in the level. The search starts after the static entity
    // slots.
    for (int i = MAX_STATIC_ENTITIES; i < level.num_entities; ++i) {
        if (g_entities[i].r.inuse && g_entities[i].s.eType == ET_MISSILE && &g_entities[i] != missile)
            charge = &g_entities[i];
    }
    ASSERT_TRUE(charge);
    // Stationary and linked at the same time: the charge no longer flies by itself but belongs to
    // the box.
    EXPECT_EQ(TR_STATIONARY, charge->s.lerp.pos.trType);
    ASSERT_TRUE(charge->tagInfo);
    EXPECT_EQ(target, charge->tagInfo->parent);
    G_FreeEntity(charge);
}

TEST_F(MissileTest, AGrenadeExplodesAtItsFuseHurtsWhatIsNearAndIsFreed)
{
    const Weapon frag = Grenade("m_frag_mp", {{"fuseTime", "1"}, {"timedDetonation", "1"}, {"explosionRadius", "100"},
                                              {"explosionInnerDamage", "50"}, {"explosionOuterDamage", "10"},
                                              {"damageConeAngle", "180"}});
    // The box is 30 units from the grenade, inside the radius of 100 and with an unblocked path,
    // so the blast must lower its health.
    game_entity_t *target = Target(-30.0f, -100.0f, 8.0f);
    const vec3_t start = {-60.0f, -100.0f, 1.0f};
    const vec3_t still = {0.0f, 0.0f, 0.0f};
    game_entity_t *grenade = G_FireGrenade(m_thrower, start, still, frag, 0, false, 1000);
    // Twenty frames of 50 ms reach the fuse of 1000 ms exactly. Fly would not do here, as it stops
    // once a grenade is at rest and this one has to wait for its fuse on the floor.
    for (int i = 0; i < 20 && grenade->r.inuse; ++i) {
        level.previousTime = level.time;
        level.time += 50;
        G_MissileThink(grenade);
    }
    EXPECT_FALSE(grenade->r.inuse);
    bool exploded = false;
    // The grenade itself is gone by now, so the explosion event is looked for on a general entity.
    for (int i = MAX_STATIC_ENTITIES; i < level.num_entities; ++i)
        exploded |= g_entities[i].r.inuse && g_entities[i].s.eType == ET_GENERAL &&
                    HasEvent(g_entities[i].s, EV_GRENADE_EXPLODE);
    EXPECT_TRUE(exploded);
    EXPECT_LT(target->health, 100);
}


TEST_F(MissileTest, APlayersLockedAirburstDistanceSetsWhenAnUnguidedRocketBursts)
{
    const Weapon launcher = Rocket("m_airburst_mp", {{"airburstWeapon", "1"}});
    const Weapon guided = Rocket("m_airburst_guided_mp", {{"airburstWeapon", "1"}, {"guidedMissileType", "Sidewinder"}});
    game_entity_t *player = Player();
    const vec3_t start = {0.0f, 0.0f, 64.0f};
    const vec3_t dir = {1.0f, 0.0f, 0.0f};
    const vec3_t still = {0.0f, 0.0f, 0.0f};
    struct Case {
        Weapon weapon;
        int locked;
        float seconds; // 0: no airburst
    };
    // The adjustment (40 by default) adds to the locked distance; the rocket flies 1000 units/s.
    const Case cases[] = {{launcher, 500, 0.54f}, {launcher, 0, 0.0f}, {guided, 500, 0.0f}};
    for (const Case &c : cases) {
        // The lock belongs to the player's state, so the weapon in his hands and the distance are
        // set before each launch.
        player->client->ps.weapon = c.weapon;
        player->client->ps.airburstDistance = c.locked;
        game_entity_t *rocket = G_FireRocket(player, c.weapon, start, dir, still, nullptr, nullptr);
        ASSERT_TRUE(rocket);
        EXPECT_FLOAT_EQ(c.seconds, rocket->s.lerp.u.missile.autoDetonateTime) << c.locked;
        if (c.seconds > 0.0f) {
            EXPECT_FLOAT_EQ(540.0f, rocket->missile.airburstDistance);
            EXPECT_EQ(level.time + 540, rocket->thinkTime) << "it bursts when it has flown the distance";
        } else {
            // Without an airburst the think time is the projectileLifetime of 10 seconds that
            // Rocket sets.
            EXPECT_EQ(level.time + 10000, rocket->thinkTime) << "its lifetime";
        }
        G_FreeEntity(rocket);
    }
}

TEST_F(MissileTest, ALandingNapalmBlobLeavesItsFireBurningAndGoesAtOnce)
{
    const Weapon blob = Grenade("m_napalm_blob_mp", {{"projExplosionType", "napalmblob"}, {"projImpactExplode", "1"}});
    // Fractions are chosen on purpose: the fire is expected at 10 and 20, so its origin must have
    // been cut to whole units.
    const vec3_t start = {10.5f, 20.25f, 64.0f};
    const vec3_t still = {0.0f, 0.0f, 0.0f};
    game_entity_t *grenade = G_FireGrenade(m_thrower, start, still, blob, 0, false, 3000);
    ASSERT_TRUE(grenade);
    // Kept because the impact frees the blob, and its slot is looked at afterwards by number.
    const int number = grenade->s.number;
    const vec3_t normal = {0.0f, 0.0f, 1.0f};
    const vec3_t down = {0.0f, 0.0f, -1.0f};
    const TraceResults trace = Hit(ENTITYNUM_WORLD, normal);
    MissileImpact(grenade, &trace, start, down);
    // The slot may already serve another entity, perhaps the fire itself, so being in use is not
    // enough to say that the blob is still there.
    EXPECT_FALSE(g_entities[number].r.inuse && g_entities[number].s.eType == ET_MISSILE) << "the blob is gone";
    game_entity_t *fire = nullptr;
    for (int i = MAX_STATIC_ENTITIES; i < level.num_entities; ++i) {
        if (g_entities[i].r.inuse && g_entities[i].s.eType == ET_GENERAL && HasEvent(g_entities[i].s, EV_FIRE_EXPLODE))
            fire = &g_entities[i];
    }
    ASSERT_TRUE(fire);
    // Every bit of the mask must be set, which is why the result is compared with the mask and not
    // with zero.
    EXPECT_EQ(0x4030, fire->s.lerp.eFlags & 0x4030) << "the effect lingers";
    EXPECT_EQ(level.time + 2000, fire->s.time2) << "for the blob time";
    EXPECT_EQ(10.0f, fire->r.currentOrigin[0]);
    EXPECT_EQ(20.0f, fire->r.currentOrigin[1]);
    G_FreeEntity(fire);
}


// The notifies one entity's script object receives.
struct MoverNotifies {
    // Static because the listener is a plain function. The values outlive a test, so each user
    // sets the object and clears the count before listening.
    static inline unsigned int object;
    static inline int moveDone;
    static void Listen(unsigned int objectId, unsigned int stringValue)
    {
        // Other entities raise the same notify, so the object has to match as well as the name.
        if (objectId == object && stringValue == scr_const.movedone)
            ++moveDone;
    }
};

class MissileMapTest : public MissileTest {
protected:
    // Replaces the base map with the one that has the lift and the pool used below.
    std::vector<uint8_t> BuildMap() const override { return MissileTestMap_Build(); }
    void TearDown() override
    {
        // Done here so that a test ended early by an assertion cannot leave its listener behind.
        gScrVmPub[SCRIPTINSTANCE_SERVER].notifyCallback = nullptr;
        MissileTest::TearDown();
    }

    // Finds the lift by its class name and takes the first one, or gives null, so callers assert
    // the result.
    game_entity_t *Lift()
    {
        for (int i = MAX_STATIC_ENTITIES; i < level.num_entities; ++i) {
            if (g_entities[i].r.inuse && g_entities[i].classname == scr_const.script_brushmodel)
                return &g_entities[i];
        }
        return nullptr;
    }
    // Runs one 50 ms frame for the given entities in the order given. Tests name the lift before
    // the grenade, so the lift has moved and carried its load when the grenade's own frame runs.
    void Frame(std::initializer_list<game_entity_t *> ents)
    {
        ++level.framenum;
        level.previousTime = level.time;
        level.time += 50;
        for (game_entity_t *ent : ents) {
            // A grenade may have exploded in an earlier frame, and its freed slot must not be run.
            if (ent->r.inuse)
                G_RunFrameForEntity(ent);
        }
    }
};

TEST_F(MissileMapTest, AnImpactDeepUnderWaterIsMuffled)
{
    const Weapon frag = Grenade("m_impact_mp", {{"projImpactExplode", "1"}});
    const Weapon rocket = Rocket("m_water_rocket_mp", {{"impactType", "rocket_explode"}});
    const vec3_t up = {0.0f, 0.0f, 1.0f};
    const vec3_t down = {0.0f, 0.0f, -1.0f};
    const vec3_t still = {0.0f, 0.0f, 0.0f};
    struct Case {
        Weapon weapon;
        float depth;
        int event;
    };
    // The depths lie on either side of 60 units. The grenade is muffled at 61 and not at 30, while
    // the rocket explodes in full at 61, so depth alone does not decide.
    const Case cases[] = {
        {frag, 61.0f, EV_DUD_EXPLODE},
        {frag, 30.0f, EV_GRENADE_EXPLODE},
        {rocket, 61.0f, EV_ROCKET_EXPLODE},
    };
    for (const Case &c : cases) {
        const vec3_t point = {kMissileMapPoolX, kMissileMapPoolY, kMissileMapWaterTop - c.depth};
        game_entity_t *missile = BG_GetWeaponDef(c.weapon)->weaponType == 1
                                     ? G_FireGrenade(m_thrower, point, still, c.weapon, 0, false, 3000)
                                     : G_FireRocket(m_thrower, c.weapon, point, down, still, nullptr, nullptr);
        ASSERT_TRUE(missile);
        const TraceResults floor = Hit(ENTITYNUM_WORLD, up);
        // The floor contact is made up at the chosen depth, so the point need not lie on the
        // pool's real floor.
        MissileImpact(missile, &floor, point, down);
        EXPECT_TRUE(HasEvent(missile->s, c.event)) << c.depth << " " << c.event;
        G_FreeEntity(missile);
    }
}

// The explosion entity of a timed explosion, or null when none played.
game_entity_t *ExplosionEvent()
{
    for (int i = MAX_STATIC_ENTITIES; i < level.num_entities; ++i) {
        // Any general entity that has raised an event counts, whichever event it was. A test with
        // several cases must therefore free what it found before the next one.
        if (g_entities[i].r.inuse && g_entities[i].s.eType == ET_GENERAL && g_entities[i].s.eventSequence)
            return &g_entities[i];
    }
    return nullptr;
}

// Under water a timed explosion plays at the surface when the surface lies within
// missileWaterMaxDepth above it, and nowhere deeper; the blast still hurts. A fire missile that
// lands in water floats and does no splash.
TEST_F(MissileMapTest, UnderWaterAnExplosionPlaysAtTheSurfaceOrNowhereAndFireFloats)
{
    const Weapon frag = Grenade("m_pool_frag_mp", {{"explosionRadius", "100"}, {"explosionInnerDamage", "50"},
                                                   {"explosionOuterDamage", "10"}, {"damageConeAngle", "180"}});
    const vec3_t still = {0.0f, 0.0f, 0.0f};
    // One depth on each side of the 60-unit limit: at 30 the surface is near enough to show the
    // explosion, at 61 it is not.
    for (const float depth : {30.0f, 61.0f}) {
        SCOPED_TRACE(depth);
        // At the same depth as the grenade and 20 units beside it, so the damage is the same
        // question in both passes and does not depend on whether the effect plays.
        game_entity_t *target = Target(kMissileMapPoolX + 20.0f, kMissileMapPoolY, kMissileMapWaterTop - depth);
        const vec3_t point = {kMissileMapPoolX, kMissileMapPoolY, kMissileMapWaterTop - depth};
        game_entity_t *grenade = G_FireGrenade(m_thrower, point, still, frag, 0, false, 3000);
        ASSERT_TRUE(grenade);
        G_MissileExplode(grenade);
        EXPECT_FALSE(grenade->r.inuse);
        game_entity_t *event = ExplosionEvent();
        if (depth < 60.0f) {
            ASSERT_TRUE(event);
            // The event has moved up from the grenade's depth to the top of the water.
            EXPECT_NEAR(kMissileMapWaterTop, event->r.currentOrigin[2], 0.2f) << "the traced surface";
            EXPECT_EQ(20, event->s.surfType);
            G_FreeEntity(event);
        } else {
            EXPECT_FALSE(event);
        }
        // Checked for both depths: without a visible explosion the blast must still do its damage.
        EXPECT_LT(target->health, 100);
        G_FreeEntity(target);
    }

    const Weapon fire = Rocket("m_pool_fire_mp", {{"projExplosionType", "fire"}, {"explosionRadius", "100"},
                                                  {"explosionInnerDamage", "50"}, {"explosionOuterDamage", "10"},
                                                  {"damageConeAngle", "180"}});
    const vec3_t floorPoint = {kMissileMapPoolX, kMissileMapPoolY, 1.0f};
    // Twenty units from the impact with a blast radius of 100, so full health afterwards shows
    // that the splash was held back and not merely out of reach.
    game_entity_t *target = Target(kMissileMapPoolX + 20.0f, kMissileMapPoolY, 9.0f);
    const vec3_t down = {0.0f, 0.0f, -1.0f}, up = {0.0f, 0.0f, 1.0f};
    game_entity_t *molotov = G_FireRocket(m_thrower, fire, floorPoint, down, still, nullptr, nullptr);
    ASSERT_TRUE(molotov);
    const TraceResults floor = Hit(ENTITYNUM_WORLD, up);
    MissileImpact(molotov, &floor, floorPoint, down);
    EXPECT_TRUE(HasEvent(molotov->s, EV_MOLOTOV_FLOAT));
    EXPECT_EQ(100, target->health) << "no splash from a floating fire";
    G_FreeEntity(molotov);
}

// A timed explosion faces the surface under it: the wall a sticky grenade is stuck to, the floor
// below a loose one (whatever normal it kept), straight up for weapons that ask.
TEST_F(MissileMapTest, ATimedExplosionFacesTheSurfaceItRestsOn)
{
    const Weapon sticky = Grenade("m_face_sticky_mp", {{"stickiness", "Stick to all"}});
    const Weapon upright =
        Grenade("m_face_up_mp", {{"stickiness", "Stick to all"}, {"projExplosionEffectForceNormalUp", "1"}});
    const Weapon loose = Grenade("m_face_loose_mp");
    // The first vector is the normal of the east wall and so points west, into the room. The last
    // one is a misleading normal for the loose grenade.
    const vec3_t east = {-1.0f, 0.0f, 0.0f}, up = {0.0f, 0.0f, 1.0f}, sideways = {1.0f, 0.0f, 0.0f};
    struct Case {
        const char *what;
        Weapon weapon;
        vec3_t origin;
        vec3_t stuckNormal;
        vec3_t want;
    };
    // The first two cases share place and normal, so the forced upward normal alone turns the
    // effect. The third keeps a sideways normal that must be ignored in favour of the floor 8
    // units below.
    const Case cases[] = {
        {"stuck to the east wall", sticky, {126.0f, -60.0f, 40.0f}, {east[0], east[1], east[2]}, {east[0], east[1], east[2]}},
        {"asked to face up", upright, {126.0f, -60.0f, 40.0f}, {east[0], east[1], east[2]}, {up[0], up[1], up[2]}},
        {"loose above the floor", loose, {-60.0f, -60.0f, 8.0f}, {sideways[0], sideways[1], sideways[2]},
         {up[0], up[1], up[2]}},
    };
    const vec3_t still = {0.0f, 0.0f, 0.0f};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        game_entity_t *grenade = G_FireGrenade(m_thrower, c.origin, still, c.weapon, 0, false, 3000);
        ASSERT_TRUE(grenade);
        // The grenade never flies here. What it rests on and the normal kept from the contact are
        // written by hand, as if it had landed.
        grenade->s.groundEntityNum = ENTITYNUM_WORLD;
        Vec3Copy(c.stuckNormal, grenade->missile.stuckNormal);
        G_MissileExplode(grenade);
        game_entity_t *event = ExplosionEvent();
        ASSERT_TRUE(event);
        EXPECT_TRUE(HasEvent(event->s, EV_GRENADE_EXPLODE));
        EXPECT_EQ(Vec3ToByteDir(c.want), event->s.eventParms[(event->s.eventSequence - 1) & 3]);
        // Freed so that ExplosionEvent cannot find this one again in the next case.
        G_FreeEntity(event);
    }
}

// A timed explosion outside the world plays nowhere and the missile goes; a valuable rolling
// weapon of the zombies mode never goes off.
TEST_F(MissileMapTest, NoExplosionOutsideTheWorldNorOfAValuableRollingWeapon)
{
    const Weapon frag = Grenade("m_out_frag_mp");
    const vec3_t outside = {5000.0f, 0.0f, 40.0f}, still = {0.0f, 0.0f, 0.0f};
    game_entity_t *grenade = G_FireGrenade(m_thrower, outside, still, frag, 0, false, 3000);
    ASSERT_TRUE(grenade);
    G_MissileExplode(grenade);
    EXPECT_FALSE(grenade->r.inuse);
    // No event entity may be left: the missile is removed without an effect anywhere.
    EXPECT_FALSE(ExplosionEvent());

    // Both fields are needed together with the zombies mode, which is switched on below.
    const Weapon valuable = Grenade("m_valuable_mp", {{"isValuable", "1"}, {"isRollingGrenade", "1"}});
    const vec3_t inside = {-60.0f, -60.0f, 8.0f};
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, true);
    game_entity_t *kept = G_FireGrenade(m_thrower, inside, still, valuable, 0, false, 3000);
    ASSERT_TRUE(kept);
    G_MissileExplode(kept);
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, false);
    EXPECT_TRUE(kept->r.inuse);
    // Still a missile and not turned into something else, so the call left it as it was.
    EXPECT_EQ(ET_MISSILE, kept->s.eType);
    EXPECT_FALSE(ExplosionEvent());
    G_FreeEntity(kept);
}

TEST_F(MissileMapTest, AGrenadeRestsOnTheLiftRidesItAndExplodes)
{
    game_entity_t *lift = Lift();
    ASSERT_TRUE(lift);
    lift->s.lerp.eFlags2 |= EF2_POSITION_HISTORY; // a lift carries what stands on it
    MoverNotifies::object = GetEntityId(SCRIPTINSTANCE_SERVER, lift->s.number, 0, 0);
    Scr_AddRefToObject(SCRIPTINSTANCE_SERVER, MoverNotifies::object); // as a script waiting on it would
    MoverNotifies::moveDone = 0;
    Scr_RegisterNotifyListener(SCRIPTINSTANCE_SERVER, MoverNotifies::Listen);
    const scr_entref_t ref{static_cast<uint16_t>(lift->s.number), 0, 0};
    // Moves the lift 64 units along y in one second. The empty string means that the script call
    // raised no error.
    ASSERT_EQ("", AsNative({Vec(kServer, 0.0f, 64.0f, 0.0f), Float(1.0f)}, [&] { ScrCmd_MoveTo(ref); }));

    // Stands at y = 64, where the lift's move ends and the grenade is due to explode.
    game_entity_t *target = Target(0.0f, 64.0f, 48.0f);

    const Weapon frag = Grenade("m_lift_frag_mp", {{"fuseTime", "2"}, {"timedDetonation", "1"}, {"explosionRadius", "100"},
                                                   {"explosionInnerDamage", "50"}, {"explosionOuterDamage", "10"},
                                                   {"damageConeAngle", "180"},
                                                   // a dead bounce: it stays where it lands
                                                   {"parallelDefaultBounce", "0.1"},
                                                   {"perpendicularDefaultBounce", "0.05"}});
    const vec3_t start = {0.0f, 0.0f, 60.0f};
    const vec3_t velocity = {0.0f, 0.0f, -10.0f};
    game_entity_t *grenade = G_FireGrenade(m_thrower, start, velocity, frag, 0, false, 2000);
    ASSERT_TRUE(grenade);
    // Ten frames are 500 ms: time for the grenade to land while the lift is still on its way.
    for (int i = 0; i < 10; ++i)
        Frame({lift, grenade});
    ASSERT_TRUE(grenade->r.inuse);
    EXPECT_EQ(lift->s.number, grenade->s.groundEntityNum);
    ASSERT_TRUE(grenade->tagInfo);
    EXPECT_EQ(lift, grenade->tagInfo->parent);
    // The distance between grenade and lift along y, taken in mid-ride. If the grenade is truly
    // carried, it is the same when the lift has stopped.
    const float offset = grenade->r.currentOrigin[1] - lift->r.currentOrigin[1];
    // Twelve more frames bring the total to 1100 ms, past the end of the one-second move but well
    // short of the 2000 ms fuse.
    for (int i = 0; i < 12; ++i) {
        Frame({lift, grenade});
    }
    EXPECT_EQ(1, MoverNotifies::moveDone);
    EXPECT_NEAR(64.0f, lift->r.currentOrigin[1], 0.01f);
    EXPECT_NEAR(64.0f + offset, grenade->r.currentOrigin[1], 0.01f); // carried along
    // The fuse has 900 ms left, which is 18 frames, so 20 are enough for the explosion.
    for (int i = 0; i < 20 && grenade->r.inuse; ++i)
        Frame({lift, grenade});
    EXPECT_FALSE(grenade->r.inuse);
    EXPECT_LT(target->health, 100);
    // Gives back the reference taken at the start of the test.
    Scr_RemoveRefToObject(SCRIPTINSTANCE_SERVER, MoverNotifies::object);
}

// A grenade the turning lift carries turns with it, and so does the normal of the surface it
// rests on.
TEST_F(MissileMapTest, AGrenadeOnATurningLiftTurnsItsRestingNormal)
{
    game_entity_t *lift = Lift();
    ASSERT_TRUE(lift);
    lift->s.lerp.eFlags2 |= EF2_POSITION_HISTORY;
    const Weapon frag = Grenade("m_turn_frag_mp", {{"fuseTime", "5"}, {"timedDetonation", "1"},
                                                   {"parallelDefaultBounce", "0.1"},
                                                   {"perpendicularDefaultBounce", "0.05"}});
    const vec3_t start = {0.0f, 0.0f, 40.0f}, velocity = {0.0f, 0.0f, -10.0f};
    game_entity_t *grenade = G_FireGrenade(m_thrower, start, velocity, frag, 0, false, 5000);
    ASSERT_TRUE(grenade);
    // Stops as soon as the grenade rests; ten frames are the limit.
    for (int i = 0; i < 10 && grenade->s.lerp.pos.trType != TR_STATIONARY; ++i)
        Frame({lift, grenade});
    ASSERT_EQ(lift->s.number, grenade->s.groundEntityNum);
    // Unlinked, the grenade is carried by the lift's push, as on any mover it does not link to;
    // a leaning normal, so that the turn shows.
    G_DetachEntity(grenade);
    const vec3_t leaning = {1.0f, 0.0f, 0.0f};
    Vec3Copy(leaning, grenade->missile.stuckNormal);
    const float yawBefore = grenade->r.currentAngles[1];
    const scr_entref_t ref{static_cast<uint16_t>(lift->s.number), 0, 0};
    // A quarter turn in half a second. The 14 frames below cover 700 ms, so the lift has finished
    // when it is checked.
    ASSERT_EQ("", AsNative({Float(90.0f), Float(0.5f)}, [&] { ScrCmd_RotateYaw(ref); }));
    for (int i = 0; i < 14; ++i)
        Frame({lift, grenade});
    EXPECT_NEAR(90.0f, lift->r.currentAngles[1], 0.01f);
    // The pushes that turned the grenade by its yaw turned the normal by as much.
    const float turned = grenade->r.currentAngles[1] - yawBefore;
    // Without a real turn the comparison below would hold for zero against zero, so a clear one is
    // demanded first.
    EXPECT_GT(turned, 45.0f);
    const float *n = grenade->missile.stuckNormal;
    // The normal began as (1, 0, 0), at an angle of zero, so its angle now is the turn itself. The
    // factor changes radians to degrees.
    EXPECT_NEAR(turned, std::atan2(n[1], n[0]) * 57.29578f, 0.01f);
    EXPECT_NEAR(0.0f, n[2], 1e-4f);
    G_FreeEntity(grenade);
}

// A grenade thrown or launched from the moving lift gains the lift's velocity, measured over
// the last 200 ms; the debug display marks it for a second, or ten for a launched one.
TEST_F(MissileMapTest, AGrenadeFromTheMovingLiftInheritsItsVelocity)
{
    game_entity_t *lift = Lift();
    ASSERT_TRUE(lift);
    lift->s.lerp.eFlags2 |= EF2_POSITION_HISTORY;
    const scr_entref_t ref{static_cast<uint16_t>(lift->s.number), 0, 0};
    // 64 units in one second, so the speed a grenade should gain is 64 units/s along y.
    ASSERT_EQ("", AsNative({Vec(kServer, 0.0f, 64.0f, 0.0f), Float(1.0f)}, [&] { ScrCmd_MoveTo(ref); }));
    // Eight frames are 400 ms: longer than the 200 ms the speed is measured over, and the lift is
    // still moving afterwards.
    for (int i = 0; i < 8; ++i)
        Frame({lift});
    game_entity_t *player = Player();
    // This is what ties the player to the lift; standing at the right place alone would not say
    // what carries him.
    player->client->ps.groundEntityNum = static_cast<int16_t>(lift->s.number);
    const vec3_t onLift = {lift->r.currentOrigin[0], lift->r.currentOrigin[1], 60.0f};
    G_SetEntityOrigin(player, onLift);
    const Weapon frag = Grenade("m_lift_throw_mp", {{"projectileSpeed", "100"}});
    weaponParms wp;
    G_SetupWeaponParms(&wp, frag);
    // With no rotation forward is +x, at right angles to the lift's motion. The weapon's 100
    // units/s then show in x and the lift's 64 in y, and neither hides the other.
    const vec3_t angles = {0.0f, 0.0f, 0.0f};
    AnglesToVectors(angles, wp.forward, wp.right, wp.up);
    Vec3Copy(onLift, wp.muzzleTrace);
    Dvar_SetBool(missileDebugDraw, true);
    struct Case {
        bool launched;
        int debugDuration;
    };
    for (const Case c : {Case{false, 1000}, Case{true, 10000}}) {
        SCOPED_TRACE(c.launched);
        // Drops the lines of the pass before, so the count of four is this launch's alone: one for
        // the velocity and three for the star.
        TestDebug_ClearLines();
        // The two ways of launching share the player, weapon and parameters, so they must give the
        // same velocity and differ in how long the lines stay.
        game_entity_t *grenade = c.launched ? Weapon_GrenadeLauncher_Fire(player, frag, 0, &wp, false)
                                            : G_FireGrenadeFromParms(player, frag, 0, &wp, false);
        ASSERT_TRUE(grenade);
        EXPECT_NEAR(100.0f, grenade->s.lerp.pos.trDelta[0], 0.01f);
        EXPECT_NEAR(64.0f, grenade->s.lerp.pos.trDelta[1], 0.5f) << "the lift's speed";
        ASSERT_EQ(4, TestDebug_LineCount()) << "the velocity's line and a star at its end";
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(c.debugDuration, TestDebug_Lines()[i].duration);
        G_FreeEntity(grenade);
    }
    Dvar_SetBool(missileDebugDraw, false);
}

} // namespace
