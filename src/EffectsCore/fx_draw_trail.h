#pragma once
// Trail geometry: each living trail element is one cross-section ring, consecutive rings joined
// into a tube or ribbon of the definition's shape. The needs are counted on the main thread,
// the rings written by the trail geometry workers into what was reserved for them.
#include <cstdint>

#include "EffectsCore/fx_draw_elem.h"

struct FxTrailDrawRecord {
    int32_t ringCount;
    int32_t lastSeed;
};

struct FxTrailNeeds {
    int32_t vertexCount;
    int32_t indexCount;
};

// The trail's definition when its geometry can be built (visuals, a whole cross-section, a
// repeat distance); null otherwise.
const FxElemDef *FX_DrawableTrailDef(const FxEffect *effect, const FxTrail *trail);
// What one trail needs at msecNow; fills its record.
FxTrailNeeds FX_TrailGeometryNeeds(FxSystem *system, const FxEffect *effect, const FxTrail *trail, int msecNow,
                                   FxTrailDrawRecord *record);
// Sum over the effect's trails; records indexed by trail slot.
FxTrailNeeds FX_EffectTrailNeeds(FxSystem *system, const FxEffect *effect, int msecNow, FxTrailDrawRecord *records);
// Writes every trail of the effect into the context's reserved range (draw->indices, baseVertex
// and elemResource_u.trail set up by the caller).
void FX_DrawEffectTrails(FxSystem *system, FxDrawState *draw);

// Trail slot of a handle; -1 when the handle lies past the pool.
int FX_TrailIndex(uint16_t handle);

// Calls fn(trail, slot) for each trail of the effect; a handle past the pool ends the walk.
template <typename Fn>
void FX_ForEachEffectTrail(FxSystem *system, const FxEffect *effect, Fn &&fn)
{
    for (uint16_t h = effect->firstTrailHandle; h != FX_HANDLE_NONE;) {
        const int index = FX_TrailIndex(h);
        if (index < 0)
            return;
        FxTrail *trail = FX_TrailFromHandle(system, h);
        h = trail->nextTrailHandle;
        fn(trail, index);
    }
}
