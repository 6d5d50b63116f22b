// The terrain query the physics library asks each step: world brushes along a group's path as
// records of the step, one entry per piece whose id lasts while the piece is queried every step.
#include <gtest/gtest.h>

#include "physics/phys_collision_query.h"
#include "DynEntity/dynent.h"
#include "DynEntity/dynent_client.h"
#include "client/client.h"
#include "glass/glass_assets.h"
#include "glass/glass_server.h"
#include "physics/phys_objects.h"
#include "cgame/cg_destructible.h"
#include "game/g_csindex.h"
#include "game/g_destructible.h"
#include "game/g_local.h"
#include "game/g_test_support.h"
#include "game/g_utils.h"
#include "physics/phys_auto_activate.h"
#include "server/sv_world.h"
#include "support/cg_world_fixture.h"
#include "support/game_test_model.h"
#include "universal/com_vector.h"
#include "xanim/xmodel.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>
#include "qcommon/cm_local.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "support/bsp_writer.h"
#include "support/cl_debug_capture.h"
#include "support/phys_game_world.h"

namespace {

// The records the query returns for a box of half size `half` at (x, y, z) moving by dz.
std::vector<broad_phase_info *> QueryRecords(standard_query &query, float x, float y, float z, float half, float dz,
                                             uint32_t flags)
{
    terrain_query q = {};
    q.m_box_min = phys_vec3(x - half, y - half, z - half);
    q.m_box_max = phys_vec3(x + half, y + half, z + half);
    q.m_translation = phys_vec3(0.0f, 0.0f, dz);
    q.m_contents = flags;
    terrain_query_result result{nullptr, nullptr, 0, 0, 0};
    result.m_tail = &result.m_head;
    query.query(&q, &result);
    std::vector<broad_phase_info *> out;
    terrain_query_node *node = result.m_head;
    for (int i = 0; i < result.m_count; ++i, node = node->m_next)
        out.push_back(node->m_bpi);
    return out;
}

// What the library does at the end of a step: the entries forget their records, the step's
// memory goes.
void EndQueryStep()
{
    phys_geom_cache_purge(&G_BPM->m_geom_cache);
    G_BPM->g_collision_memory_buffer.reset();
    G_BPM->m_temp_env_head = nullptr;
    G_BPM->m_temp_env_count.store(0);
}

class CollisionQueryTest : public testing::Test {
protected:
    PhysGameWorld world;
    BspLoadScope scope;
    standard_query query;

    void SetUp() override
    {
        world.Start();
        scope.LoadMap(BspMapBuilder::Room().Write());
    }
    void TearDown() override
    {
        EndStep();
        EndStep(); // unused entries of the last step go too
        world.Stop();
    }

    // The records the query returns for a unit box at z moving by dz.
    std::vector<broad_phase_info *> Query(float x, float z, float dz, uint32_t flags)
    {
        return QueryRecords(query, x, 0.0f, z, 1.0f, dz, flags);
    }

