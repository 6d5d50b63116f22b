// The box slide move and the step slide move: free flight with averaged gravity, the corner
// crease and the wedge, stairs by stance, other players' heads, ledges, the stepping footstep
// rule and a timed knock through a collision.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "bgame/bg_dvars.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_slidemove.h"
#include "bgame/bg_vehicle_move.h"
#include "bgame/bg_test_support.h"
#include "physics/phys_gjk_geoms.h"
#include "qcommon/cm_local.h"
#include "qcommon/cm_trace.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "qcommon/cm_world.h"
#include "game/g_local.h"
#include "server/server.h"
#include "server/sv_game.h"
#include "server/sv_world.h"
#include "support/bsp_writer.h"
#include "support/engine_env.h"
#include "support/pmove_fake_world.h"
#include "universal/com_vector.h"
#include "vehicle/vehicle_def.h"
#include "xanim/xmodel.h"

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

// The step check looks for the body where it lies, along the prone direction, not the view: a
// wall 16 units behind a body turned to face +y refuses the step, though nothing lies behind the
// view facing +x.
TEST_F(SlideMoveTest, AProneStepThatLeavesNoRoomForTheBodyWhereItLiesIsTakenBack)
{
    m_world.AddFloor(0.0f);
    const vec3_t wallMins = {-1024.0f, -1040.0f, -512.0f};
    const vec3_t wallMaxs = {1024.0f, -16.0f, 512.0f};
    m_world.AddBox(wallMins, wallMaxs);
    StandOnGround();
    m_ps.pm_flags = PMF_PRONE;
    m_ps.proneDirection = 90.0f;
    m_ps.viewangles[1] = 0.0f;
    const vec3_t start = {0.0f, 40.0f, 0.0f};
    const vec3_t startVelocity = {0.0f, -200.0f, 0.0f};
    Vec3Set(m_ps.origin, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(0, PM_ProneStepCheck(&m_pm, start, startVelocity));
    EXPECT_EQ(40.0f, m_ps.origin[1]);
    EXPECT_EQ(-200.0f, m_ps.velocity[1]);

    // Turned to face +x the body lies along -x, clear of the wall: the step stands.
    m_ps.proneDirection = 0.0f;
    Vec3Set(m_ps.origin, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(1, PM_ProneStepCheck(&m_pm, start, startVelocity));
    EXPECT_EQ(0.0f, m_ps.origin[1]);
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

// The command's gather takes of the world only what the pmove's trace options list, and a geometry
// the description gives is swept in place of the player's shape.
TEST_F(ConvexCollisionTest, TheGatherKeepsToThePmovesTraceOptionsAndAGivenGeometryReplacesTheShape)
{
    const CollisionBrush *floor = nullptr;
    for (int i = 0; i < cm.info.numBrushes; ++i) {
        if (cm.info.brushes[i].maxs[2] == 0.0f && cm.info.brushes[i].mins[2] == -16.0f)
            floor = &cm.info.brushes[i];
    }
    ASSERT_NE(nullptr, floor);
    CollisionPrim listed[1];
    listed[0].type = COL_BRUSH;
    listed[0].brush = floor;
    m_pm.traceParams.prims = listed;
    m_pm.traceParams.primCount = 1;
    Vec3Set(m_ps.origin, 0.0f, 0.0f, 10.0f);
    GjkCollision_Begin(&m_client, m_ps.origin);
    TraceResults ahead, down;
    const vec3_t forward = {100.0f, 0.0f, 10.0f};
    const vec3_t below = {0.0f, 0.0f, -10.0f};
    GjkCollision_Trace(&m_client, &ahead, m_ps.origin, forward, m_pm.mins, m_pm.maxs, 0, FAKE_PLAYER_TRACEMASK);
    GjkCollision_Trace(&m_client, &down, m_ps.origin, below, m_pm.mins, m_pm.maxs, 0, FAKE_PLAYER_TRACEMASK);
    GjkCollision_End(&m_client, m_ps.origin);
    m_pm.traceParams.prims = nullptr;
    m_pm.traceParams.primCount = 0;
    EXPECT_EQ(1.0f, ahead.fraction) << "the wall is not listed";
    EXPECT_NEAR((10.0f - 0.25f) / 20.0f, down.fraction, 0.001f);

    // A small cylinder hung 20 units above the origin meets the floor 20 units sooner.
    gjk_polygon_cylinder_t small;
    const vec3_t smallMins = {-4.0f, -4.0f, 0.0f};
    const vec3_t smallMaxs = {4.0f, 4.0f, 8.0f};
    gjk_polygon_cylinder_setup(smallMins, smallMaxs, GJK_CHARACTER_MARGIN, &small);
    const vec3_t hung[4] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 20.0f}};
    m_client.geometry = &small;
    m_client.transform = hung;
    const vec3_t high = {0.0f, 0.0f, 30.0f};
    const vec3_t low = {0.0f, 0.0f, -30.0f};
    GjkCollision_Begin(&m_client, high);
    GjkCollision_Trace(&m_client, &down, high, low, m_pm.mins, m_pm.maxs, 0, FAKE_PLAYER_TRACEMASK);
    GjkCollision_Trace(&m_client, &ahead, m_ps.origin, forward, m_pm.mins, m_pm.maxs, 0, FAKE_PLAYER_TRACEMASK);
    GjkCollision_End(&m_client, high);
    m_client.geometry = nullptr;
    m_client.transform = nullptr;
    // The small shape's bottom apex lies 0.375 above its base, as the player's does.
    EXPECT_NEAR((30.0f - (0.25f - 20.0f)) / 60.0f, down.fraction, 0.001f);
    EXPECT_TRUE(down.walkable);
    // Its corner reaches the wall 3.625 / cos 15 out, with the margin and the skin.
    EXPECT_NEAR((64.0f - (3.625f / std::cos(15.0f * static_cast<float>(M_PI) / 180.0f) + 0.625f)) / 100.0f,
                ahead.fraction, 0.001f);
}

// A vehicle whose definition asks for its model's collision map sweeps the map's pieces: a box
// reaching well past its bounds meets the wall first. A model without a collision map slides as
// the cylinder from the bounds.
TEST_F(ConvexCollisionTest, AVehicleWithACollisionMapSweepsItsPieces)
{
    CollmapGeom box = {};
    box.type = 1;
    Vec3Set(box.origin, 20.0f, 0.0f, 10.0f);
    Vec3Set(box.halfLengths, 15.0f, 8.0f, 8.0f);
    CollmapGeomList map = {1, &box, FAKE_CONTENTS_SOLID};
    VehicleDef def{};
    def.useCollmap = 1;
    const vec3_t mins = {-10.0f, -10.0f, 0.0f};
    const vec3_t maxs = {10.0f, 10.0f, 20.0f};
    struct Case {
        const CollmapGeomList *map;
        float endX;
        float tolerance;
    };
    // Without a map the cylinder's face (10 less the 0.375 the builder takes, plus the 0.5 margin)
    // never reaches the wall at 64 within the 40 units; the box's face, 35 out, stops its skin off.
    const Case cases[] = {{&map, 64.0f - 35.0f - 0.125f, 0.05f}, {nullptr, 40.0f, 0.001f}};
    for (const Case &c : cases) {
        vec3_t origin = {0.0f, 0.0f, 5.0f};
        vec3_t velocity = {400.0f, 0.0f, 0.0f};
        const vehicle_gjk_slide_t slide{&def,      m_client.isServer != 0, &def,     c.map,    m_client.passEntityNum,
                                        FAKE_PLAYER_TRACEMASK, mins,        maxs,     origin,   velocity};
        BG_VehicleGjkSlideMove(&slide, false, 0.1f);
        EXPECT_NEAR(c.endX, origin[0], c.tolerance) << (c.map ? "pieces" : "cylinder");
        EXPECT_NEAR(0.0f, origin[1], 0.001f);
    }
}

TEST_F(SlideMoveTest, ConvexTracesStandOnAWorldPartitionAndLeaveBrushModelsToTheirEntities)
{
    // The room: its ramp is a world partition rising along y over x 16..80, 16 high at y 0; its
    // crate at the middle is brush model 1, whose entity is not linked here.
    BspLoadScope scope;
    scope.LoadMap(BspMapBuilder::Room().Write());
    gjk_collision_client_t client;
    BG_InitPmoveTraceContext(&m_pm, &client);
    const vec3_t above = {48.0f, 0.0f, 60.0f};
    const vec3_t below = {48.0f, 0.0f, -10.0f};
    GjkCollision_Begin(&client, above);
    TraceResults down;
    GjkCollision_Trace(&client, &down, above, below, m_pm.mins, m_pm.maxs, 0, FAKE_PLAYER_TRACEMASK);
    // The capsule's lower sphere (15 above the origin, 15.125 round) rests the skin off the slope.
    const float slopeZ = 1.0f / std::sqrt(1.0f + 0.25f * 0.25f);
    const float restZ = 16.0f - 15.0f + (15.125f + GJK_SKIN) / slopeZ;
    EXPECT_NEAR((60.0f - restZ) / 70.0f, down.fraction, 0.001f);
    EXPECT_NEAR(slopeZ, down.normal[2], 0.001f);
    EXPECT_TRUE(down.walkable);
    EXPECT_EQ(ENTITYNUM_WORLD, down.hitId);
    EXPECT_EQ(0x100000, down.sflags);
    // Through the crate's place: nothing there without its entity.
    const vec3_t west = {-60.0f, 0.0f, 10.0f};
    const vec3_t middle = {0.0f, 0.0f, 10.0f};
    TraceResults across;
    GjkCollision_Trace(&client, &across, west, middle, m_pm.mins, m_pm.maxs, 0, FAKE_PLAYER_TRACEMASK);
    EXPECT_EQ(1.0f, across.fraction);
    GjkCollision_End(&client, above);
    GjkCollision_ClearServer();
}

TEST_F(ConvexCollisionTest, PairDataLastsWhileTouchedAndIsPrunedAtTheEnd)
{
    Vec3Set(m_ps.origin, 0.0f, 0.0f, 10.0f);
    const vec3_t forward = {100.0f, 0.0f, 10.0f};
    TraceResults cold, warm;
    GjkCollision_Begin(&m_client, m_ps.origin);
    GjkCollision_Trace(&m_client, &cold, m_ps.origin, forward, m_pm.mins, m_pm.maxs, 0, FAKE_PLAYER_TRACEMASK);
    GjkCollision_End(&m_client, m_ps.origin);
    // The wall: the floor lies below the sweep's bounds, so no query met it.
    EXPECT_EQ(1, GjkCollision_GetPairCount(&m_client));

    // The pair data starts the next command's sweep and gives the same contact.
    GjkCollision_Begin(&m_client, m_ps.origin);
    GjkCollision_Trace(&m_client, &warm, m_ps.origin, forward, m_pm.mins, m_pm.maxs, 0, FAKE_PLAYER_TRACEMASK);
    GjkCollision_End(&m_client, m_ps.origin);
    EXPECT_NEAR(cold.fraction, warm.fraction, 0.0001f);
    EXPECT_EQ(1, GjkCollision_GetPairCount(&m_client));

    // A command that queries nothing leaves them untouched: its end frees them.
    GjkCollision_Begin(&m_client, m_ps.origin);
    GjkCollision_End(&m_client, m_ps.origin);
    EXPECT_EQ(0, GjkCollision_GetPairCount(&m_client));
}

TEST_F(ConvexCollisionTest, DebugDrawingChangesNoQueryAndCountsTheClientSidesGather)
{
    Vec3Set(m_ps.origin, 0.0f, 0.0f, 10.0f);
    const vec3_t forward = {100.0f, 0.0f, 10.0f};
    // The client side's context of the same player.
    gjk_collision_client_t clientSide = m_client;
    clientSide.isServer = 0;
    TraceResults plain, drawn;
    GjkCollision_Begin(&clientSide, m_ps.origin);
    GjkCollision_Trace(&clientSide, &plain, m_ps.origin, forward, m_pm.mins, m_pm.maxs, 0, FAKE_PLAYER_TRACEMASK);
    GjkCollision_End(&clientSide, m_ps.origin);
    // A command without queries frees the pair data: the drawn trace starts cold as the plain one did.
    GjkCollision_Begin(&clientSide, m_ps.origin);
    GjkCollision_End(&clientSide, m_ps.origin);

    const dvar_t *const debugDvars[] = {bg_drawProximity, debugRenderPlayerCollision, render_player_collision};
    for (const dvar_t *dvar : debugDvars)
        Dvar_SetBoolFromSource(dvar, true, DVAR_SOURCE_INTERNAL);
    GjkCollision_Begin(&clientSide, m_ps.origin);
    GjkCollision_Trace(&clientSide, &drawn, m_ps.origin, forward, m_pm.mins, m_pm.maxs, 0, FAKE_PLAYER_TRACEMASK);
    GjkCollision_DrawPlayer(&m_pm);
    GjkCollision_End(&clientSide, m_ps.origin);
    for (const dvar_t *dvar : debugDvars)
        Dvar_SetBoolFromSource(dvar, false, DVAR_SOURCE_INTERNAL);
    EXPECT_EQ(plain.fraction, drawn.fraction);
    EXPECT_TRUE(VecNCompareEpsilon(plain.normal, drawn.normal, 0.0f, 3));
    int brushes = -1, partitions = -1;
    GjkCollision_GetProximityCounts(&brushes, &partitions);
    // The floor and the wall.
    EXPECT_EQ(2, brushes);
    EXPECT_EQ(0, partitions);
    GjkCollision_ClearLocalClient(0);
    EXPECT_EQ(0, GjkCollision_GetContextCount(0));
}

TEST_F(ConvexCollisionTest, APlayerTwoUnitsInsideAWallIsPushedOut)
{
    gjk_polygon_cylinder_t shape;
    const vec3_t mins = {-15.0f, -15.0f, 0.0f};
    const vec3_t maxs = {15.0f, 15.0f, 70.0f};
    gjk_polygon_cylinder_setup(mins, maxs, GJK_CHARACTER_MARGIN, &shape);
    const float touching = 64.0f - shape.m_polygon_cylinder_radius - GJK_CHARACTER_MARGIN;
    Vec3Set(m_ps.origin, touching + 2.0f, 0.0f, 10.0f);
    GjkCollision_Begin(&m_client, m_ps.origin);
    EXPECT_EQ(1, GjkCollision_PushOut(&m_client, m_ps.origin, m_pm.mins, m_pm.maxs, FAKE_PLAYER_TRACEMASK));
    // Out to the skin.
    EXPECT_NEAR(touching - GJK_SKIN, m_ps.origin[0], 0.01f);
    EXPECT_NEAR(10.0f, m_ps.origin[2], 0.001f);
    // Out of it, nothing moves.
    EXPECT_EQ(0, GjkCollision_PushOut(&m_client, m_ps.origin, m_pm.mins, m_pm.maxs, FAKE_PLAYER_TRACEMASK));
    GjkCollision_End(&m_client, m_ps.origin);
}

} // namespace

