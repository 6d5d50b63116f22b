// The client's glass: what a pane's new state shows (sounds, effects, the smash callback, the
// shards it falls into), shatter sizes, outlines that cannot be cut, the edge effects, the
// per-frame shatter budget and the action ring that never overwrites what is unread.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bgame/bg_dvars.h"
#include "client/client.h"
#include "gfx_d3d/r_gfxworld.h"
#include "gfx_d3d/r_world.h"
#include "glass/glass_assets.h"
#include "glass/glass_client.h"
#include "glass/glass_renderer.h"
#include "glass/glass_server.h"
#include "support/cg_bullet_fixture.h"
#include "support/cg_world_fixture.h"
#include "support/engine_env.h"
#include "support/print_mark.h"
#include "universal/com_bounds.h"

namespace {

// Runs the client's glass calls against a real glass renderer and reads back what they leave
// behind: sounds and effects from the recorder, shards from the renderer's pools, materials from
// the render world. A test adds its panes, and Build then copies them into one array, creates the
// renderer and puts the panes in the pristine state. Shatter only changes a pane's state and
// queues the work, so sounds and edge effects are there at once, while shards appear after Frame
// has run a renderer update. Panes have to be complete before Build, because later edits to a
// fixture do not reach the copies.
const float kWorldMins[3] = {-4096.0f, -4096.0f, -1005.0f};
const float kWorldMaxs[3] = {4096.0f, 4096.0f, 4096.0f};

// A pane in the x/z plane facing -y with an outline of the given points.
struct PaneFixture {
    // Holds x and y alternating. The pane's outline points into this storage, so nothing may be
    // appended once that pointer is taken.
    std::vector<float> points;
    GlassPane pane{};
};

class GlassClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The order matters: the core comes first, then the dvars are registered, and only then
        // can their values be read into the glass settings.
        EngineEnv_InitCore();
        GlassCl_RegisterDvars();
        GlassCl_ReadSettings();
        clientGame.emplace();
        heard.emplace();
        type.minShardSize = 50.0f;
        type.maxShardSize = 400.0f;
        // The slot decides when a sound plays: 0 for a crack, 1 for a shatter with a usable hit
        // direction, 2 for a shatter whose direction is not usable, as the NaN case below shows.
        type.sounds[0] = "glass_crack";
        type.sounds[1] = "glass_shatter";
        type.sounds[2] = "glass_shatter_still";
        edgeEffect.name = "glass_edge";
        type.effects[0] = &edgeEffect;
        // Pool sizes the renderer accepts. The pool size test starts from a copy of this set and
        // spoils one count at a time.
        set.shardCount = 800;
        set.physicsCount = 400;
        set.sharedMemorySize = 256 * 1024;
        set.groupCount = 16;
        set.meshIndexCount = 4096;
        set.meshVertexCount = 2048;
    }
    void TearDown() override
    {
        // Teardown runs against the order of SetUp: the glass goes first, then the recorder, then
        // the client game. Resetting a recorder that a test has already dropped does nothing.
        GlassCl_Destroy(glasses);
        GlassCl_Shutdown();
        heard.reset();
        clientGame.reset();
    }

    // Clockwise, as the map's panes give their outlines.
    void AddRectangle(float width, float height) { AddPolygon({{0, 0}, {0, height}, {width, height}, {width, 0}}); }
    // Adds a pane with any outline. Its index is its place in the list, which is also the index
    // that Shatter and GlassCl_SetState take.
    void AddPolygon(const std::vector<std::pair<float, float>> &outline)
    {
        auto fixture = std::make_unique<PaneFixture>();
        for (const auto &[x, y] : outline) {
            fixture->points.push_back(x);
            fixture->points.push_back(y);
        }
        GlassPane &pane = fixture->pane;
        pane.type = &type;
        pane.index = uint32_t(fixtures.size());
        pane.numOutlineVerts = uint8_t(outline.size());
        pane.onFrame = 1;
        // Reads the flat list as x, y pairs. This comes after the loop because push_back may move
        // the storage while it grows.
        pane.outline = reinterpret_cast<float(*)[2]>(fixture->points.data());
        // The rows are the world direction of outline x, that of outline y, the normal and the
        // origin. Panes stand 200 units apart along x, so point (20, 20) of pane 1 lies at world
        // (220, 0, 20).
        const float frame[4][3] = {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}, {200.0f * float(fixtures.size()), 0, 0}};
        std::memcpy(pane.frame, frame, sizeof(frame));
        fixtures.push_back(std::move(fixture));
    }
    void Build()
    {
        for (const auto &f : fixtures)
            panes.push_back(f->pane);
        // The pane array's own storage is handed over, so the vector must not grow after this
        // call. Each test calls Build once.
        glasses = GlassCl_Create(panes.data(), uint32_t(panes.size()), GlassRenderer_Create(&set, kWorldMins, kWorldMaxs));
        ASSERT_NE(nullptr, glasses->renderer);
        const float zero[3] = {};
        // The first state is given as coming from the gamestate, which keeps it silent. The tests
        // that compare the whole list of sounds depend on that.
        for (uint32_t i = 0; i < panes.size(); ++i)
            GlassCl_SetState(glasses, 0, i, GLASS_PRISTINE, zero, zero, true);
    }
    void Shatter(uint32_t index, bool fromGamestate)
    {
        // The hit is 20 units in from the pane's origin along both outline axes, on its plane, and
        // travels along +y against the -y normal.
        const float pos[3] = {panes[index].frame[3][0] + 20.0f, 0.0f, 20.0f}, dir[3] = {0.0f, 1.0f, 0.0f};
        GlassCl_SetState(glasses, 0, index, GLASS_SHATTERED, pos, dir, fromGamestate);
    }
    // Runs one renderer update and returns how many waiting shatters it carried out, measured by
    // how far the panes' shatteredFrame flags fell. With five waiting and a budget of two, the
    // sums are 5 and 3, so the result is 2.
    int Frame()
    {
        int before = 0;
        for (uint32_t i = 0; i < glasses->numGlasses; ++i)
            before += glasses->glasses[i].shatteredFrame;
        GlassRenderer_Update(glasses->renderer, glasses, 0.05f);
        int after = 0;
        for (uint32_t i = 0; i < glasses->numGlasses; ++i)
            after += glasses->glasses[i].shatteredFrame;
        return before - after;
    }
    // The area of a pane's shards; each has 3 to 16 points.
    float PaneArea(int paneIndex) const
    {
        const GlassShardLife &life = glasses->renderer->life;
        float area = 0.0f;
        // The pool is a fixed array with a used flag for each slot, so the whole capacity is
        // walked and free slots are passed over before their pane index counts.
        for (int i = 0; i < life.shardCapacity; ++i) {
            if (!life.shardUsed[i] || life.shards[i].paneIndex != paneIndex)
                continue;
            const int n = life.shards[i].packedOutline.NumVerts();
            EXPECT_GE(n, 3);
            EXPECT_LE(n, 16);
            area += life.shards[i].packedOutline.area;
        }
        return area;
    }
    int PaneShards(int paneIndex) const
    {
        const GlassShardLife &life = glasses->renderer->life;
        int n = 0;
        for (int i = 0; i < life.shardCapacity; ++i)
            n += life.shardUsed[i] && life.shards[i].paneIndex == paneIndex;
        return n;
    }

    // The client game whose world the sounds play in; the sounds queued for the sound worker and
    // the effects alive in the effect system.
    std::optional<CgWorldFixture> clientGame;
    // Optional, so that it is built only after the engine core is up and can be dropped early. The
    // disconnect test does so before CL_Disconnect.
    std::optional<CgImpactRecorder> heard;
    int EdgeEffects() const { return static_cast<int>(heard->Effects().size()); }
    std::vector<std::string> Sounds() const { return heard->Sounds(); }
    // The glass type keeps a pointer to this effect, so it lives in the fixture for as long as the
    // panes do.
    FxEffectDef edgeEffect{};
    GlassType type{};
    Glasses set{};
    std::vector<std::unique_ptr<PaneFixture>> fixtures;
    std::vector<GlassPane> panes;
    GlassesClient *glasses = nullptr;
};

