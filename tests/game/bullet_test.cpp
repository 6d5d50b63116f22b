// Bullets: the seeded pellet pattern, rifle bullets through people, and penetration of walls.
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>

#include <gtest/gtest.h>

#include "bgame/bg_item_touch.h"
#include "bgame/bg_penetration.h"
#include "bgame/bg_weapons_def.h"
#include "game/bullet.h"
#include "game/g_builtin_test_support.h"
#include "game/g_dvars.h"
#include "game/g_riotshield.h"
#include "bgame/bg_dvars.h"
#include "qcommon/com_dobj.h"
#include "xanim/dobj.h"
#include "xanim/xanim.h"
#include "support/xmodel_in_memory.h"
#include "game/g_test_support.h"
#include "game/g_dobj.h"
#include "game/g_utils.h"
#include "game/sentient.h"
#include "server/sv_world.h"
#include "support/cl_debug_capture.h"
#include "support/engine_test_env.h"
#include "support/files_test_support.h"
#include "support/game_test_model.h"
#include "support/sample_map.h"
#include "support/slide_course_map.h"
#include "support/weapon_data_writers.h"

namespace {

TEST(BulletEndposTest, OneGameTimeGivesOnePelletPattern)
{
    weaponParms wp{};
    wp.forward[0] = 1.0f;
    wp.right[1] = -1.0f;
    wp.up[2] = 1.0f;
    auto pattern = [&wp](int gameTime) {
        std::vector<float> points;
        int32_t seed = Bullet_SeedForTime(gameTime);
        for (int i = 0; i < 4; ++i) {
            vec3_t end;
            vec3_t dir;
            Bullet_Endpos(&seed, 5.0f, end, dir, &wp, 1000.0f, i, 4);
            points.insert(points.end(), {end[1], end[2]});
        }
        return points;
    };
    const std::vector<float> first = pattern(123450);
    EXPECT_EQ(first, pattern(123450));
    EXPECT_NE(first, pattern(123500));
    // Two pellets of one shot differ, and all lie within the spread cone.
    EXPECT_NE(first[0], first[2]);
    const float limit = std::tan(5.0f * static_cast<float>(M_PI) / 180.0f) * 1000.0f;
    for (size_t i = 0; i < first.size(); i += 2)
        EXPECT_LE(std::hypot(first[i], first[i + 1]), limit + 0.01f);
    // The seed mixes the low byte of the time into the upper bytes.
    EXPECT_EQ(Bullet_SeedForTime(0x12345678), static_cast<int32_t>(0x12345678 ^ 0x78787800));
}

class BulletTest : public GameTest {
protected:
    std::vector<uint8_t> BuildMap() const override { return SlideCourseMap_Build(); }

    void SetUp() override
    {
        GameTest::SetUp();
        m_def = std::make_unique<WeaponDef>();
        m_def->weaponType = 0;
        m_def->damage = 40;
        m_def->minDamage = 40;
        m_wp.weapDef = m_def.get();
        m_wp.forward[0] = 1.0f;
        m_wp.right[1] = -1.0f;
        m_wp.up[2] = 1.0f;
        m_shooter = Body(0, 1, -200.0f, 0.0f);
    }

    void TearDown() override
    {
        for (game_entity_t *ent : m_bodies) {
            SV_UnlinkEntity(ent);
            ent->sentient = nullptr;
            ent->client = ent->s.number < MAX_GENTITY_CLIENTS ? &g_clients[ent->s.number] : nullptr;
        }
        GameTest::TearDown();
    }

