/*
 * Describes the asset types through parallel tables indexed by type number: name, default name,
 * storage, capacity, record size and handlers. DB_InitPools empties the pools, after which
 * DB_AllocXAssetRecord and DB_FreeXAssetRecord reach the typed pool code through s_poolHandlers.
 * DB_AddXAsset links an arriving asset into the registry under the lookup lock, then passes the
 * resulting record to the subsystem that uses it; DB_CallUnloadHandler is the counterpart for a
 * record going away. The tables must keep the same type order, since a row out of place pairs a
 * type with another type's storage or functions.
 */
#include "database/db_assettypes.h"

#include <cstring>

#include "EffectsCore/fx_load.h"
#include "EffectsCore/fx_lifecycle.h"
#include "client/client.h"
#include "database/db_registry.h"
#include "database/db_commands.h"
#include "database/db_zones.h"
#include "database/ipak.h"
#include "database/db_stream.h"
#include "qcommon/com_keyvaluepairs.h"
#include "gfx_d3d/r_image.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_world.h"
#include "qcommon/cm_load.h"
#include "qcommon/com_error.h"
#include "sound/snd_queue.h"
#include "ui/ui_menus.h"
#include "universal/assertive.h"
#include "universal/memtrack.h"
#include "win32/win_critsect.h"
#include "xanim/xanim.h"
#include "xanim/xmodel.h"

// Sized by ASSET_TYPE_FULLCOUNT, unlike the pool tables. Having a name here does not mean having a
// pool: ui_map is named but has a capacity of 0.
const char *const g_assetNames[ASSET_TYPE_FULLCOUNT] = {
    "xmodelpieces", "physpreset", "physconstraints", "destructibledef", "xanim", "xmodel", "material", "techset",
    "image", "sound", "sound_patch", "col_map_sp", "col_map_mp", "com_map", "game_map_sp", "game_map_mp",
    "map_ents", "gfx_map", "lightdef", "ui_map", "font", "fonticon", "menufile", "menu", "localize", "weapon",
    "weapondef", "weaponvariant", "weaponfull", "attachment", "attachmentunique", "weaponcamo", "snddriverglobals",
    "fx", "impactfx", "aitype", "mptype", "mpbody", "mphead", "character", "xmodelalias", "rawfile", "stringtable",
    "leaderboarddef", "xGlobals", "ddl", "glasses", "emblemset", "scriptparsetree", "keyvaluepairs", "vehicle",
    "memoryblock", "addon_map_ents", "tracer", "skinnedverts", "qdb", "slug", "footsteptable", "footstepfxtable",
    "zbarrier", "string", "assetlist", "report", "depend",
};

// Null marks a type without a default asset, so a reader must test the entry before using it as a
// string.
const char *const g_defaultAssetName[ASSET_TYPE_COUNT] = {
    nullptr, "default", "default", "defaultdestructible", "void", "void", "$default", "default", "$white",
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "light_dynamic", nullptr,
    "fonts/720/consolefont", "fonticon/defaultFontIcon.csv", "ui/default.menu", "default_menu", "CGAME_UNKNOWN",
    "defaultweapon_mp", nullptr, nullptr, nullptr, "defaultattachment", nullptr, "defaultcamo", nullptr,
    "misc/missing_fx", "default", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    "mp/defaultStringTable.csv", "DEFAULT_LB", nullptr, nullptr, nullptr, nullptr, "common_scripts/default",
    nullptr, "defaultvehicle_mp", nullptr, nullptr, "defaulttracer", nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr,
};

// ---- pools ------------------------------------------------------------------------------------

// A pool: the records, the head of the list of freed records chained through each one's first
// word, and the count of records ever handed out. Records past that count are taken in order
// once the list is empty: the same order as a list threaded through every record at the start,
// without touching (and so making resident) the pages of records nobody has asked for.
template <class T, int N> struct AssetPool {
    // Null when no freed record is waiting. While a record is on this list its first word is the
    // link, so whatever it held there, often the name pointer, is gone.
    T *freeHead;
    T entries[N];
    // Rises by one for each fresh record and does not fall on a free; DB_InitPool alone sets it
    // back to zero.
    int32_t handedOut;
};

