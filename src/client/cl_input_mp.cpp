/*
 * Turns the commands a local client has made into one network packet. CL_SendCmd asks
 * CL_ReadyToSendPacket whether the rate allows a packet, then CL_WritePacket writes header,
 * reliable commands, move block and end marker into one buffer, compresses what follows the header
 * and hands it to the net channel. Successive packets are tied together by cl->outPackets: each
 * packet records its newest command number there, and a later one reads it back to decide how many
 * commands to repeat.
 */
#include "client/cl_input_mp.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_player_state.h"
#include "cgame/cg_main.h"
#include "client/cl_archive.h"
#include "client/cl_dvars.h"
#include "client/cl_input.h"
#include "client/cl_voice.h"
#include "client/client.h"
#include "demo/demo.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar_table.h"
#include "qcommon/huffman.h"
#include "qcommon/msg.h"
#include "qcommon/msg_usercmd.h"
#include "qcommon/net_chan.h"
#include "qcommon/net_oob.h"
#include "server/sv_client_msg.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "universal/com_largelocal.h"

enum : int {
    // The vehicle words after the position: angles, velocity and angular velocity.
    VEHICLE_DETAIL_WORDS = 9,
    // Minimum gap between packets while the connection state is below CA_PRIMED.
    NOT_CONNECTED_RESEND_MSEC = 1000,
};

// Counts the commands made since the packet sent cl_packetdup + 1 packets ago. With cl_packetdup 1
// and outgoingSequence 10 it reads the record of packet 8; if that stored command 20 and the
// newest is 23, the result is 3 and commands 21 to 23 go out. Past the cap the oldest are dropped,
// because CL_WriteCommands counts back from cmdNumber.
static int CL_PendingCommandCount(const ClientActive *cl, const ClientConnection *clc)
{
    const int dup = Dvar_GetInt(cl_packetdup);
    const outPacket_t &older = cl->outPackets[(clc->netchan.outgoingSequence - 1 - dup) & cl->snapshotMask];
    int count = cl->cmdNumber - older.p_cmdNumber;
    if (count > MAX_PACKET_USERCMDS) {
        count = MAX_PACKET_USERCMDS;
        Com_Printf(CON_CHANNEL_CLIENT, "MAX_PACKET_USERCMDS\n");
    }
    return count;
}

// Repeats each reliable command after the last acknowledged one in every packet until
// reliableAcknowledge moves past it. The index travels with the text, so a repeat can be told from
// a new command.
static void CL_WriteReliableCommands(msg_t *msg, const ClientConnection *clc)
{
    for (int i = clc->reliableAcknowledge + 1; i <= clc->reliableSequence; ++i) {
        MSG_WriteBits(msg, CLC_CLIENTCOMMAND, CLC_OP_BITS);
        MSG_WriteBits(msg, i, 32);
        const char *text = clc->reliableCommands[i & (CLIENT_RELIABLE_COMMANDS - 1)];
        MSG_WriteString(msg, text ? text : "");
    }
}

// Mixes the server message sequence, the checksum feed and a hash of the latest server command's
// text into the key for the command deltas. Both sequence numbers used here are also written in
// the packet header.
static int CL_MessageKey(const ClientConnection *clc)
{
    const int slot = clc->serverCommandSequence & (CLIENT_SERVER_COMMANDS - 1);
    const char *text = clc->serverCommands[slot];
    const int hash = Com_HashKey(text, 32);
    const int key = clc->serverMessageSequence ^ clc->checksumFeed ^ hash;
    if (Dvar_GetBool(cl_debugMessageKey))
        Com_Printf(CON_CHANNEL_CLIENT,
                   "key:%i, checksumFeed:%i, messageAcknowledge:%i, Com_HashKey:%i, servercommand(%i):'%s', len:%i\n",
                   key, clc->checksumFeed, clc->serverMessageSequence, hash, slot, text,
                   static_cast<int>(strnlen(text, CLIENT_SERVER_COMMAND_SIZE)));
    return key;
}

// Sends the float's exact bit pattern, with no rounding or quantizing.
static void CL_WriteFloatBits(msg_t *msg, float value)
{
    MSG_WriteLong(msg, std::bit_cast<int32_t>(value));
}

