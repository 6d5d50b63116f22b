/*
 * Takes the datagrams that reach a local client and routes them. A first word of -1 marks a
 * connectionless one, whose text line is tokenised and offered to the rows of a handler table
 * until one returns true; other datagrams pass through the connection's network channel to the
 * server message parser. Handlers read arguments from the current command tokens and further
 * payload from the message, so they must run while the tokenisation is open. The answers to a
 * connect request move the connection from CA_CHALLENGING through CA_SENDINGSTATS to CA_CONNECTED,
 * or straight there in a migration.
 */
#include "client/cl_packets.h"

#include <cstdlib>
#include <cstring>

#include "cgame/cg_lean.h"
#include "cgame/cg_main.h"
#include "cgame/cg_shoutcaster.h"
#include "client/cl_connection.h"
#include "client/cl_parse.h"
#include "client/cl_migration.h"
#include "client/cl_voice.h"
#include "client/client.h"
#include "client_mp/party_data.h"
#include "client_mp/party_client.h"
#include "ddl/livestats_unlocks.h"
#include "live/live_base.h"
#include "live/live_leaderboard.h"
#include "live/live_steam.h"
#include "qcommon/msg.h"
#include "qcommon/netadr.h"
#include "live/live_session.h"
#include "qcommon/cmd.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "qcommon/net_oob.h"
#include "qcommon/net_chan.h"
#include "qcommon/net_oob_reliable.h"
#include "universal/com_endian.h"
#include "universal/com_filters.h"
#include "qcommon/net_profile.h"
#include "server/sv_main.h"
#include "server/sv_net.h"
#include "universal/q_shared.h"
#include "ui/ui_active.h"

enum : int {
    CL_CONNECTIONLESS_LINE_SIZE = 1024,
    NET_ADR_STRING_SIZE = 64,
    CL_MAP_NAME_SIZE = 64,
    // Bounds the client numbers that arrive as text before they index a member array: 0 to 17 are
    // valid.
    CL_LOBBY_MEMBERS = 18,
    // The network id a relay uses when neither the lobby nor the party is active.
    CL_LOOPBACK_NETWORK_ID = 4,
};

// The connection record of a local client that is connecting or connected; the words that use
// it are ignored without one, as in the dedicated server, which never allocates it.
static ClientConnection *CL_ConnectingRecord(int localClientNum)
{
    // This relies on the order of the state values: each state below CA_CONNECTING counts as
    // having no record.
    if (CL_GetLocalClientConnectionState(localClientNum) < CA_CONNECTING)
        return nullptr;
    return CL_GetLocalClientConnection(localClientNum);
}

// A null record gives false, so callers can pass the result of CL_ConnectingRecord without testing
// it first.
static bool CL_IsFromServer(const ClientConnection *clc, netadr_t from)
{
    return clc && NET_CompareAdr(from, clc->serverAddress);
}

// The datagram's first 32-bit word, little-endian; 0 when it has fewer than 4 bytes.
static int32_t CL_FirstWord(const msg_t *msg)
{
    if (msg->cursize < 4)
        return 0;
    const uint8_t *b = msg->data;
    // The top byte is made unsigned before the shift, because a byte of 0x80 or more moved up by
    // 24 bits does not fit a signed int. Four bytes of 0xFF give -1, the connectionless mark.
    return static_cast<int32_t>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24);
}

