/*
 * Runs the GJK query on pairs of convex shapes that are far apart, near, overlapping, concentric
 * or moving. Query fills in a request that points at the shapes, the poses and the fixture's one
 * cache, and compute leaves its answer in the phys_gjk object and its starting hints in that
 * cache. Because the cache is shared, one query warms the next unless a test clears or detaches
 * it. Degenerate starts and runs that hit the iteration limit are checked through the captured
 * warnings and prints.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "support/phys_geoms.h"
#include "zk/physics/include/collision/phys_gjk.h"
#include "zk/physics/include/phys_warning.h"
#include "zk/zk_test_support.h"

using phys_geoms::Box;
using phys_geoms::Ellipsoid;
using phys_geoms::PoseAt;

namespace {

class PhysGjkTest : public testing::Test {
protected:
    ZkCapture capture;
    Box unit{phys_vec3(1.0f, 1.0f, 1.0f)};
    gjk_ci cache{};

    void SetUp() override
    {
        capture.Install();
        phys_limited_warning_reset_run_counts();
    }

    // The result keeps the addresses of its arguments, so shapes and poses have to be named
    // variables that outlive the query; a temporary pose would dangle.
    phys_gjk_query Query(const phys_gjk_geom &a, const phys_transform &xa, const phys_gjk_geom &b,
                         const phys_transform &xb, float extra = 1.02f)
    {
        phys_gjk_query q{};
        q.m_end_time = 1.0f;
        q.m_geom_a = &a;
        q.m_geom_b = &b;
        q.m_xform_a = &xa;
        q.m_xform_b = &xb;
        q.m_cache = &cache;
        q.m_margin_a = 0.34f;
        q.m_margin_b = 0.34f;
        q.m_extra_separation = extra;
        return q;
    }
    int Count(const std::vector<std::string> &texts, const std::string &part)
    {
        int n = 0;
        for (const std::string &t : texts)
            n += t.find(part) != std::string::npos;
        return n;
    }
};

TEST_F(PhysGjkTest, ShapesBeyondTheThresholdAreSeparatedWithTheDirectionCached)
{
    // Each box reaches 1 from its centre, so the facing sides are 8 apart.
    const phys_transform xa = PoseAt({0.0f, 0.0f, 0.0f}), xb = PoseAt({10.0f, 0.0f, 0.0f});
    phys_gjk_query q = Query(unit, xa, unit, xb);
    phys_gjk gjk;
    EXPECT_FALSE(gjk.compute(q));
    EXPECT_TRUE(cache.m_flags & gjk_ci::FLAG_DIR_VALID);
    EXPECT_FALSE(cache.m_flags & gjk_ci::FLAG_SIMPLEX_VALID);
    EXPECT_LT(cache.m_dir.x, 0.0f); // from B towards A

    // The second run starts with the direction the first one cached and has to reach the same
    // verdict.
    q.m_intersection_only = true;
    EXPECT_FALSE(gjk.compute(q));
    EXPECT_TRUE(capture.fatals.empty());
}

TEST_F(PhysGjkTest, NearShapesGiveClosestPointsOnTheMargins)
{
    const phys_transform xa = PoseAt({0.0f, 0.0f, 0.0f}), xb = PoseAt({3.0f, 0.5f, 0.0f});
    phys_gjk_query q = Query(unit, xa, unit, xb);
    phys_gjk gjk;
    ASSERT_TRUE(gjk.compute(q));
    EXPECT_NEAR(gjk.m_normal.x, -1.0f, 1e-5f);
    // The facing sides lie at x = 1 and x = 2, and each point is moved out by its margin of 0.34,
    // to 1.34 and 1.66. The boxes overlap in y and z, so only x is determined.
    EXPECT_NEAR(gjk.m_closest_a.x, 1.0f + 0.34f, 1e-4f);
    EXPECT_NEAR(gjk.m_closest_b.x, 2.0f - 0.34f, 1e-4f);
    EXPECT_TRUE(cache.m_flags & gjk_ci::FLAG_SIMPLEX_VALID);
    // The cached simplex starts the next query and gives the same answer.
    phys_gjk again;
    ASSERT_TRUE(again.compute(q));
    EXPECT_NEAR(again.m_closest_a.x, gjk.m_closest_a.x, 1e-4f);
    EXPECT_TRUE(capture.fatals.empty());
}

TEST_F(PhysGjkTest, TouchingCoresArePushedOut)
{
    struct Case {
        // The first case leaves the cores 0.01 apart, well within the margins. The others overlap,
        // by 0.5 along x and by 0.1 along z.
        phys_vec3 b_origin;
        bool cached;
    } cases[] = {{{2.01f, 0.0f, 0.0f}, false}, {{1.5f, 0.3f, 0.2f}, false}, {{0.2f, 0.0f, 1.9f}, true}};
    for (const Case &c : cases) {
        cache = {};
        const phys_transform xa = PoseAt({0.0f, 0.0f, 0.0f}), xb = PoseAt(c.b_origin);
        phys_gjk_query q = Query(unit, xa, unit, xb);
        if (c.cached) {
            phys_gjk warm;
            // Lifting the box to z = 3 leaves a gap of 1, so this query fills the shared cache
            // while the cores are still apart. The real query then starts from hints that no
            // longer fit.
            const phys_transform apart = PoseAt({0.2f, 0.0f, 3.0f});
            phys_gjk_query far = Query(unit, xa, unit, apart);
            warm.compute(far);
        }
        phys_gjk gjk;
        ASSERT_TRUE(gjk.compute(q));
        // The normal points from B to A, so a result of zero or less means the margin surfaces
        // touch or overlap. In the near-shapes test the same product is positive: -1 times (1.34 -
        // 1.66) is 0.32.
        EXPECT_LE(phys_dot(gjk.m_normal, gjk.m_closest_a - gjk.m_closest_b), 0.0f);
    }
    EXPECT_TRUE(capture.fatals.empty());
}

TEST_F(PhysGjkTest, EqualCentresWarnAndStartAlongX)
{
    const phys_transform x = PoseAt({0.0f, 0.0f, 0.0f});
    phys_gjk_query q = Query(unit, x, unit, x);
    // Without a cache there is no remembered direction, so the start has to come from the centres,
    // whose difference is zero here.
    q.m_cache = nullptr;
    // The query penetrates and pushes out along the direction it started from: one warning.
    {
        phys_gjk first;
        EXPECT_TRUE(first.compute(q));
        EXPECT_EQ(Count(capture.warnings, "degenerate gjk initial support dir."), 1);
        phys_limited_warning_reset_run_counts();
        capture.warnings.clear();
    }
    phys_gjk gjk;
    // initial_dir is called directly here, without compute, so the relative pose is set by hand.
    gjk.m_rel = x;
    const phys_vec3 dir = gjk.initial_dir(q);
    EXPECT_EQ(dir.x, 1.0f);
    EXPECT_EQ(dir.y, 0.0f);
    // With the call above this makes 141 degenerate starts, but the warning stops at 128 per run.
    for (int i = 0; i < 140; ++i)
        gjk.initial_dir(q);
    EXPECT_EQ(Count(capture.warnings, "degenerate gjk initial support dir."), 128);
    // The query itself carries on to a push-out.
    EXPECT_TRUE(gjk.compute(q));
}

TEST_F(PhysGjkTest, SweepStopsWhereTheMarginsMeet)
{
    const phys_transform xa = PoseAt({0.0f, 0.0f, 0.0f}), xb = PoseAt({20.0f, 0.0f, 0.0f});
    phys_gjk_query q = Query(unit, xa, unit, xb);
    q.m_continuous = true;
    q.m_motion_a = phys_vec3(30.0f, 0.0f, 0.0f);
    phys_gjk gjk;
    ASSERT_TRUE(gjk.compute(q));
    // The cores are 18 apart; the margins (0.68) and the extra separation hold the stop.
    const float lambda = gjk.m_continuous_collision_lambda;
    EXPECT_GT(lambda, 0.5f);
    // The cores would touch after 18 of the 30 units, at 0.6, and the margins meet after 17.32, at
    // about 0.577. The stop has to come before the cores touch but past the halfway point.
    EXPECT_LT(lambda, 18.0f / 30.0f);

    // Moving away never advances; falling short of the end stays separated.
    q.m_motion_a = phys_vec3(-30.0f, 0.0f, 0.0f);
    EXPECT_FALSE(gjk.compute(q));
    // The same solver object is reused, so the fraction from the previous sweep has to be cleared.
    EXPECT_EQ(gjk.m_continuous_collision_lambda, 0.0f);
    // Travelling 5 of the 18 units still leaves a gap of 13 at the end.
    q.m_motion_a = phys_vec3(5.0f, 0.0f, 0.0f);
    EXPECT_FALSE(gjk.compute(q));
}

TEST_F(PhysGjkTest, ASweepThatNeverClosesInStopsAtTheIterationLimit)
{
    // Two large round cores overlapping a little: every support point is new, and near the
    // curved boundary the search wanders without enclosing the origin or settling.
    const Ellipsoid a(phys_vec3(1144.8678f, 1341.1803f, 1265.01465f));
    const Ellipsoid b(phys_vec3(1279.50012f, 1242.04102f, 1394.86414f));
    const phys_transform xa = PoseAt({0.0f, 0.0f, 0.0f}), xb = PoseAt({-526.627075f, -2455.2146f, 595.878479f});
    phys_gjk_query q = Query(a, xa, b, xb);
    q.m_continuous = true;
    q.m_motion_a = phys_vec3(-0.00204056432f, -0.00951341633f, 0.00230889814f);
    phys_gjk gjk;
    gjk.compute(q);
    EXPECT_EQ(Count(capture.prints, "gjk reached the maximum number of iterations.\n"), 1);
    // get_flag returns the masked bits rather than a bool, so the result is compared with the mask
    // itself.
    EXPECT_EQ(gjk.get_flag(phys_gjk::FLAG_PROBLEM), phys_gjk::FLAG_PROBLEM);
    EXPECT_EQ(gjk.get_flag(0x40), 0x40u);
    EXPECT_TRUE(capture.fatals.empty());

    // The same shapes well apart converge long before the limit.
    const phys_transform apart = PoseAt({-600.0f, -2800.0f, 700.0f});
    phys_gjk_query far = Query(a, xa, b, apart);
    far.m_continuous = true;
    phys_gjk calm;
    calm.compute(far);
    EXPECT_EQ(calm.get_flag(phys_gjk::FLAG_PROBLEM), 0u);
    // The prints accumulate over the test, so a count still at 1 means the second query added
    // none.
    EXPECT_EQ(Count(capture.prints, "gjk reached the maximum number of iterations.\n"), 1);
}

} // namespace
