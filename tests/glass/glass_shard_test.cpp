// Shard geometry: edge lengths of a cut, the builder's short-edge rule, the vertex limit of a split,
// where a hit splits or chips, the stay test, triangulation, packing and a whole-pane shatter.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "glass/glass_assets.h"
#include "glass/glass_shard.h"
#include "support/client_random_seed.h"

namespace {

// Takes outlines through the steps that turn a pane into shards: building, splitting, chipping,
// deciding which pieces stay, triangulating and packing. Square and FramedRect supply closed
// outlines of known area and perimeter, so the results can be checked by arithmetic. The cuts read
// g_glassShardSettings, a global, which the fixture sets to its defaults before and after each
// test. Where a result hangs on a random draw, SeedFor first picks a seed that gives the wanted
// draws, and it must run right before the call that uses them.
class GlassShardTest : public ::testing::Test {
protected:
    void SetUp() override { g_glassShardSettings = GlassShardSettings{}; }
    void TearDown() override { g_glassShardSettings = GlassShardSettings{}; }
    // The cuts draw from the client's general generator: seeds it for draws the predicate accepts.
    template <class Pred> static void SeedFor(int draws, Pred &&accepts)
    {
        // An empty list means that no seed was found. The assertion leaves only this helper, so
        // the test itself runs on with the failure recorded.
        ASSERT_FALSE(SeedClientRandomFor(draws, accepts).empty());
    }
};

// Clockwise, as panes are laid out for cutting.
void Square(Outline *o, float side, int perSide = 1)
{
    o->Clear();
    // Each side adds its starting corner and leaves its end to the next side, so no point comes
    // twice and the outline has 4 x perSide points.
    const float step = side / perSide;
    for (int i = 0; i < perSide; ++i)
        o->AddPoint(0.0f, i * step);
    for (int i = 0; i < perSide; ++i)
        o->AddPoint(i * step, side);
    for (int i = 0; i < perSide; ++i)
        o->AddPoint(side, side - i * step);
    for (int i = 0; i < perSide; ++i)
        o->AddPoint(side - i * step, 0.0f);
    ASSERT_TRUE(o->Close());
}

// A rectangle whose first edge (of length a) lies on the frame.
void FramedRect(Outline *o, float a, float b)
{
    o->Clear();
    o->AddPoint(0.0f, 0.0f);
    o->AddPoint(0.0f, a);
    o->AddPoint(b, a);
    o->AddPoint(b, 0.0f);
    ASSERT_TRUE(o->Close());
    // The flag on a vertex stands for the edge that leaves it, here the one from (0, 0) to (0, a).
    o->verts[0].onEdge = true;
}

TEST_F(GlassShardTest, SquarePaneEdgeRangeAndBuilderRules)
{
    Outline16 o;
    Square(&o, 100.0f);
    EXPECT_FLOAT_EQ(400.0f, o.perimeter);
    EXPECT_FLOAT_EQ(10000.0f, o.area);
    float minLen, maxLen;
    Outline_EdgeLengthRange(o, &minLen, &maxLen);
    // For this square the limits are 2 and 15 percent of the perimeter of 400.
    EXPECT_FLOAT_EQ(8.0f, minLen);
    EXPECT_FLOAT_EQ(60.0f, maxLen);

    Outline16 b;
    EXPECT_TRUE(b.AddPoint(0.0f, 0.0f));
    // A point too close to the last one is refused and leaves the outline unchanged. Callers have
    // to look at the result, since the count may not have grown; a step of 0.1 is refused in the
    // same way.
    EXPECT_FALSE(b.AddPoint(0.05f, 0.0f));
    EXPECT_EQ(1, b.numVerts);
    EXPECT_TRUE(b.AddPoint(0.0f, 10.0f));
    EXPECT_FALSE(b.AddStep(1.0f, 0.0f, 0.1f));
    EXPECT_TRUE(b.AddStep(1.0f, 0.0f, 10.0f));
    // The closing edge back to the first point is too short: the last point goes.
    EXPECT_TRUE(b.AddPoint(0.05f, 0.0f));
    EXPECT_TRUE(b.Close());
    EXPECT_EQ(3, b.numVerts);
    // The points left are (0, 0), (0, 10) and (10, 10), half of a 10 x 10 square.
    EXPECT_FLOAT_EQ(50.0f, b.area);

    // Here dropping the last point leaves only two, too few for a polygon, so Close fails.
    Outline16 tiny;
    tiny.AddPoint(0.0f, 0.0f);
    tiny.AddPoint(0.0f, 10.0f);
    tiny.AddPoint(0.05f, 0.0f);
    EXPECT_FALSE(tiny.Close());
}

TEST_F(GlassShardTest, PaneOutlineNeedsThreeToSixteenPoints)
{
    // Has room for 32 points, so the largest count tried below still lies within the array.
    std::vector<float> pts(2 * 32);
    GlassPane pane{};
    pane.onFrame = 1;
    pane.outline = reinterpret_cast<float (*)[2]>(pts.data());
    const float square[4][2] = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};
    for (int i = 0; i < 4; ++i) {
        pts[2 * i] = square[i][0];
        pts[2 * i + 1] = square[i][1];
    }
    // A count outside 3 to 16 gives an empty outline, not a shortened one: 2 is just too few and
    // 17 just too many.
    for (int n : {2, 17, 32}) {
        pane.numOutlineVerts = uint8_t(n);
        Outline16 o;
        Outline_FromPane(pane, &o);
        EXPECT_EQ(0, o.numVerts) << n;
    }
    pane.numOutlineVerts = 4;
    Outline16 o;
    Outline_FromPane(pane, &o);
    ASSERT_EQ(4, o.numVerts);
    EXPECT_TRUE(o.isClosed);
    // onFrame puts the pane's edges on the frame, so the whole perimeter counts.
    EXPECT_FLOAT_EQ(1.0f, o.OnEdgeRatio());
}

