// The runtime definition of a parsed effect: every segment checked and sized first, then one
// block laid out as the header, the element array and each element's variable parts in order,
// and the name last.
#include "EffectsCore/fx_convert.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "EffectsCore/fx_convert_samples.h"
#include "EffectsCore/fx_editor.h"
#include "EffectsCore/fx_effectdef.h"
#include "gfx_d3d/r_material.h"
#include "physics/phys_info_files.h"
#include "qcommon/com_print.h"
#include "universal/assertive.h"
#include "universal/com_hunk.h"
#include "universal/com_pack.h"
#include "universal/com_vector.h"
#include "universal/memtrack.h"
#include "xanim/xmodel.h"

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
// The factor above divided by 1000, so 360 degrees per second become about 0.00628 radians per
// millisecond.
constexpr float kDegreesPerSecondToRadiansPerMsec = 1.7453294e-5f;
// FX_ConvertAtlas keeps the range in the seven bits above the frame count in a 16-bit field, so
// 127 is the most it holds.
constexpr int kAtlasRangeMax = 127;
constexpr float kTrailWeldDist = 0.01f;
// Normals up to about 18 degrees apart still share one vertex.
constexpr float kTrailWeldNormalDot = 0.95f;

// Every variable part starts 4-byte aligned: the trail indices and texts are padded to 4.
int FX_PoolBytes(int bytes)
{
    return (bytes + 3) & ~3;
}

// Carves the variable parts out of the block behind the element array. It checks no bounds: each
// part taken must have been counted with the same padding by FX_ElemBytes or FX_EmissionElemBytes,
// and the assertion at the end of FX_ConvertEffect compares the two.
struct FxPool {
    uint8_t *cursor;

    // A count of 0 returns the cursor without moving it.
    template <class T> T *Take(int count)
    {
        T *part = reinterpret_cast<T *>(cursor);
        cursor += FX_PoolBytes(count * static_cast<int>(sizeof(T)));
        return part;
    }
    const char *TakeText(const char *text)
    {
        const int size = static_cast<int>(strlen(text)) + 1;
        char *copy = reinterpret_cast<char *>(cursor);
        memcpy(copy, text, static_cast<size_t>(size));
        cursor += FX_PoolBytes(size);
        return copy;
    }
};

bool FX_IsLooping(const FxEditorElemDef *elem)
{
    return (elem->editorFlags & FX_ED_FLAG_LOOPING) != 0;
}

// Types whose visuals are materials (decals: pairs of them).
bool FX_UsesMaterials(uint8_t type)
{
    // Relies on the numbering of the types: each value up to FX_ELEM_TYPE_CLOUD is taken as a
    // material type.
    return type <= FX_ELEM_TYPE_CLOUD || type == FX_ELEM_TYPE_DECAL;
}

// The index-th material of the element in storage order.
const Material *FX_ElemMaterial(const FxEditorElemDef *elem, int index)
{
    // Decals hold two materials per visual, so index 5 is the second material of visual 2.
    if (elem->elemType == FX_ELEM_TYPE_DECAL)
        return elem->markVisuals[index / 2].materials[index % 2];
    return elem->visuals[index].material;
}

int FX_ElemMaterialCount(const FxEditorElemDef *elem)
{
    return elem->elemType == FX_ELEM_TYPE_DECAL ? elem->visualCount * 2 : elem->visualCount;
}

bool FX_IsPowerOfTwo(int value)
{
    // Zero passes too; FX_IndexBits then gives no bits, the same as for one column or row.
    return (value & (value - 1)) == 0;
}

// Validation: the first problem is printed and refuses the effect.

bool FX_ValidateAtlas(const FxEditorEffectDef *effect, const FxEditorElemDef *elem)
{
    if (!elem->visualCount || !FX_UsesMaterials(elem->elemType))
        return true;
    // One atlas record serves the whole element and is built from the first material, so every
    // other material must have the same layout.
    const Material *first = FX_ElemMaterial(elem, 0);
    const int width = first->info.atlasColumns;
    const int height = first->info.atlasRows;
    if (width * height > FxElemAtlas::ENTRY_COUNT_MAX) {
        Com_PrintError(CON_CHANNEL_FX,
                       "effect '%s' segment '%s':\nmaterial %s is a %i x %i atlas, which exceeds 256 max frames per "
                       "atlas\n",
                       effect->name, elem->name, first->info.name, width, height);
        return false;
    }
    if ((elem->atlas.behavior & FX_ATLAS_START_MASK) == FX_ATLAS_START_FIXED_RANGE &&
        elem->atlas.indexRange > kAtlasRangeMax) {
        Com_PrintError(CON_CHANNEL_FX, "effect '%s' segment '%s':\nmaterial %s. atlas range of %i exceeds %i\n",
                       effect->name, elem->name, first->info.name, elem->atlas.indexRange, kAtlasRangeMax);
        return false;
    }
    // The runtime atlas stores each axis as a number of bits; 3 columns would need 2 bits and be
    // read as 4.
    if (!FX_IsPowerOfTwo(width) || !FX_IsPowerOfTwo(height)) {
        Com_PrintError(CON_CHANNEL_FX,
                       "effect '%s' segment '%s':\nmaterial %s is a %i x %i atlas, which is not a power of 2 on "
                       "both axes\n",
                       effect->name, elem->name, first->info.name, width, height);
        return false;
    }
    for (int i = 1; i < FX_ElemMaterialCount(elem); ++i) {
        const Material *other = FX_ElemMaterial(elem, i);
        if (other->info.atlasColumns != width || other->info.atlasRows != height) {
            Com_PrintError(CON_CHANNEL_FX,
                           "effect '%s' segment '%s':\nmaterial %s is a %i x %i atlas, but material %s is a %i x %i "
                           "atlas\n",
                           effect->name, elem->name, first->info.name, width, height, other->info.name,
                           other->info.atlasColumns, other->info.atlasRows);
            return false;
        }
    }
    return true;
}

