// The client side's dvars as the console's help shows them: each registration carries its text,
// and only the dvars given none are left without one.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cfloat>
#include <climits>
#include <cstring>
#include <set>
#include <string>

#include "DynEntity/dynent_dvars.h"
#include "EffectsCore/fx_system.h"
#include "aim_assist/aim_assist.h"
#include "aim_assist/aim_target.h"
#include "cgame/cg_destructible_damage.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_laser.h"
#include "cgame/cg_main.h"
#include "cgame/cg_visionsets.h"
#include "cgame/cg_weapon_minigun.h"
#include "cgame/cg_weapon_switch.h"
#include "cgame_mp/cg_scoreboard_zm.h"
#include "client/cl_dvars.h"
#include "demo/demo_dvars.h"
#include "devgui/devgui_draw.h"
#include "game/g_csindex.h"
#include "gfx_d3d/r_dvars.h"
#include "glass/glass_client.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "sound/snd_tables.h"
#include "support/cg_harness.h"
#include "support/engine_test_env.h"
#include "ui/ui_feeders.h"

namespace {

// What the client, the client game, the HUD, the renderer, sound, effects, films, aim assist,
// the developer menus and the menus register at their start-ups.
void RegisterClientSideDvars()
{
    // A registration added to the client side has to be added here too. The fault count further
    // down walks the dvars that exist, so a dvar whose registration is missing from this list
    // either is not there or still carries the mark, and is passed over without a fault.
    CL_RegisterClientDvars();
    DynEnt_RegisterDvars();
    R_RegisterDvars();
    CG_RegisterDvars();
    CG_RegisterKillCamDvars();
    CG_RegisterHudDvars();
    CG_RegisterAirburstDvars();
    CG_RegisterDestructibleDvars();
    CG_RegisterWeaponSwitchDvars();
    CG_RegisterLaserDvars();
    CG_ScoreboardRegisterDvars();
    SND_RegisterDvars();
    FX_RegisterDvars();
    Demo_RegisterDvars();
    DevGui_RegisterDvars();
    AimAssist_RegisterDvars();
    AimTarget_RegisterDvars();
    GlassCl_RegisterDvars();
    UI_FeederRegisterDvars();
}

// The client side's dvars that no registration gives a text.
const char *const kWithoutText[] = {
    "cg_adsZScaleMax", "cg_allow_mature", "cg_allPlayerNamesVisible", "cg_animReportEntity", "cg_animReportMode",
    "cg_artilleryKillCamBackDist", "cg_artilleryKillCamFov", "cg_artilleryKillCamGroundBackDist",
    "cg_artilleryKillCamGroundUpDist", "cg_artilleryKillCamUpDist", "cg_artilleryKillCamWallOutDist",
    "cg_artilleryKillCamWallSideDist", "cg_BallisticArc_BeginWidth", "cg_BallisticArc_Debug",
    "cg_BallisticArc_DrawDelay", "cg_BallisticArc_EndWidth", "cg_BallisticArc_ForceHitIndicator",
    "cg_BallisticArc_MaxBounces", "cg_BallisticArc_MinBounces", "cg_BallisticArc_Offset", "cg_cameraSpikeEnemyColor",
    "cg_cameraSpikeHighlightBrightness", "cg_cameraVehicleExitTweenTime", "cg_cameraWaterClip",
    "cg_canSeeFriendlyFrustumExpand", "cg_canSeeFriendlyFrustumMinDistance", "cg_canSeeFriendlyFrustumUpdateInterval",
    "cg_captureCameraEnable", "cg_captureCameraPositionOffset", "cg_captureCameraRotationOffset", "cg_centertime",
    "cg_colorHue", "cg_colorSaturation", "cg_colorScale", "cg_colorTemp", "cg_constantSizeHeadIcons",
    "cg_corpseHighlightFadeTime", "cg_crosshairAlpha", "cg_crosshairAlphaMin", "cg_crosshairDynamic",
    "cg_crosshairEnemyColor", "cg_debugevents", "cg_debugFace", "cg_debugposition", "cg_debug_overlay_viewport",
    "cg_destructibleKillCamCloseXYDist", "cg_destructibleKillCamCloseZDist", "cg_destructibleKillCamFarBlur",
    "cg_destructibleKillCamFarBlurDist", "cg_destructibleKillCamFarBlurStart", "cg_destructibleKillCamFov",
    "cg_destructibleKillCamNearBlur", "cg_destructibleKillCamNearBlurEnd", "cg_destructibleKillCamNearBlurStart",
    "cg_destructibleKillCamRegularHeight", "cg_destructibleKillCamZIncrease", "cg_development",
    "cg_disableplayernames", "cg_dogKillCamDistFromEyes", "cg_dogKillCamForwardDist", "cg_dogKillCamFov",
    "cg_dogKillCamSideDist", "cg_dogKillCamUpDist", "cg_dogKillMinDistFromTarget", "cg_draw2D",
    "cg_drawAnimAttachTags", "cg_drawBigFPS", "cg_drawBonesEntNum", "cg_drawBudgets", "cg_drawCrosshair",
    "cg_drawCrosshairNames", "cg_drawCrosshairNamesPosX", "cg_drawCrosshairNamesPosY", "cg_drawFPS", "cg_drawFPSOnly",
    "cg_drawFriendlyNames", "cg_drawHoldBreathHint", "cg_drawlagometer", "cg_drawLightingDebugText",
    "cg_drawMaterial", "cg_drawMaterialImageName", "cg_drawMaterialImageNum", "cg_drawModelAxis", "cg_drawpaused",
    "cg_drawrumbledebug", "cg_drawShellshock", "cg_drawThroughWalls", "cg_drawWVisDebug", "cg_droneKillCamBackDist",
    "cg_droneKillCamUpDist", "cg_enableHelicopterNoCullLodOut", "cg_enemyNameFadeIn", "cg_enemyNameFadeOut",
    "cg_explosiveKillCamBackDist", "cg_explosiveKillCamGroundBackDist", "cg_explosiveKillCamGroundUpDist",
    "cg_explosiveKillCamStopDecelDist", "cg_explosiveKillCamStopDist", "cg_explosiveKillCamUpDist",
    "cg_explosiveKillCamWallOutDist", "cg_explosiveKillCamWallSideDist", "cg_fakefireWizbyChance",
    "cg_firstPersonTracerChance", "cg_fixupSmodelCullDists", "cg_flareVisionSetFadeDuration", "cg_footprints",
    "cg_footprintsDebug", "cg_footprintsDistortWater", "cg_footsteps", "cg_forceInfrared", "cg_forceNoCullLodOut",
    "cg_fov", "cg_fovExtraCam", "cg_fovMin", "cg_fovScale", "cg_friendlyNameFadeIn", "cg_friendlyNameFadeOut",
    "cg_headIconMinScreenRadius", "cg_heliKillCamFarBlur", "cg_heliKillCamFarBlurDist", "cg_heliKillCamFarBlurStart",
    "cg_heliKillCamFov", "cg_heliKillCamNearBlur", "cg_heliKillCamNearBlurEnd", "cg_heliKillCamNearBlurStart",
    "cg_hudGrenadeIconHeight", "cg_hudGrenadeIconMaxRangeFlash", "cg_hudGrenadeIconMaxRangeFrag",
    "cg_hudGrenadeIconOffset", "cg_hudGrenadeIconWidth", "cg_hudGrenadePointerHeight", "cg_hudGrenadePointerPivot",
    "cg_hudGrenadePointerWidth", "cg_infraredBlur", "cg_infraredBlurTime", "cg_InfraredFadeoutTime",
    "cg_infraredFriendlies", "cg_infraredUseDefaultMaterial", "cg_killcamdebug",
    "cg_lastSpectatorSelectedThirdPerson", "cg_microwaveTurretKillCamBackOffset", "cg_microwaveTurretKillCamFov",
    "cg_microwaveTurretKillCamHeightIncrease", "cg_overheadIconSize", "cg_overheadNamesFarDist",
    "cg_overheadNamesFarScale", "cg_overheadNamesGlow", "cg_overheadNamesMaxDist", "cg_overheadNamesNearDist",
    "cg_overheadNamesSize", "cg_overheadNamesTagUpdateInterval", "cg_overheadRankSize", "cg_playerFrustumHalfHeight",
    "cg_playerHighlightBlinkTime", "cg_playerHighlightBrightness", "cg_playerHighlightEnemyColor",
    "cg_playerHighlightMinFade", "cg_proneFeetCollisionHull", "cg_rangeFinderActiveColor",
    "cg_rangeFinderActiveHeight", "cg_rangeFinderActiveWidth", "cg_rangeFinderDefaultColor",
    "cg_rangeFinderDiamondIndicator", "cg_rangeFinderDiamondSize", "cg_rangeFinderMinEnemySpottingDist",
    "cg_rangeFinderPlayerTargetSize", "cg_retrieveHintTime", "cg_retrieveHintTimeStuck", "cg_rocketKillCamBackDist",
    "cg_rocketKillCamUpDist", "cg_scriptedKillCamCloseXYDist", "cg_scriptedKillCamCloseZDist",
    "cg_scriptedKillCamFarBlur", "cg_scriptedKillCamFarBlurDist", "cg_scriptedKillCamFarBlurStart",
    "cg_scriptedKillCamFov", "cg_scriptedKillCamNearBlur", "cg_scriptedKillCamNearBlurEnd",
    "cg_scriptedKillCamNearBlurStart", "cg_sonarAttachmentBlur", "cg_sonarAttachmentCounterColorMultiplier",
    "cg_sonarAttachmentCounterMaxSpeed", "cg_sonarAttachmentDistanceFactor", "cg_sonarAttachmentEmpFade",
    "cg_sonarAttachmentFadeFriendlies", "cg_sonarAttachmentHideFriendlies", "cg_sonarAttachmentMaxDist",
    "cg_sonarAttachmentMaxSpeed", "cg_sonarAttachmentPulseInterval", "cg_sonarAttachmentPulseTime",
    "cg_sonarAttachmentSpeedDelay", "cg_sonarAttachmentSpeedTimeRatio", "cg_sonarAttachmentZmTurnedFadeTime",
    "cg_sonarAttachmentZmTurnedGraceTime", "cg_sonarAttachmentZmTurnedMinFade", "cg_streamLowDetailCamos",
    "cg_subtitleWidthStandard", "cg_subtitleWidthWidescreen", "cg_thirdPerson", "cg_thirdPersonAngle",
    "cg_thirdPersonFocusDist", "cg_thirdPersonMode", "cg_thirdPersonRange", "cg_timedDamageDuration", "cg_treadmarks",
    "cg_turretBipodOffset", "cg_turretKillCamBackOffset", "cg_turretKillCamCloseXYDist", "cg_turretKillCamCloseZDist",
    "cg_turretKillCamFarBlur", "cg_turretKillCamFarBlurDist", "cg_turretKillCamFarBlurStart", "cg_turretKillCamFov",
    "cg_turretKillCamHeightIncrease", "cg_turretKillCamNearBlur", "cg_turretKillCamNearBlurEnd",
    "cg_turretKillCamNearBlurStart", "cg_turretKillCamSideOffset", "cg_useColorControl", "cg_useSafeSpectatorCam",
    "cg_useWeaponBasedVariableZoom", "cg_use_colored_smoke", "cg_usingClientScripts",
    "cg_VelocityArrow_MaxSegmentLength", "cg_VelocityArrow_MinSegmentLength", "cg_VelocityArrow_RateOfChange",
    "cg_visionSetLerpMaxDecreasePerFrame", "cg_visionSetLerpMaxIncreasePerFrame", "cg_watersheeting", "cg_weaponHeat",
    "cg_weaponSimulateFireAnims", "debugOverlay", "flareDisableEffects", "g_compassShowEnemies", "g_debugLocHit",
    "g_debugLocHitTime", "g_ScoresColor_Allies", "g_ScoresColor_Axis", "g_ScoresColor_EnemyTeam",
    "g_ScoresColor_Free", "g_ScoresColor_MyTeam", "g_ScoresColor_Spectator", "g_TeamColor_Allies", "g_TeamColor_Axis",
    "g_TeamColor_EnemyTeam", "g_TeamColor_EnemyTeamAlt", "g_TeamColor_Free", "g_TeamColor_MyTeam",
    "g_TeamColor_MyTeamAlt", "g_TeamColor_MyTeamAlt_Party", "g_TeamColor_Party", "g_TeamColor_Spectator",
    "hud_enable", "hud_healthOverlay_phaseOne_toAlphaAdd", "lagometer_pos", "nightVisionDisableEffects",
    "snd_drawInfo", "snd_drawSort", "tracer_debugDraw", "tu7_cg_deathCamAboveWater", "tu_aim_automelee_fix1",
    "ui_custom_name", "vehNPCThrottleMultiplier", "waypointTweakY",
};

} // namespace