// Each capacity is repeated in DB_XAssetPoolSize and in the s_poolHandlers row, and for materials,
// images and menus in their wrapper functions too. DB_InitPool asserts that the first two agree.
// The pools travel as void pointers, so the compiler cannot notice a row naming the wrong type or
// capacity for its pool.
AssetPool<XModelPieces, 64> g_XModelPiecesPool;
AssetPool<PhysPreset, 65> g_PhysPresetPool;
AssetPool<PhysConstraints, 64> g_PhysConstraintsPool;
AssetPool<DestructibleDef, 64> g_DestructibleDefPool;
AssetPool<XAnimParts, 5200> g_XAnimPartsPool;
AssetPool<XModel, 1400> g_XModelPool;
AssetPool<Material, 4736> g_MaterialPool;
AssetPool<MaterialTechniqueSet, 2048> g_MaterialTechniqueSetPool;
AssetPool<GfxImage, 5088> g_GfxImagePool;
AssetPool<SndBankAsset, 32> g_SoundPool;
AssetPool<SndPatch, 16> g_SndPatchPool;
AssetPool<MapEnts, 2> g_MapEntsPool;
// A plain object, not a pool. Its row uses the single-record handlers, which hand out its address.
GameWorldMp gameWorldMp;
AssetPool<GfxLightDef, 32> g_GfxLightDefPool;
AssetPool<Font, 16> g_FontPool;
AssetPool<FontIcon, 16> g_FontIconPool;
AssetPool<MenuList, 164> g_MenuListPool;
AssetPool<MenuDef, 450> g_MenuPool;
AssetPool<LocalizeEntry, 14336> g_LocalizeEntryPool;
AssetPool<WeaponVariantDef, 256> g_WeaponVariantDefPool;
AssetPool<WeaponAttachment, 128> g_WeaponAttachmentPool;
AssetPool<WeaponAttachmentUnique, 2048> g_WeaponAttachmentUniquePool;
AssetPool<WeaponCamo, 128> g_WeaponCamoPool;
AssetPool<SndDriverGlobals, 1> g_SndDriverGlobalsPool;
AssetPool<FxEffectDef, 600> g_FxEffectDefPool;
AssetPool<FxImpactTable, 4> g_FxImpactTablePool;
AssetPool<RawFile, 1024> g_RawFilePool;
AssetPool<StringTable, 96> g_StringTablePool;
AssetPool<LeaderboardDef, 128> g_LeaderboardPool;
AssetPool<XGlobals, 1> g_XGlobalsPool;
AssetPool<DDLAsset, 24> g_DDLPool;
AssetPool<Glasses, 1> g_GlassesPool;
AssetPool<EmblemSet, 4> g_EmblemSetPool;
AssetPool<ScriptParseTree, 1024> g_ScriptParseTreePool;
AssetPool<KeyValuePairs, 64> g_KeyValuePairsPool;
AssetPool<VehicleDef, 32> g_VehicleDefPool;
AssetPool<MemoryBlock, 16> g_MemoryBlockPool;
AssetPool<AddonMapEnts, 1> g_AddonMapEntsPool;
AssetPool<TracerDef, 50> g_TracerPool;
AssetPool<SkinnedVerts, 1> g_SkinnedVertsPool;
AssetPool<Qdb, 4> g_QdbPool;
AssetPool<Slug, 5> g_SlugPool;
AssetPool<FootstepTable, 32> g_FootstepTablePool;
AssetPool<FootstepFXTable, 4> g_FootstepFXTablePool;
AssetPool<ZBarrier, 16> g_ZBarrierPool;

// Forgets all records handed out before without clearing them, so pointers from earlier
// allocations must no longer be in use.
template <class T, int N> static void DB_InitPool(void *pool, int count)
{
    auto *p = static_cast<AssetPool<T, N> *>(pool);
    ASSERT(count == N);
    // A freed record stores the link to the next one inside itself, so it must be at least as
    // large as a pointer.
    static_assert(sizeof(T) >= sizeof(T *));
    p->freeHead = nullptr;
    p->handedOut = 0;
}

// Reuses the most recently freed record first, then takes the next fresh one, and returns null
// data when neither exists. In a pool of two, the first calls give entries 0 and 1 and a third
// gives null; once entry 0 is freed, the next call returns it. A reused record still holds its old
// bytes and a link in its first word, so the caller must fill it.
template <class T, int N> static XAssetHeader DB_AllocPool(void *pool)
{
    auto *p = static_cast<AssetPool<T, N> *>(pool);
    XAssetHeader header;
    header.data = p->freeHead;
    // The next link sits in the record about to be handed out, so it has to be read before the
    // caller overwrites it.
    if (p->freeHead)
        p->freeHead = *reinterpret_cast<T **>(p->freeHead);
    else if (p->handedOut < N)
        header.data = &p->entries[p->handedOut++];
    return header;
}

// The record must come from this same pool and be in use. Freeing one twice would link it to
// itself or form a loop, and later allocations would hand it out repeatedly.
template <class T, int N> static void DB_FreePool(void *pool, XAssetHeader header)
{
    auto *p = static_cast<AssetPool<T, N> *>(pool);
    T *record = static_cast<T *>(header.data);
    *reinterpret_cast<T **>(record) = p->freeHead;
    p->freeHead = record;
}

// Wraps the generic pool call so that taking or returning a material also calls
// Material_MarkSortNeeded. Putting the plain pool functions in the material row would lose that
// signal.
static XAssetHeader DB_AllocMaterial(void *pool)
{
    Material_MarkSortNeeded();
    return DB_AllocPool<Material, 4736>(pool);
}

