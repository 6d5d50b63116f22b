// An idle dedicated server: the built executable on the sample map with no players (the argument
// is scr_bots: none, or the sample game's four bots), its use of a core (exact run time, and in
// clock ticks) and its thread wake-ups over 10 s, beside a plain loop that sleeps once per 50 ms
// frame.
// The same server under a flood of 1,000 query requests a second from 100 loopback addresses:
// its use of a core and the share of the requests answered, beside the idle server.
// One client of the console road moving forward every 50 ms (this process plays the client and
// the shim relay in front of the server), beside the same server with nobody connected; and 18
// clients moving on that road at once (a full server), beside the 5% goal.
// A full server of bots: the sample game with 17 bots for 60 s (the status table must list all 17
// before and after), its use of a core and its resident memory, beside the 8% goal and the peer.
// The peer dedicated server of another engine, when installed, measured the same way with the
// same bots (bench/support/peer_server.h).
// A server with no map (started without one), beside the idle server with one.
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
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../support/peer_server.h"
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

// Resident memory of the whole process, in MiB.
double ResidentMegabytes(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    }
    return 0.0;
}

// Reads what the server prints for the given time: a server whose output pipe fills would stop.
void PumpFor(ServerProcess &server, int ms)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (auto now = std::chrono::steady_clock::now(); now < deadline; now = std::chrono::steady_clock::now()) {
        const int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count());
        if (!server.Pump(std::max(left, 1)))
            std::this_thread::sleep_until(deadline);
    }
}

// The measure of process pid (the server, or the engine below its launcher) over the given time,
// after the settle time; the server's output is read meanwhile.
void MeasureProcess(benchmark::State &state, ServerProcess &server, pid_t pid, int settleSeconds, int seconds)
{
    PumpFor(server, settleSeconds * 1000);
    for (auto _ : state) {
        const double cpu = ProcessCpuSeconds(pid);
        const long ticks = ProcessTicks(pid);
        const long switches = ProcessSwitches(pid);
        PumpFor(server, seconds * 1000);
        const double cpuEnd = ProcessCpuSeconds(pid);
        if (cpu < 0 || cpuEnd < 0) {
            state.SkipWithError("cannot read the server's CPU-time clock");
            break;
        }
        ReportUse(state, cpuEnd - cpu, ProcessTicks(pid) - ticks, ProcessSwitches(pid) - switches, seconds);
        state.counters["resident_mb"] = ResidentMegabytes(pid);
    }
}

// The same for our server, which is quit after.
void MeasureServer(benchmark::State &state, ServerProcess &server, int settleSeconds, int seconds)
{
    MeasureProcess(state, server, server.Pid(), settleSeconds, seconds);
    server.Type("quit");
    server.WaitForExit(10000);
}

// The peer with the same bots, measured as ours.
void MeasurePeer(benchmark::State &state, int bots, int settleSeconds, int seconds)
{
    TempFolder folder("vrn_peer_bench");
    const std::unique_ptr<PeerServer> peer = StartPeerServer(state, folder, bots);
    if (!peer)
        return;
    MeasureProcess(state, *peer->process, peer->engine, settleSeconds, seconds);
    state.counters["bots"] = PeerClientsBegun(peer->process->Output());
}

void BM_IdleServer10s(benchmark::State &state)
{
    TempFolder folder("vrn_idle_bench");
    const std::unique_ptr<ServerProcess> server = StartSampleServer(state, folder, static_cast<int>(state.range(0)));
    if (!server)
        return;
    // Start-up work (map load, first frames) is over before the measure begins.
    MeasureServer(state, *server, 2, kMeasureSeconds);
}
BENCHMARK(BM_IdleServer10s)->ArgName("bots")->Arg(0)->Arg(4)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_PeerIdleServer10s(benchmark::State &state)
{
    MeasurePeer(state, static_cast<int>(state.range(0)), 2, kMeasureSeconds);
}
BENCHMARK(BM_PeerIdleServer10s)->ArgName("bots")->Arg(0)->Arg(4)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();


// The server started without a map: the run command's arguments less its "+map".
void BM_NoMapServer10s(benchmark::State &state)
{
    TempFolder folder("vrn_nomap_bench");
    if (!CopyGameFiles(VRN_GAME_DIR, folder.Path())) {
        state.SkipWithError("cannot copy the game files");
        return;
    }
    std::vector<std::string> args;
    const std::vector<std::string> run = RunScriptArguments();
    for (size_t i = 0; i < run.size(); ++i) {
        if (run[i] == "+map")
            ++i;
        else
            args.push_back(run[i]);
    }
    args.push_back("+set net_port " + std::to_string(FreeLoopbackUdpPort()));
    ServerProcess server(VRN_SERVER_EXE, args, folder.Path(), true);
    if (!server.Started() || !server.WaitFor("--- Common Initialization Complete ---", kSampleServerStartupMs)) {
        state.SkipWithError("the server did not start");
        return;
    }
    MeasureServer(state, server, 2, kMeasureSeconds);
}
BENCHMARK(BM_NoMapServer10s)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

