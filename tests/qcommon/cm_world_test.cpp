#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "qcommon/cm_trace.h"
#include "qcommon/cm_world.h"
#include "qcommon/dvar.h"
#include "game/g_local.h"
#include "server/server.h"
#include "server/sv_game.h"
#include "support/bsp_writer.h"

namespace {

constexpr int kEntityContents = 0x2000000;

// A world of no brushes whose model 0 spans the given half width on x and y (1 more on every
// side as loaded), with every entity record cleared before and after.
class CmWorld : public testing::Test {
protected:
    void LoadWorld(float halfWidth) { LoadWorldInto(m_scope, halfWidth); }
    static void LoadWorldInto(BspLoadScope &scope, float halfWidth)
    {
        BspMapBuilder map;
        map.AddOneLeafWorld({}, 0, 0, {-halfWidth, -halfWidth, -256}, {halfWidth, halfWidth, 256});
        scope.LoadMap(map.Write());
    }
    void SetUp() override { ClearEntities(); }
    void TearDown() override
    {
        ClearEntities();
        SV_SetGameData(nullptr, 0, 0, nullptr, 0, nullptr, 0);
    }
    // The sectors read the game entities through the server's record of the game's array.
    static void ClearEntities()
    {
        std::memset(sv.svEntities, 0, sizeof(sv.svEntities));
        std::memset(g_entities, 0, sizeof(g_entities));
        SV_SetGameData(g_entities, MAX_GENTITY_COUNT, sizeof(game_entity_t), nullptr, 0, nullptr, 0);
    }

    // Links entity num with the box x0..x1, y0..y1 (z -10..10) through the temporary box model.
    static svEntity_t *Link(int num, float x0, float y0, float x1, float y1, int contents = kEntityContents)
    {
        entityShared_t *gent = &g_entities[num].r;
        gent->contents = contents;
        Vec3Set(gent->absmin, x0, y0, -10);
        Vec3Set(gent->absmax, x1, y1, 10);
        CM_LinkEntity(&sv.svEntities[num], gent->absmin, gent->absmax, CLIPHANDLE_TEMP_BOX);
        return &sv.svEntities[num];
    }

    static std::vector<int> Area(float x0, float y0, float x1, float y1, int mask = kEntityContents, int max = 64)
    {
        std::vector<int> list(max > 0 ? max : 1);
        const vec3_t mins = {x0, y0, -100};
        const vec3_t maxs = {x1, y1, 100};
        list.resize(CM_AreaEntities(mins, maxs, list.data(), max, mask));
        return list;
    }

    static const WorldSector &Sector(int index) { return cm_world.sectors[index]; }

    BspLoadScope m_scope;
};

} // namespace

TEST_F(CmWorld, TheRootSplitsTheLongerSide)
{
    LoadWorld(2048);
    EXPECT_EQ(1, Sector(1).tree.axis) << "y when the extents are equal";
    EXPECT_EQ(0.0f, Sector(1).tree.dist);
    EXPECT_EQ(2, cm_world.freeHead);
    EXPECT_EQ(3, Sector(2).tree.parent) << "the free list";
    EXPECT_EQ(0, Sector(CM_WORLD_SECTOR_COUNT - 1).tree.parent);
    EXPECT_EQ(-2049.0f, cm_world.mins[0]);
}

