#include "client/cl_commands.h"

#include <arpa/inet.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "Nimbrel/bdNet/bdNetImpl.h"
#include "Nimbrel/bdSocket/bdSocketRouter.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_fxtest.h"
#include "cgame/cg_main.h"
#include "cgame/cg_shoutcaster.h"
#include "cgame_mp/cg_gump_fade_mp.h"
#include "client/cl_cgame_mp.h"
#include "client/cl_connection.h"
#include "client/cl_gamestate.h"
#include "client/cl_keys.h"
#include "client/cl_keyevents.h"
#include "client/cl_logo.h"
#include "client/cl_renderer.h"
#include "client/client.h"
#include "client/cl_scrn.h"
#include "client/cl_voice.h"
#include "client_mp/party_data.h"
#include "client_mp/party_client.h"
#include "client_mp/party_members.h"
#include "client_mp/party_menu_state.h"
#include "client/cl_parse.h"
#include "ddl/livestats_storage.h"
#include "game/g_gamerprofile.h"
#include "live/live_base.h"
#include "live/live_eventlog.h"
#include "live/live_friends.h"
#include "qcommon/com_content.h"
#include "qcommon/com_error.h"
#include "qcommon/com_utils.h"
#include "qcommon/msg.h"
#include "demo/demo.h"
#include "ui/ui_commands.h"
#include "ui/ui_frame.h"
#include "ui/ui_keyboard.h"
#include "ui/ui_menus.h"
#include "clientscript/scr_vm_threads.h"
#include "database/db_gump.h"
#include "database/db_zones.h"
#include "gfx_d3d/r_init.h"
#include "live/live_session.h"
#include "nb/nb_net.h"
#include "qcommon/cmd.h"
#include "qcommon/com_dvars.h"
#include "qcommon/com_levelzones.h"
#include "qcommon/files.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_print.h"
#include "qcommon/com_quit.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_cmds.h"
#include "qcommon/net_oob.h"
#include "server/server.h"
#include "sound/snd_queue.h"
#include "ui/ui_active.h"
#include "ui/ui_menu_data.h"
#include "universal/info_string.h"
#include "universal/q_shared.h"
#include "win32/win_threads.h"

// "setenv name value ...": the values joined by single blanks; "setenv name" shows it.
static void CL_Setenv_f()
{
    const int argc = Cmd_Argc();
    if (argc >= 3) {
        std::string value = Cmd_Argv(2);
        for (int i = 3; i < argc; ++i)
            value.append(" ").append(Cmd_Argv(i));
        setenv(Cmd_Argv(1), value.c_str(), 1);
    } else if (argc == 2) {
        const char *value = getenv(Cmd_Argv(1));
        if (value)
            Com_Printf(CON_CHANNEL_DONT_FILTER, "%s=%s\n", Cmd_Argv(1), value);
        else
            Com_Printf(CON_CHANNEL_DONT_FILTER, "%s undefined\n", Cmd_Argv(1));
    }
}

// The user info is shown without the password it carries to the server.
static void CL_Clientinfo_f()
{
    char userInfo[MAX_INFO_STRING];
    I_strlcpy(userInfo, Dvar_InfoString(0, 2), sizeof(userInfo));
    Info_RemoveKey(userInfo, "password");
    Com_Printf(CON_CHANNEL_DONT_FILTER, "--------- Client Information ---------\n");
    Com_Printf(CON_CHANNEL_DONT_FILTER, "state: %i\n", CL_GetLocalClientConnectionState(0));
    Com_Printf(CON_CHANNEL_DONT_FILTER, "Server: %s\n", cls.servername);
    Com_Printf(CON_CHANNEL_DONT_FILTER, "User info settings:\n");
    Info_Print(userInfo);
    Com_Printf(CON_CHANNEL_DONT_FILTER, "--------------------------------------\n");
}

// The marks of local client 0 in the controller layer, and its active bit.
static void CL_MarkLocalClient(bool used, bool primary, bool activate)
{
    if (used)
        Com_LocalClient_SetBeingUsed(0, true);
    if (primary)
        Com_LocalClients_SetPrimary(0, true);
    if (activate)
        CL_SetLocalClientActive(0, true);
}

static void CL_ReleaseLocalClient()
{
    CL_SetLocalClientActive(0, false);
    Com_LocalClient_SetBeingUsed(0, false);
}

static void CL_DisableAllButPrimaryClients_f()
{
    if (!Com_LocalClient_IsPrimary(0))
        CL_ReleaseLocalClient();
}

static void CL_SetClientBeingUsed_f()
{
    CL_MarkLocalClient(true, false, false);
}

static void CL_SetClientBeingUsedAndActive_f()
{
    CL_MarkLocalClient(true, false, true);
}

static void CL_SetClientBeingUsedAndPrimary_f()
{
    CL_MarkLocalClient(true, true, false);
}

static void CL_SetClientBeingUsedAndPrimaryAndActive_f()
{
    CL_MarkLocalClient(true, true, true);
}

static void CL_SetClientPrimary_f()
{
    CL_MarkLocalClient(false, true, false);
}

// "xpartyveto <0..3>": a vote outside the four choices is refused like a missing one.
static void CL_PartyVeto_f()
{
    const int vote = Cmd_Argc() > 1 ? atoi(Cmd_Argv(1)) : -1;
    if (Cmd_Argc() < 2 || vote < 0 || vote > 3) {
        Com_PrintError(CON_CHANNEL_CLIENT, "Error: xpartyveto <0|1|2|3>\n");
        return;
    }
    g_lobbyData.vetoVote = vote;
}

