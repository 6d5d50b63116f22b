#pragma once
// World volumes and the per-view parameters derived from them: the exposure (smoothed over
// frames), which shadow features are on, the vision-set blend, the frame's sun light and the
// post-effect blocks the back end's post effects read.
#include <cstdint>

struct GfxLight;
struct GfxViewInfo;
struct GfxWorldSpan;
struct refdef_t;
struct GfxSceneParms;

enum : int {
    GFX_VISION_SET_COUNT = 32,
    GFX_FILM_VECTOR_COUNT = 14,
    GFX_COLOR_LEVEL_VECTOR_COUNT = 9,
    GFX_FLAME_BLOCK_COUNT = 3,
    GFX_GENERIC_SCENE_VECTOR_COUNT = 4,
    GFX_EXPOSURE_PASS_COUNT = 7,
};

// Shadow-setting volume flags (the plane range is in the low 24 bits).
enum : uint32_t {
    SHADOW_VOLUME_SUN_OFF = 0x1000000,
    SHADOW_VOLUME_SUN_SMALL_ON = 0x2000000,
    SHADOW_VOLUME_SPOT_OFF = 0x4000000,
    SHADOW_VOLUME_LIGHT_RESTRICT = 0x8000000,
    SHADOW_VOLUME_SUN_SMALL_OFF = 0x10000000,
    SHADOW_VOLUME_FLAG_BITS = 0x1F000000,
};

struct GfxShadowMapVolume {
    uint32_t control; // first plane in bits 0-15, plane count - 1 in bits 16-23, flags above
    uint32_t notSet[3];
};
static_assert(sizeof(GfxShadowMapVolume) == 16);

struct GfxExposureVolume {
    uint32_t planeWord; // plane count - 1 in bits 8-15, first plane in bits 16-31
    float exposure;
    float downScale;
    float upScale;
    float feather;
    float featherExposure;
};
static_assert(sizeof(GfxExposureVolume) == 24);

struct GfxVisionVolume {
    uint32_t notSet[3];
    uint32_t planeWord; // bank mask in bits 0-7, plane count - 1 in bits 8-15, first plane above
    uint32_t notSet2[3];
    float blendRate;
    uint32_t visionSet; // low 5 bits
};
static_assert(sizeof(GfxVisionVolume) == 36);

// A view's exposure and vision-volume state, kept with the client's view record.
struct GfxViewVolumeState {
    float exposure;
    float exposureScale; // 2^-exposure
    uint8_t visionMask;
    int16_t currentVision;  // -1 none
    int16_t previousVision; // -1 none
    float visionWeights[GFX_VISION_SET_COUNT];
};

struct GfxDepthOfField {
    float viewModelStart;
    float viewModelEnd;
    float nearStart;
    float nearEnd;
    float farStart;
    float farEnd;
    float nearBlur;
    float farBlur;
    float bias;
};

struct GfxFilm {
    bool enabled;
    float vectors[GFX_FILM_VECTOR_COUNT][4];
    // The colour-table rows the film looks up when the scripts name none, and the weights of the
    // table's lookups.
    int16_t lutRows[2];
    float lutBlend[4];
};

// The fade timer of a timed screen effect (ms): the fade started at startTime, was last brought
// up to date at currentTime and lasts duration (0: not fading).
struct GfxEffectTimer {
    int startTime;
    int currentTime;
    int duration;
};

struct GfxWaterSheeting {
    float radius;
    float magnitude;
    float distortionScale[2];
    float unused[2];
    GfxEffectTimer timer;
    bool active;
};

struct GfxFlame {
    float magnitude;
    float distortionScale[2];
    float fps;
    GfxEffectTimer timer;
};

struct GfxRevive {
    float enabled;
    float edgeColorTemp;
    float edgeSaturation;
    // Per colour channel.
    float edgeScale[3];
    float edgeContrast[3];
    float edgeOffset[3];
    float edgeMaskAdjust;
    float edgeAmount;
};