    void EndStep() { EndQueryStep(); }
};

TEST_F(CollisionQueryTest, AFloorBrushKeepsItsIdWhileQueriedEveryStep)
{
    const CollisionBrush *floor = &cm.info.brushes[0];
    const std::vector<broad_phase_info *> first = Query(-100.0f, 4.0f, -8.0f, PHYS_COLLISION_MASK_DEFAULT);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_TRUE(first[0]->is_bpi_env());
    EXPECT_EQ(first[0]->m_contents, 1u);
    // A second query of the step shares the record.
    EXPECT_EQ(Query(-90.0f, 4.0f, -8.0f, PHYS_COLLISION_MASK_DEFAULT), first);
    const uint32_t id = phys_collision_entry_id(floor);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(first[0]->m_geom_id, id);
    EndStep();

    ASSERT_EQ(Query(-100.0f, 4.0f, -8.0f, PHYS_COLLISION_MASK_DEFAULT).size(), 1u);
    EXPECT_EQ(phys_collision_entry_id(floor), id);
    EndStep();

    // A step without the floor drops its entry; the next use gets a new id.
    EXPECT_TRUE(Query(-100.0f, 60.0f, 1.0f, PHYS_COLLISION_MASK_DEFAULT).empty());
    EndStep();
    EXPECT_EQ(phys_collision_entry_id(floor), 0u);
    const std::vector<broad_phase_info *> again = Query(-100.0f, 4.0f, -8.0f, PHYS_COLLISION_MASK_DEFAULT);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_NE(again[0]->m_geom_id, id);
}

// A world of triangle partitions without a single brush still stands in the way.
TEST(CollisionQueryMeshTest, AMapOfPartitionsAloneAnswersTheWorldQuery)
{
    PhysGameWorld world;
    world.Start();
    {
        BspMapBuilder map;
        const int floor = map.AddMaterial("floor", 0, 1);
        const int a = map.AddCollisionVert({-64, -64, 0});
        const int b = map.AddCollisionVert({-64, 64, 0});
        const int c = map.AddCollisionVert({64, -64, 0});
        const int d = map.AddCollisionVert({64, 64, 0});
        const int first = map.AddTriangle(a, b, c);
        map.AddTriangle(d, c, b);
        map.AddPartition(first, 2, {});
        map.AddAabbTree({0, 0, 0}, {64, 64, 0.5f}, floor, 0, 0);
        map.AddOneLeafWorld({}, 0, 1);
        BspLoadScope scope;
        scope.LoadMap(map.Write());
        ASSERT_EQ(cm.info.numBrushes, 0u);
        standard_query query;
        const std::vector<broad_phase_info *> records = QueryRecords(query, 0.0f, 0.0f, 4.0f, 1.0f, -8.0f, PHYS_QUERY_WORLD);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0]->m_contents, 1u);
        EndQueryStep();
        EndQueryStep();
    }
    world.Stop();
}

// With "phys_debugBigQueries" a query sweeping more than 500 units draws its box, its sweep and a
// line to the sky, kept for 1000; one of exactly 500 draws nothing.
TEST_F(CollisionQueryTest, BigQueriesStayDrawnWhileAsked)
{
    TestDebug_ClearLines();
    Query(0.0f, 60.0f, -500.0f, PHYS_QUERY_WORLD);
    EXPECT_EQ(TestDebug_LineCount(), 0) << "the switch is off";
    Dvar_SetBool(phys_debugBigQueries, true);
    Query(0.0f, 60.0f, -500.0f, PHYS_QUERY_WORLD);
    EXPECT_EQ(TestDebug_LineCount(), 0) << "exactly 500";
    Query(0.0f, 60.0f, -501.0f, PHYS_QUERY_WORLD);
    Dvar_SetBool(phys_debugBigQueries, false);
    ASSERT_EQ(TestDebug_LineCount(), 12 + 2);
    for (int i = 0; i < TestDebug_LineCount(); ++i)
        EXPECT_EQ(TestDebug_Lines()[i].duration, 1000) << i;
    const TestDebugLine &sky = TestDebug_Lines()[13];
    EXPECT_FLOAT_EQ(sky.end[2] - sky.start[2], 10000.0f);
    TestDebug_ClearLines();
}

TEST_F(CollisionQueryTest, QueryFlagsChooseTheWorldAndTheContentsMask)
{
    EXPECT_TRUE(Query(-100.0f, 4.0f, -8.0f, PHYS_QUERY_ENTITIES | PHYS_QUERY_DYNENTS).empty());
    EXPECT_EQ(phys_query_contents_mask(PHYS_QUERY_WORLD | PHYS_QUERY_FULL_MASK), 0x281EE93u);
    EXPECT_EQ(phys_query_contents_mask(PHYS_QUERY_WORLD | PHYS_QUERY_FULL_MASK | PHYS_QUERY_NO_DYNENTS), 0x211u);
    EXPECT_EQ(phys_query_contents_mask(PHYS_QUERY_ALL_DYNENTS), 0x211u);
    EXPECT_EQ(phys_query_contents_mask(PHYS_COLLISION_MASK_DEFAULT), 0x280EC93u);
}

} // namespace