static void CL_PartyReady_f()
{
    if (Cmd_Argc() < 2) {
        Com_PrintError(CON_CHANNEL_CLIENT, "Error: xpartyready <1|0>\n");
        return;
    }
    g_lobbyData.ready = atoi(Cmd_Argv(1)) > 0;
}

static void CL_PartyDisbandAfterRound_f()
{
    g_lobbyData.disbandAfterRound = Com_SessionMode_IsPublicOnlineGame();
}

static void CL_Migrate_f()
{
    PartyData *party = Party_AreWeHost(&g_lobbyData)   ? &g_lobbyData
                       : Party_AreWeHost(&g_partyData) ? &g_partyData
                                                       : nullptr;
    if (party)
        PartyMigrate_RequestFindBestHost(party);
    else
        Com_Printf(CON_CHANNEL_CLIENT, "Found no party or lobby to migrate\n");
}

// The port of the peer stack's first local endpoint; nothing to show before the stack has one.
static void CL_ShowIP_f()
{
    bdNetImpl *net = nbGetNetImpl();
    bdSocketRouter *router = net ? net->getSocketRouter() : nullptr;
    const bdReference<bdCommonAddr> local = router ? router->getLocalCommonAddr() : bdReference<bdCommonAddr>();
    if (local.isNull() || local->getLocalAddrs().getSize() == 0)
        return;
    Com_Printf(CON_CHANNEL_DONT_FILTER, "Port is %u\n", static_cast<unsigned>(local->getLocalAddrs()[0].getPort()));
}

enum : int {
    CL_FORWARD_TEXT_SIZE = 1024,
    CL_LOBBY_PRIVATE_SLOTS = 1,
    CL_LOBBY_SESSION_HOSTED = 2,
    CL_MATCHMAKING_PLAYER_MATCH = 0,
    CL_MATCHMAKING_LEAGUE_MATCH = 6,
};

// The party's own session ends with it.
static void CL_DeletePartySession()
{
    if (g_partyData.session && g_partyData.session->dyn.sessionHandle)
        *g_partyData.session = SessionData{};
}

bool CL_Live_StartPartyHost(int controllerIndex, int flags)
{
    Party_Sleep(&g_lobbyData);
    Com_Printf(CON_CHANNEL_CLIENT, "CL_Live_StartPartyHost() was called, calling Party_StopParty\n");
    Party_StopParty(&g_lobbyData, false);
    Party_Awake(&g_lobbyData, controllerIndex);
    CL_DeletePartySession();
    PartyProber_Clear();
    const int sessionFlags = Party_GetLobbySessionFlags();
    g_lobbyData.mapPackFlags = Content_GetAvailableMapPackFlags();
    if (Playlist_IsLeaguePlaylist(Playlist_GetCurrentId())) {
        g_lobbyData.matchmakingKind = CL_MATCHMAKING_LEAGUE_MATCH;
        g_lobbyData.maxLocalPlayers = Dvar_GetIntByName("party_maxlocalplayers_leaguematch", 1);
    } else {
        g_lobbyData.matchmakingKind = CL_MATCHMAKING_PLAYER_MATCH;
        g_lobbyData.maxLocalPlayers = Dvar_GetIntByName("party_maxlocalplayers_playermatch", 1);
    }
    // A player limit below the private slots leaves no public slot, not a negative count.
    const int maxPlayers = Dvar_GetIntByName("party_maxplayers", PARTY_MAX_MEMBERS);
    const int publicSlots = maxPlayers > CL_LOBBY_PRIVATE_SLOTS ? maxPlayers - CL_LOBBY_PRIVATE_SLOTS : 0;
    return PartyHost_Start(&g_lobbyData, controllerIndex, sessionFlags | CL_LOBBY_SESSION_HOSTED,
                           CL_LOBBY_PRIVATE_SLOTS, publicSlots, flags);
}

// Stops the game lobby and falls back to the party, which takes the lobby's player limit of the
// game mode.
void CL_Live_StopParty(bool keepTogether)
{
    Party_StopParty(&g_lobbyData, keepTogether);
    Party_ForgetJoinTarget(&g_lobbyData);
    Party_Awake(&g_partyData, g_partyData.controllerIndex);
    Party_Sleep(&g_lobbyData);
    const int controllerIndex = Com_LocalClient_GetControllerIndex(0);
    if (Party_IsInParty(&g_partyData) && Com_LocalClient_IsBeingUsed(0) &&
        Party_FindLocalPlayerMember(&g_partyData, controllerIndex) < 0)
        CL_Live_AddLocalPlayerToParty(&g_partyData, controllerIndex);
    g_partyData.maxLocalPlayers = Com_GameMode_IsMode(GAMEMODE_WAGER_MATCH)
                                      ? Dvar_GetIntByName("party_maxlocalplayers_wagermatch", 1)
                                      : Dvar_GetIntByName("party_maxlocalplayers_playermatch", 1);
}

static void CL_StopParty_f()
{
    Com_Printf(CON_CHANNEL_CLIENT, "CL_Live_StopParty was called, calling Party_StopParty\n");
    CL_Live_StopParty(false);
}

static void CL_StopPartyKeepTogether_f()
{
    Com_Printf(CON_CHANNEL_CLIENT, "CL_Live_StopPartyKeepPartyTogether was called, calling Party_StopParty\n");
    CL_Live_StopParty(true);
}

