// The stream layouts of the script and data assets: compiled scripts, raw files, the two blob
// types, localized strings, string tables, key/value pairs, memory blocks, the global tables,
// DDL definitions, leaderboard definitions and emblem sets.
#include "database/db_load.h"

// Turns asset records read from a zone stream into usable ones. Each public loader passes
// Load_Asset its type's global slot pointer, an asset type and a callback, and the callback loads
// what one record points to. Callbacks consume the stream in call order, so their steps must
// follow the order of the data. Strings go through Load_XStringField, and flat arrays mostly
// through Load_PlainPtr with an alignment mask and a byte size; loops over such an array run only
// if that call returned true. Records that fail a check end in DB_ZoneCorrupt.
RawFile **varRawFilePtr;
ScriptParseTree **varScriptParseTreePtr;
Qdb **varQdbPtr;
Slug **varSlugPtr;
LocalizeEntry **varLocalizeEntryPtr;
StringTable **varStringTablePtr;
KeyValuePairs **varKeyValuePairsPtr;
MemoryBlock **varMemoryBlockPtr;
XGlobals **varXGlobalsPtr;
DDLAsset **varDDLAssetPtr;
LeaderboardDef **varLeaderboardDefPtr;
EmblemSet **varEmblemSetPtr;

// The DDL version being loaded. Load_DDLDefList sets it for each version it walks, and it keeps
// the last one afterwards.
static DDLDef *varDDLDef;

// ---- text and blob assets ---------------------------------------------------------------------

// Name, then len bytes and their NUL through the plain data pointer. Readers take the data as
// NUL-terminated text, so the NUL the format puts there must be there.
template <class T> static void Load_TextAssetFields(T *record, int alignMask)
{
    Load_XStringField(&record->name);
    // A negative length would put the terminator test below before the start of the data. Zero is
    // accepted and means a lone NUL.
    if (record->len < 0)
        DB_ZoneCorrupt();
    // The pointer type of buffer depends on T and may point to const, so the field's address is
    // recast to void ** and Load_PlainPtr can store the loaded address in it.
    void **data = reinterpret_cast<void **>(const_cast<void *>(static_cast<const void *>(&record->buffer)));
    // The terminator counts towards the size: a len of 5 reads 6 bytes, and data[5] must then be
    // zero. The test has to stay on the right of the &&, because *data can be read only once the
    // load has returned true.
    if (Load_PlainPtr(data, alignMask, DB_ArrayBytes(record->len + 1, 1)) &&
        static_cast<const uint8_t *>(*data)[record->len])
        DB_ZoneCorrupt();
}

static void Load_RawFileFields(RawFile *record)
{
    // The mask is the alignment minus one, so 15 places raw files on 16 bytes, while the 31 of the
    // other three text types places them on 32.
    Load_TextAssetFields(record, 15);
}

static void Load_ScriptParseTreeFields(ScriptParseTree *record)
{
    Load_TextAssetFields(record, 31);
}

static void Load_QdbFields(Qdb *record)
{
    Load_TextAssetFields(record, 31);
}

static void Load_SlugFields(Slug *record)
{
    Load_TextAssetFields(record, 31);
}

void Load_RawFilePtr(bool atStreamStart)
{
    // varRawFilePtr is passed on as it stands, so it must hold the address of the slot to fill
    // before this is called. The same goes for the other loaders and their globals.
    Load_Asset(atStreamStart, varRawFilePtr, Load_RawFileFields, ASSET_TYPE_RAWFILE);
}

void Load_ScriptParseTreePtr(bool atStreamStart)
{
    Load_Asset(atStreamStart, varScriptParseTreePtr, Load_ScriptParseTreeFields,
                  ASSET_TYPE_SCRIPTPARSETREE);
}

void Load_QdbPtr(bool atStreamStart)
{
    Load_Asset(atStreamStart, varQdbPtr, Load_QdbFields, ASSET_TYPE_QDB);
}

void Load_SlugPtr(bool atStreamStart)
{
    Load_Asset(atStreamStart, varSlugPtr, Load_SlugFields, ASSET_TYPE_SLUG);
}

// ---- localized strings, string tables, key/value pairs ----------------------------------------

static void Load_LocalizeEntryFields(LocalizeEntry *entry)
{
    // The value is read ahead of the name, and swapping the calls would give each field the
    // other's text.
    Load_XStringField(&entry->value);
    Load_XStringField(&entry->name);
}

void Load_LocalizeEntryPtr(bool atStreamStart)
{
    Load_Asset(atStreamStart, varLocalizeEntryPtr, Load_LocalizeEntryFields,
                  ASSET_TYPE_LOCALIZE_ENTRY);
}

