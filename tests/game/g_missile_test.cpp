// Grenades and rockets: launch timing, fuses, the missile trace, leaving the world, bouncing,
// resting, rolling and riding a lift, impacts on players, shields and water, duds and bolts.
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "bgame/bg_event_numbers.h"
#include "bgame/bg_movers.h"
#include "bgame/bg_trajectory.h"
#include "bgame/bg_weapons.h"
#include "clientscript/scr_entity.h"
#include "clientscript/scr_vm_threads.h"
#include "game/g_main.h"
#include "game/g_missile.h"
#include "game/g_missile_impact.h"
#include "game/g_scr_const.h"
#include "game/g_scr_mover.h"
#include "game/g_tagging.h"
#include "game/g_test_support.h"
#include "game/g_utils.h"
#include "game/g_weapon.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "server/sv_world.h"
#include "support/cl_debug_capture.h"
#include "support/engine_env.h"
#include "support/game_test_weapons.h"
#include "support/missile_test_map.h"

namespace {

class MissileTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        m_weapons.emplace(false);
        m_thrower = G_Spawn();
        const vec3_t origin = {-100.0f, 0.0f, 64.0f};
        G_SetEntityOrigin(m_thrower, origin);
    }
    void TearDown() override
    {
        if (m_player) {
            m_player->client = nullptr;
            m_player->r.inuse = 0;
        }
        GameTest::TearDown();
    }
    void ReleaseTestData() override { m_weapons.reset(); }

    Weapon Grenade(const std::string &name, WeaponFields extra = {})
    {
        WeaponFields fields = {{"weaponType", "grenade"},          {"inventoryType", "offhand"},
                               {"projExplosionType", "grenade"},   {"parallelDefaultBounce", "0.6"},
                               {"perpendicularDefaultBounce", "0.4"}};
        // The first value of a key counts: the test's own come first.
        fields.insert(fields.begin(), extra.begin(), extra.end());
        return BG_MakeWeapon(m_weapons->Register(name, fields));
    }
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
    game_entity_t *Player()
    {
        m_player = &g_entities[0];
        m_player->r.inuse = 1;
        m_player->client = &g_clients[0];
        m_player->client->lastCmdTime = level.time;
        m_player->client->ps.throwBackGrenadeOwner = ENTITY_NUM_NONE;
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
        SV_LinkEntity(target);
        return target;
    }
    // Runs missile frames until the missile rests, is gone, or the frames run out.
    void Fly(game_entity_t *missile, int frames)
    {
        for (int i = 0; i < frames && missile->r.inuse && missile->s.lerp.pos.trType != TR_STATIONARY; ++i) {
            level.previousTime = level.time;
            level.time += 50;
            G_MissileThink(missile);
        }
    }
    static bool HasEvent(const entity_state_t &es, int event)
    {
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
    game_entity_t *grenade = G_FireGrenade(Player(), start, velocity, noFuse, 0, false, 0);
    ASSERT_TRUE(grenade);
    EXPECT_EQ(level.time + 30000, grenade->thinkTime);
    G_FreeEntity(grenade);
    const Weapon frag = Grenade("m_frag_mp", {{"fuseTime", "3"}, {"timedDetonation", "1"}});
    grenade = G_FireGrenade(m_thrower, start, velocity, frag, 0, false, 3000);
    EXPECT_EQ(level.time, grenade->s.lerp.u.missile.launchTime); // no player: no delay
    EXPECT_EQ(level.time + 3000, grenade->thinkTime);
    G_FreeEntity(grenade);
    grenade = G_FireGrenade(m_thrower, start, velocity, frag, 0, false, 90000);
    EXPECT_EQ(level.time + 60000, grenade->thinkTime);
    G_FreeEntity(grenade);
}

TEST_F(MissileTest, ALaunchWithABrokenNumberMakesNoMissile)
{
    const Weapon frag = Grenade("m_frag_mp");
    const Weapon rocket = Rocket("m_rocket_mp");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const vec3_t good = {0.0f, 0.0f, 64.0f};
    const vec3_t badStart = {nan, 0.0f, 64.0f};
    const vec3_t badVelocity = {0.0f, inf, 0.0f};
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
    G_MissileTrace(&trace, start, end, ENTITY_NUM_NONE, 0x280e893, frag);
    EXPECT_EQ(0.0f, trace.fraction);
    EXPECT_FLOAT_EQ(-1.0f, trace.normal[1]);
}

