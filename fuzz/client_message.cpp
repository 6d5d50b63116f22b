// A sequenced packet's body from a client in the game, after the channel header and the
// acknowledgements: Huffman-decoded, then its reliable commands (with flood protection, user info
// and the pure check) and its move block (the keyed commands, the weapon checks and the
// prediction block), each command run by the game. The first byte picks the current or an old
// server id.
#include "fuzz_harness.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "bgame/bg_state.h"
#include "game/g_main.h"
#include "qcommon/huffman.h"
#include "qcommon/msg.h"
#include "qcommon/net_chan.h"
#include "qcommon/msg_usercmd.h"
#include "server/sv_client_msg.h"
#include "server/sv_init.h"
#include "server_client.h"
#include "universal/com_filters.h"

static std::unique_ptr<FuzzServerClient> s_server;
static constexpr int kMaxBody = 0x4000;

void Fuzz_Init()
{
    s_server = std::make_unique<FuzzServerClient>();
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    if (size < 1)
        return;
    server_client_t *cl = s_server->Fresh(true);
    cl->serverId = input[0] ? sv_serverId ^ 1 : sv_serverId;
    // The packet's buffer as the intake hands it over: the body is all that is left to read.
    static uint8_t s_packet[MAX_MSGLEN];
    const int length = static_cast<int>(std::min<size_t>(size - 1, sizeof(s_packet)));
    std::memcpy(s_packet, input + 1, length);
    msg_t msg;
    MSG_InitReadOnly(&msg, s_packet, length);
    MSG_BeginReading(&msg);
    cl->lastPacketTime = svs.time;
    SV_ProcessClientMessage(cl, &msg);
}

// A decoded body as a client compresses it, behind the server-id byte.
static FuzzBytes Fuzz_Packet(const msg_t &decoded)
{
    FuzzBytes packet(1 + kMaxBody, 0);
    const int length =
        MSG_WriteBitsCompress(false, decoded.data, decoded.cursize, packet.data() + 1, kMaxBody);
    packet.resize(1 + length);
    return packet;
}

static void Fuzz_WriteCommand(msg_t *msg, int sequence, const char *text)
{
    MSG_WriteBits(msg, CLC_CLIENTCOMMAND, CLC_OP_BITS);
    MSG_WriteBits(msg, sequence, 32);
    MSG_WriteString(msg, text);
}

// Reliable commands, then a move block of two commands keyed as the fresh client keys them.
std::vector<FuzzBytes> Fuzz_Seeds()
{
    server_client_t *cl = s_server->Fresh(true);
    static uint8_t data[4096];
    msg_t msg;
    MSG_Init(&msg, data, sizeof(data));
    Fuzz_WriteCommand(&msg, 1, "userinfo \"\\name\\seed\\rate\\200000\"");
    Fuzz_WriteCommand(&msg, 2, "score");
    MSG_WriteBits(&msg, CLC_EOF, CLC_OP_BITS);
    std::vector<FuzzBytes> seeds = {Fuzz_Packet(msg)};

    MSG_Init(&msg, data, sizeof(data));
    MSG_WriteBits(&msg, CLC_MOVE, CLC_OP_BITS);
    MSG_WriteByte(&msg, 2);
    const char *acknowledged = cl->reliableCommandInfo[cl->reliableAcknowledge & 127].cmd;
    const int key = sv.checksumFeed ^ cl->messageAcknowledge ^ Com_HashKey(acknowledged ? acknowledged : "", 32);
    user_cmd_t previous = {};
    MSG_PlayerStateToUsercmd(G_GetPlayerState(static_cast<int>(cl - svs.clients)), &previous);
    for (int i = 1; i <= 2; ++i) {
        user_cmd_t cmd = previous;
        cmd.serverTime = svs.time + 50 * i;
        cmd.forwardmove = 127;
        MSG_WriteDeltaUsercmdKey(&msg, key, &previous, &cmd, false);
        previous = cmd;
    }
    for (int i = 0; i < 4; ++i)
        MSG_WriteLong(&msg, 0);
    MSG_WriteBit0(&msg);
    seeds.push_back(Fuzz_Packet(msg));
    return seeds;
}