// Checks a sample of dvars against their exact texts. The fault count at the end of the file tells
// whether a text is there at all; this test tells whether it is the right one.
TEST(ClientDvarTexts, EachFolderRegistersItsDvarsWithTheirTexts)
{
    EngineEnv_InitCore();
    RegisterClientSideDvars();
    struct Row {
        const char *name;
        const char *description;
    };
    // Rows are grouped by the part that registers them. Adjacent literals are joined by the
    // compiler, so the pieces of a long text form one string, and a space needed at a join has to
    // stand inside one of the pieces.
    const Row rows[] = {
        // client game and HUD
        {"cg_cursorHints", "Draw cursor hints where:\n 0: no hints\n\t1:\tsin size pulse\n\t2:\tone way size pulse\n\t3:\t"
                           "alpha pulse\n\t4:\tstatic image"},
        {"cg_viewZSmoothingMin", "Threshhold for the minimum smoothing distance it must move to smooth"},
        {"cg_drawTalk", "Controls which icons CG_TALKER ownerdraw draws"},
        {"cg_usNewEventQueueScheme", "Rewinds to last EV_ENT_SPAWNED_SENTINEL when ent is new, if true - otherwise just "
                                     "sets lastEvent to currentEvent."},
        {"g_TeamName_Allies", "Allied team name"},
        {"hud_fade_stance", "The time for the stance to fade in seconds"},
        {"hud_healthOverlay_regenPauseTime", "The time in milliseconds before the health regeneration kicks in"},
        {"waypointIconWidth", "Width of the offscreen pointer."},
        {"compassObjectiveNearbyDist", "When an objective is closer than this distance (in meters), an \"Objective "
                                       "Nearby\" type of indicator is shown."},
        {"cg_hudSplitscreenOffsetsUseScale", "Use splitscreen scaling for element offsets"},
        // client
        {"cl_connectTimeout", "Timeout time in seconds while connecting to a server"},
        {"cl_dblTapMaxHoldTime", "The maximum amount of time (ms) the player can hold the button to be considered a "
                                 "double tap"},
        {"xenon_maxVoicePacketsPerSec", "Max voice packets per second a client will send"},
        // renderer
        {"r_dualPlayEnable", "DualPlay on/off toggle"},
        {"r_lightConflicts", "Shows conflicts between primary lights"},
        {"sm_spotShadowFadeTime", "How many seconds it takes for a primary light shadow map to fade in or out"},
        {"r_multi_extracam_debug", "-1 is disable, >0 is index of current active multi-extracam, when "
                                   "r_missile_cam_debug_display==3 mode"},
        {"r_smp_worker_threads", "Number of worker threads"},
        // sound, effects, films, aim assist, developer menus, menus
        {"snd_draw3D", "Draw the position and info of world sounds"},
        {"snd_dsp_futz", "enable dsp futz"},
        {"fx_profile", "Turn on FX profiling (specify which local client, with '1' being the first.)"},
        {"demo_enabled", "Used to turn the system on/off."},
        {"aim_target_fixed_actor_size", "Use a fixed box for actors so you don't have to calculate the skel on the "
                                        "main thread"},
        {"devgui_bevelShade", "Bevel shade for the devgui"},
        {"ui_friendsListOpen", "True when viewing Friends List."},
    };
    for (const Row &row : rows) {
        const dvar_t *dvar = Dvar_FindByName(row.name);
        // A missing dvar ends the whole test here, because the next line reads through the
        // pointer. A wrong text is reported and the remaining rows still run.
        ASSERT_NE(dvar, nullptr) << row.name;
        // Compares the characters, not the pointers. Tabs and line breaks count: the hint text has
        // a line break and a space before its 0, but a line break and a tab before its 1.
        EXPECT_STREQ(Dvar_GetDescription(dvar), row.description) << row.name;
    }
}

