// Client console commands: the environment, the client information, the marks and active bit of
// local client 0, and the lobby's votes and migration request.
#include "client/cl_commands.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "Nimbrel/bdNet/bdNetImpl.h"
#include "database/db_gump.h"
#include "database/db_test_support.h"
#include "database/db_zones.h"
#include "nb/nb_net.h"
#include "client/cl_gamestate.h"
#include "demo/demo.h"
#include "client/cl_keys.h"
#include "client/client.h"
#include "client/cl_voice.h"
#include "client_mp/party_client.h"
#include "qcommon/msg.h"
#include "qcommon/com_error.h"
#include <cstring>
#include <vector>
#include "client_mp/party_menu_state.h"
#include "client_mp/party_members.h"
#include "ddl/livestats_storage.h"
#include "live/live_base.h"
#include "qcommon/com_sessionmode.h"
#include "support/ddl_builder.h"
#include "support/files_test_support.h"
#include "client/cl_loose_files_test_support.h"
#include "qcommon/files.h"
#include "gfx_d3d/r_init.h"
#include "qcommon/cmd.h"
#include "qcommon/com_quit.h"
#include "qcommon/dvar.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "support/cg_harness.h"
#include "support/client_harness.h"
#include "support/engine_env.h"
#include "support/fastfile_writer.h"
#include "support/nb_loopback_peers.h"
#include "ui/ui_keyboard.h"
#include "ui/ui_menu_data.h"
#include "universal/q_shared.h"
#include "win32/win_net.h"

namespace {

// Registers the client's commands before a test and removes them after it. The harness is a
// member, so it is built before SetUp and destroyed after TearDown, and the commands come and go
// while it exists. Much of what the commands change is global and outlives the fixture, which is
// why many tests put values back themselves.
class ClientCommandsTest : public ::testing::Test {
protected:
    void SetUp() override { CL_InitCommands(); }
    void TearDown() override
    {
        CL_RemoveCommands();
        // Removed here as well as in the test, so that a failed assertion cannot leave the
        // variable to the rest of the process.
        unsetenv("VRN_CLIENT_TEST_ENV");
    }
    // Executes the line at once as local client 0 with controller 0, without going through the
    // command buffer. Text that a command queues there stays until Cbuf_Execute runs. Being
    // static, it can be called from lambdas that capture nothing.
    static void Run(const char *line) { Cmd_ExecuteLineNoItem(0, 0, line); }

