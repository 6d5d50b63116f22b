// The vehicle's trace along a gunner's flash tag against its own model: which tag of the firing
// barrel it starts from, what it reports in the world's frame, and the gunner shot it stops.
#include <gtest/gtest.h>

#include "game/g_dobj.h"
#include "game/g_vehicle_weapon.h"
#include "game/g_vehicle_turret_test_support.h"
#include "qcommon/cm_traceresults.h"
#include "support/xmodel_writer.h"

namespace {

class VehicleTraceBoneTest : public VehicleTurretTestBase {
protected:
    // A wall of the vehicle's own model 100 units ahead of gunner 1's flash tag (60, 0, 40),
    // facing back at it.
    void AddWallAhead()
    {
        m_model->Model().Surface(XModelQuadSurface({160, 20, 20}, {160, -20, 20}, {160, -20, 60}, {160, 20, 60}, 0),
                                 1);
    }
};

TEST_F(VehicleTraceBoneTest, AClearLineAlongTheFlashTagReportsNoHit)
{
    game_entity_t *car = Car();
    ASSERT_GE(car->vehicle->gunnerTags[0].flash, 0);
    TraceResults trace = {};
    trace.fraction = 0.25f;
    G_VehicleTraceBone(car, &trace, 0);
    EXPECT_EQ(1.0f, trace.fraction) << "the fraction is preset to 1";
}

TEST_F(VehicleTraceBoneTest, TheOwnModelAheadOfTheFlashStopsTheLineInTheWorldsFrame)
{
    AddWallAhead();
    game_entity_t *car = Car();
    TraceResults trace = {};
    G_VehicleTraceBone(car, &trace, 0);
    // 100 of the 500 units, less the 0.125 the trace keeps clear of the surface.
    EXPECT_NEAR(0.2f - 0.125f / 500.0f, trace.fraction, 1e-5f);
    EXPECT_NEAR(-1.0f, trace.normal[0], 1e-4f);

    // Turned a quarter, the vehicle carries the line and the wall round: the same hit, the
    // normal turned with them.
    const vec3_t turned = {0.0f, 90.0f, 0.0f};
    G_SetEntityAngles(car, turned);
    trace = {};
    G_VehicleTraceBone(car, &trace, 0);
    EXPECT_NEAR(0.2f - 0.125f / 500.0f, trace.fraction, 1e-5f);
    EXPECT_NEAR(0.0f, trace.normal[0], 1e-4f);
    EXPECT_NEAR(-1.0f, trace.normal[1], 1e-4f);

    // The second barrel fires from a tag the model lacks: nothing to hit from there.
    ASSERT_LT(car->vehicle->gunnerTags[0].flashA, 0);
    car->vehicle->gunners[0].barrelIndex = 1;
    G_VehicleTraceBone(car, &trace, 0);
    EXPECT_EQ(1.0f, trace.fraction);
}

TEST_F(VehicleTraceBoneTest, AGunnerShotIntoItsOwnVehicleEndsThereUnlessSelfCollisionIsOn)
{
    AddWallAhead();
    game_entity_t *car = Car();
    GunnerWeapon({});
    game_entity_t *gunner = Seated(car, 0, VEH_POS_MIN_GUNNER);
    ClearNotifies();
    VEH_FireGunnerWeapon(car, 0, gunner);
    EXPECT_EQ(0, car->vehicle->gunners[0].burstCount) << "the shot ended at the vehicle's own model";
    Dvar_SetBoolFromSource(vehicle_selfCollision, true, DVAR_SOURCE_INTERNAL);
    VEH_FireGunnerWeapon(car, 0, gunner);
    Dvar_SetBoolFromSource(vehicle_selfCollision, false, DVAR_SOURCE_INTERNAL);
    EXPECT_EQ(1, car->vehicle->gunners[0].burstCount);
}

} // namespace
