// The game state of a migrated match: the header checks before anything changes, the sentinels
// between the sections, the bounds on what the image holds, and the full load in G_InitGame.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "bgame/bg_state.h"
#include "bgame/bg_weapon_fields.h"
#include "bgame/bg_weapons.h"
#include "clientscript/scr_variable.h"
#include "game/g_main.h"
#include "game/g_save_image.h"
#include "game/g_scr_const.h"
#include "game/g_spawnvars.h"
#include "game/g_save_image_test_support.h"
#include "game/g_test_support.h"
#include "game/g_weapon_register.h"
#include "qcommon/com_dvars.h"
#include "qcommon/com_error.h"
#include "qcommon/dvar.h"
#include "qcommon/net_oob.h"
#include "server/server.h"
#include "server/sv_init.h"
#include "server/sv_migration.h"
#include "support/engine_env.h"
#include "support/save_image_writer.h"
#include "support/weapon_def_writer.h"

namespace {

class SaveImageTest : public MigratedStartTest {
protected:
    SaveImageWriter Writer() const
    {
        return SaveImageWriter(Dvar_GetInt(com_maxclients), {{CS_GAME_INFO_FOR_TEST, "\\winner\\0"}, {2500, "saved"}});
    }

    std::string Configstring(int index)
    {
        char text[1024];
        SV_GetConfigstring(index, text, sizeof(text));
        return text;
    }

    std::string LoadHeaderAndLevel(SaveImageWriter &writer, bool keepChecksum = false)
    {
        writer.Finish(keepChecksum);
        writer.Install();
        return DropErrorOf([] {
            SaveGame *save = nullptr;
            G_LoadGame(&save);
        });
    }

    static constexpr int CS_GAME_INFO_FOR_TEST = 21;
};

TEST_F(SaveImageTest, HeaderChecksRefuseTheImageBeforeAnyStateChanges)
{
    SV_SetConfigstring(1009, "live");
    SV_SetMigrationCount(7);
    struct Case {
        int version;
        uint32_t protocol;
        bool badChecksum;
        std::string error;
    };
    const Case cases[] = {
        {1072, 2078, false,
         "\x15G_PreLoadGame: savegame is wrong version (1072, should be 1073)\nfrom the writer"},
        {1073, 2079, false,
         "\x15G_PreLoadGame: savegame has wrong network protocol version (2079.0, should be 2078.0)\nfrom the "
         "writer"},
        {1073, 2078 | (1u << 16), false,
         "\x15G_PreLoadGame: savegame has wrong network protocol version (2078.1, should be 2078.0)\nfrom the "
         "writer"},
        {1073, 2078, true, "\x15G_PreLoadGame: savegame has wrong checksum ("},
    };
    for (const Case &c : cases) {
        SaveImageWriter writer = Writer();
        writer.header.version = c.version;
        writer.header.networkProtocol = c.protocol;
        if (c.badChecksum) {
            writer.Finish();
            writer.header.checksum ^= 1;
        }
        const std::string error = LoadHeaderAndLevel(writer, c.badChecksum);
        EXPECT_EQ(0u, error.find(c.error)) << error;
        EXPECT_EQ("live", Configstring(1009));
        EXPECT_EQ(7, SV_GetMigrationCount());
    }
}

TEST_F(SaveImageTest, ABrokenSentinelReportsTheIntsReadBeforeIt)
{
    for (int id : {SAVE_SENTINEL_DVARS, SAVE_SENTINEL_CONFIGSTRINGS}) {
        SaveImageWriter writer = Writer();
        writer.BreakSentinel(id, 9);
        EXPECT_EQ("Save data misalignment.  Read 9 ints from sentinel block " + std::to_string(id) + ".\n",
                  LoadHeaderAndLevel(writer));
    }
}

TEST_F(SaveImageTest, LengthsAndCountsBeyondTheirLimitsAreRefused)
{
    SaveImageWriter longText = Writer();
    // The length of config string 0, the first after the three level ints.
    longText.segments[SAVE_SEGMENT_LEVEL][12] = 0x00;
    longText.segments[SAVE_SEGMENT_LEVEL][13] = 0x08;
    EXPECT_EQ("GAME_ERR_SAVEGAME_BAD", LoadHeaderAndLevel(longText));

    SaveImageWriter bodySize = Writer();
    bodySize.Finish();
    bodySize.Install();
    SaveMemory_GetSave(0)->header.bodySize = static_cast<int32_t>(bodySize.Body().size()) + 1;
    EXPECT_EQ("GAME_ERR_SAVEGAME_BAD", DropErrorOf([] {
                  SaveGame *save = nullptr;
                  G_LoadGame(&save);
              }));
    EXPECT_EQ("GAME_ERR_SAVEGAME_BAD", DropErrorOf([] { G_SaveRemapModel(512); }));
}

// Before a saved game is read, what an earlier level left loaded goes: its script constants and
// the players' animation trees.
TEST_F(SaveImageTest, TheUnloadBeforeALoadFreesTheEarlierLevelsScripts)
{
    ASSERT_NE(scr_const.worldspawn, 0u);
    ASSERT_NE(level_bgs.clientinfo[0].pXAnimTree, nullptr);
    G_UnloadForSavedGame(false);
    EXPECT_EQ(scr_const.worldspawn, 0u);
    EXPECT_EQ(level_bgs.clientinfo[0].pXAnimTree, nullptr);
}

TEST_F(SaveImageTest, GameInitStartsTheLevelFromAWriterImage)
{
    ShutdownGame(1);
    SaveImageWriter writer = Writer();
    writer.Finish();
    writer.Install();
    G_ResetEntityParsePoint();
    EnginePrintCapture prints;
    const std::string error = DropErrorOf([] { G_InitGame(kStartTime, 1234, 0, 0, 1); });
    EXPECT_EQ("", error);
    EXPECT_EQ(2, SV_GetMigrationCount());
    EXPECT_TRUE(prints.Saw("Save data is aligned at : 110\n"));
    EXPECT_TRUE(prints.Saw("Read level stuff :  " + std::to_string(MAX_STATIC_ENTITIES) + " 0 0 0 0\n"));
    EXPECT_EQ("saved", Configstring(2500));
    EXPECT_EQ(0, level.initializing);
}

} // namespace

