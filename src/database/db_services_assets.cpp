#include "database/db_services_assets.h"

#include <cstring>

#include "database/db_stream.h"
#include "qcommon/com_error.h"
#include "universal/assertive.h"
#include "win32/win_critsect.h"

XZoneName g_zoneNames[MAX_ZONES + 1];
int g_zoneIndex;
std::atomic<int> g_loadingZoneCount;
XAsset *varXAsset;

int DB_GetLoadingZoneIndex()
{
    return g_zoneIndex;
}

const char *DB_GetZoneName(int zoneIndex)
{
    if (zoneIndex == 0)
        return "default asset pool";
    if (zoneIndex < 0 || zoneIndex > MAX_ZONES)
        return "";
    return g_zoneNames[zoneIndex].name;
}

int DB_GetZoneFlags(int zoneIndex)
{
    if (zoneIndex <= 0 || zoneIndex > MAX_ZONES)
        return 0;
    return g_zoneNames[zoneIndex].flags;
}

bool DB_IsGumpLoading()
{
    return false;
}

void IPak_MarkAdjacencyStale()
{
}

void Mark_XAsset(XAsset *)
{
}

void DB_ListAssetsOfType(XAssetType)
{
}

// Reads an inline string field (pointer code -1) or resolves an offset into loaded data.
static void Load_StringField(const char **field)
{
    const uint32_t code = reinterpret_cast<uint32_t>(*field);
    if (!code)
        return;
    if (code == 0xFFFFFFFFu || code == 0xFFFFFFFEu) {
        *field = reinterpret_cast<const char *>(DB_AllocStreamPos(0));
        Load_XString(const_cast<char **>(field));
    } else {
        DB_ConvertOffsetToPointer(reinterpret_cast<void **>(const_cast<char **>(field)));
    }
}

void Load_XAsset(bool atStreamStart)
{
    XAsset *asset = varXAsset;
    const XAssetType type = asset->type;
    if (static_cast<uint32_t>(type) >= ASSET_TYPE_COUNT || !DB_XAssetTypeHasPool(type) ||
        type == ASSET_TYPE_XMODELPIECES || type == ASSET_TYPE_CLIPMAP || type == ASSET_TYPE_GAMEWORLD_SP)
        Com_Error(ERR_DROP, "\x15" "Fastfile for zone '%s' is corrupt or unreadable.", DB_GetZoneName(g_zoneIndex));
    (void)atStreamStart;
    const uint32_t code = reinterpret_cast<uint32_t>(asset->header.data);
    if (code != 0xFFFFFFFFu && code != 0xFFFFFFFEu) {
        if (code)
            DB_ConvertOffsetToPointer(&asset->header.data);
        return;
    }
    DB_PushStreamPos(XFILE_BLOCK_VIRTUAL);
    uint8_t *record = DB_AllocStreamPos(3);
    const int size = DB_GetXAssetTypeSize(type);
    Load_Stream(true, record, size);
    asset->header.data = record;
    if (type == ASSET_TYPE_IMAGE)
        Load_StringField(&asset->header.image->name);
    else if (type == ASSET_TYPE_LOCALIZE_ENTRY) {
        Load_StringField(&asset->header.localize->value);
        Load_StringField(&asset->header.localize->name);
    } else if (type != ASSET_TYPE_EMBLEMSET)
        Load_StringField(reinterpret_cast<const char **>(record));
    // Arrays this loader does not read must not be followed by the add hooks or by lookups.
    if (type == ASSET_TYPE_STRINGTABLE) {
        StringTable *table = asset->header.stringTable;
        table->rowCount = 0;
        table->columnCount = 0;
        table->values = nullptr;
        table->cellIndex = nullptr;
    } else if (type == ASSET_TYPE_MENULIST) {
        asset->header.menuList->menuCount = 0;
        asset->header.menuList->menus = nullptr;
    }
    if (type == ASSET_TYPE_RAWFILE) {
        RawFile *rawfile = asset->header.rawfile;
        const uint32_t bufferCode = reinterpret_cast<uint32_t>(rawfile->buffer);
        if (bufferCode == 0xFFFFFFFFu) {
            if (rawfile->len < 0)
                Com_Error(ERR_DROP, "\x15" "Fastfile for zone '%s' is corrupt or unreadable.",
                          DB_GetZoneName(g_zoneIndex));
            uint8_t *buffer = DB_AllocStreamPos(15);
            Load_Stream(true, buffer, rawfile->len + 1);
            rawfile->buffer = reinterpret_cast<const char *>(buffer);
        } else if (bufferCode) {
            DB_ConvertOffsetToPointer(reinterpret_cast<void **>(const_cast<char **>(&rawfile->buffer)));
        }
    }
    DB_PopStreamPos();
    DB_AddXAsset(type, &asset->header);
}

bool DB_AreAssetsLinked()
{
    return g_loadingZoneCount.load() <= 0 && DB_GetDelayedXAssetCount() == 0;
}

bool DB_IsDatabaseBatchDone()
{
    return g_loadingZoneCount.load() <= 0;
}

void DB_PostLoadXZone()
{
    DB_ArchiveAssets();
    Sys_EnterCriticalSection(CRITSECT_DB_LOOKUP);
    DB_LinkDelayedXAssets(!DB_IsGumpLoading());
    Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
    DB_UnarchiveAssets();
}

int DB_GetGumpSlotCount()
{
    return 0;
}

int DB_GetGumpSlotSizeTotal()
{
    return 0;
}

void DB_ZoneSourceOnFind(const XAssetEntry *, XAssetType, const char *)
{
}

void DB_LogMissingAsset(XAssetType, const char *)
{
}
