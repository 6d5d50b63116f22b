// Falling glass: shards made from a pane's outlines, the budget of real bodies, freezing, the
// built-in body's fall to the floor and removal, and explosions knocking hanging shards loose.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "glass/glass_assets.h"
#include "glass/glass_shard_physics.h"
#include "physics/phys_objects.h"
#include "support/phys_game_world.h"
#include "zk/physics/include/rigid_body.h"
#include "support/client_random_seed.h"
#include "universal/com_random.h"

namespace {

constexpr uint32_t kSeed = 1;

class GlassShardLifeWorldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        world.Start();
        heap.Init(heapBuffer.data(), heapBuffer.size());
        GlassShard_SetHeap(&heap);
        I_srand(kSeed); // the cuts and falls draw from the client's general generator
        GlassLife_Init(&life, shards.data(), used.data(), kShards, physics.data(), kShards, removals.data(), -100.0f);
        pane = GlassPane{};
        const float frame[4][3] = {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}, {0, 0, 100}};
        std::memcpy(pane.frame, frame, sizeof(frame));
    }
    void TearDown() override
    {
        GlassLife_Shutdown(&life);
        g_glassLifeSettings = GlassLifeSettings{};
        GlassShard_SetHeap(nullptr);
        world.Stop();
    }

    // A square shard of the given side at x along the pane; frameEdge names the one edge held by
    // the frame (0 the left, 3 the bottom), -1 none.
    GlassShard *MakeShard(float side, float x = 0.0f, int frameEdge = -1)
    {
        Outline16 o;
        o.AddPoint(x, 0.0f);
        o.AddPoint(x, side);
        o.AddPoint(x + side, side);
        o.AddPoint(x + side, 0.0f);
        EXPECT_TRUE(o.Close());
        for (int i = 0; i < o.numVerts; ++i)
            o.verts[i].onEdge = i == frameEdge;
        int16_t points[16][2];
        GlassPackedOutline packed{};
        packed.verts = points;
        packed.Pack(o);
        return GlassShard_Create(&life, pane, packed);
    }

    static constexpr int kShards = 128;
    PhysGameWorld world;
    std::vector<uint8_t> heapBuffer = std::vector<uint8_t>(64 * 1024);
    GlassShardHeap heap;
    std::vector<GlassShard> shards = std::vector<GlassShard>(kShards);
    std::vector<uint8_t> used = std::vector<uint8_t>(kShards);
    std::vector<GlassPhysics> physics = std::vector<GlassPhysics>(kShards);
    std::vector<GlassShard *> removals = std::vector<GlassShard *>(kShards);
    GlassShardLife life{};
    GlassPane pane;
};

TEST_F(GlassShardLifeWorldTest, ShardSitsAtTheCentreOfItsOutlineInThePane)
{
    GlassShard *shard = MakeShard(10.0f, 20.0f);
    ASSERT_NE(nullptr, shard);
    EXPECT_FLOAT_EQ(25.0f, shard->position[0]);
    EXPECT_FLOAT_EQ(105.0f, shard->position[2]);
    EXPECT_FLOAT_EQ(25.0f, shard->texOffset[0]);
    EXPECT_EQ(-5 * 128, shard->packedOutline.verts[0][0]);
    EXPECT_FLOAT_EQ(100.0f, shard->packedOutline.area);
}

TEST_F(GlassShardLifeWorldTest, TheHundredAndFirstRealBodySendsTheSmallestToBuiltInPhysics)
{
    std::vector<GlassShard *> made;
    for (int i = 0; i < GLASS_MAX_REAL_BODIES; ++i) {
        made.push_back(MakeShard(2.0f + 0.05f * float(i)));
        ASSERT_NE(nullptr, made.back());
        ASSERT_TRUE(GlassShard_InitPhysics(&life, made.back(), true));
        ASSERT_NE(nullptr, made.back()->physObjId);
    }
    EXPECT_EQ(GLASS_MAX_REAL_BODIES, life.realBodies.count);

    GlassShard *larger = MakeShard(20.0f);
    ASSERT_TRUE(GlassShard_InitPhysics(&life, larger, true));
    EXPECT_NE(nullptr, larger->physObjId);
    EXPECT_EQ(nullptr, made[0]->physObjId);
    EXPECT_NE(nullptr, made[0]->glassPhysics);
    EXPECT_EQ(GLASS_MAX_REAL_BODIES, life.realBodies.count);
    EXPECT_EQ(made[1], life.realBodies.head->shard);

    // The smallest of all gets the built-in body itself.
    GlassShard *tiny = MakeShard(1.0f);
    ASSERT_TRUE(GlassShard_InitPhysics(&life, tiny, true));
    EXPECT_EQ(nullptr, tiny->physObjId);
    EXPECT_NE(nullptr, tiny->glassPhysics);
    EXPECT_NE(nullptr, made[1]->physObjId);
    EXPECT_EQ(GLASS_MAX_REAL_BODIES, life.realBodies.count);
}

