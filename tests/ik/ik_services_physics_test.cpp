/*
 * Checks phys_relative_placement with exact comparisons: the axes hold only 0, 1 and -1, so the
 * results carry no rounding.
 */
#include <gtest/gtest.h>

#include "ik/ik_services_physics.h"

TEST(IKPlacement, RelativePlacementIsTakenIntoTheFirstFrame)
{
    // P: turned a quarter about z (x axis along y), at (10, 0, 0).
    phys_transform P;
    P.m_axes = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
    P.m_origin = {10, 0, 0};
    phys_transform Q;
    Q.m_axes = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
    Q.m_origin = {10, 5, 2};

    phys_transform out;
    phys_relative_placement(&out, P, Q);
    EXPECT_EQ(out.m_axes.x.x, 1.0f);
    EXPECT_EQ(out.m_axes.x.y, 0.0f);
    EXPECT_EQ(out.m_axes.y.y, 1.0f);
    EXPECT_EQ(out.m_origin.x, 5.0f) << "5 along P's x axis, which points along world y";
    EXPECT_EQ(out.m_origin.y, 0.0f);
    EXPECT_EQ(out.m_origin.z, 2.0f);

    // P is still unchanged here, so the same numbers must come out although the result overwrites
    // an input.
    phys_relative_placement(&P, P, Q);
    EXPECT_EQ(P.m_origin.x, 5.0f) << "out may be P";
    EXPECT_EQ(P.m_axes.z.z, 1.0f);
}