// Guards FX_ConvertTrail, which reads the vertices through the indices without checking them
// again.
bool FX_ValidateTrail(const FxEditorEffectDef *effect, const FxEditorElemDef *elem)
{
    const FxEditorTrailDef &trail = elem->trailDef;
    if (!trail.indCount || !trail.vertCount) {
        Com_PrintError(CON_CHANNEL_FX, "effect '%s' segment '%s'\nTrail cross-section cannot be empty.\n",
                       effect->name, elem->name);
        return false;
    }
    for (int i = 0; i < trail.indCount; ++i) {
        if (trail.inds[i] >= trail.vertCount) {
            Com_PrintError(CON_CHANNEL_FX, "effect '%s' segment '%s'\nIndex references out of range vertex '%i'.\n",
                           effect->name, elem->name, trail.inds[i]);
            return false;
        }
    }
    if (elem->trailRepeatDist <= 0) {
        Com_PrintError(CON_CHANNEL_FX, "effect '%s' segment '%s'\nTrail repeat dist <= 0.\n", effect->name,
                       elem->name);
        return false;
    }
    if (elem->trailSplitDist <= 0) {
        Com_PrintError(CON_CHANNEL_FX, "effect '%s' segment '%s'\nTrail split dist <= 0.\n", effect->name,
                       elem->name);
        return false;
    }
    return true;
}

// Runs for each segment before the effect's block is allocated, and later steps rely on it: the
// atlas must pack into its bit fields, trail indices must be in range and the lighting fraction
// must fit a byte.
bool FX_ValidateElem(const FxEditorEffectDef *effect, const FxEditorElemDef *elem)
{
    if (!FX_ValidateAtlas(effect, elem))
        return false;
    const uint32_t runMode = elem->flags & FX_ELEM_RUN_MASK;
    if ((runMode == FX_ELEM_RUN_RELATIVE_TO_OFFSET || runMode == FX_ELEM_RUN_RELATIVE_TO_OFFSET_EFFECT_NOW) &&
        (elem->flags & FX_ELEM_SPAWN_OFFSET_MASK) == FX_ELEM_SPAWN_OFFSET_NONE) {
        Com_PrintError(CON_CHANNEL_FX,
                       "effect '%s' segment '%s'\nVelocity is 'relative to offset', but generation offset is "
                       "'none'\n",
                       effect->name, elem->name);
        return false;
    }
    if (elem->elemType == FX_ELEM_TYPE_DECAL) {
        if (elem->lightingFrac != 0.0f) {
            Com_PrintError(CON_CHANNEL_FX, "effect '%s' segment '%s'\nDecals cannot have a non-zero lighting fraction.\n",
                           effect->name, elem->name);
            return false;
        }
    } else if (elem->lightingFrac < 0.0f) {
        Com_PrintError(CON_CHANNEL_FX, "effect '%s' segment '%s'\nNegative lighting fraction.\n", effect->name,
                       elem->name);
        return false;
    } else if (elem->lightingFrac > 1.0f) {
        Com_PrintError(CON_CHANNEL_FX, "effect '%s' segment '%s'\nLighting fraction larger than 1.0.\n",
                       effect->name, elem->name);
        return false;
    }
    if ((elem->elemType == FX_ELEM_TYPE_DECAL || elem->elemType == FX_ELEM_TYPE_RUNNER) && !elem->visualCount) {
        Com_PrintError(CON_CHANNEL_FX,
                       "effect '%s' segment '%s'\nThis type of segment must have at least one visual specified.\n",
                       effect->name, elem->name);
        return false;
    }
    if (elem->elemType == FX_ELEM_TYPE_TRAIL && !FX_ValidateTrail(effect, elem))
        return false;
    if (elem->flags & FX_ELEM_USE_COLLISION) {
        // The amplitude is still signed here, so both ends are worked out: 0.8 with amplitude -0.3
        // covers 0.5 to 0.8, while 0.9 with 0.2 reaches 1.1 and is refused. The margin of 0.001
        // lets rounding pass.
        const float low = elem->elasticity.base + std::min(elem->elasticity.amplitude, 0.0f);
        const float high = elem->elasticity.base + std::max(elem->elasticity.amplitude, 0.0f);
        if (low < -0.001f || high > 1.001f) {
            Com_PrintError(CON_CHANNEL_FX,
                           "effect '%s' segment '%s'\nElasticity %g to %g can go outside the range 0 to 1.\n",
                           effect->name, elem->name, low, high);
            return false;
        }
    }
    return true;
}

// Sizes

int FX_VisualArrayBytes(uint8_t type, int visualCount)
{
    // Decals use an array even for a single visual, while other types store a single visual in the
    // element itself and need no bytes. FX_ConvertVisuals and FX_CopyEmissionElems must make the
    // same choice.
    if (type == FX_ELEM_TYPE_DECAL)
        return FX_PoolBytes(visualCount * static_cast<int>(sizeof(FxElemMarkVisuals)));
    return visualCount > 1 ? FX_PoolBytes(visualCount * static_cast<int>(sizeof(FxElemVisuals))) : 0;
}

int FX_TextBytes(const char *text)
{
    return text ? FX_PoolBytes(static_cast<int>(strlen(text)) + 1) : 0;
}

int FX_SampleBytes(int velStates, int visStates)
{
    return FX_PoolBytes(velStates * static_cast<int>(sizeof(FxElemVelStateSample))) +
           FX_PoolBytes(visStates * static_cast<int>(sizeof(FxElemVisStateSample)));
}

// Counted once in FX_ConvertEffect and used for both sizing and layout, so the two agree. A
// visStates of 1 would be sized but not taken from the pool, so it must be 0 or at least 2.
struct FxElemStates {
    int velStates;
    int visStates; // 0 without a visual state
};

