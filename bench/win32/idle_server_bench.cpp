// An idle dedicated server: the built executable on the sample map with no players (the argument
// is scr_bots: none, or the sample game's four bots), its use of a core (exact run time, and in
// clock ticks) and its thread wake-ups over 10 s, beside a plain loop that sleeps once per 50 ms
// frame.
// The same server under a flood of 1,000 query requests a second from 100 loopback addresses:
// its use of a core and the share of the requests answered, beside the idle server.
// One client of the console road moving forward every 50 ms (this process plays the client and
// the shim relay in front of the server), beside the same server with nobody connected.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../support/sample_server.h"
#include "qcommon/net_fields.h"
#include "support/e2e_wait.h"
#include "support/engine_env.h"
#include "support/server_process.h"
#include "support/test_client.h"
#include "universal/com_endian.h"
#include "win32/win_identity.h"

namespace {

constexpr int kMeasureSeconds = 10;

// User and system time of every thread of the process, in clock ticks.
long ProcessTicks(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    long utime = 0;
    long stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14)
            utime = std::stol(field);
        if (i == 15)
            stime = std::stol(field);
    }
    return utime + stime;
}

// Run time of every thread of the process, in seconds, from its CPU-time clock (exact, where the
// ticks above count whole 10 ms steps); -1 when the clock cannot be read.
double ProcessCpuSeconds(pid_t pid)
{
    clockid_t clock;
    timespec ts{};
    if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &ts) != 0)
        return -1.0;
    return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

// Context switches of every thread of the process: each is a wake-up after a wait or a preemption.
long ProcessSwitches(pid_t pid)
{
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    long total = 0;
    DIR *dir = opendir(tasks.c_str());
    if (!dir)
        return 0;
    while (dirent *entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream status(tasks + "/" + entry->d_name + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                total += std::stol(line.substr(line.find(':') + 1));
        }
    }
    closedir(dir);
    return total;
}

void ReportUse(benchmark::State &state, double cpuSeconds, long ticks, long switches, double seconds)
{
    const double tickSeconds = static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
    state.counters["core_percent"] = 100.0 * cpuSeconds / seconds;
    state.counters["core_percent_ticks"] = 100.0 * tickSeconds / seconds;
    state.counters["wakes_per_s"] = static_cast<double>(switches) / seconds;
}

void BM_IdleServer10s(benchmark::State &state)
{
    TempFolder folder("vrn_idle_bench");
    const std::unique_ptr<ServerProcess> server = StartSampleServer(state, folder, static_cast<int>(state.range(0)));
    if (!server)
        return;
    // Start-up work (map load, first frames) is over before the measure begins.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const pid_t pid = server->Pid();
    for (auto _ : state) {
        const double cpu = ProcessCpuSeconds(pid);
        const long ticks = ProcessTicks(pid);
        const long switches = ProcessSwitches(pid);
        std::this_thread::sleep_for(std::chrono::seconds(kMeasureSeconds));
        const double cpuEnd = ProcessCpuSeconds(pid);
        if (cpu < 0 || cpuEnd < 0) {
            state.SkipWithError("cannot read the server's CPU-time clock");
            break;
        }
        ReportUse(state, cpuEnd - cpu, ProcessTicks(pid) - ticks, ProcessSwitches(pid) - switches, kMeasureSeconds);
    }
    server->Type("quit");
    server->WaitForExit(10000);
}
BENCHMARK(BM_IdleServer10s)->ArgName("bots")->Arg(0)->Arg(4)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

constexpr int kFloodSeconds = 3;
constexpr int kFloodSenders = 100;

// A datagram socket bound to 127.0.0.(2 + index), an address of its own.
int FloodSocket(int index)
{
    const int fd = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(0x7F000002u + static_cast<uint32_t>(index));
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) < 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// The replies waiting on the sockets, until none came for a while.
int CountReplies(const std::vector<int> &fds, int quietMs)
{
    std::vector<pollfd> polls;
    for (const int fd : fds)
        polls.push_back({fd, POLLIN, 0});
    int replies = 0;
    while (poll(polls.data(), polls.size(), quietMs) > 0) {
        for (pollfd &p : polls) {
            char buffer[2048];
            while (p.revents && recv(p.fd, buffer, sizeof(buffer), MSG_DONTWAIT) > 0)
                ++replies;
            p.revents = 0;
        }
    }
    return replies;
}

