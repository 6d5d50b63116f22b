// A string table read from a loose CSV file (fast files off), as StringTable_GetAsset loads it,
// then looked up the ways the game's code and scripts look tables up.
#include "fuzz_harness.h"

#include "stringed/stringed_ingame.h"
#include "universal/com_stringtable.h"

void Fuzz_Init()
{
    Fuzz_StartFileSystem(true);
    SE_Init();
}

static void Fuzz_LookUp(const StringTable *table)
{
    const int rows = StringTable_GetRowCount(table);
    for (int row = 0; row < rows && row < 64; ++row) {
        for (int column = 0; column < table->columnCount && column < 16; ++column)
            StringTable_GetColumnValueForRow(table, row, column);
    }
    int found[8];
    StringTable_FindRowForValue(table, 0, "key2");
    StringTable_FindAllRowsForValue(table, found, 8, 1, "", 0, "key1");
    StringTable_Lookup(table, 0, "key1", 1);
    StringTable_LookupByTwoValues(table, 0, "key1", 1, "val1", 2);
    StringTable_Checksum(table, 0);
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    FuzzHunk hunk;
    Fuzz_WriteFile("main_shared/mp/fuzz_table.csv", input, size);
    const StringTable *table = nullptr;
    StringTable_GetAsset("mp/fuzz_table.csv", &table);
    if (table)
        Fuzz_LookUp(table);
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    return {
        Fuzz_Bytes("\xEF\xBB\xBF# header,a,b,c\r\nkey1,val1,\"quoted, cell\",\\@literal\r\n\r\nkey2,val2\n,shifted,row\n,,\nlast"),
        Fuzz_Bytes("id,name,count\n1,alpha,10\n2,beta,20\n3,\"gamma \"\"g\"\"\",30\n"),
    };
}