    ClientHarness harness;
};

TEST_F(ClientCommandsTest, SetenvJoinsItsValuesAndShowsAVariable)
{
    // With a name and values the command sets the variable and joins the values with a space; with
    // the name alone it prints the variable.
    Run("setenv VRN_CLIENT_TEST_ENV a b");
    ASSERT_NE(nullptr, getenv("VRN_CLIENT_TEST_ENV"));
    EXPECT_STREQ("a b", getenv("VRN_CLIENT_TEST_ENV"));
    EnginePrintCapture prints;
    Run("setenv VRN_CLIENT_TEST_ENV");
    EXPECT_TRUE(prints.Saw("VRN_CLIENT_TEST_ENV=a b\n"));
    unsetenv("VRN_CLIENT_TEST_ENV");
    Run("setenv VRN_CLIENT_TEST_ENV");
    EXPECT_TRUE(prints.Saw("VRN_CLIENT_TEST_ENV undefined\n"));
}

TEST_F(ClientCommandsTest, ClientInfoShowsTheStateAndNoPassword)
{
    // A recognisable value makes a leak visible in the output. The dvar outlives the test, so it
    // is emptied again at the end.
    Dvar_SetFromStringByName("password", "hunter2");
    EnginePrintCapture prints;
    Run("clientinfo");
    EXPECT_TRUE(prints.Saw("--------- Client Information ---------\nstate: 0\nServer: \nUser info settings:\n"));
    EXPECT_FALSE(prints.Saw("hunter2"));
    Dvar_SetFromStringByName("password", "");
}

TEST_F(ClientCommandsTest, LocalClientMarksAndActivation)
{
    // The three flags are the marks expected after the command when the client starts with none.
    // The long names combine marks, while "setclientprimary" sets only its own and does not mark
    // the client as used.
    const struct {
        const char *command;
        bool used;
        bool primary;
        bool active;
    } cases[] = {
        {"setclientbeingused", true, false, false},
        {"setclientbeingusedandactive", true, false, true},
        {"setclientbeingusedandprimary", true, true, false},
        {"setclientbeingusedandprimaryandactive", true, true, true},
        {"setclientprimary", false, true, false},
    };
    for (const auto &c : cases) {
        // The commands add marks and do not clear the others, so without this reset a round would
        // still show the marks of the one before.
        Com_LocalClients_Init();
        Com_LocalClients_SetPrimary(0, false);
        CL_LocalClient_ClearFlags(0, LCF_ACTIVE);
        Run(c.command);
        EXPECT_EQ(c.used, Com_LocalClient_IsBeingUsed(0)) << c.command;
        EXPECT_EQ(c.primary, Com_LocalClient_IsPrimary(0)) << c.command;
        EXPECT_EQ(c.active, CL_LocalClient_IsActive(0)) << c.command;
    }

    // Releasing deactivates and takes the in-use mark; a primary client keeps both under
    // "disableallbutprimaryclients".
    Run("setclientbeingusedandprimaryandactive");
    Run("disableallbutprimaryclients");
    EXPECT_TRUE(CL_LocalClient_IsActive(0));
    // These two commands spare nobody. The client is marked used and active again before each of
    // them, since the first round has taken both away.
    for (const char *release : {"disableallclients", "setclientnotbeingused"}) {
        Run("setclientbeingusedandactive");
        Run(release);
        EXPECT_FALSE(CL_LocalClient_IsActive(0)) << release;
        EXPECT_FALSE(Com_LocalClient_IsBeingUsed(0)) << release;
    }
    // The primary mark set further up is taken away by hand, so that the same command that kept
    // the client before now has to release it.
    Com_LocalClients_SetPrimary(0, false);
    Run("setclientbeingusedandactive");
    Run("disableallbutprimaryclients");
    EXPECT_FALSE(CL_LocalClient_IsActive(0));
}

TEST_F(ClientCommandsTest, LobbyVotesAndMigrationNeedTheirArgumentsAndAHostedLobby)
{
    EnginePrintCapture prints;
    // A valid vote comes first, so the refused ones can be shown to leave it alone: 4 and -1 lie
    // just outside 0 to 3, and after each the stored vote is still 2.
    Run("xpartyveto 2");
    EXPECT_EQ(2, g_lobbyData.vetoVote);
    for (const char *bad : {"xpartyveto", "xpartyveto 4", "xpartyveto -1"}) {
        // Emptied in each round, or the message of an earlier bad line would satisfy the check.
        prints.Clear();
        Run(bad);
        EXPECT_TRUE(prints.Saw("Error: xpartyveto <0|1|2|3>\n")) << bad;
        EXPECT_EQ(2, g_lobbyData.vetoVote) << bad;
    }
    Run("xpartyready 1");
    EXPECT_TRUE(g_lobbyData.ready);
    Run("xpartyready");
    EXPECT_TRUE(prints.Saw("Error: xpartyready <1|0>\n"));
    Run("xpartyready 0");
    EXPECT_FALSE(g_lobbyData.ready);

    Run("migrate");
    EXPECT_TRUE(prints.Saw("Found no party or lobby to migrate\n"));
    prints.Clear();
    // The last argument makes this machine the lobby's host. Only the absence of the refusal is
    // checked after that, not the outcome of the migration.
    harness.HostLobby(&g_lobbyData, netadr_t{}, true);
    Run("migrate");
    EXPECT_FALSE(prints.Saw("Found no party or lobby to migrate\n"));
}

TEST_F(ClientCommandsTest, CmdQueuesItsTextForTheServerOnlyInGame)
{
    harness.AllocateLocalClients();
    EnginePrintCapture prints;
    Run("cmd say hello");
    EXPECT_TRUE(prints.Saw("Not connected to a server.\n"));
    EXPECT_EQ(0, CL_GetLocalClientConnection(0)->reliableSequence);

    // Text is queued for the server only once the connection is active. An empty "cmd" is then
    // dropped without a message and without using up a sequence number.
    harness.ActivateLocalClient(0, CA_ACTIVE);
    prints.Clear();
    Run("cmd");
    EXPECT_EQ("", prints.Text());
    EXPECT_EQ(0, CL_GetLocalClientConnection(0)->reliableSequence);
    Run("cmd say hello there");
    ASSERT_EQ(1, CL_GetLocalClientConnection(0)->reliableSequence);
    // The sequence is raised first and the text stored under the new number, so the first command
    // is found at index 1 and not at 0.
    EXPECT_STREQ("say hello there", CL_GetLocalClientConnection(0)->reliableCommands[1]);
}

// The commands the key bindings and the menus queue exist: the mode switches queue the sibling
// executable and the quit, the gamer card wants its id, the class hot key only asks.
TEST_F(ClientCommandsTest, ModeSwitchGamerCardAndClassHotkeyCommands)
{
    // The buffer may already hold text, so only what is added after this point is compared.
    const int before = cmd_textArray[0].cmdsize;
    const struct {
        const char *command;
        const char *mode;
        const char *arguments;
    } switches[] = {
        {"startZombies", "zm", " +zm"},
        {"startMultiplayer", "mp", ""},
        {"startSingleplayer", "sp", ""},
    };
    for (const auto &c : switches) {
        Run(c.command);
        const std::string exe = Sys_BuildSiblingExeName(c.mode);
        const std::string pending = Sys_GetPendingProcess();
        // The program path is quoted, so the name is followed by a quote and then the arguments.
        // The second check proves that nothing comes after them: the position found plus the name,
        // 2 for the slash and the quote, and the arguments (4 characters for " +zm") must equal
        // the whole length.
        EXPECT_NE(std::string::npos, pending.find("/" + exe + "\"" + c.arguments)) << c.command << ": " << pending;
        EXPECT_EQ(pending.size(), pending.find("/" + exe + "\"" + c.arguments) + exe.size() + 2 +
                                      std::strlen(c.arguments))
            << c.command;
        const std::string queued(reinterpret_cast<const char *>(cmd_textArray[0].data) + before,
                                 cmd_textArray[0].cmdsize - before);
        EXPECT_EQ("quit\n", queued) << c.command;
        // Cutting the buffer back removes the "quit", which would otherwise run the next time the
        // buffer is executed.
        cmd_textArray[0].cmdsize = before;
    }

    EnginePrintCapture prints;
    Run("xshowgamercard");
    EXPECT_TRUE(prints.Saw("usage: xshowgamercard <xuid>\n"));
    // A fresh capture is needed because the first one already holds the usage line.
    EnginePrintCapture shown;
    Run("xshowgamercard 1234567890123");
    EXPECT_FALSE(shown.Saw("usage: xshowgamercard"));

    ASSERT_NE(nullptr, Cmd_FindCommand("chooseclass_hotkey"));
    EnginePrintCapture hotkey;
    Run("chooseclass_hotkey");
    EXPECT_FALSE(hotkey.Saw("Unknown command"));
    EXPECT_EQ(before, cmd_textArray[0].cmdsize);
}

// Only a running client game outside a film's playback can keep the class menu shut (in zombies
// while the menus are busy).
TEST_F(ClientCommandsTest, OnlyARunningClientGameOutsideAFilmKeepsTheClassMenuShut)
{
    // Zombies mode and the busy dvar stay set for all three rounds, so the result depends only on
    // the client game and the film. The menu is kept shut in one case alone: the client game is
    // running and no film is playing.
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, true);
    Dvar_SetFromStringByName("ui_busyBlockIngameMenu", "1");
    struct Case {
        bool cgame;
        bool film;
        bool opens;
    };
    for (const Case &c : {Case{false, false, true}, Case{true, false, false}, Case{true, true, true}}) {
        if (c.cgame)
            CL_LocalClient_SetFlags(0, LCF_CGAME_INITIALIZED);
        else
            CL_LocalClient_ClearFlags(0, LCF_CGAME_INITIALIZED);
        Demo_SetState(c.film ? DEMO_STATE_PLAYING : DEMO_STATE_IDLE);
        EXPECT_EQ(c.opens, CL_CanOpenClassMenu(0)) << c.cgame << c.film;
    }
    // Demo state, client flags, dvar and session mode are shared by the whole process, so they go
    // back to their idle values here.
    Demo_SetState(DEMO_STATE_IDLE);
    CL_LocalClient_ClearFlags(0, LCF_CGAME_INITIALIZED);
    Dvar_SetFromStringByName("ui_busyBlockIngameMenu", "0");
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, false);
}

