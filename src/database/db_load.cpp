#include "database/db_load.h"

#include "clientscript/scr_stringlist.h"
#include "database/db_registry.h"

XAsset *varXAsset;
XAssetHeader *varXAssetHeader;
const char **varXString;
uint16_t *varScriptString;
ScriptStringList *varScriptStringList;
GfxImage **varGfxImagePtr;
Material **varMaterialPtr;
static GfxImage *varGfxImage;
static Material *varMaterial;

// ---- strings ----------------------------------------------------------------------------------

static void Load_XStringCode(const char **field)
{
    const uint32_t code = reinterpret_cast<uint32_t>(*field);
    if (!code)
        return;
    if (code == XFILE_PTR_FOLLOWS) {
        *field = reinterpret_cast<const char *>(DB_AllocStreamPos(0));
        Load_XString(const_cast<char **>(field));
        return;
    }
    DB_ConvertOffsetToString(field);
}

void Load_XStringPtr(bool atStreamStart)
{
    if (!Load_Stream(atStreamStart, varXString, 4))
        return;
    Load_XStringCode(varXString);
}

void Load_XStringPtrArray(bool atStreamStart, int count)
{
    const char **strings = varXString;
    if (!Load_Stream(atStreamStart, strings, DB_ArrayBytes(count, 4)))
        return;
    for (int i = 0; i < count; ++i)
        Load_XStringCode(&strings[i]);
}

void Load_XStringField(const char **field)
{
    varXString = field;
    Load_XStringPtr(false);
}

void Load_ScriptStringArray(bool atStreamStart, int count)
{
    uint16_t *strings = varScriptString;
    if (!Load_Stream(atStreamStart, strings, DB_ArrayBytes(count, 2)))
        return;
    for (int i = 0; i < count; ++i)
        Load_ScriptStringRemap(&strings[i]);
}

// An entry that names text loaded earlier in the zone interns that text, so that every entry the
// remap hands out is a script-string handle.
static void Load_ScriptStringEntry(const char **entry)
{
    const uint32_t code = reinterpret_cast<uint32_t>(*entry);
    if (!code)
        return;
    if (code == XFILE_PTR_FOLLOWS) {
        *entry = reinterpret_cast<const char *>(DB_AllocStreamPos(0));
        Load_ScriptString(reinterpret_cast<uint32_t *>(entry));
        return;
    }
    DB_ConvertOffsetToString(entry);
    *entry = reinterpret_cast<const char *>(SL_GetString(*entry, 4));
}

void Load_ScriptStringList(bool atStreamStart)
{
    ScriptStringList *list = varScriptStringList;
    if (!Load_Stream(atStreamStart, list, sizeof(*list)))
        return;
    DB_PushStreamPos(XFILE_BLOCK_VIRTUAL);
    if (list->strings) {
        list->strings = reinterpret_cast<const char **>(DB_AllocStreamPos(3));
        if (Load_Stream(true, list->strings, DB_ArrayBytes(list->count, 4))) {
            for (int i = 0; i < list->count; ++i)
                Load_ScriptStringEntry(&list->strings[i]);
        }
    } else {
        // Without entries no remap may index the list.
        list->count = 0;
    }
    DB_PopStreamPos();
}

bool Load_PlainPtr(void **field, int alignMask, int bytes)
{
    if (!*field)
        return false;
    *field = DB_AllocStreamPos(alignMask);
    return Load_Stream(true, *field, bytes);
}

// ---- asset pointers ---------------------------------------------------------------------------

void *DB_BeginAssetPtr(bool atStreamStart, void **field, int alignMask, void ***slot)
{
    *slot = nullptr;
    if (!Load_Stream(atStreamStart, field, 4))
        return nullptr;
    DB_PushStreamPos(XFILE_BLOCK_TEMP);
    const uint32_t code = reinterpret_cast<uint32_t>(*field);
    if (code != XFILE_PTR_FOLLOWS && code != XFILE_PTR_INSERT) {
        if (code)
            DB_ConvertOffsetToAlias(field);
        DB_PopStreamPos();
        return nullptr;
    }
    *field = DB_AllocStreamPos(alignMask);
    if (code == XFILE_PTR_INSERT)
        *slot = DB_InsertPointer();
    return *field;
}

void DB_EndAssetPtr(void **field, XAssetType addType, void **slot)
{
    XAssetHeader header;
    header.data = *field;
    // The registry hashes the name: a record without one cannot be registered.
    if (!DB_GetXAssetNameIfSet(addType, header))
        DB_ZoneCorrupt();
    DB_AddXAsset(addType, &header);
    *field = header.data;
    if (slot)
        *slot = header.data;
    DB_PopStreamPos();
}

// A record whose layout this build does not read.
static void Load_UnreadableRecord(bool)
{
    DB_ZoneCorrupt();
}

void Load_GfxImagePtr(bool atStreamStart)
{
    Load_AssetPtr(atStreamStart, varGfxImagePtr, varGfxImage, Load_UnreadableRecord, ASSET_TYPE_IMAGE);
}

void Load_MaterialPtr(bool atStreamStart)
{
    Load_AssetPtr(atStreamStart, varMaterialPtr, varMaterial, Load_UnreadableRecord, ASSET_TYPE_MATERIAL);
}

// An asset of a type whose layout this build does not read: null and alias references load.
static void Load_UnreadableAssetPtr(bool atStreamStart)
{
    void **slot;
    if (DB_BeginAssetPtr(atStreamStart, &varXAssetHeader->data, 3, &slot))
        DB_ZoneCorrupt();
}

