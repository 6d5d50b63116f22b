#pragma once
// The running peer stack on the loopback host, with loopback peers in secured associations with it
// under one session key: what the game sends to a peer's game address arrives at that peer, and a
// send to an address the stack knows no peer for fails as it does in play.
#include <cstdint>
#include <memory>
#include <vector>

#include "qcommon/netadr.h"

class bdTestPeer;

// One out-of-band datagram a peer got: which peer, and the body after the 0xFFFFFFFF.
struct NbPeerPacket {
    int peer;
    std::vector<uint8_t> body;
};

class NbLoopbackPeers {
public:
    // Starts the stack on a free loopback port; Running() tells whether it came up.
    NbLoopbackPeers();
    // Lets the peers go and stops the stack.
    ~NbLoopbackPeers();
    NbLoopbackPeers(const NbLoopbackPeers &) = delete;
    NbLoopbackPeers &operator=(const NbLoopbackPeers &) = delete;

    bool Running() const { return m_running; }
    // Connects a new peer; its index in *index and the game address the stack knows it by (aimed at
    // the server's network id, as session addresses are); an NA_BAD address when it did not connect.
    netadr_t AddPeer(int *index = nullptr);
    // An address of the stack's kind that names no peer of it.
    static netadr_t UnknownPeer();
    // Every out-of-band datagram that reached any peer since the last call, peer by peer in the
    // order each got them.
    std::vector<NbPeerPacket> Take();

private:
    std::vector<std::unique_ptr<bdTestPeer>> m_peers;
    bool m_running = false;
};