    // A damageable body standing at (x, y), with a sentient so rifle rounds pass through it; a
    // player of the team for client slots.
    game_entity_t *Body(int slot, int team, float x, float y)
    {
        game_entity_t *ent = slot < MAX_GENTITY_CLIENTS ? &g_entities[slot] : G_Spawn();
        ent->r.inuse = 1;
        ent->s.number = static_cast<int>(ent - g_entities);
        ent->s.eType = slot < MAX_GENTITY_CLIENTS ? ET_PLAYER : ET_GENERAL;
        if (slot < MAX_GENTITY_CLIENTS)
            ent->client->sess.cs.team = team;
        ent->sentient = &m_fakeSentient;
        ent->takedamage = 1;
        ent->health = 100;
        const vec3_t origin = {x, y, 0.0f}, mins = {-15, -15, 0}, maxs = {15, 15, 70};
        Vec3Copy(origin, ent->r.currentOrigin);
        Vec3Copy(mins, ent->r.mins);
        Vec3Copy(maxs, ent->r.maxs);
        ent->r.contents = 0x2000000;
        SV_LinkEntity(ent);
        m_bodies.push_back(ent);
        return ent;
    }

    void Fire(float y)
    {
        const vec3_t muzzle = {-200.0f, y, 40.0f};
        Vec3Copy(muzzle, m_wp.muzzleTrace);
        Bullet_Fire(m_shooter, 0.0f, &m_wp, m_shooter, level.time);
    }

