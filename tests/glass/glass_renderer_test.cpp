// The glass renderer's frame: shard groups by cell and type, batched group changes, drawing in
// two details, maintenance trimming the smallest undrawn shards, "crashGlass", the client-time
// step and the heap defragmenter moving shards and saved outlines.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "support/cl_debug_capture.h"
#include "gfx_d3d/r_drawsurf.h"
#include "glass/glass_assets.h"
#include "glass/glass_client.h"
#include "glass/glass_groups.h"
#include "glass/glass_renderer.h"
#include "glass/glass_shard_physics.h"
#include "qcommon/cmd.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "support/engine_env.h"
#include "support/glass_draw_frame.h"
#include "support/phys_game_world.h"
#include "universal/blackbox.h"
#include "universal/memtrack.h"
#include "universal/com_random.h"

namespace {

// Builds a glass renderer with small pools and checks the stages of its frame one by one: grouping
// shards, drawing them, trimming full pools, moving heap memory, console commands and debug
// output. Create makes the renderer from the fixture's set, and MakeShard puts square shards
// straight into its pools, so most tests need no pane to break. Group changes and queued removals
// wait until GlassGroups_DoChanges, which is why many tests look at the state both before and
// after that call. Tests that start a physics world destroy the renderer before they stop the
// world, then clear the pointer for TearDown.
constexpr uint32_t kSeed = 1;

// 32 units a cell in every axis; z cells 512 and up give keys with the top bit.
const float kWorldMins[3] = {0.0f, 0.0f, 0.0f};
const float kWorldMaxs[3] = {2048.0f, 2048.0f, 1024.0f * 32.0f / 1.1f};

// Owns the two glass types, the set and the renderer. A test that needs other set fields fills
// them before Create.
class GlassRendererTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EngineEnv_InitCore();
        I_srand(kSeed); // the cuts and falls draw from the client's general generator
        types[0].name = "clear";
        types[1].name = "frosted";
        frame = std::make_unique<GlassDrawFrame>();
        for (GlassType &type : types)
            frame->Use(&type);
    }
    void TearDown() override
    {
        // The renderer goes before the draw frame it was used with. Tests that destroyed it
        // themselves leave null here, which GlassRenderer_Destroy has to accept.
        GlassRenderer_Destroy(renderer);
        frame.reset();
        // The code mesh and the view are global state. Both are put back so that a test which used
        // up the mesh or moved the view does not affect the next.
        R_BeginCodeMeshFrame();
        const float zero[3] = {}, forward[3] = {1.0f, 0.0f, 0.0f};
        R_SetView(0, zero, forward);
    }

    // Makes the renderer with the given pool sizes. The pointer is simply overwritten, so a test
    // that creates a second renderer must destroy the first one before.
    void Create(int shardCount, int groupCount = 64, int memory = 512 * 1024, int physicsCount = 64)
    {
        set.shardCount = shardCount;
        set.physicsCount = physicsCount;
        set.groupCount = groupCount;
        set.sharedMemorySize = memory;
        set.meshIndexCount = 4096;
        set.meshVertexCount = 2048;
        renderer = GlassRenderer_Create(&set, kWorldMins, kWorldMaxs);
        ASSERT_NE(nullptr, renderer);
    }

    // A square shard of the given side, its pane's origin at `at`.
    GlassShard *MakeShard(const float at[3], float side, int type = 0)
    {
        GlassPane pane{};
        pane.type = &types[type];
        // Outline x runs along world x and outline y along world z, so a shard is an upright
        // square with normal -y. With side 4 at (100, 100, 100) its centre is (102, 100, 102).
        const float frame[4][3] = {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}, {at[0], at[1], at[2]}};
        std::memcpy(pane.frame, frame, sizeof(frame));
        Outline16 o;
        o.AddPoint(0.0f, 0.0f);
        o.AddPoint(0.0f, side);
        o.AddPoint(side, side);
        o.AddPoint(side, 0.0f);
        // An EXPECT, since gtest's ASSERT macros cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(o.Close());
        int16_t points[16][2];
        GlassPackedOutline packed{};
        // Pack writes the points through this pointer, so it is set first. The array is local; the
        // shard keeps its outline in its own block of the shard heap.
        packed.verts = points;
        packed.Pack(o);
        // Returns null when there is no room, which the full heap test uses to know when to stop.
        return GlassShard_Create(&renderer->life, pane, packed);
    }

    std::vector<const ShardGroup *> Groups() const
    {
        // Lists the groups in the renderer's own order, which is by key. The pointers hold only
        // until the next batch of changes, which may give groups back to the pool.
        std::vector<const ShardGroup *> out;
        for (const ShardGroup *g = renderer->groups.first; g; g = g->next)
            out.push_back(g);
        return out;
    }

    std::unique_ptr<GlassDrawFrame> frame;
    GlassType types[2] = {};
    Glasses set{};
    GlassRenderer *renderer = nullptr;
};

TEST_F(GlassRendererTest, TwoTypesAtOnePositionMakeTwoGroupsWithOneKey)
{
    Create(16);
    const float at[3] = {100.0f, 100.0f, 100.0f};
    // Shards a and c share type 0 and b has type 1. All three lie in one 32-unit cell.
    GlassShard *a = MakeShard(at, 4.0f, 0), *b = MakeShard(at, 4.0f, 1), *c = MakeShard(at, 2.0f, 0);
    ASSERT_TRUE(a && b && c);
    const auto groups = Groups();
    ASSERT_EQ(2u, groups.size());
    // The key comes from the cell alone. The type has to be compared as well, or shards of
    // different glass would be drawn together.
    EXPECT_EQ(groups[0]->key, groups[1]->key);
    EXPECT_NE(groups[0]->type, groups[1]->type);
    EXPECT_EQ(a->group, c->group);
    EXPECT_EQ(2, a->group->numShards);
    EXPECT_EQ(&types[1], b->group->type);
}

