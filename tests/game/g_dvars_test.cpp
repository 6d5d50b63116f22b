// The game's dvar registration: every dvar of the registration list exists after a game start.
#include <gtest/gtest.h>

#include "game/g_test_support.h"
#include "qcommon/dvar.h"

namespace {

using GameDvarsTest = GameTest;

// The test registers nothing itself; it relies on the fixture's game start having done so. The
// check runs one way: a dvar that is registered but has no row here goes unnoticed, so a new one
// needs its own row to be covered.
TEST_F(GameDvarsTest, TheListedOnlineTeamVehicleAndTurretDvarsAreRegistered)
{
    // Each row pairs a name with the type it must be registered under. Names are looked up as text
    // at run time, so a renamed dvar still compiles and shows up as a failure of this test.
    const struct {
        const char *name;
        dvarType_t type;
    } rows[] = {
        {"g_disableNimbrelSubscriptionRefresh", DVAR_TYPE_BOOL},
        {"g_disableZuvanButton", DVAR_TYPE_BOOL},
        {"g_disableZuvanEmblemUploads", DVAR_TYPE_BOOL},
        {"g_disableZuvanRegistrationPopup", DVAR_TYPE_BOOL},
        {"g_disablePlatformAutofill", DVAR_TYPE_BOOL},
        {"g_minNumLogins_Before_ZRegPopup", DVAR_TYPE_INT},
        {"g_minElapsedTime_Before_ZRegPopup", DVAR_TYPE_INT},
        {"g_maxElapsedTime_Before_ZRegPopup", DVAR_TYPE_INT},
        {"g_maxZRegPopupsShown", DVAR_TYPE_INT},
        {"g_minElapsedTime_Before_RefreshUCDAccountStatus", DVAR_TYPE_INT},
        {"ui_scrollSpeed", DVAR_TYPE_FLOAT},
        {"ui_scrollFontScale", DVAR_TYPE_FLOAT},
        {"ui_scrollMinUpdateInterval", DVAR_TYPE_INT},
        {"ui_scrollEmptySpaceHeightPercentage", DVAR_TYPE_FLOAT},
        {"ui_scrollBarWidth", DVAR_TYPE_FLOAT},
        {"ui_scrollByRow", DVAR_TYPE_BOOL},
        {"ui_scrollOverrideLanguage", DVAR_TYPE_BOOL},
        {"bullet_penetrationEnabled", DVAR_TYPE_BOOL},
        {"g_TeamIcon_Free", DVAR_TYPE_STRING},
        {"g_TeamIcon_Spectator", DVAR_TYPE_STRING},
        {"g_customTeamName_Allies", DVAR_TYPE_STRING},
        {"g_customTeamName_Axis", DVAR_TYPE_STRING},
        {"g_customTeamName_Three", DVAR_TYPE_STRING},
        {"turretPlayerAvoidScale", DVAR_TYPE_FLOAT},
        {"vehPlaneYawSpeed", DVAR_TYPE_FLOAT},
        {"vehicle_damage_zone_front", DVAR_TYPE_FLOAT},
        {"vehicle_damage_zone_side", DVAR_TYPE_FLOAT},
        {"vehicle_damage_zone_rear", DVAR_TYPE_FLOAT},
        {"vehicle_damage_zone_under", DVAR_TYPE_FLOAT},
        {"vehicle_damage_bullet", DVAR_TYPE_FLOAT},
        {"vehicle_damage_grenade", DVAR_TYPE_FLOAT},
        {"vehicle_damage_projectile", DVAR_TYPE_FLOAT},
        {"vehicle_damage_bouncing_betty", DVAR_TYPE_FLOAT},
        {"vehicle_damage_satchel_charge", DVAR_TYPE_FLOAT},
        {"vehicle_damage_sticky_grenade", DVAR_TYPE_FLOAT},
        {"vehicle_destructible_damage_grenade", DVAR_TYPE_FLOAT},
        {"vehicle_destructible_damage_bouncing_betty", DVAR_TYPE_FLOAT},
        {"vehicle_destructible_damage_satchel_charge", DVAR_TYPE_FLOAT},
        {"vehicle_destructible_damage_sticky_grenade", DVAR_TYPE_FLOAT},
        {"vehicle_destructible_damage_grenade_radius", DVAR_TYPE_FLOAT},
        {"vehicle_destructible_damage_bouncing_betty_radius", DVAR_TYPE_FLOAT},
        {"vehicle_destructible_damage_satchel_charge_radius", DVAR_TYPE_FLOAT},
        {"vehicle_destructible_damage_sticky_grenade_radius", DVAR_TYPE_FLOAT},
        {"vehicle_destructible_damage_projectile_radius", DVAR_TYPE_FLOAT},
        {"vehicle_infinite_boost", DVAR_TYPE_BOOL},
        {"g_turretServerPitchMin", DVAR_TYPE_FLOAT},
        {"g_turretServerPitchMax", DVAR_TYPE_FLOAT},
        {"g_turretBipodOffset", DVAR_TYPE_FLOAT},
    };
    for (const auto &row : rows) {
        const dvar_t *dvar = Dvar_FindVar(row.name);
        // A missing dvar ends the test at once, because the next line reads through the pointer;
        // rows after it are then not checked. A wrong type is merely recorded and the loop goes
        // on, so one run can list several of them. The name is printed in both cases, as the loop
        // itself would not tell which row failed.
        ASSERT_NE(dvar, nullptr) << row.name;
        EXPECT_EQ(dvar->type, row.type) << row.name;
    }
    // The table covers existence and type but no values. These two lines check the value after a
    // game start for one bool and one float; 17 has an exact float form, so plain equality works.
    EXPECT_TRUE(Dvar_GetBool(Dvar_FindVar("bullet_penetrationEnabled")));
    EXPECT_EQ(Dvar_GetFloat(Dvar_FindVar("g_turretBipodOffset")), 17.0f);
}

} // namespace
