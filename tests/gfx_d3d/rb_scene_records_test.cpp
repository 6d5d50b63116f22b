// Scene objects from the front end's surface adds to the back end's draws: the records a posed
// entity, a scene model and a brush model leave in the frame's scene-surface buffer, handed to the
// back-end data, are what the tessellators of their keys draw over the null device.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gfx_d3d/r_debug.h"
#include "gfx_d3d/r_dobj_fixture.h"
#include "gfx_d3d/r_dpvs_entity.h"
#include "gfx_d3d/r_drawsurf.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_emit_test_world.h"
#include "gfx_d3d/r_gfxworld.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_model.h"
#include "gfx_d3d/r_model_pose.h"
#include "gfx_d3d/r_model_skin.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/r_scene_surfs.h"
#include "gfx_d3d/r_skin_records.h"
#include "gfx_d3d/r_test_support.h"
#include "gfx_d3d/rb_shade.h"
#include "gfx_d3d/rb_state.h"
#include "gfx_d3d/rb_tech.h"
#include "gfx_d3d/rb_tess_surf.h"
#include "qcommon/dvar.h"

namespace {

ID3D11Buffer *MakeBuffer(uint32_t bytes, uint32_t bind)
{
    const D3D11_BUFFER_DESC desc = {bytes, D3D11_USAGE_DYNAMIC, bind, D3D11_CPU_ACCESS_WRITE, 0, 0};
    ID3D11Buffer *buffer = nullptr;
    dx.device->CreateBuffer(&desc, nullptr, &buffer);
    return buffer;
}

class SceneRecordDraws : public SkinDObjTest {
protected:
    EmitTestMaterial m_lit{6, 0, 0x40, 8};
    Material *m_materials[SKIN_FIXTURE_SURFS] = {&m_lit.material, &m_lit.material, &m_lit.material};
    GfxDrawSurf m_keys[GFX_SCENE_SURF_REGION_COUNT][8]{};
    std::atomic<GfxDrawSurf *> m_cursors[GFX_SCENE_SURF_REGION_COUNT];
    GfxDrawSurf *m_ends[GFX_SCENE_SURF_REGION_COUNT]{};
    std::unique_ptr<GfxBackEndData> m_data;
    std::unique_ptr<GfxCmdBufSourceState> m_source;
    GfxCmdBufInput m_input{};
    GfxCmdBufState m_state{};
    std::vector<ID3D11Buffer *> m_buffers;

