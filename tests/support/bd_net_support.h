#pragma once
// Fixtures of the peer-stack tests: a loopback stand-in of the NAT-discovery service, and a
// seeded lossy path between two game sockets.
#include <cstdint>
#include <deque>
#include <random>
#include <vector>

#include "Nimbrel/bdConnection/bdConnection.h"
#include "Nimbrel/bdCore/bdSocket.h"
#include "support/bd_peer_packets.h"
#include "support/bd_peer_support.h"

// The discovery service on loopback. The primary server (127.0.0.1) answers public-address
// requests (type 30) and NAT-type tests 1 and 2 (type 20); test 2 is answered from the
// secondary address (127.0.0.2) on another port, and the secondary server (127.0.0.2) answers
// test 3. A strict NAT is shown by a test-3 mapped address with another port.
class bdTestDiscoveryServer {
public:
    struct Answers {
        bool ip = true;
        bool test1 = true;
        bool test2 = true;
        bool test3 = true;
        bool strict = false;
    };

    // The primary server on 127.0.0.1 at a free port.
    bdTestDiscoveryServer();
    bool started() const { return m_started; }
    uint16_t port() const { return m_port; }
    bdAddr primaryAddr() const { return bdAddr(bdInAddr("127.0.0.1"), m_port); }
    bdAddr secondaryAddr() const { return bdAddr(bdInAddr("127.0.0.2"), m_secondaryPort); }
    bdAddr changedPortAddr() const { return bdAddr(bdInAddr("127.0.0.2"), m_changedPort); }

    // Answers every request waiting now; the number of requests read.
    int serve();
    // Waits (at most a second) for a request, then serves.
    int serveWaiting();

    Answers answers;
    int ipRequests = 0;
    // Requests of NAT-type tests 1, 2 and 3.
    int testRequests[4] = {};
    // Other datagrams that reached the primary server (NAT traversal through an introducer).
    std::vector<bdTestBytes> otherDatagrams;

private:
    void answer(bdSocket &from, const bdAddr &to, const bdTestBytes &reply);
    void handlePrimary(const bdAddr &sender, const bdTestBytes &request);
    void handleSecondary(const bdAddr &sender, const bdTestBytes &request);

    bdSocket m_primary;
    bdSocket m_secondary;
    bdSocket m_changedPortSocket;
    uint16_t m_port = 0;
    uint16_t m_secondaryPort = 0;
    uint16_t m_changedPort = 0;
    bool m_started = false;
};

// A socket that reads every datagram sent to it and never answers.
class bdTestSilentServer {
public:
    // Bound to the address at the port; started() is false when that failed.
    bdTestSilentServer(const char *address, uint16_t port);
    bool started() const { return m_started; }
    int drain();

private:
    bdSocket m_socket;
    bool m_started = false;
};

// One connection's traffic through a router, as the connection store moves it: datagrams the
// router reads go to the connection (the number handed over), and the connection's datagrams
// go out to its handle (at most maxDatagrams; the number sent).
int bdTest_ReceiveForConnection(bdSocketRouter &router, bdConnection &connection);
int bdTest_FlushConnection(bdSocketRouter &router, bdConnection &connection, int maxDatagrams = 5);

class bdTestLossySocket;

// Joins game sockets of peer stacks on loopback: a datagram one of them sends to the bound
// address of another is dropped, held back one to three rounds (so it arrives after later
// ones), or delivered at once, as the seeded generator decides. Everything else goes over the
// real sockets.
class bdTestLossyPath {
public:
    bdTestLossyPath(uint32_t seed, uint32_t dropPercent, uint32_t holdPercent);
    ~bdTestLossyPath();
    bdTestLossyPath(const bdTestLossyPath &) = delete;
    bdTestLossyPath &operator=(const bdTestLossyPath &) = delete;

    // A created, unbound game socket for bdNetStartParams::m_socket; the stack owns it.
    bdSocket *createSocket();
    // One round: held datagrams move on.
    void tick();
    // Drops nothing and holds nothing from now on.
    void heal() { m_dropPercent = m_holdPercent = 0; }

    uint32_t delivered() const { return m_delivered; }
    uint32_t dropped() const { return m_dropped; }
    uint32_t held() const { return m_held; }

private:
    friend class bdTestLossySocket;
    struct Datagram {
        bdTestLossySocket *to;
        bdAddr from;
        bdTestBytes bytes;
        int rounds;
    };

    // False when the destination is no socket of the path.
    bool send(const bdTestLossySocket *from, const bdAddr &to, const void *data, uint32_t length);
    void forget(bdTestLossySocket *socket);

    std::mt19937 m_random;
    uint32_t m_dropPercent;
    uint32_t m_holdPercent;
    std::vector<bdTestLossySocket *> m_sockets;
    std::vector<Datagram> m_heldDatagrams;
    uint32_t m_delivered = 0;
    uint32_t m_dropped = 0;
    uint32_t m_held = 0;
};

class bdTestLossySocket : public bdSocket {
public:
    explicit bdTestLossySocket(bdTestLossyPath *path) : m_path(path) {}
    ~bdTestLossySocket() override;

    int32_t bind(const bdAddr &address) override;
    int32_t sendTo(const bdAddr &address, const void *data, uint32_t length) override;
    int32_t receiveFrom(bdAddr &address, void *buffer, uint32_t capacity) override;
    const bdAddr &boundAddr() const { return m_bound; }

private:
    friend class bdTestLossyPath;
    struct Arrival {
        bdAddr from;
        bdTestBytes bytes;
    };

    bdTestLossyPath *m_path;
    bdAddr m_bound;
    std::deque<Arrival> m_inbox;
};