namespace {

// A standing pane along the path answers a query that asks for glass, as a piece of the world
// body in the pane's place; a shattered one lets things through.
TEST_F(CollisionQueryTest, StandingGlassAnswersQueriesThatAskForIt)
{
    GlassType type = {};
    type.maxHealth = 10;
    GlassPane pane = {};
    pane.type = &type;
    pane.brushModel = 1;
    Vec3Set(pane.origin, -60.0f, 0.0f, 0.0f);
    Vec3Set(pane.absmin, -76.0f, -16.0f, 0.0f);
    Vec3Set(pane.absmax, -44.0f, 16.0f, 32.0f);
    Glasses set = {};
    set.numGlasses = 1;
    set.glasses = &pane;
    GlassSv_BindPanes(&set);
    const auto glassRecords = [&](uint32_t flags) {
        std::vector<broad_phase_info *> found;
        for (broad_phase_info *bpi : Query(-60.0f, 40.0f, -16.0f, flags)) {
            if (bpi->m_contents == 64)
                found.push_back(bpi);
        }
        return found;
    };
    EXPECT_TRUE(glassRecords(PHYS_QUERY_WORLD).empty());
    const std::vector<broad_phase_info *> standing = glassRecords(PHYS_QUERY_GLASS);
    ASSERT_EQ(standing.size(), 1u);
    EXPECT_EQ(standing[0]->m_rb, phys_get_world_rigid_body());
    EXPECT_FLOAT_EQ(standing[0]->m_box_min.x, -76.51f);
    EndStep();
    const vec3_t hit = {-60.0f, 0.0f, 16.0f};
    const vec3_t dir = {1.0f, 0.0f, 0.0f};
    GlassSv_SetState(GlassSv_GetPane(0), GLASS_SHATTERED, 0, hit, dir);
    EXPECT_TRUE(glassRecords(PHYS_QUERY_GLASS).empty());
    GlassSv_Shutdown();
}

TEST_F(CollisionQueryTest, UserRigidBodiesAnswerOnlyQueriesThatAskForThem)
{
    const vec3_t at = {-100.0f, 0.0f, 40.0f};
    Phys_Lock();
    const physObjId player = Phys_ObjCreateUserRigidBody(at, 5, 0);
    Phys_Unlock();
    ASSERT_NE(player, PHYS_OBJ_ID_NULL);
    const uint32_t userBodies = PHYS_QUERY_NO_DYNENTS | PHYS_QUERY_USER_BODIES;
    const std::vector<broad_phase_info *> found = Query(-100.0f, 40.0f, 0.0f, userBodies);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->m_contents, 2u);
    EXPECT_EQ(found[0]->m_rb, player->body);
    EXPECT_TRUE(Query(-100.0f, 40.0f, 0.0f, userBodies | PHYS_QUERY_ALL_DYNENTS).empty());
    EXPECT_TRUE(Query(-100.0f, 40.0f, 0.0f, PHYS_QUERY_USER_BODIES).empty());
    // With entity collision off only the world answers.
    Dvar_SetBoolFromSource(phys_entityCollision, false, DVAR_SOURCE_INTERNAL);
    EXPECT_TRUE(Query(-100.0f, 40.0f, 0.0f, userBodies).empty());
    Dvar_Reset(phys_entityCollision, DVAR_SOURCE_INTERNAL);
    EndStep();
    Phys_Lock();
    Phys_ObjDestroy(player);
    Phys_Unlock();
}

} // namespace

namespace {

TEST_F(CollisionQueryTest, WithTheStepsMemorySpentTheQueryFindsNothingAndCarriesOn)
{
    int blocks = 0;
    while (blocks < 100000 && G_BPM->g_collision_memory_buffer.allocate(16000, 16, true, "test"))
        ++blocks;
    ASSERT_LT(blocks, 100000);
    int cells = 0; // the rest of the last block
    while (cells < 100000 && G_BPM->g_collision_memory_buffer.allocate(16, 16, true, "test"))
        ++cells;
    ASSERT_LT(cells, 100000);
    EXPECT_TRUE(Query(-100.0f, 4.0f, -8.0f, PHYS_COLLISION_MASK_DEFAULT).empty());
    const std::vector<std::string> &warnings = world.Capture().warnings;
    EXPECT_NE(std::find(warnings.begin(), warnings.end(), "transient allocation too large, increase block_size."),
              warnings.end());
    EXPECT_TRUE(world.Capture().fatals.empty());
}

} // namespace

