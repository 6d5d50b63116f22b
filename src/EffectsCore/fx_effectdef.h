/*
 * These structures are the read-only data that spawning, updating and drawing work from. An
 * FxEffectDef points at one contiguous array of FxElemDef, and each element points on to its
 * samples, visuals and an optional part that depends on its type. Several unions carry no tag of
 * their own; elemType, visualCount or the element's place in the effect tells which member is
 * live. The static_asserts pin sizes and offsets because stored data is laid out to match, so
 * fields cannot be moved, added or resized freely. The pointer sizes they assume hold only for a
 * 32-bit build.
 */
#pragma once
// The immutable effect definition (fx) with its element definitions, the impact effect table
// (impactfx), and their parts, in the 32-bit layout fast files store them in.
#include <cstddef>
#include <cstdint>

struct FxEffectDef;
struct GfxLightDef;
struct Material;
struct XModel;

// A value is drawn as base + r * amplitude with r a random fraction: base 10 and amplitude 5 give
// 10 up to 15. Zero amplitude makes it constant.
struct FxFloatRange {
    float base;
    float amplitude;
};

// Both ends can be drawn, since amplitude + 1 is what gets scaled: base 100, amplitude 50 and the
// highest 16-bit draw 65535 give 100 + (65535 * 51 >> 16) = 150.
struct FxIntRange {
    int32_t base;
    int32_t amplitude;
};

struct FxElemAtlas {
    // The most frames an atlas holds (the low 9 bits of entryCount).
    static constexpr int ENTRY_COUNT_MAX = 256;
    uint8_t behavior;
    uint8_t index;
    uint8_t fps;
    uint8_t loopCount;
    uint8_t colIndexBits;
    uint8_t rowIndexBits;
    // A full atlas of 256 frames is 0x100, which needs the ninth bit; masking with 0xFF would turn
    // it into 0.
    uint16_t entryCount;
};
static_assert(sizeof(FxElemAtlas) == 8);

// Each quantity is a base with its random amplitude beside it, so one sample serves elements with
// different seeds.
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

// A whole second state serves as the amplitude, so both halves must keep the same layout.
struct FxElemVisStateSample {
    FxElemVisualState base;
    FxElemVisualState amplitude;
};
static_assert(sizeof(FxElemVisStateSample) == 48);

// Another effect an element names. The fast file stores the effect's name; loading replaces it
// with the registered effect.
union FxEffectDefRef {
    // The two members overlay one pointer: reading handle before loading has replaced the name
    // would treat text as an effect definition.
    const FxEffectDef *handle;
    const char *name;
};

// The order carries meaning, as code compares against the LAST_ values: FX_ElemClass takes types
// above FX_ELEM_TYPE_LAST_SPRITE as non-sprites, clouds apart. The numbers are also stored in the
// data, so a new type cannot be slipped in between.
enum : uint8_t {
    FX_ELEM_TYPE_SPRITE_BILLBOARD = 0,
    FX_ELEM_TYPE_SPRITE_ORIENTED = 1,
    FX_ELEM_TYPE_SPRITE_ROTATED = 2,
    FX_ELEM_TYPE_TAIL = 3,
    FX_ELEM_TYPE_LINE = 4,
    FX_ELEM_TYPE_TRAIL = 5,
    FX_ELEM_TYPE_CLOUD = 6,
    FX_ELEM_TYPE_MODEL = 7,
    FX_ELEM_TYPE_OMNI_LIGHT = 8,
    FX_ELEM_TYPE_SPOT_LIGHT = 9,
    FX_ELEM_TYPE_SOUND = 10,
    FX_ELEM_TYPE_DECAL = 11,
    FX_ELEM_TYPE_RUNNER = 12,
    // Types at or above this are unknown; FX_SpawnElem spawns nothing for them.
    FX_ELEM_TYPE_COUNT = 13,
    FX_ELEM_TYPE_LAST_SPRITE = 5, // types up to here are built as vertex geometry
    FX_ELEM_TYPE_LAST_DRAWN = 9,  // types up to here have a draw handler
};

