// The server message reader: body limits, reliable server commands, illegible codes, the game
// state as the server writes it (config strings, header, client number, world blocks) and the
// system info's reach into the dvars.
#include "client/cl_parse.h"

#include <gtest/gtest.h>

#include "client/cl_migration.h"

#include <cstring>
#include <string>
#include <vector>

#include "bgame/bg_factions.h"
#include "cgame/cg_main.h"
#include "client/cl_gamestate.h"
#include "game/g_team.h"
#include "qcommon/com_error.h"
#include "qcommon/dvar.h"
#include "qcommon/msg.h"
#include "support/client_harness.h"
#include "support/engine_env.h"
#include "support/files_test_support.h"
#include "support/loc_test_support.h"
#include "support/string_table_builder.h"
#include "support/unlockables_tables.h"
#include "universal/com_constantconfigstrings.h"

namespace {

// Builds server message bodies byte by byte or through the client harness, runs them through
// CL_ParseServerMessage and checks what reaches the client's records, config strings, team colours
// and dvars. A body can fail in two ways that the tests keep apart: an illegible one leaves the
// message marked as overflowed, which Parse reports as false, while a refused one raises an error
// that EngineEnv_Raises catches. The fixture starts from a connected local client with empty
// config strings and undoes the global colours and tables afterwards.
class ClientParseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The empty default table has to be in place before a game state is parsed, because
        // loading a map's constant config strings falls back on it. TearDown runs before the
        // members are destroyed, so the table still exists when the strings are ended there.
        ClientHarness_BeginWithoutConstantConfigStrings(&fallback);
        harness.AllocateLocalClients();
        harness.ActivateLocalClient(0, CA_CONNECTED);
        CL_ClearConfigStrings();
    }
    void TearDown() override
    {
        // A parsed game state loads the team colours.
        BG_ResetFactionColors();
        ClientHarness_EndConfigStrings();
    }

    // A raw (method byte 0) body around the commands.
    static std::vector<uint8_t> RawBody(const std::vector<uint8_t> &commands)
    {
        // The leading 0 says that the rest is not compressed, so tests can write command codes as
        // plain bytes.
        std::vector<uint8_t> body{0};
        body.insert(body.end(), commands.begin(), commands.end());
        return body;
    }
    static bool Parse(std::vector<uint8_t> &body)
    {
        msg_t msg;
        MSG_InitReadOnly(&msg, body.data(), static_cast<int>(body.size()));
        MSG_BeginReading(&msg);
        CL_ParseServerMessage(0, &msg);
        // The parser returns nothing. An unknown code or a missing end shows only in the overflow
        // flag, so true here means the body was legible to its end.
        return !msg.overflowed;
    }
    static std::string Get(int index) { return ClientHarness_ConfigString(index); }

    ClientHarness harness;
    // A map without a table gets the empty default table in its place.
    StringTableBuilder fallback{"mp/defaultStringTable.csv", {}};
};

TEST_F(ClientParseTest, BodySizeLimitAndIllegibleCodes)
{
    // 65536 unread bytes: the method byte, nops and the end.
    std::vector<uint8_t> commands(CL_MESSAGE_BUFFER_SIZE - 2, 0);
    commands.push_back(14);
    std::vector<uint8_t> body = RawBody(commands);
    ASSERT_EQ(65536u, body.size());
    EXPECT_FALSE(EngineEnv_Raises([&] { EXPECT_TRUE(Parse(body)); }));

    // One more nop makes 65537 bytes. This must raise the error and not just read as illegible,
    // since the body would not fit the message buffer.
    body.insert(body.begin() + 1, 0);
    EXPECT_TRUE(EngineEnv_Raises([&] { Parse(body); }));
    EXPECT_STREQ("Compressed msg overflow in CL_ParseServerMessage", com_errorMessage);
    EngineEnv_ClearPendingError();

    struct Case {
        std::vector<uint8_t> commands;
        bool legible;
    } cases[] = {
        {{0, 0, 14}, true},
        {{5}, false},   // entity cache: not for the client
        {{11}, false},  // download
        {{13}, false},  // server commands
        {{200}, false}, // no such code
        {{0, 0}, false}, // exhausted without the end
    };
    for (const Case &c : cases) {
        // The codes are judged after the method byte. {0, 0, 14} reads two nops and the end, while
        // {0, 0} runs out of bytes looking for a 14 and so counts as illegible.
        std::vector<uint8_t> b = RawBody(c.commands);
        EXPECT_EQ(c.legible, Parse(b)) << int(c.commands[0]);
    }
}

