// Draw-surface lists walked in runs of one material and technique and tessellated by surface type
// over the recording null device.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gfx_d3d/r_drawflags.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_gfxworld.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_marks.h"
#include "gfx_d3d/rb_drawlist_cmds.h"
#include "gfx_d3d/rb_drawsurf.h"
#include "gfx_d3d/rb_tech.h"
#include "gfx_d3d/rb_ui3d.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/r_scene.h"
#include "gfx_d3d/r_xsurface.h"
#include "gfx_d3d/r_view_constants.h"
#include "gfx_d3d/r_shader_constant_set.h"
#include "gfx_d3d/rb_shader_constants.h"
#include "gfx_d3d/rb_state.h"
#include "qcommon/dvar.h"
#include "support/rb_backend_data.h"
#include "support/rb_frame_fixture.h"

namespace {

// Builds back-end frames by hand, walks their draw lists and checks the index count of each draw,
// the number of runs and the state left behind. Records added to a frame return an object id, Key
// packs that id with a surface type, sorted material index and prepass class, and List stores the
// keys; Info then describes the list for a walker or for a single RB_DrawSurfListRun. Sorted must
// have filled the material index a key names. m_source carries the shader constants and
// gfxCmdBufState the bound state, and both persist across walks, so tests plant known values
// before checking them.
class RbDrawSurfTest : public RbFrameTest {
protected:
    void SetUp() override
    {
        RbFrameTest::SetUp();
        m_savedCount = rgp.materialCount;
        m_source = std::make_unique<GfxCmdBufSourceState>();
        // Works on a copy, so pointing data at this fixture's frame does not touch the global
        // input.
        m_input = gfxCmdBufInput;
        m_input.data = m_frame.Data();
        R_InitCmdBufSourceState(m_source.get(), &m_input, 1);
        const GfxSceneDef scene = {0, 0.0f, {0, 0, 0}};
        R_SetViewParmsForScene(m_source.get(), &scene, &m_frame.View()->viewParms);
        Use(m_frame);
    }
    // Draws from a frame's data, uploading into the fixture's dynamic buffers.
    void Use(RbBackEndDataBuilder &frame)
    {
        frame.Data()->dynamicVb = m_data.dynamicVb;
        frame.Data()->dynamicIb = m_data.dynamicIb;
        // The source and the command state each hold their own pointer to the frame, so both are
        // switched together. The frame must outlive the walks that follow.
        m_source->input.data = frame.Data();
        gfxCmdBufState.backEndData = frame.Data();
    }
    void TearDown() override
    {
        // Sorted can raise the global count but not lower it, so the old value is put back here.
        rgp.materialCount = m_savedCount;
        // Tests fill this global table by hand; zeroing it keeps their lit techniques from
        // reaching the next test.
        std::memset(&gfxLitTechniques, 0, sizeof(gfxLitTechniques));
        RbFrameTest::TearDown();
    }
    // A material at a sorted index with techniques of the types given, one pass each.
    Material *Sorted(int index, const char *name, const std::vector<int> &techTypes)
    {
        // Builders are held by pointer, so growing the vector does not move one whose material is
        // already in use.
        m_materials.push_back(std::make_unique<RbMaterialBuilder>(name));
        for (int type : techTypes)
            m_materials.back()->Technique(type).Pass(0x18000000, 0, 0xFFFFFFFFu);
        Material *material = m_materials.back()->Build();
        rgp.sortedMaterials[index] = material;
        // The count grows just far enough to cover the index: with a count of 0, index 1 makes it
        // 2. A larger count is left as it is.
        if (rgp.materialCount <= index)
            rgp.materialCount = index + 1;
        return material;
    }
    // The shared depth material the shadow walker draws opaque runs with, found by its name.
    Material *DepthPrepass()
    {
        m_materials.push_back(std::make_unique<RbMaterialBuilder>("depthprepass"));
        Material *prepass =
            m_materials.back()->Technique(TECHNIQUE_DEPTH_PREPASS).Pass(0x18000000, 0, 0xFFFFFFFFu).Build();
        int slot = 0;
        // Added when the name is not yet in the table, at the slot the search wrote. Tests compare
        // the returned pointer with the material left bound after a walk.
        if (!Material_FindHashIndex("depthprepass", &slot))
            Material_AddToHash(prepass, slot);
        return prepass;
    }
    // Describes the list as it stands now, so the keys must have been stored with List first.
    GfxDrawSurfListInfo Info(int drawListType, int cameraView = 1)
    {
        return R_DrawListInfo(m_frame.Data(), &m_frame.View()->drawList[drawListType], cameraView);
    }
    void Walk(int drawListType)
    {
        const GfxDrawSurfListInfo info = Info(drawListType);
        RB_DrawSurfList(m_source.get(), &gfxCmdBufState, &info);
    }
    // Custom index and sort key keep RbKey's defaults; tests that need them fill an RbKey
    // themselves. The default prepass class 0 is the one depth walks draw with the shared depth
    // material.
    static GfxDrawSurf Key(uint32_t surfType, uint32_t objectId, uint32_t material = 0, uint32_t prepass = 0)
    {
        RbKey key;
        key.surfType = surfType;
        key.objectId = objectId;
        key.material = material;
        key.prepass = prepass;
        return RbMakeKey(key);
    }

