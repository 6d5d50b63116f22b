#pragma once
// The PC road of a test client to an in-process server: a loopback peer with a router of its own
// in a secured association with the running peer stack, under a session key the test registers
// with the stack (the lobby hands out keys in the program). Game datagrams travel framed as the
// program frames them, inside the association's protected data.
#include <functional>
#include <memory>

#include "qcommon/netadr.h"
#include "support/bd_peer_support.h"
#include "support/test_client.h"

namespace testclient {

class PeerRoad : public Road {
public:
    PeerRoad();
    // Whether the association came up.
    bool Connected() const { return m_connected; }
    // The address the server knows this client by.
    netadr_t ServerSideAddress() const { return m_address; }
    bool Send(const Bytes &payload) override;
    bool Receive(Bytes *payload, int timeoutMs) override;
    bool CarriesQport() const override { return true; }

private:
    bdTestPeer m_peer;
    netadr_t m_address = {};
    bool m_connected = false;
};

// The PC road of a player who found the server's session through the lobby: its own router opens
// the secured association to the host's address (the 37-byte record the advertisement carries)
// under the session's id and key, as the player's client does. A key other than the session's
// is refused.
class SessionPeerRoad : public Road {
public:
    SessionPeerRoad(const Bytes &hostAddr, const bdSecurityID &secID, const bdSecurityKey &key);
    // Drives the handshake from this side until the association is up, refused or the time is over;
    // otherSide runs each round (the server's own pumping when it lives in this process).
    bool Connect(int timeoutMs, const std::function<void()> &otherSide = {});
    bool Connected();
    bool Send(const Bytes &payload) override;
    bool Receive(Bytes *payload, int timeoutMs) override;
    bool CarriesQport() const override { return true; }

private:
    bdTestPeer m_peer;
    bdReference<bdAddrHandle> m_host;
};

// A client on a fresh peer road; check GetRoad().Connected() through PeerOf.
std::unique_ptr<TestClient> NewPeerClient(int qport = 0x2345);
PeerRoad &PeerOf(TestClient &client);
// A client of a session found through the lobby; connect it through SessionPeerOf.
std::unique_ptr<TestClient> NewSessionPeerClient(const Bytes &hostAddr, const bdSecurityID &secID,
                                                 const bdSecurityKey &key, int qport = 0x2345);
SessionPeerRoad &SessionPeerOf(TestClient &client);

} // namespace testclient
