// The box slide move and the step slide move: free flight with averaged gravity, the corner
// crease and the wedge, stairs by stance, other players' heads, ledges, the stepping footstep
// rule and a timed knock through a collision.
#include <gtest/gtest.h>

#include <cstring>

#include "bgame/bg_pmove.h"
#include "bgame/bg_slidemove.h"
#include "bgame/bg_test_support.h"
#include "physics/phys_gjk_geoms.h"
#include "support/pmove_fake_world.h"
#include "universal/com_vector.h"

namespace {

class SlideMoveTest : public PmoveStepTest {
protected:
    void SetUp() override
    {
        PmoveStepTest::SetUp();
        InitStep(10000, 10100, 0.1f);
    }

    // Standing on flat ground at z.
    PmoveFakeWorld m_world;
};

TEST_F(SlideMoveTest, FreeFlightReturns0AndAveragesGravityOverTheStep)
{
    Vec3Set(m_ps.velocity, 100.0f, -50.0f, 40.0f);
    EXPECT_EQ(0, PM_SlideMove(&m_pm, &m_pml, 1));
    const float endZ = 40.0f - 800.0f * 0.1f;
    EXPECT_FLOAT_EQ(10.0f, m_ps.origin[0]);
    EXPECT_FLOAT_EQ(-5.0f, m_ps.origin[1]);
    EXPECT_FLOAT_EQ((40.0f + endZ) * 0.5f * 0.1f, m_ps.origin[2]);
    EXPECT_FLOAT_EQ(endZ, m_ps.velocity[2]);
}

TEST_F(SlideMoveTest, CornerSlidesDownTheCreaseAndTheFloorWedgesIt)
{
    const vec3_t wallYMins = {-1024.0f, 20.0f, -512.0f};
    const vec3_t wallYMaxs = {1024.0f, 1044.0f, 512.0f};
    m_world.AddWallAtX(20.0f);
    m_world.AddBox(wallYMins, wallYMaxs);
    m_ps.origin[2] = 100.0f;
    Vec3Set(m_ps.velocity, 200.0f, 200.0f, -100.0f);
    EXPECT_EQ(1, PM_SlideMove(&m_pm, &m_pml, 0));
    // Along the vertical crease of the two walls: down, without sideways speed.
    EXPECT_NEAR(0.0f, m_ps.velocity[0], 0.5f);
    EXPECT_NEAR(0.0f, m_ps.velocity[1], 0.5f);
    EXPECT_LT(m_ps.velocity[2], -90.0f);
    EXPECT_LT(m_ps.origin[2], 100.0f);

    // With the floor just below, a third plane opposes the crease: stopped dead.
    m_world.AddFloor(95.0f);
    Vec3Set(m_ps.origin, 0.0f, 0.0f, 100.0f);
    Vec3Set(m_ps.velocity, 200.0f, 200.0f, -100.0f);
    EXPECT_EQ(1, PM_SlideMove(&m_pm, &m_pml, 0));
    EXPECT_EQ(0.0f, Vec3Length(m_ps.velocity));
}

TEST_F(SlideMoveTest, TimedKnockKeepsItsVelocityThroughAHit)
{
    m_world.AddWallAtX(20.0f);
    m_ps.origin[2] = 100.0f;
    Vec3Set(m_ps.velocity, 300.0f, 40.0f, 0.0f);
    m_ps.pm_time = 100;
    EXPECT_EQ(1, PM_SlideMove(&m_pm, &m_pml, 0));
    EXPECT_EQ(300.0f, m_ps.velocity[0]);
    EXPECT_EQ(40.0f, m_ps.velocity[1]);
    EXPECT_LT(m_ps.origin[0], 5.0f);
}

TEST_F(SlideMoveTest, SixteenUnitStairIsClimbedWalkingButNotProne)
{
    m_world.AddFloor(0.0f);
    m_world.AddStep(20.0f, 1024.0f, 0.0f, 16.0f);
    struct Case {
        int pmFlags;
        float endZ;
    };
    for (const Case &c : {Case{0, 16.0f}, Case{PMF_PRONE, 0.0f}}) {
        Vec3Set(m_ps.origin, 0.0f, 0.0f, 0.0f);
        StandOnGround();
        Vec3Set(m_ps.velocity, 200.0f, 0.0f, 0.0f);
        m_ps.pm_flags = c.pmFlags;
        PM_StepSlideMove(&m_pm, &m_pml, 0);
        EXPECT_NEAR(c.endZ, m_ps.origin[2], 0.2f) << c.pmFlags;
    }
}

TEST_F(SlideMoveTest, AnotherPlayersHeadIsNeverSteppedOn)
{
    m_world.AddFloor(0.0f);
    const vec3_t headMins = {20.0f, -15.0f, 0.0f};
    const vec3_t headMaxs = {50.0f, 15.0f, 12.0f};
    m_world.AddBox(headMins, headMaxs, 0, FAKE_CONTENTS_SOLID, 5);
    StandOnGround();
    Vec3Set(m_ps.velocity, 200.0f, 0.0f, 0.0f);
    PM_StepSlideMove(&m_pm, &m_pml, 0);
    EXPECT_NEAR(0.0f, m_ps.origin[2], 0.2f);
    EXPECT_LT(m_ps.origin[0], 5.1f);
}

TEST_F(SlideMoveTest, LedgeDropsUpToNineUnitsKeepThePlayerOnTheGround)
{
    struct Case {
        float height;
        float endZ;
    };
    for (const Case &c : {Case{8.0f, -8.0f}, Case{10.0f, 0.0f}}) {
        PmoveFakeWorld world;
        world.AddFloor(-c.height);
        world.AddStep(-1024.0f, 0.0f, -c.height, c.height);
        Vec3Set(m_ps.origin, -16.0f, 0.0f, 0.0f);
        StandOnGround();
        Vec3Set(m_ps.velocity, 400.0f, 0.0f, 0.0f);
        PM_StepSlideMove(&m_pm, &m_pml, 0);
        EXPECT_NEAR(c.endZ, m_ps.origin[2], 0.2f) << c.height;
    }
}

TEST_F(SlideMoveTest, SteppingUpAdvancesTheBobCycleByTheStepHeight)
{
    struct Case {
        float height;
        int bobAdvance;
    };
    for (const Case &c : {Case{3.0f, 0}, Case{4.0f, 9}, Case{8.0f, 12}, Case{16.0f, 12}}) {
        PmoveFakeWorld world;
        world.AddFloor(0.0f);
        world.AddStep(20.0f, 1024.0f, 0.0f, c.height);
        Vec3Set(m_ps.origin, 0.0f, 0.0f, 0.0f);
        StandOnGround();
        Vec3Set(m_ps.velocity, 200.0f, 0.0f, 0.0f);
        m_ps.bobCycle = 250;
        m_pm.stepTime = 0;
        m_pm.stepChange = 0.0f;
        PM_StepSlideMove(&m_pm, &m_pml, 0);
        EXPECT_EQ((250 + c.bobAdvance) & 0xFF, m_ps.bobCycle) << c.height;
        // The view smoothing takes the step once per command time.
        EXPECT_EQ(10100, m_pm.stepTime) << c.height;
        EXPECT_NEAR(c.height, m_pm.stepChange, 0.2f) << c.height;
    }
}

TEST(SlideMoveSortTest, SortsPlanesByDotKeepingTiesInOrder)
{
    const vec3_t velocity = {1.0f, 0.0f, 0.0f};
    const vec3_t planes[4] = {{0.0f, 1.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.5f, 0.5f, 0.0f}};
    int order[4];
    EXPECT_EQ(-1.0f, PM_SortClipPlanes(velocity, 4, planes, order));
    EXPECT_EQ(1, order[0]);
    EXPECT_EQ(0, order[1]);
    EXPECT_EQ(2, order[2]);
    EXPECT_EQ(3, order[3]);
}

} // namespace

