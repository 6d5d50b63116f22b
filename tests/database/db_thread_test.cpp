// The zone manager with its database thread running, as the engine starts it. A process starts
// that thread once, so each test runs in a fresh process of its own.
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "database/db_gump.h"
#include "database/db_test_support.h"
#include "database/db_zones.h"
#include "qcommon/com_error.h"
#include "support/fastfile_writer.h"
#include "universal/com_stringtable.h"
#include "win32/win_threads.h"

namespace {

class DatabaseThread : public ZoneFolderTest {};

// A fast file made by the test writer, with a raw file, a string table and a compiled script,
// loads through the database thread; each asset is then found by name.
TEST_F(DatabaseThread, FastFileLoadsThroughTheThreadAndEachAssetIsFound)
{
    RunWithDatabaseThread([this] {
        WriteZone("e2e_z", {ZoneAsset_RawFile("maps/mp/e2e.cfg", "set e2e 1"),
                                  ZoneAsset_StringTable("mp/e2e.csv", 2, 1, {"key", "value"}),
                                  ZoneAsset_ScriptParseTree("maps/mp/e2e.gsc", {0x80, 0x06, 0x0A, 0x0D})});
        ASSERT_NE(Sys_GetThreadIdForContext(THREAD_CONTEXT_DATABASE), 0u);
        const XZoneInfo info = {"e2e_z", 0x8000, 0};
        DB_LoadXAssets(&info, 1, false);
        DB_SyncXAssets();
        EXPECT_TRUE(DB_IsZoneTypeComplete(0x8000));
        EXPECT_EQ(RawFileText("maps/mp/e2e.cfg"), "set e2e 1");
        const StringTable *table = DB_FindXAssetHeader(ASSET_TYPE_STRINGTABLE, "mp/e2e.csv", false, -1).stringTable;
        ASSERT_NE(table, nullptr);
        EXPECT_STREQ(StringTable_Lookup(table, 0, "key", 1), "value");
        const ScriptParseTree *script =
            DB_FindXAssetHeader(ASSET_TYPE_SCRIPTPARSETREE, "maps/mp/e2e.gsc", false, -1).scriptParseTree;
        ASSERT_NE(script, nullptr);
        EXPECT_EQ(script->len, 4);
        EXPECT_EQ(script->buffer[3], 0x0D);
        EXPECT_TRUE(Sys_IsDatabaseIdle());
    });
}

// A corrupt zone stream on the database thread is refused with its error; the thread and the
// server go on and load what follows.
TEST_F(DatabaseThread, CorruptZoneIsRefusedAndTheThreadGoesOn)
{
    RunWithDatabaseThread([this] {
        ZoneRecord unterminated(12);
        unterminated.U32(0, ZoneOffset(XFILE_BLOCK_STREAMER_RESERVE, 0));
        WriteZone("bad_z", {{41, unterminated.Bytes(), nullptr}});
        WriteZone("after_z", {ZoneAsset_RawFile("after.txt", "after")});
        CmdPrintCapture prints;
        const XZoneInfo batch[2] = {{"bad_z", 0x8000, 0}, {"after_z", 0x8000, 0}};
        DB_LoadXAssets(batch, 2, true);
        EXPECT_TRUE(prints.Saw("Fastfile for zone 'bad_z' is corrupt or unreadable."));
        EXPECT_FALSE(DB_IsZoneLoaded("bad_z"));
        EXPECT_EQ(RawFileText("after.txt"), "after");
        EXPECT_FALSE(Com_ErrorIsPending());

        const XZoneInfo next = {"after_z", 0x4000, 0};
        DB_LoadXAssets(&next, 1, true);
        EXPECT_TRUE(DB_IsZoneTypeLoaded(0x4000));
    });
}

// Gumps share heaps divided into as many slots as the first gump's public slot asks for.
TEST_F(DatabaseThread, GumpSlotsAndTheirSizes)
{
    RunWithDatabaseThread([this] {
        WriteSizedZone("gump_a", 100, 1010);
        WriteSizedZone("gump_b", 0, 0);
        WriteSizedZone("gump_big", 1500, 0);

        DB_LoadGump("gump_a", 3, true);
        EXPECT_EQ(DB_GetGumpSlotCount(), 4);
        EXPECT_EQ(DB_GetGumpSlotSize(XFILE_BLOCK_VIRTUAL), 1024u);
        EXPECT_EQ(DB_GetGumpSlotSize(XFILE_BLOCK_PHYSICAL), 2048u);
        EXPECT_STREQ(DB_GetGumpNameForSlotBits(8), "gump_a");
        EXPECT_FALSE(DB_IsGumpLoading());

        DB_LoadGump("gump_b", 0, true);
        EXPECT_STREQ(DB_GetGumpNameForSlotBits(1), "gump_b");
        EXPECT_EQ(RawFileText("gump_b.txt"), "gump_b");

        CmdPrintCapture larger;
        DB_FlushGump(0);
        EXPECT_FALSE(DB_IsZoneLoaded("gump_b"));
        DB_LoadGump("gump_big", 0, true);
        EXPECT_TRUE(larger.Saw("Attempted to load gump gump_big which is larger (1500) than the slot size set by the "
                               "first loaded gump (1024)\n"));
        EXPECT_FALSE(DB_IsZoneLoaded("gump_big"));
        EXPECT_TRUE(DB_IsZoneLoaded("gump_a"));
    });
}

TEST_F(DatabaseThread, SharedGumpGoesWithTheLastFlushAndALevelTakesTheCurrentGump)
{
    RunWithDatabaseThread([this] {
        WriteSizedZone("gump_first", 0, 0);
        WriteSizedZone("gump_shared", 0, 0);
        WriteSizedZone("gump_last", 0, 0);
        DB_LoadGump("gump_first", 3, true);

        DB_LoadGump("gump_shared", 1, true);
        DB_LoadGump("gump_shared", 2, true);
        ASSERT_TRUE(DB_IsZoneLoaded("gump_shared"));
        DB_FlushGump(1);
        EXPECT_TRUE(DB_IsZoneLoaded("gump_shared"));
        DB_FlushGump(2);
        EXPECT_FALSE(DB_IsZoneLoaded("gump_shared"));

        DB_LoadGump("gump_last", 0, true);
        ASSERT_TRUE(DB_IsZoneLoaded("gump_last"));
        const XZoneInfo level = {"mp_x", 0x8000, 0};
        DB_LoadXAssets(&level, 1, true);
        EXPECT_FALSE(DB_IsZoneLoaded("gump_last"));
        EXPECT_TRUE(DB_IsZoneLoaded("gump_first"));
    });
}

} // namespace