int FX_ElemBytes(const FxEditorElemDef *elem, const FxElemStates &states)
{
    int bytes = FX_SampleBytes(states.velStates, states.visStates);
    bytes += FX_VisualArrayBytes(elem->elemType, elem->visualCount);
    bytes += FX_TextBytes(elem->spawnSound);
    if (elem->elemType == FX_ELEM_TYPE_TRAIL) {
        bytes += FX_PoolBytes(static_cast<int>(sizeof(FxTrailDef)));
        // Vertices are reserved as if none were shared, one per index, because welding happens
        // only after the memory is allocated.
        bytes += FX_PoolBytes(elem->trailDef.indCount * static_cast<int>(sizeof(FxTrailVertex)));
        bytes += FX_PoolBytes(elem->trailDef.indCount * static_cast<int>(sizeof(uint16_t)));
    } else if (elem->elemType == FX_ELEM_TYPE_SPOT_LIGHT) {
        bytes += FX_PoolBytes(static_cast<int>(sizeof(FxSpotLightDef)));
    }
    return bytes;
}

// An emitted effect's one-shot element as the copy carves it: samples, visual array and text.
int FX_EmissionElemBytes(const FxElemDef *elem)
{
    // The runtime element stores intervals, one fewer than its samples. Trail and spot-light
    // definitions are not counted because the copy shares them.
    const int visStates = elem->visStateIntervalCount ? elem->visStateIntervalCount + 1 : 0;
    return FX_SampleBytes(elem->velIntervalCount + 1, visStates) +
           FX_VisualArrayBytes(elem->elemType, elem->visualCount) + FX_TextBytes(elem->spawnSound);
}

// The segment whose emission effect's one-shot elements are copied: the first naming it.
bool FX_CopiesEmission(const FxEditorEffectDef *effect, int segment)
{
    // Used by both the sizing and the copying pass, so both skip the same segments. If segments 0
    // and 2 emit the same effect, only segment 0 brings the copies.
    const FxEffectDef *emitted = effect->elems[segment].effectEmitted;
    if (!emitted || emitted->elemDefCountOneShot <= 0)
        return false;
    for (int earlier = 0; earlier < segment; ++earlier) {
        if (effect->elems[earlier].effectEmitted == emitted)
            return false;
    }
    return true;
}

const FxElemDef *FX_OneShotElems(const FxEffectDef *def)
{
    // Holds because FX_ConvertEffect lays out the looping elements first and the one-shot elements
    // right after them.
    return def->elemDefs + def->elemDefCountLooping;
}

// Physics presets: model elements that use physics need one on every model.

void *FX_PhysPresetAlloc(int size)
{
    ASSERT(size > 0);
    return Hunk_Alloc(size, "Hunk_AllocPhysPresetPrecache", TRACK_PHYSICS);
}

// The preset is written into the model itself, so other users of that model get it too, and a
// second visit finds it set. A missing preset is reported but does not refuse the effect.
void FX_AssignDefaultPhysPresets(const FxEditorEffectDef *effect)
{
    for (int i = 0; i < effect->elemCount; ++i) {
        const FxEditorElemDef *elem = &effect->elems[i];
        if (elem->elemType != FX_ELEM_TYPE_MODEL || !(elem->flags & FX_ELEM_USE_MODEL_PHYSICS))
            continue;
        for (int v = 0; v < elem->visualCount; ++v) {
            XModel *model = elem->visuals[v].model;
            if (model->physPreset)
                continue;
            Com_PrintError(CON_CHANNEL_PHYS, "ERROR: no physics preset specified for the FX model [%s]\n",
                           model->name);
            model->physPreset = PhysPreset_Load("default", FX_PhysPresetAlloc);
        }
    }
}

// Element conversion

FxFloatRange FX_FlipRange(const FxFloatRange &range)
{
    // Covers the same values with a positive amplitude: {10, -4} becomes {6, 4}. FX_SetLives
    // counts on this when it takes base plus amplitude as the largest value.
    return range.amplitude < 0.0f ? FxFloatRange{range.base + range.amplitude, -range.amplitude} : range;
}

FxIntRange FX_FlipRange(const FxIntRange &range)
{
    return range.amplitude < 0 ? FxIntRange{range.base + range.amplitude, -range.amplitude} : range;
}

// A negative amplitude stays negative, unlike in FX_FlipRange.
FxFloatRange FX_ScaleRange(const FxFloatRange &range, float scale)
{
    return {range.base * scale, range.amplitude * scale};
}

// The smallest number of bits that can tell that many entries apart: 1 gives 0, 4 gives 2 and 5
// gives 3.
uint8_t FX_IndexBits(int count)
{
    uint8_t bits = 0;
    while ((1 << bits) < count)
        ++bits;
    return bits;
}

void FX_ConvertAtlas(const FxEditorElemDef *elem, FxElemAtlas *atlas)
{
    *atlas = {};
    if (!elem->visualCount || !FX_UsesMaterials(elem->elemType))
        return;
    const Material *first = FX_ElemMaterial(elem, 0);
    atlas->behavior = static_cast<uint8_t>(elem->atlas.behavior);
    atlas->index = static_cast<uint8_t>(elem->atlas.index);
    atlas->fps = static_cast<uint8_t>(elem->atlas.fps);
    // Stored one higher than authored, so an authored -1 becomes 0 and 0 becomes 1.
    atlas->loopCount = static_cast<uint8_t>(elem->atlas.loopCount + 1);
    atlas->colIndexBits = FX_IndexBits(first->info.atlasColumns);
    atlas->rowIndexBits = FX_IndexBits(first->info.atlasRows);
    const int frames = 1 << (atlas->colIndexBits + atlas->rowIndexBits);
    const uint32_t range = static_cast<uint32_t>(std::max(elem->atlas.indexRange, 1));
    // The low nine bits hold the frame count, up to 256, and the range sits above them. A 4 by 4
    // atlas with a range of 3 gives 16 + 3 * 512 = 1552.
    atlas->entryCount = static_cast<uint16_t>(static_cast<uint32_t>(frames) | (range << 9));
}