    std::unique_ptr<WeaponDef> m_def;
    weaponParms m_wp{};
    game_entity_t *m_shooter = nullptr;
    std::vector<game_entity_t *> m_bodies;
    // A sentient record of no team: the shots raise no AI events.
    sentient_t m_fakeSentient = {};
};

// Enemies are plain damageable bodies (they lose health natively); a player's damage is its game
// type script's to apply, so the teammate shows the stop by what lies beyond it.
TEST_F(BulletTest, RifleBulletHalvesThroughEachEnemyAndStopsAtATeammate)
{
    m_def->rifleBullet = 1;
    game_entity_t *first = Body(100, 2, -100.0f, 0.0f);
    game_entity_t *second = Body(101, 2, -50.0f, 0.0f);
    game_entity_t *third = Body(102, 2, 0.0f, 0.0f);
    Body(4, 1, 50.0f, 0.0f);
    game_entity_t *beyond = Body(103, 2, 100.0f, 0.0f);
    Fire(0.0f);
    EXPECT_EQ(first->health, 60);
    EXPECT_EQ(second->health, 80);
    EXPECT_EQ(third->health, 90);
    EXPECT_EQ(beyond->health, 100);
    EXPECT_EQ(m_shooter->health, 100);
}

// With g_debugLocDamage on, a bullet that damages what it hits marks the hit for 100 ms.
TEST_F(BulletTest, TheHitLocationDebugMarksADamagingHit)
{
    ASSERT_TRUE(g_debugLocDamage);
    game_entity_t *target = Body(100, 2, -100.0f, 0.0f);
    TestDebug_ClearLines();
    Fire(0.0f);
    EXPECT_EQ(0, TestDebug_LineCount()) << "off by default";
    EngineEnv_SetDvar(g_debugLocDamage, true);
    Fire(0.0f);
    EngineEnv_SetDvar(g_debugLocDamage, false);
    EXPECT_EQ(20, target->health);
    const int count = TestDebug_LineCount();
    ASSERT_GT(count, 0);
    for (int i = 0; i < count; ++i) {
        const TestDebugLine &line = TestDebug_Lines()[i];
        EXPECT_EQ(100, line.duration);
        // The star is centred on the hit on the body's near side.
        EXPECT_NEAR(-115.0f, (line.start[0] + line.end[0]) * 0.5f, 0.25f);
    }
}

// With g_debugLocHit on, the damaged entity's hit boxes are drawn for g_debugLocHitTime: the twelve
// edges of each bone's box of its model.
TEST_F(BulletTest, TheHitBoxDebugDrawsEachBoneBoxOfTheHitModel)
{
    // The body's model collides as the body's box, so the round still strikes it.
    std::optional<GameTestModel> model;
    const unsigned int savedEmpty = g_empty;
    g_empty = 0;
    DObj_InitStrings();
    model.emplace();
    CollisionBrush brush = {};
    Vec3Set(brush.mins, -15, -15, 0);
    Vec3Set(brush.maxs, 15, 15, 70);
    brush.contents = 0x2000000;
    model->Get()->collmaps[0]->geoms[0].brush = &brush;
    model->Get()->collmaps[0]->contents = 0x2000000;
    game_entity_t *target = Body(100, 2, -100.0f, 0.0f);
    GameTestModel_Give(target, GameTestModel::kName);
    const dvar_t *locHit = g_debugLocHit;
    ASSERT_TRUE(locHit);
    EngineEnv_SetDvar(locHit, 1);
    const int duration = Dvar_GetInt(g_debugLocHitTime);
    TestDebug_ClearLines();
    Fire(0.0f);
    EngineEnv_SetDvar(locHit, 0);
    int boxLines = 0;
    for (int i = 0; i < TestDebug_LineCount(); ++i)
        boxLines += TestDebug_Lines()[i].duration == duration;
    EXPECT_LT(target->health, 100);
    EXPECT_EQ(2 * 12, boxLines) << "two bones, a box each";
    G_FreeEntityDObj(target);
    model.reset();
    DObj_ShutdownStrings();
    g_empty = savedEmpty;
}

TEST_F(BulletTest, PistolBulletStopsInTheFirstBody)
{
    game_entity_t *first = Body(100, 2, -100.0f, 0.0f);
    game_entity_t *second = Body(101, 2, -50.0f, 0.0f);
    Fire(0.0f);
    EXPECT_EQ(first->health, 60);
    EXPECT_EQ(second->health, 100);
}

class BulletWallTest : public BulletTest {
protected:
    void SetUp() override
    {
        BulletTest::SetUp();
        m_def->penetrateType = PENETRATE_TYPE_SMALL;
        m_def->damage = m_def->minDamage = 100;
    }
    void TearDown() override
    {
        BulletTest::TearDown();
        BG_ClearPenetrationTables();
    }
    // The table is read before the game starts, as the game's start reads it, from the game's
    // folder in place of the sample one.
    void BeforeGameStart() override
    {
        GameFiles().Write("main_shared/info/bullet_penetration_mp", PenetrationTable_Text({{"small_wood", "20"}}));
        BG_ClearPenetrationTables();
        BG_LoadPenetrationTables();
    }
};

TEST_F(BulletWallTest, TenUnitsOfADepthTwentyWallKeepHalfTwentyStopIt)
{
    game_entity_t *behindThin = Body(200, 0, kCourseWoodWallX + 60.0f, kCourseThinWallLaneY);
    game_entity_t *behindThick = Body(201, 0, kCourseWoodWallX + 60.0f, kCourseThickWallLaneY);
    behindThin->health = behindThick->health = 100;
    Fire(kCourseThinWallLaneY);
    // Half of 100; the traces stop a little short of each face, so the wall measures a bit over 10.
    EXPECT_NEAR(behindThin->health, 50, 3);
    Fire(kCourseThickWallLaneY);
    EXPECT_EQ(behindThick->health, 100);
}

// Along the wall at an incidence cosine just under 0.125 the bullet does not go through; past
// the wall on its line stands a body it would reach otherwise.
TEST_F(BulletWallTest, GrazingHitDoesNotPenetrate)
{
    game_entity_t *target = Body(200, 0, 125.0f, -200.0f);
    const vec3_t muzzle = {99.0f, kCourseThinWallLaneY - 60.0f, 40.0f};
    vec3_t forward = {0.1f, 1.0f, 0.0f};
    Vec3Normalize(forward);
    Vec3Copy(muzzle, m_wp.muzzleTrace);
    Vec3Copy(forward, m_wp.forward);
    Bullet_Fire(m_shooter, 0.0f, &m_wp, m_shooter, level.time);
    EXPECT_EQ(target->health, 100);
    // A plain shot reaches the body.
    const vec3_t square = {1.0f, 0.0f, 0.0f};
    const vec3_t start = {-50.0f, -200.0f, 40.0f};
    Vec3Copy(square, m_wp.forward);
    Vec3Copy(start, m_wp.muzzleTrace);
    Bullet_Fire(m_shooter, 0.0f, &m_wp, m_shooter, level.time);
    EXPECT_LT(target->health, 100);
}

// The penetration perk multiplies every depth by perk_bulletPenetrationMultiplier (2): the
// 20-unit wall that stops a plain shot keeps half of it.
TEST_F(BulletWallTest, PenetrationPerkCarriesTheShotThroughTheThickWall)
{
    game_entity_t *behind = Body(200, 0, kCourseWoodWallX + 60.0f, kCourseThickWallLaneY);
    m_shooter->client->ps.perks[0] |= 1u << 6;
    Fire(kCourseThickWallLaneY);
    m_shooter->client->ps.perks[0] &= ~(1u << 6);
    EXPECT_NEAR(behind->health, 50, 3);
}

// With bullet_penetrationEnabled off every bullet takes the path without penetration: the thin
// wall stops it.
TEST_F(BulletWallTest, PenetrationSwitchedOffStopsAtTheWall)
{
    const dvar_t *enabled = Dvar_FindVar("bullet_penetrationEnabled");
    ASSERT_NE(enabled, nullptr);
    game_entity_t *behind = Body(200, 0, kCourseWoodWallX + 60.0f, kCourseThinWallLaneY);
    EngineEnv_SetDvar(enabled, 0);
    Fire(kCourseThinWallLaneY);
    EngineEnv_SetDvar(enabled, 1);
    EXPECT_EQ(behind->health, 100);
}

// The temporary entities of one event kind, in entity order.
std::vector<game_entity_t *> EventEntities(int event)
{
    std::vector<game_entity_t *> found;
    for (int i = 0; i < MAX_GENTITY_COUNT; ++i)
        if (g_entities[i].r.inuse && g_entities[i].s.eType == ET_EVENTS + event)
            found.push_back(&g_entities[i]);
    return found;
}

TEST_F(BulletTest, ShieldHitCodeIsTheSegmentInTheShieldTagsFrameAndTheSide)
{
    // The tag faces +y: its x axis is world y, its y axis world -x.
    const mat4x3_t tag = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {100, 0, 40}};
    const vec3_t hit = {95.0f, 3.0f, 47.0f};
    const vec3_t local = {3.0f, 5.0f, 7.0f};
    const vec3_t intoFront = {0.0f, -1.0f, 0.0f}, intoBack = {0.0f, 1.0f, 0.0f};
    EXPECT_EQ(Bullet_ShieldHitCode(tag, hit, intoFront), BG_EncodeShieldHit(local, true));
    EXPECT_EQ(Bullet_ShieldHitCode(tag, hit, intoBack), BG_EncodeShieldHit(local, false));
    const vec3_t otherCorner = {105.0f, 3.0f, 33.0f};
    const vec3_t otherLocal = {3.0f, -5.0f, -7.0f};
    EXPECT_EQ(Bullet_ShieldHitCode(tag, otherCorner, intoFront), BG_EncodeShieldHit(otherLocal, true));
    EXPECT_NE(BG_EncodeShieldHit(local, true), BG_EncodeShieldHit(otherLocal, true));
}