    void SetUp() override
    {
        SkinDObjTest::SetUp();
        m_lit.Register();
        model.Get()->surfMaterials = m_materials;
        RendererTest_SetLoadForRenderer(true);
        R_CreateConstantBuffers();
        m_data = std::make_unique<GfxBackEndData>();
        m_data->dynamicVb = {0, 64 * 32, Buffer(64 * 32, D3D11_BIND_VERTEX_BUFFER)};
        m_data->dynamicIb = {0, 256, Buffer(512, D3D11_BIND_INDEX_BUFFER)};
        GfxDynamicVertexBuffer *cache = frontEndDataOut->skinnedCacheVb;
        ASSERT_EQ(cache->buffer, nullptr) << "the fixture's cache has no device buffer";
        cache->buffer = MakeBuffer(static_cast<uint32_t>(cache->total), D3D11_BIND_VERTEX_BUFFER);
        m_data->skinnedCacheVb = cache;
        m_source = std::make_unique<GfxCmdBufSourceState>();
        R_InitCmdBufSourceState(m_source.get(), &m_input, 1);
        m_source->input.data = m_data.get();
        m_state.prim.device = dx.context;
        m_state.backEndData = m_data.get();
        for (int r = 0; r < GFX_SCENE_SURF_REGION_COUNT; ++r) {
            m_cursors[r] = m_keys[r];
            m_ends[r] = m_keys[r] + 8;
        }
        dx.context->StartRecording();
    }
    void TearDown() override
    {
        dx.context->StopRecording();
        GfxDynamicVertexBuffer *cache = frontEndDataOut->skinnedCacheVb;
        cache->buffer->Release();
        cache->buffer = nullptr;
        for (ID3D11Buffer *buffer : m_buffers)
            buffer->Release();
        m_state = {};
        R_ReleaseConstantBuffers();
        RendererTest_SetLoadForRenderer(false);
        model.Get()->surfMaterials = nullptr;
        SkinDObjTest::TearDown();
    }
    ID3D11Buffer *Buffer(uint32_t bytes, uint32_t bind)
    {
        m_buffers.push_back(MakeBuffer(bytes, bind));
        return m_buffers.back();
    }
    GfxSceneSurfRegions Regions() { return {m_cursors, m_ends}; }
    std::vector<GfxDrawSurf> Region(int region) const
    {
        const GfxDrawSurf *end = m_cursors[region].load();
        return std::vector<GfxDrawSurf>(&m_keys[region][0], end);
    }
    // Draws the keys as one list run by their surface type's tessellator; the keys consumed.
    // A scene model at the placement, scaled by 2, added to the camera's first region: its keys.
    static constexpr GfxPlacement kScenePlacement{{0, 0, 0, 1}, {50, 6, -2}};
    std::vector<GfxDrawSurf> AddSceneModel()
    {
        SetFastFile(true);
        R_ResetSceneSurfs();
        uint32_t info = R_MakeDrawInfo(DRAW_INFO_STATE_NONE, -1, 0);
        if (!R_ResolveSceneModelDrawInfo(&info, model.Get(), nullptr, nullptr, &kScenePlacement, 2.0f, 0))
            return {};
        R_AddXModelSurfacesCamera(info, model.Get(), kScenePlacement.origin, 0, 7, 3, Regions(), 2, 0, 0, true);
        return Region(0);
    }
    int Tessellate(const std::vector<GfxDrawSurf> &keys)
    {
        R_SetBackEndMeshes(m_data.get());
        GfxDrawSurfListInfo info = {};
        info.drawSurfs = keys.data();
        info.drawSurfCount = static_cast<int>(keys.size());
        info.baseTechType = TECHNIQUE_UNLIT;
        info.cameraView = 1;
        const GfxDrawSurfListArgs args = {{m_source.get(), &m_state}, 0, &info};
        dx.context->StartRecording();
        return rb_tessTable[DrawSurf_Get(keys[0], DRAWSURF_SURF_TYPE)](&args);
    }
    std::vector<D3D11NullCall> Calls(const char *name) const
    {
        std::vector<D3D11NullCall> out;
        int count = 0;
        const D3D11NullCall *calls = dx.context->Recorded(&count);
        for (int i = 0; i < count; ++i) {
            if (!std::strcmp(calls[i].name, name))
                out.push_back(calls[i]);
        }
        return out;
    }
    // The bytes a dynamic buffer holds from a byte offset.
    const uint8_t *Contents(ID3D11Buffer *buffer, uint32_t offset)
    {
        D3D11_MAPPED_SUBRESOURCE mapped = {};
        EXPECT_EQ(dx.context->Map(buffer, 0, D3D11_MAP_WRITE_NO_OVERWRITE, 0, &mapped), S_OK);
        dx.context->Unmap(buffer, 0);
        return static_cast<const uint8_t *>(mapped.pData) + offset;
    }
    const float *WorldTranslation() { return R_GetActiveWorldMatrix(m_source.get())[3]; }
};

// A posed entity with fast files: its rigid surface draws from its own buffers at the piece's
// transform, its blended surface from the skinned cache where the front end placed it.
TEST_F(SceneRecordDraws, AnEntitysRigidAndSkinnedSurfacesDrawTheirRecordsBuffers)
{
    SetFastFile(true);
    XSurface &rigid = surfs[SKIN_FIXTURE_RIGID];
    ID3D11Buffer *rigidIb = Buffer(64, D3D11_BIND_INDEX_BUFFER);
    ID3D11Buffer *rigidVb = Buffer(3 * 32, D3D11_BIND_VERTEX_BUFFER);
    rigid.indexBuffer = rigidIb;
    rigid.vertexBuffer = rigidVb;
    FillSceneEntity(&sceneEnt);
    R_ResetSceneSurfs();
    // Some other entity's run of the cache first.
    frontEndDataOut->skinnedCacheVb->used = 4 * 32;
    uint32_t hide[DOBJ_PART_BITS_WORDS] = {};
    DObjPartBitsSet(hide, SKIN_FIXTURE_HAND_BONE);
    DObjSetHidePartBits(obj, hide);
    ASSERT_TRUE(R_BoundAndSkinSceneEntity(&sceneEnt));
    R_AddDObjSurfacesCamera(&sceneEnt, 9, 2, 4, Regions(), 0, true, false);
    const std::vector<GfxDrawSurf> keys = Region(0);
    ASSERT_EQ(keys.size(), 2u) << "the hand is hidden";
    ASSERT_EQ(DrawSurf_Get(keys[0], DRAWSURF_SURF_TYPE), uint32_t(SF_XMODEL_RIGID));
    ASSERT_EQ(DrawSurf_Get(keys[1], DRAWSURF_SURF_TYPE), uint32_t(SF_XMODEL_SKINNED));
    const auto *record = static_cast<const GfxModelSkinnedSurface *>(sceneEnt.cull.firstSurf);
    const GfxModelRigidPiece *pieces = R_ModelSurfPieces(record);

    EXPECT_EQ(Tessellate({keys[0]}), 1);
    // The root's list holds the triangle; the arm's list has none and draws nothing.
    auto draws = Calls("DrawIndexed");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].count, 3u);
    EXPECT_EQ(draws[0].start, 0u);
    ASSERT_FALSE(Calls("IASetIndexBuffer").empty());
    EXPECT_EQ(Calls("IASetIndexBuffer").back().objects[0], rigidIb);
    const auto streams = Calls("IASetVertexBuffers");
    ASSERT_FALSE(streams.empty());
    EXPECT_EQ(streams.back().objects[0], rigidVb);
    EXPECT_EQ(streams.back().values[0], 32) << "stride";
    // The drawn piece is the root's: its translation, relative to the eye.
    for (int k = 0; k < 3; ++k)
        EXPECT_FLOAT_EQ(WorldTranslation()[k], pieces[0].trans[k]) << k;

    EXPECT_EQ(Tessellate({keys[1]}), 1);
    const auto *skinned = reinterpret_cast<const GfxModelSkinnedSurface *>(
        reinterpret_cast<const uint8_t *>(record) + sizeof(GfxModelSkinnedSurface) + 2 * sizeof(GfxModelRigidPiece));
    ASSERT_EQ(skinned->xsurf, &surfs[SKIN_FIXTURE_BLENDED]);
    EXPECT_EQ(skinned->skinnedCachedOffset, 4 * 32);
    draws = Calls("DrawIndexed");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].count, 3u);
    const auto cacheStreams = Calls("IASetVertexBuffers");
    ASSERT_FALSE(cacheStreams.empty());
    EXPECT_EQ(cacheStreams.back().objects[0], frontEndDataOut->skinnedCacheVb->buffer);
    EXPECT_EQ(cacheStreams.back().values[1], 4 * 32) << "the record's place in the cache";
    // The surface has no index buffer: its own indices were copied where the draw reads them.
    EXPECT_EQ(std::memcmp(Contents(m_data->dynamicIb.buffer, 2 * draws[0].start), tris[1], sizeof(tris[1])), 0);
    rigid.indexBuffer = nullptr;
    rigid.vertexBuffer = nullptr;
}