TEST_F(CmWorld, EntitiesSinkToTheDeepestSectorTheyFitAndUnlinkFreesIt)
{
    LoadWorld(2048);
    // A straddling entity stays in the root; one touching the split exactly straddles too.
    EXPECT_EQ(1, Link(9, 100, -10, 200, 10)->worldSector);
    EXPECT_EQ(1, Link(8, 100, 0, 200, 10)->worldSector);
    EXPECT_EQ(9, Sector(1).contents.entities) << "sorted by number: 8 first";

    // Relinked in place, still straddling: stored without touching the list.
    Link(9, 101, -9, 199, 9);
    EXPECT_EQ(1, sv.svEntities[9].worldSector);
    EXPECT_EQ(101.0f, sv.svEntities[9].linkmin[0]);
    EXPECT_EQ(10, sv.svEntities[8].nextEntityInWorldSector);

    // One wholly above y 0 goes one level down each time it is linked, until the regions get too
    // small to split.
    svEntity_t *ent = Link(3, 100, 100, 120, 120);
    const uint16_t first = ent->worldSector;
    EXPECT_NE(1, first);
    EXPECT_EQ(1, Sector(first).tree.parent);
    EXPECT_EQ(first, Sector(1).tree.child[0]);
    EXPECT_EQ(0, Sector(first).tree.axis) << "the region above y 0 is longer on x";
    int depth = 1;
    for (int i = 0; i < 10; ++i) {
        const uint16_t before = ent->worldSector;
        Link(3, 100, 100, 120, 120);
        if (ent->worldSector == before)
            break;
        EXPECT_EQ(before, Sector(ent->worldSector).tree.parent);
        ++depth;
    }
    EXPECT_GE(depth, 3);
    EXPECT_EQ(-1, Sector(1).contents.contentsEntities) << "with the clip model's contents";
    EXPECT_EQ(4, Sector(ent->worldSector).contents.entities);

    // Unlinking the last entity below the root frees every sector it made.
    CM_UnlinkEntity(ent);
    EXPECT_EQ(0, ent->worldSector);
    EXPECT_EQ(0, Sector(1).tree.child[0]);
    EXPECT_EQ(0, Sector(1).tree.child[1]);
    EXPECT_EQ(first, cm_world.freeHead) << "the first sector made is freed last";
    EXPECT_EQ(-1, Sector(1).contents.contentsEntities) << "9 and 8 remain";
    CM_UnlinkEntity(&sv.svEntities[9]);
    CM_UnlinkEntity(&sv.svEntities[8]);
    EXPECT_EQ(0, Sector(1).contents.contentsEntities);
    EXPECT_EQ(0, Sector(1).contents.entities);
    CM_UnlinkEntity(ent);
}

TEST_F(CmWorld, AMapOf500UnitsNeverSplits)
{
    LoadWorld(250);
    for (int num = 0; num < 20; ++num) {
        const float x = -240.0f + 24.0f * num;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(1, Link(num, x, x, x + 1, x + 1)->worldSector);
    }
    EXPECT_EQ(2, cm_world.freeHead);
    EXPECT_EQ(0, Sector(1).tree.child[0]);
    EXPECT_EQ(20u, Area(-300, -300, 300, 300).size());
}

// The region a child would take spans the whole width on x: 512 units is still too small to
// split, a unit more is not.
TEST_F(CmWorld, ARegionOfExactly512UnitsIsNotSplit)
{
    struct Row {
        float halfWidth;
        bool splits;
    };
    for (const Row row : {Row{255.0f, false}, Row{255.5f, true}}) {
        BspLoadScope scope;
        LoadWorldInto(scope, row.halfWidth);
        ASSERT_EQ(2.0f * (row.halfWidth + 1.0f), cm_world.maxs[0] - cm_world.mins[0]);
        const uint16_t sector = Link(3, 10, 10, 20, 20)->worldSector;
        EXPECT_EQ(row.splits, sector != 1) << row.halfWidth;
        CM_UnlinkEntity(&sv.svEntities[3]);
        ClearEntities();
    }
}

TEST_F(CmWorld, AreaQueriesListEachSectorThenItsChildren)
{
    LoadWorld(2048);
    Link(3, 100, 100, 120, 120);     // above y 0: child 0
    Link(1, 100, -200, 120, -180);   // below: child 1
    Link(9, -50, -10, 50, 10);       // straddling: the root
    Link(5, 1000, 1000, 1010, 1010); // above, elsewhere
    Link(6, 300, 300, 310, 310, 1);  // other contents
    const std::vector<int> all = Area(-2000, -2000, 2000, 2000);
    ASSERT_EQ(4u, all.size());
    EXPECT_EQ(9, all[0]);
    EXPECT_EQ(1, all.back()) << "child 1 comes last";
    EXPECT_EQ((std::vector<int>{3}), Area(90, 90, 100, 100)) << "touching counts";
    EXPECT_TRUE(Area(121, 121, 130, 130).empty());
    EXPECT_EQ((std::vector<int>{6}), Area(-2000, -2000, 2000, 2000, 1));
    EXPECT_TRUE(Area(-2000, -2000, 2000, 2000, 0x4).empty());

    // The game entity's bounds decide, not the bounds it was linked with.
    g_entities[3].r.absmin[0] = 500;
    g_entities[3].r.absmax[0] = 510;
    EXPECT_TRUE(Area(90, 90, 130, 130).empty());
    EXPECT_EQ((std::vector<int>{3}), Area(500, 100, 500, 100));
}

