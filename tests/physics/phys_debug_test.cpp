// The physics frame's debug displays in a game on the sample map: the helicopter height-lock
// patches draw their brush model's brushes with g_vehicleDebug 4 and nothing otherwise, and the
// patches that are switched off stay undrawn.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "client/cl_services_debug.h"
#include "game/g_heli_flight.h"
#include "game/g_test_support.h"
#include "physics/phys_debug.h"
#include "physics/phys_debug_draw.h"
#include "physics/phys_hull.h"
#include "qcommon/cm_local.h"
#include "qcommon/dvar.h"
#include "support/engine_env.h"
#include "vehicle/vehicle_path.h"

namespace {

class PhysDebugPatchTest : public GameTest {
protected:
    // Hulls cached by earlier tests belong to brushes of maps since unloaded.
    void SetUp() override
    {
        GameTest::SetUp();
        Phys_HullCacheSweep();
        Phys_HullCacheSweep();
    }
    void TearDown() override
    {
        Dvar_SetInt(g_vehicleDebug, 0);
        num_heli_height_lock_patches = 0;
        std::memset(heli_height_lock_patches, 0, sizeof(heli_height_lock_patches));
        CL_ClearServerDebugLines();
        // The hulls drawn were cached against this map's brushes and partitions.
        Phys_HullCacheSweep();
        Phys_HullCacheSweep();
        GameTest::TearDown();
    }
    static float LowestZ()
    {
        float lowest = 1e9f;
        for (int i = 0; i < CL_GetServerDebugLineCount(); ++i)
            lowest = std::fmin(lowest, std::fmin(CL_GetServerDebugLines()[i].start[2], CL_GetServerDebugLines()[i].end[2]));
        return lowest;
    }
    static int LinesOfAFrame()
    {
        CL_ClearServerDebugLines();
        Phys_DebugFrame();
        return CL_GetServerDebugLineCount();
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
    phys_debug_free_collision_store();
}

} // namespace
