// The physics frame's debug displays in a game on the sample map: the helicopter height-lock
// patches draw their brush model's brushes with g_vehicleDebug 4 and nothing otherwise, and the
// patches that are switched off stay undrawn.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "support/cl_debug_capture.h"
#include "game/actor_dvars.h"
#include "game/g_avoid.h"
#include "game/g_heli_flight.h"
#include "game/g_vehicle_air.h"
#include "game/g_local.h"
#include "game/g_test_support.h"
#include "physics/phys_debug.h"
#include "gfx_d3d/r_debug.h"
#include "physics/phys_debug_draw.h"
#include "physics/phys_hull.h"
#include "qcommon/cm_local.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "physics/phys_world.h"
#include "support/engine_env.h"
#include "support/phys_game_world.h"
#include "vehicle/vehicle_path.h"

namespace {

class PhysDebugPatchTest : public GameTest {
protected:
    // Hulls cached by earlier tests belong to brushes of maps since unloaded. No client takes
    // the lines other code queued: the tests read the queue from empty.
    void SetUp() override
    {
        GameTest::SetUp();
        // Lines an earlier test queued are not this test's.
        TestDebug_ClearLines();
        Phys_HullCacheSweep();
        Phys_HullCacheSweep();
        TestDebug_ClearLines();
    }
    void TearDown() override
    {
        Dvar_SetInt(g_vehicleDebug, 0);
        num_heli_height_lock_patches = 0;
        std::memset(heli_height_lock_patches, 0, sizeof(heli_height_lock_patches));
        TestDebug_ClearLines();
        // The hulls drawn were cached against this map's brushes and partitions.
        Phys_HullCacheSweep();
        Phys_HullCacheSweep();
        GameTest::TearDown();
    }
    static float LowestZ()
    {
        float lowest = 1e9f;
        for (int i = 0; i < TestDebug_LineCount(); ++i)
            lowest = std::fmin(lowest, std::fmin(TestDebug_Lines()[i].start[2], TestDebug_Lines()[i].end[2]));
        return lowest;
    }
    static int LinesOfAFrame()
    {
        TestDebug_ClearLines();
        Phys_DebugFrame();
        return TestDebug_LineCount();
    }
};

TEST_F(PhysDebugPatchTest, HeightLockPatchesDrawTheirBrushesOnlyWithVehicleDebugFour)
{
    ASSERT_GT(cm.numSubModels, 1u) << "the sample map has a brush model";
    heli_height_lock_patches[0] = {};
    heli_height_lock_patches[0].model = 1;
    heli_height_lock_patches[0].enabled = 1;
    num_heli_height_lock_patches = 1;

    EXPECT_EQ(LinesOfAFrame(), 0);
    Dvar_SetInt(g_vehicleDebug, 3);
    EXPECT_EQ(LinesOfAFrame(), 0);
    Dvar_SetInt(g_vehicleDebug, 4);
    const int lines = LinesOfAFrame();
    EXPECT_GT(lines, 0);
    EXPECT_EQ(lines % 3, 0) << "three edges a hull triangle";

    // Moved by the patch origin.
    const float lowest = LowestZ();
    heli_height_lock_patches[0].origin[2] = 100.0f;
    EXPECT_EQ(LinesOfAFrame(), lines);
    EXPECT_FLOAT_EQ(LowestZ(), lowest + 100.0f);

    heli_height_lock_patches[0].enabled = 0;
    EXPECT_EQ(LinesOfAFrame(), 0);
}

// The avoidance agents' dodge display is drawn by the physics frame, only while ai_showDodge is on
// and only by a frame that moves the world.
TEST_F(PhysDebugPatchTest, TheDodgeDisplayDrawsTheAgentsOnlyWhileAsked)
{
    const vec3_t at = {100.0f, 0.0f, 0.0f};
    const int agent = Avoid_Register(1, at, 30.0f, 2.0f, 250.0f, false);
    ASSERT_NE(agent, AVOID_HANDLE_NONE);
    EXPECT_EQ(LinesOfAFrame(), 0);
    Dvar_SetBool(ai_showDodge, true);
    EXPECT_GT(LinesOfAFrame(), 0);

    PhysGameWorld physics;
    physics.Start();
    TestDebug_ClearLines();
    Phys_RunToTime(50);
    EXPECT_GT(TestDebug_LineCount(), 0);
    TestDebug_ClearLines();
    Phys_RunToTime(50);
    EXPECT_EQ(TestDebug_LineCount(), 0) << "time did not move";
    physics.Stop();
    Dvar_SetBool(ai_showDodge, false);
    Avoid_Unregister(agent);
}

// The patch store keeps the hull triangles of a partition leaf of the sample map, each corner as
// one of the partition's vertices, until its patch or index limit.
TEST_F(PhysDebugPatchTest, PatchesStoreTheLeafsHullTrianglesUpToTheLimits)
{
    const CollisionAabbTree *leaf = nullptr;
    for (uint32_t i = 0; i < cm.aabbTreeCount && !leaf; ++i) {
        const CollisionAabbTree &tree = cm.aabbTrees[i];
        if (!tree.childCount && tree.u.partitionIndex >= 0 &&
            static_cast<uint32_t>(tree.u.partitionIndex) < cm.partitionCount)
            leaf = &tree;
    }
    ASSERT_NE(leaf, nullptr);
    phys_debug_reset_collision_store();
    phys_debug_add_patch(leaf);
    const debug_patch_info &store = *phys_debug_patch_store();
    ASSERT_EQ(store.patchCount, 1);
    const int perPatch = store.patches[0].indexCount;
    ASSERT_GT(perPatch, 0);
    EXPECT_EQ(perPatch % 3, 0);
    const CollisionPartition &partition = cm.partitions[leaf->u.partitionIndex];
    for (int i = 0; i < perPatch; ++i) {
        bool own = false;
        for (int u = 0; u < partition.uindCount; ++u)
            own |= cm.info.uinds[partition.firstUind + u] == store.indices[i];
        EXPECT_TRUE(own) << i;
    }

    EnginePrintCapture prints;
    for (int i = 1; i < PHYS_DEBUG_MAX_PATCHES + 1; ++i)
        phys_debug_add_patch(leaf);
    const bool byIndices = perPatch * PHYS_DEBUG_MAX_PATCHES > PHYS_DEBUG_MAX_PATCH_INDICES - 1;
    EXPECT_TRUE(prints.Saw(byIndices ? "Debug patches indices limit exceeded, limit=100000\n"
                                     : "Debug patches limit exceeded, limit=5000\n"));
    EXPECT_LE(store.indexCount, PHYS_DEBUG_MAX_PATCH_INDICES - 1);
    EXPECT_LE(store.patchCount, PHYS_DEBUG_MAX_PATCHES);
    Phys_FreeDebugGeometry();
}

// The collision render around a view in the middle of the sample map, against its brushes.
class PhysDebugCollisionRenderTest : public PhysDebugPatchTest {
protected:
    void SetUp() override
    {
        PhysDebugPatchTest::SetUp();
        Phys_DebugResetCollisionRender();
        for (int k = 0; k < 3; ++k)
            m_view[k] = (cm.cmodels[0].mins[k] + cm.cmodels[0].maxs[k]) * 0.5f;
    }
    void TearDown() override
    {
        for (const dvar_t *dvar : {g_bDebugRenderBrushes, g_bDebugRenderPatches, g_bDebugRenderColoredPatches})
            Dvar_SetBool(dvar, false);
        Phys_DebugResetCollisionRender();
        Phys_FreeDebugGeometry();
        PhysDebugPatchTest::TearDown();
    }
    // Renders with the current settings; the brush count the walk stored.
    int Render(const vec3_t view)
    {
        Phys_DebugCollisionRender(view, Dvar_GetBool(g_bDebugRenderPatches), Dvar_GetBool(g_bDebugRenderBrushes));
        return phys_debug_brush_store() ? phys_debug_brush_store()->brushCount : 0;
    }
    // Empties the store so that only a new walk fills it.
    static void Forget() { phys_debug_reset_collision_store(); }
    vec3_t m_view;
};

TEST_F(PhysDebugCollisionRenderTest, TheDrawingStandsWhileTheViewStaysNearAndTheSettingsStay)
{
    Dvar_SetBool(g_bDebugRenderBrushes, true);
    const int brushes = Render(m_view);
    ASSERT_GT(brushes, 0);
    EXPECT_EQ(phys_debug_patch_store()->patchCount, 0) << "patches are off";

    // Within half of the 800 units: kept.
    Forget();
    vec3_t near = {m_view[0] + 399.0f, m_view[1], m_view[2]};
    EXPECT_EQ(Render(near), 0);
    // Half the distance or more: walked again.
    vec3_t far = {m_view[0] + 400.0f, m_view[1], m_view[2]};
    EXPECT_GT(Render(far), 0);
    // A changed setting walks again where the view stands.
    Forget();
    Dvar_SetBool(g_bDebugRenderColoredPatches, true);
    EXPECT_GT(Render(far), 0);
    Forget();
    EXPECT_EQ(Render(far), 0);
    Dvar_SetBool(g_bDebugRenderPatches, true);
    Render(far);
    EXPECT_GT(phys_debug_patch_store()->patchCount, 0);
    EXPECT_GT(phys_debug_brush_store()->brushCount, 0);

    // Both off: the change empties the store and the renderer's brushes once.
    R_SetDebugPolygonLimits(8, 32);
    const float triangle[3][3] = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
    const vec4_t cyan = {0, 1, 1, 1};
    R_AddDebugPolygonGlobal(3, triangle, cyan, false, cyan, false);
    ASSERT_EQ(R_GetGlobalDebugPolygons()->polyCount, 1);
    Dvar_SetBool(g_bDebugRenderPatches, false);
    Dvar_SetBool(g_bDebugRenderBrushes, false);
    EXPECT_EQ(Render(far), 0);
    EXPECT_EQ(phys_debug_patch_store()->patchCount, 0);
    EXPECT_EQ(R_GetGlobalDebugPolygons()->polyCount, 0);
    R_AddDebugPolygonGlobal(3, triangle, cyan, false, cyan, false);
    Render(far);
    EXPECT_EQ(R_GetGlobalDebugPolygons()->polyCount, 1) << "only a change clears them";
    R_ClearDebugPolygons();
    R_SetDebugPolygonLimits(0, 0);
}

// Tool 12 draws a line from the view to the nearest point of each brush within 500 of a point
// 100 below it; the point lies on the brush.
TEST_F(PhysDebugCollisionRenderTest, TheNearestBrushesToolEndsEachLineOnItsBrush)
{
    const vec3_t end = {m_view[0] + 5000.0f, m_view[1], m_view[2]};
    Phys_DebugTraceTool(12, m_view, end);
    const int lines = TestDebug_LineCount();
    ASSERT_GT(lines, 0);
    for (int i = 0; i < lines; ++i) {
        const TestDebugLine &line = TestDebug_Lines()[i];
        EXPECT_EQ(memcmp(line.start, m_view, sizeof(vec3_t)), 0);
        bool onABrush = false;
        for (uint32_t b = 0; b < cm.info.numBrushes && !onABrush; ++b) {
            const CollisionBrush &brush = cm.info.brushes[b];
            bool inside = true;
            for (int k = 0; k < 3; ++k)
                inside &= line.end[k] >= brush.mins[k] - 0.01f && line.end[k] <= brush.maxs[k] + 0.01f;
            onABrush = inside;
        }
        EXPECT_TRUE(onABrush) << i;
    }
}

// The frame's debug polygon set, empty and with the limits the renderer's start-up gives, for the
// scope's life.
class FramePolygons {
public:
    FramePolygons() : m_saved(*Frame())
    {
        *Frame() = {};
        R_InitDebugGlobals(Frame());
    }
    ~FramePolygons()
    {
        R_FreeDebugGlobals(Frame());
        *Frame() = m_saved;
    }
    FramePolygons(const FramePolygons &) = delete;
    FramePolygons &operator=(const FramePolygons &) = delete;
    int Count() const { return Frame()->polySet.polyCount; }
    bool AllTriangles() const { return Frame()->polySet.vertCount == 3 * Count(); }
    void Clear() { Frame()->polySet.polyCount = Frame()->polySet.vertCount = 0; }

private:
    static DebugGlobals *Frame() { return R_GetFrameDebugGlobals(); }
    DebugGlobals m_saved;
};

const CollisionAabbTree *FirstPartitionLeaf()
{
    for (uint32_t i = 0; i < cm.aabbTreeCount; ++i) {
        const CollisionAabbTree &tree = cm.aabbTrees[i];
        if (!tree.childCount && tree.u.partitionIndex >= 0 &&
            static_cast<uint32_t>(tree.u.partitionIndex) < cm.partitionCount &&
            cm.partitions[tree.u.partitionIndex].triCount)
            return &tree;
    }
    return nullptr;
}

// A leaf's triangles: three edges and a centre box each as lines, one filled triangle each.
TEST_F(PhysDebugCollisionRenderTest, PartitionsDrawTheirTrianglesAsLinesOrFilled)
{
    const CollisionAabbTree *leaf = FirstPartitionLeaf();
    ASSERT_NE(leaf, nullptr);
    const int triangles = cm.partitions[leaf->u.partitionIndex].triCount;
    const vec4_t white = {1, 1, 1, 1};
    phys_debug_draw_partition_lines(leaf, white);
    EXPECT_EQ(TestDebug_LineCount(), triangles * (3 + 12));
    FramePolygons polygons;
    phys_debug_draw_partition_filled(leaf, nullptr);
    EXPECT_EQ(polygons.Count(), triangles);
    EXPECT_TRUE(polygons.AllTriangles());
    // The root of the tree draws every leaf below it.
    polygons.Clear();
    phys_debug_draw_partition_filled(&cm.aabbTrees[0], nullptr);
    EXPECT_GE(polygons.Count(), triangles);
}

// The trace tools that need nothing of a client game: the geometry around the view, the
// avoidance nodes as three circles each, the client tree dump; the aim tool without an aim draws
// nothing.
TEST_F(PhysDebugCollisionRenderTest, TraceToolsDrawTheGeometryAroundTheViewAndTheAvoidanceNodesAndDumpTheClientTree)
{
    const vec3_t end = {m_view[0], m_view[1], m_view[2] - 5000.0f};
    vec3_t low = {m_view[0], m_view[1], cm.cmodels[0].mins[2] + 8.0f};
    Phys_DebugTraceTool(4, low, end);
    EXPECT_GT(TestDebug_LineCount(), 0) << "the floor lies within 50 units";

    TestDebug_ClearLines();
    Phys_DebugTraceTool(6, m_view, end);
    EXPECT_EQ(TestDebug_LineCount(), 0);
    g_vehicleAvoidNodes[0] = {{0.0f, 0.0f, 0.0f}, 50.0f, 100.0f};
    g_vehicleAvoidNodeCount = 1;
    Phys_DebugTraceTool(6, m_view, end);
    const int circles = TestDebug_LineCount();
    EXPECT_GT(circles, 0);
    EXPECT_EQ(circles % 3, 0);
    g_vehicleAvoidNodeCount = 0;

    EnginePrintCapture prints;
    Phys_DebugTraceTool(9, m_view, end);
    EXPECT_EQ(prints.Text(), "DUMP CG COLLISION TREE\n===================\ntotal (0), dobj (0)\n===================\n")
        << "no client entities here";

    TestDebug_ClearLines();
    Phys_DebugTraceTool(8, m_view, end);
    Phys_DebugTraceTool(13, m_view, end);
    EXPECT_EQ(TestDebug_LineCount(), 0);
}

TEST_F(PhysDebugCollisionRenderTest, TheStaticModelDumpPrintsOnceAndTheSpawnMaskFollowsItsSetting)
{
    Dvar_SetBool(g_dumpStaticModels, true);
    const vec3_t forward = {1.0f, 0.0f, 0.0f};
    EnginePrintCapture prints;
    Phys_DebugViewDisplays(m_view, forward);
    Phys_DebugViewDisplays(m_view, forward);
    EXPECT_EQ(prints.Count("Static models "), 1);
    EXPECT_FALSE(Dvar_GetBool(g_dumpStaticModels));

    const dvar_t *oldMask = Dvar_FindVar("spawnsystem_old_vis_mask");
    ASSERT_NE(oldMask, nullptr);
    EXPECT_EQ(Phys_DebugRenderMaskToContents(11), 0x00807821u);
    Dvar_SetBool(oldMask, true);
    EXPECT_EQ(Phys_DebugRenderMaskToContents(11), 0x00806821u);
    Dvar_SetBool(oldMask, false);
}

// The sample map's brush-model entity shows its brush model's hull near the view.
TEST_F(PhysDebugCollisionRenderTest, EntityBrushesShowTheBrushModelsOfEntitiesNearTheView)
{
    const game_entity_t *mover = nullptr;
    for (int i = 0; i < level.num_entities && !mover; ++i) {
        if (g_entities[i].r.inuse && g_entities[i].r.isBrushModel && g_entities[i].r.linked)
            mover = &g_entities[i];
    }
    ASSERT_NE(mover, nullptr);
    {
        FramePolygons polygons;
        const vec3_t forward = {1.0f, 0.0f, 0.0f};
        Phys_DebugViewDisplays(mover->r.currentOrigin, forward);
        EXPECT_EQ(polygons.Count(), 0) << "switched off";
        Dvar_SetBool(g_bDebugRenderEntityBrushes, true);
        Phys_DebugViewDisplays(mover->r.currentOrigin, forward);
        Dvar_SetBool(g_bDebugRenderEntityBrushes, false);
        EXPECT_GT(polygons.Count(), 0);
        EXPECT_TRUE(polygons.AllTriangles());
    }

    // The server trace tool names the entity it hits; the world it does not.
    const vec3_t above = {mover->r.currentOrigin[0], mover->r.currentOrigin[1], mover->r.absmax[2] + 20.0f};
    const vec3_t below = {above[0], above[1], cm.cmodels[0].mins[2] - 10.0f};
    EnginePrintCapture prints;
    Phys_DebugTraceTool(2, above, below);
    EXPECT_EQ(prints.Text(), std::to_string(mover->s.number) + ", \n");
    prints.Clear();
    const vec3_t aside = {cm.cmodels[0].mins[0] + 16.0f, cm.cmodels[0].mins[1] + 16.0f, above[2]};
    const vec3_t floor = {aside[0], aside[1], below[2]};
    Phys_DebugTraceTool(2, aside, floor);
    Phys_DebugTraceTool(3, aside, floor);
    EXPECT_EQ(prints.Text(), "") << "the world and a client game that is not there";
}

} // namespace
