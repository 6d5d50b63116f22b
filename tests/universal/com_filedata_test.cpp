/*
 * Tests the entries that tie a kind number, an optional name and a data pointer to memory on the
 * hunk, and the asset enumeration built on them. Entries are added through an allocator callback,
 * found by kind and name, and dropped when the hunk is cleared, wholly or down to a mark. With
 * loose files the enumeration walks these entries; with fast files it walks the asset registry, so
 * the second fixture links records there instead. Hunk, registry and clock are global, and the
 * fixtures reset what the tests change.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "clientscript/scr_stringlist.h"
#include "database/db_registry.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_material.h"
#include "qcommon/files.h"
#include "support/files_test_support.h"
#include "support/loc_test_support.h"
#include "universal/com_filedata.h"
#include "universal/com_hunk.h"
#include "win32/win_critsect.h"
#include "universal/hunk_user.h"
#include "xanim/xanim.h"

// The allocator passed in decides at which end of the hunk an entry lies, and so which clear to a
// mark can drop it.
static void *HighAlloc(int size)
{
    return Hunk_AllocAlign(size, 4, "file data", 12);
}

static void *LowAlloc(int size)
{
    return Hunk_AllocLowAlign(size, 4, "file data", 12);
}

// Memory off the hunk. The record the misuse test links from it stays in the unnamed chain (a hunk
// clear drops only records on the hunk), so each call hands out a record of its own, kept for the
// process: the same record linked twice (a test run again) would make the chain a loop.
static void *OffHunkAlloc(int size)
{
    static std::vector<std::unique_ptr<void *[]>> records;
    // Each block holds 64 pointers, so a larger request gets null instead of a block that is too
    // short.
    if (size > 64 * static_cast<int>(sizeof(void *)))
        return nullptr;
    records.emplace_back(new void *[64]());
    // When the vector grows it moves only the owning pointers; the blocks keep their addresses, so
    // entries linked earlier stay valid.
    return records.back().get();
}

class HunkFileData : public ::testing::Test {
protected:
    void SetUp() override
    {
        FilesTest_EnsureHunk();
        Hunk_Clear();
    }
    void TearDown() override
    {
        // The entries point at members of the fixture or at locals of a test, so they are dropped
        // before the fixture goes away.
        Hunk_Clear();
        LocTest_SetFastFiles(true);
    }
    // Mostly the addresses matter: they tell the tests which entry was found.
    int m_a = 1, m_b = 2, m_c = 3;
};

TEST_F(HunkFileData, NamesAreFoundByKindIgnoringCase)
{
    const char *kept = Hunk_SetDataForFile(6, "models/Tree.xmodel", &m_a, HighAlloc);
    EXPECT_STREQ(kept, "models/Tree.xmodel");
    EXPECT_TRUE(Hunk_DataOnHunk(kept)) << "the kept name lives in the entry on the hunk";
    EXPECT_EQ(Hunk_FindDataForFile(6, "MODELS\\tree.XMODEL"), nullptr) << "a backslash hashes alike but compares apart";
    EXPECT_EQ(Hunk_FindDataForFile(6, "MODELS/tree.XMODEL"), &m_a);
    EXPECT_EQ(Hunk_FindDataForFile(7, "models/tree.xmodel"), nullptr) << "another kind";

    // Names that differ only after their first dot share a bucket but are different entries.
    Hunk_SetDataForFile(6, "models/tree.other", &m_b, HighAlloc);
    EXPECT_EQ(FS_HashFileName("models/tree.xmodel", FILE_DATA_HASH_SIZE),
              FS_HashFileName("models/tree.other", FILE_DATA_HASH_SIZE));
    EXPECT_EQ(Hunk_FindDataForFile(6, "models/tree.other"), &m_b);
    EXPECT_EQ(Hunk_FindDataForFile(6, "models/tree.xmodel"), &m_a);

    // Override takes no allocator: it finds an existing entry, ignoring case as the lookup does,
    // and changes its data pointer.
    Hunk_OverrideDataForFile(6, "MODELS/TREE.XMODEL", &m_c);
    EXPECT_EQ(Hunk_FindDataForFile(6, "models/tree.xmodel"), &m_c);
}

TEST_F(HunkFileData, MisuseIsAsserted)
{
    Hunk_SetDataForFile(3, "a.csv", &m_a, HighAlloc);
    {
        // With asserts captured the call returns, so the test can check that the failed override
        // left the other entry alone.
        FilesAssertCapture asserts;
        Hunk_OverrideDataForFile(3, "missing.csv", &m_b);
        EXPECT_TRUE(asserts.Saw("Hunk_OverrideDataForFile: could not find data"));
        EXPECT_EQ(Hunk_FindDataForFile(3, "a.csv"), &m_a);
    }
    {
        FilesAssertCapture asserts;
        // Eight bits of 300 hold 44, so the stored kind no longer equals the one passed in.
        Hunk_SetDataForFile(300, "wide.csv", &m_a, HighAlloc);
        EXPECT_TRUE(asserts.Saw("(type == fileData->type)")) << "a kind above 255 does not fit the entry";
    }
    {
        FilesAssertCapture asserts;
        Hunk_AddData(1, &m_a, OffHunkAlloc);
        EXPECT_TRUE(asserts.Saw("Hunk_DataOnHunk")) << "entries must lie on the hunk";
    }
}

TEST_F(HunkFileData, ClearToMarkDropsTheEntriesAboveIt)
{
    Hunk_SetDataForFile(1, "below.low", &m_a, LowAlloc);
    // Taken between the two low entries: "below.low" lies under the mark and survives, "above.low"
    // does not.
    const int lowMark = Hunk_Used();
    Hunk_SetDataForFile(1, "above.low", &m_b, LowAlloc);
    // Made after the low mark but at the other end, so clearing the low side must not touch it.
    Hunk_SetDataForFile(1, "kept.high", &m_c, HighAlloc);
    Hunk_ClearToMarkLow(lowMark);
    EXPECT_EQ(Hunk_FindDataForFile(1, "below.low"), &m_a);
    EXPECT_EQ(Hunk_FindDataForFile(1, "above.low"), nullptr);
    EXPECT_EQ(Hunk_FindDataForFile(1, "kept.high"), &m_c);

    // Taken after "kept.high", so only "late.high" is dropped by the clear of the high side.
    const int highMark = Hunk_GetMarkHigh();
    Hunk_SetDataForFile(1, "late.high", &m_b, HighAlloc);
    Hunk_ClearToMarkHigh(highMark);
    EXPECT_EQ(Hunk_FindDataForFile(1, "late.high"), nullptr);
    EXPECT_EQ(Hunk_FindDataForFile(1, "kept.high"), &m_c);
}

TEST_F(HunkFileData, ClearReleasesTheHoldingKindsOnce)
{
    HunkUser *savedDebugHunk = g_ScriptDebugHunk;
    // The test runs on a script debug hunk of its own. The previous pointer is put back at the
    // end, after the shutdown.
    g_ScriptDebugHunk = nullptr;
    Hunk_InitDebugMemory();
    // A model skeleton holds a reference to each bone name, a loose animation to its part and
    // note names, and an animation list keeps its debug data in the script debug hunk.
    uint16_t boneName = static_cast<uint16_t>(SL_GetStringWithType("hunk_clear_test_bone", 0, 10));
    XModelSkeleton skeleton = {};
    skeleton.numBones = 1;
    skeleton.boneNames = &boneName;
    uint16_t partName = static_cast<uint16_t>(SL_GetStringWithType("hunk_clear_test_part", 0, 9));
    XAnimParts highParts = {};
    highParts.boneCount[PART_TYPE_ALL] = 1;
    highParts.partNames = &partName;
    XAnimNotify note = {static_cast<uint16_t>(SL_GetStringWithType("hunk_clear_test_note", 0, 3)), 1.0f};
    XAnimParts lowParts = {};
    lowParts.notifyCount = 1;
    lowParts.notify = &note;
    XAnim_s list = {};
    // Must come from the script debug hunk created above, because the clear gives it back there.
    list.missingLogged = static_cast<uint8_t *>(Hunk_UserAllocByScheme(g_ScriptDebugHunk, 4, 4, "test"));
    // The kind tells the clear how to release the data, so each number must match the type of its
    // pointer. Kind 4 here has nothing to release. The holding entries are spread over both ends,
    // so the clear has to visit both.
    Hunk_SetDataForFile(2, "anim.parts", &list, HighAlloc);
    Hunk_SetDataForFile(5, "model.parts", &skeleton, LowAlloc);
    Hunk_AddData(7, &highParts, HighAlloc);
    Hunk_AddData(7, &lowParts, LowAlloc);
    Hunk_SetDataForFile(4, "plain.data", &m_a, HighAlloc);
    Hunk_Clear();
    EXPECT_EQ(list.missingLogged, nullptr) << "the list's debug data went back to the script debug hunk";
    EXPECT_EQ(SL_FindString("hunk_clear_test_bone"), 0u) << "the skeleton's bone name was released";
    EXPECT_EQ(SL_FindString("hunk_clear_test_part"), 0u) << "the animation's part name was released";
    EXPECT_EQ(SL_FindString("hunk_clear_test_note"), 0u) << "the animation's note name was released";
    EXPECT_EQ(Hunk_FindDataForFile(2, "anim.parts"), nullptr);
    EXPECT_EQ(Hunk_FindDataForFile(4, "plain.data"), nullptr);
    Hunk_Clear(); // a second clear finds nothing left to release
    // Comes after the last clear, since clearing frees the animation list's debug data into this
    // hunk.
    Hunk_ShutdownDebugMemory();
    g_ScriptDebugHunk = savedDebugHunk;
}

static void CollectHeader(XAssetHeader header, void *userData)
{
    static_cast<std::vector<void *> *>(userData)->push_back(header.data);
}

TEST_F(HunkFileData, LooseEnumerationWalksTheModelEntries)
{
    LocTest_SetFastFiles(false);
    Hunk_SetDataForFile(6, "a.xmodel", &m_a, HighAlloc);
    Hunk_SetDataForFile(6, "b.xmodel", &m_b, HighAlloc);
    Hunk_SetDataForFile(12, "c.pieces", &m_c, HighAlloc);
    // An entry without a name. Neither it nor the kind 12 entry may show up in the model walk.
    Hunk_AddData(6, &m_c, HighAlloc);
    std::vector<void *> seen;
    DB_EnumXAssets(ASSET_TYPE_XMODEL, CollectHeader, &seen, true);
    ASSERT_EQ(seen.size(), 2u) << "named kind-6 entries only";
    // The order of the walk is not fixed, so either order passes.
    EXPECT_TRUE((seen[0] == &m_a && seen[1] == &m_b) || (seen[0] == &m_b && seen[1] == &m_a));

    XAssetHeader headers[4];
    EXPECT_EQ(DB_GetAllXAssetOfType(ASSET_TYPE_XMODEL, headers, 4), 2);
    EXPECT_EQ(DB_GetAllXAssetOfType(ASSET_TYPE_XMODEL, nullptr, 0), 2) << "null headers only count";
    {
        FilesAssertCapture asserts;
        // The result is the number of assets that exist, not the number stored: 2 even though one
        // header fits.
        EXPECT_EQ(DB_GetAllXAssetOfType(ASSET_TYPE_XMODEL, headers, 1), 2);
        EXPECT_TRUE(asserts.Saw("assetCount < assetList->maxCount"));
    }
    EXPECT_EQ(DB_GetAllXAssetOfType(ASSET_TYPE_STRINGTABLE, headers, 4), 0);
    // Materials are the renderer's registered ones (other code may have left some behind).
    const int materialsBefore = DB_GetAllXAssetOfType(ASSET_TYPE_MATERIAL, nullptr, 0);
    Material material = {};
    material.info.name = "filedata_test_material";
    const bool needSort = rg.needSortMaterials;
    int slot;
    // Finding no such name also yields the free slot that the material is then put in.
    ASSERT_FALSE(Material_FindHashIndex(material.info.name, &slot));
    Material_AddToHash(&material, slot);
    EXPECT_EQ(DB_GetAllXAssetOfType(ASSET_TYPE_MATERIAL, nullptr, 0), materialsBefore + 1);
    // The material is a local variable, so it must leave the renderer's tables before the test
    // returns. Taking the last sorted element works because nothing was registered after it.
    rg.materialHashTable[slot] = nullptr;
    rgp.sortedMaterials[--rgp.materialCount] = nullptr;
    rg.needSortMaterials = needSort;
    // A budget of 0 still reports a finished walk in loose file mode.
    EXPECT_TRUE(DB_EnumXAssetsTimed(ASSET_TYPE_XMODEL, CollectHeader, &seen, false, 0));
}

namespace {
class AssetEnumeration : public ::testing::Test {
protected:
    void SetUp() override
    {
        FilesTest_InitBase();
        LocTest_SetFastFiles(true);
        LocTest_ForgetAssets();
    }
    void TearDown() override
    {
        LocTest_ForgetAssets();
        // Takes the test clock away again, so later tests do not run on s_clock.
        Sys_SetTestClock(nullptr);
    }
    // The registry keeps its own copy of a linked record: the test knows it by name.
    template <class Record> XAssetEntry *Link(XAssetType type, const char *name)
    {
        // Record must be the struct that belongs to type, since the header is a bare pointer and
        // carries no type of its own.
        Record record = {};
        XAssetEntry entry = {};
        entry.asset.type = type;
        entry.asset.header.data = &record;
        DB_SetXAssetName(&entry.asset, name);
        // The registry is changed only while this lock is held; the test takes it again below to
        // add an override.
        Sys_EnterCriticalSection(CRITSECT_DB_LOOKUP);
        XAssetEntry *linked = DB_LinkXAssetEntry(&entry, 0);
        Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
        return linked;
    }
};

int s_clock;
int TestClock()
{
    return s_clock;
}

// Reads the name through the record's first field, so it suits only asset types that begin with
// their name pointer.
void CollectName(XAssetHeader header, void *userData)
{
    static_cast<std::vector<std::string> *>(userData)->push_back(*static_cast<const char *const *>(header.data));
}

// Each visit costs 10 units of the test clock, which makes the time budget predictable.
void AdvanceClock(XAssetHeader header, void *userData)
{
    CollectName(header, userData);
    s_clock += 10;
}
} // namespace

TEST_F(AssetEnumeration, FastFilesWalkTheRegistryWithOverrides)
{
    XAssetEntry *a = Link<XModel>(ASSET_TYPE_XMODEL, "a");
    Link<XModel>(ASSET_TYPE_XMODEL, "b");
    Link<Material>(ASSET_TYPE_MATERIAL, "a");
    // A lower-priority copy of "a" waits in its override chain, reachable from no bucket.
    Sys_EnterCriticalSection(CRITSECT_DB_LOOKUP);
    XAssetEntry *hidden = DB_AllocXAssetEntry(ASSET_TYPE_XMODEL, 1);
    // A different name lets the results tell this copy from the visible "a".
    hidden->asset.header.model->name = "hidden a";
    // Overrides are linked by index into g_assetEntryPool, not by pointer, so the index is the
    // distance from the start of the pool.
    a->nextOverride = static_cast<uint16_t>(hidden - g_assetEntryPool);
    Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);

    std::vector<std::string> seen;
    DB_EnumXAssets(ASSET_TYPE_XMODEL, CollectName, &seen, false);
    // Sorted because the order of the walk is not part of what is tested.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));
    seen.clear();
    DB_EnumXAssets(ASSET_TYPE_XMODEL, CollectName, &seen, true);
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "hidden a"}));

    XAssetHeader headers[2];
    EXPECT_EQ(DB_GetAllXAssetOfType(ASSET_TYPE_XMODEL, headers, 2), 2) << "overrides are not counted";
    EXPECT_EQ(DB_GetAllXAssetOfType(ASSET_TYPE_MATERIAL, nullptr, 0), 1);
    {
        FilesAssertCapture asserts;
        EXPECT_EQ(DB_GetAllXAssetOfType(ASSET_TYPE_XMODEL, headers, 1), 2);
        EXPECT_TRUE(asserts.Saw("(assetCount < maxCount)")) << "a full array is asserted, not overrun";
    }

    s_clock = 0;
    Sys_SetTestClock(TestClock);
    seen.clear();
    // The first call moves the clock from 0 to 10, past the budget of 5, so one of the three
    // entries is seen and the walk reports that it did not finish.
    EXPECT_FALSE(DB_EnumXAssetsTimed(ASSET_TYPE_XMODEL, AdvanceClock, &seen, true, 5));
    EXPECT_EQ(seen.size(), 1u) << "the walk stops after the call that used up the budget";
    seen.clear();
    EXPECT_TRUE(DB_EnumXAssetsTimed(ASSET_TYPE_XMODEL, AdvanceClock, &seen, true, 1000));
    EXPECT_EQ(seen.size(), 3u);
    // The lock was left on the early return: another thread can take it.
    bool taken = false;
    // A thread that already owns a critical section can enter it again, so only a different thread
    // can show that the lock is free.
    std::thread other([&] {
        taken = Sys_TryEnterCriticalSection(CRITSECT_DB_LOOKUP);
        if (taken)
            Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
    });
    other.join();
    EXPECT_TRUE(taken);
}