TEST_F(BulletTest, ShotIntoAPlayersShieldTellsOthersTheHitAndTheOwnerTheSegment)
{
    game_entity_t *owner = Body(3, 2, 0.0f, 0.0f);
    BulletFireParams bp{};
    bp.weaponEntIndex = m_shooter->s.number;
    bp.dir[0] = 1.0f;
    BulletTraceResults br{};
    br.hitEnt = owner;
    br.trace.partGroup = HITLOC_RIOTSHIELD;
    br.trace.fraction = 0.5f;
    br.trace.sflags = 31 << 20;
    br.trace.normal[0] = -1.0f;
    Vec3Set(br.hitPos, -15.0f, 0.0f, 40.0f);
    // The player carries no model with a shield tag: segment 0, after a warning.
    Bullet_ShieldHitEvents(&bp, &br, Weapon{7});
    const std::vector<game_entity_t *> hits = EventEntities(EV_BULLET_HIT_SHIELD);
    const std::vector<game_entity_t *> own = EventEntities(EV_BULLET_HIT_CLIENT_SHIELD);
    ASSERT_EQ(hits.size(), 1u);
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(hits[0]->s.clientMask[0], 1u << 3);
    EXPECT_EQ(hits[0]->s.weapon.weaponData, 7u);
    EXPECT_EQ(hits[0]->s.surfType, 31);
    EXPECT_EQ(hits[0]->s.otherEntityNum, m_shooter->s.number);
    // The shield's entity and the pellet's start where the client reads them.
    EXPECT_EQ(hits[0]->s.groundEntityNum, 3);
    EXPECT_EQ(0, std::memcmp(hits[0]->s.lerp.u.anonymous.data, bp.start, sizeof(vec3_t)));
    EXPECT_EQ(hits[0]->s.eventParm, Vec3ToByteDir(br.trace.normal));
    EXPECT_EQ(own[0]->s.clientMask[0], ~(1u << 3));
    EXPECT_EQ(own[0]->s.eventParm, 0);
    EXPECT_EQ(own[0]->s.otherEntityNum, 3);
    // A planted shield has no owner to tell: only the hit, seen by everyone.
    game_entity_t *planted = Body(110, 0, 60.0f, 0.0f);
    planted->client = nullptr;
    br.hitEnt = planted;
    Bullet_ShieldHitEvents(&bp, &br, Weapon{7});
    const std::vector<game_entity_t *> after = EventEntities(EV_BULLET_HIT_SHIELD);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(EventEntities(EV_BULLET_HIT_CLIENT_SHIELD).size(), 1u);
    for (game_entity_t *ent : after) {
        if (ent != hits[0]) {
            EXPECT_EQ(ent->s.clientMask[0], 0u);
        }
    }
}

