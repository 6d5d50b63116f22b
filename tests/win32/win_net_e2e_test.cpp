// End to end: the built server on a free loopback port takes a datagram from this test, reads
// its header and sends nothing back.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

uint16_t FreeUdpPort()
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in sa = {};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_ANY);
    bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof(sa));
    socklen_t length = sizeof(sa);
    getsockname(fd, reinterpret_cast<sockaddr *>(&sa), &length);
    close(fd);
    return ntohs(sa.sin_port);
}

// The server process with its standard output on a pipe and standard input closed.
class ServerProcess {
public:
    ServerProcess(const std::string &exe, const std::vector<std::string> &args, const std::string &dir)
    {
        int out[2];
        if (pipe(out) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            dup2(out[1], STDOUT_FILENO);
            dup2(out[1], STDERR_FILENO);
            close(out[0]);
            close(out[1]);
            close(STDIN_FILENO);
            if (chdir(dir.c_str()) != 0)
                _exit(126);
            std::vector<char *> argv;
            argv.push_back(const_cast<char *>(exe.c_str()));
            for (const std::string &arg : args)
                argv.push_back(const_cast<char *>(arg.c_str()));
            argv.push_back(nullptr);
            execv(exe.c_str(), argv.data());
            _exit(127);
        }
        close(out[1]);
        m_out = out[0];
        fcntl(m_out, F_SETFL, fcntl(m_out, F_GETFL) | O_NONBLOCK);
    }
    ~ServerProcess() { Stop(); }

    // Reads the output until it holds text or the time is up.
    bool WaitFor(const std::string &text, int timeoutMs)
    {
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (m_output.find(text) == std::string::npos) {
            const int left =
                static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
            if (left <= 0 || m_out < 0)
                return false;
            pollfd pfd = {m_out, POLLIN, 0};
            if (poll(&pfd, 1, left) <= 0)
                continue;
            char buffer[4096];
            const ssize_t got = read(m_out, buffer, sizeof(buffer));
            if (got <= 0) {
                close(m_out);
                m_out = -1;
                return m_output.find(text) != std::string::npos;
            }
            m_output.append(buffer, got);
        }
        return true;
    }
    int Stop()
    {
        if (m_pid <= 0)
            return m_status;
        kill(m_pid, SIGTERM);
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
        if (m_out >= 0)
            close(m_out);
        m_out = -1;
        m_status = status;
        return status;
    }
    const std::string &Output() const { return m_output; }

private:
    pid_t m_pid = -1;
    int m_out = -1;
    int m_status = 0;
    std::string m_output;
};
} // namespace

TEST(WinNetEndToEnd, ServerReadsADatagramAndAnswersNothing)
{
    char dirTemplate[] = "/tmp/vrn_net_e2e_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dirTemplate));
    const uint16_t port = FreeUdpPort();
    ServerProcess server(VRN_SERVER_EXE,
                         {"license:KEY", "env:dev", "clientPlatform:pc", "serverid:e2e", "+set", "net_port",
                          std::to_string(port), "+set", "developer", "1"},
                         dirTemplate);
    ASSERT_TRUE(server.WaitFor("--- Common Initialization Complete ---", 20000)) << server.Output();

    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(port);
    // Junk first: no router header, then a header with nothing behind it.
    const uint8_t junk[] = {0xFF, 0xFF, 0xFF, 0xFF, 'x'};
    sendto(fd, junk, sizeof(junk), 0, reinterpret_cast<sockaddr *>(&to), sizeof(to));
    const uint8_t bare[] = {6, 2};
    sendto(fd, bare, sizeof(bare), 0, reinterpret_cast<sockaddr *>(&to), sizeof(to));
    // A game datagram with a bad sender id: the server reads its header and drops it.
    const uint8_t datagram[] = {6, 2, 0x57, 0x04, 0x05, 0x01, 0xFE, 0xFF};
    sendto(fd, datagram, sizeof(datagram), 0, reinterpret_cast<sockaddr *>(&to), sizeof(to));
    EXPECT_TRUE(server.WaitFor("Bad localNetID 5. From: ", 10000)) << server.Output();

    pollfd pfd = {fd, POLLIN, 0};
    EXPECT_EQ(0, poll(&pfd, 1, 0)); // nothing came back
    close(fd);

    const int status = server.Stop();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << server.Output();
    const std::string cleanup = std::string("rm -rf ") + dirTemplate;
    EXPECT_EQ(0, std::system(cleanup.c_str()));
}
