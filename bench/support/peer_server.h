#pragma once
// The peer dedicated server of another engine (Debian's openarena-server), measured in the same run
// as ours: the same 18 slots, the same number of bots, its own first map, its home folder in a
// fresh temporary folder, a free game port and no master server. When it is not installed the
// benchmark is skipped with kPeerNotFound, which scripts/bench.sh prints in the peer's column.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/server_process.h"

inline constexpr const char *kPeerNotFound = "peer not found (apt-get install openarena-server)";
inline constexpr int kPeerSlots = 18;
inline constexpr int kPeerStartupMs = 60000;

// The peer's launcher: in the search path, or where the Debian package puts it; "" when absent.
inline std::string PeerServerExecutable()
{
    std::vector<std::string> folders;
    if (const char *path = std::getenv("PATH")) {
        std::istringstream parts(path);
        for (std::string folder; std::getline(parts, folder, ':');)
            folders.push_back(folder);
    }
    folders.push_back("/usr/games");
    for (const std::string &folder : folders) {
        const std::string exe = folder + "/openarena-server";
        if (!folder.empty() && access(exe.c_str(), X_OK) == 0)
            return exe;
    }
    return "";
}

// The process that runs the engine: the launcher may stay as its parent, so the deepest process
// below it (the launcher itself when it has none).
inline pid_t PeerEnginePid(pid_t launcher)
{
    pid_t pid = launcher;
    for (int depth = 0; depth < 4; ++depth) {
        std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
        pid_t child = 0;
        if (!(children >> child) || child <= 0)
            break;
        pid = child;
    }
    return pid;
}

// The peer as a child process (standard input a pipe) with its engine's process id.
struct PeerServer {
    std::unique_ptr<ServerProcess> process;
    pid_t engine = -1;

    // Quits it, and ends the engine too when the launcher goes first.
    ~PeerServer()
    {
        if (!process)
            return;
        process->Type("quit");
        process->WaitForExit(10000);
        if (engine > 0 && kill(engine, 0) == 0)
            kill(engine, SIGKILL);
    }
};

// The peer's clients that entered the game ("ClientBegin: <n>" lines, each slot once).
inline int PeerClientsBegun(const std::string &output)
{
    std::vector<bool> seen(64, false);
    int count = 0;
    for (size_t at = output.find("ClientBegin: "); at != std::string::npos; at = output.find("ClientBegin: ", at + 1)) {
        const int slot = std::atoi(output.c_str() + at + 13);
        if (slot >= 0 && slot < 64 && !seen[static_cast<size_t>(slot)]) {
            seen[static_cast<size_t>(slot)] = true;
            ++count;
        }
    }
    return count;
}

// Starts the peer with the given bots and waits until its map runs; on a failure the benchmark is
// skipped with the reason and the process is null.
inline std::unique_ptr<PeerServer> StartPeerServer(benchmark::State &state, const TempFolder &folder, int bots)
{
    const std::string exe = PeerServerExecutable();
    if (exe.empty()) {
        state.SkipWithError(kPeerNotFound);
        return nullptr;
    }
    const std::vector<std::string> args = {
        "+set", "dedicated", "1", "+set", "fs_homepath", folder.Path(), "+set", "sv_master1", "",
        "+set", "net_port", std::to_string(FreeLoopbackUdpPort()), "+set", "sv_maxclients", std::to_string(kPeerSlots),
        "+set", "bot_enable", bots ? "1" : "0", "+map", "oa_dm1"};
    auto peer = std::make_unique<PeerServer>();
    peer->process = std::make_unique<ServerProcess>(exe, args, folder.Path(), true);
    if (!peer->process->Started() ||
        !peer->process->WaitFor("------- Game Initialization -------", kPeerStartupMs)) {
        state.SkipWithError("the peer server did not start");
        return nullptr;
    }
    peer->engine = PeerEnginePid(peer->process->Pid());
    // Its bots are added at its console all at once (its minimum-player setting adds one every
    // few seconds), and waited for until each has entered the game.
    for (int i = 0; i < bots; ++i)
        peer->process->Type("addbot sergei");
    const E2eDeadline deadline(kPeerStartupMs);
    while (PeerClientsBegun(peer->process->Output()) < bots && !deadline.Passed()) {
        if (!peer->process->Pump(deadline.Left()))
            break;
    }
    if (PeerClientsBegun(peer->process->Output()) < bots) {
        state.SkipWithError("the peer server's bots did not enter the game");
        return nullptr;
    }
    return peer;
}