static void DB_FreeMaterial(void *pool, XAssetHeader header)
{
    Material_MarkSortNeeded();
    DB_FreePool<Material, 4736>(pool, header);
}

static XAssetHeader DB_AllocImage(void *pool)
{
    // Done on allocation alone; the image row frees through the generic function.
    IPak_MarkAdjacencyStale();
    return DB_AllocPool<GfxImage, 5088>(pool);
}

static void DB_FreeMenu(void *pool, XAssetHeader header)
{
    // Must come before the free, which overwrites the start of the menu record with the list link.
    UI_RemoveOpenMenu(header.menu);
    DB_FreePool<MenuDef, 450>(pool, header);
}

// Single-record types: the owning subsystem's one record.
static void DB_InitSingle(void *, int size)
{
    // There is no list to reset. The check catches a capacity other than 1 for a type stored as
    // one record.
    ASSERT_MSG(size == 1, "(size) = %i", size);
}

// Returns the same address on each call and keeps no note of use, so a second allocation shares
// the record with the first.
static XAssetHeader DB_AllocSingle(void *pool)
{
    XAssetHeader header;
    header.data = pool;
    return header;
}

// The record belongs to its subsystem and stays in place, so nothing is given back. Any teardown
// is left to the unload handlers.
static void DB_FreeSingle(void *, XAssetHeader)
{
}

// For a pool this is the address of the whole AssetPool, where freeHead comes first, not the
// address of entry 0. For a single-record type it is the record itself.
#define POOL_ENTRY(Pool) static_cast<void *>(&Pool)

// Null means no storage. Both collision map rows point to the one cm object, so they share a
// record, and game_map_sp is null although its capacity below is 1.
void *const DB_XAssetPoolData[ASSET_TYPE_COUNT] = {
    POOL_ENTRY(g_XModelPiecesPool), POOL_ENTRY(g_PhysPresetPool), POOL_ENTRY(g_PhysConstraintsPool),
    POOL_ENTRY(g_DestructibleDefPool), POOL_ENTRY(g_XAnimPartsPool), POOL_ENTRY(g_XModelPool),
    POOL_ENTRY(g_MaterialPool), POOL_ENTRY(g_MaterialTechniqueSetPool), POOL_ENTRY(g_GfxImagePool),
    POOL_ENTRY(g_SoundPool), POOL_ENTRY(g_SndPatchPool), POOL_ENTRY(cm), POOL_ENTRY(cm), POOL_ENTRY(comWorld),
    nullptr, POOL_ENTRY(gameWorldMp), POOL_ENTRY(g_MapEntsPool), POOL_ENTRY(s_world), POOL_ENTRY(g_GfxLightDefPool),
    nullptr, POOL_ENTRY(g_FontPool), POOL_ENTRY(g_FontIconPool), POOL_ENTRY(g_MenuListPool), POOL_ENTRY(g_MenuPool),
    POOL_ENTRY(g_LocalizeEntryPool), POOL_ENTRY(g_WeaponVariantDefPool), nullptr, nullptr, nullptr,
    POOL_ENTRY(g_WeaponAttachmentPool), POOL_ENTRY(g_WeaponAttachmentUniquePool), POOL_ENTRY(g_WeaponCamoPool),
    POOL_ENTRY(g_SndDriverGlobalsPool), POOL_ENTRY(g_FxEffectDefPool), POOL_ENTRY(g_FxImpactTablePool), nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, POOL_ENTRY(g_RawFilePool), POOL_ENTRY(g_StringTablePool),
    POOL_ENTRY(g_LeaderboardPool), POOL_ENTRY(g_XGlobalsPool), POOL_ENTRY(g_DDLPool), POOL_ENTRY(g_GlassesPool),
    POOL_ENTRY(g_EmblemSetPool), POOL_ENTRY(g_ScriptParseTreePool), POOL_ENTRY(g_KeyValuePairsPool),
    POOL_ENTRY(g_VehicleDefPool), POOL_ENTRY(g_MemoryBlockPool), POOL_ENTRY(g_AddonMapEntsPool),
    POOL_ENTRY(g_TracerPool), POOL_ENTRY(g_SkinnedVertsPool), POOL_ENTRY(g_QdbPool), POOL_ENTRY(g_SlugPool),
    POOL_ENTRY(g_FootstepTablePool), POOL_ENTRY(g_FootstepFXTablePool), POOL_ENTRY(g_ZBarrierPool),
};

#undef POOL_ENTRY

