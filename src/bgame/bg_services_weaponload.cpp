/*
 * Picks the source of weapon data by mode: definitions come from the asset database when fast
 * files are on and no fs_game folder is set, while the attachment table is read only when fast
 * files are off.
 */
#include "bgame/bg_services_weaponload.h"

#include "bgame/bg_weapon_attachments.h"
#include "database/db_registry.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "qcommon/files.h"
#include "qcommon/files_local.h"

WeaponVariantDef *BG_LoadWeaponVariantDef(const char *name)
{
    // A null or empty name gives null before any lookup.
    if (!name || !*name)
        return nullptr;
    if (!BG_FsGameIsSet() && Dvar_GetBool(useFastFile))
        return DB_FindXAssetHeader(ASSET_TYPE_WEAPON, name, true, -1).weapon;
    return nullptr;
}

void BG_LoadWeaponMergeSupport()
{
    // With nothing to merge from, a missing table leaves the attachment entries empty.
    if (!Dvar_GetBool(useFastFile) && FS_Initialized() && FS_FileExists("mp/attachmenttable.csv"))
        BG_LoadAttachmentTable();
}

bool BG_FsGameIsSet()
{
    // A dvar pointer that is still null counts as no mod folder, as does an empty value.
    return fs_gameDirVar && *Dvar_GetString(fs_gameDirVar);
}
