/*
 * Carries test-client payloads over a bdTestPeer's secured association. Both roads frame a payload
 * with FrameDatagram on the way out and share one receive loop that unframes what comes back.
 * PeerRoad brings its association up while it is constructed, whereas SessionPeerRoad only
 * prepares a handle to the host there and needs a Connect call before its traffic can flow.
 */
#include "support/test_client_peer.h"

#include <poll.h>

#include <chrono>

#include "Nimbrel/bdCore/bdCommonAddr.h"
#include "support/nb_peer_support.h"
#include "win32/win_net.h"

namespace testclient {

namespace {

// One session for every test client: the stack keeps the first key of an id.
bdSecurityID TestSessionId()
{
    // Built the same way on each call, because the constructor, the connect step and each Send
    // must all name the same session.
    bdSecurityID id;
    for (uint8_t i = 0; i < sizeof(id.ab); ++i)
        id.ab[i] = static_cast<uint8_t>(0x51 + i);
    return id;
}

bdSecurityKey TestSessionKey()
{
    bdSecurityKey key;
    for (size_t i = 0; i < sizeof(key.ab); ++i)
        key.ab[i] = static_cast<uint8_t>(0x17 * (i + 1));
    return key;
}

} // namespace

// The next framed game datagram the peer's router hands over within the time.
static bool ReceiveThroughPeer(bdTestPeer &peer, Bytes *payload, int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // Datagrams are drained before the clock is checked, so a timeout of 0 still gets one pass and
    // a datagram that ends the last poll is still read.
    for (;;) {
        bdReference<bdAddrHandle> from;
        bdTestBytes plaintext;
        // The router reads all that waits: association upkeep comes back as no datagram.
        while (peer.receive(from, plaintext)) {
            // The frame begins after two leading bytes; the size test keeps begin() + 2 in range.
            // Plaintext that does not unframe is dropped and the wait goes on.
            if (plaintext.size() >= 2 && UnframeDatagram(Bytes(plaintext.begin() + 2, plaintext.end()), payload))
                return true;
        }
        peer.router().pump();
        const int left = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
        if (left <= 0)
            return false;
        pollfd pfd = {peer.socket().getHandle(), POLLIN, 0};
        poll(&pfd, 1, left);
    }
}

PeerRoad::PeerRoad() : m_peer(TestSessionId(), TestSessionKey())
{
    m_connected = m_peer.started() && nbTest_ConnectPeer(m_peer, TestSessionId(), TestSessionKey(), &m_address);
    // Set after nbTest_ConnectPeer, which is handed m_address to fill, so that these two values
    // stand.
    m_address.localNetID = NS_CLIENT1;
    m_address.addrHandleIndex = DATAGRAM_MARKER;
}

bool PeerRoad::Send(const Bytes &payload)
{
    return nbTest_PeerSend(m_peer, TestSessionId(), FrameDatagram(payload));
}

bool PeerRoad::Receive(Bytes *payload, int timeoutMs)
{
    return ReceiveThroughPeer(m_peer, payload, timeoutMs);
}

SessionPeerRoad::SessionPeerRoad(const Bytes &hostAddr, const bdSecurityID &secID, const bdSecurityKey &key)
    : m_peer(secID, key)
{
    // Returning here leaves m_host null, which Connected, Connect and Send each test before using
    // it.
    if (!m_peer.started() || hostAddr.size() != bdCommonAddr::SERIALIZED_SIZE)
        return;
    bdReference<bdCommonAddr> host(new bdCommonAddr());
    host->deserialize(m_peer.commonAddr(), hostAddr.data());
    m_host = m_peer.handleFor(host, secID);
}

bool SessionPeerRoad::Connected()
{
    return m_host.notNull() && m_peer.router().getStatus(m_host) == BD_SOCKET_CONNECTED;
}

bool SessionPeerRoad::Connect(int timeoutMs, const std::function<void()> &otherSide)
{
    using Clock = std::chrono::steady_clock;
    if (m_host.isNull() || !m_peer.router().connect(m_host))
        return false;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // A refused handshake closes the association: nothing more will come.
    while (!Connected() && m_peer.router().getStatus(m_host) != BD_SOCKET_LOST && Clock::now() < deadline) {
        m_peer.router().pump();
        pollfd pfd = {m_peer.socket().getHandle(), POLLIN, 0};
        // With otherSide the poll returns at once so the other end gets its turn; without it, each
        // round waits up to 10 ms for the socket.
        poll(&pfd, 1, otherSide ? 0 : 10);
        bdReference<bdAddrHandle> from;
        bdTestBytes plaintext;
        // Called so that the router reads its handshake packets; any plaintext handed over here is
        // discarded.
        m_peer.receive(from, plaintext);
        if (otherSide)
            otherSide();
    }
    // Asks the router again, so an association that came up in the last round counts even if the
    // deadline has passed.
    return Connected();
}

bool SessionPeerRoad::Send(const Bytes &payload)
{
    const Bytes datagram = FrameDatagram(payload);
    return m_host.notNull() &&
           m_peer.send(m_host, bdTestPacket::Plaintext(static_cast<uint16_t>(datagram.size()), datagram)) > 0;
}

bool SessionPeerRoad::Receive(Bytes *payload, int timeoutMs)
{
    return ReceiveThroughPeer(m_peer, payload, timeoutMs);
}

std::unique_ptr<TestClient> NewSessionPeerClient(const Bytes &hostAddr, const bdSecurityID &secID,
                                                 const bdSecurityKey &key, int qport)
{
    return std::make_unique<TestClient>(std::make_unique<SessionPeerRoad>(hostAddr, secID, key), qport);
}

SessionPeerRoad &SessionPeerOf(TestClient &client)
{
    // The cast is unchecked: the client must have been made on a SessionPeerRoad, as
    // NewSessionPeerClient does.
    return static_cast<SessionPeerRoad &>(client.GetRoad());
}

std::unique_ptr<TestClient> NewPeerClient(int qport)
{
    return std::make_unique<TestClient>(std::make_unique<PeerRoad>(), qport);
}

PeerRoad &PeerOf(TestClient &client)
{
    return static_cast<PeerRoad &>(client.GetRoad());
}

} // namespace testclient
