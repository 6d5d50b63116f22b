/*
 * Traces points, boxes and position tests against small maps and compares fractions, normals,
 * flags and solid marks with values worked out by hand. The CmTrace fixture loads a world of two
 * brushes for its tests, and CmTest_Trace clears a result and runs CM_Trace on it in one call.
 * Tests that need to see what a trace leaves alone fill the result themselves and call CM_Trace
 * directly. Moving traces stop 0.125 units short of a surface, which explains most of the odd
 * fractions. The temporary models and cm are shared state, so a later setup call replaces what an
 * earlier one stored.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "qcommon/cm_trace.h"
#include "qcommon/cm_trace_test_support.h"
#include "qcommon/cm_tracebox.h"
#include "xanim/xmodel.h"

namespace {

// The flags differ from material to material, so sflags tells which kind of side was struck.
constexpr int kSideFlags = 0x10;
constexpr int kTopFlags = 0x20;
constexpr int kTopContents = 0x4000;
constexpr int kSlopeFlags = 0x40;

// Two brushes in one leaf: a box 0..128 on x whose top side has a material of its own, and a box
// -256..-128 on x cut by a slope of normal (0.6, 0, 0.8).
BspMapBuilder BrushMap()
{
    BspMapBuilder map;
    const int solid = map.AddMaterial("solid", kSideFlags, kCmTestSolid);
    const int top = map.AddMaterial("top", kTopFlags, kTopContents);
    const int slopeMaterial = map.AddMaterial("slope", kSlopeFlags, kCmTestSolid);
    const int box = map.AddBrush({0, -64, -64}, {128, 64, 64}, solid);
    // A brush's six axial sides are stored first, and the sixth is its top. The index 6 * box
    // holds as long as the brushes added before this one have no extra planes.
    map.brushSides[6 * box + 5].materialNum = static_cast<uint32_t>(top);
    // The distance is the normal dotted with a point of the slope, (-192, 0, 32): -115.2 + 25.6 =
    // -89.6.
    const int slope = map.AddPlane({0.6f, 0, 0.8f}, 0.6f * -192.0f + 0.8f * 32.0f);
    const int cut = map.AddBrush({-256, -64, -64}, {-128, 64, 64}, solid, {slope});
    // The slope's side is the last one stored, so its material has to be set before another brush
    // is added.
    map.brushSides.back().materialNum = static_cast<uint32_t>(slopeMaterial);
    map.AddOneLeafWorld({box, cut});
    return map;
}

class CmTrace : public testing::Test {
protected:
    // gtest builds a new fixture for each test, so the map is loaded anew and a change to cm does
    // not carry over.
    void SetUp() override { m_scope.LoadMap(BrushMap().Write()); }
    BspLoadScope m_scope;
};

} // namespace

// The radius is the smaller of half width and half height, and offsetZ is the half height left
// over. The standing box has half extents 15, 15, 36, which gives radius 15 and offset 36 - 15 =
// 21. The flat box has 20, 20, 4 and shrinks to a sphere of radius 4, although size still keeps
// the 20.
TEST_F(CmTrace, WorkRecordTracesEveryBoxAsAVerticalCapsule)
{
    const struct {
        BspVec3 mins, maxs;
        BspVec3 size;
        float radius, offsetZ;
        BspVec3 radiusOffset;
        bool isPoint;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 0, 0, {0, 0, 0}, true},
        {{-15, -15, 0}, {15, 15, 72}, {15, 15, 36}, 15, 21, {15, 15, 36}, false},
        {{-20, -20, -4}, {20, 20, 4}, {20, 20, 4}, 4, 0, {4, 4, 4}, false},
    };
    const vec3_t start = {1000, 2000, 3000};
    const vec3_t end = {1010, 2000, 3000};
    for (const auto &c : cases) {
        TraceWork tw;
        CM_SetupTraceWork(&tw, start, end, c.mins.data(), c.maxs.data(), kCmTestSolid);
        // The second call works on the record the first one filled, so the order matters.
        CM_SetupMovingTraceWork(&tw);
        for (int i = 0; i < 3; ++i) {
            // The path is moved to the centre of the box: the standing box's start z of 3000
            // becomes 3036.
            const float centre = (c.mins[i] + c.maxs[i]) * 0.5f;
            EXPECT_EQ(c.size[i], tw.size[i]);
            EXPECT_EQ(start[i] + centre, tw.extents.start[i]);
            EXPECT_EQ(end[i] + centre, tw.extents.end[i]);
            EXPECT_EQ(c.radiusOffset[i], tw.radiusOffset[i]);
        }
        EXPECT_EQ(c.radius, tw.radius);
        EXPECT_EQ(c.offsetZ, tw.offsetZ);
        EXPECT_EQ(c.isPoint, tw.isPoint != 0);
        EXPECT_EQ(kCmTestSolid, tw.contents);
        // The inverse is taken of start minus end, 1 / (1000 - 1010), so its sign is opposite to
        // the movement.
        EXPECT_EQ(-0.1f, tw.extents.invDelta[0]);
        // An axis without movement gets 0 in place of a division by zero.
        EXPECT_EQ(0.0f, tw.extents.invDelta[1]);
        // The bounds grow by the capsule's reach, not by the box's half width: the flat box gets
        // 1000 - 4, not 1000 - 20.
        EXPECT_EQ(start[0] - c.radius, tw.bounds[0][0]);
        EXPECT_EQ(tw.extents.end[2] + c.offsetZ + c.radius, tw.bounds[1][2]);
    }

    TraceWork point;
    const vec3_t zero = {0, 0, 0};
    CM_SetupTraceWork(&point, start, end, zero, zero, -1);
    EXPECT_EQ(0, point.axialCullOnly) << "a point never culls by the axes only";
    TraceWork longBox;
    const vec3_t mins = {-8, -8, -8};
    const vec3_t maxs = {8, 8, 8};
    CM_SetupTraceWork(&longBox, start, end, mins, maxs, -1);
    // In numbers, 81920 > 6656.
    EXPECT_EQ(1, longBox.axialCullOnly) << "16 * 8^3 * 10 > 26 * 16 * 16";
    EXPECT_EQ(10.0f, longBox.deltaLen);
    EXPECT_EQ(100.0f, longBox.deltaLenSq);
}

TEST_F(CmTrace, BrushHitsFollowTheStartAndAllSolidRules)
{
    // A point path ending on the face from 10 units away stops 0.125 before it.
    TraceResults trace = CmTest_Trace({-10, 0, 0}, {0, 0, 0});
    // (10 - 0.125) / 10 = 0.9875.
    EXPECT_EQ(0.9875f, trace.fraction);
    EXPECT_EQ(-1.0f, trace.normal[0]);
    EXPECT_EQ(kSideFlags, trace.sflags);
    EXPECT_EQ(static_cast<uint32_t>(kCmTestSolid), trace.contents);
    EXPECT_FALSE(trace.startsolid);
    EXPECT_FALSE(trace.walkable);

    // Wholly inside: the flags of the upward side, the normal as it was.
    trace = CmTest_Cleared();
    // The 0.5 is a marker: a trace that stays inside a brush must not write the normal.
    trace.normal[0] = 0.5f;
    const vec3_t inside1 = {10, 0, 0};
    const vec3_t inside2 = {20, 0, 0};
    const vec3_t zero = {0, 0, 0};
    CM_Trace(&trace, inside1, inside2, zero, zero, 0, -1, nullptr);
    EXPECT_TRUE(trace.allsolid);
    EXPECT_TRUE(trace.startsolid);
    EXPECT_EQ(0.0f, trace.fraction);
    EXPECT_EQ(0.5f, trace.normal[0]);
    EXPECT_EQ(0.0f, trace.normal[2]);
    EXPECT_EQ(kTopFlags, trace.sflags);
    EXPECT_EQ(static_cast<uint32_t>(kTopContents), trace.contents);

    // Starting inside and leaving: start solid only, the fraction kept.
    trace = CmTest_Trace({10, 0, 0}, {-10, 0, 0});
    EXPECT_TRUE(trace.startsolid);
    EXPECT_FALSE(trace.allsolid);
    EXPECT_EQ(1.0f, trace.fraction);

    // 0.1 in front and moving in: the face at once, not start solid.
    trace = CmTest_Trace({-0.1f, 0, 0}, {10, 0, 0});
    // Taking 0.125 from the 0.1 left gives a negative distance, which is raised to a fraction of
    // 0.
    EXPECT_EQ(0.0f, trace.fraction);
    EXPECT_EQ(-1.0f, trace.normal[0]);
    EXPECT_FALSE(trace.startsolid);

    // Parallel to the face and within the epsilon of it.
    trace = CmTest_Trace({-0.1f, -100, 0}, {-0.1f, 100, 0});
    // The point is nearer than 0.125 but still outside, and a path that does not approach the face
    // is not stopped by it.
    EXPECT_EQ(1.0f, trace.fraction);
    EXPECT_FALSE(trace.startsolid);

    // Contents the mask leaves out.
    trace = CmTest_Trace({-10, 0, 0}, {10, 0, 0}, {0, 0, 0}, {0, 0, 0}, 0, kCmTestWater);
    EXPECT_EQ(1.0f, trace.fraction);
}

TEST_F(CmTrace, NearerResultsStayAndFloorsAreWalkable)
{
    // The box's face would be met at (64 - 0.125) / 128, about 0.499. That is farther than the
    // 0.25 already in the result, so the markers set below must survive.
    TraceResults trace = CmTest_Cleared(0.25f);
    trace.sflags = 77;
    trace.normal[1] = 1.0f;
    const vec3_t start = {-64, 0, 0};
    const vec3_t end = {64, 0, 0};
    const vec3_t zero = {0, 0, 0};
    CM_Trace(&trace, start, end, zero, zero, 0, -1, nullptr);
    EXPECT_EQ(0.25f, trace.fraction);
    EXPECT_EQ(77, trace.sflags);
    EXPECT_EQ(1.0f, trace.normal[1]);
    EXPECT_EQ(0.0f, trace.normal[0]);

    // Down onto the box's top, onto the slope (normal z 0.8), and into a wall.
    trace = CmTest_Trace({64, 0, 100}, {64, 0, 0});
    EXPECT_EQ(1.0f, trace.normal[2]);
    EXPECT_TRUE(trace.walkable);
    EXPECT_EQ(kTopFlags, trace.sflags);
    trace = CmTest_Trace({-192, 0, 100}, {-192, 0, 0});
    // The path comes down at x = -192, where the slope lies at z = 32, below the brush's flat top
    // at 64. The slope is the last side crossed on the way in, so it gives the normal.
    EXPECT_FLOAT_EQ(0.8f, trace.normal[2]);
    EXPECT_EQ(kSlopeFlags, trace.sflags);
    EXPECT_TRUE(trace.walkable);
    trace = CmTest_Trace({-10, 0, 0}, {10, 0, 0});
    EXPECT_FALSE(trace.walkable);

    // The box's surface flags come back when nothing nearer was found.
    trace = CmTest_Cleared();
    trace.sflags = 5;
    const vec3_t far1 = {1000, 1000, 1000};
    const vec3_t far2 = {1100, 1000, 1000};
    CM_Trace(&trace, far1, far2, zero, zero, 0, -1, nullptr);
    EXPECT_EQ(5, trace.sflags);
}

TEST_F(CmTrace, CapsulesReachAlongTheNormalOfSlopedSides)
{
    // A standing box of radius 15 and half height 36 falls onto the slope: its bottom sphere
    // (21 below the centre) reaches 15 along the normal.
    const BspVec3 mins = {-15, -15, 0};
    const BspVec3 maxs = {15, 15, 72};
    TraceResults trace = CmTest_Trace({-192, 0, 200}, {-192, 0, 0}, mins, maxs);
    ASSERT_LT(trace.fraction, 1.0f);
    // The box's origin is at its feet, so its centre starts 36 above z = 200 and falls by 200 *
    // fraction.
    const float centreZ = 200 + 36 - 200 * trace.fraction;
    // On the slope's plane at x = -192 the surface lies at z = 32; the capsule's reach along the
    // normal is 15 + 0.8 * 21 and the 0.125 epsilon stops it short.
    const float reach = 15 + 0.8f * 21;
    // Dividing by 0.8 turns a distance along the normal into one along z: 32 + 31.925 / 0.8 =
    // 71.91.
    EXPECT_NEAR(32 + (reach + 0.125f) / 0.8f, centreZ, 0.01f);
    EXPECT_FLOAT_EQ(0.6f, trace.normal[0]);

    // The same box sideways into the box brush: the x half extent is the radius.
    trace = CmTest_Trace({-100, 0, -30}, {100, 0, -30}, mins, maxs);
    // The face is at x = 0, so the centre stops at -(15 + 0.125).
    EXPECT_NEAR(-15.125f, -100 + 200 * trace.fraction, 0.001f);
}

TEST_F(CmTrace, PositionTestsNeedStrictOverlap)
{
    const BspVec3 mins = {-8, -8, -8};
    const BspVec3 maxs = {8, 8, 8};
    // Equal start and end make this a position test. The box's low side is at 136 - 8 = 128,
    // exactly on the face.
    TraceResults trace = CmTest_Trace({136, 0, 0}, {136, 0, 0}, mins, maxs);
    EXPECT_EQ(1.0f, trace.fraction) << "touching the face is not solid";
    EXPECT_FALSE(trace.startsolid);
    // An overlap of 0.1 is enough, so the 0.125 of moving traces plays no part here.
    trace = CmTest_Trace({135.9f, 0, 0}, {135.9f, 0, 0}, mins, maxs);
    EXPECT_EQ(0.0f, trace.fraction);
    EXPECT_TRUE(trace.allsolid);
    EXPECT_TRUE(trace.startsolid);
    // A position test reports contents but no surface flags, since no side was crossed.
    EXPECT_EQ(0, trace.sflags);
    EXPECT_EQ(static_cast<uint32_t>(kCmTestSolid), trace.contents);

    // A position test that finds nothing leaves everything as it was.
    trace = CmTest_Cleared(0.5f);
    trace.sflags = 3;
    trace.contents = 9;
    // This spot lies in the gap between the brushes, which runs from x = -128 to 0.
    const vec3_t open = {-60, 0, 0};
    CM_Trace(&trace, open, open, mins.data(), maxs.data(), 0, -1, nullptr);
    EXPECT_EQ(0.5f, trace.fraction);
    EXPECT_EQ(3, trace.sflags);
    EXPECT_EQ(9u, trace.contents);
    EXPECT_FALSE(trace.startsolid);

    // Above the slope the capsule's reach along its normal decides.
    EXPECT_EQ(1.0f, CmTest_Trace({-192, 0, 60}, {-192, 0, 60}, mins, maxs).fraction);
    // The cube is traced as a sphere of radius 8. Its centre is 0.8 * (z - 32) from the slope:
    // 22.4 at z = 60, which is clear, and 6.4 at z = 40, which is solid.
    EXPECT_EQ(0.0f, CmTest_Trace({-192, 0, 40}, {-192, 0, 40}, mins, maxs).fraction);
}

TEST_F(CmTrace, BoxTraceClearsTheResultFirst)
{
    TraceResults trace;
    // The fill pattern makes a field that CM_BoxTrace fails to clear show up in the checks.
    std::memset(&trace, 0xAB, sizeof(trace));
    const vec3_t start = {-10, 0, 0};
    const vec3_t end = {0, 0, 0};
    const vec3_t zero = {0, 0, 0};
    CM_BoxTrace(&trace, start, end, zero, zero, -1, nullptr);
    EXPECT_EQ(0.9875f, trace.fraction);
    EXPECT_EQ(TRACE_PART_INDEX_NONE, trace.partIndex);
    EXPECT_EQ(TRACE_HITTYPE_NONE, trace.hitType) << "the collision model never sets the hit";
    EXPECT_EQ(0u, trace.reserved[0]);
}

TEST_F(CmTrace, PrimitiveListsReplaceTheWorld)
{
    // Brush 1 is the cut one. The parameters keep a pointer to this local, so it has to outlive
    // the traces below.
    const CollisionPrim prim = {COL_BRUSH, {.brush = &cm.info.brushes[1]}};
    IgnoreEntParams params;
    IgnoreEntParams_Init(&params);
    params.prims = &prim;
    params.primCount = 1;
    // Through the box brush (not in the list) to the cut brush.
    TraceResults trace = CmTest_Trace({200, 0, -40}, {-200, 0, -40}, {0, 0, 0}, {0, 0, 0}, 0, -1, &params);
    // The path runs at z = -40 because the slope's plane is crossed there at x = -96, ahead of the
    // face at -128. That face is then the last side entered and stops the point at -127.875. At z
    // = 0 the slope would be met instead.
    EXPECT_NEAR(-127.875f, 200 - 400 * trace.fraction, 0.001f);
    EXPECT_EQ(1.0f, trace.normal[0]);
    trace = CmTest_Trace({64, 0, 0}, {64, 0, 0}, {-1, -1, -1}, {1, 1, 1}, 0, -1, &params);
    EXPECT_FALSE(trace.startsolid) << "the position test sees only the list";
    trace = CmTest_Trace({-140, 0, -40}, {-140, 0, -40}, {-1, -1, -1}, {1, 1, 1}, 0, -1, &params);
    EXPECT_TRUE(trace.allsolid);
}

TEST_F(CmTrace, ClipHandlesAndTheTemporaryModels)
{
    EXPECT_TRUE(CM_IsClipHandleValid(0));
    EXPECT_FALSE(CM_IsClipHandleValid(1)) << "the map has the world model only";
    EXPECT_TRUE(CM_IsClipHandleValid(CLIPHANDLE_TEMP_BOX));
    EXPECT_TRUE(CM_IsClipHandleValid(CLIPHANDLE_TEMP_COLLMAP));
    EXPECT_FALSE(CM_IsClipHandleValid(CLIPHANDLE_TEMP_BOX - 1));
    EXPECT_FALSE(CM_IsClipHandleValid(CLIPHANDLE_TEMP_COLLMAP + 1));
    EXPECT_EQ(16383u, CLIPHANDLE_TEMP_BOX);

    CollisionBrush *boxBrush;
    CollisionModel *boxModel;
    const CollmapGeomList **geoms;
    // These are addresses of the thread's own temporary data, so the setup calls below show
    // through them at once.
    CM_GetTempModelData(&boxBrush, &boxModel, &geoms);
    EXPECT_EQ(&g_box_model[THREAD_CONTEXT_MAIN], boxModel);
    EXPECT_EQ(boxModel, CM_ClipHandleToModel(CLIPHANDLE_TEMP_COLLMAP)) << "the collision map has no model of its own";
    const vec3_t mins = {-16, -16, 0};
    const vec3_t maxs = {16, 16, 72};
    // The call rewrites the one temporary brush and model, so a box set earlier is gone
    // afterwards.
    EXPECT_EQ(CLIPHANDLE_TEMP_BOX, CM_TempBoxModel(mins, maxs, 0x2000000));
    EXPECT_EQ(72.0f, boxModel->maxs[2]);
    EXPECT_EQ(-16.0f, boxBrush->mins[0]);
    EXPECT_EQ(0x2000000, boxBrush->contents);
    EXPECT_EQ(-1, CM_ContentsOfModel(CLIPHANDLE_TEMP_BOX)) << "the box model's leaf holds all bits";
    EXPECT_EQ(&cm, CM_GetClipMap());

    // A collision map of one brush, set up and traced on this thread.
    CollisionBrush brush = {};
    Vec3Set(brush.mins, 0, 0, 0);
    Vec3Set(brush.maxs, 10, 10, 10);
    brush.contents = kCmTestSolid;
    // This entry belongs to the low x side, the one the trace from x = -10 strikes.
    brush.axialSurfaceFlags[0][0] = 0x80;
    CollmapGeom geom = {};
    geom.brush = &brush;
    geom.type = 2;
    // A shape without a brush comes first in the list, and the trace has to pass over it to reach
    // the second.
    CollmapGeom empty = {};
    CollmapGeom shapes[2] = {empty, geom};
    const CollmapGeomList collmap = {2, shapes, kCmTestSolid};
    EXPECT_EQ(CLIPHANDLE_TEMP_COLLMAP, CM_TempCollmapModel(&collmap));
    // The slot holds the caller's address, not a copy, so the list and its brush must stay alive
    // while the handle is in use.
    EXPECT_EQ(&collmap, *geoms);
    TraceResults trace = CmTest_Trace({-10, 5, 5}, {5, 5, 5}, {0, 0, 0}, {0, 0, 0}, CLIPHANDLE_TEMP_COLLMAP);
    // (10 - 0.125) / 15 = 0.6583.
    EXPECT_NEAR(0.6583f, trace.fraction, 0.0001f);
    EXPECT_EQ(0x80, trace.sflags);
    trace = CmTest_Trace({5, 5, 5}, {5, 5, 5}, {-1, -1, -1}, {1, 1, 1}, CLIPHANDLE_TEMP_COLLMAP);
    EXPECT_TRUE(trace.allsolid);
    // Takes the address of the local list out of the slot before the list goes out of scope.
    CM_TempCollmapModel(nullptr);
}

TEST(CmTraceBox, ReachingTheBoxAtTheLimitIsAMiss)
{
    TraceExtents extents = {{-10, 0, 0}, {10, 0, 0}, {}};
    CM_CalcTraceExtents(&extents);
    EXPECT_EQ(-0.05f, extents.invDelta[0]);
    EXPECT_EQ(0.0f, extents.invDelta[1]);
    const vec3_t mins = {0, -1, -1};
    const vec3_t maxs = {1, 1, 1};
    // The path covers 20 units and enters the box after 10, at 0.5. Reaching it exactly at the
    // limit cannot improve on a hit already found there.
    EXPECT_FALSE(CM_TraceBox(&extents, mins, maxs, 0.5f));
    EXPECT_TRUE(CM_TraceBox(&extents, mins, maxs, 0.51f));
    const vec3_t aside = {0, 2, -1};
    const vec3_t asideMax = {1, 3, 1};
    // The path has no movement on y, so its position at y = 0 alone rules out a box over y 2..3,
    // even with the full path allowed.
    EXPECT_FALSE(CM_TraceBox(&extents, aside, asideMax, 1.0f));
}

TEST(CmTraceModels, BrushModelsAreTracedThroughTheirOwnLeaf)
{
    BspLoadScope scope;
    scope.LoadMap(BspMapBuilder::Room().Write());
    // Down onto the crate, brush model 1, which the world does not hold.
    TraceResults trace = CmTest_Trace({0, 0, 100}, {0, 0, 10}, {0, 0, 0}, {0, 0, 0}, 1);
    // The crate's top is at z = 32: 100 - 32 - 0.125 = 67.875 of the 90 units travelled.
    EXPECT_FLOAT_EQ(67.875f / 90, trace.fraction);
    EXPECT_EQ(1.0f, trace.normal[2]);
    EXPECT_TRUE(trace.walkable);
    // The same path through model 0 is clear, so the hit above came from the brush model.
    trace = CmTest_Trace({0, 0, 100}, {0, 0, 10});
    EXPECT_EQ(1.0f, trace.fraction);
    trace = CmTest_Trace({0, 0, 16}, {0, 0, 16}, {-1, -1, -1}, {1, 1, 1}, 1);
    EXPECT_TRUE(trace.allsolid);
    EXPECT_EQ(BSP_ROOM_CONTENTS_SOLID, CM_ContentsOfModel(1));
}
