// The vision highlights of players: in the sonar view the strength follows the average speed of
// the last samples, teammates and corpses do not show, a player with the sonar-immune perk shows
// dimmed; with the infrared view off nothing glows.
#include <gtest/gtest.h>

#include <cstring>

#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_main.h"
#include "cgame/cg_player_highlight.h"
#include "gfx_d3d/r_shader_constant_set.h"
#include "gfx_d3d/rb_shader_constants.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "support/engine_test_env.h"
#include "universal/com_vector.h"

namespace {

constexpr int kLocal = 0;
constexpr int kEnemy = 3;

class CgPlayerHighlightTest : public testing::Test {
protected:
    void SetUp() override
    {
        EngineEnv_InitCore();
        if (!Dvar_FindByName("cg_sonarAttachmentSpeedDelay"))
            CG_RegisterDvars();
        CG_AllocLocalClientRecords();
        cgameGlob = CG_GetLocalClientGlobals(0);
        cgameGlob->sonarActive = 1;
        cgameGlob->nextSnap = &cgameGlob->activeSnapshots[0];
        cgameGlob->nextSnap->ps.clientNum = kLocal;
        cgameGlob->clientinfo[kLocal].team = 1;
        ci = &cgameGlob->clientinfo[kEnemy];
        ci->clientNum = kEnemy;
        ci->team = 2;
        cent = CG_GetEntity(0, kEnemy);
        // The eye far away: the speed limit is the plain "cg_sonarAttachmentMaxSpeed" (2.2).
        Vec3Set(cgameGlob->refdef.vieworg, 5000.0f, 0.0f, 0.0f);
    }
    void TearDown() override
    {
        for (const char *name : {"cg_sonarAttachmentSpeedDelay", "cg_sonarAttachmentHideFriendlies"})
            Dvar_Reset(Dvar_FindByName(name), DVAR_SOURCE_INTERNAL);
        cgameGlob->nextSnap = nullptr;
        CG_FreeLocalClientRecords();
    }
    static void SetDvar(const char *name, const char *value)
    {
        Dvar_SetFromStringByNameFromSource(name, value, DVAR_SOURCE_INTERNAL, 0);
    }
    // One frame of the body moving by that distance; the strength the shader gets (0 unshown).
    float Frame(float moved, bool isCorpse = false)
    {
        cent->pose.origin[0] += moved;
        const uint32_t flags = CG_PlayerSonarRenderFlags(0, ci, cent, isCorpse);
        if (!flags)
            return 0.0f;
        EXPECT_EQ(flags, CG_RENDER_FLAG_SONAR_ATTACHMENT);
        const GfxShaderConstantSet &set = cent->scriptLooks.shaderConstants;
        const int slot = R_ShaderConstantSetFindIndex(&set, "weaponParam0");
        EXPECT_GE(slot, 0);
        return slot >= 0 ? set.values[slot][0] : -1.0f;
    }
    // A second of running at the speed limit fills the whole ring with 1.
    void Run()
    {
        Frame(0.0f);
        float strength = 1.0f;
        for (int i = 0; i < 60; ++i)
            strength = Frame(2.2f);
        EXPECT_NEAR(strength, 0.0f, 1e-5f);
    }

    CgameGlobals *cgameGlob = nullptr;
    cg_client_info_t *ci = nullptr;
    centity_t *cent = nullptr;
};

TEST_F(CgPlayerHighlightTest, TheDelayChoosesHowManySamplesAreAveraged)
{
    struct Case {
        const char *delay;
        int stillFrames;
        float strength;
    } cases[] = {
        {"0.05", 1, 1.0f / 3.0f}, {"0.05", 2, 2.0f / 3.0f}, {"0.05", 3, 1.0f},
        {"1", 3, 3.0f / 60.0f},   {"1", 59, 59.0f / 60.0f}, {"1", 60, 1.0f},
        // No delay still averages the current sample.
        {"0", 1, 1.0f},
    };
    for (const Case &c : cases) {
        SetDvar("cg_sonarAttachmentSpeedDelay", c.delay);
        Run();
        float strength = 0.0f;
        for (int i = 0; i < c.stillFrames; ++i)
            strength = Frame(0.0f);
        EXPECT_NEAR(strength, c.strength, 1e-5f) << c.delay << " after " << c.stillFrames;
    }
}

TEST_F(CgPlayerHighlightTest, CorpsesTeammatesAndTheSonarImmuneShowLessOrNot)
{
    SetDvar("cg_sonarAttachmentSpeedDelay", "0.05");
    for (int i = 0; i < 2; ++i)
        Frame(0.0f, true);
    EXPECT_EQ(Frame(0.0f, true), 0.0f) << "a still corpse samples full speed";
    EXPECT_NEAR(Frame(0.0f), 1.0f / 3.0f, 1e-5f);

    ci->team = 1;
    EXPECT_EQ(Frame(0.0f), 0.0f) << "teammates are hidden";
    SetDvar("cg_sonarAttachmentHideFriendlies", "0");
    EXPECT_GT(Frame(0.0f), 0.0f);

    ci->team = 2;
    ci->infoValid = 1;
    ci->perks[1] = 1u << 1; // perk 33
    for (int i = 0; i < 3; ++i)
        Frame(0.0f);
    EXPECT_NEAR(Frame(0.0f), 0.02f, 1e-6f) << "full strength times the counter multiplier";

    cgameGlob->sonarActive = 0;
    EXPECT_EQ(CG_PlayerSonarRenderFlags(0, ci, cent, false), 0u);
    cgameGlob->sonarActive = 1;
    // A slot index gone out of the ring is taken from its start.
    ci->sonarIndex = 75;
    Frame(0.0f);
    EXPECT_EQ(ci->sonarIndex, 1);
}

// With the eye 500 units away, a body at the speed limit fades fully under a sonar of range 1 and
// shows under one of 1,000 (the distance lets it move faster): the granted zombies sonar reaches
// "cg_sonarAttachmentMaxDist", and only in the zombies mode.
TEST_F(CgPlayerHighlightTest, TheZombiesSonarAScriptGrantsReachesTheMaximumDistance)
{
    SetDvar("cg_sonarAttachmentSpeedDelay", "0.05");
    Vec3Set(cgameGlob->refdef.vieworg, 500.0f, 0.0f, 0.0f);
    struct Case {
        bool zombies;
        bool granted;
        bool shows;
    } cases[] = {{true, true, true}, {true, false, false}, {false, true, false}};
    for (const Case &c : cases) {
        Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, c.zombies);
        cgameGlob->scriptMP.sonarAttachmentEnabled = c.granted;
        Frame(0.0f);
        float strength = 0.0f;
        for (int i = 0; i < 3; ++i)
            strength = Frame(2.2f);
        EXPECT_EQ(strength > 0.01f, c.shows) << c.zombies << " " << c.granted;
    }
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, false);
    cgameGlob->scriptMP.sonarAttachmentEnabled = 0;
}

