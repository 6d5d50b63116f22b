/*
 * Checks which zones a level asks for and in what order, how they unload around a gump, and a set
 * of small helpers for compression, player names, tokens, addresses and the migration buffer. The
 * level tests write a dependency table, request a level and read the queued zone names back from
 * the printed output. Session mode, dvars and the table are process-wide, so the fixture sets a
 * known state before a test and restores the mode afterwards. The unload test needs the database
 * thread and real zone files, while the helper tests call their functions directly.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "client/cl_field.h"
#include "database/db_gump.h"
#include "database/db_test_support.h"
#include "database/db_zones.h"
#include "game/g_client_state.h"
#include "qcommon/com_levelzones.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/com_utils.h"
#include "qcommon/common.h"
#include "qcommon/dvar.h"
#include "qcommon/files.h"
#include "qcommon/net_oob.h"
#include "support/fastfile_writer.h"
#include "support/files_test_support.h"
#include "win32/win_critsect.h"

namespace {

// The dependency table is read once per process: every test that may read it first writes the same one.
std::string DependencyTable()
{
    // Twenty rows are four more than the table holds, which lets one file test both the lookup and
    // the limit. The first row checks that comment lines do not become entries.
    std::string csv = "// map name then its dependency zone\n";
    for (int i = 0; i < 20; ++i)
        csv += "mp_map" + std::to_string(i) + ",dep_zone" + std::to_string(i) + "\n";
    return csv;
}

class LevelZonesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_base.Prepare({.looseFiles = true});
        // The table has to be written before the load at the end of this method, which is what
        // reads it.
        m_base.Write("main_shared/level_dependencies.csv", DependencyTable());
        m_savedSession = sSessionModeState;
        sSessionModeState = 0;
        m_base.Start();
        // The process keeps the first table it read; a test that loaded other zones may have read theirs.
        Com_LoadLevelDependencies();
    }
    void TearDown() override
    {
        sSessionModeState = m_savedSession;
        // Zone file names depend on the session mode, so they are rebuilt after the mode is put
        // back; otherwise a test that switched to zombies would leave its names behind.
        DB_InitFastFileNames();
        m_base.Stop();
    }
    FilesTestFileSystem m_base;
    int32_t m_savedSession = 0;
};

} // namespace

TEST_F(LevelZonesTest, DependencyTableKeepsSixteenPairs)
{
    FilesPrintCapture prints;
    // Read here, whichever test of the process read the table first.
    Com_LoadLevelDependencies();
    const char *zone = Com_GetLevelDependency("mp_map3");
    ASSERT_NE(nullptr, zone);
    EXPECT_STREQ("dep_zone3", zone);
    EXPECT_STREQ("dep_zone15", Com_GetLevelDependency("mp_map15"));
    EXPECT_EQ(nullptr, Com_GetLevelDependency("mp_map16"));
    EXPECT_EQ(nullptr, Com_GetLevelDependency("MP_MAP3")) << "map names compare exactly";
    EXPECT_EQ(nullptr, Com_GetLevelDependency("// map name then its dependency zone"));

    const std::string text = prints.Text();
    size_t warnings = 0;
    // Each search starts one character past the previous hit, so no message is counted twice. Rows
    // 16 to 19 each warn once, giving 4.
    for (size_t at = text.find("Failed to load level dependencies: Max is 16\n"); at != std::string::npos;
         at = text.find("Failed to load level dependencies: Max is 16\n", at + 1))
        ++warnings;
    EXPECT_EQ(4u, warnings);
}

TEST_F(LevelZonesTest, LevelRequestsCommonDependencyAndMap)
{
    {
        FilesPrintCapture prints;
        // The order matters as well as the set: the common zones come first, then the map's
        // dependency, and the map itself last.
        Com_LoadLevelZones("mp_map2");
        EXPECT_EQ((std::vector<std::string>{"common_mp", "common_patch_mp", "dep_zone2", "mp_map2"}),
                  QueuedZoneNames(prints.Text()));
    }
    {
        // A mode prefix loads the base map and the mode zone; the base map brings its patch.
        FilesPrintCapture prints;
        Com_LoadLevelZones("so_zclassic_zm_transit");
        EXPECT_EQ((std::vector<std::string>{"common_mp", "common_patch_mp", "zm_tran_patch_mp", "zm_transit",
                                            "so_zclassic_zm_transit"}),
                  QueuedZoneNames(prints.Text()));
    }
    {
        // Zombies mode adds the mode zone of the movie maps.
        Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, true);
        // The names follow the new mode only after this call; the request then starts with
        // common_zm instead of common_mp.
        DB_InitFastFileNames();
        // The group text becomes part of the mode zone's name: "zsurvival" and "zm_prison" give
        // "so_zsurvival_zm_prison".
        FilesTest_SetDvarText("ui_zm_gamemodegroup", "zsurvival");
        FilesPrintCapture prints;
        Com_LoadLevelZones("zm_prison");
        EXPECT_EQ((std::vector<std::string>{"common_zm", "zm_prison_patch", "zm_prison", "so_zsurvival_zm_prison"}),
                  QueuedZoneNames(prints.Text()));
    }
}

TEST_F(LevelZonesTest, UiZonesAndUiLevel)
{
    EXPECT_TRUE(Com_IsUIZone("ui_mp"));
    EXPECT_TRUE(Com_IsUIZone("ui_zm"));
    EXPECT_FALSE(Com_IsUIZone("UI_MP"));
    EXPECT_FALSE(Com_IsUIZone(nullptr)) << "no zone is loaded";

    const dvar_t *running = EngineEnv_SetBool("sv_running", false);
    FilesTest_SetDvarText("mapname", "ui");
    // A null name falls back to the mapname dvar. That dvar alone is not enough, since the server
    // must be running too, and an explicit name such as "mp_map1" is judged instead of it.
    EXPECT_FALSE(Com_IsUiLevelRunning(nullptr));
    Dvar_SetBool(running, true);
    EXPECT_TRUE(Com_IsUiLevelRunning(nullptr));
    EXPECT_FALSE(Com_IsUiLevelRunning("mp_map1"));
    Dvar_SetBool(running, false);
    // The text lives in this test's string pool: later tests set the dvar again.
    FilesTest_SetDvarText("mapname", "");
}

TEST_F(LevelZonesTest, ResetFrameTimeReadsTheClock)
{
    Sys_SetTestClock([] { return 424242; });
    Com_ResetFrameTime();
    // Removing the test clock before the check keeps the fixed time from leaking into later tests,
    // even if the check fails.
    Sys_SetTestClock(nullptr);
    EXPECT_EQ(424242, com_lastFrameTime);
}

// Physical memory is freed last in first out. The client game's start puts its extra camera
// above the level's zones, and a gump loaded during the level lies above that: each unload of
// the level flushes the gumps before it releases the camera.
class LevelUnloadTest : public ZoneFolderTest {};

TEST_F(LevelUnloadTest, TheLevelUnloadsAfterAGumpLoadedAboveItsZones)
{
    for (const bool modeZonesOnly : {false, true}) {
        SCOPED_TRACE(modeZonesOnly ? "Com_UnloadModeZones" : "Com_UnloadLevelZones");
        // A failed ASSERT inside this lambda leaves only the lambda, so the loop still reaches the
        // other unload function.
        RunWithDatabaseThread([this, modeZonesOnly] {
            EngineEnv_SetBool("useFastFile", true);
            WriteSizedZone("lvl_unload", 0, 1000);
            WriteSizedZone("gump_unload", 0, 1000);
            const XZoneInfo level = {"lvl_unload", ZONE_FLAG_LEVEL, 0};
            // The next three calls must keep this order, as it builds the stack described above:
            // level zones at the bottom, then the camera, then the gump.
            DB_LoadXAssets(&level, 1, true);
            Com_StartClientGameUi();
            DB_LoadGump("gump_unload", 0, true);
            ASSERT_TRUE(DB_IsZoneLoaded("lvl_unload"));
            ASSERT_TRUE(DB_IsZoneLoaded("gump_unload"));
            // An error raised during the unload comes back as false, so the test can report its
            // message instead of being torn down by it.
            const bool completed = Com_RunWithRecovery([modeZonesOnly] {
                if (modeZonesOnly)
                    Com_UnloadModeZones();
                else
                    Com_UnloadLevelZones();
            });
            ASSERT_TRUE(completed) << Com_GetErrorMessage();
            EXPECT_FALSE(DB_IsZoneLoaded("gump_unload"));
            EXPECT_FALSE(DB_IsZoneLoaded("lvl_unload"));
        });
    }
}

TEST(ComUtils, ZlibRoundTrip)
{
    std::vector<uint8_t> source(3000);
    // The bytes repeat every 13 positions, so the data shrinks well and fits the 4000 byte buffer.
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<uint8_t>((i * 7) % 13);
    std::vector<uint8_t> packed(4000);
    const int packedSize = Com_ZlibCompress(source.data(), 3000, packed.data(), 4000);
    ASSERT_GT(packedSize, 0);
    std::vector<uint8_t> unpacked(3000);
    EXPECT_EQ(3000, Com_ZlibDecompress(packed.data(), packedSize, unpacked.data(), 3000));
    EXPECT_EQ(source, unpacked);
    // A buffer one byte short gives 0, not a partial length; a nonzero result means the whole text
    // was unpacked.
    EXPECT_EQ(0, Com_ZlibDecompress(packed.data(), packedSize, unpacked.data(), 2999));
    EXPECT_EQ(0, Com_ZlibCompress(source.data(), 3000, packed.data(), 4)) << "does not fit";
    const uint8_t garbage[] = {0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(0, Com_ZlibDecompress(garbage, sizeof(garbage), unpacked.data(), 3000));
}

// The last argument is a set of bits: 1 asks for the name and 2 for the clan tag, so 3 gives both.
// An empty tag produces no brackets, and 0 gives an empty text.
TEST(ComUtils, PlayerNamesWithClanTags)
{
    FilesTest_InitBase();
    EXPECT_STREQ("[TAG]Name", Com_FormatPlayerNameWithClan("Name", "TAG", 3));
    EXPECT_STREQ("[TAG]", Com_FormatPlayerNameWithClan("Name", "TAG", 2));
    EXPECT_STREQ("Name", Com_FormatPlayerNameWithClan("Name", "TAG", 1));
    EXPECT_STREQ("Name", Com_FormatPlayerNameWithClan("Name", "", 3));
    EXPECT_STREQ("", Com_FormatPlayerNameWithClan("Name", "", 2));
    EXPECT_STREQ("", Com_FormatPlayerNameWithClan("Name", "TAG", 0));
    // A client's own fields follow the same rules.
    client_state_t cs = {};
    std::strcpy(cs.name, "Name");
    EXPECT_STREQ("Name", Com_FormatPlayerName(&cs, 3));
    std::strcpy(cs.clanAbbrev, "TAG");
    EXPECT_STREQ("[TAG]Name", Com_FormatPlayerName(&cs, 3));
}

TEST(ComUtils, AppendTokenQuotesWhenAsked)
{
    char dest[16];
    memset(dest, '#', sizeof(dest));
    // The result is the position after the last character written: three characters and two quotes
    // give 5. With quoting on, a text is quoted if it is empty or contains a space, as the later
    // calls show.
    int pos = Com_AppendToken("a b", dest, 0, 16, true);
    EXPECT_EQ(5, pos);
    EXPECT_EQ("\"a b\"", std::string(dest, 5));
    EXPECT_EQ('#', dest[5]) << "no terminator";
    pos = Com_AppendToken("", dest, 0, 16, true);
    EXPECT_EQ("\"\"", std::string(dest, pos));
    pos = Com_AppendToken("ab", dest, 0, 16, true);
    EXPECT_EQ("ab", std::string(dest, pos));
    pos = Com_AppendToken("a b", dest, 0, 16, false);
    EXPECT_EQ("a b", std::string(dest, pos));
    // The limit is an absolute position, not a length: from 10 up to 13 there is room for just
    // three characters.
    pos = Com_AppendToken("abcdef", dest, 10, 13, true);
    EXPECT_EQ(13, pos) << "stops at the end";
}

TEST(ComUtils, SmallServices)
{
    FilesTest_InitBase();
    char text[8];
    Com_FloatToText(3.14159f, text, sizeof(text), 2);
    EXPECT_STREQ("3.14", text);
    // The size includes the terminator, so 4 bytes leave room for "3.1" and the last digit is cut.
    Com_FloatToText(3.14159f, text, 4, 2);
    EXPECT_STREQ("3.1", text);
    EXPECT_EQ('.', Com_GetDecimalSeparator());
    EXPECT_EQ(18, Com_GetMaxClientsLimit());
    EXPECT_FALSE(Com_HasPrivateClientSlots());

    netadr_t adr = {};
    NET_SetAdrType(&adr, NA_LOOPBACK);
    EXPECT_EQ(NA_LOOPBACK, adr.type);
    EXPECT_EQ(127, adr.ip[0]);
    EXPECT_EQ(1, adr.ip[3]);
    // Loopback fills in its own address, 127 first and 1 last, while NA_IP changes the type and
    // keeps the bytes already there.
    adr.ip[0] = 10;
    NET_SetAdrType(&adr, NA_IP);
    EXPECT_EQ(10, adr.ip[0]);

    Com_SetWeaponDefOwner(5);
    // A release counts only when it names the current owner, so 4 leaves owner 5 in place.
    Com_ReleaseWeaponDefOwner(4);
    EXPECT_EQ(5, Com_GetWeaponDefOwner());
    Com_ReleaseWeaponDefOwner(5);
    EXPECT_EQ(0, Com_GetWeaponDefOwner());

    field_t field;
    // Filling with a nonzero pattern first means that the zeros checked below must have been
    // written by Field_Clear.
    memset(&field, 0x7F, sizeof(field));
    Field_Clear(&field);
    EXPECT_EQ(0, field.cursor);
    EXPECT_EQ(0, field.scroll);
    EXPECT_EQ(256, field.drawWidth);
    EXPECT_EQ(0, field.buffer[0]);
    EXPECT_EQ(0, field.buffer[255]);

    EXPECT_FALSE(Com_LiveUpdateZBarrier("zb_window", "\\health\\5")) << "no barrier asset is loaded";
}

TEST(ComUtils, MigrationBufferIsHandedOverOnce)
{
    FilesTest_InitBase();
    // Setting a buffer asserts that none is held, so whatever an earlier test left must go first.
    Migration_ClearBuffer();
    uint8_t buffer[16] = {};
    Migration_SetBuffer(buffer, sizeof(buffer));
    // The buffer was zeroed, so 0xAA at both ends shows that setting it fills it over its full
    // length.
    EXPECT_EQ(0xAA, buffer[0]);
    EXPECT_EQ(0xAA, buffer[15]);
    EXPECT_EQ(buffer, migrationGlob.buffer);
    {
        FilesAssertCapture asserts;
        uint8_t other[4];
        Migration_SetBuffer(other, sizeof(other));
        EXPECT_TRUE(asserts.Saw("(!migrationGlob.buffer)"));
    }
    // The global must not keep a pointer to these local arrays once the test returns.
    Migration_ClearBuffer();
}
