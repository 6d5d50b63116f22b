/*
 * These records hold one effect as its text form gives it, in wide plain types with fixed room,
 * before it is packed into FxEffectDef and FxElemDef. One FxEditorEffectDef carries its elements
 * inline, and each element carries its own visuals and trail cross-section inline, so filling them
 * needs no allocation. Curves, sounds and other effects are only pointed at. Many fields are wider
 * here than in the runtime definition, so a value that fits here may not fit there.
 */
#pragma once
// The editor-side records an effect file is read into; the conversion builds the runtime
// definition from them and they are dropped right after.
#include <cstdint>

#include "EffectsCore/fx_effectdef.h"

struct FxCurve;

// These limits size the arrays below, so whoever fills a record has to check its count against
// them first.
enum : int {
    FX_EDITOR_ELEM_MAX = 32,
    FX_EDITOR_VISUALS_MAX = 32,
    FX_EDITOR_MARK_VISUALS_MAX = 16,
    // A mark visual is two material pointers, so 16 of them take the same 128 bytes as 32 plain
    // visuals.
    FX_EDITOR_TRAIL_VERTS_MAX = 64,
    FX_EDITOR_TRAIL_INDS_MAX = 128,
    FX_EDITOR_EFFECT_NAME_SIZE = 64,
    FX_EDITOR_ELEM_NAME_SIZE = 256,
    FX_ELEM_TYPE_NONE = FX_ELEM_TYPE_COUNT, // no visual type given yet
};

// Editor flags (FxEditorElemDef::editorFlags).
enum : uint32_t {
    // These bits are numbered apart from the FX_ELEM_ flags: 0x40 is a random rotation delta here
    // but a run mode in FxElemDef::flags. The two words must not be mixed.
    FX_ED_FLAG_LOOPING = 0x1,
    FX_ED_FLAG_USE_RANDOM_COLOR = 0x2,
    FX_ED_FLAG_USE_RANDOM_ALPHA = 0x4,
    FX_ED_FLAG_USE_RANDOM_SIZE_0 = 0x8,
    FX_ED_FLAG_USE_RANDOM_SIZE_1 = 0x10,
    FX_ED_FLAG_USE_RANDOM_SCALE = 0x20,
    FX_ED_FLAG_USE_RANDOM_ROTATION_DELTA = 0x40,
    FX_ED_FLAG_MODULATE_COLOR_BY_ALPHA = 0x80,
    FX_ED_FLAG_USE_RANDOM_VELOCITY_0 = 0x100,
    FX_ED_FLAG_USE_RANDOM_VELOCITY_1 = 0x200,
    FX_ED_FLAG_BACKCOMPAT_VELOCITY = 0x400,
    FX_ED_FLAG_ABSOLUTE_VELOCITY_0 = 0x800,
    FX_ED_FLAG_ABSOLUTE_VELOCITY_1 = 0x1000,
    FX_ED_FLAG_PLAY_ON_TOUCH = 0x2000,
    FX_ED_FLAG_PLAY_ON_DEATH = 0x4000,
    FX_ED_FLAG_PLAY_ON_RUN = 0x8000,
    FX_ED_FLAG_BOUNDING_SPHERE = 0x10000,
    FX_ED_FLAG_PLAY_ATTACHED = 0x40000,
    FX_ED_FLAG_DISABLED = 0x80000000,
};

// FxElemAtlas keeps most of these in single bytes, so values above 255 have no room there.
struct FxEditorAtlas {
    int behavior;
    int index;
    int fps;
    int loopCount;
    int indexRange;
    int colIndexBits;
    int rowIndexBits;
    int entryCount;
};

// The cross-section as the file gives it: positions and texture coordinates, and pairs of
// indices, one pair a segment.
struct FxEditorTrailDef {
    FxTrailVertex verts[FX_EDITOR_TRAIL_VERTS_MAX];
    int vertCount;
    uint16_t inds[FX_EDITOR_TRAIL_INDS_MAX];
    // Counts single indices, not pairs: a full array of 128 describes 64 segments.
    int indCount;
};

