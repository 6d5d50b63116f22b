/*
 * Hands out lighting slots to moving and static models, fills them from the world's light grid and
 * passes the results to the shaders as code constants. Moving models claim slots from per-frame
 * free bitsets and sample at once; static models get a handle first, and a later pass over
 * lightingBits samples those marked. Setup must run before any handle is requested, since it sets
 * the limits and array pointers. R_ModelLightingBeginFrame then advances the frame, which is what
 * lets slots and handles pass to other models. Dynamic samples live in modelLightGlob, static ones
 * in packed form in the draw instances.
 */
#include "gfx_d3d/r_model_lighting.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "gfx_d3d/r_dpvs_sceneent.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_image.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_lightgrid_sample.h"
#include "gfx_d3d/r_view_constants.h"
#include "gfx_d3d/r_debug.h"
#include "gfx_d3d/r_warn.h"
#include "gfx_d3d/rb_state.h"
#include "qcommon/dvar_table.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "universal/com_vector.h"

ModelLightGlob modelLightGlob;
SModelLightGlob smodelLightGlob;

namespace {

enum : int {
    CONST_SRC_CODE_LIGHTING_LOOKUP_SCALE = 43,
    CONST_SRC_CODE_GRID_LIGHTING_COORDS_AND_VIS = 69,
    CONST_SRC_CODE_GRID_LIGHTING_SH_0 = 70,
    TEXTURE_SRC_CODE_MODEL_LIGHTING = 3,
    // A static handle may go to another model once its last use lies this many frames back.
    STATIC_HANDLE_REUSE_FRAMES = 3,
};

float s_cachedOrigins[MODEL_LIGHTING_XMODEL_LIMIT][3];
GfxModelLightingInfo s_lightingInfo[MODEL_LIGHTING_XMODEL_LIMIT];
GfxModelLightingEntry s_lightingData[MODEL_LIGHTING_XMODEL_LIMIT];

// back counts frames into the past. Adding the frame count first keeps the subtraction from going
// below zero: slot 1 with back 2 gives (1 + 4 - 2) % 4 = 3.
std::atomic<uint32_t> *FrameBits(uint32_t back)
{
    return modelLightGlob.freeBits[(modelLightGlob.frameSlot + MODEL_LIGHTING_FRAMES - back) % MODEL_LIGHTING_FRAMES];
}

bool CacheEnabled()
{
    // Unregistered counts as its default, on.
    return !r_cacheModelLighting || Dvar_GetBool(r_cacheModelLighting);
}

// A cached handle that names a dynamic slot, or -1.
int DynamicEntryOfHandle(uint16_t handle)
{
    if (handle <= MODEL_LIGHTING_STATIC_LIMIT || handle > modelLightGlob.totalEntryLimit)
        return -1;
    // Handle 4097 gives entry 0 and 8192 gives 4095; 0 and the static handles up to 4096 were
    // turned away above.
    return handle - 1 - MODEL_LIGHTING_STATIC_LIMIT;
}

// The slot may have gone to another model since the handle was cached; its origin was then
// overwritten, so the position test decides whether the sample still fits. After a reset the
// origins are FLT_MAX, which fails both forms of the test for ordinary positions.
bool Reusable(int entry, const float origin[3], float reuseDistanceSq)
{
    const float *cached = modelLightGlob.cachedOrigins[entry];
    const bool near = reuseDistanceSq <= 0.0f
                          ? cached[0] == origin[0] && cached[1] == origin[1] && cached[2] == origin[2]
                          : Vec3DistanceSq(cached, origin) < reuseDistanceSq;
    // A slot still carrying the no-light marker has been claimed but not fully sampled.
    return near && modelLightGlob.lightingInfo[entry].primaryLightIndex != MODEL_LIGHTING_NO_LIGHT;
}

// A slot free in this frame and the two before, claimed in this frame's set; -1 when none is.
int ClaimDynamicEntry()
{
    std::atomic<uint32_t> *current = FrameBits(0);
    const std::atomic<uint32_t> *prev1 = FrameBits(1);
    const std::atomic<uint32_t> *prev2 = FrameBits(2);
    // The search starts at the word that last gave a slot, and goes once round all the words.
    const uint32_t start = modelLightGlob.cursor % MODEL_LIGHTING_WORDS;
    uint32_t word = start;
    do {
        uint32_t bits = current[word].load();
        // A cleared bit in any of the three sets blocks the slot, because a recent frame may still
        // refer to its data.
        uint32_t avail = bits & prev1[word].load() & prev2[word].load();
        while (avail) {
            // The top bit is the word's first slot: word 3 with avail 0x20000000 has lead 2 and
            // yields entry 98.
            const int lead = std::countl_zero(avail);
            const uint32_t mask = 0x80000000u >> lead;
            if (current[word].compare_exchange_weak(bits, bits & ~mask)) {
                modelLightGlob.cursor = word;
                return int(word) * 32 + lead;
            }
            // A failed exchange has reloaded bits with the current value, so availability is
            // worked out again before the next try; a slot taken by another thread drops out here.
            avail = bits & prev1[word].load() & prev2[word].load();
        }
        word = (word + 1) % MODEL_LIGHTING_WORDS;
    } while (word != start);
    return -1;
}

void ShowLightingOrigin(const float origin[3])
{
    if (!Dvar_GetBool(r_showLightingOrigins))
        return;
    const vec4_t color = {1.0f, 1.0f, 0.0f, 1.0f};
    const vec3_t mins = {origin[0] - 1.0f, origin[1] - 1.0f, origin[2] - 1.0f};
    const vec3_t maxs = {origin[0] + 1.0f, origin[1] + 1.0f, origin[2] + 1.0f};
    R_AddDebugBox(R_GetFrameDebugGlobals(), mins, maxs, color);
}

// A light index the world has, else none: grids from fast files are not checked against the
// world's light list.
uint8_t WorldLightOrNone(uint32_t light)
{
    const GfxWorld *world = rgp.world;
    // Index 0 serves as "none" here. Refusing 255 and above avoids truncation to a byte and keeps
    // a sampled slot from ever carrying the marker that Reusable rejects.
    return world && light < world->primaryLightCount && light < MODEL_LIGHTING_NO_LIGHT ? uint8_t(light) : 0;
}

GfxStaticModelDrawInst *StaticDrawInst(uint32_t smodelIndex)
{
    const GfxWorld *world = rgp.world;
    if (!world || smodelIndex >= world->dpvs.smodelCount || !world->dpvs.smodelDrawInsts)
        return nullptr;
    return &world->dpvs.smodelDrawInsts[smodelIndex];
}

// Takes a static handle back from its owner, when the owner still holds it.
void TakeBackStaticHandle(uint16_t handle)
{
    // The handle is compared before clearing, since the recorded owner may have been given a
    // different handle meanwhile.
    GfxStaticModelDrawInst *owner = StaticDrawInst(smodelLightGlob.owner[handle - 1]);
    if (owner && owner->lightingHandle == handle)
        owner->lightingHandle = 0;
}

// A handle not used in this frame from the reclaimable list, or 0.
uint16_t ReclaimStaticHandle()
{
    SModelLightGlob &g = smodelLightGlob;
    while (g.reclaimCount) {
        const uint16_t handle = g.reclaim[--g.reclaimCount];
        // The list was built at the start of the frame, so a listed handle may have been taken up
        // again by its owner since. Such a handle is dropped from the list, not handed out.
        if (g.lastUsedFrame[handle - 1] != g.frame)
            return handle;
    }
    return 0;
}

void SetStaticModelBit(uint32_t smodelIndex)
{
    // Top bit first, matching the countl_zero walk in R_SetAllStaticModelLighting: model 35 is bit
    // 0x10000000 of word 1.
    smodelLightGlob.lightingBits[smodelIndex / 32] |= 0x80000000u >> (smodelIndex % 32);
}

} // namespace

