#pragma once
// The 60 asset types: their numbers and names, the header that points at an asset's record (the
// records, in the 32-bit layouts of the zone stream and the pools, come from the subsystems that
// own them), and the per-type handler tables through which the registry treats every asset alike.
#include <cstddef>
#include <cstdint>

#include "EffectsCore/fx_effectdef.h"
#include "bgame/bg_weapons_def.h"
#include "bgame/bg_zbarrier.h"
#include "game/pathnode.h"
#include "cgame/cg_footstep_tables.h"
#include "ddl/ddl_runtime.h"
#include "gfx_d3d/r_font.h"
#include "gfx_d3d/r_gfxworld.h"
#include "gfx_d3d/r_image.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_skinned_verts.h"
#include "glass/glass_assets.h"
#include "physics/phys_assets.h"
#include "physics/phys_destructible.h"
#include "qcommon/cm_local.h"
#include "qcommon/com_bsp.h"
#include "ragdoll/tracer_def.h"
#include "sound/snd_bank.h"
#include "ui/ui_menu_def.h"
#include "universal/com_stringtable.h"
#include "vehicle/vehicle_def.h"
#include "xanim/xanim.h"  // XAnimParts
#include "xanim/xmodel.h" // XModel and XModelPieces

enum XAssetType : int32_t {
    ASSET_TYPE_XMODELPIECES = 0,
    ASSET_TYPE_PHYSPRESET = 1,
    ASSET_TYPE_PHYSCONSTRAINTS = 2,
    ASSET_TYPE_DESTRUCTIBLEDEF = 3,
    ASSET_TYPE_XANIMPARTS = 4,
    ASSET_TYPE_XMODEL = 5,
    ASSET_TYPE_MATERIAL = 6,
    ASSET_TYPE_TECHNIQUE_SET = 7,
    ASSET_TYPE_IMAGE = 8,
    ASSET_TYPE_SOUND = 9,
    ASSET_TYPE_SOUND_PATCH = 10,
    ASSET_TYPE_CLIPMAP = 11,
    ASSET_TYPE_CLIPMAP_PVS = 12,
    ASSET_TYPE_COMWORLD = 13,
    ASSET_TYPE_GAMEWORLD_SP = 14,
    ASSET_TYPE_GAMEWORLD_MP = 15,
    ASSET_TYPE_MAP_ENTS = 16,
    ASSET_TYPE_GFXWORLD = 17,
    ASSET_TYPE_LIGHT_DEF = 18,
    ASSET_TYPE_UI_MAP = 19,
    ASSET_TYPE_FONT = 20,
    ASSET_TYPE_FONTICON = 21,
    ASSET_TYPE_MENULIST = 22,
    ASSET_TYPE_MENU = 23,
    ASSET_TYPE_LOCALIZE_ENTRY = 24,
    ASSET_TYPE_WEAPON = 25,
    ASSET_TYPE_WEAPONDEF = 26,
    ASSET_TYPE_WEAPON_VARIANT = 27,
    ASSET_TYPE_WEAPON_FULL = 28,
    ASSET_TYPE_ATTACHMENT = 29,
    ASSET_TYPE_ATTACHMENT_UNIQUE = 30,
    ASSET_TYPE_WEAPON_CAMO = 31,
    ASSET_TYPE_SNDDRIVER_GLOBALS = 32,
    ASSET_TYPE_FX = 33,
    ASSET_TYPE_IMPACT_FX = 34,
    ASSET_TYPE_AITYPE = 35,
    ASSET_TYPE_MPTYPE = 36,
    ASSET_TYPE_MPBODY = 37,
    ASSET_TYPE_MPHEAD = 38,
    ASSET_TYPE_CHARACTER = 39,
    ASSET_TYPE_XMODELALIAS = 40,
    ASSET_TYPE_RAWFILE = 41,
    ASSET_TYPE_STRINGTABLE = 42,
    ASSET_TYPE_LEADERBOARD = 43,
    ASSET_TYPE_XGLOBALS = 44,
    ASSET_TYPE_DDL = 45,
    ASSET_TYPE_GLASSES = 46,
    ASSET_TYPE_EMBLEMSET = 47,
    ASSET_TYPE_SCRIPTPARSETREE = 48,
    ASSET_TYPE_KEYVALUEPAIRS = 49,
    ASSET_TYPE_VEHICLEDEF = 50,
    ASSET_TYPE_MEMORYBLOCK = 51,
    ASSET_TYPE_ADDON_MAP_ENTS = 52,
    ASSET_TYPE_TRACER = 53,
    ASSET_TYPE_SKINNEDVERTS = 54,
    ASSET_TYPE_QDB = 55,
    ASSET_TYPE_SLUG = 56,
    ASSET_TYPE_FOOTSTEP_TABLE = 57,
    ASSET_TYPE_FOOTSTEPFX_TABLE = 58,
    ASSET_TYPE_ZBARRIER = 59,
    ASSET_TYPE_COUNT = 60,
    // Pseudo types that exist only as names.
    ASSET_TYPE_STRING = 60,
    ASSET_TYPE_ASSETLIST = 61,
    ASSET_TYPE_REPORT = 62,
    ASSET_TYPE_DEPEND = 63,
    ASSET_TYPE_FULLCOUNT = 64,
};

