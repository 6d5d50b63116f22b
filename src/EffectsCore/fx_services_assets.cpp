/*
 * Gives the asset registry's effect hooks empty bodies that ignore their arguments.
 */
#include "EffectsCore/fx_services_assets.h"

void FX_UnregisterEffectDef(int, FxEffectDef *)
{
}

void FX_ArchiveAssets()
{
}

void FX_UnarchiveAssets()
{
}
