// A series of datagrams handed to one end of a net channel, as the packet loop hands what it
// received: sequenced messages, fragments of larger ones with acknowledgement requests, and
// acknowledgements. The first part of the input picks the end (the server end reads a qport);
// every further part is one datagram.
#include "fuzz_harness.h"

#include <cstring>

#include "qcommon/net_chan.h"
#include "qcommon/net_oob.h"
#include "qcommon/net_queue.h"
#include "support/engine_env.h"

void Fuzz_Init()
{
    EngineEnv_InitNetProto();
}

static netadr_t Fuzz_LoopTo(netsrc_t id)
{
    netadr_t adr{};
    NET_SetLoopbackAddress(&adr);
    adr.port = static_cast<uint16_t>(id);
    adr.localNetID = id;
    return adr;
}

// Acknowledgements the channel sent back wait in the loopback queues.
static void Fuzz_DrainLoopback()
{
    static uint8_t buffer[PACKET_QUEUE_BLOCK_DATA];
    int user;
    int source;
    int size;
    netadr_t from;
    for (PacketQueue &queue : loopbackQueues) {
        while (NET_DequeuePacket(&queue, &user, &source, &from, sizeof(buffer), &size, buffer)) {
        }
    }
}

// The channel's buffers and the packet loop's receive buffer, as large as the program's.
static uint8_t s_unsent[MAX_MSGLEN];
static uint8_t s_fragments[MAX_MSGLEN];
static uint8_t s_packet[0x10000];

void Fuzz_One(const uint8_t *input, size_t size)
{
    std::vector<FuzzBytes> parts = Fuzz_Split(input, size);
    if (parts.size() < 2 || parts[0].empty())
        return;
    const netsrc_t end = parts[0][0] & 1 ? NS_SERVER : NS_CLIENT1;
    const netsrc_t peer = end == NS_SERVER ? NS_CLIENT1 : NS_SERVER;
    netchan_t chan;
    Netchan_Setup(end, &chan, Fuzz_LoopTo(peer), net_qport, s_unsent, sizeof(s_unsent), s_fragments,
                  sizeof(s_fragments));
    for (size_t i = 1; i < parts.size(); ++i) {
        const FuzzBytes &datagram = parts[i];
        if (!datagram.empty())
            std::memcpy(s_packet, datagram.data(), datagram.size());
        msg_t msg;
        MSG_Init(&msg, s_packet, sizeof(s_packet));
        msg.cursize = static_cast<int>(datagram.size());
        Netchan_Process(&chan, &msg);
        Fuzz_DrainLoopback();
    }
}

// The datagrams a sending end puts on the wire for messages of these sizes: one each for small
// ones, one round of fragments from 1,232 bytes on (no acknowledgement comes back).
static std::vector<FuzzBytes> Fuzz_Sent(bool toServer, const std::vector<int> &sizes, bool askForAcks)
{
    const netsrc_t from = toServer ? NS_CLIENT1 : NS_SERVER;
    const netsrc_t to = toServer ? NS_SERVER : NS_CLIENT1;
    netchan_t sender;
    Netchan_Setup(from, &sender, Fuzz_LoopTo(to), net_qport, s_unsent, sizeof(s_unsent), s_fragments,
                  sizeof(s_fragments));
    std::vector<FuzzBytes> sent;
    for (int size : sizes) {
        FuzzBytes message(size);
        for (size_t i = 0; i < message.size(); ++i)
            message[i] = static_cast<uint8_t>(i * 7);
        Netchan_Transmit(&sender, size, message.data(), askForAcks);
        for (int fragment = 0; fragment <= size / FRAGMENT_SIZE; ++fragment) {
            msg_t msg;
            MSG_Init(&msg, s_packet, sizeof(s_packet));
            netadr_t sentFrom;
            while (NET_GetLoopPacket(to, &sentFrom, &msg))
                sent.emplace_back(s_packet, s_packet + msg.cursize);
            if (!sender.unsentFragments)
                break;
            Netchan_TransmitNextFragment(&sender);
        }
    }
    Fuzz_DrainLoopback();
    return sent;
}

// To each end: a small message and one in three fragments that ask for acknowledgements, and
// the last fragment of a message that nearly fills the fragment buffer.
std::vector<FuzzBytes> Fuzz_Seeds()
{
    std::vector<FuzzBytes> seeds;
    for (const bool toServer : {false, true}) {
        const FuzzBytes end = {static_cast<uint8_t>(toServer)};
        std::vector<FuzzBytes> parts = Fuzz_Sent(toServer, {40, 3000}, true);
        parts.insert(parts.begin(), end);
        seeds.push_back(Fuzz_Join(parts));
        seeds.push_back(Fuzz_Join({end, Fuzz_Sent(toServer, {MAX_MSGLEN - 136}, false).back()}));
    }
    return seeds;
}
