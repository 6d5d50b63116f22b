/*
 * Exercises the phys_ calls that create, find, count and destroy bodies and constraints, mainly to
 * pin down what else goes when one object is destroyed. The fixture starts a fresh world for each
 * test, so the expected counts are absolute. Objects are made through the world helper or the
 * phys_ calls, one destroy or collect call is made, and the counts, the list heads and the
 * survivors' fields are compared. Bad arguments are expected to show up as captured fatals
 * together with a null result.
 */
#include "zk/physics/include/collision/contact_point_info.h"
#include "zk/physics/phys_test_support.h"

namespace {

class PhysInterface : public PhysWorldTest {
protected:
    // The wheel hangs on the chassis as m_rb1 and stands on the ground body as m_rb2. The two
    // roles matter to the tests, because a wheel dies with its chassis but outlives its ground.
    rbc_wheel *GroundedWheel(rigid_body *chassis, rigid_body *ground)
    {
        rbc_wheel *wheel = phys_create_rbc_wheel(chassis, nullptr, false);
        rbc_wheel_setup(wheel, {0, 0, 0}, {0, 0, -1}, {0, 1, 0}, 10, 1, 1, 100, 10, 20, 0, 0, 1000);
        rbc_wheel_set_ground(wheel, ground, {0, 0, 0}, {0, 0, 1});
        return wheel;
    }
};

TEST_F(PhysInterface, DestroyingAWheelsGroundBodyKeepsTheWheelWithoutGround)
{
    rigid_body *chassis = world.AddBody({0, 0, 0});
    rigid_body *ground = world.AddBody({0, 0, -20});
    rbc_wheel *standing = GroundedWheel(chassis, ground);
    GroundedWheel(ground, chassis); // its chassis goes with the body
    ASSERT_EQ(phys_get_rbc_wheel_count(), 2);
    // The body plays both roles here: the wheel it carries is destroyed with it, while the wheel
    // standing on it only loses its contact flag and m_rb2. That takes the count from two to one.
    phys_destroy_rigid_body(ground);
    ASSERT_EQ(phys_get_rbc_wheel_count(), 1);
    EXPECT_EQ(sys->m_list_rbc_wheel.first(), standing);
    EXPECT_EQ(standing->m_flags & rbc_wheel::FLAG_GROUND_CONTACT, 0u);
    EXPECT_EQ(standing->m_rb2, nullptr);
    EXPECT_EQ(standing->m_rb1, chassis);
    // A step with the surviving wheel shows that it can be solved with a null m_rb2.
    phys_run(0.05f);
    EXPECT_TRUE(capture.fatals.empty());
}

TEST_F(PhysInterface, DestroyAllObjectsLeavesOnlyTheUserBodies)
{
    rigid_body *a = world.AddBody({0, 0, 0});
    rigid_body *b = world.AddBody({20, 0, 0});
    phys_transform pose = phys_world::PoseAt({0, 0, 50});
    user_rigid_body *carrier = world.AddUserBody(&pose);
    world.AddUserBody(nullptr);
    world.AddPoint(a, b, {0, 0, 0}, {0, 0, 0});
    phys_create_rbc_hinge(a, b, false);
    phys_create_rbc_dist(a, carrier, false);
    phys_create_rbc_ragdoll(a, b, false);
    GroundedWheel(a, carrier);
    phys_create_rbc_angular_actuator(a, b, false);
    phys_create_rbc_upright(a, nullptr, false);
    phys_create_rbc_custom_orientation(a, b, false);
    phys_create_rbc_custom_path(a, carrier, false);
    phys_create_rbc_contact(a, b, false);
    phys_create_rbc_contact(a, carrier, false);

    int32_t (*const counts[])() = {phys_get_rbc_point_count,       phys_get_rbc_hinge_count,
                                   phys_get_rbc_dist_count,        phys_get_rbc_ragdoll_count,
                                   phys_get_rbc_wheel_count,       phys_get_rbc_angular_actuator_count,
                                   phys_get_rbc_upright_count,     phys_get_rbc_custom_orientation_count,
                                   phys_get_rbc_custom_path_count, phys_get_rbc_contact_count,
                                   phys_get_rigid_body_count};
    // Each count must be above zero first, or the zeros after the destroy would also pass for a
    // kind that was never created.
    for (auto count : counts)
        EXPECT_GT(count(), 0);
    phys_destroy_all_objects();
    for (auto count : counts)
        EXPECT_EQ(count(), 0);
    // User bodies outlive the call, with or without a pose, even though the constraints that tied
    // the carrier to a are gone.
    EXPECT_EQ(phys_get_user_rigid_body_count(), 2);
    EXPECT_EQ(sys->m_contact_tree.m_root, nullptr);
    EXPECT_TRUE(capture.fatals.empty());
}

TEST_F(PhysInterface, ContactsAreOnePerUnorderedPairOfTwoBodies)
{
    rigid_body *a = world.AddBody({0, 0, 0});
    rigid_body *b = world.AddBody({20, 0, 0});
    rbc_contact *ab = phys_create_rbc_contact(a, b, false);
    ASSERT_NE(ab, nullptr);
    // The swapped pair gives back the existing record, which keeps the body order it was created
    // with.
    EXPECT_EQ(phys_create_rbc_contact(b, a, false), ab);
    EXPECT_EQ(ab->m_rb1, a);
    EXPECT_EQ(phys_find_rbc_contact(b, a), ab);
    EXPECT_TRUE(capture.fatals.empty());

    EXPECT_EQ(phys_create_rbc_contact(a, a, false), nullptr);
    EXPECT_EQ(FatalsWith("\"b1 != b2\""), 1);
    EXPECT_EQ(phys_create_rbc_contact(nullptr, a, false), nullptr);
    // The quotes are part of the search text: without them "b1" would also match the earlier "b1
    // != b2" report and the count would be two.
    EXPECT_EQ(FatalsWith("\"b1\""), 1);
    EXPECT_EQ(phys_get_rbc_contact_count(), 1);
    phys_destroy_rbc_contact(nullptr);
    phys_destroy_rbc_contact(ab);
    EXPECT_EQ(phys_find_rbc_contact(a, b), nullptr);
}

TEST_F(PhysInterface, IdleUserBodiesAreCollectedWithTheirContacts)
{
    rigid_body *rb = world.AddBody({0, 0, 0});
    user_rigid_body *held = world.AddUserBody(nullptr);
    user_rigid_body *idle = world.AddUserBody(nullptr);
    world.AddPoint(rb, held, {0, 0, 0}, {0, 0, 0});
    phys_create_rbc_contact(rb, idle, false);
    // Only the point counts as an attachment. The contact sets the flag but leaves the count of
    // idle at zero, so it does not save that body from collection.
    phys_count_constraint_references();
    EXPECT_EQ(held->m_attached_constraint_count, 1);
    EXPECT_EQ(idle->m_attached_constraint_count, 0);
    EXPECT_TRUE(idle->get_flag(rigid_body::FLAG_HAS_CONTACT));
    phys_collect_idle_user_rigid_bodies();
    EXPECT_EQ(phys_get_user_rigid_body_count(), 1);
    EXPECT_EQ(sys->m_list_user_rigid_body.first(), held);
    EXPECT_EQ(phys_get_rbc_contact_count(), 0);
    EXPECT_EQ(phys_get_rbc_point_count(), 1);
}

TEST_F(PhysInterface, ConstraintsWithUserBodiesGoAndTheRestStay)
{
    rigid_body *rb = world.AddBody({0, 0, 0});
    rigid_body *other = world.AddBody({20, 0, 0});
    user_rigid_body *carrier = world.AddUserBody(nullptr);
    world.AddPoint(rb, carrier, {0, 0, 0}, {0, 0, 0});
    world.AddPoint(other, carrier, {0, 0, 0}, {0, 0, 0});
    rbc_point *kept = world.AddPoint(rb, other, {0, 0, 0}, {0, 0, 0});
    rbc_wheel *wheel = GroundedWheel(other, rb);

    // Of the three points only the one between rb and the carrier goes. The wheel stays but loses
    // rb as its ground, although rb is an ordinary body.
    phys_destroy_constraints_with_user_bodies(rb);
    EXPECT_EQ(phys_get_rbc_point_count(), 2);
    EXPECT_EQ(wheel->m_rb2, nullptr);
    // The point between other and the carrier goes with the carrier, which leaves just the joint
    // of the two ordinary bodies.
    phys_destroy_all_user_rigid_bodies();
    EXPECT_EQ(phys_get_user_rigid_body_count(), 0);
    ASSERT_EQ(phys_get_rbc_point_count(), 1);
    EXPECT_EQ(sys->m_list_rbc_point.first(), kept);
    // As other is the chassis of the wheel, the wheel goes along with the last point.
    phys_destroy_constraints_of_body(other);
    EXPECT_EQ(phys_get_rbc_point_count(), 0);
    EXPECT_EQ(phys_get_rbc_wheel_count(), 0);
}

TEST_F(PhysInterface, SettingsAndTheWorldBody)
{
    int32_t iterations = 0;
    phys_set_second_pass_iterations(6);
    phys_get_second_pass_iterations(&iterations);
    EXPECT_EQ(iterations, 6);
    EXPECT_EQ(phys_get_world_rigid_body(), &sys->m_environment_rigid_body);
    EXPECT_TRUE(phys_get_world_rigid_body()->get_flag(rigid_body::FLAG_ENVIRONMENT_RIGID_BODY));
    phys_transform pose = phys_world::PoseAt({1, 2, 3});
    user_rigid_body *carrier = world.AddUserBody(&pose);
    EXPECT_EQ(phys_find_user_rigid_body(&pose), carrier);
    // A record that is no live body of the pools is refused.
    rigid_body stray = *phys_get_world_rigid_body();
    // The copy brings the world body's flags with it; they are cleared so that the record cannot
    // pass for the environment body.
    stray.m_flags = 0;
    EXPECT_EQ(phys_create_rbc_point(&stray, nullptr, false), nullptr);
    EXPECT_FALSE(capture.fatals.empty());
}

} // namespace
