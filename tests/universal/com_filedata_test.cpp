#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "database/db_services_loc.h"
#include "qcommon/files.h"
#include "support/files_test_support.h"
#include "support/loc_test_support.h"
#include "universal/com_filedata.h"
#include "universal/com_hunk.h"
#include "win32/win_critsect.h"
#include "xanim/xanim_services_loc.h"

static void *HighAlloc(int size)
{
    return Hunk_AllocAlign(size, 4, "file data", 12);
}

static void *LowAlloc(int size)
{
    return Hunk_AllocLowAlign(size, 4, "file data", 12);
}

static void *g_notOnHunk[64];
static void *OffHunkAlloc(int size)
{
    return size <= static_cast<int>(sizeof(g_notOnHunk)) ? g_notOnHunk : nullptr;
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
        Hunk_Clear();
        LocTest_SetFastFiles(true);
    }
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

    Hunk_OverrideDataForFile(6, "MODELS/TREE.XMODEL", &m_c);
    EXPECT_EQ(Hunk_FindDataForFile(6, "models/tree.xmodel"), &m_c);
}

TEST_F(HunkFileData, MisuseIsAsserted)
{
    Hunk_SetDataForFile(3, "a.csv", &m_a, HighAlloc);
    {
        FilesAssertCapture asserts;
        Hunk_OverrideDataForFile(3, "missing.csv", &m_b);
        EXPECT_TRUE(asserts.Saw("Hunk_OverrideDataForFile: could not find data"));
        EXPECT_EQ(Hunk_FindDataForFile(3, "a.csv"), &m_a);
    }
    {
        FilesAssertCapture asserts;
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
    const int lowMark = Hunk_Used();
    Hunk_SetDataForFile(1, "above.low", &m_b, LowAlloc);
    Hunk_SetDataForFile(1, "kept.high", &m_c, HighAlloc);
    Hunk_ClearToMarkLow(lowMark);
    EXPECT_EQ(Hunk_FindDataForFile(1, "below.low"), &m_a);
    EXPECT_EQ(Hunk_FindDataForFile(1, "above.low"), nullptr);
    EXPECT_EQ(Hunk_FindDataForFile(1, "kept.high"), &m_c);

    const int highMark = Hunk_GetMarkHigh();
    Hunk_SetDataForFile(1, "late.high", &m_b, HighAlloc);
    Hunk_ClearToMarkHigh(highMark);
    EXPECT_EQ(Hunk_FindDataForFile(1, "late.high"), nullptr);
    EXPECT_EQ(Hunk_FindDataForFile(1, "kept.high"), &m_c);
}

TEST_F(HunkFileData, ClearReleasesTheHoldingKindsOnce)
{
    const int before2 = XAnim_LooseReleaseCount(2);
    const int before5 = XAnim_LooseReleaseCount(5);
    const int before7 = XAnim_LooseReleaseCount(7);
    Hunk_SetDataForFile(2, "anim.parts", &m_a, HighAlloc);
    Hunk_SetDataForFile(5, "model.parts", &m_a, LowAlloc);
    Hunk_AddData(7, &m_b, HighAlloc);
    Hunk_AddData(7, &m_c, LowAlloc);
    Hunk_SetDataForFile(4, "plain.data", &m_a, HighAlloc);
    Hunk_Clear();
    EXPECT_EQ(XAnim_LooseReleaseCount(2) - before2, 1);
    EXPECT_EQ(XAnim_LooseReleaseCount(5) - before5, 1);
    EXPECT_EQ(XAnim_LooseReleaseCount(7) - before7, 2);
    EXPECT_EQ(Hunk_FindDataForFile(2, "anim.parts"), nullptr);
    EXPECT_EQ(Hunk_FindDataForFile(4, "plain.data"), nullptr);
    Hunk_Clear();
    EXPECT_EQ(XAnim_LooseReleaseCount(7) - before7, 2) << "a second clear finds nothing left";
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
    Hunk_SetDataForFile(5, "c.parts", &m_c, HighAlloc);
    Hunk_AddData(6, &m_c, HighAlloc);
    std::vector<void *> seen;
    DB_EnumXAssets(ASSET_TYPE_XMODEL, CollectHeader, &seen, true);
    ASSERT_EQ(seen.size(), 2u) << "named kind-6 entries only";
    EXPECT_TRUE((seen[0] == &m_a && seen[1] == &m_b) || (seen[0] == &m_b && seen[1] == &m_a));

    XAssetHeader headers[4];
    EXPECT_EQ(DB_GetAllXAssetOfType(ASSET_TYPE_XMODEL, headers, 4), 2);
    EXPECT_EQ(DB_GetAllXAssetOfType(ASSET_TYPE_XMODEL, nullptr, 0), 2) << "null headers only count";
    {
        FilesAssertCapture asserts;
        EXPECT_EQ(DB_GetAllXAssetOfType(ASSET_TYPE_XMODEL, headers, 1), 2);
        EXPECT_TRUE(asserts.Saw("assetCount < list->maxCount"));
    }
    EXPECT_EQ(DB_GetAllXAssetOfType(ASSET_TYPE_STRINGTABLE, headers, 4), 0);
    EXPECT_EQ(DB_GetAllXAssetOfType(ASSET_TYPE_MATERIAL, headers, 4), 0) << "the renderer holds no materials";
    EXPECT_TRUE(DB_EnumXAssetsTimed(ASSET_TYPE_XMODEL, CollectHeader, &seen, false, 0));
}

namespace {
struct NamedAsset {
    const char *name;
};

class AssetEnumeration : public ::testing::Test {
protected:
    void SetUp() override
    {
        LocTest_SetFastFiles(true);
        LocTest_ForgetAssets();
    }
    void TearDown() override
    {
        LocTest_ForgetAssets();
        Sys_SetTestClock(nullptr);
    }
    void Link(XAssetType type, NamedAsset *asset)
    {
        XAssetEntry entry = {};
        entry.asset.type = type;
        entry.asset.header.data = asset;
        entry.zoneIndex = 1;
        Sys_EnterCriticalSection(CRITSECT_DB_LOOKUP);
        XAssetEntry *linked = DB_LinkXAssetEntry(&entry, 0);
        Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
        m_lastIndex = static_cast<int>(linked - g_assetEntryPool);
    }
    int m_lastIndex = 0;
};

int s_clock;
int TestClock()
{
    return s_clock;
}

void AdvanceClock(XAssetHeader header, void *userData)
{
    CollectHeader(header, userData);
    s_clock += 10;
}
} // namespace

TEST_F(AssetEnumeration, FastFilesWalkTheRegistryWithOverrides)
{
    NamedAsset a{"a"}, b{"b"}, other{"a"}, hidden{"a"};
    Link(ASSET_TYPE_XMODEL, &a);
    const int aIndex = m_lastIndex;
    Link(ASSET_TYPE_XMODEL, &b);
    Link(ASSET_TYPE_MATERIAL, &other);
    // A lower-priority copy of "a" waits in its override chain, reachable from no bucket.
    const int overrideIndex = XASSET_ENTRY_POOL_SIZE - 1;
    Sys_EnterCriticalSection(CRITSECT_DB_LOOKUP);
    g_assetEntryPool[overrideIndex].asset.type = ASSET_TYPE_XMODEL;
    g_assetEntryPool[overrideIndex].asset.header.data = &hidden;
    g_assetEntryPool[overrideIndex].nextOverride = 0;
    g_assetEntryPool[aIndex].nextOverride = static_cast<uint16_t>(overrideIndex);
    Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);

    std::vector<void *> seen;
    DB_EnumXAssets(ASSET_TYPE_XMODEL, CollectHeader, &seen, false);
    EXPECT_EQ(seen.size(), 2u);
    seen.clear();
    DB_EnumXAssets(ASSET_TYPE_XMODEL, CollectHeader, &seen, true);
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_NE(std::find(seen.begin(), seen.end(), &hidden), seen.end());

    XAssetHeader headers[2];
    EXPECT_EQ(DB_GetAllXAssetOfType(ASSET_TYPE_XMODEL, headers, 2), 2) << "overrides are not counted";
    EXPECT_EQ(DB_GetAllXAssetOfType(ASSET_TYPE_MATERIAL, nullptr, 0), 1);

    s_clock = 0;
    Sys_SetTestClock(TestClock);
    seen.clear();
    EXPECT_FALSE(DB_EnumXAssetsTimed(ASSET_TYPE_XMODEL, AdvanceClock, &seen, false, 5));
    EXPECT_EQ(seen.size(), 1u) << "the walk stops after the call that used up the budget";
    seen.clear();
    EXPECT_TRUE(DB_EnumXAssetsTimed(ASSET_TYPE_XMODEL, AdvanceClock, &seen, false, 1000));
    EXPECT_EQ(seen.size(), 2u);
}
