// The frame's hand-off to the client (mouse sensitivity, the aim offset of the user commands)
// and the zombies flashlight's bob and flicker.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "bgame/bg_perks.h"
#include "bgame/bg_player_state.h"
#include "bgame/bg_weapon_state.h"
#include "cgame/cg_weapon_switch.h"
#include "cgame_mp/cg_frame_state_mp.h"
#include "cgame_mp/cg_submit_frame_mp.h"
#include "client/client.h"
#include "qcommon/dvar.h"
#include "qcommon/com_sessionmode.h"
#include "universal/com_vector.h"
#include "support/cg_mp_state_reset.h"
#include "support/client_harness.h"
#include "hud_fixture.h"
#include "hud_weapons_fixture.h"

namespace {

using CgFrameStateTest = HudTest;

TEST_F(CgFrameStateTest, TheAimOffsetIsTheKickQuarteredOnlyForAnAimedDeadShotInZombies)
{
    HudTestWeapons weapons;
    WeaponDef *def = nullptr;
    const Weapon rifle = weapons.Add("frame_state_rifle", &def);
    def->aimDownSight = true;
    WeaponDef *plainDef = nullptr;
    const Weapon pistol = weapons.Add("frame_state_pistol", &plainDef);
    Cg().kickAngles[0] = 4.0f;
    Cg().kickAngles[1] = -2.0f;
    Cg().kickAngles[2] = 1.0f;
    struct Case {
        const char *name;
        bool zombies, perk, weaponPerk, aims;
        float posFrac;
        float scale;
    } cases[] = {
        {"plain", false, false, false, true, 1.0f, 1.0f},
        {"dead shot aimed", true, true, false, true, 1.0f, 0.25f},
        {"the weapon's dead shot", true, false, true, true, 1.0f, 0.25f},
        {"not quite aimed", true, true, false, true, 0.99f, 1.0f},
        {"no sights", true, true, false, false, 1.0f, 1.0f},
        {"outside zombies", false, true, false, true, 1.0f, 1.0f},
        {"no perk", true, false, false, true, 1.0f, 1.0f},
    };
    const bool wasZombies = Com_SessionMode_IsMode(SESSIONMODE_ZOMBIES);
    for (const Case &c : cases) {
        Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, c.zombies);
        player_state_t &ps = Cg().predictedPlayerState;
        ps.weapon = c.aims ? rifle : pistol;
        ps.perks[0] = ps.perks[1] = 0;
        if (c.perk)
            ps.perks[PERK_DEADSHOT >> 5] |= 1u << (PERK_DEADSHOT & 31);
        weapons.Variant(rifle).perks1 = c.weaponPerk ? 1u << PERK_DEADSHOT : 0;
        weapons.Variant(pistol).perks1 = c.weaponPerk ? 1u << PERK_DEADSHOT : 0;
        ps.fWeaponPosFrac = c.posFrac;
        float offset[3];
        CG_GetClientAimOffset(&Cg(), offset);
        EXPECT_FLOAT_EQ(offset[0], 4.0f * c.scale) << c.name;
        EXPECT_FLOAT_EQ(offset[1], -2.0f * c.scale) << c.name;
        EXPECT_FLOAT_EQ(offset[2], 1.0f * c.scale) << c.name;
    }
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, wasZombies);

    // The frame hands the kick and the zoom sensitivity to the client; a kick that is not a
    // number aims straight.
    ClientHarness harness;
    harness.AllocateLocalClients();
    Cg().predictedPlayerState.weapon = pistol;
    Cg().zoomSensitivity = 0.5f;
    Cg().kickAngles[1] = NAN;
    CG_UpdateClientFrameState(0);
    const ClientActive *cl = CL_GetLocalClientGlobals(0);
    ASSERT_NE(cl, nullptr);
    EXPECT_FLOAT_EQ(cl->sensitivityScale, 0.5f);
    EXPECT_FLOAT_EQ(cl->userCmdAngleOffset[0], 4.0f);
    EXPECT_FLOAT_EQ(cl->userCmdAngleOffset[1], 0.0f);
    // A shell shock's look control scales the zoom sensitivity; a factor of 0 leaves it alone.
    const float savedLook = Cg().shellshock.lookSensitivityScale;
    for (const auto &[look, expected] : {std::pair{0.25f, 0.125f}, std::pair{0.0f, 0.5f}, std::pair{1.0f, 0.5f}}) {
        Cg().shellshock.lookSensitivityScale = look;
        CG_UpdateClientFrameState(0);
        EXPECT_FLOAT_EQ(cl->sensitivityScale, expected) << look;
    }
    Cg().shellshock.lookSensitivityScale = savedLook;
    Cg().kickAngles[0] = Cg().kickAngles[1] = Cg().kickAngles[2] = 0.0f;
}