TEST_F(ClientCommandsTest, StartPartyHostRestartsTheLobbyAsItsHost)
{
    // The test starts as a member of a lobby hosted by peer 1, with another player in slot 2. Both
    // the old host address and that player must be gone afterwards, which shows that the lobby was
    // stopped and begun again and not just taken over.
    const netadr_t formerHost = ClientHarness_PeerAddress(1);
    harness.HostLobby(&g_lobbyData, formerHost, false);
    harness.AddLobbyMember(&g_lobbyData, 2, "Ann", 0x1100000000000002ull);
    // Set by hand, so that the command has a presence session to end.
    g_partyData.session->dyn.sessionHandle = true;
    EnginePrintCapture prints;
    Run("xstartpartyhost");
    EXPECT_FALSE(g_partyData.session->dyn.sessionHandle) << "the party's presence session goes";
    EXPECT_TRUE(prints.Saw("CL_Live_StartPartyHost() was called, calling Party_StopParty\n"));
    EXPECT_TRUE(prints.Saw("Party start @ "));
    EXPECT_TRUE(g_lobbyData.active);
    EXPECT_TRUE(g_lobbyData.areWeHost);
    EXPECT_FALSE(g_lobbyData.asleep);
    EXPECT_EQ(0, g_lobbyData.controllerIndex);
    EXPECT_EQ(2, g_lobbyData.sessionFlags);
    EXPECT_EQ(1, g_lobbyData.privateSlots);
    // No lobby dvar limits the players here: all 18 slots, one of them private.
    EXPECT_EQ(PARTY_MAX_MEMBERS - 1, g_lobbyData.publicSlots);
    EXPECT_EQ(0, g_lobbyData.hostFlags);
    EXPECT_EQ(0, g_lobbyData.matchmakingKind);
    // The former lobby was stopped without keeping its members together.
    EXPECT_EQ(PARTY_MEMBER_FREE, g_lobbyData.members[2].status);
    // The address now stored belongs to the new host, this machine, and no longer to peer 1.
    EXPECT_FALSE(NET_CompareAdr(formerHost, g_lobbyData.hostAddress));
}

TEST_F(ClientCommandsTest, StopCommandsStopTheirLobbiesAndSleep)
{
    // Keeping the members and stopping the lobby are separate results: "xstoppartykeeptogether"
    // makes the lobby inactive but leaves its member entries filled. In the "xstopprivateparty"
    // row they are kept simply because the lobby is not touched. A null print means that no
    // message is checked.
    const struct {
        const char *command;
        const char *print;
        bool lobbyStopped;
        bool partyStopped;
        bool lobbyMembersKept;
    } cases[] = {
        {"xstopparty", "CL_Live_StopParty was called, calling Party_StopParty\n", true, false, false},
        {"xstoppartykeeptogether", "CL_Live_StopPartyKeepPartyTogether was called, calling Party_StopParty\n", true,
         false, true},
        {"xstopprivateparty", "CL_Live_StopPrivateParty was called, calling Party_StopParty\n", false, true, true},
        {"xstopallparties", nullptr, true, true, false},
    };
    for (const auto &c : cases) {
        harness.HostLobby(&g_lobbyData, ClientHarness_PeerAddress(1), false);
        harness.HostLobby(&g_partyData, ClientHarness_PeerAddress(2), false);
        harness.AddLobbyMember(&g_lobbyData, 4, "Ann", 0x1100000000000004ull);
        // A join under way is called off by each of the four commands, even by the one that leaves
        // the lobby running.
        g_lobbyData.joinPending = true;
        g_partyData.session->dyn.sessionHandle = true;
        EnginePrintCapture prints;
        Run(c.command);
        if (c.print) {
            EXPECT_TRUE(prints.Saw(c.print)) << c.command;
        }
        EXPECT_EQ(!c.lobbyStopped, g_lobbyData.active) << c.command;
        EXPECT_EQ(!c.partyStopped, g_partyData.active) << c.command;
        EXPECT_EQ(c.lobbyMembersKept, g_lobbyData.members[4].status != PARTY_MEMBER_FREE) << c.command;
        // The presence session follows the party and not the lobby: its handle is gone exactly in
        // the rounds that stop the party, and so the party sleeps only in those.
        EXPECT_EQ(!c.partyStopped, g_partyData.session->dyn.sessionHandle) << c.command;
        EXPECT_FALSE(g_lobbyData.joinPending) << c.command;
        EXPECT_EQ(c.partyStopped, g_partyData.asleep) << c.command;
        // Both lobbies are emptied, so the next round does not start from members or flags left by
        // this one.
        Party_ResetLobbies();
    }
}

TEST_F(ClientCommandsTest, LoadGumpRefusesWhatNamesNoGumpSlotOrZone)
{
    EnginePrintCapture prints;
    Run("LoadGump");
    EXPECT_TRUE(prints.Saw("Incorrect number of arguments supplied to LoadGump\n"));
    EXPECT_FALSE(DB_IsGumpLoading());
    // The slots 4 and -1 are out of range, where the test below loads into slot 2. The other lines
    // fail on the name, which may not hold a parent folder, a subfolder or a drive.
    for (const char *line : {"LoadGump gump_a 0 4", "LoadGump gump_a 1 -1", "LoadGump ../gump_a 0",
                             "LoadGump dir/gump_a 1", "LoadGump c:gump_a 1"}) {
        Run(line);
        EXPECT_FALSE(DB_IsGumpLoading()) << line;
    }
    EXPECT_FALSE(prints.Saw("DB_LoadGump")) << prints.Text();
}

// Works on a folder of zone files and does not derive from ClientCommandsTest, so its test has to
// register the commands itself.
class ClientGumpCommandTest : public ZoneFolderTest {};

// The scripts' builtin and the restored gump send "loadGump name sync slot": the first number is
// the sync flag, the second the slot.
TEST_F(ClientGumpCommandTest, TheSecondNumberIsTheSlotTheGumpLoadsInto)
{
    RunWithDatabaseThread([this] {
        WriteZone("gump_s", {ZoneAsset_RawFile("gump_s.txt", "gump_s")});
        CL_InitCommands();
        // Two different numbers are used so that a mix-up of flag and slot would show. With the
        // sync flag at 1 the zone is loaded by the time the command returns, and the checks need
        // no waiting. The name then appears in gump_name2, while gump_name1 stays empty.
        Cmd_ExecuteLineNoItem(0, 0, "LoadGump gump_s 1 2");
        EXPECT_TRUE(DB_IsZoneLoaded("gump_s"));
        EXPECT_FALSE(DB_IsGumpLoading());
        EXPECT_STREQ("gump_s", Dvar_GetString(Dvar_FindVar("gump_name2")));
        EXPECT_STREQ("", Dvar_GetString(Dvar_FindVar("gump_name1")));
    });
}

TEST_F(ClientCommandsTest, ShowIpWithoutAPeerStackShowsNothing)
{
    // With a running peer stack the command may have a port to show, so the result would depend on
    // the order of the tests.
    if (nbGetNetImpl() && nbGetNetImpl()->getSocketRouter())
        GTEST_SKIP() << "an earlier test left the peer stack running";
    EnginePrintCapture prints;
    Run("showip");
    EXPECT_FALSE(prints.Saw("Port is"));
}

TEST_F(ClientCommandsTest, LocalServersAsksTenPortsTwiceAndForgetsTheOldList)
{
    if (ip_socket)
        GTEST_SKIP() << "an earlier test left the socket open";
    const dvar_t *show = Dvar_FindByName("showpackets");
    ASSERT_NE(nullptr, show);
    const int oldShow = Dvar_GetInt(show);
    // With "showpackets" on, a send prints a line that can be counted, and 10 ports asked twice
    // make 20 lines. The dvar is put back right after the command, before the checks.
    Dvar_SetInt(show, 1);
    // Entry 5 lies beyond the count of 3. Clearing only the counted entries would leave its port
    // at 7, so the check on it shows that the whole list is wiped.
    cls.numLocalServers = 3;
    cls.localServers[5].adr.port = 7;
    EnginePrintCapture prints;
    Run("localservers");
    Dvar_SetInt(show, oldShow);
    EXPECT_TRUE(prints.Saw("Scanning for servers on the local network...\n"));
    EXPECT_EQ(20, prints.Count("send packet"));
    EXPECT_EQ(0, cls.numLocalServers);
    EXPECT_EQ(0, cls.localServers[5].adr.port);
}