constexpr int kFullServerBots = 17;
constexpr int kFullServerSeconds = 60;

void BM_FullServerOfBots60s(benchmark::State &state)
{
    TempFolder folder("vrn_bots_bench");
    const std::unique_ptr<ServerProcess> server = StartSampleServer(state, folder, kFullServerBots);
    if (!server)
        return;
    state.counters["goal_core_percent"] = 8.0;
    // The bots join and spawn in the first seconds (more on a loaded machine): the measure starts
    // once the status table lists them all, and they are counted again after it.
    StatusTable table;
    AwaitStatus(*server, 30000, &table, [](const StatusTable &t) { return t.rows.size() == kFullServerBots; });
    const int before = static_cast<int>(table.rows.size());
    PumpFor(*server, 2000);
    MeasureProcess(state, *server, server->Pid(), 0, kFullServerSeconds);
    // A round may have ended meanwhile (17 bots reach the score limit quickly): the next map's bots
    // are waited for as well.
    AwaitStatus(*server, 30000, &table, [](const StatusTable &t) { return t.rows.size() == kFullServerBots; });
    const int after = static_cast<int>(table.rows.size());
    state.counters["bots"] = std::min(before, after);
    if (before != kFullServerBots || after != kFullServerBots) {
        // The library keeps the message's pointer, not a copy.
        static std::string s_message;
        s_message = "the status table lists " + std::to_string(before) + " bots before the measure and " +
                    std::to_string(after) + " after it, not " + std::to_string(kFullServerBots);
        state.SkipWithError(s_message.c_str());
    }
    server->Type("quit");
    server->WaitForExit(10000);
}
BENCHMARK(BM_FullServerOfBots60s)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_PeerFullServerOfBots60s(benchmark::State &state)
{
    MeasurePeer(state, kFullServerBots, 5, kFullServerSeconds);
    if (state.counters.count("bots") && state.counters["bots"] != kFullServerBots)
        state.SkipWithError("the peer did not start 17 bots");
}
BENCHMARK(BM_PeerFullServerOfBots60s)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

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

// The shim relay in front of the server for many console clients: one socket, the server's
// datagrams handed to the client whose address they carry.
class SharedShim {
  public:
    explicit SharedShim(uint16_t serverPort) : m_serverPort(serverPort) {}
    uint16_t Port() const { return m_socket.Port(); }
    bool Send(const std::array<uint8_t, 4> &peerIp, uint16_t peerPort, const testclient::Bytes &payload)
    {
        return m_socket.SendTo(m_serverPort, testclient::FrameShimDatagram(peerIp, peerPort, payload));
    }
    // The next payload for that peer: datagrams for others are queued for them.
    bool Receive(const std::array<uint8_t, 4> &peerIp, uint16_t peerPort, testclient::Bytes *payload, int timeoutMs)
    {
        std::vector<testclient::Bytes> &mine = m_queues[Key(peerIp, peerPort)];
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            if (!mine.empty()) {
                *payload = std::move(mine.front());
                mine.erase(mine.begin());
                return true;
            }
            const int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                  deadline - std::chrono::steady_clock::now())
                                                  .count());
            testclient::Bytes datagram;
            if (!m_socket.Receive(&datagram, std::max(left, 0)))
                return false;
            testclient::Bytes inner;
            if (datagram.size() >= 6 && testclient::UnframeShimDatagram(datagram, &inner)) {
                // The server writes the peer's address in the console's byte order: either order
                // names a registered peer.
                const uint64_t asSent = Key({datagram[0], datagram[1], datagram[2], datagram[3]},
                                            static_cast<uint16_t>(datagram[4] << 8 | datagram[5]));
                const uint64_t swapped = Key({datagram[3], datagram[2], datagram[1], datagram[0]},
                                             static_cast<uint16_t>(datagram[5] << 8 | datagram[4]));
                const auto it = m_queues.count(asSent) ? m_queues.find(asSent) : m_queues.find(swapped);
                if (it != m_queues.end())
                    it->second.push_back(std::move(inner));
            }
        }
    }
    // Datagrams for this peer are kept from now on.
    void Register(const std::array<uint8_t, 4> &peerIp, uint16_t peerPort) { m_queues[Key(peerIp, peerPort)]; }

  private:
    static uint64_t Key(const std::array<uint8_t, 4> &ip, uint16_t port)
    {
        return (uint64_t{ip[0]} << 40) | (uint64_t{ip[1]} << 32) | (uint64_t{ip[2]} << 24) | (uint64_t{ip[3]} << 16) |
               port;
    }
    testclient::LoopbackSocket m_socket;
    uint16_t m_serverPort;
    std::map<uint64_t, std::vector<testclient::Bytes>> m_queues;
};