// The scope's view error is the base of the aim offset, added whole; the dead shot of the weapon
// the view model shows (a grenade in hand here) quarters only the kick.
TEST_F(CgFrameStateTest, TheAimOffsetAddsTheScopesViewErrorToTheKick)
{
    HudTestWeapons weapons;
    WeaponDef *def = nullptr;
    const Weapon rifle = weapons.Add("frame_state_scoped_rifle", &def);
    def->aimDownSight = true;
    WeaponDef *fragDef = nullptr;
    const Weapon frag = weapons.Add("frame_state_frag", &fragDef);
    weapons.Variant(frag).perks1 = 1u << PERK_DEADSHOT;
    player_state_t &ps = Cg().predictedPlayerState;
    ps.weapon = rifle;
    ps.fWeaponPosFrac = 1.0f;
    Vec3Set(Cg().kickAngles, 4.0f, -2.0f, 0.0f);
    Vec3Set(Cg().adsViewErrorAngles, 1.5f, 359.0f, 0.0f);
    float offset[3];
    CG_GetClientAimOffset(&Cg(), offset);
    EXPECT_FLOAT_EQ(5.5f, offset[0]);
    EXPECT_FLOAT_EQ(357.0f, offset[1]);
    const bool wasZombies = Com_SessionMode_IsMode(SESSIONMODE_ZOMBIES);
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, true);
    ps.weapFlags |= PWF_USING_OFFHAND;
    ps.weaponstate = WEAPON_OFFHAND_INIT;
    ps.offHandWeapon = frag;
    CG_GetClientAimOffset(&Cg(), offset);
    EXPECT_FLOAT_EQ(1.5f + 1.0f, offset[0]) << "the view model's weapon gives the dead shot";
    EXPECT_FLOAT_EQ(359.0f - 0.5f, offset[1]);
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, wasZombies);
    ps.weapFlags &= ~PWF_USING_OFFHAND;
    ps.weaponstate = 0;
    ps.offHandWeapon = Weapon{0};
    Vec3Set(Cg().kickAngles, 0.0f, 0.0f, 0.0f);
    Vec3Set(Cg().adsViewErrorAngles, 0.0f, 0.0f, 0.0f);
}

// The weapon choice and the extra button bits go to the client with the frame, each bit once.
TEST_F(CgFrameStateTest, TheFrameHandsOverTheWeaponChoiceAndTheExtraButtonsOnce)
{
    HudTestWeapons weapons;
    WeaponDef *def = nullptr;
    const Weapon rifle = weapons.Add("frame_state_choice", &def);
    Cg().weaponSelect = rifle;
    cg_weapon_switch_t *choice = CG_GetWeaponSwitchState(0);
    ASSERT_NE(nullptr, choice);
    choice->extraButtons[0] = 0x10;
    choice->extraButtons[1] = 0x3;
    ClientHarness client;
    client.AllocateLocalClients();
    ClientActive *cl = CL_GetLocalClientGlobals(0);
    ASSERT_NE(nullptr, cl);
    cl->extraButtons[0] = cl->extraButtons[1] = 0;

    CG_UpdateClientFrameState(0);
    EXPECT_EQ(rifle.weaponData, cl->cmdWeapon.weaponData);
    EXPECT_EQ(0x10u, cl->extraButtons[0]);
    EXPECT_EQ(0x3u, cl->extraButtons[1]);
    cl->extraButtons[0] = cl->extraButtons[1] = 0;
    CG_UpdateClientFrameState(0);
    EXPECT_EQ(0u, cl->extraButtons[0] | cl->extraButtons[1]) << "taken with the first frame";
}

// The scripts' nine values reach the renderer's view as its scripted wave, with a zero after the
// second value and the game time they were set at; a value that is not a number counts as 0.
TEST_F(CgFrameStateTest, TheSceneParametersBecomeTheViewsScriptedWave)
{
    Cg().time = 4321;
    const float values[9] = {1, 2, 3, 4, 5, 6, 7, std::nanf(""), 9};
    CG_SetSceneParams(0, values);
    const refdef_t *refdef = nullptr;
    ASSERT_TRUE(CG_BuildSceneRefdef(0, &refdef));
    const float expected[10] = {1, 2, 0, 3, 4, 5, 6, 7, 0, 9};
    for (int i = 0; i < 10; ++i)
        EXPECT_FLOAT_EQ(expected[i], refdef->scriptWave[i]) << i;
    EXPECT_EQ(4321, refdef->scriptWaveStartTime);
    Cg().hudState = CgHudGlobals{};
    CgMpTest_ForgetSceneRefdefs();
}

