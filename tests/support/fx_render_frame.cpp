/*
 * Brings the renderer's global scene, draw-surface and code-mesh state into a usable frame, so
 * that effects can draw into the real buffers and a test can read back what they added. The
 * constructor installs stage storage, materials and limits and opens the first frame. BeginFrame
 * resets the frame and notes where its vertices and indices start, and the readers report relative
 * to those bases. Since everything goes through globals, two instances at once would overwrite
 * each other's state, and the destructor has to take out every pointer into this object.
 */
#include "support/fx_render_frame.h"

#include <cstring>

#include "gfx_d3d/r_dpvs.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_drawsurf.h"
#include "gfx_d3d/r_test_support.h"
#include "gfx_d3d/r_warn.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "win32/win_threads.h"

namespace {

// The stages that get storage here. Surfs reads them in this order, so its result is grouped by
// stage and not by the order of submission.
constexpr int kEffectStages[] = {
    DRAW_SURF_FX_CAMERA_LIT,          DRAW_SURF_FX_CAMERA_LIT_AUTO,      DRAW_SURF_FX_CAMERA_LIT_DECAL,
    DRAW_SURF_GLASS,                  DRAW_SURF_FX_CAMERA_EMISSIVE,      DRAW_SURF_FX_CAMERA_EMISSIVE_AUTO,
    DRAW_SURF_FX_CAMERA_EMISSIVE_DECAL, DRAW_SURF_FX_CAMERA_EMISSIVE_CODE, DRAW_SURF_FX_SUPERFLARE,
};

// Sorted-material slots the frame's materials take (the registry's low ones are the tests' own).
constexpr int kFirstSortedIndex = 200;

int SortedIndex(int n, bool lit)
{
    // Each material number takes two neighbouring slots: number 3 gets 206 unlit and 207 lit.
    return kFirstSortedIndex + 2 * n + (lit ? 1 : 0);
}

} // namespace

FxRenderFrame::FxRenderFrame()
{
    RendererTest_EnsureDvars();
    Sys_InitMainThread();
    R_SetWarningFrameRate(60.0f);
    R_SetConfig(&GFX_DEDICATED_CONFIG);
    R_InitSceneBuffers();
    R_ShutdownScene();
    rg.registered = true;
    rg.inFrame = true;
    rg.frontEndFrameCount = 1;
    // A world that is already set is kept; the destructor clears the pointer only when it is this
    // object's own.
    if (!rgp.world)
        rgp.world = &m_world; // lights need a world; no cells, so no visibility reset
    for (int stage : kEffectStages) {
        // The globals keep a raw pointer into the vector, so it must not be resized while the
        // frame lives. It holds one entry more than the maximum announced to the renderer.
        m_stages[stage].assign(kStageCapacity + 1, 0);
        g_sceneDrawSurfs.drawSurfs[stage] = m_stages[stage].data();
        g_sceneDrawSurfs.maxDrawSurfCount[stage] = kStageCapacity;
    }
    RegisterMaterials();
    SetLimits(GFX_CODE_MESH_CAPACITY * 4 * 3, GFX_CODE_MESH_CAPACITY * 6 * 5);
    // The engine's default cuts every dynamic light to nothing; a frame of a configured client
    // keeps the effects' radii.
    Dvar_SetFloat(r_dlightMaxNonFullScreenRadius, 1000.0f);
    BeginFrame();
}

FxRenderFrame::~FxRenderFrame()
{
    R_ShutdownScene();
    R_ResetDrawSurfFrame();
    // Limits built afresh replace whatever SetLimits left behind.
    R_SetFrameMeshLimits(R_BuildFrameMeshLimits());
    // The stage vectors and the materials die with this object, so the global tables must drop
    // their pointers to them first.
    for (int stage : kEffectStages) {
        g_sceneDrawSurfs.drawSurfs[stage] = nullptr;
        g_sceneDrawSurfs.maxDrawSurfCount[stage] = 0;
    }
    for (int n = 0; n < kMaterialCount; ++n) {
        for (int lit = 0; lit < 2; ++lit)
            rgp.sortedMaterials[SortedIndex(n, lit != 0)] = nullptr;
    }
    Dvar_Reset(r_dlightMaxNonFullScreenRadius, DVAR_SOURCE_INTERNAL);
    if (rgp.world == &m_world)
        rgp.world = nullptr;
    rg.registered = rg.inFrame = false;
}

