#include "client/cl_services_cgame.h"

#include "EffectsCore/fx_lifecycle.h"

// The client game keeps no entity event, trail or vehicle state of its own yet: nothing to reset.
void CG_ResetEntityEvents(int, centity_t *, int)
{
}

void CG_KillEntityTrailEffects(int, centity_t *)
{
}

void CG_ResetVehicles(int)
{
}

void CG_KillEffectsForRestart(int localClientNum)
{
    FX_KillAllEffects(localClientNum);
}

void CG_SaveMigrationState(int)
{
}

void CG_RestoreMigrationState(int)
{
}
