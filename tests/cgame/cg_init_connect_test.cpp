// What a client game's start-up takes from the server it connects to: the dvars the server
// pushes, its script checksums, its list of players for the online session, and the animation
// trees of the actors; and what its shutdown lets go.
#include <gtest/gtest.h>

#include <string>

#include "bgame/bg_animstate_defs.h"
#include "cgame/cg_animtrees.h"
#include "cgame/cg_configstrings.h"
#include "cgame/cg_destructible.h"
#include "cgame/cg_init.h"
#include "cgame/cg_main.h"
#include "client/client.h"
#include "physics/phys_destructible.h"
#include "client_mp/party_data.h"
#include "clientscript/scr_main.h"
#include "clientscript/scr_vm.h"
#include "clientscript/scr_variable.h"
#include "live/live_session.h"
#include "qcommon/com_error.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "support/cg_harness.h"
#include "support/child_process.h"
#include "support/engine_env.h"
#include "xanim/xanim.h"

namespace {

constexpr char kXnaddrA[] = "0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f202122232425";
constexpr char kXnaddrB[] = "a1a2a3a4a5a6a7a8a9aaabacadaeafb0b1b2b3b4b5b6b7b8b9babbbcbdbebfc0c1c2c3c4c5";

// The client's online session as a lobby join leaves it: slot counts and no user yet.
void OpenSession(int privateSlots, int publicSlots)
{
    g_serverSession = SessionData{};
    g_serverSession.dyn.sessionHandle = true;
    g_serverSession.dyn.privateSlots = privateSlots;
    g_serverSession.dyn.publicSlots = publicSlots;
}

std::string InitError(CgHarness &harness)
{
    // A client of a remote server compiles the server's scripts for their checksums.
    if (!CG_GetLocalClientStatics(0) || !gScrVarPub[SCRIPTINSTANCE_SERVER].bInited) {
        Scr_InitVariables(SCRIPTINSTANCE_SERVER);
        Scr_Init(SCRIPTINSTANCE_SERVER);
    }
    if (!EngineEnv_Raises([&] { harness.Init(); }))
        return "";
    return com_errorMessage;
}

} // namespace

TEST(CgInitConnectTest, TheDvarsTheServerPushesApplyAtConnect)
{
    InChild([] {
    CgHarness harness({.localServer = false, .loadScripts = false});
    harness.SetConfigString(CS_SERVER_DVAR_NAMES, "cgtest_connectPushed");
    harness.SetConfigString(CS_SERVER_DVAR_VALUES, "17");
    ASSERT_EQ(InitError(harness), "");
    const dvar_t *pushed = Dvar_FindByName("cgtest_connectPushed");
    ASSERT_NE(pushed, nullptr) << "applied before any config string changes";
    EXPECT_STREQ(Dvar_GetString(pushed), "17");
    });
}

// The server's checksums come in the game state's first two words; a client whose compile of the
// server's scripts gives others drops, forgetting those words, unless the game mode tolerates it.
TEST(CgInitConnectTest, TheServersScriptChecksumsComeFromItsGameState)
{
    InChild([] {
        CgHarness harness({.localServer = false, .loadScripts = false});
        // Without scripts to compile the client's own checksums are 0.
        cls.gameState.headerWords[0] = 5;
        cls.gameState.headerWords[1] = 6;
        EXPECT_EQ(InitError(harness), "Script checksum mismatch 0 5");
        EXPECT_EQ(cls.gameState.headerWords[0], 0);
        EXPECT_EQ(cls.gameState.headerWords[1], 0);
        harness.Shutdown();
        CG_ShutdownClientGame();

        ASSERT_EQ(InitError(harness), "");
        harness.Shutdown();
        CG_ShutdownClientGame();

        cls.gameState.headerWords[0] = 5;
        Com_GameMode_SetMode(GAMEMODE_LOCAL_SPLITSCREEN, true);
        EXPECT_EQ(InitError(harness), "");
        EXPECT_EQ(cls.gameState.headerWords[0], 5) << "a tolerated difference keeps the words";
        Com_GameMode_SetMode(GAMEMODE_LOCAL_SPLITSCREEN, false);
        harness.Shutdown();
        cls.gameState.headerWords[0] = 0;
    });
}