// Holds the pool's N, 1 for a single-record type, and 0 for a type without records. DB_TypeHasPool
// decides by this table alone, so a nonzero value also switches on the name functions for that
// type.
const int DB_XAssetPoolSize[ASSET_TYPE_COUNT] = {
    64, 65, 64, 64, 5200, 1400, 4736, 2048, 5088, 32, 16, 1, 1, 1, 1, 1, 2, 1, 32, 0, 16, 16, 164, 450, 14336, 256,
    0, 0, 0, 128, 2048, 128, 1, 600, 4, 0, 0, 0, 0, 0, 0, 1024, 96, 128, 1, 24, 1, 4, 1024, 64, 32, 16, 1, 50, 1, 4,
    5, 32, 4, 16,
};

// The name and bytes each pool is registered with in memory tracking; the records of the
// single-record types belong to the subsystems that own them.
struct PoolTracking {
    // Null leaves the type out of DB_RegisterStaticBuffers.
    const char *name;
    // The size of the whole pool object, including unused records and its two bookkeeping fields.
    int bytes;
};

// The preprocessor turns the argument into text, so the tracked name is the variable's own name
// and changes when the variable is renamed.
#define POOL_TRACKING(Pool) {#Pool, static_cast<int>(sizeof(Pool))}

static const PoolTracking s_poolTracking[ASSET_TYPE_COUNT] = {
    POOL_TRACKING(g_XModelPiecesPool), // xmodelpieces
    POOL_TRACKING(g_PhysPresetPool), // physpreset
    POOL_TRACKING(g_PhysConstraintsPool), // physconstraints
    POOL_TRACKING(g_DestructibleDefPool), // destructibledef
    POOL_TRACKING(g_XAnimPartsPool), // xanim
    POOL_TRACKING(g_XModelPool), // xmodel
    POOL_TRACKING(g_MaterialPool), // material
    POOL_TRACKING(g_MaterialTechniqueSetPool), // techset
    POOL_TRACKING(g_GfxImagePool), // image
    POOL_TRACKING(g_SoundPool), // sound
    POOL_TRACKING(g_SndPatchPool), // sound_patch
    {nullptr, 0}, // col_map_sp
    {nullptr, 0}, // col_map_mp
    {nullptr, 0}, // com_map
    {nullptr, 0}, // game_map_sp
    {nullptr, 0}, // game_map_mp
    POOL_TRACKING(g_MapEntsPool), // map_ents
    {nullptr, 0}, // gfx_map
    POOL_TRACKING(g_GfxLightDefPool), // lightdef
    {nullptr, 0}, // ui_map
    POOL_TRACKING(g_FontPool), // font
    POOL_TRACKING(g_FontIconPool), // fonticon
    POOL_TRACKING(g_MenuListPool), // menufile
    POOL_TRACKING(g_MenuPool), // menu
    POOL_TRACKING(g_LocalizeEntryPool), // localize
    POOL_TRACKING(g_WeaponVariantDefPool), // weapon
    {nullptr, 0}, // weapondef
    {nullptr, 0}, // weaponvariant
    {nullptr, 0}, // weaponfull
    POOL_TRACKING(g_WeaponAttachmentPool), // attachment
    POOL_TRACKING(g_WeaponAttachmentUniquePool), // attachmentunique
    POOL_TRACKING(g_WeaponCamoPool), // weaponcamo
    POOL_TRACKING(g_SndDriverGlobalsPool), // snddriverglobals
    POOL_TRACKING(g_FxEffectDefPool), // fx
    POOL_TRACKING(g_FxImpactTablePool), // impactfx
    {nullptr, 0}, // aitype
    {nullptr, 0}, // mptype
    {nullptr, 0}, // mpbody
    {nullptr, 0}, // mphead
    {nullptr, 0}, // character
    {nullptr, 0}, // xmodelalias
    POOL_TRACKING(g_RawFilePool), // rawfile
    POOL_TRACKING(g_StringTablePool), // stringtable
    POOL_TRACKING(g_LeaderboardPool), // leaderboarddef
    POOL_TRACKING(g_XGlobalsPool), // xGlobals
    POOL_TRACKING(g_DDLPool), // ddl
    POOL_TRACKING(g_GlassesPool), // glasses
    POOL_TRACKING(g_EmblemSetPool), // emblemset
    POOL_TRACKING(g_ScriptParseTreePool), // scriptparsetree
    POOL_TRACKING(g_KeyValuePairsPool), // keyvaluepairs
    POOL_TRACKING(g_VehicleDefPool), // vehicle
    POOL_TRACKING(g_MemoryBlockPool), // memoryblock
    POOL_TRACKING(g_AddonMapEntsPool), // addon_map_ents
    POOL_TRACKING(g_TracerPool), // tracer
    POOL_TRACKING(g_SkinnedVertsPool), // skinnedverts
    POOL_TRACKING(g_QdbPool), // qdb
    POOL_TRACKING(g_SlugPool), // slug
    POOL_TRACKING(g_FootstepTablePool), // footsteptable
    POOL_TRACKING(g_FootstepFXTablePool), // footstepfxtable
    POOL_TRACKING(g_ZBarrierPool), // zbarrier
};