static void CL_StopPrivateParty_f()
{
    Com_Printf(CON_CHANNEL_CLIENT, "CL_Live_StopPrivateParty was called, calling Party_StopParty\n");
    Party_StopParty(&g_partyData, false);
    Party_ForgetJoinTarget(&g_lobbyData);
    Party_Sleep(&g_partyData);
    CL_DeletePartySession();
}

static void CL_StopAllParties_f()
{
    Party_StopParty(&g_lobbyData, false);
    if (Dvar_GetIntByName("tu7_partyDoublePartyCloseFix", 0))
        Party_Awake(&g_partyData, g_partyData.controllerIndex);
    Party_StopParty(&g_partyData, false);
    Party_Sleep(&g_lobbyData);
    Party_Sleep(&g_partyData);
    Party_ForgetJoinTarget(&g_lobbyData);
    CL_DeletePartySession();
}

static void CL_StartPartyHost_f()
{
    CL_Live_StartPartyHost(0, 0);
}

// The member slot a local player takes: the one it holds, the host's own (slot 0) for the
// hosting controller, or the first free one; -1 when the table is full.
static int CL_ChooseLocalPlayerSlot(const PartyData *party, int controllerIndex)
{
    const int current = Party_FindLocalPlayerMember(party, controllerIndex);
    if (current >= 0)
        return current;
    if (Party_AreWeHost(party) && controllerIndex == party->controllerIndex &&
        party->members[0].status == PARTY_MEMBER_FREE)
        return 0;
    for (int i = 0; i < PARTY_MAX_MEMBERS; ++i) {
        if (party->members[i].status == PARTY_MEMBER_FREE)
            return i;
    }
    return -1;
}

bool CL_Live_AddLocalPlayerToParty(PartyData *party, int controllerIndex)
{
    const int localClientNum = Com_ControllerIndex_GetLocalClientNum(controllerIndex);
    if (!Party_IsInParty(party) || localClientNum < 0 || !Com_LocalClient_IsBeingUsed(localClientNum))
        return false;
    // A member is known by its online id, so a player without one takes no slot.
    if (!Live_IsSignedIn(controllerIndex))
        return false;
    if (!Com_SessionMode_IsOnlineGame() && Party_CountMembers(party) >= Party_GetMaxPlayers(party))
        return false;
    // The member's request to its host travels in a lobby word that is not specified.
    if (!Party_AreWeHost(party))
        return true;
    const int slot = CL_ChooseLocalPlayerSlot(party, controllerIndex);
    if (slot < 0) {
        Com_PrintError(CON_CHANNEL_NETWORK, "Unable to add local player to party: no empty party slots\n");
        return false;
    }
    PartyMember &member = party->members[slot];
    if (member.status == PARTY_MEMBER_FREE) {
        member = {};
        member.status = PARTY_MEMBER_JOINING;
        member.xuid = Live_GetXuid(controllerIndex);
    }
    if (!PartyHost_AddLocalPlayer(party, controllerIndex)) {
        Com_PrintError(CON_CHANNEL_NETWORK, "Unable to add local player to party\n");
        return false;
    }
    return true;
}

void CL_Live_LeaveParty(PartyData *party, int controllerIndex)
{
    ASSERT(party);
    const int memberIndex = Party_FindLocalPlayerMember(party, controllerIndex);
    if (memberIndex < 0)
        return;
    if (Party_AreWeHost(party)) {
        PartyHost_RemoveMember(party, memberIndex);
        PartyHost_SendState(party);
    } else {
        PartyClient_Leave(party, controllerIndex);
    }
}

void CL_Live_LeaveAllParties(int controllerIndex)
{
    const int localClientNum = Com_ControllerIndex_GetLocalClientNum(controllerIndex);
    if (localClientNum >= 0 && Com_LocalClient_IsPrimary(localClientNum)) {
        Party_StopParty(&g_partyData, false);
        Party_StopParty(&g_lobbyData, false);
        return;
    }
    CL_Live_LeaveParty(&g_partyData, controllerIndex);
    CL_Live_LeaveParty(&g_lobbyData, controllerIndex);
}

// The game lobby while it is active, else the party.
static PartyData *CL_ActiveLobby()
{
    return Party_IsActive(&g_lobbyData) ? &g_lobbyData : &g_partyData;
}

static void CL_PartySwitchLobbies_f()
{
    PartyData *party = CL_ActiveLobby();
    if (!Party_IsInParty(party) || Party_AreWeHost(party))
        PartyHost_SwitchLobbies(party);
    else
        Com_PrintWarning(CON_CHANNEL_NETWORK, "xpartyswitchlobbies failed: we are not the host of the lobby\n");
}

static void CL_PartyGo_f()
{
    if (Com_SessionMode_IsPublicOnlineGame() && Party_CountMembers(&g_lobbyData) > 1) {
        Com_PrintError(CON_CHANNEL_NETWORK,
                       "Error, you're trying to use xpartygo when you shouldn't.  This is only for private match.\n");
        return;
    }
    PartyHost_StartGame(&g_lobbyData);
}

static void CL_UpdatePartyMapPacks_f()
{
    Com_Printf(CON_CHANNEL_NETWORK, "Updating party map packs string\n");
    g_lobbyData.mapPackFlags = Content_GetAvailableMapPackFlags();
}

static void CL_UpdatePartyState_f()
{
    if (Party_AreWeHost(&g_lobbyData))
        PartyHost_SendState(&g_lobbyData);
    else
        PartyClient_ProposeNewGamestate(&g_lobbyData);
}

enum : int {
    CL_ZOMBIES_MAX_PLAYERS = 8,
};