TEST_F(MissileTest, AMissileOutsideTheWorldIsRemoved)
{
    const Weapon frag = Grenade("m_frag_mp");
    const vec3_t start = {5000.0f, 0.0f, 64.0f};
    const vec3_t velocity = {0.0f, 0.0f, 0.0f};
    game_entity_t *grenade = G_FireGrenade(m_thrower, start, velocity, frag, 0, false, 3000);
    ASSERT_TRUE(grenade);
    CmdPrintCapture printed;
    Fly(grenade, 1);
    EXPECT_FALSE(grenade->r.inuse);
    EXPECT_TRUE(printed.Saw("Removing missile at position  ( 5000.000000, 0.000000, 64.000000 )\n"));
}

TEST_F(MissileTest, StickToAllRestsAtTheWallAndStickToGroundBouncesOffIt)
{
    // Into the east wall at x = 128, slowly: a frame's step past the world's edge removes a missile.
    const vec3_t start = {100.0f, 60.0f, 64.0f};
    const vec3_t velocity = {250.0f, 0.0f, 100.0f};
    game_entity_t *sticky = G_FireGrenade(m_thrower, start, velocity, Grenade("m_sticky_mp", {{"stickiness", "Stick to all"}}),
                                          0, false, 3000);
    Fly(sticky, 20);
    ASSERT_TRUE(sticky->r.inuse);
    EXPECT_EQ(TR_STATIONARY, sticky->s.lerp.pos.trType);
    EXPECT_NEAR(128.0f, sticky->r.currentOrigin[0], 2.0f);
    EXPECT_GT(sticky->r.currentOrigin[2], 40.0f); // at the wall, not on the floor

    game_entity_t *ground = G_FireGrenade(m_thrower, start, velocity,
                                          Grenade("m_ground_mp", {{"stickiness", "Stick to ground"}}), 0, false, 3000);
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
    level.previousTime = level.time;
    game_entity_t *rolling = G_FireGrenade(m_thrower, start, velocity, roller, 0, false, 3000);
    game_entity_t *bouncing = G_FireGrenade(m_thrower, start, velocity, plain, 0, false, 3000);
    const TraceResults floor = Hit(ENTITY_NUM_WORLD, up);
    MissileImpact(rolling, &floor, rolling->r.currentOrigin, direction);
    MissileImpact(bouncing, &floor, bouncing->r.currentOrigin, direction);
    EXPECT_NEAR(0.0f, rolling->s.lerp.pos.trDelta[2], 0.01f); // along the floor
    EXPECT_GT(rolling->s.lerp.pos.trDelta[0], 50.0f);
    EXPECT_EQ(TR_LINEAR, rolling->s.lerp.apos.trType); // spinning as it rolls
    EXPECT_GT(bouncing->s.lerp.pos.trDelta[2], 0.0f); // off the floor
    EngineEnv_SetFloat("grenadeBumpFreq", 0.3f);
}

TEST_F(MissileTest, TwoContactsWithOneEntityDamageItOnce)
{
    const Weapon frag = Grenade("m_frag_mp", {{"damage", "10"}});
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
    MissileImpact(grenade, &trace, grenade->r.currentOrigin, direction);
    EXPECT_EQ(90, target->health);
    G_FreeEntity(grenade);
}

TEST_F(MissileTest, ARocketHittingAShieldHeadOnRaisesTheShieldEvent)
{
    const Weapon rocket = Rocket("m_rocket_mp");
    game_entity_t *player = Player();
    player->client->ps.viewangles[1] = 180.0f; // facing -x, towards the rocket
    const vec3_t start = {0.0f, 0.0f, 64.0f};
    const vec3_t dir = {1.0f, 0.0f, 0.0f};
    const vec3_t still = {0.0f, 0.0f, 0.0f};
    game_entity_t *missile = G_FireRocket(m_thrower, rocket, start, dir, still, nullptr, nullptr);
    ASSERT_TRUE(missile);
    const vec3_t normal = {-1.0f, 0.0f, 0.0f};
    const TraceResults trace = Hit(player->s.number, normal, HITLOC_RIOTSHIELD_INDEX, SURF_FLAGS_RIOTSHIELD);
    MissileImpact(missile, &trace, missile->r.currentOrigin, dir);
    EXPECT_TRUE(HasPlayerEvent(player->client->ps, EV_EXPLOSIVE_IMPACT_ON_SHIELD));
    EXPECT_TRUE(HasEvent(missile->s, EV_ROCKET_EXPLODE));
}

