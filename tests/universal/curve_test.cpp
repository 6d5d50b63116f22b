/*
 * Checks curve building and evaluation for the Hermite and Bezier types, then the manager that
 * hands out curves by index. A curve is reset, initialised, given its nodes and finalized before
 * it is evaluated, with a parameter from 0 to 1 covering its whole length. Expected points are
 * worked out by hand from simple node layouts, mostly straight lines.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "support/engine_test_env.h"
#include "universal/CurveManager.h"
#include "universal/com_vector.h"

namespace {

// Lets node lists be written in braces inside a std::vector; BuildCurve turns them into vec3_t.
struct Point {
    float x, y, z;
};

// A standalone curve of the type through the points, finalized.
Curve *BuildCurve(int type, const std::vector<Point> &points)
{
    // One object serves all calls, so a returned pointer shows the newest curve: finish checking a
    // curve before building the next.
    static Curve curve;
    Curve_Reset(&curve);
    Curve_Init(&curve);
    // Set after the reset and init, and before any node is added or the curve is finalized.
    curve.mType = type;
    for (const Point &p : points) {
        const vec3_t v = {p.x, p.y, p.z};
        Curve_AddNode(&curve, v);
    }
    Curve_Finalize(&curve);
    return &curve;
}

void ExpectPoint(const vec3_t actual, float x, float y, float z, const char *what)
{
    EXPECT_NEAR(actual[0], x, 1e-5f) << what;
    EXPECT_NEAR(actual[1], y, 1e-5f) << what;
    EXPECT_NEAR(actual[2], z, 1e-5f) << what;
}

} // namespace

TEST(CurveTest, HermiteCurvesPassThroughTheirNodesByArcLength)
{
    Curve *bend = BuildCurve(CURVE_TYPE_HERMITE, {{0, 0, 0}, {1, 1, 1}, {3, 0, 2}});
    // The steps are (1,1,1) and (2,-1,1), so the lengths are the roots of 3 and 6. The middle node
    // then sits at about 1.732 / 4.182 = 0.414, not at 0.5.
    const float l0 = std::sqrt(3.0f);
    const float l1 = std::sqrt(6.0f);
    EXPECT_FLOAT_EQ(bend->mLength, l0 + l1);
    EXPECT_FLOAT_EQ(bend->mNodes[2].distance, l0 + l1);
    vec3_t p;
    Curve_Evaluate(bend, 0.0f, p);
    ExpectPoint(p, 0, 0, 0, "t = 0 is the first node");
    Curve_Evaluate(bend, l0 / (l0 + l1), p);
    ExpectPoint(p, 1, 1, 1, "the middle node");
    Curve_Evaluate(bend, 1.0f, p);
    ExpectPoint(p, 3, 0, 2, "t = 1 is the last node");

    // On evenly spaced nodes of a diagonal line both kinds keep to the line at one speed.
    for (int type : {CURVE_TYPE_HERMITE, CURVE_TYPE_HERMITE_SMOOTHED}) {
        Curve *line = BuildCurve(type, {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}});
        Curve_Evaluate(line, 0.25f, p);
        ExpectPoint(p, 0.75f, 0.75f, 0.75f, "a quarter along the line");
    }
    // A direction with a zero component is left as it is: the tangent of a node on an axis-
    // aligned line is twice the unit, and the curve runs ahead of the arc length there.
    Curve *axis = BuildCurve(CURVE_TYPE_HERMITE, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    EXPECT_FLOAT_EQ(axis->mNodes[1].tangent[0], 2.0f);
}

TEST(CurveTest, GivenLengthsMakeTypeTwoAndItsLengthIsIntegrated)
{
    static Curve curve;
    Curve_Reset(&curve);
    Curve_Init(&curve);
    const vec3_t points[] = {{0, 0, 0}, {2, 0, 0}, {4, 0, 0}};
    Curve_AddNode(&curve, points[0]);
    // The length belongs to the stretch that ends at the node being added, so the first node has
    // none. Adding nodes this way also selects the curve type, which this test never sets itself.
    Curve_AddNodeWithLength(&curve, points[1], 2.0f);
    Curve_AddNodeWithLength(&curve, points[2], 2.0f);
    EXPECT_EQ(curve.mType, CURVE_TYPE_HERMITE_GIVEN_LENGTHS);
    Curve_Finalize(&curve);
    EXPECT_NEAR(Curve_GetLength(&curve), 4.0f, 1e-4f);

    // A given length longer than the path: the parameter runs by the given lengths.
    Curve_Reset(&curve);
    Curve_Init(&curve);
    Curve_AddNode(&curve, points[0]);
    // 6 is given for a stretch only 2 units long. The total becomes 6 + 2 = 8, so t = 0.75 means
    // 6, the end of the first stretch.
    Curve_AddNodeWithLength(&curve, points[1], 6.0f);
    Curve_AddNodeWithLength(&curve, points[2], 2.0f);
    Curve_Finalize(&curve);
    EXPECT_FLOAT_EQ(curve.mLength, 8.0f);
    vec3_t p;
    Curve_Evaluate(&curve, 0.75f, p);
    ExpectPoint(p, 2, 0, 0, "the middle node sits at 6 of 8");
    // A path from x = 0 to x = 4 cannot be shorter than 4; the bound leaves room for integration
    // error.
    EXPECT_GT(Curve_GetLength(&curve), 3.9f);
}

TEST(CurveTest, BezierNodesArePaddedToThreeKPlusOne)
{
    Curve *five = BuildCurve(CURVE_TYPE_BEZIER, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}});
    // Segments share end points, so k of them need 3k + 1 nodes: 5 grows to 7, 2 grows to 4, and 4
    // stays as it is.
    EXPECT_EQ(five->mNumNodes, 7);
    ExpectPoint(five->mNodes[6].pos, 4, 0, 0, "padding copies the last point");
    EXPECT_EQ(BuildCurve(CURVE_TYPE_BEZIER, {{0, 0, 0}, {1, 0, 0}})->mNumNodes, 4);
    EXPECT_EQ(BuildCurve(CURVE_TYPE_BEZIER, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}})->mNumNodes, 4);

    Curve *four = BuildCurve(CURVE_TYPE_BEZIER, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
    vec3_t p;
    Curve_Evaluate(four, 0.5f, p);
    // The cubic weights at 0.5 are 1, 3, 3 and 1 over 8, giving (0 + 3 + 6 + 3) / 8 = 1.5.
    ExpectPoint(p, 1.5f, 0, 0, "halfway along evenly spaced control points");
    Curve_Evaluate(four, 0.0f, p);
    ExpectPoint(p, 0, 0, 0, "t = 0");

    std::vector<Point> many;
    for (int i = 0; i < CURVE_MAX_NODES; ++i)
        many.push_back({static_cast<float>(i), 0, 0});
    // 300 nodes would need padding to 301, which does not fit, so the last segment is one node
    // short and evaluation must still end on node 299.
    Curve *full = BuildCurve(CURVE_TYPE_BEZIER, many);
    EXPECT_EQ(full->mNumNodes, CURVE_MAX_NODES) << "padding never passes 300 nodes";
    Curve_Evaluate(full, 1.0f, p);
    ExpectPoint(p, 299, 0, 0, "the last segment ends at the last node");
}

TEST(CurveTest, ResetAndParameterValues)
{
    static Curve curve;
    // No Curve_Init follows, so the values below are those the reset alone leaves.
    Curve_Reset(&curve);
    EXPECT_EQ(curve.mEntNum[0], ENTITYNUM_NONE);
    EXPECT_EQ(curve.mEntNum[1], ENTITYNUM_NONE);
    EXPECT_FLOAT_EQ(curve.mValue, 12.0f);
    EXPECT_EQ(curve.mEnabled, 1);
    EXPECT_EQ(curve.mLastWord, -1);
    EXPECT_EQ(curve.mActive, 0);

    const float param[4] = {1, 2, 3, 4};
    Curve_SetParam(&curve, param);
    EXPECT_EQ(curve.mParamSet, 1);
    EXPECT_EQ(curve.mHasParam, 1);
    EXPECT_FLOAT_EQ(curve.mParam[3], 4.0f);
    // A null parameter still counts as set, but drops the flag saying that values are present.
    Curve_SetParam(&curve, nullptr);
    EXPECT_EQ(curve.mParamSet, 1);
    EXPECT_EQ(curve.mHasParam, 0);
}

TEST(CurveManagerTest, FourCurvesAreTakenByIndexAndTheFifthIsRefused)
{
    // The manager is global and indices are expected from 0 upwards, so this test needs all its
    // curves free at the start and frees them again at the end.
    int taken[CURVE_MANAGER_CURVE_COUNT];
    for (int i = 0; i < CURVE_MANAGER_CURVE_COUNT; ++i) {
        taken[i] = g_curveManager.AllocateCurve();
        EXPECT_EQ(taken[i], i);
    }
    {
        // The refusal raises an engine assert; the inner scope limits the capture to the calls
        // that are meant to fail.
        EngineAssertCapture asserts;
        EXPECT_EQ(g_curveManager.AllocateCurve(), -1);
        EXPECT_TRUE(asserts.Saw("CurveManager - No unused curves available."));
        // Starts away from zero, so the check proves that the call wrote the origin.
        vec3_t p = {9, 9, 9};
        CurveManager_GetPoint(CURVE_MANAGER_CURVE_COUNT, 0.5f, p);
        ExpectPoint(p, 0, 0, 0, "an index out of range gives the origin");
    }

    const vec3_t a = {0, 0, 0};
    const vec3_t b = {0, 4, 0};
    CurveManager_AddNodeWithLength(taken[2], a, 0.0f);
    CurveManager_AddNodeWithLength(taken[2], b, 4.0f);
    CurveManager_Finalize(taken[2]);
    vec3_t p;
    CurveManager_GetPoint(taken[2], 1.0f, p);
    ExpectPoint(p, 0, 4, 0, "the end of a two-node curve");
    EXPECT_NEAR(CurveManager_GetLength(taken[2]), 4.0f, 1e-4f);

    CurveManager_FreeCurve(taken[2]);
    EXPECT_EQ(g_curveManager.mCurves[2].mNumNodes, 0);
    // The other three are still taken, so index 2 is the only one available.
    EXPECT_EQ(g_curveManager.AllocateCurve(), 2) << "a freed curve is taken again";
    for (int curve : taken)
        CurveManager_FreeCurve(curve);
}