// The player count the session update wants: the profile's, the dvar's in the theater and in a
// zombies game that is not public online, never above 8 in zombies.
static int CL_WantedPlayerCount()
{
    const bool zombies = Com_SessionMode_IsZombiesGame();
    int wanted = Com_GameMode_IsMode(GAMEMODE_THEATER) || (zombies && !Com_SessionMode_IsPublicOnlineGame())
                     ? Dvar_GetIntByName("party_maxplayers", PARTY_MAX_MEMBERS)
                     : GamerProfile_GetInt(PROFILE_PARTY_MAX_PLAYERS, 0);
    // A profile not read yet has no count: the whole member table.
    if (wanted < 1)
        wanted = PARTY_MAX_MEMBERS;
    if (zombies && wanted > CL_ZOMBIES_MAX_PLAYERS)
        wanted = CL_ZOMBIES_MAX_PLAYERS;
    return wanted > PARTY_MAX_MEMBERS ? PARTY_MAX_MEMBERS : wanted;
}

static void CL_ResizeSession(SessionData *session, int publicSlots, int privateSlots)
{
    if (Session_IsModifyNeeded(session, publicSlots, privateSlots))
        Session_Modify(session, session->dyn.flags, publicSlots, privateSlots);
}

static void CL_SessionUpdate_f()
{
    PartyData *party = Com_SessionMode_IsPublicOnlineGame() ? &g_partyData : &g_lobbyData;
    if (party->privateSlots < Com_GetPrivateClients())
        party->privateSlots = Com_GetPrivateClients();
    party->maxPlayers = CL_WantedPlayerCount();
    // The host resizes the hosted sessions: the private slots and the public rest, in the game
    // session and, in a public online game, in the party's presence session too.
    const int publicSlots = party->maxPlayers > party->privateSlots ? party->maxPlayers - party->privateSlots : 0;
    if (Party_AreWeHost(party)) {
        party->publicSlots = publicSlots;
        CL_ResizeSession(&g_serverSession, publicSlots, party->privateSlots);
        if (Com_SessionMode_IsPublicOnlineGame())
            CL_ResizeSession(g_partyData.session, publicSlots, party->privateSlots);
    }
    const dvar_t *mapName = Dvar_FindVar("ui_mapname");
    const dvar_t *gameType = Dvar_FindVar("ui_gametype");
    I_strlcpy(g_lobbyData.mapName, mapName ? Dvar_GetString(mapName) : "", sizeof(g_lobbyData.mapName));
    I_strlcpy(g_lobbyData.gameType, gameType ? Dvar_GetString(gameType) : "", sizeof(g_lobbyData.gameType));
}

static void CL_PlaylistReadFromDisk_f()
{
    Playlist_ReadFromDisk();
}

static void CL_ShowFriendsList_f()
{
    Live_ShowFriendsList(0);
}

// "xshowgamercard <xuid>": the id is read as a decimal 64-bit number.
static void CL_ShowGamerCard_f()
{
    if (Cmd_Argc() != 2) {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "usage: xshowgamercard <xuid>\n");
        return;
    }
    Live_ShowGamerCard(0, static_cast<uint64_t>(I_atoi64(Cmd_Argv(1))));
}

// The class menu hot key only asks whether the menu may open; the menu itself opens elsewhere.
static void CL_ChooseClassHotkey_f()
{
    CL_CanOpenClassMenu(0);
}

// The sibling executable starts once this process has quit; the zombies mode is told by its
// own argument.
static void CL_StartSiblingExecutable(const char *mode, const char *arguments)
{
    if (!Sys_IsMainThread())
        return;
    Sys_QueueProcessAndQuit(Sys_BuildSiblingExeName(mode), arguments);
}

static void CL_StartMultiplayer_f()
{
    CL_StartSiblingExecutable("mp", nullptr);
}

static void CL_StartSingleplayer_f()
{
    CL_StartSiblingExecutable("sp", nullptr);
}

static void CL_StartZombies_f()
{
    CL_StartSiblingExecutable("zm", "+zm");
}

static void CL_LeaderboardReport_f()
{
    if (Cmd_Argc() < 2)
        return;
    LiveTracker_PostNamed(Cmd_Argv(1), Live_IsSignedIn(0) ? Live_GetXuid(0) : 0, 1);
}

enum : int {
    CL_NAT_OPEN = 1,
    CL_NAT_STRICT = 3,
};

static void CL_StrictNat_f()
{
    Live_SetNATTypeOverride(CL_NAT_STRICT);
}

static void CL_OpenNat_f()
{
    Live_SetNATTypeOverride(CL_NAT_OPEN);
}

// "sendinstantmessage <account name> <text ...>".
static void CL_SendInstantMessage_f()
{
    if (Cmd_Argc() < 3)
        return;
    char text[CL_FORWARD_TEXT_SIZE];
    Cmd_ArgsBuffer(2, text, sizeof(text));
    Live_SendInstantMessage(0, Cmd_Argv(1), text);
}

// "ui_animate <menu> <item> <state> <milliseconds> [mode]": a mode above 0 times the animation
// by the system clock, else by the menus' real time.
static void CL_AnimateMenuItems_f()
{
    if (Cmd_Argc() < 5)
        return;
    const int localClientNum = Com_LocalClients_GetPrimaryOrFirst();
    // The primary client's context is also the shared one: the runtime keeps one context.
    UiContext *dc = UI_GetContext(localClientNum);
    if (!dc)
        return;
    const bool systemTime = Cmd_Argc() > 5 && atoi(Cmd_Argv(5)) > 0;
    UI_AnimateMenuItems(localClientNum, dc, Cmd_Argv(1), Cmd_Argv(2), Cmd_Argv(3), atoi(Cmd_Argv(4)), systemTime);
}

