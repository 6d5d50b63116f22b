#include "client/cl_connection.h"

#include <cstring>

#include "client/cl_cgame_mp.h"
#include "client/cl_scrn.h"
#include "client/cl_server_load.h"
#include "client/client.h"
#include "client_mp/party_data.h"
#include "client_mp/party_client.h"
#include "ddl/livestats.h"
#include "ddl/livestats_storage.h"
#include "ddl/livestats_unlocks.h"
#include "demo/demo.h"
#include "live/live_base.h"
#include "live/live_eventlog.h"
#include "live/live_session.h"
#include "live/live_steam.h"
#include "qcommon/msg.h"
#include "qcommon/netadr.h"
#include "qcommon/com_error.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_print.h"
#include "qcommon/com_quit.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/com_utils.h"
#include "qcommon/dvar.h"
#include "qcommon/files.h"
#include "qcommon/dvar_cmds.h"
#include "qcommon/net_fields.h"
#include "qcommon/net_oob.h"
#include "nb/nb_net.h"
#include "ui/ui_loadscreen.h"
#include "ui/ui_text.h"
#include "universal/info_string.h"
#include "universal/q_shared.h"

enum : int {
    CL_PROTOCOL = 2078,
    CL_CONNECT_RESEND_MSEC = 3000,
    CL_USERINFO_SIZE = 1024,
    CL_FIRST_RESEND_TIME = -99999,
    // A disconnect in game counts only once the server has been quiet this long.
    CL_DISCONNECT_QUIET_MSEC = 3000,
    CL_BAD_STATS_CODE = 57475,
    CL_BAD_CLANTAG_CODE = 746,
    CL_STATS_RESEND_MSEC = 100,
    CL_STATS_PACKET_MESSAGE_SIZE = 2048,
    // The online tracker's events of the god-mode commands.
    CL_TRACKER_GOD = 41,
    CL_TRACKER_DEMIGOD = 43,
};

bool CL_HandleChallengeResponse(int localClientNum, netadr_t from, int challenge)
{
    ClientConnection *clc = CL_GetLocalClientConnection(localClientNum);
    // The connect request carries the user info (and its password): it goes only to the server
    // the challenge was asked of.
    if (!clc || CL_GetLocalClientConnectionState(localClientNum) != CA_CONNECTING ||
        !NET_CompareAdr(from, clc->serverAddress)) {
        Com_Printf(CON_CHANNEL_CLIENT, "Unwanted challenge response received.  Ignored.\n");
        return false;
    }
    clc->challenge = challenge;
    CL_GetLocalClientState(localClientNum)->connectionState = CA_CHALLENGING;
    clc->connectPacketCount = 0;
    clc->connectTime = CL_FIRST_RESEND_TIME;
    clc->serverAddress = from;
    Com_DPrintf(CON_CHANNEL_CLIENT, "challenge: %d\n", challenge);
    return true;
}

// The online tracker counts an online player's god-mode commands.
static void CL_TrackCheatCommand(int localClientNum, const char *text)
{
    const int controllerIndex = Com_LocalClient_GetControllerIndex(localClientNum);
    if (controllerIndex < 0 || !Live_IsOnline(controllerIndex))
        return;
    if (!std::strcmp(text, "god"))
        LiveTracker_Update(CL_TRACKER_GOD, Live_GetXuid(controllerIndex), 1);
    else if (!std::strcmp(text, "demigod"))
        LiveTracker_Update(CL_TRACKER_DEMIGOD, Live_GetXuid(controllerIndex), 1);
}

