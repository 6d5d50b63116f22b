#include "EffectsCore/fx_services_spawn.h"

int FX_SpawnOrientedEffect(int, const FxEffectDef *, int, const float *, const float (*)[3])
{
    return 0;
}

void FX_RemoveBrushModelMarks(int, int)
{
}
