// The frame's view effects handed to the renderer: the sonar sight of the held weapon (not while
// the infrared view or the third person is on), the infrared view and the colour control.
#include <gtest/gtest.h>

#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_main.h"
#include "qcommon/dvar.h"
#include "cgame/cg_view_queries.h"
#include "support/cg_harness.h"
#include "support/engine_env.h"

namespace {

// Gives the local player a weapon made from the fixture's own definition. Tests switch the sonar
// sight on and off through m_variant after it is registered.
class CgViewEffectsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The settings outlive a single test, so they are registered only when no earlier test has
        // done it.
        if (!Dvar_FindByName("cg_sonarAttachmentBlur"))
            CG_RegisterDvars();
        harness.Init();
        cgameGlob = CG_GetLocalClientGlobals(0);
        // Taken before the weapon is registered, so TearDown knows where the table ended.
        m_first = BG_GetNumWeapons();
        m_variant.szInternalName = "cg_view_effects_sight_mp";
        m_variant.weapDef = &m_def;
        m_index = BG_RegisterWeaponVariantDef(&m_variant);
        cgameGlob->predictedPlayerState.weapon = BG_MakeWeapon(m_index);
        // The two blur strengths differ, so the blur that comes out tells which view supplied it:
        // 0.5 for the sonar sight, 3 for the infrared view.
        EngineEnv_SetFloat("cg_sonarAttachmentBlur", 0.5f);
        EngineEnv_SetFloat("cg_infraredBlur", 3.0f);
    }
    void TearDown() override
    {
        for (const char *name : {"cg_sonarAttachmentBlur", "cg_infraredBlur", "cg_forceInfrared", "cg_thirdPerson",
                                 "cg_useColorControl", "cg_colorSaturation", "cg_colorHue"})
            Dvar_Reset(Dvar_FindByName(name), DVAR_SOURCE_INTERNAL);
        cgameGlob->predictedPlayerState.weapon = Weapon{};
        // m_variant dies with the fixture, so its entry in the global weapon table is removed and
        // the last index goes back to m_first - 1.
        bg_weaponVariantDefs[m_index] = nullptr;
        bg_lastParsedWeaponIndex = m_first - 1;
    }

    CgHarness harness;
    CgameGlobals *cgameGlob = nullptr;
    WeaponDef m_def{};
    WeaponVariantDef m_variant{};
    int m_first = 0;
    int m_index = 0;
};

} // namespace

TEST_F(CgViewEffectsTest, TheHeldSonarSightShowsUnlessTheInfraredViewOrTheThirdPersonIsOn)
{
    struct Case {
        const char *name;
        bool sonarSight;
        bool infrared;
        int thirdPerson;
        uint8_t effect;
        uint8_t sonar;
        int32_t infraredActive;
        float blur;
        float firstParam;
    } cases[] = {
        {"plain weapon", false, false, 0, 0, 0, 0, 0.0f, 0.0f},
        {"sonar sight", true, false, 0, 1, 1, 0, 0.5f, 2.0f},
        {"sonar sight in the infrared view", true, true, 0, 1, 0, 1, 3.0f, 0.0f},
        {"sonar sight in the third person", true, false, 1, 0, 0, 0, 0.0f, 0.0f},
    };
    const cg_view_effects_t &fx = cgameGlob->viewEffects;
    // The cases share one set of globals and their order matters: the infrared case follows the
    // sonar one, so its zeros for the sonar fields also show that each update clears what the
    // previous one set.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_variant.mmsWeapon = c.sonarSight;
        EngineEnv_SetBool("cg_forceInfrared", c.infrared);
        EngineEnv_SetInt("cg_thirdPerson", c.thirdPerson);
        // Asked before the update, so the answer has to come from the weapon and the settings, not
        // from the fields that the update fills in.
        EXPECT_EQ(CG_IsSonarAttachmentActive(0), c.sonar == 1);
        CG_UpdateViewEffectSettings(0);
        EXPECT_EQ(fx.effectActive, c.effect);
        EXPECT_EQ(fx.sonarActive, c.sonar);
        EXPECT_EQ(cgameGlob->sonarActive, c.sonar);
        // The condition groups as (sonar or infrared) ? 1 : 0, so either view alone turns the blur
        // on.
        EXPECT_EQ(fx.blurApplies, c.sonar || c.infraredActive ? 1 : 0);
        EXPECT_EQ(fx.infraredActive, c.infraredActive);
        EXPECT_EQ(fx.blur, c.blur);
        // The first and last sonar parameters are 2 and 0.25 with the sight shown, and both are 0
        // otherwise.
        EXPECT_EQ(fx.sonarParams[0], c.firstParam);
        EXPECT_EQ(fx.sonarParams[3], c.firstParam == 0.0f ? 0.0f : 0.25f);
    }
}

TEST_F(CgViewEffectsTest, TheColourControlComesFromItsSettings)
{
    EngineEnv_SetBool("cg_useColorControl", true);
    EngineEnv_SetFloat("cg_colorSaturation", 0.25f);
    EngineEnv_SetFloat("cg_colorHue", 30.0f);
    CG_UpdateViewEffectSettings(0);
    const cg_view_effects_t &fx = cgameGlob->viewEffects;
    // The settings reach the renderer's fields unscaled: a hue of 30 arrives as 30 and a
    // saturation of 0.25 as 0.25.
    EXPECT_EQ(fx.colorControlEnabled, 1);
    EXPECT_EQ(fx.saturation, 0.25f);
    EXPECT_EQ(fx.hue, 30.0f);
}