// The client game's prediction after the commands, archived for the origin's server time.
static void CL_WritePrediction(int localClientNum, msg_t *msg, const ClientActive *cl)
{
    for (float component : cl->cgameOrigin)
        CL_WriteFloatBits(msg, component);
    MSG_WriteLong(msg, cl->cgameOriginServerTime);
    for (float component : cl->cgameVelocity)
        ASSERT(!std::isnan(component));
    // Only the four fields set below ever change; the rest stay zero because the object is static.
    // Velocity, bob cycle and movement direction are archived locally, while the packet carries
    // just the origin and its time.
    static player_state_t s_predicted;
    std::memcpy(s_predicted.origin, cl->cgameOrigin, sizeof(s_predicted.origin));
    std::memcpy(s_predicted.velocity, cl->cgameVelocity, sizeof(s_predicted.velocity));
    s_predicted.bobCycle = cl->cgameBobCycle;
    s_predicted.movementDir = cl->cgameMovementDir;

    const PlayerVehicleState &vehicle = cl->cgamePredictedVehicle;
    CL_ArchiveVehiclePrediction(localClientNum, cl->cgameOriginServerTime, &vehicle);
    CL_ArchivePlayerPrediction(localClientNum, cl->cgameOriginServerTime, &s_predicted);
    // The vehicle part nests two flag bits: 0 for no vehicle, 1 then 0 for position only, 1 then 1
    // for position plus the nine detail words. A change here has to be matched by whatever parses
    // the packet.
    if (vehicle.entity == ENTITYNUM_NONE) {
        MSG_WriteBit0(msg);
        return;
    }
    MSG_WriteBit1(msg);
    for (float component : vehicle.origin)
        CL_WriteFloatBits(msg, component);
    if (!cl->cgamePredictedVehicleFull) {
        MSG_WriteBit0(msg);
        return;
    }
    MSG_WriteBit1(msg);
    const float detail[VEHICLE_DETAIL_WORDS] = {vehicle.angles[0],      vehicle.angles[1],      vehicle.angles[2],
                                                vehicle.velocity[0],    vehicle.velocity[1],    vehicle.velocity[2],
                                                vehicle.angVelocity[0], vehicle.angVelocity[1], vehicle.angVelocity[2]};
    for (float component : detail)
        CL_WriteFloatBits(msg, component);
}

// The move block; returns the server time of the last command written (0 for none).
static int CL_WriteCommands(int localClientNum, msg_t *msg, const ClientActive *cl, const ClientConnection *clc,
                            int count)
{
    if (Dvar_GetBool(cl_showSend))
        Com_Printf(CON_CHANNEL_CLIENT, "(%i)", count);
    // CLC_MOVE needs a valid snapshot that is also the newest server message; otherwise the
    // no-delta opcode is sent. The choice affects the opcode alone, not the base used below.
    const bool delta = !Dvar_GetBool(cl_nodelta) && cl->snap.valid && clc->serverMessageSequence == cl->snap.messageNum;
    MSG_WriteBits(msg, delta ? CLC_MOVE : CLC_MOVE_NODELTA, CLC_OP_BITS);
    MSG_WriteByte(msg, count);
    const int key = CL_MessageKey(clc);
    // A client game that is not running holds no view: its last player state may be stale.
    const player_state_t *predicted =
        CL_LocalClient_IsCGameInitialized(localClientNum) ? CG_GetPredictedPlayerState(localClientNum) : nullptr;
    const bool holdView = predicted && (predicted->eFlags2 & EF2_GUIDED_MISSILE_CAMERA) != 0;
    user_cmd_t base{};
    MSG_PlayerStateToUsercmd(&cl->snap.ps, &base);
    const user_cmd_t *from = &base;
    // The oldest command is encoded against a base built from the snapshot's player state, each
    // later one against its predecessor, so they must be written in ascending order.
    for (int j = cl->cmdNumber - count + 1; j <= cl->cmdNumber; ++j) {
        const user_cmd_t *cmd = &cl->cmds[j & (CLIENT_CMD_BACKUP - 1)];
        MSG_WriteDeltaUsercmdKey(msg, key, from, cmd, holdView);
        from = cmd;
    }
    CL_WritePrediction(localClientNum, msg, cl);
    return from->serverTime;
}

// The body after the header, compressed behind it; 0 when it does not fit.
static int CL_CompressPacket(const msg_t *msg, uint8_t *out)
{
    std::memcpy(out, msg->data, CL_PACKET_HEADER_BYTES);
    // The header takes 9 of the 2048 bytes, which leaves 2039. A body of 2038 bytes still passes
    // the check below, one of 2039 returns 0.
    const int bodyLength = msg->cursize - CL_PACKET_HEADER_BYTES;
    const int room = CL_PACKET_MESSAGE_SIZE - CL_PACKET_HEADER_BYTES;
    // The compressor needs a byte for its method beside a body that does not shrink.
    if (bodyLength + 1 > room)
        return 0;
    return CL_PACKET_HEADER_BYTES + MSG_WriteBitsCompress(false, msg->data + CL_PACKET_HEADER_BYTES, bodyLength,
                                                          out + CL_PACKET_HEADER_BYTES, room);
}