TEST_F(GlassShardTest, SplitCutsACornerAndRefusesASeventeenVertexRemainder)
{
    // Start an eighth along the first edge and cut at 45 degrees to the bottom edge: a positive
    // turn of 135 degrees (30 + 0.875 x 120), then a first step long enough to reach the bottom.
    SeedFor(3, [](const std::vector<int> &d) { return d[0] >= 16384 && d[1] == 28672 && d[2] >= 16384; });
    Outline16 in, out;
    Square(&in, 100.0f);
    in.verts[0].onEdge = true;
    // The cut runs from (0, 12.5) to (12.5, 0), so the piece is the triangle at the origin with an
    // area of 12.5 x 12.5 / 2 = 78.125. The input is changed in place: it keeps the other three
    // corners and gains both ends of the cut, five points in all.
    ASSERT_TRUE(Outline_Split(&in, &out, 1.0f, 0, 0.125f));
    EXPECT_EQ(3, out.numVerts);
    EXPECT_NEAR(78.125f, out.area, 0.01f);
    EXPECT_EQ(5, in.numVerts);
    EXPECT_NEAR(10000.0f - 78.125f, in.area, 0.05f);
    EXPECT_TRUE(out.verts[0].onEdge);
    // The remainder keeps the rest of the first edge on the frame.
    EXPECT_NEAR(87.5f / in.perimeter, in.OnEdgeRatio(), 1e-4f);

    Outline16 many, piece;
    Square(&many, 100.0f, 4);
    ASSERT_EQ(16, many.numVerts);
    // The counters are global and the fixture does not reset them, so they are cleared just before
    // the call that is counted.
    g_glassSplitStats = GlassSplitStats{};
    EXPECT_FALSE(Outline_Split(&many, &piece, 1.0f, 0, 0.5f));
    EXPECT_EQ(1, g_glassSplitStats.verts);
    // A refused split must leave its input whole, because the caller still holds that outline as a
    // shard.
    EXPECT_EQ(16, many.numVerts);
    EXPECT_FLOAT_EQ(10000.0f, many.area);
}

