/*
 * Covers three parts of bullet penetration: the depth table looked up by penetration type and
 * surface, the step that carries a bullet past what it hit, and the names of impact types. The
 * table tests write a text file into a test file system, load it and then ask for depths. The
 * loaded table is global and outlives a test, so the fixture clears it before and after. The
 * advance test needs no table: it builds hits by hand and passes the depth in, so its numbers can
 * be followed on paper.
 */
#include <gtest/gtest.h>

#include <string>

#include "bgame/bg_penetration.h"
#include "qcommon/com_error.h"
#include "support/files_test_support.h"
#include "support/weapon_data_writers.h"
#include "universal/com_surfacetypes.h"

namespace {

// Surface numbers as the lookup takes them; keys ending in _wood must land under 21 and keys
// ending in _metal under 13.
constexpr int kSurfWood = 21;
constexpr int kSurfMetal = 13;

class PenetrationTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A load does nothing while a table is held, so one left by an earlier test would hide the
        // file written here.
        BG_ClearPenetrationTables();
        m_fs.Begin({.looseFiles = true});
    }
    void TearDown() override
    {
        BG_ClearPenetrationTables();
        m_fs.Stop();
    }
    // The loader asks for info/bullet_penetration_mp; main_shared is the game directory in front
    // of it. Writing again changes the file but not a table already loaded.
    void WriteTable(const std::string &text) { m_fs.Write("main_shared/info/bullet_penetration_mp", text); }

    FilesTestFileSystem m_fs;
};

// A hit on the world at x = 100 with everything else zero. The bullets below fly along +x, so
// start[0] alone shows how far one was moved.
BulletTraceResults WorldHit(const vec3_t normal)
{
    BulletTraceResults br{};
    br.trace.hitType = TRACE_HITTYPE_ENTITY;
    br.trace.hitId = ENTITYNUM_WORLD;
    br.trace.normal[0] = normal[0];
    br.trace.normal[1] = normal[1];
    br.trace.normal[2] = normal[2];
    br.hitPos[0] = 100.0f;
    return br;
}

} // namespace

TEST_F(PenetrationTableTest, RowsFillFromTheirKeysAndLoadOnce)
{
    WriteTable(PenetrationTable_Text({{"small_wood", "10"}, {"medium_wood", "20.5"}, {"large_metal", "8"},
                                      {"small_default", "99"}}));
    BG_LoadPenetrationTables();
    EXPECT_FLOAT_EQ(10.0f, BG_GetPenetrationDepth(PENETRATE_TYPE_SMALL, kSurfWood));
    EXPECT_FLOAT_EQ(20.5f, BG_GetPenetrationDepth(PENETRATE_TYPE_MEDIUM, kSurfWood));
    EXPECT_FLOAT_EQ(8.0f, BG_GetPenetrationDepth(PENETRATE_TYPE_LARGE, kSurfMetal));
    EXPECT_FLOAT_EQ(0.0f, BG_GetPenetrationDepth(PENETRATE_TYPE_SMALL, kSurfMetal)) << "keys left out stay 0";
    // The file gives small_default 99, yet the default surface still answers 0.
    EXPECT_FLOAT_EQ(0.0f, BG_GetPenetrationDepth(PENETRATE_TYPE_SMALL, SURF_TYPE_DEFAULT));

    // A second load does not read the file again.
    WriteTable(PenetrationTable_Text({{"small_wood", "1"}}));
    BG_LoadPenetrationTables();
    EXPECT_FLOAT_EQ(10.0f, BG_GetPenetrationDepth(PENETRATE_TYPE_SMALL, kSurfWood));
}

TEST_F(PenetrationTableTest, PairsOutsideTheTableAnswerZero)
{
    WriteTable(PenetrationTable_Text({{"large_riotshield", "5"}}));
    BG_LoadPenetrationTables();
    // 31 is the last surface the table holds, so the range check must let it through.
    EXPECT_FLOAT_EQ(5.0f, BG_GetPenetrationDepth(PENETRATE_TYPE_LARGE, 31));
    // Counts asserts from here on: a pair out of range is an ordinary question with the answer 0,
    // not a programming error.
    FilesAssertCapture asserts;
    // Six-bit surface types from a trace go past the 32 the table holds.
    for (int surface : {32, 63, -1})
        EXPECT_FLOAT_EQ(0.0f, BG_GetPenetrationDepth(PENETRATE_TYPE_LARGE, surface)) << surface;
    for (int type : {4, 100, -3})
        EXPECT_FLOAT_EQ(0.0f, BG_GetPenetrationDepth(type, kSurfWood)) << type;
    EXPECT_EQ(0, asserts.Count());
}

