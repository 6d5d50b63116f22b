// The driver-present switch of a physics vehicle: the vehicle's flag and the driver bits of every
// broad-phase node of its body, set and cleared together.
#include <gtest/gtest.h>

#include <cstring>

#include "game/g_local.h"
#include "game/g_vehicle_touch.h"
#include "physics/phys_nitrous_test_support.h"
#include "physics/phys_objects.h"
#include "vehicle/vehicle_record.h"
#include "zk/physics/include/collision/broad_phase.h"

namespace {

// Every node the switch acts on: the body's own, or each member of its group.
template <class Fn> void ForEachNode(broad_phase_base *bpb, Fn &&fn)
{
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
    ForEachNode(bpb, [&](broad_phase_base *node) {
        node->m_contents |= 0x1;
        ++nodes;
    });
    ASSERT_GT(nodes, 0);
    VEH_SetNitrousCollision(&ent, true);
    EXPECT_NE(0u, v->m_flags & NVEH_FLAG_DRIVER);
    ForEachNode(bpb, [](broad_phase_base *node) {
        EXPECT_EQ(0x21u, node->m_contents & 0x21u);
        EXPECT_NE(0u, node->m_pair_filter_flags & 0x80u);
    });
    VEH_SetNitrousCollision(&ent, false);
    EXPECT_EQ(0u, v->m_flags & NVEH_FLAG_DRIVER);
    ForEachNode(bpb, [](broad_phase_base *node) {
        EXPECT_EQ(0x1u, node->m_contents & 0x21u) << "other contents kept";
        EXPECT_EQ(0u, node->m_pair_filter_flags & 0x80u);
    });
}

} // namespace