    // Declared before m_source, which points into this frame's data, so the source is destroyed
    // first.
    RbBackEndDataBuilder m_frame;
    GfxCmdBufInput m_input = {};
    std::unique_ptr<GfxCmdBufSourceState> m_source;
    int m_savedCount = 0;
};

TEST_F(RbDrawSurfTest, KeysAreMadeWithTheFieldsTheWalkersRead)
{
    RbKey key;
    // Each field gets a value different from the others, so swapped or overlapping fields would
    // show up when they are read back.
    key.objectId = 0x1234;
    key.customIndex = 0x1ff;
    key.material = 0xabc;
    key.surfType = SF_GLASS_MESH;
    key.prepass = 2;
    key.sortKey = 0x3f;
    const GfxDrawSurf made = RbMakeKey(key);
    EXPECT_EQ(0x1234u, DrawSurf_Get(made, DRAWSURF_OBJECT_ID));
    EXPECT_EQ(0x1ffu, DrawSurf_Get(made, DRAWSURF_CUSTOM_INDEX));
    EXPECT_EQ(0xabcu, DrawSurf_Get(made, DRAWSURF_MATERIAL_SORTED_INDEX));
    EXPECT_EQ(uint32_t(SF_GLASS_MESH), DrawSurf_Get(made, DRAWSURF_SURF_TYPE));
    EXPECT_EQ(2u, DrawSurf_Get(made, DRAWSURF_PREPASS));
    EXPECT_EQ(0x3fu, DrawSurf_Get(made, DRAWSURF_PRIMARY_SORT_KEY));
}

TEST_F(RbDrawSurfTest, CodeMeshesWithContiguousIndicesMergeUnlessTheyCarryArguments)
{
    struct Case {
        // The first mesh has two triangles and takes indices 0 to 5. A second mesh at 6 follows on
        // directly and can merge into one draw of 12; at 12 it leaves a gap of six.
        int secondFirstIndex;
        uint16_t args;
        std::vector<int> draws;
    };
    const Case cases[] = {
        {6, 0, {12}},    // contiguous, no arguments: one draw
        {6, 1, {6, 6}},  // arguments must be set before each mesh
        {12, 0, {6, 6}}, // a gap in the index area
    };
    Sorted(0, "code", {TECHNIQUE_UNLIT});
    for (const Case &c : cases) {
        // A new frame for each case, so object ids and index positions start over.
        RbBackEndDataBuilder frame;
        const int a = frame.CodeMesh(0, 2, c.args);
        const int b = frame.CodeMesh(c.secondFirstIndex, 2, c.args);
        frame.List(DRAW_LIST_LIT, {Key(SF_CODE_MESH, a), Key(SF_CODE_MESH, b)});
        Use(frame);
        dx.context->StartRecording();
        const GfxDrawSurfListInfo info = R_DrawListInfo(frame.Data(), &frame.View()->drawList[DRAW_LIST_LIT], 1);
        RB_DrawSurfList(m_source.get(), &gfxCmdBufState, &info);
        EXPECT_EQ(c.draws, DrawSizes()) << c.secondFirstIndex << " " << c.args;
    }
    // Holds when the argument's first component is zero, the state expected after the last case,
    // whose meshes carry no arguments.
    EXPECT_EQ(1.0f, m_source->input.consts[CONST_SRC_CODE_CODE_MESH_ARG_0][0] + 1.0f) << "argument 0 is (0,0,0,0)";
}

TEST_F(RbDrawSurfTest, AGlassMeshWithoutLightingDrawsNothingButIsConsumed)
{
    Sorted(0, "glass", {TECHNIQUE_UNLIT});
    const int unlit = m_frame.CodeMesh(0, 2, 0, 0);
    m_frame.List(DRAW_LIST_LIT, {Key(SF_GLASS_MESH, unlit)});
    const GfxDrawSurfListInfo info = Info(DRAW_LIST_LIT);
    GfxDrawSurfListArgs args = {{m_source.get(), &gfxCmdBufState}, 0, &info};
    // The result is the number of keys consumed, not drawn. It must be 1 even here, since a caller
    // that steps forward by it would otherwise stay on this key for good.
    EXPECT_EQ(1, RB_DrawSurfListRun(&args));
    EXPECT_EQ(0, Draws());
}

TEST_F(RbDrawSurfTest, ACachedOffsetBelowMinus15CarriesSubSurfaces)
{
    struct Case {
        int32_t offset;
        int subSurfaces;
    };
    // Below -15 the count is -16 minus the offset: -18 gives 2 and -16 gives 0. From -15 upwards a
    // record is one plain surface.
    for (const Case c : {Case{-18, 2}, Case{-16, 0}, Case{-15, 1}, Case{-1, 1}, Case{0, 1}})
        EXPECT_EQ(c.subSurfaces, R_ModelSurfSubSurfaceCount(c.offset)) << c.offset;

    Sorted(0, "rigid_skinned", {TECHNIQUE_UNLIT});
    const uint32_t two = m_frame.ModelSurf(-18, 2);
    const uint32_t one = m_frame.ModelSurf(-15, 1);
    // The two records go into separate lists so that each walk meets just one kind.
    m_frame.List(DRAW_LIST_LIT, {Key(8, two)});
    m_frame.List(DRAW_LIST_LIT_POST_RESOLVE, {Key(8, one)});
    Walk(DRAW_LIST_LIT);
    // Two sub-surfaces of two triangles each come out as two draws of 6, not as one of 12.
    EXPECT_EQ((std::vector<int>{6, 6}), DrawSizes());
    dx.context->StartRecording();
    Walk(DRAW_LIST_LIT_POST_RESOLVE);
    EXPECT_EQ(1, Draws());
}

// A model key's constant set holds for its own run only; the next run sees the value before it.
TEST_F(RbDrawSurfTest, AModelKeysConstantSetEndsWithItsRun)
{
    Sorted(0, "scripted_model", {TECHNIQUE_UNLIT});
    // The key will refer to this set by its index in the frame, 3, and not by a pointer.
    GfxShaderConstantSet &set = m_frame.Data()->shaderConstantSets[3];
    set = {};
    ASSERT_TRUE(R_ShaderConstantSetMapConstant(&set, 0, "scriptVector0"));
    set.values[0][0] = 5.0f;
    GfxDrawSurf key = Key(8, m_frame.ModelSurf(-15, 1));
    // Asserted, because a key without the set would leave the constant alone and the last check
    // would then say nothing about restoring it.
    ASSERT_TRUE(R_SetDrawSurfShaderConstantSetIndex(&key, 3));
    m_frame.List(DRAW_LIST_LIT, {key});
    // The set holds 5 for the first component and the source 9, so reading 9 after the run means
    // the earlier value is back.
    R_SetCodeConstant(m_source.get(), 169, 9.0f, 9.0f, 9.0f, 9.0f);
    const GfxDrawSurfListInfo info = Info(DRAW_LIST_LIT);
    GfxDrawSurfListArgs args = {{m_source.get(), &gfxCmdBufState}, 0, &info};
    EXPECT_EQ(1, RB_DrawSurfListRun(&args));
    EXPECT_EQ(1, Draws());
    EXPECT_EQ(9.0f, m_source->input.consts[169][0]);
}

TEST_F(RbDrawSurfTest, ABModelRunIssuesThePendingDrawWhenBaseIndexOrVertexBufferChanges)
{
    Sorted(0, "bmodel", {TECHNIQUE_UNLIT});
    struct Case {
        // The first surface covers indices 0 to 5. Base 6 continues it and merges into 12; base 9
        // leaves a gap; in the third case the indices do continue, but the vertices lie elsewhere,
        // which also forces a second draw.
        int32_t secondBase;
        int32_t secondVertexData;
        std::vector<int> draws;
    };
    const Case cases[] = {{6, 0, {12}}, {9, 0, {6, 6}}, {6, 44 * 4, {6, 6}}};
    for (const Case &c : cases) {
        RbBackEndDataBuilder frame;
        const int a = frame.BModel(0, 2, 0);
        const int b = frame.BModel(c.secondBase, 2, c.secondVertexData);
        frame.List(DRAW_LIST_LIT, {Key(SF_BMODEL, a), Key(SF_BMODEL, b)});
        Use(frame);
        dx.context->StartRecording();
        const GfxDrawSurfListInfo info = R_DrawListInfo(frame.Data(), &frame.View()->drawList[DRAW_LIST_LIT], 1);
        RB_DrawSurfList(m_source.get(), &gfxCmdBufState, &info);
        EXPECT_EQ(c.draws, DrawSizes()) << c.secondBase;
    }
}

// Each brush surface draws under its own shader constant set; a new set breaks the draw, reaches
// the pass's stable constants, and the constants return to their values at the run's end.
TEST_F(RbDrawSurfTest, BModelsDrawUnderTheirOwnConstantSetsAndRestoreTheConstantsAfter)
{
    m_materials.push_back(std::make_unique<RbMaterialBuilder>("scripted"));
    // Built by hand instead of through Sorted, because the pass needs an argument that sends code
    // constant 169 to byte offset 64 of constant buffer 0, where the check below reads it.
    m_materials.back()
        ->Technique(TECHNIQUE_UNLIT)
        .Pass(0x18000000, 0, 0xFFFFFFFFu)
        .Arg(2, RbMaterialBuilder::CodeConst(MTL_ARG_CODE_VERTEX_CONST, 0, 64, 169));
    rgp.sortedMaterials[0] = m_materials.back()->Build();
    rgp.materialCount = std::max(rgp.materialCount, 1);
    GfxShaderConstantSet sets[2] = {};
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(R_ShaderConstantSetMapConstant(&sets[i], 0, "scriptVector0"));
        // Set 0 holds 1 to 4 and set 1 holds 5 to 8, so the first component alone tells which set
        // was sent last.
        for (int k = 0; k < 4; ++k)
            sets[i].values[0][k] = static_cast<float>(4 * i + k + 1);
    }
    const int a = m_frame.BModel(0, 2);
    const int b = m_frame.BModel(6, 2);
    // The frame hands out its records as const; the cast lets the test attach a set to a record it
    // built itself.
    const_cast<GfxBModelSurfRef *>(R_GetBModelSurfRef(m_frame.Data(), a))->constSet = &sets[0];
    const_cast<GfxBModelSurfRef *>(R_GetBModelSurfRef(m_frame.Data(), b))->constSet = &sets[1];
    m_frame.List(DRAW_LIST_LIT, {Key(SF_BMODEL, a), Key(SF_BMODEL, b)});
    // 9 occurs in neither set, so finding it after the walk means the constant was restored.
    R_SetCodeConstant(m_source.get(), 169, 9.0f, 9.0f, 9.0f, 9.0f);
    dx.context->StartRecording();
    Walk(DRAW_LIST_LIT);
    EXPECT_EQ((std::vector<int>{6, 6}), DrawSizes()) << "contiguous, but under two sets";
    // Reads the constant buffer memory the pass was given, not the source's constants, which are
    // back at 9 by then.
    const float *sent = reinterpret_cast<const float *>(gfxCmdBufState.cbufferPtrs[0] + 64);
    EXPECT_EQ(5.0f, sent[0]) << "the second set reached the pass";
    EXPECT_EQ(9.0f, m_source->input.consts[169][0]) << "restored after the run";
    // The global state would otherwise keep pointing at a pass of this test's material.
    gfxCmdBufState.pass = nullptr;
}

