#pragma once
// The zone stream loaders: one loader per structure type turns the stream into live records.
// Asset pointer loaders take no record argument: each asset type has one current item
// (var<Type>Ptr) that the caller points at the header field before the call. atStreamStart is
// true when the record's bytes are still to be read at the stream position, false when an
// enclosing record or array already read them. The records an asset owns are passed to their
// loaders as arguments; the order of stream reads is the format's.
#include <cstdint>

#include "database/db_assettypes.h"
#include "database/db_stream.h"

extern XAsset *varXAsset;
extern XAssetHeader *varXAssetHeader;
extern const char **varXString;
extern uint16_t *varScriptString;
extern ScriptStringList *varScriptStringList;

// The fast-file reader's entry points for one zone (the asset-list walk).
void Load_XAsset(bool atStreamStart);
void Load_XAssetHeader(bool atStreamStart);
void Load_ScriptStringList(bool atStreamStart);

// ---- what one zone's load has placed ----------------------------------------------------------

// Kinds of records that full-form pointers may name by offset. An offset must name records of
// its kind that this zone loaded earlier, so a zone cannot make one kind of record be read as
// another. Arrays of asset pointers are kinds by asset type.
enum DB_RecordKind : uint16_t {
    DB_KIND_ASSET_REFS = 0, // + asset type
    DB_KIND_STRINGS = ASSET_TYPE_COUNT,
    DB_KIND_SCRIPT_STRINGS,
    DB_KIND_CLIP_MATERIAL,
    DB_KIND_BRUSH_SIDE,
    DB_KIND_LEAF_BRUSH_NODE,
    DB_KIND_BRUSH,
    DB_KIND_CLIP_INFO,
    DB_KIND_MODEL_PIECES,
    DB_KIND_PATH_TREE,
    DB_KIND_GLASS_TYPE,
    DB_KIND_GFX_CELL,
    DB_KIND_GFX_LIGHT,
    DB_KIND_GFX_AUX_BUFFERS,
    DB_KIND_GFX_AUX_MESH,
    DB_KIND_GFX_AUX_GRID,
    DB_KIND_TEXTURE_ENTRY,
    DB_KIND_STATE_BITS,
    DB_KIND_TECHNIQUE,
    DB_KIND_VERTEX_DECL,
    DB_KIND_VERTEX_SHADER,
    DB_KIND_PIXEL_SHADER,
    DB_KIND_VERT_LIST,
    DB_KIND_COLL_TREE,
    DB_KIND_SND_ALIAS,
    DB_KIND_WEAPON_DEF,
    DB_KIND_WEAPON_MATERIAL_GROUP,
    DB_KIND_FONT_ICON_ENTRY,
    DB_KIND_EXPRESSION_ENTRY,
    // Alias slots of shared records that are not assets.
    DB_KIND_SHARED_CLIP_INFO,
    DB_KIND_IMAGE_LOAD_DEF,
};

// Forgets what the previous zone placed; the zone walk calls it before and after each zone.
void DB_ResetLoadTracking();
// count records of elementSize (0: one record of that size, named only by its start) now lie at
// records; a zone that loads them in block virtual lets later offsets name them.
void DB_NoteRecords(DB_RecordKind kind, const void *records, int count, int elementSize);
// Converts an offset field that names bytes of records of a kind loaded earlier in the zone.
void DB_ConvertOffsetToRecords(void **field, DB_RecordKind kind, int bytes);

// ---- the shapes of the loaders ----------------------------------------------------------------

// Strings: full-form pointers to NUL-terminated text; script strings remapped through the zone's
// script-string list.
void Load_XStringPtr(bool atStreamStart);
void Load_XStringPtrArray(bool atStreamStart, int count);
void Load_ScriptStringArray(bool atStreamStart, int count);
// A string field of a record already read.
void Load_XStringField(const char **field);
void Load_XStringFields(const char **fields, int count);
// A string field at an address that may not be aligned (packed records).
void Load_XStringFieldUnaligned(void *field);
// Script-string fields of a record already read.
void Load_ScriptStringFields(uint16_t *fields, int count);

// A plain-form pointer to bytes of data: when the field is non-zero the data follows, aligned;
// true when it was read from the stream and its fields are to be processed.
bool Load_PlainPtr(void **field, int alignMask, int bytes);
// The same for count records of elementSize; the size is checked only when the field is set.
bool Load_PlainArray(void **field, int alignMask, int64_t count, int64_t elementSize);
// A full-form pointer to plain data (no pointers): an offset is converted within its block.
bool Load_FullDataPtr(void **field, int alignMask, int bytes);
bool Load_FullDataArray(void **field, int alignMask, int64_t count, int64_t elementSize);
// A full-form pointer to count records of elementSize that hold pointers: true when they were
// read from the stream and are to be processed; an offset must name records of the same kind.
bool Load_FullRecordPtr(void **field, int alignMask, int64_t count, int elementSize, DB_RecordKind kind);
// A plain-form pointer to zone memory that has no bytes in the file (block runtime_virtual).
void Load_RuntimeArray(void **field, int alignMask, int64_t count, int64_t elementSize);

