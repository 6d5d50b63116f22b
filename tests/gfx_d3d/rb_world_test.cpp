// World surfaces merged into few indexed draws, and rigid model surfaces batched while their keys
// agree, over the recording null device.
#include <vector>

#include "gfx_d3d/r_debug.h"
#include "gfx_d3d/r_image.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/rb_tech.h"
#include "gfx_d3d/rb_world.h"
#include "gfx_d3d/r_drawflags.h"
#include "gfx_d3d/r_scene.h"
#include "gfx_d3d/r_scene_surfs.h"
#include "gfx_d3d/rb_tess_surf.h"
#include "gfx_d3d/rb_state.h"
#include "qcommon/dvar.h"
#include "support/engine_env.h"
#include "support/rb_backend_data.h"
#include "support/rb_frame_fixture.h"
#include "support/rb_material_builder.h"

namespace {

// Holds the surface fields that decide whether two neighbours share a draw. A surface covers 3 *
// triCount indices from baseIndex on, so the next one is contiguous when its baseIndex is that
// sum: two triangles at 0 are followed by 6.
struct SurfSpec {
    int32_t offset;
    int32_t baseIndex;
    uint16_t triCount;
    uint8_t lightmap;
    uint8_t probe;
};

// Puts a world of its own into the global rgp.world, with one vertex buffer and surfaces that all
// share one material. Draws then break on vertex data, indices, light map or probe and not on the
// material. The old world is restored afterwards, since m_world ends with the test object.
class RbWorldTest : public RbFrameTest {
protected:
    void SetUp() override
    {
        RbFrameTest::SetUp();
        m_savedWorld = rgp.world;
        m_world.draw.vertexBuffer0 = m_vb = Buffer(4096);
        rgp.world = &m_world;
        m_material = Unlit("world_surf");
        gfxCmdBufState.material = m_material;
        gfxCmdBufState.pass = nullptr;
    }
    void TearDown() override
    {
        Dvar_SetBool(r_lightConflicts, false);
        rgp.world = m_savedWorld;
        m_vb->Release();
        RbFrameTest::TearDown();
    }
    // The world points straight into m_surfaces and owns nothing. A second call replaces the
    // storage and resets pointer and count together, so a stream built for the earlier surfaces
    // must not be drawn after it.
    void Surfaces(const std::vector<SurfSpec> &specs)
    {
        m_surfaces.assign(specs.size(), GfxSurface{});
        for (size_t i = 0; i < specs.size(); ++i) {
            GfxSurface &s = m_surfaces[i];
            s.vertexDataOffset0 = specs[i].offset;
            s.baseIndex = specs[i].baseIndex;
            s.triCount = specs[i].triCount;
            s.lightmapIndex = specs[i].lightmap;
            s.reflectionProbeIndex = specs[i].probe;
            s.material = m_material;
        }
        m_world.dpvs.surfaces = m_surfaces.data();
        m_world.surfaceCount = static_cast<int32_t>(m_surfaces.size());
    }
    // One group of the surfaces 0 to n - 1 with the marker given, then the end.
    static std::vector<uint32_t> Stream(int n, uint32_t marker = GFX_BSP_GROUP_MARKER)
    {
        // A group is its surface count, the marker, then the surface indices two to a word with
        // the lower half first; a count of 0 ends the stream. For n = 3 the words are 3, marker,
        // 0x00010000, 0x00000002, 0, the last upper half being filled with 0.
        std::vector<uint32_t> words = {static_cast<uint32_t>(n), marker};
        for (int i = 0; i < n; i += 2)
            words.push_back(static_cast<uint32_t>(i) | (i + 1 < n ? static_cast<uint32_t>(i + 1) << 16 : 0u));
        words.push_back(0);
        return words;
    }
    GfxCmdBufContext Context() { return {&gfxCmdBufSourceState, &gfxCmdBufState}; }