// The film-tweak console command writes the vision set's film table and sun-flare tint into the
// renderer's dvars: each of the type the vision sets give it.
TEST(ClientDvarTexts, TheFilmTweaksWriteTheVisionSetIntoTheRenderersDvars)
{
    // The harness stands in for EngineEnv_InitCore here. Besides it, the renderer's dvars are
    // registered, since r_filmLut and r_sunFlareTint are what the film tweaks write to and what
    // the test reads back.
    CgHarness harness;
    R_RegisterDvars();
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    ASSERT_TRUE(cgameGlob);
    cgameGlob->time = 1000;
    // The file is in place before the config string names it, so whichever later call loads the
    // set will find it. The config string uses the bare name "tinted", without the folder or the
    // .vision ending.
    harness.WriteFile("main_shared/vision/tinted.vision", "r_filmLut 2\nr_sunFlareTint \"0.5 0.25 1 0.75\"\n");
    harness.SetConfigString(CS_VISION_NAKED, "tinted 0");
    // The three steps run in order: the config string is stored, its change is announced, and then
    // the film tweaks copy the resulting vision set into the dvars. Reading the dvars before the
    // last step would show their earlier values.
    CG_VisionSetConfigStringModified(0, CS_VISION_NAKED);
    CG_UpdateFilmTweaksFromVisionSet(0);
    // The 2 from the file lies inside the 0 to 3 domain this dvar is registered with, so the
    // domain does not alter it, and it differs from the default of 0, so an unwritten dvar fails.
    EXPECT_FLOAT_EQ(Dvar_GetFloat(Dvar_FindByName("r_filmLut")), 2.0f);
    // The four expected components all differ from each other and from these zeros. A swapped
    // component, or one that was not filled in, therefore fails its own line.
    float tint[4] = {};
    Dvar_GetVec4(Dvar_FindByName("r_sunFlareTint"), tint);
    EXPECT_FLOAT_EQ(tint[0], 0.5f);
    EXPECT_FLOAT_EQ(tint[1], 0.25f);
    EXPECT_FLOAT_EQ(tint[2], 1.0f);
    EXPECT_FLOAT_EQ(tint[3], 0.75f);
    // Dvars outlive a test in the same process, so both are put back to their reset values for
    // whatever runs next. A failed EXPECT above does not skip this; the failed ASSERT on the
    // client globals would, but at that point nothing has been written.
    Dvar_Reset(Dvar_FindByName("r_filmLut"), DVAR_SOURCE_INTERNAL);
    Dvar_Reset(Dvar_FindByName("r_sunFlareTint"), DVAR_SOURCE_INTERNAL);
}

