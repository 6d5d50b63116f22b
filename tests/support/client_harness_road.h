#pragma once
// The client's own connection code driven over a road to a server process: the test is the
// client's socket. Each frame resends what the connection state asks for, forwards what the
// client sent to its loopback server address over the road, and hands what the road brought
// back to the client's packet event as coming from the server address.
#include <string>
#include <vector>

#include "client/client.h"
#include "support/client_harness.h"
#include "support/test_client.h"

// A fresh process set up as a console client for the shim's road: messages and the network
// protocol, the Xenon platform with its byte order and field checksum.
void ClientHarnessRoad_InitConsoleClient();

class ClientHarnessRoad {
public:
    // A running local client 0 connecting (CA_CONNECTING) with the given qport.
    ClientHarnessRoad(ClientHarness *harness, testclient::Road *road, int qport);
    // One client frame, waiting up to waitMs for the road (readiness, no sleeping).
    void Frame(int waitMs);
    // Frames until the connection reaches the state or the time is up.
    bool RunUntil(connstate_t state, int timeoutMs);
    // A message on the connection's channel with no commands, as the packet writer would send
    // it: the server id, the acknowledgements and an empty body.
    bool SendEmptyMessage();
    netadr_t ServerAddress() const { return m_server; }
    // The datagrams forwarded to the server so far whose text starts with prefix.
    int SentStartingWith(const char *prefix) const;
    // The sequence numbers of the channel's messages forwarded so far, in order.
    const std::vector<int> &SequencedSent() const { return m_sequenced; }

private:
    testclient::Road *m_road;
    netadr_t m_server{};
    std::vector<std::string> m_sent;
    std::vector<int> m_sequenced;
};
