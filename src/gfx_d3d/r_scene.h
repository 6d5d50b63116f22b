#pragma once
// The frame's scene: what the client game, effects, dynamic entities and glass add between two
// rendered frames (animated models, rigid models, brush models, lights, material overrides,
// particle clouds). Adds only check and store; culling and drawing come later in the frame.
#include <atomic>
#include <cstdint>

#include "gfx_d3d/r_gfxworld.h"

struct DObj;
struct GfxShaderConstantSet;
struct GfxImage;
struct Material;
struct XModel;
struct cpose_t;

enum : int {
    MAX_ADDED_DLIGHTS = 32,
    GFX_SCENE_ENTITY_LIMIT = 1024,
    GFX_SCENE_VIEW_BYTES_ROWS = 7,
    GFX_SCENE_BRUSH_VIS_ROWS = 3,
    GFX_DRAW_FLAGS_LIMIT = 256,
    GFX_TEXTURE_OVERRIDE_LIMIT = 512,
    GFX_PARTICLE_CLOUD_BYTES = 64,
    GFX_SPOT_LIGHT_PLANES = 6,
};

// One of the frame's particle-cloud records as effects fill it.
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
static_assert(sizeof(GfxParticleCloud) == GFX_PARTICLE_CLOUD_BYTES);

struct GfxPlacement {
    float quat[4];
    float origin[3];
};

struct GfxSceneEntityCull {
    std::atomic<int> state;
    float mins[3];
    float maxs[3];
    int8_t lods[32];
    void *firstSurf;
};

struct GfxSceneEntity {
    float lightingOrigin[3];
    GfxPlacement placement;
    float scale;
    float radius;
    GfxSceneEntityCull cull;
    DObj *obj;
    cpose_t *pose;
    float materialTime;
    float invScaleSq;
    uint16_t drawFlagsIndex;
    std::atomic<uint16_t> secondaryDrawFlagsIndex;
    uint16_t entnum;
    uint16_t lightingHandle; // given by the camera pass; 0 until then
    uint8_t primaryLightIndex;
    uint8_t reflectionProbeIndex;
    uint8_t secondaryModelIndex;
    uint8_t shaderConstantSetIndex;
    uint8_t hasFlaggedModel;
};

struct GfxSceneModel {
    uint32_t info;
    const XModel *model;
    DObj *obj;
    cpose_t *pose;
    GfxPlacement placement;
    float scale;
    float materialTime;
    float invScaleSq;
    float radius;
    float lightingOrigin[3];
    // An entity's model is lit by its pose; a model added by placement keeps a lighting handle.
    union {
        const cpose_t *lightingPose;
        uint16_t *lightingHandle;
    };
    uint16_t drawFlagsIndex;
    uint16_t entnum;
    uint8_t shaderConstantSetIndex;
    uint8_t primaryLightIndex;
    uint8_t reflectionProbeIndex;
    uint8_t hasFlaggedModel;
};

struct GfxSceneBrush {
    uint16_t visState;
    uint16_t entnum;
    const GfxBrushModel *bmodel;
    GfxPlacement placement;
    int shaderConstantSetIndex;
    uint8_t reflectionProbeIndex;
    uint8_t primaryLightIndex;
};

struct GfxSceneGlassBrush {
    float quat[4];
    float origin[3];
    const GfxBrushModel *bmodel;
    int entnum;
    uint16_t surfId; // first scene-surface record / 4
    uint8_t reflectionProbeIndex;
};

struct GfxSceneDef {
    int time;
    float floatTime;
    float viewOffset[3];
};

// The scene's DPVS lists, indexed by entity number.
struct GfxSceneDpvs {
    int localClientNum;
    uint8_t *entVisData[GFX_SCENE_VIEW_BYTES_ROWS];
    uint16_t *sceneXModelIndex;
    uint16_t *sceneDObjIndex;
};

struct GfxScene {
    GfxSceneDef def;
    std::atomic<int> addedLightCount;
    GfxLight addedLight[MAX_ADDED_DLIGHTS];
    uint8_t addedLightCulled[MAX_ADDED_DLIGHTS];
    float spotLightNearDist;
    float spotLightPlanes[GFX_SPOT_LIGHT_PLANES][4];
    std::atomic<uint32_t> sceneDObjCount;
    GfxSceneEntity sceneDObj[GFX_SCENE_ENTITY_LIMIT];
    uint8_t sceneDObjVisData[GFX_SCENE_VIEW_BYTES_ROWS][GFX_SCENE_ENTITY_LIMIT];
    int markedSceneEntIndex;
    std::atomic<uint32_t> sceneModelCount;
    GfxSceneModel sceneModel[GFX_SCENE_ENTITY_LIMIT];
    uint8_t sceneModelVisData[GFX_SCENE_VIEW_BYTES_ROWS][GFX_SCENE_ENTITY_LIMIT];
    std::atomic<uint32_t> sceneBrushCount;
    GfxSceneBrush sceneBrush[GFX_SCENE_ENTITY_LIMIT];
    uint8_t sceneBrushVisData[GFX_SCENE_BRUSH_VIS_ROWS][GFX_SCENE_ENTITY_LIMIT];
    int sceneGlassBrushCount;
    GfxSceneGlassBrush sceneGlassBrush[GFX_SCENE_ENTITY_LIMIT];
    uint8_t sceneGlassBrushVisData[GFX_SCENE_ENTITY_LIMIT];
    GfxSceneDpvs dpvs;
    bool sunShadowsAllowed;
    bool hideSkinnedEntities;
    bool sunShadowScaleCached;
    bool isFullScreen;
};
extern GfxScene scene;

