#pragma once
// A running level for the connection tests: the game started on the sample map, the server's
// client arrays and dvars, and the peer stack's router on a loopback port, so that test clients
// reach the server's connectionless handlers from real sockets and read its real replies.
// Connectionless datagrams are handed to the server's dispatch by Pump on the test's thread.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/g_test_support.h"
#include "qcommon/netadr.h"
#include "server/server.h"
#include "support/e2e_wait.h"
#include "support/test_client_peer.h"

class ServerClientTest : public GameTest {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // A client of the router's port; the server knows it by AddressOf.
    testclient::TestClient &NewClient(int qport = 0);
    netadr_t AddressOf(testclient::TestClient &client);
    // Hands every connectionless datagram waiting at the router to the server's dispatch (the
    // sequenced ones belong to the server thread and are left out).
    void Pump();
    // Sends the text, pumps and returns the first reply ("" when none came).
    std::string Exchange(testclient::TestClient &client, const std::string &text);
    // A connect with a fresh challenge; the reply.
    std::string ChallengeAndConnect(testclient::TestClient &client, const std::string &extraUserinfo = "",
                                    const std::string &name = "tester");
    // A client through the handshake with its stats taken as uploaded, its game state read and
    // the game entered; its slot.
    server_client_t *ActivateClient(testclient::TestClient &client, const std::string &name = "tester");
    // The slot whose channel address is the client's, or null.
    server_client_t *SlotOf(testclient::TestClient &client);

    static constexpr int kReplyTimeoutMs = E2E_REPLY_TIMEOUT_MS;

private:
    std::vector<std::unique_ptr<testclient::TestClient>> m_clients;
    const dvar_t *m_netPort = nullptr;
};