TEST_F(ClientParseTest, ServerCommandsNewerThanTheLastAreStored)
{
    ClientConnection *clc = CL_GetLocalClientConnection(0);
    // With 4 as the last command seen, 5 is new, 3 is then old, and 134 is new again even though
    // it skips many numbers.
    clc->serverCommandSequence = 4;
    uint8_t buffer[256];
    msg_t msg;
    MSG_Init(&msg, buffer, sizeof(buffer));
    MSG_WriteByte(&msg, 0); // raw
    for (int sequence : {5, 3, 134}) {
        MSG_WriteByte(&msg, 10);
        MSG_WriteLong(&msg, sequence);
        MSG_WriteString(&msg, ("cmd " + std::to_string(sequence)).c_str());
    }
    MSG_WriteByte(&msg, 14);
    std::vector<uint8_t> body(buffer, buffer + msg.cursize);
    // Slot 3 is where command 3 would be stored. The marker shows that the old command was read
    // past without being written.
    std::strcpy(clc->serverCommands[3], "kept");
    ASSERT_TRUE(Parse(body));
    EXPECT_EQ(134, clc->serverCommandSequence);
    EXPECT_STREQ("cmd 5", clc->serverCommands[5]);
    EXPECT_STREQ("kept", clc->serverCommands[3]);
    // The store is a ring of 128 commands, indexed by the low seven bits: 134 & 127 is 6, so
    // command 134 lands in slot 6.
    EXPECT_STREQ("cmd 134", clc->serverCommands[134 & 127]);
}

static std::vector<uint8_t> GameState(const ClientGameStateSpec &spec)
{
    // The 64 KB buffer is static to keep it off the stack. Calls reuse it, which is fine because
    // MSG_Init starts the message over and the caller gets its own copy of the bytes written.
    static uint8_t buffer[65536];
    msg_t msg;
    MSG_Init(&msg, buffer, sizeof(buffer));
    ClientHarness_WriteGameState(&msg, spec);
    return std::vector<uint8_t>(buffer, buffer + msg.cursize);
}

TEST_F(ClientParseTest, GameStateFillsTheStoreAndStartsLoading)
{
    std::vector<uint8_t> body = GameState({});
    // Both outcomes are checked: no error was raised, and the message was legible to its end. The
    // values compared below differ from one another, so a field read out of order would show.
    ASSERT_FALSE(EngineEnv_Raises([&] { EXPECT_TRUE(Parse(body)); })) << com_errorMessage;
    ClientConnection *clc = CL_GetLocalClientConnection(0);
    EXPECT_EQ("\\sv_hostname\\room", Get(0));
    EXPECT_EQ("", Get(2));
    EXPECT_EQ(42, CL_GetLocalClientGlobals(0)->serverId);
    EXPECT_EQ(0x55, cls.gameState.gameInformation);
    // The client game reads the game state's last word.
    EXPECT_EQ(0x1357, CG_GetGameStateValue());
    EXPECT_EQ(3, clc->clientNum);
    EXPECT_EQ(1234, clc->checksumFeed);
    EXPECT_EQ(7, clc->serverCommandSequence);
    // The fixture started the client at CA_CONNECTED, so the parsed game state itself moves it on
    // to CA_LOADING.
    EXPECT_EQ(CA_LOADING, CL_GetLocalClientConnectionState(0));
}

TEST_F(ClientParseTest, AGameStateStartsTheRecordAfreshButAHostSwitchKeepsTheInput)
{
    for (const int migration : {0, 1}) {
        ClientActive *cl = CL_GetLocalClientGlobals(0);
        // The values are set anew on each pass, because the first pass, without a migration,
        // clears them all.
        cl->stance = 2;
        cl->stanceHoldStartTime = 900;
        cl->cmdWeapon.weaponData = 17;
        cl->entityBaselines[5].number = 5;
        cl->serverTime = 123456;
        harness.ActivateLocalClient(0, CA_CONNECTED);
        // A host switch starts by keeping the input; the new host's game state follows.
        if (migration)
            CL_SaveMigrationInputState(0);
        CL_SetLocalClientMigrationState(0, migration);
        std::vector<uint8_t> body = GameState({});
        ASSERT_FALSE(EngineEnv_Raises([&] { EXPECT_TRUE(Parse(body)); })) << com_errorMessage;
        // The baselines and the server time belong to the old server, so they are cleared in both
        // passes. Only the player's input differs between them.
        EXPECT_EQ(0, cl->entityBaselines[5].number) << "migration " << migration;
        EXPECT_EQ(0, cl->serverTime) << "migration " << migration;
        EXPECT_EQ(migration ? 2 : 0, cl->stance) << "migration " << migration;
        EXPECT_EQ(migration ? 900 : 0, cl->stanceHoldStartTime) << "migration " << migration;
        EXPECT_EQ(migration ? 17u : 0u, cl->cmdWeapon.weaponData) << "migration " << migration;
        // The migration state must not stay set after the test, nor reach the next pass.
        CL_SetLocalClientMigrationState(0, 0);
    }
}