TEST_F(GlassShardTest, HitNearTheBoundarySplitsAndInsideChips)
{
    Outline16 o;
    Square(&o, 50.0f);
    ASSERT_FLOAT_EQ(200.0f, o.perimeter);
    GlassNearestEdge nearest;
    const float near[2] = {1.0f, 25.0f};
    // The nearest edge is filled in whichever way the answer goes. Edge 0 runs from (0, 0) to (0,
    // 50), so a hit at y = 25 lies at 0.5 of it. One unit from the edge splits this square, five
    // units chip it.
    EXPECT_FALSE(Outline_HitChips(o, near, &nearest));
    EXPECT_EQ(0u, nearest.edgeIndex);
    EXPECT_FLOAT_EQ(0.5f, nearest.frac);
    const float inside[2] = {5.0f, 25.0f};
    EXPECT_TRUE(Outline_HitChips(o, inside, &nearest));
    EXPECT_FLOAT_EQ(5.0f, nearest.dist);

    // No seed is chosen here, as the vertex limit and the total area must hold whatever cuts are
    // drawn. The outline goes in through outs[0], and the results take the first n places.
    for (const float *hit : {near, inside}) {
        Outline16 storage[8];
        Outline *outs[8];
        for (int i = 0; i < 8; ++i)
            outs[i] = &storage[i];
        Square(outs[0], 50.0f);
        const int n = Outline_TracePoint(outs, 8, 20.0f, 400.0f, hit);
        ASSERT_GE(n, 1);
        float total = 0.0f;
        for (int i = 0; i < n; ++i) {
            EXPECT_LE(outs[i]->numVerts, 16);
            total += outs[i]->area;
        }
        EXPECT_NEAR(2500.0f, total, 1.0f);
    }
}

TEST_F(GlassShardTest, StayTestFollowsTheOnEdgeRatio)
{
    struct Case {
        float a, b, random;
        bool stays;
    };
    // The rectangles all have a perimeter of 100, so the ratio is a / 100. A low draw favours
    // staying: 0.0 is the best draw for the first row, which falls all the same, and 0.999 nearly
    // the worst for the second, which stays.
    const Case cases[] = {
        {10, 40, 0.0f, false},   // ratio 0.1 always falls
        {35, 15, 0.999f, true},  // ratio 0.35 always stays
        {20, 30, 0.24f, true},   // ratio 0.2: probability 0.25
        {20, 30, 0.26f, false},
    };
    for (const Case &c : cases) {
        Outline16 o;
        FramedRect(&o, c.a, c.b);
        // Draws run from 0 to 32767, so 0.24 becomes 7864 and 0.26 becomes 8519, on either side of
        // the quarter at 8192.
        SeedFor(1, [&](const std::vector<int> &d) { return d[0] == static_cast<int>(c.random * 32768.0f); });
        EXPECT_EQ(c.stays, Outline_Stays(o, 1.0f)) << c.a << " " << c.random;
    }
}

