#pragma once
// Fog: each view's fog record of the frame, resolved from the world's fog volumes (blended over
// time as the view moves between them, scaled by the multiplier volume holding the view) or, in a
// world without fog volumes, from the client's script fog blending toward its target.
#include <cstddef>
#include <cstdint>

// The frame's fog record, which the back end turns into the fog shader constants. The script fog
// keeps its previous, target and current records in the same layout.
struct GfxFog {
    int32_t startTime;  // ms
    int32_t finishTime; // ms
    float color[3];
    float colorScale;
    float fogStart;
    float density;
    float heightDensity;
    float baseHeight;
    float sunFogColor[3];
    float sunFogOpacity;
    float sunFogDir[3];
    float sunFogStartAngle; // degrees
    float sunFogEndAngle;   // degrees
    float maxDensity;
};
static_assert(sizeof(GfxFog) == 80);
static_assert(offsetof(GfxFog, fogStart) == 24 && offsetof(GfxFog, sunFogDir) == 56);

// The fog variables of a local client's script fog.
enum GfxFogVar : int {
    FOG_NONE = 0,    // all zero
    FOG_SCRIPT = 1,  // what the server scripts set
    FOG_CURRENT = 2, // blended each frame from FOG_LAST toward FOG_TARGET
    FOG_LAST = 3,
    FOG_TARGET = 4,
    FOG_PRESET = 5,
    FOG_COUNT = 6,
};

// One local client's script fog: its records by fog variable and the variable in use (FOG_NONE:
// the client has no fog).
struct GfxClientFog {
    GfxFog fogs[FOG_COUNT];
    int32_t fogVar;
};

enum : int {
    GFX_WORLD_FOG_SETTINGS_COUNT = 16,
    GFX_FOG_MULTIPLIER_COUNT = 6,
};

// The world's fog settings: the default block and one per fog volume.
struct GfxWorldFogSettings {
    float baseDist;
    float halfDist;
    float baseHeight;
    float halfHeight;
    float sunPitch; // degrees
    float sunYaw;
    float sunInner;
    float sunOuter;
    float color[3];
    float opacity;
    float sunColor[3];
    float sunOpacity;
};
static_assert(sizeof(GfxWorldFogSettings) == GFX_WORLD_FOG_SETTINGS_COUNT * 4);

// A world fog volume as the world stores it (100 bytes).
struct GfxWorldFogVolume {
    uint32_t notSet[3];
    uint32_t planeWord; // bank bits 0-7, plane count - 1 in bits 8-15, first plane in bits 16-31
    uint32_t notSet2[3];
    float blendRate;    // per ms
    int32_t scriptId;   // the id the client scripts know the volume by
    GfxWorldFogSettings settings;
};
static_assert(sizeof(GfxWorldFogVolume) == 100);
static_assert(offsetof(GfxWorldFogVolume, blendRate) == 28 && offsetof(GfxWorldFogVolume, settings) == 36);

// The multipliers a fog modifier volume applies, in record order.
enum : int {
    FOG_MULT_HALF_DIST = 0,
    FOG_MULT_UNUSED = 1,
    FOG_MULT_RED = 2,
    FOG_MULT_GREEN = 3,
    FOG_MULT_BLUE = 4,
    FOG_MULT_OPACITY = 5,
};

// A world fog modifier (multiplier) volume (48 bytes).
struct GfxWorldFogModifierVolume {
    uint32_t planeWord; // packed as a fog volume's
    uint32_t notSet[3];
    uint32_t bankMask;
    float blendRate;
    float multipliers[GFX_FOG_MULTIPLIER_COUNT];
};
static_assert(sizeof(GfxWorldFogModifierVolume) == 48);
static_assert(offsetof(GfxWorldFogModifierVolume, blendRate) == 20);

// A view's fog volume state, kept with the client's view record from frame to frame.
struct GfxFogVolumeState {
    bool fogVolumeActive;
    bool useRealTime; // blend by the system clock instead of the view's time
    bool forceSnap;   // consumed by the next R_SetupFog
    uint16_t bankMask;
    int16_t currentVolume;  // -1: the world default
    int16_t previousVolume; // -1: the world default
    int32_t blendStartTime;
    float switchOrigin[3];
    GfxWorldFogSettings current;
    GfxWorldFogSettings from;
    int32_t multiplierVolume; // -1: none
    int32_t multiplierBlendStart;
    float multiplierBlendRate;
    float storedMultipliers[GFX_FOG_MULTIPLIER_COUNT];
    float multipliers[GFX_FOG_MULTIPLIER_COUNT];
    float lastOrigin[3];
};

struct refdef_t;

// (3 - 2x) x^2: the ease of every volume blend.
inline float R_Smoothstep(float x)
{
    return (3.0f - 2.0f * x) * x * x;
}

void R_InitRefdefVolumes(refdef_t *refdef);
void R_UpdateFogVolumes(const refdef_t *refdef);
void R_SetupFog(const refdef_t *refdef);
// The first multiplier volume holding the point whose bank mask shares a bit with mask; -1 none.
int R_FindMultiplierVolume(const float point[3], uint32_t mask);
struct GfxWorldSpan;
// The first of the fog volumes whose bank bits share a bit with mask and whose planes (a span of
// normal and distance rows) hold the point; -1 for none.
int R_FindWorldFogVolume(const GfxWorldFogVolume *volumes, uint32_t count, const GfxWorldSpan &planes,
                         const float point[3], uint32_t mask);
// The loaded world's fog volumes and their planes; null, with count 0, without a world.
const GfxWorldFogVolume *R_GetWorldFogVolumes(uint32_t *count, const GfxWorldSpan **planes);
void R_DrawFogDebug(const refdef_t *refdef);
// The world's fog volumes and multiplier volumes, with the counts of planes they may name checked.
int R_GetWorldFogVolumeCount();
