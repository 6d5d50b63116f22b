#include "client/client.h"

#include <cstring>

#include "cgame/cg_main.h"
#include "cgame/cg_sound.h"
#include "cgame_mp/cg_waypoints.h"
#include "client/cl_input.h"
#include "client/cl_input_mp.h"
#include "client/cl_connection.h"
#include "client/cl_dvars.h"
#include "client_mp/party_client.h"
#include "client_mp/party_data.h"
#include "ddl/livestats_client.h"
#include "demo/demo.h"
#include "game/g_gamerprofile.h"
#include "gfx_d3d/r_cinematic.h"
#include "game/g_dvars.h"
#include "glass/glass_client.h"
#include "live/live_steam.h"
#include "client/cl_gamepad.h"
#include "DynEntity/dynent_client.h"
#include "live/live_base.h"
#include "live/live_players.h"
#include "qcommon/msg.h"
#include "qcommon/netadr.h"
#include "live/live_session.h"
#include "qcommon/com_dvars.h"
#include "qcommon/com_levelzones.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "qcommon/files.h"
#include "sound/snd_queue.h"
#include "ui/ui_main.h"
#include "universal/assertive.h"
#include "universal/memtrack.h"
#include "win32/win_critsect.h"
#include "win32/win_gamepad.h"
#include "win32/win_threads.h"

const char *const connstateNames[CA_COUNT] = {
    "CA_DISCONNECTED", "CA_CINEMATIC",    "CA_UICINEMATIC", "CA_LOGO",   "CA_CONNECTING", "CA_CHALLENGING",
    "CA_CONNECTED",    "CA_SENDINGSTATS", "CA_LOADING",     "CA_PRIMED", "CA_ACTIVE",
};

ClientStatic cls;
ClientActive *clients;
ClientConnection *clientConnections;
int cl_maxLocalClients;
uint8_t cl_mapChangeHandled[MAX_LOCAL_CLIENTS];
uint8_t cl_waitingForMapLoad;

static LocalClientState s_localClientStates[MAX_LOCAL_CLIENTS];

// The check every operation taking a local client number makes; callers compute the number, so
// a bad one is our own fault, and the operation then does nothing.
static bool CL_IsValidLocalClientNum(int localClientNum)
{
    ASSERT_MSG((unsigned)(localClientNum) < (unsigned)(MAX_LOCAL_CLIENTS),
               "localClientNum doesn't index MAX_LOCAL_CLIENTS\n\t%i not in [0, %i)", localClientNum, MAX_LOCAL_CLIENTS);
    return (unsigned)localClientNum < (unsigned)MAX_LOCAL_CLIENTS;
}

LocalClientState *CL_GetLocalClientState(int localClientNum)
{
    if (!CL_IsValidLocalClientNum(localClientNum)) {
        // A caller past a failed check gets a blank record, not another local client's.
        static LocalClientState s_scratch;
        s_scratch = {};
        return &s_scratch;
    }
    return &s_localClientStates[localClientNum];
}

bool CL_IsUIActive(int localClientNum)
{
    return (CL_GetLocalClientState(localClientNum)->flags & LCF_UI_ACTIVE) != 0;
}

ClientConnection *CL_GetLocalClientConnection(int localClientNum)
{
    if (!clientConnections || localClientNum < 0 || localClientNum >= cl_maxLocalClients)
        return nullptr;
    return &clientConnections[localClientNum];
}

ClientActive *CL_GetLocalClientGlobals(int localClientNum)
{
    if (!clients || localClientNum < 0 || localClientNum >= cl_maxLocalClients)
        return nullptr;
    return &clients[localClientNum];
}

ClientConnection *CL_GetLocalClientConnections()
{
    return clientConnections;
}

void CL_RegisterStaticBuffers()
{
    track_static_alloc(s_localClientStates, sizeof(s_localClientStates), "localClientStates", TRACK_CLIENT);
    track_static_alloc(&cls, sizeof(cls), "cls", TRACK_CLIENT);
}

