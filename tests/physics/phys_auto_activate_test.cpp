/*
 * Checks how the physics code sets up contacts and wakes sleeping things. Contacts are made by
 * hand: a pair of ContactSide records, or of real physics objects, goes through
 * phys_contact_setup, and the tests then read friction, bounce and flags or take the stored entity
 * contact back out. The last two tests fill and drain the queue of deferred activations and switch
 * the debug callback on and off. State borrowed from the engine, such as cm and the debug switch,
 * is put back at the end of the test that changed it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "DynEntity/dynent.h"
#include "physics/phys_auto_activate.h"
#include "physics/phys_nitrous_vehicle.h"
#include "physics/phys_objects.h"
#include "qcommon/cm_local.h"
#include "support/engine_env.h"
#include "physics/phys_test_support.h"
#include "vehicle/vehicle_def.h"
#include "zk/physics/include/collision/contact_point_info.h"
#include "zk/physics/include/phys_warning.h"

namespace {

class PhysAutoActivate : public PhysGameWorldTest {};

// One side of a contact: a body, its record and (optionally) its physics-object record.
struct ContactSide {
    rigid_body rb{};
    phys_user_data userData{};
    broad_phase_info bpi{};

    // The record and the user data hold the address of this object's own rb, so a ContactSide must
    // stay where it was built; a copy would still point into the original.
    ContactSide(float friction, float bounce, int surfaceType, bool withUserData)
    {
        rb.m_xform.m_axes = phys_mat33_identity();
        userData.friction = friction;
        userData.bounce = bounce;
        userData.body = &rb;
        // Without user data the friction and bounce given above can't be reached from the body.
        // That is how the tests stand in for the world, leaving only the surface type to count.
        rb.m_user_data = withUserData ? &userData : nullptr;
        bpi.m_flags = broad_phase_base::FLAG_IS_BPI;
        bpi.m_rb = &rb;
        bpi.m_game_word = static_cast<uint32_t>(surfaceType);
    }
};

contact_point_info ContactOf(ContactSide &a, ContactSide &b)
{
    contact_point_info cpi{};
    // The low four bits start set so that the checks can see them change: 0xF & 0x18 is 0x08
    // before the setup and must be 0x10 after it, bit 3 cleared and bit 4 set.
    cpi.m_flags = 0xF;
    phys_collision_pair pcp{nullptr, &a.bpi, &b.bpi, 0.0f, nullptr};
    phys_contact_setup(&cpi, &pcp);
    EXPECT_EQ(cpi.m_max_restitution_vel, 3400.0f);
    EXPECT_EQ(cpi.m_flags & 0x18u, 0x10u);
    // The second side's record is kept as the low 32 bits of its address, so the order of a and b
    // matters.
    EXPECT_EQ(cpi.m_game_word, static_cast<int32_t>(reinterpret_cast<uintptr_t>(&b.bpi)));
    return cpi;
}

TEST_F(PhysAutoActivate, ContactsTakeTheMeanOfTwoObjectsOrTheSurfacePairOfTheWorld)
{
    ContactSide a(0.4f, 0.2f, 32, true), b(1.0f, 0.6f, 32, true);
    contact_point_info cpi = ContactOf(a, b);
    // Both sides have user data, so the values are averaged: (0.4 + 1.0) / 2 = 0.7 and (0.2 + 0.6)
    // / 2 = 0.4.
    EXPECT_FLOAT_EQ(cpi.m_fric_coef, 0.7f);
    EXPECT_FLOAT_EQ(cpi.m_bounce_coef, 0.4f);
    EXPECT_EQ(cpi.m_flags & 7u, 0u);

    ContactSide ice(0.0f, 0.0f, 12, false); // the world's ice against an object
    cpi = ContactOf(a, ice);
    // The ice has no values of its own, so the object's are scaled by the surface pair's factors,
    // giving 0.3 and 0.2. A mean with the ice's zeros would give 0.2 and 0.1.
    EXPECT_FLOAT_EQ(cpi.m_fric_coef, 0.4f * 0.75f);
    EXPECT_FLOAT_EQ(cpi.m_bounce_coef, 0.2f * 1.0f);
}

// Two entities' physics objects meeting: each keeps the other entity and the normal toward
// itself until its owner takes it, and only the first new contact; a piece of a dynamic entity,
// the world and a contact without points are kept by no one.
TEST_F(PhysAutoActivate, AnEntitysObjectKeepsItsFirstContactWithAnotherEntityUntilTaken)
{
    physObjId grenade = PHYS_OBJ_ID_NULL, crate = PHYS_OBJ_ID_NULL, third = PHYS_OBJ_ID_NULL;
    // Owners run 40, 41, 42 in the order of the list, which is where the entity numbers expected
    // below come from.
    int owner = 40;
    for (physObjId *id : {&grenade, &crate, &third}) {
        *id = PhysTest_MakeBodyObject({static_cast<float>(owner) * 10.0f, 0.0f, 0.0f});
        ASSERT_NE(PHYS_OBJ_ID_NULL, *id);
        (*id)->owner = owner++;
    }
    const auto info = [](physObjId id) { return static_cast<broad_phase_info *>(id->m_bpb); };
    // The normal runs from a to b along +x. The side passed first therefore gets it negated, -1
    // for the grenade, and the second gets it unchanged, +1 for the crate.
    const auto touch = [](broad_phase_info *a, broad_phase_info *b, int points) {
        contact_point_info cpi{};
        cpi.m_normal = phys_vec3(1.0f, 0.0f, 0.0f);
        cpi.m_point_pair_count = points;
        phys_collision_pair pcp{nullptr, a, b, 0.0f, nullptr};
        phys_contact_setup(&cpi, &pcp);
    };
    int entityNum = -1;
    float normal[3] = {};
    touch(info(grenade), info(crate), 0);
    EXPECT_FALSE(phys_take_entity_contact(grenade, &entityNum, normal)) << "no points";

    touch(info(grenade), info(crate), 1);
    touch(info(grenade), info(third), 1);
    ASSERT_TRUE(phys_take_entity_contact(grenade, &entityNum, normal));
    EXPECT_EQ(41, entityNum) << "the first contact stays";
    EXPECT_EQ(-1.0f, normal[0]) << "toward the grenade";
    EXPECT_FALSE(phys_take_entity_contact(grenade, &entityNum, normal)) << "taken once";
    ASSERT_TRUE(phys_take_entity_contact(crate, &entityNum, normal));
    EXPECT_EQ(40, entityNum);
    EXPECT_EQ(1.0f, normal[0]);

    ContactSide piece(0.5f, 0.5f, 32, true), ground(0.0f, 0.0f, 5, false);
    piece.userData.objectType = PHYS_OBJ_TYPE_PIECE;
    piece.userData.owner = 43;
    // The grenade's earlier contact was taken above, so a contact found from here on could only
    // come from these new touches.
    touch(&piece.bpi, info(grenade), 1);
    EXPECT_FALSE(phys_take_entity_contact(&piece.userData, &entityNum, normal));
    EXPECT_FALSE(phys_take_entity_contact(grenade, &entityNum, normal)) << "a piece's owner is no entity";
    touch(info(grenade), &ground.bpi, 1);
    EXPECT_FALSE(phys_take_entity_contact(grenade, &entityNum, normal));
    for (physObjId id : {grenade, crate, third})
        Phys_ObjDestroy(id);
}

TEST_F(PhysAutoActivate, AVehicleOnItsRoofGetsFullFrictionAndAHoverVehicleNone)
{
    VehicleDef def{};
    NitrousVehicle *vehicle = NitrousVehicle::add_vehicle(-1);
    ASSERT_NE(vehicle, nullptr);
    vehicle->m_def = &def;
    vehicle->m_flags &= ~NVEH_FLAG_PHYSICS_PAUSED; // as a stepped vehicle is
    ContactSide car(0.5f, 0.3f, 32, true), ground(0.0f, 0.0f, 5, false);
    car.userData.ownerVehicle = vehicle;
    struct Row {
        float upZ;
        int cameraMode;
        float friction;
    };
    // The second row differs from the first only in tilt and the third only in camera mode, so
    // each friction change has a single cause.
    const Row rows[] = {
        {1.0f, 0, Dvar_GetFloat(phys_vehicleFriction)},
        {0.1f, 0, 1.0f},
        {1.0f, 6, 0.0f},
    };
    for (const Row &row : rows) {
        // Only the up axis is replaced, so with 0.1 the matrix is no longer a true rotation; the
        // test needs just the height of that axis.
        car.rb.m_xform.m_axes.z = phys_vec3(0.0f, 0.0f, row.upZ);
        def.cameraMode = static_cast<int16_t>(row.cameraMode);
        const contact_point_info cpi = ContactOf(car, ground);
        EXPECT_FLOAT_EQ(cpi.m_fric_coef, row.friction) << row.upZ << " " << row.cameraMode;
        EXPECT_FLOAT_EQ(cpi.m_bounce_coef, 0.3f);
        EXPECT_EQ(cpi.m_flags & 7u, 1u);
    }
    // A paused vehicle keeps the defaults.
    vehicle->m_flags |= NVEH_FLAG_PHYSICS_PAUSED;
    // The definition still has camera mode 6 from the last row, which would give zero friction, so
    // 1.0 shows that the pause wins. The bounce of 0.25 is not the car's 0.3 either.
    const contact_point_info paused = ContactOf(car, ground);
    EXPECT_EQ(paused.m_fric_coef, 1.0f);
    EXPECT_EQ(paused.m_bounce_coef, 0.25f);
    NitrousVehicle::remove_vehicle(vehicle);
}

TEST_F(PhysAutoActivate, AnEleventhDynamicEntityWokenInOneStepIsNotQueued)
{
    std::vector<DynEntityDef> defs(11);
    for (DynEntityDef &def : defs) {
        memset(&def, 0, sizeof(def));
        def.type = 2; // "destruct": no physics of its own
    }
    ClipMap saved;
    // The lists in cm are about to point at vectors local to this test, so the whole struct is
    // saved and must be restored before they go out of scope.
    memcpy(&saved, &cm, sizeof(cm));
    std::vector<DynEntityClient> clients(11);
    std::vector<DynEntityPose> poses(11);
    cm.dynEntDefList[DYNENT_DRAW_BRUSH] = defs.data();
    cm.dynEntClientList[DYNENT_DRAW_BRUSH] = clients.data();
    cm.dynEntPoseList[DYNENT_DRAW_BRUSH] = poses.data();
    cm.dynEntCount[DYNENT_DRAW_BRUSH] = 11;
    for (DynEntityDef &def : defs) {
        dynamic_ent_aa callback(&def);
        EXPECT_FALSE(callback.has_auto_activated());
        callback.activate(nullptr);
        // This holds for the eleventh entity too, though it finds the queue full: the flag tells
        // that activate was called, not that the entity was queued.
        EXPECT_TRUE(callback.has_auto_activated());
        EXPECT_FALSE(callback.keeps_colliding());
    }
    EXPECT_EQ(phys_deferred_dynent_count(), PHYS_DEFERRED_ACTIVATIONS_MAX);
    // The queue is drained while cm and the local definitions are still in place, so no entry is
    // left over for a later step.
    Phys_RunDeferredActivations();
    EXPECT_EQ(phys_deferred_dynent_count(), 0);
    memcpy(&cm, &saved, sizeof(cm));
}

TEST_F(PhysAutoActivate, TheDebugCallbackStopsOnlyWhileAsked)
{
    EngineAssertCapture asserts;
    phys_invoke_debug_callback(nullptr);
    EXPECT_EQ(asserts.Count(), 0);
    EngineEnv_SetBool("phys_debugCallback", true);
    phys_invoke_debug_callback(nullptr);
    EXPECT_EQ(asserts.Count(), 1);
    EngineEnv_SetBool("phys_debugCallback", false);
}

} // namespace
