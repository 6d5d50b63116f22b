// Loading a 64 MiB and a 4 MiB generated fast file through DB_LoadXFile (asynchronous reads, blocks inflating
// on the job-queue workers and the loading thread) beside a plain single-threaded raw inflate of
// the same blocks from memory.
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "database/db_file_load.h"
#include "database/db_registry.h"
#include "database/db_zones.h"
#include "database/db_stream.h"
#include "support/engine_env.h"
#include "support/fastfile_writer.h"
#include "universal/com_stream.h"
#include "universal/memtrack.h"
#include "universal/physicalmemory.h"
#include "win32/win_critsect.h"
#include "win32/win_workers.h"

namespace {

alignas(16) uint8_t s_ring[DB_RING_SIZE];

struct BenchFile {
    std::string path;
    std::vector<uint8_t> bytes;
    std::vector<FastFileBlock> blocks;
};

// Raw files of 1 MiB of words, one per MiB of the zone: compresses about as well as typical zone
// data.
BenchFile MakeFile(int mebibytes)
{
    {
        std::vector<ZoneRawFile> raws;
        uint32_t seed = 64;
        static const char *const words[] = {"material", "xmodel", "tag_origin", "j_spine4", "0.25", "1",
                                            "mp_weapon", "_fx", " ", "\n", "vehicle", "1024"};
        for (int i = 0; i < mebibytes; ++i) {
            std::string text;
            text.reserve((1u << 20) + 16);
            while (text.size() < (1u << 20) - 64) {
                seed = seed * 1103515245u + 12345u;
                text += words[(seed >> 16) % 12];
                text += static_cast<char>('a' + (seed >> 8) % 26);
            }
            raws.push_back({"bench/raw" + std::to_string(i) + ".txt", text});
        }
        BenchFile f;
        FastFileWriter writer;
        f.bytes = writer.Write(ZoneStream_BuildRawFiles({}, {}, raws));
        f.blocks = writer.Blocks();
        f.path = (std::filesystem::temp_directory_path() /
                  ("vrn_db_bench_" + std::to_string(getpid()) + "_" + std::to_string(mebibytes) + ".ff"))
                     .string();
        std::ofstream(f.path, std::ios::binary)
            .write(reinterpret_cast<const char *>(f.bytes.data()), static_cast<std::streamsize>(f.bytes.size()));
        return f;
    }
}

// The benchmarks' zones: 64 MiB and 4 MiB, written once and removed at exit.
const BenchFile &File(int mebibytes)
{
    static const BenchFile large = MakeFile(64);
    static const BenchFile small = MakeFile(4);
    static const bool removed = std::atexit([] {
        std::remove(large.path.c_str());
        std::remove(small.path.c_str());
    }) == 0;
    (void)removed;
    return mebibytes == 4 ? small : large;
}

void InitOnce()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    EngineEnv_InitCore();
    if (!g_physicalMemory.buf)
        PMem_Init();
    Stream_Init();
    if (!jqNWorkers)
        Sys_InitWorkerThreads();
}

void BM_DB_LoadXFile(benchmark::State &state)
{
    InitOnce();
    const BenchFile &file = File(static_cast<int>(state.range(0)));
    memset(g_zoneNames, 0, sizeof(g_zoneNames));
    snprintf(g_zoneNames[1].name, sizeof(g_zoneNames[1].name), "bench");
    g_zoneNames[1].flags = 0x8000;
    g_zoneIndex = 1;
    for (auto _ : state) {
        Sys_EnterCriticalSection(CRITSECT_DB_LOOKUP);
        DB_InitRegistry();
        Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
        PMem_BeginAlloc("bench_zone", PHYS_ALLOC_LOW, TRACK_FASTFILE);
        XZoneMemory mem = {};
        const int f = DB_OpenFastFile(file.path.c_str());
        g_loadingZoneCount = 1;
        DB_LoadXFile("bench", f, &mem, nullptr, s_ring, 0, 0x8000, 0);
        PMem_EndAlloc("bench_zone", PHYS_ALLOC_LOW);
        PMem_Free("bench_zone");
    }
    state.counters["workers"] = DB_InflateOnWorkers() ? 1 : 0;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (state.range(0) << 20));
}
BENCHMARK(BM_DB_LoadXFile)->ArgName("MiB")->Arg(64)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: every block inflated one after another on one thread, input already in memory.
// Each block must inflate to its whole stream, so the reference cannot get cheaper by failing.
void BM_PlainRawInflate(benchmark::State &state)
{
    const BenchFile &file = File(static_cast<int>(state.range(0)));
    static uint8_t out[32768];
    for (auto _ : state) {
        bool complete = true;
        for (const FastFileBlock &block : file.blocks) {
            if (!block.dataSize)
                continue;
            z_stream stream = {};
            inflateInit2(&stream, -15);
            stream.next_in = const_cast<uint8_t *>(file.bytes.data() + block.dataOffset);
            stream.avail_in = static_cast<uInt>(block.dataSize);
            stream.next_out = out;
            stream.avail_out = sizeof(out);
            complete &= inflate(&stream, Z_FINISH) == Z_STREAM_END && stream.total_out == block.rawSize;
            inflateEnd(&stream);
            benchmark::DoNotOptimize(out);
        }
        if (!complete) {
            state.SkipWithError("a block did not inflate whole");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (state.range(0) << 20));
}
BENCHMARK(BM_PlainRawInflate)->ArgName("MiB")->Arg(64)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