void CL_QueueReliableCommand(int localClientNum, const char *text)
{
    ClientConnection *clc = CL_GetLocalClientConnection(localClientNum);
    if (!clc)
        return;
    CL_TrackCheatCommand(localClientNum, text);
    if (clc->reliableSequence - clc->reliableAcknowledge >= CLIENT_RELIABLE_COMMANDS)
        Com_Error(ERR_DROP, "EXE_ERR_CLIENT_CMD_OVERFLOW");
    const int length = static_cast<int>(std::strlen(text)) + 1;
    if (length > CLIENT_RELIABLE_TEXT_SIZE)
        Com_Error(ERR_DROP, "EXE_ERR_CLIENT_CMD_BUFFER_OVERFLOW");
    ++clc->reliableSequence;
    if (clc->reliableCommandTextPos + length > CLIENT_RELIABLE_TEXT_SIZE)
        clc->reliableCommandTextPos = 0;
    char *stored = clc->reliableCommandText + clc->reliableCommandTextPos;
    std::memcpy(stored, text, length);
    const int slot = clc->reliableSequence & (CLIENT_RELIABLE_COMMANDS - 1);
    clc->reliableCommands[slot] = stored;
    clc->reliableCommandTextPos += length;
    const int oldestSlot = (clc->reliableAcknowledge + 1) & (CLIENT_RELIABLE_COMMANDS - 1);
    const char *oldest = clc->reliableCommands[oldestSlot];
    if (oldestSlot != slot && oldest && oldest >= stored && oldest < clc->reliableCommandText + clc->reliableCommandTextPos)
        Com_Error(ERR_DROP, "EXE_ERR_CLIENT_CMD_BUFFER_OVERFLOW");
}

bool CL_QueueDisconnectCommand(int localClientNum)
{
    const ClientConnection *clc = CL_GetLocalClientConnection(localClientNum);
    // A full queue keeps its commands: the server learns of the end from the time-out.
    if (!clc || CL_GetLocalClientConnectionState(localClientNum) < CA_CONNECTED ||
        clc->reliableSequence - clc->reliableAcknowledge >= CLIENT_RELIABLE_COMMANDS)
        return false;
    CL_QueueReliableCommand(localClientNum, "disconnect");
    return true;
}

void CL_OnDisconnectPacket(int localClientNum, netadr_t from, const char *message)
{
    const connstate_t state = CL_GetLocalClientConnectionState(localClientNum);
    const ClientConnection *clc = CL_GetLocalClientConnection(localClientNum);
    if (!clc || state < CA_CONNECTING)
        return;
    const bool fromServer =
        NET_CompareAdr(from, clc->serverAddress) && (state == CA_CHALLENGING || state == CA_CONNECTED);
    if (!fromServer && !NET_CompareAdr(from, clc->netchan.remoteAddress))
        return;
    if (state == CA_ACTIVE && cls.realtime - clc->lastPacketTime < CL_DISCONNECT_QUIET_MSEC)
        return;
    if (message)
        CL_HandleDisconnectMessage(message);
    else
        Com_Error(ERR_DROP, "EXE_SERVER_DISCONNECTED");
}

// The reason line: the translated reason template filled with the argument.
static void CL_DropWithReason(const char *argument)
{
    char reason[UI_TRANSLATE_BUFFER_SIZE];
    I_strlcpy(reason, UI_TranslateString("EXE_SERVERDISCONNECTREASON"), sizeof(reason));
    Com_Error(ERR_SERVERDISCONNECT, "%s", UI_FormatWithStringArg(reason, argument));
}

void CL_HandleDisconnectMessage(const char *message)
{
    if (!I_stricmp(message, "EXE_PLAYERKICKED_BAN")) {
        // The ban holds for the game session it came from.
        cls.kickBanned = true;
        cls.kickBanSessionId = g_serverSession.dyn.sessionID;
        message = "EXE_PLAYERKICKED";
    }
    if (!I_stricmp(message, "EXE_MATCHENDED") || !I_stricmp(message, "EXE_SERVERQUIT")) {
        Com_Error(ERR_DISCONNECT, "EXE_DISCONNECTED");
        return;
    }
    if (!I_stricmp(message, "hostquit"))
        return;
    const bool badStats = !I_stricmp(message, "EXE_BAD_STATS");
    if (badStats || !I_stricmp(message, "EXE_BAD_CLANTAG")) {
        const int code = badStats ? CL_BAD_STATS_CODE : CL_BAD_CLANTAG_CODE;
        Com_DPrintf(CON_CHANNEL_CLIENT, "Disconnected from server due to %s %d\n", message, code);
        Party_StopParty(&g_lobbyData, false);
        CL_DropWithReason(va(" %d", code));
        return;
    }
    if (!I_stricmp(message, "EXE_PLAYERKICKED") || !I_stricmp(message, "EXE_PLAYERKICKED_COOP"))
        Party_StopParty(&g_lobbyData, false);
    char translated[UI_TRANSLATE_BUFFER_SIZE];
    I_strlcpy(translated, UI_TranslateString(message), sizeof(translated));
    CL_DropWithReason(translated);
}