// Connectionless text is accepted in any state, sequenced data only past CA_CHALLENGING and only
// from the channel's remote address. The result is true for a message parsed without overflow, for
// a runt, and for a connectionless datagram that some handler took.
bool CL_PacketEvent(int localClientNum, netadr_t from, msg_t *msg, int time, bool connectionlessOnly)
{
    const PixNamedEventScope profile("CL_PacketEvent");
    if (msg->cursize >= 4 && CL_FirstWord(msg) == -1)
        return CL_ReceiveConnectionless(localClientNum, from, msg, time);
    if (connectionlessOnly)
        return false;
    const connstate_t state = CL_GetLocalClientConnectionState(localClientNum);
    if (state <= CA_CHALLENGING) {
        Com_DPrintf(CON_CHANNEL_CLIENT, "%s: Got msg sequence %i but connstate (%i) is < CA_CONNECTED\n",
                    NET_AdrToString(from), CL_FirstWord(msg), state);
        return false;
    }
    if (msg->cursize < 4) {
        Com_Printf(CON_CHANNEL_CLIENT, "%s: Runt packet\n", NET_AdrToString(from));
        return true;
    }
    ClientConnection *clc = CL_GetLocalClientConnection(localClientNum);
    if (!clc || !NET_CompareAdr(from, clc->netchan.remoteAddress)) {
        Com_DPrintf(CON_CHANNEL_CLIENT, "%s:sequenced packet without connection\n", NET_AdrToString(from));
        return false;
    }
    // Stamped before the channel looks at the packet, so one that Netchan_Process turns down still
    // counts as having heard from the server.
    clc->lastPacketTime = cls.realtime;
    if (!Netchan_Process(&clc->netchan, msg))
        return false;
    // Both values are kept so that a message found to overflow while it is parsed can have its
    // sequence and acknowledgement put back.
    const int32_t reliableAcknowledge = clc->reliableAcknowledge;
    const int32_t serverMessageSequence = clc->serverMessageSequence;
    // The sequence is in the message layer's byte order, as the channel read it.
    clc->serverMessageSequence = Endian_ClientLong(CL_FirstWord(msg));
    // If the window were 128 commands and reliableSequence stood at 500, values from 372 to 500
    // would pass, and 371 or 501 would be turned down.
    clc->reliableAcknowledge = MSG_ReadLong(msg);
    // An acknowledgement of commands never sent is as far out of range as a very old one.
    if (clc->reliableAcknowledge < clc->reliableSequence - CLIENT_RELIABLE_COMMANDS ||
        clc->reliableAcknowledge > clc->reliableSequence) {
        // The acknowledgement falls back to the newest sequence, so no command counts as
        // outstanding, and the message is left unparsed.
        clc->reliableAcknowledge = clc->reliableSequence;
        return false;
    }
    CL_ParseServerMessage(localClientNum, msg);
    // Reads past the end set this flag rather than stopping the parser, so it can only be judged
    // once the parser is done.
    if (msg->overflowed) {
        Com_DPrintf(CON_CHANNEL_CLIENT, "ignoring illegible message\n");
        clc->reliableAcknowledge = reliableAcknowledge;
        clc->serverMessageSequence = serverMessageSequence;
        return false;
    }
    return true;
}

// Tokenises one line, dispatches it and ends the tokenisation.
static bool CL_DispatchLine(int localClientNum, netadr_t from, msg_t *msg, const char *line)
{
    CmdArgs *args = Cmd_GetThreadArgs();
    // Tokenisations nest to a limited depth. With no level left the line is dropped as unhandled
    // instead of being pushed.
    if (!Cmd_HasFreeLevel(args))
        return false;
    // The handlers read these tokens through Cmd_Argv, so the pop has to wait until the dispatch
    // has returned, and its result is kept across the pop.
    Cmd_PushArgs(line);
    const bool handled = CL_ConnectionlessPacket(localClientNum, from, msg);
    Cmd_PopArgs();
    return handled;
}

static bool CL_ShowPackets()
{
    return showpackets && Dvar_GetInt(showpackets);
}