TEST_F(CgPlayerHighlightTest, TheSonarReachesAsFarAsTheHeldWeaponsSonarDoes)
{
    SetDvar("cg_sonarAttachmentSpeedDelay", "0.05");
    Vec3Set(cgameGlob->refdef.vieworg, 500.0f, 0.0f, 0.0f);
    const int first = BG_GetNumWeapons();
    WeaponDef def{};
    WeaponVariantDef variant{};
    variant.szInternalName = "cg_sonar_test_mp";
    variant.weapDef = &def;
    const int index = BG_RegisterWeaponVariantDef(&variant);
    player_state_t &ps = cgameGlob->predictedPlayerState;
    ps.weapon = BG_MakeWeapon(index);
    struct Case {
        float reach;
        bool shows;
    } cases[] = {{1000.0f, true}, {1.0f, false}, {0.0f, false}};
    for (const Case &c : cases) {
        variant.mmsMaxDist = c.reach;
        Frame(0.0f);
        float strength = 0.0f;
        for (int i = 0; i < 3; ++i)
            strength = Frame(2.2f);
        EXPECT_EQ(strength > 0.01f, c.shows) << c.reach;
    }
    ps.weapon = Weapon{};
    bg_weaponVariantDefs[index] = nullptr;
    bg_lastParsedWeaponIndex = first - 1;
}

TEST_F(CgPlayerHighlightTest, WithTheInfraredViewOffNothingGlowsAndAFriendlysMarkerStops)
{
    ci->infraredHeat = 0.5f;
    cent->infraredMarker = 77;
    EXPECT_EQ(CG_PlayerInfraredRenderFlags(0, cent, ci, nullptr, true, 0), 0u);
    EXPECT_EQ(cent->infraredMarker, 0);
    EXPECT_EQ(ci->infraredHeat, 0.5f) << "the glow keeps its heat while unseen";
}

// In the infrared view an enemy's glow carries his heat in weaponParam0 and his weapon options'
// own constants (weaponParam1, weaponParam2) start at zero; a fading glow also draws normally.
TEST_F(CgPlayerHighlightTest, AnInfraredGlowCarriesItsHeatAndTheWeaponOptionsConstants)
{
    constexpr int kOtherFlagsInfrared = 1 << 12;
    constexpr uint32_t kInfraredMaterials = 384;
    constexpr uint32_t kDrawNormalToo = 0x200;
    struct Case {
        bool fade;
        float heatBefore;
        uint32_t flags;
        float heat;
    };
    cgameGlob->predictedPlayerState.otherFlags = kOtherFlagsInfrared;
    cgameGlob->frametime = 0;
    for (const Case &c : {Case{false, 0.0f, kInfraredMaterials, 1.0f},
                          Case{true, 0.5f, kInfraredMaterials | kDrawNormalToo, 0.5f}}) {
        GfxShaderConstantSet &set = cent->scriptLooks.shaderConstants;
        set = GfxShaderConstantSet{};
        for (const char *name : {"weaponParam1", "weaponParam2"})
            R_ShaderConstantSetSetFloat4(&set, R_ShaderConstantSetAddConstant(&set, name), 7, 7, 7, 7);
        ci->infraredHeat = c.heatBefore;
        EXPECT_EQ(c.flags, CG_PlayerInfraredRenderFlags(0, cent, ci, nullptr, c.fade, 0)) << c.fade;
        const int heat = R_ShaderConstantSetFindIndex(&set, "weaponParam0");
        ASSERT_GE(heat, 0);
        EXPECT_EQ(c.heat, set.values[heat][0]) << c.fade;
        for (const char *name : {"weaponParam1", "weaponParam2"}) {
            const int slot = R_ShaderConstantSetFindIndex(&set, name);
            ASSERT_GE(slot, 0) << name;
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(0.0f, set.values[slot][i]) << name << " " << c.fade;
        }
    }
    cgameGlob->predictedPlayerState.otherFlags = 0;
}

} // namespace
