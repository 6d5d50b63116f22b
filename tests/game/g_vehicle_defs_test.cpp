#include <gtest/gtest.h>

#include "game/g_local.h"
#include "game/g_test_support.h"
#include "game/g_vehicle_defs.h"

namespace {

class PrecacheVehicleTest : public GameTest {};

} // namespace

TEST_F(PrecacheVehicleTest, RefusedOnceTheLevelScriptWaited)
{
    level.precacheAllowed = 0;
    EXPECT_EQ(AsNative({Str("test_car")}, [] { GScr_PrecacheVehicle(); }),
              "precacheVehicle must be called before any wait statements in the level script\n");
    EXPECT_EQ(bg_numVehicleDefs, 0);
}