// Billboards, tails and lines, and elements without the flag, get the packed identity whatever
// axis was authored.
uint32_t FX_PackRotationAxis(const FxEditorElemDef *elem)
{
    static const vec4_t identity = {0.0f, 0.0f, 0.0f, 1.0f};
    const uint8_t type = elem->elemType;
    const bool ownAxis = type != FX_ELEM_TYPE_SPRITE_BILLBOARD && type != FX_ELEM_TYPE_TAIL &&
                         type != FX_ELEM_TYPE_LINE && (elem->flags & FX_ELEM_USE_ROTATION_AXIS);
    if (!ownAxis)
        return Com_PackQuat(identity);
    // Scaled by its largest component first, so that no length overflows; a zero quaternion has
    // no direction to pack and stands for no turn.
    float largest = 0.0f;
    for (float component : elem->rotationAxis)
        largest = std::max(largest, std::fabs(component));
    if (largest == 0.0f)
        return Com_PackQuat(identity);
    vec4_t axis;
    for (int i = 0; i < 4; ++i)
        axis[i] = elem->rotationAxis[i] / largest;
    return Com_PackQuat(axis);
}

// The positions and texture coordinates of two cross-section vertices are the same point.
bool FX_TrailPointsMeet(const FxTrailVertex &a, const FxTrailVertex &b)
{
    // Looks at positions alone, with each axis allowed to differ by 0.01; FX_ConvertTrail compares
    // the texture coordinates itself when it welds.
    return std::fabs(a.pos[0] - b.pos[0]) <= kTrailWeldDist && std::fabs(a.pos[1] - b.pos[1]) <= kTrailWeldDist;
}

// The segment's direction turned a quarter counterclockwise: from (0, 0) to (4, 0) the normal is
// (0, 1).
void FX_TrailSegmentNormal(const FxEditorTrailDef &trail, int segment, float normal[2])
{
    const FxTrailVertex &a = trail.verts[trail.inds[2 * segment]];
    const FxTrailVertex &b = trail.verts[trail.inds[2 * segment + 1]];
    normal[0] = a.pos[1] - b.pos[1];
    normal[1] = b.pos[0] - a.pos[0];
    float length = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1]);
    // A segment of no length keeps a zero normal instead of dividing by zero.
    if (length == 0.0f)
        length = 1.0f;
    normal[0] /= length;
    normal[1] /= length;
}

// The vertex's normal: the sum of the normals of the segments that touch it and face the same
// way as this segment's, normalized.
void FX_TrailVertexNormal(const FxEditorTrailDef &trail, const float (*normals)[2], int segmentCount, int segment,
                          const FxTrailVertex &vertex, float out[2])
{
    // The segment itself is part of the sum. Neighbours at a right angle have a dot product of 0
    // and are left out, so such a corner stays sharp, while gentler bends are smoothed.
    float sum[2] = {0.0f, 0.0f};
    for (int other = 0; other < segmentCount; ++other) {
        const bool touches = FX_TrailPointsMeet(trail.verts[trail.inds[2 * other]], vertex) ||
                             FX_TrailPointsMeet(trail.verts[trail.inds[2 * other + 1]], vertex);
        const float dot = normals[other][0] * normals[segment][0] + normals[other][1] * normals[segment][1];
        if (touches && dot > 0.0f) {
            sum[0] += normals[other][0];
            sum[1] += normals[other][1];
        }
    }
    float length = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1]);
    if (length == 0.0f)
        length = 1.0f;
    out[0] = sum[0] / length;
    out[1] = sum[1] / length;
}

// Builds a normal for each segment end and welds ends that agree. Two segments in a straight line
// with matching texture coordinates at the joint give 4 indices and 3 vertices; a square's corners
// keep two vertices each because their normals differ.
FxTrailDef *FX_ConvertTrail(const FxEditorElemDef *elem, FxPool *pool)
{
    const FxEditorTrailDef &source = elem->trailDef;
    FxTrailDef *trail = pool->Take<FxTrailDef>(1);
    // Truncated; a time past the integer range is held at its end.
    const float scrollMsec = I_fclamp(elem->trailScrollTime * 1000.0f, -2147483648.0f, 2147483520.0f);
    // The upper bound above is the largest float below 2^31, so the cast cannot overflow.
    trail->scrollTimeMsec = static_cast<int32_t>(scrollMsec);
    trail->repeatDist = elem->trailRepeatDist;
    trail->splitDist = elem->trailSplitDist;
    trail->verts = pool->Take<FxTrailVertex>(source.indCount);
    trail->inds = pool->Take<uint16_t>(source.indCount);

    // An odd last index pairs with nothing and makes no segment.
    const int segmentCount = source.indCount / 2;
    // Holds one normal per segment, so indCount must not exceed FX_EDITOR_TRAIL_INDS_MAX.
    float normals[FX_EDITOR_TRAIL_INDS_MAX / 2][2];
    for (int segment = 0; segment < segmentCount; ++segment)
        FX_TrailSegmentNormal(source, segment, normals[segment]);

    int vertCount = 0;
    int indCount = 0;
    for (int segment = 0; segment < segmentCount; ++segment) {
        for (int end = 0; end < 2; ++end) {
            FxTrailVertex emitted = source.verts[source.inds[2 * segment + end]];
            // The output lies inside the vertex being read, which works because the function reads
            // only its position and writes the normal after the loop.
            FX_TrailVertexNormal(source, normals, segmentCount, segment, emitted, emitted.normal);
            int unique = 0;
            for (; unique < vertCount; ++unique) {
                const FxTrailVertex &earlier = trail->verts[unique];
                // A vertex with a zero normal gives a dot product of 0 and is not shared.
                const float dot = earlier.normal[0] * emitted.normal[0] + earlier.normal[1] * emitted.normal[1];
                if (FX_TrailPointsMeet(earlier, emitted) &&
                    std::fabs(earlier.texCoord - emitted.texCoord) <= kTrailWeldDist && dot >= kTrailWeldNormalDot)
                    break;
            }
            if (unique == vertCount)
                trail->verts[vertCount++] = emitted;
            trail->inds[indCount++] = static_cast<uint16_t>(unique);
        }
    }
    // These may be lower than the counts the memory was reserved for; the unused tail stays in the
    // block.
    trail->vertCount = vertCount;
    trail->indCount = indCount;
    return trail;
}