TEST_F(GlassRendererTest, AShardCrossingACellJoinsItsNewGroupAtTheNextBatchAndFreesTheOld)
{
    Create(16);
    const float at[3] = {100.0f, 100.0f, 100.0f};
    GlassShard *stays = MakeShard(at, 4.0f), *moves = MakeShard(at, 4.0f);
    const float elsewhere[3] = {300.0f, 100.0f, 100.0f};
    GlassShard *alone = MakeShard(elsewhere, 4.0f);
    ASSERT_TRUE(stays && moves && alone);
    // Kept from before the move. The lone shard's group is given back later, so its pointer is
    // only compared, never followed.
    ShardGroup *oldGroup = moves->group, *aloneGroup = alone->group;
    ASSERT_EQ(2u, Groups().size());

    // A built-in body carries both moving shards a cell and more along x in one frame.
    for (GlassShard *shard : {moves, alone}) {
        ASSERT_TRUE(GlassShard_InitPhysics(&renderer->life, shard, false));
        // At 1000 units a second, a step of 0.1 s moves the shard about 100 units, more than three
        // 32-unit cells.
        const float linear[3] = {1000.0f, 0.0f, 0.0f}, angular[3] = {};
        GlassShard_SetVelocity(shard, linear, angular);
    }
    // Moves the shards and queues those that left their cell. The groups themselves stay as they
    // are, so the walk over them is not disturbed.
    GlassGroups_Update(&renderer->groups, 0.1f);
    EXPECT_TRUE(moves->groupChangeQueued);
    EXPECT_EQ(oldGroup, moves->group) << "groups change only in the batch";
    EXPECT_EQ(2, renderer->groups.stats.movingShards);

    GlassGroups_DoChanges(&renderer->groups);
    EXPECT_FALSE(moves->groupChangeQueued);
    EXPECT_EQ(GlassGroups_CoordKey(&renderer->groups, moves->position), moves->group->key);
    EXPECT_NE(oldGroup, moves->group);
    EXPECT_EQ(stays->group, oldGroup);
    EXPECT_EQ(1, oldGroup->numShards);
    // The lone shard's old group emptied and went back to the pool.
    EXPECT_NE(aloneGroup, alone->group);
    // Three groups remain: the one the resting shard kept and one new group for each moved shard.
    // The emptied group is no longer counted.
    EXPECT_EQ(3, renderer->groups.used);
    EXPECT_EQ(2, renderer->groups.maxChanges);
    for (const ShardGroup *g : Groups())
        EXPECT_GT(g->numShards, 0);
}

TEST_F(GlassRendererTest, KeysWithTheTopBitSortLastInTheGroupsAndTheBatch)
{
    Create(16);
    // A height of 600 * 32 = 19200 is above cell 512, which starts at 16384, and still inside the
    // world. That sets the top bit of the key.
    const float high[3] = {1000.0f, 1000.0f, 600.0f * 32.0f}, low[3] = {1900.0f, 1900.0f, 10.0f};
    GlassShard *top = MakeShard(high, 4.0f), *bottom = MakeShard(low, 4.0f);
    ASSERT_TRUE(top && bottom);
    EXPECT_NE(0u, top->group->key & 0x80000000u);
    auto groups = Groups();
    ASSERT_EQ(2u, groups.size());
    // Keys have to be compared as unsigned. As signed numbers, the key with the top bit would be
    // negative and come first.
    EXPECT_EQ(bottom->group, groups[0]);
    EXPECT_EQ(top->group, groups[1]);

    // Moved to each other's cells in one batch: the sorted changes walk the list forward.
    std::swap(top->visCell, bottom->visCell);
    // Queued in the order top, bottom. With the cells swapped, top now belongs to the low cell and
    // bottom to the high one.
    GlassGroups_QueueChange(&renderer->groups, top);
    GlassGroups_QueueChange(&renderer->groups, bottom);
    GlassGroups_DoChanges(&renderer->groups);
    groups = Groups();
    ASSERT_EQ(2u, groups.size());
    EXPECT_EQ(top->group, groups[0]);
    EXPECT_EQ(bottom->group, groups[1]);
    EXPECT_LT(groups[0]->key, groups[1]->key);
}

TEST_F(GlassRendererTest, AQueuedShardWithTheRemovalFlagIsFreedAndNeverAddedBack)
{
    Create(16);
    const float at[3] = {100.0f, 100.0f, 100.0f};
    GlassShard *shard = MakeShard(at, 4.0f);
    ASSERT_NE(nullptr, shard);
    GlassGroups_QueueChange(&renderer->groups, shard);
    // The shard already waits for a group change when its removal is asked for, so the batch meets
    // it with both requests and the removal has to win.
    GlassShard_Remove(&renderer->life, shard, GLASS_REMOVE_SHARDS, true);
    GlassGroups_DoChanges(&renderer->groups);
    EXPECT_EQ(0, GlassRenderer_NumShards(renderer));
    // Its only shard gone, the group also returns to the pool. The removal is counted once, under
    // its own reason.
    EXPECT_EQ(0, renderer->groups.used);
    EXPECT_EQ(1, renderer->life.removeCounts[GLASS_REMOVE_SHARDS]);
}

TEST_F(GlassRendererTest, AGroupExactlyAtTheLowDetailDistanceDrawsInLowDetail)
{
    Create(16);
    const float at[3] = {100.0f, 100.0f, 100.0f};
    GlassShard *shard = MakeShard(at, 8.0f);
    ASSERT_NE(nullptr, shard);
    ShardGroup *group = shard->group;
    // The group's centre, from which the distances below are measured, comes from its bounds, so
    // these are worked out first.
    ShardGroup_UpdateBounds(group);
    struct Case {
        float distance;
        float lodScale, lodBias; // the view's rigid ramp
        bool high;
        int verts, indices;
    };
    // The distance is the view's level-of-detail distance: its rigid ramp scales and biases it.
    for (const Case &c : {Case{450.0f, 1.0f, 0.0f, false, 8, 12}, Case{449.0f, 1.0f, 0.0f, true, 24, 36},
                          Case{1000.0f, 1.0f, 0.0f, false, 8, 12}, Case{300.0f, 2.0f, 0.0f, false, 8, 12},
                          Case{600.0f, 0.5f, -10.0f, true, 24, 36}}) {
        // Starts a fresh frame so that the surface count below belongs to this case alone.
        GlassDrawFrame::NextFrame();
        rg.lodParms.ramp[0].rigid.scale = c.lodScale;
        rg.lodParms.ramp[0].rigid.bias = c.lodBias;
        // The view is moved along x only, so its distance from the group's centre is exactly the
        // case's number.
        const float origin[3] = {group->centre[0] - c.distance, group->centre[1], group->centre[2]};
        GlassRenderer_GenVerts(renderer, nullptr, 0, 0, origin);
        EXPECT_EQ(c.high, group->highDetail) << c.distance;
        EXPECT_EQ(c.verts, group->numVerts) << c.distance;
        EXPECT_EQ(c.indices, group->numIndices) << c.distance;
        EXPECT_EQ(1, GlassDrawFrame::GlassSurfaceCount());
        EXPECT_TRUE(group->drawnLastView);
        EXPECT_EQ(nullptr, group->renderIndices) << "render indices never outlive a view";
    }
    // These figures add up over the views and are not cleared by GenVerts: five groups drawn and 8
    // + 24 + 8 + 8 + 24 = 72 vertices.
    EXPECT_EQ(5, renderer->groups.stats.drawnGroups);
    EXPECT_EQ(8u + 24u + 8u + 8u + 24u, renderer->groups.generatedVerts);
}