// A plain datagram holds one line, and its handler may read payload after it. A line of exactly
// "R" opens a bundle instead: entries of an id byte, a byte that is skipped and a line, up to the
// end of the datagram. A bundle counts as handled when at least one of its lines was.
bool CL_ReceiveConnectionless(int localClientNum, netadr_t from, msg_t *msg, int time)
{
    MSG_BeginReading(msg);
    // Steps over the -1 mark, so that the reader stands at the text.
    MSG_ReadLong(msg);
    if (ClientConnection *clc = CL_GetLocalClientConnection(localClientNum); clc && net_profile &&
                                                                            Dvar_GetInt(net_profile)) {
        NetProf_PrepProfiling(&clc->oobProfile);
        // The whole datagram is counted, mark included, and before dispatch, so words that no
        // handler takes are in the figures too.
        NetProf_AddPacket(&clc->oobProfile.recieve, msg->cursize, 0);
    }
    char line[CL_CONNECTIONLESS_LINE_SIZE];
    MSG_ReadStringLine(msg, line, sizeof(line));
    if (strcmp(line, "R")) {
        if (CL_ShowPackets())
            Com_Printf(CON_CHANNEL_SYSTEM, "recv: %s->'%s'\n", NET_AdrToString(from), line);
        return CL_DispatchLine(localClientNum, from, msg, line);
    }
    bool handled = false;
    // Stays at -1 until an entry has been read whole, so an empty bundle is not acknowledged.
    int lastId = -1;
    while (msg->readcount < msg->cursize) {
        const int id = MSG_ReadByte(msg);
        MSG_ReadByte(msg);
        MSG_ReadStringLine(msg, line, sizeof(line));
        // A cut-off entry is neither dispatched nor recorded. If entries 5 and 6 are whole and 7
        // is cut short, 5 and 6 are dispatched and 6 is acknowledged.
        if (msg->overflowed)
            break;
        lastId = id;
        if (CL_ShowPackets())
            Com_Printf(CON_CHANNEL_SYSTEM, "reliable recv: %s (%i)->'%s'\n", NET_AdrToString(from), id, line);
        // The dispatch stands to the left of the || so that it runs for each entry; the other way
        // round, the first handled line would keep the later ones from being dispatched.
        handled = CL_DispatchLine(localClientNum, from, msg, line) || handled;
    }
    // One acknowledgement, with the id of the last whole entry, answers the bundle, whether or not
    // a handler took its lines.
    if (lastId >= 0)
        RMsg_SendAck(from, lastId);
    return handled;
}

// A word that matches gives true even if its handler then drops the packet, which ends the
// dispatch for it.
bool CL_DispatchVoiceMessage(int localClientNum, netadr_t from, msg_t *msg)
{
    const char *word = Cmd_Argv(0);
    if (!I_stricmp(word, "v"))
        CL_HandleVoicePacket(localClientNum, from, msg);
    else if (!I_stricmp(word, "vt"))
        CL_HandleVoiceTest(localClientNum, from, msg);
    else if (!I_stricmp(word, "relay"))
        CL_HandleRelayRequest(localClientNum, from, msg);
    else
        return false;
    return true;
}

// The slot of the active session's registered user at the address; -1 when none.
static int CL_FindSessionSlotAt(const SessionData *session, netadr_t from)
{
    // A null session fails the loop condition before the first slot is read, which gives -1.
    for (int slot = 0; session && slot < SESSION_MAX_USERS; ++slot) {
        if (session->users[slot].registered && NET_CompareAdr(session->users[slot].address, from))
            return slot;
    }
    return -1;
}

void CL_HandleRelayRequest(int localClientNum, netadr_t from, msg_t *msg)
{
    // Only a member of the active session may have us relay, and only to a client slot.
    const SessionData *session = Party_GetActiveSession();
    const int sessionClientNum = atoi(Cmd_Argv(1));
    // The range test has to come before the member arrays are indexed below. A sender outside the
    // session is dropped without a message.
    if (sessionClientNum < 0 || sessionClientNum >= CL_LOBBY_MEMBERS || CL_FindSessionSlotAt(session, from) < 0)
        return;
    if (sessionClientNum == CL_FindOwnVoiceSlot(session, localClientNum)) {
        Com_PrintWarning(CON_CHANNEL_CLIENT, "We were asked to relay a packet to ourself (client %i)\n",
                         sessionClientNum);
        return;
    }
    int networkId = CL_LOOPBACK_NETWORK_ID;
    // The lobby goes before the party when both are active, so the id comes from the lobby's
    // member list.
    if (Party_IsActive(&g_lobbyData))
        networkId = g_lobbyData.members[sessionClientNum].localNetworkId;
    else if (Party_IsActive(&g_partyData))
        networkId = g_partyData.members[sessionClientNum].localNetworkId;
    char text[CL_CONNECTIONLESS_LINE_SIZE];
    // The text to relay is the next line of the payload, cut to 1023 characters and a terminator.
    MSG_ReadStringLine(msg, text, sizeof(text));
    CL_ForwardRelayedText(localClientNum, networkId, sessionClientNum, text);
}

enum : int {
    CL_STEAM_TICKET_SIZE = 2048,
};

