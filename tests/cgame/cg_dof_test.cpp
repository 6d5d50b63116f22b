// The frame's depth of field and timed screen effects, and the view's queries: EMP and
// infrared, the ceiling height and the selected weapon, on the local-client harness.
#include <gtest/gtest.h>

#include <limits>

#include "bgame/bg_pmove.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_camera_extra.h"
#include "cgame/cg_dof.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_main.h"
#include "cgame/cg_view_queries.h"
#include "cgame_mp/cg_screen_effects_mp.h"
#include "gfx_d3d/r_dvars.h"
#include "qcommon/common.h"
#include "qcommon/dvar.h"
#include "support/cg_harness.h"
#include "support/engine_env.h"
#include "universal/com_vector.h"

namespace {

// Values go in as text through the by-name setter, so one helper serves every dvar here whatever
// its type.
void SetDvar(const char *name, const char *value)
{
    Dvar_SetFromStringByNameFromSource(name, value, DVAR_SOURCE_INTERNAL, 0);
}

// Prepares local client 0 with two snapshots and one registered infrared scope. The weapon table
// and the dvars are global, so TearDown has to undo what a test put there.
class CgDofTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // One dvar stands for its whole set: if it is found, registration has already run in this
        // process and is not repeated.
        if (!Dvar_FindByName("cg_fovScale"))
            CG_RegisterDvars();
        // The renderer's dvar; the client game only reads it.
        if (!Dvar_FindByName("r_dofHDR"))
            R_RegisterDvars();
        cgameGlob = CG_GetLocalClientGlobals(0);
        ASSERT_TRUE(cgameGlob);
        cgameGlob->snap = &cgameGlob->activeSnapshots[0];
        cgameGlob->nextSnap = &cgameGlob->activeSnapshots[1];
        cgameGlob->time = 1000;
        // The rate checks rest on these 50 ms: a limit of 8000 units a second allows 400 in one
        // frame.
        cgameGlob->frametime = 50;
        cgameGlob->renderingThirdPerson = 0;
        player_state_t &ps = cgameGlob->predictedPlayerState;
        ps.viewlocked_entNum = ENTITYNUM_NONE;
        ps.vehicleState.entity = ENTITYNUM_NONE;
        ps.origin[2] = 0.0f;
        Vec3Set(cgameGlob->refdef.vieworg, 0.0f, 0.0f, 40.0f);
        Vec3Set(cgameGlob->refdef.viewaxis[0], 1.0f, 0.0f, 0.0f);
        // The count before registration is the index the new variant gets, which the assertion at
        // the end of SetUp confirms.
        m_first = BG_GetNumWeapons();
        m_variant.szInternalName = "cgdof_scope_mp";
        m_variant.weapDef = &m_def;
        m_variant.infrared = 1;
        ASSERT_EQ(m_first, BG_RegisterWeaponVariantDef(&m_variant));
    }
    void TearDown() override
    {
        // The entries refer to members of this fixture, so they must be cleared before it is
        // destroyed. The loop reads the weapon count, so it runs before the last index is set
        // back.
        for (int index = m_first; index < BG_GetNumWeapons(); ++index)
            bg_weaponVariantDefs[index] = nullptr;
        bg_lastParsedWeaponIndex = m_first - 1;
        for (const char *name : {"r_dofHDR", "cg_forceInfrared", "cg_forceEmp"})
            SetDvar(name, "0");
        cgameGlob->predictedPlayerState.fWeaponPosFrac = 0.0f;
        cgameGlob->zoomingIn = false;
        cgameGlob->snap = cgameGlob->nextSnap = nullptr;
    }
    CgHarness harness;
    CgameGlobals *cgameGlob = nullptr;
    int m_first = 0;
    WeaponDef m_def{};
    WeaponVariantDef m_variant{};
};

TEST_F(CgDofTest, HdrDepthOfFieldEndsAtOneAndAThirdTimesTheFarPlaneWithAFarBlur)
{
    player_state_t &ps = cgameGlob->predictedPlayerState;
    ps.pm_type = PM_NORMAL;
    ps.fWeaponPosFrac = 0.5f;
    for (const char *hdr : {"0", "1"}) {
        SetDvar("r_dofHDR", hdr);
        // Starts from zero on each pass, so nothing from the pass without HDR can satisfy the
        // checks of the one with it.
        cg_dof_t dof{};
        CG_CalcAutoDof(0, &dof);
        // Half way into the sight, farStart = 2500 + far / 2.
        const float far = (dof.farStart - 2500.0f) * 2.0f;
        EXPECT_GE(far, 1000.0f) << hdr;
        const bool on = hdr[0] == '1';
        // With far at 1000, farStart is 3000 and farEnd is 2500 + 665 = 3165 with HDR, or 2500 +
        // 2000 = 4500 without. Deriving far from the result keeps the test independent of the
        // focus distance.
        EXPECT_FLOAT_EQ(dof.farEnd, 2500.0f + 0.5f * far * (on ? 1.33f : 4.0f)) << hdr;
        EXPECT_FLOAT_EQ(dof.farBlur, on ? 1.75f : 0.0f) << hdr;
        EXPECT_FLOAT_EQ(dof.nearBlur, 6.0f) << hdr;
        EXPECT_FLOAT_EQ(dof.nearStart, 0.5f) << hdr;
    }
}