connstate_t CL_GetLocalClientConnectionState(int localClientNum)
{
    return static_cast<connstate_t>(CL_GetLocalClientState(localClientNum)->connectionState);
}

void CL_SetLocalClientConnectionState(int localClientNum, connstate_t state)
{
    if (!CL_IsValidLocalClientNum(localClientNum))
        return;
    ASSERT((unsigned)state < (unsigned)CA_COUNT);
    s_localClientStates[localClientNum].connectionState = state;
    Com_DPrintf(CON_CHANNEL_CLIENT, "[%08d] %d: %s\n", Sys_Milliseconds(), localClientNum,
                (unsigned)state < (unsigned)CA_COUNT ? connstateNames[state] : "");
}

bool CL_IsLocalClientInGame(int localClientNum)
{
    return CL_GetLocalClientConnectionState(localClientNum) == CA_ACTIVE;
}

bool CL_IsLocalPlayerClientNum(int clientNum)
{
    for (int localClientNum = 0; localClientNum < cl_maxLocalClients; ++localClientNum) {
        if (CL_GetLocalClientConnectionState(localClientNum) > CA_LOADING &&
            CG_GetClientNum(localClientNum) == clientNum)
            return true;
    }
    return false;
}

void CL_LocalClient_SetFlags(int localClientNum, uint32_t bits)
{
    if (CL_IsValidLocalClientNum(localClientNum))
        s_localClientStates[localClientNum].flags |= bits;
}

void CL_LocalClient_ClearFlags(int localClientNum, uint32_t bits)
{
    if (CL_IsValidLocalClientNum(localClientNum))
        s_localClientStates[localClientNum].flags &= ~bits;
}

static bool CL_LocalClient_HasFlag(int localClientNum, uint32_t bit)
{
    return CL_IsValidLocalClientNum(localClientNum) && (s_localClientStates[localClientNum].flags & bit) != 0;
}

bool CL_LocalClient_IsActive(int localClientNum)
{
    return CL_LocalClient_HasFlag(localClientNum, LCF_ACTIVE);
}

bool CL_LocalClient_IsRunning(int localClientNum)
{
    return CL_LocalClient_HasFlag(localClientNum, LCF_RUNNING);
}

bool CL_LocalClient_IsInvited(int localClientNum)
{
    return CL_LocalClient_HasFlag(localClientNum, LCF_INVITED);
}

bool CL_LocalClient_IsCGameInitialized(int localClientNum)
{
    return CL_LocalClient_HasFlag(localClientNum, LCF_CGAME_INITIALIZED);
}

bool CL_LocalClient_DrawsHudWithUI(int localClientNum)
{
    return CL_LocalClient_HasFlag(localClientNum, LCF_HUD_WITH_UI);
}

bool CL_IsPrimaryLocalClient(int localClientNum)
{
    return localClientNum == 0;
}

bool CL_AnyLocalClientRunning()
{
    for (int localClientNum = 0; localClientNum < MAX_LOCAL_CLIENTS; ++localClientNum) {
        if (CL_LocalClient_IsRunning(localClientNum))
            return true;
    }
    return false;
}

bool CL_AnyLocalClientActive()
{
    for (int localClientNum = 0; localClientNum < MAX_LOCAL_CLIENTS; ++localClientNum) {
        if (CL_LocalClient_IsActive(localClientNum))
            return true;
    }
    return false;
}

bool CL_IsSplitscreenActive()
{
    return false;
}

// Whether some active local client's state passes the test (any), or every one does (all).
template <class Test> static bool CL_AnyActiveLocalClient(Test test)
{
    for (int localClientNum = 0; localClientNum < MAX_LOCAL_CLIENTS; ++localClientNum) {
        if (CL_LocalClient_IsActive(localClientNum) && test(CL_GetLocalClientConnectionState(localClientNum)))
            return true;
    }
    return false;
}

