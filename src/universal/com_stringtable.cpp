/*
 * Finds cells in CSV-style tables by value, for engine code and for script calls. Cells lie row by
 * row in values, and cellIndex lists cell numbers sorted by hash, so a single-row search bisects
 * to the first equal hash and walks the run of equals. Tables come from fast-file assets through a
 * small most-recently-used cache, or from loose CSV text that is parsed twice, once to size the
 * arrays and once to fill them. The index has to be sorted after the hashes are set and before
 * such a search. Script functions first resolve argument 0 to a table, then push one result.
 */
#include "universal/com_stringtable.h"

#include <cstdlib>
#include <cstring>

#include "clientscript/scr_vm_native.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_variable.h"
#include "database/db_registry.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/com_rawfile.h"
#include "qcommon/crc.h"
#include "qcommon/dvar.h"
#include "stringed/stringed_ingame.h"
#include "ui/ui_menu_data.h"
#include "universal/assertive.h"
#include "universal/com_filedata.h"
#include "universal/com_hunk.h"
#include "universal/memtrack.h"
#include "universal/q_parse.h"
#include "universal/q_shared.h"

enum : int {
    // The kind under which loose tables are registered on the hunk; StringTable_GetAsset must find
    // and set them with the same value.
    FILE_DATA_STRINGTABLE = 13,
    STRINGTABLE_CACHE_NAME_SIZE = 256,
    // Passing this count brings a warning but does not stop the load, unlike
    // STRINGTABLE_MAX_CELLS.
    STRINGTABLE_WARN_CELLS = 16384,
};

namespace {
// table is filled on first use and dropped by StringTable_ClearCache. hash stays 0 until the first
// StringTable_GetCoreTableIndex call fills all of them at once.
struct CoreTable {
    const char *name;
    const StringTable *table;
    int32_t hash;
    int32_t useCount;
};

// hash and name both come from the lower-cased request. A hit is decided by hash and the table's
// own name, not by the copy kept here.
struct StringTableCacheEntry {
    int32_t hash;
    char name[STRINGTABLE_CACHE_NAME_SIZE];
    const StringTable *table;
    int32_t useCount;
};
} // namespace

// The position in this array is the id that callers and scripts pass, so moving an entry changes
// which table an id names.
static CoreTable s_coreTables[CORE_TABLE_COUNT] = {
    {"mp/statstable.csv", nullptr, 0, 0},         {"mp/statsmilestones1.csv", nullptr, 0, 0},
    {"mp/statsmilestones2.csv", nullptr, 0, 0},   {"mp/statsmilestones3.csv", nullptr, 0, 0},
    {"mp/statsmilestones4.csv", nullptr, 0, 0},   {"mp/globalcounters.csv", nullptr, 0, 0},
    {"mp/globalCounterRefs.csv", nullptr, 0, 0},  {"mp/trackercolumns.csv", nullptr, 0, 0},
    {"sp/statstable.csv", nullptr, 0, 0},         {"mp/rankicontable.csv", nullptr, 0, 0},
    {"mp/scoreinfo.csv", nullptr, 0, 0},          {"mp/gametypesTable.csv", nullptr, 0, 0},
    {"zm/gamemodesTable.csv", nullptr, 0, 0},     {"mp/rankicontable_zm.csv", nullptr, 0, 0},
    {"mp/gunlevels.csv", nullptr, 0, 0},          {"zm/zm_statstable.csv", nullptr, 0, 0},
    {"mp/defaultstringtable.csv", nullptr, 0, 0},
};
static bool s_coreTableHashesSet;

static StringTableCacheEntry s_tableCache[STRINGTABLE_CACHE_SIZE];
// Points into s_tableCache, with null ending the used part. Slots fill in order, so the position
// of the first null is also the index of the next unused entry.
static StringTableCacheEntry *s_tableCacheOrder[STRINGTABLE_CACHE_SIZE]; // most recently used first

// qsort hands its comparator no context, so StringTable_SortCellIndex passes the table through
// here; it is null at other times.
static StringTable *s_sortTable;

static bool StringTable_UsingFastFiles()
{
    const dvar_t *useFastFile = Dvar_FindByName("useFastFile");
    // A dvar that does not exist counts as fast files being in use.
    return !useFastFile || Dvar_GetBool(useFastFile);
}

// Multiplies by 33 and adds each letter, with A to Z folded to lower case, so equal hashes are
// possible for names that differ only in case. Both "a" and "A" give 5381 * 33 + 97 = 177670. A
// null pointer gives 0.
int32_t StringTable_HashString(const char *string)
{
    if (!string)
        return 0;
    // Bytes add as signed values, as the tools that hashed the fast-file tables did.
    uint32_t hash = 5381;
    for (const char *c = string; *c; ++c) {
        int letter = static_cast<signed char>(*c);
        if (letter >= 'A' && letter <= 'Z')
            letter += 'a' - 'A';
        // Unsigned arithmetic lets long strings wrap past 32 bits with a defined result; signed
        // overflow would have none.
        hash = hash * 33 + static_cast<uint32_t>(letter);
    }
    return static_cast<int32_t>(hash);
}