namespace {

// The room's crate brush model as the client's dynamic entities: a clutter crate at x -60 that
// collides while asleep (spawnflag 2), and a destruct crate at x 60 without the flag.
class CollisionQueryDynEntTest : public CollisionQueryTest {
protected:
    void SetUp() override
    {
        world.Start();
        CL_LocalClient_SetFlags(0, LCF_ACTIVE);
        BspMapBuilder map = BspMapBuilder::Room();
        map.entities = "{\n\"classname\" \"worldspawn\"\n}\n";
        for (const char *crate : {"\"type\" \"clutter\"\n\"origin\" \"-60 0 0\"\n\"spawnflags\" \"2\"\n",
                                  "\"type\" \"destruct\"\n\"origin\" \"60 0 0\"\n"})
            map.entities += std::string("{\n\"classname\" \"dyn_brushmodel\"\n\"model\" \"*1\"\n") + crate +
                            "\"health\" \"100\"\n}\n";
        scope.LoadMap(map.Write());
        DynEntCl_InitEntities(0);
    }
    void TearDown() override
    {
        EndStep();
        EndStep();
        DynEntCl_Shutdown(0);
        CL_LocalClient_ClearFlags(0, LCF_ACTIVE);
        world.Stop();
    }
    // The records of a query that stand for dynamic entities.
    std::vector<broad_phase_info *> DynEntRecords(float x, uint32_t flags)
    {
        std::vector<broad_phase_info *> found;
        for (broad_phase_info *bpi : Query(x, 40.0f, -16.0f, flags)) {
            if (bpi->m_contents == 4)
                found.push_back(bpi);
        }
        return found;
    }
};

// A sleeping dynamic entity stands as a piece that wakes when touched: one record per step
// shared by the step's queries, placed at the entity; the all-dynamic-entities flag brings every
// one, the no-dynamic-entities flag none.
TEST_F(CollisionQueryDynEntTest, SleepingDynamicEntitiesStandAsPiecesThatWake)
{
    const std::vector<broad_phase_info *> clutter = DynEntRecords(-60.0f, PHYS_QUERY_DYNENTS);
    ASSERT_EQ(clutter.size(), 1u);
    const broad_phase_info *crate = clutter[0];
    EXPECT_TRUE(crate->get_flag(broad_phase_base::FLAG_HAS_AUTO_ACTIVATE));
    EXPECT_FALSE(crate->m_auto_activate->has_auto_activated());
    EXPECT_EQ(crate->m_rb, phys_get_world_rigid_body());
    EXPECT_FLOAT_EQ(crate->m_box_min.x, -76.51f);
    EXPECT_FLOAT_EQ(crate->m_box_max.z, 32.51f);
    EXPECT_EQ(DynEntRecords(-60.0f, PHYS_QUERY_DYNENTS), clutter) << "the step's record again";
    EXPECT_TRUE(DynEntRecords(-60.0f, PHYS_QUERY_DYNENTS | PHYS_QUERY_NO_DYNENTS).empty());

    EXPECT_TRUE(DynEntRecords(60.0f, PHYS_QUERY_DYNENTS).empty()) << "no collision while asleep";
    EXPECT_EQ(DynEntRecords(60.0f, PHYS_QUERY_DYNENTS | PHYS_QUERY_ALL_DYNENTS).size(), 1u);
    EXPECT_TRUE(DynEntRecords(60.0f, PHYS_QUERY_WORLD).empty());
}

// A body falling onto the sleeping clutter crate wakes it: the crate becomes a physics object of
// its own in that step.
TEST_F(CollisionQueryDynEntTest, ABodyTouchingASleepingClutterCrateMakesItPhysical)
{
    const physObjId box = PhysTest_MakeBodyObject({-60.0f, 0.0f, 36.0f});
    ASSERT_NE(box, PHYS_OBJ_ID_NULL);
    const DynEntityClient *client = DynEnt_GetClientEntity(0, DYNENT_DRAW_BRUSH);
    int time = 0;
    for (int frame = 0; frame < 20 && !client->physObjId; ++frame)
        Phys_RunToTime(time += 50);
    EXPECT_NE(client->physObjId, nullptr);
    EXPECT_EQ(DynEnt_GetClientEntity(1, DYNENT_DRAW_BRUSH)->physObjId, nullptr);
    Phys_ObjDestroy(box);
}

} // namespace

