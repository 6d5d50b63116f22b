#pragma once
// The PC road of a test client to an in-process server: a loopback peer with a router of its own
// in a secured association with the running peer stack, under a session key the test registers
// with the stack (the lobby hands out keys in the program). Game datagrams travel framed as the
// program frames them, inside the association's protected data.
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

// A client on a fresh peer road; check GetRoad().Connected() through PeerOf.
std::unique_ptr<TestClient> NewPeerClient(int qport = 0x2345);
PeerRoad &PeerOf(TestClient &client);

} // namespace testclient
