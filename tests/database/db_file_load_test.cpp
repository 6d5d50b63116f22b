/*
 * Builds fast files, loads them through DB_LoadXFile and checks either the exact error text or the
 * assets that come out. A typical test builds a raw-file zone, has FastFileWriter cut it into
 * blocks, loads the result and compares the text. The writer's compression level and block sizes
 * decide where blocks fall in the reader's ring buffer, which is how tests reach quarter
 * boundaries, wraps and empty blocks. Tests with worker threads start them before the load and
 * stop them before they judge its result.
 */
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "clientscript/scr_stringlist.h"
#include "database/db_file_load.h"
#include "database/db_stream.h"
#include "database/db_test_support.h"
#include "live/live_storage_ffotd.h"
#include "support/asset_registry_reset.h"
#include "support/fastfile_writer.h"
#include "support/processors_test_support.h"
#include "support/stream_pack_writer.h"
#include "universal/com_stream.h"
#include "win32/win_threads.h"
#include "win32/win_workers.h"
#include "zk/jobqueue/jobqueue.h"

namespace {

// Ring for the tests that call DB_LoadXFile themselves. A file byte at offset o lands at o %
// DB_RING_SIZE, which is what the wrap counts below compute.
alignas(16) uint8_t s_ring[DB_RING_SIZE];

// Text that does not compress away, so that block boundaries fall where the test puts them.
std::string Noise(size_t size, uint32_t seed)
{
    std::string text(size, ' ');
    for (size_t i = 0; i < size; ++i) {
        // A linear congruential step modulo 2^32, so a seed gives the same text on every run. The
        // letter is taken from bit 16 upwards because the low bits of such a generator repeat
        // after short periods.
        seed = seed * 1103515245u + 12345u;
        text[i] = static_cast<char>('a' + (seed >> 16) % 26);
    }
    return text;
}

class FastFileReader : public FastFileTest {
protected:
    void TearDown() override
    {
        LiveStorage_ClearFFOTD();
        FastFileTest::TearDown();
    }

