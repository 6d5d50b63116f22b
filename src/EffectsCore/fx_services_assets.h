#pragma once
// What the asset registry asks of the effects system; no effect runs in the dedicated server,
// so there is no state to archive or to unregister. Effect definitions by name come from
// FX_Register.
#include "EffectsCore/fx_load.h"
#include "database/db_assettypes.h"

void FX_UnregisterEffectDef(int localClientNum, FxEffectDef *def);
void FX_ArchiveAssets();
void FX_UnarchiveAssets();
