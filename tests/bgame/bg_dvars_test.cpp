// The shared-game dvars: every row registered with its default, range and flags, the session-mode
// defaults, the order around the sibling tables, and the getters.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>

#include "bgame/bg_dvars.h"
#include "bgame/bg_perks.h"
#include "bgame/bg_test_support.h"
#include "qcommon/com_sessionmode.h"

namespace {

using BgDvarsTest = BgTest;

// Each assertion reads one column of a registered row back through the dvar getters. Floats are
// compared exactly because the values are stored, not computed, so a literal such as 0.175f must
// come back unchanged.
TEST_F(BgDvarsTest, RowsRegisterWithTheirDefaultsRangesAndFlags)
{
    EXPECT_EQ(0.175f, Dvar_GetFloat(bg_viewKickScale));
    EXPECT_EQ(0.0f, Dvar_GetDomainFloatMin(bg_viewKickScale));
    EXPECT_EQ(10.0f, Dvar_GetDomainFloatMax(bg_viewKickScale));
    // The mask picks out one bit, so other flags on the dvar do not affect the result.
    EXPECT_EQ(0x80u, Dvar_GetFlags(bg_viewKickScale) & 0x80u);
    EXPECT_STREQ("The scale to apply to the damage done to caluclate damage view kick",
                 Dvar_GetDescription(bg_viewKickScale));
    EXPECT_EQ(85.0f, Dvar_GetFloat(player_view_pitch_up));
    EXPECT_EQ(-90.0f, Dvar_GetDomainFloatMin(player_view_pitch_down));
    EXPECT_EQ(90.0f, Dvar_GetDomainFloatMax(player_view_pitch_down));
    EXPECT_EQ(-1, Dvar_GetInt(bg_forceDurationOverride));
    EXPECT_EQ(-1, Dvar_GetDomainIntMin(bg_blendTimeOverride));
    EXPECT_EQ(10000, Dvar_GetDomainIntMax(bg_blendTimeOverride));
    EXPECT_EQ(0.001f, Dvar_GetDomainFloatMin(cg_ufo_scaler));
    EXPECT_EQ(1000.0f, Dvar_GetDomainFloatMax(cg_ufo_scaler));
    EXPECT_EQ(1e-08f, Dvar_GetDomainFloatMin(player_moveThreshhold));
    EXPECT_EQ(FLT_MAX, Dvar_GetDomainFloatMax(bg_chargeShotDamageIncreasePerBullet));
    // The vector domain has one scalar minimum, which is why it is compared with a single float
    // and not per component.
    EXPECT_EQ(-FLT_MAX, Dvar_GetDomainVecMin(bg_shieldHitEncodeWidthWorld));
    vec2_t lean;
    Dvar_GetVec2(player_lean_shift, lean);
    EXPECT_EQ(5.0f, lean[0]);
    EXPECT_EQ(2.5f, lean[1]);
    EXPECT_EQ(DVAR_TYPE_FLOAT_3, Dvar_GetType(vehCameraTurretOffset));
    EXPECT_STREQ("shellshock_loop", Dvar_GetString(bg_shock_soundLoop));
    EXPECT_STREQ("", Dvar_GetString(bg_shock_visionset_name));
    EXPECT_EQ(DVAR_TYPE_ENUM, Dvar_GetType(bg_shock_screenType));
    // An enum dvar holds an index: the default 0 selects the first of its 3 strings, and that
    // string is read back below as "blurred".
    EXPECT_EQ(0, Dvar_GetInt(bg_shock_screenType));
    EXPECT_EQ(3, Dvar_GetDomainEnumCount(bg_shock_screenType));
    EXPECT_STREQ("blurred", Dvar_EnumToString(bg_shock_screenType));
    EXPECT_EQ(0x20000u, Dvar_GetFlags(tu_cleanUpTurretOnDisconnect) & 0x20000u);
    EXPECT_TRUE(Dvar_GetBool(tu_cleanUpTurretOnDisconnect));
    EXPECT_EQ(800.0f, Dvar_GetFloat(bg_gravity));
    EXPECT_EQ(1.0f, Dvar_GetDomainFloatMin(bg_moonGravity));
}

// These are the values the rows take outside zombies.
TEST_F(BgDvarsTest, MultiplayerDefaultsOfTheModeDependentRows)
{
    // A fatal check, because a zombies mode left on by another test would make the expectations
    // below meaningless.
    ASSERT_FALSE(Com_SessionMode_IsZombiesGame());
    EXPECT_EQ(0, BG_GetFriendlyFireType());
    EXPECT_FALSE(Dvar_GetBool(vehicle_riding));
    EXPECT_EQ(800.0f, Dvar_GetFloat(player_meleeChargeMaxSpeed));
    EXPECT_TRUE(Dvar_GetBool(disableLookAtEntityLogic));
    // The mask 0x1080 covers both 0x80 and 0x1000, so this also proves that 0x1000 is clear.
    EXPECT_EQ(0x80u, Dvar_GetFlags(disableLookAtEntityLogic) & 0x1080u);
    EXPECT_TRUE(Dvar_GetBool(tu7_clampMeleeChargeJumping));
    EXPECT_TRUE(Dvar_GetBool(tu7_clampMeleeChargeHorzLaunch));
}

TEST_F(BgDvarsTest, ZombiesModeChoosesTheZombiesDefaultAndFlagsOfARow)
{
    static const dvar_t *byMode;
    // The row carries two pairs: true with flags 0x80, and the zombies pair, false with 0x1000.
    // They differ in both value and flags, so a mix of the two pairs would show.
    static const bgDvarRow_t rows[] = {
        {"bgtest_byMode", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, DvarLimits{.integer = {0, 0}}, 0x80, "",
         &byMode, true, DvarValue{.enabled = false}, 0x1000},
    };
    // The mode has to be on while the rows register. It is switched off before the dvar is read,
    // which shows that the choice is made at registration and not at each read.
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, true);
    BG_RegisterDvarRows(rows, 1);
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, false);
    EXPECT_FALSE(Dvar_GetBool(byMode));
    EXPECT_EQ(0x1000u, Dvar_GetFlags(byMode) & 0x1080u);
}

