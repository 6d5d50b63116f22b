/*
 * Walks the effect system's ring of handles from the oldest active effect to the first free place
 * and copies the fields a test looks at into plain records. The result is a snapshot that later
 * updates leave alone; it is empty when the system is not initialized.
 */
#include "support/fx_live_effects.h"

#include <cstring>

std::vector<FxLiveEffect> FxTest_LiveEffects(const FxEffectDef *def)
{
    std::vector<FxLiveEffect> out;
    FxSystem *system = FX_GetSystem(0);
    if (!system || !system->isInitialized)
        return out;
    const FxSystemShared *shared = system->shared;
    // The indices run on past the ring's size and are masked only for the lookup: with a limit of
    // 1024, index 1025 would read slot 1. The mask needs a power of two.
    for (int32_t index = shared->firstActiveEffect.load(); index != shared->firstFreeEffect.load(); ++index) {
        const FxEffect *effect = FX_EffectFromHandle(system, shared->allEffectHandles[index & (FX_EFFECT_LIMIT - 1)]);
        if (!effect || !effect->def || (def && effect->def != def))
            continue;
        FxLiveEffect live{};
        live.def = effect->def;
        std::memcpy(live.origin, effect->frameAtSpawn.origin, sizeof(live.origin));
        live.msecBegin = effect->msecBegin;
        const uint32_t bolt = effect->boltAndSortOrder;
        // The entity and bone bits mean something only for this bolt type, so for others they are
        // not decoded and both fields become -1.
        const bool onObject = ((bolt >> FX_BOLT_TYPE_SHIFT) & 3u) == FX_BOLT_TYPE_DOBJ;
        live.boltEntity = onObject ? static_cast<int>((bolt >> FX_BOLT_DOBJ_SHIFT) & FX_BOLT_DOBJ_MASK) : -1;
        live.boltBone = onObject ? static_cast<int>((bolt >> FX_BOLT_BONE_SHIFT) & FX_BOLT_BONE_MASK) : -1;
        live.handle = effect->uniqueHandle;
        live.lightingSampleScale = effect->lightingSampleScale;
        live.lightingSampleHeight = effect->lightingSampleHeight;
        out.push_back(live);
    }
    return out;
}
