/*
 * Routes effect drawing through a replaceable table of renderer functions, with a built-in table
 * that needs no device. A frame opens with FX_BeginCodeMeshVerts; callers then reserve space, fill
 * it through the offset or index they got, submit surfaces, and close with FX_EndCodeMeshVerts.
 * The vertex, index and argument reservations assert that writing is open. The built-in table
 * discards surfaces and lights, and passes models on to the scene when their placement is
 * accepted.
 */
#include "EffectsCore/fx_services_codemesh.h"

#include "gfx_d3d/r_services_codemesh.h"
#include "gfx_d3d/r_scene.h"
#include "universal/assertive.h"

std::atomic<bool> g_processCodeMesh;

namespace {

// The device-less renderer: vertices and indices in its code mesh, argument vectors and particle
// clouds in frame records of their own, models into the scene; it keeps no code-mesh or cloud
// surfaces and no lights.
struct DevicelessFrame {
    float args[R_CODE_MESH_ARGS_LIMIT][4];
    uint32_t argCount;
    GfxParticleCloud clouds[R_PARTICLE_CLOUD_LIMIT];
    int cloudCount;
};
DevicelessFrame s_deviceless;

bool DevicelessReserveArgs(int count, uint32_t *outOffset)
{
    // Testing for a negative count first keeps the unsigned conversion from turning it into a huge
    // one. A request is granted whole or not at all: with 250 vectors used, 5 more fit, while 6
    // are refused and leave the count and *outOffset untouched.
    if (count < 0 || s_deviceless.argCount + uint32_t(count) > R_CODE_MESH_ARGS_LIMIT)
        return false;
    *outOffset = s_deviceless.argCount;
    s_deviceless.argCount += uint32_t(count);
    return true;
}

// Vectors lie back to back, so the pointer for a block's first offset reaches the whole block.
float *DevicelessArgs(uint32_t offset) { return s_deviceless.args[offset]; }

GfxPackedVertex *DevicelessVerts(uint16_t firstVertex)
{
    return static_cast<GfxPackedVertex *>(R_GetCodeMeshVerts(firstVertex));
}

void DevicelessAddDrawSurfArgs(const Material *, const uint16_t *, int, uint32_t, uint32_t, const char *, int, uint8_t)
{
}

void DevicelessAddEffectDrawSurf(const Material *, const uint16_t *, int, uint32_t, uint32_t, const char *, int, bool,
                                 bool)
{
}

int DevicelessAllocCloud()
{
    // Indices run from 0 to 255. The count stops at the limit, so further calls keep returning -1
    // until the next frame begins.
    return s_deviceless.cloudCount < R_PARTICLE_CLOUD_LIMIT ? s_deviceless.cloudCount++ : -1;
}

GfxParticleCloud *DevicelessCloud(int index) { return &s_deviceless.clouds[index]; }

void DevicelessAddCloudSurf(int, const Material *) {}

void DevicelessAddOmniLight(const float *, float, float, float, float, float) {}

void DevicelessAddSpotLight(const float *, const float *, float, float, float, float, float, float, float, float,
                            const GfxLightDef *)
{
}

// Effects pass 4096 as the model's material time.
constexpr float FX_MODEL_MATERIAL_TIME = 4096.0f;

void DevicelessAddModel(const XModel *model, const float quat[4], const float origin[3], float scale,
                        int renderFlags, uint16_t *lightingHandle)
{
    GfxPlacement placement;
    for (int i = 0; i < 4; ++i)
        placement.quat[i] = quat[i];
    for (int i = 0; i < 3; ++i)
        placement.origin[i] = origin[i];
    // Scales and orientations come from effect definitions: what the scene cannot take is not drawn.
    if (!R_IsXModelPlacement(model, &placement, scale))
        return;
    R_AddXModelToScene(model, &placement, scale, static_cast<uint32_t>(renderFlags), lightingHandle,
                       FX_MODEL_MATERIAL_TIME);
}

// Entries are matched by position, so their order must follow the members of FxCodeMeshBackend.
// The wrappers below call them without a null test.
const FxCodeMeshBackend s_devicelessBackend = {
    R_AllocCodeMeshVerts,   R_AllocCodeMeshIndices, DevicelessReserveArgs,  DevicelessVerts,
    DevicelessArgs,         DevicelessAddDrawSurfArgs, DevicelessAddEffectDrawSurf, DevicelessAllocCloud,
    DevicelessCloud,        DevicelessAddCloudSurf, DevicelessAddOmniLight, DevicelessAddSpotLight,
    DevicelessAddModel,
};
const FxCodeMeshBackend *s_backend = &s_devicelessBackend;

} // namespace