namespace {

TEST_F(SlideMoveTest, ACommandLocksItsCollisionContextWithThePlayersShape)
{
    gjk_collision_client_t client;
    BG_InitPmoveTraceContext(&m_pm, &client);
    EXPECT_EQ(nullptr, GjkCollision_GetShape(&client));
    GjkCollision_Begin(&client, m_ps.origin);
    const gjk_polygon_cylinder_t *shape = GjkCollision_GetShape(&client);
    ASSERT_NE(nullptr, shape);
    EXPECT_FLOAT_EQ(34.625f, shape->m_half_height);
    EXPECT_EQ(1, GjkCollision_GetContextCount(1));
    GjkCollision_End(&client, m_ps.origin);
    EXPECT_EQ(nullptr, GjkCollision_GetShape(&client));

    // The next command finds the same context.
    GjkCollision_Begin(&client, m_ps.origin);
    GjkCollision_End(&client, m_ps.origin);
    EXPECT_EQ(1, GjkCollision_GetContextCount(1));
    GjkCollision_ClearServer();
    EXPECT_EQ(0, GjkCollision_GetContextCount(1));
}

} // namespace

namespace {

// The convex-shape collision against the world's brushes in the loaded clip map.
class ConvexCollisionTest : public SlideMoveTest {
protected:
    void SetUp() override
    {
        SlideMoveTest::SetUp();
        m_world.AddFloor(0.0f);
        m_world.AddWallAtX(64.0f);
        m_world.LoadCollision();
        BG_InitPmoveTraceContext(&m_pm, &m_client);
    }