static void CL_ResetSelectedPlayerXuid_f()
{
    if (const dvar_t *dvar = Dvar_FindVar("selectedPlayerXuid"))
        Dvar_SetString(dvar, "");
}

static void CL_ResetStats_f()
{
    LiveStats_ResetStats(0);
    LiveStorage_WriteBackupStats(0);
    Com_Error(ERR_DROP, "MENU_STATS_RESET");
}

enum : int {
    CL_BAD_PACKET_HEADER = 8,
};

void CL_ParseBadPacket(const uint8_t *data, int size)
{
    if (!data || size < CL_BAD_PACKET_HEADER)
        return;
    // A saved packet is outside input: it is reported, never asserted on.
    Com_PrintWarning(CON_CHANNEL_CLIENT, "Time to debug this packet, baby!\n");
    static uint8_t s_packet[CL_MESSAGE_BUFFER_SIZE + 2];
    const int length = size - CL_BAD_PACKET_HEADER < static_cast<int>(sizeof(s_packet))
                           ? size - CL_BAD_PACKET_HEADER
                           : static_cast<int>(sizeof(s_packet));
    std::memcpy(s_packet, data + CL_BAD_PACKET_HEADER, length);
    msg_t msg;
    MSG_InitReadOnly(&msg, s_packet, length);
    MSG_BeginReading(&msg);
    CL_ParseServerMessage(0, &msg);
}

static void CL_ParseBadPacket_f()
{
    void *buffer = nullptr;
    const int size = FS_ReadFile("badpacket.dat", &buffer);
    if (size < 0 || !buffer)
        return;
    CL_ParseBadPacket(static_cast<const uint8_t *>(buffer), size);
    FS_FreeFile(buffer);
}

static void CL_ExecControllerBindings_f()
{
    GamerProfile_ExecControllerBindings(0);
}

static void CL_ForceVoiceFail_f()
{
    if (Cmd_Argc() < 2)
        return;
    const int clientNum = atoi(Cmd_Argv(1));
    Com_Printf(CON_CHANNEL_VOIP, "Telling the server that clientNum %i can't hear us\n", clientNum);
    if (!CL_TellHostCantHear(0, clientNum))
        Com_PrintError(CON_CHANNEL_VOIP,
                       "Tried to tell the server that client %i can't hear us but we couldn't send the packet to the "
                       "server\n",
                       clientNum);
}

// "cmd text": the text goes to the server as a reliable command.
static void CL_ForwardToServer_f()
{
    if (CL_GetLocalClientConnectionState(0) != CA_ACTIVE) {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "Not connected to a server.\n");
        return;
    }
    if (Cmd_Argc() < 2)
        return;
    char text[CL_FORWARD_TEXT_SIZE];
    Cmd_ArgsBuffer(1, text, sizeof(text));
    CL_QueueReliableCommand(0, text);
}

// A gump is a zone of the game folder: its name names no other folder.
static bool CL_IsPlainZoneName(const char *name)
{
    return !std::strpbrk(name, "/\\:") && !std::strstr(name, "..");
}

// "LoadGump name [sync [slot]]", the order the scripts' builtin and the restored gump send: a
// wrong count is only warned about.
static void CL_LoadGump_f()
{
    const int argc = Cmd_Argc();
    if (argc < 2 || argc > 4)
        Com_PrintWarning(CON_CHANNEL_SYSTEM, "Incorrect number of arguments supplied to LoadGump\n");
    const char *name = Cmd_Argv(1);
    if (!name[0]) {
        DB_GumpPrint("CL_LoadGump called with NULL as gump name\n");
        return;
    }
    const int sync = argc > 2 ? atoi(Cmd_Argv(2)) : 0;
    const int slot = argc > 3 ? atoi(Cmd_Argv(3)) : 0;
    if (slot < 0 || slot >= DB_GUMP_PUBLIC_SLOTS || !CL_IsPlainZoneName(name))
        return;
    // The zombies HUD covers the swap while the gump loads.
    CG_BeginGumpLoadFade(Com_LocalClients_GetPrimaryOrFirst());
    DB_LoadGump(name, slot, sync != 0);
}

static void CL_FlushGumps_f()
{
    DB_FlushAllGumps();
}

static void CL_NoEffect_f()
{
}

// Asks every server of the local network for its info: the broadcast goes to the ten ports
// after the default one twice, since a datagram may be lost.
static void CL_LocalServers_f()
{
    Com_Printf(CON_CHANNEL_DONT_FILTER, "Scanning for servers on the local network...\n");
    cls.numLocalServers = 0;
    for (clientLocalServer_t &server : cls.localServers)
        server = clientLocalServer_t{};
    static const char message[] = "getinfo xxx";
    for (int pass = 0; pass < 2; ++pass) {
        for (int port = 0; port < 10; ++port) {
            netadr_t to{};
            to.type = NA_BROADCAST;
            to.port = htons(static_cast<uint16_t>(NET_DEFAULT_PORT + port));
            to.localNetID = NS_CLIENT1;
            NET_OutOfBandData(NS_CLIENT1, to, reinterpret_cast<const uint8_t *>(message), sizeof(message) - 1);
        }
    }
    cls.localServerScanTime = cls.realtime;
}

// The spectator's listen-in set: one client number of the match, and a client game to keep it.
static void CL_ShoutcastListenIn(void (*change)(int localClientNum, int client))
{
    if (Cmd_Argc() != 2 || !CG_GetLocalClientGlobals(0))
        return;
    const int client = atoi(Cmd_Argv(1));
    if (client < 0 || client >= MAX_CLIENTS)
        return;
    change(0, client);
}