// Asset records are declared by the subsystems that own them; the records below are declared
// here because the database is their main user (the few other folders that read one include
// this header).

// The game world: the map's path network (nodes, their links, visibility and smoothing tables
// and the node tree), the same for the single-player and multiplayer types.
struct GameWorld {
    const char *name;
    path_data_t path;
};
static_assert(sizeof(GameWorld) == 44);
typedef GameWorld GameWorldSp;
typedef GameWorld GameWorldMp;
// The record the game_map_mp pool hands out (one map at a time).
extern GameWorldMp gameWorldMp;

// A localized text: the text first, the reference name second.
struct LocalizeEntry {
    const char *value;
    const char *name;
};
static_assert(sizeof(LocalizeEntry) == 8);

// Text and blob assets: the data holds len bytes and a terminating NUL.
struct RawFile {
    const char *name;
    int32_t len;
    const char *buffer;
};
static_assert(sizeof(RawFile) == 12);

// A compiled script object file.
struct ScriptParseTree {
    const char *name;
    int32_t len;
    const uint8_t *buffer;
};
static_assert(sizeof(ScriptParseTree) == 12);

struct Qdb {
    const char *name;
    int32_t len;
    const uint8_t *buffer;
};
static_assert(sizeof(Qdb) == 12);

struct Slug {
    const char *name;
    int32_t len;
    const uint8_t *buffer;
};
static_assert(sizeof(Slug) == 12);

struct KeyValuePair {
    int32_t keyHash;
    int32_t namespaceHash;
    const char *value;
};
static_assert(sizeof(KeyValuePair) == 12);

struct KeyValuePairs {
    const char *name;
    int32_t numVariables;
    KeyValuePair *keyValuePairs;
};
static_assert(sizeof(KeyValuePairs) == 12);

// Zone memory with no bytes in the file, placed by the first flag that is set.
struct MemoryBlock {
    const char *name;
    uint8_t mainMem;   // runtime_virtual
    uint8_t videoMem;  // runtime_physical
    uint8_t streamMem; // streamer_reserve
    uint8_t pad;
    uint32_t size;
    uint32_t alignment;
    uint8_t *data;
};
static_assert(sizeof(MemoryBlock) == 20);

struct XGlobalsEntry {
    const char *name;
    int32_t value;
};
static_assert(sizeof(XGlobalsEntry) == 8);

enum : int {
    // The first table's 33rd entry shares its value word with the second table's count.
    XGLOBALS_FIRST_TABLE_SIZE = 33,
    XGLOBALS_SECOND_TABLE_SIZE = 32,
};

