#pragma once
// What effect drawing asks of the renderer front end: the frame's code-mesh vertices, indices and
// argument vectors, code-mesh and particle-cloud draw surfaces, scene lights and the view's
// exposure. The renderer of this program has no device, so the calls go to its device-less code
// mesh; tests put a mesh of their own in its place.
#include <atomic>
#include <cstdint>

#include "gfx_d3d/r_services_xmodel.h"

struct GfxLightDef;
struct Material;
struct XModel;

enum : int {
    DRAW_SURF_FX_CAMERA_LIT = 12,
    DRAW_SURF_FX_CAMERA_EMISSIVE = 24,
    R_CODE_MESH_ARGS_LIMIT = 255,
    R_PARTICLE_CLOUD_LIMIT = 256,
};

// The renderer's particle-cloud record as effects fill it.
struct GfxParticleCloud {
    float quat[4];
    float origin[3];
    float scale;
    float velDirWorld[3];
    uint8_t color[4];
    float radius[2];
    uint16_t particleCount;
    uint16_t startOffset;
    uint8_t gaussian;
};

// The renderer's side of effect drawing; every member is required.
struct FxCodeMeshBackend {
    bool (*reserveVerts)(int count, uint16_t *outFirstVertex);
    bool (*reserveIndices)(int count, uint16_t **outIndices);
    bool (*reserveArgs)(int count, uint32_t *outOffset);
    GfxPackedVertex *(*verts)(uint16_t firstVertex);
    float *(*args)(uint32_t offset); // four floats a vector
    void (*addDrawSurfArgs)(const Material *material, const uint16_t *indices, int indexCount, uint32_t argOffset,
                            uint32_t argCount, const char *name, int region, uint8_t flags);
    void (*addEffectDrawSurf)(const Material *material, const uint16_t *indices, int indexCount, uint32_t argOffset,
                              uint32_t argCount, const char *name, int region, bool viewModel, bool superflare);
    int (*allocParticleCloud)();
    GfxParticleCloud *(*particleCloud)(int index);
    void (*addParticleCloudDrawSurf)(int cloudIndex, const Material *material);
    void (*addOmniLight)(const float origin[3], float radius, float r, float g, float b, float a);
    void (*addSpotLight)(const float origin[3], const float dir[3], float radius, float fovInnerFraction,
                         float startRadius, float endRadius, float r, float g, float b, float a,
                         const GfxLightDef *def);
    void (*addModel)(const XModel *model, const float quat[4], const float origin[3], float scale, int renderFlags,
                     uint16_t *lightingHandle);
};

// Replaces the renderer's side (tests); null puts the renderer's back.
void FX_SetCodeMeshBackend(const FxCodeMeshBackend *backend);

// Set while code-mesh writing is open; every reservation asserts it.
extern std::atomic<bool> g_processCodeMesh;
void FX_BeginCodeMeshVerts();
void FX_EndCodeMeshVerts();
// Vertices by fill level (no lock: effects reserve from the one fx_draw worker).
bool FX_ReserveCodeMeshVerts(int count, uint16_t *outFirstVertex);
// An even count of 16-bit indices on a 4-byte boundary.
bool FX_ReserveCodeMeshIndices(int count, uint16_t **outIndices);
// At most R_CODE_MESH_ARGS_LIMIT vectors a frame.
bool R_ReserveCodeMeshArgs(int count, uint32_t *outOffset);
GfxPackedVertex *FX_CodeMeshVerts(uint16_t firstVertex);
float *R_GetCodeMeshArgs(uint32_t offset);
void R_AddCodeMeshDrawSurfArgs(const Material *material, const uint16_t *indices, int indexCount, uint32_t argOffset,
                               uint32_t argCount, const char *name, int region, uint8_t flags);
void R_AddEffectCodeMeshDrawSurf(const Material *material, const uint16_t *indices, int indexCount,
                                 uint32_t argOffset, uint32_t argCount, const char *name, int region, bool viewModel,
                                 bool superflare);
// The next of the frame's particle-cloud records, -1 when none is left.
int FX_AllocParticleCloud();
GfxParticleCloud *FX_GetParticleCloud(int index);
void FX_AddParticleCloudDrawSurf(int cloudIndex, const Material *material);
void R_AddOmniLight(const float origin[3], float radius, float r, float g, float b, float a);
void R_AddSpotLight(const float origin[3], const float dir[3], float radius, float fovInnerFraction,
                    float startRadius, float endRadius, float r, float g, float b, float a, const GfxLightDef *def);
// A model at a placement with the effect's render flags and lighting handle.
void FX_AddModelToScene(const XModel *model, const float quat[4], const float origin[3], float scale, int renderFlags,
                        uint16_t *lightingHandle);

// The local client's exposure scale of the view being drawn (the client game's; 1 without one).
float CG_GetExposureScale(int localClientNum);
