/*
 * Checks how the indexes of pack files are matched to the streamable images of the pool. A test
 * gives images their 64-bit keys through Image, writes small packs with AddPack, then calls
 * IPak_LoadImageIndex and reads the outcome from each image's stream.part. Packs have to be added
 * before that load, which fills in offset, size and link. The images and s_loadedPackfiles are
 * shared state, so TearDown clears what the helpers put there.
 */
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include <gtest/gtest.h>

#include "database/db_test_support.h"
#include "database/db_zones.h"
#include "database/ipak.h"
#include "universal/com_stream.h"

namespace {

// Link word of an image found in no pack: bits 31 (found) and 30 (flag) are clear, and both 15-bit
// neighbour fields, right in bits 15 to 29 and left in bits 0 to 14, hold 0x7FFF for none.
constexpr uint32_t kUnmatched = 0x3FFFFFFF;

class ImagePacks : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        Stream_Init();
        m_dir = std::filesystem::temp_directory_path() / ("vrn_ipak_" + std::to_string(getpid()));
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override
    {
        for (int index : m_images)
            DB_GetImageAtIndex(index)->stream = {};
        for (IPakLoadedPackfile &pak : s_loadedPackfiles) {
            // A pack the test left registered still has its stream open; clearing the slot first
            // would lose the handle.
            if (pak.refCount > 0)
                Stream_Close(pak.handle);
            pak = {};
        }
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
        DatabaseTest::TearDown();
    }

    // A streamable image of the pool with its key; its part starts found somewhere.
    GfxImage *Image(int index, uint64_t key)
    {
        m_images.push_back(index);
        GfxImage *image = DB_GetImageAtIndex(index);
        image->stream.keyLow = static_cast<uint32_t>(key);
        image->stream.keyHigh = static_cast<uint32_t>(key >> 32);
        image->stream.streamedPartCount = 1;
        image->stream.streamable = 1;
        // Values no load should leave behind, so a test can tell a reset part from an untouched
        // one: even this link differs from kUnmatched, in its top two bits.
        image->stream.part = {123, 456, 0xFFFFFFFFu};
        return image;
    }

    // A pack whose index (sorted entries) starts at 64 and is padded to the 32 KiB its read takes.
    void AddPack(const char *name, uint32_t dataOffset, const std::vector<IPakIndexEntry> &entries)
    {
        std::vector<uint8_t> file(64 + 32768);
        memcpy(&file[64], entries.data(), entries.size() * sizeof(IPakIndexEntry));
        const std::string path = (m_dir / name).string();
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before Stream_Open reads it.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(file.data()),
                                                    static_cast<std::streamsize>(file.size()));
        const int handle = Stream_Open(path.c_str(), STREAM_OPEN_IMMEDIATE | STREAM_OPEN_RAW_PATH);
        ASSERT_GE(handle, 0);
        const uint32_t indexSize = static_cast<uint32_t>(entries.size() * sizeof(IPakIndexEntry));
        ASSERT_TRUE(IPak_AddPackfile(name, handle, dataOffset, 64, indexSize, static_cast<uint32_t>(entries.size())));
    }

    static IPakIndexEntry Entry(uint64_t key, uint32_t offset, uint32_t size)
    {
        return {static_cast<uint32_t>(key), static_cast<uint32_t>(key >> 32), offset, size};
    }

    std::filesystem::path m_dir;
    std::vector<int> m_images;
};

TEST_F(ImagePacks, WithoutPacksEveryStreamableImageStaysUnmatched)
{
    GfxImage *a = Image(10, 0x100000001ull);
    GfxImage *b = Image(11, 0x2);
    CmdPrintCapture prints;
    // No pack is added here, so the flag is set by hand; otherwise the last check could pass
    // without the load having cleared it.
    IPak_MarkAdjacencyStale();
    IPak_LoadImageIndex(g_fileBuf, sizeof(g_fileBuf));
    for (const GfxImage *image : {a, b}) {
        EXPECT_EQ(image->stream.part.link, kUnmatched);
        EXPECT_EQ(image->stream.part.offset, 0u);
        EXPECT_EQ(image->stream.part.size, 0u);
    }
    EXPECT_TRUE(prints.Saw("Built adjacency info for IPaks "));
    EXPECT_TRUE(prints.Saw("ms\n"));
    EXPECT_FALSE(IPak_IsAdjacencyStale());
}