// A lit mark on a static model takes that model's lighting; one on a model without lighting of
// its own is consumed undrawn.
TEST_F(RbDrawSurfTest, LitMarksOnStaticModelsTakeTheModelsLighting)
{
    Sorted(0, "mark", {TECHNIQUE_LIT});
    gfxLitTechniques.shadowableLightCount = 1;
    // With one shadowable light, a mark surface lit by light 0 resolves to the lit technique, the
    // one type this material has.
    gfxLitTechniques.litTechType[SF_MARK_MESH][0] = TECHNIQUE_LIT;
    auto world = std::make_unique<GfxWorld>();
    GfxStaticModelDrawInst insts[2] = {};
    // Model 0 alone gets lighting; model 1 keeps a zero handle and so counts as having none.
    insts[0].lightingHandle = 3;
    insts[0].lightingByte = 255;
    world->dpvs.smodelCount = 2;
    world->dpvs.smodelDrawInsts = insts;
    rgp.world = world.get();
    uint16_t indices[12] = {};
    GfxMeshData mesh = {};
    mesh.indices = indices;
    mesh.indexCapacity = 12;
    // Each mark is one triangle, and the third field names its model: 0 is lit, 1 has no lighting,
    // and 5 lies past the two models the world has.
    const GfxMarkMeshRecord marks[3] = {{1, &indices[0], 0, MARK_MODEL_TYPE_WORLD_MODEL},
                                        {1, &indices[3], 1, MARK_MODEL_TYPE_WORLD_MODEL},
                                        {1, &indices[6], 5, MARK_MODEL_TYPE_WORLD_MODEL}};
    GfxBackEndData *data = m_frame.Data();
    data->markMeshes = marks;
    data->markMeshCount = 3;
    data->markMeshPtr = &mesh;
    std::vector<GfxDrawSurf> keys;
    for (uint32_t i = 0; i < 3; ++i) {
        RbKey key;
        key.surfType = SF_MARK_MESH;
        key.objectId = i;
        key.customIndex = i;
        keys.push_back(RbMakeKey(key));
    }
    m_frame.List(DRAW_LIST_LIT, keys, TECHNIQUE_LIT);
    constexpr int kGridLightingCoordsAndVis = 69;
    // Zeroed first, so a value found after the walk was written by it.
    R_SetCodeConstant(m_source.get(), kGridLightingCoordsAndVis, 0.0f, 0.0f, 0.0f, 0.0f);
    dx.context->StartRecording();
    Walk(DRAW_LIST_LIT);
    // Three keys but one draw of three indices: the other two marks are consumed without drawing.
    EXPECT_EQ((std::vector<int>{3}), DrawSizes()) << "the unlit model's mark and the one past the models";
    // The lighting byte of 255 arrives as 255 / 255 = 1.0 in the fourth component.
    EXPECT_EQ(1.0f, m_source->input.consts[kGridLightingCoordsAndVis][3]) << "the model's vis";
    // The frame outlives this function while marks, mesh and world are locals, so the pointers to
    // them are dropped before it returns.
    data->markMeshes = nullptr;
    data->markMeshCount = 0;
    data->markMeshPtr = nullptr;
    rgp.world = nullptr;
}