static void CL_ShoutcastAddListenIn_f()
{
    CL_ShoutcastListenIn(CG_ShoutcasterAddListenIn);
}

static void CL_ShoutcastRemoveListenIn_f()
{
    CL_ShoutcastListenIn(CG_ShoutcasterRemoveListenIn);
}

static void CL_ShoutcastResetListenIn_f()
{
    if (CG_GetLocalClientGlobals(0))
        CG_ShoutcasterResetListenIn(0);
}

static void CL_ShoutcastSetListenIn_f()
{
    if (CG_GetLocalClientGlobals(0))
        CG_ShoutcasterSetListenIn(0);
}

static void CL_ClearKeyStates_f()
{
    Key_ClearStates(0);
}

namespace {

enum : int {
    CL_CONFIGSTRING_TEXT_SIZE = 8192,
};

// The named config-string ranges the listing marks.
struct ConfigStringRange {
    int first;
    int last;
    const char *name;
};

const ConfigStringRange s_configStringRanges[] = {
    {23, 172, "CS_VRNINFO"},
    {173, 322, "CS_VRNINFO_VALUE"},
    {488, 999, "CS_LOCALIZED_STRINGS"},
    {1063, 1077, "CS_LOC_SEL_MTLS"},
    {1078, 1589, "CS_MODELS"},
    {1590, 1785, "CS_EFFECT_NAMES"},
    {1786, 2041, "CS_EFFECT_TAGS"},
    {2058, 2089, "CS_SCRIPT_MENUS"},
    {2090, 2345, "CS_SERVER_MATERIALS"},
    {2722, 2785, "CS_DESTRUCTIBLES"},
};

void CL_PrintConfigStringMarker(const char *word, const char *name)
{
    Com_Printf(CON_CHANNEL_DONT_FILTER, "\n--------------------------\n");
    Com_Printf(CON_CHANNEL_DONT_FILTER, "%s: %s\n", word, name);
    Com_Printf(CON_CHANNEL_DONT_FILTER, "--------------------------\n\n");
}

} // namespace

static void CL_Configstrings_f()
{
    if (CL_GetLocalClientConnectionState(0) != CA_ACTIVE) {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "Not connected to a server.\n");
        return;
    }
    size_t range = 0;
    const size_t rangeCount = sizeof(s_configStringRanges) / sizeof(s_configStringRanges[0]);
    char text[CL_CONFIGSTRING_TEXT_SIZE];
    for (int index = 0; index < MAX_CONFIGSTRINGS; ++index) {
        // A range whose last string is empty ends unmarked; the next ranges still get theirs.
        if (range < rangeCount && index > s_configStringRanges[range].last)
            ++range;
        if (range < rangeCount && index == s_configStringRanges[range].first)
            CL_PrintConfigStringMarker("Begin", s_configStringRanges[range].name);
        CL_GetConfigString(index, text, sizeof(text));
        if (!text[0])
            continue;
        if (range < rangeCount && index == s_configStringRanges[range].last) {
            CL_PrintConfigStringMarker("End", s_configStringRanges[range].name);
            ++range;
        }
        Com_Printf(CON_CHANNEL_DONT_FILTER, "%4i: %s\n", index, text);
    }
}

static void CL_OpenedXqdList_f()
{
    const char *names = "";
    FS_LoadedXqds(&names);
    Com_Printf(CON_CHANNEL_DONT_FILTER, "Opened XQD Names: %s\n", names);
}

static void CL_ReferencedXqdList_f()
{
    const char *names = "";
    FS_ReferencedXqds(&names);
    Com_Printf(CON_CHANNEL_DONT_FILTER, "Referenced XQD Names: %s\n", names);
}

// The fast file of the day's test zone.
static void CL_LoadFFOTD_f()
{
    const XZoneInfo zone = {"test_mp", 2, 0};
    DB_LoadXAssets(&zone, 1, false);
}

// The server side of "vid_restart": a restart is wanted when a display setting waits latched.
static void CL_VidRestart_f()
{
    static const char *const s_displayDvars[] = {"r_fullscreen", "r_aaSamples", "r_monitor", "r_mode"};
    for (const char *name : s_displayDvars) {
        if (Dvar_HasLatchedValue(Dvar_FindByName(name))) {
            r_glob.restartPending = true;
            return;
        }
    }
}

// The server side of "skip_level": the level script hears it while a level runs.
static void CL_SkipLevel_f()
{
    if (Scr_IsSystemRunning(SCRIPTINSTANCE_SERVER))
        Scr_NotifyLevelString("skip_level");
}

// The server side of "snd_restart": a listen server's game keeps its sound.
static void CL_SndRestart_f()
{
    if (Com_IsServerRunning() && !Com_IsUIZone(nullptr)) {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "Listen server cannot sound restart.\n");
        return;
    }
    const dvar_t *name = Dvar_FindByName("sd_xa2_device_name");
    const dvar_t *guid = Dvar_FindByName("sd_xa2_device_guid");
    if (name && guid) {
        // The device lists are enumerations (the output's registration): the slot goes by its text.
        const int slot = Dvar_GetInt(name);
        if (guid->type != DVAR_TYPE_ENUM)
            Dvar_SetInt(guid, slot);
        else if (slot >= 0 && slot < guid->domain.enumeration.stringCount && guid->domain.enumeration.strings[slot])
            Dvar_SetString(guid, guid->domain.enumeration.strings[slot]);
    }
    Com_SyncThreads();
    SND_RestartDriver();
}