// The connect request: the user info with the connection's keys, quoted after "connect ".
static void CL_SendConnectRequest(int localClientNum, ClientConnection *clc)
{
    char info[CL_USERINFO_SIZE];
    I_strlcpy(info, Dvar_InfoString(localClientNum, DVAR_USERINFO), sizeof(info));
    const int controllerIndex = Com_LocalClient_GetControllerIndex(localClientNum);
    Info_SetValueForKey(info, "protocol", va("%i", CL_PROTOCOL));
    Info_SetValueForKey(info, "netfieldchk", va("%u", MSG_GetNetFieldChecksum()));
    Info_SetValueForKey(info, "sessionmode", Com_SessionMode_IsZombiesGame() ? "1" : "0");
    Info_SetValueForKey(info, "challenge", va("%i", clc->challenge));
    Info_SetValueForKey(info, "invited", CL_LocalClient_IsInvited(localClientNum) ? "1" : "0");
    Info_SetValueForKey(info, "xuid", Live_GetXuidString(controllerIndex));
    char steamId[17];
    Com_UInt64ToHexWords(LiveSteam_GetLocalSteamId(), steamId);
    Info_SetValueForKey(info, "steamid", steamId);
    Info_SetValueForKey(info, "qport", va("%i", clc->qport));
    Info_SetValueForKey(info, "migrating", CL_GetLocalClientMigrationState(localClientNum) ? "1" : "0");
    // The request ends at its closing quote: the info string's length plus 10.
    char request[CL_USERINFO_SIZE + 16];
    const int length = I_snprintf(request, sizeof(request), "connect \"%s\"", info);
    if (!NET_OutOfBandData(static_cast<netsrc_t>(NS_CLIENT1 + localClientNum), clc->serverAddress,
                           reinterpret_cast<const uint8_t *>(request), length) &&
        !com_quitting)
        Com_Error(ERR_DROP, "EXE_DISCONNECTED");
    dvar_modifiedFlags &= ~DVAR_USERINFO;
}

int CL_StatPacketSize(int index)
{
    const int left = LIVESTATS_BUFFER_SIZE - index * LIVESTATS_CHUNK_SIZE;
    return left < LIVESTATS_CHUNK_SIZE ? left : LIVESTATS_CHUNK_SIZE;
}

static bool CL_IsStatPacketPending(const ClientConnection *clc, int index)
{
    return (clc->statPacketsToSend[index >> 5] >> (index & 31)) & 1u;
}

int CL_PickStatPacket(const ClientConnection *clc, int count)
{
    if (count > CLIENT_STATS_PACKETS)
        count = CLIENT_STATS_PACKETS;
    int oldest = -1;
    for (int index = 0; index < count; ++index) {
        if (!CL_IsStatPacketPending(clc, index))
            continue;
        if (!clc->statPacketSendTime[index])
            return index;
        if (oldest < 0 || clc->statPacketSendTime[index] < clc->statPacketSendTime[oldest])
            oldest = index;
    }
    return oldest;
}

// The controller's statistics in their upload form (a raw deflate stream in a block of the
// statistics' size); the packet count, 0 when they do not fit the block.
static int CL_CompressStats(int localClientNum, uint8_t *block)
{
    static uint8_t s_none[LIVESTATS_BUFFER_SIZE];
    // The copy made when the server accepted the connection, else the statistics as they are.
    const int controllerIndex = Com_LocalClient_GetControllerIndex(localClientNum);
    const uint8_t *stats = LiveStats_GetStableStatsBuffer(controllerIndex);
    if (!stats)
        stats = LiveStorage_GetStatsBuffer(controllerIndex, STATS_LOCATION_NORMAL);
    std::memset(block, 0, LIVESTATS_BUFFER_SIZE);
    const int size = Com_ZlibCompress(stats ? stats : s_none, LIVESTATS_BUFFER_SIZE, block, LIVESTATS_BUFFER_SIZE);
    return size > 0 ? (size + LIVESTATS_CHUNK_SIZE) / LIVESTATS_CHUNK_SIZE : 0;
}