#undef POOL_TRACKING

// Expands to three initialisers in the order of PoolHandlers' members, so the two must be changed
// together.
#define POOL_FUNCS(T, N) DB_InitPool<T, N>, DB_AllocPool<T, N>, DB_FreePool<T, N>

struct PoolHandlers {
    XAssetInitPoolFunc init;
    XAssetAllocFunc alloc;
    XAssetFreeFunc free;
};

// A row is either complete or entirely null, so testing one member tells whether the type can be
// stored. Materials, images and menus replace part of the generic set with wrappers that do extra
// work.
static const PoolHandlers s_poolHandlers[ASSET_TYPE_COUNT] = {
    {POOL_FUNCS(XModelPieces, 64)},
    {POOL_FUNCS(PhysPreset, 65)},
    {POOL_FUNCS(PhysConstraints, 64)},
    {POOL_FUNCS(DestructibleDef, 64)},
    {POOL_FUNCS(XAnimParts, 5200)},
    {POOL_FUNCS(XModel, 1400)},
    {DB_InitPool<Material, 4736>, DB_AllocMaterial, DB_FreeMaterial},
    {POOL_FUNCS(MaterialTechniqueSet, 2048)},
    {DB_InitPool<GfxImage, 5088>, DB_AllocImage, DB_FreePool<GfxImage, 5088>},
    {POOL_FUNCS(SndBankAsset, 32)},
    {POOL_FUNCS(SndPatch, 16)},
    {DB_InitSingle, DB_AllocSingle, DB_FreeSingle},
    {DB_InitSingle, DB_AllocSingle, DB_FreeSingle},
    {DB_InitSingle, DB_AllocSingle, DB_FreeSingle},
    {nullptr, nullptr, nullptr},
    {DB_InitSingle, DB_AllocSingle, DB_FreeSingle},
    {POOL_FUNCS(MapEnts, 2)},
    {DB_InitSingle, DB_AllocSingle, DB_FreeSingle},
    {POOL_FUNCS(GfxLightDef, 32)},
    {nullptr, nullptr, nullptr},
    {POOL_FUNCS(Font, 16)},
    {POOL_FUNCS(FontIcon, 16)},
    {POOL_FUNCS(MenuList, 164)},
    {DB_InitPool<MenuDef, 450>, DB_AllocPool<MenuDef, 450>, DB_FreeMenu},
    {POOL_FUNCS(LocalizeEntry, 14336)},
    {POOL_FUNCS(WeaponVariantDef, 256)},
    {nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr},
    {POOL_FUNCS(WeaponAttachment, 128)},
    {POOL_FUNCS(WeaponAttachmentUnique, 2048)},
    {POOL_FUNCS(WeaponCamo, 128)},
    {POOL_FUNCS(SndDriverGlobals, 1)},
    {POOL_FUNCS(FxEffectDef, 600)},
    {POOL_FUNCS(FxImpactTable, 4)},
    {nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr},
    {POOL_FUNCS(RawFile, 1024)},
    {POOL_FUNCS(StringTable, 96)},
    {POOL_FUNCS(LeaderboardDef, 128)},
    {POOL_FUNCS(XGlobals, 1)},
    {POOL_FUNCS(DDLAsset, 24)},
    {POOL_FUNCS(Glasses, 1)},
    {POOL_FUNCS(EmblemSet, 4)},
    {POOL_FUNCS(ScriptParseTree, 1024)},
    {POOL_FUNCS(KeyValuePairs, 64)},
    {POOL_FUNCS(VehicleDef, 32)},
    {POOL_FUNCS(MemoryBlock, 16)},
    {POOL_FUNCS(AddonMapEnts, 1)},
    {POOL_FUNCS(TracerDef, 50)},
    {POOL_FUNCS(SkinnedVerts, 1)},
    {POOL_FUNCS(Qdb, 4)},
    {POOL_FUNCS(Slug, 5)},
    {POOL_FUNCS(FootstepTable, 32)},
    {POOL_FUNCS(FootstepFXTable, 4)},
    {POOL_FUNCS(ZBarrier, 16)},
};

#undef POOL_FUNCS

// ---- names and sizes --------------------------------------------------------------------------

static const char *DB_GetFirstWordName(const XAssetHeader *header)
{
    // Relies on the record beginning with its name pointer. It does not hold for a freed record,
    // whose first word is the pool's link.
    return *static_cast<const char *const *>(header->data);
}

// Stores the pointer, not a copy of the text, so the string must outlive the record's use of it.
// The image and localize setters do the same.
static void DB_SetFirstWordName(XAssetHeader *header, const char *name)
{
    *static_cast<const char **>(header->data) = name;
}

// Images and localize entries are read through their own name field and do not depend on it being
// the first word.
static const char *DB_GetImageName(const XAssetHeader *header)
{
    return header->image->name;
}

