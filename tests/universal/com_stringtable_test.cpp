/*
 * Checks string-table hashing, lookup, sorting, loading and the script calls built on them, with
 * three fixtures that differ in where a table comes from. One searches tables built in memory, one
 * links built tables into the asset registry and fetches them through a cache, and one parses CSV
 * text written to a test file system. All three end at the same lookup functions, which compare
 * cells without regard to case and find rows through a cell index ordered by hash. The fast-file
 * switch is global and decides which loading path a fetch takes, so the fixtures set it before a
 * test and put it back afterwards. Captures for prints and asserts have to exist before the call
 * whose messages they check.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "clientscript/scr_vm_native.h"
#include "support/scr_call_builtin.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_variable.h"
#include "clientscript/scr_vm.h"
#include "database/db_registry.h"
#include "qcommon/com_error.h"
#include "qcommon/crc.h"
#include "stringed/stringed_ingame.h"
#include "support/files_test_support.h"
#include "support/loc_test_support.h"
#include "support/string_table_builder.h"
#include "universal/com_hunk.h"
#include "universal/com_stringtable.h"
#include "win32/win_critsect.h"

// Works out the expected hash separately from the code under test. Starting from 5381, "a" gives
// 5381 * 33 + 97 = 177670; longer strings wrap modulo 2^32, which unsigned arithmetic allows. The
// cast to unsigned char matters because tolower is undefined for negative char values other than
// EOF.
static uint32_t Djb2Lower(const char *text)
{
    uint32_t hash = 5381;
    for (const char *c = text; *c; ++c)
        hash = hash * 33 + static_cast<uint32_t>(tolower(static_cast<unsigned char>(*c)));
    return hash;
}

// Rows 0 and 2 agree in columns 0 and 2 and differ in column 1, so a test can tell whether a
// search uses all its conditions and which of several matches it returns. The table is a member,
// so it is built before SetUp runs.
class StringTableLookups : public ::testing::Test {
protected:
    void SetUp() override { FilesTest_InitBase(); }
    StringTableBuilder m_table{"mp/lookup.csv",
                               {{"key", "Alpha", "x"}, {"other", "beta", "y"}, {"key", "gamma", "x"}, {"last", "", ""}}};
};

TEST_F(StringTableLookups, HashIsDjb2OverLowerCase)
{
    EXPECT_EQ(static_cast<uint32_t>(StringTable_HashString("MiXeD/Name.csv")), Djb2Lower("mixed/name.csv"));
    // Null has its own result of 0; it does not give the seed value 5381.
    EXPECT_EQ(StringTable_HashString(nullptr), 0);
    EXPECT_EQ(StringTable_HashString("abc"), Com_HashLowerString("abc"));
    // Com_HashLowerString expects text that is already lower case and asserts otherwise, whereas
    // StringTable_HashString folds the case itself.
    FilesAssertCapture asserts;
    Com_HashLowerString("Abc");
    EXPECT_TRUE(asserts.Saw("Com_HashLowerString - Abc contains an uppercase character"));
}

TEST_F(StringTableLookups, RowsAreFoundByColumnValueIgnoringCase)
{
    const StringTable *t = m_table.Table();
    EXPECT_EQ(StringTable_FindRowForValue(t, 1, "ALPHA"), 0);
    EXPECT_EQ(StringTable_FindRowForValue(t, 1, "alphas"), -1);
    EXPECT_EQ(StringTable_FindRowForValue(t, 0, "beta"), -1) << "the value is in another column";
    // The arguments after the table are column and value pairs, and a row must satisfy them all.
    // Row 0 passes on "key" and "x" but holds "Alpha" in column 1, so the answer is row 2.
    EXPECT_EQ(StringTable_FindRowForValues(t, 0, "key", 1, "GAMMA", 2, "x"), 2);
    EXPECT_EQ(StringTable_FindRowForValues(t, 0, "key", 1, "gamma", 2, "y"), -1);
    EXPECT_EQ(StringTable_FindRowForValues(t, 0, "KEY", 1, nullptr, 2, nullptr), 0) << "null values drop conditions";
    // The last argument names the column whose text is returned: "other" is found in row 1, and
    // column 1 of that row is "beta".
    EXPECT_STREQ(StringTable_Lookup(t, 0, "other", 1), "beta");
    EXPECT_STREQ(StringTable_LookupByTwoValues(t, 0, "key", 1, "gamma", 2), "x");
    // The search value is "alpha" but the result is "Alpha": case is ignored for matching, while
    // the cell keeps its stored spelling.
    EXPECT_STREQ(StringTable_LookupByThreeValues(t, 0, "key", 1, "alpha", 2, "x", 1), "Alpha");
    EXPECT_STREQ(StringTable_Lookup(t, 0, "none", 1), "");

    int rows[4];
    // The 4 is the capacity of the result array, and the null value drops the second condition.
    // Both "key" rows are then reported in row order, 0 before 2.
    EXPECT_EQ(StringTable_FindAllRowsForValue(t, rows, 4, 0, "key", 0, nullptr), 2);
    EXPECT_EQ(rows[0], 0);
    EXPECT_EQ(rows[1], 2);
    EXPECT_EQ(StringTable_FindAllRowsForValue(t, rows, 4, 0, "key", 2, "X"), 2);
    {
        // With room for one result, the first match is kept, the count returned is the capacity
        // and not the true total of 2, and a message tells of the overflow.
        FilesPrintCapture prints;
        EXPECT_EQ(StringTable_FindAllRowsForValue(t, rows, 1, 0, "key", 0, nullptr), 1);
        EXPECT_TRUE(prints.Saw("Too many matches found. Increase maxResults: 1"));
    }
    EXPECT_EQ(StringTable_GetRowCount(t), 4);
}

TEST_F(StringTableLookups, OutOfRangeRowsAndColumns)
{
    const StringTable *t = m_table.Table();
    // Valid rows are 0 to 3 and valid columns 0 to 2. The calls step just outside those limits and
    // get an empty string, not null, so a caller can use the result as text directly.
    EXPECT_STREQ(StringTable_GetColumnValueForRow(t, -1, 0), "");
    EXPECT_STREQ(StringTable_GetColumnValueForRow(t, 0, 3), "");
    EXPECT_STREQ(StringTable_GetColumnValueForRow(t, 4, 0), "");
    EXPECT_STREQ(StringTable_GetColumnValueForRow(t, 3, 0), "last");
    {
        // Conditions on columns 5 and 4 are both out of range; the message names 5, the first of
        // them. The match on column 0 does not rescue the search. The braces end this capture
        // before the next one starts.
        FilesPrintCapture prints;
        EXPECT_EQ(StringTable_FindRowForValues(t, 0, "key", 5, "x", 4, "y"), -1);
        EXPECT_TRUE(prints.Saw("Unable to compare against column number 5 - there are only 3 columns"));
    }
    {
        FilesPrintCapture prints;
        EXPECT_EQ(StringTable_FindRowForValue(t, -2, "key"), -1) << "a negative column is refused, not read";
        EXPECT_TRUE(prints.Saw("Unable to compare against column number -2"));
    }
    // With no rows there is nothing to store, so a null result array with capacity 0 is accepted.
    StringTableBuilder empty{"mp/empty.csv", {}};
    FilesPrintCapture prints;
    EXPECT_EQ(StringTable_FindRowForValue(empty.Table(), 0, "x"), -1);
    EXPECT_EQ(StringTable_FindAllRowsForValue(empty.Table(), nullptr, 0, 0, "x", 0, nullptr), 0);
    EXPECT_FALSE(prints.Saw("Unable to compare")) << "a table without columns fails quietly";
    // A null table counts as a failed lookup: the caller gets an empty string and a message, not a
    // crash.
    EXPECT_STREQ(StringTable_Lookup(nullptr, 0, "x", 1), "");
    EXPECT_TRUE(prints.Saw("Unable to find the lookup table in the fastfile, aborting lookup\n"));
}

// The value searched for has the largest hash of the names, so its cells come last in hash order
// and a walk over equal hashes must stop at the end of the index. Despite the function's name, the
// nearest row may lie before the starting row.
TEST_F(StringTableLookups, NextRowIsTheClosestEvenAtTheLargestHash)
{
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i)
        names.push_back("v" + std::to_string(i));
    // By the djb2 formula the names hash to less than 2^31, so the order is the same for signed
    // and unsigned values. The largest is "v39", at 193507239.
    std::sort(names.begin(), names.end(), [](const std::string &a, const std::string &b) {
        return StringTable_HashString(a.c_str()) < StringTable_HashString(b.c_str());
    });
    const std::string top = names.back();
    // Column 1 holds the top name in rows 1, 5 and 8. The other cells use names 0 to 19 of the
    // sorted list, so none of them equals it.
    std::vector<std::vector<std::string>> rows;
    for (int row = 0; row < 10; ++row)
        rows.push_back({names[row], (row == 1 || row == 5 || row == 8) ? top : names[10 + row]});
    StringTableBuilder table{"mp/next.csv", rows};
    const StringTable *t = table.Table();
    EXPECT_EQ(StringTable_FindNextRowForValue(t, 1, top.c_str(), 0), 1);
    // From row 6 the candidates 1, 5 and 8 are 5, 1 and 2 rows away, so row 5 wins although row 8
    // is the next one further down.
    EXPECT_EQ(StringTable_FindNextRowForValue(t, 1, top.c_str(), 6), 5);
    EXPECT_EQ(StringTable_FindNextRowForValue(t, 1, top.c_str(), 9), 8);
    // The name is in the table, but not in column 0, so there is no row to give.
    EXPECT_EQ(StringTable_FindNextRowForValue(t, 0, top.c_str(), 0), -1);
}

TEST_F(StringTableLookups, ChecksumRunsColumnByColumn)
{
    const StringTable *t = m_table.Table();
    // The name goes in first, with the caller's 7 as the starting value; 13 is its length without
    // the terminator.
    uint32_t crc = CRC32_Update("mp/lookup.csv", 13, 7);
    // The texts are fed down column 0, then column 1, then column 2, in their stored spelling.
    // Another order, or a lower-cased "Alpha", would generally change the checksum.
    for (const char *text : {"key", "other", "key", "last", "Alpha", "beta", "gamma", "", "x", "y", "x", ""})
        crc = CRC32_Update(text, static_cast<int>(strlen(text)), crc);
    EXPECT_EQ(static_cast<uint32_t>(StringTable_Checksum(t, 7)), crc);
}

TEST_F(StringTableLookups, SortOrdersByHashThenColumn)
{
    // Cells are numbered row by row, so with two columns cell 3 is row 1, column 1. "same" sits in
    // cells 0, 3 and 4, which puts 0 and 4 (column 0) ahead of 3 (column 1) once sorted.
    StringTableBuilder table{"mp/sort.csv", {{"same", "b"}, {"a", "same"}, {"same", "c"}}};
    StringTable *t = table.Table();
    // The index is put out of order first, so that the sort has something to do.
    std::reverse(t->cellIndex, t->cellIndex + 6);
    StringTable_SortCellIndex(t);
    for (int i = 1; i < 6; ++i) {
        const StringTableCell &prev = t->values[t->cellIndex[i - 1]];
        const StringTableCell &cell = t->values[t->cellIndex[i]];
        EXPECT_LE(prev.hash, cell.hash);
        // Within one hash the remainder of the cell number by the column count, here 2, is the
        // column. The order of cells that share both hash and column is left open.
        if (prev.hash == cell.hash) {
            EXPECT_LE(t->cellIndex[i - 1] % 2, t->cellIndex[i] % 2);
        }
    }
}

TEST_F(StringTableLookups, SortTrustsNoCellNumberOfTheTable)
{
    // A fast file's index may name cells the table does not have, or the same cell twice.
    StringTableBuilder table{"mp/sort_bad.csv", {{"same", "b"}, {"a", "same"}, {"same", "c"}}};
    StringTable *t = table.Table();
    // The table has cells 0 to 5. Here 31000, -1 and 6 lie outside that range, 5 appears twice,
    // and cells 1 to 4 are not named at all, so reordering these entries could not give a usable
    // index.
    const int16_t hostile[6] = {5, 31000, -1, 5, 6, 0};
    std::copy(hostile, hostile + 6, t->cellIndex);
    StringTable_SortCellIndex(t);
    // A numerically sorted copy shows that the result names each cell exactly once; the index
    // itself stays in hash order for the two lookups below.
    std::vector<int> cells(t->cellIndex, t->cellIndex + 6);
    std::sort(cells.begin(), cells.end());
    EXPECT_EQ(cells, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(StringTable_FindRowForValue(t, 1, "same"), 1);
    EXPECT_EQ(StringTable_FindRowForValue(t, 0, "same"), 0);

    // More cells than the index can number: left as it is, with no cell read beyond the table.
    t->rowCount = STRINGTABLE_MAX_CELLS;
    // With two columns, this row count stands for twice as many cells as the limit, while the
    // table still holds only six. The sort must therefore refuse from the counts alone, before it
    // touches a cell.
    FilesPrintCapture prints;
    StringTable_SortCellIndex(t);
    EXPECT_TRUE(prints.Saw("ERROR: string table mp/sort_bad.csv has too many cells for its index"));
    t->rowCount = 3;
}

// Fetched tables stay cached by pointer, while the builders that own them are locals of a test.
// Forgetting the assets before and after a test keeps one test's tables from being found in the
// next.
class StringTableAssets : public ::testing::Test {
protected:
    void SetUp() override
    {
        FilesTest_InitBase();
        LocTest_SetFastFiles(true);
        LocTest_ForgetAssets();
    }
    void TearDown() override { LocTest_ForgetAssets(); }
    // Starts from null, so a fetch that leaves the result unset shows up as null.
    static const StringTable *Get(const std::string &name)
    {
        const StringTable *table = nullptr;
        StringTable_GetAsset(name.c_str(), &table);
        return table;
    }
};

// The cache has 16 places. Fetching t0 to t15 fills them, fetching t0 again leaves t1 the oldest,
// and t16 then takes t1's place. The fetches in the checks also count as use, so their order is
// part of the test.
TEST_F(StringTableAssets, SeventeenthNameEvictsTheLeastRecentlyUsed)
{
    // The registry holds its own copy of each table record; the cells are the builder's.
    std::vector<std::unique_ptr<StringTableBuilder>> tables;
    for (int i = 0; i <= 16; ++i) {
        tables.push_back(std::make_unique<StringTableBuilder>("t" + std::to_string(i) + ".csv",
                                                              std::vector<std::vector<std::string>>{{"x"}}));
        tables.back()->Link();
    }
    // Compares the cell arrays, since the registry's record is a different object from the
    // builder's although both point to the same cells.
    auto cells = [](const StringTable *table) { return table ? table->values : nullptr; };
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(cells(Get("t" + std::to_string(i) + ".csv")), tables[i]->Table()->values);
    EXPECT_EQ(cells(Get("T0.CSV")), tables[0]->Table()->values) << "t0 becomes the most recent; t1 is now the oldest";
    EXPECT_EQ(cells(Get("t16.csv")), tables[16]->Table()->values);

    // The registry now answers with other records: a cached name still gives the record it
    // cached, a name fetched again gives the new one.
    Sys_EnterCriticalSection(CRITSECT_DB_LOOKUP);
    // The entries are changed while the lookup lock is held. Each one is pointed at the builder's
    // own record, so a result equal to that record was fetched anew, and a different one came from
    // the cache.
    for (int i = 0; i <= 16; ++i)
        DB_FindXAssetEntry(ASSET_TYPE_STRINGTABLE, ("t" + std::to_string(i) + ".csv").c_str())
            ->asset.header.stringTable = tables[i]->Table();
    Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
    EXPECT_NE(Get("t0.csv"), tables[0]->Table());
    // This fetch also moves t2 away from the oldest place, which is why the miss on t1 below
    // evicts t3.
    EXPECT_NE(Get("t2.csv"), tables[2]->Table());
    EXPECT_NE(Get("t16.csv"), tables[16]->Table());
    EXPECT_EQ(Get("t1.csv"), tables[1]->Table()) << "t1 was evicted and is fetched again";
    EXPECT_EQ(Get("t3.csv"), tables[3]->Table()) << "fetching t1 evicted t3, now the oldest";
}

TEST_F(StringTableAssets, CoreTablesByNumberAndName)
{
    StringTableBuilder stats{"mp/statstable.csv", {{"0", "first"}}};
    stats.Link();
    // The number depends on the name alone, ignoring case. An unknown name gives CORE_TABLE_COUNT,
    // one past the last valid number, so a caller must check for it before asking for the table.
    EXPECT_EQ(StringTable_GetCoreTableIndex("MP/StatsTable.csv"), 0);
    EXPECT_EQ(StringTable_GetCoreTableIndex("mp/defaultstringtable.csv"), 16);
    EXPECT_EQ(StringTable_GetCoreTableIndex("mp/unknown.csv"), CORE_TABLE_COUNT);
    const StringTable *table = nullptr;
    StringTable_GetCoreTable(0, &table);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->values, stats.Table()->values);
    FilesAssertCapture asserts;
    // The variable still points to the table found above, so the null below proves that a refused
    // number clears the result.
    StringTable_GetCoreTable(CORE_TABLE_COUNT, &table);
    EXPECT_EQ(table, nullptr);
    EXPECT_TRUE(asserts.Saw("id doesn't index CORE_TABLE_COUNT"));
}

// Fills the type, the integer and the string in that order; a string argument leaves the integer
// at 0.
static ScrValue Int(int value)
{
    return ScrValue{VAR_INTEGER, value, nullptr};
}

static ScrValue Str(const char *text)
{
    return ScrValue{VAR_STRING, 0, text};
}

TEST_F(StringTableAssets, ScriptBuiltins)
{
    // The script state is global and may already have been set up by an earlier test, so it is
    // started only when needed.
    if (!gScrVarPub[SCRIPTINSTANCE_SERVER].bInited)
        Scr_Init(SCRIPTINSTANCE_SERVER);
    StringTableBuilder stats{"mp/statstable.csv", {{"0", "first", "a"}, {"1", "second", "b"}}};
    stats.Link();
    // Four arguments are the table, the column to search, the value, and the column to return: "1"
    // in column 0 is row 1, whose column 1 holds "second".
    const ScrValue lookup4[] = {Str("mp/statstable.csv"), Int(0), Str("1"), Int(1)};
    ScrValue result = Scr_CallBuiltin(0, StringTable_ScrLookup, lookup4, 4);
    EXPECT_EQ(result.type, VAR_STRING);
    EXPECT_STREQ(result.stringValue, "second");
    // Six arguments add a second column and value pair before the returned column. The table is
    // given by core number here; 0 is mp/statstable.csv.
    const ScrValue lookup6[] = {Int(0), Int(0), Str("1"), Int(2), Str("B"), Int(1)};
    EXPECT_STREQ(Scr_CallBuiltin(0, StringTable_ScrLookup, lookup6, 6).stringValue, "second");
    // The same array is passed with a count of 3, a number of arguments that this call does not
    // take, so it raises a script error.
    EXPECT_TRUE(FilesRaises([&] { Scr_CallBuiltin(0, StringTable_ScrLookup, lookup4, 3); }));
    EXPECT_STREQ(com_errorMessage, "\x15Incorrect number of arguments (3) passed to TableLookup!\n");

    // The text is the same as from the plain lookup; only the type changes, which marks it as
    // localized for the script.
    result = Scr_CallBuiltin(0, StringTable_ScrLookupIString, lookup4, 4);
    EXPECT_EQ(result.type, VAR_LOCALIZED_STRING);
    EXPECT_STREQ(result.stringValue, "second");
    const ScrValue rowNum[] = {Int(0), Int(1), Str("SECOND")};
    result = Scr_CallBuiltin(0, StringTable_ScrLookupRowNum, rowNum, 3);
    EXPECT_EQ(result.type, VAR_INTEGER);
    EXPECT_EQ(result.intValue, 1);
    // Takes the table, then the row, then the column: row 1, column 2 is "b".
    const ScrValue cell[] = {Int(0), Int(1), Int(2)};
    EXPECT_STREQ(Scr_CallBuiltin(0, StringTable_ScrLookupColumnForRow, cell, 3).stringValue, "b");
    // This test links no such table, yet its number is found, because the search covers the list
    // of core names and not the loaded assets.
    const ScrValue core[] = {Str("mp/ScoreInfo.csv")};
    result = Scr_CallBuiltin(0, StringTable_ScrFindCoreAsset, core, 1);
    EXPECT_EQ(result.type, VAR_INTEGER);
    EXPECT_EQ(result.intValue, 10);

    FilesPrintCapture prints;
    // For an unknown name the script receives an undefined value, not the out-of-range number that
    // the native function returns.
    const ScrValue unknownCore[] = {Str("mp/nothing.csv")};
    EXPECT_EQ(Scr_CallBuiltin(0, StringTable_ScrFindCoreAsset, unknownCore, 1).type, VAR_UNDEFINED);
    EXPECT_TRUE(prints.Saw("Core stringtable asset mp/nothing.csv not found\n"));
    // A float is neither a name nor a core number, so the lookup prints a message and gives an
    // empty string instead of raising an error.
    const ScrValue badTable[] = {ScrValue{VAR_FLOAT, 0, nullptr}, Int(0), Str("1"), Int(1)};
    result = Scr_CallBuiltin(0, StringTable_ScrLookup, badTable, 4);
    EXPECT_STREQ(result.stringValue, "");
    EXPECT_TRUE(prints.Saw("Invalid argument to stringtable lookup - either a filename or an ID\n"));
    const ScrValue badId[] = {Int(40), Int(0), Str("1"), Int(1)};
    EXPECT_STREQ(Scr_CallBuiltin(0, StringTable_ScrLookup, badId, 4).stringValue, "")
        << "a core id from script outside the table is a bad argument";

    // A table the fast files lack finds nothing, by name or core number (no default table is loaded).
    const ScrValue missing[] = {Str("mp/missing.csv"), Int(0), Str("1"), Int(1)};
    // 16 is the valid number of mp/defaultstringtable.csv, which this test has not linked; the
    // failure therefore comes from the missing asset, not from the number.
    const ScrValue missingCore[] = {Int(16), Int(0), Str("1"), Int(1)};
    for (const ScrValue *table : {missing, missingCore}) {
        EXPECT_STREQ(Scr_CallBuiltin(0, StringTable_ScrLookup, table, 4).stringValue, "");
        result = Scr_CallBuiltin(0, StringTable_ScrLookupIString, table, 4);
        EXPECT_EQ(result.type, VAR_LOCALIZED_STRING);
        EXPECT_STREQ(result.stringValue, "");
        // The row lookup needs only the table, column and value, so the count of 3 leaves out the
        // last element. A missing table gives -1, the same as a value that is not found.
        result = Scr_CallBuiltin(0, StringTable_ScrLookupRowNum, table, 3);
        EXPECT_EQ(result.type, VAR_INTEGER);
        EXPECT_EQ(result.intValue, -1);
        const ScrValue cellOfMissing[] = {table[0], Int(0), Int(1)};
        EXPECT_STREQ(Scr_CallBuiltin(0, StringTable_ScrLookupColumnForRow, cellOfMissing, 3).stringValue, "");
    }

    // The linked table is still there, but without fast files even lookup4, which worked above,
    // finds nothing. Older messages are cleared so the check sees new ones, and the global switch
    // is turned on again at the end.
    LocTest_SetFastFiles(false);
    prints.Clear();
    EXPECT_STREQ(Scr_CallBuiltin(0, StringTable_ScrLookup, lookup4, 4).stringValue, "");
    EXPECT_STREQ(Scr_CallBuiltin(0, StringTable_ScrLookup, missing, 4).stringValue, "");
    EXPECT_EQ(Scr_CallBuiltin(0, StringTable_ScrFindCoreAsset, core, 1).type, VAR_UNDEFINED);
    EXPECT_TRUE(prints.Saw("You cannot do table lookups without fastfiles.\n"));
    LocTest_SetFastFiles(true);
}

// With fast files off, a fetch parses a CSV file and puts the table on the hunk. Clearing the hunk
// before and after keeps tables from passing between tests, and it means a returned pointer is not
// valid beyond TearDown.
class StringTableCsv : public ::testing::Test {
protected:
    void SetUp() override
    {
        LocTest_SetFastFiles(false);
        Hunk_Clear();
    }
    void TearDown() override
    {
        Hunk_Clear();
        LocTest_SetFastFiles(true);
    }
    // Writes the file and then fetches it by name, without the main_shared folder. The file system
    // is started once; a test that starts it itself must set m_started, or this would start it a
    // second time.
    const StringTable *Load(const std::string &name, const std::string &text)
    {
        m_fs.Write("main_shared/" + name, text);
        if (!m_started) {
            m_fs.Start();
            m_started = true;
        }
        const StringTable *table = nullptr;
        StringTable_GetAsset(name.c_str(), &table);
        return table;
    }
    static std::vector<std::string> Row(const StringTable *table, int row)
    {
        std::vector<std::string> cells;
        for (int c = 0; c < table->columnCount; ++c)
            cells.push_back(StringTable_GetColumnValueForRow(table, row, c));
        return cells;
    }
    LocFileSystem m_fs;
    bool m_started = false;
};

TEST_F(StringTableCsv, CommentsBlankLinesAndShortRows)
{
    // Seven lines become four rows: the comment after the byte order mark, the empty line and the
    // line of bare commas are dropped. The widest row sets four columns. A leading empty field is
    // skipped, so "shifted" lands in column 0, and a backslash keeps "@literal" from being read as
    // a localization reference. Both line endings work, and the last line needs none.
    const StringTable *t = Load("mp/test.csv", "\xEF\xBB\xBF# header,a,b,c\r\n"
                                               "key1,val1,\"quoted, cell\",\\@literal\r\n"
                                               "\r\n"
                                               "key2,val2\n"
                                               ",shifted,row\n"
                                               ",,\n"
                                               "last");
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->name, "mp/test.csv");
    EXPECT_EQ(t->rowCount, 4);
    EXPECT_EQ(t->columnCount, 4);
    EXPECT_EQ(Row(t, 0), (std::vector<std::string>{"key1", "val1", "quoted, cell", "@literal"}));
    EXPECT_EQ(Row(t, 1), (std::vector<std::string>{"key2", "val2", "", ""})) << "a short line is padded";
    EXPECT_EQ(Row(t, 2), (std::vector<std::string>{"shifted", "row", "", ""}));
    EXPECT_EQ(Row(t, 3), (std::vector<std::string>{"last", "", "", ""}));
    EXPECT_EQ(StringTable_FindRowForValue(t, 0, "KEY2"), 1);
    EXPECT_EQ(StringTable_FindRowForValue(t, 0, "# header"), -1);

    const StringTable *again = nullptr;
    // The name differs in case but gives the same pointer, so the file was not parsed again.
    StringTable_GetAsset("MP/TEST.CSV", &again);
    EXPECT_EQ(again, t) << "a loaded table is found again on the hunk";
}

TEST_F(StringTableCsv, LocalizedCellsAndMissingFiles)
{
    m_fs.Write("main_shared/localizedstrings/menu.str", "REFERENCE FOO\nLANG_ENGLISH \"Localized\"\nENDMARKER\n");
    // The unknown reference is in the second field because the first is kept as plain text and
    // would not fail.
    m_fs.Write("main_shared/mp/badloc.csv", "a,@MENU_NONE\n");
    m_fs.Start();
    m_started = true;
    // A null result means the string file loaded. It must be loaded before the CSV file, since
    // cells are translated while the table is parsed: the file "menu" and the reference "FOO" make
    // up the key MENU_FOO.
    ASSERT_EQ(SE_LoadFile("localizedstrings/menu.str", false), nullptr);
    const StringTable *t = Load("mp/loc.csv", "@MENU_FOO,@MENU_FOO\n");
    EXPECT_STREQ(StringTable_GetColumnValueForRow(t, 0, 0), "@MENU_FOO") << "the first field is kept as read";
    EXPECT_STREQ(StringTable_GetColumnValueForRow(t, 0, 1), "Localized");

    const StringTable *bad = nullptr;
    // An unknown reference stops the load with an error that names the key without its at sign.
    EXPECT_TRUE(FilesRaises([&] { StringTable_GetAsset("mp/badloc.csv", &bad); }));
    EXPECT_STREQ(com_errorMessage, "ERROR: Couldn't find localization entry for 'MENU_NONE' in file mp/badloc.csv\n");

    FilesPrintCapture prints;
    const StringTable *missing = nullptr;
    // A missing file gives an empty table, not null, together with a warning, so later searches
    // simply find nothing.
    StringTable_GetAsset("mp/missing.csv", &missing);
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->rowCount, 0);
    EXPECT_TRUE(prints.Saw("WARNING: missing stringTable mp/missing.csv\n"));
    EXPECT_EQ(StringTable_FindRowForValue(missing, 0, "a"), -1);
}

TEST_F(StringTableCsv, CellIndexLimits)
{
    // Only the last row differs from the rest. Finding it shows that the highest cell numbers,
    // 32766 and 32767, can still be reached through the index.
    std::string full;
    for (int row = 0; row < 16383; ++row)
        full += "x,y\n";
    full += "end,last\n"; // 32,768 cells: the most the 16-bit index addresses
    m_fs.Start();
    m_started = true;
    FilesPrintCapture prints;
    const StringTable *t = Load("mp/full.csv", full);
    // Passing 16384 cells only gives a warning, and the table still loads.
    EXPECT_TRUE(prints.Saw("WARNING: CSV file mp/full.csv has too many elements: 32768 (max is 16384)"));
    EXPECT_EQ(StringTable_FindRowForValue(t, 1, "last"), 16383);
    EXPECT_EQ(StringTable_FindRowForValue(t, 0, "END"), 16383);

    // One more row makes 16385 * 2 = 32770 cells. Numbers above 32767 do not fit a signed 16-bit
    // index, so this is an error and not a warning.
    EXPECT_TRUE(FilesRaises([&] { Load("mp/over.csv", full + "one,more\n"); }));
    EXPECT_STREQ(com_errorMessage, "\x15" "ERROR: CSV file mp/over.csv has too many cells for its index: 32770 "
                                   "(max is 32768)\n");
}