// The address of a pointer field of any type, as the shapes above take it.
template <class T> void **DB_Field(T **field)
{
    return reinterpret_cast<void **>(field);
}

// Typed forms of the plain array shapes.
template <class T> bool Load_Array(T **field, int alignMask, int64_t count, int64_t elementSize)
{
    return Load_PlainArray(DB_Field(field), alignMask, count, elementSize);
}

template <class T> void Load_Runtime(T **field, int alignMask, int64_t count, int64_t elementSize)
{
    Load_RuntimeArray(DB_Field(field), alignMask, count, elementSize);
}

// Full or plain pointers to arrays of string pointers and of script strings.
void Load_XStringArrayPtr(const char ***field, int count, bool fullForm);
void Load_ScriptStringArrayPtr(uint16_t **field, int alignMask, int count, bool fullForm);

// Bytes of rows x columns records of elementSize; negative factors or more than 2 GiB are a
// corrupt zone.
int DB_ArrayBytes2(int64_t rows, int64_t columns, int64_t elementSize);
// A count or index that must lie in [0, limit].
void DB_CheckCount(int64_t count, int64_t limit);

// Records nested in themselves are followed this deep at most.
enum : int {
    DB_MAX_RECORD_DEPTH = 256,
};
// Counts one level of a self-nesting record for its lifetime; a zone nesting deeper is corrupt.
struct DB_RecordDepth {
    DB_RecordDepth();
    ~DB_RecordDepth();
    DB_RecordDepth(const DB_RecordDepth &) = delete;
    DB_RecordDepth &operator=(const DB_RecordDepth &) = delete;
};

// ---- asset pointers ---------------------------------------------------------------------------

// An asset reference of a type inside a record already read (shape 11 with atStreamStart false).
void Load_XAssetRef(XAssetType type, void **field);
template <class T> void Load_AssetRef(XAssetType type, T **field)
{
    Load_XAssetRef(type, reinterpret_cast<void **>(field));
}
// count asset references side by side, in ascending order.
void Load_XAssetRefs(XAssetType type, void **refs, int count);
template <class T> void Load_AssetRefs(XAssetType type, T **refs, int count)
{
    Load_XAssetRefs(type, reinterpret_cast<void **>(refs), count);
}
// A full or plain pointer to an array of count asset references.
void Load_XAssetRefArrayPtr(XAssetType type, void ***field, int count, bool fullForm);
template <class T> void Load_AssetRefArrayPtr(XAssetType type, T ***field, int count, bool fullForm)
{
    Load_XAssetRefArrayPtr(type, reinterpret_cast<void ***>(field), count, fullForm);
}

// The asset pointer shape, in two halves around the record's own loader. Begin reads the field,
// pushes block temp and returns where the record follows (the alias slot of a -2 code reserved
// in *slot for slotKind), or null once it has handled a null or alias reference and popped. End
// registers the record, stores the registered header in the field and the slot, and pops.
void *DB_BeginAssetPtr(bool atStreamStart, void **field, int alignMask, void ***slot, int slotKind);
void DB_EndAssetPtr(void **field, XAssetType addType, void **slot);
// A shared record (shape 12): begin as above; end stores the field's value in the slot and pops.
void DB_EndSharedPtr(void **field, void **slot);

// An asset whose record loader takes the record: the record lands in temp, everything it owns
// in block virtual.
template <class T>
void Load_Asset(bool atStreamStart, T **varPtr, void (*fields)(T *record), XAssetType addType, int alignMask = 3)
{
    void **field = reinterpret_cast<void **>(varPtr);
    void **slot;
    T *record = static_cast<T *>(DB_BeginAssetPtr(atStreamStart, field, alignMask, &slot, addType));
    if (!record)
        return;
    Load_Stream(true, record, sizeof(T));
    DB_PushStreamPos(XFILE_BLOCK_VIRTUAL);
    fields(record);
    DB_PopStreamPos();
    DB_EndAssetPtr(field, addType, slot);
}

// ---- the asset loaders ------------------------------------------------------------------------

// Script and data assets.
extern RawFile **varRawFilePtr;
extern ScriptParseTree **varScriptParseTreePtr;
extern Qdb **varQdbPtr;
extern Slug **varSlugPtr;
extern LocalizeEntry **varLocalizeEntryPtr;
extern StringTable **varStringTablePtr;
extern KeyValuePairs **varKeyValuePairsPtr;
extern MemoryBlock **varMemoryBlockPtr;
extern XGlobals **varXGlobalsPtr;
extern DDLAsset **varDDLAssetPtr;
extern LeaderboardDef **varLeaderboardDefPtr;
extern EmblemSet **varEmblemSetPtr;
void Load_RawFilePtr(bool atStreamStart);
void Load_ScriptParseTreePtr(bool atStreamStart);
void Load_QdbPtr(bool atStreamStart);
void Load_SlugPtr(bool atStreamStart);
void Load_LocalizeEntryPtr(bool atStreamStart);
void Load_StringTablePtr(bool atStreamStart);
void Load_KeyValuePairsPtr(bool atStreamStart);
void Load_MemoryBlockPtr(bool atStreamStart);
void Load_XGlobalsPtr(bool atStreamStart);
void Load_DDLAssetPtr(bool atStreamStart);
void Load_LeaderboardDefPtr(bool atStreamStart);
void Load_EmblemSetPtr(bool atStreamStart);