namespace {

// The server ends the game after the drop; nothing of the level had been set up yet.
TEST_F(SaveImageTest, ARefusedImageEndsTheGameCleanly)
{
    ShutdownGame(1);
    std::memset(&level, 0, sizeof(level));
    SaveImageWriter writer = Writer();
    writer.header.version = 1;
    writer.Finish();
    writer.Install();
    G_ResetEntityParsePoint();
    const std::string error = DropErrorOf([] { G_InitGame(kStartTime, 1234, 0, 0, 1); });
    EXPECT_EQ(0u, error.find("\x15G_PreLoadGame: savegame is wrong version")) << error;
    ShutdownGame(1);
    // The fixture's game again, for its own shutdown.
    Migration_ClearBuffer();
    G_ResetEntityParsePoint();
    G_InitGame(kStartTime, 1234, 0, 1, 0);
}

} // namespace

namespace {

// The game segment's counts past the weapon list: the score types after sentinel 50 and the
// glass panes just before sentinel 70; the history's level values (from the start of segment 3):
// an entity count past the entity table or below the reserved entities, a negative list count and
// a config string of 2048 bytes.
TEST_F(SaveImageTest, BadCountsInTheGameAndHistorySegmentsRefuseTheMigratedStart)
{
    struct Case {
        int sentinel; // 0: the start of the history segment
        long offset;  // from the sentinel's position
        int32_t value;
    };
    constexpr long kListCount = 5 * 4 + SAVE_LEVEL_VALUES_BEFORE_LIST;
    const long levelEnd = static_cast<long>(Writer().History(SaveImageWriter::HISTORY_LEVEL).size());
    for (const Case &c : {Case{SAVE_SENTINEL_WEAPONS, SAVE_SENTINEL_INTS * 4, 513}, Case{SAVE_SENTINEL_SPAWN_SYSTEM, -4, 1},
             Case{0, 0, MAX_GENTITIES + 1}, Case{0, 0, MAX_STATIC_ENTITIES - 1}, Case{0, kListCount, -1},
             Case{0, levelEnd - 4, 0x08000800}}) {
        // No weapon config string of the image outlives the refusal into the fixture's restart.
        SaveImageWriter writer(Dvar_GetInt(com_maxclients));
        const auto [segment, at] =
            c.sentinel ? writer.SentinelAt(c.sentinel) : std::pair<int, size_t>{SAVE_SEGMENT_HISTORY, 0};
        std::memcpy(&writer.segments[segment][at + c.offset], &c.value, sizeof(c.value));
        EXPECT_EQ("GAME_ERR_SAVEGAME_BAD", Migrate(writer)) << c.sentinel;
        RestartAfterRefusal();
    }
}

} // namespace

