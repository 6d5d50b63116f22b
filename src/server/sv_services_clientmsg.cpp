/*
 * Handles what clients send outside their movement: reliable commands, stats uploads and user
 * info. SV_ProcessClientMessage unpacks a packet's body, compares the client's server id with the
 * current one and passes the commands to SV_ReadClientCommands, which runs each new one once and
 * in order. SV_ReceiveStats collects stats chunks in any order, tracking them as bits in
 * statPacketsReceived, and answers with the bits still missing. A userinfo command ends in
 * SV_UserinfoChanged, which derives the name, clan tag and rate from the stored string.
 */
#include "server/sv_services_clientmsg.h"

#include <cinttypes>
#include <cstdlib>
#include <cstring>

#include "ddl/livestats.h"
#include "game/g_client.h"
#include "live/live_services_server.h"
#include "qcommon/cmd.h"
#include "qcommon/com_print.h"
#include "qcommon/com_utils.h"
#include "qcommon/huffman.h"
#include "qcommon/net_oob.h"
#include "server/sv_client_gamestate.h"
#include "server/sv_init.h"
#include "server/sv_net.h"
#include "server/sv_query.h"
#include "universal/info_string.h"
#include "universal/q_shared.h"

enum : int {
    CLIENT_BODY_SIZE = 65536,
    SERVER_ID_MAP_BITS = 0xF0,
    MIN_RATE = 1000,
    MAX_RATE = 90000,
    DEFAULT_RATE = 5000,
};

// The slot number, from the distance to the start of the array; cl must point into svs.clients.
static int SV_ClientNum(const server_client_t *cl)
{
    return static_cast<int>(cl - svs.clients);
}

// Client commands

static void SV_ExecuteClientCommand(server_client_t *cl, const char *text, bool fromOldServer)
{
    // Paired with SV_Cmd_EndTokenizedString at the end, so no branch may return in between.
    SV_Cmd_TokenizeString(text);
    const char *word = SV_CmdArgCount() > 0 ? SV_Cmd_Argv(0) : "";
    if (!std::strcmp(word, "disconnect")) {
        SV_ClientDisconnectCommand(cl);
    } else if (!std::strcmp(word, "userinfo") && !fromOldServer) {
        // Skipped for a client still on an old server id, whereas a disconnect is obeyed from
        // either. The string is stored first because the two calls after it work from the new user
        // info.
        I_strlcpy(cl->userinfo, SV_Cmd_Argv(1), sizeof(cl->userinfo));
        SV_UserinfoChanged(cl);
        G_ClientUpdateUserinfo(SV_ClientNum(cl));
    }
    SV_Cmd_EndTokenizedString();
}

// The reliable commands of a packet; false when the client was dropped. *op is the last op read.
static bool SV_ReadClientCommands(msg_t *msg, server_client_t *cl, bool fromOldServer, int *op)
{
    for (;;) {
        *op = MSG_ReadBits(msg, CLC_OP_BITS);
        // A cut-off packet ends the reading without dropping the client; commands completed before
        // the cut have already been run.
        if (msg->overflowed || *op != CLC_CLIENTCOMMAND)
            return true;
        const int sequence = MSG_ReadBits(msg, 32);
        char text[MAX_CLIENT_COMMAND_CHARS];
        MSG_ReadString(msg, text, sizeof(text));
        if (msg->overflowed)
            return true;
        // A repeat of a command already run. Its text had to be read anyway to reach the next op.
        if (sequence <= cl->lastClientCommand)
            continue;
        // Commands must follow each other without a gap: after 10, receiving 13 means 2 were lost,
        // and the client is dropped because they cannot be made up.
        if (sequence > cl->lastClientCommand + 1) {
            Com_Printf(CON_CHANNEL_SERVER, "Client %s lost %i clientCommands\n", cl->name,
                       sequence - cl->lastClientCommand - 1);
            SV_DropClientWithReason(cl, "EXE_LOSTRELIABLECOMMANDS", true);
            return false;
        }
        SV_ExecuteClientCommand(cl, text, fromOldServer);
        cl->lastClientCommand = sequence;
        I_strlcpy(cl->lastClientCommandString, text, sizeof(cl->lastClientCommandString));
        // The command just run may have disconnected the client, so the rest of the packet is not
        // read.
        if (cl->header.state == CS_ZOMBIE)
            return false;
    }
}

void SV_ProcessClientMessage(server_client_t *cl, msg_t *msg)
{
    static uint8_t s_body[CLIENT_BODY_SIZE];
    const int left = msg->cursize - msg->readcount;
    // A packet with nothing after its header gives an empty body, whose first read overflows and
    // ends the command loop.
    const int size = left > 0 ? MSG_DecompressBody(msg->data + msg->readcount, left, s_body, sizeof(s_body)) : 0;
    msg_t body;
    MSG_InitReadOnly(&body, s_body, size);
    MSG_BeginReading(&body);
    int op = CLC_EOF;
    // The low byte alone is compared, so ids that differ only in higher bits count as the same.
    if ((cl->serverId & 0xFF) != (sv_serverId & 0xFF)) {
        // 0x21 against 0x31 differs in the map bits and is another map; 0x21 against 0x22 differs
        // below them and is the same map under a new id.
        const bool newMap = ((cl->serverId ^ sv_serverId) & SERVER_ID_MAP_BITS) != 0;
        if (newMap) {
            // The client has acknowledged a message later than the one that carried the gamestate,
            // yet still reports the old map, so the gamestate was lost. With the gamestate in
            // message 40, an acknowledgement of 41 triggers the resend and one of 40 does not.
            if (SV_ReadClientCommands(&body, cl, true, &op) && cl->gamestateMessageNum < cl->messageAcknowledge) {
                Com_DPrintf(CON_CHANNEL_SERVER, "%s : dropped gamestate, resending\n", cl->name);
                SV_SendClientGameState(cl);
            }
        } else if (cl->header.state == CS_CLIENTLOADING) {
            SV_ClientEnterActive(cl, &cl->lastUsercmd);
        }
        return;
    }
    if (!SV_ReadClientCommands(&body, cl, false, &op))
        return;
    // The first move from a loading client shows that it has finished loading.
    if ((op == CLC_MOVE || op == CLC_MOVE_NODELTA) && cl->header.state == CS_CLIENTLOADING)
        SV_ClientEnterActive(cl, &cl->lastUsercmd);
}