TEST_F(ClientCommandsTest, ConfigStringsListsTheSetOnesWithTheirRangesOnlyInGame)
{
    {
        EnginePrintCapture prints;
        Run("configstrings");
        EXPECT_TRUE(prints.Saw("Not connected to a server.\n"));
    }
    CL_ClearConfigStrings();
    // The indices are chosen at the edges of ranges: 1078 is the first model string and 1589 the
    // last, while 2058 opens the script menus and is left empty.
    CL_StoreConfigString(0, "\\mapname\\mp_room");
    CL_StoreConfigString(1078, "head");
    CL_StoreConfigString(1589, "tail");
    CL_StoreConfigString(2058, "");
    CL_SetLocalClientConnectionState(0, CA_ACTIVE);
    EnginePrintCapture prints;
    Run("configstrings");
    // The text is taken and the strings are cleared before the checks, so an early return from an
    // assertion leaves no config strings behind.
    const std::string text = prints.Stop();
    CL_ClearConfigStrings();
    EXPECT_NE(std::string::npos, text.find("   0: \\mapname\\mp_room\n"));
    const size_t begin = text.find("Begin: CS_MODELS\n");
    const size_t head = text.find("1078: head\n");
    const size_t end = text.find("End: CS_MODELS\n");
    const size_t tail = text.find("1589: tail\n");
    // A failed find gives npos, the largest size_t, and a missing end marker would then pass as
    // coming after "head". The assertions rule that out before the order is compared.
    ASSERT_NE(std::string::npos, begin);
    ASSERT_NE(std::string::npos, end);
    EXPECT_LT(begin, head);
    EXPECT_LT(head, end);
    EXPECT_LT(end, tail) << "the end marker comes before the range's last string";
    // An empty last string closes no range: the script menus' range never ends here.
    EXPECT_NE(std::string::npos, text.find("Begin: CS_SCRIPT_MENUS\n"));
    EXPECT_EQ(std::string::npos, text.find("End: CS_SCRIPT_MENUS\n"));
    // The empty string gets no line of its own, although its index still opens the range.
    EXPECT_EQ(std::string::npos, text.find("2058:"));
}

TEST_F(ClientCommandsTest, TheMenuListingAndTableSelectionAreTheMenusOwnCommands)
{
    const cmd_function_t *list = Cmd_FindCommand("listmenus");
    const cmd_function_t *select = Cmd_FindCommand("selectStringTableEntryInDvar");
    // Comparing the handlers shows more than finding the names would, since a command of the same
    // name could be bound to another function.
    ASSERT_TRUE(list && select);
    EXPECT_EQ(&UI_ListMenus_f, list->function);
    EXPECT_EQ(&UI_SelectStringTableEntryInDvar_f, select->function);
}

TEST_F(ClientCommandsTest, TheServerTwinsHandTheirWorkToTheServerSide)
{
    // On the client side these names only forward their text to the server's command buffer. The
    // work is done by the commands of the same name on the server side, which SV_Cmd_ExecuteString
    // runs directly below.
    for (const char *name : {"vid_restart", "checkinvite", "skip_level", "snd_restart"}) {
        const cmd_function_t *record = Cmd_FindCommand(name);
        ASSERT_NE(nullptr, record) << name;
        EXPECT_EQ(&Cbuf_AddServerText_f, record->function) << name;
    }
    // "vid_restart": a restart only for a display setting that waits latched. The setting is
    // one no earlier test of the process made (a "set" would have made it a plain string).
    const dvar_t *display = nullptr;
    for (const char *name : {"r_mode", "r_monitor", "r_aaSamples", "r_fullscreen"}) {
        if (!Dvar_FindByName(name)) {
            // The latch flag makes a new value wait until a restart. If all four names are already
            // registered, display stays null and this part is skipped.
            display = Dvar_RegisterInt(name, 0, 0, 4, DVAR_LATCH, "test");
            break;
        }
    }
    if (display) {
        r_glob.restartPending = false;
        // Run first with nothing waiting, to show that the command alone does not ask for a
        // restart. Then the value 2 is set from the console and stays latched, and the same
        // command raises the flag.
        SV_Cmd_ExecuteString("vid_restart");
        EXPECT_FALSE(r_glob.restartPending);
        Run(va("%s 2", display->name));
        ASSERT_TRUE(Dvar_HasLatchedValue(display));
        SV_Cmd_ExecuteString("vid_restart");
        EXPECT_TRUE(r_glob.restartPending);
        // Flag and value are both put back. Setting the value that is already in force also drops
        // the latched one, which the assertion confirms.
        r_glob.restartPending = false;
        Dvar_SetInt(display, 0);
        ASSERT_FALSE(Dvar_HasLatchedValue(display));
    }

    // Without a level the level script hears nothing, and nothing fails.
    SV_Cmd_ExecuteString("skip_level");
    // With no server running the sound restarts (no device here: nothing more happens).
    EnginePrintCapture prints;
    SV_Cmd_ExecuteString("snd_restart");
    EXPECT_FALSE(prints.Saw("Listen server cannot sound restart.\n"));
    // With the output's device lists (enumerations) the chosen name's slot becomes the device.
    static const char *devices[] = {"first", "second", nullptr};
    const dvar_t *guid = Dvar_FindByName("sd_xa2_device_guid");
    const dvar_t *name = Dvar_FindByName("sd_xa2_device_name");
    if (!guid)
        guid = Dvar_RegisterEnum("sd_xa2_device_guid", devices, 0, 1, "test");
    if (!name)
        name = Dvar_RegisterEnum("sd_xa2_device_name", devices, 0, 0, "test");
    // The test needs a second entry to choose and a text at the current position of both dvars,
    // because the restoring below sets them by text and not by index.
    if (guid->type == DVAR_TYPE_ENUM && name->type == DVAR_TYPE_ENUM && guid->domain.enumeration.stringCount > 1 &&
        name->domain.enumeration.stringCount > 1 && name->domain.enumeration.strings[1] &&
        name->domain.enumeration.strings[Dvar_GetInt(name)] && guid->domain.enumeration.strings[1] &&
        guid->domain.enumeration.strings[Dvar_GetInt(guid)]) {
        // (A sound output that forgot its device list leaves the slots' texts empty: nothing to pick.)
        const int guidBefore = Dvar_GetInt(guid);
        const int nameBefore = Dvar_GetInt(name);
        // The two lists run in parallel: choosing the name in slot 1 must make the restart move
        // the device id to slot 1 as well.
        Dvar_SetString(name, name->domain.enumeration.strings[1]);
        SV_Cmd_ExecuteString("snd_restart");
        EXPECT_EQ(1, Dvar_GetInt(guid));
        Dvar_SetString(name, name->domain.enumeration.strings[nameBefore]);
        Dvar_SetString(guid, guid->domain.enumeration.strings[guidBefore]);
    }
}

