// The destructibles' section of a reloaded history state, read as Destructible_LoadHistoryState
// reads it: the count, then per record its index, the raw record, its piece count and its piece
// states, handed over as one uncompressed memory-file segment.
#include "fuzz_harness.h"

#include <cstdint>

#include "game/g_destructible.h"
#include "universal/memfile.h"

void Fuzz_Init()
{
    Destructible_InitPool();
}

// Every record an input restored goes back to the piece buffer.
static void Fuzz_FreeDestructibles()
{
    for (int i = 1; i <= DESTRUCTIBLE_POOL_SIZE; ++i)
        Destructible_Free(Destructible_FromSaveIndex(i));
    Destructible_InitPool();
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    struct Release {
        ~Release() { Fuzz_FreeDestructibles(); }
    } release;
    MemoryFile *memFile = Fuzz_SegmentFile(input, size);
    if (!memFile)
        return;
    memFile->errorOnOverflow = false;
    Destructible_LoadHistoryState(memFile);
}

namespace {

template <class T> void Put(FuzzBytes &bytes, const T &value)
{
    const auto *p = reinterpret_cast<const uint8_t *>(&value);
    bytes.insert(bytes.end(), p, p + sizeof(T));
}

} // namespace

// Two records of three pieces (one damaged, one burning), and one whose piece count disagrees.
std::vector<FuzzBytes> Fuzz_Seeds()
{
    std::vector<FuzzBytes> seeds;
    for (int mismatch = 0; mismatch < 2; ++mismatch) {
        FuzzBytes seed;
        const int32_t count = mismatch ? 1 : 2;
        Put(seed, count);
        for (int32_t i = 0; i < count; ++i) {
            Destructible record = {};
            record.entNum = 40 + i;
            record.pieceCount = 3;
            record.flags = DESTRUCTIBLE_FLAG_PIECES_INITIALISED;
            record.burnStartTime = i ? 2000 : 0;
            Put(seed, i * 5);
            Put(seed, record);
            Put(seed, static_cast<int32_t>(mismatch ? 4 : 3));
            DestructiblePieceState pieces[3] = {};
            for (int p = 0; p < 3; ++p) {
                pieces[p].health = static_cast<int16_t>(p ? 60 : -1);
                pieces[p].burnTime = i ? 2000 : 0;
            }
            Put(seed, pieces);
        }
        seeds.push_back(seed);
    }
    return seeds;
}
