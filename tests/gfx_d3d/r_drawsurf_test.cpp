/*
 * Follows draw surfaces from their 64-bit keys to the stage lists the renderer reads. World
 * surface runs are packed into chunks of a shared dword buffer, while effect and mark meshes are
 * added between Begin and End calls and land in a stage chosen from their material. The tests give
 * a stage its storage with SetStage, or with the renderer's own setup, then read the keys, counts
 * and warnings back. Most cases press on a limit: a refused surface must leave the counts valid
 * and raise its warning.
 */
#include <gtest/gtest.h>

#include <vector>

#include "gfx_d3d/r_draw_method.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_marks.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/r_scene_test_support.h"
#include "gfx_d3d/rb_tech.h"
#include "qcommon/dvar.h"

namespace {

// An effect material registered as sorted material `index`, with lit and emissive techniques.
struct FxMaterial {
    MaterialTechniqueSet techSet{};
    Material material{};
    MaterialTechnique *technique = reinterpret_cast<MaterialTechnique *>(&techSet);

    FxMaterial(int index, uint8_t sortKey, uint32_t gameFlags)
    {
        techSet.techniques[TECHNIQUE_EMISSIVE] = technique;
        techSet.techniques[TECHNIQUE_LIT] = technique;
        material.techniqueSet = &techSet;
        material.info.name = "fx_test";
        material.info.sortKey = sortKey;
        material.info.gameFlags = gameFlags;
        material.cameraRegion = 1;
        DrawSurf_Set(&material.info.drawSurf, DRAWSURF_MATERIAL_SORTED_INDEX, static_cast<uint32_t>(index));
        DrawSurf_Set(&material.info.drawSurf, DRAWSURF_PREPASS, MTL_PREPASS_NONE);
        // The sort key field is six bits wide, and the mask keeps the value within it.
        DrawSurf_Set(&material.info.drawSurf, DRAWSURF_PRIMARY_SORT_KEY, sortKey & 63);
        rgp.sortedMaterials[index] = &material;
    }
    // The registry holds a plain pointer to the material member, so the slot is emptied before the
    // object goes away. The index is read back from the key, which must therefore keep the value
    // it was built with.
    ~FxMaterial() { rgp.sortedMaterials[DrawSurf_Get(material.info.drawSurf, DRAWSURF_MATERIAL_SORTED_INDEX)] = nullptr; }
};

class DrawSurfs : public SceneFrameTest {
protected:
    std::vector<GfxDrawSurf> m_storage[DRAW_SURF_TYPE_COUNT];
    GfxViewParms m_viewParms{};