// Gives the same value as StringTable_HashString for text without A to Z, but does no folding and
// takes no null, so the caller lower-cases first.
int32_t Com_HashLowerString(const char *string)
{
    uint32_t hash = 5381;
    for (const char *c = string; *c; ++c) {
        const char letter = *c;
        ASSERT_MSG(!I_isupper(letter), "Com_HashLowerString - %s contains an uppercase character", string);
        hash = hash * 33 + static_cast<uint32_t>(static_cast<int>(static_cast<signed char>(letter)));
    }
    return static_cast<int32_t>(hash);
}

// Cell numbers are read as unsigned so that a large asset table never indexes below its cells.
static int StringTable_IndexedCell(const StringTable *table, int position)
{
    // Cell 40000 is stored in the signed 16-bit entry as -25536, and the cast turns it back into
    // 40000.
    return static_cast<uint16_t>(table->cellIndex[position]);
}

static int StringTable_CellCount(const StringTable *table)
{
    return table->rowCount * table->columnCount;
}

// A table without columns gives false quietly; a column outside the table is reported.
static bool StringTable_CheckColumns(const StringTable *table, const int *columns, int count)
{
    // This also keeps the callers, which divide by columnCount to split cell numbers, from
    // dividing by zero.
    if (!table->columnCount)
        return false;
    int largest = columns[0];
    int smallest = columns[0];
    for (int i = 1; i < count; ++i) {
        if (columns[i] > largest)
            largest = columns[i];
        if (columns[i] < smallest)
            smallest = columns[i];
    }
    // Valid columns run from 0 to columnCount - 1: with 5 columns, 5 and -1 are both refused. When
    // both ends are wrong, the message names the larger one.
    if (largest >= table->columnCount || smallest < 0) {
        Com_PrintError(CON_CHANNEL_UI, "Unable to compare against column number %i - there are only %i columns",
                       largest >= table->columnCount ? largest : smallest, table->columnCount);
        return false;
    }
    return true;
}