// Element flags (FxElemDef::flags).
enum : uint32_t {
    FX_ELEM_SPAWN_RELATIVE_TO_EFFECT = 0x00000002,
    FX_ELEM_SPAWN_FRUSTUM_CULL = 0x00000004,
    FX_ELEM_RUNNER_USES_RAND_ROT = 0x00000008,
    FX_ELEM_SPAWN_OFFSET_NONE = 0x00000000,
    FX_ELEM_SPAWN_OFFSET_SPHERE = 0x00000010,
    FX_ELEM_SPAWN_OFFSET_CYLINDER = 0x00000020,
    // A two-bit field rather than two switches: mask first, then compare with one of the offset
    // values.
    FX_ELEM_SPAWN_OFFSET_MASK = 0x00000030,
    FX_ELEM_RUN_RELATIVE_TO_WORLD = 0x00000000,
    FX_ELEM_RUN_RELATIVE_TO_SPAWN = 0x00000040,
    FX_ELEM_RUN_RELATIVE_TO_EFFECT = 0x00000080,
    FX_ELEM_RUN_RELATIVE_TO_OFFSET = 0x000000C0,
    FX_ELEM_RUN_RELATIVE_TO_OFFSET_EFFECT_NOW = 0x00000100,
    // The run mode is a three-bit number. RELATIVE_TO_OFFSET (0xC0) contains the bits of
    // RELATIVE_TO_SPAWN (0x40) and RELATIVE_TO_EFFECT (0x80), so testing a single bit picks the
    // wrong mode; mask and compare instead.
    FX_ELEM_RUN_MASK = 0x000001C0,
    FX_ELEM_USE_COLLISION = 0x00000200,
    FX_ELEM_DIE_ON_TOUCH = 0x00000400,
    FX_ELEM_DRAW_PAST_FOG = 0x00000800,
    FX_ELEM_DRAW_WITH_VIEWMODEL = 0x00001000,
    FX_ELEM_BLOCK_SIGHT = 0x00002000,
    FX_ELEM_USE_ITEM_CLIP = 0x00004000,
    FX_ELEM_USE_OCCLUSION_QUERY = 0x00008000,
    FX_ELEM_IS_SUPERFLARE = 0x00010000,
    FX_ELEM_USE_THERMAL = 0x00020000,
    FX_ELEM_DISABLE_ALPHA_CULLING = 0x00040000,
    FX_ELEM_USE_WORLD_UP = 0x00080000,
    FX_ELEM_ALIGN_VIEWPOINT = 0x00100000,
    FX_ELEM_USE_BILLBOARD_PIVOT = 0x00200000,
    FX_ELEM_USE_GAUSSIAN_CLOUD = 0x00400000,
    FX_ELEM_USE_ROTATION_AXIS = 0x00800000,
    FX_ELEM_HAS_VELOCITY_GRAPH_LOCAL = 0x01000000,
    FX_ELEM_HAS_VELOCITY_GRAPH_WORLD = 0x02000000,
    FX_ELEM_HAS_GRAVITY = 0x04000000,
    FX_ELEM_USE_MODEL_PHYSICS = 0x08000000,
    FX_ELEM_NON_UNIFORM_SCALE = 0x10000000,
    FX_ELEM_FLAME_CHUNK = 0x20000000,
    FX_ELEM_HAS_REFLECTION = 0x40000000,
    FX_ELEM_IS_MATURE_CONTENT = 0x80000000,
};