enum : int {
    CL_SCRIPT_MENU_FIRST = 2058,
    CL_SCRIPT_MENU_COUNT = 32,
};

// The script menu's slot among the script-menu config strings; -1 when none holds the name.
int CL_FindScriptMenuIndex(const char *menuName)
{
    char text[CL_CONFIGSTRING_TEXT_SIZE];
    for (int i = 0; i < CL_SCRIPT_MENU_COUNT; ++i) {
        CL_GetConfigString(CL_SCRIPT_MENU_FIRST + i, text, sizeof(text));
        if (text[0] && !I_stricmp(text, menuName))
            return i;
    }
    return -1;
}

// "openScriptMenu parent response": the response goes to the server as a menu response. It
// travels inside one console command, so a response that would end that command or start
// another is refused.
static void CL_OpenScriptMenu_f()
{
    if (Cmd_Argc() != 3) {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "USAGE: openscriptmenu <parent menu name> <script menu response>\n");
        Com_Printf(CON_CHANNEL_DONT_FILTER, "EXAMPLE: openscriptmenu ingame changeweapon\n");
        return;
    }
    const int localClientNum = Com_LocalClients_GetPrimaryOrFirst();
    const ClientActive *cl = CL_GetLocalClientGlobals(localClientNum);
    if (!cl || !cls.uiStarted)
        return;
    CL_SendScriptMenuResponse(localClientNum, Cmd_Argv(1), Cmd_Argv(2));
}

void CL_SendScriptMenuResponse(int localClientNum, const char *menuName, const char *response)
{
    const ClientActive *cl = CL_GetLocalClientGlobals(localClientNum);
    if (!cl || std::strpbrk(response, ";\"\n\r"))
        return;
    Cbuf_AddText(localClientNum, va("cmd mr %i %i %s\n", cl->serverId, CL_FindScriptMenuIndex(menuName), response));
}

namespace {

// Commands the server runs: the console's record only hands them over.
struct ServerTwinCommand {
    const char *name;
    xcommand_t function;
    cmd_function_t consoleRecord;
    cmd_function_t serverRecord;
};

ServerTwinCommand s_serverTwinCommands[] = {
    {"vid_restart", CL_VidRestart_f, {}, {}},
    {"checkinvite", CL_NoEffect_f, {}, {}},
    {"skip_level", CL_SkipLevel_f, {}, {}},
    {"snd_restart", CL_SndRestart_f, {}, {}},
};

} // namespace

namespace {

struct ClientCommand {
    const char *name;
    xcommand_t function;
};

const ClientCommand s_clientCommands[] = {
    {"chooseclass_hotkey", CL_ChooseClassHotkey_f},
    {"xmuteplayer", CL_NoEffect_f},
    {"setenv", CL_Setenv_f},
    {"cmd", CL_ForwardToServer_f},
    {"clientinfo", CL_Clientinfo_f},
    {"disableallbutprimaryclients", CL_DisableAllButPrimaryClients_f},
    {"disableallclients", CL_ReleaseLocalClient},
    {"setclientnotbeingused", CL_ReleaseLocalClient},
    {"setclientbeingusedandprimary", CL_SetClientBeingUsedAndPrimary_f},
    {"setclientbeingusedandprimaryandactive", CL_SetClientBeingUsedAndPrimaryAndActive_f},
    {"setclientbeingused", CL_SetClientBeingUsed_f},
    {"setclientbeingusedandactive", CL_SetClientBeingUsedAndActive_f},
    {"setclientprimary", CL_SetClientPrimary_f},
    {"signclientout", CL_NoEffect_f},
    {"signclientin", CL_NoEffect_f},
    {"LoadGump", CL_LoadGump_f},
    {"FlushGump", CL_FlushGumps_f},
    {"FlushGumps", CL_FlushGumps_f},
    {"xstartpartyhost", CL_StartPartyHost_f},
    {"xstopparty", CL_StopParty_f},
    {"xstoppartykeeptogether", CL_StopPartyKeepTogether_f},
    {"xstopprivateparty", CL_StopPrivateParty_f},
    {"xstopallparties", CL_StopAllParties_f},
    {"xpartyveto", CL_PartyVeto_f},
    {"xpartyready", CL_PartyReady_f},
    {"migrate", CL_Migrate_f},
    {"showip", CL_ShowIP_f},
    {"localservers", CL_LocalServers_f},
    {"updatehunkusage", CL_UpdateLevelHunkUsage},
    {"xpartydisbandafterround", CL_PartyDisbandAfterRound_f},
    {"cubemapShot", CL_CubemapShot_f},
    {"hiResScreenshot", CL_HiResScreenshot_f},
    {"voicefail", CL_VoiceFail_f},
    {"logo", CL_PlayLogo_f},
    {"setupviewport", CL_SetupViewport_f},
    {"hiResScreenshot2", CL_NoEffect_f},
    {"hiResScreenshot3", CL_NoEffect_f},
    {"hiResScreenshot4", CL_NoEffect_f},
    {"hiResScreenshot8", CL_NoEffect_f},
    {"configstrings", CL_Configstrings_f},
    {"fs_openedList", CL_OpenedXqdList_f},
    {"fs_referencedList", CL_ReferencedXqdList_f},
    {"loadffotd", CL_LoadFFOTD_f},
    {"shoutcastAddListenIn", CL_ShoutcastAddListenIn_f},
    {"shoutcastRemoveListenIn", CL_ShoutcastRemoveListenIn_f},
    {"shoutcastResetListenIn", CL_ShoutcastResetListenIn_f},
    {"shoutcastSetListenIn", CL_ShoutcastSetListenIn_f},
    {"clearKeyStates", CL_ClearKeyStates_f},
    {"openScriptMenu", CL_OpenScriptMenu_f},
    {"listmenus", UI_ListMenus_f},
    {"execcontrollerbindings", CL_ExecControllerBindings_f},
    {"xshowfriendslist", CL_ShowFriendsList_f},
    {"startMultiplayer", CL_StartMultiplayer_f},
    {"startSingleplayer", CL_StartSingleplayer_f},
    {"startZombies", CL_StartZombies_f},
    {"xshowgamercard", CL_ShowGamerCard_f},
    {"ui_animate", CL_AnimateMenuItems_f},
    {"ui_resetSelectedPlayerXuid", CL_ResetSelectedPlayerXuid_f},
    {"resetStats", CL_ResetStats_f},
    {"xpartyswitchlobbies", CL_PartySwitchLobbies_f},
    {"xpartygo", CL_PartyGo_f},
    {"xupdatepartymappacks", CL_UpdatePartyMapPacks_f},
    {"xupdatepartystate", CL_UpdatePartyState_f},
    {"xsessionupdate", CL_SessionUpdate_f},
    {"parseBadPacket", CL_ParseBadPacket_f},
    {"strictnat", CL_StrictNat_f},
    {"opennat", CL_OpenNat_f},
    {"forcevoicefail", CL_ForceVoiceFail_f},
    {"xplaylistchoosegame", Playlist_ChooseGame},
    {"xplaylistchoosepreviousgame", Playlist_ChoosePreviousGame},
    {"xplaylistreadfromdisk", CL_PlaylistReadFromDisk_f},
    {"sendinstantmessage", CL_SendInstantMessage_f},
    {"lbreport", CL_LeaderboardReport_f},
    {"selectStringTableEntryInDvar", UI_SelectStringTableEntryInDvar_f},
};

cmd_function_t s_clientCommandRecords[sizeof(s_clientCommands) / sizeof(s_clientCommands[0])];

} // namespace