// One console client's road through the shared relay.
class SharedShimRoad : public testclient::Road {
  public:
    SharedShimRoad(SharedShim *shim, const std::array<uint8_t, 4> &peerIp, uint16_t peerPort)
        : m_shim(shim), m_peerIp(peerIp), m_peerPort(peerPort)
    {
        shim->Register(peerIp, peerPort);
    }
    bool Send(const testclient::Bytes &payload) override { return m_shim->Send(m_peerIp, m_peerPort, payload); }
    bool Receive(testclient::Bytes *payload, int timeoutMs) override
    {
        return m_shim->Receive(m_peerIp, m_peerPort, payload, timeoutMs);
    }
    bool CarriesQport() const override { return false; }

  private:
    SharedShim *m_shim;
    std::array<uint8_t, 4> m_peerIp;
    uint16_t m_peerPort;
};

// The console road's server (loose files, no scripts) with the given number of clients joined and
// moving forward every 50 ms, or none.
void ShimServerRun(benchmark::State &state, int clientCount)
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
    SharedShim shim(static_cast<uint16_t>(gamePort));
    std::vector<std::string> sets;
    if (clientCount > 1)
        sets.push_back("sv_maxclients " + std::to_string(clientCount));
    ServerProcess server(VRN_SERVER_EXE, ShimServerArguments("benchmove", gamePort, shim.Port(), sets), folder.Path(),
                         true);
    std::vector<std::unique_ptr<testclient::TestClient>> clients;
    for (int i = 0; i < clientCount; ++i) {
        const std::array<uint8_t, 4> peer = {127, 0, 1, static_cast<uint8_t>(2 + i)};
        clients.push_back(std::make_unique<testclient::TestClient>(std::make_unique<SharedShimRoad>(&shim, peer, 28960),
                                                                   0x2345 + i));
    }
    bool joined = server.Started() && server.WaitFor("------- Game Initialization -------", kSampleServerStartupMs);
    if (!joined)
        state.SkipWithError("the server did not start");
    for (auto &client : clients) {
        testclient::GameState gameState;
        if (joined && !client->JoinGame(&gameState, E2E_REPLY_TIMEOUT_MS)) {
            state.SkipWithError("a client did not join");
            joined = false;
        }
    }
    if (joined) {
        std::vector<int> serverTimes(clients.size(), 1);
        // Moves for a while, or only waits when nobody is connected; the snapshots that came are read.
        const auto play = [&](int ms) {
            const auto start = std::chrono::steady_clock::now();
            for (int step = 1; step * 50 <= ms; ++step) {
                std::this_thread::sleep_until(start + std::chrono::milliseconds(step * 50));
                for (size_t i = 0; i < clients.size(); ++i) {
                    serverTimes[i] += 50;
                    clients[i]->SendMoves({serverTimes[i]}, true, -1, 127);
                    testclient::Snapshot snapshot;
                    while (clients[i]->ReceiveSnapshot(&snapshot, 0))
                        serverTimes[i] = std::max(serverTimes[i], snapshot.serverTime);
                }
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
            state.counters["resident_mb"] = ResidentMegabytes(pid);
        }
        for (auto &client : clients)
            client->Disconnect();
    }
    server.Type("quit");
    server.WaitForExit(10000);
    sys_clientPlatform = platform;
    Endian_Init();
    MSG_InitNetFieldChecksum();
}

void BM_OneMovingClient10s(benchmark::State &state)
{
    ShimServerRun(state, 1);
}
BENCHMARK(BM_OneMovingClient10s)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Its reference: the same server with nobody connected.
void BM_ShimServerIdle10s(benchmark::State &state)
{
    ShimServerRun(state, 0);
}
BENCHMARK(BM_ShimServerIdle10s)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

constexpr int kFullServerClients = 18;

void BM_EighteenMovingClients10s(benchmark::State &state)
{
    state.counters["goal_core_percent"] = 5.0;
    ShimServerRun(state, kFullServerClients);
}
BENCHMARK(BM_EighteenMovingClients10s)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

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
