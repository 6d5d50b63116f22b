// The stats blob as the server reads it: the compressed upload inflates back into the buffer
// and a damaged stream says so; members are read bit by bit from a checked buffer.
#include <gtest/gtest.h>

#include <vector>

#include "ddl/ddl_runtime.h"
#include "ddl/livestats.h"
#include "support/stats_upload_writer.h"

namespace {

TEST(LiveStats, TheUploadInflatesBackAndADamagedStreamIsReported)
{
    std::vector<uint8_t> blob(LIVESTATS_BUFFER_SIZE);
    for (size_t i = 0; i < blob.size(); ++i)
        blob[i] = static_cast<uint8_t>((i * 7) % 13 == 0 ? i : 0);
    const std::vector<uint8_t> compressed = StatsUpload_Deflate(blob);
    const int chunks = static_cast<int>((compressed.size() + LIVESTATS_CHUNK_SIZE - 1) / LIVESTATS_CHUNK_SIZE);
    std::vector<uint8_t> buffer(LIVESTATS_BUFFER_SIZE, 0);
    std::copy(compressed.begin(), compressed.end(), buffer.begin());
    EXPECT_TRUE(LiveStats_DecompressStats(buffer.data(), chunks));
    EXPECT_EQ(blob, buffer);

    std::vector<uint8_t> damaged(LIVESTATS_BUFFER_SIZE, 0xEE);
    EXPECT_FALSE(LiveStats_DecompressStats(damaged.data(), 1));
    EXPECT_FALSE(LiveStats_DecompressStats(damaged.data(), 0));
    // Without the stats definition no member is known.
    EXPECT_EQ(0u, LiveStats_GetXuid(blob.data()));
}

TEST(LiveStats, BitsAreReadLeastSignificantFirstFromAnyOffset)
{
    const uint8_t buffer[] = {0xA5, 0x3C, 0xFF, 0x00, 0x81};
    EXPECT_EQ(0x5u, DDL_ReadBits(buffer, 0, 4));
    EXPECT_EQ(0xAu, DDL_ReadBits(buffer, 4, 4));
    EXPECT_EQ(0x3CAu, DDL_ReadBits(buffer, 4, 12));
    EXPECT_EQ(0x8100FF3Cu, DDL_ReadBits(buffer, 8, 32));
    EXPECT_EQ(0u, DDL_ReadBits(buffer, 0, 0));
}

} // namespace