// A scene model without a skeleton: its rigid surface is one placement piece, its blended surface
// goes through the skinned path with the model's own vertices at the placement and scale.
TEST_F(SceneRecordDraws, ASceneModelsSkinnedPathDrawsItsOwnVerticesAtItsPlacement)
{
    const GfxPlacement placement = kScenePlacement;
    const std::vector<GfxDrawSurf> keys = AddSceneModel();
    ASSERT_EQ(keys.size(), 3u);
    const GfxDrawSurf blended = keys[SKIN_FIXTURE_BLENDED];
    ASSERT_EQ(DrawSurf_Get(keys[SKIN_FIXTURE_RIGID], DRAWSURF_SURF_TYPE), uint32_t(SF_XMODEL_RIGID));
    ASSERT_EQ(DrawSurf_Get(blended, DRAWSURF_SURF_TYPE), uint32_t(SF_XMODEL_RIGID_SKINNED_PATH));

    EXPECT_EQ(Tessellate({blended}), 1);
    const auto draws = Calls("DrawIndexed");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].count, 3u);
    EXPECT_EQ(std::memcmp(Contents(m_data->dynamicIb.buffer, 2 * draws[0].start), tris[1], sizeof(tris[1])), 0);
    const auto streams = Calls("IASetVertexBuffers");
    ASSERT_FALSE(streams.empty());
    EXPECT_EQ(streams.back().objects[0], m_data->dynamicVb.buffer);
    const auto offset = static_cast<uint32_t>(streams.back().values[1]);
    EXPECT_EQ(std::memcmp(Contents(m_data->dynamicVb.buffer, offset), verts[SKIN_FIXTURE_BLENDED], 2 * 32), 0);
    for (int k = 0; k < 3; ++k)
        EXPECT_FLOAT_EQ(WorldTranslation()[k], placement.origin[k]) << k;
    EXPECT_FLOAT_EQ(R_GetActiveWorldMatrix(m_source.get())[0][0], 2.0f) << "the scale";

    // The rigid surface's placement piece draws its triangle from the copied indices too.
    EXPECT_EQ(Tessellate({keys[SKIN_FIXTURE_RIGID]}), 1);
    ASSERT_EQ(Calls("DrawIndexed").size(), 1u);
    EXPECT_EQ(Calls("DrawIndexed")[0].count, 3u);
}