TEST_F(RbDrawSurfTest, AListOfOneMaterialAndSurfaceTypeIsOneRun)
{
    Sorted(0, "one_run", {TECHNIQUE_UNLIT});
    const int a = m_frame.CodeMesh(0, 1);
    const int b = m_frame.CodeMesh(3, 1);
    const int c = m_frame.CodeMesh(6, 1);
    m_frame.List(DRAW_LIST_LIT, {Key(SF_CODE_MESH, a), Key(SF_CODE_MESH, b), Key(SF_CODE_MESH, c)});
    // The run counter is global and keeps counting, so the test takes the difference.
    const int before = g_drawSurfListRuns;
    Walk(DRAW_LIST_LIT);
    EXPECT_EQ(1, g_drawSurfListRuns - before);
    // Three meshes of one triangle start at indices 0, 3 and 6, so they join into a single draw of
    // 9.
    EXPECT_EQ((std::vector<int>{9}), DrawSizes());
}

TEST_F(RbDrawSurfTest, APerMaterialListDrawsALitAndEmissiveMaterialLitAndKeepsItsBaseType)
{
    Sorted(0, "lit_and_emissive", {TECHNIQUE_EMISSIVE, TECHNIQUE_LIT});
    gfxLitTechniques.shadowableLightCount = 1;
    gfxLitTechniques.litTechType[SF_CODE_MESH][0] = TECHNIQUE_LIT;
    const int mesh = m_frame.CodeMesh(0, 2);
    // A base type of TECHNIQUE_NONE makes the run pick the technique type from the material; this
    // one offers both emissive and lit.
    m_frame.List(DRAW_LIST_LIT, {Key(SF_CODE_MESH, mesh)}, TECHNIQUE_NONE);
    const GfxDrawSurfListInfo info = Info(DRAW_LIST_LIT);
    GfxDrawSurfListArgs args = {{m_source.get(), &gfxCmdBufState}, 0, &info};
    EXPECT_EQ(1, RB_DrawSurfListRun(&args));
    EXPECT_EQ(TECHNIQUE_LIT, gfxCmdBufState.techType);
    EXPECT_EQ(1, Draws());
    // The description is shared by all runs of the list. A type picked for one material must stay
    // out of it, or the next material would inherit that choice.
    EXPECT_EQ(TECHNIQUE_NONE, info.baseTechType);
}

