#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "qcommon/cm_trace_test_support.h"
#include "qcommon/cm_world.h"
#include "qcommon/cm_worldtrace.h"
#include "server/server.h"
#include "server/sv_world.h"
#include "support/game_entity_table.h"

namespace {

constexpr int kEntityContents = 0x2000000;
// In the root (it straddles y = 0), in the root's child above y = 0, and one level below the
// root's child below y = 0 (on its side x < 0).
constexpr int kRoot = 3;
constexpr int kAbove = 7;
constexpr int kBelow = 9;

// The entities a walk hands to the per-entity tests, in order, through the filter; the filter's
// answer decides whether the test then runs.
std::vector<int> g_visits;
int32_t g_accept;

int32_t RecordVisit(int32_t entityNum)
{
    g_visits.push_back(entityNum);
    return g_accept;
}

// A world 4,098 units wide whose root splits at y = 0, with the three entities linked: each a
// brush model, the map's 20-unit cube, at the centre of its linked bounds.
class CmWorldTrace : public testing::Test {
protected:
    void SetUp() override
    {
        Clear();
        BspMapBuilder map;
        const int solid = map.AddMaterial("solid", 0, kEntityContents);
        const int cube = map.AddBrush({-10, -10, -10}, {10, 10, 10}, solid);
        map.AddOneLeafWorld({}, 0, 0, {-2048, -2048, -256}, {2048, 2048, 256});
        map.AddModel({-10, -10, -10}, {10, 10, 10}, cube, 1);
        m_scope.LoadMap(map.Write());
        Link(kRoot, -10, -10, 10, 10);
        Link(kAbove, 900, 100, 950, 150);
        Link(kBelow, -950, -150, -900, -100);
        Link(kBelow, -950, -150, -900, -100);
    }
    void TearDown() override { Clear(); }
    static void Clear()
    {
        g_visits.clear();
        g_accept = 0;
    }
    void Link(int num, float x0, float y0, float x1, float y1)
    {
        game_entity_t *gent = m_entities.Entity(num);
        gent->r.contents = kEntityContents;
        gent->r.isBrushModel = 1;
        gent->s.index = kCubeModel;
        Vec3Set(gent->r.absmin, x0, y0, -10);
        Vec3Set(gent->r.absmax, x1, y1, 10);
        Vec3Set(gent->r.currentOrigin, (x0 + x1) * 0.5f, (y0 + y1) * 0.5f, 0);
        CM_LinkEntity(&sv.svEntities[num], gent->r.absmin, gent->r.absmax, kCubeModel);
    }
    // The parts both clip records share: the path and the entities' contents.
    template <class Clip> static Clip ClipOf(const BspVec3 &start, const BspVec3 &end)
    {
        Clip clip;
        std::memset(&clip, 0, sizeof(clip));
        Vec3Copy(start.data(), clip.extents.start);
        Vec3Copy(end.data(), clip.extents.end);
        CM_CalcTraceExtents(&clip.extents);
        clip.contentmask = kEntityContents;
        clip.ignoreEntityNum[0] = ENTITYNUM_NONE;
        clip.ignoreEntityNum[1] = ENTITYNUM_NONE;
        return clip;
    }
    // Box traces go through the recording filter.
    static moveclip_t MoveClip(const BspVec3 &start, const BspVec3 &end, float half = 8)
    {
        moveclip_t clip = ClipOf<moveclip_t>(start, end);
        Vec3Set(clip.mins, -half, -half, -half);
        Vec3Set(clip.maxs, half, half, half);
        Vec3Set(clip.outerSize, half + 1, half + 1, half + 1);
        clip.passEntityNum = ENTITYNUM_NONE;
        clip.passOwnerNum = -1;
        clip.filter = RecordVisit;
        return clip;
    }
    static pointtrace_t PointClip(const BspVec3 &start, const BspVec3 &end)
    {
        return ClipOf<pointtrace_t>(start, end);
    }
    static std::vector<int> TakeVisits()
    {
        std::vector<int> visits;
        visits.swap(g_visits);
        return visits;
    }

    static constexpr clipHandle_t kCubeModel = 1;
    GameEntityTableScope m_entities;
    BspLoadScope m_scope;
};

using Visits = std::vector<int>;

} // namespace

