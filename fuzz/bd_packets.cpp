// Datagrams of the online library's peer socket as its receivers deserialize them: the six
// association packets (Data both as a header and with its protected bytes unpacked), NAT
// traversal introductions, QoS requests and replies, and the common address an echo carries.
// The first input byte picks the reader, the rest is the datagram.
#include "fuzz_harness.h"

#include <cstring>

#include "Nimbrel/bdCore/bdCommonAddr.h"
#include "Nimbrel/bdCore/bdCore.h"
#include "Nimbrel/bdCore/bdMemory.h"
#include "Nimbrel/bdSocket/bdDTLSPackets.h"
#include "Nimbrel/bdSocket/bdNATTravClient.h"
#include "Nimbrel/bdSocket/bdQoSPackets.h"
#include "support/bd_peer_packets.h"

void Fuzz_Init()
{
    if (!bdMemory::getAllocateFunc())
        bdCore::init(true);
}

static const uint8_t s_keyCheck[bdDTLSData::KEY_CHECK_SIZE] = {1, 2, 3, 4, 5, 6, 7, 8};
static const uint8_t s_xorKey[bdDTLSData::XOR_KEY_SIZE] = {9, 8, 7, 6, 5, 4, 3, 2};

template <class Packet> static void Fuzz_Deserialize(const uint8_t *datagram, uint32_t size)
{
    Packet packet;
    uint32_t end = 0;
    packet.deserialize(datagram, size, 0, &end);
}

static void Fuzz_DataPayload(const uint8_t *datagram, uint32_t size)
{
    static uint8_t plaintext[bdDTLSHeader::MAX_DATAGRAM_SIZE];
    bdDTLSData packet;
    uint32_t end = 0;
    uint32_t length = 0;
    packet.deserialize(datagram, size, 0, &end, s_keyCheck, plaintext, sizeof(plaintext), &length, s_xorKey);
}

static void Fuzz_CommonAddr(const uint8_t *datagram, uint32_t size)
{
    uint8_t in[bdCommonAddr::SERIALIZED_SIZE] = {};
    std::memcpy(in, datagram, size < sizeof(in) ? size : sizeof(in));
    bdReference<bdCommonAddr> local(new bdCommonAddr(bdAddr("127.0.0.1:3074")));
    bdReference<bdCommonAddr> peer(new bdCommonAddr);
    peer->deserialize(local, in);
}

using FuzzReader = void (*)(const uint8_t *, uint32_t);

enum FuzzPacketKind : uint8_t {
    FUZZ_DTLS_INIT,
    FUZZ_DTLS_INIT_ACK,
    FUZZ_DTLS_COOKIE_ECHO,
    FUZZ_DTLS_COOKIE_ACK,
    FUZZ_DTLS_ERROR,
    FUZZ_DTLS_DATA,
    FUZZ_DTLS_DATA_PAYLOAD,
    FUZZ_NAT_TRAV,
    FUZZ_QOS_REQUEST,
    FUZZ_QOS_REPLY,
    FUZZ_COMMON_ADDR,
    FUZZ_PACKET_KINDS,
};

// In the order of the kinds above.
static const FuzzReader s_readers[FUZZ_PACKET_KINDS] = {
    Fuzz_Deserialize<bdDTLSInit>,       Fuzz_Deserialize<bdDTLSInitAck>,   Fuzz_Deserialize<bdDTLSCookieEcho>,
    Fuzz_Deserialize<bdDTLSCookieAck>,  Fuzz_Deserialize<bdDTLSError>,     Fuzz_Deserialize<bdDTLSData>,
    Fuzz_DataPayload,                   Fuzz_Deserialize<bdNATTravPacket>, Fuzz_Deserialize<bdQoSRequestPacket>,
    Fuzz_Deserialize<bdQoSReplyPacket>, Fuzz_CommonAddr,
};

void Fuzz_One(const uint8_t *input, size_t size)
{
    if (size < 1)
        return;
    s_readers[input[0] % FUZZ_PACKET_KINDS](input + 1, static_cast<uint32_t>(size - 1));
}

static FuzzBytes Fuzz_Datagram(FuzzPacketKind kind, const bdTestBytes &datagram)
{
    FuzzBytes seed = {kind};
    seed.insert(seed.end(), datagram.begin(), datagram.end());
    return seed;
}

// One well-formed datagram of each kind, from the wire writers of the tests.
std::vector<FuzzBytes> Fuzz_Seeds()
{
    const bdSecurityID id = bdTest_SecurityID(3);
    bdTestInitAck ack;
    ack.vtag = 7;
    ack.timestamp = 1234;
    ack.localTag = 11;
    ack.peerTag = 12;
    ack.peerAddr = bdAddr("10.0.0.2:3074");
    ack.secID = id;
    const bdTestBytes initAck = bdTestPacket::InitAck(ack);
    uint8_t commonAddr[bdCommonAddr::SERIALIZED_SIZE] = {};
    bdCommonAddr(bdAddr("10.0.0.3:3075")).serialize(commonAddr);
    uint8_t publicKey[bdECCKey::EXPORTED_KEY_SIZE];
    for (uint32_t i = 0; i < sizeof(publicKey); ++i)
        publicKey[i] = static_cast<uint8_t>(i);
    const bdTestBytes plaintext = bdTestPacket::Plaintext(10, bdTestBytes(24, 0x5A));
    bdTestNATTrav nat;
    nat.type = 10;
    nat.id = 99;
    nat.addr1 = bdAddr("10.0.0.4:1000");
    nat.addr2 = bdAddr("10.0.0.5:2000");
    return {
        Fuzz_Datagram(FUZZ_DTLS_INIT, bdTestPacket::Init(5, id)),
        Fuzz_Datagram(FUZZ_DTLS_INIT_ACK, initAck),
        Fuzz_Datagram(FUZZ_DTLS_COOKIE_ECHO, bdTestPacket::CookieEcho(7, initAck, commonAddr, id, publicKey)),
        Fuzz_Datagram(FUZZ_DTLS_COOKIE_ACK, bdTestPacket::CookieAck(7, publicKey, id)),
        Fuzz_Datagram(FUZZ_DTLS_ERROR, bdTestPacket::Error(7, 0, id)),
        Fuzz_Datagram(FUZZ_DTLS_DATA, bdTestPacket::Data(7, 1, s_keyCheck, plaintext, s_xorKey)),
        Fuzz_Datagram(FUZZ_DTLS_DATA_PAYLOAD, bdTestPacket::Data(7, 1, s_keyCheck, plaintext, s_xorKey)),
        Fuzz_Datagram(FUZZ_NAT_TRAV, bdTestPacket::NATTrav(nat)),
        Fuzz_Datagram(FUZZ_QOS_REQUEST, bdTestPacket::QoSRequest(1ull << 33, 4, 5)),
        Fuzz_Datagram(FUZZ_QOS_REPLY, bdTestPacket::QoSReply(4, 1ull << 33, 1, bdTestBytes(20, 3), 20)),
        Fuzz_Datagram(FUZZ_COMMON_ADDR, bdTestBytes(commonAddr, commonAddr + sizeof(commonAddr))),
    };
}
