#pragma once
// The immutable effect definition (fx) with its element definitions, the impact effect table
// (impactfx), and their parts, in the 32-bit layout fast files store them in.
#include <cstddef>
#include <cstdint>

struct FxEffectDef;
struct GfxLightDef;
struct Material;
struct XModel;

struct FxFloatRange {
    float base;
    float amplitude;
};

struct FxIntRange {
    int32_t base;
    int32_t amplitude;
};

struct FxElemAtlas {
    uint8_t behavior;
    uint8_t index;
    uint8_t fps;
    uint8_t loopCount;
    uint8_t colIndexBits;
    uint8_t rowIndexBits;
    uint16_t entryCount;
};
static_assert(sizeof(FxElemAtlas) == 8);

struct FxElemVelStateInFrame {
    float velocity[3];
    float velocityAmplitude[3];
    float totalDelta[3];
    float totalDeltaAmplitude[3];
};

struct FxElemVelStateSample {
    FxElemVelStateInFrame local;
    FxElemVelStateInFrame world;
};
static_assert(sizeof(FxElemVelStateSample) == 96);

struct FxElemVisualState {
    uint8_t color[4];
    float rotationDelta;
    float rotationTotal;
    float size[2];
    float scale;
};

struct FxElemVisStateSample {
    FxElemVisualState base;
    FxElemVisualState amplitude;
};
static_assert(sizeof(FxElemVisStateSample) == 48);

// Another effect an element names. The fast file stores the effect's name; loading replaces it
// with the registered effect.
union FxEffectDefRef {
    const FxEffectDef *handle;
    const char *name;
};

enum : uint8_t {
    FX_ELEM_TYPE_SPRITE_BILLBOARD = 0,
    FX_ELEM_TYPE_TRAIL = 5,
    FX_ELEM_TYPE_MODEL = 7,
    FX_ELEM_TYPE_OMNI_LIGHT = 8,
    FX_ELEM_TYPE_SPOT_LIGHT = 9,
    FX_ELEM_TYPE_SOUND = 10,
    FX_ELEM_TYPE_DECAL = 11,
    FX_ELEM_TYPE_RUNNER = 12,
};

union FxElemVisuals {
    const void *anonymous;
    Material *material;
    XModel *model;
    FxEffectDefRef effectDef;
    GfxLightDef *lightDef;
    const char *soundName;
};
static_assert(sizeof(FxElemVisuals) == 4);

struct FxElemMarkVisuals {
    Material *materials[2];
};
static_assert(sizeof(FxElemMarkVisuals) == 8);

union FxElemDefVisuals {
    FxElemMarkVisuals *markArray;
    FxElemVisuals *array;
    FxElemVisuals instance;
};
static_assert(sizeof(FxElemDefVisuals) == 4);

struct FxTrailVertex {
    float pos[2];
    float normal[2];
    float texCoord;
};
static_assert(sizeof(FxTrailVertex) == 20);

struct FxTrailDef {
    int32_t scrollTimeMsec;
    int32_t repeatDist;
    int32_t splitDist;
    int32_t vertCount;
    FxTrailVertex *verts;
    int32_t indCount;
    uint16_t *inds;
};
static_assert(sizeof(FxTrailDef) == 28);
static_assert(offsetof(FxTrailDef, verts) == 16 && offsetof(FxTrailDef, inds) == 24);

struct FxSpotLightDef {
    float fovInnerFraction;
    float startRadius;
    float endRadius;
};
static_assert(sizeof(FxSpotLightDef) == 12);

union FxElemExtendedDefPtr {
    FxTrailDef *trailDef;
    FxSpotLightDef *spotLightDef;
    void *unknownDef;
};