TEST_F(GlassRendererTest, AGroupIsOneGlassSurfaceOfItsShardMaterialWithItsCodeMesh)
{
    Create(16);
    const float at[3] = {100.0f, 100.0f, 100.0f};
    GlassShard *shard = MakeShard(at, 8.0f);
    ASSERT_NE(nullptr, shard);
    GlassRenderer_GenVerts(renderer, nullptr, 0, 0, at);
    ASSERT_EQ(1, GlassDrawFrame::GlassSurfaceCount());
    const GfxDrawSurf key = GlassDrawFrame::GlassSurface(0);
    EXPECT_EQ(uint32_t(GlassDrawFrame::kSortedIndex), DrawSurf_Get(key, DRAWSURF_MATERIAL_SORTED_INDEX));
    EXPECT_EQ(9u, DrawSurf_Get(key, DRAWSURF_PRIMARY_SORT_KEY));
    EXPECT_EQ(uint32_t(SF_GLASS_MESH), DrawSurf_Get(key, DRAWSURF_SURF_TYPE));
    EXPECT_EQ(uint32_t(MTL_PREPASS_NONE), DrawSurf_Get(key, DRAWSURF_PREPASS));
    EXPECT_EQ(0u, DrawSurf_Get(key, DRAWSURF_OBJECT_ID));
    // No world light grid gives no lighting handle: the light and probe fields are cleared.
    EXPECT_EQ(0u, DrawSurf_Get(key, DRAWSURF_PRIMARY_LIGHT_INDEX));
    EXPECT_EQ(0u, DrawSurf_Get(key, DRAWSURF_REFLECTION_PROBE_INDEX));
    ASSERT_EQ(1, R_GetCodeMeshCount());
    const GfxCodeMeshRecord *mesh = R_GetCodeMesh(0);
    // Three indices make a triangle, so the mesh record has to agree with the index count the
    // group generated.
    EXPECT_EQ(uint32_t(shard->group->numIndices / 3), mesh->triCount);
    EXPECT_EQ(0, mesh->argCount);
    EXPECT_EQ(0, mesh->lightingHandle);
}

TEST_F(GlassRendererTest, GroupsPastTheCodeMeshLimitOrWithoutAShardMaterialAreNotDrawn)
{
    Create(16);
    const float a[3] = {100.0f, 100.0f, 100.0f}, b[3] = {300.0f, 100.0f, 100.0f};
    // Makes three groups: two cells of the first type, and one of the second type that shares the
    // second shard's cell.
    ASSERT_TRUE(MakeShard(a, 4.0f) && MakeShard(b, 4.0f) && MakeShard(b, 4.0f, 1));
    ASSERT_EQ(3u, Groups().size());
    // The last material slot is the one shards are drawn with. Clearing it leaves the second
    // type's group with nothing to draw.
    types[1].materials[GLASS_TYPE_MATERIALS - 1] = nullptr;
    struct Case {
        int meshLimit;
        int drawn;
    };
    // The shipped configuration holds one code mesh a frame; the type without a material never draws.
    for (const Case &c : {Case{GFX_CODE_MESH_LIMIT, 1}, Case{GFX_CODE_MESH_CAPACITY, 2}}) {
        // Starts from the normal limits and changes only the number of code meshes, so no other
        // limit can be what stops a group.
        GfxFrameMeshLimits limits = R_BuildFrameMeshLimits();
        limits.codeMeshes = c.meshLimit;
        R_SetFrameMeshLimits(limits);
        GlassDrawFrame::NextFrame();
        // The counts would otherwise carry over from the previous case.
        renderer->groups.stats = GlassGroupStats{};
        GlassRenderer_GenVerts(renderer, nullptr, 0, 0, a);
        EXPECT_EQ(c.drawn, GlassDrawFrame::GlassSurfaceCount()) << c.meshLimit;
        EXPECT_EQ(c.drawn, renderer->groups.stats.drawnGroups) << c.meshLimit;
        // Reaching the mesh limit is not counted as running out of memory, which has its own test.
        EXPECT_EQ(0, renderer->groups.stats.oomGroups) << c.meshLimit;
        for (const ShardGroup *g : Groups())
            EXPECT_EQ(nullptr, g->renderIndices);
    }
}

TEST_F(GlassRendererTest, AGroupOutOfCodeMeshIsCountedAndNotDrawn)
{
    Create(4000, 8, 4 * 1024 * 1024);
    // 400 square shards: 9,600 vertices in high detail, more than the frame's code mesh has left.
    const float at[3] = {100.0f, 100.0f, 100.0f};
    int made = 0;
    for (int i = 0; i < 400; ++i)
        made += MakeShard(at, 4.0f) != nullptr;
    ASSERT_EQ(400, made);
    GlassDrawFrame::NextFrame();
    uint16_t base = 0;
    // Takes all but 100 of the frame's vertices, so the single group of 400 shards cannot fit in
    // either detail.
    ASSERT_TRUE(R_AllocCodeMeshVerts(R_CODE_MESH_MAX_VERTS - 100, &base));
    GlassRenderer_GenVerts(renderer, nullptr, 0, 0, at);
    // The whole group is dropped and counted once. It is not drawn in part, and no surface is
    // added for it.
    EXPECT_EQ(1, renderer->groups.stats.oomGroups);
    EXPECT_EQ(0, renderer->groups.stats.drawnGroups);
    EXPECT_EQ(0, GlassDrawFrame::GlassSurfaceCount());
}