// The first position of cellIndex whose cell hash is not below hash.
static int StringTable_LowerBound(const StringTable *table, int32_t hash)
{
    // Positions below lo have smaller hashes, and those from hi on do not. For hashes 3, 7, 7, 9
    // and target 7, mid goes 2, 1, 0 and the result is 1. If no hash reaches the target, the
    // result is the cell count and the callers' loops do not run. The comparison is signed, as in
    // the sort.
    int lo = 0;
    int hi = StringTable_CellCount(table);
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (table->values[StringTable_IndexedCell(table, mid)].hash < hash)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// The hash must be that of value. It rejects most cells cheaply, and the case-insensitive compare
// then settles collisions between different strings. A cell without text never matches.
static bool StringTable_CellEquals(const StringTableCell *cell, int32_t hash, const char *value)
{
    return cell->hash == hash && cell->string && !I_stricmp(cell->string, value);
}

// When the value occurs several times in the column, the lowest row is returned, because the index
// orders equal hashes by column and then by cell number. Gives -1 when nothing matches or the
// arguments are refused.
int StringTable_FindRowForValue(const StringTable *table, int comparisonColumn, const char *value)
{
    if (!table || !value || !StringTable_CheckColumns(table, &comparisonColumn, 1))
        return -1;
    const int32_t hash = StringTable_HashString(value);
    const int cellCount = StringTable_CellCount(table);
    for (int i = StringTable_LowerBound(table, hash); i < cellCount; ++i) {
        const int cell = StringTable_IndexedCell(table, i);
        // Equal hashes stand together in the index, so the first different one ends the
        // candidates.
        if (table->values[cell].hash != hash)
            break;
        // The remainder is the column and the quotient the row: cell 13 of a 5-column table is
        // column 3 of row 2.
        if (cell % table->columnCount == comparisonColumn && StringTable_CellEquals(&table->values[cell], hash, value))
            return cell / table->columnCount;
    }
    return -1;
}

// Returns the matching row closest to previousRow, on either side of it and with previousRow
// itself included, so the result need not be a later row. It has to walk the whole run of equal
// hashes to compare distances.
int StringTable_FindNextRowForValue(const StringTable *table, int comparisonColumn, const char *value,
                                    int previousRow)
{
    if (!table || !value || !StringTable_CheckColumns(table, &comparisonColumn, 1))
        return -1;
    const int32_t hash = StringTable_HashString(value);
    const int cellCount = StringTable_CellCount(table);
    int best = -1;
    int bestDistance = 0;
    for (int i = StringTable_LowerBound(table, hash); i < cellCount; ++i) {
        const int cell = StringTable_IndexedCell(table, i);
        if (table->values[cell].hash != hash)
            break;
        if (cell % table->columnCount != comparisonColumn || !StringTable_CellEquals(&table->values[cell], hash, value))
            continue;
        const int row = cell / table->columnCount;
        const int distance = abs(row - previousRow);
        // Rows arrive in ascending order and a tie does not replace the best, so the lower row
        // wins: matches at 2 and 6 with previousRow 4 give 2.
        if (best < 0 || distance < bestDistance) {
            best = row;
            bestDistance = distance;
        }
    }
    return best;
}

// Uses the index for value1 and then tests the other values directly in each candidate row. A null
// value2 or value3 drops that condition, and the lowest row that meets the rest is returned.
int StringTable_FindRowForValues(const StringTable *table, int column1, const char *value1, int column2,
                                 const char *value2, int column3, const char *value3)
{
    if (!table || !value1)
        return -1;
    int columns[3] = {column1, 0, 0};
    int columnCount = 1;
    // The column of an absent value stays out of the range check, so whatever it holds cannot
    // reject the search.
    if (value2)
        columns[columnCount++] = column2;
    if (value3)
        columns[columnCount++] = column3;
    if (!StringTable_CheckColumns(table, columns, columnCount))
        return -1;
    const int32_t hash1 = StringTable_HashString(value1);
    // A null value hashes to 0 here, but that hash goes unused because the tests below check the
    // value first.
    const int32_t hash2 = StringTable_HashString(value2);
    const int32_t hash3 = StringTable_HashString(value3);
    const int cellCount = StringTable_CellCount(table);
    for (int i = StringTable_LowerBound(table, hash1); i < cellCount; ++i) {
        const int cell = StringTable_IndexedCell(table, i);
        if (table->values[cell].hash != hash1)
            break;
        if (cell % table->columnCount != column1 || !StringTable_CellEquals(&table->values[cell], hash1, value1))
            continue;
        const int row = cell / table->columnCount;
        const StringTableCell *rowCells = &table->values[row * table->columnCount];
        if (value2 && !StringTable_CellEquals(&rowCells[column2], hash2, value2))
            continue;
        if (value3 && !StringTable_CellEquals(&rowCells[column3], hash3, value3))
            continue;
        return row;
    }
    return -1;
}

// Scans the rows themselves instead of the index, so results come in ascending row order and do
// not depend on cellIndex being sorted. Returns the number of rows written.
int StringTable_FindAllRowsForValue(const StringTable *table, int *results, int maxResults, int column,
                                    const char *value, int column2, const char *value2)
{
    if (!table || !value)
        return 0;
    int columns[2] = {column, column2};
    if (!StringTable_CheckColumns(table, columns, value2 ? 2 : 1))
        return 0;
    const int32_t hash = StringTable_HashString(value);
    const int32_t hash2 = StringTable_HashString(value2);
    int found = 0;
    for (int row = 0; row < table->rowCount; ++row) {
        const StringTableCell *rowCells = &table->values[row * table->columnCount];
        if (!StringTable_CellEquals(&rowCells[column], hash, value))
            continue;
        if (value2 && !StringTable_CellEquals(&rowCells[column2], hash2, value2))
            continue;
        // Tested only once a further match is found, so exactly maxResults matches raise no
        // message. With more, the first maxResults rows are kept.
        if (found >= maxResults) {
            Com_PrintError(CON_CHANNEL_UI, "Too many matches found. Increase maxResults: %i", maxResults);
            return maxResults;
        }
        results[found++] = row;
    }
    return found;
}

// Never returns null: a bad row or column and a cell without text all give an empty string. The
// lookups rely on this and pass the -1 of a failed search straight in.
const char *StringTable_GetColumnValueForRow(const StringTable *table, int row, int column)
{
    if (!table || row < 0 || row >= table->rowCount || column < 0 || column >= table->columnCount)
        return "";
    const char *text = table->values[row * table->columnCount + column].string;
    return text ? text : "";
}

static bool StringTable_HaveLookupTable(const StringTable *table)
{
    if (table)
        return true;
    Com_Printf(CON_CHANNEL_SYSTEM, "Unable to find the lookup table in the fastfile, aborting lookup\n");
    return false;
}

// The result points at the table's own text, not at a copy, so it must not be used after the table
// is gone.
const char *StringTable_Lookup(const StringTable *table, int comparisonColumn, const char *value, int valueColumn)
{
    if (!StringTable_HaveLookupTable(table))
        return "";
    return StringTable_GetColumnValueForRow(table, StringTable_FindRowForValue(table, comparisonColumn, value),
                                            valueColumn);
}

const char *StringTable_LookupByTwoValues(const StringTable *table, int column1, const char *value1, int column2,
                                          const char *value2, int valueColumn)
{
    if (!StringTable_HaveLookupTable(table))
        return "";
    // The null third value switches off that condition, so column 0 is just a placeholder.
    const int row = StringTable_FindRowForValues(table, column1, value1, column2, value2, 0, nullptr);
    return StringTable_GetColumnValueForRow(table, row, valueColumn);
}

const char *StringTable_LookupByThreeValues(const StringTable *table, int column1, const char *value1, int column2,
                                            const char *value2, int column3, const char *value3, int valueColumn)
{
    if (!StringTable_HaveLookupTable(table))
        return "";
    const int row = StringTable_FindRowForValues(table, column1, value1, column2, value2, column3, value3);
    return StringTable_GetColumnValueForRow(table, row, valueColumn);
}

int StringTable_GetRowCount(const StringTable *table)
{
    // A null table asserts and, if execution goes on, counts as having no rows.
    ASSERT(table);
    return table ? table->rowCount : 0;
}

// Feeds the name and then the cells, column by column, into one running CRC. The order is part of
// the result: walking row by row would give another value for the same table. seed is the starting
// CRC, and table and its name must not be null.
int StringTable_Checksum(const StringTable *table, int seed)
{
    uint32_t crc = static_cast<uint32_t>(seed);
    crc = CRC32_Update(table->name, static_cast<int>(strlen(table->name)), crc);
    for (int column = 0; column < table->columnCount; ++column) {
        for (int row = 0; row < table->rowCount; ++row) {
            const char *text = table->values[row * table->columnCount + column].string;
            if (text)
                crc = CRC32_Update(text, static_cast<int>(strlen(text)), crc);
        }
    }
    return static_cast<int>(crc);
}

// Hash ascending (signed), then column; equal pairs keep the order of their cell numbers.
static int StringTable_CompareCells(const void *a, const void *b)
{
    ASSERT(s_sortTable != 0);
    const int cellA = static_cast<uint16_t>(*static_cast<const int16_t *>(a));
    const int cellB = static_cast<uint16_t>(*static_cast<const int16_t *>(b));
    const int cellCount = StringTable_CellCount(s_sortTable);
    ASSERT(cellA < cellCount);
    ASSERT(cellB < cellCount);
    const int32_t hashA = s_sortTable->values[cellA].hash;
    const int32_t hashB = s_sortTable->values[cellB].hash;
    // Compared rather than subtracted, since the difference of two 32-bit hashes can overflow.
    if (hashA != hashB)
        return hashA < hashB ? -1 : 1;
    const int columnA = cellA % s_sortTable->columnCount;
    const int columnB = cellB % s_sortTable->columnCount;
    if (columnA != columnB)
        return columnA < columnB ? -1 : 1;
    // qsort need not keep equal elements in order; the cell number as last key leaves one possible
    // result and puts repeated values in ascending row order, which the searches count on.
    return cellA < cellB ? -1 : cellA > cellB ? 1 : 0;
}

// Rebuilds cellIndex from the cell hashes, so it has to run after the hashes are final. A table
// without cells or without an index is left alone.
void StringTable_SortCellIndex(StringTable *table)
{
    const int cellCount = StringTable_CellCount(table);
    if (cellCount <= 0 || !table->cellIndex)
        return;
    // A fast file's table brings its own index: the index is numbered afresh rather than trusted
    // (the sort gives the same order from any permutation), so every entry names a cell. With
    // more cells than 16-bit numbers reach, every number read stays below the count anyway.
    if (cellCount > STRINGTABLE_MAX_CELLS) {
        // Past the limit the index stays as it came, neither renumbered nor sorted.
        Com_PrintError(CON_CHANNEL_FILES, "ERROR: string table %s has too many cells for its index: %i (max is %i)\n",
                       table->name ? table->name : "", cellCount, static_cast<int>(STRINGTABLE_MAX_CELLS));
        return;
    }
    for (int i = 0; i < cellCount; ++i)
        table->cellIndex[i] = static_cast<int16_t>(i);
    // Checks that no other sort is under way, as it would lose its table to this one.
    ASSERT(s_sortTable == 0);
    s_sortTable = table;
    qsort(table->cellIndex, static_cast<size_t>(cellCount), sizeof(table->cellIndex[0]), StringTable_CompareCells);
    // Cleared so that the assertion above holds for the next sort.
    s_sortTable = nullptr;

    int32_t previousHash = table->values[StringTable_IndexedCell(table, 0)].hash;
    for (int i = 1; i < cellCount; ++i) {
        ASSERT(table->values[table->cellIndex[i]].hash >= previousHash);
        previousHash = table->values[StringTable_IndexedCell(table, i)].hash;
    }
}

// True while the parser still stands before another field of the same line. A null pointer, the
// end of the text and either line-break character end the row.
static bool StringTable_MoreOnRow(const char *data)
{
    return data && *data && *data != '\n' && *data != '\r';
}

// Reads the rows of CSV text: counts them (table null) or fills the table's cells. A row is a
// line whose first field is non-empty and does not begin with '#'.
static void StringTable_ReadRows(const char *text, const char *path, StringTable *table, int *rowCountOut,
                                 int *columnCountOut, const char *rawText)
{
    // The parse session opened here is closed on the normal way out and also before the
    // localization error below.
    Com_BeginParseSession(path);
    Com_SetCSVMode(1);
    const char *data = text;
    int rows = 0;
    int columns = 0;
    while (data) {
        const char *token = Com_Parse(&data);
        if (!token[0])
            continue;
        if (token[0] == '#') {
            // Consumes the rest of the comment line, so that its later fields are not taken for
            // the start of a row.
            while (StringTable_MoreOnRow(data))
                Com_ParseOnLine(&data);
            continue;
        }
        // On the filling pass this keeps writes inside the array that was sized from the counting
        // pass.
        if (table && rows >= table->rowCount)
            break;
        // On the counting pass cells stays null, so fields are counted but nothing is stored.
        StringTableCell *cells = table ? &table->values[rows * table->columnCount] : nullptr;
        int fields = 1;
        // The first field is stored as written; the backslash and '@' prefixes are handled from
        // the second field on.
        if (cells) {
            cells[0].string = UI_StringAlloc(token);
            cells[0].hash = StringTable_HashString(token);
        }
        while (StringTable_MoreOnRow(data)) {
            token = Com_ParseOnLine(&data);
            if (cells && fields < table->columnCount) {
                const char *cellText = token;
                // A leading '@' names a localized string that replaces the field. A leading
                // backslash is dropped and the rest is taken literally, so \@KEY is stored as @KEY
                // without being localized.
                if (cellText[0] == '\\') {
                    ++cellText;
                } else if (cellText[0] == '@') {
                    const char *localized = SE_GetString(cellText + 1);
                    if (!localized) {
                        // Copied so that the message does not rely on the parser's token once the
                        // session is ended.
                        char reference[MAX_TOKEN_CHARS];
                        I_strlcpy(reference, cellText + 1, sizeof(reference));
                        // Session and file are released first because the ERR_DROP error abandons
                        // the load and the cleanup at the end is not reached.
                        Com_EndParseSession();
                        Com_UnloadRawTextFile(rawText);
                        Com_Error(ERR_DROP, "ERROR: Couldn't find localization entry for '%s' in file %s\n", reference,
                                  path);
                    }
                    cellText = localized;
                }
                cells[fields].string = UI_StringAlloc(cellText);
                // Hashes the final text, so a search matches the localized string and not its
                // reference.
                cells[fields].hash = StringTable_HashString(cellText);
            }
            ++fields;
        }
        if (cells) {
            // Pads short rows so that each cell has text and a matching hash for the sort. With 5
            // columns and 2 fields read, cells 2, 3 and 4 are filled here.
            for (; fields < table->columnCount; ++fields) {
                cells[fields].string = UI_StringAlloc("");
                cells[fields].hash = StringTable_HashString("");
            }
        }
        // The widest row sets the column count: rows of 3, 5 and 2 fields give 5.
        if (fields > columns)
            columns = fields;
        ++rows;
    }
    Com_EndParseSession();
    *rowCountOut = rows;
    *columnCountOut = columns;
}

static char *StringTable_HunkCopy(const char *text)
{
    const int length = static_cast<int>(strlen(text));
    char *copy = static_cast<char *>(Hunk_AllocAlign(length + 1, 1, "StringTable", TRACK_MISC));
    memcpy(copy, text, static_cast<size_t>(length) + 1);
    return copy;
}

// Fills table from a CSV file. An empty path returns with table untouched; otherwise table->values
// must be null on entry. Too many cells or an unknown localized string raises an ERR_DROP error.
void StringTable_LoadCsv(const char *path, StringTable *table)
{
    if (!path[0])
        return;
    // Zero counts are set before the file is read, so a missing file leaves a named table with no
    // rows, in which searches find nothing.
    table->columnCount = 0;
    table->rowCount = 0;
    table->name = StringTable_HunkCopy(path);
    const char *rawText = Com_LoadRawTextFile(path);
    if (!rawText) {
        Com_PrintWarning(CON_CHANNEL_SYSTEM, "WARNING: missing stringTable %s\n", path);
        return;
    }
    const char *text = rawText;
    // Skips a UTF-8 byte order mark, which would otherwise become part of the first field. rawText
    // keeps the original pointer, which the unload call needs.
    if (strlen(text) > 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
        static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF)
        text += 3;

    int rows = 0;
    int columns = 0;
    StringTable_ReadRows(text, path, nullptr, &rows, &columns, rawText);
    const int cellCount = rows * columns;
    // The cell index holds 16-bit cell numbers: a larger table would index the wrong cells.
    if (cellCount > STRINGTABLE_MAX_CELLS) {
        // Unloaded before the error, since the unload at the end is not reached.
        Com_UnloadRawTextFile(rawText);
        Com_Error(ERR_DROP, "\x15" "ERROR: CSV file %s has too many cells for its index: %i (max is %i)\n", path,
                  cellCount, STRINGTABLE_MAX_CELLS);
    }
    // A file without rows still gets one element, so neither array is requested with size 0.
    const int valueCount = cellCount ? cellCount : 1;
    ASSERT(!table->values);
    table->values = static_cast<StringTableCell *>(
        Hunk_AllocAlign(valueCount * static_cast<int>(sizeof(StringTableCell)), 4, "StringTable", TRACK_MISC));
    table->cellIndex = static_cast<int16_t *>(
        Hunk_AllocAlign(valueCount * static_cast<int>(sizeof(int16_t)), 2, "StringTable", TRACK_MISC));
    // Both counts must be set before the second pass, which uses them to place cells, pad short
    // rows and stop.
    table->columnCount = columns;
    table->rowCount = rows;

    int filledRows = 0;
    int filledColumns = 0;
    StringTable_ReadRows(text, path, table, &filledRows, &filledColumns, rawText);
    if (cellCount > STRINGTABLE_WARN_CELLS)
        Com_PrintWarning(CON_CHANNEL_FILES, "WARNING: CSV file %s has too many elements: %i (max is %i)", path,
                         cellCount, STRINGTABLE_WARN_CELLS);
    // Sorting reads the hashes, so it waits until the second pass has filled them.
    StringTable_SortCellIndex(table);
    Com_UnloadRawTextFile(rawText);
}

static void *StringTable_AllocFileData(int size)
{
    return Hunk_AllocAlign(size, 4, "StringTable", TRACK_MISC);
}

// Looks the name up in the cache and moves a hit to the front; on a miss it asks the asset
// database and stores the answer in a free slot or in place of the least recently used entry.
static const StringTable *StringTable_GetAssetFromFastFile(const char *name)
{
    // The cache name needs room for its terminator, so 255 characters is the longest that fits.
    // Longer names go to the database on each request.
    if (strlen(name) >= STRINGTABLE_CACHE_NAME_SIZE) {
        Com_PrintWarning(CON_CHANNEL_UI, "Stringtable name %s too long for cache\n", name);
        return DB_FindXAssetHeader(ASSET_TYPE_STRINGTABLE, name, true, -1).stringTable;
    }
    // Lower-casing lets requests that differ only in letter case share an entry.
    char lowerName[STRINGTABLE_CACHE_NAME_SIZE];
    I_strlcpy(lowerName, name, sizeof(lowerName));
    I_strlwr(lowerName);
    const int32_t hash = Com_HashLowerString(lowerName);

    int position = 0;
    StringTableCacheEntry *entry = nullptr;
    for (; position < STRINGTABLE_CACHE_SIZE; ++position) {
        StringTableCacheEntry *candidate = s_tableCacheOrder[position];
        // A null ends the used part, so the name is not cached and the slot with this index is
        // free.
        if (!candidate) {
            entry = &s_tableCache[position];
            break;
        }
        // The table's own name must equal the lower-cased request, so an entry whose table is null
        // or carries another name is not reused but looked up again.
        if (candidate->hash == hash && candidate->table && candidate->table->name &&
            !strcmp(candidate->table->name, lowerName)) {
            entry = candidate;
            ++entry->useCount;
            // Shifts the pointers ahead of the hit down by one, over its old place: for a hit at
            // 3, positions 0 to 2 move to 1 to 3. The ranges overlap, hence memmove.
            memmove(s_tableCacheOrder + 1, s_tableCacheOrder, static_cast<size_t>(position) * sizeof(entry));
            s_tableCacheOrder[0] = entry;
            return entry->table;
        }
    }
    // No match and no free slot: the last pointer is the least recently used entry, and its slot
    // is overwritten.
    if (!entry) {
        position = STRINGTABLE_CACHE_SIZE - 1;
        entry = s_tableCacheOrder[position];
    }
    memmove(s_tableCacheOrder + 1, s_tableCacheOrder, static_cast<size_t>(position) * sizeof(entry));
    s_tableCacheOrder[0] = entry;
    entry->table = DB_FindXAssetHeader(ASSET_TYPE_STRINGTABLE, name, true, -1).stringTable;
    entry->hash = hash;
    I_strlcpy(entry->name, lowerName, sizeof(entry->name));
    entry->useCount = 1;
    return entry->table;
}

void StringTable_GetAsset(const char *name, const StringTable **tableOut)
{
    if (StringTable_UsingFastFiles()) {
        *tableOut = StringTable_GetAssetFromFastFile(name);
        return;
    }
    // A loose table that was loaded before under this name is reused instead of being parsed
    // again.
    if (void *data = Hunk_FindDataForFile(FILE_DATA_STRINGTABLE, name)) {
        *tableOut = static_cast<const StringTable *>(data);
        return;
    }
    StringTable *table = static_cast<StringTable *>(
        Hunk_AllocAlign(static_cast<int>(sizeof(StringTable)), 4, "StringTable", TRACK_MISC));
    StringTable_LoadCsv(name, table);
    // Registered after loading, so a load abandoned by an error leaves no half-filled table to be
    // found.
    Hunk_SetDataForFile(FILE_DATA_STRINGTABLE, name, table, StringTable_AllocFileData);
    *tableOut = table;
}

void StringTable_GetCoreTable(int id, const StringTable **tableOut)
{
    ASSERT_MSG((unsigned)(id) < (unsigned)(CORE_TABLE_COUNT), "id doesn't index CORE_TABLE_COUNT\n\t%i not in [0, %i)",
               id, CORE_TABLE_COUNT);
    // The unsigned cast covers both ends in one test: -1 becomes 4294967295 and fails like any id
    // that is too large.
    if ((unsigned)id >= (unsigned)CORE_TABLE_COUNT) {
        *tableOut = nullptr;
        return;
    }
    CoreTable *core = &s_coreTables[id];
    // Loose tables live on the hunk and go with it, so they are asked for again each time.
    if (!core->table || !StringTable_UsingFastFiles())
        StringTable_GetAsset(core->name, &core->table);
    ++core->useCount;
    *tableOut = core->table;
}

// Turns a table name into its id, ignoring letter case. CORE_TABLE_COUNT, one past the last id,
// means not found.
int StringTable_GetCoreTableIndex(const char *stringTableName)
{
    ASSERT(stringTableName && stringTableName[0]);
    if (!stringTableName)
        return CORE_TABLE_COUNT;
    // Hashes are computed on the first call only. They depend on nothing but the fixed names, so
    // StringTable_ClearCache can leave them in place.
    if (!s_coreTableHashesSet) {
        for (CoreTable &core : s_coreTables)
            core.hash = StringTable_HashString(core.name);
        s_coreTableHashesSet = true;
    }
    const int32_t hash = StringTable_HashString(stringTableName);
    for (int id = 0; id < CORE_TABLE_COUNT; ++id) {
        if (s_coreTables[id].hash == hash && !I_stricmp(s_coreTables[id].name, stringTableName))
            return id;
    }
    return CORE_TABLE_COUNT;
}

// Forgets each cached table pointer without freeing the tables. It has to be called when they are
// unloaded, or later requests would be answered with stale pointers.
void StringTable_ClearCache()
{
    memset(s_tableCache, 0, sizeof(s_tableCache));
    // Cleared together with the entries it points to, so the next miss starts again at slot 0.
    memset(s_tableCacheOrder, 0, sizeof(s_tableCacheOrder));
    for (CoreTable &core : s_coreTables) {
        core.table = nullptr;
        core.useCount = 0;
    }
}

// Only reports the problem; each script function then pushes its own fallback result and returns.
static bool StringTable_ScrNeedsFastFiles()
{
    if (StringTable_UsingFastFiles())
        return true;
    Com_Printf(CON_CHANNEL_SYSTEM, "You cannot do table lookups without fastfiles.\n");
    return false;
}

// A table the fast files lack is looked up as no table (nothing is found), not through the
// missing asset's default, which may be missing too.
static bool StringTable_ScrTableLoaded(const char *name)
{
    return DB_XAssetExists(ASSET_TYPE_STRINGTABLE, name);
}

// False means a result has already been pushed, so the caller must return without adding another.
// True with a null table means the table is not loaded, and the lookups then give an empty string
// or -1.
bool StringTable_ScrGetTable(int inst, const StringTable **tableOut)
{
    *tableOut = nullptr;
    const int type = Scr_GetType(inst, 0);
    if (type == VAR_INTEGER) {
        // The id comes from script code: one outside the core tables is a bad argument, not an assertion.
        const int id = Scr_GetInt(inst, 0);
        if ((unsigned)id < (unsigned)CORE_TABLE_COUNT) {
            if (StringTable_ScrTableLoaded(s_coreTables[id].name))
                StringTable_GetCoreTable(id, tableOut);
            return true;
        }
    } else if (type == VAR_STRING) {
        const char *name = Scr_GetString(inst, 0);
        if (StringTable_ScrTableLoaded(name))
            StringTable_GetAsset(name, tableOut);
        return true;
    }
    // An integer outside the core ids ends up here, as does an argument of any other type.
    Com_Printf(CON_CHANNEL_SYSTEM, "Invalid argument to stringtable lookup - either a filename or an ID\n");
    Scr_AddString(inst, "");
    return false;
}

// Argument 0 is the table, then come one to three pairs of column and value, and the last argument
// is the column to return. That makes 4, 6 or 8 arguments.
void StringTable_ScrLookup(int inst)
{
    if (!StringTable_ScrNeedsFastFiles()) {
        Scr_AddString(inst, "");
        return;
    }
    const StringTable *table = nullptr;
    if (!StringTable_ScrGetTable(inst, &table))
        return;
    const int argCount = Scr_GetNumParam(inst);
    const char *result = "";
    switch (argCount) {
    case 4:
        result = StringTable_Lookup(table, Scr_GetInt(inst, 1), Scr_GetString(inst, 2), Scr_GetInt(inst, 3));
        break;
    case 6: {
        // Earlier values are copied so that their text does not depend on a pointer held across
        // the next Scr_GetString call; the last one is passed directly.
        char value1[MAX_TOKEN_CHARS];
        I_strlcpy(value1, Scr_GetString(inst, 2), sizeof(value1));
        result = StringTable_LookupByTwoValues(table, Scr_GetInt(inst, 1), value1, Scr_GetInt(inst, 3),
                                               Scr_GetString(inst, 4), Scr_GetInt(inst, 5));
        break;
    }
    case 8: {
        char value1[MAX_TOKEN_CHARS];
        char value2[MAX_TOKEN_CHARS];
        I_strlcpy(value1, Scr_GetString(inst, 2), sizeof(value1));
        I_strlcpy(value2, Scr_GetString(inst, 4), sizeof(value2));
        result = StringTable_LookupByThreeValues(table, Scr_GetInt(inst, 1), value1, Scr_GetInt(inst, 3), value2,
                                                 Scr_GetInt(inst, 5), Scr_GetString(inst, 6), Scr_GetInt(inst, 7));
        break;
    }
    default:
        // If Scr_Error returns, result is still the empty string and is pushed below.
        Scr_Error(inst, va("Incorrect number of arguments (%d) passed to TableLookup!\n", argCount), false);
        break;
    }
    Scr_AddString(inst, result);
}

// Reads its arguments like the four-argument form of StringTable_ScrLookup but pushes the text
// through Scr_AddIString.
void StringTable_ScrLookupIString(int inst)
{
    if (!StringTable_ScrNeedsFastFiles()) {
        Scr_AddIString(inst, "");
        return;
    }
    const StringTable *table = nullptr;
    if (!StringTable_ScrGetTable(inst, &table))
        return;
    Scr_AddIString(inst,
                   StringTable_Lookup(table, Scr_GetInt(inst, 1), Scr_GetString(inst, 2), Scr_GetInt(inst, 3)));
}

void StringTable_ScrLookupRowNum(int inst)
{
    if (!StringTable_ScrNeedsFastFiles()) {
        Scr_AddString(inst, "");
        return;
    }
    const StringTable *table = nullptr;
    if (!StringTable_ScrGetTable(inst, &table))
        return;
    // Row numbers start at 0, and -1 is pushed when the value or the table is not found.
    Scr_AddInt(inst, StringTable_FindRowForValue(table, Scr_GetInt(inst, 1), Scr_GetString(inst, 2)));
}

// Needs no search: argument 1 is the row and argument 2 the column, and a pair outside the table
// gives an empty string.
void StringTable_ScrLookupColumnForRow(int inst)
{
    if (!StringTable_ScrNeedsFastFiles()) {
        Scr_AddString(inst, "");
        return;
    }
    const StringTable *table = nullptr;
    if (!StringTable_ScrGetTable(inst, &table))
        return;
    Scr_AddString(inst, StringTable_GetColumnValueForRow(table, Scr_GetInt(inst, 1), Scr_GetInt(inst, 2)));
}

// Gives scripts the id of a core table, which the other script functions accept as argument 0 in
// place of a name. An unknown name gives undefined.
void StringTable_ScrFindCoreAsset(int inst)
{
    if (!StringTable_ScrNeedsFastFiles()) {
        Scr_AddUndefined(inst);
        return;
    }
    const char *name = Scr_GetString(inst, 0);
    // An empty name from script code is simply not a core table.
    const int id = name[0] ? StringTable_GetCoreTableIndex(name) : CORE_TABLE_COUNT;
    if (id == CORE_TABLE_COUNT) {
        Com_Printf(CON_CHANNEL_SYSTEM, "Core stringtable asset %s not found\n", name);
        Scr_AddUndefined(inst);
        return;
    }
    Scr_AddInt(inst, id);
}