FxSpotLightDef *FX_ConvertSpotLight(const FxEditorElemDef *elem, FxPool *pool)
{
    FxSpotLightDef *spot = pool->Take<FxSpotLightDef>(1);
    // The bounds keep the inner fraction below 1 and the end radius at 1 or more, whatever was
    // authored.
    spot->fovInnerFraction = I_fclamp(elem->spotLightFovInnerFraction, 0.0f, 0.99f);
    spot->startRadius = I_fclamp(elem->spotLightStartRadius, 0.0f, 1200.0f);
    spot->endRadius = I_fclamp(elem->spotLightEndRadius, 1.0f, 1200.0f);
    return spot;
}

void FX_ConvertVisuals(const FxEditorElemDef *elem, FxElemDef *out, FxPool *pool)
{
    const int count = elem->visualCount;
    if (elem->elemType == FX_ELEM_TYPE_DECAL) {
        out->visuals.markArray = pool->Take<FxElemMarkVisuals>(count);
        memcpy(out->visuals.markArray, elem->markVisuals, static_cast<size_t>(count) * sizeof(FxElemMarkVisuals));
    } else if (count > 1) {
        out->visuals.array = pool->Take<FxElemVisuals>(count);
        memcpy(out->visuals.array, elem->visuals, static_cast<size_t>(count) * sizeof(FxElemVisuals));
    } else if (count == 1) {
        out->visuals.instance = elem->visuals[0];
    } else {
        out->visuals.instance.anonymous = nullptr;
        // With no model there is nothing to simulate, so the physics flag is dropped.
        if (elem->elemType == FX_ELEM_TYPE_MODEL)
            out->flags &= ~FX_ELEM_USE_MODEL_PHYSICS;
    }
    // Lights count as one visual even when none was authored; FX_ConvertElem must store the
    // authored count before this call, or it would undo the change.
    if (elem->elemType == FX_ELEM_TYPE_OMNI_LIGHT || elem->elemType == FX_ELEM_TYPE_SPOT_LIGHT)
        out->visualCount = 1;
}

bool FX_IsSuperflare(const FxEditorElemDef *elem)
{
    // The type is tested first because only then does the visual hold a material whose name can be
    // read.
    return elem->elemType == FX_ELEM_TYPE_SPRITE_BILLBOARD && elem->visualCount == 1 &&
           elem->visuals[0].material->info.name && strstr(elem->visuals[0].material->info.name, "_superflare");
}

// An authored looping count of 0 means endless and is stored as INT_MAX, which FX_SetLives looks
// for. The interval is at least 1 msec.
void FX_ConvertSpawn(const FxEditorElemDef *elem, FxElemDef *out)
{
    if (FX_IsLooping(elem)) {
        out->spawn.looping.intervalMsec = std::max(elem->spawnLooping.intervalMsec, 1);
        out->spawn.looping.count = elem->spawnLooping.count ? elem->spawnLooping.count : INT_MAX;
        out->maxWindStrength = static_cast<int16_t>(elem->maxWindStrength);
        out->spawnIntervalAtMaxWind = static_cast<int16_t>(elem->spawnIntervalAtMaxWind);
        out->lifespanAtMaxWind = static_cast<int16_t>(elem->lifespanAtMaxWind);
    } else {
        out->spawn.countRange = elem->spawnOneShot;
    }
}

// Expects out->flags to be set already, as it adds the gravity flag. Angles, rotation and gravity
// only change unit and keep a signed amplitude; the other ranges are flipped.
void FX_ConvertRanges(const FxEditorElemDef *elem, FxElemDef *out)
{
    out->spawnRange = FX_FlipRange(elem->spawnRange);
    out->fadeInRange = FX_FlipRange(elem->fadeInRange);
    out->fadeOutRange = FX_FlipRange(elem->fadeOutRange);
    out->spawnFrustumCullRadius = elem->spawnFrustumCullRadius;
    out->spawnDelayMsec = FX_FlipRange(elem->spawnDelayMsec);
    out->lifeSpanMsec = FX_FlipRange(elem->lifeSpanMsec);
    for (int axis = 0; axis < 3; ++axis) {
        out->spawnOrigin[axis] = FX_FlipRange(elem->spawnOrigin[axis]);
        out->spawnAngles[axis] = FX_ScaleRange(elem->spawnAngles[axis], kDegreesToRadians);
        out->angularVelocity[axis] = FX_ScaleRange(elem->angularVelocity[axis], kDegreesPerSecondToRadiansPerMsec);
    }
    out->spawnOffsetRadius = FX_FlipRange(elem->spawnOffsetRadius);
    out->spawnOffsetHeight = FX_FlipRange(elem->spawnOffsetHeight);
    out->initialRotation = FX_ScaleRange(elem->initialRotation, kDegreesToRadians);
    // Gravity is authored in hundredths: 100 becomes 1.0.
    out->gravity = FX_ScaleRange(elem->gravity, 0.01f);
    if (out->gravity.base != 0.0f || out->gravity.amplitude != 0.0f)
        out->flags |= FX_ELEM_HAS_GRAVITY;

    FxFloatRange reflection = FX_FlipRange(elem->elasticity);
    // Validation allows a small overshoot, and this draws both ends in by 0.0001: 0.5 with
    // amplitude 0.50005 becomes 0.5001 with 0.49985, which ends at 0.99995.
    if (reflection.base < 0.0f || reflection.base + reflection.amplitude > 1.0f) {
        reflection.base += 0.0001f;
        reflection.amplitude -= 0.0002f;
    }
    out->reflectionFactor = reflection;
    out->emitDist = FX_FlipRange(elem->emitDist);
    out->emitDistVariance = FX_FlipRange(elem->emitDistVariance);
}