namespace {

// The slide of the convex shape itself, in a world each test builds before loading it.
class ConvexSlideTest : public SlideMoveTest {
protected:
    void SetUp() override
    {
        SlideMoveTest::SetUp();
        BG_InitPmoveTraceContext(&m_pm, &m_client);
        ClearOtherPlayer();
        SV_SetGameData(g_entities, MAX_GENTITY_COUNT, sizeof(game_entity_t), nullptr, 0, nullptr, 0);
    }

    void TearDown() override
    {
        if (m_loaded)
            m_world.UnloadCollision();
        ClearOtherPlayer();
        SV_SetGameData(nullptr, 0, 0, nullptr, 0, nullptr, 0);
        GjkCollision_ClearServer();
        SlideMoveTest::TearDown();
    }

    void Load()
    {
        m_world.LoadCollision();
        m_loaded = true;
    }

    static constexpr int kOtherPlayer = 1;

    static void ClearOtherPlayer()
    {
        std::memset(&sv.svEntities[kOtherPlayer], 0, sizeof(sv.svEntities[kOtherPlayer]));
        std::memset(&g_entities[kOtherPlayer], 0, sizeof(g_entities[kOtherPlayer]));
    }

    // The other player standing at x, y, z with the standing box, linked into the world.
    // Another player standing at (x, y, z), as the server links him.
    static void LinkPlayer(float x, float y, float z)
    {
        g_entities[kOtherPlayer].s.number = kOtherPlayer;
        g_entities[kOtherPlayer].s.eType = ET_PLAYER;
        entityShared_t *link = &g_entities[kOtherPlayer].r;
        link->inuse = 1;
        link->contents = 0x2000000;
        Vec3Set(link->mins, -15.0f, -15.0f, 0.0f);
        Vec3Set(link->maxs, 15.0f, 15.0f, 70.0f);
        Vec3Set(link->currentOrigin, x, y, z);
        Vec3Set(link->absmin, x - 15.0f, y - 15.0f, z);
        Vec3Set(link->absmax, x + 15.0f, y + 15.0f, z + 70.0f);
        const clipHandle_t box = CM_TempBoxModel(link->absmin, link->absmax, link->contents);
        CM_LinkEntity(&sv.svEntities[kOtherPlayer], link->absmin, link->absmax, box);
    }