void FxRenderFrame::RegisterMaterials()
{
    for (int n = 0; n < kMaterialCount; ++n) {
        for (int lit = 0; lit < 2; ++lit) {
            TestMaterial &m = m_materials[n][lit];
            // The pointer is the technique set's own address under another type. It makes both
            // techniques count as present in a test for null, but there is no technique behind it,
            // so nothing may read through it.
            MaterialTechnique *technique = reinterpret_cast<MaterialTechnique *>(&m.techSet);
            m.techSet.techniques[TECHNIQUE_EMISSIVE] = technique;
            m.techSet.techniques[TECHNIQUE_LIT] = technique;
            m.material.techniqueSet = &m.techSet;
            m.material.info.name = lit ? "fx_lit_test" : "fx_test";
            m.material.info.gameFlags = lit ? 0 : 0x100;
            m.material.cameraRegion = 1;
            const int index = SortedIndex(n, lit != 0);
            // The index put into the key equals the slot in sortedMaterials; Surfs relies on this
            // to get from a key back to its material.
            DrawSurf_Set(&m.material.info.drawSurf, DRAWSURF_MATERIAL_SORTED_INDEX, static_cast<uint32_t>(index));
            DrawSurf_Set(&m.material.info.drawSurf, DRAWSURF_PREPASS, MTL_PREPASS_NONE);
            rgp.sortedMaterials[index] = &m.material;
        }
    }
}

void FxRenderFrame::BeginFrame()
{
    R_ResetDrawSurfFrame();
    R_ResetSceneFrameData();
    R_ClearScene(0, false, false);
    // Where the frame's first reservations land.
    R_BeginCodeMeshVerts();
    // A reservation of zero indices takes nothing and returns the current position, which becomes
    // the base for UsedIndices and for each surface's firstIndex. Index reservations are made
    // between the begin and end calls; the vertex one below goes without them.
    uint16_t *indices = nullptr;
    R_ReserveCodeMeshIndices(0, &indices);
    R_EndCodeMeshVerts();
    m_indexBase = indices;
    uint16_t first = 0;
    R_AllocCodeMeshVerts(0, &first);
    m_vertexBase = first;
}

void FxRenderFrame::SetLimits(int verts, int indices)
{
    // Starts from the renderer's own limits and replaces the mesh ones. Only the code-mesh vertex
    // and index totals follow the arguments; the mark-mesh limits are the same on every call.
    GfxFrameMeshLimits limits = R_BuildFrameMeshLimits();
    limits.codeMeshes = GFX_CODE_MESH_CAPACITY;
    limits.codeMeshVerts = verts;
    limits.codeMeshIndices = indices;
    limits.markMeshes = GFX_MARK_MESH_CAPACITY;
    limits.markMeshIndices = GFX_CODE_MESH_CAPACITY * 6 * 5;
    limits.markMeshVerts = GFX_CODE_MESH_CAPACITY * 4 * 3;
    R_SetFrameMeshLimits(limits);
}

void FxRenderFrame::LeaveArgs(int left)
{
    // Uses up the argument entries so that only the given number remains: 2 reserves the limit
    // less 2. The sum assumes that the frame has reserved none yet, so call it straight after
    // BeginFrame.
    int offset = 0;
    R_ReserveCodeMeshArgs(GFX_CODE_MESH_ARGS_LIMIT - left, &offset);
}

Material *FxRenderFrame::MaterialOf(int n, bool lit)
{
    return &m_materials[n][lit ? 1 : 0].material;
}