bool CL_AllActiveLocalClientsInGame()
{
    return !CL_AnyActiveLocalClient([](connstate_t state) { return state != CA_ACTIVE; });
}

bool CL_AnyActiveLocalClientInGame()
{
    return CL_AnyActiveLocalClient([](connstate_t state) { return state == CA_ACTIVE; });
}

bool CL_AnyLocalClientChallenging()
{
    return CL_AnyActiveLocalClient([](connstate_t state) { return state == CA_CHALLENGING; });
}

bool CL_AllLocalClientsDisconnected()
{
    // A full-screen menu of the primary player counts as out of the game.
    if (Com_LocalClients_IsPrimarySet() && UI_IsFullscreenMenuUp(Com_LocalClients_GetPrimary()))
        return true;
    return !CL_AnyActiveLocalClient([](connstate_t state) { return state > CA_LOGO; });
}

int CL_GetFirstActiveLocalClient()
{
    for (int localClientNum = 0; localClientNum < MAX_LOCAL_CLIENTS; ++localClientNum) {
        if (CL_LocalClient_IsActive(localClientNum))
            return localClientNum;
    }
    ASSERT_MSG(false, "CL_GetFirstActiveLocalClient: No active clients.");
    return -1;
}

bool CL_IsFirstActiveLocalClient(int localClientNum)
{
    for (int lower = 0; lower < localClientNum && lower < MAX_LOCAL_CLIENTS; ++lower) {
        if (CL_LocalClient_IsActive(lower))
            return false;
    }
    return true;
}

bool CL_IsLastActiveLocalClient(int localClientNum)
{
    for (int higher = localClientNum + 1; higher < MAX_LOCAL_CLIENTS; ++higher) {
        if (CL_LocalClient_IsActive(higher))
            return false;
    }
    return true;
}

int CL_ControllerIndexFromActiveClient(int activeIndex)
{
    int activeCount = 0;
    for (int localClientNum = 0; localClientNum < MAX_LOCAL_CLIENTS; ++localClientNum) {
        if (!CL_LocalClient_IsActive(localClientNum))
            continue;
        if (activeCount == activeIndex)
            return Com_LocalClient_GetControllerIndex(localClientNum);
        ++activeCount;
    }
    ASSERT_MSG(false, "CL_ControllerIndexFromActiveClient() - asked for number %i but there are only %i active clients",
               activeIndex, activeCount);
    return 0;
}

int CL_LocalActiveIndexFromClientNum(int localClientNum)
{
    if (!CL_IsValidLocalClientNum(localClientNum))
        return 0;
    ASSERT(CL_LocalClient_IsActive(localClientNum));
    int activeBelow = 0;
    for (int lower = 0; lower < MAX_LOCAL_CLIENTS; ++lower) {
        if (lower == localClientNum)
            return activeBelow;
        if (CL_LocalClient_IsActive(lower))
            ++activeBelow;
    }
    ASSERT_MSG(false, "CL_LocalActiveIndexFromClientNum(): Code should have returned in for() loop.");
    return 0;
}

void CL_SetLocalClientActive(int localClientNum, bool active)
{
    if (!CL_IsValidLocalClientNum(localClientNum) || CL_LocalClient_IsActive(localClientNum) == active)
        return;
    if (active) {
        ASSERT(Com_LocalClient_IsBeingUsed(localClientNum));
        CL_LocalClient_SetFlags(localClientNum, LCF_ACTIVE);
    } else {
        if (CL_GetLocalClientConnectionState(localClientNum) >= CA_CONNECTING)
            CL_Disconnect(localClientNum, true);
        CL_LocalClient_ClearFlags(localClientNum, LCF_ACTIVE);
    }
    if (splitscreen_playerCount)
        Dvar_SetInt(splitscreen_playerCount, 1);
}

void CL_SyncLocalClientActive()
{
    CL_SetLocalClientActive(0, Com_LocalClient_IsBeingUsed(0));
}