TEST_F(GlassShardLifeWorldTest, ARealBodyIsReleasedOnceItHasGoneToSleep)
{
    GlassShard *shard = MakeShard(10.0f);
    ASSERT_NE(nullptr, shard);
    ASSERT_TRUE(GlassShard_InitPhysics(&life, shard, true));
    ASSERT_NE(nullptr, shard->physObjId);
    rigid_body *body = static_cast<physObjId>(shard->physObjId)->body;
    // At rest on its own it still moves; asleep with its island it lets the body go and stays.
    body->m_flags |= rigid_body::FLAG_AT_REST;
    GlassShard_Update(&life, shard, 0.05f);
    ASSERT_NE(nullptr, shard->physObjId);
    body->m_flags |= rigid_body::FLAG_ISLAND_ASLEEP;
    GlassShard_Update(&life, shard, 0.05f);
    EXPECT_EQ(nullptr, shard->physObjId);
    EXPECT_EQ(nullptr, shard->glassPhysics);
    EXPECT_FALSE(shard->removalQueued);
    EXPECT_EQ(0, life.realBodies.count);
}

TEST_F(GlassShardLifeWorldTest, FrozenShardsStayInPlaceAndOthersFall)
{
    const float hit[3] = {0.0f, 0.0f, 100.0f}, dir[3] = {0.0f, -1.0f, 0.0f};
    GlassShard *group[2] = {MakeShard(10.0f), MakeShard(10.0f, 10.0f)};
    ASSERT_TRUE(group[0] && group[1]);
    const float before[3] = {group[0]->position[0], group[0]->position[1], group[0]->position[2]};
    g_glassLifeSettings.freezeShards = true;
    GlassShard_InitShatterPhysics(&life, group, 2, 1.0f, 40.0f, hit, dir);
    for (GlassShard *shard : group) {
        EXPECT_EQ(nullptr, shard->physObjId);
        EXPECT_EQ(nullptr, shard->glassPhysics);
        EXPECT_FALSE(shard->delayedDrop);
    }
    EXPECT_FLOAT_EQ(before[2], group[0]->position[2]);

    g_glassLifeSettings.freezeShards = false;
    // Half the shards want real bodies: one of two.
    GlassShard_InitShatterPhysics(&life, group, 2, 0.5f, 40.0f, hit, dir);
    EXPECT_NE(nullptr, group[0]->physObjId);
    EXPECT_NE(nullptr, group[1]->glassPhysics);
}

TEST_F(GlassShardLifeWorldTest, BuiltInShardFallsUntilItsLifeRunsOutAndIsRemoved)
{
    GlassShard *shard = MakeShard(10.0f);
    ASSERT_TRUE(GlassShard_InitPhysics(&life, shard, false));
    const float z = shard->position[2];
    GlassShard_Update(&life, shard, 0.05f);
    EXPECT_LT(shard->position[2], z);
    EXPECT_LT(shard->boundsMin[2], z);
    for (int frame = 0; frame < 60 && !shard->removalQueued; ++frame)
        GlassShard_Update(&life, shard, 0.05f);
    EXPECT_TRUE(shard->removalQueued);
    EXPECT_EQ(nullptr, shard->glassPhysics);
    EXPECT_EQ(1, life.removeCounts[GLASS_REMOVE_FINISHED]);
    GlassLife_FlushRemovals(&life);
    EXPECT_FALSE(GlassLife_IsUsedShard(&life, shard));
    EXPECT_EQ(0u, life.physicsPool.NumUsed());
}

// A spin off the principal axes of a long shard turns by itself: with no torque the built-in body
// follows Euler's equations, w' = -I^-1 (w x Iw), rather than keeping its axis.
TEST_F(GlassShardLifeWorldTest, ABuiltInBodySpinningOffItsAxesPrecesses)
{
    Outline16 o;
    for (const auto &p : {std::array<float, 2>{0, 0}, {0, 5}, {20, 5}, {20, 0}})
        o.AddPoint(p[0], p[1]);
    ASSERT_TRUE(o.Close());
    int16_t points[16][2];
    GlassPackedOutline packed{};
    packed.verts = points;
    packed.Pack(o);
    GlassShard *shard = GlassShard_Create(&life, pane, packed);
    ASSERT_NE(nullptr, shard);
    ASSERT_TRUE(GlassShard_InitPhysics(&life, shard, false));
    // One radian a second about each of the shard's u and v axes (world x and z).
    const float linear[3] = {0, 0, 0}, spin[3] = {1, 0, 1};
    GlassShard_SetVelocity(shard, linear, spin);
    const float dt = 0.05f;
    GlassShard_Update(&life, shard, dt);

    // The box is 20 by 5 by 1: the inertia about u, v and n is (5^2+1), (20^2+1), (20^2+5^2) / 12 m.
    const float iu = 26.0f, iv = 401.0f, in = 425.0f;
    const float damp = 1.0f - g_glassLifeSettings.dragAngular * dt;
    const float *w = shard->glassPhysics->angVel;
    // The normal is world -y: the spin it gains, -(Iv - Iu) / In dt, shows along +y.
    EXPECT_NEAR((iv - iu) / in * dt * damp, w[1], 1e-4f);
    EXPECT_NEAR(damp, w[0], 1e-4f);
    EXPECT_NEAR(damp, w[2], 1e-4f);
}