// One packet of the statistics upload: "stats", the qport, the packet's index and the count,
// then the packet's slice of the block.
static void CL_SendStatsPacket(int localClientNum, ClientConnection *clc)
{
    static uint8_t s_block[LIVESTATS_BUFFER_SIZE];
    const int count = CL_CompressStats(localClientNum, s_block);
    const int index = count ? CL_PickStatPacket(clc, count) : -1;
    // Nothing the server still misses (or statistics that do not compress into the block).
    if (index < 0)
        return;
    uint8_t buffer[CL_STATS_PACKET_MESSAGE_SIZE];
    msg_t msg;
    MSG_Init(&msg, buffer, sizeof(buffer));
    MSG_WriteString(&msg, "stats");
    // The console platform's server knows its clients by address alone and reads no qport.
    if (!Com_IsXenonClientPlatform())
        MSG_WriteShort(&msg, clc->qport);
    MSG_WriteByte(&msg, index);
    MSG_WriteByte(&msg, count);
    MSG_WriteData(&msg, s_block + index * LIVESTATS_CHUNK_SIZE, CL_StatPacketSize(index));
    if (!NET_OutOfBandData(static_cast<netsrc_t>(NS_CLIENT1 + localClientNum), clc->serverAddress, msg.data,
                           msg.cursize) &&
        !com_quitting)
        Com_Error(ERR_DROP, "EXE_DISCONNECTED");
    clc->statPacketSendTime[index] = cls.realtime;
    clc->lastPacketSentTime = cls.realtime;
}

void CL_ResendConnectPacket(int localClientNum)
{
    ClientConnection *clc = CL_GetLocalClientConnection(localClientNum);
    const connstate_t state = CL_GetLocalClientConnectionState(localClientNum);
    if (!clc || (state != CA_CONNECTING && state != CA_CHALLENGING && state != CA_SENDINGSTATS) || Demo_IsPlaying())
        return;
    if (state == CA_SENDINGSTATS ? cls.realtime - clc->lastPacketSentTime < CL_STATS_RESEND_MSEC
                                 : cls.realtime - clc->connectTime < CL_CONNECT_RESEND_MSEC)
        return;
    ++clc->connectPacketCount;
    clc->connectTime = cls.realtime;
    if (state == CA_CONNECTING) {
        // The challenge waits for the peer transport's secure connection to the server.
        if (nbNetGetAddrStatus(clc->serverAddress) != NB_ADDR_PENDING)
            NET_OutOfBandPrint(static_cast<netsrc_t>(NS_CLIENT1 + localClientNum), clc->serverAddress, "getchallenge");
    }
    else if (state == CA_CHALLENGING)
        CL_SendConnectRequest(localClientNum, clc);
    else
        CL_SendStatsPacket(localClientNum, clc);
}

void CL_ServerLoadingNewMap(const char *mapName, const char *gametype)
{
    Com_Printf(CON_CHANNEL_CLIENT, "Server changing map %s, gametype %s\n", mapName, gametype);
    // The names come from the server: an empty one announces nothing to load.
    if (!mapName[0] || !gametype[0])
        return;
    cl_waitingForMapLoad = 1;
    cl_serverChangingMaps = 1;
    CL_SetMapChangeHandled(0, 0);
    // A remote server's map: the last map's zones go now (the client game's map start loads the
    // new map's), and the loading screen shows the new map from now on.
    if (!CL_IsServerRunning(0)) {
        CL_ClearExpectedHunkUsage();
        cl_levelUnloaded = 1;
        FS_SetServerMapChange(true);
        UI_SetMapInfo("", "");
        CL_UnloadLevelZones();
        UI_SetMapInfo(mapName, gametype);
    }
    CL_UpdateScreen();
}

void CL_InitGameType()
{
}

void CL_ResetServerConnection()
{
}
