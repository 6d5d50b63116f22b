// Message coding throughput beside memcpy of the same bytes: bit writing and reading, the
// Huffman body coder and raw deflate of a typical 1,400-byte snapshot body.
#include <cstring>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "qcommon/dvar.h"
#include "qcommon/com_utils.h"
#include "qcommon/netadr.h"
#include "qcommon/com_dvars.h"
#include "qcommon/dvar_table.h"
#include "qcommon/huffman.h"
#include "qcommon/msg.h"
#include "support/engine_env.h"

namespace {

// Each benchmark handles this many body bytes per iteration and reports its throughput on that
// uncompressed size, even where the input is a smaller packed copy, so the rates can be set
// directly beside memcpy's.
constexpr int kBodySize = 1400;

// A body shaped like a delta snapshot: mostly small values and zero runs, some noise.
const std::vector<uint8_t> &SnapshotBody()
{
    // Built on the first call and then shared as const. The generator has a fixed seed, so each
    // benchmark in each run codes the same bytes.
    static const std::vector<uint8_t> body = [] {
        std::vector<uint8_t> b(kBodySize);
        std::mt19937 rng(1400);
        for (uint8_t &c : b) {
            const uint32_t r = rng() % 10;
            // Draws 0 to 3 give a zero byte, 4 to 7 a value below 16, and 8 or 9 a full random
            // byte: about 40, 40 and 20 percent. With r = 5 and a next draw of 35 the byte is 35 %
            // 16 = 3.
            c = r < 4 ? 0 : r < 8 ? static_cast<uint8_t>(rng() % 16) : static_cast<uint8_t>(rng());
        }
        return b;
    }();
    return body;
}

void BM_Memcpy(benchmark::State &state)
{
    const std::vector<uint8_t> &body = SnapshotBody();
    std::vector<uint8_t> out(kBodySize);
    for (auto _ : state) {
        memcpy(out.data(), body.data(), kBodySize);
        // Handing out the pointer and then clobbering memory makes the copied bytes count as
        // observed; without the pair the compiler could drop the copy.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kBodySize);
}
BENCHMARK(BM_Memcpy);

// 1,400 bytes written as 8-bit bit-stream values and as mixed 3- and 5-bit fields.
void BM_WriteBits(benchmark::State &state)
{
    EngineEnv_InitMessages();
    const std::vector<uint8_t> &body = SnapshotBody();
    std::vector<uint8_t> out(kBodySize + 16);
    for (auto _ : state) {
        // Set up again in each iteration, so every pass fills the buffer from its start instead of
        // appending to the last one.
        msg_t msg;
        MSG_Init(&msg, out.data(), static_cast<int>(out.size()));
        for (int i = 0; i < kBodySize; ++i)
            MSG_WriteBits(&msg, body[i], 8);
        benchmark::DoNotOptimize(msg.cursize);
    }
    state.SetBytesProcessed(state.iterations() * kBodySize);
}
BENCHMARK(BM_WriteBits);

void BM_ReadBits(benchmark::State &state)
{
    EngineEnv_InitMessages();
    const std::vector<uint8_t> &body = SnapshotBody();
    std::vector<uint8_t> data(body);
    for (auto _ : state) {
        msg_t msg;
        MSG_InitReadOnly(&msg, data.data(), kBodySize);
        MSG_BeginReading(&msg);
        // The sum uses every value read, so no read can be optimized away. It stays at or below
        // 1,400 * 255 = 357,000, well inside an int.
        int sum = 0;
        for (int i = 0; i < kBodySize; ++i)
            sum += MSG_ReadBits(&msg, 8);
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * kBodySize);
}
BENCHMARK(BM_ReadBits);

void BM_HuffmanEncode(benchmark::State &state)
{
    EngineEnv_InitMessages();
    const std::vector<uint8_t> &body = SnapshotBody();
    std::vector<uint8_t> out(kBodySize + 1);
    for (auto _ : state) {
        const int size = MSG_WriteBitsCompress(false, body.data(), kBodySize, out.data(), kBodySize + 1);
        benchmark::DoNotOptimize(size);
    }
    state.SetBytesProcessed(state.iterations() * kBodySize);
}
BENCHMARK(BM_HuffmanEncode);

void BM_HuffmanDecode(benchmark::State &state)
{
    EngineEnv_InitMessages();
    const std::vector<uint8_t> &body = SnapshotBody();
    std::vector<uint8_t> packed(kBodySize + 1);
    // Packed once before the loop, so only the decoding is timed; the size returned here is the
    // input length of each decode.
    const int size = MSG_WriteBitsCompress(false, body.data(), kBodySize, packed.data(), kBodySize + 1);
    std::vector<uint8_t> out(kBodySize + 8);
    for (auto _ : state) {
        const int n = MSG_DecompressBody(packed.data(), size, out.data(), static_cast<int>(out.size()));
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(state.iterations() * kBodySize);
}
BENCHMARK(BM_HuffmanDecode);

void BM_Deflate(benchmark::State &state)
{
    EngineEnv_InitMessages();
    const std::vector<uint8_t> &body = SnapshotBody();
    // The extra 64 bytes leave room for deflate's overhead, since data that does not compress
    // comes out slightly larger than it went in.
    std::vector<uint8_t> out(kBodySize + 64);
    int size = 0;
    for (auto _ : state) {
        size = Com_ZlibCompress(body.data(), kBodySize, out.data(), static_cast<int>(out.size()));
        benchmark::DoNotOptimize(size);
    }
    // Compressed size over original size, taken from the last iteration: 700 bytes would give 0.5,
    // and lower is better.
    state.counters["ratio"] = static_cast<double>(size) / kBodySize;
    state.SetBytesProcessed(state.iterations() * kBodySize);
}
BENCHMARK(BM_Deflate);

void BM_Inflate(benchmark::State &state)
{
    EngineEnv_InitMessages();
    const std::vector<uint8_t> &body = SnapshotBody();
    std::vector<uint8_t> packed(kBodySize + 64);
    const int size = Com_ZlibCompress(body.data(), kBodySize, packed.data(), static_cast<int>(packed.size()));
    std::vector<uint8_t> out(kBodySize);
    for (auto _ : state) {
        // The output limit is exactly the body size, so the unpacked data has to fit without a
        // spare byte.
        const int n = Com_ZlibDecompress(packed.data(), size, out.data(), kBodySize);
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(state.iterations() * kBodySize);
}
BENCHMARK(BM_Inflate);

} // namespace