TEST_F(GlassShardLifeWorldTest, HangingShardWaitsOnTheFrameAndAnExplosionKnocksItLoose)
{
    // One edge of four on the frame stays with chance 0.5: a draw of at least a half fails the
    // stay test, so the shard waits, for a time the next draw picks in the settings' range.
    const std::vector<int> draws = SeedClientRandomFor(2, [](const std::vector<int> &d) { return d[0] >= 16384; });
    ASSERT_EQ(2u, draws.size());
    GlassShard *shard = MakeShard(10.0f, 0.0f, 0);
    ASSERT_NE(0u, shard->packedOutline.onEdgeMask);
    const float hit[3] = {0.0f, 0.0f, 100.0f}, dir[3] = {0.0f, -1.0f, 0.0f};
    ASSERT_TRUE(GlassShard_Drop(&life, shard, true, hit, dir, 40.0f, 1.0f));
    EXPECT_TRUE(shard->delayedDrop);
    EXPECT_EQ(1, life.numDelayed);
    const float *range = g_glassLifeSettings.timeUntilDropRange;
    EXPECT_FLOAT_EQ(range[0] + static_cast<float>(draws[1]) / 32768.0f * (range[1] - range[0]), shard->life);

    const float blast[3] = {5.0f, 10.0f, 105.0f};
    GlassShard_Explosion(&life, shard, blast, 1000.0f, 100.0f, 50.0f);
    EXPECT_FALSE(shard->delayedDrop);
    EXPECT_EQ(0, life.numDelayed);
    EXPECT_NE(nullptr, shard->physObjId);
    EXPECT_EQ(0u, shard->packedOutline.onEdgeMask);
}

// Held by the frame's bottom edge alone, a shard of an upright pane does not hang: it falls at
// once, even with a draw that would keep a shard held at its side.
TEST_F(GlassShardLifeWorldTest, AShardHeldOnlyByTheBottomOfTheFrameFallsAtOnce)
{
    const float hit[3] = {0.0f, 0.0f, 100.0f}, dir[3] = {0.0f, -1.0f, 0.0f};
    struct Case {
        int frameEdge;
        bool falls;
    };
    for (const Case c : {Case{3, true}, Case{0, false}}) {
        SCOPED_TRACE(c.frameEdge);
        GlassShard *shard = MakeShard(10.0f, 20.0f * float(c.frameEdge), c.frameEdge);
        ASSERT_NE(nullptr, shard);
        SeedClientRandomFor(1, [](const std::vector<int> &d) { return d[0] < 16384; });
        EXPECT_EQ(c.falls, shard->packedOutline.restsOnBottom);
        ASSERT_TRUE(GlassShard_Drop(&life, shard, true, hit, dir, 40.0f, 1.0f));
        EXPECT_EQ(c.falls, shard->physObjId != nullptr);
        EXPECT_FALSE(shard->delayedDrop);
        EXPECT_EQ(c.falls ? 0u : 1u << c.frameEdge, shard->packedOutline.onEdgeMask);
    }
    // A flat pane has no bottom: its shard held by the same edge stays on the frame.
    const float flat[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 100}};
    std::memcpy(pane.frame, flat, sizeof(flat));
    EXPECT_FALSE(MakeShard(10.0f, 80.0f, 3)->packedOutline.restsOnBottom);
}

TEST_F(GlassShardLifeWorldTest, TraceThroughAHangingShardCutsItAndQueuesTheOldOne)
{
    GlassType type{};
    type.minShardSize = 50.0f;
    type.maxShardSize = 400.0f;
    GlassShard *shard = MakeShard(40.0f);
    ASSERT_NE(nullptr, shard);
    // The pane faces -y; its shard lies at y = 0 between x 0..40 and z 100..140.
    const float missStart[3] = {60.0f, -50.0f, 120.0f}, missEnd[3] = {60.0f, 50.0f, 120.0f};
    EXPECT_FALSE(GlassShard_TracePoint(&life, shard, type, missStart, missEnd));
    const float start[3] = {12.0f, -50.0f, 118.0f}, end[3] = {12.0f, 50.0f, 118.0f};
    ASSERT_TRUE(GlassShard_TracePoint(&life, shard, type, start, end));
    EXPECT_TRUE(shard->removalQueued);
    float area = 0.0f;
    int pieces = 0;
    for (int i = 0; i < kShards; ++i) {
        if (used[i] && &shards[i] != shard) {
            area += shards[i].packedOutline.area;
            ++pieces;
        }
    }
    EXPECT_GE(pieces, 2);
    EXPECT_NEAR(1600.0f, area, 2.0f);
}

} // namespace
