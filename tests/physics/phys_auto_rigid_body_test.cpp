/*
 * Checks the bodies that the physics code makes on demand for entities it does not move itself.
 * phys_auto_rigid_body_collide creates or returns a body, phys_auto_rigid_body_find only looks one
 * up, and both restart its lifetime, which phys_auto_rigid_bodies_update runs down. The tests
 * start from one brush-model mover and follow its body through expiry, a change to physics motion,
 * explicit removal and the lookup from a trace hit.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "bgame/bg_trajectory.h"
#include "game/g_local.h"
#include "physics/phys_auto_rigid_body.h"
#include "physics/phys_objects.h"
#include "physics/phys_wheel_collision.h"
#include "qcommon/cm_traceresults.h"
#include "physics/phys_test_support.h"
#include "universal/com_vector.h"
#include "zk/physics/include/physics_system.h"
#include "zk/physics/include/rigid_body.h"

namespace {

class PhysAutoRigidBody : public PhysGameWorldTest {
protected:
    void SetUp() override
    {
        PhysGameWorldTest::SetUp();
        memset(&m_mover, 0, sizeof(m_mover));
        m_mover.s.solid = 0xFFFFFF; // a brush model
        m_mover.s.eType = ET_SCRIPTMOVER;
        Vec3Set(m_mover.r.currentOrigin, 10.0f, 20.0f, 30.0f);
    }
    void TearDown() override
    {
        // The bodies go first, while the physics world that holds them is still up.
        phys_auto_rigid_bodies_clear();
        PhysGameWorldTest::TearDown();
    }

    game_entity_t m_mover;
};

TEST_F(PhysAutoRigidBody, AnEntityTouchedOnceLosesItsBodyInTheThirdUpdate)
{
    rigid_body *rb = phys_auto_rigid_body_collide(&m_mover);
    ASSERT_NE(rb, nullptr);
    EXPECT_TRUE(rb->is_user_rigid_body());
    EXPECT_EQ(rb->position().z, 30.0f);
    EXPECT_EQ(phys_auto_rigid_body_collide(&m_mover), rb);
    EXPECT_EQ(phys_get_user_rigid_body_count(), 1);
    // It follows the entity.
    m_mover.r.currentOrigin[2] = 50.0f;
    phys_auto_rigid_bodies_update();
    EXPECT_EQ(static_cast<user_rigid_body *>(rb)->m_user_pose.m_origin.z, 50.0f);
    phys_auto_rigid_bodies_update();
    EXPECT_EQ(phys_auto_rigid_body_find(&m_mover), rb); // a wheel's hit gives it its lifetime again
    // Without the find above this would be the third update since the last touch and would remove
    // the body. Counted anew, this update and the next leave it, and the one after them removes
    // it.
    phys_auto_rigid_bodies_update();
    phys_auto_rigid_bodies_update();
    EXPECT_EQ(phys_auto_rigid_body_count(), 1);
    phys_auto_rigid_bodies_update();
    EXPECT_EQ(phys_auto_rigid_body_count(), 0);
    EXPECT_EQ(phys_auto_rigid_body_find(&m_mover), nullptr);
    EXPECT_EQ(phys_get_user_rigid_body_count(), 0);
}

TEST_F(PhysAutoRigidBody, APhysicsDrivenEntityLosesItsBodyAtTheNextUpdateAndAWheelOnItItsGround)
{
    rigid_body *rb = phys_auto_rigid_body_collide(&m_mover);
    ASSERT_NE(rb, nullptr);
    rigid_body *chassis = phys_create_rigid_body(false);
    rigid_body_init(chassis, 1.0f, phys_vec3(1, 1, 1), {phys_mat33_identity(), phys_vec3(0, 0, 0)}, {}, {}, 3);
    rbc_wheel *wheel = phys_create_rbc_wheel(chassis, nullptr, false);
    // The wheel now holds a pointer to the auto body, so removing that body must also clear the
    // wheel's ground, or the pointer would dangle.
    rbc_wheel_set_ground(wheel, rb, {0, 0, 0}, {0, 0, 1});
    // The change comes after the body exists, so one test covers both effects: no body is handed
    // out any more, and the old one goes at once instead of in the third update.
    m_mover.s.lerp.pos.trType = TR_PHYSICS;
    EXPECT_EQ(phys_auto_rigid_body_collide(&m_mover), nullptr);
    phys_auto_rigid_bodies_update();
    EXPECT_EQ(phys_auto_rigid_body_count(), 0);
    EXPECT_EQ(wheel->m_flags & rbc_wheel::FLAG_GROUND_CONTACT, 0u);
    EXPECT_EQ(wheel->m_rb2, nullptr);
    phys_destroy_rigid_body(chassis);
}

TEST_F(PhysAutoRigidBody, AModelWithoutCollisionGetsNoBodyAndRemovalOfNoneDoesNothing)
{
    m_mover.s.solid = 0;
    m_mover.s.number = 5; // no model instance
    EXPECT_EQ(phys_auto_rigid_body_collide(&m_mover), nullptr);
    phys_auto_rigid_body_remove(&m_mover);
    EXPECT_EQ(phys_auto_rigid_body_count(), 0);
    // The same entity gets a body once it is solid, so the earlier refusal is not remembered.
    m_mover.s.solid = 0xFFFFFF;
    ASSERT_NE(phys_auto_rigid_body_collide(&m_mover), nullptr);
    phys_auto_rigid_body_remove(&m_mover);
    EXPECT_EQ(phys_auto_rigid_body_count(), 0);
}

// A wheel's trace names what it stands on: an entity's physics object, else its auto body, else
// (and for dynamic entities, none being loaded here) the world.
TEST_F(PhysAutoRigidBody, ATraceHitGivesTheBodyOfWhatItHit)
{
    game_entity_t saved;
    memcpy(&saved, &g_entities[100], sizeof(saved));
    game_entity_t *ent = &g_entities[100];
    memcpy(ent, &m_mover, sizeof(*ent));
    // The copied mover has number 0; it must match the slot and the trace's hitId.
    ent->s.number = 100;
    TraceResults trace = {};
    trace.hitType = TRACE_HITTYPE_ENTITY;
    trace.hitId = 100;
    // No body exists yet, and the trace lookup does not make one, so the world answers.
    EXPECT_EQ(phys_trace_hit_body(&trace), phys_get_world_rigid_body());
    rigid_body *autoBody = phys_auto_rigid_body_collide(ent);
    EXPECT_EQ(phys_trace_hit_body(&trace), autoBody);
    const physObjId object = PhysTest_MakeBodyObject({0.0f, 0.0f, 0.0f});
    // The field holds the object's address as a 32 bit integer. The auto body still exists here,
    // so the next check shows that the physics object takes precedence.
    ent->physObjId = static_cast<int32_t>(reinterpret_cast<intptr_t>(object));
    EXPECT_EQ(phys_trace_hit_body(&trace), object->body);
    trace.hitType = TRACE_HITTYPE_DYNENT_MODEL;
    trace.hitId = 0;
    EXPECT_EQ(phys_trace_hit_body(&trace), phys_get_world_rigid_body());
    Phys_ObjDestroy(object);
    // The slot is shared with other tests and is restored byte for byte. Its auto body is still
    // there and is left for TearDown to clear.
    memcpy(&g_entities[100], &saved, sizeof(saved));
}

} // namespace