// World assets.
extern ClipMap **varClipMapPtr;
extern ComWorld **varComWorldPtr;
extern GameWorld **varGameWorldSpPtr;
extern GameWorld **varGameWorldMpPtr;
extern MapEnts **varMapEntsPtr;
extern AddonMapEnts **varAddonMapEntsPtr;
extern Glasses **varGlassesPtr;
extern GfxWorld **varGfxWorldPtr;
void Load_ClipMapPtr(bool atStreamStart);
void Load_ComWorldPtr(bool atStreamStart);
void Load_GameWorldSpPtr(bool atStreamStart);
void Load_GameWorldMpPtr(bool atStreamStart);
void Load_MapEntsPtr(bool atStreamStart);
void Load_AddonMapEntsPtr(bool atStreamStart);
void Load_GlassesPtr(bool atStreamStart);
void Load_GfxWorldPtr(bool atStreamStart);

// Materials, techniques, images and light definitions.
extern Material **varMaterialPtr;
extern MaterialTechniqueSet **varMaterialTechniqueSetPtr;
extern GfxImage **varGfxImagePtr;
extern GfxLightDef **varGfxLightDefPtr;
void Load_MaterialPtr(bool atStreamStart);
void Load_MaterialTechniqueSetPtr(bool atStreamStart);
void Load_GfxImagePtr(bool atStreamStart);
void Load_GfxLightDefPtr(bool atStreamStart);

// Models, animations and physics.
extern XModel **varXModelPtr;
extern XAnimParts **varXAnimPartsPtr;
extern PhysPreset **varPhysPresetPtr;
extern PhysConstraints **varPhysConstraintsPtr;
extern DestructibleDef **varDestructibleDefPtr;
extern SkinnedVerts **varSkinnedVertsPtr;
void Load_XModelPtr(bool atStreamStart);
void Load_XAnimPartsPtr(bool atStreamStart);
void Load_PhysPresetPtr(bool atStreamStart);
void Load_PhysConstraintsPtr(bool atStreamStart);
void Load_DestructibleDefPtr(bool atStreamStart);
void Load_SkinnedVertsPtr(bool atStreamStart);
// The constraint record that constraint sets and the collision map share, read already.
void Load_PhysConstraintFields(PhysConstraint *constraint);

// Sound assets.
extern SndBankAsset **varSoundBankPtr;
extern SndPatch **varSoundPatchPtr;
extern SndDriverGlobals **varSndDriverGlobalsPtr;
void Load_SoundBankPtr(bool atStreamStart);
void Load_SoundPatchPtr(bool atStreamStart);
void Load_SndDriverGlobalsPtr(bool atStreamStart);

// Effects and tracers.
extern FxEffectDef **varFxEffectDefPtr;
extern FxImpactTable **varFxImpactTablePtr;
extern TracerDef **varTracerDefPtr;
void Load_FxEffectDefPtr(bool atStreamStart);
void Load_FxImpactTablePtr(bool atStreamStart);
void Load_TracerDefPtr(bool atStreamStart);

// Weapons, vehicles and game data.
extern WeaponVariantDef **varWeaponVariantDefPtr;
extern WeaponAttachment **varWeaponAttachmentPtr;
extern WeaponAttachmentUnique **varWeaponAttachmentUniquePtr;
extern WeaponCamo **varWeaponCamoPtr;
extern VehicleDef **varVehicleDefPtr;
extern ZBarrier **varZBarrierPtr;
extern FootstepTable **varFootstepTablePtr;
extern FootstepFXTable **varFootstepFXTablePtr;
void Load_WeaponVariantDefPtr(bool atStreamStart);
void Load_WeaponAttachmentPtr(bool atStreamStart);
void Load_WeaponAttachmentUniquePtr(bool atStreamStart);
void Load_WeaponCamoPtr(bool atStreamStart);
void Load_VehicleDefPtr(bool atStreamStart);
void Load_ZBarrierPtr(bool atStreamStart);
void Load_FootstepTablePtr(bool atStreamStart);
void Load_FootstepFXTablePtr(bool atStreamStart);

// Fonts and menus.
extern Font **varFontPtr;
extern FontIcon **varFontIconPtr;
extern MenuList **varMenuListPtr;
extern MenuDef **varMenuDefPtr;
void Load_FontPtr(bool atStreamStart);
void Load_FontIconPtr(bool atStreamStart);
void Load_MenuListPtr(bool atStreamStart);
void Load_MenuDefPtr(bool atStreamStart);

// ---- reference marking ------------------------------------------------------------------------

// Marks every asset and script string the asset refers to as still in use (the registry calls
// it before it replaces or frees assets).
void Mark_XAsset(XAsset *asset);
void Mark_XAssetHeader(XAssetType type, XAssetHeader header);
