// The terrain query the physics library asks each step: world brushes along a group's path as
// records of the step, one entry per piece whose id lasts while the piece is queried every step.
#include <gtest/gtest.h>

#include "physics/phys_collision_query.h"
#include "physics/phys_objects.h"

#include <algorithm>
#include <string>
#include <vector>
#include "qcommon/cm_local.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "support/bsp_writer.h"
#include "support/phys_game_world.h"

namespace {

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
        terrain_query q = {};
        q.m_box_min = phys_vec3(x - 1.0f, -1.0f, z - 1.0f);
        q.m_box_max = phys_vec3(x + 1.0f, 1.0f, z + 1.0f);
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

    void EndStep()
    {
        phys_geom_cache_purge(&G_BPM->m_geom_cache);
        G_BPM->g_collision_memory_buffer.reset();
        G_BPM->m_temp_env_head = nullptr;
        G_BPM->m_temp_env_count.store(0);
    }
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