TEST_F(MissileTest, ADudRocketRaisesTheDudImpact)
{
    const Weapon dud = Rocket("m_dud_mp", {{"projectileActivateDist", "5000"}});
    const vec3_t start = {0.0f, 0.0f, 64.0f};
    const vec3_t dir = {1.0f, 0.0f, 0.0f};
    const vec3_t still = {0.0f, 0.0f, 0.0f};
    game_entity_t *missile = G_FireRocket(m_thrower, dud, start, dir, still, nullptr, nullptr);
    const vec3_t normal = {-1.0f, 0.0f, 0.0f};
    const TraceResults trace = Hit(ENTITY_NUM_WORLD, normal);
    ASSERT_TRUE(G_MissileIsDud(G_MissileWeaponDef(missile), missile));
    MissileImpact(missile, &trace, missile->r.currentOrigin, dir);
    EXPECT_TRUE(HasEvent(missile->s, EV_DUD_IMPACT));
    EXPECT_FALSE(HasEvent(missile->s, EV_ROCKET_EXPLODE));
}

TEST_F(MissileTest, ABoltLeavesItsGrenadeStuckInWhatItHit)
{
    Grenade("m_bolt_charge_mp", {{"fuseTime", "2"}, {"timedDetonation", "1"}});
    const Weapon bolt = Rocket("m_bolt_mp", {{"projExplosionType", "bolt"}, {"grenadeWeapon", "m_bolt_charge_mp"}});
    game_entity_t *target = Target(60.0f, 0.0f, 40.0f);
    target->flags |= FL_SUPPORTS_LINKTO;
    const vec3_t start = {0.0f, 0.0f, 40.0f};
    const vec3_t dir = {1.0f, 0.0f, 0.0f};
    const vec3_t still = {0.0f, 0.0f, 0.0f};
    game_entity_t *missile = G_FireRocket(m_thrower, bolt, start, dir, still, nullptr, nullptr);
    const vec3_t normal = {-1.0f, 0.0f, 0.0f};
    const vec3_t point = {52.0f, 0.0f, 40.0f};
    const TraceResults trace = Hit(target->s.number, normal);
    MissileImpact(missile, &trace, point, dir);
    EXPECT_TRUE(HasEvent(missile->s, EV_BOLT_IMPACT));
    EXPECT_EQ(target->s.number, missile->s.groundEntityNum);
    game_entity_t *charge = nullptr;
    for (int i = MAX_STATIC_ENTITIES; i < level.num_entities; ++i) {
        if (g_entities[i].r.inuse && g_entities[i].s.eType == ET_MISSILE && &g_entities[i] != missile)
            charge = &g_entities[i];
    }
    ASSERT_TRUE(charge);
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
    game_entity_t *target = Target(-30.0f, -100.0f, 8.0f);
    const vec3_t start = {-60.0f, -100.0f, 1.0f};
    const vec3_t still = {0.0f, 0.0f, 0.0f};
    game_entity_t *grenade = G_FireGrenade(m_thrower, start, still, frag, 0, false, 1000);
    for (int i = 0; i < 20 && grenade->r.inuse; ++i) {
        level.previousTime = level.time;
        level.time += 50;
        G_MissileThink(grenade);
    }
    EXPECT_FALSE(grenade->r.inuse);
    bool exploded = false;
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
        player->client->ps.weapon = c.weapon;
        player->client->ps.airburstDistance = c.locked;
        game_entity_t *rocket = G_FireRocket(player, c.weapon, start, dir, still, nullptr, nullptr);
        ASSERT_TRUE(rocket);
        EXPECT_FLOAT_EQ(c.seconds, rocket->s.lerp.u.missile.autoDetonateTime) << c.locked;
        if (c.seconds > 0.0f) {
            EXPECT_FLOAT_EQ(540.0f, rocket->missile.airburstDistance);
            EXPECT_EQ(level.time + 540, rocket->thinkTime) << "it bursts when it has flown the distance";
        } else {
            EXPECT_EQ(level.time + 10000, rocket->thinkTime) << "its lifetime";
        }
        G_FreeEntity(rocket);
    }
}

TEST_F(MissileTest, ALandingNapalmBlobLeavesItsFireBurningAndGoesAtOnce)
{
    const Weapon blob = Grenade("m_napalm_blob_mp", {{"projExplosionType", "napalmblob"}, {"projImpactExplode", "1"}});
    const vec3_t start = {10.5f, 20.25f, 64.0f};
    const vec3_t still = {0.0f, 0.0f, 0.0f};
    game_entity_t *grenade = G_FireGrenade(m_thrower, start, still, blob, 0, false, 3000);
    ASSERT_TRUE(grenade);
    const int number = grenade->s.number;
    const vec3_t normal = {0.0f, 0.0f, 1.0f};
    const vec3_t down = {0.0f, 0.0f, -1.0f};
    const TraceResults trace = Hit(ENTITY_NUM_WORLD, normal);
    MissileImpact(grenade, &trace, start, down);
    EXPECT_FALSE(g_entities[number].r.inuse && g_entities[number].s.eType == ET_MISSILE) << "the blob is gone";
    game_entity_t *fire = nullptr;
    for (int i = MAX_STATIC_ENTITIES; i < level.num_entities; ++i) {
        if (g_entities[i].r.inuse && g_entities[i].s.eType == ET_GENERAL && HasEvent(g_entities[i].s, EV_FIRE_EXPLODE))
            fire = &g_entities[i];
    }
    ASSERT_TRUE(fire);
    EXPECT_EQ(0x4030, fire->s.lerp.eFlags & 0x4030) << "the effect lingers";
    EXPECT_EQ(level.time + 2000, fire->s.time2) << "for the blob time";
    EXPECT_EQ(10.0f, fire->r.currentOrigin[0]);
    EXPECT_EQ(20.0f, fire->r.currentOrigin[1]);
    G_FreeEntity(fire);
}