// The lookups index the cells through the 16-bit cell index: a table must have both arrays for
// its cells, no more cells than the index can name, and every index entry naming a cell.
static int StringTable_CheckedCellCount(const StringTable *table)
{
    // Widened before multiplying: 70000 columns by 70000 rows is 4,900,000,000, which does not fit
    // 32 bits and could wrap to a count under the limit.
    const int64_t cells = static_cast<int64_t>(table->columnCount) * table->rowCount;
    // The signs are tested apart from the product, since -2 columns by -3 rows would give a
    // plausible 6 cells.
    if (table->columnCount < 0 || table->rowCount < 0 || cells > STRINGTABLE_MAX_CELLS)
        DB_ZoneCorrupt();
    // Runs before either array is loaded, so it only asks whether the record has them. A table
    // with 0 cells may lack both.
    if (cells && (!table->values || !table->cellIndex))
        DB_ZoneCorrupt();
    return static_cast<int>(cells);
}

static void Load_StringTableFields(StringTable *table)
{
    Load_XStringField(&table->name);
    // This must come before the two loads, as the count sizes both arrays and bounds the index
    // entries.
    const int cellCount = StringTable_CheckedCellCount(table);
    void **cells = reinterpret_cast<void **>(&table->values);
    // The cell strings are read straight after the cell array and before the index, so the index
    // load cannot be moved up.
    if (Load_PlainPtr(cells, 3, cellCount * static_cast<int>(sizeof(StringTableCell)))) {
        for (int i = 0; i < cellCount; ++i)
            Load_XStringField(&table->values[i].string);
    }
    if (Load_PlainPtr(reinterpret_cast<void **>(&table->cellIndex), 1, cellCount * 2)) {
        for (int i = 0; i < cellCount; ++i) {
            // Compared unsigned, so one test covers both ends of the range: with 100 cells, 99
            // passes, while 100 and a stored 0xFFFF (65535) are refused.
            if (static_cast<uint16_t>(table->cellIndex[i]) >= cellCount)
                DB_ZoneCorrupt();
        }
    }
}

void Load_StringTablePtr(bool atStreamStart)
{
    Load_Asset(atStreamStart, varStringTablePtr, Load_StringTableFields, ASSET_TYPE_STRINGTABLE);
}

static void Load_KeyValuePairsFields(KeyValuePairs *pairs)
{
    Load_XStringField(&pairs->name);
    const int bytes = DB_ArrayBytes(pairs->numVariables, sizeof(KeyValuePair));
    // Of each pair, only the value is loaded as a string.
    if (Load_PlainPtr(reinterpret_cast<void **>(&pairs->keyValuePairs), 3, bytes)) {
        for (int i = 0; i < pairs->numVariables; ++i)
            Load_XStringField(&pairs->keyValuePairs[i].value);
    }
}

void Load_KeyValuePairsPtr(bool atStreamStart)
{
    Load_Asset(atStreamStart, varKeyValuePairsPtr, Load_KeyValuePairsFields,
                  ASSET_TYPE_KEYVALUEPAIRS);
}

// ---- memory blocks and global tables ----------------------------------------------------------

// The block a memory block's data is placed in, -1 when it has none.
static int MemoryBlock_Placement(const MemoryBlock *block)
{
    // The first flag set wins, in the order main, video, stream, so a record with both mainMem and
    // videoMem set counts as main memory.
    if (block->mainMem)
        return XFILE_BLOCK_RUNTIME_VIRTUAL;
    if (block->videoMem)
        return XFILE_BLOCK_RUNTIME_PHYSICAL;
    if (block->streamMem)
        return XFILE_BLOCK_STREAMER_RESERVE;
    return -1;
}

static void Load_MemoryBlockFields(MemoryBlock *block)
{
    Load_XStringField(&block->name);
    const int placement = MemoryBlock_Placement(block);
    // Without a placement flag, or with null data, nothing is read and the data field stays as it
    // is.
    if (placement >= 0 && block->data) {
        // The alignment must be a power of two for alignment - 1 to work as a mask: 32 & 31 is 0
        // and passes, 24 & 23 is 16 and is refused. Zero needs its own test, because 0 & (0 - 1)
        // is 0 too.
        if (!block->alignment || (block->alignment & (block->alignment - 1)))
            DB_ZoneCorrupt();
        // Switches to the chosen block for the data only; the name was read before the switch.
        // Each push needs the pop below, or later loads would go on in this block.
        DB_PushStreamPos(static_cast<unsigned>(placement));
        // The stored pointer only said that data exists. It is replaced here by the real aligned
        // address, which the next call fills.
        block->data = DB_AllocStreamPos(static_cast<int>(block->alignment - 1));
        Load_Stream(true, block->data, DB_ArrayBytes(static_cast<int32_t>(block->size), 1));
        DB_PopStreamPos();
    }
}