TEST_F(GlassRendererTest, NineHundredFiftyOfAThousandShardsQueueTheFiftyFiveSmallestOfUndrawnGroups)
{
    Create(1000, 1000, 2 * 1024 * 1024);
    std::vector<GlassShard *> shards;
    // Ten cells; the 20 smallest shards sit in cell 0, whose group was drawn in the last view.
    for (int i = 0; i < 950; ++i) {
        // Positions 64 units apart never share a 32-unit cell. Shards 0 to 19 stand at x = 40; the
        // rest take turns over nine cells from x = 104 to x = 616.
        const float at[3] = {40.0f + 64.0f * float(i < 20 ? 0 : 1 + i % 9), 100.0f, 100.0f};
        // Sides grow by 0.01 with the index, so index order is size order and the expected
        // removals can be given as a range of indices.
        shards.push_back(MakeShard(at, 1.0f + float(i) * 0.01f));
        ASSERT_NE(nullptr, shards.back()) << i;
    }
    // Set by hand in place of a real view. It protects the group, so its shards stay although they
    // are the smallest of all.
    shards[0]->group->drawnLastView = true;
    GlassRenderer_DoMaintenance(renderer, nullptr);
    int queued = 0;
    for (int i = 0; i < 950; ++i) {
        // The trim passes over the 20 protected shards and takes the next 55 by size, indices 20
        // to 74.
        const bool expected = i >= 20 && i < 75;
        EXPECT_EQ(expected, shards[size_t(i)]->removalQueued) << i;
        queued += shards[size_t(i)]->removalQueued;
    }
    EXPECT_EQ(55, queued);
    EXPECT_EQ(55, renderer->life.removeCounts[GLASS_REMOVE_SHARDS]);
    // Maintenance only marks the shards. They leave the pool here, and 950 - 55 = 895 are left.
    GlassGroups_DoChanges(&renderer->groups);
    EXPECT_EQ(895, GlassRenderer_NumShards(renderer));
}

TEST_F(GlassRendererTest, AFullShardHeapGivesUpItsSmallestUndrawnShardsUntilATenthIsFree)
{
    // With only 4096 bytes of shard memory, the heap and not the pool of 200 shards is what runs
    // out.
    Create(200, 64, 4096);
    std::vector<GlassShard *> shards;
    for (int i = 0; i < 200; ++i) {
        const float at[3] = {40.0f + 64.0f * float(i % 4), 100.0f, 100.0f};
        GlassShard *shard = MakeShard(at, 1.0f + float(i) * 0.1f);
        if (!shard)
            break;
        shards.push_back(shard);
    }
    // Confirms that less than a tenth, 409 bytes, is free, since that shortage is what the
    // maintenance has to react to.
    ASSERT_LT(renderer->heap.TotalFree(), 4096u / 10u);
    GlassRenderer_DoMaintenance(renderer, nullptr);
    const int removed = renderer->life.removeCounts[GLASS_REMOVE_SHARD_MEMORY];
    ASSERT_GT(removed, 0);
    // Shards were made from small to large, so the removed ones have to be exactly the first
    // indices, with no gap.
    for (size_t i = 0; i < shards.size(); ++i)
        EXPECT_EQ(int(i) < removed, shards[i]->removalQueued) << i;
    GlassGroups_DoChanges(&renderer->groups);
    EXPECT_GE(renderer->heap.TotalFree(), 4096u / 10u);
    EXPECT_EQ(int(shards.size()) - removed, GlassRenderer_NumShards(renderer));
}

TEST_F(GlassRendererTest, CrashGlassCountsAtMostAHundredAndShootsTheLargestShards)
{
    Create(16);
    struct Case {
        const char *line;
        int count;
    };
    // The argument is held to 100, and a missing one gives 0. The command only stores the count;
    // the traces are made by the next update.
    for (const Case &c : {Case{"crashGlass 500", 100}, Case{"crashGlass 7", 7}, Case{"crashGlass", 0}}) {
        Cmd_ExecuteLineNoItem(0, 0, c.line);
        EXPECT_EQ(c.count, renderer->crashCount) << c.line;
    }
    GlassShard *big[2] = {};
    for (int i = 0; i < 5; ++i) {
        const float at[3] = {100.0f + 50.0f * float(i), 100.0f, 100.0f};
        GlassShard *shard = MakeShard(at, 2.0f + float(i));
        ASSERT_NE(nullptr, shard);
        // Puts the largest shard, side 6, in big[0] and the next, side 5, in big[1], the order in
        // which the traces are expected.
        if (i >= 3)
            big[4 - i] = shard;
    }
    // Copied before the update, because the traces are carried out in that same update and may cut
    // the shards.
    float centres[2][3];
    for (int s = 0; s < 2; ++s)
        std::memcpy(centres[s], big[s]->position, sizeof(centres[s]));
    Cmd_ExecuteLineNoItem(0, 0, "crashGlass 2");
    // The slant of each trace is the program's own generator's draw in [-1, 1).
    const uint32_t savedSeed = *Com_GetRandomSeedPtr();
    // Draws the two slants in advance and then sets the same seed again, so the update gets the
    // same numbers. The braces matter: their values are evaluated from left to right, as the
    // traces are.
    Com_SetRandomSeed(kSeed);
    const float slants[2] = {RandomFloatRange(-1.0f, 1.0f), RandomFloatRange(-1.0f, 1.0f)};
    Com_SetRandomSeed(kSeed);
    const uint32_t before = renderer->writeCount;
    GlassRenderer_Update(renderer, nullptr, 0.05f);
    // The general seed goes back before the ASSERT, which could leave the test early.
    Com_SetRandomSeed(savedSeed);
    ASSERT_EQ(before + 2, renderer->writeCount);
    // The traces were both queued and handled within the one update.
    EXPECT_EQ(renderer->writeCount, renderer->readCount);
    // Largest first; whatever the random slant across the shard, each trace passes through its
    // centre and crosses its plane from 10 units on one side to 10 on the other.
    for (int s = 0; s < 2; ++s) {
        const GlassAction &trace = renderer->actions[(before + uint32_t(s)) % GLASS_ACTION_RING];
        EXPECT_EQ(GLASS_ACTION_TRACE_POINT, trace.type);
        for (int c = 0; c < 3; ++c)
            EXPECT_FLOAT_EQ(centres[s][c], (trace.a[c] + trace.b[c]) * 0.5f) << s << " " << c;
        // The normal is -y, so the start lies 10 units before the centre along y and the end 10
        // behind it. The slant runs along the shard's x axis and does not change this difference.
        EXPECT_FLOAT_EQ(20.0f, trace.b[1] - trace.a[1]);
        for (int c = 0; c < 3; ++c) {
            const float offset = big[s]->axis[0][c] * slants[s] + big[s]->axis[2][c] * 10.0f;
            EXPECT_FLOAT_EQ(centres[s][c] + offset, trace.a[c]) << s << " " << c;
        }
    }
}