// The fixture has registered the table once already, so the call here is a repeat. An equal total
// shows that no dvar was added, and an equal pointer that holders of the old one still refer to
// the live dvar.
TEST_F(BgDvarsTest, RegisteringAgainKeepsOneDvarOfEachName)
{
    const dvar_t *before = friction;
    int count = 0;
    // The callback is a plain function pointer, so the lambda captures nothing and the counter
    // travels through the void pointer.
    Dvar_ForEach([](const dvar_t *, void *total) { ++*static_cast<int *>(total); }, &count);
    BG_RegisterDvars();
    int again = 0;
    Dvar_ForEach([](const dvar_t *, void *total) { ++*static_cast<int *>(total); }, &again);
    EXPECT_EQ(count, again);
    EXPECT_EQ(before, friction);
}

TEST_F(BgDvarsTest, GettersReadTheDvarsAtEachCall)
{
    EXPECT_EQ(5.5f, BG_GetFriction());
    // Changing the dvar between two calls of the same getter would expose a value cached at the
    // first call.
    SetFloat(friction, 8.0f);
    EXPECT_EQ(8.0f, BG_GetFriction());
    EXPECT_EQ(300.0f, BG_GetFallDamageMaxHeight());
    EXPECT_EQ(128.0f, BG_GetFallDamageMinHeight());
    EXPECT_EQ(1.5f, BG_GetSprintSpeedScale());
    EXPECT_FALSE(BG_GetSprintUnlimited());
    EXPECT_EQ(1.0f, BG_GetSprintMinTime());
    EXPECT_EQ(0.667f, BG_GetSprintStrafeSpeedScale());
}

// Nothing here registers the perk dvars: they are readable because the fixture's registration of
// the shared table brings them along.
TEST_F(BgDvarsTest, PerkDvarsRegisterWithTheSharedTable)
{
    EXPECT_EQ(0.5f, Dvar_GetFloat(perk_weapSwitchMultiplier));
    EXPECT_EQ(0.01f, Dvar_GetDomainFloatMin(perk_weapSwitchMultiplier));
    EXPECT_STREQ("frag_grenade_short_mp", Dvar_GetString(perk_grenadeDeath));
    EXPECT_EQ(150, Dvar_GetInt(perk_gpsjammer_time_period));
    EXPECT_EQ(50, Dvar_GetDomainIntMin(perk_gpsjammer_time_period));
    EXPECT_TRUE(Dvar_GetBool(perk_blackbirdShowsGpsJammer));
}

} // namespace