void FX_SetCodeMeshBackend(const FxCodeMeshBackend *backend)
{
    // The pointer is kept, not a copy of the table, so a replacement must outlive its use. Swap it
    // outside an open frame, since offsets and indices already handed out belong to the previous
    // table.
    s_backend = backend ? backend : &s_devicelessBackend;
}

void FX_BeginCodeMeshVerts()
{
    // Frames do not nest. Only the counts are reset: old argument and cloud contents stay in
    // place, so whoever reserves a record must write every field that matters. The flag is raised
    // last, once the counts are ready.
    ASSERT_MSG(!g_processCodeMesh.load(), "(!g_processCodeMesh)");
    s_deviceless.argCount = 0;
    s_deviceless.cloudCount = 0;
    g_processCodeMesh.store(true);
}

void FX_EndCodeMeshVerts() { g_processCodeMesh.store(false); }

bool FX_ReserveCodeMeshVerts(int count, uint16_t *outFirstVertex)
{
    ASSERT(g_processCodeMesh.load());
    return s_backend->reserveVerts(count, outFirstVertex);
}

bool FX_ReserveCodeMeshIndices(int count, uint16_t **outIndices)
{
    ASSERT(g_processCodeMesh.load());
    // Two 16-bit indices fill four bytes, so an even count is a whole number of four-byte units: 6
    // indices take 12 bytes.
    ASSERT(!(count & 1));
    return s_backend->reserveIndices(count, outIndices);
}

bool R_ReserveCodeMeshArgs(int count, uint32_t *outOffset)
{
    ASSERT(g_processCodeMesh.load());
    return s_backend->reserveArgs(count, outOffset);
}

GfxPackedVertex *FX_CodeMeshVerts(uint16_t firstVertex) { return s_backend->verts(firstVertex); }

float *R_GetCodeMeshArgs(uint32_t offset) { return s_backend->args(offset); }

void R_AddCodeMeshDrawSurfArgs(const Material *material, const uint16_t *indices, int indexCount, uint32_t argOffset,
                               uint32_t argCount, const char *name, int region, uint8_t flags)
{
    // A surface needs at least one index, and its argument offset must fit in eight bits.
    ASSERT(indexCount > 0 && argOffset < 256);
    s_backend->addDrawSurfArgs(material, indices, indexCount, argOffset, argCount, name, region, flags);
}

void R_AddEffectCodeMeshDrawSurf(const Material *material, const uint16_t *indices, int indexCount,
                                 uint32_t argOffset, uint32_t argCount, const char *name, int region, bool viewModel,
                                 bool superflare)
{
    s_backend->addEffectDrawSurf(material, indices, indexCount, argOffset, argCount, name, region, viewModel,
                                 superflare);
}

int FX_AllocParticleCloud() { return s_backend->allocParticleCloud(); }

GfxParticleCloud *FX_GetParticleCloud(int index)
{
    // The caller must handle a -1 from FX_AllocParticleCloud before coming here, as it is no valid
    // index.
    ASSERT(index >= 0 && index < R_PARTICLE_CLOUD_LIMIT);
    return s_backend->particleCloud(index);
}

void FX_AddParticleCloudDrawSurf(int cloudIndex, const Material *material)
{
    s_backend->addParticleCloudDrawSurf(cloudIndex, material);
}

void R_AddOmniLight(const float origin[3], float radius, float r, float g, float b, float a)
{
    s_backend->addOmniLight(origin, radius, r, g, b, a);
}

void R_AddSpotLight(const float origin[3], const float dir[3], float radius, float fovInnerFraction,
                    float startRadius, float endRadius, float r, float g, float b, float a, const GfxLightDef *def)
{
    s_backend->addSpotLight(origin, dir, radius, fovInnerFraction, startRadius, endRadius, r, g, b, a, def);
}

void FX_AddModelToScene(const XModel *model, const float quat[4], const float origin[3], float scale, int renderFlags,
                        uint16_t *lightingHandle)
{
    s_backend->addModel(model, quat, origin, scale, renderFlags, lightingHandle);
}

float CG_GetExposureScale(int) { return 1.0f; }
