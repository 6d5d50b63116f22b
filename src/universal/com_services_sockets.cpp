/*
 * Finds string table cells by value and keeps a small list of tables known by name. A lookup
 * hashes the value, binary searches the sorted cell index, confirms the text and column, then
 * reads another column of the same row. The cell hashes must come from StringTable_HashString and
 * the index must be sorted before any lookup.
 */
#include "universal/com_services_sockets.h"

#include <algorithm>
#include <cctype>

#include "qcommon/com_print.h"
#include "universal/q_shared.h"

static constexpr int MAX_TEST_TABLES = 8;
static const StringTable *s_testTables[MAX_TEST_TABLES];

int32_t StringTable_HashString(const char *string)
{
    if (!string)
        return 0;
    uint32_t hash = 5381;
    // Lower-casing keeps the hash in line with the case-insensitive text comparison in the lookup:
    // "A" and "a" both give 5381 * 33 + 97 = 177670.
    for (const char *c = string; *c; ++c)
        hash = hash * 33 + static_cast<uint32_t>(std::tolower(static_cast<unsigned char>(*c)));
    return static_cast<int32_t>(hash);
}

void StringTable_SortCellIndex(StringTable *table)
{
    // Sorting only reorders cellIndex, so it must already hold each cell number once.
    const int cellCount = table->rowCount * table->columnCount;
    std::sort(table->cellIndex, table->cellIndex + cellCount, [table](int16_t a, int16_t b) {
        const int32_t hashA = table->values[a].hash;
        const int32_t hashB = table->values[b].hash;
        if (hashA != hashB)
            return hashA < hashB;
        return a % table->columnCount < b % table->columnCount;
    });
}

void StringTable_SetTestTable(const StringTable *table)
{
    if (!table) {
        std::fill(s_testTables, s_testTables + MAX_TEST_TABLES, nullptr);
        return;
    }
    // Slots fill from the front and are cleared together, so no match can lie behind an empty
    // slot. A table of the same name is replaced; when eight other names fill the list, the new
    // table is not added.
    for (const StringTable *&slot : s_testTables) {
        if (!slot || I_stricmp(slot->name, table->name) == 0) {
            slot = table;
            return;
        }
    }
}

void StringTable_GetAsset(const char *name, const StringTable **tableOut)
{
    // No asset is loaded and no CSV file is read yet: only tables handed in are known.
    *tableOut = nullptr;
    for (const StringTable *table : s_testTables) {
        if (table && I_stricmp(table->name, name) == 0) {
            *tableOut = table;
            return;
        }
    }
}

// -1 for a table without columns; an out-of-range column is reported.
static bool StringTable_CheckColumn(const StringTable *table, int column)
{
    if (table->columnCount == 0)
        return false;
    if (column >= table->columnCount) {
        Com_PrintError(CON_CHANNEL_UI, "Unable to compare against column number %i - there are only %i columns", column,
                       table->columnCount);
        return false;
    }
    // A negative column fails too, but without a message.
    return column >= 0;
}

int StringTable_FindRowForValue(const StringTable *table, int comparisonColumn, const char *value)
{
    if (!table || !StringTable_CheckColumn(table, comparisonColumn))
        return -1;
    const int32_t hash = StringTable_HashString(value);
    const int cellCount = table->rowCount * table->columnCount;
    int lo = 0;
    int hi = cellCount;
    // Finds the first index entry whose hash is not below the wanted one. The comparison is
    // signed, as in the sort.
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (table->values[table->cellIndex[mid]].hash < hash)
            lo = mid + 1;
        else
            hi = mid;
    }
    // Different texts can share a hash, and the same text can occur in several columns, so the
    // whole run of equal hashes is checked.
    for (int i = lo; i < cellCount && table->values[table->cellIndex[i]].hash == hash; ++i) {
        const int cell = table->cellIndex[i];
        const char *text = table->values[cell].string;
        // Cells are numbered row by row: with 3 columns, cell 7 is column 1 of row 2.
        if (cell % table->columnCount == comparisonColumn && text && I_stricmp(text, value) == 0)
            return cell / table->columnCount;
    }
    return -1;
}

const char *StringTable_GetColumnValueForRow(const StringTable *table, int row, int column)
{
    if (!table || row < 0 || row >= table->rowCount || column < 0 || column >= table->columnCount)
        return "";
    const char *text = table->values[row * table->columnCount + column].string;
    return text ? text : "";
}

const char *StringTable_Lookup(const StringTable *table, int comparisonColumn, const char *value, int valueColumn)
{
    if (!table) {
        Com_Printf(CON_CHANNEL_SYSTEM, "Unable to find the lookup table in the fastfile, aborting lookup\n");
        return "";
    }
    const int row = StringTable_FindRowForValue(table, comparisonColumn, value);
    // A failed search passes row -1 on, which yields the empty string, so the caller does not get
    // null.
    return StringTable_GetColumnValueForRow(table, row, valueColumn);
}