// Stats upload

static bool SV_StatChunksMarked(const server_client_t *cl, int count)
{
    if (count <= 0)
        return true;
    // One bit per chunk: a count of 5 gives 31. A count of 64 has its own case, as shifting a
    // 64-bit value by 64 is undefined.
    const uint64_t wanted = count >= 64 ? ~0ull : (1ull << count) - 1;
    return (cl->statPacketsReceived & wanted) == wanted;
}

// Called once all chunks lie at their places in statsBuffer, since the stats are decompressed as a
// whole.
static void SV_CompleteStatsUpload(server_client_t *cl, int count)
{
    LiveStats_DecompressStats(cl->statsBuffer, count);
    cl->statPacketsReceived = SV_STAT_PACKETS_COMPLETE;
    SV_StatsBreadcrumb(cl);
    Live_DedicatedLB_ClientConnected(SV_ClientNum(cl));
}

// Takes one chunk, laid out as qport (absent for Xenon clients), chunk index, chunk count and
// data.
void SV_ReceiveStats(netadr_t from, msg_t *msg)
{
    const int qport = Com_IsXenonClientPlatform() ? 0 : MSG_ReadShort(msg);
    server_client_t *cl = msg->overflowed ? nullptr : SV_ReadPackets(from, qport);
    if (!cl) {
        Com_PrintWarning(CON_CHANNEL_SERVER, "Received stats packet from unknown remote client %u.%u.%u.%u\n",
                         from.ip[0], from.ip[1], from.ip[2], from.ip[3]);
        return;
    }
    const int index = MSG_ReadByte(msg);
    const int count = MSG_ReadByte(msg);
    // A packet whose count of chunks is already marked is ignored without a reply, so a late
    // repeat does not overwrite the decompressed stats.
    if (msg->overflowed || count <= 0 || count > SV_STAT_PACKET_COUNT || SV_StatChunksMarked(cl, count))
        return;
    if (index >= SV_STAT_PACKET_COUNT) {
        Com_PrintWarning(CON_CHANNEL_SERVER, "Invalid stat packet %i of stats data\n", index);
        return;
    }
    Com_DPrintf(CON_CHANNEL_SERVER, "Client %d Received packet %i of %i of stats data from ip %s\n", SV_ClientNum(cl),
                index, count, NET_AdrToString(from));
    // The last possible chunk has a size of its own; the others are whole chunks, so the index
    // alone gives the offset.
    const int length = index == SV_STAT_PACKET_COUNT - 1 ? STATS_LAST_CHUNK_SIZE : STATS_CHUNK_SIZE;
    MSG_ReadData(msg, cl->statsBuffer + index * STATS_CHUNK_SIZE, length);
    cl->statPacketsReceived |= 1ull << index;
    cl->lastPacketTime = svs.time;
    // The new data replaces the stats, so earlier marks of changed values no longer apply.
    cl->statsModified = 0;
    std::memset(cl->statModifiedBits, 0, sizeof(cl->statModifiedBits));
    cl->statsSentIndex = 0;
    if (SV_StatChunksMarked(cl, count))
        SV_CompleteStatsUpload(cl, count);
    const uint64_t wanted = (1ull << count) - 1;
    // With 4 chunks expected and 0, 1 and 3 received, 1011 against 1111 leaves 0100, and the reply
    // is "statresponse 4".
    const uint64_t missing = (cl->statPacketsReceived & wanted) ^ wanted;
    NET_OutOfBandPrint(NS_SERVER, from, va("statresponse %lld", static_cast<long long>(missing)));
}

// User info

void SV_UserinfoChanged(server_client_t *cl)
{
    I_strlcpy(cl->name, Info_ValueForKey(cl->userinfo, "name"), sizeof(cl->name));
    I_strlcpy(cl->clanAbbrev, Info_ValueForKey(cl->userinfo, "clanAbbrev"), sizeof(cl->clanAbbrev));
    const char *rate = Info_ValueForKey(cl->userinfo, "rate");
    // A missing rate becomes 5000. Text that is not a number reads as 0 and is raised to 1000, and
    // 200000 is cut to 90000.
    cl->rate = rate[0] ? std::atoi(rate) : DEFAULT_RATE;
    cl->rate = cl->rate < MIN_RATE ? MIN_RATE : (cl->rate > MAX_RATE ? MAX_RATE : cl->rate);
}

void SV_AddClientReceivedBytes(server_client_t *cl, int bytes)
{
}

void SV_SyncSessionMembers()
{
}
