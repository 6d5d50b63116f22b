#pragma once
// Lighting handles of models. A handle names a slot whose light-grid sample stays valid while the
// model stays put, and a 4 x 4 texel block of the model-lighting image. Handles 1..4096 belong to
// static models (one each while visible, sampled once when given), 4097..8192 to moving models
// (sampled again when they move). A dynamic slot used in frame N goes to another model from
// frame N + 3 on; a static one once its last use lies more than 3 frames back.
#include <atomic>
#include <cstdint>

#include "gfx_d3d/r_gfxworld.h"

enum : int {
    MODEL_LIGHTING_XMODEL_LIMIT = 4096,
    MODEL_LIGHTING_TOTAL_LIMIT = 8192,
    MODEL_LIGHTING_STATIC_LIMIT = MODEL_LIGHTING_TOTAL_LIMIT - MODEL_LIGHTING_XMODEL_LIMIT,
    MODEL_LIGHTING_IMAGE_WIDTH = 512,
    MODEL_LIGHTING_IMAGE_HEIGHT = 256,
    MODEL_LIGHTING_FRAMES = 4,
    MODEL_LIGHTING_WORDS = MODEL_LIGHTING_XMODEL_LIMIT / 32,
    SMODEL_LIGHTING_MAX_MODELS = 16384,
    SMODEL_LIGHTING_WORDS = SMODEL_LIGHTING_MAX_MODELS / 32,
    MODEL_LIGHTING_NO_LIGHT = 255,
};

// What a model's lighting gave: its primary light (255 = none), reflection probe and handle.
struct GfxModelLightingInfo {
    uint8_t primaryLightIndex;
    uint8_t reflectionProbeIndex; // below 32
    uint16_t handle;
};
static_assert(sizeof(GfxModelLightingInfo) == 4);

// A dynamic slot's sample: three rows of lighting coefficients and the primary light's visibility.
struct GfxModelLightingEntry {
    float sh[3][4];
    float visibility;
};
static_assert(sizeof(GfxModelLightingEntry) == 52);

struct ModelLightGlob {
    int xmodelEntryLimit;
    int totalEntryLimit;
    float (*cachedOrigins)[3];
    GfxModelLightingInfo *lightingInfo;
    GfxModelLightingEntry *lightingData;
    std::atomic<uint32_t> freeBits[MODEL_LIGHTING_FRAMES][MODEL_LIGHTING_WORDS]; // set = free
    uint32_t frameSlot;
    bool full;
    uint32_t cursor;
};

struct SModelLightGlob {
    struct {
        int entryLimit;
        int assignedCount;
        bool anyNewLighting;
    } local;
    uint32_t lightingBits[SMODEL_LIGHTING_WORDS];
    uint16_t owner[MODEL_LIGHTING_STATIC_LIMIT];
    uint32_t lastUsedFrame[MODEL_LIGHTING_STATIC_LIMIT];
    uint32_t frame;
    uint16_t reclaim[MODEL_LIGHTING_STATIC_LIMIT];
    int reclaimCount;
};

extern ModelLightGlob modelLightGlob;
extern SModelLightGlob smodelLightGlob;

void R_AllocModelLightingGlobal();
void R_ResetModelLighting();
void R_ClearStaticModelLightingAssignments();
void R_ModelLightingBeginFrame();
int R_ModelLightingIndexFromHandle(uint16_t handle);
// The handle a moving model lights with this frame (0 when none could be had) and its lighting.
// The cached handle, kept by the caller between frames, is reused while the model lies within
// reuseDistanceSq of where it was sampled (exactly there when reuseDistanceSq <= 0); a cached
// value that names no dynamic slot counts as none.
uint16_t R_GetXModelLightingHandle(const float origin[3], float reuseDistanceSq, int flagged,
                                   uint16_t *cachedLightingHandle, GfxModelLightingInfo *lightingInfoOut);
// True when the static model has its handle for this frame.
bool R_AllocStaticModelLighting(GfxStaticModelDrawInst *drawInst, uint32_t smodelIndex);
void R_ClearStaticModelLightingBits();
void R_SetAllStaticModelLighting();
void R_SetStaticModelLighting(uint32_t smodelIndex);
// The texel block's centre of a handle, as the shaders look it up.
void R_ModelLightingCoordsForHandle(uint16_t handle, float *u, float *v);
// Packed static lighting: 12 floats in -16..16 as u16 and back.
uint16_t R_PackStaticModelLighting(float x);
float R_UnpackStaticModelLighting(uint16_t packed);

struct GfxCmdBufInput;
struct GfxCmdBufSourceState;
void R_SetModelLightingLookupScale(GfxCmdBufInput *input);
void R_SetModelLightingCoordsForHandle(uint16_t handle, GfxCmdBufSourceState *source);
void R_SetStaticModelLightingCoords(const GfxStaticModelDrawInst *drawInst, GfxCmdBufSourceState *source);
