// The score types of a saved game, read as the restore reads them: the input is the section,
// handed over as one uncompressed memory-file segment.
#include "fuzz_harness.h"

#include <cstring>

#include "game/g_scr_scoreinfo.h"
#include "universal/memfile.h"

void Fuzz_Init()
{
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    MemoryFile *memFile = Fuzz_SegmentFile(input, size);
    if (!memFile)
        return;
    ScoreInfo_Restore(memFile);
    ScoreInfo_Reset();
}

// An empty table and one of two records.
std::vector<FuzzBytes> Fuzz_Seeds()
{
    std::vector<FuzzBytes> seeds;
    for (int32_t count = 0; count < 3; count += 2) {
        FuzzBytes bytes(4 + count * sizeof(score_info_t));
        std::memcpy(bytes.data(), &count, 4);
        for (int i = 0; i < count; ++i) {
            const score_info_t record = {ScoreInfo_HashName(i ? "kill" : "assist"), 50.0f * (i + 1), 0};
            std::memcpy(bytes.data() + 4 + i * sizeof(score_info_t), &record, sizeof(record));
        }
        seeds.push_back(bytes);
    }
    return seeds;
}
