#include "EffectsCore/fx_services_assets.h"

#include "database/db_registry.h"

FxEffectDef *FX_Register(const char *name)
{
    if (!IsFastFileLoad())
        return nullptr;
    return DB_FindXAssetHeader(ASSET_TYPE_FX, name, true, -1).fx;
}

void FX_UnregisterEffectDef(int, FxEffectDef *)
{
}

void FX_ArchiveAssets()
{
}

void FX_UnarchiveAssets()
{
}