TEST_F(GlassShardTest, RestsOnBottomOnlyOnItsOneLowHorizontalFrameEdgeInAnUprightPane)
{
    Outline16 o;
    const float pts[4][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    for (const auto &p : pts)
        o.AddPoint(p[0], p[1]);
    ASSERT_TRUE(o.Close());
    const float upright[3] = {1, 0, 0}, flat[3] = {0, 0, 1};
    // These axes turn outline x into world y and outline y into world z, so edge 0 lies level at
    // the bottom and edge 2 level at the top. An upright pane has a horizontal normal.
    const float u[3] = {0, 1, 0}, v[3] = {0, 0, 1};
    o.verts[0].onEdge = true;
    EXPECT_TRUE(Outline_RestsOnBottom(o, upright, u, v));
    EXPECT_FALSE(Outline_RestsOnBottom(o, flat, u, v));
    // A second frame edge rules resting out even though the bottom edge is still on the frame;
    // below, the top edge alone does not count either.
    o.verts[2].onEdge = true;
    EXPECT_FALSE(Outline_RestsOnBottom(o, upright, u, v));
    o.verts[0].onEdge = false;
    EXPECT_FALSE(Outline_RestsOnBottom(o, upright, u, v));
}

TEST_F(GlassShardTest, TriangulatesConvexAndConcaveOutlines)
{
    Outline16 sq;
    Square(&sq, 10.0f);
    GlassTriangles tris;
    ASSERT_TRUE(Outline_Triangulate(sq, &tris));
    EXPECT_EQ(6, tris.nIndices);

    // An L shape, clockwise.
    Outline16 l;
    const float pts[6][2] = {{0, 0}, {0, 20}, {10, 20}, {10, 10}, {20, 10}, {20, 0}};
    for (const auto &p : pts)
        l.AddPoint(p[0], p[1]);
    ASSERT_TRUE(l.Close());
    ASSERT_TRUE(Outline_Triangulate(l, &tris));
    ASSERT_EQ(12, tris.nIndices);
    float area = 0.0f;
    for (int t = 0; t < tris.nIndices; t += 3) {
        const GlassOutlineVert &a = l.verts[tris.indices[t]], &b = l.verts[tris.indices[t + 1]],
                               &c = l.verts[tris.indices[t + 2]];
        // Six points give four triangles, whose areas must add up to 20 x 20 less the 10 x 10
        // notch. The areas are taken without sign, so a triangle laid across the notch would push
        // the sum past 300.
        area += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5f;
    }
    EXPECT_FLOAT_EQ(300.0f, area);
}

TEST_F(GlassShardTest, PacksInSixteenthsOfAUnitWithTheOnEdgeMask)
{
    Outline16 o;
    FramedRect(&o, 20.0f, 30.0f);
    o.verts[2].onEdge = true;
    int16_t pts[4][2];
    GlassPackedOutline packed{};
    // Pack writes to storage that its caller provides, so verts must point at room for all the
    // points first.
    packed.verts = pts;
    packed.Pack(o);
    EXPECT_EQ(4, packed.numVerts);
    EXPECT_EQ(600, packed.areaX);
    // Bits 0 and 2 mark the two edges of length 20, which make up 40 of the perimeter of 100.
    EXPECT_EQ(0x5u, packed.onEdgeMask);
    EXPECT_FLOAT_EQ(0.4f, packed.onEdgeRatio);
    // A unit is 128 steps, so y = 20 is stored as 2560.
    EXPECT_EQ(20 * 128, pts[1][1]);
    Outline16 back;
    packed.Unpack(&back);
    EXPECT_EQ(4, back.numVerts);
    EXPECT_FLOAT_EQ(600.0f, back.area);
    EXPECT_TRUE(back.verts[2].onEdge);
    EXPECT_FALSE(back.verts[1].onEdge);
}

TEST_F(GlassShardTest, ShatterKeepsTheAreaInShardsOfAtMostSixteenPoints)
{
    // The list is static and keeps its contents if the test runs again in the same process, hence
    // the Reset before use.
    static Outlines list;
    list.Reset();
    Outline16 pane;
    Square(&pane, 100.0f);
    ASSERT_TRUE(list.Insert(pane));
    const int n = Outline_Shatter(&list, 40, 400.0f, 50.0f);
    EXPECT_GT(n, 4);
    EXPECT_LT(n, 40);
    float total = 0.0f;
    for (int i = 0; i < n; ++i) {
        EXPECT_GE(list.entries[i].numVerts, 3);
        EXPECT_LE(list.entries[i].numVerts, 16);
        // The shards come ordered by area, largest first, and equal areas are allowed.
        if (i > 0) {
            EXPECT_LE(list.entries[i].areaX, list.entries[i - 1].areaX);
        }
        total += list.entries[i].area;
    }
    EXPECT_NEAR(10000.0f, total, 20.0f);
}

} // namespace
