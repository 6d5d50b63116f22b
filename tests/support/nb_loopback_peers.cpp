/*
 * Keeps a set of test peers connected to one running stack and collects what the stack sends them.
 * The constructor starts the stack, AddPeer joins peers to it, and Take drains their sockets. A
 * peer's position in m_peers is its identity throughout, so peers are never removed singly.
 */
#include "support/nb_loopback_peers.h"

#include <cstring>

#include "nb/nb_net.h"
#include "support/bd_peer_packets.h"
#include "support/bd_peer_support.h"
#include "support/nb_loopback_stack.h"
#include "support/nb_peer_support.h"
#include "support/test_client.h"

namespace {

// Each peer is built and connected with this same pair, so both ends agree on the session.
const bdSecurityID kSessionId = bdTest_SecurityID(0x63);
const bdSecurityKey kSessionKey = bdTest_SecurityKey(9);

} // namespace

NbLoopbackPeers::NbLoopbackPeers() : m_running(NbLoopbackStack_Start()) {}

NbLoopbackPeers::~NbLoopbackPeers()
{
    // Done by hand because members are destroyed only after this body, when the stack would
    // already be stopped.
    m_peers.clear();
    NbLoopbackStack_Stop();
}

netadr_t NbLoopbackPeers::AddPeer(int *index)
{
    auto peer = std::make_unique<bdTestPeer>(kSessionId, kSessionKey);
    netadr_t adr{};
    adr.type = NA_BAD;
    if (!m_running || !peer->started() || !nbTest_ConnectPeer(*peer, kSessionId, kSessionKey, &adr)) {
        // The failed attempt may have filled in part of the address. The new peer is dropped and
        // *index stays untouched.
        adr = {};
        adr.type = NA_BAD;
        return adr;
    }
    adr.localNetID = NS_SERVER;
    // Read before the push, so it equals the peer field of the packets Take returns.
    if (index)
        *index = static_cast<int>(m_peers.size());
    m_peers.push_back(std::move(peer));
    return adr;
}

netadr_t NbLoopbackPeers::UnknownPeer()
{
    // A handle index past the stack's table.
    netadr_t adr{};
    adr.type = NA_IP;
    const uint32_t index = 257;
    // The handle index occupies the first four bytes of ip.
    std::memcpy(adr.ip, &index, sizeof(index));
    adr.localNetID = NS_SERVER;
    return adr;
}

std::vector<NbPeerPacket> NbLoopbackPeers::Take()
{
    std::vector<NbPeerPacket> packets;
    for (size_t i = 0; i < m_peers.size(); ++i) {
        bdReference<bdAddrHandle> from;
        bdTestBytes plaintext;
        // Loopback datagrams are there once the send returns; upkeep reads as no datagram.
        while (m_peers[i]->receive(from, plaintext)) {
            testclient::Bytes payload;
            // The first two bytes are the protected length and are cut off before unframing.
            if (plaintext.size() < 2 ||
                !testclient::UnframeDatagram(testclient::Bytes(plaintext.begin() + 2, plaintext.end()), &payload))
                continue;
            // Other traffic is consumed and dropped. A payload of FF FF FF FF "ok" at the second
            // peer becomes {1, "ok"}.
            if (payload.size() < 4 || std::memcmp(payload.data(), "\xFF\xFF\xFF\xFF", 4) != 0)
                continue;
            packets.push_back({static_cast<int>(i), std::vector<uint8_t>(payload.begin() + 4, payload.end())});
        }
    }
    return packets;
}
