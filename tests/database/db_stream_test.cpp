/*
 * Checks how zone data is read into memory blocks and how broken zones are refused. The ZoneStream
 * tests set up eight small blocks and drive pointer codes, the position stack and Load_Stream
 * directly. The CorruptZone tests build whole zones, damage them and compare the error text that
 * LoadZone returns, and the ZoneMemory tests cover block allocation and budgets. The stream
 * position, its stack and the delayed loads are globals, so DB_InitStreams has to run first and is
 * called again where a test needs a fresh stack.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "database/db_load.h"
#include "database/db_stream.h"
#include "game/g_dvars.h"
#include "qcommon/com_sessionmode.h"
#include "database/db_test_support.h"
#include "support/asset_registry_reset.h"
#include "support/fastfile_writer.h"

namespace {

// Each block has 256 bytes, so valid offsets run from 0 to 255. The stream works on m_mem itself:
// a test that changes m_mem.blocks after SetUp changes the limits that later conversions are
// checked against.
class ZoneStream : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        memset(m_data, 0, sizeof(m_data));
        for (int i = 0; i < 8; ++i) {
            m_mem.blocks[i].data = m_data[i];
            m_mem.blocks[i].size = sizeof(m_data[i]);
        }
        DB_InitStreams(&m_mem);
    }
    // The blocks start on 16-byte boundaries, as 256 is a multiple of 16, so an offset has the
    // same low alignment bits as the address it stands for.
    alignas(16) uint8_t m_data[8][256];
    XZoneMemory m_mem;
};

TEST_F(ZoneStream, PointerCodesResolveToTheirBlockAndPosition)
{
    // A code is the block number in the top three bits and the offset below, plus 1, which keeps 0
    // free for null. Here 0x20000001 - 1 = 0x20000000, block 1 at offset 0; block 7 at offset 15
    // is 0xE000000F + 1 = 0xE0000010.
    void *field = reinterpret_cast<void *>(0x20000001u);
    DB_ConvertOffsetToPointer(&field);
    EXPECT_EQ(field, m_data[1]);
    field = reinterpret_cast<void *>(ZoneOffset(7, 15));
    EXPECT_EQ(ZoneOffset(7, 15), ((7u << 29) | 15u) + 1);
    DB_ConvertOffsetToPointer(&field);
    EXPECT_EQ(field, m_data[7] + 15);

    // An alias code names a slot that holds a pointer, and the result is the slot's content. The
    // plain conversion of the same code would give the slot's address, m_data[5] + 8.
    void *target = &m_mem;
    memcpy(m_data[5] + 8, &target, sizeof(target));
    field = reinterpret_cast<void *>(ZoneOffset(5, 8));
    DB_ConvertOffsetToAlias(&field);
    EXPECT_EQ(field, target);
}

TEST_F(ZoneStream, OffsetsOutsideTheirBlockAreDropErrors)
{
    for (uint32_t code : {ZoneOffset(5, 300), ZoneOffset(2, 257)}) {
        void *field = reinterpret_cast<void *>(code);
        EXPECT_NE(RaisedError([&] { DB_ConvertOffsetToPointer(&field); }).find("is corrupt or unreadable"),
                  std::string::npos)
            << code;
    }
    void *alias = reinterpret_cast<void *>(ZoneOffset(5, 254)); // the slot would pass the block's end
    EXPECT_NE(RaisedError([&] { DB_ConvertOffsetToAlias(&alias); }), "");
    // An empty block has no valid offset at all, so even offset 0 must be refused.
    m_mem.blocks[3].data = nullptr;
    m_mem.blocks[3].size = 0;
    void *empty = reinterpret_cast<void *>(ZoneOffset(3, 0));
    EXPECT_NE(RaisedError([&] { DB_ConvertOffsetToPointer(&empty); }), "");
}

// A pointer to data loaded earlier names it at the alignment its kind was placed at; an offset
// off that alignment names nothing the zone loaded.
TEST_F(ZoneStream, AnOffsetToEarlierDataKeepsItsAlignment)
{
    // The 3 is an alignment mask: 8 & 3 = 0 is accepted and 7 & 3 = 3 is refused, while mask 0
    // accepts the same offset 7. False means that the pointer was resolved to existing data and
    // nothing is left to load.
    void *field = reinterpret_cast<void *>(ZoneOffset(5, 8));
    EXPECT_FALSE(Load_FullDataPtr(&field, 3, 16));
    EXPECT_EQ(field, m_data[5] + 8);
    field = reinterpret_cast<void *>(ZoneOffset(5, 7));
    EXPECT_NE(RaisedError([&] { Load_FullDataPtr(&field, 3, 16); }).find("is corrupt or unreadable"),
              std::string::npos);
    field = reinterpret_cast<void *>(ZoneOffset(5, 7));
    EXPECT_FALSE(Load_FullDataPtr(&field, 0, 16)) << "bytes have no alignment";
    EXPECT_EQ(field, m_data[5] + 7);
}

TEST_F(ZoneStream, LoadStreamByBlock)
{
    uint8_t record[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Not at the stream start: nothing read, pointers still to resolve.
    EXPECT_TRUE(Load_Stream(false, record, 8));
    EXPECT_EQ(record[0], 1);

    DB_PushStreamPos(XFILE_BLOCK_RUNTIME_VIRTUAL);
    // A load into this block reads nothing from the file but clears the memory: the 0xEE fill
    // turns to 0 and the position moves on by the 16 bytes.
    uint8_t *p = DB_AllocStreamPos(3);
    memset(p, 0xEE, 16);
    EXPECT_FALSE(Load_Stream(true, p, 16));
    EXPECT_EQ(p[15], 0);
    EXPECT_EQ(DB_GetStreamPos(), p + 16);
    DB_PopStreamPos();

    DB_PushStreamPos(XFILE_BLOCK_STREAMER_RESERVE);
    // In the streamer reserve a load does not advance the position.
    uint8_t *reserve = DB_GetStreamPos();
    EXPECT_FALSE(Load_Stream(true, reserve, 64));
    EXPECT_EQ(DB_GetStreamPos(), reserve);
    DB_PopStreamPos();

    DB_PushStreamPos(XFILE_BLOCK_DELAY_VIRTUAL);
    // Loads into this block are only noted, with address and size in call order, to be carried out
    // later; hence two entries, the second with size 2.
    uint8_t *d1 = DB_GetStreamPos();
    EXPECT_FALSE(Load_Stream(true, d1, 4));
    uint8_t *d2 = DB_GetStreamPos();
    EXPECT_FALSE(Load_Stream(true, d2, 2));
    DB_PopStreamPos();
    ASSERT_EQ(g_streamDelayIndex, 2);
    EXPECT_EQ(g_streamDelayArray[0].ptr, d1);
    EXPECT_EQ(g_streamDelayArray[1].size, 2);

    // A record bigger than what is left of its block never writes past it.
    DB_PushStreamPos(XFILE_BLOCK_RUNTIME_PHYSICAL);
    // 257 is one byte more than the whole block, so the error must come before the block is
    // cleared.
    uint8_t *big = DB_GetStreamPos();
    EXPECT_NE(RaisedError([&] { Load_Stream(true, big, 257); }), "");
}

TEST_F(ZoneStream, TempSpaceIsReleasedWhenItsPushIsPopped)
{
    // Temp and virtual behave differently on a pop. Temp advances by 100 and is rewound when its
    // own push is popped, so the next push of temp starts at before again. Virtual keeps the 12
    // bytes taken inside, because its data must outlive the nested load.
    DB_PushStreamPos(XFILE_BLOCK_VIRTUAL);
    DB_PushStreamPos(XFILE_BLOCK_TEMP);
    uint8_t *before = DB_GetStreamPos();
    DB_IncStreamPos(100);
    DB_PushStreamPos(XFILE_BLOCK_VIRTUAL);
    DB_IncStreamPos(12);
    DB_PopStreamPos();
    EXPECT_EQ(DB_GetStreamPos(), before + 100);
    DB_PopStreamPos();
    EXPECT_EQ(g_streamPosIndex, XFILE_BLOCK_VIRTUAL);
    EXPECT_EQ(DB_GetStreamPos(), m_data[5] + 12);
    DB_PushStreamPos(XFILE_BLOCK_TEMP);
    EXPECT_EQ(DB_GetStreamPos(), before);
    DB_PopStreamPos();
    DB_PopStreamPos();
    EXPECT_EQ(g_streamPosStackIndex, 0);

    // The slot is reserved in virtual at the kept position, offset 12, although virtual is not the
    // current block; afterwards the current block is temp.
    void **slot = DB_InsertPointer();
    EXPECT_EQ(reinterpret_cast<uint8_t *>(slot), m_data[5] + 12);
    EXPECT_EQ(g_streamPosIndex, XFILE_BLOCK_TEMP);
}

// No assertion handler is installed: data that breaks a limit must be refused before any
// assertion sees it.
TEST_F(ZoneStream, LimitsAndBadCodesAreDropErrorsNotAssertions)
{
    const std::string corrupt = "is corrupt or unreadable.";
    EXPECT_NE(RaisedError([] { DB_IncStreamPos(-1); }).find(corrupt), std::string::npos);
    EXPECT_NE(RaisedError([] { DB_IncStreamPos(257); }).find(corrupt), std::string::npos);
    EXPECT_NE(RaisedError([] { DB_PushStreamPos(8); }).find(corrupt), std::string::npos);
    // A fresh stack, so that the pop below has nothing to take off.
    DB_InitStreams(&m_mem);
    EXPECT_NE(RaisedError([] { DB_PopStreamPos(); }).find(corrupt), std::string::npos);
    for (int i = 0; i < DB_STREAM_POS_STACK_SIZE; ++i)
        DB_PushStreamPos(XFILE_BLOCK_VIRTUAL);
    EXPECT_NE(RaisedError([] { DB_PushStreamPos(XFILE_BLOCK_VIRTUAL); }).find(corrupt), std::string::npos);

    DB_InitStreams(&m_mem);
    DB_PushStreamPos(XFILE_BLOCK_DELAY_VIRTUAL);
    // The count is set to the limit directly, in place of that many loads. It is put back to 0
    // afterwards so that unfilled entries are not taken for real ones.
    g_streamDelayIndex = DB_STREAM_DELAY_SIZE;
    EXPECT_NE(RaisedError([] { Load_Stream(true, DB_GetStreamPos(), 1); }).find(corrupt), std::string::npos);
    g_streamDelayIndex = 0;

    // Zero and the two markers are not offsets at all. The last code lies inside its block, but
    // block 7 is the streamer reserve, which cannot supply a pointer slot.
    for (uint32_t code : {0u, ZONE_PTR_INLINE, ZONE_PTR_INSERT, ZoneOffset(7, 0)}) {
        void *alias = reinterpret_cast<void *>(code);
        EXPECT_NE(RaisedError([&] { DB_ConvertOffsetToAlias(&alias); }).find(corrupt), std::string::npos) << code;
    }
}

// Whole zones that break the stream's rules: each is refused with the zone's corrupt-file error.
class CorruptZone : public FastFileTest {};

TEST_F(CorruptZone, EachBrokenRuleIsTheCorruptZoneError)
{
    auto rawFile = [](uint32_t nameCode, uint32_t len, uint32_t bufferCode) {
        ZoneRecord record(12);
        record.U32(0, nameCode).U32(4, len).U32(8, bufferCode);
        return record.Bytes();
    };
    // A layer record of twelve bytes that holds no NUL, the last bytes of block virtual.
    ZoneAsset emblems = {47, ZoneRecord(60).U32(4, 1).U32(8, ZONE_PTR_INLINE).Bytes(),
                         [](ZoneStreamBuilder &b) {
                             b.Align(3);
                             b.Write("AAAAAAAAAAAA", 12);
                         }};
    // Two XAsset records of 8 bytes each give 16. The layer fills bytes 16 to 27, and a name read
    // from there reaches the end of the block without a terminator.
    const uint32_t layerAt = 16; // behind the two XAsset records
    struct Case {
        const char *what;
        std::vector<ZoneAsset> assets;
        int reserveStreamerBlock;
        bool noTempBlock = false;
    };
    // Each case breaks one rule. In the wrapping one, 0x7FFFFFFF plus 1 for the terminator no
    // longer fits a signed 32-bit length, so a check made after the addition would see a negative
    // size.
    const Case cases[] = {
        {"name loads as null", {{41, rawFile(0, 0, 0), nullptr}}, 0},
        {"name in the streamer reserve", {{41, rawFile(ZoneOffset(7, 0), 0, 0), nullptr}}, 64},
        {"name without a terminator before its block's end",
         {emblems, {41, rawFile(ZoneOffset(5, layerAt), 0, 0), nullptr}}, 0},
        {"raw file longer than its block", {{41, rawFile(ZONE_PTR_INLINE, 100000, ZONE_PTR_INLINE),
                                             [](ZoneStreamBuilder &b) { b.String("big.txt"); }}},
         0},
        {"raw file length that wraps", {{41, rawFile(ZONE_PTR_INLINE, 0x7FFFFFFF, ZONE_PTR_INLINE),
                                          [](ZoneStreamBuilder &b) { b.String("wrap.txt"); }}},
         0},
        {"raw file data without its NUL", {{41, rawFile(ZONE_PTR_INLINE, 3, ZONE_PTR_INLINE),
                                            [](ZoneStreamBuilder &b) {
                                                b.String("nonul.txt");
                                                b.Align(15);
                                                // Length 3 stands for 3 + 1 bytes in the zone, and
                                                // the fourth one, where the NUL belongs, is 'd'.
                                                b.Write("abcd", 4);
                                            }}},
         0},
        {"one asset twice in the zone", {ZoneAsset_RawFile("twice.txt", "1"), ZoneAsset_RawFile("twice.txt", "2")},
         0},
        {"asset record without a temp block", {ZoneAsset_RawFile("notemp.txt", "1")}, 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The registry is emptied for each case, so an error comes from the case's own zone and
        // not from assets of the one before.
        AssetRegistryTest_Reset();
        std::vector<uint8_t> zone = ZoneStream_Build({}, {}, c.assets);
        const uint32_t streamerBytes = static_cast<uint32_t>(c.reserveStreamerBlock);
        // The block sizes are 32-bit values from byte 8 on, so the size of block 7 is at 8 + 4 * 7
        // = 36. The declared size is changed without adding any data.
        memcpy(&zone[8 + 4 * XFILE_BLOCK_STREAMER_RESERVE], &streamerBytes, 4);
        if (c.noTempBlock)
            memset(&zone[8 + 4 * XFILE_BLOCK_TEMP], 0, 4);
        EXPECT_EQ(LoadZone(zone), kCorruptZone);
        if (c.noTempBlock) {
            // The refused zone must not leave its asset registered.
            EXPECT_EQ(RawFileText("notemp.txt"), "<missing>");
        }
    }
}

// In a path-connection run a zone that cannot be read ends in its drop error, at the loader's
// recovery point, and the process goes on.
TEST_F(CorruptZone, PathConnectionRunsEndACorruptZoneWithItsDropError)
{
    // Sets the dvar for this test and restores it in the destructor, which also runs when the
    // ASSERT below returns early. The dvars are registered first because the old value is read
    // through one of them.
    struct PathRun {
        PathRun()
        {
            G_RegisterPathDvars();
            saved = Dvar_GetInt(g_connectpaths);
            EngineEnv_SetDvar(g_connectpaths, 2);
        }
        ~PathRun() { EngineEnv_SetDvar(g_connectpaths, saved); }
        int saved = 0;
    } pathRun;
    ASSERT_TRUE(G_IsConnectingPaths());
    EnginePrintCapture quiet;
    ZoneRecord record(12);
    record.U32(0, 0).U32(4, 0).U32(8, 0);
    const std::string corrupt = LoadZone(ZoneStream_Build({}, {}, {{41, record.Bytes(), nullptr}}));
    std::vector<uint8_t> tooLarge = ZoneStream_Build({}, {}, {ZoneAsset_RawFile("a.txt", "a")});
    // 0x0F000000 is 240 MiB, so the two blocks together ask for 480 MiB while the file stays tiny.
    // The zone has to fail at allocation, before its content is read.
    const uint32_t huge = 0x0F000000u;
    memcpy(&tooLarge[8 + 4 * XFILE_BLOCK_VIRTUAL], &huge, 4);
    memcpy(&tooLarge[8 + 4 * XFILE_BLOCK_PHYSICAL], &huge, 4);
    const std::string notFitting = LoadZone(tooLarge);
    EXPECT_EQ(corrupt, kCorruptZone);
    EXPECT_EQ(notFitting.rfind("\x15" "Could not allocate ", 0), 0u) << notFitting;
}

TEST_F(CorruptZone, BlocksLargerThanTheFreeMemoryAreADropErrorNamingTheZone)
{
    std::vector<uint8_t> zone = ZoneStream_Build({}, {}, {ZoneAsset_RawFile("a.txt", "a")});
    const uint32_t huge = 0x0F000000u;
    memcpy(&zone[8 + 4 * XFILE_BLOCK_VIRTUAL], &huge, 4);
    memcpy(&zone[8 + 4 * XFILE_BLOCK_PHYSICAL], &huge, 4);
    const std::string error = LoadZone(zone);
    // rfind with position 0 can match only at the start, so this is a prefix test; the amount that
    // follows in the message is left open.
    EXPECT_EQ(error.rfind("\x15" "Could not allocate ", 0), 0u) << error;
    EXPECT_NE(error.find("for zone 'testzone'"), std::string::npos) << error;
}

class ZoneMemory : public DatabaseTest {};

TEST_F(ZoneMemory, BlocksComeFromTheirLocationsAndFFOTDZonesFromTheRegion)
{
    OpenZoneMemory();
    // Indexed by block number. The sum is 100 + 5000 + 64 + 32 = 5196 bytes, about 0.005 MB, which
    // is why the message shows 0.00.
    const uint32_t sizes[8] = {0, 100, 0, 0, 0, 5000, 64, 32};
    XZoneMemory mem;
    CmdPrintCapture prints;
    const int freeBefore = DB_GetFreePhysicalMemory();
    DB_AllocXZoneMemory(sizes, "zone", &mem, 0, 0x8000);
    EXPECT_TRUE(prints.Saw("used 0.00 MB memory in DB alloc\n"));
    EXPECT_EQ(mem.blocks[0].data, nullptr);
    EXPECT_EQ(mem.blocks[0].size, 0u);
    EXPECT_EQ(mem.blocks[5].size, 5000u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(mem.blocks[5].data) % 4096, 0u);
    // Block 7 is given this fixed address, but its 32 bytes still count against the free memory
    // below.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(mem.blocks[7].data), 0x88888888u);
    EXPECT_EQ(DB_GetFreePhysicalMemory(), freeBefore - (100 + 5000 + 64 + 32));
    DB_FreeXZoneMemory("zone", &mem, 0x8000);
    EXPECT_EQ(DB_GetFreePhysicalMemory(), freeBefore);
    EXPECT_EQ(mem.blocks[5].data, nullptr);

    DB_ResetFFOTDMemory();
    const uint32_t ffotd[8] = {0, 0, 0, 0, 0, 100, 100, 0};
    DB_AllocXZoneMemory(ffotd, "sv_ffotd", &mem, 0, DB_ZONE_FFOTD);
    // Each 100-byte block occupies 8192 bytes of the region, so two take 16384 and the second
    // starts 8192 after the first.
    EXPECT_EQ(DB_GetFFOTDMemoryUsed(), 16384);
    EXPECT_EQ(mem.blocks[6].data - mem.blocks[5].data, 8192);
    DB_FreeXZoneMemory("sv_ffotd", &mem, DB_ZONE_FFOTD);
    DB_ResetFFOTDMemory();
}

TEST_F(ZoneMemory, FactionZonesCountTowardsTheirBudget)
{
    OpenZoneMemory();
    const uint32_t sizes[8] = {0, 0, 0, 0, 0, 4096, 0, 0};
    XZoneMemory mem;
    DB_AllocXZoneMemory(sizes, "faction_x", &mem, 0, 0x80);
    // The faction budget is 0xA00000, 10 MiB. Freeing with the same zone flag must restore it in
    // full, or the budget would shrink with each load.
    EXPECT_EQ(DB_GetFreeFactionMemory(), 0xA00000 - 4096);
    DB_FreeXZoneMemory("faction_x", &mem, 0x80);
    EXPECT_EQ(DB_GetFreeFactionMemory(), 0xA00000);
}

TEST_F(ZoneMemory, ZombiesBudgetCarriesTheGumpAllowance)
{
    const int normal = DB_GetFreePhysicalMemory();
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, true);
    const int zombies = DB_GetFreePhysicalMemory();
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, false);
    // No gump slot is in use: half of the 18 MiB allowance.
    EXPECT_EQ(zombies - normal, 0xAABB800 + 0x900000 - 0x5F00000);
}

} // namespace