    void TearDown() override
    {
        m_world.UnloadCollision();
        SlideMoveTest::TearDown();
    }

    gjk_collision_client_t m_client;
};

TEST_F(ConvexCollisionTest, FloorContactsAreWalkableAndWallContactsAreNot)
{
    Vec3Set(m_ps.origin, 0.0f, 0.0f, 10.0f);
    GjkCollision_Begin(&m_client, m_ps.origin);
    TraceResults down;
    const vec3_t below = {0.0f, 0.0f, -10.0f};
    GjkCollision_Trace(&m_client, &down, m_ps.origin, below, m_pm.mins, m_pm.maxs, 0, FAKE_PLAYER_TRACEMASK);
    // Rests 0.125 above the floor: the apex 0.375 above the origin and the 0.5 margin.
    EXPECT_NEAR((10.0f - 0.25f) / 20.0f, down.fraction, 0.001f);
    EXPECT_NEAR(1.0f, down.normal[2], 0.001f);
    EXPECT_TRUE(down.walkable);
    TraceResults ahead;
    const vec3_t forward = {100.0f, 0.0f, 10.0f};
    GjkCollision_Trace(&m_client, &ahead, m_ps.origin, forward, m_pm.mins, m_pm.maxs, 0, FAKE_PLAYER_TRACEMASK);
    EXPECT_LT(ahead.fraction, 0.5f);
    EXPECT_NEAR(-1.0f, ahead.normal[0], 0.001f);
    EXPECT_FALSE(ahead.walkable);
    GjkCollision_End(&m_client, m_ps.origin);
}

TEST_F(ConvexCollisionTest, APlayerTwoUnitsInsideAWallIsPushedOut)
{
    gjk_polygon_cylinder_t shape;
    const vec3_t mins = {-15.0f, -15.0f, 0.0f};
    const vec3_t maxs = {15.0f, 15.0f, 70.0f};
    Phys_GjkBuildPolygonCylinderFromBounds(mins, maxs, GJK_CHARACTER_MARGIN, &shape);
    const float touching = 64.0f - shape.m_polygon_cylinder_radius - GJK_CHARACTER_MARGIN;
    Vec3Set(m_ps.origin, touching + 2.0f, 0.0f, 10.0f);
    GjkCollision_Begin(&m_client, m_ps.origin);
    EXPECT_EQ(1, GjkCollision_PushOut(&m_client, m_ps.origin, m_pm.mins, m_pm.maxs, FAKE_PLAYER_TRACEMASK));
    EXPECT_NEAR(touching, m_ps.origin[0], 0.01f);
    EXPECT_EQ(10.0f, m_ps.origin[2]);
    // Out of it, nothing moves.
    EXPECT_EQ(0, GjkCollision_PushOut(&m_client, m_ps.origin, m_pm.mins, m_pm.maxs, FAKE_PLAYER_TRACEMASK));
    GjkCollision_End(&m_client, m_ps.origin);
}

} // namespace
