#include "client/cl_connect_host.h"

#include <cinttypes>
#include <cstring>

#include "client/cl_cgame_mp.h"
#include "client/cl_connection.h"
#include "client/cl_console.h"
#include "client/cl_gamestate.h"
#include "client/cl_keyevents.h"
#include "client/cl_local_memory.h"
#include "client/cl_renderer.h"
#include "client/cl_scrn.h"
#include "client/client.h"
#include "client/cl_server_load.h"
#include "client_mp/party_data.h"
#include "client_mp/party_members.h"
#include "client_mp/party_menu_state.h"
#include "ddl/livestats_storage.h"
#include "game/g_dvars.h"
#include "live/live_base.h"
#include "live/live_session.h"
#include "qcommon/com_dvars.h"
#include "qcommon/com_levelzones.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "qcommon/files.h"
#include "qcommon/net_chan.h"
#include "server/sv_main.h"
#include "sound/snd_queue.h"
#include "ui/ui_active.h"
#include "ui/ui_loadscreen.h"
#include "universal/assertive.h"
#include "universal/blackbox.h"
#include "universal/q_shared.h"
#include "win32/win_net_addr.h"

namespace {

enum : int {
    CL_FIRST_CONNECT_TIME = -99999,
    // The own server answers at once: the first connect request leaves in the spawning frame.
    CL_OWN_SERVER_CONNECT_TIME = -3000,
    CL_NO_PACKET_SENT_TIME = -9999,
    CL_OWN_SERVER_NET_ID = 4,
    CL_SESSION_ID_DEFAULT_BYTE = 0x01,
};

// A lobby's host session id as the default-constructed one: no session.
bool CL_IsDefaultSessionId(const XNKID &id)
{
    for (uint8_t byte : id.ab) {
        if (byte != CL_SESSION_ID_DEFAULT_BYTE)
            return false;
    }
    return true;
}

uint64_t CL_SessionIdValue(const XNKID &id)
{
    uint64_t value = 0;
    static_assert(sizeof(value) == sizeof(id.ab));
    std::memcpy(&value, id.ab, sizeof(value));
    return value;
}

} // namespace

bool CL_ConnectToHost(int controllerIndex, const SessionInfo *hostInfo, netadr_t serverAddress, const char *mapData)
{
    ASSERT(hostInfo);
    // The host's session comes from the lobby's packets: one that names no session connects
    // nowhere.
    if (!hostInfo || CL_IsDefaultSessionId(hostInfo->sessionID)) {
        Com_PrintError(CON_CHANNEL_CLIENT, "CL_ConnectToHost: the host has no game session\n");
        return false;
    }
    CL_SyncLocalClientActive();
    const int localClientNum = Com_ControllerIndex_GetLocalClientNum(controllerIndex);
    if (localClientNum == INVALID_LOCAL_CLIENT)
        return false;
    // The lobby sends the client either to a dedicated server or into the game session it
    // joined: with neither there is no game to connect to.
    if (CL_LocalClient_IsActive(0) && !Party_ConnectingToDedicated() && !g_serverSession.dyn.sessionHandle) {
        Com_PrintError(CON_CHANNEL_CLIENT, "CL_ConnectToHost: no game session and no dedicated server to join\n");
        return false;
    }
    SND_StopSounds(0);
    // A server of our own ends before the client goes elsewhere: one step of it on this thread
    // shuts it down. Only then do the level's zones go, as its collision map lives in them.
    if (Com_IsServerRunning()) {
        SV_RequestKillServer();
        SV_MainThreadFrame(0);
    }
    Com_UnloadLevelZones();
    cl_waitingForMapLoad = 0;
    CL_ResizeLocalClientMemory(mapData, CLIENT_ALLOC_FLAG_BOTH_SIZES);
    Con_ClearForLocalClient(localClientNum);
    const XNADDR *own = NET_GetLocalXNAddr(false);
    I_strlcpy(cls.servername, own && NET_CompareXNAddr(&hostInfo->hostAddress, own) ? "localhost" : "Remote PC",
              sizeof(cls.servername));
    if (CL_LocalClient_IsActive(0)) {
        CL_Disconnect(0, false);
        CL_SetLocalClientActive(0, true);
        CL_SetLocalClientConnectionState(0, CA_CONNECTING);
        ClientConnection *clc = CL_GetLocalClientConnection(0);
        clc->qport = net_qport;
        clc->serverAddress = serverAddress;
        UI_CloseAllMenus(0);
        CL_GetLocalClientState(0)->keyCatchers &= CATCH_CONSOLE;
        // The first resend goes out at once.
        clc->connectTime = CL_FIRST_CONNECT_TIME;
        clc->connectPacketCount = 0;
    }
    UI_CloseAllMenus(localClientNum);
    CL_UpdateScreen();
    return true;
}

void CL_StartLoadingScreen(const char *mapName, const char *gametype)
{
    if (!CL_LocalClient_IsRunning(0))
        return;
    if (!cls.rendererStarted)
        CL_StartRenderer();
    CL_ClearExpectedHunkUsage();
    UI_SetMapInfo(mapName, gametype);
    CL_SetLocalClientConnectionState(0, CL_GetLocalClientConnectionState(0) < CA_CONNECTED ? CA_DISCONNECTED
                                                                                           : CA_CONNECTED);
    CL_UpdateScreen();
}