// Compares type, flags, default and bounds with what the registrations leave in the store. The
// reset value is read, not the current one, so a value set by an earlier test in the same process
// does not disturb the result.
TEST(ClientDvarTexts, TheValuesOtherPartsGiveAreTheRegisteredOnes)
{
    EngineEnv_InitCore();
    RegisterClientSideDvars();
    // Value and bounds are floats for every type, so that one table can hold all rows; the checks
    // convert them back for whole numbers and switches. The small whole numbers used here are
    // exact as floats, INT_MAX is not.
    struct Row {
        const char *name;
        dvarType_t type;
        float value;
        float min;
        float max;
        uint32_t flags;
    };
    // The bounds of the bool row are placeholders, since the branch for that type does not look at
    // them. Flags are the complete expected set apart from the callback bit.
    const Row rows[] = {
        {"r_multi_extracam_debug", DVAR_TYPE_INT, -1, -1, 10, 0x80},
        {"r_extracam_custom_aspectratio", DVAR_TYPE_FLOAT, -1, -1, 5, 0x80},
        {"r_flashLightRange", DVAR_TYPE_FLOAT, 350, 0, FLT_MAX, 0x5000},
        {"r_flashLightBrightness", DVAR_TYPE_FLOAT, 10, 0, FLT_MAX, 0x5000},
        {"r_flashLightFovInnerFraction", DVAR_TYPE_FLOAT, 0.7f, 0, 1, 0x5000},
        {"r_flameFX_fadeDuration", DVAR_TYPE_FLOAT, 0.5f, 0, 10, 0x80},
        {"r_showTris", DVAR_TYPE_INT, 0, 0, 3, 0x80},
        {"sm_sunShadowScale", DVAR_TYPE_FLOAT, 1, 0.25f, 1, 0x80},
        {"r_filmLut", DVAR_TYPE_FLOAT, 0, 0, 3, 0x80},
        {"r_enablePlayerShadow", DVAR_TYPE_BOOL, 0, 0, 0, 0x5080},
        {"cl_yawspeed", DVAR_TYPE_FLOAT, 140, -FLT_MAX, FLT_MAX, 0x84000},
        {"cl_stanceHoldTime", DVAR_TYPE_INT, 300, 0, 1000, 0x84000},
        {"cg_errorDecay", DVAR_TYPE_FLOAT, 100, 0, FLT_MAX, 0x84000},
        {"cg_showmiss", DVAR_TYPE_INT, 0, 0, 2, 0x84000},
        {"xenon_maxVoicePacketsPerSec", DVAR_TYPE_INT, 100, 0, static_cast<float>(INT_MAX), 0x20000},
    };
    for (const Row &row : rows) {
        const dvar_t *dvar = Dvar_FindByName(row.name);
        ASSERT_NE(dvar, nullptr) << row.name;
        EXPECT_EQ(dvar->type, row.type) << row.name;
        // The callback bit is cleared before comparing, so a dvar passes whether or not that bit
        // is set. Any other bit that is extra or missing fails the row.
        EXPECT_EQ(dvar->flags & ~static_cast<uint32_t>(DVAR_HAS_CALLBACK), row.flags) << row.name;
        // The row's type, not the dvar's, picks the member that is read. If the type check above
        // has failed, the numbers reported below for that row mean little; look at the type first.
        switch (row.type) {
        case DVAR_TYPE_FLOAT:
            EXPECT_FLOAT_EQ(dvar->reset.value, row.value) << row.name;
            EXPECT_FLOAT_EQ(dvar->domain.value.min, row.min) << row.name;
            EXPECT_FLOAT_EQ(dvar->domain.value.max, row.max) << row.name;
            break;
        case DVAR_TYPE_INT:
            EXPECT_EQ(dvar->reset.integer, static_cast<int>(row.value)) << row.name;
            EXPECT_EQ(dvar->domain.integer.min, static_cast<int>(row.min)) << row.name;
            // The maximum is compared as a float, unlike the minimum. INT_MAX is 2147483647, but
            // as a float it rounds to 2147483648, which no longer fits an int, so converting the
            // row back would be undefined. Converting the dvar's side rounds both the same way, at
            // the cost of not telling apart large neighbours.
            EXPECT_EQ(static_cast<float>(dvar->domain.integer.max), row.max) << row.name;
            break;
        default:
            // Only the bool row gets here, with 0 standing for off. A row of another type would
            // land here as well and be read as a switch, so a new type needs a case of its own.
            EXPECT_EQ(dvar->reset.enabled, row.value != 0) << row.name;
            break;
        }
    }
    // Checked apart from the table because a four-component value does not fit a row with a single
    // float for its default.
    const dvar_t *tint = Dvar_FindByName("r_sunFlareTint");
    ASSERT_NE(tint, nullptr);
    EXPECT_EQ(tint->type, DVAR_TYPE_FLOAT_4) << "the vision sets write four components";
}