struct XGlobals {
    const char *name;
    uint8_t body[36];
    int32_t firstTableCount;
    XGlobalsEntry firstTable[XGLOBALS_FIRST_TABLE_SIZE - 1];
    const char *firstTableLastName;
    int32_t secondTableCount;
    XGlobalsEntry secondTable[XGLOBALS_SECOND_TABLE_SIZE];
};
static_assert(sizeof(XGlobals) == 564);
static_assert(offsetof(XGlobals, firstTableCount) == 40 && offsetof(XGlobals, firstTable) == 44);
static_assert(offsetof(XGlobals, secondTableCount) == 304 && offsetof(XGlobals, secondTable) == 308);

// DDL definitions as the zone stream lays them out; the meaning of the plain words and of the
// hash tables belongs to the DDL code.
// DDL definitions are the data-definition layer's own records.
using DDLHash = ddlHash_t;
using DDLMember = ddlMemberDef_t;
using DDLStruct = ddlStructDef_t;
using DDLEnum = ddlEnumDef_t;
using DDLDef = ddlDef_t;
using DDLAsset = ddlRoot_t;

struct LbColumnDef {
    const char *name;
    uint8_t body1[12];
    const char *statName;
    uint8_t body2[12];
    const char *uiCalColX;
    uint8_t body3[8];
};
static_assert(sizeof(LbColumnDef) == 44);
static_assert(offsetof(LbColumnDef, statName) == 16 && offsetof(LbColumnDef, uiCalColX) == 32);

struct LeaderboardDef {
    const char *name;
    uint32_t id;
    int32_t columnCount;
    uint8_t body1[12];
    LbColumnDef *columns;
    uint8_t body2[8];
};
static_assert(sizeof(LeaderboardDef) == 36);
static_assert(offsetof(LeaderboardDef, columns) == 24);

struct EmblemTextPair {
    const char *first;
    const char *second;
};
static_assert(sizeof(EmblemTextPair) == 8);

struct EmblemIcon {
    GfxImage *image;
    const char *description;
    uint8_t body[28];
};
static_assert(sizeof(EmblemIcon) == 36);

struct EmblemBackground {
    Material *material;
    const char *description;
    uint8_t body[24];
};
static_assert(sizeof(EmblemBackground) == 32);

// The emblem set has no name of its own (the registry calls it "emblemset").
struct EmblemSet {
    int32_t colorCount;
    int32_t layerCount;
    uint8_t (*layers)[12];
    int32_t categoryCount;
    EmblemTextPair *categories;
    int32_t iconTypeCount;
    EmblemTextPair *iconTypes;
    int32_t reserved;
    EmblemTextPair *bgCategories; // as many as iconTypes
    int32_t iconCount;
    EmblemIcon *icons;
    int32_t backgroundCount;
    EmblemBackground *backgrounds;
    int32_t backgroundLookupCount;
    int16_t *backgroundLookup;
};
static_assert(sizeof(EmblemSet) == 60);

