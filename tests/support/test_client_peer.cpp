#include "support/test_client_peer.h"

#include <poll.h>

#include <chrono>

#include "support/nb_peer_support.h"
#include "win32/win_net.h"

namespace testclient {

namespace {

// One session for every test client: the stack keeps the first key of an id.
bdSecurityID TestSessionId()
{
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

PeerRoad::PeerRoad() : m_peer(TestSessionId(), TestSessionKey())
{
    m_connected = m_peer.started() && nbTest_ConnectPeer(m_peer, TestSessionId(), TestSessionKey(), &m_address);
    m_address.localNetID = NS_CLIENT1;
    m_address.addrHandleIndex = DATAGRAM_MARKER;
}

bool PeerRoad::Send(const Bytes &payload)
{
    return nbTest_PeerSend(m_peer, TestSessionId(), FrameDatagram(payload));
}

bool PeerRoad::Receive(Bytes *payload, int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        bdReference<bdAddrHandle> from;
        bdTestBytes plaintext;
        // The router reads all that waits: association upkeep comes back as no datagram.
        while (m_peer.receive(from, plaintext)) {
            if (plaintext.size() >= 2 && UnframeDatagram(Bytes(plaintext.begin() + 2, plaintext.end()), payload))
                return true;
        }
        m_peer.router().pump();
        const int left = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
        if (left <= 0)
            return false;
        pollfd pfd = {m_peer.socket().getHandle(), POLLIN, 0};
        poll(&pfd, 1, left);
    }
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
