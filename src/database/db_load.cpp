#include "database/db_load.h"

#include <cstring>
#include <map>
#include <unordered_map>

#include "clientscript/scr_stringlist.h"
#include "database/db_registry.h"

XAsset *varXAsset;
XAssetHeader *varXAssetHeader;
const char **varXString;
uint16_t *varScriptString;
ScriptStringList *varScriptStringList;

// ---- what one zone's load has placed ----------------------------------------------------------

namespace {

struct RecordRange {
    uintptr_t end;
    DB_RecordKind kind;
    int elementSize; // 0: the range is one record, named only by its start
};

struct AliasSlot {
    int kind;
    bool filled;
};

// Only the database thread touches these, during one zone load at a time.
std::map<uintptr_t, RecordRange> s_recordRanges;
std::unordered_map<const void *, AliasSlot> s_aliasSlots;
int s_recordDepth;

} // namespace

void DB_ResetLoadTracking()
{
    s_recordRanges.clear();
    s_aliasSlots.clear();
    s_recordDepth = 0;
}

void DB_NoteRecords(DB_RecordKind kind, const void *records, int count, int elementSize)
{
    // Temporary zone memory is reused by the next asset: nothing there can be named later.
    if (g_streamPosIndex != XFILE_BLOCK_VIRTUAL || !count)
        return;
    const uintptr_t start = reinterpret_cast<uintptr_t>(records);
    const int64_t bytes = elementSize ? static_cast<int64_t>(count) * elementSize : count;
    s_recordRanges[start] = {start + static_cast<uintptr_t>(bytes), kind, elementSize};
}

// The records an offset names must lie inside one range of their kind, on a record boundary.
static void DB_CheckNamedRecords(const void *at, DB_RecordKind kind, uint32_t bytes)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(at);
    auto it = s_recordRanges.upper_bound(address);
    if (it == s_recordRanges.begin())
        DB_ZoneCorrupt();
    --it;
    const uintptr_t start = it->first;
    const RecordRange &range = it->second;
    const bool onBoundary =
        range.elementSize ? (address - start) % static_cast<uint32_t>(range.elementSize) == 0 : address == start;
    if (range.kind != kind || !onBoundary || address >= range.end || bytes > range.end - address)
        DB_ZoneCorrupt();
}

void DB_ConvertOffsetToRecords(void **field, DB_RecordKind kind, int bytes)
{
    DB_ConvertOffsetToData(field, static_cast<uint32_t>(bytes));
    if (bytes)
        DB_CheckNamedRecords(*field, kind, static_cast<uint32_t>(bytes));
}

// An alias offset must name a slot reserved earlier in this zone for the same kind of record,
// and one that already holds its registered header.
static void DB_ConvertOffsetToKindAlias(void **field, int kind)
{
    void *slotAddress = *field;
    DB_ConvertOffsetToPointer(&slotAddress);
    const auto it = s_aliasSlots.find(slotAddress);
    if (it == s_aliasSlots.end() || it->second.kind != kind || !it->second.filled)
        DB_ZoneCorrupt();
    DB_ConvertOffsetToAlias(field);
}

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

void Load_XStringFields(const char **fields, int count)
{
    for (int i = 0; i < count; ++i)
        Load_XStringField(&fields[i]);
}

void Load_XStringFieldUnaligned(void *field)
{
    const char *text;
    memcpy(&text, field, sizeof(text));
    Load_XStringField(&text);
    memcpy(field, &text, sizeof(text));
}

void Load_ScriptStringArray(bool atStreamStart, int count)
{
    uint16_t *strings = varScriptString;
    if (!Load_Stream(atStreamStart, strings, DB_ArrayBytes(count, 2)))
        return;
    for (int i = 0; i < count; ++i)
        Load_ScriptStringRemap(&strings[i]);
}