// The post-effect blocks a view's record carries (the client game fills them) and the resolved
// copy each view gets.
struct GfxPostFxBlocks {
    GfxDepthOfField dof;
    GfxFilm film;
    float colorLevels[GFX_COLOR_LEVEL_VECTOR_COUNT][4];
    float doubleVision[7];
    GfxWaterSheeting waterSheeting;
    GfxFlame flame[GFX_FLAME_BLOCK_COUNT];
    GfxRevive revive;
    float poisonValue;
    float poisonAmount;
    // The scripts' colour-table row; with the top bit set, the film's own rows.
    uint16_t lutScriptIndex;
    float diffuseStrength;
    float specularStrength;
    float rimIntensity;
    float genericSceneVectors[GFX_GENERIC_SCENE_VECTOR_COUNT][4];
    float visionBlock[4];
    float volumeEffect[4];
    float exposurePass[GFX_EXPOSURE_PASS_COUNT];
};

// What the back end's post effects read of a view.
struct GfxPostFxInfo {
    GfxPostFxBlocks blocks;
    bool dofActive;
    int visionFrom;
    int visionTo;
    float visionLerp;
    float visionLerpInv;
    float exposure;
    float hdrScale;
    float blurRadius;
};

// The planes of a world volume: a point is inside when its distance to every one is 0 or less.
// A range past the world's planes holds nothing. minInsideDepth, when given, is lowered to the
// least depth inside (negated distance) of the planes tested that the point is not outside of.
bool R_PointInWorldVolume(const float point[3], const GfxWorldSpan &planes, uint32_t firstPlane,
                          uint32_t planeCount, float *minInsideDepth);

void R_UpdateShadowVolumes(const float origin[3]);
bool R_IsPointInLightVolume(const float point[3], int volumeIndex);
int R_FindExposureVolume(const float point[3], float *inOutDist);
void R_UpdateExposure(const refdef_t *refdef);
int R_FindVisionVolume(const float point[3], uint32_t mask);
// The view record's volume state at its origin (with the fog state, R_InitRefdefVolumes).
void R_InitRefdefViewVolumes(refdef_t *refdef);

void R_SetupSun();
void R_LerpSunDirection(int endTime, float out[3], const float from[3], const float to[3], int beginTime, int now);
// The script's override of the sun: a direction (blended from start to end between two times
// when lerp is set) and, when colorSet, a colour.
struct GfxScriptSun {
    bool active;
    bool lerp;
    bool colorSet;
    float startDir[3];
    float endDir[3];
    int beginTime;
    int endTime;
    float color[3];
};
extern GfxScriptSun scriptSun;

void R_SetupDepthOfField(GfxViewInfo *viewInfo, const GfxSceneParms *sceneParms);
void R_SetupFilm(const GfxSceneParms *sceneParms, GfxViewInfo *viewInfo, const refdef_t *refdef);
void R_SetupColorLevels(GfxViewInfo *viewInfo, const GfxSceneParms *sceneParms);
void R_SetupPrimaryLightStrength(GfxViewInfo *viewInfo, const GfxSceneParms *sceneParms);
void R_SetupRimIntensity(GfxViewInfo *viewInfo, const GfxSceneParms *sceneParms);
void R_SetupGenericSceneVectors(GfxViewInfo *viewInfo, const GfxSceneParms *sceneParms);
void R_SetupDoubleVision(GfxViewInfo *viewInfo, const GfxSceneParms *sceneParms);
void R_SetupWaterSheeting(GfxViewInfo *viewInfo, const GfxSceneParms *sceneParms);
void R_SetupFlame(GfxViewInfo *viewInfo, const GfxSceneParms *sceneParms, int block);
void R_SetupRevive(GfxViewInfo *viewInfo, const GfxSceneParms *sceneParms);
void R_SetupPoison(GfxViewInfo *viewInfo, const GfxSceneParms *sceneParms);
void R_SetupExposure(GfxViewInfo *viewInfo, const refdef_t *refdef);
// The view index's full-screen quad follows the view's scene viewport (white, texture
// coordinates 0 to 1); its vertices go to the device.
void R_SetViewQuadMesh(GfxViewInfo *viewInfo, int viewInfoIndex);
struct GfxQuadMeshData;
const GfxQuadMeshData *R_GetViewQuadMesh(int viewInfoIndex);
// The quads' device buffers released; each view builds its quad again.
void R_ReleaseViewQuadMeshes();
// Every post-effect setter of a view, in the frame's order.
void R_SetupViewPostEffects(GfxViewInfo *viewInfo, const GfxSceneParms *sceneParms, const refdef_t *refdef);