TEST_F(RbDrawSurfTest, TheShadowWalkerSkipsSortBits2AndDrawsOpaqueRunsWithTheDepthPrepassMaterial)
{
    Material *prepass = DepthPrepass();
    Sorted(0, "first", {TECHNIQUE_UNLIT});
    Sorted(1, "second", {TECHNIQUE_UNLIT});
    const int a = m_frame.BModel(0, 2);
    const int b = m_frame.BModel(6, 2);
    // The first two keys have prepass class 2 and are passed over together, giving one marker with
    // the count 2. The other two have class 0 and different materials, which would normally end
    // the run, but both are drawn with the depth material.
    m_frame.List(DRAW_LIST_SUN_SHADOW_MAP0,
                 {Key(SF_BMODEL, a, 0, 2), Key(SF_BMODEL, a, 0, 2), Key(SF_BMODEL, a, 0, 0), Key(SF_BMODEL, b, 1, 0)},
                 TECHNIQUE_DEPTH_PREPASS);
    const GfxDrawSurfListInfo info = Info(DRAW_LIST_SUN_SHADOW_MAP0);
    const int before = g_drawSurfListRuns;
    RB_DrawShadowSurfList(m_source.get(), &gfxCmdBufState, &info);
    // An ASSERT, because the lines below read markers 0 to 2.
    ASSERT_EQ(3, RB_ShadowMarkerCount());
    EXPECT_STREQ("Skip - 2", RB_ShadowMarker(0));
    EXPECT_STREQ("depthprepass", RB_ShadowMarker(1)) << "the run's material";
    EXPECT_STREQ("SF_BMODEL - STD", RB_ShadowMarker(2));
    EXPECT_EQ(1, g_drawSurfListRuns - before) << "two materials, one depth run";
    EXPECT_EQ(prepass, gfxCmdBufState.material);
    // The surfaces are contiguous (0 to 5, then 6 to 11) and would merge to 12 in the generic
    // walker under one material; here each keeps its own draw.
    EXPECT_EQ((std::vector<int>{6, 6}), DrawSizes()) << "one depth draw a surface";
}

