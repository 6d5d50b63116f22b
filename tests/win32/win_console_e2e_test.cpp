// End to end: the built server takes console commands on its standard input; "quit" typed there
// shuts it down in order and ends it with exit code 0, and secrets stay out of its console log.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/server_process.h"

namespace {

using Clock = std::chrono::steady_clock;

const int STARTUP_TIMEOUT_MS = 30000;
const int QUIT_TIMEOUT_MS = 10000;

int MillisecondsLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// The server with its standard input on a pipe the test types into.
class ConsoleServer {
public:
    ConsoleServer(const std::vector<std::string> &args, const std::string &dir)
    {
        int in[2];
        int out[2];
        if (pipe(in) != 0 || pipe(out) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            dup2(in[0], STDIN_FILENO);
            dup2(out[1], STDOUT_FILENO);
            dup2(out[1], STDERR_FILENO);
            close(in[0]);
            close(in[1]);
            close(out[0]);
            close(out[1]);
            if (chdir(dir.c_str()) != 0)
                _exit(126);
            std::vector<char *> argv;
            argv.push_back(const_cast<char *>(VRN_SERVER_EXE));
            for (const std::string &arg : args)
                argv.push_back(const_cast<char *>(arg.c_str()));
            argv.push_back(nullptr);
            execv(VRN_SERVER_EXE, argv.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        m_in = in[1];
        m_out = out[0];
        fcntl(m_out, F_SETFL, fcntl(m_out, F_GETFL) | O_NONBLOCK);
        signal(SIGPIPE, SIG_IGN);
    }
    ~ConsoleServer()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, &m_status, 0);
        }
        if (m_in >= 0)
            close(m_in);
        if (m_out >= 0)
            close(m_out);
    }

    bool Started() const { return m_pid > 0; }
    const std::string &Output() const { return m_output; }

    bool Type(const std::string &line)
    {
        const std::string text = line + "\n";
        return write(m_in, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    }

    bool WaitFor(const std::string &text, int timeoutMs)
    {
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (m_output.find(text) == std::string::npos) {
            if (MillisecondsLeft(deadline) <= 0 || !ReadSome(MillisecondsLeft(deadline)))
                return m_output.find(text) != std::string::npos;
        }
        return true;
    }

    // Reads to the end of the output and reaps the process; false when it outlives the time.
    bool WaitForExit(int timeoutMs, int *status)
    {
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (MillisecondsLeft(deadline) > 0 && ReadSome(MillisecondsLeft(deadline))) {
        }
        while (MillisecondsLeft(deadline) > 0) {
            if (waitpid(m_pid, status, WNOHANG) == m_pid) {
                m_pid = -1;
                return true;
            }
            pollfd none = {-1, 0, 0};
            poll(&none, 0, 10);
        }
        return false;
    }

private:
    bool ReadSome(int timeoutMs)
    {
        if (m_out < 0)
            return false;
        pollfd pfd = {m_out, POLLIN, 0};
        if (poll(&pfd, 1, timeoutMs) <= 0)
            return true;
        char buffer[4096];
        const ssize_t got = read(m_out, buffer, sizeof(buffer));
        if (got < 0)
            return true;
        if (got == 0) {
            close(m_out);
            m_out = -1;
            return false;
        }
        m_output.append(buffer, static_cast<size_t>(got));
        return true;
    }

    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
    int m_status = 0;
    std::string m_output;
};

} // namespace

TEST(ConsoleEndToEnd, QuitTypedAtTheConsoleEndsTheServerInOrder)
{
    TempFolder folder("vrn_console_e2e");
    ASSERT_FALSE(folder.Path().empty());
    ASSERT_TRUE(CopyTree(VRN_GAME_DIR, folder.Path()));

    const std::vector<std::string> args = {
        "license:E2ECONSOLEKEY", "env:dev", "clientPlatform:pc", "serverid:e2econsole",
        "+set net_port " + std::to_string(FreeLoopbackUdpPort()), "+set g_password hunter2", "+set logfile 2"};
    ConsoleServer server(args, folder.Path());
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(server.WaitFor("--- Common Initialization Complete ---", STARTUP_TIMEOUT_MS)) << server.Output();

    ASSERT_TRUE(server.Type("seta rcon_password swordfish"));
    ASSERT_TRUE(server.Type("dvardump *password"));
    ASSERT_TRUE(server.WaitFor("END DVAR DUMP", QUIT_TIMEOUT_MS)) << server.Output();
    ASSERT_TRUE(server.Type("quit"));
    int status = 0;
    ASSERT_TRUE(server.WaitForExit(QUIT_TIMEOUT_MS, &status)) << server.Output();
    EXPECT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << server.Output();

    const std::string &out = server.Output();
    EXPECT_NE(out.find("]quit\n"), std::string::npos) << out;
    EXPECT_NE(out.find("quitting...\n"), std::string::npos) << out;
    EXPECT_NE(out.find("      g_password \"********\"\n"), std::string::npos) << out;
    EXPECT_NE(out.find("      rcon_password \"********\"\n"), std::string::npos) << out;

    // The log was closed by the ordered shutdown: it ends with the quit and holds no secret.
    const std::string logPath = FindFileBelow(folder.Path(), "console_mp.log");
    ASSERT_FALSE(logPath.empty());
    const std::string log = ReadWholeFile(logPath);
    EXPECT_NE(log.find("quitting...\n"), std::string::npos) << log;
    EXPECT_NE(log.find("=============================== DVAR DUMP"), std::string::npos);
    for (const char *secret : {"hunter2", "swordfish"}) {
        EXPECT_EQ(out.find(secret), std::string::npos) << secret;
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
    }
}