    GfxWorld m_world = {};
    GfxWorld *m_savedWorld = nullptr;
    std::vector<GfxSurface> m_surfaces;
    Material *m_material = nullptr;
    ID3D11Buffer *m_vb = nullptr;
};

TEST_F(RbWorldTest, ContiguousSurfacesOfOneVertexDataMergeAndAGapOrOtherDataBreaks)
{
    struct Case {
        const char *what;
        std::vector<SurfSpec> surfaces;
        std::vector<int> draws;
    };
    // Two triangles and three triangles are 6 and 9 indices, so a merge shows as one draw of 15.
    // Each later case changes one field of the contiguous pair, which pins the break to that
    // field.
    const Case cases[] = {
        {"contiguous", {{0, 0, 2, 1, 0}, {0, 6, 3, 1, 0}}, {15}},
        {"gap in the indices", {{0, 0, 2, 1, 0}, {0, 9, 3, 1, 0}}, {6, 9}},
        {"other vertex data", {{0, 0, 2, 1, 0}, {64, 6, 3, 1, 0}}, {6, 9}},
        {"other light map", {{0, 0, 2, 1, 0}, {0, 6, 3, 2, 0}}, {6, 9}},
        {"other probe", {{0, 0, 2, 1, 0}, {0, 6, 3, 1, 4}}, {6, 9}},
    };
    for (const Case &c : cases) {
        Surfaces(c.surfaces);
        // Recording is restarted for each case, so that the draw sizes compared below hold the
        // draws of this case and none from the cases before.
        dx.context->StopRecording();
        dx.context->StartRecording();
        const std::vector<uint32_t> stream = Stream(2);
        R_DrawBspDrawSurfsLit(stream.data(), Context());
        EXPECT_EQ(c.draws, DrawSizes()) << c.what;
    }
}

TEST_F(RbWorldTest, ASurfaceNamingNoUsableSecondaryLightMapKeepsTheOneBound)
{
    // The map's world has one light map; its second surface names one past it, its third none,
    // both under a material whose pass samples the secondary light map.
    GfxImage primary = {}, secondary = {};
    GfxLightmapArray lightmaps[1] = {{&primary, &secondary}};
    m_world.draw.lightmaps = lightmaps;
    m_world.draw.lightmapCount = 1;
    MtlPass pass = {};
    pass.customSamplerFlags = 1u << CUSTOM_SAMPLER_LIGHTMAP_SECONDARY;
    gfxCmdBufState.pass = &pass;
    // The indices run on without a gap (0 to 5, 6 to 14, 15 to 17), so the three draws come from
    // the differing light map numbers. Number 5 is past the count of 1. The last check finds the
    // first surface's secondary map still bound after the other two have drawn.
    Surfaces({{0, 0, 2, 0, 0}, {0, 6, 3, 5, 0}, {0, 15, 1, GFX_LIGHTMAP_NONE, 0}});
    const std::vector<uint32_t> stream = Stream(3);
    EngineAssertCapture asserts;
    R_DrawBspDrawSurfsLit(stream.data(), Context());
    // The pass and the light map array are locals of this test, so the globals and the world let
    // go of them before anything else uses them.
    gfxCmdBufState.pass = nullptr;
    m_world.draw.lightmaps = nullptr;
    m_world.draw.lightmapCount = 0;
    EXPECT_EQ(0, asserts.Count());
    EXPECT_EQ((std::vector<int>{6, 9, 3}), DrawSizes()) << "each surface still draws";
    EXPECT_EQ(&secondary, gfxCmdBufState.samplerTexture[13]);
}

TEST_F(RbWorldTest, UnlitDrawsBreakOnlyOnVertexDataOrIndices)
{
    // The second surface differs from the first in light map and probe, yet merges to 6 + 9 = 15
    // because unlit draws ignore both. The third continues the indices at 15 but has other vertex
    // data, so it draws alone.
    Surfaces({{0, 0, 2, 1, 0}, {0, 6, 3, 2, 7}, {32, 15, 1, 1, 0}});
    const std::vector<uint32_t> stream = Stream(3);
    R_DrawBspDrawSurfs(stream.data(), Context());
    EXPECT_EQ((std::vector<int>{15, 3}), DrawSizes());
    EXPECT_EQ(2, Count("IASetVertexBuffers")) << "streams bound once per vertex data";
}

TEST_F(RbWorldTest, LightConflictsDrawEverySurfaceAlone)
{
    // These surfaces agree in everything and are contiguous; with the dvar off they would qualify
    // for a single draw of 18. The dvar is cleared in TearDown, so a failure here does not carry
    // over.
    Surfaces({{0, 0, 2, 1, 0}, {0, 6, 3, 1, 0}, {0, 15, 1, 1, 0}});
    Dvar_SetBool(r_lightConflicts, true);
    const std::vector<uint32_t> stream = Stream(3);
    R_DrawBspDrawSurfsLit(stream.data(), Context());
    EXPECT_EQ((std::vector<int>{6, 9, 3}), DrawSizes());
}

TEST_F(RbWorldTest, AGroupWithoutItsMarkerIsReportedAndReadOn)
{
    Surfaces({{0, 0, 2, 1, 0}, {0, 6, 3, 1, 0}});
    EngineAssertCapture asserts;
    // Only the marker is wrong. The count before it is still used to read the surfaces, so after
    // the report both are drawn, merged as usual.
    const std::vector<uint32_t> stream = Stream(2, 0xDEAFBEEFu);
    R_DrawBspDrawSurfs(stream.data(), Context());
    EXPECT_TRUE(asserts.Saw("(deafbeef == 0xDEADBEEF)"));
    EXPECT_EQ((std::vector<int>{15}), DrawSizes());
}

TEST_F(RbWorldTest, WorldStreamStridesFollowTheVertexDeclaration)
{
    const int types[] = {2, 3, 4, 9, 15, 16};
    const uint32_t expected[][2] = {{0, 0}, {44, 0}, {36, 0}, {36, 16}, {36, 24}, {0, 0}};
    for (int i = 0; i < 6; ++i) {
        // The 99s show that both outputs are written for every type, including those whose strides
        // are 0. A function that returned early for types 2 or 16 would leave them in place.
        uint32_t s0 = 99, s1 = 99;
        R_GetBspVertexStrides(types[i], &s0, &s1);
        EXPECT_EQ(expected[i][0], s0) << types[i];
        EXPECT_EQ(expected[i][1], s1) << types[i];
    }
}

// ---- rigid models ----

class RbRigidTest : public RbFrameTest {
protected:
    // The extra bits land in the upper half of the 64-bit key, so 1u << 24 sets bit 56. The cast
    // comes before the shift because shifting a 32-bit value by 32 is undefined.
    GfxDrawSurf Rigid(uint32_t objectId, uint32_t material, uint32_t highExtra = 0)
    {
        RbKey key;
        key.objectId = objectId;
        key.material = material;
        key.surfType = SF_XMODEL_RIGID;
        return RbMakeKey(key) | static_cast<GfxDrawSurf>(highExtra) << 32;
    }
    // The list refers to the vector's storage without copying it, so the vector must outlive the
    // list and must not grow while it is in use.
    GfxDrawSurfListInfo Info(const std::vector<GfxDrawSurf> &keys, int baseTechType)
    {
        GfxDrawSurfListInfo info = {};
        info.drawSurfs = keys.data();
        info.drawSurfCount = static_cast<int>(keys.size());
        info.baseTechType = static_cast<uint8_t>(baseTechType);
        return info;
    }
    RbBackEndDataBuilder m_frame;
};

TEST_F(RbRigidTest, ADepthBatchSharingTheDepthMaterialRunsAcrossMaterials)
{
    // The second argument is the number of instances, and it goes with the header: -17 stands for
    // one and -18 for two, which is -header - 16.
    const uint32_t a = m_frame.ModelSurf(-17, 1);
    const uint32_t b = m_frame.ModelSurf(-17, 1);
    gfxCmdBufSourceState.input.data = m_frame.Data();
    // The first two keys differ in material, so joining them depends on the technique. The third
    // has the second key's material and differs from it in a high bit, which ends the depth batch
    // after two. The return value is the number of keys used up, where a caller would go on.
    const std::vector<GfxDrawSurf> keys = {Rigid(a, 3), Rigid(b, 9), Rigid(a, 9, 1u << 24)};
    const GfxDrawSurfListInfo prepass = Info(keys, TECHNIQUE_DEPTH_PREPASS);
    EXPECT_EQ(2, R_DrawXModelRigidSurfsDepth(keys.data(), 3, &gfxCmdBufSourceState, &gfxCmdBufState, &prepass))
        << "the third key has a depth-pass kind of its own";
    EXPECT_EQ(2, Draws()) << "one draw per instance";
    const GfxDrawSurfListInfo unlit = Info(keys, 2);
    EXPECT_EQ(1, R_DrawXModelRigidSurfs(keys.data(), 3, &gfxCmdBufSourceState, &gfxCmdBufState, &unlit))
        << "outside the depth techniques each material batches alone";
}

TEST_F(RbRigidTest, LitKeysOfOneMaterialBatchWhileNoMaterialTimeIsSet)
{
    const uint32_t a = m_frame.ModelSurf(-18, 2);
    gfxCmdBufSourceState.input.data = m_frame.Data();
    const std::vector<GfxDrawSurf> keys = {Rigid(a, 5), Rigid(a, 5), Rigid(a, 6)};
    // Two keys are consumed, each with two instances, so there are four draws. The third key has
    // another material and is left over.
    EXPECT_EQ(2, R_DrawXModelRigidSurfsLit(keys.data(), 3, &gfxCmdBufSourceState, &gfxCmdBufState));
    EXPECT_EQ(4, Draws());
    // With a time set on the source, the same two keys no longer join, although their material and
    // surface are equal. The value is put back to 0 at the end because the source state is global
    // and other batches compare against it.
    gfxCmdBufSourceState.materialTime = 2.0f;
    EXPECT_EQ(1, R_DrawXModelRigidSurfsLit(keys.data(), 3, &gfxCmdBufSourceState, &gfxCmdBufState));
    gfxCmdBufSourceState.materialTime = 0.0f;
}

TEST_F(RbRigidTest, ARecordHeaderOfMinus256OrBelowIsRefused)
{
    EngineAssertCapture asserts;
    for (int32_t header : {-256, -300}) {
        // By the rule count = -header - 16, -256 would mean 240 instances and -300 would mean 284.
        // The lowest header accepted is -255, with 239, as the last check shows. Each refusal
        // gives null and one assert, hence two in all.
        const uint32_t id = m_frame.ModelSurf(header, -header - 16, 1);
        EXPECT_EQ(nullptr, R_GetRigidModelRecord(m_frame.Data(), id)) << header;
    }
    EXPECT_EQ(2, asserts.Count());
    EXPECT_NE(nullptr, R_GetRigidModelRecord(m_frame.Data(), m_frame.ModelSurf(-255, 239, 1)));
}

TEST_F(RbRigidTest, KeysJoinARigidBatchByTheShaderTimeOfTheirModelRecords)
{
    R_ResetSceneFrameData();
    // The last argument is the record's material time and the third its charred amount. The first
    // two records share the time 2.0 and differ in the amount, so they are separate records that
    // can still match by time.
    const uint16_t timed = R_AllocDrawFlags(0, 0, 0.0f, -1, 2.0f);
    const uint16_t sameTime = R_AllocDrawFlags(0, 0, 0.5f, -1, 2.0f);
    const uint16_t viewModel = R_AllocDrawFlags(GFX_DRAW_FLAG_REGION_SEVEN, 0, 0.0f, -1, 2.0f);
    // Record 0 stands for no record, so a zero here would quietly turn a case with a record into
    // one without.
    ASSERT_TRUE(timed && sameTime && viewModel);
    auto Surf = [&](uint16_t record) {
        const uint32_t id = m_frame.ModelSurf(-17, 1);
        const_cast<GfxModelSkinnedSurface *>(R_GetModelSurfRecord(m_frame.Data(), id, 0))->info.gfxEntIndex = record;
        return id;
    };
    const uint32_t a = Surf(timed), b = Surf(timed), c = Surf(sameTime), d = Surf(viewModel), none = Surf(0);
    gfxCmdBufSourceState.input.data = m_frame.Data();
    struct Case {
        uint32_t first, next;
        float sourceTime;
        int joined;
    };
    const Case cases[] = {
        {a, b, 0.0f, 2},    // one record: joins whatever the source holds
        {a, c, 2.0f, 2},    // another record of the source's time
        {a, c, 1.0f, 1},    // of another time
        {a, d, 2.0f, 1},    // the source is not drawing a view model
        {a, none, 0.0f, 2}, // no record while the source has no time
        {a, none, 2.0f, 1},
    };
    for (const Case &k : cases) {
        // The source's time is set by hand, because these functions do not apply the first key's
        // record: they compare the next key with what the source already holds. That is why b
        // joins at time 0.0 by sharing a's record, although that record's own time is 2.0.
        gfxCmdBufSourceState.materialTime = k.sourceTime;
        const std::vector<GfxDrawSurf> keys = {Rigid(k.first, 5), Rigid(k.next, 5)};
        const GfxDrawSurfListInfo unlit = Info(keys, 2);
        EXPECT_EQ(k.joined, R_DrawXModelRigidSurfsLit(keys.data(), 2, &gfxCmdBufSourceState, &gfxCmdBufState))
            << k.next << " " << k.sourceTime;
        EXPECT_EQ(k.joined, R_DrawXModelRigidSurfs(keys.data(), 2, &gfxCmdBufSourceState, &gfxCmdBufState, &unlit));
    }
    gfxCmdBufSourceState.materialTime = 0.0f;
    R_ResetSceneFrameData();
}

TEST_F(RbRigidTest, UnlitBatchesAlsoMatchTheViewModelFlagAndTheOverrideWordsLowBit)
{
    R_ResetSceneFrameData();
    // The first two records differ in the fourth argument alone: -1 has bit 0 set and 0 has it
    // clear. All material times are 0, so time cannot be what ends a batch in this test.
    const uint16_t odd = R_AllocDrawFlags(0, 0, 0.5f, -1, 0.0f);
    const uint16_t even = R_AllocDrawFlags(0, 0, 0.5f, 0, 0.0f);
    const uint16_t viewModel = R_AllocDrawFlags(GFX_DRAW_FLAG_REGION_SEVEN, 0, 0.0f, -1, 0.0f);
    ASSERT_TRUE(odd && even && viewModel);
    auto Surf = [&](uint16_t record) {
        const uint32_t id = m_frame.ModelSurf(-17, 1);
        const_cast<GfxModelSkinnedSurface *>(R_GetModelSurfRecord(m_frame.Data(), id, 0))->info.gfxEntIndex = record;
        return id;
    };
    const uint32_t a = Surf(odd), b = Surf(even), c = Surf(viewModel), none = Surf(0), noneToo = Surf(0);
    gfxCmdBufSourceState.input.data = m_frame.Data();
    struct Case {
        uint32_t first, next;
        bool sourceViewModel;
        int lit, unlit;
    };
    // The lit function joins both keys in every case, which shows that the bit matters to unlit
    // batches alone. In the last case the source is flagged as drawing a view model, so the lit
    // batch accepts the record while the unlit one still refuses it.
    const Case cases[] = {
        {a, b, false, 2, 1},       // the override words differ in bit 0
        {b, none, false, 2, 1},    // no record counts 1: the first's bit is 0
        {none, noneToo, false, 2, 2},
        {none, b, false, 2, 1},    // the first without a record counts 1
        {a, c, true, 2, 1},        // a view-model record never joins an unlit batch
    };
    for (const Case &k : cases) {
        gfxCmdBufSourceState.depthHackFlags = k.sourceViewModel ? GFX_DEPTH_HACK_VIEWMODEL : GFX_DEPTH_HACK_NONE;
        const std::vector<GfxDrawSurf> keys = {Rigid(k.first, 5), Rigid(k.next, 5)};
        const GfxDrawSurfListInfo unlit = Info(keys, 2);
        EXPECT_EQ(k.lit, R_DrawXModelRigidSurfsLit(keys.data(), 2, &gfxCmdBufSourceState, &gfxCmdBufState))
            << k.first << " " << k.next;
        EXPECT_EQ(k.unlit, R_DrawXModelRigidSurfs(keys.data(), 2, &gfxCmdBufSourceState, &gfxCmdBufState, &unlit))
            << k.first << " " << k.next;
    }
    gfxCmdBufSourceState.depthHackFlags = GFX_DEPTH_HACK_NONE;
    R_ResetSceneFrameData();
}

TEST_F(RbRigidTest, ACameraListAppliesTheFirstKeysModelRecord)
{
    R_ResetSceneFrameData();
    const uint16_t record = R_AllocDrawFlags(GFX_DRAW_FLAG_REGION_SEVEN, 0, 0.25f, -1, 1.5f);
    const uint32_t id = m_frame.ModelSurf(-17, 1);
    const_cast<GfxModelSkinnedSurface *>(R_GetModelSurfRecord(m_frame.Data(), id, 0))->info.gfxEntIndex = record;
    gfxCmdBufSourceState.input.data = m_frame.Data();
    gfxCmdBufSourceState.cameraView = 1;
    const std::vector<GfxDrawSurf> keys = {Rigid(id, 5)};
    GfxDrawSurfListInfo info = Info(keys, 2);
    info.cameraView = 1;
    const GfxDrawSurfListArgs args = {{&gfxCmdBufSourceState, &gfxCmdBufState}, 0, &info};
    // Unlike the batch functions called directly, this one applies the first key's record to the
    // source before drawing: its time 1.5, its view-model flag and its amount 0.25 are all found
    // there afterwards.
    EXPECT_EQ(1, R_TessXModelRigidDrawSurfList(&args));
    EXPECT_EQ(1.5f, gfxCmdBufSourceState.materialTime);
    EXPECT_EQ(GFX_DEPTH_HACK_VIEWMODEL, static_cast<int>(gfxCmdBufSourceState.depthHackFlags));
    EXPECT_EQ(0.25f, gfxCmdBufSourceState.input.consts[106][0]) << "_characterCharredAmount";
    // A non-camera list leaves the source's time alone.
    R_SetMaterialTime(&gfxCmdBufSourceState, 0.0f, 0.0f);
    R_SetDepthHackFlags(&gfxCmdBufSourceState, GFX_DEPTH_HACK_NONE);
    // args holds a pointer to info, so the change reaches the second call without building args
    // again. Time and flags were put back to zero first; otherwise the 1.5 left by the camera list
    // would look as if this list had applied the record.
    info.cameraView = 0;
    gfxCmdBufSourceState.cameraView = 0;
    EXPECT_EQ(1, R_TessXModelRigidDrawSurfList(&args));
    EXPECT_EQ(0.0f, gfxCmdBufSourceState.materialTime);
    R_ResetSceneFrameData();
}

// The pass sent its stable code constants before the model record moved the game time: they go
// out again with the record's time.
TEST_F(RbRigidTest, AModelRecordsTimeReachesThePassesStableCodeConstants)
{
    R_ResetSceneFrameData();
    RbMaterialBuilder builder("timed");
    builder.Technique(TECHNIQUE_UNLIT)
        .Pass(0x18000000, 0, 0xFFFFFFFFu)
        .Arg(2, RbMaterialBuilder::CodeConst(MTL_ARG_CODE_VERTEX_CONST, 0, 64, CONST_SRC_CODE_GAMETIME));
    Material *material = builder.Build();
    gfxCmdBufState.material = material;
    gfxCmdBufState.techType = TECHNIQUE_UNLIT;
    gfxCmdBufState.technique = material->techniqueSet->techniques[TECHNIQUE_UNLIT];
    gfxCmdBufSourceState.sceneDef.floatTime = 4.0f;
    R_SetGameTime(&gfxCmdBufSourceState, 4.0f);
    // The pass has to be set up before the record is applied, so that its constants have already
    // gone out with time 4.0. A later change of the time then has to send them again, which is
    // what the test is after.
    ASSERT_TRUE(R_SetupPass({&gfxCmdBufSourceState, &gfxCmdBufState}, 0));
    // Points at offset 64 of the first constant buffer, the offset given to the argument above.
    // The game time is its fourth component, read through the same pointer before and after the
    // draw: first 4.0, then 4.0 - 1.5 = 2.5.
    const float *sent = reinterpret_cast<const float *>(gfxCmdBufState.cbufferPtrs[0] + 64);

    const uint16_t record = R_AllocDrawFlags(0, 0, 0.0f, -1, 1.5f);
    const uint32_t id = m_frame.ModelSurf(-17, 1);
    const_cast<GfxModelSkinnedSurface *>(R_GetModelSurfRecord(m_frame.Data(), id, 0))->info.gfxEntIndex = record;
    gfxCmdBufSourceState.input.data = m_frame.Data();
    const std::vector<GfxDrawSurf> keys = {Rigid(id, 5)};
    GfxDrawSurfListInfo info = Info(keys, TECHNIQUE_UNLIT);
    info.cameraView = 1;
    const GfxDrawSurfListArgs args = {{&gfxCmdBufSourceState, &gfxCmdBufState}, 0, &info};
    EXPECT_EQ(4.0f, sent[3]);
    EXPECT_EQ(1, R_TessXModelRigidDrawSurfList(&args));
    EXPECT_EQ(2.5f, sent[3]) << "scene time less the record's material time";

    R_SetMaterialTime(&gfxCmdBufSourceState, 0.0f, 0.0f);
    gfxCmdBufSourceState.sceneDef.floatTime = 0.0f;
    // The material, its technique and its pass belong to the local builder, so the global state
    // drops all three before the builder ends.
    gfxCmdBufState.material = nullptr;
    gfxCmdBufState.technique = nullptr;
    gfxCmdBufState.pass = nullptr;
    R_ResetSceneFrameData();
}

} // namespace