void CL_RecordSessionStart(int controllerIndex, bool isServer, const char *mapName, const char *gametype)
{
    if (G_IsConnectingPaths())
        return;
    const bool signedIn = Live_IsSignedIn(controllerIndex);
    const uint64_t xuid = signedIn ? Live_GetXuid(controllerIndex) : 0;
    if (!xuid || !g_serverSession.dyn.sessionHandle) {
        Blackbox_Print(controllerIndex, "sessions", "mapname %s, gametype %s, isserver %d", mapName, gametype,
                       isServer ? 1 : 0);
        return;
    }
    const bool ranked = Com_SessionMode_IsPublicOnlineGame();
    const int playlist = ranked ? Playlist_GetCurrentId() : -1;
    const char *playlistName = "";
    if (ranked) {
        const char *name = Playlist_GetName(controllerIndex, playlist);
        playlistName = name ? name : "";
        const dvar_t *startLocation = Dvar_FindByName("ui_zm_mapstartlocation");
        if (!playlistName[0] && !I_strnicmp(mapName, "zm_", 3) && startLocation)
            playlistName = Dvar_GetString(startLocation);
    }
    Blackbox_Print(controllerIndex, "sessions",
                   "mapname %s, gametype %s, isserver %d, ranked %d, playlist %d, playlist_name %s, xuid %llu, "
                   "xsessionid %llu",
                   mapName, gametype, isServer ? 1 : 0, ranked ? 1 : 0, playlist, playlistName,
                   static_cast<unsigned long long>(xuid),
                   static_cast<unsigned long long>(CL_SessionIdValue(g_serverSession.dyn.sessionID)));
}

namespace {

// Without a lobby nothing gives the local player a controller: offline, local client 0 plays with
// controller 0 and the stats held on this machine.
void CL_SetupOfflineSession()
{
    if (Com_SessionMode_IsOnlineGame() || Com_SessionMode_IsMode(SESSIONMODE_SYSTEMLINK) ||
        Com_GameMode_IsMode(GAMEMODE_LOCAL_SPLITSCREEN))
        return;
    Com_LocalClient_SetBeingUsed(0, true);
    CL_SetLocalClientActive(0, true);
    Com_LocalClient_SetControllerIndex(0, 0);
    LiveStorage_StartOfflineStats(0);
    Com_SessionMode_SetMode(SESSIONMODE_SYSTEMLINK, true);
    // The primary controller's sign-in state is looked at once here; nothing offline needs it.
    if (!G_IsConnectingPaths())
        Live_GetSignInState(Com_LocalClients_GetPrimaryControllerIndex());
}

// The own server restarted its map: the connection waits for the new game state.
void CL_RestartOwnServerConnection()
{
    CL_GetLocalClientState(0)->connectionState = CA_CONNECTED;
    ClientConnection *clc = CL_GetLocalClientConnection(0);
    clc->serverMessage[0] = 0;
    CL_ClearConfigStrings();
    clc->lastPacketSentTime = CL_NO_PACKET_SENT_TIME;
}

// A new connection to the own server: the connect request goes to its loopback end at once.
void CL_ConnectToOwnServer()
{
    CL_Disconnect(0, false);
    CL_SetLocalClientActive(0, true);
    UI_CloseAllMenus(0);
    CL_GetLocalClientState(0)->connectionState = CA_CHALLENGING;
    CL_LocalClient_SetFlags(0, LCF_INVITED);
    ClientConnection *clc = CL_GetLocalClientConnection(0);
    clc->connectTime = CL_OWN_SERVER_CONNECT_TIME;
    clc->qport = net_qport;
    NET_StringToAdr("localhost", &clc->serverAddress);
    clc->serverAddress.port = CL_OWN_SERVER_NET_ID;
    clc->serverAddress.localNetID = static_cast<netsrc_t>(CL_OWN_SERVER_NET_ID);
    Session_GetKeys(&cls.joinedSession.sessionID, &cls.joinedSession.keyExchangeKey);
    CL_ResendConnectPacket(0);
}

} // namespace

void CL_OnLocalMapSpawn(const char *mapName)
{
    if (!CL_AnyLocalClientRunning())
        return;
    cl_levelUnloaded = 0;
    FS_SetServerMapChange(false);
    Con_ClearForLocalClient(0);
    CL_LocalClient_ClearFlags(0, LCF_HUD_WITH_UI);
    CL_GetLocalClientState(0)->keyCatchers = 0;
    CL_SetupOfflineSession();
    cl_waitingForMapLoad = 1;
    const bool active = CL_LocalClient_IsActive(0);
    const bool ownServer = !I_stricmp(cls.servername, "localhost");
    const bool restart = ownServer && (!active || CL_GetLocalClientConnectionState(0) > CA_CHALLENGING);
    if (!restart) {
        if (const dvar_t *nextmap = Dvar_FindByName("nextmap"))
            Dvar_SetString(nextmap, "");
        I_strlcpy(cls.servername, "localhost", sizeof(cls.servername));
    }
    // Nobody plays here: the sound fades and the map's client side is left alone.
    if (!active) {
        SND_FadeOut();
        return;
    }
    if (restart)
        CL_RestartOwnServerConnection();
    else
        CL_ConnectToOwnServer();
    ASSERT(mapName[0]);
    CL_SetMapChangeHandled(0, 0);
    SND_FadeOut();
}