namespace {

// The server clients of the image: a client past the connected state takes its persistent script
// object back from the restored script state; a saved id past the script objects is refused.
class SaveImageServerClientsTest : public SaveImageTest {
protected:
    void SetUp() override
    {
        SaveImageTest::SetUp();
        m_count = Dvar_GetInt(com_maxclients);
        m_clients = m_slots.Install(m_count);
    }
    void TearDown() override
    {
        m_slots.Restore();
        SaveImageTest::TearDown();
    }
    std::string Migrate(uint16_t savedScriptId)
    {
        // No config string of the image outlives a refusal into the fixture's restart.
        SaveImageWriter writer(m_count);
        SaveImageWriter::Bytes slots = SaveImageWriter::ServerClient(CS_ACTIVE, savedScriptId);
        slots.insert(slots.end(), m_count - 1, CS_FREE);
        writer.SetServerClients(slots);
        return SaveImageTest::Migrate(writer);
    }
    // The slot leaves the game as it came: free, holding no script object.
    void FreeClient(server_client_t &cl)
    {
        if (cl.scriptId)
            Scr_RemoveRefToObject(SCRIPTINSTANCE_SERVER, cl.scriptId);
        cl.scriptId = 0;
        cl.header.state = CS_FREE;
    }

    server_client_t *m_clients = nullptr;
    int m_count = 0;

private:
    TestServerClients m_slots;
};

TEST_F(SaveImageServerClientsTest, AClientTakesItsPersistentScriptObjectBackOrABadIdIsRefused)
{
    // Any object of the writer's script state serves: the fourth is its pause array.
    constexpr uint16_t kSavedId = 4;
    ASSERT_EQ("", Migrate(kSavedId));
    EXPECT_EQ(CS_ACTIVE, m_clients[0].header.state);
    EXPECT_NE(0u, m_clients[0].scriptId);
    EXPECT_EQ(gScrVarPub[SCRIPTINSTANCE_SERVER].saveIdMapRev[kSavedId], m_clients[0].scriptId);
    EXPECT_EQ(0u, m_clients[1].scriptId);
    FreeClient(m_clients[0]);

    EXPECT_EQ("GAME_ERR_SAVEGAME_BAD", Migrate(SERVER_VARIABLELIST_PARENT_SIZE));
    EXPECT_EQ(0u, m_clients[0].scriptId);
    FreeClient(m_clients[0]);
    RestartAfterRefusal();
}

} // namespace

namespace {

// The weapons of the image are in use on this server: one its weapon tables knew without the game
// registering it is registered by the load, so its models and hints are loaded and the clients
// are told; a weapon the image does not list stays as it was.
class SaveImageWeaponsTest : public SaveImageTest {
protected:
    int Known(const char *name)
    {
        m_defs.push_back(std::make_unique<WeaponFullDef>());
        WeaponFullDef *full = m_defs.back().get();
        BG_InitWeaponFullDef(full);
        EXPECT_TRUE(BG_ParseWeaponDefFromString(
            full, name, WeaponDef_ConfigString({{"weaponType", "bullet"}, {"inventoryType", "primary"}}).c_str()));
        return BG_RegisterWeaponVariantDef(&full->weapVariantDef);
    }
    // Outlive the game's weapon tables, which the fixture's shutdown clears.
    std::vector<std::unique_ptr<WeaponFullDef>> m_defs;
};

TEST_F(SaveImageWeaponsTest, EveryListedWeaponIsMarkedInUse)
{
    ShutdownGame(1);
    BG_InitWeaponDefs();
    const int rifle = Known("test_rifle_mp");
    const int unlisted = Known("test_pistol_mp");
    ASSERT_EQ(1, rifle);
    G_ResetItemRegistry();
    level.registerItems = 0;
    SaveImageWriter writer = Writer();
    writer.SetWeaponList({"test_rifle_mp"});
    writer.Finish();
    writer.Install();
    G_ResetEntityParsePoint();
    ASSERT_EQ("", DropErrorOf([] { G_InitGame(kStartTime, 1234, 0, 0, 1); }));
    EXPECT_TRUE(G_IsWeaponRegistered(rifle));
    EXPECT_FALSE(G_IsWeaponRegistered(unlisted));
    EXPECT_EQ(1, level.registerItems) << "the registration bits go to the clients";
}

} // namespace