// A bullet that hits the shooting player himself passes through him unless his view is linked
// to a tag or he rides a vehicle; a pistol round then stops in him.
TEST_F(BulletTest, ShooterIsPassedThroughUnlessLinkedOrInAVehicle)
{
    game_entity_t *beyond = Body(100, 2, 100.0f, 0.0f);
    SV_UnlinkEntity(m_shooter);
    Vec3Set(m_shooter->r.currentOrigin, 0.0f, 0.0f, 0.0f);
    SV_LinkEntity(m_shooter);
    player_state_t &ps = m_shooter->client->ps;
    const struct {
        int linkFlags;
        int eFlags;
    } cases[] = {{0, 0}, {4, 0}, {0, 0x4000}};
    int expected = 100;
    for (const auto &c : cases) {
        ps.linkFlags = c.linkFlags;
        ps.eFlags = c.eFlags;
        const vec3_t muzzle = {-100.0f, 0.0f, 40.0f};
        Vec3Copy(muzzle, m_wp.muzzleTrace);
        Bullet_Fire(m_shooter, 0.0f, &m_wp, nullptr, level.time);
        if (!c.linkFlags && !c.eFlags)
            expected -= 40;
        EXPECT_EQ(beyond->health, expected) << "link flags " << c.linkFlags << ", eFlags " << c.eFlags;
    }
    ps.linkFlags = 0;
    ps.eFlags = 0;
}

// g_debugBullets 1 draws each pellet to its full range for a second and each hit in red for
// 100 ms; 2 keeps the hit for a second and leaves the range out.
TEST_F(BulletTest, DebugBulletsDrawThePelletAndItsHit)
{
    ASSERT_TRUE(g_debugBullets);
    Body(100, 2, -100.0f, 0.0f);
    for (int level = 1; level <= 2; ++level) {
        TestDebug_ClearLines();
        EngineEnv_SetDvar(g_debugBullets, level);
        Fire(0.0f);
        EngineEnv_SetDvar(g_debugBullets, 0);
        const int count = TestDebug_LineCount();
        int ranges = 0;
        int hits = 0;
        for (int i = 0; i < count; ++i) {
            const TestDebugLine &line = TestDebug_Lines()[i];
            EXPECT_FLOAT_EQ(-200.0f, line.start[0]);
            if (line.color[1] == 1.0f) {
                ++ranges;
                EXPECT_EQ(1000, line.duration);
                EXPECT_GT(line.end[0], 1000.0f);
            } else {
                ++hits;
                EXPECT_EQ(level == 1 ? 100 : 1000, line.duration);
                EXPECT_NEAR(-115.0f, line.end[0], 0.25f);
            }
        }
        EXPECT_EQ(ranges, level == 1 ? 1 : 0) << "level " << level;
        EXPECT_EQ(hits, 1) << "level " << level;
    }
}