TEST_F(GlassRendererTest, TheBroomDropsTheShardsBetweenTheViewAndThePointAhead)
{
    // The broom lets shards fall, which gives them bodies, so a physics world has to be running.
    PhysGameWorld world;
    world.Start();
    Create(16);
    const float near[3] = {100.0f, 100.0f, 100.0f}, past[3] = {200.0f, 100.0f, 100.0f},
                far[3] = {400.0f, 100.0f, 100.0f};
    GlassShard *swept = MakeShard(near, 4.0f), *beyond = MakeShard(past, 4.0f), *away = MakeShard(far, 4.0f);
    ASSERT_TRUE(swept && beyond && away);
    // The view stands above the shards with the first of them about 104 units ahead along x and
    // the second about 204. The zero direction has no horizontal part, so the first sweep has
    // nowhere to go.
    const float origin[3] = {-2.0f, 102.0f, 150.0f}, forward[3] = {0.0f, 0.0f, 0.0f};
    GlassRenderer_Broom(renderer, origin, forward);
    EXPECT_FALSE(swept->physObjId || swept->glassPhysics) << "no horizontal view direction";
    const float ahead[3] = {3.0f, 0.0f, -1.0f};
    GlassRenderer_Broom(renderer, origin, ahead);
    // A falling shard has either a real body or a built-in one, and either counts as dropped.
    EXPECT_TRUE(swept->physObjId || swept->glassPhysics);
    for (const GlassShard *shard : {beyond, away})
        EXPECT_FALSE(shard->physObjId || shard->glassPhysics || shard->removalQueued);
    // The bodies have to go while their world still runs. The null keeps TearDown from destroying
    // the renderer twice.
    GlassRenderer_Destroy(renderer);
    renderer = nullptr;
    world.Stop();
}

TEST_F(GlassRendererTest, OnTheFramelessMapNoPaneEdgeIsHeldByTheFrame)
{
    GlassPane panes[2] = {};
    panes[0].onFrame = panes[1].onFrame = 1;
    set.glasses = panes;
    set.numGlasses = 2;
    set.name = "maps/mp/mp_room";
    Create(16);
    // With no frameless map named, creating the renderer leaves the panes as they were.
    EXPECT_EQ(1, panes[1].onFrame);
    GlassRenderer_Destroy(renderer);
    // The name differs from the set's only in case, so the comparison has to ignore case. The
    // renderer then clears onFrame in the set's own panes when it is created.
    g_glassFramelessMap = "MAPS/MP/MP_ROOM";
    Create(16);
    g_glassFramelessMap = "";
    EXPECT_EQ(0, panes[0].onFrame);
    EXPECT_EQ(0, panes[1].onFrame);
}

// A file-level string, because the redirect takes a plain function, which cannot carry a test's
// own state. Each capture clears it first.
std::string s_printed;
void KeepPrinted(char *text) { s_printed += text; }

TEST_F(GlassRendererTest, GlassHWMReportsThePoolPeaksAndGlassMemInfoNothing)
{
    Create(16);
    const float at[3] = {100.0f, 100.0f, 100.0f};
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(nullptr, MakeShard(at, 4.0f));
    char buffer[2048];
    s_printed.clear();
    Com_BeginRedirect(buffer, sizeof(buffer), KeepPrinted);
    Cmd_ExecuteLineNoItem(0, 0, "glassMemInfo");
    Com_EndRedirect();
    EXPECT_EQ("", s_printed);
    Com_BeginRedirect(buffer, sizeof(buffer), KeepPrinted);
    Cmd_ExecuteLineNoItem(0, 0, "glassHWM");
    Com_EndRedirect();
    EXPECT_NE(std::string::npos, s_printed.find("glass_smallAllocator:         0 [  0.0%]\n")) << s_printed;
    // Shares are of the pool sizes given to Create: 3 of 16 shards is 18.75%, printed as 18.8, and
    // 1 of 64 groups is 1.56%, printed as 1.6.
    EXPECT_NE(std::string::npos, s_printed.find("glass_shardsAllocator:        3 [ 18.8%]\n")) << s_printed;
    EXPECT_NE(std::string::npos, s_printed.find("glass_groupsAllocator:        1 [  1.6%]\n")) << s_printed;
    EXPECT_NE(std::string::npos, s_printed.find("sizeof(ShardGroup)      ")) << s_printed;
}

TEST_F(GlassRendererTest, TheStartPrintsTheWorkMemoryTheGlassLeavesUnusedAndTheListsCountTheirNodes)
{
    char buffer[256];
    // Creates the renderer with the given work memory budget and reads the unused figure out of
    // what it printed. The previous renderer is destroyed first because Create overwrites the
    // pointer.
    auto unusedAfterCreate = [&](uint32_t budget) {
        GlassRenderer_Destroy(renderer);
        set.workMemory[1] = budget;
        s_printed.clear();
        Com_BeginRedirect(buffer, sizeof(buffer), KeepPrinted);
        Create(16);
        Com_EndRedirect();
        const size_t at = s_printed.find("GlassRenderer init: unused memory: ");
        EXPECT_NE(std::string::npos, at) << s_printed;
        // 35 is the length of the searched text with its last space, so the number starts right
        // there.
        return at == std::string::npos ? 0 : std::atoi(s_printed.c_str() + at + 35);
    };
    const int unused = unusedAfterCreate(8u << 20);
    EXPECT_GT(unused, 0);
    EXPECT_LT(unused, 8 << 20);
    // The pools are the same size, so 1000 more bytes of budget have to appear as 1000 more
    // unused.
    EXPECT_EQ(unused + 1000, unusedAfterCreate((8u << 20) + 1000));
    EXPECT_GE(Blackbox_GetHighWater(Blackbox_RegisterHighWater("glass_unused_mem")), uint32_t(unused + 1000));
    // The scratch list's nodes count with the real bodies' against the small blocks.
    const float at[3] = {100.0f, 100.0f, 100.0f};
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(nullptr, MakeShard(at, 4.0f + float(i)));
    // Three shards exist but two are asked for. The peak of two nodes shows that a list holds no
    // more blocks than the shards it keeps.
    EXPECT_EQ(2, GlassRenderer_CollectShards(renderer, 2, -1, false));
    EXPECT_EQ(2, int(renderer->life.listNodes.MaxUsed()));
}