// True means that nothing overflowed, not that a packet left: the early exits return true as well.
bool CL_WritePacketIfFits(int localClientNum)
{
    ClientActive *cl = CL_GetLocalClientGlobals(localClientNum);
    ClientConnection *clc = CL_GetLocalClientConnection(localClientNum);
    // Nothing leaves while a film plays or its playback shuts down.
    if (!cl || !clc || Demo_IsPlaying() || Demo_IsStopping())
        return true;
    const connstate_t state = CL_GetLocalClientConnectionState(localClientNum);
    // Without a net channel there is nobody to send to.
    if (state == CA_CINEMATIC || state == CA_LOGO || state < CA_CONNECTED)
        return true;

    uint8_t data[CL_PACKET_MESSAGE_SIZE];
    msg_t msg;
    MSG_Init(&msg, data, sizeof(data));
    // One byte and two longs make up the 9 header bytes that CL_CompressPacket copies unchanged.
    MSG_WriteByte(&msg, cl->serverId);
    MSG_WriteLong(&msg, clc->serverMessageSequence);
    MSG_WriteLong(&msg, clc->serverCommandSequence);
    CL_WriteReliableCommands(&msg, clc);
    const int count = CL_PendingCommandCount(cl, clc);
    int serverTime = 0;
    if (count >= 1)
        serverTime = CL_WriteCommands(localClientNum, &msg, cl, clc, count);
    MSG_WriteBits(&msg, CLC_EOF, CLC_OP_BITS);
    ASSERT(msg.overflowed || msg.cursize >= CL_PACKET_HEADER_BYTES);

    const LargeLocal scratch(CL_PACKET_MESSAGE_SIZE);
    uint8_t *out = static_cast<uint8_t *>(scratch.GetBuf());
    const int length = msg.overflowed ? 0 : CL_CompressPacket(&msg, out);
    if (length == 0)
        return false;

    // Filed under the sequence number as it stands before the transmit, which is where
    // CL_PendingCommandCount and CL_ReadyToSendPacket look later. A message that did not fit has
    // already returned, so it leaves no record and its commands stay pending.
    outPacket_t &record = cl->outPackets[clc->netchan.outgoingSequence & cl->snapshotMask];
    record.p_realtime = cls.realtime;
    record.p_serverTime = serverTime;
    record.p_cmdNumber = cl->cmdNumber;
    clc->lastPacketSentTime = cls.realtime;
    if (Dvar_GetBool(cl_showSend))
        Com_Printf(CON_CHANNEL_CLIENT, "%i to %s\n", length, NET_AdrToString(clc->netchan.remoteAddress));
    CL_Netchan_Transmit(&clc->netchan, out, length);
    // Sends all remaining fragments of a large message before returning, so none wait for a later
    // frame.
    while (clc->netchan.unsentFragments)
        CL_Netchan_TransmitNextFragment(&clc->netchan);
    return true;
}

void CL_WritePacket(int localClientNum)
{
    if (!CL_WritePacketIfFits(localClientNum))
        Com_Error(ERR_DROP, "Overflow compressed msg buf in CL_WritePacket()");
}

bool CL_ReadyToSendPacket(int localClientNum)
{
    const ClientActive *cl = CL_GetLocalClientGlobals(localClientNum);
    const ClientConnection *clc = CL_GetLocalClientConnection(localClientNum);
    if (!cl || !clc || Demo_IsPlaying())
        return false;
    const connstate_t state = CL_GetLocalClientConnectionState(localClientNum);
    if (state == CA_CINEMATIC || state == CA_LOGO || CL_GetLocalClientMigrationState(localClientNum) == 2)
        return false;
    // Tested before the loopback shortcut, so a local server is also limited to one packet a
    // second until CA_PRIMED.
    if (state < CA_PRIMED && cls.realtime - clc->lastPacketSentTime < NOT_CONNECTED_RESEND_MSEC)
        return false;
    if (clc->serverAddress.type == NA_LOOPBACK)
        return true;
    const int previous = cl->outPackets[(clc->netchan.outgoingSequence - 1) & cl->snapshotMask].p_realtime;
    // Integer division: a cl_maxpackets of 30 gives a gap of 33 ms.
    return cls.realtime - previous >= 1000 / Dvar_GetInt(cl_maxpackets);
}

void CL_SendCmd(int localClientNum)
{
    if (CL_ReadyToSendPacket(localClientNum))
        CL_WritePacket(localClientNum);
}
