#include "support/weapon_asset_link.h"

#include "bgame/bg_weapons_def.h"
#include "database/db_registry.h"
#include "win32/win_critsect.h"

// The registry keeps a copy of the record in its pool; the copy counts as loaded from a zone.
static void Link(XAssetEntry &entry)
{
    entry.zoneIndex = 1;
    Sys_EnterCriticalSection(CRITSECT_DB_LOOKUP);
    DB_LinkXAssetEntry(&entry, 0)->zoneIndex = 1;
    Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
}

void WeaponAssetTest_Link(WeaponVariantDef *variant)
{
    XAssetEntry entry = {};
    entry.asset.type = ASSET_TYPE_WEAPON;
    entry.asset.header.weapon = variant;
    Link(entry);
}

void WeaponAssetTest_LinkAttachment(WeaponAttachment *attachment)
{
    XAssetEntry entry = {};
    entry.asset.type = ASSET_TYPE_ATTACHMENT;
    entry.asset.header.attachment = attachment;
    Link(entry);
}