void Load_MemoryBlockPtr(bool atStreamStart)
{
    Load_Asset(atStreamStart, varMemoryBlockPtr, Load_MemoryBlockFields, ASSET_TYPE_MEMORYBLOCK);
}

// The names of the first count entries of an embedded table of at most capacity entries.
static void Load_XGlobalsTable(XGlobalsEntry *table, int32_t count, int capacity)
{
    // The table is embedded in the record, so a larger count would run into the fields behind it.
    // A count equal to the capacity is fine, and entries past the count are left alone.
    if (count < 0 || count > capacity)
        DB_ZoneCorrupt();
    for (int i = 0; i < count; ++i)
        Load_XStringField(&table[i].name);
}

static void Load_XGlobalsFields(XGlobals *globals)
{
    Load_XStringField(&globals->name);
    Load_XGlobalsTable(globals->firstTable, globals->firstTableCount, XGLOBALS_FIRST_TABLE_SIZE);
    Load_XGlobalsTable(globals->secondTable, globals->secondTableCount, XGLOBALS_SECOND_TABLE_SIZE);
}

void Load_XGlobalsPtr(bool atStreamStart)
{
    Load_Asset(atStreamStart, varXGlobalsPtr, Load_XGlobalsFields, ASSET_TYPE_XGLOBALS);
}

// ---- DDL definitions --------------------------------------------------------------------------

// The definitions are the DDL layer's records, which it reads only: the loader fills them here.
template <class T> static T *Writable(const T *record)
{
    // Writing through the result is valid only because these records lie in memory the loader
    // itself fills, not in objects defined const.
    return const_cast<T *>(record);
}

template <class T> static void **PointerField(const T **field)
{
    // Lets a field of type const T * be passed as void **, so the loader can write the loaded
    // address into the field itself.
    return reinterpret_cast<void **>(const_cast<T **>(field));
}

static void Load_DDLStructs(DDLDef *def)
{
    const int bytes = DB_ArrayBytes(def->structCount, sizeof(DDLStruct));
    if (!Load_PlainPtr(PointerField(&def->structList), 3, bytes))
        return;
    // Each struct is finished before the next one starts: its name, its members, the member names,
    // then its hash table.
    for (int i = 0; i < def->structCount; ++i) {
        DDLStruct *ddlStruct = Writable(&def->structList[i]);
        Load_XStringField(&ddlStruct->name);
        const int memberBytes = DB_ArrayBytes(ddlStruct->memberCount, sizeof(DDLMember));
        if (Load_PlainPtr(PointerField(&ddlStruct->members), 3, memberBytes)) {
            for (int m = 0; m < ddlStruct->memberCount; ++m)
                Load_XStringField(&Writable(&ddlStruct->members[m])->name);
        }
        // The hash table has one entry per member, so memberCount sizes both arrays.
        const int hashBytes = DB_ArrayBytes(ddlStruct->memberCount, sizeof(DDLHash));
        Load_PlainPtr(PointerField(&ddlStruct->hashTable), 3, hashBytes);
    }
}

static void Load_DDLEnums(DDLDef *def)
{
    const int bytes = DB_ArrayBytes(def->enumCount, sizeof(DDLEnum));
    if (!Load_PlainPtr(PointerField(&def->enumList), 3, bytes))
        return;
    for (int i = 0; i < def->enumCount; ++i) {
        DDLEnum *ddlEnum = Writable(&def->enumList[i]);
        Load_XStringField(&ddlEnum->name);
        // A non-null members field marks that a name array follows. The field is pointed at the
        // next 4-byte aligned stream position, and varXString tells Load_XStringPtrArray to fill
        // the array there with memberCount strings.
        if (ddlEnum->members) {
            ddlEnum->members = reinterpret_cast<const char **>(DB_AllocStreamPos(3));
            varXString = ddlEnum->members;
            Load_XStringPtrArray(true, ddlEnum->memberCount);
        }
        const int hashBytes = DB_ArrayBytes(ddlEnum->memberCount, sizeof(DDLHash));
        Load_PlainPtr(PointerField(&ddlEnum->hashTable), 3, hashBytes);
    }
}