TEST_F(ClientCommandsTest, ListenInCommandsNeedAClientGameAndAClientOfTheMatch)
{
    // No client game (the dedicated server): nothing is touched, nothing fails.
    Run("shoutcastAddListenIn 3");
    Run("shoutcastSetListenIn");

    CgHarness cgame;
    cgame.Init();
    CL_InitCommands();
    CgameGlobals *cg = CG_GetLocalClientGlobals(0);
    ASSERT_NE(nullptr, cg);
    // The rows build on one another, as the mask is not reset between them. "Set" fills the bits
    // of 18 clients (0x3FFFF), and removing client 17 clears the top one (0x1FFFF). Numbers
    // outside 0 to 17, a missing argument and a surplus one leave the mask alone. Adding client 4
    // to the emptied mask gives 1 << 4 = 0x10.
    const struct {
        const char *line;
        uint32_t maskAfter;
    } cases[] = {
        {"shoutcastSetListenIn", 0x3FFFFu},
        {"shoutcastRemoveListenIn 17", 0x1FFFFu},
        {"shoutcastRemoveListenIn 18", 0x1FFFFu},
        {"shoutcastRemoveListenIn -1", 0x1FFFFu},
        {"shoutcastRemoveListenIn", 0x1FFFFu},
        {"shoutcastRemoveListenIn 1 2", 0x1FFFFu},
        {"shoutcastResetListenIn", 0u},
        {"shoutcastAddListenIn 4", 0x10u},
    };
    for (const auto &c : cases) {
        Run(c.line);
        EXPECT_EQ(c.maskAfter, cg->shoutcasterListenMask) << c.line;
    }
}

TEST_F(ClientCommandsTest, PackListsAndSilentScreenshotSizes)
{
    EnginePrintCapture prints;
    Run("fs_openedList");
    Run("fs_referencedList");
    EXPECT_TRUE(prints.Saw("Opened XQD Names: "));
    EXPECT_TRUE(prints.Saw("Referenced XQD Names: "));
    // Silent screenshot sizes have no effect and print nothing.
    prints.Stop();
    // The capture compares the complete output with an empty string, so any message from these
    // four commands would fail the test.
    EnginePrintCapture quiet;
    for (const char *line : {"hiResScreenshot2", "hiResScreenshot3", "hiResScreenshot4", "hiResScreenshot8"})
        Run(line);
    EXPECT_EQ("", quiet.Stop());
}

TEST_F(ClientCommandsTest, ClearKeyStatesReleasesEveryHeldKey)
{
    KeyboardState *keys = Key_GetKeyboardState(0);
    // The key, its repeat count and the keyboard's overall mark are set separately, because the
    // command has to clear all three.
    keys->keys['w'].down = 1;
    keys->keys['w'].repeats = 4;
    keys->anyKeyDown = 1;
    Run("clearKeyStates");
    EXPECT_EQ(0, keys->keys['w'].down);
    EXPECT_EQ(0, keys->keys['w'].repeats);
    EXPECT_EQ(0, keys->anyKeyDown);
}

TEST_F(ClientCommandsTest, OpenScriptMenuSendsTheParentsSlotAndRefusesAResponseThatEndsTheCommand)
{
    harness.AllocateLocalClients();
    harness.ActivateLocalClient(0, CA_ACTIVE);
    const int uiStarted = cls.uiStarted;
    cls.uiStarted = 1;
    CL_GetLocalClientGlobals(0)->serverId = 77;
    CL_ClearConfigStrings();
    // A script menu's slot is its distance from config string 2058, so this one is slot 2. It is
    // stored as "InGame" and asked for as "ingame", which shows that case does not matter.
    CL_StoreConfigString(2058 + 2, "InGame");
    // The text sent is "mr", the server id, the slot and the response. A menu without a config
    // string is still sent, with slot -1. A response with a semicolon is refused because the text
    // passes through the command buffer, where the rest would run as a command of its own.
    const struct {
        const char *line;
        const char *queued; // null: nothing reaches the server
    } cases[] = {
        {"openScriptMenu ingame changeweapon", "mr 77 2 changeweapon"},
        {"openScriptMenu team_marinesopfor autoassign", "mr 77 -1 autoassign"},
        {"openScriptMenu ingame \"x;quit\"", nullptr},
        {"openScriptMenu ingame", nullptr},
    };
    for (const auto &c : cases) {
        const int before = CL_GetLocalClientConnection(0)->reliableSequence;
        EnginePrintCapture prints;
        Run(c.line);
        // Run only executes the command itself; what it put into the buffer has to be executed
        // before the reliable sequence is read.
        Cbuf_Execute(0, 0);
        const ClientConnection *clc = CL_GetLocalClientConnection(0);
        if (c.queued) {
            ASSERT_EQ(before + 1, clc->reliableSequence) << c.line;
            // The reliable commands are a ring of 128, so the sequence is masked to get the index.
            EXPECT_STREQ(c.queued, clc->reliableCommands[clc->reliableSequence & 127]) << c.line;
        } else {
            EXPECT_EQ(before, clc->reliableSequence) << c.line;
        }
    }
    EnginePrintCapture prints;
    Run("openScriptMenu ingame");
    EXPECT_TRUE(prints.Saw("USAGE: openscriptmenu <parent menu name> <script menu response>\n"));
    CL_ClearConfigStrings();
    cls.uiStarted = uiStarted;
}

} // namespace

namespace {

// Sets session-mode bits for a test and puts the former ones back.
class ScopedSessionModes {
public:
    ScopedSessionModes(std::initializer_list<int> modes)
    {
        for (int mode : modes) {
            // The former value has to be read before the mode is switched on, or the destructor
            // would put back true.
            m_saved.push_back({mode, Com_SessionMode_IsMode(mode)});
            Com_SessionMode_SetMode(mode, true);
        }
    }
    // Runs on an early return from a failed assertion too, so a test cannot leave its modes to the
    // next one.
    ~ScopedSessionModes()
    {
        for (const auto &[mode, was] : m_saved)
            Com_SessionMode_SetMode(mode, was);
    }

private:
    std::vector<std::pair<int, bool>> m_saved;
};

} // namespace