void CL_InitCommands()
{
    for (size_t i = 0; i < sizeof(s_clientCommands) / sizeof(s_clientCommands[0]); ++i)
        Cmd_AddCommand(s_clientCommands[i].name, s_clientCommands[i].function, &s_clientCommandRecords[i]);
    // The server table keeps its records for the process; only the console's come and go.
    static bool s_serverTwinsAdded;
    for (ServerTwinCommand &command : s_serverTwinCommands) {
        Cmd_AddCommand(command.name, Cbuf_AddServerText_f, &command.consoleRecord);
        if (!s_serverTwinsAdded)
            Cmd_AddServerCommand(command.name, command.function, &command.serverRecord);
    }
    s_serverTwinsAdded = true;
    // The client game's dvars and effect test commands exist from process start-up, local client or not.
    CG_RegisterDvars();
    CG_RegisterFxTestCommands();
    // The on-screen keyboard's commands (and its e-mail dvar, once the client game's is there).
    UI_Keyboard_AddCommands();
}

// The online front end's commands go at quit with the client's own.
static const char *const s_onlineFrontEndCommands[] = {
    "xsigninlive",   "xsignin",        "sendInvite",       "gameInvitesReceived",  "acceptInvite",
    "joinplayersessionbyxuid", "nbAcceptInvite", "declineInvite", "acceptgameinvite", "acceptLastGameInvite",
    "rcon",          "xupdatepartyplaylist",
};

void CL_RemoveCommands()
{
    for (const char *name : s_onlineFrontEndCommands)
        Cmd_RemoveCommand(name);
    for (const ClientCommand &command : s_clientCommands)
        Cmd_RemoveCommand(command.name);
    for (const ServerTwinCommand &command : s_serverTwinCommands)
        Cmd_RemoveCommand(command.name);
    CG_RemoveFxTestCommands();
    // Registered at client start with the client's own.
    UI_RemoveMenuCommands();
    UI_Keyboard_RemoveCommands();
}

bool CL_CanOpenClassMenu(int localClientNum)
{
    // Only a running client game outside a film's playback can forbid it. The client-flag word
    // that forbids it (0x1000, spectating or dead in split screen) is not one the client game
    // keeps; split screen needs a second local client, which this program never has.
    if (!CL_LocalClient_IsCGameInitialized(localClientNum) || Demo_IsPlaying())
        return true;
    if (!Com_SessionMode_IsZombiesGame())
        return true;
    const dvar_t *blocked = Dvar_FindByName("ui_busyBlockIngameMenu");
    return !blocked || !Dvar_GetInt(blocked);
}

void CL_ToggleIngameMenu(int localClientNum)
{
    const LocalClientState *state = CL_GetLocalClientState(localClientNum);
    const int active = (state->keyCatchers & CATCH_UI) ? UI_GetActiveMenu(localClientNum) : UIMENU_NONE;
    if (CL_GetLocalClientConnectionState(localClientNum) != CA_ACTIVE)
        return;
    if (active == UIMENU_INGAME)
        UI_SetActiveMenu(localClientNum, UIMENU_NONE);
    else if (!state->keyCatchers && CL_CanOpenClassMenu(localClientNum))
        UI_SetActiveMenu(localClientNum, UIMENU_INGAME);
}

void CL_SetPaused(bool paused)
{
    if (cl_paused)
        Dvar_SetInt(cl_paused, paused ? 1 : 0);
}