// A worker's source is set up by no view: the lists it draws bring the frame's UI window constants
// and (generic lists) their view's QR codes themselves.
TEST_F(RbDrawSurfTest, AListSetsItsFramesWindowConstantsAndItsViewsQrCodesOnTheSourceItDrawsOn)
{
    GfxBackEndData *data = m_frame.Data();
    GfxViewInfo *view = m_frame.View();
    const float window[4] = {0.25f, 0.5f, 0.125f, 0.0625f};
    const float code[4] = {3.0f, 3.0f, 3.0f, 3.0f};
    // Slots other than 0 are used here and for the codes, so the checks also cover the step from a
    // slot number to its constant.
    std::memcpy(data->ui3d.uvSetups[2], window, sizeof(window));
    std::memcpy(view->qrCodes[3], code, sizeof(code));
    // The list is empty on purpose: the constants must be set even when there is nothing to draw.
    m_frame.List(DRAW_LIST_LIT, {});
    GfxDrawSurfListInfo info = Info(DRAW_LIST_LIT);
    info.viewInfo = view;
    RB_DrawSurfList(m_source.get(), &gfxCmdBufState, &info);
    EXPECT_EQ(0, std::memcmp(window, m_source->input.consts[CONST_SRC_CODE_UI3D_UV_SETUP_0 + 2], sizeof(window)));
    EXPECT_EQ(0, std::memcmp(code, m_source->input.consts[CONST_SRC_CODE_QRCODE0 + 3], sizeof(code)));

    // The shadow walker takes the window constants only; without a frame they are the "none" ones.
    static const float none[4] = {0.0f, 0.0f, 0.01f, 0.01f};
    const float before[4] = {7.0f, 7.0f, 7.0f, 7.0f};
    // Plants a value that must survive the shadow walk, since the generic walk above has already
    // written this slot.
    std::memcpy(m_source->input.consts[CONST_SRC_CODE_QRCODE0 + 3], before, sizeof(before));
    // Only the source loses its frame; Info still reads the list from m_frame.
    m_source->input.data = nullptr;
    m_frame.List(DRAW_LIST_SUN_SHADOW_MAP0, {}, TECHNIQUE_DEPTH_PREPASS);
    GfxDrawSurfListInfo shadow = Info(DRAW_LIST_SUN_SHADOW_MAP0);
    // The view is supplied, so the untouched codes below are due to the walker and not to a
    // missing view.
    shadow.viewInfo = view;
    RB_DrawShadowSurfList(m_source.get(), &gfxCmdBufState, &shadow);
    EXPECT_EQ(0, std::memcmp(none, m_source->input.consts[CONST_SRC_CODE_UI3D_UV_SETUP_0 + 2], sizeof(none)));
    EXPECT_EQ(0, std::memcmp(before, m_source->input.consts[CONST_SRC_CODE_QRCODE0 + 3], sizeof(before)));
    m_source->input.data = data;
}

// A depth list draws prepass-class-0 surfaces with the shared depth material and the others with
// their own.
TEST_F(RbDrawSurfTest, ADepthListDrawsPrepassClassZeroWithTheSharedDepthMaterial)
{
    Material *prepass = DepthPrepass();
    Material *own = Sorted(0, "own", {TECHNIQUE_DEPTH_PREPASS});
    const int a = m_frame.BModel(0, 2);
    const int b = m_frame.BModel(6, 2);
    // Both keys use sorted material 0 and differ in surface and prepass class, so the class
    // decides which material is bound.
    m_frame.List(DRAW_LIST_LIT, {Key(SF_BMODEL, a, 0, 0), Key(SF_BMODEL, b, 0, 1)}, TECHNIQUE_DEPTH_PREPASS);
    const GfxDrawSurfListInfo info = Info(DRAW_LIST_LIT);
    GfxDrawSurfListArgs args = {{m_source.get(), &gfxCmdBufState}, 0, &info};
    RB_DrawSurfListRun(&args);
    EXPECT_EQ(prepass, gfxCmdBufState.material);
    EXPECT_EQ(TECHNIQUE_DEPTH_PREPASS, gfxCmdBufState.techType);
    // Starts the second run at the class 1 key, which must switch from the shared material to the
    // surface's own.
    args.firstDrawSurfIndex = 1;
    RB_DrawSurfListRun(&args);
    EXPECT_EQ(own, gfxCmdBufState.material);
}