namespace {

// Server entities meet the physics queries through their auto rigid bodies, built as the client
// builds its own entities: actors stand 15 units off the ground, a model without a piece for the
// query's contents gives no box, and a local client's destructible is crushed by what touches it.
class CollisionQueryEntityTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        m_model.emplace();
        m_physics.Start();
        m_autoActivate = Dvar_GetBool(dynEnt_sentientAutoActivate);
        Dvar_SetBool(dynEnt_sentientAutoActivate, true);
    }
    void TearDown() override
    {
        EndQueryStep();
        EndQueryStep();
        for (game_entity_t *ent : m_spawned)
            G_FreeEntity(ent);
        Dvar_SetBool(dynEnt_sentientAutoActivate, m_autoActivate);
        m_physics.Stop();
        GameTest::TearDown();
    }
    void ReleaseTestData() override { m_model.reset(); }
    // An entity of the type with the test model, standing at the point, linked into the world.
    game_entity_t *Place(int eType, const vec3_t origin, int contents = 1)
    {
        game_entity_t *ent = G_Spawn();
        GameTestModel_Give(ent, GameTestModel::kName);
        ent->s.eType = eType;
        ent->r.contents = contents;
        Vec3Set(ent->r.mins, -15.0f, -15.0f, 0.0f);
        Vec3Set(ent->r.maxs, 15.0f, 15.0f, 72.0f);
        Vec3Copy(origin, ent->r.currentOrigin);
        SV_LinkEntity(ent);
        m_spawned.push_back(ent);
        return ent;
    }
    // The records of a query around the point that stand for entities (kinds 2 and 128).
    std::vector<broad_phase_info *> EntityRecords(const vec3_t at, uint32_t flags)
    {
        std::vector<broad_phase_info *> found;
        for (broad_phase_info *bpi : QueryRecords(m_query, at[0], at[1], at[2] + 36.0f, 40.0f, 0.0f, flags)) {
            if (bpi->m_contents == 2 || bpi->m_contents == 128)
                found.push_back(bpi);
        }
        return found;
    }

    std::optional<GameTestModelScope> m_model;
    PhysGameWorld m_physics;
    standard_query m_query;
    std::vector<game_entity_t *> m_spawned;
    bool m_autoActivate = false;
};

TEST_F(CollisionQueryEntityTest, ActorsStandOffTheGroundAndModelsWithoutAPieceForTheContentsGiveNoBox)
{
    const vec3_t actorAt = {300.0f, 300.0f, 100.0f};
    Place(ET_ACTOR, actorAt);
    const std::vector<broad_phase_info *> actor = EntityRecords(actorAt, PHYS_QUERY_ENTITIES);
    ASSERT_EQ(actor.size(), 1u);
    EXPECT_EQ(actor[0]->m_contents, 128u) << "an actor that is no dog";
    EXPECT_GT(actor[0]->m_box_min.z, actorAt[2] + 13.0f) << "its bottom raised by 15";
    EXPECT_LT(actor[0]->m_box_min.z, actorAt[2] + 15.0f);
    EXPECT_FALSE(actor[0]->get_flag(broad_phase_base::FLAG_HAS_AUTO_ACTIVATE));
    EndQueryStep();

    // A model whose map holds only a brush the query's contents do not meet stands for nothing.
    const vec3_t moverAt = {-300.0f, 300.0f, 100.0f};
    Place(ET_SCRIPTMOVER, moverAt);
    ASSERT_EQ(EntityRecords(moverAt, PHYS_QUERY_ENTITIES).size(), 1u) << "its box piece";
    EndQueryStep();
    CollmapGeom &piece = G_GetModel(m_spawned.back()->model)->collmaps[0]->geoms[0];
    CollisionBrush brush = {};
    brush.contents = 0x100;
    piece.brush = &brush;
    EXPECT_TRUE(EntityRecords(moverAt, PHYS_QUERY_ENTITIES).empty());
    EndQueryStep();
    piece.brush = nullptr;
}

