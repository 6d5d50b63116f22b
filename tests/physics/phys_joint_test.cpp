/*
 * Checks joints made between two bodies by reading back the joint's fields; no simulation step is
 * run. The fixture places two bodies whose frames differ, so a value stored in the wrong frame
 * shows up as a wrong vector. Expected limit directions come from the physics library itself: a
 * local rbc_ragdoll is set with hand-worked axes and angles and compared with the created joint.
 * Other tests cover the damping setters and the null result once no more joints can be allocated.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "physics/phys_joint.h"
#include "qcommon/dvar.h"
#include "support/engine_env.h"
#include "support/phys_game_world.h"
#include "zk/physics/include/physics_system.h"
#include "zk/physics/include/rbc_defs/rbc_ragdoll.h"

namespace {

// Compares within 1e-5, since rotating into a body's frame leaves rounding error even where zero
// is expected.
void ExpectVecNear(const phys_vec3 &actual, const phys_vec3 &expected, const char *what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-5f) << what;
}

// Body A unturned at (10, 0, 0); body B at (0, 0, 50) turned 90 degrees about z, so a world
// direction x is B's -y.
class PhysJointCreation : public testing::Test {
protected:
    PhysGameWorld world;
    physObjId a = nullptr;
    physObjId b = nullptr;

    void SetUp() override
    {
        world.Start();
        a = PhysTest_MakeBodyObject(phys_vec3(10.0f, 0.0f, 0.0f));
        b = PhysTest_MakeBodyObject(phys_vec3(0.0f, 0.0f, 50.0f));
        const vec3_t at = {0.0f, 0.0f, 50.0f};
        const vec3_t turned = {0.0f, 90.0f, 0.0f};
        Phys_ObjSetTransform(b, at, turned);
    }
    void TearDown() override
    {
        // The joints refer to both bodies, so they go first. No test destroys its own joints, and
        // the exhaustion test leaves the pool full.
        phys_destroy_all_rbc_ragdoll();
        Phys_ObjDestroy(a);
        Phys_ObjDestroy(b);
        world.Stop();
    }
};

} // namespace

TEST_F(PhysJointCreation, AHingeIsSetInBothBodiesFramesWithItsOwnDamping)
{
    const vec3_t pivot = {10.0f, 0.0f, 20.0f};
    const vec3_t axis = {0.0f, 0.0f, 1.0f};
    PhysJoint joint = Phys_JointCreateHinge(a, b, pivot, axis, 0.5f, -0.25f, 0.75f);
    ASSERT_NE(joint, nullptr);
    ExpectVecNear(joint->m_anchor1, phys_vec3(0.0f, 0.0f, 20.0f), "anchor in A");
    // The pivot lies (10, 0, -30) from B's origin in world axes. B's x axis is world y and its y
    // axis is world -x, which gives (0, -10, -30).
    ExpectVecNear(joint->m_anchor2, phys_vec3(0.0f, -10.0f, -30.0f), "anchor in B");
    ExpectVecNear(joint->m_axis1, phys_vec3(0.0f, 0.0f, 1.0f), "axis in A");
    ExpectVecNear(joint->m_axis2, phys_vec3(0.0f, 0.0f, 1.0f), "axis in B");
    ExpectVecNear(joint->m_twist_ref, phys_vec3(1.0f, 0.0f, 0.0f), "reference in A");
    EXPECT_TRUE(joint->m_flags & rbc_ragdoll::FLAG_HINGE);
    EXPECT_FLOAT_EQ(joint->m_friction, 0.5f); // not scaled
    EXPECT_TRUE(joint->m_flags & rbc_ragdoll::FLAG_FRICTION);

    // The library's own hinge over B's reference -y gives the same limit directions.
    rbc_ragdoll reference;
    rbc_ragdoll_set_hinge(&reference, phys_vec3(0, 0, 1), phys_vec3(0, 0, 1), phys_vec3(1, 0, 0), phys_vec3(0, -1, 0),
                          -0.25f, 0.75f);
    ExpectVecNear(joint->m_twist_limit1, reference.m_twist_limit1, "lower limit");
    ExpectVecNear(joint->m_twist_limit2, reference.m_twist_limit2, "upper limit");

    // A zero scale means no friction, and the flag has to go with it.
    Phys_JointSetDampScale(joint, 0.0f);
    EXPECT_FALSE(joint->m_flags & rbc_ragdoll::FLAG_FRICTION);
}

// Only the first range is held inside [-1.2, 1.2]; each further axis adds a limit of half its
// range about the first axis.
TEST_F(PhysJointCreation, SwingRangesAreClampedAndFurtherAxesAddLimits)
{
    struct Case {
        int numAxes;
        float min0, max0;
        float expectedMin, expectedMax;
        int expectedLimits;
    };
    // With no axes the first range is still used and clamped: -2..2 becomes -1.2..1.2. The last
    // two rows push one end each past the bound, so a clamp on the wrong end would show.
    const Case cases[] = {
        {0, -2.0f, 2.0f, -1.2f, 1.2f, 0},
        {1, -0.5f, 0.3f, -0.5f, 0.3f, 0},
        {2, -1.5f, 0.3f, -1.2f, 0.3f, 1},
        {3, -0.5f, 1.3f, -0.5f, 1.2f, 2},
    };
    const vec3_t pivot = {0.0f, 0.0f, 0.0f};
    const vec3_t axes[3] = {{0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}};
    for (const Case &c : cases) {
        const float minAngles[3] = {c.min0, -0.2f, -0.8f};
        const float maxAngles[3] = {c.max0, 0.6f, 0.4f};
        PhysJoint joint = Phys_JointCreateSwing(a, b, pivot, c.numAxes, axes, minAngles, maxAngles);
        ASSERT_NE(joint, nullptr);
        EXPECT_TRUE(joint->m_flags & rbc_ragdoll::FLAG_CONE) << c.numAxes;
        ExpectVecNear(joint->m_twist_ref, phys_vec3(0.0f, -1.0f, 0.0f), "negated second axis in A");
        rbc_ragdoll reference;
        // The reference is the second axis negated: world -y is (0, -1, 0) in A and (-1, 0, 0) in
        // B.
        rbc_ragdoll_set_cone_joint(&reference, phys_vec3(0, 0, 1), phys_vec3(0, 0, 1), phys_vec3(0, -1, 0),
                                   phys_vec3(-1, 0, 0), c.expectedMin, c.expectedMax);
        ExpectVecNear(joint->m_twist_limit1, reference.m_twist_limit1, "clamped minimum");
        ExpectVecNear(joint->m_twist_limit2, reference.m_twist_limit2, "clamped maximum");
        ASSERT_EQ(joint->m_joint_limits_count, c.expectedLimits) << c.numAxes;
        if (c.expectedLimits > 0) {
            ExpectVecNear(joint->m_joint_limits[0].m_axis, phys_vec3(0, 0, 1), "limit about the first axis");
            // The second axis spans -0.2 to 0.6, a width of 0.8, so the limit is the cosine of
            // 0.4.
            EXPECT_NEAR(joint->m_joint_limits[0].m_cos, std::cos(0.4f), 1e-6f);
        }
        if (c.expectedLimits > 1) {
            // The third axis spans -0.8 to 0.4, a width of 1.2, halved to 0.6.
            EXPECT_NEAR(joint->m_joint_limits[1].m_cos, std::cos(0.6f), 1e-6f);
        }
        EXPECT_FALSE(joint->m_flags & rbc_ragdoll::FLAG_FRICTION); // left to the setters
    }
}

TEST_F(PhysJointCreation, TheDampSettersScaleByTheRagdollJointDampScale)
{
    const vec3_t pivot = {0.0f, 0.0f, 0.0f};
    const vec3_t axis = {0.0f, 0.0f, 1.0f};
    PhysJoint joint = Phys_JointCreateHinge(a, b, pivot, axis, 0.0f, -0.1f, 0.1f);
    ASSERT_NE(joint, nullptr);
    EXPECT_FALSE(joint->m_flags & rbc_ragdoll::FLAG_FRICTION);

    const float range[2] = {0.2f, 0.7f};
    Phys_JointSetDampRange(joint, range);
    // The larger end of the range counts: 0.7 * 0.04 = 0.028, and the reversed pair below gives
    // the same. The single scale of 2.0 takes the same factor to 0.08.
    EXPECT_NEAR(joint->m_friction, 0.028f, 1e-7f);
    EXPECT_TRUE(joint->m_flags & rbc_ragdoll::FLAG_FRICTION);
    const float reversed[2] = {0.7f, 0.2f};
    Phys_JointSetDampRange(joint, reversed);
    EXPECT_NEAR(joint->m_friction, 0.028f, 1e-7f);
    Phys_JointSetDampScale(joint, 2.0f);
    EXPECT_NEAR(joint->m_friction, 0.08f, 1e-7f);
}

TEST_F(PhysJointCreation, AnExhaustedPoolWarnsAndGivesNull)
{
    int made = 0;
    // Fills the pool directly through the library until it returns null. The cap fails the test
    // instead of letting it loop for ever if null never comes.
    while (phys_create_rbc_ragdoll(a->body, b->body, true))
        ASSERT_LT(++made, 1 << 20);
    const vec3_t pivot = {0.0f, 0.0f, 0.0f};
    const vec3_t axes[3] = {{0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}};
    const float minAngles[3] = {-0.5f, 0.0f, 0.0f};
    const float maxAngles[3] = {0.5f, 0.0f, 0.0f};
    EnginePrintCapture prints;
    EXPECT_EQ(Phys_JointCreateHinge(a, b, pivot, axes[0], 0.1f, -0.1f, 0.1f), nullptr);
    EXPECT_EQ(Phys_JointCreateSwing(a, b, pivot, 1, axes, minAngles, maxAngles), nullptr);
    // Both creators print the same hinge wording, so one hinge and one swing make two.
    EXPECT_EQ(prints.Count("Physics: Out of hinge joints (256 max)\n"), 2);
}
