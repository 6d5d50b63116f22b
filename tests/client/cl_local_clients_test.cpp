// Local clients: connection states and their log line, flags, the active-client and controller
// queries, activation, the mute queries and the player name.
#include "client/client.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>

#include "live/live_base.h"
#include "live/live_players.h"
#include "qcommon/msg.h"
#include "qcommon/netadr.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "support/client_harness.h"
#include "support/engine_env.h"
#include "ui/ui_main.h"
#include "ui/ui_menu_data.h"
#include "ui/ui_menu_def.h"
#include "ui/ui_menus.h"

namespace {

// Googletest builds a new fixture object for each test, so the harness is set up before each test
// body and torn down after it.
class LocalClientsTest : public ::testing::Test {
protected:
    ClientHarness harness;
};

// Developer prints on for the test's length.
class DeveloperPrints {
public:
    // The old value is kept for the destructor; a `developer` dvar that is not found counts as 0.
    DeveloperPrints()
    {
        const dvar_t *developer = Dvar_FindByName("developer");
        m_saved = developer ? Dvar_GetInt(developer) : 0;
        EngineEnv_SetInt("developer", 1);
    }
    // Restoring in the destructor also covers a test that a failed ASSERT leaves early.
    ~DeveloperPrints() { EngineEnv_SetInt("developer", m_saved); }

private:
    int m_saved;
};

TEST_F(LocalClientsTest, WithNoActiveLocalClientTheQueriesAnswerForNone)
{
    EngineAssertCapture asserts;
    EXPECT_EQ(-1, CL_GetFirstActiveLocalClient());
    EXPECT_TRUE(asserts.Saw("CL_GetFirstActiveLocalClient: No active clients."));
    // With no active client the "all" queries hold over an empty set and answer true, while the
    // "any" queries answer false.
    EXPECT_TRUE(CL_AllActiveLocalClientsInGame());
    EXPECT_FALSE(CL_AnyActiveLocalClientInGame());
    EXPECT_FALSE(CL_AnyLocalClientActive());
    EXPECT_FALSE(CL_AnyLocalClientChallenging());
    EXPECT_TRUE(CL_AllLocalClientsDisconnected());
    EXPECT_TRUE(CL_IsFirstActiveLocalClient(0));
    EXPECT_TRUE(CL_IsLastActiveLocalClient(0));
    // As in the dedicated server: no connection or active records, and no local player.
    EXPECT_EQ(nullptr, CL_GetLocalClientConnections());
    EXPECT_EQ(nullptr, CL_GetLocalClientGlobals(0));
    EXPECT_EQ(0, cl_maxLocalClients);
    // The range reaches past both ends of the client numbers: -1 below, and 18, which the session
    // mute test expects to be reported as out of range.
    for (int clientNum = -1; clientNum <= 18; ++clientNum)
        EXPECT_FALSE(CL_IsLocalPlayerClientNum(clientNum)) << clientNum;

    // Whatever the active bit, local client 0 is the last active one.
    harness.ActivateLocalClient(0, CA_ACTIVE);
    EXPECT_TRUE(CL_IsLastActiveLocalClient(0));
    EXPECT_TRUE(CL_IsFirstActiveLocalClient(0));
    EXPECT_EQ(0, CL_GetFirstActiveLocalClient());
    // The count is still 1, so the very first query was the only call in this test that asserted.
    EXPECT_EQ(1, asserts.Count());
}

TEST_F(LocalClientsTest, QueriesOfAnActiveLocalClientFollowTheOrderOfItsState)
{
    const struct {
        connstate_t state;
        bool inGame;
        bool challenging;
        bool disconnected;
    } cases[] = {
        {CA_DISCONNECTED, false, false, true}, {CA_CINEMATIC, false, false, true},
        {CA_UICINEMATIC, false, false, true},  {CA_LOGO, false, false, true},
        {CA_CONNECTING, false, false, false},  {CA_CHALLENGING, false, true, false},
        {CA_CONNECTED, false, false, false},   {CA_SENDINGSTATS, false, false, false},
        {CA_LOADING, false, false, false},     {CA_PRIMED, false, false, false},
        {CA_ACTIVE, true, false, false},
    };
    for (const auto &c : cases) {
        // Each case has to activate the client again, because the end of the previous pass cleared
        // its active bit.
        harness.ActivateLocalClient(0, c.state);
        // With one active local client, "all" and "any" both come down to that client's own
        // answer, so three checks share `inGame`.
        EXPECT_EQ(c.inGame, CL_IsLocalClientInGame(0)) << c.state;
        EXPECT_EQ(c.inGame, CL_AllActiveLocalClientsInGame()) << c.state;
        EXPECT_EQ(c.inGame, CL_AnyActiveLocalClientInGame()) << c.state;
        EXPECT_EQ(c.challenging, CL_AnyLocalClientChallenging()) << c.state;
        // The answer is true for the four states listed up to CA_LOGO and turns false at
        // CA_CONNECTING, before any connection stands.
        EXPECT_EQ(c.disconnected, CL_AllLocalClientsDisconnected()) << c.state;

        // An inactive local client counts for none of them.
        CL_LocalClient_ClearFlags(0, LCF_ACTIVE);
        // Only the flag has gone; the connection state is as set above. Even for CA_ACTIVE "any in
        // game" is now false and "all in game" true.
        EXPECT_TRUE(CL_AllActiveLocalClientsInGame()) << c.state;
        EXPECT_FALSE(CL_AnyActiveLocalClientInGame()) << c.state;
        EXPECT_FALSE(CL_AnyLocalClientChallenging()) << c.state;
        EXPECT_TRUE(CL_AllLocalClientsDisconnected()) << c.state;
    }
}

// A full-screen menu of the primary player counts as every local client being out of the game,
// whatever its connection state; a menu that is not full screen does not.
TEST_F(LocalClientsTest, AFullScreenMenuOfThePrimaryPlayerCountsAsDisconnected)
{
    harness.ActivateLocalClient(0, CA_ACTIVE);
    // The primary mark and `lui_enabled` outlive this test, so both are saved here and put back at
    // the end.
    const bool wasPrimary = Com_LocalClient_IsPrimary(0);
    Com_LocalClients_SetPrimary(0, true);
    // The menus answer for full-screen menus while the scripted front end is off.
    const bool luiWas = Dvar_GetBool(lui_enabled);
    Dvar_SetBool(lui_enabled, false);
    auto menu = std::make_unique<MenuDef>();
    Window_SetDynamicFlags(0, &menu->window, WF_VISIBLE);
    UiContext *dc = UI_GetContext(0);
    const int savedCount = dc->openMenuCount;
    // The menu is pushed by hand and the stack holds a plain pointer to it. The open count must
    // therefore go back before `menu` is destroyed at the end of the test.
    dc->menuStack[dc->openMenuCount++] = {menu.get(), 0};
    // The connection stays at CA_ACTIVE in both passes, so only the menu's `fullscreen` field can
    // change the answer.
    for (const bool fullscreen : {false, true}) {
        menu->fullscreen = fullscreen ? 1 : 0;
        EXPECT_EQ(fullscreen, CL_AllLocalClientsDisconnected()) << fullscreen;
    }
    // Putting the count back takes the menu off the stack. It was last full screen, so the false
    // answer below shows that only open menus count.
    dc->openMenuCount = savedCount;
    EXPECT_FALSE(CL_AllLocalClientsDisconnected());
    Com_LocalClients_SetPrimary(0, wasPrimary);
    Dvar_SetBool(lui_enabled, luiWas);
}

TEST_F(LocalClientsTest, SettingAStateWritesOneDeveloperLineNamingIt)
{
    DeveloperPrints developer;
    // An eight-digit number in brackets, local client 0 and the state's name. `regex_match` has to
    // cover the whole text, so a second line or any extra print fails the test.
    static const std::regex line(R"(^\[(\d{8})\] 0: (CA_[A-Z]+)\n$)");
    for (int state = CA_DISCONNECTED; state < CA_COUNT; ++state) {
        // A new capture for each state keeps the earlier states' lines out of the text that is
        // matched.
        EnginePrintCapture prints;
        CL_SetLocalClientConnectionState(0, static_cast<connstate_t>(state));
        const std::string text = prints.Stop();
        std::smatch match;
        ASSERT_TRUE(std::regex_match(text, match, line)) << text;
        // The name table is indexed by the state's value, so its entries must stay in the order of
        // `connstate_t`.
        EXPECT_EQ(connstateNames[state], match[2].str());
        EXPECT_EQ(state, CL_GetLocalClientConnectionState(0));
    }
    EnginePrintCapture prints;
    CL_SetLocalClientConnectionState(0, CA_SENDINGSTATS);
    EXPECT_EQ(1, prints.Count("\n"));
    EXPECT_TRUE(prints.Saw("] 0: CA_SENDINGSTATS\n"));

    // Without developer prints the state changes quietly.
    EngineEnv_SetInt("developer", 0);
    // A capture of its own, so that the line caught above cannot make this text non-empty.
    EnginePrintCapture quiet;
    CL_SetLocalClientConnectionState(0, CA_LOADING);
    EXPECT_EQ("", quiet.Stop());
    EXPECT_EQ(CA_LOADING, CL_GetLocalClientConnectionState(0));
}

TEST_F(LocalClientsTest, FlagReadersGiveTheirOwnBitOnly)
{
    // Each flag is paired with the function that reads it; a new flag with a reader needs a row
    // here.
    const struct {
        uint32_t bit;
        bool (*reader)(int);
    } cases[] = {
        {LCF_ACTIVE, CL_LocalClient_IsActive},
        {LCF_RUNNING, CL_LocalClient_IsRunning},
        {LCF_INVITED, CL_LocalClient_IsInvited},
        {LCF_CGAME_INITIALIZED, CL_LocalClient_IsCGameInitialized},
        {LCF_HUD_WITH_UI, CL_LocalClient_DrawsHudWithUI},
    };
    for (const auto &c : cases) {
        // Every bit except the reader's own is set first, so a reader that tests a wrong or a
        // wider mask answers true here and fails.
        CL_LocalClient_SetFlags(0, ~c.bit);
        EXPECT_FALSE(c.reader(0)) << c.bit;
        CL_LocalClient_SetFlags(0, c.bit);
        EXPECT_TRUE(c.reader(0)) << c.bit;
        CL_LocalClient_ClearFlags(0, c.bit);
        EXPECT_FALSE(c.reader(0)) << c.bit;
        // Setting adds to the flags and clearing removes only the named bits. Had the second set
        // replaced the word, clearing `c.bit` would have left 0 here instead of `~c.bit`.
        EXPECT_EQ(~c.bit, CL_GetLocalClientState(0)->flags);
        // The next case needs an empty word: a leftover `~c.bit` would include the next reader's
        // bit and break its first check.
        CL_LocalClient_ClearFlags(0, ~0u);
    }
}

TEST_F(LocalClientsTest, DeactivatingDisconnectsOnlyFromConnectingOn)
{
    // CA_LOGO and CA_CONNECTING stand on the two sides of the boundary; the later states show that
    // it holds further on.
    const struct {
        connstate_t state;
        bool disconnects;
    } cases[] = {
        {CA_LOGO, false}, {CA_CONNECTING, true}, {CA_CONNECTED, true}, {CA_ACTIVE, true},
    };
    for (const auto &c : cases) {
        harness.ActivateLocalClient(0, c.state);
        // The disconnect takes effect only for a running client; the next test shows the state
        // staying put without this flag.
        CL_LocalClient_SetFlags(0, LCF_RUNNING);
        // A marker value: 0 afterwards shows that the disconnect went through, 3 that it did not.
        CL_GetLocalClientState(0)->migrationState = 3;
        CL_SetLocalClientActive(0, false);
        EXPECT_FALSE(CL_LocalClient_IsActive(0)) << c.state;
        // CA_CONNECTED, for example, ends as CA_DISCONNECTED with migration state 0, while CA_LOGO
        // keeps both its state and the 3.
        EXPECT_EQ(c.disconnects ? CA_DISCONNECTED : c.state, CL_GetLocalClientConnectionState(0)) << c.state;
        EXPECT_EQ(c.disconnects ? 0 : 3, CL_GetLocalClientMigrationState(0)) << c.state;
        // The player count stays at 1 even though local client 0 has just been deactivated.
        EXPECT_EQ(1, Dvar_GetInt(Dvar_FindByName("splitscreen_playerCount")));
        CL_LocalClient_ClearFlags(0, LCF_RUNNING);
    }
}

TEST_F(LocalClientsTest, ActivationFollowsTheControllerLayerAndRepeatsChangeNothing)
{
    // Without the client side running the disconnect is its first step only: nothing changes.
    harness.ActivateLocalClient(0, CA_CONNECTING);
    // The client is active already, so activating it again must not disturb the connection in
    // progress.
    CL_SetLocalClientActive(0, true);
    EXPECT_EQ(CA_CONNECTING, CL_GetLocalClientConnectionState(0));
    CL_SetLocalClientActive(0, false);
    EXPECT_FALSE(CL_LocalClient_IsActive(0));
    EXPECT_EQ(CA_CONNECTING, CL_GetLocalClientConnectionState(0));

    // Activating while the controller layer has the local client in use sets the bit again;
    // the sync follows the in-use mark both ways.
    EngineAssertCapture asserts;
    // The capture starts just before this call, so the zero count below covers the activation and
    // both syncs.
    CL_SetLocalClientActive(0, true);
    EXPECT_TRUE(CL_LocalClient_IsActive(0));
    Com_LocalClient_SetBeingUsed(0, false);
    CL_SyncLocalClientActive();
    EXPECT_FALSE(CL_LocalClient_IsActive(0));
    Com_LocalClient_SetBeingUsed(0, true);
    CL_SyncLocalClientActive();
    EXPECT_TRUE(CL_LocalClient_IsActive(0));
    EXPECT_EQ(0, asserts.Count());

    // Activating a local client nobody uses is our own fault.
    CL_LocalClient_ClearFlags(0, LCF_ACTIVE);
    Com_LocalClient_SetBeingUsed(0, false);
    // Only the assert is checked; the test makes no claim about the active bit after this call.
    CL_SetLocalClientActive(0, true);
    EXPECT_TRUE(asserts.Saw("Com_LocalClient_IsBeingUsed"));
}

TEST_F(LocalClientsTest, ControllerAndActiveIndexLookups)
{
    harness.UseLocalClient(0, 0);
    harness.ActivateLocalClient(0, CA_ACTIVE);
    EngineAssertCapture asserts;
    // The argument counts among the active clients, so 0 asks for the first of them.
    EXPECT_EQ(0, CL_ControllerIndexFromActiveClient(0));
    EXPECT_EQ(0, CL_LocalActiveIndexFromClientNum(0));
    EXPECT_EQ(0, asserts.Count());

    // Asking for a second active client when there is one asserts and still returns 0, so a caller
    // gets a usable index.
    EXPECT_EQ(0, CL_ControllerIndexFromActiveClient(1));
    EXPECT_TRUE(asserts.Saw("CL_ControllerIndexFromActiveClient() - asked for number 1 but there are only 1 "
                            "active clients"));

    // A local client number outside the range is reported, and changes nothing.
    asserts.Clear();
    CL_LocalClient_SetFlags(1, LCF_RUNNING);
    EXPECT_TRUE(asserts.Saw("localClientNum doesn't index MAX_LOCAL_CLIENTS\n\t1 not in [0, 1)"));
    // The flag meant for index 1 must not land on local client 0.
    EXPECT_FALSE(CL_LocalClient_IsRunning(0));
}

TEST_F(LocalClientsTest, LocalPlayerClientNumNeedsAnAllocatedClientPastLoading)
{
    // The number is set before the first query, so the false answer there comes from the missing
    // allocation and not from a different number.
    harness.SetClientGameClientNum(5);
    harness.ActivateLocalClient(0, CA_ACTIVE);
    // Not allocated (the dedicated server): no client number is the local player's.
    EXPECT_FALSE(CL_IsLocalPlayerClientNum(5));

    harness.AllocateLocalClients();
    // The matching number 5 counts from CA_PRIMED on but not yet in CA_LOADING; the last row has
    // the right state with the wrong number.
    const struct {
        connstate_t state;
        int clientNum;
        bool local;
    } cases[] = {
        {CA_LOADING, 5, false}, {CA_PRIMED, 5, true}, {CA_ACTIVE, 5, true}, {CA_ACTIVE, 4, false},
    };
    for (const auto &c : cases) {
        // The field is written directly, so the change goes round the setter and its developer
        // print.
        CL_GetLocalClientState(0)->connectionState = c.state;
        EXPECT_EQ(c.local, CL_IsLocalPlayerClientNum(c.clientNum)) << c.state << " " << c.clientNum;
    }
    EXPECT_NE(nullptr, CL_GetLocalClientConnection(0));
    EXPECT_NE(nullptr, CL_GetLocalClientGlobals(0));
}

TEST_F(LocalClientsTest, MuteStateComesFromTheControllerThenTheLobby)
{
    // One id for each combination: muted by the controller only, in the lobby only, in both, and
    // in neither.
    constexpr uint64_t ownMuted = 0x1100000000000001ull, lobbyMuted = 0x1100000000000002ull,
                       both = 0x1100000000000003ull, nobody = 0x1100000000000004ull;
    harness.UseLocalClient(0, 0);
    harness.MuteForController(0, {ownMuted, both});
    Voice_MuteXuid(0, lobbyMuted);
    Voice_MuteXuid(0, both);
    // The controller's mute gives 1 and the lobby's 4. An id muted in both gives 1, not a sum of
    // 5, so the controller's list wins; the id 0 counts as not muted.
    const struct {
        uint64_t xuid;
        int state;
    } cases[] = {{ownMuted, 1}, {lobbyMuted, 4}, {both, 1}, {nobody, 0}, {0, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(c.state, CL_GetXuidMuteState(0, c.xuid)) << std::hex << c.xuid;

    Voice_UnmuteXuid(0, lobbyMuted);
    EXPECT_EQ(0, CL_GetXuidMuteState(0, lobbyMuted));
}

TEST_F(LocalClientsTest, SessionClientMuteReadsTheIdOfAnInactiveMemberToo)
{
    constexpr uint64_t muted = 0x1100000000000007ull;
    harness.UseLocalClient(0, 0);
    // Slot 3 is set as inactive but keeps its id, and that id is the one muted below.
    harness.SetSessionUser(&g_serverSession, 3, muted, false);
    harness.SetSessionUser(&g_serverSession, 4, muted + 1, true);
    Voice_MuteXuid(0, muted);
    EXPECT_TRUE(CL_IsSessionClientMuted(&g_serverSession, 0, 3));
    // The active member in slot 4 has the neighbouring id, so one muted member does not make
    // another count as muted.
    EXPECT_FALSE(CL_IsSessionClientMuted(&g_serverSession, 0, 4));

    EngineAssertCapture asserts;
    // 18 is the first index past the end: it is reported, and the answer is false.
    EXPECT_FALSE(CL_IsSessionClientMuted(&g_serverSession, 0, 18));
    EXPECT_TRUE(asserts.Saw("muteClientIndex doesn't index MAX_CLIENTS"));
}

TEST_F(LocalClientsTest, PlayerNameFallsBackToTheDvarWithoutSignIn)
{
    EXPECT_STREQ("Unknown Soldier", CL_GetPlayerName(0));
    EXPECT_STREQ("0", CL_GetPlayerXuidString(0));
    harness.SignIn(0, true);
    EXPECT_STREQ(Live_GetAccountName(0), CL_GetPlayerName(0));
    // Checks that the account name differs from the fallback; otherwise the line above could pass
    // without the sign-in having any effect.
    EXPECT_STRNE("Unknown Soldier", CL_GetPlayerName(0));
}

TEST_F(LocalClientsTest, MapChangeHandledAndMigrationStateKeepTheirValues)
{
    CL_SetMapChangeHandled(0, 1);
    EXPECT_EQ(1, CL_GetMapChangeHandled(0));
    CL_SetLocalClientMigrationState(0, 2);
    EXPECT_EQ(2, CL_GetLocalClientMigrationState(0));
    // Neither the handled map change nor migration state 2 makes the client wait for a map load.
    EXPECT_FALSE(CL_IsWaitingForMapLoad());
}

} // namespace
