// The server collision worlds of the dynamic entities over a room map widened to 8192 units:
// crates placed as brush dynents fill the sector tree, leave it again, answer area queries and
// stop point and capsule traces.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "DynEntity/dynent.h"
#include "DynEntity/dynent_coll.h"
#include "DynEntity/dynent_server.h"
#include "qcommon/cm_local.h"
#include "qcommon/cm_traceresults.h"
#include "support/bsp_writer.h"
#include "support/files_test_support.h"
#include "support/xmodel_writer.h"
#include "universal/com_vector.h"

namespace {

constexpr float kWorldHalf = 4096.0f;

std::string Crate(float x, float y, const char *type = "clutter")
{
    return "{\n\"classname\" \"dyn_brushmodel\"\n\"model\" \"*1\"\n\"type\" \"" + std::string(type) +
           "\"\n\"origin\" \"" + std::to_string(x) + " " + std::to_string(y) + " 0\"\n}\n";
}

class DynEntCollTest : public ::testing::Test {
protected:
    // The crates, in this order as brush ids 0, 1, ..., linked into the server worlds.
    void Load(const std::vector<std::pair<float, float>> &crates)
    {
        BspMapBuilder map = BspMapBuilder::Room();
        Vec3Set(map.models[0].mins, -kWorldHalf, -kWorldHalf, -16.0f);
        Vec3Set(map.models[0].maxs, kWorldHalf, kWorldHalf, 144.0f);
        map.entities = "{\n\"classname\" \"worldspawn\"\n}\n";
        for (const auto &[x, y] : crates)
            map.entities += Crate(x, y);
        m_scope.emplace();
        m_scope->LoadMap(map.Write());
        DynEntSv_InitEntities();
    }
    static uint16_t SectorOf(int id) { return DynEnt_GetEntityColl(DYNENT_COLL_SERVER_BRUSH, id)->sector; }
    static DynEntityCollSector *Sector(int index) { return DynEnt_GetCollSector(DYNENT_COLL_SERVER_BRUSH, index); }
    static TraceResults Trace(const vec3_t start, const vec3_t end, const vec3_t halfExtents = nullptr)
    {
        DynEntityClip clip = {};
        Vec3Copy(start, clip.extents.start);
        Vec3Copy(end, clip.extents.end);
        CM_CalcTraceExtents(&clip.extents);
        if (halfExtents)
            Vec3Copy(halfExtents, clip.halfExtents);
        clip.contentmask = 0x280E833;
        clip.traceModels = true;
        TraceResults results = {};
        results.fraction = 1.0f;
        if (halfExtents)
            DynEntSv_CapsuleTrace(&clip, &results);
        else
            DynEntSv_PointTrace(&clip, &results);
        return results;
    }

