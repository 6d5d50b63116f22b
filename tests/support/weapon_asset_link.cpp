/*
 * Puts asset records made by a test into the asset registry as if a zone had loaded them. The
 * public functions wrap a pointer in a temporary entry of the matching asset type and pass it to
 * Link, which does the linking under the lookup lock.
 */
#include "support/weapon_asset_link.h"

#include "bgame/bg_weapons_def.h"
#include "database/db_registry.h"
#include "win32/win_critsect.h"

// The registry keeps a copy of the record in its pool; the copy counts as loaded from that zone.
static void Link(XAssetEntry &entry, uint8_t zoneIndex = 1)
{
    entry.zoneIndex = zoneIndex;
    Sys_EnterCriticalSection(CRITSECT_DB_LOOKUP);
    // The entry that comes back is the registry's own, so the zone is set on it too, before the
    // lock is released.
    DB_LinkXAssetEntry(&entry, 0)->zoneIndex = zoneIndex;
    Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
}

void WeaponAssetTest_Link(WeaponVariantDef *variant)
{
    XAssetEntry entry = {};
    // The type tells the registry which header pointer to read, so the two assignments must be
    // changed together.
    entry.asset.type = ASSET_TYPE_WEAPON;
    entry.asset.header.weapon = variant;
    Link(entry);
}

void WeaponAssetTest_LinkRawFile(RawFile *raw)
{
    XAssetEntry entry = {};
    entry.asset.type = ASSET_TYPE_RAWFILE;
    entry.asset.header.rawfile = raw;
    Link(entry);
}

void WeaponAssetTest_LinkAttachment(WeaponAttachment *attachment)
{
    XAssetEntry entry = {};
    entry.asset.type = ASSET_TYPE_ATTACHMENT;
    entry.asset.header.attachment = attachment;
    Link(entry);
}

void WeaponAssetTest_LinkAttachmentUnique(WeaponAttachmentUnique *unique)
{
    XAssetEntry entry = {};
    entry.asset.type = ASSET_TYPE_ATTACHMENT_UNIQUE;
    entry.asset.header.attachmentUnique = unique;
    Link(entry);
}

void WeaponAssetTest_LinkPlaceholder(WeaponVariantDef *variant)
{
    XAssetEntry entry = {};
    entry.asset.type = ASSET_TYPE_WEAPON;
    entry.asset.header.weapon = variant;
    // Zone 0 in place of the default 1 is what marks the entry as a placeholder.
    Link(entry, 0);
}

void WeaponAssetTest_LinkCamo(WeaponCamo *camo)
{
    XAssetEntry entry = {};
    entry.asset.type = ASSET_TYPE_WEAPON_CAMO;
    entry.asset.header.weaponCamo = camo;
    Link(entry);
}
