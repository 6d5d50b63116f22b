#include "support/weapon_asset_link.h"

#include "bgame/bg_weapons_def.h"
#include "database/db_registry.h"
#include "win32/win_critsect.h"

void WeaponAssetTest_Link(WeaponVariantDef *variant)
{
    XAssetEntry entry = {};
    entry.asset.type = ASSET_TYPE_WEAPON;
    entry.asset.header.weapon = variant;
    entry.zoneIndex = 1;
    Sys_EnterCriticalSection(CRITSECT_DB_LOOKUP);
    DB_LinkXAssetEntry(&entry, 0);
    Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
}
