// The physics frame's debug displays in a game on the sample map: the helicopter height-lock
// patches draw their brush model's brushes with g_vehicleDebug 4 and nothing otherwise, and the
// patches that are switched off stay undrawn.
#include <gtest/gtest.h>

#include <cstring>

#include "client/cl_services_debug.h"
#include "game/g_heli_flight.h"
#include "game/g_test_support.h"
#include "physics/phys_debug.h"
#include "qcommon/cm_local.h"
#include "qcommon/dvar.h"
#include "vehicle/vehicle_path.h"

namespace {

class PhysDebugPatchTest : public GameTest {
protected:
    void TearDown() override
    {
        Dvar_SetInt(g_vehicleDebug, 0);
        num_heli_height_lock_patches = 0;
        std::memset(heli_height_lock_patches, 0, sizeof(heli_height_lock_patches));
        CL_ClearServerDebugLines();
        GameTest::TearDown();
    }
    static int LinesOfAFrame()
    {
        CL_ClearServerDebugLines();
        Phys_DebugFrame();
        return CL_GetServerDebugLineCount();
    }
};

TEST_F(PhysDebugPatchTest, HeightLockPatchesDrawTheirBrushesOnlyWithVehicleDebugFour)
{
    ASSERT_GT(cm.numSubModels, 1u) << "the sample map has a brush model";
    heli_height_lock_patches[0].model = 1;
    heli_height_lock_patches[0].enabled = 1;
    num_heli_height_lock_patches = 1;

    EXPECT_EQ(LinesOfAFrame(), 0);
    Dvar_SetInt(g_vehicleDebug, 3);
    EXPECT_EQ(LinesOfAFrame(), 0);
    Dvar_SetInt(g_vehicleDebug, 4);
    const int lines = LinesOfAFrame();
    EXPECT_GT(lines, 0);
    EXPECT_EQ(lines % 3, 0) << "three edges a hull triangle";

    // Moved by the patch origin.
    const float firstZ = CL_GetServerDebugLines()[0].start[2];
    heli_height_lock_patches[0].origin[2] = 100.0f;
    LinesOfAFrame();
    EXPECT_FLOAT_EQ(CL_GetServerDebugLines()[0].start[2], firstZ + 100.0f);

    heli_height_lock_patches[0].enabled = 0;
    EXPECT_EQ(LinesOfAFrame(), 0);
}

} // namespace