// In a child process, so that the store may be marked: every dvar's text is first replaced by a
// mark, which each registration replaces again. Every dvar the client side registers has a text
// unless it is one of those given none, and no registration empties the text of an engine dvar.
// Returns the faults, each also printed.
static const char kUntouched[] = "(not registered by the client side)";

// Works in three steps: mark, register, then two passes over the result. The first pass compares
// the dvars the client side touched with kWithoutText, the second compares the engine's own table
// with the texts now in the store. Dvars that are not registered again keep the mark as their
// description, which is why this must not run in a process that goes on to other tests.
static int RegisteredTextFaults()
{
    // This has to come before the registrations; afterwards it would cover the fresh texts, and
    // the first pass would skip every dvar. Only the description pointer is swapped. The walk
    // hands out const dvars, hence the cast.
    Dvar_ForEach([](const dvar_t *dvar, void *) { const_cast<dvar_t *>(dvar)->description = kUntouched; }, nullptr);
    // Dvars that exist already lose the mark here when they are registered again. Those created by
    // this call come with their own text and have not been marked at all.
    RegisterClientSideDvars();
    // Strings rather than char pointers, so that the look-up compares the names themselves. A set
    // of pointers would compare addresses and miss a name stored elsewhere.
    const std::set<std::string> without(std::begin(kWithoutText), std::end(kWithoutText));
    // The callback has a single untyped argument for its data, so the list and the counter travel
    // together in this struct. The second pass adds to the same counter.
    struct Context {
        const std::set<std::string> *without;
        int faults;
    } context = {&without, 0};
    Dvar_ForEach(
        [](const dvar_t *dvar, void *userData) {
            auto *c = static_cast<Context *>(userData);
            // Compares addresses on purpose: the mark is recognised by being this very array,
            // whatever its wording. A match means no registration above gave this dvar a
            // description.
            if (dvar->description == kUntouched)
                return;
            const bool empty = !Dvar_GetDescription(dvar)[0];
            // Fails in both directions. cg_fov is listed: without a text the test is true against
            // true, no fault, but once it gains a text it is false against true and gets reported
            // until its name leaves the list. cg_cursorHints is not listed, so an empty text is
            // true against false. A listed name that no dvar bears goes unreported.
            if (empty != (c->without->count(dvar->name) != 0)) {
                std::fprintf(stderr, "%s: %s\n", dvar->name, empty ? "no text" : "a text, listed as none");
                ++c->faults;
            }
        },
        &context);
    for (const EngineDvarRow &row : g_engineDvarRows) {
        const char *text = Dvar_GetDescription(*row.handle);
        // Three cases are told apart. A row with no text of its own has nothing to lose, and a
        // dvar still marked was not registered again, so both are passed over. For the rest the
        // text must equal the table's, so a different wording counts as a fault just as an empty
        // text does.
        if (row.description[0] && text != kUntouched && std::strcmp(text, row.description) != 0) {
            std::fprintf(stderr, "%s: text replaced\n", row.name);
            ++context.faults;
        }
    }
    return context.faults;
}

TEST(ClientDvarTexts, OnlyTheDvarsGivenNoTextAreLeftWithout)
{
    // Done before the child starts its work, so that the engine's dvars are in the store when the
    // child marks them.
    EngineEnv_InitCore();
    // The count is reduced to 0 or 1 because an exit status keeps only its low eight bits: 256
    // faults passed on directly would read as success. std::_Exit ends the child without running
    // exit handlers or static destructors. The lines printed for each fault go to the child's
    // stderr, which gtest shows when the exit code is wrong.
    EXPECT_EXIT(std::_Exit(RegisteredTextFaults() ? 1 : 0), ::testing::ExitedWithCode(0), "");
}
