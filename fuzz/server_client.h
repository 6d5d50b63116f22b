#pragma once
// A started game with one loopback client for the server's client-packet targets: the game
// fixture of the game tests on the sample map, the server's dvars and client slots, and a client
// that connects from the loopback address as a local player does. Each input gets the client
// afresh (dropped, its slot freed and connected again), so that inputs do not see each other.
#include <cstdint>

#include "game/g_test_support.h"
#include "qcommon/netadr.h"
#include "server/server.h"

class FuzzServerClient : public GameTest {
public:
    static constexpr int kQport = 0x1234;

    FuzzServerClient();
    void TestBody() override {}

    // The client connected again: in the game (active) or only connected, its stats not uploaded.
    server_client_t *Fresh(bool active);
    netadr_t Address() const { return m_address; }

private:
    void Release();
    void Connect();

    netadr_t m_address = {};
    server_client_t *m_client = nullptr;
};