// Sends the word, the local Steam id in 64 bits, the ticket length in 16 bits and then the ticket
// bytes. A reader has to take them in this order, since only the length tells where the ticket
// ends.
void CL_SendSteamAuth(int localClientNum, uint64_t serverSteamId)
{
    const ClientConnection *clc = CL_GetLocalClientConnection(localClientNum);
    if (!clc)
        return;
    uint8_t ticket[CL_STEAM_TICKET_SIZE];
    int ticketLength = LiveSteam_SendAuthBlob(serverSteamId, clc->serverAddress, ticket, sizeof(ticket));
    // A failed or impossible length becomes 0, so the message still goes out, with an empty
    // ticket, and the write below stays inside the ticket buffer.
    if (ticketLength < 0 || ticketLength > CL_STEAM_TICKET_SIZE)
        ticketLength = 0;
    // The 64 bytes beyond the largest ticket leave room for the word, the id and the length.
    uint8_t buffer[CL_STEAM_TICKET_SIZE + 64];
    msg_t msg;
    MSG_Init(&msg, buffer, sizeof(buffer));
    MSG_WriteString(&msg, "steamAuth");
    MSG_WriteInt64(&msg, static_cast<int64_t>(LiveSteam_GetLocalSteamId()));
    MSG_WriteShort(&msg, ticketLength);
    MSG_WriteData(&msg, ticket, ticketLength);
    NET_OutOfBandData(NS_CLIENT1, clc->serverAddress, msg.data, msg.cursize);
}