// World triangles index the world's shared index buffer: the generic, world and shadow walkers
// bind it whatever buffer an earlier draw left bound.
TEST_F(RbDrawSurfTest, WorldTrianglesDrawFromTheWorldsIndexBufferOnEveryWalker)
{
    DepthPrepass();
    Material *material = Sorted(0, "world_tris", {TECHNIQUE_UNLIT, TECHNIQUE_DEPTH_PREPASS});
    auto world = std::make_unique<GfxWorld>();
    GfxSurface surface = {};
    surface.material = material;
    surface.triCount = 2;
    surface.vertexCount = 4;
    surface.baseIndex = 12;
    world->dpvs.surfaces = &surface;
    world->surfaceCount = 1;
    ID3D11Buffer *worldIndices = Buffer(256);
    ID3D11Buffer *otherIndices = Buffer(256);
    world->draw.indexBuffer = worldIndices;
    world->draw.vertexBuffer0 = Buffer(1024);
    rgp.world = world.get();

    GfxDelayedCmdBuf delayed;
    R_InitDelayedCmdBuf(&delayed, &m_frame.View()->viewParms);
    GfxDrawSurf made[1] = {};
    // The pair is the write position and the end of the room, here space for one key.
    GfxDrawSurfList surfs = {made, made + 1};
    const uint16_t indices[1] = {0};
    R_AddBspDrawSurfRun(Key(SF_TRIANGLES, 0), indices, 1, &delayed, &surfs);
    // The run is held back in the delayed buffer until this flush, so the list may be read only
    // afterwards.
    R_FlushDelayedDrawSurf(&delayed);
    ASSERT_EQ(1, surfs.current - made);

    // One row for each walker: the list it reads, the technique type of that list and the function
    // itself, all given the same world key.
    struct Road {
        const char *what;
        int drawListType;
        int baseTechType;
        void (*walk)(GfxCmdBufSourceState *, GfxCmdBufState *, const GfxDrawSurfListInfo *);
    };
    const Road roads[] = {
        {"generic", DRAW_LIST_LIT, TECHNIQUE_UNLIT, RB_DrawSurfList},
        {"world", DRAW_LIST_LIT_BSP, TECHNIQUE_UNLIT, RB_DrawBspSurfList},
        {"shadow", DRAW_LIST_SUN_SHADOW_MAP0, TECHNIQUE_DEPTH_PREPASS, RB_DrawShadowSurfList},
    };
    for (const Road &road : roads) {
        m_frame.List(road.drawListType, {made[0]}, road.baseTechType);
        // Binds a foreign buffer before every walk, so finding the world's buffer afterwards means
        // that this walker bound it itself.
        R_ChangeIndices(&gfxCmdBufState.prim, otherIndices);
        dx.context->StopRecording();
        dx.context->StartRecording();
        const GfxDrawSurfListInfo info = Info(road.drawListType);
        road.walk(m_source.get(), &gfxCmdBufState, &info);
        EXPECT_EQ(worldIndices, gfxCmdBufState.prim.indexBuffer) << road.what;
        // The surface has two triangles, hence 6 indices on each walker.
        EXPECT_EQ((std::vector<int>{6}), DrawSizes()) << road.what;
    }
    // The command state must let go of the index buffer before the buffers are released below.
    R_ChangeIndices(&gfxCmdBufState.prim, nullptr);
    rgp.world = nullptr;
    // The cast gives all three entries the one type that the braced list needs.
    for (ID3D11Buffer *buffer : {worldIndices, otherIndices, static_cast<ID3D11Buffer *>(world->draw.vertexBuffer0)})
        buffer->Release();
}

// A camera view's rigid depth run applies its first key's model record, and keys lit by both light
// kinds break the run where their lighting (custom index) changes.
TEST_F(RbDrawSurfTest, ShadowRigidRunsTakeTheirModelRecordAndKeepLitKeysApart)
{
    DepthPrepass();
    // Starts the scene's records from an empty frame, so nothing allocated earlier is mixed with
    // the one made next.
    R_ResetSceneFrameData();
    const uint16_t record = R_AllocDrawFlags(0, 0, 0.0f, -1, 1.5f);
    const uint32_t id = m_frame.ModelSurf(-17, 1);
    // Ties the surface to the record just allocated; the walk reaches the record's material time
    // of 1.5 through this index.
    const_cast<GfxModelSkinnedSurface *>(R_GetModelSurfRecord(m_frame.Data(), id, 0))->info.gfxEntIndex = record;
    auto Rigid = [&](uint32_t customIndex, bool litBits) {
        RbKey key;
        key.surfType = SF_XMODEL_RIGID;
        // Both keys name the same model surface, so the custom index, 1 or 2, is the sole
        // difference between them.
        key.objectId = id;
        key.customIndex = customIndex;
        // Sets bits 30 and 31 straight in the packed key, as RbKey is not used for them here.
        return RbMakeKey(key) | (litBits ? 0xC0000000ull : 0ull);
    };
    struct Case {
        bool litBits;
        int runs;
    };
    // Without the light bits the differing custom index is ignored and both keys share one run;
    // with both bits set it splits them into two.
    for (const Case &c : {Case{false, 1}, Case{true, 2}}) {
        // Reset for each case, so the 1.5 found afterwards was set by this walk and not by the one
        // before.
        m_source->materialTime = 0.0f;
        m_frame.List(DRAW_LIST_SUN_SHADOW_MAP0, {Rigid(1, c.litBits), Rigid(2, c.litBits)}, TECHNIQUE_DEPTH_PREPASS);
        const GfxDrawSurfListInfo info = Info(DRAW_LIST_SUN_SHADOW_MAP0);
        const int before = g_drawSurfListRuns;
        RB_DrawShadowSurfList(m_source.get(), &gfxCmdBufState, &info);
        EXPECT_EQ(c.runs, g_drawSurfListRuns - before) << c.litBits;
        EXPECT_EQ(1.5f, m_source->materialTime) << "the record's material time";
    }
    R_SetMaterialTime(m_source.get(), 0.0f, 0.0f);
    // The allocated record lives in global scene data, which is emptied again for later tests.
    R_ResetSceneFrameData();
}