    std::optional<BspLoadScope> m_scope;
};

TEST_F(DynEntCollTest, EntitiesSinkIntoSplitSectorsAndEmptySectorsReturnToTheFreeList)
{
    // 0 straddles the root's plane (y = 0); 1 and 2 lie above it and right of x = 0.
    Load({{0.0f, 0.0f}, {1000.0f, 2000.0f}, {1000.0f, 2500.0f}});
    EXPECT_EQ(1, SectorOf(0));
    EXPECT_EQ(1, Sector(1)->tree.axis);
    const uint16_t above = Sector(1)->tree.child[0];
    ASSERT_NE(0, above);
    EXPECT_EQ(0, Sector(above)->tree.axis);
    EXPECT_EQ(0.0f, Sector(above)->tree.dist);
    // Linking 2 sorted that sector: both crates went down into its right half, which splits on y
    // in the middle of its node box and has not been sorted since.
    const uint16_t right = Sector(above)->tree.child[0];
    ASSERT_NE(0, right);
    EXPECT_EQ(1, Sector(right)->tree.axis);
    EXPECT_GT(Sector(right)->tree.dist, 2000.0f);
    EXPECT_EQ(right, SectorOf(1));
    EXPECT_EQ(right, SectorOf(2));
    EXPECT_EQ(0, Sector(right)->tree.child[0]);
    EXPECT_EQ(BSP_ROOM_CONTENTS_SOLID, Sector(1)->contents);
    EXPECT_TRUE(DynEnt_GetServerEntity(2, DYNENT_DRAW_BRUSH)->flags & DYNENT_SV_LINKED);

    // A box that still straddles the root plane only moves the link box.
    const vec3_t mins = {-20.0f, -20.0f, 0.0f};
    const vec3_t maxs = {20.0f, 20.0f, 40.0f};
    DynEnt_LinkEntity(DYNENT_COLL_SERVER_BRUSH, 0, mins, maxs);
    EXPECT_EQ(1, SectorOf(0));
    EXPECT_EQ(40.0f, DynEnt_GetEntityColl(DYNENT_COLL_SERVER_BRUSH, 0)->linkMaxs[2]);

    DynEnt_UnlinkEntity(DYNENT_COLL_SERVER_BRUSH, 2);
    DynEnt_UnlinkEntity(DYNENT_COLL_SERVER_BRUSH, 1);
    EXPECT_EQ(0, SectorOf(1));
    EXPECT_FALSE(DynEnt_GetServerEntity(1, DYNENT_DRAW_BRUSH)->flags & DYNENT_SV_LINKED);
    EXPECT_EQ(0, Sector(1)->tree.child[0]);
    EXPECT_EQ(BSP_ROOM_CONTENTS_SOLID, Sector(1)->contents);
    // Every sector but the root is free again: the free list runs 1022 long.
    // The sector freed last heads the list.
    int freeCount = 0;
    uint16_t next = above;
    while (next && freeCount < DYNENT_COLL_SECTOR_COUNT) {
        ++freeCount;
        next = Sector(next)->tree.parent;
    }
    EXPECT_EQ(DYNENT_COLL_SECTOR_COUNT - 2, freeCount);
    DynEnt_UnlinkEntity(DYNENT_COLL_SERVER_BRUSH, 0);
    EXPECT_EQ(0u, Sector(1)->contents);
}

TEST_F(DynEntCollTest, AreaQueriesStopAtTheirCapacityAndFindOnlyTouchedEntities)
{
    Load({{0.0f, 0.0f}, {1000.0f, 2000.0f}, {1000.0f, 2500.0f}, {-3000.0f, -3000.0f}});
    const vec3_t allMins = {-kWorldHalf, -kWorldHalf, -100.0f};
    const vec3_t allMaxs = {kWorldHalf, kWorldHalf, 100.0f};
    uint16_t list[8];
    EXPECT_EQ(4, DynEntSv_AreaEntities(DYNENT_COLL_SERVER_BRUSH, allMins, allMaxs, 1, 8, list));
    EXPECT_EQ(2, DynEntSv_AreaEntities(DYNENT_COLL_SERVER_BRUSH, allMins, allMaxs, 1, 2, list));
    EXPECT_EQ(0, DynEntSv_AreaEntities(DYNENT_COLL_SERVER_BRUSH, allMins, allMaxs, 0x20, 8, list));
    // Touching the side counts.
    const vec3_t mins = {1016.0f, 2400.0f, 0.0f};
    const vec3_t maxs = {1100.0f, 2600.0f, 10.0f};
    ASSERT_EQ(1, DynEntSv_AreaEntities(DYNENT_COLL_SERVER_BRUSH, mins, maxs, 1, 8, list));
    EXPECT_EQ(2, list[0]);
}

TEST_F(DynEntCollTest, PointAndCapsuleTracesStopAtTheNearestBrushDynEnt)
{
    Load({{0.0f, 0.0f}, {1000.0f, 2000.0f}});
    const vec3_t start = {1000.0f, 2000.0f, 100.0f};
    const vec3_t end = {1000.0f, 2000.0f, -8.0f};
    TraceResults hit = Trace(start, end);
    EXPECT_EQ(TRACE_HITTYPE_DYNENT_BRUSH, hit.hitType);
    EXPECT_EQ(1, hit.hitId);
    EXPECT_NEAR((100.0f - 32.0f) / 108.0f, hit.fraction, 0.01f);
    EXPECT_FLOAT_EQ(1.0f, hit.normal[2]);
    int drawType = -1;
    EXPECT_EQ(1, Trace_GetDynEntHitId(&hit, &drawType));
    EXPECT_EQ(DYNENT_DRAW_BRUSH, drawType);

    // A path that crosses sector planes on its way, past the crate in the root, still meets the
    // one beyond them.
    const vec3_t across = {-500.0f, -500.0f, 16.0f};
    const vec3_t toCrate = {1000.0f, 2000.0f, 16.0f};
    hit = Trace(across, toCrate);
    EXPECT_EQ(TRACE_HITTYPE_DYNENT_BRUSH, hit.hitType);
    EXPECT_EQ(1, hit.hitId);

    // A box 8 wide meets the crate 8 units sooner than the point path beside it misses it.
    const vec3_t besideStart = {1000.0f - 20.0f, 1900.0f, 16.0f};
    const vec3_t besideEnd = {1000.0f - 20.0f, 2100.0f, 16.0f};
    EXPECT_EQ(TRACE_HITTYPE_NONE, Trace(besideStart, besideEnd).hitType);
    const vec3_t half = {8.0f, 8.0f, 8.0f};
    hit = Trace(besideStart, besideEnd, half);
    EXPECT_EQ(TRACE_HITTYPE_DYNENT_BRUSH, hit.hitType);
    EXPECT_EQ(1, hit.hitId);
    EXPECT_NEAR((2000.0f - 16.0f - 8.0f - 1900.0f) / 200.0f, hit.fraction, 0.01f);

    // A trace already stopped goes no further.
    DynEntityClip clip = {};
    TraceResults stopped = {};
    DynEntSv_PointTrace(&clip, &stopped);
    EXPECT_EQ(TRACE_HITTYPE_NONE, stopped.hitType);
}

TEST_F(DynEntCollTest, TheClientWalkSeesOnlySolidVisibleEntitiesNearThePath)
{
    Load({{0.0f, 0.0f}});
    DynEntityClient *client = DynEnt_GetClientEntity(0, DYNENT_DRAW_BRUSH);
    DynEntityPose *pose = DynEnt_GetClientPose(0, DYNENT_DRAW_BRUSH);
    const DynEntityDef *def = DynEnt_GetEntityDef(0, DYNENT_DRAW_BRUSH);
    memcpy(pose->quat, def->quat, sizeof(pose->quat));
    Vec3Copy(def->origin, pose->origin);
    pose->radius = 30.0f;
    const DynEntityColl *serverColl = DynEnt_GetEntityColl(DYNENT_COLL_SERVER_BRUSH, 0);
    DynEnt_LinkEntity(DYNENT_COLL_CLIENT_BRUSH, 0, serverColl->linkMins, serverColl->linkMaxs);
    EXPECT_TRUE(client->flags & DYNENT_CL_LINKED);
    auto trace = [] {
        DynEntityClip clip = {};
        Vec3Set(clip.extents.start, 0.0f, 0.0f, 100.0f);
        Vec3Set(clip.extents.end, 0.0f, 0.0f, 8.0f);
        CM_CalcTraceExtents(&clip.extents);
        clip.contentmask = 1;
        TraceResults results = {};
        results.fraction = 1.0f;
        DynEntCl_PointTrace(&clip, &results);
        return results.hitType;
    };
    uint16_t list[4];
    const vec3_t mins = {-1.0f, -1.0f, 0.0f};
    const vec3_t maxs = {1.0f, 1.0f, 1.0f};
    client->flags |= DYNENT_CL_SOLID;
    EXPECT_EQ(TRACE_HITTYPE_NONE, trace());
    EXPECT_EQ(0, DynEntCl_AreaEntities(DYNENT_COLL_CLIENT_BRUSH, mins, maxs, 1, 4, list));
    client->flags |= DYNENT_CL_VISIBLE;
    EXPECT_EQ(TRACE_HITTYPE_DYNENT_BRUSH, trace());
    EXPECT_EQ(1, DynEntCl_AreaEntities(DYNENT_COLL_CLIENT_BRUSH, mins, maxs, 1, 4, list));
    // The pose's sphere is tested first: one far from the path hides the entity.
    Vec3Set(pose->origin, 0.0f, 0.0f, -500.0f);
    EXPECT_EQ(TRACE_HITTYPE_NONE, trace());
    DynEnt_UnlinkEntity(DYNENT_COLL_CLIENT_BRUSH, 0);
    EXPECT_FALSE(client->flags & DYNENT_CL_LINKED);
}

// A model dynent: the two-bone fixture model, whose hit-trace surfaces face -x at x = -8 in its
// frame, placed at (40, 40, 0) turned by 90 degrees of yaw, so they face -y at y = 32.
class DynEntModelCollTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_fs.Begin({.looseFiles = true});
        XModelFixture::WriteTwoBoneModel(m_fs, "main_shared/");
        BspMapBuilder map = BspMapBuilder::Room();
        map.entities = "{\n\"classname\" \"worldspawn\"\n}\n"
                       "{\n\"classname\" \"dyn_model\"\n\"model\" \"xmodel/twobone\"\n\"type\" \"destruct\"\n"
                       "\"health\" \"10\"\n\"origin\" \"40 40 0\"\n\"angles\" \"0 90 0\"\n}\n";
        m_scope.emplace();
        m_scope->LoadMap(map.Write());
        DynEntSv_InitEntities();
    }
    void TearDown() override
    {
        m_scope.reset();
        m_fs.Stop();
    }
    static TraceResults Trace(bool traceModels)
    {
        DynEntityClip clip = {};
        Vec3Set(clip.extents.start, 40.0f, 0.0f, 8.0f);
        Vec3Set(clip.extents.end, 40.0f, 80.0f, 8.0f);
        CM_CalcTraceExtents(&clip.extents);
        clip.contentmask = -1;
        clip.traceModels = traceModels;
        TraceResults results = {};
        results.fraction = 1.0f;
        DynEntSv_PointTrace(&clip, &results);
        return results;
    }

    FilesTestFileSystem m_fs;
    std::optional<BspLoadScope> m_scope;
};

TEST_F(DynEntModelCollTest, AModelDynEntStopsOnlyTracesThatTraceModels)
{
    ASSERT_EQ(1, DynEnt_GetEntityCount(DYNENT_COLL_SERVER_MODEL));
    EXPECT_TRUE(DynEnt_GetServerEntity(0, DYNENT_DRAW_MODEL)->flags & DYNENT_SV_LINKED);
    const TraceResults hit = Trace(true);
    EXPECT_EQ(TRACE_HITTYPE_DYNENT_MODEL, hit.hitType);
    EXPECT_EQ(0, hit.hitId);
    EXPECT_NEAR(32.0f / 80.0f, hit.fraction, 0.01f);
    EXPECT_NEAR(-1.0f, hit.normal[1], 1e-4f);
    EXPECT_EQ(TRACE_HITTYPE_NONE, Trace(false).hitType);
    // Destroyed, it leaves the server's collision.
    const vec3_t zero = {0.0f, 0.0f, 0.0f};
    DynEntSv_EntityDamage(0, DYNENT_DRAW_MODEL, zero, zero, 10, false);
    EXPECT_EQ(TRACE_HITTYPE_NONE, Trace(true).hitType);
}

} // namespace
