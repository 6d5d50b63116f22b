/*
 * Builds small sets of scriptable constants, copies them into a per-frame table, and carries them
 * to drawing through an index packed into a model draw surface. Names are mapped to slots first,
 * then the finished set is added to the frame table and the returned index is stored in the
 * surface. At draw time the index leads back to the table record, whose values are written into
 * the source's code constants. Saving has to come before applying, so that restoring can put back
 * what the set replaced. A slot's bit in usedMask decides whether its constant and value mean
 * anything.
 */
#include "gfx_d3d/rb_shader_constants.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "gfx_d3d/r_debug.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_material_consts.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/r_warn.h"
#include "gfx_d3d/rb_state.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"

namespace {

// A model draw surface keeps its own two low bits of the custom index; the set index is above.
constexpr uint32_t kCustomIndexOwnBits = 2;
constexpr uint32_t kCustomIndexOwnMask = (1u << kCustomIndexOwnBits) - 1;

constexpr float s_debugColors[8][4] = {
    {0, 0, 1, 1}, {1, 1, 0, 1}, {1, 0, 1, 1}, {0, 1, 1, 1}, {1, 1, 1, 1}, {1, 0.7f, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1},
};
// Height of one debug text line in world units.
constexpr float kDebugLineHeight = 10.0f;

bool SlotUsed(const GfxShaderConstantSet *set, int slot)
{
    return (set->usedMask & (1u << slot)) != 0;
}

bool IsModelSurface(GfxDrawSurf drawSurf)
{
    const uint32_t type = DrawSurf_Get(drawSurf, DRAWSURF_SURF_TYPE);
    return type >= SF_BEGIN_XMODEL && type < SF_END_XMODEL;
}

// Shifts out the surface's own two bits: a custom index of 22 (binary 10110) holds set 5 above own
// bits of 2.
uint32_t StoredSetIndex(GfxDrawSurf drawSurf)
{
    return DrawSurf_Get(drawSurf, DRAWSURF_CUSTOM_INDEX) >> kCustomIndexOwnBits;
}

// The scriptable code constant of that name (by its case-free hash); -1 when the name is not one.
int ScriptableConstantForName(const char *name)
{
    int index;
    return name && R_GetScriptableConstantByName(name, &index) ? index : -1;
}

} // namespace

// Mapping records the constant and its bit but leaves values[index] alone, so the caller has to
// supply the value. A slot that is already mapped may be mapped again, which replaces its
// constant.
bool R_ShaderConstantSetMapConstant(GfxShaderConstantSet *set, int index, const char *name)
{
    // The cast turns a negative index into a huge unsigned one, so one test covers both ends.
    if (static_cast<unsigned>(index) >= GFX_SHADER_CONSTANT_SET_SLOTS)
        return false;
    const int constant = ScriptableConstantForName(name);
    if (constant < 0)
        return false;
    for (int slot = 0; slot < GFX_SHADER_CONSTANT_SET_SLOTS; ++slot) {
        // A script may name a constant twice: it keeps its first slot.
        if (slot != index && SlotUsed(set, slot) && set->constants[slot] == constant)
            return false;
    }
    set->constants[index] = static_cast<uint8_t>(constant);
    set->usedMask = static_cast<uint8_t>(set->usedMask | (1u << index));
    return true;
}

int R_ShaderConstantSetAddConstant(GfxShaderConstantSet *set, const char *name)
{
    const int constant = ScriptableConstantForName(name);
    if (constant < 0)
        return -1;
    // The name is looked for in the whole set before a free slot is taken. With slot 0 free and
    // the name in slot 2, trying slot 0 at once would be refused as a duplicate and return -1
    // instead of 2.
    for (int slot = 0; slot < GFX_SHADER_CONSTANT_SET_SLOTS; ++slot) {
        if (SlotUsed(set, slot) && set->constants[slot] == constant)
            return slot;
    }
    for (int slot = 0; slot < GFX_SHADER_CONSTANT_SET_SLOTS; ++slot) {
        if (!SlotUsed(set, slot))
            return R_ShaderConstantSetMapConstant(set, slot, name) ? slot : -1;
    }
    R_WarnOncePerFrame(R_WARN_SHADER_CONSTANT_ALLOC, name);
    return -1;
}