// Effect flags (FxEffectDef::flags).
enum : uint16_t {
    FX_DEF_HAS_LIT_ELEMS = 0x0001,
    FX_DEF_HAS_SPOT_LIGHT = 0x0002,
    FX_DEF_USE_BOUNDING_BOX = 0x0004,
    FX_DEF_LOCAL_BOUNDING_BOX = 0x0008,
    FX_DEF_HAS_OMNI_LIGHT = 0x0010,
    FX_DEF_HAS_MODEL = 0x0020,
    FX_DEF_HAS_SOUND = 0x0040,
    FX_DEF_HAS_RUNNER = 0x0080,
    FX_DEF_HAS_TRAIL = 0x0100,
    FX_DEF_SPAWN_CULL_BOUNDING_BOX = 0x0200,
    FX_DEF_PORTALLED_BOUNDING_BOX = 0x0400,
    FX_DEF_IGNORE_TELEPORTING = 0x0800,
    FX_DEF_CULLABLE = 0x8000,
};

// Atlas behavior bits (FxElemAtlas::behavior).
enum : uint8_t {
    FX_ATLAS_START_FIXED = 0x0,
    FX_ATLAS_START_RANDOM = 0x1,
    FX_ATLAS_START_INDEXED = 0x2,
    FX_ATLAS_START_FIXED_RANGE = 0x3,
    // The start mode fills the low two bits as a number: FIXED_RANGE is 3, which is also RANDOM
    // and INDEXED together, so it has to be compared after masking. The bits above are independent
    // switches.
    FX_ATLAS_START_MASK = 0x3,
    FX_ATLAS_PLAY_OVER_LIFE = 0x4,
    FX_ATLAS_LOOP_ONLY_N_TIMES = 0x8,
};

// The element's type decides the member: spawning reads soundName for sounds, effectDef for
// runners and model for models.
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

// With a visualCount of 1 the visual itself sits here as instance; with more, this is a pointer to
// an array. Reading the wrong one takes a material or model for an array, so go through
// FX_GetElemVisuals or FX_ElemVisualAt.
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
    // Counts single indices, of which two make one segment of the cross-section.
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

// Untagged like the visuals: elemType has to be checked before either typed pointer is followed.
union FxElemExtendedDefPtr {
    FxTrailDef *trailDef;
    FxSpotLightDef *spotLightDef;
    void *unknownDef;
};

struct FxElemDef {
    uint32_t flags;
    // Looping elements use interval and count, the others a random count range, in the same eight
    // bytes.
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
    // Packed form of an axis; physics spawning unpacks it only when FX_ELEM_USE_ROTATION_AXIS is
    // set.
    uint32_t rotationAxis;
    FxFloatRange gravity;
    FxFloatRange reflectionFactor;
    FxElemAtlas atlas;
    float windInfluence;
    uint8_t elemType;
    // A byte, so an element has at most 255 visuals, and zero is possible: visual lookups then
    // return null.
    uint8_t visualCount;
    uint8_t velIntervalCount;
    uint8_t visStateIntervalCount;
    FxElemVelStateSample *velSamples;
    FxElemVisStateSample *visSamples;
    FxElemDefVisuals visuals;
    float collMins[3];
    float collMaxs[3];
    // A set impact, death or emitted effect also keeps an element from being dropped at spawn for
    // having already outlived its life span.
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
    // Fills offset 270 so that the union after it starts on a four-byte boundary at 272.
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
// 292 is also the stride of the elemDefs array, so a changed size would misread each element after
// the first.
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
    // The three counts are signed, and together they give the length of elemDefs.
    // FX_IsSpawnableDef turns down a definition with a negative one.
    int16_t elemDefCountLooping;
    int16_t elemDefCountOneShot;
    int16_t elemDefCountEmission;
    uint16_t pad2;
    int32_t totalSize;
    int32_t msecLoopingLife;
    int32_t msecNonLoopingLife;
    // May be null only when the three counts add up to zero. Elements refer to their entry by
    // index, kept in a byte.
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

// 36 pointers of four bytes, 32 for non-flesh and 4 for flesh, make the 144 bytes asserted below.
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