TEST(GlassClientSizesTest, ShardSizesFollowThePaneAreaAndTheType)
{
    struct Case {
        float area, typeMin, typeMax, minSize, maxSize;
    };
    // The expected numbers fit a tenth of the area for the largest size and a fiftieth for the
    // smallest, each capped by the type. Area 1000 gives 100 and 20, both under the caps; area
    // 10000 would give 1000 and 200 and is held to 400 and 50.
    const Case cases[] = {
        {1000.0f, 50.0f, 400.0f, 20.0f, 100.0f},
        {10000.0f, 50.0f, 400.0f, 50.0f, 400.0f},
        {100.0f, 50.0f, 400.0f, 2.0f, 10.0f},
    };
    for (const Case &c : cases) {
        float minSize, maxSize;
        GlassCl_ShatterSizes(c.area, c.typeMin, c.typeMax, &minSize, &maxSize);
        EXPECT_FLOAT_EQ(c.maxSize, maxSize) << c.area;
        EXPECT_FLOAT_EQ(c.minSize, minSize) << c.area;
    }
}

TEST(GlassClientCullTest, ABoxIsOutsideOnceItsFarthestCornerIsBehindAPlane)
{
    const vec3_t mins = {0.0f, 0.0f, 0.0f}, maxs = {10.0f, 10.0f, 10.0f};
    CollisionPlane planes[2] = {};
    // The corner farthest along +x has x = 10, well in front of -5. Along -y the farthest corner
    // has y = 0, which gives 0, in front of -20. The box is therefore inside both planes.
    planes[0].normal[0] = 1.0f;
    planes[0].dist = -5.0f;
    planes[1].normal[1] = -1.0f;
    planes[1].dist = -20.0f;
    EXPECT_FALSE(GlassCl_BoxOutsidePlanes(mins, maxs, planes, 2));
    // The farthest corner now lies exactly on the second plane, and touching counts as outside.
    // One such plane is enough, although the first still has the box in front of it.
    planes[1].dist = 0.0f;
    EXPECT_TRUE(GlassCl_BoxOutsidePlanes(mins, maxs, planes, 2));
    // The same limit along x: the far face at 10 meets a distance of 10. The count of 1 keeps the
    // second plane out of the answer.
    planes[0].dist = 10.0f;
    EXPECT_TRUE(GlassCl_BoxOutsidePlanes(mins, maxs, planes, 1));
}

