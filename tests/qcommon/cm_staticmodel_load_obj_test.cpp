/*
 * Loads small maps whose entity text places model files, then checks which placements become
 * static models and what point traces make of them. The fixture starts a test file system and
 * writes the crate's two files before the test body runs, because the map load looks the model up
 * by name. Each test builds a room image, loads it through a BspLoadScope and reads the global cm.
 * The scope is a local of the test body, so it ends before TearDown stops the file system.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "qcommon/cm_load.h"
#include "qcommon/cm_staticmodel_load_obj.h"
#include "qcommon/cm_trace_test_support.h"
#include "qcommon/cm_world.h"
#include "qcommon/cm_worldtrace.h"
#include "qcommon/com_error.h"
#include "support/files_test_support.h"
#include "support/xmodel_writer.h"

namespace {

using EntityPairs = std::vector<std::pair<std::string, std::string>>;

// "crate": one bone, one hit-trace quad facing -x at x = -8 over y -8..8 and z 0..16.
class CmStaticModels : public testing::Test {
protected:
    void SetUp() override
    {
        m_fs.Begin({.looseFiles = true});
        XModelPartsWriter parts;
        parts.Root("tag_origin");
        XModelFileWriter model;
        // The parts name given here must match the xmodelparts path written below, or the model
        // would not find its bone.
        model.Lod(0, 1000.0f, "crate_parts").CollLod(0);
        model.Surface(XModelQuadSurface({-8, 8, 0}, {-8, -8, 0}, {-8, -8, 16}, {-8, 8, 16}, 0));
        model.BoneBox({-8, -8, -8}, {8, 8, 8});
        m_fs.Write("main_shared/xmodelparts/crate_parts", parts.Bytes());
        m_fs.Write("main_shared/xmodel/crate", model.Bytes());
    }
    void TearDown() override { m_fs.Stop(); }

    static std::vector<uint8_t> RoomWith(const std::vector<EntityPairs> &entities)
    {
        BspMapBuilder map = BspMapBuilder::Room();
        for (const EntityPairs &pairs : entities)
            map.AddEntity(pairs);
        return map.Write();
    }
    // Extra pairs go after the three fixed ones, so a test can add angles or a scale without
    // restating the rest.
    static EntityPairs Crate(const std::string &model, const std::string &origin, const EntityPairs &more = {})
    {
        EntityPairs pairs = {{"classname", "misc_model"}, {"model", model}, {"origin", origin}};
        pairs.insert(pairs.end(), more.begin(), more.end());
        return pairs;
    }
    static TraceResults TraceStaticModels(const BspVec3 &start, const BspVec3 &end)
    {
        // A cleared fraction of 1 leaves the whole path open to hits.
        TraceResults trace = CmTest_Cleared();
        CM_PointTraceStaticModels(&trace, start.data(), end.data(), kCmTestSolid);
        return trace;
    }

    FilesTestFileSystem m_fs;
};

} // namespace

TEST_F(CmStaticModels, AMapStartCreatesAndLinksThemAndPointTracesHitThem)
{
    BspLoadScope scope;
    // The first two name the same model, once with its folder and once without; the other four
    // have to be dropped without ending the load.
    scope.LoadMap(RoomWith({
        Crate("xmodel/crate", "100 0 0"),
        Crate("crate", "-100 0 0", {{"angles", "0 180 0"}}),
        {{"ClassName", "MISC_MODEL"}, {"model", "missing"}},
        Crate("crate", "nan 0 0"),
        Crate("crate", "0 50 0", {{"angles", "0 inf 0"}}),
        Crate("crate", "0 -50 0", {{"modelscale", "inf"}}),
    }));
    // The missing model has no hit-trace surfaces, and placements that are not finite place nothing.
    ASSERT_EQ(2u, cm.numStaticModels);
    const ClipStaticModel *first = &cm.staticModelList[0];
    const ClipStaticModel *turned = &cm.staticModelList[1];
    EXPECT_EQ(first->xmodel, turned->xmodel) << "with and without the folder: one model";
    EXPECT_EQ(kCmTestSolid, first->contents);
    EXPECT_NEAR(92.0f, first->absmin[0], 0.01f);
    // A room 290 units wide has one sector: both sit in the root, in index order.
    EXPECT_EQ(1, cm_world.sectors[1].contents.staticModels);
    // The links are one-based: the sector's 1 stands for list index 0 and this 2 for index 1.
    EXPECT_EQ(2, first->writable.nextModelInWorldSector);
    EXPECT_EQ(kCmTestSolid, cm_world.sectors[1].contents.contentsStaticModels);

    TraceResults trace = TraceStaticModels({60, 0, 8}, {140, 0, 8});
    // From x = 60 to the quad at 100 - 8 = 92 is 32 of the path's 80 units.
    EXPECT_EQ((32.0f - SURFACE_CLIP_EPSILON) / 80.0f, trace.fraction);
    EXPECT_EQ(first, trace.staticModel);
    EXPECT_EQ(TRACE_HITTYPE_ENTITY, trace.hitType);
    // The hit carries the world's entity number, so staticModel is what tells which model was
    // struck.
    EXPECT_EQ(ENTITYNUM_WORLD, trace.hitId);
    EXPECT_EQ(-1.0f, trace.normal[0]);

    // Turned half round, the other one faces +x in the world.
    trace = TraceStaticModels({-60, 0, 8}, {-140, 0, 8});
    EXPECT_EQ(turned, trace.staticModel);
    // A half turn worked out in floats need not give exact ones and zeros, hence the tolerance.
    EXPECT_NEAR(1.0f, trace.normal[0], 1e-6f);
    EXPECT_NEAR(0.0f, trace.normal[1], 1e-6f);

    // The back of a quad and a path over it are clear.
    EXPECT_EQ(nullptr, TraceStaticModels({140, 0, 8}, {60, 0, 8}).staticModel);
    EXPECT_EQ(nullptr, TraceStaticModels({60, 0, 20}, {140, 0, 20}).staticModel);
    const vec3_t start = {60, 0, 8};
    const vec3_t end = {140, 0, 8};
    const vec3_t over = {140, 0, 40};
    // A sight trace answers 0 when blocked and 1 when clear. The path to z = 40 climbs 32 units
    // over 80, so at the quad it is at z = 8 + 32 * 0.4 = 20.8, above the top at 16.
    EXPECT_EQ(0, CM_PointSightTraceStaticModels(start, end, kCmTestSolid));
    EXPECT_EQ(1, CM_PointSightTraceStaticModels(start, end, kCmTestWater));
    EXPECT_EQ(1, CM_PointSightTraceStaticModels(start, over, kCmTestSolid));
}

TEST_F(CmStaticModels, ScaleDividesModelSpaceDistances)
{
    BspLoadScope scope;
    scope.LoadMap(RoomWith({Crate("crate", "100 0 0", {{"modelscale", "2"}})}));
    ASSERT_EQ(1u, cm.numStaticModels);
    // Scaled by 2, the quad stands 16 units before the origin: 100 - 16 = 84.
    EXPECT_NEAR(84.0f, cm.staticModelList[0].absmin[0], 0.01f);
    // The path from 40 in front to 40 behind the origin runs from -20 to 20 in model space, and the
    // clip epsilon is a model-space distance.
    const TraceResults trace = TraceStaticModels({60, 0, 8}, {140, 0, 8});
    // The quad stays at x = -8 in model space, 12 units after the start at -20.
    EXPECT_EQ((12.0f - SURFACE_CLIP_EPSILON) / 40.0f, trace.fraction);
    EXPECT_EQ(-1.0f, trace.normal[0]);
    EXPECT_NE(nullptr, TraceStaticModels({60, 0, 24}, {140, 0, 24}).staticModel) << "the quad is 32 high";
}

TEST_F(CmStaticModels, AModelWithoutANameOrScaleEndsTheLoad)
{
    BspLoadScope scope;
    EXPECT_TRUE(EngineEnv_Raises([&] {
        scope.LoadMap(RoomWith({{{"classname", "misc_model"}, {"origin", "1.4 -2 3.6"}}}));
    }));
    // The origin's 1.4 and 3.6 are printed as the nearest whole numbers, so 3.6 reads 4.
    EXPECT_STREQ("\x15" "Missing model name at 1 -2 4", com_errorMessage);
    // The raised error cut the first load short, so its state is torn down by hand before the same
    // scope loads again.
    CM_Shutdown();
    Com_CleanupBsp();
    EXPECT_TRUE(EngineEnv_Raises([&] { scope.LoadMap(RoomWith({Crate("crate", "0 0 0", {{"modelscale", "0"}})})); }));
    EXPECT_STREQ("\x15" "Static model [crate] has scale of 0.0", com_errorMessage);
}

TEST_F(CmStaticModels, EntityTextMustOpenWithABrace)
{
    BspLoadScope scope;
    BspMapBuilder map = BspMapBuilder::Room();
    // Text ahead of the first brace ends the parse quietly, although a complete model block
    // follows it.
    map.entities = "stray {\n\"classname\" \"misc_model\"\n\"model\" \"crate\"\n}\n";
    scope.LoadImage(map.Write());
    CM_LoadStaticModels();
    EXPECT_EQ(0u, cm.numStaticModels);
    EXPECT_EQ(nullptr, cm.staticModelList);

    // A block cut off by the end of the text still counts.
    map.entities = "{\n\"classname\" \"misc_model\"\n\"model\" \"crate\"\n";
    Com_CleanupBsp();
    scope.LoadImage(map.Write());
    CM_LoadStaticModels();
    EXPECT_EQ(1u, cm.numStaticModels);
}