void R_AllocModelLightingGlobal()
{
    modelLightGlob.xmodelEntryLimit = MODEL_LIGHTING_XMODEL_LIMIT;
    modelLightGlob.totalEntryLimit = MODEL_LIGHTING_TOTAL_LIMIT;
    // The free sets are made of whole 32-bit words, so a limit that is not a multiple of 32 would
    // leave slots without a bit.
    static_assert(MODEL_LIGHTING_XMODEL_LIMIT % 32 == 0);
    static_assert(std::has_single_bit(unsigned(MODEL_LIGHTING_TOTAL_LIMIT)) &&
                  MODEL_LIGHTING_TOTAL_LIMIT / 2 <= MODEL_LIGHTING_XMODEL_LIMIT);
    modelLightGlob.cachedOrigins = s_cachedOrigins;
    modelLightGlob.lightingInfo = s_lightingInfo;
    modelLightGlob.lightingData = s_lightingData;
    smodelLightGlob.local.entryLimit = MODEL_LIGHTING_STATIC_LIMIT;
    static_assert(MODEL_LIGHTING_STATIC_LIMIT <= 7680);
    // Clearing first sets the assigned count to zero, so the reset that follows has no owners to
    // visit.
    R_ClearStaticModelLightingAssignments();
    R_ResetModelLighting();
}