// An exploding round bursts where it strikes: a body beside the wall it hit takes the blast.
TEST_F(BulletTest, ExplodingRoundDamagesWhatStandsNearTheHit)
{
    m_def->bulletImpactExplode = 1;
    m_def->explosionRadius = 120;
    m_def->explosionInnerDamage = 60;
    m_def->explosionOuterDamage = 60;
    m_def->damageConeAngle = 180.0f;
    game_entity_t *beside = Body(100, 2, kCourseWoodWallX - 40.0f, kCourseThinWallLaneY + 50.0f);
    beside->sentient = nullptr;
    Fire(kCourseThinWallLaneY);
    EXPECT_LT(beside->health, 100);
    // Without the flag the shot leaves it alone.
    beside->health = 100;
    m_def->bulletImpactExplode = 0;
    Fire(kCourseThinWallLaneY);
    EXPECT_EQ(beside->health, 100);
}

// Bullets trace players and models by their hit boxes: a model's head box gives the hit location,
// and with the impacts sent by the server the event carries the headshot, the bone, the pellet's
// start and the hit entity where the client reads them. A shot below the box passes the model.
class BulletHitBoxTest : public BulletTest {
protected:
    void SetUp() override
    {
        BulletTest::SetUp();
        m_hadAnimStrings = XAnimGetEndNoteName() != 0;
        m_hadEmptyParts = g_empty != 0;
        XAnim_Init();
        XAnim_InitStrings();
        Com_InitDObj();
        m_model.NameBones({"root", "j_head"});
        m_model.Local(1, {0, 0, 0, 32767}, {0, 0, 60});
        m_model.Box(1, {-6, -6, -6}, {6, 6, 6}, HITLOC_HEAD);
        m_target = Body(100, 0, -100.0f, 0.0f);
        m_target->sentient = nullptr;
        m_target->r.svFlags |= 0x2;
        DObjModel entry = {};
        entry.model = m_model.Get();
        ASSERT_NE(Com_ServerDObjCreate(&entry, 1, nullptr, m_target->s.number), nullptr);
        // The server's own dvar, which the game alone does not register.
        m_clientSideBullets = Dvar_RegisterBool("sv_clientSideBullets", true, 0x100, "");
        Dvar_SetBool(m_clientSideBullets, false);
    }
    void TearDown() override
    {
        Dvar_SetBool(m_clientSideBullets, true);
        Com_SafeServerDObjFree(m_target->s.number);
        m_model.ReleaseNames();
        Com_ShutdownDObj();
        if (!m_hadAnimStrings)
            XAnim_Shutdown();
        if (!m_hadEmptyParts)
            DObj_ShutdownStrings();
        BulletTest::TearDown();
    }
    void FireAtHeight(float z)
    {
        const vec3_t muzzle = {-200.0f, 0.0f, z};
        Vec3Copy(muzzle, m_wp.muzzleTrace);
        Bullet_Fire(m_shooter, 0.0f, &m_wp, m_shooter, level.time);
    }
    InMemoryModel m_model{2, "hitbox_target"};
    game_entity_t *m_target = nullptr;
    const dvar_t *m_clientSideBullets = nullptr;
    bool m_hadAnimStrings = false;
    bool m_hadEmptyParts = false;
};