int R_AddShaderConstantSet(const GfxShaderConstantSet *set)
{
    GfxBackEndData *data = frontEndDataOut;
    ASSERT(set && R_ShaderConstantSetIsUsed(set));
    if (!data || !set || !R_ShaderConstantSetIsUsed(set))
        return 0;
    std::atomic_ref<int32_t> count(data->shaderConstantSetCount);
    // The atomic add hands concurrent callers different indices, so they do not write the same
    // record.
    const int index = count.fetch_add(1);
    if (index < 0 || index >= GFX_SHADER_CONSTANT_SET_LIMIT) {
        // A failed reservation has already pushed the count past the table; storing the limit
        // keeps it from growing with each further attempt.
        count.store(GFX_SHADER_CONSTANT_SET_LIMIT);
        R_WarnOncePerFrame(R_WARN_SHADER_CONSTANT_SETS, static_cast<int>(GFX_SHADER_CONSTANT_SET_LIMIT));
        return 0;
    }
    std::memcpy(&data->shaderConstantSets[index], set, sizeof(*set));
    return index;
}

// The bound is the table's, not the frame's count, so the index should be one that
// R_AddShaderConstantSet returned for this frame.
const GfxShaderConstantSet *R_GetShaderConstantSet(int setIndex)
{
    if (!frontEndDataOut || setIndex <= 0 || setIndex >= GFX_SHADER_CONSTANT_SET_LIMIT)
        return nullptr;
    return &frontEndDataOut->shaderConstantSets[setIndex];
}

bool R_SetDrawSurfShaderConstantSetIndex(GfxDrawSurf *drawSurf, int setIndex)
{
    ASSERT(static_cast<unsigned>(setIndex) < GFX_SHADER_CONSTANT_SET_LIMIT);
    if (setIndex <= 0 || setIndex >= GFX_SHADER_CONSTANT_SET_LIMIT)
        return false;
    const uint32_t custom = DrawSurf_Get(*drawSurf, DRAWSURF_CUSTOM_INDEX);
    // A bit above the own two means a set is already stored. OR-ing another index over it would
    // blend them: sets 1 and 2 would read back as 3.
    ASSERT(IsModelSurface(*drawSurf) && !(custom & ~kCustomIndexOwnMask));
    if (!IsModelSurface(*drawSurf) || (custom & ~kCustomIndexOwnMask))
        return false;
    DrawSurf_Set(drawSurf, DRAWSURF_CUSTOM_INDEX, custom | static_cast<uint32_t>(setIndex) << kCustomIndexOwnBits);
    return true;
}

bool R_DrawSurfHasShaderConstantSet(GfxDrawSurf drawSurf)
{
    return IsModelSurface(drawSurf) && StoredSetIndex(drawSurf) != 0;
}

const GfxShaderConstantSet *R_GetDrawSurfShaderConstantSet(const GfxBackEndData *backEndData, GfxDrawSurf drawSurf)
{
    if (!backEndData || !R_DrawSurfHasShaderConstantSet(drawSurf))
        return nullptr;
    // Seven bits never index past the table.
    return &backEndData->shaderConstantSets[StoredSetIndex(drawSurf)];
}

bool R_ShaderConstantSetApply(GfxCmdBufSourceState *source, const GfxShaderConstantSet *set)
{
    if (!set || !R_ShaderConstantSetIsUsed(set))
        return false;
    bool changed = false;
    for (int slot = 0; slot < GFX_SHADER_CONSTANT_SET_SLOTS; ++slot) {
        if (!SlotUsed(set, slot))
            continue;
        // Only scriptable constants may be fed; a set copied from elsewhere is held to that.
        if (!R_GetScriptableConstantName(set->constants[slot]))
            continue;
        // The |= on a bool does not short-circuit, so the remaining constants are still written
        // after one has changed.
        changed |= R_SetCodeConstantIfChanged(source, set->constants[slot], set->values[slot]);
    }
    return changed;
}