static void DB_SetImageName(XAssetHeader *header, const char *name)
{
    header->image->name = name;
}

static const char *DB_GetLocalizeName(const XAssetHeader *header)
{
    return header->localize->name;
}

static void DB_SetLocalizeName(XAssetHeader *header, const char *name)
{
    header->localize->name = name;
}

// Ignores the record, so all emblem sets answer to one name. DB_NameSetter accordingly offers no
// setter for this type.
static const char *DB_GetEmblemSetName(const XAssetHeader *)
{
    return "emblemset";
}

// Looks at capacity, not at storage or handlers. game_map_sp therefore counts as having a pool
// although both are null, and DB_TypeHasAdd has to exclude it by name.
static bool DB_TypeHasPool(int type)
{
    return type >= 0 && type < ASSET_TYPE_COUNT && DB_XAssetPoolSize[type] != 0;
}

static XAssetGetNameFunc DB_NameGetter(int type)
{
    if (!DB_TypeHasPool(type))
        return nullptr;
    switch (type) {
    case ASSET_TYPE_IMAGE:
        return DB_GetImageName;
    case ASSET_TYPE_LOCALIZE_ENTRY:
        return DB_GetLocalizeName;
    case ASSET_TYPE_EMBLEMSET:
        return DB_GetEmblemSetName;
    // A new type falls in here unless given a case, so its record must start with a name pointer.
    default:
        return DB_GetFirstWordName;
    }
}

static XAssetSetNameFunc DB_NameSetter(int type)
{
    if (!DB_TypeHasPool(type))
        return nullptr;
    switch (type) {
    case ASSET_TYPE_IMAGE:
        return DB_SetImageName;
    case ASSET_TYPE_LOCALIZE_ENTRY:
        return DB_SetLocalizeName;
    // These three types can be asked for a name but not given one. Callers must expect a null
    // setter even where a getter exists.
    case ASSET_TYPE_SOUND_PATCH:
    case ASSET_TYPE_GLASSES:
    case ASSET_TYPE_EMBLEMSET:
        return nullptr;
    default:
        return DB_SetFirstWordName;
    }
}

// Written as literals, so a change to a record's layout needs a matching change here. The
// assertions below compare six of the types with sizeof and stop the build if one of those drifts.
static const int s_recordBytes[ASSET_TYPE_COUNT] = {
    12, 84, 2696, 24, 104, 248, 112, 152, 80, 4756, 12, 332, 332, 16, 44, 44, 36, 1028, 16, 0, 36, 20, 12, 400, 8, 716,
    0, 0, 0, 284, 424, 28, 68, 76, 8, 0, 0, 0, 0, 0, 0, 12, 20, 36, 564, 8, 56, 60, 12, 12, 2604, 20, 52, 128, 8, 12,
    12, 900, 132, 560,
};

// Every record the tables name has the size its type claims.
static_assert(sizeof(PhysConstraints) == 2696 && sizeof(SndBankAsset) == 4756 && sizeof(GfxWorld) == 1028);
static_assert(sizeof(VehicleDef) == 2604 && sizeof(XGlobals) == 564 && sizeof(ZBarrier) == 560);

// A type outside the table gives an empty string instead of null, so the result can go straight
// into a message.
const char *DB_GetXAssetTypeName(int type)
{
    ASSERT(type >= 0 && type < ASSET_TYPE_COUNT);
    if (type < 0 || type >= ASSET_TYPE_FULLCOUNT)
        return "";
    return g_assetNames[type];
}

// Does not return null: a type without a getter, a null header or an unnamed record asserts and
// then gives an empty string. Use DB_GetXAssetNameIfSet where those cases are expected.
const char *DB_GetXAssetHeaderName(XAssetType type, XAssetHeader header)
{
    ASSERT(static_cast<unsigned>(type) < ASSET_TYPE_COUNT);
    const XAssetGetNameFunc getter = DB_NameGetter(type);
    ASSERT(getter);
    ASSERT(header.data);
    if (!getter || !header.data)
        return "";
    const char *name = getter(&header);
    ASSERT_MSG(name, "Name \"%s\" not found for asset type %s\n", "", g_assetNames[type]);
    return name ? name : "";
}

// The quiet form: the same cases give null without an assert, so the caller can tell an unnamed
// asset from one named with empty text.
const char *DB_GetXAssetNameIfSet(XAssetType type, XAssetHeader header)
{
    const XAssetGetNameFunc getter = DB_NameGetter(type);
    return getter && header.data ? getter(&header) : nullptr;
}

const char *DB_GetXAssetName(const XAsset *asset)
{
    return DB_GetXAssetHeaderName(asset->type, asset->header);
}