// With r_showTess on, the skinned path labels the surface it draws at its first vertex as placed.
TEST_F(SceneRecordDraws, TheSkinnedPathLabelsItsSurfaceWhereItDrawsIt)
{
    const GfxPlacement placement = kScenePlacement;
    const std::vector<GfxDrawSurf> keys = AddSceneModel();
    ASSERT_EQ(keys.size(), 3u);
    DebugGlobals *const frame = R_GetFrameDebugGlobals();
    const DebugGlobals saved = *frame;
    *frame = {};
    R_InitDebugGlobals(frame);
    Dvar_SetFromString(r_showTess, "material");
    m_state.material = &m_lit.material; // as the list walker selects it

    EXPECT_EQ(Tessellate({keys[SKIN_FIXTURE_BLENDED]}), 1);
    ASSERT_EQ(frame->strings.count, 1);
    const trDebugString_t &label = frame->strings.entries[0];
    EXPECT_EQ(std::string(label.text), std::string("XMSkinUn$:M=") + m_lit.material.info.name);
    for (int k = 0; k < 3; ++k)
        EXPECT_FLOAT_EQ(label.xyz[k], placement.origin[k] + 2.0f * verts[SKIN_FIXTURE_BLENDED][0].xyz[k]) << k;

    Dvar_Reset(r_showTess, DVAR_SOURCE_INTERNAL);
    R_FreeDebugGlobals(frame);
    *frame = saved;
}

// A brush model reserved and added by the front end draws its world surfaces through the world's
// buffers at the brush's placement, contiguous surfaces in one draw.
TEST_F(SceneRecordDraws, ABrushModelsSurfacesDrawTheWorldsIndicesAtItsPlacement)
{
    auto worldStore = std::make_unique<GfxWorld>();
    GfxWorld &world = *worldStore;
    GfxSurface surfaces[2] = {};
    for (int i = 0; i < 2; ++i) {
        surfaces[i].material = &m_lit.material;
        surfaces[i].triCount = static_cast<uint16_t>(2 - i);
        surfaces[i].vertexCount = 4;
        surfaces[i].baseIndex = 30 + 6 * i;
        surfaces[i].vertexDataOffset0 = 440;
    }
    world.surfaceCount = 2;
    world.dpvs.surfaces = surfaces;
    world.draw.indexBuffer = Buffer(256, D3D11_BIND_INDEX_BUFFER);
    world.draw.vertexBuffer0 = Buffer(4096, D3D11_BIND_VERTEX_BUFFER);
    GfxWorld *saved = rgp.world;
    rgp.world = &world;
    R_ResetSceneSurfs();
    ASSERT_NE(R_ReserveSceneSurfs(16, nullptr), nullptr) << "another object's records first";
    GfxBrushModel bmodel = {};
    bmodel.surfaceCount = 2;
    const GfxPlacement placement{{0, 0, 0, 1}, {-8, 16, 4}};
    uint16_t firstRef = 0;
    ASSERT_TRUE(R_DpvsReserveBModelSurfs(nullptr, &firstRef, &bmodel, &placement));
    R_AddBModelSurfacesCamera(firstRef, &bmodel, Regions(), 0, 0, true);
    const std::vector<GfxDrawSurf> keys = Region(0);
    ASSERT_EQ(keys.size(), 2u);

    EXPECT_EQ(Tessellate(keys), 2);
    const auto draws = Calls("DrawIndexed");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].start, 30u);
    EXPECT_EQ(draws[0].count, 9u);
    ASSERT_FALSE(Calls("IASetIndexBuffer").empty());
    EXPECT_EQ(Calls("IASetIndexBuffer").back().objects[0], world.draw.indexBuffer);
    const auto streams = Calls("IASetVertexBuffers");
    ASSERT_FALSE(streams.empty());
    EXPECT_EQ(streams.back().objects[0], world.draw.vertexBuffer0);
    EXPECT_EQ(streams.back().values[1], 440);
    for (int k = 0; k < 3; ++k)
        EXPECT_FLOAT_EQ(WorldTranslation()[k], placement.origin[k]) << k;
    rgp.world = saved;
}

