// cg_drawBonesEntNum draws each bone of the entity's model as its axes and index.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bgame/bg_vehicle_defs.h"
#include "cgame/cg_dobj.h"
#include "cgame/cg_entity_bounds.h"
#include "cgame/cg_ents.h"
#include "cgame/cg_main.h"
#include "cgame/cg_vehicle.h"
#include "cgame_mp/cg_debug_overlays_mp.h"
#include "client/cl_skel.h"
#include "qcommon/dvar.h"
#include "support/cg_harness.h"
#include "support/cl_debug_capture.h"
#include "support/vehicle_test_model.h"
#include "universal/com_vector.h"
#include "vehicle/vehicle_def.h"
#include "xanim/dobj.h"
#include "xanim/xanim.h"

namespace {

TEST(CgDebugBonesTest, EachBoneOfTheChosenEntityShowsItsThreeAxesAndItsIndex)
{
    CgHarness harness;
    XAnim_InitStrings();
    std::vector<VehicleTestWheel> tags = VehicleTestModel::FourWheels();
    tags.push_back({"tag_body", 0.0f, 0.0f, 10.0f});
    VehicleTestModel model(tags, VehicleTestModel::kBoxCentre, VehicleTestModel::kBoxHalf);
    CG_GetLocalClientStatics(0)->gameModels[5] = model.Get();
    VehicleDef def{};
    def.name = "tank";
    def.type = VEH_TYPE_TANK;
    BG_AddVehicleDef(&def);
    centity_t *vehicle = CG_GetEntity(0, 300);
    vehicle->nextState.number = 300;
    vehicle->nextState.eType = ET_VEHICLE;
    vehicle->nextState.un3 = 5;
    vehicle->flags |= CENT_FLAG_NEXT_VALID;
    vehicle->pose.eType = ET_VEHICLE;
    Vec3Set(vehicle->pose.origin, 100.0f, 200.0f, 0.0f);
    CL_StartSkelFrame(0);
    CG_AddEntityByType(0, vehicle);
    DObj *obj = CG_GetEntityDObj(0, 300);
    ASSERT_NE(obj, nullptr);
    const int bones = DObjGetNumBones(obj);
    ASSERT_GT(bones, 1);

    const dvar_t *entNum = Dvar_FindVar("cg_drawBonesEntNum");
    if (!entNum)
        entNum = Dvar_RegisterInt("cg_drawBonesEntNum", -1, -1, 100000, 0x80, "");
    struct Case {
        int entity;
        int lines;
    } cases[] = {{-1, 0}, {300, 3 * bones}, {301, 0}, {100000, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.entity);
        Dvar_SetInt(entNum, c.entity);
        TestDebug_ClearLines();
        TestDebug_ClearStrings();
        CL_StartSkelFrame(0);
        CG_DrawDebugOverlays(0);
        ASSERT_EQ(TestDebug_LineCount(), c.lines);
        ASSERT_EQ(TestDebug_StringCount(), c.lines / 3);
        for (int bone = 0; bone < c.lines / 3; ++bone) {
            EXPECT_EQ(std::string(TestDebug_Strings()[bone].text), std::to_string(bone));
            EXPECT_FLOAT_EQ(TestDebug_Strings()[bone].scale, 0.05f);
            for (int k = 0; k < 3; ++k) {
                const TestDebugLine &line = TestDebug_Lines()[bone * 3 + k];
                const float length = std::sqrt(Vec3DistanceSq(line.start, line.end));
                EXPECT_NEAR(length, 2.0f, 1e-3f);
                EXPECT_EQ(line.color[k], 1.0f) << "red, green, blue";
                EXPECT_EQ(line.color[(k + 1) % 3], 0.0f);
                for (int i = 0; i < 3; ++i)
                    EXPECT_EQ(line.start[i], TestDebug_Strings()[bone].origin[i]);
            }
        }
    }
    Dvar_SetInt(entNum, -1);
    CG_FreeClientVehicle(vehicle);
    CG_FreeEntityDObj(0, 300);
    BG_ClearVehicleDefs();
    CG_GetLocalClientStatics(0)->gameModels[5] = nullptr;
}

} // namespace