TEST_F(ClientParseTest, AGameStateGivesTheTeamsTheColoursOfTheMapsFactions)
{
    UnlockablesTables tables;
    tables.Table("mp/factiontable.csv", {{"fac_red", "TEAM_ALLIES", "255", "0", "0"},
                                         {"fac_blue", "TEAM_AXIS", "0", "0", "255"},
                                         {"fac_green", "TEAM_THREE", "0", "255", "0"}});
    // The map row names the allies' faction and then the axis one, and it crosses the teams given
    // in the faction table: mp_test gives allies fac_blue. Colours taken from the faction table's
    // own team column would come out swapped, and the default row would make both teams green.
    tables.Table("mp/mapsTable.csv", {{"default", "fac_green", "fac_green"}, {"mp_test", "fac_blue", "fac_red"}});
    std::vector<uint8_t> body = GameState({});
    ASSERT_FALSE(EngineEnv_Raises([&] { EXPECT_TRUE(Parse(body)); })) << com_errorMessage;
    float allies[4];
    float axis[4];
    float three[4];
    BG_GetTeamColor(TEAM_ALLIES, allies);
    BG_GetTeamColor(TEAM_AXIS, axis);
    BG_GetTeamColor(TEAM_THREE, three);
    EXPECT_EQ(0.0f, allies[0]) << "the map gives allies the blue faction";
    // The table's 0 to 255 is scaled to 0 to 1, so blue 255 becomes 1.0. The table has no alpha
    // column, yet the colour gets an alpha of 1, as the last check shows.
    EXPECT_EQ(1.0f, allies[2]);
    EXPECT_EQ(1.0f, axis[0]);
    EXPECT_EQ(0.0f, axis[2]);
    EXPECT_EQ(1.0f, three[1]) << "a third team goes by its name";
    EXPECT_EQ(1.0f, three[3]);
}

// The menu zone's game state clears the constant config strings, whatever table an earlier map
// loaded or the asset database holds under the menu zone's name.
TEST_F(ClientParseTest, TheMenuZonesGameStateClearsTheConstantConfigStrings)
{
    StringTableBuilder earlier{"mp/configStrings/configStrings_mp_earlier.csv", {{"earlier"}}};
    earlier.Link();
    StringTableBuilder menus{"mp/configStrings/configStrings_ui_mp.csv", {{"menus"}}};
    // A table under the menu zone's name is made available on purpose. If the parser looked it up,
    // the checksum would no longer be 0.
    menus.Link();
    CCS_LoadConstantConfigStrings("mp_earlier", "tdm");
    // This confirms that the earlier map's table really was loaded; without it the final check for
    // 0 could pass with nothing to clear.
    ASSERT_NE(0, CCS_GetChecksum());
    std::vector<uint8_t> body = GameState({.mapName = "ui_mp"});
    ASSERT_FALSE(EngineEnv_Raises([&] { EXPECT_TRUE(Parse(body)); })) << com_errorMessage;
    EXPECT_EQ(0, CCS_GetChecksum()) << "the server sent none and the client has none";
    EXPECT_STREQ("", CCS_GetConstConfigString(0));
}

