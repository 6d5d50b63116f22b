#pragma once
// The effects alive in local client 0's effect system, as a test reads what was played.
#include <vector>

#include "EffectsCore/fx_effectdef.h"
#include "EffectsCore/fx_system.h"

struct FxLiveEffect {
    const FxEffectDef *def;
    float origin[3]; // where it spawned
    int msecBegin;
    // The entity a bolted effect follows with its bone; -1 for a free effect.
    int boltEntity;
    int boltBone;
    FxUniqueHandle handle;
    // The lighting sample the spawn took: its scale and its height above the origin.
    float lightingSampleScale;
    int lightingSampleHeight;
};
// The live effects of one definition (null: of any), oldest first, with those spawned since the
// last update.
std::vector<FxLiveEffect> FxTest_LiveEffects(const FxEffectDef *def = nullptr);