void R_ResetModelLighting()
{
    for (auto &set : modelLightGlob.freeBits)
        for (auto &word : set)
            word.store(0xFFFFFFFFu);
    for (auto &origin : s_cachedOrigins)
        origin[0] = origin[1] = origin[2] = FLT_MAX;
    modelLightGlob.full = false;
    modelLightGlob.cursor = 0;
    SModelLightGlob &g = smodelLightGlob;
    // Handles must be taken back while assignedCount still tells how many were given; a draw
    // instance that kept one could later share it with a new owner.
    for (int handle = 1; handle <= g.local.assignedCount; ++handle)
        TakeBackStaticHandle(uint16_t(handle));
    g.local.assignedCount = 0;
    g.reclaimCount = 0;
}

// Forgets the assignments without touching the draw instances. A handle left in one fails the
// count or owner check in R_AllocStaticModelLighting until it is assigned anew.
void R_ClearStaticModelLightingAssignments()
{
    smodelLightGlob.local.assignedCount = 0;
    smodelLightGlob.reclaimCount = 0;
    smodelLightGlob.local.anyNewLighting = false;
}

// Call once per frame, before handles are requested. The oldest of the four sets becomes the
// current one and is marked all free, while the two before it still guard their slots: a slot used
// in frame 10 is blocked through frame 12 and can be claimed in 13.
void R_ModelLightingBeginFrame()
{
    SModelLightGlob &g = smodelLightGlob;
    ++g.frame;
    modelLightGlob.frameSlot = (modelLightGlob.frameSlot + 1) % MODEL_LIGHTING_FRAMES;
    modelLightGlob.full = false;
    for (auto &word : modelLightGlob.freeBits[modelLightGlob.frameSlot])
        word.store(0xFFFFFFFFu);
    g.reclaimCount = 0;
    // The unsigned difference stays right when the frame counter wraps. In frame 10 a handle last
    // used in 7 is kept (3 > 3 fails), and one last used in 6 is listed.
    for (int handle = 1; handle <= g.local.assignedCount; ++handle)
        if (g.frame - g.lastUsedFrame[handle - 1] > STATIC_HANDLE_REUSE_FRAMES)
            g.reclaim[g.reclaimCount++] = uint16_t(handle);
}

int R_ModelLightingIndexFromHandle(uint16_t handle)
{
    // Handle 0 means "no lighting" and must not get here, as it would give index -1.
    ASSERT_MSG(handle >= 1 && handle <= modelLightGlob.totalEntryLimit,
               "handle not in [1, modelLightGlob.totalEntryLimit]\n\t%i not in [%i, %i]", handle, 1,
               modelLightGlob.totalEntryLimit);
    return handle - 1;
}

uint16_t R_GetXModelLightingHandle(const float origin[3], float reuseDistanceSq, int flagged,
                                   uint16_t *cachedLightingHandle, GfxModelLightingInfo *lightingInfoOut)
{
    ShowLightingOrigin(origin);
    const int cached = DynamicEntryOfHandle(*cachedLightingHandle);
    if (cached >= 0 && CacheEnabled() && Reusable(cached, origin, reuseDistanceSq)) {
        // Reuse must also clear the bit in this frame's set, or the slot would look free and could
        // go to another model while this one still uses it.
        FrameBits(0)[cached / 32].fetch_and(~(0x80000000u >> (cached % 32)));
        *lightingInfoOut = modelLightGlob.lightingInfo[cached];
        return *cachedLightingHandle;
    }
    const GfxWorld *world = rgp.world;
    // Once a search has failed, full spares later callers the same walk until the next frame
    // begins.
    const int entry = world && !modelLightGlob.full ? ClaimDynamicEntry() : -1;
    if (entry < 0) {
        if (world) {
            modelLightGlob.full = true;
            R_WarnOncePerFrame(R_WARN_MODEL_LIGHT_CACHE);
        }
        *lightingInfoOut = {MODEL_LIGHTING_NO_LIGHT, 0, 0};
        // The caller's cached handle is left as it was, so it can still match in a later frame.
        return 0;
    }
    Vec3Copy(origin, modelLightGlob.cachedOrigins[entry]);
    const uint16_t handle = uint16_t(entry + MODEL_LIGHTING_STATIC_LIMIT + 1);
    *cachedLightingHandle = handle;
    GfxModelLightingInfo &info = modelLightGlob.lightingInfo[entry];
    // The marker stays in place until sampling is done, so Reusable refuses the slot meanwhile;
    // the real light index is written last.
    info = {MODEL_LIGHTING_NO_LIGHT, uint8_t(R_DpvsReflectionProbeForPoint(origin)), handle};
    GfxModelLightingEntry &data = modelLightGlob.lightingData[entry];
    std::memset(&data, 0, sizeof(data));
    GfxLightGridSamples samples;
    GfxLightingCoeffs coeffs;
    uint32_t light;
    {
        const PixNamedEventScope event("model lighting");
        light = R_LightGridSampleCoeffs(&world->lightGrid, origin, samples, &data.visibility, &coeffs, flagged != 0, true);
    }
    std::memcpy(data.sh, coeffs.v, sizeof(data.sh));
    info.primaryLightIndex = WorldLightOrNone(light);
    *lightingInfoOut = info;
    return handle;
}