TEST_F(PenetrationTableTest, MissingOrHeaderlessFilesEndTheMatch)
{
    EXPECT_TRUE(FilesRaises([] { BG_LoadPenetrationTables(); }));
    // The literal is split after \x15 because a hex escape takes every hex digit that follows, and
    // the C of "Could" is one. The F of "File" below needs the same split.
    EXPECT_STREQ("\x15" "Could not load bullet penetration table [info/bullet_penetration_mp]\n", com_errorMessage);
    WriteTable("\\small_wood\\10");
    EXPECT_TRUE(FilesRaises([] { BG_LoadPenetrationTables(); }));
    EXPECT_STREQ("\x15" "File [info/bullet_penetration_mp] is not a bullet penetration table\n", com_errorMessage);
    // Nothing was kept from the failed loads.
    WriteTable(PenetrationTable_Text({{"small_wood", "3"}}));
    BG_LoadPenetrationTables();
    EXPECT_FLOAT_EQ(3.0f, BG_GetPenetrationDepth(PENETRATE_TYPE_SMALL, kSurfWood));
}

TEST(BulletPenetrationTest, AdvanceThroughSurfaceByIncidence)
{
    const vec3_t facing = {-1.0f, 0.0f, 0.0f};
    BulletFireParams bp{};
    bp.dir[0] = 1.0f;
    // Starts at a number other than the world's, so the check after the first advance proves it
    // was replaced.
    bp.ignoreEntIndex = 5;

    // Head on: the depth along the path.
    BulletTraceResults br = WorldHit(facing);
    EXPECT_TRUE(BG_AdvanceBulletThroughSurface(&bp, &br, 4.0f));
    EXPECT_EQ(ENTITYNUM_WORLD, bp.ignoreEntIndex);
    // The cosine between path and surface normal is 1, so the start is 100 + 4 / 1 = 104.
    EXPECT_FLOAT_EQ(104.0f, bp.start[0]);

    // At 60 degrees the path through is depth / cos.
    const vec3_t slanted = {-0.5f, 0.8660254f, 0.0f};
    br = WorldHit(slanted);
    EXPECT_TRUE(BG_AdvanceBulletThroughSurface(&bp, &br, 4.0f));
    // The cosine is 0.5, so 4 units of depth take 4 / 0.5 = 8 along the path: 100 + 8.
    EXPECT_FLOAT_EQ(108.0f, bp.start[0]);

    // A graze below cosine 0.125 does not go through and moves 8 x depth.
    const vec3_t grazing = {-0.1f, 0.99498744f, 0.0f};
    br = WorldHit(grazing);
    EXPECT_FALSE(BG_AdvanceBulletThroughSurface(&bp, &br, 4.0f));
    // The cosine 0.1 is held at 0.125, which gives 4 / 0.125 = 32. The start moves even though the
    // call returns false.
    EXPECT_FLOAT_EQ(132.0f, bp.start[0]);

    // Entities and zero depths restart at the hit.
    br = WorldHit(facing);
    br.trace.hitId = 7;
    EXPECT_TRUE(BG_AdvanceBulletThroughSurface(&bp, &br, 4.0f));
    EXPECT_EQ(7, bp.ignoreEntIndex);
    EXPECT_FLOAT_EQ(100.0f, bp.start[0]);
    br = WorldHit(facing);
    // The entity case above already left 100 here; without this reset the next check could pass
    // with nothing written.
    bp.start[0] = 0.0f;
    EXPECT_TRUE(BG_AdvanceBulletThroughSurface(&bp, &br, 0.0f));
    EXPECT_FLOAT_EQ(100.0f, bp.start[0]);

    // Glass and dynamic entities are gone through as the world is: their ids name no entity.
    for (const int hitType : {TRACE_HITTYPE_GLASS, TRACE_HITTYPE_DYNENT_MODEL, TRACE_HITTYPE_DYNENT_BRUSH}) {
        br = WorldHit(facing);
        br.trace.hitType = static_cast<TraceHitType>(hitType);
        // 3 would also do as an entity number, so copying it into ignoreEntIndex by mistake would
        // show.
        br.trace.hitId = 3;
        EXPECT_TRUE(BG_AdvanceBulletThroughSurface(&bp, &br, 4.0f)) << hitType;
        EXPECT_EQ(ENTITYNUM_WORLD, bp.ignoreEntIndex) << hitType;
        EXPECT_FLOAT_EQ(104.0f, bp.start[0]) << hitType;
    }
}

TEST(BulletPenetrationTest, ImpactTypeNames)
{
    // 15 is the last type with a name of its own; the numbers on both sides of the range fall back
    // to the name of type 0.
    struct Case {
        int type;
        const char *name;
    } const cases[] = {{0, "default"}, {1, "bullet_small"}, {5, "shotgun"}, {10, "rocket_explode_xtreme"},
                       {15, "blade"},  {16, "default"},     {-1, "default"}};
    for (const Case &c : cases)
        EXPECT_STREQ(c.name, BG_GetImpactTypeName(c.type)) << c.type;
}