void CL_RefreshLocalClientsActive()
{
    // The console can take local client 0 out of use: a film read then leaves it as it is.
    if (!Com_LocalClient_IsBeingUsed(0))
        return;
    CL_SyncLocalClientActive();
}

const char *CL_GetPlayerName(int controllerIndex)
{
    if (!Live_IsSignedIn(controllerIndex) || G_IsConnectingPaths())
        return player_name ? Dvar_GetString(player_name) : "";
    return Live_GetAccountName(controllerIndex);
}

const char *CL_GetPlayerXuidString(int controllerIndex)
{
    return Live_GetXuidString(controllerIndex);
}

bool CL_IsSessionClientMuted(const SessionData *session, int localClientNum, int sessionClientIndex)
{
    ASSERT_MSG((unsigned)sessionClientIndex < 18u, "muteClientIndex doesn't index MAX_CLIENTS\n\t%i not in [0, %i)",
               sessionClientIndex, 18);
    if ((unsigned)sessionClientIndex >= 18u)
        return false;
    return CL_GetXuidMuteState(localClientNum, Session_GetXuidEvenIfInactive(session, sessionClientIndex)) != 0;
}

int CL_GetXuidMuteState(int localClientNum, uint64_t xuid)
{
    const int controllerIndex = Com_LocalClient_GetControllerIndex(localClientNum);
    if (Live_IsUserMuted(controllerIndex, xuid))
        return 1;
    if (Party_IsXuidMuted(localClientNum, xuid))
        return 4;
    return 0;
}

int CL_GetLocalClientMigrationState(int localClientNum)
{
    return CL_GetLocalClientState(localClientNum)->migrationState;
}

void CL_SetLocalClientMigrationState(int localClientNum, int state)
{
    if (!CL_IsValidLocalClientNum(localClientNum))
        return;
    Com_Printf(CON_CHANNEL_MIGRATE, "[HM] CL_SetLocalClientMigrationState to %d\n", state);
    s_localClientStates[localClientNum].migrationState = state;
}

int CL_GetRealTime()
{
    return cls.realtime;
}

bool CL_IsServerRunning(int localClientNum)
{
    return sv_running && Dvar_GetBool(sv_running);
}

bool CL_IsWaitingForMapLoad()
{
    return cl_waitingForMapLoad != 0;
}

uint8_t CL_GetMapChangeHandled(int localClientNum)
{
    return CL_IsValidLocalClientNum(localClientNum) ? cl_mapChangeHandled[localClientNum] : 0;
}

void CL_SetMapChangeHandled(int localClientNum, uint8_t value)
{
    if (CL_IsValidLocalClientNum(localClientNum))
        cl_mapChangeHandled[localClientNum] = value;
}

void CL_ResetClientActive(int localClientNum)
{
    if (ClientActive *cl = CL_GetLocalClientGlobals(localClientNum)) {
        std::memset(static_cast<void *>(cl), 0, sizeof(*cl));
        CL_InitSnapshotRings(cl);
    }
}

// The last local client left its game: the server's console lock and purity go with it, and a
// game that was played ends its session; outside online games, with no server of our own, the
// lobbies it came from stop too.
static void CL_EndClientSession(bool wasInGame)
{
    if (const dvar_t *disableConsole = Dvar_FindVar("sv_disableClientConsole"))
        Dvar_SetBool(disableConsole, false);
    cls.pureServer = 0;
    // The packs' pure checksums no longer answer to that server's feed.
    FS_SetChecksumFeed(0);
    if (!wasInGame)
        return;
    Com_Printf(CON_CHANNEL_CLIENT, "Calling XSessionEnd\n");
    if (Com_GameMode_IsMode(GAMEMODE_LEAGUE_MATCH))
        Party_StopParty(&g_lobbyData, false);
    if (!Com_SessionMode_IsOnlineGame() && !Com_IsServerRunning()) {
        Session_Delete();
        Com_Printf(CON_CHANNEL_CLIENT, "CL_Disconnect was called, calling Party_StopParty\n");
        Party_StopParty(&g_lobbyData, false);
        Party_StopParty(&g_partyData, false);
    }
}