// The versions form a list that is walked, not recursed into: its length is bounded by the
// stream only. A version whose members the DDL layer could not take is refused.
static void Load_DDLDefList(const DDLDef **first)
{
    // The link is the address of the pointer that leads to a version: first the asset's ddlDef,
    // then each version's own next field. The load can thus replace the pointer in place before
    // the walk follows it.
    for (const DDLDef **link = first; *link; link = &Writable(*link)->next) {
        // A false return ends the walk, so no later version is visited through this link.
        if (!Load_PlainPtr(PointerField(link), 3, sizeof(DDLDef)))
            return;
        varDDLDef = Writable(*link);
        Load_DDLStructs(varDDLDef);
        Load_DDLEnums(varDDLDef);
        // The check has to wait until the structs and enums are filled in, since it judges their
        // contents.
        if (!DDL_IsValidDef(varDDLDef))
            DB_ZoneCorrupt();
    }
}

static void Load_DDLAssetFields(DDLAsset *asset)
{
    Load_XStringField(&asset->name);
    Load_DDLDefList(&asset->ddlDef);
}

void Load_DDLAssetPtr(bool atStreamStart)
{
    Load_Asset(atStreamStart, varDDLAssetPtr, Load_DDLAssetFields, ASSET_TYPE_DDL);
}

// ---- leaderboards and emblem sets -------------------------------------------------------------

static void Load_LeaderboardDefFields(LeaderboardDef *board)
{
    Load_XStringField(&board->name);
    const int bytes = DB_ArrayBytes(board->columnCount, sizeof(LbColumnDef));
    if (Load_PlainPtr(reinterpret_cast<void **>(&board->columns), 3, bytes)) {
        // Each column takes three strings, in this order, before the next column begins.
        for (int i = 0; i < board->columnCount; ++i) {
            LbColumnDef *column = &board->columns[i];
            Load_XStringField(&column->name);
            Load_XStringField(&column->statName);
            Load_XStringField(&column->uiCalColX);
        }
    }
}

void Load_LeaderboardDefPtr(bool atStreamStart)
{
    Load_Asset(atStreamStart, varLeaderboardDefPtr, Load_LeaderboardDefFields,
                  ASSET_TYPE_LEADERBOARD);
}

static void Load_EmblemTextPairs(EmblemTextPair **pairs, int32_t count)
{
    if (!Load_PlainPtr(reinterpret_cast<void **>(pairs), 3, DB_ArrayBytes(count, sizeof(EmblemTextPair))))
        return;
    // The pair array is complete before any string is read, then the strings come pair by pair,
    // first before second.
    for (int i = 0; i < count; ++i) {
        Load_XStringField(&(*pairs)[i].first);
        Load_XStringField(&(*pairs)[i].second);
    }
}

static void Load_EmblemSetFields(EmblemSet *set)
{
    // Layers hold nothing more to load, so the flat copy is enough. The sizeof does not evaluate
    // its operand, so a null layers pointer is no problem here.
    Load_PlainPtr(reinterpret_cast<void **>(&set->layers), 3, DB_ArrayBytes(set->layerCount, sizeof(*set->layers)));
    Load_EmblemTextPairs(&set->categories, set->categoryCount);
    Load_EmblemTextPairs(&set->iconTypes, set->iconTypeCount);
    Load_EmblemTextPairs(&set->bgCategories, set->iconTypeCount);
    if (Load_PlainPtr(reinterpret_cast<void **>(&set->icons), 3, DB_ArrayBytes(set->iconCount, sizeof(EmblemIcon)))) {
        for (int i = 0; i < set->iconCount; ++i) {
            // Per icon, the image reference is settled before the description is read. Backgrounds
            // below follow the same pattern with a material.
            Load_AssetRef(ASSET_TYPE_IMAGE, &set->icons[i].image);
            Load_XStringField(&set->icons[i].description);
        }
    }
    const int backgroundBytes = DB_ArrayBytes(set->backgroundCount, sizeof(EmblemBackground));
    if (Load_PlainPtr(reinterpret_cast<void **>(&set->backgrounds), 3, backgroundBytes)) {
        for (int i = 0; i < set->backgroundCount; ++i) {
            Load_AssetRef(ASSET_TYPE_MATERIAL, &set->backgrounds[i].material);
            Load_XStringField(&set->backgrounds[i].description);
        }
    }
    // Entries are 2 bytes wide, hence the mask of 1.
    Load_PlainPtr(reinterpret_cast<void **>(&set->backgroundLookup), 1,
                  DB_ArrayBytes(set->backgroundLookupCount, sizeof(int16_t)));
}

void Load_EmblemSetPtr(bool atStreamStart)
{
    Load_Asset(atStreamStart, varEmblemSetPtr, Load_EmblemSetFields, ASSET_TYPE_EMBLEMSET);
}