TEST_F(CmWorldTrace, APathInTheSplitPlaneGoesAboveForPointsAndBothWaysWholeForBoxes)
{
    ASSERT_EQ(1, sv.svEntities[kRoot].worldSector);
    ASSERT_EQ(cm_world.sectors[1].tree.child[0], sv.svEntities[kAbove].worldSector);
    const uint16_t below = cm_world.sectors[1].tree.child[1];
    ASSERT_EQ(cm_world.sectors[below].tree.child[1], sv.svEntities[kBelow].worldSector);
    const BspVec3 start = {-1000, 0, 0};
    const BspVec3 end = {1000, 0, 0};

    IgnoreEntParams params;
    IgnoreEntParams_Init(&params);
    params.filter = RecordVisit;
    const pointtrace_t point = PointClip(start, end);
    TraceResults trace = CmTest_Cleared();
    CM_PointTraceToEntities(&point, &trace, &params);
    EXPECT_EQ((Visits{kRoot, kAbove}), TakeVisits());

    const moveclip_t box = MoveClip(start, end);
    CM_ClipMoveToEntities(&box, &trace);
    EXPECT_EQ((Visits{kRoot, kAbove, kBelow}), TakeVisits());
    EXPECT_EQ(1.0f, trace.fraction) << "the filter turned every test away";
}

TEST_F(CmWorldTrace, TraceWalksGoNearSideFirstAndStopPastTheNearestHit)
{
    // Moving up through y = 0: the side below first.
    const moveclip_t clip = MoveClip({0, -1000, 0}, {0, 1000, 0});
    TraceResults trace = CmTest_Cleared();
    CM_ClipMoveToEntities(&clip, &trace);
    EXPECT_EQ((Visits{kRoot, kBelow, kAbove}), TakeVisits());
    // With the world already hit at the start, no piece past the root's split is walked.
    trace = CmTest_Cleared(0.0f);
    CM_ClipMoveToEntities(&clip, &trace);
    EXPECT_EQ((Visits{kRoot}), TakeVisits());
    // A mask the sectors do not carry enters nothing.
    moveclip_t water = clip;
    water.contentmask = kCmTestWater;
    trace = CmTest_Cleared();
    CM_ClipMoveToEntities(&water, &trace);
    EXPECT_TRUE(TakeVisits().empty());
}

TEST_F(CmWorldTrace, TracesHitTheEntitiesTheyReach)
{
    g_accept = 1;
    // Along y = 125 through the entity above the split, from its -x side.
    const moveclip_t clip = MoveClip({0, 125, 0}, {1000, 125, 0});
    TraceResults trace = CmTest_Cleared();
    CM_ClipMoveToEntities(&clip, &trace);
    EXPECT_LT(trace.fraction, 1.0f);
    EXPECT_EQ(TRACE_HITTYPE_ENTITY, trace.hitType);
    EXPECT_EQ(kAbove, trace.hitId);

    const pointtrace_t point = PointClip({0, 125, 0}, {1000, 125, 0});
    IgnoreEntParams params;
    IgnoreEntParams_Init(&params);
    TraceResults pointTrace = CmTest_Cleared();
    CM_PointTraceToEntities(&point, &pointTrace, &params);
    EXPECT_EQ(kAbove, pointTrace.hitId);
    EXPECT_LT(trace.fraction, pointTrace.fraction) << "the box reaches it first";
}

TEST_F(CmWorldTrace, SightWalksReturnTheFirstBlocker)
{
    // Through the root's entity, and past it through the one above the split.
    const moveclip_t through = MoveClip({-1000, 0, 0}, {1000, 0, 0});
    EXPECT_EQ(-1, CM_ClipSightTraceToEntities(&through));
    const moveclip_t past = MoveClip({-1000, 125, 0}, {1000, 125, 0});
    EXPECT_EQ(-1, CM_ClipSightTraceToEntities(&past));
    const moveclip_t clearBox = MoveClip({-1000, 300, 0}, {1000, 300, 0});
    EXPECT_EQ(0, CM_ClipSightTraceToEntities(&clearBox));
    EXPECT_TRUE(TakeVisits().empty()) << "sight tests take no filter";

    const pointtrace_t point = PointClip({-1000, 125, 0}, {1000, 125, 0});
    EXPECT_EQ(-1, CM_PointSightTraceToEntities(&point));
    const pointtrace_t below = PointClip({-1000, -125, 0}, {-800, -125, 0});
    EXPECT_EQ(-1, CM_PointSightTraceToEntities(&below));
    const pointtrace_t clear = PointClip({-1000, 300, 0}, {1000, 300, 0});
    EXPECT_EQ(0, CM_PointSightTraceToEntities(&clear));
}