TEST_F(ClientCommandsTest, ALocalPlayerJoinsAPartyOnlyWhereItCanTakeASlot)
{
    EnginePrintCapture prints;
    // Not in a party, then in one with local client 0 unused, then not signed in.
    EXPECT_FALSE(CL_Live_AddLocalPlayerToParty(&g_partyData, 0));
    harness.HostLobby(&g_partyData, netadr_t{}, true);
    EXPECT_FALSE(CL_Live_AddLocalPlayerToParty(&g_partyData, 0));
    harness.UseLocalClient(0, 0);
    EXPECT_FALSE(CL_Live_AddLocalPlayerToParty(&g_partyData, 0));
    harness.SignIn(0, true);

    // The host takes its own player into slot 0, present, and finds it there again.
    ASSERT_TRUE(CL_Live_AddLocalPlayerToParty(&g_partyData, 0));
    EXPECT_EQ(PARTY_MEMBER_PRESENT, g_partyData.members[0].status);
    EXPECT_EQ(0, Party_FindLocalPlayerMember(&g_partyData, 0));
    EXPECT_EQ(1, Party_CountMembers(&g_partyData));
    // Adding a player who is already a member succeeds without taking a second slot, so the count
    // stays at 1.
    ASSERT_TRUE(CL_Live_AddLocalPlayerToParty(&g_partyData, 0));
    EXPECT_EQ(1, Party_CountMembers(&g_partyData));

    // Offline, a party at its player limit takes nobody; online the full table is the limit.
    CL_Live_LeaveParty(&g_partyData, 0);
    EXPECT_TRUE(prints.Saw("PartyState changed at time "));
    EXPECT_EQ(0, Party_CountMembers(&g_partyData));
    // The table is filled with other players under different ids, so the refusals that follow come
    // from the full party and not from finding the own player again.
    for (int i = 0; i < PARTY_MAX_MEMBERS; ++i)
        harness.AddLobbyMember(&g_partyData, i, "Other", 0x1100000000000100ull + i);
    EXPECT_FALSE(CL_Live_AddLocalPlayerToParty(&g_partyData, 0));
    {
        ScopedSessionModes online({SESSIONMODE_ONLINE});
        prints.Clear();
        EXPECT_FALSE(CL_Live_AddLocalPlayerToParty(&g_partyData, 0));
        EXPECT_TRUE(prints.Saw("Unable to add local player to party: no empty party slots\n"));
    }

    // A member of another host's party asks that host: no slot is taken here.
    Party_ResetLobbies();
    harness.HostLobby(&g_partyData, ClientHarness_PeerAddress(3), false);
    // True here means that the request was made, not that the player is in: the other host
    // decides, and the local table stays empty.
    EXPECT_TRUE(CL_Live_AddLocalPlayerToParty(&g_partyData, 0));
    EXPECT_EQ(0, Party_CountMembers(&g_partyData));
}

TEST_F(ClientCommandsTest, LeavingAllPartiesStopsThemForThePrimaryClientAndLeavesThemOtherwise)
{
    harness.UseLocalClient(0, 0);
    harness.SignIn(0, true);
    // The same call is made for a non-primary and a primary client. The first only gives up its
    // own slot, so Ann stays present and both lobbies stay active. The second stops them for
    // everyone.
    for (const bool primary : {false, true}) {
        Com_LocalClients_SetPrimary(0, primary);
        harness.HostLobby(&g_lobbyData, netadr_t{}, true);
        harness.HostLobby(&g_partyData, netadr_t{}, true);
        ASSERT_TRUE(CL_Live_AddLocalPlayerToParty(&g_lobbyData, 0));
        ASSERT_TRUE(CL_Live_AddLocalPlayerToParty(&g_partyData, 0));
        harness.AddLobbyMember(&g_partyData, 5, "Ann", 0x1100000000000005ull);
        CL_Live_LeaveAllParties(0);
        EXPECT_EQ(!primary, Party_IsActive(&g_lobbyData)) << primary;
        EXPECT_EQ(!primary, Party_IsActive(&g_partyData)) << primary;
        // Leaving frees only the own slot; stopping frees every one.
        EXPECT_EQ(-1, Party_FindLocalPlayerMember(&g_partyData, 0)) << primary;
        EXPECT_EQ(primary ? PARTY_MEMBER_FREE : PARTY_MEMBER_PRESENT, g_partyData.members[5].status) << primary;
        Party_ResetLobbies();
    }
}

TEST_F(ClientCommandsTest, LobbyHostCommandsNeedTheHost)
{
    // "xpartygo" needs both the host and a game that is not public, and only that row may start
    // the game. "xupdatepartystate" from a member does nothing and says nothing. A null print asks
    // for silence: neither a failure nor a state change may be printed.
    const struct {
        const char *command;
        bool weHost;
        bool publicGame;
        const char *print;
        bool gameStarting;
    } cases[] = {
        {"xpartygo", false, false, "xpartygo failed: we are not the host\n", false},
        {"xpartygo", true, false, "PartyState changed at time ", true},
        {"xpartygo", true, true,
         "Error, you're trying to use xpartygo when you shouldn't.  This is only for private match.\n", false},
        {"xpartyswitchlobbies", false, false, "xpartyswitchlobbies failed: we are not the host of the lobby\n", false},
        {"xpartyswitchlobbies", true, false, nullptr, false},
        {"xupdatepartystate", true, false, "PartyState changed at time ", false},
        {"xupdatepartystate", false, false, nullptr, false},
    };
    for (const auto &c : cases) {
        harness.HostLobby(&g_lobbyData, ClientHarness_PeerAddress(1), c.weHost);
        harness.AddLobbyMember(&g_lobbyData, 0, "Ann", 0x1100000000000001ull);
        harness.AddLobbyMember(&g_lobbyData, 1, "Bob", 0x1100000000000002ull);
        // Both arms name the list type because a bare braced list cannot be an operand of the
        // conditional operator.
        ScopedSessionModes modes(c.publicGame ? std::initializer_list<int>{SESSIONMODE_ONLINE}
                                              : std::initializer_list<int>{});
        EnginePrintCapture prints;
        Run(c.command);
        const std::string label = std::string(c.command) + (c.weHost ? " host" : " member");
        if (c.print) {
            EXPECT_TRUE(prints.Saw(c.print)) << label;
        } else {
            EXPECT_FALSE(prints.Saw("failed")) << label;
            EXPECT_FALSE(prints.Saw("PartyState changed")) << label;
        }
        EXPECT_EQ(c.gameStarting, g_lobbyData.gameStarting) << label;
        Party_ResetLobbies();
    }
}

