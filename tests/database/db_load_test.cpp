/*
 * Builds small zones in memory, loads them with LoadZone and checks what the database then holds.
 * Each helper returns a type number, the bytes of a fixed record and a callback that writes the
 * data the record points to; ZoneStream_Build joins them into one stream. LoadZone gives an empty
 * string on success, after which Find fetches assets by type and name, and kCorruptZone for a
 * rejected zone. The stream is read strictly in order, so one byte too many or too few shifts
 * everything behind it. Several tests therefore put a raw file last and check its text.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "clientscript/scr_stringlist.h"
#include "database/db_file_load.h"
#include "database/db_load.h"
#include "database/db_test_support.h"
#include "support/asset_registry_reset.h"
#include "support/fastfile_writer.h"
#include "universal/com_stringtable.h"

namespace {

// Records of the layouts that only these tests write, each with every pointer inline.
ZoneAsset Blob(int type, const std::string &name, const std::string &data, int alignMask)
{
    // The stored size leaves out the terminating NUL, although the callback writes it: "qdb data"
    // is recorded as 8 and takes 9 bytes.
    return {type, ZoneRecord(12).U32(0, ZONE_PTR_INLINE).U32(4, static_cast<uint32_t>(data.size())).U32(8, ZONE_PTR_INLINE).Bytes(),
            [=](ZoneStreamBuilder &b) {
                // Pointed-to data follows in the order of the record's pointer fields, here name
                // and then data. The lambda captures by value because it outlives the helper's
                // arguments.
                b.String(name.c_str());
                // Align takes a mask, not a size: 31 means a multiple of 32, 3 a multiple of 4.
                b.Align(alignMask);
                b.Write(data.c_str(), data.size() + 1);
            }};
}

// One pair only. Its 12-byte entry holds 7, which the load test reads back as keyHash, then 9,
// then an inline pointer to the value text.
ZoneAsset KeyValues(const std::string &name, const std::string &value)
{
    return {49, ZoneRecord(12).U32(0, ZONE_PTR_INLINE).U32(4, 1).U32(8, ZONE_PTR_INLINE).Bytes(),
            [=](ZoneStreamBuilder &b) {
                b.String(name.c_str());
                b.Align(3);
                b.Write(ZoneRecord(12).U32(0, 7).U32(4, 9).U32(8, ZONE_PTR_INLINE).Bytes().data(), 12);
                b.String(value.c_str());
            }};
}

// Fills two tables inside one fixed record. The counts sit at offsets 40 and 304, and the name
// pointers start at 44 and 308 with a stride of 8.
ZoneAsset Globals(const std::string &name, int firstCount, int secondCount)
{
    ZoneRecord record(sizeof(XGlobals));
    record.U32(0, ZONE_PTR_INLINE).U32(40, static_cast<uint32_t>(firstCount));
    record.U32(304, static_cast<uint32_t>(secondCount));
    for (int i = 0; i < firstCount; ++i)
        record.U32(44 + 8 * i, ZONE_PTR_INLINE);
    for (int i = 0; i < secondCount; ++i)
        record.U32(308 + 8 * i, ZONE_PTR_INLINE);
    return {44, record.Bytes(), [=](ZoneStreamBuilder &b) {
                b.String(name.c_str());
                // Names are numbered straight through both tables, first table first. With counts
                // 2 and 1 the first table gets global0 and global1, and the second gets global2.
                for (int i = 0; i < firstCount + secondCount; ++i)
                    b.String(("global" + std::to_string(i)).c_str());
            }};
}

// Two versions, each with one struct of one member and one enum of two members.
ZoneAsset Ddl(const std::string &name)
{
    return {45, ZoneRecord(8).U32(0, ZONE_PTR_INLINE).U32(4, ZONE_PTR_INLINE).Bytes(), [=](ZoneStreamBuilder &b) {
                b.String(name.c_str());
                // Version 2 goes first because the asset points at it. Its next pointer is inline,
                // so version 1 follows only after all of version 2's structs and enums; version 1
                // has next 0 and ends the chain.
                for (int version = 2; version >= 1; --version) {
                    b.Align(3);
                    ZoneRecord def(sizeof(DDLDef));
                    // One struct of one byte member: 8 bits.
                    def.U32(0, static_cast<uint32_t>(version)).U32(4, 8).U32(8, ZONE_PTR_INLINE).U32(12, 1);
                    def.U32(16, ZONE_PTR_INLINE).U32(20, 1).U32(24, version == 2 ? ZONE_PTR_INLINE : 0);
                    b.Write(def.Bytes().data(), sizeof(DDLDef));
                    b.Align(3);
                    b.Write(ZoneRecord(sizeof(DDLStruct)).U32(0, ZONE_PTR_INLINE).U32(4, 8).U32(8, 1).U32(12, ZONE_PTR_INLINE).U32(16, ZONE_PTR_INLINE).Bytes().data(),
                            sizeof(DDLStruct));
                    b.String(("root" + std::to_string(version)).c_str());
                    b.Align(3);
                    b.Write(ZoneRecord(sizeof(DDLMember)).U32(0, ZONE_PTR_INLINE).U32(4, 8).U32(20, 1).Bytes().data(), sizeof(DDLMember));
                    b.String("member");
                    b.Align(3);
                    // The struct's last pointer leads to 8 bytes for its one member. The enum's
                    // last pointer works the same way, with 16 bytes for two members.
                    b.Write(ZoneRecord(8).Bytes().data(), 8);
                    b.Align(3);
                    b.Write(ZoneRecord(sizeof(DDLEnum)).U32(0, ZONE_PTR_INLINE).U32(4, 2).U32(8, ZONE_PTR_INLINE).U32(12, ZONE_PTR_INLINE).Bytes().data(),
                            sizeof(DDLEnum));
                    b.String("colour");
                    b.Align(3);
                    // The array of name pointers comes complete before the first name, so both
                    // codes are written ahead of "red" and "blue".
                    b.U32(ZONE_PTR_INLINE);
                    b.U32(ZONE_PTR_INLINE);
                    b.String("red");
                    b.String("blue");
                    b.Align(3);
                    b.Write(ZoneRecord(16).Bytes().data(), 16);
                }
            }};
}

// One column with three inline strings, at offsets 0, 16 and 32 of its record. They follow the
// column in that order, so "column_x" belongs to the pointer at 32.
ZoneAsset Leaderboard(const std::string &name)
{
    return {43, ZoneRecord(sizeof(LeaderboardDef)).U32(0, ZONE_PTR_INLINE).U32(8, 1).U32(24, ZONE_PTR_INLINE).Bytes(),
            [=](ZoneStreamBuilder &b) {
                b.String(name.c_str());
                b.Align(3);
                b.Write(ZoneRecord(sizeof(LbColumnDef)).U32(0, ZONE_PTR_INLINE).U32(16, ZONE_PTR_INLINE).U32(32, ZONE_PTR_INLINE).Bytes().data(),
                        sizeof(LbColumnDef));
                b.String("kills");
                b.String("KILLS");
                b.String("column_x");
            }};
}

// One category pair and two background lookups; images and backgrounds stay empty.
ZoneAsset Emblems()
{
    // No name is written for this asset, yet the load test finds it under "emblemset".
    return {47, ZoneRecord(sizeof(EmblemSet)).U32(12, 1).U32(16, ZONE_PTR_INLINE).U32(52, 2).U32(56, ZONE_PTR_INLINE).Bytes(),
            [](ZoneStreamBuilder &b) {
                b.Align(3);
                b.U32(ZONE_PTR_INLINE);
                b.U32(ZONE_PTR_INLINE);
                b.String("category");
                b.String("CATEGORY");
                b.Align(1);
                // Two little-endian 16-bit values, 5 and 6, which is why the alignment before them
                // is only 2.
                b.Write("\x05\x00\x06\x00", 4);
            }};
}

// A memory block whose flag bytes are given; its data pointer is set.
ZoneAsset Memory(const std::string &name, uint8_t mainMem, uint32_t size)
{
    return {51, ZoneRecord(sizeof(MemoryBlock)).U32(0, ZONE_PTR_INLINE).U8(4, mainMem).U32(8, size).U32(12, 64).U32(16, ZONE_PTR_INLINE).Bytes(),
            [=](ZoneStreamBuilder &b) {
                b.String(name.c_str());
                if (mainMem) {
                    // The space is reserved in the runtime block, aligned to the 64 given in the
                    // record. Push and Pop must stay paired, or later data would be laid out in
                    // the wrong block.
                    b.Push(XFILE_BLOCK_RUNTIME_VIRTUAL);
                    b.Align(63);
                    b.Skip(size);
                    b.Pop();
                }
            }};
}

XAssetHeader Find(XAssetType type, const char *name)
{
    return DB_FindXAssetHeader(type, name, false, 0);
}

class ZoneLoaders : public FastFileTest {};

// Each text and data type loads from its stream layout and is found by its name.
TEST_F(ZoneLoaders, EveryScriptAndDataAssetLoadsAndIsFound)
{
    // The raw file and the script share a name on purpose: each lookup must tell them apart by
    // type.
    const std::vector<ZoneAsset> assets = {
        ZoneAsset_RawFile("maps/mp/a.gsc", "main() {}"),
        ZoneAsset_ScriptParseTree("maps/mp/a.gsc", {0x80, 0x01, 0x02}),
        Blob(55, "db.qdb", "qdb data", 31),
        Blob(56, "slug.bin", "slug data", 31),
        ZoneAsset_Localize("MENU_PLAY", "Play"),
        ZoneAsset_StringTable("mp/table.csv", 2, 2, {"k1", "v1", "k2", "v2"}),
        KeyValues("kvp", "value"),
        Memory("memblock", 1, 100),
        Globals("globals", 2, 1),
        Ddl("ddl_mp/stats.ddl"),
        Leaderboard("LB_MP_KILLS"),
        Emblems(),
    };
    ASSERT_EQ(LoadZone(ZoneStream_Build({}, {}, assets)), "");

    EXPECT_STREQ(Find(ASSET_TYPE_RAWFILE, "maps/mp/a.gsc").rawfile->buffer, "main() {}");
    const ScriptParseTree *script = Find(ASSET_TYPE_SCRIPTPARSETREE, "maps/mp/a.gsc").scriptParseTree;
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->len, 3);
    EXPECT_EQ(script->buffer[0], 0x80);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(script->buffer) % 32, 0u);
    EXPECT_STREQ(reinterpret_cast<const char *>(Find(ASSET_TYPE_QDB, "db.qdb").qdb->buffer), "qdb data");
    EXPECT_STREQ(reinterpret_cast<const char *>(Find(ASSET_TYPE_SLUG, "slug.bin").slug->buffer), "slug data");
    EXPECT_STREQ(Find(ASSET_TYPE_LOCALIZE_ENTRY, "MENU_PLAY").localize->value, "Play");
    const StringTable *table = Find(ASSET_TYPE_STRINGTABLE, "mp/table.csv").stringTable;
    ASSERT_NE(table, nullptr);
    EXPECT_STREQ(StringTable_Lookup(table, 0, "k2", 1), "v2");
    const KeyValuePairs *pairs = Find(ASSET_TYPE_KEYVALUEPAIRS, "kvp").keyValuePairs;
    EXPECT_EQ(pairs->keyValuePairs[0].keyHash, 7);
    EXPECT_STREQ(pairs->keyValuePairs[0].value, "value");
    const MemoryBlock *block = Find(ASSET_TYPE_MEMORYBLOCK, "memblock").memoryBlock;
    // This is the zone's only asset placed in the runtime block, so its data must begin exactly at
    // the block's start.
    EXPECT_EQ(block->data, m_mem.blocks[XFILE_BLOCK_RUNTIME_VIRTUAL].data);
    const XGlobals *globals = Find(ASSET_TYPE_XGLOBALS, "globals").xGlobals;
    EXPECT_STREQ(globals->firstTable[1].name, "global1");
    EXPECT_STREQ(globals->secondTable[0].name, "global2");
    const DDLAsset *ddl = Find(ASSET_TYPE_DDL, "ddl_mp/stats.ddl").ddlAsset;
    ASSERT_NE(ddl->ddlDef, nullptr);
    EXPECT_EQ(ddl->ddlDef->version, 2);
    EXPECT_STREQ(ddl->ddlDef->structList[0].name, "root2");
    ASSERT_NE(ddl->ddlDef->next, nullptr);
    EXPECT_EQ(ddl->ddlDef->next->version, 1);
    EXPECT_STREQ(ddl->ddlDef->next->enumList[0].members[1], "blue");
    const LeaderboardDef *board = Find(ASSET_TYPE_LEADERBOARD, "LB_MP_KILLS").leaderboardDef;
    EXPECT_STREQ(board->columns[0].uiCalColX, "column_x");
    const EmblemSet *emblems = Find(ASSET_TYPE_EMBLEMSET, "emblemset").emblemSet;
    EXPECT_STREQ(emblems->categories[0].second, "CATEGORY");
    EXPECT_EQ(emblems->backgroundLookup[1], 6);
    // An index of 0 after the load shows that every stream block pushed while loading was popped
    // again.
    EXPECT_EQ(g_streamPosStackIndex, 0);
}

// A -2 header reserves the alias slot (4 bytes aligned to 4 in block virtual) before its record;
// the slot ends up holding the registered header, and a later reference by offset finds it.
TEST_F(ZoneLoaders, AssetPointerWithAliasSlotHoldsTheRegisteredHeader)
{
    ZoneAsset first = ZoneAsset_RawFile("alias.txt", "x");
    first.code = ZONE_PTR_INSERT;
    // Three XAsset records (24 bytes) come first in block virtual; the slot follows them.
    const uint32_t slot = 24;
    // Carries no record and no callback, only the offset of the slot. The loader has to fetch the
    // header from there without taking any bytes from the stream, which the text of after.txt
    // confirms.
    const ZoneAsset second = {41, {}, nullptr, ZoneOffset(XFILE_BLOCK_VIRTUAL, slot)};
    const ZoneAsset third = ZoneAsset_RawFile("after.txt", "y");
    ASSERT_EQ(LoadZone(ZoneStream_Build({}, {}, {first, second, third})), "");

    const XAssetList *list = DB_GetLoadedXAssetList();
    const XAssetHeader registered = Find(ASSET_TYPE_RAWFILE, "alias.txt");
    EXPECT_EQ(list->assets[0].header.data, registered.data);
    void *slotValue;
    // Reads the slot straight from block memory, so the stored pointer itself is checked and not
    // just the asset list that was resolved from it.
    memcpy(&slotValue, m_mem.blocks[XFILE_BLOCK_VIRTUAL].data + slot, sizeof(slotValue));
    EXPECT_EQ(slotValue, registered.data);
    EXPECT_EQ(list->assets[1].header.data, registered.data);
    EXPECT_EQ(RawFileText("after.txt"), "y");
}

// Types no fast file can carry are skipped without reading a record; the stream stays in step.
TEST_F(ZoneLoaders, TypesWithoutALoaderAreSkipped)
{
    std::vector<ZoneAsset> assets;
    for (int type : {0, 19, 26, 27, 28, 35, 36, 37, 38, 39, 40, 60, -1})
        assets.push_back({type, {}, nullptr, ZONE_PTR_INLINE});
    // Written like skipped entries: the inline code is in the list, but no record follows.
    for (ZoneAsset &asset : assets)
        asset.code = 0x12345678;
    assets.push_back(ZoneAsset_RawFile("kept.txt", "kept"));
    std::vector<uint8_t> zone = ZoneStream_Build({}, {}, assets);
    // Give the skipped entries their inline code back: a loader would now read a record.
    const size_t listAt = 40 + 24;
    // The bound leaves out the last entry, kept.txt, which does have a record. An entry is 8 bytes
    // with its code in the second four, so entry 1 is patched at 64 + 8 + 4 = 76.
    for (size_t i = 0; i + 1 < assets.size(); ++i) {
        const uint32_t inlineCode = ZONE_PTR_INLINE;
        memcpy(&zone[listAt + 8 * i + 4], &inlineCode, 4);
    }
    ASSERT_EQ(LoadZone(zone), "");
    EXPECT_EQ(RawFileText("kept.txt"), "kept");
    // The inline code is still in the header, so the loader left the entry untouched.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(DB_GetLoadedXAssetList()->assets[0].header.data), ZONE_PTR_INLINE);
}

// A raw file of length 0 reads exactly its NUL, aligned to 16; a plain-form data pointer reads
// its data whatever non-zero value it holds.
TEST_F(ZoneLoaders, EmptyRawFileReadsOneByteAndPlainPointersAlwaysRead)
{
    ZoneAsset empty = ZoneAsset_RawFile("empty.txt", "");
    ZoneAsset offsetLooking = ZoneAsset_RawFile("plain.txt", "plain");
    ZoneRecord record(12);
    record.U32(0, ZONE_PTR_INLINE).U32(4, 5).U32(8, ZoneOffset(XFILE_BLOCK_VIRTUAL, 0));
    // Only the record is replaced. The callback still writes the name and "plain", so the text is
    // in the stream although the pointer looks like an offset into a block.
    offsetLooking.record = record.Bytes();
    ASSERT_EQ(LoadZone(ZoneStream_Build({}, {}, {empty, offsetLooking})), "");
    const RawFile *raw = Find(ASSET_TYPE_RAWFILE, "empty.txt").rawfile;
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(raw->len, 0);
    EXPECT_EQ(raw->buffer[0], 0);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(raw->buffer) % 16, 0u);
    // The next record's name begins right behind that one byte.
    EXPECT_EQ(Find(ASSET_TYPE_RAWFILE, "plain.txt").rawfile->name, raw->buffer + 1);
    EXPECT_EQ(RawFileText("plain.txt"), "plain");
}

// Covers both flag values. With flag 0 even a size of 4096 and a set data pointer must reserve
// nothing.
TEST_F(ZoneLoaders, MemoryBlocksTakeNoFileBytes)
{
    // Without a flag nothing follows the name; the raw file behind reads in step.
    ASSERT_EQ(LoadZone(ZoneStream_Build({}, {}, {Memory("none", 0, 4096), ZoneAsset_RawFile("next.txt", "n")})), "");
    EXPECT_EQ(RawFileText("next.txt"), "n");
    EXPECT_EQ(m_mem.blocks[XFILE_BLOCK_RUNTIME_VIRTUAL].size, 0u);

    // Both zones contain next.txt with different text, so the first zone's assets must be gone
    // before the second lookup can prove anything.
    AssetRegistryTest_Reset();
    ASSERT_EQ(LoadZone(ZoneStream_Build({}, {}, {Memory("main", 1, 300), ZoneAsset_RawFile("next.txt", "m")})), "");
    const MemoryBlock *block = Find(ASSET_TYPE_MEMORYBLOCK, "main").memoryBlock;
    EXPECT_EQ(block->data, m_mem.blocks[XFILE_BLOCK_RUNTIME_VIRTUAL].data);
    // Index 299 is the last of the 300 requested bytes, and it must read as zero.
    EXPECT_EQ(block->data[299], 0);
    EXPECT_EQ(RawFileText("next.txt"), "m");
}

// Each case starts from a helper's asset and swaps in a record with one bad value, so the
// rejection comes from that value.
TEST_F(ZoneLoaders, CountsAndIndexesBeyondTheirArraysAreCorrupt)
{
    struct Case {
        const char *what;
        ZoneAsset asset;
    };
    ZoneAsset negativeRows = ZoneAsset_StringTable("neg.csv", 1, 1, {"a"});
    // 0xFFFFFFFF is -1 when the row count is read as a signed number.
    negativeRows.record = ZoneRecord(20).U32(0, ZONE_PTR_INLINE).U32(4, 1).U32(8, 0xFFFFFFFFu).U32(12, ZONE_PTR_INLINE).U32(16, ZONE_PTR_INLINE).Bytes();
    ZoneAsset tooManyGlobals = Globals("many", 0, 0);
    tooManyGlobals.record = ZoneRecord(sizeof(XGlobals)).U32(0, ZONE_PTR_INLINE).U32(40, 34).Bytes();
    ZoneAsset badAlignment = Memory("odd", 1, 16);
    badAlignment.record = ZoneRecord(sizeof(MemoryBlock)).U32(0, ZONE_PTR_INLINE).U8(4, 1).U32(8, 16).U32(12, 3).U32(16, ZONE_PTR_INLINE).Bytes();
    const Case cases[] = {
        {"negative row count", negativeRows},
        {"34 entries in a table of 33", tooManyGlobals},
        {"alignment that is no power of two", badAlignment},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        AssetRegistryTest_Reset();
        // EXPECT rather than ASSERT, so one failing case does not hide the others.
        EXPECT_EQ(LoadZone(ZoneStream_Build({}, {}, {c.asset})), kCorruptZone);
    }

    // A cell index naming a cell the table does not have.
    AssetRegistryTest_Reset();
    std::vector<uint8_t> zone = ZoneStream_Build({}, {}, {ZoneAsset_StringTable("idx.csv", 1, 2, {"a", "b"})});
    // The index is the last four bytes of the stream: entries 0 and 1.
    zone[zone.size() - 2] = 2;
    EXPECT_EQ(LoadZone(zone), kCorruptZone);
}

// A script-string entry that names text loaded earlier becomes the handle of that text.
TEST_F(ZoneLoaders, ScriptStringEntryByOffsetIsInterned)
{
    std::vector<uint8_t> zone = ZoneStream_Build({"first_string", "second"}, {}, {ZoneAsset_RawFile("s.txt", "s")});
    // The two entries (8 bytes) come first in block virtual, then "first_string": let entry 1
    // name it by offset.
    const uint32_t code = ZoneOffset(XFILE_BLOCK_VIRTUAL, 8);
    const size_t entriesAt = 40 + 24;
    memcpy(&zone[entriesAt + 4], &code, 4);
    // An entry given by offset has no text in the stream, so the bytes of "second" must go or they
    // would be read as the data that comes next. "first_string" takes 13 bytes with its NUL, so
    // the 7 bytes from 64 + 8 + 13 = 85 are removed.
    zone.erase(zone.begin() + static_cast<long>(entriesAt + 8 + strlen("first_string") + 1),
               zone.begin() + static_cast<long>(entriesAt + 8 + strlen("first_string") + 1 + strlen("second") + 1));
    ASSERT_EQ(LoadZone(zone), "");
    const XAssetList *list = DB_GetLoadedXAssetList();
    const unsigned int handle = SL_FindString("first_string");
    // Must come before the comparisons: with a handle of 0, two empty entries would also match.
    ASSERT_NE(handle, 0u);
    // After loading, the list holds string handles in place of text pointers, and equal text gives
    // both entries the same handle.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(list->stringList.strings[0]), handle);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(list->stringList.strings[1]), handle);
}

} // namespace
