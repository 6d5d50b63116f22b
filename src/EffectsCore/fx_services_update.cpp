/*
 * Spawns an effect's first elements, works out seeded spawn positions, prepares spawn requests and
 * collects visibility blockers. FX_StartEffect spawns looping elements, then looping trails, then
 * one-shots, and relies on the looping definitions being stored first. Counts and positions depend
 * on the seed, so the same seed and definition repeat them. Blockers gather in the next visibility
 * state and become current when FX_ToggleVisBlockerFrame swaps the two.
 */
#include "EffectsCore/fx_services_update.h"

#include <algorithm>
#include <cmath>

#include "EffectsCore/fx_elem_spawn.h"
#include "EffectsCore/fx_random.h"
#include "universal/com_quat.h"
#include "universal/com_vector.h"
#include "win32/win_critsect_scope.h"

// Spawn counts come from effect files; more than the element pool holds is never made.
static int FX_OneShotCount(const FxEffect *effect, const FxElemDef *elemDef)
{
    const FxIntRange &range = elemDef->spawn.countRange;
    // The seed is the effect's own, so definitions with equal ranges get equal counts within one
    // effect. A negative result clamps to 0 and spawns nothing.
    const int count = range.amplitude ? FX_RandomIntInRange(effect->randomSeed, FXRAND_SPAWN_COUNT, &range) : range.base;
    return std::clamp(count, 0, static_cast<int>(FX_ELEM_LIMIT));
}

void FX_SpawnOneShotElems(FxSystem *system, FxEffect *effect, const FxSpatialFrame *frame, int msecWhenPlayed)
{
    const FxEffectDef *def = effect->def;
    // With 3 looping and 2 one-shot definitions, the loop visits indices 3 and 4.
    const int end = def->elemDefCountLooping + def->elemDefCountOneShot;
    for (int i = def->elemDefCountLooping; i < end; ++i) {
        const FxElemDef *elemDef = &def->elemDefs[i];
        if (elemDef->elemType == FX_ELEM_TYPE_TRAIL)
            continue;
        const int count = FX_OneShotCount(effect, elemDef);
        for (int sequence = 0; sequence < count; ++sequence)
            FX_SpawnElem(system, effect, def, elemDef, i, frame, msecWhenPlayed, 0.0f, sequence);
    }
}

static void FX_SpawnFirstTrailElems(FxSystem *system, FxEffect *effect)
{
    const FxEffectDef *def = effect->def;
    for (uint16_t handle = effect->firstTrailHandle; handle != FX_HANDLE_NONE;) {
        FxTrail *trail = FX_TrailFromHandle(system, handle);
        // Step on before the tests below, or a continue would revisit the same trail forever.
        handle = trail->nextTrailHandle;
        const FxElemDef *elemDef = &def->elemDefs[trail->defIndex];
        if (trail->defIndex >= def->elemDefCountLooping)
            continue;
        if ((elemDef->flags & FX_ELEM_IS_MATURE_CONTENT) && FX_MatureContentHidden())
            continue;
        FX_SpawnTrailElemIfVisible(system, effect, def, trail, elemDef, &effect->frameNow, effect->msecBegin, 0.0f);
    }
}

void FX_StartEffect(FxSystem *system, FxEffect *effect)
{
    const FxEffectDef *def = effect->def;
    for (int i = 0; i < def->elemDefCountLooping; ++i) {
        const FxElemDef *elemDef = &def->elemDefs[i];
        if (elemDef->elemType != FX_ELEM_TYPE_TRAIL)
            FX_SpawnElem(system, effect, def, elemDef, i, &effect->frameNow, effect->msecBegin, 0.0f, 0);
    }
    FX_SpawnFirstTrailElems(system, effect);
    FX_SpawnOneShotElems(system, effect, &effect->frameNow, effect->msecBegin);
}

void FX_GetSpawnOrigin(const FxSpatialFrame *frame, const FxElemDef *elemDef, int seed, float out[3])
{
    float offset[3];
    // The key is computed from k, so the X, Y and Z origin keys must stay consecutive in
    // FxRandKey.
    for (int k = 0; k < 3; ++k)
        offset[k] = FX_RandomInRange(seed, FXRAND_ORIGIN_X + k, &elemDef->spawnOrigin[k]);
    if (!(elemDef->flags & FX_ELEM_SPAWN_RELATIVE_TO_EFFECT)) {
        Vec3Add(frame->origin, offset, out);
        return;
    }
    // Here the offset turns with the effect: (4, 0, 0) moves 4 units along axis[0], not along
    // world X.
    float axis[3][3];
    QuatToAxis(frame->quat, axis);
    Vec3Copy(frame->origin, out);
    for (int k = 0; k < 3; ++k)
        Vec3Mad(out, offset[k], axis[k], out);
}

void FX_GetSpawnPointWorld(const FxSpatialFrame *frame, const FxElemDef *elemDef, int seed, float outPos[3],
                           float outBasis[2][3])
{
    FX_GetSpawnOrigin(frame, elemDef, seed, outPos);
    float axis[3][3];
    QuatToAxis(frame->quat, axis);
    Vec3Copy(axis[1], outBasis[0]);
    Vec3Copy(axis[2], outBasis[1]);
}

FxSpawnRequest *FX_InitSpawnParams(FxSpawnRequest *params, int localClientNum, const FxEffectDef *def, int msecBegin)
{
    *params = {};
    // These follow the clearing, which would otherwise wipe them; fields not set here stay zero.
    params->def = def;
    params->msecBegin = msecBegin;
    params->dobjHandle = FX_DOBJ_HANDLE_NONE;
    params->boneIndex = FX_BONE_INDEX_NONE;
    params->markEntnum = FX_MARK_ENTNUM_NONE;
    params->groundEntNum = -1;
    params->sortOrder = 255;
    params->localClientNum = static_cast<uint8_t>(localClientNum);
    return params;
}

void FX_AddVisBlocker(FxSystem *system, const float position[3], float radius, float opacity)
{
    FxVisState *next = system->visStateNext;
    // A full list drops further blockers silently.
    if (next->blockerCount >= FX_VIS_BLOCKER_LIMIT)
        return;
    FxVisBlocker &blocker = next->blockers[next->blockerCount++];
    Vec3Copy(position, blocker.origin);
    // Stored in sixteenths of a unit, so 2.5 becomes 40 and radii from about 4096 up saturate. The
    // clamp precedes the cast because converting an out-of-range float to uint16_t is undefined.
    blocker.radius = static_cast<uint16_t>(std::clamp(radius * 16.0f, 0.0f, 65535.0f));
    // Opacity is inverted and rounded to the nearest step: 0.25 is stored as 49151, and 1 as 0.
    blocker.visibility = static_cast<uint16_t>(std::clamp((1.0f - opacity) * 65535.0f + 0.5f, 0.0f, 65535.0f));
}

void FX_ToggleVisBlockerFrame(FxSystem *system)
{
    CriticalSectionScope lock(CRITSECT_FX_VIS);
    std::swap(system->visState, system->visStateNext);
    // Reset after the swap, so the list just filled survives as the current one. Clearing the
    // count is enough, since new blockers overwrite the old records.
    system->visStateNext->blockerCount = 0;
}