void FX_ConvertLinks(const FxEditorElemDef *elem, FxElemDef *out)
{
    // The sphere becomes the cube around it: an offset of 5 and a radius of 2 give 3 to 7 on that
    // axis. Without the flag the box keeps the zeros set by FX_ConvertElem.
    if (elem->editorFlags & FX_ED_FLAG_BOUNDING_SPHERE) {
        for (int axis = 0; axis < 3; ++axis) {
            out->collMins[axis] = elem->collOffset[axis] - elem->collRadius;
            out->collMaxs[axis] = elem->collOffset[axis] + elem->collRadius;
        }
    }
    // A link is kept only when its flag is set, even if an effect is named.
    const uint32_t editorFlags = elem->editorFlags;
    out->effectOnImpact.handle = (editorFlags & FX_ED_FLAG_PLAY_ON_TOUCH) ? elem->effectOnImpact : nullptr;
    out->effectOnDeath.handle = (editorFlags & FX_ED_FLAG_PLAY_ON_DEATH) ? elem->effectOnDeath : nullptr;
    out->effectEmitted.handle = (editorFlags & FX_ED_FLAG_PLAY_ON_RUN) ? elem->effectEmitted : nullptr;
    out->effectAttached.handle = (editorFlags & FX_ED_FLAG_PLAY_ATTACHED) ? elem->effectAttached : nullptr;
}

void FX_ConvertExtended(const FxEditorElemDef *elem, FxElemDef *out, FxPool *pool)
{
    if (elem->elemType == FX_ELEM_TYPE_TRAIL)
        out->extended.trailDef = FX_ConvertTrail(elem, pool);
    else if (elem->elemType == FX_ELEM_TYPE_SPOT_LIGHT)
        out->extended.spotLightDef = FX_ConvertSpotLight(elem, pool);
    else
        out->extended.unknownDef = nullptr;

    if (elem->elemType == FX_ELEM_TYPE_CLOUD) {
        out->shape.cloudDensity = FX_FlipRange(elem->cloudDensity);
    } else {
        out->shape.billboard.topWidth = I_fclamp(elem->billboardTopWidth, 0.0f, 1.0f);
        out->shape.billboard.bottomWidth = I_fclamp(elem->billboardBottomWidth, 0.0f, 1.0f);
    }
}

// Fills one element in an order that matters: the flags are copied first because later steps add
// and clear bits in them, and visualCount is stored before FX_ConvertVisuals, which may change it.
void FX_ConvertElem(const FxEditorElemDef *elem, const FxElemStates &states, FxElemDef *out, FxPool *pool)
{
    *out = {};
    out->flags = elem->flags;
    // A pivot of zero moves nothing, so the flag is dropped and the runtime pivot stays zero.
    if (elem->billboardPivot[0] == 0.0f && elem->billboardPivot[1] == 0.0f)
        out->flags &= ~FX_ELEM_USE_BILLBOARD_PIVOT;
    FX_ConvertRanges(elem, out);
    FX_ConvertSpawn(elem, out);
    out->rotationAxis = FX_PackRotationAxis(elem);
    FX_ConvertAtlas(elem, &out->atlas);
    out->windInfluence = elem->windInfluence;
    out->elemType = elem->elemType;
    out->visualCount = static_cast<uint8_t>(elem->visualCount);
    // Samples stand at both ends of each interval, so there is one interval fewer; velStates must
    // be at least 1 or the byte would wrap to 255.
    out->velIntervalCount = static_cast<uint8_t>(states.velStates - 1);
    out->visStateIntervalCount = static_cast<uint8_t>(states.visStates ? states.visStates - 1 : 0);

    out->velSamples = pool->Take<FxElemVelStateSample>(states.velStates);
    if (out->visStateIntervalCount)
        out->visSamples = pool->Take<FxElemVisStateSample>(states.visStates);
    FX_ConvertVisuals(elem, out, pool);
    // Building the velocity samples also yields flag bits for the element, which are merged in
    // here.
    out->flags |= FX_BuildVelSamples(elem, out->velIntervalCount, out->velSamples);
    if (out->visSamples)
        FX_BuildVisSamples(elem, out->visStateIntervalCount, out->visSamples);

    // Truncated to a byte, so 0.5 becomes 127 and 1.0 becomes 255.
    out->lightingFrac = static_cast<uint8_t>(static_cast<int>(elem->lightingFrac * 255.0f));
    FX_ConvertLinks(elem, out);
    FX_ConvertExtended(elem, out, pool);
    out->sortOrder = static_cast<uint8_t>(std::clamp(elem->sortOrder, 0, 255));
    out->alphaFadeTimeMsec = static_cast<int16_t>(elem->alphaFadeTimeMsec);
    out->spawnSound = elem->spawnSound ? pool->TakeText(elem->spawnSound) : nullptr;
    if (out->flags & FX_ELEM_USE_BILLBOARD_PIVOT) {
        // Doubled, with the vertical axis turned over: (0.5, 0.25) becomes (1, -0.5).
        out->billboardPivot[0] = 2.0f * elem->billboardPivot[0];
        out->billboardPivot[1] = -2.0f * elem->billboardPivot[1];
    }
    // Cleared first so that FX_IsSuperflare alone decides and an authored flag has no effect.
    out->flags &= ~FX_ELEM_IS_SUPERFLARE;
    if (FX_IsSuperflare(elem))
        out->flags |= FX_ELEM_IS_SUPERFLARE;
}