// Every game state clears the table before it loads the map's own (the developer print shows it).
TEST_F(ClientParseTest, AMapsGameStateClearsTheConstantConfigStringsBeforeLoadingItsTable)
{
    const dvar_t *developer = Dvar_FindVar("developer");
    const int developerWas = developer ? Dvar_GetInt(developer) : 0;
    // The two prints compared below appear with developer set to 1. The old value is kept and
    // restored, since dvars are shared between tests.
    EngineEnv_SetInt("developer", 1);
    std::string text;
    {
        EnginePrintCapture prints;
        std::vector<uint8_t> body = GameState({});
        EXPECT_FALSE(EngineEnv_Raises([&] { EXPECT_TRUE(Parse(body)); })) << com_errorMessage;
        text = prints.Text();
    }
    EngineEnv_SetInt("developer", developerWas);
    // find gives the first place of each text, so the comparison says that the first clearing
    // comes before the first load of this map's table.
    const size_t cleared = text.find("CCS: Cleared\n");
    const size_t loaded = text.find("CCS: CCS_LoadConstantConfigStrings mp/configStrings/configStrings_mp_test.csv");
    ASSERT_NE(std::string::npos, cleared) << text;
    ASSERT_NE(std::string::npos, loaded) << text;
    EXPECT_LT(cleared, loaded);
}

TEST_F(ClientParseTest, MalformedGameStatesAreRefused)
{
    struct Case {
        const char *name;
        ClientGameStateSpec spec;
        const char *error; // a drop error, or null for an illegible message
    } cases[] = {
        {"client 18", {.clientNum = 18}, nullptr},
        {"client -1", {.clientNum = -1}, nullptr},
        {"bad code", {.afterConfigStrings = 5}, nullptr},
        {"cut short", {.worldBlocks = false}, nullptr},
        {"parent dir", {.mapName = "../mp_test"}, "PLATFORM_MISSINGMAP"},
        {"slash", {.mapName = "a/b"}, "PLATFORM_MISSINGMAP"},
        {"backslash", {.mapName = "a\\b"}, "PLATFORM_MISSINGMAP"},
        {"drive", {.mapName = "c:x"}, "PLATFORM_MISSINGMAP"},
        {"empty", {.mapName = ""}, "PLATFORM_MISSINGMAP"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The client is put back to CA_CONNECTED for each case, so that a state left by the one
        // before cannot influence the result.
        harness.ActivateLocalClient(0, CA_CONNECTED);
        std::vector<uint8_t> body = GameState(c.spec);
        // A raised error leaves Parse before it can return, and legible then keeps its starting
        // value. It is therefore checked only in the cases that expect no error.
        bool legible = true;
        const bool raised = EngineEnv_Raises([&] { legible = Parse(body); });
        EXPECT_EQ(c.error != nullptr, raised);
        if (c.error) {
            EXPECT_STREQ(c.error, com_errorMessage);
        } else {
            EXPECT_FALSE(legible);
        }
        if (c.spec.clientNum < 0 || c.spec.clientNum >= 18) {
            // The number has to be checked before it is stored: a refused 18 or -1 must not be
            // left in the record for later use as an index.
            EXPECT_EQ(0, CL_GetLocalClientConnection(0)->clientNum);
        }
        EngineEnv_ClearPendingError();
    }
}

TEST_F(ClientParseTest, SystemInfoSetsOnlyItsOwnAndUnknownDvars)
{
    // Four existing dvars cover the choices: the 0x8 flag alone lets the server's value in, while
    // read-only or write-protected on top of it, or no flag at all, keeps "old".
    const dvar_t *own = Dvar_RegisterString("cl_parse_own", "old", 0x8, "");
    const dvar_t *readOnly = Dvar_RegisterString("cl_parse_readonly", "old", 0x8 | DVAR_READONLY, "");
    const dvar_t *protectedDvar = Dvar_RegisterString("cl_parse_protected", "old", 0x8 | DVAR_WRITEPROTECTED, "");
    const dvar_t *plain = Dvar_RegisterString("cl_parse_plain", "old", 0, "");
    // With cheats on, as the server runs them in tests, no cheat dvar is reset.
    CL_StoreConfigString(1, "\\sv_cheats\\1\\cl_parse_own\\new\\cl_parse_readonly\\new\\cl_parse_protected\\new"
                            "\\cl_parse_plain\\new\\cl_parse_unknown\\new");
    CL_ApplySystemInfo(0);
    EXPECT_STREQ("new", Dvar_GetString(own));
    EXPECT_STREQ("old", Dvar_GetString(readOnly));
    EXPECT_STREQ("old", Dvar_GetString(protectedDvar));
    EXPECT_STREQ("old", Dvar_GetString(plain));
    // A name the client does not know is created with the server's value, so the lookup must now
    // find it.
    const dvar_t *unknown = Dvar_FindVar("cl_parse_unknown");
    ASSERT_NE(nullptr, unknown);
    EXPECT_STREQ("new", Dvar_GetString(unknown));
}

} // namespace
