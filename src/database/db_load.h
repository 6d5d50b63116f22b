#pragma once
// The zone stream loaders: one loader per structure type turns the stream into live records.
// Loaders take no record argument: each type has one current item (var<Type>) that the caller
// points at the record before the call. atStreamStart is true when the record's bytes are still
// to be read at the stream position, false when an enclosing record or array already read them.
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

// Strings: full-form pointers to NUL-terminated text; script strings remapped through the zone's
// script-string list.
void Load_XStringPtr(bool atStreamStart);
void Load_XStringPtrArray(bool atStreamStart, int count);
void Load_ScriptStringArray(bool atStreamStart, int count);
// A string field of a record already read (the embedded-record shape for one string).
void Load_XStringField(const char **field);
// A plain-form pointer to bytes of data: when the field is non-zero the data follows, aligned;
// true when it was read from the stream and its fields are to be processed.
bool Load_PlainPtr(void **field, int alignMask, int bytes);

// The script and data assets.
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

// Assets the emblem sets refer to. Their record layouts are not read by this build: one that
// follows in the stream makes the zone unreadable; null and alias references load.
extern GfxImage **varGfxImagePtr;
extern Material **varMaterialPtr;
void Load_GfxImagePtr(bool atStreamStart);
void Load_MaterialPtr(bool atStreamStart);

// The asset pointer shape, in two halves around the record's own loader. Begin reads the field,
// pushes block temp and returns where the record follows (the alias slot of a -2 code reserved
// in *slot), or null once it has handled a null or alias reference and popped. End registers the
// record, stores the registered header in the field and the slot, and pops.
void *DB_BeginAssetPtr(bool atStreamStart, void **field, int alignMask, void ***slot);
void DB_EndAssetPtr(void **field, XAssetType addType, void **slot);

template <class T>
void Load_AssetPtr(bool atStreamStart, T **varPtr, T *&var, void (*loadRecord)(bool), XAssetType addType,
                   int alignMask = 3)
{
    void **field = reinterpret_cast<void **>(varPtr);
    void **slot;
    var = static_cast<T *>(DB_BeginAssetPtr(atStreamStart, field, alignMask, &slot));
    if (!var)
        return;
    loadRecord(true);
    DB_EndAssetPtr(field, addType, slot);
}