std::vector<FxFrameSurf> FxRenderFrame::Surfs() const
{
    std::vector<FxFrameSurf> surfs;
    for (int stage : kEffectStages) {
        // Clamped so that the loop stays inside the stage's storage even if the counter has run
        // past the capacity.
        const int count = std::min(g_sceneDrawSurfs.drawSurfCount[stage].load(), static_cast<int>(kStageCapacity));
        for (int i = 0; i < count; ++i) {
            const GfxDrawSurf key = g_sceneDrawSurfs.drawSurfs[stage][i];
            // Zeroed because surfaces that are not code meshes keep 0 in the index and argument
            // fields.
            FxFrameSurf surf{};
            surf.material = rgp.sortedMaterials[DrawSurf_Get(key, DRAWSURF_MATERIAL_SORTED_INDEX)];
            surf.stage = stage;
            surf.surfType = static_cast<int>(DrawSurf_Get(key, DRAWSURF_SURF_TYPE));
            surf.customIndex = static_cast<int>(DrawSurf_Get(key, DRAWSURF_CUSTOM_INDEX));
            const int object = static_cast<int>(DrawSurf_Get(key, DRAWSURF_OBJECT_ID));
            // The object id is an index into the code-mesh records only for this surface type, and
            // it is checked against their count before use.
            if (surf.surfType == SF_CODE_MESH && object < R_GetCodeMeshCount()) {
                const GfxCodeMeshRecord *mesh = R_GetCodeMesh(object);
                // The difference of two index pointers counts indices, so the frame's first
                // surface starts at 0; a mesh of 2 triangles reports 6 indices.
                surf.firstIndex = static_cast<int>(mesh->indices - m_indexBase);
                surf.indexCount = static_cast<int>(mesh->triCount * 3);
                surf.argOffset = mesh->argOffset;
                surf.argCount = mesh->argCount;
            }
            surfs.push_back(surf);
        }
    }
    return surfs;
}

int FxRenderFrame::UsedVerts() const
{
    // Asks for zero vertices to learn the next free position without taking any: with a base of
    // 100 and a next position of 112, 12 are in use.
    uint16_t first = 0;
    R_AllocCodeMeshVerts(0, &first);
    return first - m_vertexBase;
}

int FxRenderFrame::UsedIndices() const
{
    R_BeginCodeMeshVerts();
    uint16_t *next = nullptr;
    R_ReserveCodeMeshIndices(0, &next);
    R_EndCodeMeshVerts();
    return static_cast<int>(next - m_indexBase);
}

GfxPackedVertex *FxRenderFrame::Verts() const
{
    // Starts at the frame's base, so element 0 is the first vertex reserved since BeginFrame.
    return static_cast<GfxPackedVertex *>(R_GetCodeMeshVerts(static_cast<uint16_t>(m_vertexBase)));
}

const float *FxRenderFrame::Args(int offset) const
{
    return R_GetCodeMeshArgs(offset)[0];
}

int FxRenderFrame::LightCount() const
{
    // The counter is limited to the array's size, so an index below the result is valid for Light.
    return std::min(scene.addedLightCount.load(), static_cast<int>(MAX_ADDED_DLIGHTS));
}

const GfxLight &FxRenderFrame::Light(int index) const
{
    return scene.addedLight[index];
}

int FxRenderFrame::ModelCount() const
{
    return static_cast<int>(scene.sceneModelCount.load());
}

const GfxSceneModel &FxRenderFrame::Model(int index) const
{
    return scene.sceneModel[index];
}

FxPackedVertexFields FxTest_VertexFields(const GfxPackedVertex &vertex)
{
    FxPackedVertexFields fields;
    // Copies the bytes instead of casting the reference, which keeps clear of aliasing rules; the
    // fields type must be no larger than the packed vertex.
    std::memcpy(&fields, &vertex, sizeof(fields));
    return fields;
}

void FxTest_SteadySamples(FxElemVisStateSample samples[2], uint8_t color, float size, float scale)
{
    // Filling both samples alike keeps the look constant over the element's life.
    for (int i = 0; i < 2; ++i) {
        FxElemVisStateSample &sample = samples[i];
        sample = {};
        for (int c = 0; c < 4; ++c)
            sample.base.color[c] = sample.amplitude.color[c] = color;
        sample.base.size[0] = sample.base.size[1] = size;
        sample.base.scale = scale;
    }
}
