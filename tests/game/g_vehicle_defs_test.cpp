/*
 * Checks vehicle precaching from both ends: the script native's two refusals, read back as error
 * text with the definition count still zero, and the index lookup beneath it, fed a definition
 * registered in memory under its file name.
 */
#include <gtest/gtest.h>

#include "game/g_local.h"
#include "game/g_test_support.h"
#include "game/g_vehicle_defs.h"
#include "server/sv_init.h"
#include "universal/com_filedata.h"
#include "vehicle/vehicle_def.h"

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

// A name that gives no definition, not even the default one, is the level script's error.
TEST_F(PrecacheVehicleTest, ANameWithoutADefinitionIsAScriptError)
{
    level.precacheAllowed = 1;
    EXPECT_EQ(AsNative({Str("")}, [] { GScr_PrecacheVehicle(); }), "Cannot find vehicle info for []\n");
    EXPECT_EQ(bg_numVehicleDefs, 0);
}

TEST_F(PrecacheVehicleTest, ANamePrecachedTwiceInAnyCaseIsLoadedOnceAndPublished)
{
    static VehicleDef def = {};
    BG_InitVehicleDefDefaults(&def);
    // Registered under the lookup's name beforehand, so no vehicle file has to be served.
    def.name = Hunk_SetDataForFile(FILE_DATA_VEHICLE_DEF, "test_car", &def, VehicleDefPrecache);
    level.initializing = 1;
    const int index = G_GetVehicleInfoIndex("test_car");
    EXPECT_EQ(index, 0);
    // The first call took index 0; this spelling must match it without regard to case, leaving the
    // count at 1.
    EXPECT_EQ(G_GetVehicleInfoIndex("TEST_car"), index);
    level.initializing = 0;
    EXPECT_EQ(bg_numVehicleDefs, 1);
    char published[64];
    // The config string slot is the base plus the definition's index, here the base itself.
    SV_GetConfigstring(CS_VEHICLE_DEFS + index, published, sizeof(published));
    EXPECT_STREQ(published, "test_car");
    BG_ClearVehicleDefs();
}