// Emitted effects' one-shot elements, copied with their own samples, visual arrays and texts;
// trail and spot-light definitions stay shared with the emitted effect.
int FX_CopyEmissionElems(const FxEditorEffectDef *effect, FxElemDef *out, FxPool *pool)
{
    // The whole element is copied first and the pointers to its own parts are then replaced. What
    // stays shared points into the emitted effect, so that effect must outlive this one.
    int copied = 0;
    for (int segment = 0; segment < effect->elemCount; ++segment) {
        if (!FX_CopiesEmission(effect, segment))
            continue;
        const FxEffectDef *emitted = effect->elems[segment].effectEmitted;
        const FxElemDef *source = FX_OneShotElems(emitted);
        for (int i = 0; i < emitted->elemDefCountOneShot; ++i, ++copied) {
            const FxElemDef &from = source[i];
            FxElemDef &to = out[copied];
            to = from;
            // A copy that ran relative to its spawn falls back to the run mode whose bits are all
            // zero.
            if ((to.flags & FX_ELEM_RUN_MASK) == FX_ELEM_RUN_RELATIVE_TO_SPAWN)
                to.flags &= ~FX_ELEM_RUN_MASK;
            to.velSamples = pool->Take<FxElemVelStateSample>(from.velIntervalCount + 1);
            memcpy(to.velSamples, from.velSamples, (from.velIntervalCount + 1) * sizeof(FxElemVelStateSample));
            if (from.visStateIntervalCount) {
                to.visSamples = pool->Take<FxElemVisStateSample>(from.visStateIntervalCount + 1);
                memcpy(to.visSamples, from.visSamples, (from.visStateIntervalCount + 1) * sizeof(FxElemVisStateSample));
            }
            // These cases must match FX_VisualArrayBytes; a single visual of another type already
            // came over with the element.
            if (from.elemType == FX_ELEM_TYPE_DECAL) {
                to.visuals.markArray = pool->Take<FxElemMarkVisuals>(from.visualCount);
                memcpy(to.visuals.markArray, from.visuals.markArray, from.visualCount * sizeof(FxElemMarkVisuals));
            } else if (from.visualCount > 1) {
                to.visuals.array = pool->Take<FxElemVisuals>(from.visualCount);
                memcpy(to.visuals.array, from.visuals.array, from.visualCount * sizeof(FxElemVisuals));
            }
            if (from.spawnSound)
                to.spawnSound = pool->TakeText(from.spawnSound);
        }
    }
    return copied;
}

// Effect-wide fields

uint16_t FX_EffectFlags(const FxEditorEffectDef *effect, const FxEffectDef *def, int elemTotal)
{
    // Only these authored bits are kept; the rest are worked out from the elements, including the
    // emission copies.
    uint16_t flags = effect->flags & (FX_DEF_USE_BOUNDING_BOX | FX_DEF_LOCAL_BOUNDING_BOX | 0x0F00);
    // Culling needs an authored box, so the flag starts here and is only removed from then on.
    if (flags & FX_DEF_USE_BOUNDING_BOX)
        flags |= FX_DEF_CULLABLE;
    for (int i = 0; i < elemTotal; ++i) {
        const FxElemDef &elem = def->elemDefs[i];
        if (elem.lightingFrac)
            flags |= FX_DEF_HAS_LIT_ELEMS;
        switch (elem.elemType) {
        case FX_ELEM_TYPE_TRAIL:
            flags |= FX_DEF_HAS_TRAIL;
            break;
        case FX_ELEM_TYPE_MODEL:
            flags |= FX_DEF_HAS_MODEL;
            break;
        case FX_ELEM_TYPE_OMNI_LIGHT:
            flags |= FX_DEF_HAS_OMNI_LIGHT;
            break;
        case FX_ELEM_TYPE_SPOT_LIGHT:
            flags |= FX_DEF_HAS_SPOT_LIGHT;
            break;
        case FX_ELEM_TYPE_SOUND:
            flags |= FX_DEF_HAS_SOUND;
            break;
        case FX_ELEM_TYPE_RUNNER:
            flags |= FX_DEF_HAS_RUNNER;
            break;
        default:
            break;
        }
        if (elem.effectOnImpact.handle || elem.effectOnDeath.handle || elem.effectEmitted.handle ||
            elem.effectAttached.handle || elem.spawnSound)
            flags &= ~FX_DEF_CULLABLE;
    }
    // One element of these types is enough to rule out culling for the whole effect.
    if (flags & (FX_DEF_HAS_SOUND | FX_DEF_HAS_RUNNER | FX_DEF_HAS_TRAIL))
        flags &= ~FX_DEF_CULLABLE;
    return flags;
}

int32_t FX_ClampLife(int64_t msec)
{
    return static_cast<int32_t>(std::min<int64_t>(msec, INT_MAX));
}

// The last of n spawns comes n - 1 intervals after the first: 5 spawns 200 msec apart give 800.
// Endless spawning gives INT_MAX. The sums are made in 64 bits and clamped only at the end.
void FX_SetLives(FxEffectDef *def)
{
    int64_t looping = 0;
    for (int i = 0; i < def->elemDefCountLooping; ++i) {
        const FxElemDef &elem = def->elemDefs[i];
        if (elem.spawn.looping.count == INT_MAX) {
            looping = INT_MAX;
            break;
        }
        looping = std::max(looping, (static_cast<int64_t>(elem.spawn.looping.count) - 1) * elem.spawn.looping.intervalMsec);
    }
    // The longest delay plus the longest life, over one-shot and emission elements: 100 + 50 delay
    // and 1000 + 200 life give 1350.
    int64_t nonLooping = 0;
    const int end = def->elemDefCountLooping + def->elemDefCountOneShot + def->elemDefCountEmission;
    for (int i = def->elemDefCountLooping; i < end; ++i) {
        const FxElemDef &elem = def->elemDefs[i];
        nonLooping = std::max(nonLooping, static_cast<int64_t>(elem.spawnDelayMsec.base) +
                                              elem.spawnDelayMsec.amplitude + elem.lifeSpanMsec.base +
                                              elem.lifeSpanMsec.amplitude);
    }
    def->msecLoopingLife = FX_ClampLife(looping);
    def->msecNonLoopingLife = FX_ClampLife(nonLooping);
}

