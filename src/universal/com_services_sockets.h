#pragma once
// String tables as the factions look them up: the table record with its hashed cells and
// sorted cell index, the lookups by column value, and the tables known by name.
#include <cstdint>

struct StringTableCell {
    const char *string; // may be null for a missing text
    int32_t hash;
};

struct StringTable {
    const char *name;
    int32_t columnCount;
    int32_t rowCount;
    StringTableCell *values; // rowCount x columnCount, row-major
    int16_t *cellIndex;      // cell numbers sorted by hash, then column
};

// djb2 over the lower-cased characters; 0 for null.
int32_t StringTable_HashString(const char *string);
// Sorts cellIndex by (hash as signed, then column).
void StringTable_SortCellIndex(StringTable *table);
void StringTable_GetAsset(const char *name, const StringTable **tableOut);
int StringTable_FindRowForValue(const StringTable *table, int comparisonColumn, const char *value);
const char *StringTable_GetColumnValueForRow(const StringTable *table, int row, int column);
const char *StringTable_Lookup(const StringTable *table, int comparisonColumn, const char *value, int valueColumn);

// Test-only: makes StringTable_GetAsset find this table under its name (null forgets them all).
void StringTable_SetTestTable(const StringTable *table);
