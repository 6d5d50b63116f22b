/*
 * Answers as if no bolted effect ever spawned: handle 0, never alive, nothing to stop.
 */
#include "EffectsCore/fx_services_spawn.h"

void FX_RemoveBrushModelMarks(int, int)
{
}

int FX_SpawnBoltedEffect(int, const FxEffectDef *, int, int, unsigned int)
{
    return 0;
}

bool FX_IsEffectAlive(int, int)
{
    return false;
}

void FX_StopEffect(int, int)
{
}