namespace {

TEST_F(RbRigidTest, ShowTessLabelsEachDrawnInstanceAtItsPlacement)
{
    // The debug globals are swapped for a freshly initialised set and copied back at the end. The
    // copy is plain, so the temporary set must be freed before the saved one is restored; in the
    // other order the free would hit the saved set's storage.
    DebugGlobals saved = *R_GetFrameDebugGlobals();
    *R_GetFrameDebugGlobals() = {};
    R_InitDebugGlobals(R_GetFrameDebugGlobals());
    const uint32_t id = m_frame.ModelSurf(-18, 2);
    auto *record = const_cast<GfxModelSkinnedSurface *>(R_GetModelSurfRecord(m_frame.Data(), id, 0));
    auto *xsurf = const_cast<XSurface *>(record->xsurf);
    D3D11_BUFFER_DESC desc = {};
    desc.ByteWidth = 256;
    ID3D11Buffer *vb = nullptr, *ib = nullptr;
    dx.device->CreateBuffer(&desc, nullptr, &vb);
    dx.device->CreateBuffer(&desc, nullptr, &ib);
    xsurf->vertexBuffer = vb;
    xsurf->indexBuffer = ib;
    auto *pieces = const_cast<GfxModelRigidPiece *>(R_ModelSurfPieces(record));
    // Moves the second instance to x = 40, so its label can be told from the first one's and must
    // have taken its position from its own piece.
    pieces[1].trans[0] = 40.0f;
    gfxCmdBufSourceState.input.data = m_frame.Data();
    const std::vector<GfxDrawSurf> keys = {Rigid(id, 5)};
    Material material = {};
    material.info.name = "mc/crate";
    gfxCmdBufState.material = &material;

    // The same draw runs first with r_showTess off, which shows that the two labels found later
    // come from the second call. Both calls return 1, so labelling does not change how many keys
    // are consumed.
    EXPECT_EQ(1, R_DrawXModelRigidSurfsLit(keys.data(), 1, &gfxCmdBufSourceState, &gfxCmdBufState));
    EXPECT_EQ(0, R_GetFrameDebugGlobals()->strings.count) << "r_showTess is off";
    Dvar_SetFromString(r_showTess, "material");
    EXPECT_EQ(1, R_DrawXModelRigidSurfsLit(keys.data(), 1, &gfxCmdBufSourceState, &gfxCmdBufState));
    const DebugGlobals &debug = *R_GetFrameDebugGlobals();
    ASSERT_EQ(2, debug.strings.count) << "one label per instance";
    EXPECT_STREQ("XMRigid:M=mc/crate", debug.strings.entries[0].text);
    EXPECT_EQ(40.0f, debug.strings.entries[1].xyz[0]);

    Dvar_Reset(r_showTess, DVAR_SOURCE_INTERNAL);
    gfxCmdBufState.material = nullptr;
    // The surface gives up both buffers before they are released, so it is not left pointing at
    // freed objects.
    xsurf->vertexBuffer = xsurf->indexBuffer = nullptr;
    vb->Release();
    ib->Release();
    R_FreeDebugGlobals(R_GetFrameDebugGlobals());
    *R_GetFrameDebugGlobals() = saved;
}

} // namespace