TEST_F(GlassClientTest, BrushSurfacesTakeTheTypesMaterialByStateAndAMissingBrushIsReported)
{
    // A render world with two brush models of two surfaces each.
    const GfxWorld saved = s_world;
    GfxSurface surfaces[4] = {};
    GfxBrushModel models[2] = {};
    models[0].surfaceCount = 2;
    models[0].startSurfIndex = 0;
    models[1].surfaceCount = 2;
    models[1].startSurfIndex = 2;
    s_world.surfaceCount = 4;
    s_world.dpvs.surfaces = surfaces;
    s_world.modelCount = 2;
    s_world.models = models;
    // Two different addresses standing in for materials. The test compares only which pointer a
    // surface holds.
    Material *intact = reinterpret_cast<Material *>(&type.sounds[0]);
    Material *cracked = reinterpret_cast<Material *>(&type.sounds[1]);
    type.materials[0] = intact;
    type.materials[1] = cracked;
    AddRectangle(40.0f, 40.0f);
    AddRectangle(40.0f, 40.0f);
    AddRectangle(40.0f, 40.0f);
    // Panes and brush models are crossed on purpose: pane 0 owns surfaces 2 and 3, pane 1 owns 0
    // and 1. Using a pane index as a model index would therefore show. Model 7 is past the world's
    // two.
    fixtures[0]->pane.brushModel = 1;
    fixtures[1]->pane.brushModel = 0;
    fixtures[2]->pane.brushModel = 7;
    // The mark is set before Build because the missing brush is reported while the panes are being
    // set up.
    PrintMark_Set();
    Build();
    EXPECT_NE(std::string::npos,
              PrintMark_TextSince().find("Glass: pane 2 names brush model 7, which the world does not have"));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(intact, surfaces[i].material) << i;
    const float zero[3] = {};
    // Only the surfaces of pane 0's model, 2 and 3, may change. Surface 0 belongs to pane 1 and
    // keeps the intact material.
    GlassCl_SetState(glasses, 0, 0, GLASS_CRACKED, zero, zero, true);
    EXPECT_EQ(intact, surfaces[0].material);
    EXPECT_EQ(cracked, surfaces[2].material);
    EXPECT_EQ(cracked, surfaces[3].material);
    GlassCl_SetState(glasses, 0, 0, GLASS_PRISTINE, zero, zero, true);
    EXPECT_EQ(intact, surfaces[3].material);
    // The missing brush changes nothing.
    GlassCl_SetState(glasses, 0, 2, GLASS_CRACKED, zero, zero, true);
    // The world points at arrays on this function's stack, so the saved copy goes back before they
    // disappear.
    s_world = saved;
}