// At start-up the server's player list fills the client's online session: new players are
// registered in their slots (private below the server's private count), a player the session
// holds elsewhere moves, and one the server no longer lists leaves.
TEST(CgInitConnectTest, TheServersPlayerListFillsTheOnlineSession)
{
    InChild([] {
        CgHarness harness({.localServer = false, .loadScripts = false});
        OpenSession(2, 16);
        const netadr_t none = {};
        Session_RegisterUser(7, 0xBEEFull, false, 1, none);
        Session_RegisterUser(9, 0xD00Dull, false, 1, none);
        harness.SetConfigString(0, "\\sv_hostname\\host\\g_gametype\\dm\\mapname\\mp_room\\com_maxclients\\18"
                                   "\\sv_privateClientsForClients\\2");
        harness.SetConfigString(CS_PLAYER_INFOS + 1, std::string("abc ") + kXnaddrA + " 1 0 np_one");
        harness.SetConfigString(CS_PLAYER_INFOS + 4, std::string("beef ") + kXnaddrB + " 2 0 np_two");
        // Malformed entries are refused with a print, never trusted.
        harness.SetConfigString(CS_PLAYER_INFOS + 5, std::string("f00d ") + kXnaddrB + " 0 0 np_three");
        harness.SetConfigString(CS_PLAYER_INFOS + 6, "f00e shortaddress 1 0 np_four");
        ASSERT_EQ(InitError(harness), "");

        EXPECT_TRUE(Session_IsClientRegistered(1));
        EXPECT_EQ(Session_GetXuid(1), 0xABCull);
        EXPECT_TRUE(g_serverSession.users[1].privateSlot) << "slot 1 is below the two private slots";
        EXPECT_EQ(g_serverSession.users[1].natType, 1);
        EXPECT_EQ(Session_FindRegisteredUser(0xBEEFull), 4) << "moved from slot 7";
        EXPECT_FALSE(g_serverSession.users[4].privateSlot);
        EXPECT_FALSE(Session_IsClientRegistered(7));
        EXPECT_EQ(Session_FindRegisteredUser(0xD00Dull), -1) << "no longer listed";
        EXPECT_FALSE(Session_IsClientRegistered(5));
        EXPECT_FALSE(Session_IsClientRegistered(6));
        harness.Shutdown();
        g_serverSession = SessionData{};
    });
}

// With the lobby active its members follow the list too.
TEST(CgInitConnectTest, AnActiveLobbyTakesTheListedPlayersAsMembers)
{
    InChild([] {
        CgHarness harness({.localServer = false, .loadScripts = false});
        OpenSession(0, 18);
        g_lobbyData.active = true;
        harness.SetConfigString(CS_PLAYER_INFOS + 3, std::string("abc ") + kXnaddrA + " 1 0 np_one");
        ASSERT_EQ(InitError(harness), "");
        const PartyMember &member = g_lobbyData.members[3];
        EXPECT_EQ(member.status, PARTY_MEMBER_PRESENT);
        EXPECT_EQ(member.xuid, 0xABCull);
        XNADDR expected = {};
        ASSERT_TRUE(NET_StringToXNAddr(kXnaddrA, &expected));
        EXPECT_TRUE(NET_CompareXNAddr(&member.platformAddress, &expected));
        harness.Shutdown();
        g_lobbyData = PartyData{};
        g_lobbyData.session = &g_serverSession;
        g_serverSession = SessionData{};
    });
}

// The server's client count becomes this client's, and a client that does not host the lobby
// gives its online session the server's slot counts.
TEST(CgInitConnectTest, TheServersClientCountsReachTheDvarAndTheSession)
{
    InChild([] {
        CgHarness harness({.localServer = false, .loadScripts = false});
        OpenSession(0, 18);
        if (!Dvar_FindByName("com_maxclients"))
            Dvar_RegisterInt("com_maxclients", 18, 1, 18, DVAR_SERVERINFO, "");
        Com_SessionMode_SetOnlineGame(true);
        harness.SetConfigString(0, "\\sv_hostname\\host\\g_gametype\\dm\\mapname\\mp_room\\com_maxclients\\12"
                                   "\\sv_privateClientsForClients\\3");
        CG_GetLocalClientStatics(0)->localServer = 0;
        CG_ParseServerinfo(0);
        EXPECT_EQ(Dvar_GetInt(Dvar_FindByName("com_maxclients")), 12);
        EXPECT_EQ(g_serverSession.dyn.publicSlots, 9);
        EXPECT_EQ(g_serverSession.dyn.privateSlots, 3);
        Com_SessionMode_SetOnlineGame(false);
        g_serverSession = SessionData{};
    });
}

// On a client of a remote server the actors' trees are made from the default definition's
// animations once they exist.
TEST(CgInitConnectTest, ARemoteClientsActorsGetTreesOfTheDefaultDefinition)
{
    InChild([] {
        CgHarness harness({.localServer = false, .loadScripts = false});
        XAnim_s *anims = XAnimCreateAnims("cgtest_actors", 2, 0, Hunk_AllocXAnimClient);
        BG_PrecacheAnimStateDef(0, anims, "cgtest_actor");
        ASSERT_EQ(InitError(harness), "");
        const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
        const CgameStatic *cgs = CG_GetLocalClientStatics(0);
        ASSERT_NE(cgameGlob->actorinfo[0].pAnimTree, nullptr);
        EXPECT_EQ(XAnimGetAnims(cgameGlob->actorinfo[31].pAnimTree), anims);
        ASSERT_NE(cgs->actorCorpseInfo[7].pAnimTree, nullptr);
        EXPECT_EQ(cgs->actorCorpseInfo[7].first, -1);
        harness.Shutdown();
    });
}

// The predicted player's entity is released with the others: what it holds goes back.
TEST(CgInitConnectTest, TheShutdownReleasesThePredictedPlayersEntity)
{
    CgHarness harness({.localServer = true, .loadScripts = false});
    harness.Init();
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    centity_t &predicted = cgameGlob->predictedPlayerEntity;
    predicted.nextState.eType = ET_PLAYER;
    predicted.destructible = CG_AllocDestructible(0, 900);
    ASSERT_NE(predicted.destructible, nullptr);
    DestructibleDef def = {};
    predicted.destructible->entNum = 900;
    predicted.destructible->ddef = &def;
    ASSERT_EQ(CG_DestructibleCount(0), 1);
    harness.Shutdown();
    EXPECT_EQ(CG_DestructibleCount(0), 0);
}