// For a type without a setter, such as a sound patch, this asserts and leaves the record
// unchanged.
void DB_SetXAssetName(XAsset *asset, const char *name)
{
    const XAssetSetNameFunc setter = DB_NameSetter(asset->type);
    ASSERT(setter);
    if (setter)
        setter(&asset->header, name);
}

// Gives 0 for a type out of range, and also for one without records, which asserts first. Callers
// must not take 0 as a real size.
int DB_GetXAssetTypeSize(int type)
{
    if (type < 0 || type >= ASSET_TYPE_COUNT) {
        ASSERT(type >= 0 && type < ASSET_TYPE_COUNT);
        return 0;
    }
    ASSERT(s_recordBytes[type]);
    return s_recordBytes[type];
}

bool DB_XAssetTypeHasPool(int type)
{
    return type >= 0 && type < ASSET_TYPE_COUNT && DB_TypeHasPool(type);
}

// ---- pools through the tables -----------------------------------------------------------------

void DB_InitPools()
{
    for (int type = 0; type < ASSET_TYPE_COUNT; ++type) {
        // Types without storage have null handlers and are passed over. Handing the table's
        // capacity to init is what lets DB_InitPool compare it with the template's N.
        if (s_poolHandlers[type].init)
            s_poolHandlers[type].init(DB_XAssetPoolData[type], DB_XAssetPoolSize[type]);
    }
}

// The type must be in range and have handlers, which ui_map and game_map_sp lack. A full pool
// shows up as null data in the result, so the caller has to check for it.
XAssetHeader DB_AllocXAssetRecord(XAssetType type)
{
    ASSERT(s_poolHandlers[type].alloc);
    return s_poolHandlers[type].alloc(DB_XAssetPoolData[type]);
}

// Returns the storage and does not call the type's unload handler. Run DB_CallUnloadHandler first
// if it is needed, because for a pooled type the record's first word is overwritten here.
void DB_FreeXAssetRecord(XAssetType type, XAssetHeader header)
{
    ASSERT(s_poolHandlers[type].free);
    s_poolHandlers[type].free(DB_XAssetPoolData[type], header);
}

int DB_GetImagePoolSize()
{
    return DB_XAssetPoolSize[ASSET_TYPE_IMAGE];
}

// Addresses a slot by position, whether or not it is in use. Slots not yet handed out hold no
// image, and a freed slot has the list link in its first word. The literal bound must follow the
// image pool's capacity.
GfxImage *DB_GetImageAtIndex(int index)
{
    ASSERT_MSG(static_cast<unsigned>(index) < 5088u, "%s", "index doesn't index ARRAY_COUNT( g_GfxImagePool.entries )");
    return &g_GfxImagePool.entries[index];
}

GfxImage *DB_GetImagePoolEntry(int index)
{
    return DB_GetImageAtIndex(index);
}

void DB_RegisterStaticBuffers()
{
    for (int type = 0; type < ASSET_TYPE_COUNT; ++type) {
        const PoolTracking &pool = s_poolTracking[type];
        if (pool.name)
            track_static_alloc(DB_XAssetPoolData[type], pool.bytes, pool.name, TRACK_MISC);
    }
}

// ---- per-type hooks ---------------------------------------------------------------------------

static void DB_UnloadXModel(XAssetHeader header)
{
    XModel_Unload(header.model);
}

static void DB_UnloadMaterial(XAssetHeader header)
{
    Material_ReleaseStateBits(header.material);
}

static void DB_UnloadTechset(XAssetHeader header)
{
    Material_ReleaseTechniqueSet(header.techniqueSet);
}

static void DB_UnloadImage(XAssetHeader header)
{
    Image_Release(header.image);
}

static void DB_UnloadSound(XAssetHeader header)
{
    SND_RemoveBank(header.sound);
}

static void DB_UnloadSoundPatch(XAssetHeader header)
{
    SND_RemovePatch(header.soundPatch);
}

static void DB_UnloadSndDriverGlobals(XAssetHeader header)
{
    SND_RemoveGlobals(header.sndDriverGlobals);
}

static void DB_UnloadFx(XAssetHeader header)
{
    // Effects are killed just when local client 0 is active; otherwise the definition goes without
    // further work.
    if (CL_LocalClient_IsActive(0))
        FX_KillEffectDef(0, header.fx);
}

static void DB_UnloadKeyValuePairs(XAssetHeader header)
{
    KeyValuePairs_Remove(header.keyValuePairs);
}

// Takes no account of the header: both collision map types use the one cm object, so there is
// nothing to choose between. The com_map and gfx_map hooks ignore theirs as well.
static void DB_UnloadClipMap(XAssetHeader)
{
    CM_UnloadCheck();
}

static void DB_UnloadComWorld(XAssetHeader)
{
    Com_UnloadWorldCheck();
}

static void DB_UnloadGfxWorld(XAssetHeader)
{
    R_UnloadWorld();
}

