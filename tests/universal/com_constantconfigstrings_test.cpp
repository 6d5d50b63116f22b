/*
 * Checks how a map's constant config strings are loaded from its string table, read by row,
 * searched by text and compared by checksum with a server's. A test links a built table, or writes
 * a loose file, then loads it by map name and queries the result. The loaded state is global, so
 * the fixture clears it and forgets the linked assets both before and after each test.
 */
#include <gtest/gtest.h>

#include "qcommon/com_error.h"
#include "support/files_test_support.h"
#include "support/loc_test_support.h"
#include "support/string_table_builder.h"
#include "universal/com_constantconfigstrings.h"
#include "universal/com_hunk.h"
#include "universal/com_stringtable.h"

class ConstantConfigStrings : public ::testing::Test {
protected:
    void SetUp() override
    {
        FilesTest_InitBase();
        LocTest_SetFastFiles(true);
        LocTest_ForgetAssets();
        CCS_Clear();
    }
    void TearDown() override
    {
        CCS_Clear();
        LocTest_ForgetAssets();
    }
};

TEST_F(ConstantConfigStrings, NoTableGivesNothing)
{
    EXPECT_STREQ(CCS_GetConstConfigString(0), "");
    EXPECT_EQ(CCS_FindConstConfigString("anything", 0), -1);
    EXPECT_EQ(CCS_GetChecksum(), 0);
}

TEST_F(ConstantConfigStrings, ClientWithoutTableJoiningServerWithOneDrops)
{
    // A map without a table gets the empty default table in its place.
    StringTableBuilder fallback{"mp/defaultStringTable.csv", {}};
    fallback.Link();
    CCS_LoadConstantConfigStrings("mp_nomap", "tdm");
    EXPECT_EQ(CCS_GetChecksum(), 0) << "a map without a table has no checksum";
    EXPECT_STREQ(CCS_GetConstConfigString(0), "");
    EXPECT_EQ(CCS_FindConstConfigString("anything", 0), -1);

    // Built but not linked, so the client's own checksum stays 0 and this table only supplies a
    // real non-zero server value.
    StringTableBuilder server{"mp/configStrings/configStrings_mp_test.csv", {{"alpha"}}};
    const int serverChecksum = StringTable_Checksum(server.Table(), 0);
    ASSERT_NE(serverChecksum, 0);
    FilesPrintCapture prints;
    EXPECT_TRUE(FilesRaises([&] { CCS_ValidateChecksum(serverChecksum, CCS_GetChecksum()); }));
    EXPECT_STREQ(com_errorMessage, "EXE_CONFIGSTRINGMISMATCH3");
}

TEST_F(ConstantConfigStrings, LooseFileMapsWithoutTableHaveNoChecksum)
{
    LocFileSystem fs;
    fs.Write("main_shared/mp/configStrings/configStrings_mp_loose.csv", "first\nsecond\n");
    fs.Start();
    LocTest_SetFastFiles(false);
    Hunk_Clear();
    // A loose map without a file needs no default table: the load returns normally and leaves the
    // checksum at 0.
    CCS_LoadConstantConfigStrings("mp_missing", "dm");
    EXPECT_EQ(CCS_GetChecksum(), 0);
    CCS_LoadConstantConfigStrings("mp_loose", "dm");
    EXPECT_NE(CCS_GetChecksum(), 0);
    EXPECT_STREQ(CCS_GetConstConfigString(1), "second");
    // The config strings are cleared before the hunk, so the module no longer refers to the loaded
    // table when the hunk is emptied.
    CCS_Clear();
    Hunk_Clear();
    LocTest_SetFastFiles(true);
}

TEST_F(ConstantConfigStrings, MapTableIsLoadedAndSearched)
{
    // "alpha" stands in rows 0 and 2, so a search that ignored its start row would give 0 where 2
    // is expected.
    StringTableBuilder table{"mp/configStrings/configStrings_mp_test.csv", {{"alpha"}, {"beta"}, {"alpha"}}};
    table.Link();
    CCS_LoadConstantConfigStrings("MP_TEST", "dm");
    EXPECT_EQ(CCS_GetChecksum(), StringTable_Checksum(table.Table(), 0)) << "the map name is found in any case";
    EXPECT_NE(CCS_GetChecksum(), 0);
    EXPECT_STREQ(CCS_GetConstConfigString(1), "beta");
    // Rows count from 0, so 3 is the first row past the end and reads as an empty string.
    EXPECT_STREQ(CCS_GetConstConfigString(3), "");
    EXPECT_EQ(CCS_FindConstConfigString("BETA", 0), 1);
    EXPECT_EQ(CCS_FindConstConfigString("alpha", 2), 2);
    EXPECT_EQ(CCS_FindConstConfigString("beta", 2), -1) << "the closest match lies before the previous row";
}

TEST_F(ConstantConfigStrings, ChecksumMismatchesDropTheClient)
{
    // Equal checksums, two zeros included, must return without raising an error.
    CCS_ValidateChecksum(0, 0);
    CCS_ValidateChecksum(77, 77);
    struct Case {
        int server;
        int ours;
        const char *error;
        const char *print;
    } cases[] = {
        {5, 6, "EXE_CONFIGSTRINGMISMATCH", "Our config string checksum 6 doesn't match the server's checksum 5\n"},
        {5, 0, "EXE_CONFIGSTRINGMISMATCH3",
         "The server sent us a config checksum (5) but we have don't have one, (onlinegame is off)(systemlink is off)\n"},
        {0, 6, "EXE_CONFIGSTRINGMISMATCH2",
         "The server did not send us a config checksum but we have one (6), (onlinegame is off)(systemlink is off)\n"},
    };
    for (const Case &c : cases) {
        FilesPrintCapture prints;
        EXPECT_TRUE(FilesRaises([&] { CCS_ValidateChecksum(c.server, c.ours); })) << c.error;
        EXPECT_STREQ(com_errorMessage, c.error);
        EXPECT_TRUE(prints.Saw(c.print)) << c.print;
    }
}