void R_ApplyDrawSurfShaderConstantSet(GfxCmdBufSourceState *source, GfxDrawSurf drawSurf)
{
    R_ShaderConstantSetApply(source, R_GetDrawSurfShaderConstantSet(source->input.data, drawSurf));
}

// Must run before the same set is applied, or the saved values would be the set's own. A null set
// leaves the mask at 0, so the later restore writes nothing.
void R_SaveShaderConstantSetState(GfxShaderConstantSetScope *scope, GfxCmdBufSourceState *source,
                                  const GfxShaderConstantSet *set)
{
    scope->source = source;
    scope->saved.usedMask = 0;
    if (!set)
        return;
    for (int slot = 0; slot < GFX_SHADER_CONSTANT_SET_SLOTS; ++slot) {
        // The same two tests as in R_ShaderConstantSetApply, so exactly the constants that it will
        // write are saved.
        if (!SlotUsed(set, slot) || !R_GetScriptableConstantName(set->constants[slot]))
            continue;
        scope->saved.constants[slot] = set->constants[slot];
        std::memcpy(scope->saved.values[slot], source->input.consts[set->constants[slot]], sizeof(float[4]));
        scope->saved.usedMask = static_cast<uint8_t>(scope->saved.usedMask | (1u << slot));
    }
}

void R_RestoreShaderConstantSetState(GfxShaderConstantSetScope *scope)
{
    if (scope->source)
        R_ShaderConstantSetApply(scope->source, &scope->saved);
}

// The colour follows the record's address, not its contents: 0x1240 >> 5 is 146, and 146 & 7 picks
// entry 2. A copy of the same set elsewhere may get another colour.
const float *R_ShaderConstantSetDebugColor(const GfxShaderConstantSet *set)
{
    return s_debugColors[(reinterpret_cast<uintptr_t>(set) >> 5) & 7];
}

void R_ShaderConstantSetDebugShow(const float viewOrigin[3], const float modelOrigin[3], float heightOffset,
                                  const GfxShaderConstantSet *set)
{
    const float range = Dvar_GetFloat(r_shader_constant_set_debug_range);
    if (!set || !R_ShaderConstantSetIsUsed(set) || range <= 0.0f)
        return;
    float distanceSquared = 0.0f;
    for (int i = 0; i < 3; ++i)
        distanceSquared += (modelOrigin[i] - viewOrigin[i]) * (modelOrigin[i] - viewOrigin[i]);
    // Squared lengths are compared to avoid a square root; an origin exactly at the range is still
    // shown.
    if (distanceSquared > range * range)
        return;
    const float *color = R_ShaderConstantSetDebugColor(set);
    // With a height offset of 30 the marker ends 40 units above the origin, and the text lines
    // step down from there at 40, 30 and 20.
    float at[3] = {modelOrigin[0], modelOrigin[1], modelOrigin[2] + kDebugLineHeight + heightOffset};
    DebugGlobals *debug = R_GetFrameDebugGlobals();
    R_AddDebugLine(debug, modelOrigin, at, color, 0);
    for (int slot = 0; slot < GFX_SHADER_CONSTANT_SET_SLOTS; ++slot) {
        const char *name = SlotUsed(set, slot) ? R_GetScriptableConstantName(set->constants[slot]) : nullptr;
        if (!name)
            continue;
        const float *v = set->values[slot];
        char text[128];
        std::snprintf(text, sizeof(text), "%s %.1f %.1f %.1f %.1f", name, v[0], v[1], v[2], v[3]);
        R_AddDebugString(debug, at, color, 1.0f, text);
        at[2] -= kDebugLineHeight;
    }
}