namespace {

using ConnectionlessHandler = bool (*)(int localClientNum, netadr_t from, msg_t *msg);

// One rule of the dispatch. The exact flag asks for a comparison that minds case and has no effect
// when the word is null.
struct ConnectionlessRow {
    // Null: offered every word.
    const char *word;
    bool exact;
    ConnectionlessHandler handler;
};

// Three rows share this handler; the function it calls tells their words apart again.
bool CL_WordVoice(int localClientNum, netadr_t from, msg_t *msg)
{
    return CL_DispatchVoiceMessage(localClientNum, from, msg);
}

bool CL_WordReliableAck(int, netadr_t from, msg_t *)
{
    RMsg_ReceiveAck(from, atoi(Cmd_Argv(1)));
    return true;
}

bool CL_WordBulletin(int localClientNum, netadr_t from, msg_t *msg)
{
    // The bulletin is read afresh from a copy: a bundle's reader keeps its own position.
    if (localClientNum == Com_LocalClients_GetPrimaryOrFirst()) {
        msg_t bulletin = *msg;
        MSG_BeginReading(&bulletin);
        PartyMigrate_HandleBulletin(Com_LocalClient_GetControllerIndex(localClientNum), from, &bulletin);
    }
    // False in both cases, so the prober, lobby and migration rows still see the word, with the
    // reader where it was.
    return false;
}

bool CL_WordHostDelegate(int, netadr_t from, msg_t *msg)
{
    HostDelegate_HandleMessage(from, msg);
    return false;
}

bool CL_WordProber(int, netadr_t from, msg_t *msg)
{
    return PartyProber_HandleMessage(Cmd_Argv(0), from, msg);
}

bool CL_WordLobby(int localClientNum, netadr_t from, msg_t *msg)
{
    const int controllerIndex = Com_LocalClient_GetControllerIndex(localClientNum);
    // The party is asked only when the lobby declines. Both are given the same message, so
    // whatever the lobby read from it is already consumed for the party.
    return Party_HandleOOBMessage(&g_lobbyData, Cmd_Argv(0), controllerIndex, from, msg) ||
           Party_HandleOOBMessage(&g_partyData, Cmd_Argv(0), controllerIndex, from, msg);
}

bool CL_WordMigration(int localClientNum, netadr_t from, msg_t *msg)
{
    return CL_DispatchMigrationMessage(localClientNum, from, msg);
}

const char *CL_ConnStateName(int state)
{
    // The cast folds the negative test into the upper one: -1 becomes 4294967295 and fails. A
    // state out of range gives an empty name, which is still valid for printing.
    return (unsigned)state < (unsigned)CA_COUNT ? connstateNames[state] : "";
}

// Only the lobby host reports members' states; the numbers are checked before they index.
bool CL_WordNewClientState(int, netadr_t from, msg_t *)
{
    if (!Party_IsFromHost(&g_lobbyData, from))
        return false;
    const int clientNum = atoi(Cmd_Argv(1));
    const int state = atoi(Cmd_Argv(2));
    if (clientNum < 0 || clientNum >= CL_LOBBY_MEMBERS) {
        Com_Printf(CON_CHANNEL_CLIENT,
                   "@@@Server sent us a connState change notification regarding an unknown client %i\n", clientNum);
        return false;
    }
    if (state < 0 || state >= CA_COUNT)
        return false;
    PartyMember &member = g_lobbyData.members[clientNum];
    // The old state is logged before the assignment below replaces it in the lobby's own member
    // record.
    Com_Printf(CON_CHANNEL_CLIENT, "@@@Client %i (%s) CURRENT connState of %s\n", clientNum, member.name,
               CL_ConnStateName(member.connState));
    member.connState = state;
    Com_Printf(CON_CHANNEL_CLIENT, "@@@Client %i (%s) reports a new connState of %s\n", clientNum, member.name,
               CL_ConnStateName(state));
    return false;
}

bool CL_WordHostQuit(int, netadr_t from, msg_t *)
{
    if (!Party_IsFromHost(&g_lobbyData, from)) {
        Com_PrintError(CON_CHANNEL_CLIENT, "Got 'hostquit' from non-host\n");
        return false;
    }
    // The lobby controller's leaderboard writes go up before the connection ends.
    LiveLeaderboard_UploadStats(g_lobbyData.controllerIndex);
    Com_Error(ERR_DISCONNECT, "EXE_DISCONNECTED");
    return true;
}

bool CL_WordChallengeResponse(int localClientNum, netadr_t from, msg_t *)
{
    return CL_HandleChallengeResponse(localClientNum, from, atoi(Cmd_Argv(1)));
}

// The remote console runs commands that touch the server: it waits for the server thread's
// safe point.
bool CL_WordRcon(int, netadr_t from, msg_t *)
{
    SV_WaitServer();
    SV_RemoteCommand(from);
    return false;
}

// The statistics packets of the upload: all 41 still to send, none sent yet.
static void CL_RequestAllStatPackets(ClientConnection *clc)
{
    // One bit stands for each packet: the first word covers 0 to 31, the second 32 to 40. For 41
    // packets the shift is 9 and the second mask 0x1FF, so bits without a packet behind them stay
    // clear.
    clc->statPacketsToSend[0] = 0xFFFFFFFFu;
    clc->statPacketsToSend[1] = (1u << (CLIENT_STATS_PACKETS - 32)) - 1;
    for (int32_t &sendTime : clc->statPacketSendTime)
        sendTime = 0;
}

// A new answer from the server: the next packet goes out at once.
static void CL_MarkServerAnswered(ClientConnection *clc)
{
    clc->lastPacketTime = cls.realtime;
    clc->lastPacketSentTime = -9999;
}

// The socket id and the qport both move with the local client number, which keeps the clients of
// one machine apart: client 1 gets NS_CLIENT1 + 1 and net_qport + 1. The unsent and fragment
// buffers belong to the connection record, so they have to last as long as the channel uses them.
static void CL_SetupServerChannel(int localClientNum, ClientConnection *clc, netadr_t from)
{
    Netchan_Setup(static_cast<netsrc_t>(NS_CLIENT1 + localClientNum), &clc->netchan, from, net_qport + localClientNum,
                  clc->netchanUnsentBuffer, sizeof(clc->netchanUnsentBuffer), clc->netchanFragmentBuffer,
                  sizeof(clc->netchanFragmentBuffer));
}

// An answer of the server counts in its one state; from duplicateFrom on it is a duplicate.
static bool CL_IsAnswerExpected(int localClientNum, connstate_t expected, connstate_t duplicateFrom,
                                const char *duplicate, const char *unexpected)
{
    const connstate_t state = CL_GetLocalClientConnectionState(localClientNum);
    if (state == expected)
        return true;
    // Both cases are refused and differ only in the message. For a connect response, CA_CONNECTED
    // reports a duplicate and CA_CONNECTING an unexpected packet.
    Com_Printf(CON_CHANNEL_CLIENT, "%s", state >= duplicateFrom ? duplicate : unexpected);
    return false;
}

// The state is tested before the migration state, so that no stranger ends anything in a
// program that is not connecting.
static bool CL_HandleConnectResponse(int localClientNum, netadr_t from, bool migration)
{
    ClientConnection *clc = CL_ConnectingRecord(localClientNum);
    if (!clc)
        return false;
    if (!CL_IsAnswerExpected(localClientNum, CA_CHALLENGING, CA_CONNECTED, "Dup connect received.  Ignored.\n",
                             "connectResponse packet while not connecting.  Ignored.\n"))
        return false;
    if (!NET_CompareAdr(from, clc->serverAddress)) {
        Com_Printf(CON_CHANNEL_CLIENT, "connectResponse from a different address.  Ignored.\n");
        // The first address is copied out because two NET_AdrToString results in one call could
        // share the same buffer and print the same text twice.
        char sender[NET_ADR_STRING_SIZE];
        I_strlcpy(sender, NET_AdrToString(from), sizeof(sender));
        Com_Printf(CON_CHANNEL_CLIENT, "%s should have been %s\n", sender, NET_AdrToString(clc->serverAddress));
        return false;
    }
    if (migration && !CL_GetLocalClientMigrationState(localClientNum))
        Com_Error(ERR_DROP, "EXE_MIGRATIONDROPPED");
    CL_SetupServerChannel(localClientNum, clc, from);
    // A migrating client goes straight to CA_CONNECTED, with no statistics upload. A plain connect
    // enters CA_SENDINGSTATS, and CL_WordStatResponse makes it connected once the server misses
    // nothing.
    if (migration) {
        CL_GetLocalClientState(localClientNum)->connectionState = CA_CONNECTED;
    } else {
        CL_SetLocalClientConnectionState(localClientNum, CA_SENDINGSTATS);
        // A new match: its leans are counted from nothing, nobody is listened in to yet, and the
        // upload sends the statistics as they stand now.
        CG_ResetLeanCount();
        if (CG_GetLocalClientGlobals(localClientNum))
            CG_ShoutcasterResetListenIn(localClientNum);
        LiveStats_MakeStableStatsBuffer(Com_LocalClient_GetControllerIndex(localClientNum));
        CL_RequestAllStatPackets(clc);
    }
    CL_MarkServerAnswered(clc);
    return true;
}

bool CL_WordConnectResponse(int localClientNum, netadr_t from, msg_t *)
{
    return CL_HandleConnectResponse(localClientNum, from, false);
}

bool CL_WordConnectResponseMigration(int localClientNum, netadr_t from, msg_t *)
{
    return CL_HandleConnectResponse(localClientNum, from, true);
}

// "statresponse mask": the packets the server still misses (0: none). Only the server's answer
// counts; a stranger could otherwise end or restart the upload.
bool CL_WordStatResponse(int localClientNum, netadr_t from, msg_t *)
{
    ClientConnection *clc = CL_ConnectingRecord(localClientNum);
    if (!CL_IsFromServer(clc, from))
        return false;
    if (!CL_IsAnswerExpected(localClientNum, CA_SENDINGSTATS, CA_LOADING, "Dup statresponse received.  Ignored.\n",
                             "statresponse packet while not syncing stats.  Ignored.\n"))
        return false;
    CL_SetupServerChannel(localClientNum, clc, from);
    const uint64_t missing = static_cast<uint64_t>(I_atoi64(Cmd_Argv(1)));
    clc->statPacketsToSend[0] = static_cast<uint32_t>(missing);
    // A mask of 4294967301 is 2^32 + 5: the low word becomes 5 and the high word 1, which asks for
    // packets 0, 2 and 32. The high word is cut to the 9 bits that have packets.
    clc->statPacketsToSend[1] = static_cast<uint32_t>(missing >> 32) & ((1u << (CLIENT_STATS_PACKETS - 32)) - 1);
    // Zero ends the upload. With any other mask the state stays at CA_SENDINGSTATS, and the
    // packets named in the mask are marked to go out again.
    if (!missing)
        CL_GetLocalClientState(localClientNum)->connectionState = CA_CONNECTED;
    CL_MarkServerAnswered(clc);
    return true;
}

// The server asks for the whole upload again; only the server may.
bool CL_WordRequestStats(int localClientNum, netadr_t from, msg_t *)
{
    ClientConnection *clc = CL_ConnectingRecord(localClientNum);
    // A request that arrives during an upload is ignored, so a repeated one does not set the
    // upload back to its first packet.
    if (!CL_IsFromServer(clc, from) || CL_GetLocalClientConnectionState(localClientNum) == CA_SENDINGSTATS)
        return false;
    CL_SetLocalClientConnectionState(localClientNum, CA_SENDINGSTATS);
    CL_RequestAllStatPackets(clc);
    CL_MarkServerAnswered(clc);
    return false;
}

// The server asks for the platform's authentication ticket.
bool CL_WordSteamAuthReq(int localClientNum, netadr_t, msg_t *msg)
{
    if (!CL_ConnectingRecord(localClientNum))
        return false;
    const uint64_t serverSteamId = static_cast<uint64_t>(MSG_ReadInt64(msg));
    // The id follows the word's line as binary payload. A message too short to hold it sets the
    // overflow flag, and no ticket is sent.
    if (!msg->overflowed)
        CL_SendSteamAuth(localClientNum, serverSteamId);
    return false;
}

// The lobby being joined refuses us.
bool CL_WordLobbyError(int, netadr_t from, msg_t *msg)
{
    if (!Party_IsFromJoinTarget(&g_lobbyData, from))
        return false;
    char text[CL_CONNECTIONLESS_LINE_SIZE];
    // Copied to local storage, and cut to its size, because MSG_ReadBigString returns a shared
    // buffer that a later read reuses.
    I_strlcpy(text, MSG_ReadBigString(msg), sizeof(text));
    // The join target is cleared before the error is raised, because ERR_DROP leaves this function
    // without returning to it.
    Party_ForgetJoinTarget(&g_lobbyData);
    // The text comes from the network, so it is passed as an argument and not as the format; a
    // percent sign in it prints as it is.
    Com_Error(ERR_DROP, "%s", text);
    return true;
}

bool CL_WordDisconnect(int localClientNum, netadr_t from, msg_t *)
{
    // A null reason tells the receiver that the packet gave none.
    CL_OnDisconnectPacket(localClientNum, from, Cmd_Argc() > 1 ? Cmd_Argv(1) : nullptr);
    return true;
}

bool CL_WordEcho(int, netadr_t from, msg_t *)
{
    NET_OutOfBandPrint(NS_SERVER, from, Cmd_Argv(1));
    return true;
}

bool CL_WordKeyAuthorize(int, netadr_t, msg_t *)
{
    // Takes the word without acting on it, so that it counts as handled.
    return true;
}

bool CL_WordPrint(int localClientNum, netadr_t, msg_t *msg)
{
    ClientConnection *clc = CL_ConnectingRecord(localClientNum);
    if (!clc)
        return false;
    // The text stays in the connection record after it is printed, cut to the size of that field.
    I_strlcpy(clc->serverMessage, MSG_ReadBigString(msg), sizeof(clc->serverMessage));
    Com_Printf(CON_CHANNEL_CLIENT, "%s", clc->serverMessage);
    return true;
}

bool CL_WordError(int localClientNum, netadr_t from, msg_t *msg)
{
    const ClientConnection *clc = CL_GetLocalClientConnection(localClientNum);
    // A different gate from CL_ConnectingRecord: each state except CA_DISCONNECTED passes,
    // provided that the sender is the connection's server.
    if (CL_GetLocalClientConnectionState(localClientNum) == CA_DISCONNECTED || !CL_IsFromServer(clc, from))
        return false;
    Com_Error(ERR_DROP, "%s", MSG_ReadBigString(msg));
    return true;
}

// The remote server changes its map: the connection waits for the new game state.
bool CL_WordLoadingNewMap(int localClientNum, netadr_t from, msg_t *msg)
{
    const ClientConnection *clc = CL_ConnectingRecord(localClientNum);
    if (!clc)
        return false;
    // From another sender or from a local address the word is taken without effect: menus, state
    // and map stay as they are.
    if (!CL_IsFromServer(clc, from) || NET_IsLocalAddress(from))
        return true;
    UI_CloseAllMenus(localClientNum);
    // This only queues the command; it runs when the command buffer is next executed, not before
    // the lines below.
    Cbuf_AddText(localClientNum, "uploadStats\n");
    // The server's text puts the map and the game type on lines of their own.
    char mapName[CL_MAP_NAME_SIZE];
    // The map has to be read before the game type, since both are plain lines told apart only by
    // their order. Each is cut to 63 characters.
    MSG_ReadStringLine(msg, mapName, sizeof(mapName));
    CL_GetLocalClientState(localClientNum)->connectionState = CA_CONNECTED;
    char gametype[CL_MAP_NAME_SIZE];
    MSG_ReadStringLine(msg, gametype, sizeof(gametype));
    CL_ServerLoadingNewMap(mapName, gametype);
    return true;
}

bool CL_WordFastRestart(int localClientNum, netadr_t from, msg_t *)
{
    ClientConnection *clc = CL_ConnectingRecord(localClientNum);
    if (!clc)
        return false;
    // The restart is pending only when the connection is active and the word came from its server;
    // the word counts as handled either way.
    clc->fastRestartPending = CL_GetLocalClientConnectionState(localClientNum) == CA_ACTIVE && CL_IsFromServer(clc, from);
    return true;
}

// In dispatch order; a row whose handler returns false passes the word on.
const ConnectionlessRow s_connectionlessRows[] = {
    {"v", false, CL_WordVoice},
    {"vt", false, CL_WordVoice},
    {"relay", false, CL_WordVoice},
    {"RA", true, CL_WordReliableAck},
    {"b", true, CL_WordBulletin},
    {"hd", true, CL_WordHostDelegate},
    {nullptr, false, CL_WordProber},
    {nullptr, false, CL_WordLobby},
    {nullptr, false, CL_WordMigration},
    {"newClientState", false, CL_WordNewClientState},
    {"hostquit", false, CL_WordHostQuit},
    {"challengeResponse", false, CL_WordChallengeResponse},
    {"rcon", false, CL_WordRcon},
    {"connectResponse", false, CL_WordConnectResponse},
    {"connectResponseMigration", false, CL_WordConnectResponseMigration},
    {"statresponse", false, CL_WordStatResponse},
    {"steamAuthReq", false, CL_WordSteamAuthReq},
    {"disconnect", false, CL_WordDisconnect},
    {"echo", false, CL_WordEcho},
    {"keyAuthorize", false, CL_WordKeyAuthorize},
    {"print", false, CL_WordPrint},
    {"lobbyerror", false, CL_WordLobbyError},
    {"error", false, CL_WordError},
    {"loadingnewmap", false, CL_WordLoadingNewMap},
    {"requeststats", false, CL_WordRequestStats},
    {"fastrestart", false, CL_WordFastRestart},
};

// "PRINT" matches the row "print", but "ra" does not match "RA", whose row is exact. Rows without
// a word match everything, so their handlers have to decline words that are not theirs by
// returning false.
bool CL_RowMatches(const ConnectionlessRow &row, const char *word)
{
    if (!row.word)
        return true;
    return row.exact ? !strcmp(row.word, word) : !I_stricmp(row.word, word);
}

} // namespace

// The line must already be tokenised. A match does not end the search, only a handler that returns
// true does: "b" runs the bulletin handler and then goes on to the prober, the lobby and the
// migration rows. The message is shared by all rows, so a handler that reads from it and then
// returns false leaves the reader further on for the next one.
bool CL_ConnectionlessPacket(int localClientNum, netadr_t from, msg_t *msg)
{
    const char *word = Cmd_Argv(0);
    const PixNamedEventScope profile(PIXEventName("Dispatch: %s", word));
    for (const ConnectionlessRow &row : s_connectionlessRows) {
        // The row is matched first, so a handler runs only for its own word or for a row that
        // takes any word.
        if (CL_RowMatches(row, word) && row.handler(localClientNum, from, msg))
            return true;
    }
    return false;
}