TEST_F(CmWorld, AFullAreaListIsReportedOncePerBranch)
{
    LoadWorld(2048);
    Link(3, 100, 100, 120, 120);
    Link(1, 100, -200, 120, -180);
    Link(9, -50, -10, 50, 10);
    const dvar_t *developer = Dvar_FindByName("developer");
    const int saved = developer ? Dvar_GetInt(developer) : 0;
    EngineEnv_SetInt("developer", 1);
    {
        EnginePrintCapture print;
        EXPECT_EQ((std::vector<int>{9}), Area(-2000, -2000, 2000, 2000, kEntityContents, 1));
        EXPECT_EQ(2, print.Count("CM_AreaEntities: MAXCOUNT\n")) << "once under each child";
        print.Clear();
        EXPECT_TRUE(Area(-2000, -2000, 2000, 2000, kEntityContents, 0).empty());
        EXPECT_EQ(1, print.Count("CM_AreaEntities: MAXCOUNT\n")) << "the root's entity; its children are not walked";
    }
    EngineEnv_SetInt("developer", saved);
}

TEST_F(CmWorld, UnlinkingRecomputesTheContentsAbove)
{
    LoadWorld(2048);
    // Clip models of other contents than the temporary box's all bits.
    CollisionModel *box = CM_ClipHandleToModel(CLIPHANDLE_TEMP_BOX);
    box->leaf.brushContents = 0x100;
    Link(3, -10, -10, 10, 10, 0x10);
    box->leaf.brushContents = 0x200;
    Link(4, -10, -10, 10, 10, 0x20);
    EXPECT_EQ(0x330, Sector(1).contents.contentsEntities);
    CM_UnlinkEntity(&sv.svEntities[4]);
    EXPECT_EQ(0x110, Sector(1).contents.contentsEntities);

    // A clip model without contents unlinks the entity.
    box->leaf.brushContents = 0;
    Link(3, -10, -10, 10, 10, 0x10);
    box->leaf.brushContents = -1;
    EXPECT_EQ(0, sv.svEntities[3].worldSector);
    EXPECT_EQ(0, Sector(1).contents.contentsEntities);
    EXPECT_TRUE(Area(-2000, -2000, 2000, 2000, -1).empty());
}

TEST_F(CmWorld, StaticModelsLinkOnceAndNeverFree)
{
    BspMapBuilder map;
    map.AddOneLeafWorld({}, 0, 0, {-2048, -2048, -256}, {2048, 2048, 256});
    m_scope.LoadMap(map.Write());
    ClipStaticModel models[3] = {};
    const float boxes[3][4] = {{100, 100, 110, 110}, {-10, -10, 10, 10}, {100, 100, 110, 110}};
    for (int i = 0; i < 3; ++i) {
        models[i].contents = i == 1 ? 0 : 0x40;
        Vec3Set(models[i].absmin, boxes[i][0], boxes[i][1], 0);
        Vec3Set(models[i].absmax, boxes[i][2], boxes[i][3], 10);
    }
    cm.numStaticModels = 3;
    cm.staticModelList = models;
    CM_LinkWorld();
    EXPECT_EQ(0x40, Sector(1).contents.contentsStaticModels);
    EXPECT_EQ(0, Sector(1).contents.staticModels) << "model 1 has no contents and takes part in nothing";
    const auto holder = [] {
        for (int index = 1; index < CM_WORLD_SECTOR_COUNT; ++index) {
            if (Sector(index).contents.staticModels)
                return index;
        }
        return 0;
    };
    const int sector = holder();
    ASSERT_GT(sector, 1) << "sunk below the root";
    EXPECT_EQ(1, Sector(sector).contents.staticModels) << "model 0 first";
    EXPECT_EQ(3, models[0].writable.nextModelInWorldSector);
    EXPECT_EQ(0, models[2].writable.nextModelInWorldSector);

    // An entity that sorts them one level further down and leaves does not free their sector.
    svEntity_t *ent = Link(7, 100, 100, 110, 110);
    CM_UnlinkEntity(ent);
    const int after = holder();
    ASSERT_NE(sector, after);
    EXPECT_EQ(sector, Sector(after).tree.parent);
    EXPECT_EQ(1, Sector(after).contents.staticModels);
    EXPECT_EQ(0x40, Sector(after).contents.contentsStaticModels);
    cm.numStaticModels = 0;
    cm.staticModelList = nullptr;
}