    // One step of the shape at velocity for frameTime, without gravity.
    int Slide(const vec3_t velocity, float frameTime, gjk_slide_move_result_t *result)
    {
        Vec3Copy(velocity, m_ps.velocity);
        gjk_slide_move_input_t input;
        input.origin = m_ps.origin;
        input.velocity = m_ps.velocity;
        input.mins = m_pm.mins;
        input.maxs = m_pm.maxs;
        input.contentMask = FAKE_PLAYER_TRACEMASK;
        input.frameTime = frameTime;
        GjkCollision_Begin(&m_client, m_ps.origin);
        const int clipped = GjkCollision_SlideMove(&m_client, &input, result);
        GjkCollision_End(&m_client, result->origin);
        return clipped;
    }

    static float TouchingX(float wallX)
    {
        gjk_polygon_cylinder_t shape;
        const vec3_t mins = {-15.0f, -15.0f, 0.0f};
        const vec3_t maxs = {15.0f, 15.0f, 70.0f};
        gjk_polygon_cylinder_setup(mins, maxs, GJK_CHARACTER_MARGIN, &shape);
        return wallX - shape.m_polygon_cylinder_radius - GJK_CHARACTER_MARGIN - GJK_SKIN;
    }

    gjk_collision_client_t m_client;
    bool m_loaded = false;
};

TEST_F(ConvexSlideTest, APlayerTwoUnitsInsideAWallSlidesOutAlongIt)
{
    m_world.AddWallAtX(64.0f);
    Load();
    Vec3Set(m_ps.origin, TouchingX(64.0f) + 2.0f, 0.0f, 10.0f);
    const vec3_t along = {50.0f, 100.0f, 0.0f};
    gjk_slide_move_result_t result;
    EXPECT_EQ(1, Slide(along, 0.1f, &result));
    EXPECT_FALSE(result.expensive);
    EXPECT_NEAR(TouchingX(64.0f), result.origin[0], 0.01f);
    EXPECT_NEAR(10.0f, result.origin[1], 0.01f);
    EXPECT_NEAR(10.0f, result.origin[2], 0.01f);
    // Nothing into the wall is left of the velocity.
    EXPECT_NEAR(0.0f, result.velocity[0], 0.01f);
    EXPECT_NEAR(100.0f, result.velocity[1], 0.01f);
}

TEST_F(ConvexSlideTest, ASweepTestsOnlyWhatItsBoundsReachBeforeItsFirstContact)
{
    // A near wall, a far wall behind it and a block off to the side.
    const vec3_t nearMins = {64.0f, -64.0f, 0.0f}, nearMaxs = {80.0f, 64.0f, 128.0f};
    const vec3_t farMins = {200.0f, -64.0f, 0.0f}, farMaxs = {216.0f, 64.0f, 128.0f};
    const vec3_t sideMins = {100.0f, 300.0f, 0.0f}, sideMaxs = {116.0f, 316.0f, 128.0f};
    m_world.AddBox(nearMins, nearMaxs);
    m_world.AddBox(farMins, farMaxs);
    m_world.AddBox(sideMins, sideMaxs);
    Load();
    Vec3Set(m_ps.origin, 0.0f, 0.0f, 10.0f);
    const vec3_t end = {300.0f, 0.0f, 10.0f};
    TraceResults trace;
    GjkCollision_Begin(&m_client, m_ps.origin);
    GjkCollision_Trace(&m_client, &trace, m_ps.origin, end, m_pm.mins, m_pm.maxs, 0, FAKE_PLAYER_TRACEMASK);
    GjkCollision_End(&m_client, m_ps.origin);
    EXPECT_NEAR((TouchingX(64.0f)) / 300.0f, trace.fraction, 0.001f);
    // Only the near wall had a query.
    EXPECT_EQ(1, GjkCollision_GetPairCount(&m_client));
}

TEST_F(ConvexSlideTest, ACornerStoresBothWallsAndSlidesAlongTheCornerLine)
{
    m_world.AddWallAtX(64.0f);
    const vec3_t wallMins = {-1024.0f, 64.0f, -512.0f};
    const vec3_t wallMaxs = {1024.0f, 1024.0f, 512.0f};
    m_world.AddBox(wallMins, wallMaxs);
    Load();
    Vec3Set(m_ps.origin, 0.0f, 0.0f, 10.0f);
    const vec3_t intoCorner = {400.0f, 400.0f, -50.0f};
    gjk_slide_move_result_t result;
    EXPECT_EQ(1, Slide(intoCorner, 0.2f, &result));
    EXPECT_NEAR(TouchingX(64.0f), result.origin[0], 0.05f);
    EXPECT_NEAR(TouchingX(64.0f), result.origin[1], 0.05f);
    // Down the crease.
    EXPECT_NEAR(10.0f - 50.0f * 0.2f, result.origin[2], 0.05f);
    EXPECT_NEAR(0.0f, result.velocity[0], 0.01f);
    EXPECT_NEAR(0.0f, result.velocity[1], 0.01f);
    EXPECT_NEAR(-50.0f, result.velocity[2], 0.1f);
}

TEST_F(ConvexSlideTest, ACorrectionPastTheLimitFallsBackToThePushOutWhichKeepsTheVelocity)
{
    // 45 units inside a block along x: more than 20 units, and more than 4 times the wanted move.
    const vec3_t blockMins = {-1024.0f, -1024.0f, -1024.0f};
    const vec3_t blockMaxs = {30.0f, 1024.0f, 1024.0f};
    m_world.AddBox(blockMins, blockMaxs);
    Load();
    Vec3Set(m_ps.origin, 0.0f, 0.0f, 10.0f);
    const vec3_t velocity = {-20.0f, 0.0f, 0.0f};
    EnginePrintCapture prints;
    gjk_slide_move_result_t result;
    EXPECT_EQ(1, Slide(velocity, 0.1f, &result));
    EXPECT_TRUE(result.expensive);
    EXPECT_FALSE(result.pushOutFailed);
    EXPECT_FALSE(prints.Saw("expensive push out failed"));
    EXPECT_NEAR(30.0f - TouchingX(0.0f), result.origin[0], 0.05f);
    EXPECT_NEAR(0.0f, result.origin[1], 0.01f);
    EXPECT_NEAR(10.0f, result.origin[2], 0.01f);
    EXPECT_FLOAT_EQ(-20.0f, result.velocity[0]);
}

TEST_F(ConvexSlideTest, AWedgedPlayerMovesInPenetrationModeAfterTheWarning)
{
    // Inside two overlapping blocks whose ways out point against each other.
    const vec3_t leftMins = {-1024.0f, -1024.0f, -1024.0f};
    const vec3_t leftMaxs = {30.0f, 1024.0f, 1024.0f};
    const vec3_t rightMins = {-30.0f, -1024.0f, -1024.0f};
    const vec3_t rightMaxs = {1024.0f, 1024.0f, 1024.0f};
    m_world.AddBox(leftMins, leftMaxs);
    m_world.AddBox(rightMins, rightMaxs);
    Load();
    Vec3Set(m_ps.origin, 0.0f, 0.0f, 10.0f);
    const vec3_t velocity = {20.0f, 20.0f, 0.0f};
    EnginePrintCapture prints;
    gjk_slide_move_result_t result;
    EXPECT_EQ(1, Slide(velocity, 0.1f, &result));
    EXPECT_TRUE(result.expensive);
    EXPECT_TRUE(result.pushOutFailed);
    EXPECT_TRUE(prints.Saw("expensive push out failed (  0.00,  0.00, 10.00).")) << prints.Text();
    // No deeper into either block, free along them.
    EXPECT_NEAR(0.0f, result.origin[0], 0.01f);
    EXPECT_NEAR(2.0f, result.origin[1], 0.01f);
    EXPECT_NEAR(10.0f, result.origin[2], 0.01f);
}

TEST_F(ConvexSlideTest, OverlappingPlayersArePartedByAtMostThePushDistance)
{
    m_world.AddFloor(0.0f);
    Load();
    m_ps.clientNum = 0;
    LinkPlayer(10.0f, 0.0f, 0.0f);
    Vec3Set(m_ps.origin, 0.0f, 0.0f, 0.125f);
    Vec3Set(m_ps.velocity, 50.0f, 20.0f, 0.0f);
    GjkCollision_Begin(&m_client, m_ps.origin);
    vec3_t pushed;
    GjkCollision_PushPlayers(&m_pm, m_ps.origin, m_pm.mins, m_pm.maxs, FAKE_PLAYER_TRACEMASK, 0, &m_client, 4.0f,
                             0.05f, pushed);
    GjkCollision_End(&m_client, pushed);
    // Straight away from him, the push distance at most, and on the ground still.
    EXPECT_LT(pushed[0], -1.0f);
    EXPECT_GE(pushed[0], -4.0f - 0.01f);
    EXPECT_NEAR(0.0f, pushed[1], 0.01f);
    EXPECT_NEAR(0.125f, pushed[2], 0.01f);
    // He keeps walking beside the other player but not back into him.
    EXPECT_NEAR(0.0f, m_ps.velocity[0], 0.01f);
    EXPECT_NEAR(20.0f, m_ps.velocity[1], 0.01f);
}

TEST_F(ConvexSlideTest, NoOtherPlayerNearbyPushesNothing)
{
    m_world.AddFloor(0.0f);
    Load();
    LinkPlayer(200.0f, 0.0f, 0.0f);
    Vec3Set(m_ps.origin, 0.0f, 0.0f, 0.125f);
    GjkCollision_Begin(&m_client, m_ps.origin);
    vec3_t pushed;
    GjkCollision_PushPlayers(&m_pm, m_ps.origin, m_pm.mins, m_pm.maxs, FAKE_PLAYER_TRACEMASK, 0, &m_client, 4.0f,
                             0.05f, pushed);
    GjkCollision_End(&m_client, pushed);
    EXPECT_TRUE(VecNCompareEpsilon(pushed, m_ps.origin, 0.0f, 3));
}

TEST_F(ConvexSlideTest, TheGroundProbeStandsOnPlayersOnlyWhenStepOnActorsIsSet)
{
    m_world.AddFloor(-100.0f);
    Load();
    LinkPlayer(0.0f, 0.0f, -90.0f);
    Vec3Set(m_ps.origin, 0.0f, 0.0f, 0.0f);
    const vec3_t below = {0.0f, 0.0f, -100.0f};
    GjkCollision_Begin(&m_client, m_ps.origin);
    TraceResults onHead, throughHead;
    float hitFraction = 0.0f;
    GjkCollision_GroundTrace(&m_client, &onHead, m_ps.origin, below, m_pm.mins, m_pm.maxs, 0, FAKE_PLAYER_TRACEMASK,
                             &hitFraction);
    EXPECT_EQ(kOtherPlayer, onHead.hitId);
    EXPECT_FLOAT_EQ(onHead.fraction, hitFraction);
    // His head is 20 units below: the capsules' spheres meet a little lower than the tips.
    EXPECT_LT(hitFraction * 100.0f, 21.0f);
    SetBool(phys_player_step_on_actors, false);
    GjkCollision_GroundTrace(&m_client, &throughHead, m_ps.origin, below, m_pm.mins, m_pm.maxs, 0,
                             FAKE_PLAYER_TRACEMASK, &hitFraction);
    GjkCollision_End(&m_client, m_ps.origin);
    EXPECT_EQ(ENTITYNUM_WORLD, throughHead.hitId);
    EXPECT_NEAR(0.9975f, throughHead.fraction, 0.001f);
}

TEST_F(ConvexSlideTest, TheGroundProbePrefersAWalkableHitWithinHalfAUnitOfTheFirst)
{
    // Another player beside and below: the lower sphere of the shape (in capsule mode against
    // him) meets the corner of his top ring on a 30 degree slant, not walkable, 0.3 units before
    // the shape reaches the floor.
    m_world.AddFloor(0.0f);
    Load();
    const float reach = 15.125f + GJK_CHARACTER_MARGIN + GJK_SKIN;
    // The corner radius of the 12-sided ring.
    const float ringRadius = -(TouchingX(0.0f) + GJK_CHARACTER_MARGIN + GJK_SKIN);
    const float onHead = 0.55f;
    const float ringAboveFeet = 70.0f - 0.375f - 10.0f;
    LinkPlayer(ringRadius + reach * 0.8660254f, 0.0f, onHead + 15.0f - reach * 0.5f - ringAboveFeet);
    Vec3Set(m_ps.origin, 0.0f, 0.0f, 10.0f);
    const vec3_t below = {0.0f, 0.0f, -10.0f};
    GjkCollision_Begin(&m_client, m_ps.origin);
    TraceResults ground;
    float hitFraction = 0.0f;
    GjkCollision_GroundTrace(&m_client, &ground, m_ps.origin, below, m_pm.mins, m_pm.maxs, 0, FAKE_PLAYER_TRACEMASK,
                             &hitFraction);
    GjkCollision_End(&m_client, m_ps.origin);
    EXPECT_NEAR((10.0f - onHead) / 20.0f, hitFraction, 0.002f);
    EXPECT_EQ(ENTITYNUM_WORLD, ground.hitId);
    EXPECT_TRUE(ground.walkable);
    EXPECT_NEAR((10.0f - 0.25f) / 20.0f, ground.fraction, 0.002f);
}

} // namespace