// A null result means the type needs no work before its record is released. A new type whose
// subsystem keeps references to the record needs a case here.
static XAssetUnloadFunc DB_UnloadHandler(int type)
{
    switch (type) {
    case ASSET_TYPE_XMODEL:
        return DB_UnloadXModel;
    case ASSET_TYPE_MATERIAL:
        return DB_UnloadMaterial;
    case ASSET_TYPE_TECHNIQUE_SET:
        return DB_UnloadTechset;
    case ASSET_TYPE_IMAGE:
        return DB_UnloadImage;
    case ASSET_TYPE_SOUND:
        return DB_UnloadSound;
    case ASSET_TYPE_SOUND_PATCH:
        return DB_UnloadSoundPatch;
    case ASSET_TYPE_SNDDRIVER_GLOBALS:
        return DB_UnloadSndDriverGlobals;
    case ASSET_TYPE_FX:
        return DB_UnloadFx;
    case ASSET_TYPE_KEYVALUEPAIRS:
        return DB_UnloadKeyValuePairs;
    case ASSET_TYPE_CLIPMAP:
    case ASSET_TYPE_CLIPMAP_PVS:
        return DB_UnloadClipMap;
    case ASSET_TYPE_COMWORLD:
        return DB_UnloadComWorld;
    case ASSET_TYPE_GFXWORLD:
        return DB_UnloadGfxWorld;
    default:
        return nullptr;
    }
}

void DB_CallUnloadHandler(XAssetType type, XAssetHeader header)
{
    if (const XAssetUnloadFunc unload = DB_UnloadHandler(type))
        unload(header);
}

// The arriving menu keeps the runtime state (the window's dynamic flags) of the one it replaces,
// without its open bit.
static void DB_CloneMenu(XAssetHeader from, XAssetHeader to, int mode)
{
    // Mode 1 leaves the arriving menu's flags as they are.
    if (mode == 1)
        return;
    // Here from is the arriving menu and to the one being replaced, so state flows from to into
    // from. The mask clears bit 1 and keeps the rest: flags of 7 become 5.
    from.menu->window.dynamicFlags[0] = to.menu->window.dynamicFlags[0] & ~2u;
}

// Menus are the one type with state to carry over; for the others this does nothing.
void DB_CallCloneHandler(XAssetType type, XAssetHeader from, XAssetHeader to, int mode)
{
    if (type == ASSET_TYPE_MENU)
        DB_CloneMenu(from, to, mode);
}

// Narrower than having a pool: three types with a nonzero capacity are still refused, and
// DB_AddXAsset raises an error for them.
static bool DB_TypeHasAdd(int type)
{
    return DB_TypeHasPool(type) && type != ASSET_TYPE_XMODELPIECES && type != ASSET_TYPE_CLIPMAP &&
           type != ASSET_TYPE_GAMEWORLD_SP;
}

void DB_AddXAsset(XAssetType type, XAssetHeader *header)
{
    // A zone can carry a type that this program keeps no record of (game_map_sp).
    if (!DB_TypeHasAdd(type))
        DB_Drop("\x15" "Asset type %d has no loader", static_cast<int>(type));
    // Zeroed first, so the fields not set below reach the link step as zero.
    XAssetEntry entry = {};
    entry.asset.type = type;
    entry.asset.header = *header;
    // The lock covers the link and the reading of the resulting header. It is released before the
    // subsystem calls below, which therefore run outside it.
    Sys_EnterCriticalSection(CRITSECT_DB_LOOKUP);
    *header = DB_LinkXAssetEntry(&entry, 0)->asset.header;
    Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
    // Has to follow the link. header now refers to the record the registry returned, which may not
    // be the one passed in, and the subsystems must be given that one.
    switch (type) {
    case ASSET_TYPE_SOUND:
        SND_AddBank(header->sound);
        break;
    case ASSET_TYPE_SOUND_PATCH:
        SND_AddPatch(header->soundPatch);
        break;
    case ASSET_TYPE_SNDDRIVER_GLOBALS:
        SND_AddGlobals(header->sndDriverGlobals);
        break;
    case ASSET_TYPE_STRINGTABLE:
        StringTable_SortCellIndex(header->stringTable);
        break;
    case ASSET_TYPE_KEYVALUEPAIRS:
        // The index of the zone being loaded is passed along with the pairs, so this call belongs
        // inside the loading of that zone.
        KeyValuePairs_Add(header->keyValuePairs, DB_GetLoadingZoneIndex());
        break;
    case ASSET_TYPE_MENULIST:
        // Parent pointers are set here because the list's final address is known only after
        // linking. Both the menus array and single slots in it may be null, and those are skipped.
        for (int i = 0; i < header->menuList->menuCount; ++i) {
            if (header->menuList->menus && header->menuList->menus[i])
                header->menuList->menus[i]->parent = header->menuList;
        }
        break;
    default:
        break;
    }
}