void Load_ScriptStringFields(uint16_t *fields, int count)
{
    for (int i = 0; i < count; ++i)
        Load_ScriptStringRemap(&fields[i]);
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

// ---- pointer shapes ---------------------------------------------------------------------------

bool Load_PlainPtr(void **field, int alignMask, int bytes)
{
    if (!*field)
        return false;
    *field = DB_AllocStreamPos(alignMask);
    return Load_Stream(true, *field, bytes);
}

bool Load_PlainArray(void **field, int alignMask, int64_t count, int64_t elementSize)
{
    if (!*field)
        return false;
    return Load_PlainPtr(field, alignMask, DB_ArrayBytes2(count, elementSize, 1));
}

bool Load_FullDataPtr(void **field, int alignMask, int bytes)
{
    const uint32_t code = reinterpret_cast<uint32_t>(*field);
    if (!code)
        return false;
    if (code == XFILE_PTR_FOLLOWS)
        return Load_PlainPtr(field, alignMask, bytes);
    DB_ConvertOffsetToData(field, static_cast<uint32_t>(bytes));
    // Data loaded earlier was placed at its alignment: an offset off it names no such data.
    if (reinterpret_cast<uintptr_t>(*field) & static_cast<uintptr_t>(alignMask))
        DB_ZoneCorrupt();
    return false;
}

bool Load_FullDataArray(void **field, int alignMask, int64_t count, int64_t elementSize)
{
    if (!*field)
        return false;
    return Load_FullDataPtr(field, alignMask, DB_ArrayBytes2(count, elementSize, 1));
}

bool Load_FullRecordPtr(void **field, int alignMask, int64_t count, int elementSize, DB_RecordKind kind)
{
    const uint32_t code = reinterpret_cast<uint32_t>(*field);
    if (!code)
        return false;
    const int bytes = DB_ArrayBytes2(count, elementSize, 1);
    if (code == XFILE_PTR_FOLLOWS) {
        if (!Load_PlainPtr(field, alignMask, bytes))
            return false;
        DB_NoteRecords(kind, *field, static_cast<int>(count), elementSize);
        return true;
    }
    DB_ConvertOffsetToRecords(field, kind, bytes);
    return false;
}

void Load_RuntimeArray(void **field, int alignMask, int64_t count, int64_t elementSize)
{
    if (!*field)
        return;
    const int bytes = DB_ArrayBytes2(count, elementSize, 1);
    DB_PushStreamPos(XFILE_BLOCK_RUNTIME_VIRTUAL);
    Load_PlainPtr(field, alignMask, bytes);
    DB_PopStreamPos();
}

void Load_XStringArrayPtr(const char ***field, int count, bool fullForm)
{
    void **at = reinterpret_cast<void **>(field);
    const bool read = fullForm ? Load_FullRecordPtr(at, 3, count, 4, DB_KIND_STRINGS)
                               : Load_PlainArray(at, 3, count, 4);
    if (read)
        Load_XStringFields(*field, count);
}

void Load_ScriptStringArrayPtr(uint16_t **field, int alignMask, int count, bool fullForm)
{
    void **at = reinterpret_cast<void **>(field);
    const bool read = fullForm ? Load_FullRecordPtr(at, alignMask, count, 2, DB_KIND_SCRIPT_STRINGS)
                               : Load_PlainArray(at, alignMask, count, 2);
    if (read)
        Load_ScriptStringFields(*field, count);
}

int DB_ArrayBytes2(int64_t rows, int64_t columns, int64_t elementSize)
{
    const int64_t limit = 0x7FFFFFFF;
    if (rows < 0 || columns < 0 || elementSize < 0 || rows > limit || columns > limit || elementSize > limit)
        DB_ZoneCorrupt();
    if (!rows || !columns || !elementSize)
        return 0;
    if (rows > limit / columns || rows * columns > limit / elementSize)
        DB_ZoneCorrupt();
    return static_cast<int>(rows * columns * elementSize);
}

void DB_CheckCount(int64_t count, int64_t limit)
{
    if (count < 0 || count > limit)
        DB_ZoneCorrupt();
}

DB_RecordDepth::DB_RecordDepth()
{
    if (s_recordDepth >= DB_MAX_RECORD_DEPTH)
        DB_ZoneCorrupt();
    ++s_recordDepth;
}

DB_RecordDepth::~DB_RecordDepth()
{
    --s_recordDepth;
}

// ---- asset pointers ---------------------------------------------------------------------------

void *DB_BeginAssetPtr(bool atStreamStart, void **field, int alignMask, void ***slot, int slotKind)
{
    *slot = nullptr;
    if (!Load_Stream(atStreamStart, field, 4))
        return nullptr;
    DB_PushStreamPos(XFILE_BLOCK_TEMP);
    const uint32_t code = reinterpret_cast<uint32_t>(*field);
    if (code != XFILE_PTR_FOLLOWS && code != XFILE_PTR_INSERT) {
        if (code)
            DB_ConvertOffsetToKindAlias(field, slotKind);
        DB_PopStreamPos();
        return nullptr;
    }
    *field = DB_AllocStreamPos(alignMask);
    // A temp block the header left empty has no room for the record: null would read as handled.
    if (!*field)
        DB_ZoneCorrupt();
    if (code == XFILE_PTR_INSERT) {
        *slot = DB_InsertPointer();
        s_aliasSlots[*slot] = {slotKind, false};
    }
    return *field;
}

static void DB_FillAliasSlot(void **slot, void *value)
{
    if (!slot)
        return;
    *slot = value;
    s_aliasSlots[slot].filled = true;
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
    DB_FillAliasSlot(slot, header.data);
    DB_PopStreamPos();
}

void DB_EndSharedPtr(void **field, void **slot)
{
    DB_FillAliasSlot(slot, *field);
    DB_PopStreamPos();
}

// ---- the asset list ---------------------------------------------------------------------------

// The loader of each asset type and the address of the current item it reads the header through;
// types a fast file cannot carry have none.
struct XAssetLoader {
    void (*loadPtr)(bool atStreamStart);
    void *varPtr;
};

#define DB_LOADER(Type) {Load_##Type##Ptr, &var##Type##Ptr}

static const XAssetLoader s_assetLoaders[ASSET_TYPE_COUNT] = {
    {nullptr, nullptr},              // xmodelpieces
    DB_LOADER(PhysPreset),           // physpreset
    DB_LOADER(PhysConstraints),      // physconstraints
    DB_LOADER(DestructibleDef),      // destructibledef
    DB_LOADER(XAnimParts),           // xanim
    DB_LOADER(XModel),               // xmodel
    DB_LOADER(Material),             // material
    DB_LOADER(MaterialTechniqueSet), // techset
    DB_LOADER(GfxImage),             // image
    DB_LOADER(SoundBank),            // sound
    DB_LOADER(SoundPatch),           // sound_patch
    DB_LOADER(ClipMap),              // col_map_sp
    DB_LOADER(ClipMap),              // col_map_mp
    DB_LOADER(ComWorld),             // com_map
    DB_LOADER(GameWorldSp),          // game_map_sp
    DB_LOADER(GameWorldMp),          // game_map_mp
    DB_LOADER(MapEnts),              // map_ents
    DB_LOADER(GfxWorld),             // gfx_map
    DB_LOADER(GfxLightDef),          // lightdef
    {nullptr, nullptr},              // ui_map
    DB_LOADER(Font),                 // font
    DB_LOADER(FontIcon),             // fonticon
    DB_LOADER(MenuList),             // menufile
    DB_LOADER(MenuDef),              // menu
    DB_LOADER(LocalizeEntry),        // localize
    DB_LOADER(WeaponVariantDef),     // weapon
    {nullptr, nullptr},              // weapondef
    {nullptr, nullptr},              // weaponvariant
    {nullptr, nullptr},              // weaponfull
    DB_LOADER(WeaponAttachment),     // attachment
    DB_LOADER(WeaponAttachmentUnique), // attachmentunique
    DB_LOADER(WeaponCamo),           // weaponcamo
    DB_LOADER(SndDriverGlobals),     // snddriverglobals
    DB_LOADER(FxEffectDef),          // fx
    DB_LOADER(FxImpactTable),        // impactfx
    {nullptr, nullptr},              // aitype
    {nullptr, nullptr},              // mptype
    {nullptr, nullptr},              // mpbody
    {nullptr, nullptr},              // mphead
    {nullptr, nullptr},              // character
    {nullptr, nullptr},              // xmodelalias
    DB_LOADER(RawFile),              // rawfile
    DB_LOADER(StringTable),          // stringtable
    DB_LOADER(LeaderboardDef),       // leaderboarddef
    DB_LOADER(XGlobals),             // xGlobals
    DB_LOADER(DDLAsset),             // ddl
    DB_LOADER(Glasses),              // glasses
    DB_LOADER(EmblemSet),            // emblemset
    DB_LOADER(ScriptParseTree),      // scriptparsetree
    DB_LOADER(KeyValuePairs),        // keyvaluepairs
    DB_LOADER(VehicleDef),           // vehicle
    DB_LOADER(MemoryBlock),          // memoryblock
    DB_LOADER(AddonMapEnts),         // addon_map_ents
    DB_LOADER(TracerDef),            // tracer
    DB_LOADER(SkinnedVerts),         // skinnedverts
    DB_LOADER(Qdb),                  // qdb
    DB_LOADER(Slug),                 // slug
    DB_LOADER(FootstepTable),        // footsteptable
    DB_LOADER(FootstepFXTable),      // footstepfxtable
    DB_LOADER(ZBarrier),             // zbarrier
};

#undef DB_LOADER

// Points the type's current item at the header field and runs its asset pointer loader.
static void Load_XAssetPtrOfType(uint32_t type, void **field, bool atStreamStart)
{
    // A type no fast file can carry loads nothing and keeps its stored header.
    if (type >= ASSET_TYPE_COUNT || !s_assetLoaders[type].loadPtr)
        return;
    const XAssetLoader &loader = s_assetLoaders[type];
    *static_cast<void ***>(loader.varPtr) = field;
    loader.loadPtr(atStreamStart);
}

void Load_XAssetHeader(bool atStreamStart)
{
    Load_XAssetPtrOfType(static_cast<uint32_t>(varXAsset->type), &varXAssetHeader->data, atStreamStart);
}

void Load_XAsset(bool atStreamStart)
{
    if (!Load_Stream(atStreamStart, varXAsset, sizeof(XAsset)))
        return;
    varXAssetHeader = &varXAsset->header;
    Load_XAssetHeader(false);
}

void Load_XAssetRef(XAssetType type, void **field)
{
    Load_XAssetPtrOfType(static_cast<uint32_t>(type), field, false);
}

void Load_XAssetRefs(XAssetType type, void **refs, int count)
{
    for (int i = 0; i < count; ++i)
        Load_XAssetRef(type, &refs[i]);
}

void Load_XAssetRefArrayPtr(XAssetType type, void ***field, int count, bool fullForm)
{
    void **at = reinterpret_cast<void **>(field);
    const DB_RecordKind kind = static_cast<DB_RecordKind>(DB_KIND_ASSET_REFS + static_cast<int>(type));
    bool read;
    if (fullForm) {
        read = Load_FullRecordPtr(at, 3, count, 4, kind);
    } else {
        read = Load_PlainArray(at, 3, count, 4);
        if (read)
            DB_NoteRecords(kind, *field, count, 4);
    }
    if (read)
        Load_XAssetRefs(type, *field, count);
}