union XAssetHeader {
    XModelPieces *xmodelPieces;
    PhysPreset *physPreset;
    PhysConstraints *physConstraints;
    DestructibleDef *destructibleDef;
    XAnimParts *parts;
    XModel *model;
    Material *material;
    MaterialTechniqueSet *techniqueSet;
    GfxImage *image;
    SndBankAsset *sound;
    SndPatch *soundPatch;
    ClipMap *clipMap;
    ComWorld *comWorld;
    GameWorld *gameWorldSp;
    GameWorld *gameWorldMp;
    MapEnts *mapEnts;
    GfxWorld *gfxWorld;
    GfxLightDef *lightDef;
    Font *font;
    FontIcon *fontIcon;
    MenuList *menuList;
    MenuDef *menu;
    LocalizeEntry *localize;
    WeaponVariantDef *weapon;
    WeaponAttachment *attachment;
    WeaponAttachmentUnique *attachmentUnique;
    WeaponCamo *weaponCamo;
    SndDriverGlobals *sndDriverGlobals;
    FxEffectDef *fx;
    FxImpactTable *impactFx;
    RawFile *rawfile;
    StringTable *stringTable;
    LeaderboardDef *leaderboardDef;
    XGlobals *xGlobals;
    DDLAsset *ddlAsset;
    Glasses *glasses;
    EmblemSet *emblemSet;
    ScriptParseTree *scriptParseTree;
    KeyValuePairs *keyValuePairs;
    VehicleDef *vehicleDef;
    MemoryBlock *memoryBlock;
    AddonMapEnts *addonMapEnts;
    TracerDef *tracerDef;
    SkinnedVerts *skinnedVerts;
    Qdb *qdb;
    Slug *slug;
    FootstepTable *footstepTable;
    FootstepFXTable *footstepFXTable;
    ZBarrier *zbarrier;
    void *data;
};
static_assert(sizeof(XAssetHeader) == 4);

struct XAsset {
    XAssetType type;
    XAssetHeader header;
};
static_assert(sizeof(XAsset) == 8);

extern const char *const g_assetNames[ASSET_TYPE_FULLCOUNT];
// Name of the asset that stands in for a missing one; null for types without a default.
extern const char *const g_defaultAssetName[ASSET_TYPE_COUNT];

// Per-type behaviour, chosen by type number; types without a pool have none.
typedef const char *(*XAssetGetNameFunc)(const XAssetHeader *header);
typedef void (*XAssetSetNameFunc)(XAssetHeader *header, const char *name);
typedef int (*XAssetGetSizeFunc)();
typedef void (*XAssetInitPoolFunc)(void *pool, int count);
typedef XAssetHeader (*XAssetAllocFunc)(void *pool);
typedef void (*XAssetFreeFunc)(void *pool, XAssetHeader header);
typedef void (*XAssetUnloadFunc)(XAssetHeader header);
typedef void (*XAssetCloneFunc)(XAssetHeader from, XAssetHeader to, int mode);
typedef void (*XAssetAddFunc)(XAssetHeader *header);

extern void *const DB_XAssetPoolData[ASSET_TYPE_COUNT];
extern const int DB_XAssetPoolSize[ASSET_TYPE_COUNT];

const char *DB_GetXAssetTypeName(int type);
const char *DB_GetXAssetHeaderName(XAssetType type, XAssetHeader header);
const char *DB_GetXAssetName(const XAsset *asset);
// The name of a record of a type with a name, or null when the record holds none.
const char *DB_GetXAssetNameIfSet(XAssetType type, XAssetHeader header);
void DB_SetXAssetName(XAsset *asset, const char *name);
int DB_GetXAssetTypeSize(int type);

// Pools: every type's free list chained over its records (by DB_InitRegistry).
void DB_InitPools();
XAssetHeader DB_AllocXAssetRecord(XAssetType type);
void DB_FreeXAssetRecord(XAssetType type, XAssetHeader header);

// Registers every asset pool under its name at start-up.
void DB_RegisterStaticBuffers();

// The records of the image pool, in use or not (the image packs walk them all).
int DB_GetImagePoolSize();
GfxImage *DB_GetImageAtIndex(int index);
GfxImage *DB_GetImagePoolEntry(int index);

// Called by each type's loader with the header field of a freshly loaded asset: links it and
// stores the registered record into the field. Types 0 and 11 have no add function.
void DB_AddXAsset(XAssetType type, XAssetHeader *header);

// The per-type hooks the registry calls.
void DB_CallUnloadHandler(XAssetType type, XAssetHeader header);
void DB_CallCloneHandler(XAssetType type, XAssetHeader from, XAssetHeader to, int mode);
bool DB_XAssetTypeHasPool(int type);
