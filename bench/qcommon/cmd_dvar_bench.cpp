// Dvar lookups by name over a full store and the command buffer running a large configuration.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "qcommon/cmd.h"
#include "qcommon/dvar.h"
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

void BM_CbufExecuteConfig(benchmark::State &state)
{
    InitEngine();
    std::string config;
    const std::vector<std::string> &names = DvarNames();
    for (int line = 0; line < 1000; ++line)
        config += names[line] + " " + std::to_string(line) + "\n";
    for (auto _ : state) {
        Cbuf_AddText(0, config.c_str());
        Cbuf_Execute(0, 0);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_CbufExecuteConfig);

} // namespace
