#pragma once
// The start the client end to ends share: in a child process over a copy of the game files, the
// dedicated server on the sample map behind the shim's road, and the client's own connection code
// driven over that road until it is connected or, with the client game, in the game (active).
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "support/cg_harness.h"
#include "support/client_harness.h"
#include "support/client_harness_road.h"
#include "support/engine_env.h"
#include "support/server_process.h"
#include "support/string_table_builder.h"
#include "support/test_client.h"

class ClientRoadSession {
public:
    enum class Reach {
        // Connected; no client game (the client's records only).
        Connected,
        // With the client game over the sample map: the game state primed it and the first
        // snapshot made the connection active.
        Active,
    };

    // Runs body in a child process once the session reached the stage; a failure on the way
    // ends the child's test there. serverId names the server's own record.
    static void Run(const char *serverId, Reach reach, const std::function<void(ClientRoadSession &)> &body);

    ClientRoadSession(const std::string &folder, const char *serverId, Reach reach);
    ~ClientRoadSession();
    ClientRoadSession(const ClientRoadSession &) = delete;
    ClientRoadSession &operator=(const ClientRoadSession &) = delete;

    // One client frame without its refresh: packets in, the clock, a user command, the packet
    // out, the server commands the client game would ask for, then the server's output.
    void PlayFrame();
    // Frames until done() holds or the time is up.
    bool PlayUntil(int timeoutMs, const std::function<bool()> &done);

    const std::string &Folder() const { return m_folder; }
    ServerProcess &Server() { return m_server; }
    testclient::ShimRoad &Road() { return m_road; }
    ClientHarnessRoad &Client() { return *m_client; }
    EnginePrintCapture &Prints() { return *m_prints; }

private:
    testing::AssertionResult Start(Reach reach);
    // The console client's start and the client's records without constant config strings,
    // before anything else of the session is made.
    struct ProcessStart {
        ProcessStart();
    };

    std::string m_folder;
    ProcessStart m_processStart;
    StringTableBuilder m_fallback;
    int m_gamePort;
    testclient::ShimRoad m_road;
    ServerProcess m_server;
    std::optional<CgHarness> m_cgame;
    std::optional<ClientHarness> m_plain;
    std::optional<ClientHarnessRoad> m_client;
    std::optional<EnginePrintCapture> m_prints;
    // The last server command handed to the client game.
    int m_executed = 0;
};
