// Dvar lookups by name over a full store and the command buffer running a large configuration;
// the server-info string every status reply carries, kept between changes, beside the walk of
// every dvar that builds it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "qcommon/cmd.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_cmds.h"
#include "qcommon/dvar_local.h"
#include "support/engine_env.h"

namespace {

constexpr int kBenchDvars = 3000;

std::vector<std::string> &DvarNames()
{
    static std::vector<std::string> names;
    return names;
}

void InitEngine()
{
    static std::once_flag once;
    std::call_once(once, [] {
        EngineEnv_InitCore();
        // Names in the style of the engine table: subsystem prefixes and mixed case.
        static const char *const prefixes[] = {"cg_", "r_", "sv_", "g_", "snd_", "phys_", "ui_", "com_", "net_", "fx_"};
        for (int i = 0; i < kBenchDvars; ++i) {
            char name[64];
            std::snprintf(name, sizeof(name), "%sBenchValue%d", prefixes[i % 10], i);
            DvarNames().push_back(name);
        }
        for (const std::string &name : DvarNames())
            Dvar_RegisterInt(name.c_str(), 0, 0, 1000000, 0, "benchmark");
    });
}

void BM_DvarFindVar(benchmark::State &state)
{
    InitEngine();
    const std::vector<std::string> &names = DvarNames();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Dvar_FindVar(names[i].c_str()));
        i = (i + 7) % names.size();
    }
}
BENCHMARK(BM_DvarFindVar);

std::string Config()
{
    std::string config;
    const std::vector<std::string> &names = DvarNames();
    for (int line = 0; line < 1000; ++line)
        config += names[line] + " " + std::to_string(line) + "\n";
    return config;
}

void BM_CbufExecuteConfig(benchmark::State &state)
{
    InitEngine();
    const std::string config = Config();
    for (auto _ : state) {
        Cbuf_AddText(0, config.c_str());
        Cbuf_Execute(0, 0);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_CbufExecuteConfig);

// The reference: the same text split at newlines and spaces, each dvar set by name from its value.
void BM_PlainSplitAndLookup(benchmark::State &state)
{
    InitEngine();
    const std::string config = Config();
    for (auto _ : state) {
        size_t start = 0;
        while (start < config.size()) {
            const size_t end = config.find('\n', start);
            const size_t space = config.find(' ', start);
            const std::string name = config.substr(start, space - start);
            const std::string value = config.substr(space + 1, end - space - 1);
            Dvar_SetFromStringByName(name.c_str(), value.c_str());
            start = end + 1;
        }
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_PlainSplitAndLookup);

// The full store above with a server's handful of server-info dvars among them.
void InitServerInfo()
{
    InitEngine();
    static std::once_flag once;
    std::call_once(once, [] {
        // The store keeps the name pointers.
        static std::string names[24];
        for (int i = 0; i < 24; ++i) {
            names[i] = "sv_benchInfo" + std::to_string(i);
            Dvar_RegisterString(names[i].c_str(), "value", DVAR_SERVERINFO, "benchmark");
        }
    });
}

void BM_StatusReplyServerInfo(benchmark::State &state)
{
    InitServerInfo();
    for (auto _ : state)
        benchmark::DoNotOptimize(Dvar_InfoString(0, DVAR_SERVERINFO)[0]);
}
BENCHMARK(BM_StatusReplyServerInfo);

// The reference: the string built again by a walk of every dvar for each reply.
void BM_StatusReplyServerInfoWalk(benchmark::State &state)
{
    InitServerInfo();
    for (auto _ : state) {
        Dvar_NoteInfoChange();
        benchmark::DoNotOptimize(Dvar_InfoString(0, DVAR_SERVERINFO)[0]);
    }
}
BENCHMARK(BM_StatusReplyServerInfoWalk);

} // namespace