void BM_QueryFlood1000PerSecond(benchmark::State &state)
{
    TempFolder folder("vrn_flood_bench");
    const int queryPort = FreeLoopbackUdpPort();
    // The sample game as an operator runs it: its four bots.
    const std::unique_ptr<ServerProcess> server =
        StartSampleServer(state, folder, 4, {"query_address 127.0.0.1", "query_port " + std::to_string(queryPort)});
    if (!server)
        return;
    std::vector<int> fds;
    for (int i = 0; i < kFloodSenders; ++i)
        fds.push_back(FloodSocket(i));
    std::this_thread::sleep_for(std::chrono::seconds(2));
    // An information request with the default challenge.
    const uint8_t request[] = {0xFF, 0xFF, 0xFF, 0xFF, 0, 'Q', 'W', 'M', 'R', 'T', 'X', 'P', 0};
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(static_cast<uint16_t>(queryPort));
    const pid_t pid = server->Pid();
    for (auto _ : state) {
        const double cpu = ProcessCpuSeconds(pid);
        const long ticks = ProcessTicks(pid);
        const long switches = ProcessSwitches(pid);
        int sent = 0;
        int replies = 0;
        const auto start = std::chrono::steady_clock::now();
        for (int ms = 0; ms < kFloodSeconds * 1000; ++ms) {
            std::this_thread::sleep_until(start + std::chrono::milliseconds(ms));
            const int fd = fds[static_cast<size_t>(ms % kFloodSenders)];
            sent += fd >= 0 && sendto(fd, request, sizeof(request), 0, reinterpret_cast<sockaddr *>(&to), sizeof(to)) > 0;
            if (ms % 100 == 99)
                replies += CountReplies(fds, 0);
        }
        const double cpuEnd = ProcessCpuSeconds(pid);
        ReportUse(state, cpuEnd - cpu, ProcessTicks(pid) - ticks, ProcessSwitches(pid) - switches, kFloodSeconds);
        replies += CountReplies(fds, 200);
        state.counters["answered_percent"] = sent ? 100.0 * replies / sent : 0.0;
    }
    for (const int fd : fds) {
        if (fd >= 0)
            close(fd);
    }
    server->Type("quit");
    server->WaitForExit(10000);
}
BENCHMARK(BM_QueryFlood1000PerSecond)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The console road's server (loose files, no scripts) with one client joined and moving, or none.
void ShimServerRun(benchmark::State &state, bool withClient)
{
    TempFolder folder("vrn_move_bench");
    if (!CopyGameFiles(VRN_GAME_DIR, folder.Path())) {
        state.SkipWithError("cannot copy the game files");
        return;
    }
    EngineEnv_InitMessages();
    // This process speaks as a console client: its coder takes that platform's byte order.
    const int platform = sys_clientPlatform;
    sys_clientPlatform = CLIENT_PLATFORM_XENON;
    Endian_Init();
    MSG_InitNetFieldChecksum();
    const int gamePort = FreeLoopbackUdpPort();
    auto road = std::make_unique<testclient::ShimRoad>(static_cast<uint16_t>(gamePort),
                                                       std::array<uint8_t, 4>{127, 0, 0, 2}, 28960);
    const uint16_t shimPort = road->ShimPort();
    ServerProcess server(VRN_SERVER_EXE, ShimServerArguments("benchmove", gamePort, shimPort, {}), folder.Path(),
                         true);
    testclient::TestClient client(std::move(road));
    testclient::GameState gameState;
    if (!server.Started() || !server.WaitFor("------- Game Initialization -------", kSampleServerStartupMs)) {
        state.SkipWithError("the server did not start");
    } else if (withClient && !client.JoinGame(&gameState, E2E_REPLY_TIMEOUT_MS)) {
        state.SkipWithError("the client did not join");
    } else {
        int serverTime = 1;
        // Moves for a while, or only waits when nobody is connected; the snapshots that came are read.
        const auto play = [&](int ms) {
            const auto start = std::chrono::steady_clock::now();
            for (int step = 1; step * 50 <= ms; ++step) {
                std::this_thread::sleep_until(start + std::chrono::milliseconds(step * 50));
                if (!withClient)
                    continue;
                serverTime += 50;
                client.SendMoves({serverTime}, true, -1, 127);
                testclient::Snapshot snapshot;
                while (client.ReceiveSnapshot(&snapshot, 0))
                    serverTime = std::max(serverTime, snapshot.serverTime);
            }
        };
        play(2000);
        const pid_t pid = server.Pid();
        for (auto _ : state) {
            const double cpu = ProcessCpuSeconds(pid);
            const long ticks = ProcessTicks(pid);
            const long switches = ProcessSwitches(pid);
            play(kMeasureSeconds * 1000);
            ReportUse(state, ProcessCpuSeconds(pid) - cpu, ProcessTicks(pid) - ticks, ProcessSwitches(pid) - switches,
                      kMeasureSeconds);
        }
        if (withClient)
            client.Disconnect();
    }
    server.Type("quit");
    server.WaitForExit(10000);
    sys_clientPlatform = platform;
    Endian_Init();
    MSG_InitNetFieldChecksum();
}

void BM_OneMovingClient10s(benchmark::State &state)
{
    ShimServerRun(state, true);
}
BENCHMARK(BM_OneMovingClient10s)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Its reference: the same server with nobody connected.
void BM_ShimServerIdle10s(benchmark::State &state)
{
    ShimServerRun(state, false);
}
BENCHMARK(BM_ShimServerIdle10s)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The reference: a thread that sleeps until each 50 ms frame is due and does nothing else.
void BM_SleepPerFrame10s(benchmark::State &state)
{
    for (auto _ : state) {
        timespec start{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
        for (int frame = 0; frame < kMeasureSeconds * 20; ++frame)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        timespec end{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
        const double cpu = static_cast<double>(end.tv_sec - start.tv_sec) + 1e-9 * static_cast<double>(end.tv_nsec - start.tv_nsec);
        state.counters["core_percent"] = 100.0 * cpu / kMeasureSeconds;
        state.counters["wakes_per_s"] = 20;
    }
}
BENCHMARK(BM_SleepPerFrame10s)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