// Set while the disconnect stops a demo: ending a playback shuts the server and the game down,
// and a disconnect reached from there finds this one already under way.
static bool s_disconnectStoppingDemo;

void CL_Disconnect(int localClientNum, bool deactivate)
{
    ASSERT(Sys_IsMainThread());
    if (s_disconnectStoppingDemo)
        return;
    // The game's sounds go whether or not a client runs (the dedicated server's quit too).
    SND_GameReset();
    CG_ResetSounds();
    if (!CL_IsValidLocalClientNum(localClientNum) || !CL_LocalClient_IsRunning(localClientNum))
        return;
    LocalClientState *state = &s_localClientStates[localClientNum];
    const int previous = state->connectionState;
    if (previous != CA_DISCONNECTED)
        LiveSteam_EndAuthSessions();
    R_Cinematic_StopPlayback(CINEMATIC_ID_INVALID, true);
    // A host of the lobby's game (a dedicated one, or the game session's) is told: three packets
    // at once, so that one of them reaches it; commands too long for a packet leave it to notice
    // the time-out.
    const bool toHost = Party_ConnectingToDedicated() || g_serverSession.dyn.sessionHandle;
    if (toHost && CL_QueueDisconnectCommand(localClientNum)) {
        for (int i = 0; i < 3; ++i) {
            if (!CL_WritePacketIfFits(localClientNum))
                break;
        }
    }
    CL_ResetClientActive(localClientNum);
    // The model instances of the game left (one local client: all of the client's).
    Com_ResetClientDObjs();
    const int controllerIndex = Com_LocalClient_GetControllerIndex(localClientNum);
    if (controllerIndex >= 0 && controllerIndex < MAX_GPAD_COUNT)
        GPad_StopRumble(controllerIndex);
    if (previous >= CA_CONNECTED) {
        if (ClientConnection *clc = CL_GetLocalClientConnection(localClientNum))
            std::memset(static_cast<void *>(clc), 0, sizeof(*clc));
    }
    // The no-delta store belongs to the connection that sent it.
    cls.noDeltaSnapshot = {};
    cls.nextNoDeltaEntity = 0;
    state->connectionState = CA_DISCONNECTED;
    CL_SetLocalClientMigrationState(localClientNum, 0);
    // The client's dynamic entities go with the game left; the primary local client's disconnect
    // ends the map's broken glass.
    DynEntCl_Shutdown(localClientNum);
    if (localClientNum == 0)
        GlassCl_Reset();
    // The gamepad's idle time counts from the disconnect.
    CL_GamepadSetLastEventTime();
    // The renderer's waypoints belong to the game left.
    CG_ClearRenderWaypoints(localClientNum);
    SND_DisconnectListener(localClientNum);
    if (previous > CA_LOGO) {
        state->keyCatchers &= 1u;
        // The match's end counts in the signed-in player's stats and profile.
        if (controllerIndex >= 0 && Live_IsSignedIn(controllerIndex)) {
            LiveStats_CompareStatsVsStableBuffer(controllerIndex, 1);
            LiveStorage_WriteStatsIfNeeded(controllerIndex);
            GamerProfile_SaveChanges(controllerIndex);
        }
    } else if (deactivate) {
        CL_SetLocalClientActive(localClientNum, false);
    }
    if (CL_AllLocalClientsDisconnected())
        CL_EndClientSession(previous > CA_LOGO);
    if (!Demo_IsIdle()) {
        // Cleared again also when the stop raises an error.
        struct StoppingDemo {
            StoppingDemo() { s_disconnectStoppingDemo = true; }
            ~StoppingDemo() { s_disconnectStoppingDemo = false; }
        } stopping;
        Demo_Stop(0);
    }
    IN_ClearKeyButtons(localClientNum);
}