TEST_F(ClientCommandsTest, SessionUpdateSetsTheWantedPlayersAndTheLobbysMapAndMapPacks)
{
    EnginePrintCapture prints;
    Run("xupdatepartymappacks");
    EXPECT_TRUE(prints.Saw("Updating party map packs string\n"));
    // Only the base maps (pack 0) are on this host.
    EXPECT_EQ(1u, g_lobbyData.mapPackFlags);

    Dvar_SetFromStringByName("ui_mapname", "mp_yard");
    Dvar_SetFromStringByName("ui_gametype", "tdm");
    harness.HostLobby(&g_lobbyData, netadr_t{}, true);
    // The private slot is taken off the wanted number of players: 18 - 1 = 17 public slots, and 8
    // - 1 = 7 in zombies.
    g_lobbyData.privateSlots = 1;
    Run("xsessionupdate");
    EXPECT_EQ(PARTY_MAX_MEMBERS, g_lobbyData.maxPlayers);
    EXPECT_EQ(PARTY_MAX_MEMBERS - 1, g_lobbyData.publicSlots);
    EXPECT_STREQ("mp_yard", g_lobbyData.mapName);
    EXPECT_STREQ("tdm", g_lobbyData.gameType);
    {
        // Zombies games never want more than 8.
        ScopedSessionModes zombies({SESSIONMODE_ZOMBIES});
        Run("xsessionupdate");
        EXPECT_EQ(8, g_lobbyData.maxPlayers);
        EXPECT_EQ(7, g_lobbyData.publicSlots);
    }
    // Map and game type are dvars that outlive the test, so they are emptied again.
    Dvar_SetFromStringByName("ui_mapname", "");
    Dvar_SetFromStringByName("ui_gametype", "");
}