// ---- the asset list ---------------------------------------------------------------------------

// The loader of each asset type and the address of the current item it reads the header through;
// types a fast file cannot carry have none.
struct XAssetLoader {
    void (*loadPtr)(bool atStreamStart);
    void *varPtr;
};

static const XAssetLoader s_assetLoaders[ASSET_TYPE_COUNT] = {
    {nullptr, nullptr},                                   // xmodelpieces
    {Load_UnreadableAssetPtr, nullptr},                   // physpreset
    {Load_UnreadableAssetPtr, nullptr},                   // physconstraints
    {Load_UnreadableAssetPtr, nullptr},                   // destructibledef
    {Load_UnreadableAssetPtr, nullptr},                   // xanim
    {Load_UnreadableAssetPtr, nullptr},                   // xmodel
    {Load_MaterialPtr, &varMaterialPtr},                  // material
    {Load_UnreadableAssetPtr, nullptr},                   // techset
    {Load_GfxImagePtr, &varGfxImagePtr},                  // image
    {Load_UnreadableAssetPtr, nullptr},                   // sound
    {Load_UnreadableAssetPtr, nullptr},                   // sound_patch
    {Load_UnreadableAssetPtr, nullptr},                   // col_map_sp
    {Load_UnreadableAssetPtr, nullptr},                   // col_map_mp
    {Load_UnreadableAssetPtr, nullptr},                   // com_map
    {Load_UnreadableAssetPtr, nullptr},                   // game_map_sp
    {Load_UnreadableAssetPtr, nullptr},                   // game_map_mp
    {Load_UnreadableAssetPtr, nullptr},                   // map_ents
    {Load_UnreadableAssetPtr, nullptr},                   // gfx_map
    {Load_UnreadableAssetPtr, nullptr},                   // lightdef
    {nullptr, nullptr},                                   // ui_map
    {Load_UnreadableAssetPtr, nullptr},                   // font
    {Load_UnreadableAssetPtr, nullptr},                   // fonticon
    {Load_UnreadableAssetPtr, nullptr},                   // menufile
    {Load_UnreadableAssetPtr, nullptr},                   // menu
    {Load_LocalizeEntryPtr, &varLocalizeEntryPtr},        // localize
    {Load_UnreadableAssetPtr, nullptr},                   // weapon
    {nullptr, nullptr},                                   // weapondef
    {nullptr, nullptr},                                   // weaponvariant
    {nullptr, nullptr},                                   // weaponfull
    {Load_UnreadableAssetPtr, nullptr},                   // attachment
    {Load_UnreadableAssetPtr, nullptr},                   // attachmentunique
    {Load_UnreadableAssetPtr, nullptr},                   // weaponcamo
    {Load_UnreadableAssetPtr, nullptr},                   // snddriverglobals
    {Load_UnreadableAssetPtr, nullptr},                   // fx
    {Load_UnreadableAssetPtr, nullptr},                   // impactfx
    {nullptr, nullptr},                                   // aitype
    {nullptr, nullptr},                                   // mptype
    {nullptr, nullptr},                                   // mpbody
    {nullptr, nullptr},                                   // mphead
    {nullptr, nullptr},                                   // character
    {nullptr, nullptr},                                   // xmodelalias
    {Load_RawFilePtr, &varRawFilePtr},                    // rawfile
    {Load_StringTablePtr, &varStringTablePtr},            // stringtable
    {Load_LeaderboardDefPtr, &varLeaderboardDefPtr},      // leaderboarddef
    {Load_XGlobalsPtr, &varXGlobalsPtr},                  // xGlobals
    {Load_DDLAssetPtr, &varDDLAssetPtr},                  // ddl
    {Load_UnreadableAssetPtr, nullptr},                   // glasses
    {Load_EmblemSetPtr, &varEmblemSetPtr},                // emblemset
    {Load_ScriptParseTreePtr, &varScriptParseTreePtr},    // scriptparsetree
    {Load_KeyValuePairsPtr, &varKeyValuePairsPtr},        // keyvaluepairs
    {Load_UnreadableAssetPtr, nullptr},                   // vehicle
    {Load_MemoryBlockPtr, &varMemoryBlockPtr},            // memoryblock
    {Load_UnreadableAssetPtr, nullptr},                   // addon_map_ents
    {Load_UnreadableAssetPtr, nullptr},                   // tracer
    {Load_UnreadableAssetPtr, nullptr},                   // skinnedverts
    {Load_QdbPtr, &varQdbPtr},                            // qdb
    {Load_SlugPtr, &varSlugPtr},                          // slug
    {Load_UnreadableAssetPtr, nullptr},                   // footsteptable
    {Load_UnreadableAssetPtr, nullptr},                   // footstepfxtable
    {Load_UnreadableAssetPtr, nullptr},                   // zbarrier
};

void Load_XAssetHeader(bool atStreamStart)
{
    const uint32_t type = static_cast<uint32_t>(varXAsset->type);
    // A type no fast file can carry loads nothing and keeps its stored header.
    if (type >= ASSET_TYPE_COUNT || !s_assetLoaders[type].loadPtr)
        return;
    const XAssetLoader &loader = s_assetLoaders[type];
    if (loader.varPtr)
        *static_cast<XAssetHeader **>(loader.varPtr) = varXAssetHeader;
    loader.loadPtr(atStreamStart);
}

void Load_XAsset(bool atStreamStart)
{
    if (!Load_Stream(atStreamStart, varXAsset, sizeof(XAsset)))
        return;
    varXAssetHeader = &varXAsset->header;
    Load_XAssetHeader(false);
}
