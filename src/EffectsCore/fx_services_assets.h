#pragma once
// What the asset registry asks of the effects system; no effect runs in the dedicated server,
// so there is no state to archive or to unregister.
#include "database/db_assettypes.h"

void FX_UnregisterEffectDef(int localClientNum, FxEffectDef *def);
// The effect definition of a name: the asset database's (its default when missing) while assets
// come from fast files; loose effect files are never read here, so null otherwise.
FxEffectDef *FX_Register(const char *name);
void FX_ArchiveAssets();
void FX_UnarchiveAssets();