TEST_F(GlassClientTest, ASnapshotShatterPlaysItsSoundAndEffectsAndTheGamestateOneOnlyFallsApart)
{
    AddRectangle(60.0f, 60.0f);
    AddRectangle(60.0f, 60.0f);
    Build();
    Shatter(0, false);
    EXPECT_EQ(std::vector<std::string>{"glass_shatter"}, Sounds());
    // Each of the four 60-unit edges is long enough for one effect, hence four.
    EXPECT_EQ(4, EdgeEffects());
    EXPECT_EQ(1, Frame());
    EXPECT_GT(PaneShards(0), 1);
    // The shards together still cover the 60 by 60 pane. The tolerance allows for small
    // differences from cutting and packing the outlines.
    EXPECT_NEAR(3600.0f, PaneArea(0), 5.0f);

    // Joining a game with the pane already broken: shards, and the falling ones go at once.
    Shatter(1, true);
    // Neither count has moved since pane 0 broke, so the gamestate shatter added no sound and no
    // effect.
    EXPECT_EQ(1u, Sounds().size());
    EXPECT_EQ(4, EdgeEffects());
    EXPECT_EQ(1, Frame());
    EXPECT_GT(PaneShards(1), 0);
    const GlassShardLife &life = glasses->renderer->life;
    // This covers the shards of both panes: the gamestate shatter clears away every shard with a
    // built-in body, whichever pane it came from.
    for (int i = 0; i < life.shardCapacity; ++i) {
        if (life.shardUsed[i]) {
            EXPECT_EQ(nullptr, life.shards[i].glassPhysics);
        }
    }
    // A cracked pane's crack sound; a pane made whole again loses its shards.
    const float zero[3] = {};
    GlassCl_SetState(glasses, 0, 0, GLASS_CRACKED, zero, zero, false);
    EXPECT_EQ("glass_crack", Sounds().back());
    EXPECT_EQ(0, PaneShards(0));
}

TEST_F(GlassClientTest, OutlinesOfSeventeenOrThirtyTwoPointsShatterToNothing)
{
    for (int n : {17, 32}) {
        std::vector<std::pair<float, float>> ring;
        for (int i = 0; i < n; ++i) {
            // The negative angle walks the ring clockwise, the winding the panes use. The centre
            // at (100, 100) with radius 100 keeps the points from going below zero.
            const float a = -2.0f * 3.14159265f * float(i) / float(n);
            ring.emplace_back(100.0f + 100.0f * std::cos(a), 100.0f + 100.0f * std::sin(a));
        }
        AddPolygon(ring);
    }
    Build();
    Shatter(0, false);
    Shatter(1, false);
    // Both shatters are taken off the queue although they produce no shards, so an outline that
    // cannot be cut does not wait forever.
    EXPECT_EQ(2, Frame());
    EXPECT_EQ(0, GlassRenderer_NumShards(glasses->renderer));
    for (uint32_t i = 0; i < 2; ++i)
        EXPECT_EQ(GLASS_SHATTERED, glasses->glasses[i].stateWord & GLASS_STATE_MASK);
    // The 17-point pane still has its edge effects; the 32-point one is past the edge table.
    EXPECT_GT(EdgeEffects(), 0);
    const float dir[3] = {0.0f, 1.0f, 0.0f};
    EXPECT_EQ(0, GlassCl_ShatterEffects(&glasses->glasses[1], 0, dir, 0));
}