// The two ordered shard lists share 400 small blocks: a collection stops at what is left of them
// and keeps the largest (or smallest) that fit, the physics purge of a game state's shatter takes
// its built-in bodies in rounds, and every block goes back.
TEST_F(GlassRendererTest, TheOrderedListsShareFourHundredSmallBlocks)
{
    PhysGameWorld world;
    world.Start();
    // Room for 600 shards and 600 built-in bodies, so that only the small blocks can run short.
    Create(600, 64, 1024 * 1024, 600);
    const float at[3] = {100.0f, 100.0f, 100.0f};
    std::vector<GlassShard *> shards;
    for (int i = 0; i < 450; ++i) {
        shards.push_back(MakeShard(at, 1.0f + float(i) * 0.01f));
        ASSERT_NE(nullptr, shards.back()) << i;
    }
    // The last argument asks for a real body. It takes one small block and holds it, which leaves
    // 399 for the lists.
    ASSERT_TRUE(GlassShard_InitPhysics(&renderer->life, shards[0], true));
    ASSERT_EQ(1, renderer->life.realBodies.count);

    // Asks for 500 of the 450 shards and gets 399, every block that is left. Collecting does not
    // fail when the blocks run out.
    EXPECT_EQ(GLASS_SMALL_BLOCKS - 1, GlassRenderer_CollectShards(renderer, 500, -1, true));
    EXPECT_EQ(size_t(GLASS_SMALL_BLOCKS), renderer->life.listNodes.MaxUsed());
    const GlassShardListNode *node = renderer->scratch.head;
    // Largest first, from index 449 down to 51, so the shards left out have to be the smallest.
    for (int i = 449; node; node = node->next, --i)
        ASSERT_EQ(shards[size_t(i)], node->shard) << i;
    EXPECT_EQ(2, GlassRenderer_CollectShards(renderer, 2, -1, false));
    EXPECT_EQ(shards[0], renderer->scratch.head->shard);
    // Two nodes of the new list and the real body's one. The 399 nodes of the list before were
    // returned.
    EXPECT_EQ(3, int(renderer->life.listNodes.NumUsed())) << "the last collection's blocks came back";

    // Gives the other 449 shards built-in bodies, more than one list can hold, so the purge cannot
    // finish in a single round.
    for (size_t i = 1; i < shards.size(); ++i)
        ASSERT_TRUE(GlassShard_InitPhysics(&renderer->life, shards[i], false));
    const float pos[3] = {}, dir[3] = {};
    // The last argument marks the shatter as coming from the gamestate. The update gets no
    // glasses, so only the purge has any effect.
    ASSERT_TRUE(GlassRenderer_QueueShatter(renderer, 0, pos, dir, true));
    GlassRenderer_Update(renderer, nullptr, 0.05f);
    EXPECT_EQ(449, renderer->life.removeCounts[GLASS_REMOVE_INIT]);
    // The purge takes only shards with built-in bodies. The shard with the real one stays and
    // still holds its block.
    EXPECT_EQ(1, GlassRenderer_NumShards(renderer)) << "the real body stays";
    EXPECT_EQ(1, int(renderer->life.listNodes.NumUsed()));
    GlassRenderer_Destroy(renderer);
    renderer = nullptr;
    world.Stop();
}

// The glass dynamic mesh is made at the start with the set's counts and 32-byte vertices.
TEST_F(GlassRendererTest, TheStartMakesTheGlassMeshOfTheSetsCounts)
{
    Create(16);
    const GfxMeshData &mesh = renderer->mesh;
    EXPECT_EQ(set.meshIndexCount, mesh.indexCapacity);
    EXPECT_EQ(0, mesh.indexCount);
    EXPECT_EQ(32, mesh.vertSize);
    // The vertex buffer is measured in bytes: 2048 vertices of 32 bytes make 65536.
    EXPECT_EQ(set.meshVertexCount * 32, mesh.vb.total);
    ASSERT_NE(nullptr, mesh.indices);
    ASSERT_NE(nullptr, mesh.vb.verts);
    // Writes the very last index and the last byte of the vertices, so the memory has to reach as
    // far as the counts say.
    mesh.indices[set.meshIndexCount - 1] = 1;
    mesh.vb.verts[set.meshVertexCount * 32 - 1] = 1;
}

// Bytes the zone holds under labels of the glass work memory.
static int GlassWorkBytes()
{
    // Adds up the tracked rows of the glass type whose label starts with the work memory text,
    // which is 18 characters long.
    int bytes = 0;
    for (int i = 0; i < g_mallocMemInfoCount; ++i) {
        const MemInfo &row = g_mallocMemInfoArray[i];
        if (row.info.type == TRACK_GLASS && !std::strncmp(row.info.name, "Glass work memory ", 18))
            bytes += row.info.size[TRACK_LOCATION_MRAM];
    }
    return bytes;
}

TEST_F(GlassRendererTest, TheRendererAndItsPoolsAreGlassWorkMemoryLabelledWithTheirSizeAndGivenBackAtTheEnd)
{
    const int before = GlassWorkBytes();
    Create(16, 64, 256 * 1024);
    // A lower bound: the shard heap, the renderer and the three pools at the sizes asked for.
    // Other blocks may come on top.
    EXPECT_GE(GlassWorkBytes() - before, int(256 * 1024 + sizeof(GlassRenderer) + 16 * sizeof(GlassShard) +
                                             64 * sizeof(GlassPhysics) + 64 * sizeof(ShardGroup)));
    bool labelled = false;
    for (int i = 0; i < g_mallocMemInfoCount; ++i) {
        const mem_track_t &row = g_mallocMemInfoArray[i].info;
        // The label carries the size of its block. The heap alone is 262144 bytes, so matching
        // only the first digits leaves room for a few added bytes.
        labelled |= row.type == TRACK_GLASS && std::strstr(row.name, "glass_renderer.cpp(") &&
                    !std::strncmp(row.name, "Glass work memory 2621", 22);
    }
    EXPECT_TRUE(labelled);
    GlassRenderer_Destroy(renderer);
    renderer = nullptr;
    // Compared with the count from before Create, so memory that other owners already held does
    // not matter.
    EXPECT_EQ(before, GlassWorkBytes());
}