// Images that follow each other in one pack become neighbours, even with an image of another
// pack between them in key order; the entry's flag bit goes into the link word.
TEST_F(ImagePacks, NeighboursInAPackAreLinked)
{
    GfxImage *first = Image(20, 0x10);
    GfxImage *between = Image(21, 0x20);
    GfxImage *second = Image(22, 0x30);
    GfxImage *absent = Image(23, 0x40);
    // Keys ascend as the index needs. The top bit of the first size word is the flag: it moves to
    // bit 30 of the link and leaves a size of 100.
    AddPack("pack_a.ipak", 1000, {Entry(0x10, 0, 100 | 0x80000000u), Entry(0x30, 4096, 200)});
    AddPack("pack_b.ipak", 0, {Entry(0x20, 2048, 300)});
    IPak_LoadImageIndex(g_fileBuf, sizeof(g_fileBuf));

    EXPECT_EQ(first->stream.part.offset, 1000u);
    EXPECT_EQ(first->stream.part.size, 100u);
    EXPECT_EQ(second->stream.part.offset, 1000u + 4096u);
    // pack_b was added second, so its number 1 sits above the size, from bit 28; pack_a's number 0
    // leaves its sizes plain.
    EXPECT_EQ(between->stream.part.size, 300u | (1u << 28));
    // first: found, flagged, no left neighbour, right neighbour image 22.
    EXPECT_EQ(first->stream.part.link, 0x80000000u | 0x40000000u | (22u << 15) | 0x7FFFu);
    // The mirror of first: no right neighbour, left neighbour image 20, no flag, giving
    // 0xBFFF8014.
    EXPECT_EQ(second->stream.part.link, 0x80000000u | (0x7FFFu << 15) | 20u);
    EXPECT_EQ(between->stream.part.link, 0x80000000u | 0x3FFFFFFFu);
    EXPECT_EQ(absent->stream.part.link, kUnmatched);
}

TEST_F(ImagePacks, PackAddedTwiceStaysOpenUntilItsSecondRemoval)
{
    GfxImage *image = Image(30, 0x55);
    AddPack("twice.ipak", 0, {Entry(0x55, 64, 10)});
    // A second zone names the same pack.
    ASSERT_TRUE(IPak_AddPackfile("twice.ipak", -1, 0, 0, 0, 0));
    IPak_LoadImageIndex(g_fileBuf, sizeof(g_fileBuf));
    ASSERT_NE(image->stream.part.link & 0x80000000u, 0u);

    CmdPrintCapture prints;
    // Two adds made two references; this removal drops one, so the pack can still be found,
    // whatever the case of the name, and nothing is printed.
    EXPECT_TRUE(IPak_RemovePackfile("twice.ipak"));
    EXPECT_NE(IPak_FindPackfile("TWICE.ipak"), nullptr);
    EXPECT_FALSE(prints.Saw("Removed ipak file"));
    EXPECT_TRUE(IPak_RemovePackfile("twice.ipak"));
    EXPECT_TRUE(prints.Saw("Removed ipak file: twice.ipak\n"));
    EXPECT_EQ(IPak_FindPackfile("twice.ipak"), nullptr);
    EXPECT_FALSE(IPak_RemovePackfile("twice.ipak"));
    EXPECT_TRUE(IPak_IsAdjacencyStale());

    // The images that pointed into it are reset; the pack number stays in the size word.
    IPak_InvalidateImages();
    EXPECT_EQ(image->stream.part.offset, 0u);
    EXPECT_EQ(image->stream.part.link, kUnmatched);
}

} // namespace