// Sixteen triggers around a mover take none of the query's sixteen entity slots; an actor whose
// contents the query's mask misses still pushes.
TEST_F(CollisionQueryEntityTest, TriggersInTheBoxLeaveTheEntitySlotsToWhatCollides)
{
    const vec3_t at = {300.0f, -300.0f, 100.0f};
    constexpr int kTrigger = 0x40000000;
    for (int i = 0; i < 16; ++i)
        Place(ET_GENERAL, at, kTrigger);
    Place(ET_SCRIPTMOVER, at);
    std::vector<broad_phase_info *> records = EntityRecords(at, PHYS_QUERY_ENTITIES);
    ASSERT_EQ(records.size(), 1u) << "the mover";
    EXPECT_EQ(records[0]->m_contents, 2u);
    EndQueryStep();

    const vec3_t actorAt = {-300.0f, 0.0f, 100.0f};
    Place(ET_ACTOR, actorAt, 0x8000);
    records = EntityRecords(actorAt, PHYS_QUERY_ENTITIES | PHYS_QUERY_ALL_DYNENTS);
    ASSERT_EQ(records.size(), 1u) << "the actor, under the mask 0x211";
    EXPECT_EQ(records[0]->m_contents, 128u);
    EndQueryStep();
}

TEST_F(CollisionQueryEntityTest, AQueryForEveryDynEntCrushesALocalClientsDestructibleWhenItTouchesIt)
{
    const vec3_t at = {-300.0f, -300.0f, 100.0f};
    const game_entity_t *mover = Place(ET_SCRIPTMOVER, at);
    const uint32_t crushing = PHYS_QUERY_ENTITIES | PHYS_QUERY_ALL_DYNENTS;
    // No client game: a plain piece.
    std::vector<broad_phase_info *> records = EntityRecords(at, crushing);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_FALSE(records[0]->get_flag(broad_phase_base::FLAG_HAS_AUTO_ACTIVATE));
    EndQueryStep();

    CgWorldFixture client;
    Destructible record = {};
    client.Place(mover->s.number, at);
    client.GiveDestructible(mover->s.number, &record);
    records = EntityRecords(at, PHYS_QUERY_ENTITIES);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_FALSE(records[0]->get_flag(broad_phase_base::FLAG_HAS_AUTO_ACTIVATE)) << "not every dynamic entity";
    EndQueryStep();
    records = EntityRecords(at, crushing);
    ASSERT_EQ(records.size(), 1u);
    ASSERT_TRUE(records[0]->get_flag(broad_phase_base::FLAG_HAS_AUTO_ACTIVATE));
    phys_auto_activate_callback *crush = records[0]->m_auto_activate;
    EXPECT_TRUE(crush->keeps_colliding());
    crush->activate(nullptr);
    EXPECT_TRUE(crush->has_auto_activated());
    EXPECT_EQ(phys_deferred_destructible_count(), 1);
    const int events = CG_DestructibleEventCount();
    Phys_RunDeferredActivations();
    EXPECT_EQ(phys_deferred_destructible_count(), 0);
    EXPECT_EQ(CG_DestructibleEventCount(), events + 1) << "the crush damage queued for the client game";
    CG_ProcessDestructibleEvents();
    EndQueryStep();
    client.Remove(mover->s.number);
}

} // namespace