bool R_AllocStaticModelLighting(GfxStaticModelDrawInst *drawInst, uint32_t smodelIndex)
{
    ASSERT_MSG(rgp.world, "(rgp.world)");
    SModelLightGlob &g = smodelLightGlob;
    const uint16_t held = drawInst->lightingHandle;
    // All three tests are needed: a nonzero handle may date from before a reset, or its slot may
    // have passed to another model.
    if (held && held <= g.local.assignedCount && g.owner[held - 1] == smodelIndex) {
        g.lastUsedFrame[held - 1] = g.frame;
        return true;
    }
    // The index must fit lightingBits, and owner stores it in 16 bits.
    if (smodelIndex >= SMODEL_LIGHTING_MAX_MODELS)
        return false;
    uint16_t handle = 0;
    // Unused handles go first; reclaiming starts once the limit is reached, and may find none this
    // frame.
    if (g.local.assignedCount < g.local.entryLimit) {
        handle = uint16_t(++g.local.assignedCount);
    } else {
        handle = ReclaimStaticHandle();
        if (!handle)
            return false;
        // Must come before owner is overwritten below, since the old owner is found through it.
        TakeBackStaticHandle(handle);
    }
    drawInst->lightingHandle = handle;
    g.owner[handle - 1] = uint16_t(smodelIndex);
    g.lastUsedFrame[handle - 1] = g.frame;
    // The handle is valid from here on, but the lighting is sampled only when
    // R_SetAllStaticModelLighting runs.
    SetStaticModelBit(smodelIndex);
    g.local.anyNewLighting = true;
    return true;
}

void R_ClearStaticModelLightingBits()
{
    const GfxWorld *world = rgp.world;
    const uint32_t count = world ? std::min<uint32_t>(world->dpvs.smodelCount, SMODEL_LIGHTING_MAX_MODELS) : 0u;
    // Rounds up to whole words: 40 models clear 2 words. Without a world no word is cleared.
    std::memset(smodelLightGlob.lightingBits, 0, (count + 31) / 32 * sizeof(uint32_t));
    smodelLightGlob.local.anyNewLighting = false;
}

void R_SetAllStaticModelLighting()
{
    const PixNamedEventScope event("R_SetAllStaticModelLighting");
    SModelLightGlob &g = smodelLightGlob;
    // Skips the walk over all the words when no handle was given since the flag was last cleared.
    if (!g.local.anyNewLighting)
        return;
    g.local.anyNewLighting = false;
    for (uint32_t word = 0; word < SMODEL_LIGHTING_WORDS; ++word) {
        uint32_t bits = g.lightingBits[word];
        while (bits) {
            const int lead = std::countl_zero(bits);
            // Clears the bit in the local copy only; the shared bits stay set until
            // R_ClearStaticModelLightingBits.
            bits &= ~(0x80000000u >> lead);
            R_SetStaticModelLighting(word * 32 + uint32_t(lead));
        }
    }
}

void R_SetStaticModelLighting(uint32_t smodelIndex)
{
    const PixNamedEventScope event("static model lighting");
    GfxStaticModelDrawInst *inst = StaticDrawInst(smodelIndex);
    if (!inst)
        return;
    const GfxLightGrid &grid = rgp.world->lightGrid;
    GfxLightGridSamples samples;
    GfxLightingCoeffs coeffs;
    // An instance with a valid grid entry uses its stored colors directly; otherwise the lighting
    // is sampled at its origin.
    if (grid.entries && inst->lightGridEntry < grid.entryCount) {
        R_GetLightGridCoeffs(&grid, grid.entries[inst->lightGridEntry].colorsIndex, nullptr, samples, &coeffs);
    } else {
        float visibility;
        R_LightGridFallbackCoeffs(&grid, inst->origin, 1, false, nullptr, samples, &visibility, &coeffs);
    }
    for (int i = 0; i < 12; ++i)
        inst->packedLighting[i] = R_PackStaticModelLighting(coeffs.v[i]);
}

