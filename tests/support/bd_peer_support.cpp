#include "support/bd_peer_support.h"

#include <poll.h>

#include "support/bd_test_support.h"

bdTestSocket::bdTestSocket()
{
    // The port stays 0 when no port could be bound; bdTestPeer checks for that before it starts
    // its router.
    m_port = bdTest_BindLoopback(m_socket);
}

bool bdTestSocket::send(const bdAddr &to, const bdTestBytes &bytes)
{
    return m_socket.sendTo(to, bytes.data(), static_cast<uint32_t>(bytes.size())) ==
           static_cast<int32_t>(bytes.size());
}

bool bdTestSocket::receive(bdTestBytes &bytes, bdAddr *from)
{
    if (!bdTest_WaitReadable({&m_socket}))
        return false;
    uint8_t buffer[2048];
    bdAddr sender;
    const int32_t received = m_socket.receiveFrom(sender, buffer, sizeof(buffer));
    // Zero is a received datagram without payload: it gives empty bytes and true, while a negative
    // result leaves both outputs untouched.
    if (received < 0)
        return false;
    bytes.assign(buffer, buffer + received);
    if (from)
        *from = sender;
    return true;
}

std::vector<std::pair<bdAddr, bdTestBytes>> bdTest_Drain(bdSocket &socket)
{
    std::vector<std::pair<bdAddr, bdTestBytes>> datagrams;
    for (;;) {
        uint8_t buffer[2048];
        bdAddr sender;
        const int32_t received = socket.receiveFrom(sender, buffer, sizeof(buffer));
        // Would-block is the one way out of the loop, so the socket must be non-blocking, as
        // bdTest_BindLoopback makes it. Other negative results are skipped and reading goes on.
        if (received == BD_NET_WOULD_BLOCK)
            return datagrams;
        if (received >= 0)
            datagrams.emplace_back(sender, bdTestBytes(buffer, buffer + received));
    }
}

std::vector<bdTestBytes> bdTestSocket::drain()
{
    std::vector<bdTestBytes> datagrams;
    for (auto &datagram : bdTest_Drain(m_socket))
        datagrams.push_back(std::move(datagram.second));
    return datagrams;
}

bool bdTestSocket::hasDatagram() const
{
    // A zero timeout makes this a look at the socket that neither waits nor takes the datagram.
    pollfd pfd = {m_socket.getHandle(), POLLIN, 0};
    return poll(&pfd, 1, 0) == 1;
}

// Every caller waits for a datagram already sent on loopback, so the wait ends as soon as it is
// there; the bound only stops a test whose datagram never comes, and is wide enough for a machine
// that runs the sanitizer build beside the tests (one second was not, once).
bool bdTest_WaitReadable(const std::vector<const bdSocket *> &sockets)
{
    std::vector<pollfd> fds;
    for (const bdSocket *socket : sockets)
        fds.push_back({socket->getHandle(), POLLIN, 0});
    return poll(fds.data(), fds.size(), 5000) > 0;
}

bool bdTest_WaitReadable(std::initializer_list<const bdSocket *> sockets)
{
    // The vector is spelled out to pick the other overload; passing the list on as it is would
    // call this function again without end.
    return bdTest_WaitReadable(std::vector<const bdSocket *>(sockets));
}

bdTestPeer::bdTestPeer(const bdSecurityID &secID, const bdSecurityKey &key, const bdSocketRouterConfig &config)
{
    bdArray<bdAddr> localAddrs;
    localAddrs.pushBack(m_socket.addr());
    m_commonAddr = bdReference<bdCommonAddr>(new bdCommonAddr(localAddrs, bdAddr(), BD_NAT_OPEN));
    // The conditions run in order and stop at the first failure, so the router is not started on
    // an unbound socket and the key is registered in a router that is running. Tests read the
    // outcome from started().
    m_started = m_socket.port() != 0 && m_router.init(&m_socket.socket(), m_commonAddr, config) &&
                m_router.getSecurityKeyMap()->registerKey(secID, key);
}

bdTestPeer::~bdTestPeer()
{
    // The constructor may have stopped before the router was started, hence the state check.
    // Quitting here comes before the members go, while the socket the router uses is still open.
    if (m_router.getState() != bdSocketRouter::BD_SOCKET_ROUTER_UNINITIALIZED)
        m_router.quit();
}

bdReference<bdCommonAddr> bdTestPeer::remoteView(const bdReference<bdCommonAddr> &viewer) const
{
    // Going through the wire form gives the viewer what a real exchange would carry, not a share
    // of this peer's own object.
    uint8_t wire[bdCommonAddr::SERIALIZED_SIZE];
    m_commonAddr->serialize(wire);
    bdReference<bdCommonAddr> view(new bdCommonAddr());
    view->deserialize(viewer, wire);
    return view;
}

bdReference<bdAddrHandle> bdTestPeer::handleFor(const bdReference<bdCommonAddr> &remote, const bdSecurityID &secID)
{
    bdReference<bdAddrHandle> handle;
    m_router.getAddressMap()->registerAddr(remote, secID, handle);
    return handle;
}

bool bdTestPeer::receive(bdReference<bdAddrHandle> &from, bdTestBytes &plaintext)
{
    uint8_t buffer[bdSocketRouter::MAX_DATAGRAM_SIZE];
    const int32_t received = m_router.receiveFrom(from, buffer, sizeof(buffer));
    if (received < 0)
        return false;
    plaintext.assign(buffer, buffer + received);
    return true;
}

int32_t bdTestPeer::send(const bdReference<bdAddrHandle> &to, const bdTestBytes &plaintext)
{
    return m_router.sendTo(to, plaintext.data(), static_cast<uint32_t>(plaintext.size()));
}

bool bdTest_RunUntil(std::initializer_list<bdTestPeer *> peers, const std::function<bool()> &done,
                     const std::function<void()> &eachRound, const std::vector<const bdSocket *> &extraSockets,
                     int rounds)
{
    // The peers' sockets join the extra ones in a single wait, so traffic on either side ends it.
    std::vector<const bdSocket *> sockets(extraSockets);
    for (bdTestPeer *peer : peers)
        sockets.push_back(&peer->socket());
    for (int round = 0; round < rounds; ++round) {
        // The condition is tested before any work, so one that already holds costs no wait. With
        // 40 rounds it is asked up to 41 times, the last after the loop.
        if (done())
            return true;
        // Pumping first sends what waits for a pump (probes, retries) before the wait.
        for (bdTestPeer *peer : peers)
            peer->router().pump();
        // The result is not needed: after a quiet wait the round goes on, so that the next pump
        // can send retries.
        bdTest_WaitReadable(sockets);
        for (bdTestPeer *peer : peers) {
            bdReference<bdAddrHandle> from;
            bdTestBytes plaintext;
            // Reading moves the exchange forward; a plaintext that comes out here is dropped.
            peer->receive(from, plaintext);
        }
        if (eachRound)
            eachRound();
    }
    return done();
}

int bdTestIntroducer::relay()
{
    int forwarded = 0;
    for (const bdTestBytes &datagram : m_socket.drain()) {
        bdTestNATTrav packet;
        if (!bdTestPacket::ReadNATTrav(datagram, packet))
            continue;
        // Keep-alives are counted and then fall to the next test, which passes over whatever is
        // not a request.
        if (packet.type == 14)
            ++m_keepAlives;
        if (packet.type != 10)
            continue;
        packet.type = 11;
        if (m_socket.send(packet.addr2, bdTestPacket::NATTrav(packet)))
            ++forwarded;
    }
    return forwarded;
}