TEST_F(GlassClientTest, EdgeEffectsSpreadOverTheLongestEdges)
{
    // Edges are handled longest first. The first pane gives 3 + 3 + 1 + 1 = 8 effects; the second
    // gives 3 + 3 = 6 and stops at its first 19-unit edge.
    AddRectangle(150.0f, 60.0f);
    AddRectangle(150.0f, 19.0f);
    Build();
    const float dir[3] = {0.0f, 1.0f, 0.0f};
    // 150 gives three points, 60 one (60 / 55 rounds to 1).
    EXPECT_EQ(8, GlassCl_ShatterEffects(&glasses->glasses[0], 0, dir, 0));
    // A 19-unit edge is too short and ends the effects.
    EXPECT_EQ(6, GlassCl_ShatterEffects(&glasses->glasses[1], 0, dir, 0));
    EXPECT_EQ(8 + 6, EdgeEffects()) << "each spawned in the effect system";
}

TEST_F(GlassClientTest, TwoShattersAFrameUnlessTheyComeFromTheGamestate)
{
    for (int i = 0; i < 7; ++i)
        AddRectangle(30.0f, 30.0f);
    Build();
    // The settings are read into the glass code by GlassCl_ReadSettings, so changing the dvar has
    // no effect until that call is repeated.
    EngineEnv_SetInt("maxGlassShatters", 2);
    GlassCl_ReadSettings();
    for (uint32_t i = 0; i < 5; ++i)
        Shatter(i, false);
    // Five waiting shatters with two allowed a frame go as 2, 2, 1. The fourth frame finds nothing
    // left.
    EXPECT_EQ(2, Frame());
    EXPECT_EQ(2, Frame());
    EXPECT_EQ(1, Frame());
    EXPECT_EQ(0, Frame());
    Shatter(5, true);
    Shatter(6, true);
    EXPECT_EQ(2, Frame());
    // Equal counters mean the ring is empty: no action is still waiting.
    EXPECT_EQ(glasses->renderer->writeCount, glasses->renderer->readCount);
}

TEST_F(GlassClientTest, AFullActionRingDropsTheNewActionAndCountsIt)
{
    AddRectangle(30.0f, 30.0f);
    Build();
    GlassRenderer *renderer = glasses->renderer;
    const float start[3] = {1.0f, 2.0f, 3.0f}, end[3] = {4.0f, 5.0f, 6.0f};
    // Fills every slot without running a frame, so nothing is read in between and the next action
    // has no room.
    for (int i = 0; i < GLASS_ACTION_RING; ++i)
        ASSERT_TRUE(GlassRenderer_QueueTracePoint(renderer, start, end));
    const float pos[3] = {9.0f, 9.0f, 9.0f};
    EXPECT_FALSE(GlassRenderer_QueueExplosion(renderer, pos, 100.0f, 10.0f, 50.0f, 0.0f));
    EXPECT_EQ(1u, renderer->droppedActions);
    // The counters' difference is the number of unread actions. A refused action moves neither of
    // them and only raises the dropped count.
    EXPECT_EQ(uint32_t(GLASS_ACTION_RING), renderer->writeCount - renderer->readCount);
    // Slot 0 is where the next write would have landed. It still holds the first trace, with the x
    // of its start point.
    EXPECT_EQ(GLASS_ACTION_TRACE_POINT, renderer->actions[0].type);
    EXPECT_FLOAT_EQ(1.0f, renderer->actions[0].a[0]);
    Frame();
    EXPECT_EQ(renderer->writeCount, renderer->readCount);
    EXPECT_TRUE(GlassRenderer_QueueExplosion(renderer, pos, 100.0f, 10.0f, 50.0f, 0.0f));
}

