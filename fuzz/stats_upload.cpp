// A player's uploaded stats as the server received them chunk by chunk: the chunks' bytes (a raw
// deflate stream) inflated back into the stats buffer, then the members the server reads from it.
#include "fuzz_harness.h"

#include <algorithm>
#include <cstring>

#include "ddl/livestats.h"
#include "support/stats_upload_writer.h"

void Fuzz_Init()
{
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    static uint8_t buffer[LIVESTATS_BUFFER_SIZE];
    std::memset(buffer, 0, sizeof(buffer));
    const size_t used = std::min(size, sizeof(buffer));
    std::memcpy(buffer, input, used);
    const int count = static_cast<int>((used + LIVESTATS_CHUNK_SIZE - 1) / LIVESTATS_CHUNK_SIZE);
    if (LiveStats_DecompressStats(buffer, count)) {
        LiveStats_GetXuid(buffer);
        LiveStats_GetRankXP(buffer);
        LiveStats_GetPrestige(buffer);
    }
}

// A zero stats blob deflated as a client uploads it, whole and cut short.
std::vector<FuzzBytes> Fuzz_Seeds()
{
    const FuzzBytes whole = StatsUpload_Deflate(FuzzBytes(LIVESTATS_BUFFER_SIZE, 0));
    const FuzzBytes shortened(whole.begin(), whole.begin() + whole.size() / 2);
    return {whole, shortened};
}
