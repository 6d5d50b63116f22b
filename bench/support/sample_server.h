#pragma once
// The built server on the sample map for the benchmarks that measure a running instance: a fresh
// copy of the game files, the sample game with the given number of bots and the extra "+set"
// lines, started and past its game start. On a failure the benchmark is skipped with the reason
// and null is returned.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "support/server_process.h"

inline constexpr int kSampleServerStartupMs = 60000;

inline std::unique_ptr<ServerProcess> StartSampleServer(benchmark::State &state, const TempFolder &folder, int bots,
                                                        const std::vector<std::string> &sets = {})
{
    if (!CopyGameFiles(VRN_GAME_DIR, folder.Path())) {
        state.SkipWithError("cannot copy the game files");
        return nullptr;
    }
    std::vector<std::string> args = RunScriptArguments();
    args.push_back("+set net_port " + std::to_string(FreeLoopbackUdpPort()));
    // The query socket too, so that a benchmark runs beside a server already on the machine.
    args.push_back("+set query_port " + std::to_string(FreeLoopbackUdpPort()));
    args.push_back("+set scr_bots " + std::to_string(bots));
    for (const std::string &set : sets)
        args.push_back("+set " + set);
    auto server = std::make_unique<ServerProcess>(VRN_SERVER_EXE, args, folder.Path(), true);
    if (!server->Started() || !server->WaitFor("------- Game Initialization -------", kSampleServerStartupMs)) {
        state.SkipWithError("the server did not start");
        return nullptr;
    }
    return server;
}
