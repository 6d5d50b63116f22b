// The stream layouts of the sound assets: banks, patches and the driver's global tables. Their
// registration hands each loaded record to the sound system.
#include "database/db_load.h"

#include <initializer_list>

// Reads the stream data that follows three kinds of sound record and fills in the pointers inside
// them. Each public loader passes its global field pointer, a field callback and an asset type to
// Load_Asset, so the global must name the field to fill before the call. The callbacks visit
// members in stream order: an array comes first as a whole, then whatever its elements point to,
// element by element. Moving a call shifts all later reads.
SndBankAsset **varSoundBankPtr;
SndPatch **varSoundPatchPtr;
SndDriverGlobals **varSndDriverGlobalsPtr;

enum : int {
    // An alignment mask is the alignment minus one: 2047 stands for 2048 bytes, as 3 stands for 4
    // and 15 for 16 in the calls below.
    SND_BANK_DATA_ALIGN_MASK = 2047,
};

static void Load_SndAliasList(SndAliasList *list)
{
    Load_XStringField(&list->name);
    // A false result means there are no newly read aliases here, so their strings must not be read
    // either.
    if (!Load_FullRecordPtr(DB_Field(&list->head), 3, list->count, sizeof(SndAlias), DB_KIND_SND_ALIAS))
        return;
    for (int i = 0; i < list->count; ++i) {
        SndAlias *alias = &list->head[i];
        Load_XStringField(&alias->name);
        Load_XStringField(&alias->subtitle);
        Load_XStringField(&alias->secondary);
        Load_XStringField(&alias->assetFileName);
    }
}

static void Load_SndBankLists(SndBankAsset *bank)
{
    const uint32_t count = bank->aliasCount;
    if (Load_PlainArray(DB_Field(&bank->alias), 3, count, sizeof(SndAliasList))) {
        for (uint32_t i = 0; i < count; ++i)
            Load_SndAliasList(&bank->alias[i]);
    }
    // The index table has no count of its own: aliasCount sizes both it and the alias lists.
    Load_PlainArray(DB_Field(&bank->aliasIndex), 3, count, sizeof(SndAliasIndexEntry));
    Load_PlainArray(DB_Field(&bank->radverbs), 3, bank->radverbCount, sizeof(SndRadverb));
    if (Load_PlainArray(DB_Field(&bank->ducks), 3, bank->duckCount, sizeof(SndDuck))) {
        for (uint32_t i = 0; i < bank->duckCount; ++i) {
            // Both tables hold one float per duck group and ask for 16-byte alignment. A duck's
            // two tables are read together before the next duck's.
            Load_PlainPtr(DB_Field(&bank->ducks[i].attenuation), 15, SND_DUCK_GROUPS * sizeof(float));
            Load_PlainPtr(DB_Field(&bank->ducks[i].lpf), 15, SND_DUCK_GROUPS * sizeof(float));
        }
    }
}

// The bank's loaded-asset block: its entry table, then its data, placed at 2 KiB once more
// under block virtual.
static void Load_SndLoadedAssets(SndLoadedAssets *assets)
{
    Load_PlainArray(DB_Field(&assets->entries), 3, assets->entryCount, sizeof(SndAssetBankEntry));
    DB_PushStreamPos(XFILE_BLOCK_VIRTUAL);
    Load_PlainArray(DB_Field(&assets->data), SND_BANK_DATA_ALIGN_MASK, assets->dataSize, 1);
    DB_PopStreamPos();
}

static void Load_SndBankAssetFields(SndBankAsset *bank)
{
    Load_XStringField(&bank->name);
    Load_SndBankLists(bank);
    // The asset bank files are packed: the second one's texts are not aligned.
    for (SndAssetBankFile *file : {&bank->streamAssetBank, &bank->loadAssetBank}) {
        // The field address is computed from bytes, so no pointer to a misaligned string member is
        // ever formed.
        Load_XStringFieldUnaligned(reinterpret_cast<uint8_t *>(file) + offsetof(SndAssetBankFile, zone));
        Load_XStringFieldUnaligned(reinterpret_cast<uint8_t *>(file) + offsetof(SndAssetBankFile, language));
    }
    Load_XStringField(&bank->loadedZone);
    Load_XStringField(&bank->loadedLanguage);
    Load_SndLoadedAssets(&bank->loadedAssets);
    Load_PlainArray(DB_Field(&bank->scriptIdLookup), 3, bank->scriptIdCount, sizeof(SndScriptIdLookup));
}

void Load_SoundBankPtr(bool atStreamStart)
{
    Load_Asset(atStreamStart, varSoundBankPtr, Load_SndBankAssetFields, ASSET_TYPE_SOUND);
}

static void Load_SndPatchFields(SndPatch *patch)
{
    Load_XStringField(&patch->name);
    Load_PlainArray(DB_Field(&patch->elements), 3, patch->elementCount, 4);
}

void Load_SoundPatchPtr(bool atStreamStart)
{
    Load_Asset(atStreamStart, varSoundPatchPtr, Load_SndPatchFields, ASSET_TYPE_SOUND_PATCH);
}

// Bytes of one entry of each of the driver's global tables, in stream order.
static const int s_sndGlobalsEntryBytes[SND_GLOBALS_TABLES] = {80, 100, 60, 36, 36, 240, 60, 100};

static void Load_SndDriverGlobalsFields(SndDriverGlobals *globals)
{
    Load_XStringField(&globals->name);
    for (int i = 0; i < SND_GLOBALS_TABLES; ++i) {
        SndGlobalsTable &table = globals->tables[i];
        // The table index also picks the entry size, so both arrays must keep the same order. Five
        // entries in table 2 take 5 * 60 = 300 bytes.
        Load_PlainArray(&table.entries, 3, table.count, s_sndGlobalsEntryBytes[i]);
    }
}

void Load_SndDriverGlobalsPtr(bool atStreamStart)
{
    Load_Asset(atStreamStart, varSndDriverGlobalsPtr, Load_SndDriverGlobalsFields, ASSET_TYPE_SNDDRIVER_GLOBALS);
}
