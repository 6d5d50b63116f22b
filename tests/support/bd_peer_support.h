#pragma once
// Loopback peers of the peer-transport tests: a host with its own socket router (for secured
// associations, NAT traversal and QoS exchanges with the router under test), a raw socket that
// reads and writes datagrams of any shape, and an introducer that forwards requests (type 10 as
// type 11 to the sought peer).
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

#include "Nimbrel/bdCore/bdSocket.h"
#include "Nimbrel/bdSocket/bdSocketRouter.h"
#include "support/bd_peer_packets.h"

// A socket on a free loopback port.
class bdTestSocket {
public:
    bdTestSocket();
    ~bdTestSocket() { m_socket.close(); }
    bdTestSocket(const bdTestSocket &) = delete;
    bdTestSocket &operator=(const bdTestSocket &) = delete;

    bdSocket &socket() { return m_socket; }
    uint16_t port() const { return m_port; }
    bdAddr addr() const { return bdAddr(bdInAddr("127.0.0.1"), m_port); }
    bool send(const bdAddr &to, const bdTestBytes &bytes);
    // The next datagram, waiting up to a second for one; false when none came.
    bool receive(bdTestBytes &bytes, bdAddr *from = nullptr);
    // Reads every datagram waiting now.
    std::vector<bdTestBytes> drain();
    bool hasDatagram() const;

private:
    bdSocket m_socket;
    uint16_t m_port = 0;
};

// Every datagram waiting on the socket, with its sender.
std::vector<std::pair<bdAddr, bdTestBytes>> bdTest_Drain(bdSocket &socket);

// Waits (at most a second) until one of the sockets has a datagram.
bool bdTest_WaitReadable(std::initializer_list<const bdSocket *> sockets);
bool bdTest_WaitReadable(const std::vector<const bdSocket *> &sockets);

// A host on loopback with its own router: one local address, open NAT, and the session key
// registered in its key map.
class bdTestPeer {
public:
    bdTestPeer(const bdSecurityID &secID, const bdSecurityKey &key, const bdSocketRouterConfig &config = {});
    ~bdTestPeer();
    bdTestPeer(const bdTestPeer &) = delete;
    bdTestPeer &operator=(const bdTestPeer &) = delete;

    bool started() const { return m_started; }
    bdSocketRouter &router() { return m_router; }
    bdSocket &socket() { return m_socket.socket(); }
    uint16_t port() const { return m_socket.port(); }
    bdAddr addr() const { return m_socket.addr(); }
    const bdReference<bdCommonAddr> &commonAddr() const { return m_commonAddr; }
    // The peer's common address as another host learns it (from its 37-byte wire form).
    bdReference<bdCommonAddr> remoteView(const bdReference<bdCommonAddr> &viewer) const;
    void serializeAddr(uint8_t out[37]) const { m_commonAddr->serialize(out); }
    // The handle of a remote endpoint in this peer's address map (registered when new).
    bdReference<bdAddrHandle> handleFor(const bdReference<bdCommonAddr> &remote, const bdSecurityID &secID);

    // Reads all that waits; the plaintext of the first application datagram, or false.
    bool receive(bdReference<bdAddrHandle> &from, bdTestBytes &plaintext);
    int32_t send(const bdReference<bdAddrHandle> &to, const bdTestBytes &plaintext);

private:
    bdTestSocket m_socket;
    bdReference<bdCommonAddr> m_commonAddr;
    bdSocketRouter m_router;
    bool m_started = false;
};

// Runs rounds of: pump every peer's router, wait for a datagram on any of the sockets (the
// peers' and the extra ones), let every peer read all that waits, and call eachRound (the other
// side's own reading and pumping), until done answers true; at most rounds rounds.
bool bdTest_RunUntil(std::initializer_list<bdTestPeer *> peers, const std::function<bool()> &done,
                     const std::function<void()> &eachRound = {},
                     const std::vector<const bdSocket *> &extraSockets = {}, int rounds = 40);

// The introducer of NAT traversal: forwards each type-10 request it reads, unchanged but for the
// type (11), to the request's second address (the sought peer's public address).
class bdTestIntroducer {
public:
    bdTestSocket &socket() { return m_socket; }
    bdAddr addr() const { return m_socket.addr(); }
    // Handles what waits; the number of requests forwarded. Keep-alives (type 14) are counted.
    int relay();
    int keepAlives() const { return m_keepAlives; }

private:
    bdTestSocket m_socket;
    int m_keepAlives = 0;
};