// The generic walker clears the character constants and takes the dissolve colour, all four
// components, from its override.
TEST_F(RbDrawSurfTest, AGenericListTakesTheWholeDissolveColourOverride)
{
    // Starts from a non-zero value so that the clearing can be seen.
    R_SetCodeConstant(m_source.get(), CONST_SRC_CODE_CHARACTER_CHARRED_AMOUNT, 5.0f, 5.0f, 5.0f, 5.0f);
    // Four different components, so a dropped or swapped one would fail the comparison.
    Dvar_SetFromString(r_lmcf_override_characterDissolveColor, "0.25 0.5 0.75 1");
    m_frame.List(DRAW_LIST_LIT, {});
    Walk(DRAW_LIST_LIT);
    const float charred[4] = {};
    const float dissolve[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    EXPECT_EQ(0, std::memcmp(charred, m_source->input.consts[CONST_SRC_CODE_CHARACTER_CHARRED_AMOUNT], sizeof(charred)));
    EXPECT_EQ(0, std::memcmp(dissolve, m_source->input.consts[CONST_SRC_CODE_CHARACTER_DISSOLVE_COLOR], sizeof(dissolve)));
    // The override is a global setting and would otherwise colour later tests.
    Dvar_Reset(r_lmcf_override_characterDissolveColor, DVAR_SOURCE_INTERNAL);
}

// Static models in a depth walk place themselves through the world matrix: a later world run of
// the same walk must set the identity placement again, not find it still current.
TEST_F(RbDrawSurfTest, WorldRunsAfterStaticModelsInADepthWalkDrawAtTheIdentityPlacement)
{
    DepthPrepass();
    Material *material = Sorted(0, "depth_mix", {TECHNIQUE_DEPTH_PREPASS});
    auto world = std::make_unique<GfxWorld>();
    GfxSurface surface = {};
    surface.material = material;
    surface.triCount = 1;
    surface.vertexCount = 3;
    world->dpvs.surfaces = &surface;
    world->surfaceCount = 1;
    GfxStaticModelDrawInst inst = {};
    // An origin far from zero with unit scale and identity axes, so a placement left behind would
    // show as 100, 200, 300 in the matrix's last row.
    inst.origin[0] = 100.0f;
    inst.origin[1] = 200.0f;
    inst.origin[2] = 300.0f;
    inst.scale = 1.0f;
    for (int i = 0; i < 3; ++i)
        inst.axis[i][i] = 1.0f;
    world->dpvs.smodelDrawInsts = &inst;
    world->dpvs.smodelCount = 1;
    rgp.world = world.get();
    GfxPackedVertex verts[3] = {};
    uint16_t tris[1][3] = {{0, 1, 2}};
    XSurface xsurf = {};
    xsurf.vertCount = 3;
    xsurf.triCount = 1;
    xsurf.triIndices = tris;
    xsurf.verts0 = verts;

    GfxDelayedCmdBuf delayed;
    R_InitDelayedCmdBuf(&delayed, &m_frame.View()->viewParms);
    GfxDrawSurf made[3] = {};
    GfxDrawSurfList surfs = {made, made + 3};
    const uint16_t indices[1] = {0};
    R_AddBspDrawSurfRun(Key(SF_TRIANGLES, 0), indices, 1, &delayed, &surfs);
    // Each run is flushed before the next begins, which keeps the keys in the order world, model,
    // world.
    R_FlushDelayedDrawSurf(&delayed);
    ASSERT_TRUE(R_AllocDrawSurf(&delayed, Key(SF_STATICMODEL_SKINNED, 0), &surfs, 3));
    R_AddStaticModelDrawSurfRun(&delayed, &xsurf, indices, 1, 3);
    R_FlushDelayedDrawSurf(&delayed);
    // The second world key refers to the same surface as the first and differs from it in bit 58
    // alone.
    R_AddBspDrawSurfRun(Key(SF_TRIANGLES, 0, 0, 0) | (1ull << 58), indices, 1, &delayed, &surfs);
    R_FlushDelayedDrawSurf(&delayed);
    ASSERT_EQ(3, surfs.current - made);

    m_frame.List(DRAW_LIST_SUN_SHADOW_MAP0, {made[0], made[1], made[2]}, TECHNIQUE_DEPTH_PREPASS);
    const GfxDrawSurfListInfo info = Info(DRAW_LIST_SUN_SHADOW_MAP0);
    RB_DrawShadowSurfList(m_source.get(), &gfxCmdBufState, &info);
    // One triangle each, so three draws of 3; the model between them keeps the two world runs
    // apart.
    EXPECT_EQ((std::vector<int>{3, 3, 3}), DrawSizes()) << "world, model, world";
    // Row 3 holds the translation. The model's run puts its origin there, and the world run after
    // it must bring it back to zero.
    const float(*matrix)[4] = m_source->matrices[0];
    EXPECT_EQ(0.0f, matrix[3][0]) << "the last world run kept the model's origin";
    EXPECT_EQ(0.0f, matrix[3][1]);
    EXPECT_EQ(0.0f, matrix[3][2]);
    rgp.world = nullptr;
}

} // namespace