TEST_F(CgDofTest, AScriptDepthOfFieldReplacesTheAutomaticOneWithItsBlurs)
{
    // A reference into the snapshot's player state, not the predicted one. Assigning an empty
    // state to it later takes the script's values away.
    player_state_t &script = cgameGlob->snap->ps;
    script.dofNearStart = 0.0f;
    script.dofNearEnd = 0.0f;
    script.dofFarStart = 0.0f;
    // The far range alone is enough for the script to take over; its near range stays empty at 0
    // to 0.
    script.dofFarEnd = 900.0f;
    script.dofNearBlur = 9.0f;
    script.dofFarBlur = 1.5f;
    cgameGlob->predictedPlayerState.fWeaponPosFrac = 0.5f;
    CG_UpdateDof(0);
    const cg_dof_t &dof = cgameGlob->refdef.dof;
    EXPECT_EQ(dof.nearStart, 0.0f);
    EXPECT_EQ(dof.farStart, 0.0f);
    EXPECT_EQ(dof.farEnd, 900.0f);
    EXPECT_EQ(dof.nearBlur, 9.0f);
    EXPECT_EQ(dof.farBlur, 1.5f);

    // Without script values, in the sight's full position the values move half way a frame, and
    // not at all in a frame of no time.
    script = player_state_t{};
    player_state_t &ps = cgameGlob->predictedPlayerState;
    ps.fWeaponPosFrac = 1.0f;
    // The update moves on from the values left in refdef, so this seeds the previous frame with a
    // far start of 5000.
    cgameGlob->refdef.dof = {0.0f, 0.0f, 5000.0f, 5000.0f, 6.0f, 0.0f, 0.0f, 0.0f, 0};
    cgameGlob->frametime = 0;
    CG_UpdateDof(0);
    EXPECT_EQ(cgameGlob->refdef.dof.farStart, 5000.0f);
    cgameGlob->frametime = 50;
    CG_UpdateDof(0);
    EXPECT_LT(cgameGlob->refdef.dof.farStart, 5000.0f);
    EXPECT_GE(cgameGlob->refdef.dof.farStart, 5000.0f - 400.0f) << "at most 8000 units a second";

    // A script's near blur below the automatic one moves towards it, 2 a second.
    script.dofFarEnd = 900.0f;
    script.dofNearBlur = 2.0f;
    // This frame puts the script's blur of 2 in place. The next one, without a script, adds 2 *
    // 0.05 = 0.1 towards the automatic 6, giving 2.1.
    CG_UpdateDof(0);
    script = player_state_t{};
    CG_UpdateDof(0);
    EXPECT_FLOAT_EQ(cgameGlob->refdef.dof.nearBlur, 2.1f);
}

TEST_F(CgDofTest, StoppingWaterSheetingTwiceKeepsTheFirstFade)
{
    const cg_water_sheeting_t &w = cgameGlob->refdef.waterSheeting;
    CG_StartWaterSheeting(0, 0, 1.0f);
    cgameGlob->time = 1000;
    CG_StopWaterSheeting(0, 500);
    cgameGlob->time = 1200;
    // Had this second stop counted, the fade would run from 1200 to 2000 instead of from 1000 to
    // 1500.
    CG_StopWaterSheeting(0, 800);
    EXPECT_EQ(w.fadeStartTime, 1000);
    EXPECT_EQ(w.duration, 500);
    cgameGlob->time = 1500;
    // At 1500 exactly 500 ms have passed, and the effect is still on: the elapsed time must exceed
    // the duration, which first happens at 1501.
    CG_UpdateWaterSheeting(cgameGlob);
    EXPECT_TRUE(w.active);
    cgameGlob->time = 1501;
    CG_UpdateWaterSheeting(cgameGlob);
    EXPECT_FALSE(w.active);

    // A duration with no stop ends at the first update past it; 0 keeps it on.
    CG_StartWaterSheeting(0, 300, 1.0f);
    cgameGlob->time = 301;
    CG_UpdateWaterSheeting(cgameGlob);
    EXPECT_FALSE(w.active);
    CG_StartWaterSheeting(0, 0, 1.0f);
    cgameGlob->time = 100000;
    CG_UpdateWaterSheeting(cgameGlob);
    EXPECT_TRUE(w.active);
    // A stop with no fade time clears the effect at once, without waiting for an update.
    CG_StopWaterSheeting(0, 0);
    EXPECT_FALSE(w.active);
}

