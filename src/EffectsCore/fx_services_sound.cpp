#include "EffectsCore/fx_services_sound.h"

static FxActionSoundObserver s_actionSoundObserver;

void FX_PlayActionSound(int localClientNum, const char *aliasName, const float origin[3])
{
    if (s_actionSoundObserver)
        s_actionSoundObserver(localClientNum, aliasName, origin);
}

void FX_SetActionSoundObserver(FxActionSoundObserver observer)
{
    s_actionSoundObserver = observer;
}
