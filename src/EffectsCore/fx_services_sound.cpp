/*
 * Plays action sounds on a local client's world entity, first showing each one to an optional
 * observer, which cannot suppress it.
 */
#include "EffectsCore/fx_services_sound.h"

#include "sound/snd_queue.h"

static FxActionSoundObserver s_actionSoundObserver;

uint32_t FX_WorldSoundEntHandle(int localClientNum)
{
    constexpr uint32_t kWorldEntity = 1022;
    constexpr uint32_t kStationary = 1u << 19;
    // The mask keeps the client in bits 17 and 18, below the stationary bit: client 1 gives
    // 0xA03FE.
    return kWorldEntity | (static_cast<uint32_t>(localClientNum & 3) << 17) | kStationary;
}

void FX_PlayActionSound(int localClientNum, const char *aliasName, const float origin[3])
{
    if (s_actionSoundObserver)
        s_actionSoundObserver(localClientNum, aliasName, origin);
    SND_Play(aliasName, 0, 1.0f, FX_WorldSoundEntHandle(localClientNum), origin, nullptr, false);
}

void FX_SetActionSoundObserver(FxActionSoundObserver observer)
{
    s_actionSoundObserver = observer;
}