// The host's update resizes the sessions it advertises: the game session, and in a public online
// game the party's presence session too; a member changes neither.
TEST_F(ClientCommandsTest, SessionUpdateResizesTheHostsSessions)
{
    SessionData *presence = g_partyData.session;
    // The two sessions must be different objects, or a change to one would be read as a change to
    // both.
    ASSERT_TRUE(presence && presence != &g_serverSession);
    const struct {
        const char *name;
        bool publicOnline;
        bool weHost;
        bool gameResized;
        bool presenceResized;
    } cases[] = {
        {"private host", false, true, true, false},
        {"public online host", true, true, true, true},
        {"private member", false, false, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Held by a pointer because the mode is wanted only in some rounds; it ends with the loop
        // body, which puts the former mode back before the next round.
        std::unique_ptr<ScopedSessionModes> online;
        if (c.publicOnline)
            online = std::make_unique<ScopedSessionModes>(std::initializer_list<int>{SESSIONMODE_ONLINE});
        PartyData *party = c.publicOnline ? &g_partyData : &g_lobbyData;
        harness.HostLobby(party, ClientHarness_PeerAddress(4), c.weHost);
        party->privateSlots = 1;
        // Both sessions begin with 3 public and 0 private slots, which a resize would change to 17
        // and 1. A session that still shows the starting numbers and no update mark was therefore
        // left alone. The flags are checked too, since a resize may change only the slots.
        for (SessionData *session : {&g_serverSession, presence}) {
            session->dyn.sessionHandle = true;
            session->dyn.flags = 0x22;
            session->dyn.publicSlots = 3;
            session->dyn.privateSlots = 0;
            session->updateMarked = false;
        }
        Run("xsessionupdate");
        const int wanted = party->maxPlayers;
        EXPECT_EQ(c.gameResized ? wanted - 1 : 3, g_serverSession.dyn.publicSlots);
        EXPECT_EQ(c.gameResized ? 1 : 0, g_serverSession.dyn.privateSlots);
        EXPECT_EQ(c.gameResized, g_serverSession.updateMarked);
        EXPECT_EQ(0x22, g_serverSession.dyn.flags);
        EXPECT_EQ(c.presenceResized ? wanted - 1 : 3, presence->dyn.publicSlots);
        EXPECT_EQ(c.presenceResized, presence->updateMarked);
        Party_ResetLobbies();
        // The sessions are global, so the handle and the slots set above are wiped for the tests
        // that follow.
        g_serverSession.dyn = {};
        presence->dyn = {};
    }
}

TEST_F(ClientCommandsTest, NatOverridesAndPlaylistChoices)
{
    const struct {
        const char *command;
        int natType;
    } nat[] = {{"strictnat", 3}, {"opennat", 1}};
    for (const auto &c : nat) {
        Run(c.command);
        EXPECT_EQ(c.natType, Live_UpdateLocalNATType()) << c.command;
    }
    // Takes the override away again, as it would otherwise hold for the rest of the process.
    Live_SetNATTypeOverride(0);

    // Choosing a game copies the current entry to the previous one, so 4 replaces 2. After the
    // current entry moves to 6, choosing the previous game swaps the two: 4 becomes current and 6
    // previous.
    g_partyMenuState.currentPlaylistEntry = 4;
    g_partyMenuState.previousPlaylistEntry = 2;
    Run("xplaylistchoosegame");
    EXPECT_EQ(4, Party_GetPreviousPlaylistIndex(&g_lobbyData));
    g_partyMenuState.currentPlaylistEntry = 6;
    Run("xplaylistchoosepreviousgame");
    EXPECT_EQ(4, Party_GetCurrentPlaylistIndex(&g_lobbyData));
    EXPECT_EQ(6, Party_GetPreviousPlaylistIndex(&g_lobbyData));
    Party_ResetMenuState();
}

TEST_F(ClientCommandsTest, ForceVoiceFailTellsTheHostOfThePartyItIsIn)
{
    // The lobby's host is a loopback peer of the running peer stack; the party's host is one in
    // the first round and, in the second, an address the stack knows no peer for.
    NbLoopbackPeers peers;
    ASSERT_TRUE(peers.Running());
    // Filled in with the number of the party's host among the loopback peers, which lets the test
    // tell by whom a packet was received.
    int partyPeer = -1;
    const netadr_t lobbyHost = peers.AddPeer();
    const netadr_t partyHost = peers.AddPeer(&partyPeer);
    ASSERT_EQ(NA_IP, lobbyHost.type);
    ASSERT_EQ(NA_IP, partyHost.type);
    for (const bool fails : {false, true}) {
        harness.HostLobby(&g_lobbyData, lobbyHost, false);
        harness.HostLobby(&g_partyData, fails ? NbLoopbackPeers::UnknownPeer() : partyHost, false);
        EnginePrintCapture prints;
        // Lobby and party are both active with different hosts, so the packet shows which one the
        // command prefers. Exactly one may arrive, and it must be at the party's host.
        Run("forcevoicefail 7");
        EXPECT_TRUE(prints.Saw("Telling the server that clientNum 7 can't hear us\n"));
        const std::vector<NbPeerPacket> arrived = peers.Take();
        if (fails) {
            EXPECT_TRUE(arrived.empty()) << "nothing reaches the lobby's host either";
        } else {
            ASSERT_EQ(1u, arrived.size());
            EXPECT_EQ(partyPeer, arrived[0].peer);
            EXPECT_EQ("1canthear 7", std::string(arrived[0].body.begin(), arrived[0].body.end()));
        }
        // The failure message belongs to the second round only. The line that announces the
        // attempt is printed in both, as it comes whether or not the packet can be sent.
        EXPECT_EQ(fails, prints.Saw("Tried to tell the server that client 7 can't hear us but we couldn't send the "
                                    "packet to the server\n"));
        Party_ResetLobbies();
    }
}

TEST_F(ClientCommandsTest, ResetStatsZeroesTheStatsKeepsTheirBackupAndDrops)
{
    const ddlDef_t *ddl = StatsDdlTest_Install();
    std::vector<uint8_t> stats(static_cast<size_t>(DDL_GetBufferSize(ddl)), 0);
    DDL_InitBuffer(stats.data(), static_cast<int>(stats.size()), ddl);
    // The last byte serves as a marker: finding 0 there afterwards shows that the reset reached
    // the end of the buffer.
    stats.back() = 0x5A;
    ASSERT_TRUE(LiveStorage_SetStats(0, stats.data(), static_cast<int>(stats.size())));
    // The command ends by raising a drop error, which has to be caught here. The error stays
    // pending after that and is cleared once its code and message have been read.
    EXPECT_TRUE(EngineEnv_Raises([] { Run("resetStats"); }));
    EXPECT_EQ(ERR_DROP, com_errorCode);
    EXPECT_STREQ("MENU_STATS_RESET", com_errorMessage);
    EngineEnv_ClearPendingError();
    const uint8_t *now = LiveStorage_GetStatsBuffer(0, STATS_LOCATION_NORMAL);
    const uint8_t *backup = LiveStorage_GetBackupStats(0);
    ASSERT_TRUE(now && backup);
    EXPECT_EQ(0, now[stats.size() - 1]);
    // The backup holds the same bytes as the reset stats, so the marker is gone from both.
    // Clearing the stats then takes the backup away as well.
    EXPECT_EQ(0, std::memcmp(now, backup, stats.size()));
    LiveStorage_ClearStats(0);
    EXPECT_EQ(nullptr, LiveStorage_GetBackupStats(0));
}

TEST_F(ClientCommandsTest, TheOnlineFrontEndCommandsAreRegistered)
{
    for (const char *name : {"execcontrollerbindings", "xshowfriendslist", "ui_animate", "ui_resetSelectedPlayerXuid",
                             "sendinstantmessage", "lbreport", "parseBadPacket", "xplaylistreadfromdisk"}) {
        EXPECT_NE(nullptr, Cmd_FindCommand(name)) << name;
    }
    // Without an online login nothing is sent and no argument is needed to stay quiet.
    EnginePrintCapture prints;
    for (const char *line : {"sendinstantmessage", "sendinstantmessage someone hello there", "lbreport",
                             "ui_animate menu", "xshowfriendslist"})
        Run(line);
    // With a name given, the report gets as far as the tracker, which refuses it because there is
    // no valid entity id.
    Run("lbreport kills");
    EXPECT_TRUE(prints.Saw("Tracker: entity id is invalid.\n"));
}

// The on-screen keyboard's commands come and go with the client's own, not with the menus: they
// run where no menu has started (the dedicated server) and survive a menu shutdown.
TEST_F(ClientCommandsTest, TheKeyboardCommandsComeAndGoWithTheClientsOwn)
{
    static const char *const names[] = {"ui_keyboard_new", "ui_keyboard_emailentry", "ui_keyboard_checkvalidemail",
                                        "ui_keyboard_complete", "ui_keyboard_cancel"};
    for (const char *name : names)
        EXPECT_NE(nullptr, Cmd_FindCommand(name)) << name;
    // The first number is the keyboard type, and it is kept in uiKeyboard while the keyboard is
    // open. Cancelling by command and closing by function must both set it back to none, and the
    // command must still exist after the close.
    Run("ui_keyboard_new 7 Name text 16");
    EXPECT_EQ(7, uiKeyboard.keyboardType);
    Run("ui_keyboard_checkvalidemail");
    Run("ui_keyboard_cancel");
    EXPECT_EQ(KEYBOARD_TYPE_NONE, uiKeyboard.keyboardType);
    Run("ui_keyboard_new 7 Name text 16");
    UI_Keyboard_Close();
    EXPECT_EQ(KEYBOARD_TYPE_NONE, uiKeyboard.keyboardType);
    EXPECT_NE(nullptr, Cmd_FindCommand("ui_keyboard_new"));
    CL_RemoveCommands();
    for (const char *name : names)
        EXPECT_EQ(nullptr, Cmd_FindCommand(name)) << name;
    // Registered again so that TearDown finds the commands in the state SetUp left them.
    CL_InitCommands();
}

// Adds a folder of loose files to the command fixture. The files start after the commands are
// registered and stop before they are removed. A pending error is cleared first, since a test here
// may end with one raised.
class ClientCommandFilesTest : public ClientCommandsTest {
protected:
    void SetUp() override
    {
        ClientCommandsTest::SetUp();
        files.Start();
    }
    void TearDown() override
    {
        EngineEnv_ClearPendingError();
        files.Stop();
        ClientCommandsTest::TearDown();
    }

    ClientLooseFiles files;
};

TEST_F(ClientCommandFilesTest, ThePlaylistFileIsReadAndItsAbsenceReportedOncePerProcess)
{
    EnginePrintCapture prints;
    Run("xplaylistreadfromdisk");
    Run("xplaylistreadfromdisk");
    // At most one report, and not exactly one: an earlier test of the same process may already
    // have used it up, which leaves none for this one.
    EXPECT_LE(prints.Count("Unable to find file 'playlists_mp.info'\n"), 1);
    const std::string text = "playlist 1\n";
    ASSERT_TRUE(FS_WriteFile("playlists_mp.info", text.data(), static_cast<int>(text.size())));
    EXPECT_TRUE(Playlist_ReadFromDisk());
    // The loaded size is the length of the file just written, 11 bytes with the newline.
    EXPECT_EQ(static_cast<int>(text.size()), Playlist_GetLoadedSize());
}

TEST_F(ClientCommandFilesTest, ABadPacketFileIsParsedAsAServerMessageForTheFirstClient)
{
    harness.AllocateLocalClients();
    harness.ActivateLocalClient(0, CA_CONNECTED);
    // Header words, then a message with one reliable server command.
    static uint8_t body[256];
    msg_t msg;
    MSG_Init(&msg, body, sizeof(body));
    MSG_WriteLong(&msg, 0);
    MSG_WriteLong(&msg, 0);
    MSG_WriteByte(&msg, 0);
    MSG_WriteByte(&msg, 10);
    // The number written before the text is the command's sequence. It is what
    // serverCommandSequence must show at the end, which proves that the parser got as far as this
    // command.
    MSG_WriteLong(&msg, 1);
    MSG_WriteString(&msg, "print hello");
    MSG_WriteByte(&msg, 14);
    // Only the bytes written so far go into the file, not the whole 256-byte buffer.
    ASSERT_TRUE(FS_WriteFile("badpacket.dat", body, msg.cursize));
    EnginePrintCapture prints;
    // The result is ignored on purpose: whether or not parsing ends in an error, the checks look
    // at what was printed and stored along the way.
    EngineEnv_Raises([] { Run("parseBadPacket"); });
    EXPECT_TRUE(prints.Saw("Time to debug this packet, baby!\n"));
    EXPECT_EQ(1, CL_GetLocalClientConnection(0)->serverCommandSequence);
}
