// The vehicle's bone overrides reach its skeleton: a turret yaw of a quarter turn in the pose's
// 16-bit angles turns "tag_turret" 90 degrees, the player tag moves by the definition's offset
// and a wheel whose trace found the ground where it rests stays there.
#include <gtest/gtest.h>

#include <vector>

#include "bgame/bg_vehicle_defs.h"
#include "cgame/cg_dobj.h"
#include "cgame/cg_entity_bounds.h"
#include "cgame/cg_ents.h"
#include "cgame/cg_main.h"
#include "cgame/cg_pose.h"
#include "cgame/cg_vehicle.h"
#include "cgame/cg_vehicle_pose.h"
#include "client/cl_skel.h"
#include "xanim/dobj_skel.h"
#include "clientscript/scr_stringlist.h"
#include "support/cg_harness.h"
#include "support/vehicle_test_model.h"
#include "universal/com_vector.h"
#include "vehicle/vehicle_def.h"
#include "xanim/xanim.h"

namespace {

// After one pass of the entity path has built the model instance, the test writes pose fields
// directly and asks for bone matrices, so no entity update comes between the value and the bone.
TEST(CgVehicleControllersTest, AQuarterTurnOfTurretYawTurnsTheTurretTagNinetyDegrees)
{
    CgHarness harness;
    XAnim_InitStrings();
    std::vector<VehicleTestWheel> tags = VehicleTestModel::FourWheels();
    tags.push_back({"tag_body", 0.0f, 0.0f, 10.0f});
    tags.push_back({"tag_turret", 0.0f, 0.0f, 30.0f});
    tags.push_back({"tag_player", 0.0f, 0.0f, 20.0f});
    VehicleTestModel model(tags, VehicleTestModel::kBoxCentre, VehicleTestModel::kBoxHalf);
    CgameStatic *cgs = CG_GetLocalClientStatics(0);
    cgs->gameModels[5] = model.Get();
    VehicleDef def{};
    def.name = "tank";
    def.type = VEH_TYPE_TANK;
    def.tagPlayerOffset[2] = 6.0f;
    BG_AddVehicleDef(&def);

    centity_t *vehicle = CG_GetEntity(0, 300);
    vehicle->nextState.number = 300;
    vehicle->nextState.eType = ET_VEHICLE;
    vehicle->nextState.un3 = 5;
    vehicle->flags |= CENT_FLAG_NEXT_VALID;
    vehicle->pose.eType = ET_VEHICLE; // as the entity reset leaves it
    Vec3Set(vehicle->pose.origin, 100.0f, 200.0f, 0.0f);
    CL_StartSkelFrame(0);
    CG_AddEntityByType(0, vehicle);
    DObj *obj = CG_GetEntityDObj(0, 300);
    ASSERT_NE(obj, nullptr);

    struct Case {
        // A full turn is 65536 steps: 16384 / 65536 * 360 = 90 degrees, which takes +x to +y. The
        // half turn is written as -32768 because +32768 does not fit in an int16_t.
        int16_t yaw;
        vec3_t forward;
    } cases[] = {{0, {1.0f, 0.0f, 0.0f}}, {16384, {0.0f, 1.0f, 0.0f}}, {-32768, {-1.0f, 0.0f, 0.0f}}};
    for (const Case &c : cases) {
        // The new skeleton frame makes the matrix come from this case's yaw, not from a pose
        // worked out for the case before.
        CL_StartSkelFrame(0);
        vehicle->pose.u.vehicle.turretYaw = c.yaw;
        vec3_t axis[3], origin;
        ASSERT_EQ(CG_DObjGetWorldTagMatrix(&vehicle->pose, obj, SL_FindString("tag_turret"), axis, origin), 1);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(axis[0][i], c.forward[i], 1e-4f) << c.yaw << " " << i;
        EXPECT_NEAR(origin[2], 30.0f, 1e-3f) << "turned in place";
    }
    // A wheel trace that met the ground 40 of its 55 units down leaves the wheel at rest.
    CL_StartSkelFrame(0);
    int wheel = -1;
    ASSERT_TRUE(CG_GetVehicleWheelBoneIndex(0, vehicle, 0, &wheel));
    DObjAnimMat rest;
    DObjGetBasePoseMatrix(obj, wheel, &rest);
    // The field is the fraction of the 55 unit trace. 40 / 55 is the rest position, so 1.0 hangs
    // the wheel 55 - 40 = 15 units lower.
    vehicle->pose.u.vehicle.wheelHeight[0] = 40.0f / 55.0f;
    vec3_t wheelAxis[3], wheelOrigin;
    ASSERT_EQ(CG_DObjGetWorldBoneMatrix(&vehicle->pose, obj, wheel, wheelAxis, wheelOrigin), 1);
    // A world height can be compared with the model's own rest height because the vehicle stands
    // at z = 0 and is not tilted.
    EXPECT_NEAR(wheelOrigin[2], rest.trans[2], 1e-3f);
    CL_StartSkelFrame(0);
    vehicle->pose.u.vehicle.wheelHeight[0] = 1.0f;
    ASSERT_EQ(CG_DObjGetWorldBoneMatrix(&vehicle->pose, obj, wheel, wheelAxis, wheelOrigin), 1);
    EXPECT_NEAR(wheelOrigin[2], rest.trans[2] - 15.0f, 1e-3f) << "no ground: hung 15 units below its rest";

    vec3_t axis[3], seat;
    ASSERT_EQ(CG_DObjGetWorldTagMatrix(&vehicle->pose, obj, SL_FindString("tag_player"), axis, seat), 1);
    // The tag's 20 in the model plus the definition's 6.
    EXPECT_NEAR(seat[2], 26.0f, 1e-3f) << "the player tag moved by the definition's offset";

    CG_FreeClientVehicle(vehicle);
    CG_FreeEntityDObj(0, 300);
    BG_ClearVehicleDefs();
    // The model is a local that is destroyed before the harness, so the table must not keep its
    // pointer.
    cgs->gameModels[5] = nullptr;
}

} // namespace