TEST_F(CgDofTest, AnEmpTurnsInfraredOffAndAScopeTurnsItOnAtNinetyNinePercent)
{
    player_state_t &ps = cgameGlob->predictedPlayerState;
    ps.weapon = BG_MakeWeapon(m_first);
    SetDvar("cg_forceInfrared", "1");
    EXPECT_TRUE(CG_IsInfraredActive(0));
    // Infrared is still forced on here, so the result shows that the EMP wins over the forcing
    // dvar.
    SetDvar("cg_forceEmp", "1");
    EXPECT_TRUE(CG_IsEmpActive(0));
    EXPECT_FALSE(CG_IsInfraredActive(0));
    // Both dvars are cleared so that the cases below depend on the scope alone.
    SetDvar("cg_forceEmp", "0");
    SetDvar("cg_forceInfrared", "0");

    struct Case {
        float fraction;
        int renderingThirdPerson;
        // The threshold includes 0.99 itself, and third person turns infrared off even with the
        // sight fully raised.
        bool expected;
    } cases[] = {{0.98f, 0, false}, {0.99f, 0, true}, {1.0f, 0, true}, {1.0f, 1, false}};
    // A scope whose overlay fades in over the whole sight-raise: the overlay's fraction is the
    // sight position.
    m_def.adsOverlayReticle = 1;
    m_variant.adsZoomInFrac = 1.0f;
    cgameGlob->zoomingIn = true;
    for (const Case &c : cases) {
        ps.fWeaponPosFrac = c.fraction;
        cgameGlob->renderingThirdPerson = c.renderingThirdPerson;
        EXPECT_EQ(CG_IsInfraredActive(0), c.expected) << c.fraction << " " << c.renderingThirdPerson;
    }
    m_variant.infrared = 0;
    // The last case left third person on, which would give false by itself. With it off and the
    // fraction still 1, only the missing infrared flag can explain the result.
    cgameGlob->renderingThirdPerson = 0;
    EXPECT_FALSE(CG_IsInfraredActive(0)) << "a scope without infrared";
}

// In the harness's room, whose ceiling is 128 above the floor: the player's 70-unit box rises
// until it meets it, once a frame.
TEST_F(CgDofTest, TheCeilingIsTracedOnceAFrame)
{
    float *origin = cgameGlob->predictedPlayerState.origin;
    Vec3Set(origin, -64.0f, -64.0f, 1.0f);
    // The height is kept per frame count, so a new frame is needed before the first query as well.
    ++com_frameCount;
    // The box's top starts at 1 + 70 = 71, which leaves 128 - 71 = 57 to rise. From 21 it is 128 -
    // 91 = 37.
    EXPECT_NEAR(CG_GetCeilingHeight(cgameGlob), 57.0f, 0.2f);
    origin[2] = 21.0f;
    EXPECT_NEAR(CG_GetCeilingHeight(cgameGlob), 57.0f, 0.2f) << "the frame's height stays";
    ++com_frameCount;
    EXPECT_NEAR(CG_GetCeilingHeight(cgameGlob), 37.0f, 0.2f);
    origin[2] = 0.0f;
    // SetUp resets only the height of the origin, so x and y are put back here.
    origin[0] = origin[1] = 0.0f;
}

TEST_F(CgDofTest, ASelectedWeaponPastTheTableWarnsAndFallsBackToAHeldPrimary)
{
    player_state_t &ps = cgameGlob->predictedPlayerState;
    // The first slot is left empty, so the fallback has to pass over it to the scope in the
    // second.
    ps.heldWeapons[0].weapon = Weapon{0};
    ps.heldWeapons[1].weapon = BG_MakeWeapon(m_first);
    const int count = BG_GetNumWeapons();
    // The count is the first index out of range, as valid ones end at count - 1.
    cgameGlob->weaponSelect = Weapon{static_cast<uint32_t>(count)};
    // Must exist before the call, or the warning would be printed without being captured.
    EnginePrintCapture capture;
    CG_ValidateWeaponSelect(cgameGlob);
    EXPECT_TRUE(capture.Saw("WARNING: Invalid weaponSelect setting " + std::to_string(count) +
                            " (out of range 0 - " + std::to_string(count - 1) + ")"))
        << capture.Text();
    // The low eight bits of weaponData hold the weapon's index, so only they are compared.
    EXPECT_EQ(cgameGlob->weaponSelect.weaponData & 0xFF, static_cast<uint32_t>(m_first));
}

} // namespace

TEST_F(CgDofTest, ARespawnEndsTheBurningAndTheWaterOnTheHudAndInTheView)
{
    CG_StartBurning(0, 5000);
    // A duration of 0 never runs out, so only the reset can end the sheeting.
    CG_StartWaterSheeting(0, 0, 1.0f);
    // Burning is kept both in the view's refdef and in a separate state with its times. Both are
    // checked as set first, so the zeros after the reset prove that it cleared them.
    ASSERT_EQ(cgameGlob->refdef.burning.active, 1);
    ASSERT_NE(CG_GetBurningState(0)->endTime, 0);
    CG_ResetViewEffects(0);
    EXPECT_EQ(CG_GetBurningState(0)->startTime, 0);
    EXPECT_EQ(CG_GetBurningState(0)->endTime, 0);
    EXPECT_EQ(cgameGlob->refdef.burning.active, 0);
    EXPECT_EQ(cgameGlob->refdef.waterSheeting.active, 0);
}