TEST_F(GlassClientTest, OutlinesWorkedOutAheadAreUsedByTheShatterAndGivenBack)
{
    AddRectangle(60.0f, 60.0f);
    AddRectangle(60.0f, 60.0f);
    Build();
    // Cuts a pane's outlines before it is hit. With these two panes the call picks pane 1, which
    // the rest of the test relies on.
    GlassCl_PreShatterNext(glasses);
    const GlassClient &ahead = glasses->glasses[1];
    ASSERT_TRUE(ahead.hasOutlines);
    EXPECT_GT(ahead.numOutlines, 1u);
    // Copied now because ahead refers to the live pane, and the shatter uses up its saved
    // outlines.
    const uint32_t saved = ahead.numOutlines;
    Shatter(1, false);
    Frame();
    EXPECT_FALSE(ahead.hasOutlines);
    // One shard for each saved outline shows that the shatter used the prepared cut.
    EXPECT_EQ(int(saved), PaneShards(1));
}

TEST_F(GlassClientTest, ExplosionAndMeleeEventsReachTheGlassFrame)
{
    AddRectangle(60.0f, 60.0f);
    Build();
    GlassCl_ExplosionEvent(panes[0].frame[3], 50.0f, 100.0f, 10.0f, 0.0f);
    // Without a current glass set in clGlasses the event is ignored, so nothing is queued.
    EXPECT_EQ(0u, glasses->renderer->writeCount);
    clGlasses = glasses;
    GlassCl_ExplosionEvent(panes[0].frame[3], 50.0f, 100.0f, 10.0f, 0.0f);
    // The swing reaches as far as the shared-game setting says, which goes back for the tests after.
    BG_RegisterDvars();
    const float reach = Dvar_GetFloat(player_meleeRange);
    Dvar_SetFloat(player_meleeRange, 64.0f);
    GlassCl_MeleeEvent(0, 0, false);
    Dvar_SetFloat(player_meleeRange, reach);
    // Cleared before the first ASSERT, which may leave the test early, so the global never
    // outlives the glass it points to.
    clGlasses = nullptr;
    GlassRenderer *renderer = glasses->renderer;
    ASSERT_EQ(2u, renderer->writeCount);
    EXPECT_EQ(GLASS_ACTION_EXPLOSION, renderer->actions[0].type);
    // The 50 that follows the event's origin ends up in values[2]: the queued action orders its
    // numbers differently from the event call.
    EXPECT_FLOAT_EQ(50.0f, renderer->actions[0].values[2]);
    EXPECT_EQ(GLASS_ACTION_MELEE, renderer->actions[1].type);
    EXPECT_FLOAT_EQ(64.0f, renderer->actions[1].values[0]);
    Frame();
    EXPECT_EQ(renderer->writeCount, renderer->readCount);
}

