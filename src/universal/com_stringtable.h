#pragma once
// String tables: comma-separated tables with every cell hashed and an index of all cells sorted
// by hash, so that the row whose cell in a column equals a text is found by binary search. With
// fast files a table is an asset of the asset database; without, it is built from its CSV file.
#include <cstdint>

struct StringTableCell {
    const char *string; // may be null for a missing text
    int32_t hash;
};
static_assert(sizeof(StringTableCell) == 8);

struct StringTable {
    const char *name;
    int32_t columnCount;
    int32_t rowCount;
    StringTableCell *values; // rowCount x columnCount, row-major
    int16_t *cellIndex;      // cell numbers sorted by (hash as signed, then column)
};
static_assert(sizeof(StringTable) == 20);

enum : int {
    CORE_TABLE_COUNT = 17,
    STRINGTABLE_CACHE_SIZE = 16,
    // The largest table the 16-bit cell index can address.
    STRINGTABLE_MAX_CELLS = 32768,
};

// djb2 over the lower-cased characters; 0 for null.
int32_t StringTable_HashString(const char *string);
// The same over a text that is already lower case (asserted).
int32_t Com_HashLowerString(const char *string);

void StringTable_GetAsset(const char *name, const StringTable **tableOut);
void StringTable_GetCoreTable(int id, const StringTable **tableOut);
// The number of the core table with that name; CORE_TABLE_COUNT when it is none.
int StringTable_GetCoreTableIndex(const char *stringTableName);
// Forgets the fast-file cache and the core-table pointers (for when the zones holding them unload).
void StringTable_ClearCache();

int StringTable_FindRowForValue(const StringTable *table, int comparisonColumn, const char *value);
// Of the rows whose cell equals value, the one closest to previousRow; -1 when none.
int StringTable_FindNextRowForValue(const StringTable *table, int comparisonColumn, const char *value,
                                    int previousRow);
// A null value2 or value3 drops that condition.
int StringTable_FindRowForValues(const StringTable *table, int column1, const char *value1, int column2,
                                 const char *value2, int column3, const char *value3);
int StringTable_FindAllRowsForValue(const StringTable *table, int *results, int maxResults, int column,
                                    const char *value, int column2, const char *value2);
// "" when the row or column is out of range or the cell has no text.
const char *StringTable_GetColumnValueForRow(const StringTable *table, int row, int column);
const char *StringTable_Lookup(const StringTable *table, int comparisonColumn, const char *value, int valueColumn);
const char *StringTable_LookupByTwoValues(const StringTable *table, int column1, const char *value1, int column2,
                                          const char *value2, int valueColumn);
const char *StringTable_LookupByThreeValues(const StringTable *table, int column1, const char *value1, int column2,
                                            const char *value2, int column3, const char *value3, int valueColumn);
int StringTable_GetRowCount(const StringTable *table);
// CRC-32 continued from seed over the name, then every cell text column by column.
int StringTable_Checksum(const StringTable *table, int seed);
void StringTable_SortCellIndex(StringTable *table);
void StringTable_LoadCsv(const char *path, StringTable *table);

// Script builtins "tablelookup", "tablelookupistring", "tablelookuprownum",
// "tablelookupcolumnforrow" and "tablelookupfindcoreasset".
bool StringTable_ScrGetTable(int inst, const StringTable **tableOut);
void StringTable_ScrLookup(int inst);
void StringTable_ScrLookupIString(int inst);
void StringTable_ScrLookupRowNum(int inst);
void StringTable_ScrLookupColumnForRow(int inst);
void StringTable_ScrFindCoreAsset(int inst);