// Per-frame records of the frame data.
struct GfxDrawFlags {
    uint32_t renderFlags;
    uint32_t param;
    float charredAmount;
    int overrideHead;
    float materialTime; // subtracted from the scene time for the model's shader time
};

enum GfxOverrideKind : uint8_t {
    GFX_OVERRIDE_IMAGE = 0,
    GFX_OVERRIDE_MATERIAL = 1,
    GFX_OVERRIDE_CONSTANT = 2,
};

struct GfxTextureOverride {
    int16_t next;
    uint8_t kind;
    uint32_t modelMask;
    const Material *material;
    const void *from; // image or material replaced
    const void *to;
    uint16_t constant;
    float value[4];
};

int R_AllocSceneDObj();
int R_AllocSceneModel();
int R_AllocSceneBrush();

void R_AddDObjToScene(DObj *obj, cpose_t *pose, int entnum, uint32_t renderFlags, const float lightingOrigin[3],
                      uint32_t param, float charredAmount, int secondaryModelIndex, int overrideHead,
                      const GfxShaderConstantSet *constSetOwner, float materialTime, float scale, bool marked);
// Adds a rigid model at a placement unless the three scene views all cull its sphere; the model
// keeps the caller's lighting handle (may be null).
void R_AddXModelToScene(const XModel *model, const GfxPlacement *placement, float scale, uint32_t renderFlags,
                        uint16_t *lightingHandle, float materialTime);
// What R_AddXModelToScene takes: a model, a finite origin, a unit quaternion and a finite scale
// above 0. Callers passing values from outside check them with this first.
bool R_IsXModelPlacement(const XModel *model, const GfxPlacement *placement, float scale);
int R_CheckBrushModelIndex(int modelIndex);
void R_AddBrushModelToScene(const GfxBrushModel *bmodel, const float origin[3], const float angles[3], int entnum,
                            int constSetIndex);
void R_AddGlassBrushModelToScene(const GfxBrushModel *bmodel, const float origin[3], const float angles[3],
                                 int entnum);

// Entity links into visibility and the primary-light bookkeeping (main thread). A brush model is
// linked with its run-time bounds, which the caller sets first.
void R_LinkDObjEntity(int localClientNum, int entnum, const float origin[3], float radius);
void R_LinkBModelEntity(int localClientNum, int entnum, const GfxBrushModel *bmodel);
void R_UnlinkEntity(int localClientNum, int entnum);
// Every entity of the local client's view leaves the visibility cells (nothing without a world).
void R_UnlinkAllEntities(int localClientNum);

void R_AddOmniLightToScene(const float origin[3], float radius, float r, float g, float b, float intensity);
void R_AddSpotLightToScene(const float origin[3], const float axis[3][3], float radius, float fovInnerFraction,
                           float startRadius, float endRadius, float r, float g, float b, float intensity,
                           GfxLightDef *lightDef);
void R_AddFlashLightToScene(const float origin[3], const float axis[3][3], float scale);
// The light definitions the adds use when the caller names none (the renderer's own).
void R_SetSceneLightDefs(GfxLightDef *defaultOmni, GfxLightDef *flashLight);

bool R_AddImageOverride(uint32_t modelMask, const Material *material, const GfxImage *fromImage,
                        const GfxImage *toImage, int *head);
bool R_AddMaterialOverride(uint32_t modelMask, const Material *fromMaterial, const Material *toMaterial, int *head);
bool R_AddConstantOverride(uint32_t modelMask, const Material *material, int constant, float x, float y, float z,
                           float w, int *head);
const Material *R_FindMaterialOverride(const Material *material, int head, int modelIndex);
const GfxTextureOverride *R_GetTextureOverride(int index);
const GfxDrawFlags *R_GetDrawFlags(int index);
int R_GetDrawFlagsCount();

int R_AllocParticleCloud();
GfxParticleCloud *R_GetParticleCloud(int index);
int R_GetParticleCloudCount();

void R_InitCullBounds(float bounds[4]);

void R_ClearScene(int localClientNum, bool shadowOptFrame, bool keepEntities);
int R_GetSceneLocalClient();
void R_SetSunShadowsAllowed(bool value);
void R_SetHideSkinnedEntities(bool value);

// Resets the frame data's scene lists (the frame's toggle).
// The frame's peaks of texture overrides and shader constant sets to the statistics, before the
// next frame resets them.
void R_ReportFramePeaks();
// Fills what the frame took of its texture overrides, particle clouds and scene surfaces with the
// byte, before the toggle empties them (a list that reads past what the next frame writes shows).
void R_MarkConsumedSceneFrameData(uint8_t mark);
void R_ResetSceneFrameData();
// Empties the scene and its lists (renderer shutdown and tests).
void R_ShutdownScene();