struct FxEditorElemDef {
    char name[FX_EDITOR_ELEM_NAME_SIZE];
    uint32_t editorFlags;
    uint32_t flags;
    FxFloatRange spawnRange;
    FxFloatRange fadeInRange;
    FxFloatRange fadeOutRange;
    float spawnFrustumCullRadius;
    // Looping and one-shot spawn values have separate room here, while FxElemDef overlays them in
    // one union and can keep only one of the two.
    struct {
        int32_t intervalMsec;
        int32_t count;
    } spawnLooping;
    FxIntRange spawnOneShot;
    FxIntRange spawnDelayMsec;
    FxIntRange lifeSpanMsec;
    FxFloatRange spawnOrigin[3];
    FxFloatRange spawnOffsetRadius;
    FxFloatRange spawnOffsetHeight;
    FxFloatRange spawnAngles[3];     // degrees
    FxFloatRange angularVelocity[3]; // degrees per second
    FxFloatRange initialRotation;    // degrees
    // Four floats here, against a single packed 32-bit word in FxElemDef.
    float rotationAxis[4];
    FxFloatRange gravity;
    FxFloatRange elasticity;
    FxEditorAtlas atlas;
    float windInfluence;
    // Graph 0 and 1 for x, y and z, each with a first and a second curve.
    float velScale[2][3];
    const FxCurve *velShape[2][3][2];
    float rotationScale;
    const FxCurve *rotationShape[2];
    float sizeScale[2];
    const FxCurve *sizeShape[2][2];
    float scaleScale;
    const FxCurve *scaleShape[2];
    const FxCurve *colorShape[2]; // three dimensions
    const FxCurve *alphaShape[2];
    float lightingFrac;
    float collOffset[3];
    float collRadius;
    const FxEffectDef *effectOnImpact;
    const FxEffectDef *effectOnDeath;
    int sortOrder;
    const FxEffectDef *effectEmitted;
    FxFloatRange emitDist;
    FxFloatRange emitDistVariance;
    const FxEffectDef *effectAttached;
    // May also hold FX_ELEM_TYPE_NONE, which equals FX_ELEM_TYPE_COUNT and is no valid runtime
    // type.
    uint8_t elemType;
    int visualCount;
    // The two arrays share storage, so writing one destroys the other; visualCount counts entries
    // of whichever is in use.
    union {
        FxElemVisuals visuals[FX_EDITOR_VISUALS_MAX];
        FxElemMarkVisuals markVisuals[FX_EDITOR_MARK_VISUALS_MAX];
    };
    int trailSplitDist;
    int trailRepeatDist;
    // FxTrailDef stores its scroll time as whole milliseconds.
    float trailScrollTime; // seconds
    FxEditorTrailDef trailDef;
    // This and the three wind values below are 16-bit in FxElemDef, which tops out at 32767.
    int alphaFadeTimeMsec;
    int maxWindStrength;
    int spawnIntervalAtMaxWind;
    int lifespanAtMaxWind;
    float billboardTopWidth;
    float billboardBottomWidth;
    const char *spawnSound;
    FxIntRange cloudDensity;
    float billboardPivot[2];
    float spotLightFovInnerFraction;
    float spotLightStartRadius;
    float spotLightEndRadius;
};

struct FxEditorEffectDef {
    char name[FX_EDITOR_EFFECT_NAME_SIZE];
    int elemCount;
    uint16_t flags; // the ef* flags
    uint8_t priority;
    float boundingBoxMin[3];
    float boundingBoxMax[3];
    float boundingBoxCentre[3];
    float boundingBoxDim[3];
    float occlusionQueryDepthBias;
    int occlusionQueryFadeIn;
    int occlusionQueryFadeOut;
    FxFloatRange occlusionQueryScaleRange;
    // The elements sit inside the record. Names and trail cross-sections alone take 1792 bytes
    // each, over 57000 for all 32, so the record is a poor fit for a small stack.
    FxEditorElemDef elems[FX_EDITOR_ELEM_MAX];
};