// The corners may come in either order. From -2 to 6 the centre is 2 and the dimension, a half
// size, is 4; without an authored box it is 10 on each side of the origin.
void FX_SetBoundingBox(const FxEditorEffectDef *effect, FxEffectDef *def)
{
    for (int axis = 0; axis < 3; ++axis) {
        if (def->flags & FX_DEF_USE_BOUNDING_BOX) {
            const float low = std::fmin(effect->boundingBoxMin[axis], effect->boundingBoxMax[axis]);
            const float high = std::fmax(effect->boundingBoxMin[axis], effect->boundingBoxMax[axis]);
            def->boundingBoxCentre[axis] = (low + high) * 0.5f;
            def->boundingBoxDim[axis] = high - def->boundingBoxCentre[axis];
        } else {
            def->boundingBoxCentre[axis] = 0.0f;
            def->boundingBoxDim[axis] = 10.0f;
        }
    }
}

} // namespace

// Measures everything first, then fills a single block from alloc. Returns null when a segment is
// refused, which happens before alloc is called. Emitted effects must already be converted, as
// their elements are sized and copied here.
FxEffectDef *FX_ConvertEffect(const FxEditorEffectDef *effect, void *(*alloc)(int size))
{
    ASSERT(effect->elemCount >= 0 && effect->elemCount <= FX_EDITOR_ELEM_MAX);
    FX_AssignDefaultPhysPresets(effect);

    FxElemStates states[FX_EDITOR_ELEM_MAX];
    int elemTotal = effect->elemCount;
    int poolBytes = 0;
    for (int i = 0; i < effect->elemCount; ++i) {
        const FxEditorElemDef *elem = &effect->elems[i];
        if (!FX_ValidateElem(effect, elem))
            return nullptr;
        states[i] = {FX_VelStateCount(elem), FX_VisStateCount(elem)};
        poolBytes += FX_ElemBytes(elem, states[i]);
        if (FX_CopiesEmission(effect, i)) {
            const FxEffectDef *emitted = elem->effectEmitted;
            elemTotal += emitted->elemDefCountOneShot;
            for (int e = 0; e < emitted->elemDefCountOneShot; ++e)
                poolBytes += FX_EmissionElemBytes(&FX_OneShotElems(emitted)[e]);
        }
    }

    const int nameSize = static_cast<int>(strlen(effect->name)) + 1;
    // The name comes last and is the one part without padding, so its bytes are added as they are.
    const int totalSize = static_cast<int>(sizeof(FxEffectDef)) + elemTotal * static_cast<int>(sizeof(FxElemDef)) +
                          poolBytes + nameSize;
    uint8_t *block = static_cast<uint8_t *>(alloc(totalSize));
    // Zeroed so that padding and the unused trail entries hold no stray bytes.
    memset(block, 0, static_cast<size_t>(totalSize));
    FxEffectDef *def = reinterpret_cast<FxEffectDef *>(block);
    def->elemDefs = reinterpret_cast<FxElemDef *>(def + 1);
    // Starts behind all elements, including the emission copies that are written last.
    FxPool pool = {reinterpret_cast<uint8_t *>(def->elemDefs + elemTotal)};

    int converted = 0;
    // The first pass lays out looping segments and the second the others, each in authored order:
    // looping, one-shot, looping, one-shot ends up as 0, 2, 1, 3. FX_OneShotElems depends on this.
    for (int pass = 0; pass < 2; ++pass) {
        const bool looping = pass == 0;
        for (int i = 0; i < effect->elemCount; ++i) {
            if (FX_IsLooping(&effect->elems[i]) == looping)
                FX_ConvertElem(&effect->elems[i], states[i], &def->elemDefs[converted++], &pool);
        }
        if (looping)
            def->elemDefCountLooping = static_cast<int16_t>(converted);
    }
    def->elemDefCountOneShot = static_cast<int16_t>(converted - def->elemDefCountLooping);
    def->elemDefCountEmission = static_cast<int16_t>(FX_CopyEmissionElems(effect, def->elemDefs + converted, &pool));
    ASSERT(def->elemDefCountLooping + def->elemDefCountOneShot + def->elemDefCountEmission == elemTotal);

    // Needs every element in place, and must come before FX_SetBoundingBox, which reads the box
    // flag from def.
    def->flags = FX_EffectFlags(effect, def, elemTotal);
    FX_SetLives(def);
    def->priority = effect->priority;
    def->occlusionQueryDepthBias = effect->occlusionQueryDepthBias;
    def->occlusionQueryFadeIn = effect->occlusionQueryFadeIn;
    def->occlusionQueryFadeOut = effect->occlusionQueryFadeOut;
    def->occlusionQueryScaleRange = effect->occlusionQueryScaleRange;
    FX_SetBoundingBox(effect, def);

    char *name = reinterpret_cast<char *>(pool.cursor);
    memcpy(name, effect->name, static_cast<size_t>(nameSize));
    def->name = name;
    def->totalSize = totalSize;
    // Holds only if sizing and carving took the same parts; a new variable part must be added to
    // both.
    ASSERT(pool.cursor + nameSize == block + totalSize);
    return def;
}