// The notifies one entity's script object receives.
struct MoverNotifies {
    static inline unsigned int object;
    static inline int moveDone;
    static void Listen(unsigned int objectId, unsigned int stringValue)
    {
        if (objectId == object && stringValue == scr_const.movedone)
            ++moveDone;
    }
};

class MissileMapTest : public MissileTest {
protected:
    std::vector<uint8_t> BuildMap() const override { return MissileTestMap_Build(); }
    void TearDown() override
    {
        gScrVmPub[SCRIPTINSTANCE_SERVER].notifyCallback = nullptr;
        MissileTest::TearDown();
    }

    game_entity_t *Lift()
    {
        for (int i = MAX_STATIC_ENTITIES; i < level.num_entities; ++i) {
            if (g_entities[i].r.inuse && g_entities[i].classname == scr_const.script_brushmodel)
                return &g_entities[i];
        }
        return nullptr;
    }
    void Frame(std::initializer_list<game_entity_t *> ents)
    {
        ++level.framenum;
        level.previousTime = level.time;
        level.time += 50;
        for (game_entity_t *ent : ents) {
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
        const TraceResults floor = Hit(ENTITY_NUM_WORLD, up);
        MissileImpact(missile, &floor, point, down);
        EXPECT_TRUE(HasEvent(missile->s, c.event)) << c.depth << " " << c.event;
        G_FreeEntity(missile);
    }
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
    ASSERT_EQ("", AsNative({Vec(kServer, 0.0f, 64.0f, 0.0f), Float(1.0f)}, [&] { ScrCmd_MoveTo(ref); }));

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
    for (int i = 0; i < 10; ++i)
        Frame({lift, grenade});
    ASSERT_TRUE(grenade->r.inuse);
    EXPECT_EQ(lift->s.number, grenade->s.groundEntityNum);
    ASSERT_TRUE(grenade->tagInfo);
    EXPECT_EQ(lift, grenade->tagInfo->parent);
    const float offset = grenade->r.currentOrigin[1] - lift->r.currentOrigin[1];
    for (int i = 0; i < 12; ++i) {
        Frame({lift, grenade});
    }
    EXPECT_EQ(1, MoverNotifies::moveDone);
    EXPECT_NEAR(64.0f, lift->r.currentOrigin[1], 0.01f);
    EXPECT_NEAR(64.0f + offset, grenade->r.currentOrigin[1], 0.01f); // carried along
    for (int i = 0; i < 20 && grenade->r.inuse; ++i)
        Frame({lift, grenade});
    EXPECT_FALSE(grenade->r.inuse);
    EXPECT_LT(target->health, 100);
    Scr_RemoveRefToObject(SCRIPTINSTANCE_SERVER, MoverNotifies::object);
}

// A grenade thrown or launched from the moving lift gains the lift's velocity, measured over
// the last 200 ms; the debug display marks it for a second, or ten for a launched one.
TEST_F(MissileMapTest, AGrenadeFromTheMovingLiftInheritsItsVelocity)
{
    game_entity_t *lift = Lift();
    ASSERT_TRUE(lift);
    lift->s.lerp.eFlags2 |= EF2_POSITION_HISTORY;
    const scr_entref_t ref{static_cast<uint16_t>(lift->s.number), 0, 0};
    ASSERT_EQ("", AsNative({Vec(kServer, 0.0f, 64.0f, 0.0f), Float(1.0f)}, [&] { ScrCmd_MoveTo(ref); }));
    for (int i = 0; i < 8; ++i)
        Frame({lift});
    game_entity_t *player = Player();
    player->client->ps.groundEntityNum = static_cast<int16_t>(lift->s.number);
    const vec3_t onLift = {lift->r.currentOrigin[0], lift->r.currentOrigin[1], 60.0f};
    G_SetEntityOrigin(player, onLift);
    const Weapon frag = Grenade("m_lift_throw_mp", {{"projectileSpeed", "100"}});
    weaponParms wp;
    G_SetupWeaponParms(&wp, frag);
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
        TestDebug_ClearLines();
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