// Drawn from a camera away from the origin, a brush model's and a skinned surface's world matrices
// are relative to the eye once: the brush at its placement, the skinned vertices (made relative to
// the view offset) at the view offset.
TEST_F(SceneRecordDraws, BrushAndSkinnedSurfacesAreRelativeToTheEyeOnce)
{
    GfxViewParms view = {};
    for (int i = 0; i < 4; ++i)
        view.viewMatrix[i][i] = view.projectionMatrix[i][i] = view.viewProjectionMatrix[i][i] = 1.0f;
    const float eye[4] = {100.0f, 20.0f, 0.0f, 1.0f};
    std::memcpy(view.origin, eye, sizeof(eye));
    const GfxSceneDef sceneDef = {0, 0.0f, {90.0f, 20.0f, 4.0f}};
    R_SetViewParmsForScene(m_source.get(), &sceneDef, &view);

    auto worldStore = std::make_unique<GfxWorld>();
    GfxWorld &world = *worldStore;
    GfxSurface surface = {};
    surface.material = &m_lit.material;
    surface.triCount = 1;
    surface.vertexCount = 3;
    world.surfaceCount = 1;
    world.dpvs.surfaces = &surface;
    world.draw.indexBuffer = Buffer(64, D3D11_BIND_INDEX_BUFFER);
    world.draw.vertexBuffer0 = Buffer(1024, D3D11_BIND_VERTEX_BUFFER);
    GfxWorld *saved = rgp.world;
    rgp.world = &world;
    R_ResetSceneSurfs();
    GfxBrushModel bmodel = {};
    bmodel.surfaceCount = 1;
    const GfxPlacement placement{{0, 0, 0, 1}, {100, 20, 0}};
    uint16_t firstRef = 0;
    ASSERT_TRUE(R_DpvsReserveBModelSurfs(nullptr, &firstRef, &bmodel, &placement));
    R_AddBModelSurfacesCamera(firstRef, &bmodel, Regions(), 0, 0, true);
    const std::vector<GfxDrawSurf> brush = Region(0);
    ASSERT_EQ(brush.size(), 1u);
    EXPECT_EQ(Tessellate(brush), 1);
    for (int k = 0; k < 3; ++k)
        EXPECT_FLOAT_EQ(WorldTranslation()[k], 0.0f) << "the brush sits at the eye " << k;
    rgp.world = saved;

    SetFastFile(true);
    FillSceneEntity(&sceneEnt);
    R_ResetSceneSurfs();
    for (auto &cursor : m_cursors)
        cursor = m_keys[&cursor - m_cursors];
    ASSERT_TRUE(R_BoundAndSkinSceneEntity(&sceneEnt));
    R_AddDObjSurfacesCamera(&sceneEnt, 9, 2, 4, Regions(), 0, true, false);
    const std::vector<GfxDrawSurf> keys = Region(0);
    const auto skinned = std::find_if(keys.begin(), keys.end(), [](GfxDrawSurf key) {
        return DrawSurf_Get(key, DRAWSURF_SURF_TYPE) == uint32_t(SF_XMODEL_SKINNED);
    });
    ASSERT_NE(skinned, keys.end());
    EXPECT_EQ(Tessellate({*skinned}), 1);
    const float expected[3] = {-10.0f, 0.0f, 4.0f};
    for (int k = 0; k < 3; ++k)
        EXPECT_FLOAT_EQ(WorldTranslation()[k], expected[k]) << "the view offset less the eye " << k;
}

// Keys that name records outside what the frame reserved draw nothing and read nothing past it.
TEST_F(SceneRecordDraws, KeysPastTheReservedRecordsDrawNothing)
{
    R_ResetSceneSurfs();
    ASSERT_NE(R_ReserveSceneSurfs(16, nullptr), nullptr);
    for (int type : {int(SF_BMODEL), int(SF_XMODEL_RIGID), int(SF_XMODEL_RIGID_SKINNED_PATH), int(SF_XMODEL_SKINNED)}) {
        GfxDrawSurf key = m_lit.material.info.drawSurf;
        DrawSurf_Set(&key, DRAWSURF_SURF_TYPE, static_cast<uint32_t>(type));
        DrawSurf_Set(&key, DRAWSURF_OBJECT_ID, 2);
        EXPECT_EQ(Tessellate({key}), 1) << type;
        EXPECT_TRUE(Calls("DrawIndexed").empty()) << type;
    }
}

} // namespace