    // The FFOTD name with file handle -1 makes the reader take its bytes from the buffer handed in
    // instead of a stream. The result is the raised error's text, empty when the load succeeds.
    std::string LoadFromMemory(const std::vector<uint8_t> &file)
    {
        EXPECT_TRUE(FastFile_HandInFFOTD(file));
        g_loadingZoneCount = 1;
        return RaisedError([&] { DB_LoadXFile(FFOTD_FAST_FILE_NAME, -1, &m_mem, nullptr, s_ring, 0, 0x8000, 0); });
    }
};

TEST_F(FastFileReader, HeaderChecks)
{
    auto header = [](const char *magic, uint32_t version) {
        std::vector<uint8_t> h(magic, magic + 8);
        // The version is stored low byte first: 147 becomes 93 00 00 00, which makes a header of
        // 12 bytes with the magic.
        for (int i = 0; i < 4; ++i)
            h.push_back(static_cast<uint8_t>(version >> (8 * i)));
        return h;
    };
    // A null result means the header is accepted; otherwise the text of the refusal comes back.
    EXPECT_EQ(DB_ValidateFastFileHeader(header("KSsvu100", 147).data(), "z"), nullptr);
    EXPECT_STREQ(DB_ValidateFastFileHeader(header("KSff0100", 147).data(), "z"),
                 "loading a client fastfile on a server not supported");
    EXPECT_STREQ(DB_ValidateFastFileHeader(header("KSffu100", 147).data(), "z"),
                 "loading a client fastfile on a server not supported");
    // 0x93 is 147, so this is the right version with its bytes reversed. It is told apart from a
    // merely different version and reported as 147.
    EXPECT_STREQ(DB_ValidateFastFileHeader(header("KSsvu100", 0x93000000u).data(), "z"),
                 "Fastfile for zone 'z' is RIGHT VERSION( 147), but the WRONG PLATFORM!!");
    EXPECT_STREQ(DB_ValidateFastFileHeader(header("KSsvu100", 146).data(), "z"),
                 "Fastfile for zone 'z' is out of date (version 146, expecting 147)");
    EXPECT_STREQ(DB_ValidateFastFileHeader(header("KSsvu100", 148).data(), "z"),
                 "Fastfile for zone 'z' is newer than client executable (version 148, expecting 147)");
    EXPECT_STREQ(DB_ValidateFastFileHeader(header("KSxxu100", 147).data(), "z"),
                 "Fastfile for zone 'z' is corrupt or unreadable.");

    const std::vector<uint8_t> zone = ZoneStream_BuildRawFiles({}, {}, {{"a.txt", "abc"}});
    FastFileWriter client;
    client.magic = "KSff0100";
    EXPECT_EQ(LoadFile(client.Write(zone)), "\x15" "loading a client fastfile on a server not supported");
    FastFileWriter swapped;
    swapped.version = 0x93000000u; // bytes 00 00 00 93
    // The literal is split after \x15 because a hex escape swallows all hex digits that follow,
    // and the F of Fastfile is one.
    EXPECT_EQ(LoadFile(swapped.Write(zone)),
              "\x15" "Fastfile for zone 'testzone' is RIGHT VERSION( 147), but the WRONG PLATFORM!!");
    // Two bytes are too few for a header, and the file is refused as corrupt.
    EXPECT_EQ(LoadFile({'K', 'S'}), "\x15" "Fastfile for zone 'testzone' is corrupt or unreadable.");
    // The fast file of the day comes from online storage: a bad header is refused like the others.
    EXPECT_EQ(LoadFromMemory(client.Write(zone)),
              "\x15" "Failed to validate FFOTD fastfile header: loading a client fastfile on a server not supported\n");
}

// A read the stream layer cannot complete (here a folder in place of the file) is the reader's
// status 4, reported as such even though the later reads met the end of the data.
TEST_F(FastFileReader, FailedReadIsReportedAsReadErrorFour)
{
    const std::filesystem::path folder = m_dir / "unreadable.ff";
    std::filesystem::create_directories(folder / "inside");
    const int f = DB_OpenFastFile(folder.string().c_str());
    // A folder can be opened and has a size, yet reading from it fails. These two checks make sure
    // the load gets as far as the read.
    ASSERT_NE(f, -1);
    ASSERT_GT(Stream_GetFileSize(f), 0);
    g_loadingZoneCount = 1;
    CmdPrintCapture prints;
    EXPECT_EQ(RaisedError([&] { DB_LoadXFile("testzone", f, &m_mem, nullptr, s_ring, 0, 0x8000, 0); }),
              "\x15" "Read error (4) on file 'testzone'\n");
}

TEST_F(FastFileReader, ZoneLoadsWithScriptStringsDependenciesAndAssets)
{
    const std::vector<uint8_t> zone =
        ZoneStream_BuildRawFiles({"pf3_door", "zone_string"}, {"common_mp"}, {{"a.txt", "alpha"}, {"b.cfg", ""}});
    FastFileWriter writer;
    CmdPrintCapture prints;
    ASSERT_EQ(LoadFile(writer.Write(zone)), "");
    EXPECT_TRUE(prints.Saw("Loading fastfile 'testzone'\n"));
    EXPECT_EQ(RawFileText("a.txt"), "alpha");
    // Asset names are found regardless of case: the zone calls this file b.cfg.
    EXPECT_EQ(RawFileText("B.CFG"), "");
    const XAssetList *list = DB_GetLoadedXAssetList();
    ASSERT_EQ(list->dependCount, 1);
    EXPECT_STREQ(list->depends[0], "common_mp");
    ASSERT_EQ(list->stringList.count, 2);
    const unsigned int door = SL_FindString("pf3_door");
    ASSERT_NE(door, 0u);
    // After the load the list's slots no longer hold pointers to text but the ids of the interned
    // strings.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(list->stringList.strings[0]), door);
    EXPECT_NE(SL_GetUser(door) & 4, 0u);
    // Each stream position pushed during the load has been popped again.
    EXPECT_EQ(g_streamPosStackIndex, 0);
}

TEST_F(FastFileReader, BlockEndingOnAQuarterBoundaryLoads)
{
    const std::string text = Noise(400000, 7);
    const std::vector<uint8_t> zone = ZoneStream_BuildRawFiles({}, {}, {{"big.txt", text}});
    FastFileWriter writer;
    // Level 0 stores the data uncompressed, so a block's size in the file follows from its raw
    // size and its position can be planned.
    writer.level = 0;
    writer.blockRawSize = 32000;
    // Each stored block adds 9 bytes, 4 for its length and 5 of deflate framing. After the 12-byte
    // header the fifth block therefore ends at 12 + 131015 + 45 = 131072.
    writer.rawSizes = {32000, 32000, 32000, 32000, 3015};
    const std::vector<uint8_t> file = writer.Write(zone);
    bool onBoundary = false;
    for (const FastFileBlock &block : writer.Blocks())
        onBoundary |= block.dataOffset + block.dataSize == static_cast<size_t>(DB_RING_QUARTER);
    // Without a block that ends exactly there, the load below would pass and prove nothing.
    ASSERT_TRUE(onBoundary);
    ASSERT_EQ(LoadFile(file), "");
    EXPECT_EQ(RawFileText("big.txt"), text);
}

TEST_F(FastFileReader, BlockWrappingTheRingLoads)
{
    const std::string text = Noise(1200000, 9);
    const std::vector<uint8_t> zone = ZoneStream_BuildRawFiles({}, {}, {{"huge.txt", text}});
    FastFileWriter writer;
    writer.level = 0;
    writer.blockRawSize = 32001;
    const std::vector<uint8_t> file = writer.Write(zone);
    int wraps = 0;
    for (const FastFileBlock &block : writer.Blocks()) {
        // A block that starts near the ring's end and is longer than the space left continues at
        // the ring's start, so the reader has to join two pieces.
        const size_t start = block.dataOffset % DB_RING_SIZE;
        wraps += start + block.dataSize > static_cast<size_t>(DB_RING_SIZE);
    }
    ASSERT_GE(wraps, 1);
    ASSERT_EQ(LoadFile(file), "");
    EXPECT_EQ(RawFileText("huge.txt"), text);
}

TEST_F(FastFileReader, EmptyBlocksAndCompressedBlocksLoad)
{
    const std::string text(300000, 'x');
    const std::vector<uint8_t> zone = ZoneStream_BuildRawFiles({}, {}, {{"flat.txt", text}});
    FastFileWriter writer;
    // Empty blocks come first and between filled ones, and must not be taken for the end of the
    // data. The 32 KiB bound applies to a block's length in the file; 32768 raw bytes of a single
    // letter compress far below it.
    writer.rawSizes = {0, 0, 100, 0, 32768};
    ASSERT_EQ(LoadFile(writer.Write(zone)), "");
    EXPECT_EQ(RawFileText("flat.txt"), text);
}

TEST_F(FastFileReader, ClumpMembersReadOnlyTheirOwnBytes)
{
    const std::string text = Noise(200000, 11);
    FastFileWriter writer;
    writer.level = 0;
    writer.blockRawSize = 32000;
    const std::vector<uint8_t> file = writer.Write(ZoneStream_BuildRawFiles({}, {}, {{"member.txt", text}}));
    // Bytes past the member that are no block chain: reading into them would be a corrupt file.
    const std::string member = std::string(file.begin(), file.end()) + std::string(9000, '\xFF');
    std::string clump = StreamPack_Build({{"other.ff", "not a fast file"}, {"mp_x.ff", member}});
    StreamPackDirEntry entry;
    // The directory stands at the start of the clump, so the second entry, mp_x.ff, begins one
    // entry size in. Copying it out and back avoids reading a struct at an address that may not be
    // aligned for it.
    memcpy(&entry, &clump[sizeof(entry)], sizeof(entry));
    // The entry is cut down to the fast file's real length, which leaves the 9000 filler bytes
    // outside the member.
    entry.size = static_cast<int32_t>(file.size());
    memcpy(&clump[sizeof(entry)], &entry, sizeof(entry));
    ASSERT_GT(entry.offset, 0);

    struct Case {
        const char *clumpName;
        const char *path;
        bool found;
    };
    // What stands before the split names the clump file, the rest its member. The last two rows
    // differ in what is absent: the member in one, the whole clump in the other. Both must give
    // -1.
    const Case cases[] = {
        {"maps.clump", "maps!mp_x.ff", true},
        {"a!b.clump", "a!b!mp_x.ff", true}, // only the last '!' splits
        {"maps.clump", "maps!mp_y.ff", false},
        {nullptr, "nothere!mp_x.ff", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        if (c.clumpName)
            std::ofstream((m_dir / c.clumpName).string(), std::ios::binary).write(clump.data(),
                                                                                  static_cast<std::streamsize>(clump.size()));
        const int f = DB_OpenFastFile((m_dir / c.path).string().c_str());
        if (!c.found) {
            EXPECT_EQ(f, -1);
            continue;
        }
        ASSERT_NE(f, -1);
        // Each case loads the same member.txt; without the reset, text left by an earlier case
        // could satisfy the check.
        AssetRegistryTest_Reset();
        g_loadingZoneCount = 1;
        ASSERT_EQ(RaisedError([&] { DB_LoadXFile("mp_x", f, &m_mem, nullptr, s_ring, 0, 0x8000, 0); }), "");
        EXPECT_EQ(RawFileText("member.txt"), text);
    }
}

TEST_F(FastFileReader, InMemoryFastFileLargerThanTheRingReadsFromItsRunningPosition)
{
    const std::string text = Noise(900000, 3);
    const std::vector<uint8_t> zone = ZoneStream_BuildRawFiles({}, {}, {{"ffotd.txt", text}});
    FastFileWriter writer;
    writer.level = 0;
    writer.blockRawSize = 32000;
    const std::vector<uint8_t> file = writer.Write(zone);
    // The ring must be refilled from further on in the buffer. A reader that went back to the
    // buffer's start would repeat old bytes.
    ASSERT_GT(file.size(), static_cast<size_t>(DB_RING_SIZE));
    ASSERT_EQ(LoadFromMemory(file), "");
    EXPECT_EQ(RawFileText("ffotd.txt"), text);
}

TEST_F(FastFileReader, CorruptDataIsADropErrorNotAReadOutsideTheRing)
{
    const std::string corrupt = kCorruptZone;
    const std::string noMemory = "\x15" "Could not allocate ";
    const std::vector<uint8_t> zone = ZoneStream_BuildRawFiles({}, {}, {{"a.txt", Noise(50000, 1)}});
    FastFileWriter writer;
    // Blocks() describes the file written last, so the cases that look up offsets in it come
    // before those that write again.
    std::vector<uint8_t> good = writer.Write(zone);

    // Block length of 32 KiB or more.
    std::vector<uint8_t> file = good;
    const uint32_t tooLong = 40000;
    // The first block's length follows the 8 magic and 4 version bytes. 40000 is above the bound
    // of 32768.
    memcpy(&file[12], &tooLong, 4);
    EXPECT_EQ(LoadFile(file), corrupt);

    // A length running past the end of the file.
    file = good;
    // The second block keeps only 10 bytes of data while its length promises more.
    file.resize(writer.Blocks()[1].dataOffset + 10);
    EXPECT_EQ(LoadFile(file), corrupt);

    // The file ends before the zone stream does.
    file = good;
    // Cut just before the second block's length, the file ends cleanly between blocks, and only
    // the unfinished zone shows the fault.
    file.resize(writer.Blocks()[1].lengthOffset);
    EXPECT_EQ(LoadFile(file), corrupt);

    // Data that is no deflate stream.
    file = good;
    // In deflate the first three bits give the last-block flag and the block type. All ones select
    // type 3, which the format reserves.
    for (size_t i = 0; i < 64; ++i)
        file[writer.Blocks()[0].dataOffset + i] = 0xFF;
    EXPECT_EQ(LoadFile(file), corrupt);

    // Counts and block sizes beyond the blocks.
    std::vector<uint8_t> badZone = zone;
    // Multiplied by an element size that is a multiple of 4, this count wraps to 0 in 32 bits, so
    // a size check on such a product would miss it.
    const uint32_t hugeCount = 0x40000000u;
    memcpy(&badZone[40 + 16], &hugeCount, 4); // assetCount
    EXPECT_EQ(LoadFile(writer.Write(badZone)), corrupt);
    badZone = zone;
    const uint32_t hugeBlock = 0xF0000000u;
    // The table of 4-byte block sizes begins at byte 8; this is its entry 5.
    memcpy(&badZone[8 + 4 * 5], &hugeBlock, 4);
    // rfind from position 0 tests for a prefix, as the message goes on after these words.
    EXPECT_EQ(LoadFile(writer.Write(badZone)).rfind(noMemory, 0), 0u);
}

TEST_F(FastFileReader, BlocksInflatedOnWorkersGiveTheSameZone)
{
    // The thread and processor set-up comes before the workers start, and DB_InflateOnWorkers
    // turns true only once they run.
    Sys_InitMainThread();
    ProcessorsTest_Use(8);
    Sys_InitWorkerThreads();
    ASSERT_TRUE(DB_InflateOnWorkers());
    const std::string text = Noise(1500000, 11);
    const std::vector<uint8_t> zone = ZoneStream_BuildRawFiles({"worker_string"}, {}, {{"w.txt", text}});
    FastFileWriter writer;
    const std::string error = LoadFile(writer.Write(zone));
    // Stopped and restored before the assertions, since a failing ASSERT leaves the test at once
    // and would hand running workers to the next one.
    Sys_ShutdownWorkerThreads();
    Sys_InitProcessors();
    ASSERT_EQ(error, "");
    EXPECT_EQ(RawFileText("w.txt"), text);
}

// Job-queue threads that some other start made are not the workers' start-up: until it says the
// workers run, every block inflates on the loading thread.
TEST_F(FastFileReader, OnlyTheWorkerStartUpSendsBlocksToTheWorkers)
{
    Sys_InitMainThread();
    jqInit();
    jqSetProcessorMask(0x7);
    jqSetBatchPoolSize(16384, 16);
    jqStart();
    bool threads = false;
    for (int i = 0; i < jqNWorkers; ++i)
        threads = threads || jqWorkers[i].HasThread;
    // At least one job-queue thread must exist, or the refusal that follows would show nothing.
    ASSERT_TRUE(threads);
    EXPECT_FALSE(DB_InflateOnWorkers());
    const std::string text = Noise(300000, 17);
    FastFileWriter writer;
    const std::string error = LoadFile(writer.Write(ZoneStream_BuildRawFiles({}, {}, {{"inline.txt", text}})));
    jqStop();
    ASSERT_EQ(error, "");
    EXPECT_EQ(RawFileText("inline.txt"), text);

    ProcessorsTest_Use(8);
    Sys_InitWorkerThreads();
    // The same query turns true with the real start-up and false again after the shutdown, so the
    // state follows the workers both ways.
    EXPECT_TRUE(DB_InflateOnWorkers());
    Sys_ShutdownWorkerThreads();
    Sys_InitProcessors();
    EXPECT_FALSE(DB_InflateOnWorkers());
}

// Far more blocks than are ever in flight, one of them across the ring's end: every record is
// used again many times, inline and on the workers (one load a test: the zone stays loaded).
class FastFileManyBlocks : public FastFileReader, public ::testing::WithParamInterface<bool> {};

TEST_P(FastFileManyBlocks, LoadLikeAnyOther)
{
    const bool workers = GetParam();
    const std::string text = Noise(1200000, 13);
    const std::vector<uint8_t> zone = ZoneStream_BuildRawFiles({}, {}, {{"many.txt", text}});
    FastFileWriter writer;
    // 1200000 bytes in blocks of 3001 make about 400 blocks.
    writer.blockRawSize = 3001;
    const std::vector<uint8_t> file = writer.Write(zone);
    int wraps = 0;
    for (const FastFileBlock &block : writer.Blocks())
        wraps += block.dataOffset % DB_RING_SIZE + block.dataSize > static_cast<size_t>(DB_RING_SIZE);
    ASSERT_GE(wraps, 1);
    // More than four blocks for each slot record, so records have to be reused while the load is
    // going on.
    ASSERT_GT(writer.Blocks().size(), static_cast<size_t>(4 * DB_INFLATE_SLOT_RECORDS));
    if (workers) {
        Sys_InitMainThread();
        ProcessorsTest_Use(8);
        Sys_InitWorkerThreads();
        ASSERT_TRUE(DB_InflateOnWorkers());
    }
    const std::string error = LoadFile(file);
    if (workers) {
        Sys_ShutdownWorkerThreads();
        Sys_InitProcessors();
    }
    ASSERT_EQ(error, "");
    EXPECT_EQ(RawFileText("many.txt"), text);
}

// Runs the test once with false, inflating on the loading thread, and once with true, on the
// workers.
INSTANTIATE_TEST_SUITE_P(InlineAndOnWorkers, FastFileManyBlocks, ::testing::Bool());

TEST_F(FastFileReader, LoadProgressCountsTheReadsOfALevelZone)
{
    DB_SetLevelZoneCount(0);
    // With no level zone to wait for, progress reads 0.
    EXPECT_EQ(DB_GetLoadProgress(), 0.0f);

    const std::vector<uint8_t> zone = ZoneStream_BuildRawFiles({}, {}, {{"level.txt", Noise(1200000, 5)}});
    FastFileWriter writer;
    // Stored uncompressed, the 1200000 bytes stay above 1 MiB (1048576), the size from which reads
    // are counted. Compressed, text of only 26 letters would drop below it.
    writer.level = 0;
    writer.blockRawSize = 32000;
    DB_SetLevelZoneCount(1);
    DB_BeginLoadProgress(true);
    ASSERT_EQ(LoadFile(writer.Write(zone)), "");
    EXPECT_FLOAT_EQ(DB_GetLoadProgress(), 1.0f);

    // A level zone under 1 MiB has no size to count: progress stays at its first step.
    DB_SetLevelZoneCount(1);
    DB_BeginLoadProgress(true);
    ASSERT_EQ(LoadFile(FastFileWriter().Write(ZoneStream_BuildRawFiles({}, {}, {{"small.txt", "small"}}))), "");
    EXPECT_FLOAT_EQ(DB_GetLoadProgress(), 0.01f);
    // The count is global and is put back so that later tests do not start with a level zone
    // pending.
    DB_SetLevelZoneCount(0);
}

} // namespace