struct FxElemDef {
    uint32_t flags;
    union {
        struct {
            int32_t intervalMsec;
            int32_t count;
        } looping;
        FxIntRange countRange;
    } spawn;
    FxFloatRange spawnRange;
    FxFloatRange fadeInRange;
    FxFloatRange fadeOutRange;
    float spawnFrustumCullRadius;
    FxIntRange spawnDelayMsec;
    FxIntRange lifeSpanMsec;
    FxFloatRange spawnOrigin[3];
    FxFloatRange spawnOffsetRadius;
    FxFloatRange spawnOffsetHeight;
    FxFloatRange spawnAngles[3];
    FxFloatRange angularVelocity[3];
    FxFloatRange initialRotation;
    uint32_t rotationAxis;
    FxFloatRange gravity;
    FxFloatRange reflectionFactor;
    FxElemAtlas atlas;
    float windInfluence;
    uint8_t elemType;
    uint8_t visualCount;
    uint8_t velIntervalCount;
    uint8_t visStateIntervalCount;
    FxElemVelStateSample *velSamples;
    FxElemVisStateSample *visSamples;
    FxElemDefVisuals visuals;
    float collMins[3];
    float collMaxs[3];
    FxEffectDefRef effectOnImpact;
    FxEffectDefRef effectOnDeath;
    FxEffectDefRef effectEmitted;
    FxFloatRange emitDist;
    FxFloatRange emitDistVariance;
    FxEffectDefRef effectAttached;
    FxElemExtendedDefPtr extended;
    uint8_t sortOrder;
    uint8_t lightingFrac;
    int16_t alphaFadeTimeMsec;
    int16_t maxWindStrength;
    int16_t spawnIntervalAtMaxWind;
    int16_t lifespanAtMaxWind;
    uint16_t pad;
    union {
        struct {
            float topWidth;
            float bottomWidth;
        } billboard;
        FxIntRange cloudDensity;
    } shape;
    const char *spawnSound;
    float billboardPivot[2];
};
static_assert(sizeof(FxElemDef) == 292);
static_assert(offsetof(FxElemDef, elemType) == 184 && offsetof(FxElemDef, velSamples) == 188);
static_assert(offsetof(FxElemDef, visSamples) == 192 && offsetof(FxElemDef, visuals) == 196);
static_assert(offsetof(FxElemDef, effectOnImpact) == 224 && offsetof(FxElemDef, effectEmitted) == 232);
static_assert(offsetof(FxElemDef, effectAttached) == 252 && offsetof(FxElemDef, extended) == 256);
static_assert(offsetof(FxElemDef, spawnSound) == 280);

struct FxEffectDef {
    const char *name;
    uint16_t flags;
    uint8_t priority;
    uint8_t pad;
    int16_t elemDefCountLooping;
    int16_t elemDefCountOneShot;
    int16_t elemDefCountEmission;
    uint16_t pad2;
    int32_t totalSize;
    int32_t msecLoopingLife;
    int32_t msecNonLoopingLife;
    FxElemDef *elemDefs;
    float boundingBoxDim[3];
    float boundingBoxCentre[3];
    float occlusionQueryDepthBias;
    int32_t occlusionQueryFadeIn;
    int32_t occlusionQueryFadeOut;
    FxFloatRange occlusionQueryScaleRange;
};
static_assert(sizeof(FxEffectDef) == 76);
static_assert(offsetof(FxEffectDef, elemDefCountLooping) == 8 && offsetof(FxEffectDef, elemDefs) == 28);

enum : int {
    FX_IMPACT_SURFACE_TYPES = 21,
    FX_IMPACT_NONFLESH = 32,
    FX_IMPACT_FLESH = 4,
};

struct FxImpactEntry {
    FxEffectDef *nonflesh[FX_IMPACT_NONFLESH];
    FxEffectDef *flesh[FX_IMPACT_FLESH];
};
static_assert(sizeof(FxImpactEntry) == 144);

struct FxImpactTable {
    const char *name;
    FxImpactEntry *table; // one entry per surface type
};
static_assert(sizeof(FxImpactTable) == 8);