TEST_F(GlassRendererTest, TracesAndExplosionsReachOnlyTheGroupsTheyOverlap)
{
    PhysGameWorld world;
    world.Start();
    // The hit shard is cut again by its type's sizes, so they are set before the trace.
    types[0].minShardSize = 50.0f;
    types[0].maxShardSize = 400.0f;
    Create(64);
    const float here[3] = {100.0f, 100.0f, 100.0f}, there[3] = {900.0f, 100.0f, 100.0f};
    GlassShard *hit = MakeShard(here, 40.0f), *spared = MakeShard(there, 40.0f);
    ASSERT_TRUE(hit && spared);
    // Traces and explosions first test a group's bounds, so these have to be up to date before
    // either runs.
    ShardGroup_UpdateBounds(hit->group);
    ShardGroup_UpdateBounds(spared->group);
    // The shard stands in the x/z plane, so a line along y through its centre crosses it.
    const float start[3] = {hit->position[0], hit->position[1] - 20.0f, hit->position[2]};
    const float end[3] = {hit->position[0], hit->position[1] + 20.0f, hit->position[2]};
    const float aside[3] = {500.0f, 80.0f, 100.0f}, asideEnd[3] = {500.0f, 120.0f, 100.0f};
    // This line runs at x = 500, between the two shards, and reaches neither group.
    EXPECT_EQ(0, GlassGroups_TracePoint(&renderer->groups, aside, asideEnd));
    EXPECT_EQ(1, GlassGroups_TracePoint(&renderer->groups, start, end));
    EXPECT_TRUE(hit->removalQueued) << "the hit shard is cut into new ones";
    EXPECT_FALSE(spared->removalQueued);

    // The blast reaches 100 units around the far shard. The other one is 800 units away.
    GlassGroups_Explosion(&renderer->groups, there, 100.0f, 10.0f, 30.0f);
    EXPECT_TRUE(spared->physObjId || spared->glassPhysics);
    GlassGroups_DoChanges(&renderer->groups);
    GlassRenderer_Destroy(renderer);
    renderer = nullptr;
    world.Stop();
}

TEST_F(GlassRendererTest, TheFrameStepIsTheClientTimeSinceTheLastFrameClamped)
{
    Create(16);
    struct Case {
        bool active;
        int time;
        float dt;
    };
    // The cases run in order on one renderer, each measured from the time the last active step
    // stored. The inactive step does not store its 1000, or the second case would give 0 and not
    // the upper limit of 0.1. From 1000 to 1050 is 0.05 s; going back to 1040 gives 0 and not a
    // negative step.
    const Case cases[] = {{false, 1000, 1.0f / 60.0f}, {true, 1000, 0.1f}, {true, 1050, 0.05f},
                          {true, 1040, 0.0f},          {true, 1540, 0.1f}, {false, 5000, 1.0f / 60.0f}};
    for (const Case &c : cases)
        EXPECT_FLOAT_EQ(c.dt, GlassRenderer_FrameDt(renderer, c.active, c.time)) << c.active << " " << c.time;
}

TEST_F(GlassRendererTest, DefragmentationMovesShardsAndSavedOutlinesIntoTheHoles)
{
    Create(16);
    const float at[3] = {100.0f, 100.0f, 100.0f};
    // Made first, so removing it later leaves a hole in front of the other blocks.
    GlassShard *first = MakeShard(at, 4.0f);
    ASSERT_NE(nullptr, first);
    GlassClient glass{};
    GlassesClient glasses{};
    glasses.glasses = &glass;
    glasses.numGlasses = 1;
    glasses.renderer = renderer;
    glass.hasOutlines = 1;
    glass.numOutlines = 1;
    uint32_t words[6] = {4, 0, 11, 22, 33, 44};
    // The glass is named as the block's owner, which lets the defragmenter write the new address
    // into it after a move.
    glass.outlines = renderer->heap.Alloc(sizeof(words), &glass);
    ASSERT_NE(nullptr, glass.outlines);
    std::memcpy(glass.outlines, words, sizeof(words));
    GlassShard *last = MakeShard(at, 5.0f);
    ASSERT_NE(nullptr, last);
    // The old addresses are kept only for comparing. After the move they no longer belong to these
    // blocks.
    const void *outlinesBefore = glass.outlines;
    const void *lastBefore = last->memory;
    GlassShard_Remove(&renderer->life, first, GLASS_REMOVE_SHARDS, false);

    // The glasses are passed in because their saved outlines lie in the same heap as the shards
    // and have to move with them.
    GlassRenderer_DoMaintenance(renderer, &glasses);
    EXPECT_NE(outlinesBefore, glass.outlines);
    EXPECT_EQ(0, std::memcmp(words, glass.outlines, sizeof(words)));
    EXPECT_NE(lastBefore, last->memory);
    // The moved shard still reads as a 5 by 5 square.
    EXPECT_FLOAT_EQ(25.0f, last->packedOutline.area);
    // The glass is a local here, so no glass teardown would free its outlines.
    renderer->heap.Free(glass.outlines);
}