// The frame's view flags follow the session, dual play and the aim; the view set-up hands them to
// the scene's view record, which keeps them.
TEST_F(CgFrameStateTest, TheFrameSetsTheSceneViewFlagsTheViewSetUpHandsToTheScene)
{
    ClientHarness client;
    client.AllocateLocalClients();
    const int32_t savedModes = sSessionModeState;
    const dvar_t *dualPlay = Dvar_FindVar("r_dualPlayEnable");
    if (!dualPlay)
        dualPlay = Dvar_RegisterBool("r_dualPlayEnable", false, DVAR_NOFLAG, "");
    const bool savedDualPlay = Dvar_GetBool(dualPlay);
    struct Case {
        bool zombies;
        bool dualPlay;
        float posFrac;
        bool aimed;
    } const cases[] = {
        {false, false, 0.0f, false},
        {true, false, 0.75f, false},
        {true, true, 0.76f, true}, // dual play without a split screen keeps the zombies mode
        {false, true, 1.0f, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.zombies << " " << c.dualPlay << " " << c.posFrac);
        Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, c.zombies);
        Dvar_SetBool(dualPlay, c.dualPlay);
        Cg().predictedPlayerState.fWeaponPosFrac = c.posFrac;
        CG_UpdateClientFrameState(0);
        const CgSceneViewFlags &flags = Cg().hudState.sceneViewFlags;
        EXPECT_FALSE(flags.noBlood) << "the profile's blood is on";
        EXPECT_FALSE(flags.splitscreen);
        EXPECT_EQ(flags.zombies, c.zombies);
        EXPECT_EQ(flags.dualPlay, c.dualPlay);
        EXPECT_EQ(flags.aimed, c.aimed);
        CG_SetSceneViewFlags(0);
        const refdef_t *refdef = nullptr;
        ASSERT_TRUE(CG_BuildSceneRefdef(0, &refdef));
        EXPECT_EQ(refdef->viewFlags.zombies, c.zombies);
        EXPECT_EQ(refdef->viewFlags.aimed, c.aimed);
    }
    sSessionModeState = savedModes;
    Dvar_SetBool(dualPlay, savedDualPlay);
    Cg().predictedPlayerState.fWeaponPosFrac = 0.0f;
    Cg().hudState = CgHudGlobals{};
    CgMpTest_ForgetSceneRefdefs();
}

TEST(CgFlashlight, TheLightBobsAboutItsOffsetOnEachAxis)
{
    const float offset[3] = {10.0f, -4.0f, 2.0f};
    const float rate[3] = {1.0f, 0.5f, 0.0f};
    const float amount[3] = {2.0f, 3.0f, 1.0f};
    struct Case {
        float t;
        float out[3];
    } cases[] = {{0.0f, {12.0f, -1.0f, 3.0f}}, {0.5f, {8.0f, -4.0f, 3.0f}}, {1.0f, {12.0f, -7.0f, 3.0f}}};
    for (const Case &c : cases) {
        float out[3];
        CG_FlashlightLocalOffset(c.t, offset, rate, amount, out);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(out[i], c.out[i], 1e-4f) << c.t << " axis " << i;
    }
}

TEST(CgFlashlight, TheFlickerTakesANewValueInItsRangeOncePerPeriod)
{
    CgMpTest_ResetFlashlightFlicker();
    EXPECT_FLOAT_EQ(CG_StepFlashlightFlicker(100, 10.0f, 0.0f), 1.0f) << "no flicker amount";
    const float first = CG_StepFlashlightFlicker(1000, 10.0f, 0.4f);
    EXPECT_GE(first, 0.6f);
    EXPECT_LE(first, 1.0f);
    // Within the 100 ms period the value holds.
    EXPECT_FLOAT_EQ(CG_StepFlashlightFlicker(1050, 10.0f, 0.4f), first);
    EXPECT_FLOAT_EQ(CG_StepFlashlightFlicker(1099, 10.0f, 0.4f), first);
    for (int now = 1100; now < 3000; now += 100) {
        const float v = CG_StepFlashlightFlicker(now, 10.0f, 0.4f);
        EXPECT_GE(v, 0.6f) << now;
        EXPECT_LE(v, 1.0f) << now;
    }
    // A rate of 0 never steps; an amount past 1 still stays within [0, 1].
    const float held = CG_StepFlashlightFlicker(5000, 0.0f, 0.4f);
    EXPECT_FLOAT_EQ(CG_StepFlashlightFlicker(900000, 0.0f, 0.4f), held);
    const float wide = CG_StepFlashlightFlicker(1000000, 10.0f, 1.0f);
    EXPECT_GE(wide, 0.0f);
    EXPECT_LE(wide, 1.0f);
    CgMpTest_ResetFlashlightFlicker();
}

} // namespace