void R_ModelLightingCoordsForHandle(uint16_t handle, float *u, float *v)
{
    // 128 blocks of 4 texels fill a row. Index 130 is column 2, row 1, so its centre is at texel
    // (10, 6), or u = 10/512 and v = 6/256.
    const int index = R_ModelLightingIndexFromHandle(handle);
    *u = float((index % 128) * 4 + 2) / float(MODEL_LIGHTING_IMAGE_WIDTH);
    *v = float(4 * (index / 128) + 2) / float(MODEL_LIGHTING_IMAGE_HEIGHT);
}

uint16_t R_PackStaticModelLighting(float x)
{
    // A NaN or infinity becomes 0, as clamp alone would let a NaN through to the integer
    // conversion.
    const float clamped = std::isfinite(x) ? std::clamp(x, -16.0f, 16.0f) : 0.0f;
    // Maps -16 to 0, 0 to 32768 and 16 to 65535, rounding to the nearest step of about 0.0005.
    return uint16_t(std::floor((clamped + 16.0f) * 2047.96875f + 0.5f));
}

float R_UnpackStaticModelLighting(uint16_t packed)
{
    // Multiplying by 65537 repeats the 16 bits in both halves of a 32-bit value, so 65535 comes
    // back as 16 after rounding to float. Doubles are needed because the product exceeds a float's
    // precision. 32768 returns about 0.00024, so a packed zero is not exactly zero.
    return float(double(packed) * 65537.0 / 4294967296.0 * 32.0 - 16.0);
}

void R_SetModelLightingLookupScale(GfxCmdBufInput *input)
{
    // The first two values are 1.5 texels of the 512 x 256 image and must follow any change of its
    // size.
    R_SetInputCodeConstant(input, CONST_SRC_CODE_LIGHTING_LOOKUP_SCALE, 0.0029296875f, 1.5f / 256.0f, 0.375f, 0.0f);
    input->codeImages[TEXTURE_SRC_CODE_MODEL_LIGHTING] = &g_imageProgs[IMAGE_PROG_MODEL_LIGHTING];
}

void R_SetModelLightingCoordsForHandle(uint16_t handle, GfxCmdBufSourceState *source)
{
    const int entry = DynamicEntryOfHandle(handle);
    // Accepts dynamic handles alone: 0 and static handles give entry -1, and lightingData has no
    // slot for them.
    ASSERT_MSG(entry >= 0 && entry < modelLightGlob.xmodelEntryLimit, "handle not in [1, modelLightGlob.totalEntryLimit]");
    float u, v;
    R_ModelLightingCoordsForHandle(handle, &u, &v);
    const GfxModelLightingEntry &data = modelLightGlob.lightingData[entry];
    R_SetCodeConstant(source, CONST_SRC_CODE_GRID_LIGHTING_COORDS_AND_VIS, u, v, 0.5f, data.visibility);
    for (int row = 0; row < 3; ++row)
        R_SetCodeConstantFromVec4(source, CONST_SRC_CODE_GRID_LIGHTING_SH_0 + row, data.sh[row]);
}

void R_SetStaticModelLightingCoords(const GfxStaticModelDrawInst *drawInst, GfxCmdBufSourceState *source)
{
    ASSERT_MSG(drawInst->lightingHandle >= 1 && drawInst->lightingHandle <= MODEL_LIGHTING_STATIC_LIMIT,
               "handle not in [1, modelLightGlob.totalEntryLimit]");
    float u, v;
    R_ModelLightingCoordsForHandle(drawInst->lightingHandle, &u, &v);
    // The instance's byte becomes a 0..1 visibility, 255 giving 1, in the place where a dynamic
    // slot passes its sampled one.
    R_SetCodeConstant(source, CONST_SRC_CODE_GRID_LIGHTING_COORDS_AND_VIS, u, v, 0.5f,
                      float(drawInst->lightingByte) / 255.0f);
    for (int row = 0; row < 3; ++row) {
        float sh[4];
        for (int i = 0; i < 4; ++i)
            sh[i] = R_UnpackStaticModelLighting(drawInst->packedLighting[row * 4 + i]);
        R_SetCodeConstantFromVec4(source, CONST_SRC_CODE_GRID_LIGHTING_SH_0 + row, sh);
    }
}