TEST_F(GlassRendererTest, TheOutlineDisplayDrawsEveryEdgeInTheColourOfItsSideAndItsTextByMode)
{
    Create(16);
    const float at[3] = {100.0f, 100.0f, 100.0f};
    GlassShard *shard = MakeShard(at, 8.0f);
    ASSERT_NE(nullptr, shard);
    shard->packedOutline.onEdgeMask = 0x5; // edges 0 and 2 on the pane's edge
    const dvar_t *outline = Dvar_FindVar("drawShardOutline");
    ASSERT_NE(nullptr, outline);
    struct Case {
        int mode;
        int lines;
        const char *text;
    };
    // Mode 0 draws nothing, 1 the four edges, and 2 the edges with a text at the shard.
    for (const Case &c : {Case{0, 0, nullptr}, Case{1, 4, nullptr}, Case{2, 4, "4"}}) {
        Dvar_SetInt(outline, c.mode);
        TestDebug_ClearLines();
        TestDebug_ClearStrings();
        GlassDrawFrame::NextFrame();
        GlassRenderer_GenVerts(renderer, nullptr, 0, 0, at);
        ASSERT_EQ(c.lines, TestDebug_LineCount()) << c.mode;
        for (int i = 0; i < c.lines; ++i) {
            const bool onEdge = i == 0 || i == 2;
            // Red marks an edge on the pane's own edge, green a cut inside it, following bits 0
            // and 2 of the mask.
            EXPECT_EQ(onEdge ? 1.0f : 0.0f, TestDebug_Lines()[i].color[0]) << i;
            EXPECT_EQ(onEdge ? 0.0f : 1.0f, TestDebug_Lines()[i].color[1]) << i;
        }
        ASSERT_EQ(c.text ? 1 : 0, TestDebug_StringCount()) << c.mode;
        if (c.text) {
            EXPECT_STREQ(c.text, TestDebug_Strings()[0].text);
            EXPECT_EQ(0.5f, TestDebug_Strings()[0].scale);
        }
    }
    Dvar_SetInt(outline, 0);
    // Picking prints the vertex count, thickness and flip at a quarter scale.
    TestDebug_ClearStrings();
    // One decimal is printed, so 0.25 appears as 0.2 in the text below.
    shard->thickness = 0.25f;
    shard->flip = -1.0f;
    GlassShard_DrawDebugOutline(*shard, 0, true);
    ASSERT_EQ(1, TestDebug_StringCount());
    EXPECT_STREQ("4 0.2 -1.0", TestDebug_Strings()[0].text);
    EXPECT_EQ(0.25f, TestDebug_Strings()[0].scale);
    TestDebug_ClearLines();
    TestDebug_ClearStrings();
}

TEST_F(GlassRendererTest, TheDebugLinesShowTheFiguresAndTheBoxDisplayOutlinesTheDrawnGroups)
{
    Create(16);
    const float at[3] = {100.0f, 100.0f, 100.0f};
    ASSERT_NE(nullptr, MakeShard(at, 8.0f));
    // Splits are timed while the renderer exists.
    Outline64 square;
    for (const auto &p : {std::array<float, 2>{0, 0}, {0, 32}, {32, 32}, {32, 0}})
        square.AddPoint(p[0], p[1]);
    ASSERT_TRUE(square.Close());
    Outline64 piece;
    // A split of any outline adds to the renderer's timing, even when no shard is involved.
    Outline_Split(&square, &piece, 1.0f, 0, 0.5f);
    EXPECT_EQ(1u, renderer->workTimes.splitCount);

    // A different count for each reason shows which slot each label prints: shardMem is slot 4 and
    // comes before vtx, slot 3. Slot 6, with count 7, has no place in the line.
    for (int i = 0; i < GLASS_REMOVE_REASONS; ++i)
        renderer->life.removeCounts[i] = i + 1;
    // Figures chosen to come out even: 3000 / 2 microseconds is 1.50 ms a shatter, 8000 / 4
    // nanoseconds is 2.0 us a split, 2000 of 8000 is 25% for the triangles, and 500 / 100 is 5.0
    // ns a vertex.
    renderer->shatterCount = 2;
    renderer->shatterMicros = 3000;
    renderer->workTimes = {4, 8000, 2000};
    renderer->groups.generatedVerts = 100;
    renderer->groups.generateNanos = 500;
    char lines[GLASS_DEBUG_LINES][GLASS_DEBUG_LINE_SIZE];
    GlassRenderer_DebugText(renderer, nullptr, lines);
    EXPECT_STREQ("glasses:0 shards:1(free:15) moving:0(0) vis:0 idx/vtx=0.0", lines[0]);
    EXPECT_EQ(0, std::strncmp("Shard: bytes:", lines[1], 13)) << lines[1];
    EXPECT_NE(nullptr, std::strstr(lines[1], " shatter:1.50ms triang=25.0% split=2.0us genV=5.0ns")) << lines[1];
    EXPECT_STREQ("ShardRemoves: bottom:1 shards:2 groups:3 shardMem:5 vtx:4 phys:6 init:8", lines[2]);
    EXPECT_STREQ("ShardGroups: num:1 (free:63) vis:0 oom:0 maxChng:0", lines[3]);
    EXPECT_STREQ("Allocator: used:0(0) free:400", lines[4]);
    EXPECT_EQ(0, std::strncmp("shards:  sz:524288 free:", lines[5], 24)) << lines[5];

    // Drawn only after the text was checked, because the figures above expect that nothing has
    // been visible yet.
    GlassDrawFrame::NextFrame();
    GlassRenderer_GenVerts(renderer, nullptr, 0, 0, at);
    const ShardGroup *group = renderer->groups.first;
    ASSERT_TRUE(group && group->drawnLastView);
    Dvar_SetBool(Dvar_FindVar("drawGlassBBox"), true);
    Dvar_SetBool(Dvar_FindVar("drawGlassDebug"), true);
    TestDebug_ClearLines();
    TestDebug_ClearStrings();
    GlassRenderer_DebugDraw(renderer, nullptr);
    EXPECT_EQ(GLASS_DEBUG_LINES, TestDebug_StringCount());
    // A box has twelve edges, and one group is drawn.
    ASSERT_EQ(12, TestDebug_LineCount());
    for (int i = 0; i < 12; ++i) {
        const TestDebugLine &line = TestDebug_Lines()[i];
        // Every end has to lie on a corner, so each coordinate equals the lower or the upper bound
        // of the group exactly.
        for (int a = 0; a < 3; ++a) {
            EXPECT_TRUE(line.start[a] == group->boundsMin[a] || line.start[a] == group->boundsMax[a]);
            EXPECT_TRUE(line.end[a] == group->boundsMin[a] || line.end[a] == group->boundsMax[a]);
        }
        EXPECT_EQ(1, line.depthTest);
        EXPECT_EQ(1, line.duration);
    }
    // The display switches and the captured lines are global, so both are cleared for the tests
    // that follow.
    Dvar_SetBool(Dvar_FindVar("drawGlassBBox"), false);
    Dvar_SetBool(Dvar_FindVar("drawGlassDebug"), false);
    TestDebug_ClearLines();
    TestDebug_ClearStrings();
}

} // namespace
