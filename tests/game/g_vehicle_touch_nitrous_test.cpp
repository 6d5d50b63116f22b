// The driver-present switch of a physics vehicle: the vehicle's flag and the driver bits of every
// broad-phase node of its body, set and cleared together.
#include <gtest/gtest.h>

#include <cstring>

#include "game/g_local.h"
#include "game/g_vehicle_spawn.h"
#include "game/g_vehicle_touch.h"
#include "physics/phys_nitrous_test_support.h"
#include "physics/phys_objects.h"
#include "zk/physics/include/rigid_body.h"
#include "vehicle/vehicle_record.h"
#include "zk/physics/include/collision/broad_phase.h"

namespace {

// Every node the switch acts on: the body's own, or each member of its group.
template <class Fn> void ForEachNode(broad_phase_base *bpb, Fn &&fn)
{
    // The cast below is valid only once is_bpg() has said the node is a group. The group node
    // itself is never handed to fn, only its members, so an empty group calls fn zero times.
    if (!bpb->is_bpg()) {
        fn(bpb);
        return;
    }
    for (broad_phase_base *m = static_cast<broad_phase_group *>(bpb)->m_list_bpi_head; m; m = m->m_list_bpb_next)
        fn(m);
}

TEST_F(PhysNitrousVehicle, TheDriverSwitchSetsAndClearsTheFlagAndEveryBroadPhaseNodesBits)
{
    NitrousVehicle *v = Vehicle(Def(VehicleFileNitrousCar()));
    ASSERT_NE(nullptr, v->m_phys_user_data);
    broad_phase_base *bpb = v->m_phys_user_data->m_bpb;
    ASSERT_NE(nullptr, bpb);
    static game_entity_t ent;
    static scr_vehicle_t record;
    std::memset(&ent, 0, sizeof(ent));
    std::memset(&record, 0, sizeof(record));
    ent.vehicle = &record;
    record.nitrousVehicle = v;
    int nodes = 0;
    // Bit 0x1 is put on each node beforehand so that the later clear can be seen to leave other
    // contents alone. The count guards the loops that follow: with no nodes their expectations
    // would pass without checking anything.
    ForEachNode(bpb, [&](broad_phase_base *node) {
        node->m_contents |= 0x1;
        ++nodes;
    });
    ASSERT_GT(nodes, 0);
    VEH_SetNitrousCollision(&ent, true);
    EXPECT_NE(0u, v->m_flags & NVEH_FLAG_DRIVER);
    ForEachNode(bpb, [](broad_phase_base *node) {
        // 0x21 is the preset 0x1 plus the switch's 0x20, so a switch that overwrote the contents
        // instead of adding its bit would fail here.
        EXPECT_EQ(0x21u, node->m_contents & 0x21u);
        EXPECT_NE(0u, node->m_pair_filter_flags & 0x80u);
    });
    VEH_SetNitrousCollision(&ent, false);
    EXPECT_EQ(0u, v->m_flags & NVEH_FLAG_DRIVER);
    ForEachNode(bpb, [](broad_phase_base *node) {
        // Only 0x20 may go: 0x21 & ~0x20 leaves 0x1.
        EXPECT_EQ(0x1u, node->m_contents & 0x21u) << "other contents kept";
        EXPECT_EQ(0u, node->m_pair_filter_flags & 0x80u);
    });
}

TEST_F(PhysNitrousVehicle, ATeleportMovesTheBodyWithItsVehicleAtTheGivenVelocityWithoutTurning)
{
    VehicleDef *def = Def(VehicleFileNitrousCar());
    NitrousVehicle *v = Vehicle(def);
    ASSERT_NE(nullptr, v->m_phys_user_data);
    const vec3_t spin = {0.0f, 0.0f, 3.0f};
    // The body must be spinning before the move, or the zero angular velocity expected at the end
    // would prove nothing.
    Phys_ObjSetAngularVelocity(v->m_phys_user_data, spin);
    bg_vehicleDefs[0] = def;
    bg_numVehicleDefs = 1;
    static game_entity_t ent;
    static scr_vehicle_t record;
    std::memset(&ent, 0, sizeof(ent));
    std::memset(&record, 0, sizeof(record));
    ent.s.number = 900;
    ent.r.inuse = 1;
    ent.vehicle = &record;
    record.nitrousVehicle = v;
    const vec3_t origin = {500.0f, -20.0f, 40.0f};
    const vec3_t angles = {0.0f, 90.0f, 0.0f};
    // The velocity points along world x while the new yaw of 90 faces world y. Had the teleport
    // turned it by that yaw, the body would move at (0, 100, 0) and the check would fail.
    const vec3_t velocity = {100.0f, 0.0f, 0.0f};
    VEH_Teleport(&ent, origin, angles, velocity);
    BG_ClearVehicleDefs();
    vec3_t bodyOrigin, axis[3];
    Phys_ObjGetTransform(v->m_phys_user_data, bodyOrigin, axis);
    // The body's own velocities: the object's copies follow with the next step.
    const rigid_body *body = v->m_phys_user_data->body;
    const float vel[3] = {body->t_vel.x, body->t_vel.y, body->t_vel.z};
    const float angVel[3] = {body->a_vel.x, body->a_vel.y, body->a_vel.z};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(bodyOrigin[i], origin[i], 1e-3f) << "the vehicle's reference point";
        EXPECT_NEAR(vel[i], velocity[i], 1e-3f);
        EXPECT_EQ(angVel[i], 0.0f);
        EXPECT_EQ(ent.r.currentOrigin[i], origin[i]);
        EXPECT_EQ(record.phys.vel[i], velocity[i]);
    }
}

} // namespace