TEST_F(BulletHitBoxTest, HeadBoxGivesAHeadshotImpact)
{
    FireAtHeight(30.0f);
    EXPECT_EQ(m_target->health, 100) << "below the head box the clip box does not count";
    EXPECT_TRUE(EventEntities(EV_BULLET_HIT).empty());
    FireAtHeight(60.0f);
    EXPECT_LT(m_target->health, 100);
    const std::vector<game_entity_t *> impacts = EventEntities(EV_BULLET_HIT);
    ASSERT_EQ(impacts.size(), 1u);
    const entity_state_t &s = impacts[0]->s;
    EXPECT_EQ(s.un1 & 1, 1) << "headshot";
    EXPECT_EQ(s.index, 1) << "the head bone";
    EXPECT_EQ(s.groundEntityNum, m_target->s.number);
    EXPECT_EQ(s.otherEntityNum, m_shooter->s.number);
    EXPECT_EQ(0, std::memcmp(s.lerp.u.anonymous.data, m_wp.muzzleTrace, sizeof(vec3_t)));
    // The position is the hit relative to the model's origin: the head box's near face.
    EXPECT_NEAR(impacts[0]->r.currentOrigin[0], -6.0f, 0.5f);
    EXPECT_NEAR(impacts[0]->r.currentOrigin[2], 60.0f, 0.5f);
}

// The script's bullet trace sees a body as bullets do, by its hit boxes: a line under the head
// box passes the body's clip box.
using PlayerBulletTraceTest = BuiltinCalls<BulletHitBoxTest>;

TEST_F(PlayerBulletTraceTest, TheScriptsBulletTraceHitsTheHitBoxes)
{
    const std::string below = Value("playerbullettrace", {V(-200, 0, 30), V(0, 0, 30), E(0)});
    EXPECT_NE(below.find("\"fraction\":1f"), std::string::npos) << below;
    EXPECT_NE(below.find("\"entity\":undefined"), std::string::npos) << below;
    const std::string head = Value("playerbullettrace", {V(-200, 0, 60), V(0, 0, 60), E(0)});
    EXPECT_EQ(head.find("\"entity\":undefined"), std::string::npos) << head;
    EXPECT_NE(head.find("\"position\":(-106"), std::string::npos) << head;
}

// Points a script may give (finite, however far) can lie so far from a body that the line in the
// body's own frame is no number: such a line passes its hit boxes, and the body is hit as before
// once it stands back where lines reach it.
TEST_F(PlayerBulletTraceTest, ALineBeyondTheFloatRangeFromTheBodyPassesItsHitBoxes)
{
    m_target->r.currentOrigin[0] = 2.0e38f;
    SV_LinkEntity(m_target);
    const std::string far = Value("playerbullettrace", {V(-2.0e38f, 0, 60), V(3.0e38f, 0, 60), E(0)});
    EXPECT_NE(far.find("\"entity\":undefined"), std::string::npos) << far;
    m_target->r.currentOrigin[0] = -100.0f;
    SV_LinkEntity(m_target);
    const std::string head = Value("playerbullettrace", {V(-200, 0, 60), V(0, 0, 60), E(0)});
    EXPECT_EQ(head.find("\"entity\":undefined"), std::string::npos) << head;
}

// A planted riot shield stops the bullet, even a rifle round, and takes the damage itself; the
// shot does not ricochet here.
TEST_F(BulletHitBoxTest, PlantedShieldStopsTheBulletAndTakesItsDamage)
{
    const float chance = Dvar_GetFloat(bullet_ricochetBaseChance);
    Dvar_SetFloat(bullet_ricochetBaseChance, 0.0f);
    m_target->s.eType = ET_SCRIPTMOVER;
    m_target->s.lerp.u.scriptMover.flags |= 0x1;
    ASSERT_TRUE(G_EntityIsDeployedRiotshield(m_target));
    m_def->rifleBullet = 1;
    game_entity_t *behind = Body(101, 2, -50.0f, 0.0f);
    behind->r.maxs[2] = 100.0f;
    SV_LinkEntity(behind);
    FireAtHeight(60.0f);
    Dvar_SetFloat(bullet_ricochetBaseChance, chance);
    EXPECT_EQ(m_target->health, 60);
    EXPECT_EQ(behind->health, 100);
    EXPECT_TRUE(EventEntities(EV_FIRE_RICOCHET).empty());
}

} // namespace