TEST_F(GlassClientTest, PoolSizesAndHitsFromOutsideAreChecked)
{
    struct Case {
        int shards, physics, memory, meshIndices, meshVerts;
    };
    // The mesh's counts: none, negative, a byte size past the limit, and ones whose byte size
    // wraps a 32-bit integer (to -2 and to 0).
    const int meshBytes = GLASS_MAX_MESH_BYTES;
    // Each case has one bad count among good ones, so each check has to refuse on its own. An
    // index takes 2 bytes and a vertex 32, which is why the limits are divided by those sizes and
    // one more is added.
    for (const Case &c : {Case{70000, 10, 4096, 96, 48}, Case{10, 70000, 4096, 96, 48}, Case{10, 10, 100, 96, 48},
                          Case{10, 10, 1 << 30, 96, 48}, Case{10, 10, 4096, 0, 48}, Case{10, 10, 4096, 96, 0},
                          Case{10, 10, 4096, -96, 48}, Case{10, 10, 4096, 96, -1},
                          Case{10, 10, 4096, meshBytes / 2 + 1, 48}, Case{10, 10, 4096, 96, meshBytes / 32 + 1},
                          Case{10, 10, 4096, 0x7FFFFFFF, 48}, Case{10, 10, 4096, 96, 0x08000000}}) {
        Glasses bad = set;
        bad.shardCount = c.shards;
        bad.physicsCount = c.physics;
        bad.sharedMemorySize = c.memory;
        bad.meshIndexCount = c.meshIndices;
        bad.meshVertexCount = c.meshVerts;
        EXPECT_EQ(nullptr, GlassRenderer_Create(&bad, kWorldMins, kWorldMaxs))
            << c.shards << " " << c.physics << " " << c.memory << " " << c.meshIndices << " " << c.meshVerts;
    }
    // Exactly the byte limit for both indices and vertices is still accepted, so the refusal
    // begins one element above it.
    Glasses largest = set;
    largest.meshIndexCount = meshBytes / 2;
    largest.meshVertexCount = meshBytes / 32;
    GlassRenderer *largestMesh = GlassRenderer_Create(&largest, kWorldMins, kWorldMaxs);
    EXPECT_NE(nullptr, largestMesh);
    GlassRenderer_Destroy(largestMesh);
    AddRectangle(60.0f, 60.0f);
    Build();
    const float nan = std::nanf("");
    const float pos[3] = {nan, 0.0f, 0.0f}, dir[3] = {nan, nan, nan};
    GlassCl_SetState(glasses, 0, 0, GLASS_SHATTERED, pos, dir, false);
    // A direction that is not a number cannot choose the directional sound, so the third one
    // plays. The pane still breaks into its full area below.
    EXPECT_EQ("glass_shatter_still", Sounds().back());
    Frame();
    EXPECT_NEAR(3600.0f, PaneArea(0), 5.0f);
    // A second frame lets the new shards move, so a bad hit point or direction carried into their
    // motion would show in their positions.
    Frame();
    const GlassShardLife &life = glasses->renderer->life;
    for (int i = 0; i < life.shardCapacity; ++i) {
        if (life.shardUsed[i]) {
            EXPECT_TRUE(std::isfinite(life.shards[i].position[2]));
        }
    }
}

TEST_F(GlassClientTest, TheDisconnectOfTheRunningPrimaryClientGivesEveryShardAndOutlineBack)
{
    AddRectangle(60.0f, 60.0f);
    AddRectangle(60.0f, 60.0f);
    Build();
    // Taken before any shard or saved outline exists, so it is the level the heap has to return to
    // exactly.
    const size_t freeBytes = glasses->renderer->heap.TotalFree();
    Shatter(0, false);
    Frame();
    // Pane 0 now has shards and pane 1 has saved outlines, so both kinds of heap user are present
    // when the disconnect comes.
    GlassCl_PreShatterNext(glasses);
    ASSERT_TRUE(glasses->glasses[1].hasOutlines);
    ASSERT_GT(GlassRenderer_NumShards(glasses->renderer), 0);
    clGlasses = glasses;
    // The disconnect waits for the sound worker, which only runs with the whole client.
    heard.reset();
    // A local client whose client side does not run has nothing to disconnect.
    CL_Disconnect(0, true);
    EXPECT_TRUE(glasses->glasses[1].hasOutlines);
    // Only the running flag differs between the two disconnects, so it alone decides whether the
    // glass is given back.
    CL_LocalClient_SetFlags(0, LCF_RUNNING);
    CL_Disconnect(0, true);
    CL_LocalClient_ClearFlags(0, LCF_RUNNING);
    clGlasses = nullptr;
    EXPECT_FALSE(glasses->glasses[1].hasOutlines);
    EXPECT_EQ(0, GlassRenderer_NumShards(glasses->renderer));
    EXPECT_EQ(freeBytes, glasses->renderer->heap.TotalFree());
}

} // namespace