    // The capacity told to the renderer is one less than the vector's size. drawSurfCount is left
    // as it stands, and the counts the tests expect assume that it starts at zero.
    void SetStage(int stage, int capacity)
    {
        m_storage[stage].assign(static_cast<size_t>(capacity) + 1, 0);
        g_sceneDrawSurfs.drawSurfs[stage] = m_storage[stage].data();
        g_sceneDrawSurfs.maxDrawSurfCount[stage] = capacity;
    }
};

TEST_F(DrawSurfs, KeyFieldsSitWhereTheLayoutPutsThem)
{
    GfxDrawSurf key = 0;
    DrawSurf_Set(&key, DRAWSURF_OBJECT_ID, 0x1FFFF); // cut to 16 bits
    DrawSurf_Set(&key, DRAWSURF_SURF_TYPE, SF_CODE_MESH);
    DrawSurf_Set(&key, DRAWSURF_PRIMARY_SORT_KEY, 63);
    // The object id fills bits 0 to 15, the surface type starts at bit 52 and the sort key takes
    // the top six bits. Comparing keys as plain integers therefore orders them by sort key first.
    EXPECT_EQ(key, 0xFFFFull | uint64_t(SF_CODE_MESH) << 52 | 63ull << 58);
    EXPECT_EQ(DrawSurf_Get(key, DRAWSURF_PRIMARY_LIGHT_INDEX), 0u);
}

TEST_F(DrawSurfs, ARunAsLargeAsTheRoomLeftTakesANewChunk)
{
    GfxDelayedCmdBuf buf;
    R_InitDelayedCmdBuf(&buf, &m_viewParms);
    GfxDrawSurf list[4] = {};
    GfxDrawSurfList surfs = {list, list + 4};
    const uint16_t indices[3] = {7, 8, 9};
    GfxDrawSurf key = 0;
    DrawSurf_Set(&key, DRAWSURF_SURF_TYPE, SF_TRIANGLES);
    // A run is stored as its count, one further dword, then the indices two to a dword with the
    // first in the low half. Three indices take 1 + 1 + 2 = 4 dwords, which leaves 508 of the
    // chunk's 512.
    R_AddBspDrawSurfRun(key, indices, 3, &buf, &surfs);
    const uint32_t *prim = R_GetPrimDrawSurfBuffer();
    EXPECT_EQ(prim[0], 3u);
    EXPECT_EQ(prim[1], 0xDEADBEEFu);
    EXPECT_EQ(prim[2], 7u | 8u << 16);
    EXPECT_EQ(prim[3] & 0xFFFF, 9u); // an odd count packs (count + 1) / 2 dwords
    EXPECT_EQ(buf.primDrawSurfSize, 512 - 4);
    // The same key extends the surface while room is left, beyond the one dword kept back.
    EXPECT_TRUE(R_AllocDrawSurf(&buf, key, &surfs, 507));
    EXPECT_EQ(surfs.current - list, 1);
    // A request has to be smaller than the room left: 507 fitted into 508, but 508 does not. The
    // surface is closed and a second one with the same key begins in the next chunk.
    EXPECT_TRUE(R_AllocDrawSurf(&buf, key, &surfs, 508));
    ASSERT_EQ(surfs.current - list, 2);
    EXPECT_EQ(prim[4], 0u); // terminated where the chunk was left
    // The object id of such a surface is the dword offset of its payload, here the start of the
    // second chunk.
    EXPECT_EQ(DrawSurf_Get(list[1], DRAWSURF_OBJECT_ID), 512u);
    // The surface still open has no terminator until the flush writes one. Without it a reader
    // walking the runs would not know where to stop.
    R_FlushDelayedDrawSurf(&buf);
    EXPECT_EQ(prim[512], 0u);
}

TEST_F(DrawSurfs, PastTheLastChunkEveryAllocationFailsWithWarning22)
{
    EnginePrintCapture prints;
    GfxDelayedCmdBuf buf;
    R_InitDelayedCmdBuf(&buf, &m_viewParms);
    // 200 entries are more than the 128 chunks, so the chunks run out before the list does.
    std::vector<GfxDrawSurf> list(200);
    GfxDrawSurfList surfs = {list.data(), list.data() + list.size()};
    // Asking for a whole chunk never fits in what is left of the current one, so each pass takes a
    // fresh chunk.
    for (int chunk = 0; chunk < PRIM_DRAW_SURF_BUFFER_SIZE / PRIM_DRAW_SURF_CHUNK_SIZE; ++chunk)
        ASSERT_TRUE(R_AllocDrawSurf(&buf, 1, &surfs, PRIM_DRAW_SURF_CHUNK_SIZE)) << chunk;
    EXPECT_FALSE(R_AllocDrawSurf(&buf, 1, &surfs, PRIM_DRAW_SURF_CHUNK_SIZE));
    // Zero room makes later requests fail too, even the single dword asked for below.
    EXPECT_EQ(buf.primDrawSurfSize, 0);
    // A warning is printed once per warning frame, so the second failure needs a new frame to be
    // counted.
    NextWarningFrame();
    EXPECT_FALSE(R_AllocDrawSurf(&buf, 2, &surfs, 1));
    EXPECT_EQ(prints.Count("PRIM_DRAW_SURF_BUFFER_SIZE((128 * 512)) exceeded - not drawing surface\n"), 2);
    // A full list fails with warning 18.
    R_ResetDrawSurfFrame();
    // Current equals end, so there is no entry left. The frame was reset just before, which makes
    // chunks available again and leaves the list as the cause of the failure.
    GfxDrawSurfList full = {list.data(), list.data()};
    R_InitDelayedCmdBuf(&buf, &m_viewParms);
    EXPECT_FALSE(R_AllocDrawSurf(&buf, 3, &full, 4));
    EXPECT_TRUE(prints.Saw("Max scene drawsurfs exceed from R_AllocDrawSurf 0 - not drawing surface\n"));
}

// The sort key picks the variant within a family: 48 gives the auto stage, 24 the decal stage and
// 10 the base stage itself. The emissive rows pair flag 0x100 with the emissive base.
TEST_F(DrawSurfs, EffectMaterialsPickTheirStageBySortKey)
{
    struct Case {
        uint8_t sortKey;
        uint32_t gameFlags;
        int base;
        int stage;
    } const cases[] = {
        {48, 0, DRAW_SURF_FX_CAMERA_LIT, DRAW_SURF_FX_CAMERA_LIT_AUTO},
        {24, 0, DRAW_SURF_FX_CAMERA_LIT, DRAW_SURF_FX_CAMERA_LIT_DECAL},
        {10, 0, DRAW_SURF_FX_CAMERA_LIT, DRAW_SURF_FX_CAMERA_LIT},
        {48, 0x100, DRAW_SURF_FX_CAMERA_EMISSIVE, DRAW_SURF_FX_CAMERA_EMISSIVE_AUTO},
        {24, 0x100, DRAW_SURF_FX_CAMERA_EMISSIVE, DRAW_SURF_FX_CAMERA_EMISSIVE_DECAL},
    };
    for (const Case &c : cases) {
        FxMaterial fx(5, c.sortKey, c.gameFlags);
        EXPECT_EQ(R_GetFxRegion(&fx.material, c.base), c.stage) << int(c.sortKey);
    }
}

TEST_F(DrawSurfs, AFullEffectStageKeepsItsCountAtTheCapacity)
{
    EnginePrintCapture prints;
    SetStage(DRAW_SURF_FX_CAMERA_LIT, 2);
    EXPECT_NE(R_AllocFxDrawSurf(DRAW_SURF_FX_CAMERA_LIT), nullptr);
    EXPECT_NE(R_AllocFxDrawSurf(DRAW_SURF_FX_CAMERA_LIT), nullptr);
    // Both entries are taken. The count has to stay at 2, because readers such as the merge use it
    // as the number of entries to read.
    EXPECT_EQ(R_AllocFxDrawSurf(DRAW_SURF_FX_CAMERA_LIT), nullptr);
    EXPECT_EQ(g_sceneDrawSurfs.drawSurfCount[DRAW_SURF_FX_CAMERA_LIT].load(), 2);
    EXPECT_TRUE(prints.Saw("Max fx drawsurfs 2 exceed for region 12 - not drawing surface\n"));
}

TEST_F(DrawSurfs, TheShippedLimitTakesOneCodeMeshAndArgumentsUpTo256)
{
    EnginePrintCapture prints;
    FxMaterial fx(3, 0, 0x100);
    SetStage(DRAW_SURF_FX_CAMERA_EMISSIVE, 8);
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    R_BeginCodeMeshVerts();
    int offset = -1;
    EXPECT_TRUE(R_ReserveCodeMeshArgs(200, &offset));
    EXPECT_EQ(offset, 0);
    // 200 + 56 reaches the limit of 256 exactly and is still accepted. The offset returned is the
    // total reserved before the call.
    EXPECT_TRUE(R_ReserveCodeMeshArgs(56, &offset));
    EXPECT_EQ(offset, 200);
    EXPECT_FALSE(R_ReserveCodeMeshArgs(1, &offset));
    EXPECT_TRUE(prints.Saw("GFX_CODE_MESH_ARGS_LIMIT(256) exceeded\n"));
    // The first add takes the one mesh allowed; the other two are refused and share a single
    // warning.
    for (int i = 0; i < 3; ++i)
        R_AddEffectCodeMeshDrawSurf(&fx.material, indices, 6, 0, 0, "fx", DRAW_SURF_FX_CAMERA_EMISSIVE, false);
    R_EndCodeMeshVerts();
    EXPECT_EQ(g_sceneDrawSurfs.drawSurfCount[DRAW_SURF_FX_CAMERA_EMISSIVE].load(), 1);
    EXPECT_EQ(prints.Count("GFX_CODE_MESH_LIMIT(1) exceeded - not drawing code mesh\n"), 1);
    EXPECT_EQ(R_GetCodeMeshCount(), 1); // refused adds leave the count above it
    const GfxDrawSurf key = m_storage[DRAW_SURF_FX_CAMERA_EMISSIVE][0];
    EXPECT_EQ(DrawSurf_Get(key, DRAWSURF_SURF_TYPE), uint32_t(SF_CODE_MESH));
    // For a code mesh the object id is the mesh's index, which R_GetCodeMesh takes. Six indices
    // make two triangles.
    EXPECT_EQ(DrawSurf_Get(key, DRAWSURF_OBJECT_ID), 0u);
    EXPECT_EQ(R_GetCodeMesh(0)->triCount, 2u);
}

TEST_F(DrawSurfs, ATestConfigurationTakesMoreMeshesAndAutoMeshesGoToTheCodeStage)
{
    GfxFrameMeshLimits limits = R_BuildFrameMeshLimits();
    // The shipped limit of one mesh would refuse the second add below.
    limits.codeMeshes = limits.markMeshes = 4;
    R_SetFrameMeshLimits(limits);
    FxMaterial fx(3, 0, 0x100);
    SetStage(DRAW_SURF_FX_CAMERA_EMISSIVE, 8);
    SetStage(DRAW_SURF_FX_CAMERA_EMISSIVE_CODE, 8);
    const uint16_t indices[3] = {0, 1, 2};
    R_BeginCodeMeshVerts();
    R_AddEffectCodeMeshDrawSurf(&fx.material, indices, 3, 0, 0, "fx", DRAW_SURF_FX_CAMERA_EMISSIVE, false);
    // The last argument moves the surface to the code stage, although the emissive stage is passed
    // as its base.
    R_AddEffectCodeMeshDrawSurf(&fx.material, indices, 3, 0, 0, "fx", DRAW_SURF_FX_CAMERA_EMISSIVE, true);
    R_EndCodeMeshVerts();
    EXPECT_EQ(R_GetCodeMeshCount(), 2);
    EXPECT_EQ(g_sceneDrawSurfs.drawSurfCount[DRAW_SURF_FX_CAMERA_EMISSIVE_CODE].load(), 1);
    EXPECT_EQ(DrawSurf_Get(m_storage[DRAW_SURF_FX_CAMERA_EMISSIVE_CODE][0], DRAWSURF_CUSTOM_INDEX), 1u);
    // Mesh indices run on across stages: this is the first surface of its stage but the second
    // mesh of the frame.
    EXPECT_EQ(DrawSurf_Get(m_storage[DRAW_SURF_FX_CAMERA_EMISSIVE_CODE][0], DRAWSURF_OBJECT_ID), 1u);
}

TEST_F(DrawSurfs, MarkMeshesNeedALitDecalMaterialAndStopAtTheirLimit)
{
    EnginePrintCapture prints;
    FxMaterial fx(4, 0, 0);
    SetStage(DRAW_SURF_FX_CAMERA_LIT, 8);
    GfxMarkContext context{};
    context.lmapIndex = 3;
    context.reflectionProbeIndex = 7;
    context.primaryLightIndex = 9;
    R_SetMarkContextDObjModel(&context, 5, true);
    // The 5 stays in the low bits and the top three bits are set, giving 0xE5.
    EXPECT_EQ(context.modelTypeAndSurf, 5 | 0xE0);
    const uint16_t indices[3] = {0, 1, 2};
    R_BeginMarkMeshVerts();
    // Region 2 is refused for marks, while region 4, set further down, is accepted.
    fx.material.cameraRegion = 2;
    R_AddMarkMeshDrawSurf(&fx.material, &context, indices, 3, 2);
    EXPECT_TRUE(prints.Saw("non impact mark material 'fx_test' used for impact mark\n"));
    fx.material.cameraRegion = 4;
    GfxMarkContext farProbe = context;
    farProbe.reflectionProbeIndex = 40; // a map's probe past what the sort key holds
    R_AddMarkMeshDrawSurf(&fx.material, &farProbe, indices, 3, 2);
    EXPECT_EQ(R_GetMarkMeshCount(), 0) << "not drawn, and no mesh taken";
    // The two refusals above took no mesh, so this add gets the only one and the next call meets
    // the limit.
    R_AddMarkMeshDrawSurf(&fx.material, &context, indices, 3, 2);
    R_AddMarkMeshDrawSurf(&fx.material, &context, indices, 3, 2);
    R_EndMarkMeshVerts();
    EXPECT_TRUE(prints.Saw("GFX_MARK_MESH_LIMIT(1) exceeded - not drawing mark mesh\n"));
    EXPECT_EQ(R_GetMarkMeshCount(), 1);
    const GfxDrawSurf key = m_storage[DRAW_SURF_FX_CAMERA_LIT][0];
    EXPECT_EQ(DrawSurf_Get(key, DRAWSURF_SURF_TYPE), uint32_t(SF_MARK_MESH));
    // The key carries the context's lightmap index in its custom index, and the call's last
    // argument, 2, as the spot light mask.
    EXPECT_EQ(DrawSurf_Get(key, DRAWSURF_CUSTOM_INDEX), 3u);
    EXPECT_EQ(DrawSurf_Get(key, DRAWSURF_REFLECTION_PROBE_INDEX), 7u);
    EXPECT_EQ(DrawSurf_Get(key, DRAWSURF_PRIMARY_LIGHT_INDEX), 9u);
    EXPECT_EQ(DrawSurf_Get(key, DRAWSURF_SPOT_LIGHT_MASK), 2u);
}

// Effect meshes need the technique the draw method draws effects with: under r_fullbright the
// unlit one, whatever lit and emissive techniques the material has.
TEST_F(DrawSurfs, EffectMeshesNeedTheDrawMethodsEmissiveTechnique)
{
    FxMaterial fx(3, 0, 0x100);
    SetStage(DRAW_SURF_FX_CAMERA_EMISSIVE, 8);
    const uint16_t indices[3] = {0, 1, 2};
    // Resetting the frame first makes the result the outcome of this one add, 1 if accepted and 0
    // if refused, instead of a running total.
    auto add = [&] {
        R_ResetDrawSurfFrame();
        R_BeginCodeMeshVerts();
        R_AddEffectCodeMeshDrawSurf(&fx.material, indices, 3, 0, 0, "fx", DRAW_SURF_FX_CAMERA_EMISSIVE, false);
        R_EndCodeMeshVerts();
        return g_sceneDrawSurfs.drawSurfCount[DRAW_SURF_FX_CAMERA_EMISSIVE].load();
    };
    EXPECT_EQ(add(), 1);
    Dvar_SetBoolFromSource(r_fullbright, true, DVAR_SOURCE_INTERNAL);
    // The new dvar value has no effect on the techniques until the draw method is rebuilt.
    R_UpdateDrawMethod();
    EXPECT_EQ(add(), 0) << "no unlit technique";
    fx.techSet.techniques[TECHNIQUE_UNLIT] = fx.technique;
    EXPECT_EQ(add(), 1);
    // This fixture does not restore dvars itself, so the draw method is put back here for the
    // tests that follow.
    Dvar_Reset(r_fullbright, DVAR_SOURCE_INTERNAL);
    R_UpdateDrawMethod();
}

// A mark material flagged emissive has no lit effect stage: it is refused as no impact-mark
// material is.
TEST_F(DrawSurfs, AnEmissiveMarkMaterialIsRefused)
{
    EnginePrintCapture prints;
    FxMaterial fx(4, 0, 0x100);
    SetStage(DRAW_SURF_FX_CAMERA_LIT, 8);
    GfxMarkContext context{};
    const uint16_t indices[3] = {0, 1, 2};
    R_BeginMarkMeshVerts();
    R_AddMarkMeshDrawSurf(&fx.material, &context, indices, 3, 0);
    R_EndMarkMeshVerts();
    EXPECT_TRUE(prints.Saw("non impact mark material 'fx_test' used for impact mark\n"));
    EXPECT_EQ(R_GetMarkMeshCount(), 0);
}

// A view's stages take the effects' surfaces: an emissive code mesh lands in its stage of the
// view's lists, and a lit mark in the first lit effect stage.
TEST_F(DrawSurfs, TheViewsStagesHoldEffectAndMarkSurfaces)
{
    // Uses the renderer's own stage storage in place of SetStage, so the capacities checked below
    // are real ones.
    R_InitSceneDrawSurfStages();
    FxMaterial fx(3, 0, 0x100);
    // Both materials are registered at the same time and therefore need different sorted indices.
    FxMaterial mark(4, 0, 0);
    const uint16_t indices[3] = {0, 1, 2};
    R_BeginCodeMeshVerts();
    R_AddEffectCodeMeshDrawSurf(&fx.material, indices, 3, 0, 0, "fx", DRAW_SURF_FX_CAMERA_EMISSIVE, false);
    R_EndCodeMeshVerts();
    GfxMarkContext context{};
    R_BeginMarkMeshVerts();
    R_AddMarkMeshDrawSurf(&mark.material, &context, indices, 3, 0);
    R_EndMarkMeshVerts();
    for (int stage : {DRAW_SURF_FX_CAMERA_LIT, DRAW_SURF_FX_CAMERA_EMISSIVE}) {
        EXPECT_GT(g_sceneDrawSurfs.maxDrawSurfCount[stage], 0) << stage;
        EXPECT_EQ(g_sceneDrawSurfs.drawSurfCount[stage].load(), 1) << stage;
    }
}

} // namespace
