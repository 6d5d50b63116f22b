// End to end: the built server with both developer listeners enabled from its command line
// answers a host-link ping and quits on a console command from an attached debugger.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "support/devhost_client.h"
#include "support/dm_client.h"
#include "support/e2e_wait.h"
#include "support/server_process.h"

namespace {

// A TCP port that was free on loopback a moment ago.
int FreeLoopbackTcpPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

} // namespace

TEST(DeveloperLinksEndToEnd, HostLinkAndDebugMonitorServeTools)
{
    TempFolder folder("vrn_devlinks_e2e");
    ASSERT_FALSE(folder.Path().empty());
    const int monitorPort = FreeLoopbackTcpPort();
    int hostPort = FreeLoopbackTcpPort();
    while (hostPort == monitorPort)
        hostPort = FreeLoopbackTcpPort();
    ServerProcess server(VRN_SERVER_EXE,
                         {"license:KEY", "env:dev", "clientPlatform:pc", "serverid:e2elinks", "+set", "net_port",
                          std::to_string(FreeLoopbackUdpPort()), "+set", "net_debugMonitor", "1", "+set",
                          "net_debugMonitorPort", std::to_string(monitorPort), "+set", "com_devhost", "1", "+set",
                          "com_devhostPort", std::to_string(hostPort)},
                         folder.Path());
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(server.WaitFor("--- Common Initialization Complete ---", E2E_STARTUP_TIMEOUT_MS)) << server.Output();

    DmTestClient debugger(monitorPort);
    ASSERT_TRUE(debugger.Connected()) << "the monitor listens from the socket start-up on";
    // A console command runs before any debugger has attached.
    EXPECT_EQ(0x02DA0000u, debugger.Command("X!zdevlinks_unattached").status);
    EXPECT_TRUE(server.WaitFor("Unknown command \"devlinks_unattached\"", E2E_STEP_TIMEOUT_MS)) << server.Output();
    EXPECT_EQ(0x02DA0000u, debugger.Command("X!a").status);

    // The host link listens from the main loop's first frame on. Each round trip of a command
    // that a frame reports lets at least one more frame run before the next try.
    std::unique_ptr<DevhostTestClient> tool;
    for (int round = 0; round < 500 && !(tool && tool->Connected()); ++round) {
        const std::string mark = "devlinks_frame_" + std::to_string(round);
        ASSERT_EQ(0x02DA0000u, debugger.Command("X!z" + mark).status);
        ASSERT_TRUE(server.WaitFor("Unknown command \"" + mark + "\"", E2E_STEP_TIMEOUT_MS)) << server.Output();
        tool = std::make_unique<DevhostTestClient>(hostPort);
    }
    ASSERT_TRUE(tool && tool->Connected()) << server.Output();
    ASSERT_TRUE(tool->SendMessage(0, 3));
    EXPECT_EQ(std::string("\x00\x03\x00\x00\x00", 5), tool->Receive(5, E2E_REPLY_TIMEOUT_MS));

    EXPECT_EQ(0x02DA0000u, debugger.Command("X!zquit").status);
    EXPECT_TRUE(server.WaitFor("REMOTE: quit", E2E_STEP_TIMEOUT_MS)) << server.Output();
    ASSERT_TRUE(server.WaitForExit(E2E_STEP_TIMEOUT_MS)) << server.Output();
    EXPECT_TRUE(WIFEXITED(server.Status()) && WEXITSTATUS(server.Status()) == 0) << server.Output();
}
