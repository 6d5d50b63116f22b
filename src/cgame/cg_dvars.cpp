/*
 * Registers the client game's dvars from constant tables and gives other code access to dvars by
 * name. Small builders fill one common row type, and a switch on the row's type unpacks it again
 * for the matching register call. CG_RegisterDvars works through the main table and the other
 * groups of dvars, then hooks the default field of view so that a change of it reaches cg_fov.
 * Later access goes through CG_FindDvar, which keeps its lookups per thread and whose result is
 * tested for null or paired with a fallback. View mode and field of view are tied together: the
 * default that fits first or third person is what gets written to cg_fov.
 */
#include "cgame/cg_dvars.h"

#include "cgame/cg_view_queries.h"

#include <cfloat>
#include <climits>
#include <cstring>
#include <string>
#include <unordered_map>

#include "cgame/cg_laser.h"
#include "cgame/cg_main.h"
#include "cgame/cg_visionsets.h"
#include "cgame/cg_sound.h"
#include "cgame/cg_weapon_options.h"
#include "cgame/cg_weapons.h"
#include "cgame_mp/cg_ammo_counter_mp.h"
#include "cgame_mp/cg_scoreboard_mp.h"
#include "cgame_mp/cg_scoreboard_zm.h"
#include "cgame_mp/cg_waypoints.h"
#include "cgame_mp/cg_compass.h"
#include "cgame_mp/cg_compass_icons.h"
#include "client/client.h"
#include "game/g_dvars.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"

namespace {

// cg_enemyNameFadeOut: 0x80, or 0x1000 in a zombies session.
constexpr uint32_t CG_ZM_FADE_FLAGS = 0xFFFFFFFFu;

// One table entry, wide enough for every kind of dvar the builders below make; type decides which
// fields count. Bools, ints and enums use integer, the float kinds and colors use value, enums add
// names, and strings use text alone. The builders fill the fields by position, so a field moved or
// inserted here must be followed in each of them. The row holds bare pointers, so names, texts and
// lists must outlive it, as literals and static arrays do.
struct CgDvarRow {
    const char *name;
    dvarType_t type;
    uint32_t flags;
    int32_t integer[3]; // default, min, max
    float value[6];     // x, y, z, w, min, max
    const char **names;
    const char *text;
    const char *description;
};

// The value is kept as 1 or 0 in integer[0], and RegisterRow turns it back into a bool. The limits
// 0 and 1 are only stored; the bool register call takes none.
constexpr CgDvarRow Bool(const char *name, bool value, uint32_t flags, const char *description = "")
{
    return {name, DVAR_TYPE_BOOL, flags, {value ? 1 : 0, 0, 1}, {}, nullptr, nullptr, description};
}
// The order value, min, max matches both the row's integer field and the register call. The
// cg_cursorHints row, for example, becomes {4, 0, 4}: default 4, allowed 0 to 4.
constexpr CgDvarRow Int(const char *name, int value, int min, int max, uint32_t flags, const char *description = "")
{
    return {name, DVAR_TYPE_INT, flags, {value, min, max}, {}, nullptr, nullptr, description};
}
constexpr CgDvarRow Float(const char *name, float value, float min, float max, uint32_t flags,
                         const char *description = "")
{
    // The three zeros pad the unused components, so that the limits land in slots 4 and 5 as they
    // do for vectors. The cg_fov row becomes {65, 0, 0, 0, 1, 160}.
    return {name, DVAR_TYPE_FLOAT, flags, {}, {value, 0, 0, 0, min, max}, nullptr, nullptr, description};
}
// One pair of limits serves both components. The cg_hudGrenadePointerPivot row becomes {12, 27, 0,
// 0, 0, 512}, so x and y share the range 0 to 512.
constexpr CgDvarRow Vec2(const char *name, float x, float y, float min, float max, uint32_t flags,
                        const char *description = "")
{
    return {name, DVAR_TYPE_FLOAT_2, flags, {}, {x, y, 0, 0, min, max}, nullptr, nullptr, description};
}
constexpr CgDvarRow Vec3(const char *name, float x, float y, float z, float min, float max, uint32_t flags,
                        const char *description = "")
{
    // Only the w slot is padding here. The cg_BallisticArc_Offset row becomes {0, 20, 0, 0, -100,
    // 100}, with one range for x, y and z.
    return {name, DVAR_TYPE_FLOAT_3, flags, {}, {x, y, z, 0, min, max}, nullptr, nullptr, description};
}
constexpr CgDvarRow Color(const char *name, float r, float g, float b, float a, uint32_t flags,
                         const char *description = "")
{
    // The limits 0 and 1 fill the last two slots, but RegisterRow passes on just the four
    // components, since the color register call takes no range.
    return {name, DVAR_TYPE_COLOR, flags, {}, {r, g, b, a, 0, 1}, nullptr, nullptr, description};
}
// Here value is an index into names, not a number with a range, so the limits stay 0 and are not
// read. The list must end in nullptr, because no count goes with it.
constexpr CgDvarRow Enum(const char *name, const char **names, int value, uint32_t flags,
                        const char *description = "")
{
    return {name, DVAR_TYPE_ENUM, flags, {value, 0, 0}, {}, names, nullptr, description};
}
constexpr CgDvarRow String(const char *name, const char *value, uint32_t flags, const char *description = "")
{
    // The default goes into text, the field after names; swapping the two would leave the string
    // case of RegisterRow with a null default.
    return {name, DVAR_TYPE_STRING, flags, {}, {}, nullptr, value, description};
}

// Choices of the enum dvars. The position in a list is the dvar's value, so inserting or
// reordering entries changes what a stored number and a row's default index mean. Each list ends
// in nullptr in place of a count. The pointers themselves are not const because the row's names
// field is a plain const char **.
const char *s_drawBigFpsNames[] = {"Off", "Counters Only", "All", "ForceAllFPS", nullptr};
// cg_drawFPS starts at index 1 of this list, which is "Simple", while cg_drawBigFPS starts at
// index 0, "Off".
const char *s_drawFpsNames[] = {"Off", "Simple", "SimpleRanges", "Verbose", nullptr};
const char *s_drawBudgetsNames[] = {"Off", "Critical Only", "All >=64", "32 to 63", "<32", nullptr};
const char *s_sndDrawInfoNames[] = {"None", "3D", "Stream", "2D", nullptr};
const char *s_sndDrawSortNames[] = {"priority", "channel", "alias", "dry level", "entity", nullptr};
const char *s_drawMaterialNames[] = {"Off", "SHOW_TRIANGLE", "SHOW_SURFACE", "SHOW_SURFACE_NOCULL", nullptr};
// The default index of cg_thirdPersonMode is 1, "Fixed". This dvar only names a mode; whether the
// view is third person at all is decided in CG_IsThirdPerson without it.
const char *s_thirdPersonModeNames[] = {"Free", "Fixed", "Locked", nullptr};
const char *s_debugOverlayNames[] = {"Off", "ViewmodelInfo", "FontTest", nullptr};
const char *s_weaponHeatNames[] = {"OFF", "25%", "50%", "75%", "100%", nullptr};
// The one list here that no table row uses: CG_RegisterMpDvars passes it straight to the register
// call.
const char *s_drawTalkNames[] = {"NONE", "ALL", "FRIENDLY", "ENEMY", nullptr};

// Rows that CG_RegisterDvars registers before anything else. INT_MAX and FLT_MAX stand as upper
// limits where a value has no practical bound. A row can be added anywhere in the table, since the
// loop takes its length from the array, but its name should not occur in another table with
// different limits or flags.
const CgDvarRow s_mainRows[] = {
    Color("cg_rangeFinderDefaultColor", 0.0f, 1.0f, 0.0f, 1.0f, 0x0),
    Color("cg_rangeFinderActiveColor", 1.0f, 0.0f, 0.0f, 1.0f, 0x0),
    Int("cg_rangeFinderMinEnemySpottingDist", -1, -1, INT_MAX, 0x80),
    Float("cg_rangeFinderPlayerTargetSize", 50.0f, 0.0f, FLT_MAX, 0x80),
    Float("cg_rangeFinderActiveWidth", 400.0f, 0.0f, FLT_MAX, 0x80),
    Float("cg_rangeFinderActiveHeight", 200.0f, 0.0f, FLT_MAX, 0x80),
    Bool("cg_rangeFinderDiamondIndicator", true, 0x80),
    Float("cg_rangeFinderDiamondSize", 50.0f, 0.0f, FLT_MAX, 0x80),
    Float("cg_sonarAttachmentBlur", 0.0f, 0.0f, 10.0f, 0x80),
    Float("cg_sonarAttachmentMaxDist", 1000.0f, 250.0f, 2500.0f, 0x80),
    Float("cg_sonarAttachmentSpeedDelay", 0.8f, 0.0f, 1.0f, 0x80),
    Bool("cg_sonarAttachmentFadeFriendlies", true, 0x80),
    Bool("cg_sonarAttachmentHideFriendlies", true, 0x80),
    Float("cg_sonarAttachmentEmpFade", 1.0f, 0.001f, 5.0f, 0x80),
    Float("cg_sonarAttachmentPulseInterval", 2.0f, 0.25f, 15.0f, 0x80),
    Float("cg_sonarAttachmentPulseTime", 2.0f, 0.1f, 10.0f, 0x80),
    Float("cg_sonarAttachmentMaxSpeed", 2.2f, 0.2f, 6.0f, 0x80),
    Float("cg_sonarAttachmentDistanceFactor", 3.0f, 0.0f, 100.0f, 0x80),
    Float("cg_sonarAttachmentSpeedTimeRatio", 0.0f, 0.0f, 1.0f, 0x80),
    Float("cg_sonarAttachmentCounterColorMultiplier", 0.02f, 0.0f, 1.0f, 0x80),
    Float("cg_sonarAttachmentCounterMaxSpeed", 0.2f, 0.2f, 6.0f, 0x80),
    Float("cg_sonarAttachmentZmTurnedGraceTime", 5.0f, 0.0f, 20.0f, 0x80),
    Float("cg_sonarAttachmentZmTurnedFadeTime", 0.5f, 0.0f, 10.0f, 0x80),
    Float("cg_sonarAttachmentZmTurnedMinFade", 0.4f, 0.0f, 1.0f, 0x80),
    Bool("cg_usNewEventQueueScheme", true, 0x20000,
          "Rewinds to last EV_ENT_SPAWNED_SENTINEL when ent is new, if true - otherwise just sets lastEvent to currentEvent."),
    Float("cg_infraredBlur", 1.0f, 1.0f, 10.0f, 0x80),
    Float("cg_infraredBlurTime", 50.0f, 0.0f, 10000.0f, 0x80),
    Bool("cg_forceInfrared", false, 0x80),
    Int("cg_infraredFriendlies", 0, 0, 2, 0x0),
    Float("cg_InfraredFadeoutTime", 2000.0f, 10.0f, 10000.0f, 0x80),
    Enum("cg_weaponHeat", s_weaponHeatNames, 0, 0x80),
    Bool("cg_infraredUseDefaultMaterial", false, 0x80),
    Bool("cg_BallisticArc_Debug", false, 0x80),
    Float("cg_BallisticArc_BeginWidth", 5.0f, 1.0f, 1000.0f, 0x80),
    Float("cg_BallisticArc_EndWidth", 20.0f, 1.0f, 1000.0f, 0x80),
    Vec3("cg_BallisticArc_Offset", 0.0f, 20.0f, 0.0f, -100.0f, 100.0f, 0x80),
    Int("cg_BallisticArc_MinBounces", 0, 0, 4, 0x80),
    Int("cg_BallisticArc_MaxBounces", 3, 0, 5, 0x80),
    Float("cg_VelocityArrow_RateOfChange", 5.0f, 0.0f, 360.0f, 0x80),
    Int("cg_VelocityArrow_MaxSegmentLength", 64, 1, 1000, 0x80),
    Int("cg_VelocityArrow_MinSegmentLength", 32, 1, 1000, 0x80),
    Int("cg_BallisticArc_DrawDelay", 0, 0, 10000, 0x80),
    Bool("cg_BallisticArc_ForceHitIndicator", false, 0x4000),
    Int("g_debugLocHit", 0, 0, 2, 0x80),
    Int("g_debugLocHitTime", 500, 0, INT_MAX, 0x80),
    Bool("cg_useColorControl", false, 0x80),
    Float("cg_colorSaturation", 1.0f, 0.0f, 1.0f, 0x80),
    Float("cg_colorTemp", 6500.0f, 1650.0f, 25000.0f, 0x80),
    Float("cg_colorHue", 0.0f, 0.0f, 360.0f, 0x80),
    Vec3("cg_colorScale", 1.0f, 1.0f, 1.0f, -10.0f, 10.0f, 0x80),
    Float("vehNPCThrottleMultiplier", 4.0f, 0.01f, 100.0f, 0x1000),
    Bool("cg_streamLowDetailCamos", true, 0x0),
    Bool("tracer_debugDraw", false, 0x0),
    Float("cg_opticAttachmentViewmodelSwitch", 1.0f, 0.0f, 1.0f, 0x80, "Zoom factor to switch Optic 1 ADS viewmodel"),
};

// Rows registered by CG_RegisterMpDvars. Three of them, cl_paused, fs_debug and developer, are
// skipped by RegisterRow when the engine has already made them, and cg_enemyNameFadeOut carries
// the marker flags that are replaced at registration. The cg_hudGrenade sizes and cg_fovScale are
// defaults for a full view; CG_SetHudGrenadeSizes writes the same dvars by name, so a renamed row
// must be renamed there too, or the write is silently dropped.
const CgDvarRow s_mpRows[] = {
    Bool("cg_usingClientScripts", true, 0x80),
    Bool("cg_drawGun", true, 0x80, "Draw the view model"),
    Int("cg_cursorHints", 4, 0, 4, 0x1,
          "Draw cursor hints where:\n 0: no hints\n\t1:\tsin size pulse\n\t2:\tone way size pulse\n\t3:\talpha pulse\n\t4:\tstatic image"),
    Int("cg_retrieveHintTime", 0, 0, INT_MAX, 0x80),
    Int("cg_retrieveHintTimeStuck", 2000, 0, INT_MAX, 0x80),
    Bool("cg_weaponHintsVrn1Style", true, 0x1000,
          "Draw weapon hints in Vrn1 style: with the weapon name, and with the icon below"),
    Float("cg_fov", 65.0f, 1.0f, 160.0f, 0x80),
    Float("cg_fovScale", 1.0f, 0.2f, 2.0f, 0x80),
    Float("cg_fovMin", 10.0f, 1.0f, 160.0f, 0x80),
    Float("cg_fovExtraCam", 30.0f, 1.0f, 160.0f, 0x80),
    Bool("cg_useWeaponBasedVariableZoom", true, 0x80),
    Vec3("cg_viewVehicleInfluenceGunner", 1.0f, 1.0f, 1.0f, 0.0f, 1.0f, 0x1080,
          "The influence on the view from being a vehicle gunner"),
    Vec3("cg_viewVehicleInfluenceGunnerFiring", 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0x1080,
          "The influence on the view from being a vehicle gunner while firing"),
    Bool("cg_draw2D", true, 0x80),
    Bool("cg_disableplayernames", false, 0x1080),
    Bool("cg_drawHealth", false, 0x80, "Draw health bar"),
    Bool("cg_drawBreathHint", true, 0x1, "Draw a 'hold breath to steady' hint"),
    Enum("cg_drawBigFPS", s_drawBigFpsNames, 0, 0x20000),
    Bool("cg_drawlagometer", false, 0x20000),
    Enum("cg_drawFPS", s_drawFpsNames, 1, 0x1),
    Enum("cg_drawBudgets", s_drawBudgetsNames, 1, 0x0),
    Bool("cg_development", true, 0x0),
    Bool("cg_drawAnimAttachTags", false, 0x80),
    Bool("cg_drawLightingDebugText", true, 0x80),
    Bool("cg_drawFPSOnly", false, 0x1),
    Enum("snd_drawInfo", s_sndDrawInfoNames, 0, 0x0),
    Enum("snd_drawSort", s_sndDrawSortNames, 0, 0x0),
    Enum("cg_drawMaterial", s_drawMaterialNames, 0, 0x80),
    Int("cg_drawMaterialImageNum", -1, -2, 128, 0x80),
    String("cg_drawMaterialImageName", "", 0x80),
    Int("cg_drawModelAxis", -1, -1, 256, 0x80),
    Int("cg_drawBonesEntNum", -1, -1, 100000, 0x80),
    Bool("cg_drawCrosshair", true, 0x80),
    Bool("cg_drawHoldBreathHint", true, 0x1),
    Bool("cg_drawCrosshairNames", true, 0x80),
    Int("cg_drawCrosshairNamesPosX", 300, 0, 640, 0x80),
    Int("cg_drawCrosshairNamesPosY", 180, 0, 480, 0x80),
    Bool("cg_drawShellshock", true, 0x80),
    Bool("cg_lastSpectatorSelectedThirdPerson", true, 0x1),
    Float("cg_hudGrenadeIconMaxRangeFrag", 250.0f, 0.0f, 1000.0f, 0x1080),
    Float("cg_hudGrenadeIconMaxRangeFlash", 500.0f, 0.0f, 2000.0f, 0x1080),
    Float("cg_hudGrenadeIconOffset", 50.0f, 0.0f, 512.0f, 0x1),
    Float("cg_hudGrenadeIconHeight", 25.0f, 0.0f, 512.0f, 0x1),
    Float("cg_hudGrenadeIconWidth", 25.0f, 0.0f, 512.0f, 0x1),
    Float("cg_hudGrenadePointerHeight", 12.0f, 0.0f, 512.0f, 0x1),
    Float("cg_hudGrenadePointerWidth", 25.0f, 0.0f, 512.0f, 0x1),
    Vec2("cg_hudGrenadePointerPivot", 12.0f, 27.0f, 0.0f, 512.0f, 0x1),
    Vec2("lagometer_pos", -50.0f, 60.0f, -FLT_MAX, FLT_MAX, 0x0),
    Float("cg_centertime", 5.0f, 0.0f, FLT_MAX, 0x80),
    Float("cg_crosshairAlpha", 1.0f, 0.0f, 1.0f, 0x81),
    Float("cg_crosshairAlphaMin", 0.5f, 0.0f, 1.0f, 0x81),
    Bool("cg_crosshairDynamic", false, 0x81),
    Bool("cg_crosshairEnemyColor", true, 0x81),
    Bool("cg_debugposition", false, 0x80),
    Bool("cg_debugevents", false, 0x80),
    Bool("cg_footsteps", true, 0x80),
    Bool("cg_footprints", true, 0x80),
    Int("cg_footprintsDistortWater", 0, 0, 1, 0x80),
    Int("cg_footprintsDebug", 0, 0, 1, 0x80),
    Bool("cg_treadmarks", false, 0x80),
    Float("cg_firstPersonTracerChance", 0.0f, 0.0f, 1.0f, 0x80),
    Float("cg_airburstLaseTime", 0.5f, 0.0f, FLT_MAX, 0x80),
    Float("cg_airburstStrafeRestriction", 0.05f, 0.0f, 1.0f, 0x80),
    Float("cg_airburstCameraRestriction", 0.05f, 0.0f, 1.0f, 0x80),
    Float("cg_airburstLaseFlashTime", 0.2f, 0.0f, FLT_MAX, 0x80,
          "Time that the distance numbers in the menus will flash green after lase is complete."),
    Float("cg_thirdPersonRange", 120.0f, 0.0f, 1024.0f, 0x80),
    Float("cg_thirdPersonAngle", 0.0f, -180.0f, 360.0f, 0x80),
    Float("cg_thirdPersonFocusDist", 512.0f, 0.0f, 1024.0f, 0x80),
    Int("cg_thirdPerson", 0, 0, 2, 0x80),
    Enum("cg_thirdPersonMode", s_thirdPersonModeNames, 1, 0x80),
    Bool("cg_use_colored_smoke", false, 0x80),
    Float("cg_fakefireWizbyChance", 0.2f, 0.0f, 1.0f, 0x80),
    Bool("cg_useWeaponSwitchReloadCancel", true, 0x80),
    Bool("cg_enableHelicopterNoCullLodOut", true, 0x4080),
    Bool("cg_forceNoCullLodOut", false, 0x4000),
    Int("cl_paused", 0, 0, 1, 0x40, "Pause the client"),
    Bool("cg_drawpaused", true, 0x0),
    Bool("g_synchronousClients", false, 0x100, "Client is synchronized to the server - allows smooth demos"),
    Bool("cg_debug_overlay_viewport", false, 0x80),
    Int("fs_debug", 0, 0, 2, 0x0, "Enable file system debugging information"),
    Bool("cg_debugFace", false, 0x80),
    Int("cg_dumpAnims", -1, -1, 1791, 0x80, "Output animation info for the given entity id"),
    // The developer host's animation report: mode 1 reports cg_animReportEntity alone.
    Int("cg_animReportMode", 0, 0, 1, 0x80),
    Int("cg_animReportEntity", -1, -1, 1791, 0x80),
    Int("developer", 0, 0, 2, 0x0),
    Int("cg_subtitleWidthStandard", 520, 130, 1664, 0x1),
    Int("cg_subtitleWidthWidescreen", 520, 130, 1664, 0x1),
    Bool("cg_constantSizeHeadIcons", false, 0x80),
    Float("cg_headIconMinScreenRadius", 0.02f, 0.0f, 1.0f, 0x1),
    Float("cg_overheadNamesMaxDist", 10000.0f, 0.0f, FLT_MAX, 0x80),
    Float("cg_overheadNamesNearDist", 64.0f, 0.0f, FLT_MAX, 0x80),
    Float("cg_overheadNamesFarDist", 512.0f, 0.0f, FLT_MAX, 0x80),
    Float("cg_overheadNamesFarScale", 0.7f, 0.0f, FLT_MAX, 0x80),
    Float("cg_overheadNamesSize", 0.5f, 0.0f, 100.0f, 0x1),
    Float("cg_overheadIconSize", 0.7f, 0.0f, 100.0f, 0x1),
    Float("cg_overheadRankSize", 0.5f, 0.0f, FLT_MAX, 0x1),
    Color("cg_overheadNamesGlow", 0.0f, 0.0f, 0.0f, 1.0f, 0x80),
    Bool("cg_drawFriendlyNames", true, 0x80),
    Int("cg_enemyNameFadeIn", 250, 0, INT_MAX, 0x80),
    Int("cg_friendlyNameFadeIn", 0, 0, INT_MAX, 0x80),
    Int("cg_enemyNameFadeOut", 250, 0, INT_MAX, CG_ZM_FADE_FLAGS),
    Int("cg_friendlyNameFadeOut", 1500, 0, INT_MAX, 0x80),
    Bool("cg_drawThroughWalls", false, 0x80),
    Float("cg_playerHighlightTargetSize", 2500.0f, 0.0f, FLT_MAX, 0x80, "Size of player target highlights."),
    Float("cg_maxPlayerHighlightTargetSize", 90.0f, 0.0f, FLT_MAX, 0x80, "Max size of player target highlights."),
    Color("cg_playerHighlightEnemyColor", 1.0f, 0.1f, 0.1f, 1.0f, 0x80),
    Float("cg_playerHighlightBrightness", 3.0f, 0.0f, FLT_MAX, 0x80),
    Float("cg_playerHighlightMinFade", 0.4f, 0.0f, 1.0f, 0x80),
    Int("cg_playerHighlightBlinkTime", 1250, 0, INT_MAX, 0x80),
    Float("cg_corpseHighlightFadeTime", 2.0f, 0.0f, FLT_MAX, 0x80),
    Float("cg_cameraSpikeHighlightBrightness", 5.0f, 0.0f, FLT_MAX, 0x80),
    Color("cg_cameraSpikeEnemyColor", 1.0f, 0.0f, 0.0f, 1.0f, 0x80),
    Float("cg_adsZScaleMax", 1.25f, 1.01f, 1.99f, 0x80),
    Bool("cg_allow_mature", true, 0x40),
    String("ui_email_address", "", 0x1, "Email address"),
    Float("cg_viewZSmoothingMin", 1.0f, 0.0f, FLT_MAX, 0x80,
          "Threshhold for the minimum smoothing distance it must move to smooth"),
    Float("cg_viewZSmoothingMax", 16.0f, 0.0f, FLT_MAX, 0x80, "Threshhold for the maximum smoothing distance we'll do"),
    Float("cg_viewZSmoothingTime", 0.1f, 0.0f, FLT_MAX, 0x80, "Amount of time to spread the smoothing over"),
    Bool("overrideNVGModelWithKnife", false, 0x1000,
          "When true, nightvision animations will attach the weapDef's knife model instead of the night vision goggles."),
    Float("cg_visionSetLerpMaxIncreasePerFrame", 0.02f, 0.0f, 1.0f, 0x80),
    Float("cg_visionSetLerpMaxDecreasePerFrame", 0.01f, 0.0f, 1.0f, 0x80),
    Int("cg_flareVisionSetFadeDuration", 2000, 0, INT_MAX, 0x80),
    Float("cg_turretBipodOffset", 17.0f, -50.0f, 50.0f, 0x80),
    Bool("cg_allPlayerNamesVisible", false, 0x80),
    Color("g_ScoresColor_MyTeam", 0.25f, 0.72f, 0.25f, 1.0f, 0x80),
    Color("g_ScoresColor_EnemyTeam", 0.69f, 0.07f, 0.05f, 1.0f, 0x80),
    Color("g_ScoresColor_Spectator", 0.25f, 0.25f, 0.25f, 1.0f, 0x80),
    Color("g_ScoresColor_Free", 0.76f, 0.78f, 0.1f, 1.0f, 0x80),
    Color("g_ScoresColor_Allies", 0.09f, 0.46f, 0.07f, 1.0f, 0x80),
    Color("g_ScoresColor_Axis", 0.69f, 0.07f, 0.05f, 1.0f, 0x80),
    String("g_TeamName_Allies", "GAME_ALLIES", 0x80, "Allied team name"),
    String("g_TeamName_Axis", "GAME_AXIS", 0x80, "Axis team name"),
    Color("g_TeamColor_Allies", 0.6f, 0.64f, 0.69f, 1.0f, 0x80),
    Color("g_TeamColor_Axis", 0.65f, 0.57f, 0.41f, 1.0f, 0x80),
    Color("g_TeamColor_MyTeam", 0.4f, 0.7f, 0.4f, 1.0f, 0x80),
    Color("g_TeamColor_EnemyTeam", 1.0f, 0.315f, 0.35f, 1.0f, 0x80),
    Color("g_TeamColor_MyTeamAlt", 0.313726f, 0.929412f, 0.976471f, 1.0f, 0x80),
    Color("g_TeamColor_MyTeamAlt_Party", 0.564706f, 0.615686f, 1.0f, 1.0f, 0x80),
    Color("g_TeamColor_EnemyTeamAlt", 1.0f, 0.5f, 0.0f, 1.0f, 0x80),
    Color("g_TeamColor_Party", 0.270588f, 0.713726f, 0.839216f, 1.0f, 0x80),
    Color("g_TeamColor_Spectator", 0.25f, 0.25f, 0.25f, 1.0f, 0x80),
    Color("g_TeamColor_Free", 0.75f, 0.25f, 0.25f, 1.0f, 0x80),
    Bool("cg_proneFeetCollisionHull", true, 0x80),
    Bool("g_compassShowEnemies", false, 0x80),
    Bool("cg_drawrumbledebug", false, 0x0),
    Bool("cg_drawWVisDebug", false, 0x0),
    Enum("debugOverlay", s_debugOverlayNames, 0, 0x0),
    Int("cg_timedDamageDuration", 500, 1, 5000, 0x80),
    Float("cg_playerFrustumHalfHeight", 36.0f, 0.0f, 128.0f, 0x80),
    Int("cg_overheadNamesTagUpdateInterval", 1, 1, 5000, 0x80),
    Int("cg_canSeeFriendlyFrustumUpdateInterval", 250, 1, 5000, 0x80),
    Float("cg_canSeeFriendlyFrustumExpand", -30.0f, -1000.0f, 1000.0f, 0x80),
    Float("cg_canSeeFriendlyFrustumMinDistance", 100.0f, 0.0f, 10000.0f, 0x80),
    Bool("cg_watersheeting", false, 0x80),
    Float("cg_cameraWaterClip", 4.5f, -100.0f, 100.0f, 0x1080),
    Float("cg_cameraVehicleExitTweenTime", 0.4f, 0.0f, 5.0f, 0x80),
    Float("vehicle_piece_damagesfx_threshold", 10.0f, 0.0f, FLT_MAX, 0x80,
          "Minimum amount of damage for which a destructible piece damageSound SFX will be played."),
    Bool("tu6_cg_destructible_radius_damage_enabled", false, 0x20000),
    Bool("cg_captureCameraEnable", false, 0x80),
    Vec3("cg_captureCameraPositionOffset", 0.0f, 0.0f, 0.0f, -360.0f, 360.0f, 0x80),
    Vec3("cg_captureCameraRotationOffset", 0.0f, 0.0f, 0.0f, -360.0f, 360.0f, 0x80),
    Bool("cg_useSafeSpectatorCam", true, 0x20000),
    Bool("cg_fixupSmodelCullDists", false, 0x0),
    Bool("cg_alt_mode_killstreak_fix_tu6", true, 0x20000),
    Float("tu7_cg_deathCamAboveWater", 0.0f, 0.0f, 256.0f, 0x4000),
};

// Kill camera rows, grouped by what the camera follows. Several groups repeat the same set of blur
// and distance settings under their own prefix, so that each can be tuned alone. The near blur
// rows have a minimum of 4, equal to their default, so they can only be raised. Offsets that may
// point either way along an axis, such as the Up and Back distances, allow negative values.
const CgDvarRow s_killCamRows[] = {
    Float("cg_heliKillCamFov", 15.0f, 0.1f, 160.0f, 0x80),
    Float("cg_heliKillCamNearBlur", 4.0f, 4.0f, 10.0f, 0x80),
    Float("cg_heliKillCamFarBlur", 2.0f, 0.0f, 10.0f, 0x80),
    Float("cg_heliKillCamFarBlurStart", 100.0f, 0.0f, FLT_MAX, 0x80),
    Float("cg_heliKillCamFarBlurDist", 300.0f, 0.0f, FLT_MAX, 0x80),
    Float("cg_heliKillCamNearBlurStart", 0.0f, 0.0f, FLT_MAX, 0x80),
    Float("cg_heliKillCamNearBlurEnd", 100.0f, 0.0f, 10000.0f, 0x80),
    Float("cg_scriptedKillCamFov", 50.0f, 0.1f, 160.0f, 0x80),
    Float("cg_scriptedKillCamCloseXYDist", 24.0f, 0.0f, FLT_MAX, 0x80),
    Float("cg_scriptedKillCamCloseZDist", 24.0f, 0.0f, FLT_MAX, 0x80),
    Float("cg_scriptedKillCamNearBlur", 4.0f, 4.0f, 10.0f, 0x80),
    Float("cg_scriptedKillCamFarBlur", 2.0f, 0.0f, 10.0f, 0x80),
    Float("cg_scriptedKillCamFarBlurStart", 100.0f, 0.0f, FLT_MAX, 0x80),
    Float("cg_scriptedKillCamFarBlurDist", 300.0f, 0.0f, FLT_MAX, 0x80),
    Float("cg_scriptedKillCamNearBlurStart", 0.0f, 0.0f, FLT_MAX, 0x80),
    Float("cg_scriptedKillCamNearBlurEnd", 100.0f, 0.0f, 10000.0f, 0x80),
    Float("cg_destructibleKillCamFov", 50.0f, 0.1f, 160.0f, 0x80),
    Float("cg_destructibleKillCamCloseXYDist", 24.0f, 0.0f, FLT_MAX, 0x80),
    Float("cg_destructibleKillCamCloseZDist", 24.0f, 0.0f, FLT_MAX, 0x80),
    Float("cg_destructibleKillCamNearBlur", 4.0f, 4.0f, 10.0f, 0x80),
    Float("cg_destructibleKillCamFarBlur", 2.0f, 0.0f, 10.0f, 0x80),
    Float("cg_destructibleKillCamFarBlurStart", 100.0f, 0.0f, FLT_MAX, 0x80),
    Float("cg_destructibleKillCamFarBlurDist", 300.0f, 0.0f, FLT_MAX, 0x80),
    Float("cg_destructibleKillCamNearBlurStart", 0.0f, 0.0f, FLT_MAX, 0x80),
    Float("cg_destructibleKillCamNearBlurEnd", 100.0f, 0.0f, 10000.0f, 0x80),
    Float("cg_destructibleKillCamZIncrease", 15.0f, 0.0f, 10000.0f, 0x80),
    Float("cg_destructibleKillCamRegularHeight", 90.0f, 0.0f, 10000.0f, 0x80),
    Float("cg_explosiveKillCamUpDist", 10.0f, -FLT_MAX, FLT_MAX, 0x80),
    Float("cg_explosiveKillCamBackDist", 150.0f, -FLT_MAX, FLT_MAX, 0x80),
    Float("cg_explosiveKillCamWallOutDist", 10.0f, -FLT_MAX, FLT_MAX, 0x80),
    Float("cg_explosiveKillCamWallSideDist", 30.0f, -FLT_MAX, FLT_MAX, 0x80),
    Float("cg_explosiveKillCamGroundUpDist", 25.0f, -FLT_MAX, FLT_MAX, 0x80),
    Float("cg_explosiveKillCamGroundBackDist", 50.0f, -FLT_MAX, FLT_MAX, 0x80),
    Float("cg_rocketKillCamUpDist", 100.0f, -FLT_MAX, FLT_MAX, 0x80),
    Float("cg_rocketKillCamBackDist", 350.0f, -FLT_MAX, FLT_MAX, 0x80),
    Float("cg_droneKillCamUpDist", 70.0f, -FLT_MAX, FLT_MAX, 0x80),
    Float("cg_droneKillCamBackDist", 300.0f, -FLT_MAX, FLT_MAX, 0x80),
    Float("cg_explosiveKillCamStopDist", 200.0f, -FLT_MAX, FLT_MAX, 0x80),
    Float("cg_explosiveKillCamStopDecelDist", 100.0f, -FLT_MAX, FLT_MAX, 0x80),
    Float("cg_dogKillCamFov", 90.0f, 0.1f, 160.0f, 0x80),
    Float("cg_dogKillCamForwardDist", -40.0f, -FLT_MAX, FLT_MAX, 0x80),
    Float("cg_dogKillCamUpDist", 30.0f, -FLT_MAX, FLT_MAX, 0x80),
    Float("cg_dogKillCamSideDist", 0.0f, -FLT_MAX, FLT_MAX, 0x80),
    Float("cg_dogKillCamDistFromEyes", 20.0f, -FLT_MAX, FLT_MAX, 0x80),
    Float("cg_dogKillMinDistFromTarget", 100.0f, 0.0f, FLT_MAX, 0x80),
    Float("cg_artilleryKillCamFov", 30.0f, 0.1f, 160.0f, 0x80),
    Float("cg_artilleryKillCamUpDist", 3.0f, -FLT_MAX, FLT_MAX, 0x80),
    Float("cg_artilleryKillCamBackDist", 30.0f, -FLT_MAX, FLT_MAX, 0x80),
    Float("cg_artilleryKillCamWallOutDist", 10.0f, -FLT_MAX, FLT_MAX, 0x80),
    Float("cg_artilleryKillCamWallSideDist", 30.0f, -FLT_MAX, FLT_MAX, 0x80),
    Float("cg_artilleryKillCamGroundUpDist", 15.0f, -FLT_MAX, FLT_MAX, 0x80),
    Float("cg_artilleryKillCamGroundBackDist", 30.0f, -FLT_MAX, FLT_MAX, 0x80),
    Float("cg_turretKillCamFov", 65.0f, 0.1f, 160.0f, 0x80),
    Float("cg_turretKillCamCloseXYDist", 24.0f, 0.0f, FLT_MAX, 0x80),
    Float("cg_turretKillCamCloseZDist", 24.0f, 0.0f, FLT_MAX, 0x80),
    Float("cg_turretKillCamNearBlur", 4.0f, 4.0f, 10.0f, 0x80),
    Float("cg_turretKillCamFarBlur", 2.0f, 0.0f, 10.0f, 0x80),
    Float("cg_turretKillCamFarBlurStart", 100.0f, 0.0f, FLT_MAX, 0x80),
    Float("cg_turretKillCamFarBlurDist", 300.0f, 0.0f, FLT_MAX, 0x80),
    Float("cg_turretKillCamNearBlurStart", 0.0f, 0.0f, FLT_MAX, 0x80),
    Float("cg_turretKillCamNearBlurEnd", 25.0f, 0.0f, 10000.0f, 0x80),
    Float("cg_turretKillCamHeightIncrease", 75.0f, 0.0f, 10000.0f, 0x80),
    Float("cg_turretKillCamBackOffset", -75.0f, -100.0f, 100.0f, 0x80),
    Float("cg_turretKillCamSideOffset", 0.0f, -100.0f, 100.0f, 0x80),
    Float("cg_microwaveTurretKillCamFov", 100.0f, 0.1f, 160.0f, 0x80),
    Float("cg_microwaveTurretKillCamHeightIncrease", 80.0f, 0.0f, 10000.0f, 0x80),
    Float("cg_microwaveTurretKillCamBackOffset", -20.0f, -100.0f, 100.0f, 0x80),
    Bool("cg_killcamdebug", false, 0x80),
};

// Health overlay and other HUD rows. The pulse and fade durations are whole milliseconds, while
// hud_fade_stance is in seconds. Health levels are fractions of full health: a
// hud_healthOverlay_pulseStart of 0.66 means 66 percent. The two startpulse rows allow up to 1.1,
// a level above full health.
const CgDvarRow s_hudRows[] = {
    Bool("hud_enable", true, 0x1),
    Float("hud_fade_stance", 1.7f, 0.0f, 30.0f, 0x0, "The time for the stance to fade in seconds"),
    Float("hud_health_startpulse_injured", 1.0f, 0.0f, 1.1f, 0x80,
          "The health level at which to start the 'injured' pulse effect"),
    Float("hud_health_startpulse_critical", 0.33f, 0.0f, 1.1f, 0x80,
          "The health level at which to start the 'critical' pulse effect"),
    Float("hud_health_pulserate_injured", 1.0f, 0.1f, 3.0f, 0x80, "The pulse rate of the 'injured' pulse effect"),
    Float("hud_health_pulserate_critical", 0.5f, 0.1f, 3.0f, 0x80, "The pulse rate of the 'critical' pulse effect"),
    Int("hud_healthOverlay_regenPauseTime", 8000, 0, 10000, 0x80,
          "The time in milliseconds before the health regeneration kicks in"),
    Float("hud_healthOverlay_pulseStart", 0.66f, 0.0f, 1.0f, 0x80,
          "The percentage of full health at which the low-health warning overlay begins flashing"),
    Float("hud_healthOverlay_pulseStop", 0.9f, 0.0f, 1.0f, 0x80,
          "The percentage of full health above which the health overlay fades out"),
    Float("hud_healthOverlay_phaseOne_toAlphaAdd", 0.3f, 0.0f, 1.0f, 0x80),
    Int("hud_healthOverlay_phaseOne_pulseDuration", 150, 0, 1000, 0x80,
          "Pulse duration of the first health overlay phase"),
    Float("hud_healthOverlay_phaseTwo_toAlphaMultiplier", 1.0f, 0.0f, 1.0f, 0x80,
          "Alpha multiplier for the second health overlay phase (percentage of the pulse peak)"),
    Int("hud_healthOverlay_phaseTwo_pulseDuration", 320, 0, 1000, 0x80,
          "Time in milliseconds to fade the alpha to hud_healthOverlay_phaseTwo_toAlphaMultiplier"),
    Float("hud_healthOverlay_phaseThree_toAlphaMultiplier", 1.0f, 0.0f, 1.0f, 0x80,
          "Alpha multiplier for the third health overlay phase (percentage of the pulse peak)"),
    Int("hud_healthOverlay_phaseThree_pulseDuration", 400, 0, 1000, 0x80,
          "Time in milliseconds to fade the alpha to hud_healthOverlay_phaseThree_toAlphaMultiplier"),
    Float("hud_healthOverlay_phaseEnd_fromAlpha", 0.2f, 0.0f, 1.0f, 0x80,
          "Starting alpha of the final health overlay phase"),
    Float("hud_healthOverlay_phaseEnd_toAlpha", 0.0f, 0.0f, 1.0f, 0x80,
          "Alpha multiplier to fade to before turning off the overlay (percentage of the pulse peak)"),
    Int("hud_healthOverlay_phaseEnd_pulseDuration", 700, 0, 1000, 0x80,
          "Time in milliseconds to fade out the health overlay after it is done flashing"),
};

// Dvars the engine registers first at start-up; the client game names them in its tables but
// leaves them as the engine made them (a second registration with other limits or a reset a
// console command moved would be a mismatch).
bool IsEngineDvar(const char *name)
{
    // The comparison is exact and case-sensitive, so a name must be spelled here just as in its
    // table row.
    static const char *const engineDvars[] = {"developer", "fs_debug", "cl_paused"};
    for (const char *engineName : engineDvars)
        if (!strcmp(name, engineName))
            return true;
    // For any other name the table row is the one that counts, and RegisterRow registers it
    // without looking for an existing dvar.
    return false;
}

// Turns one row into the register call for its type. The session mode must be settled before this
// runs, because it decides the flags of the row that carries the marker value.
void RegisterRow(const CgDvarRow &row)
{
    // Both tests are needed. An engine dvar that does not exist yet is still registered from the
    // row, so later lookups by name find it. The name test comes first and spares the other rows a
    // lookup.
    if (IsEngineDvar(row.name) && CG_FindDvar(row.name))
        return;
    // The row is constant, so the marker is replaced in a copy. The choice can't be made in the
    // table itself, which is filled before the session mode is known. In a zombies session
    // cg_enemyNameFadeOut gets 0x1000, otherwise 0x80; the marker must never reach a register
    // call, where it would set every flag bit.
    uint32_t flags = row.flags;
    if (flags == CG_ZM_FADE_FLAGS)
        flags = Com_SessionMode_IsZombiesGame() ? 0x1000u : 0x80u;
    // Slots 0 to 3 hold the components and slots 4 and 5 the limits, whatever the number of
    // components in use.
    const float *v = row.value;
    switch (row.type) {
    case DVAR_TYPE_BOOL:
        Dvar_RegisterBool(row.name, row.integer[0] != 0, flags, row.description);
        break;
    // The three integers go out in the order default, min, max. For
    // hud_healthOverlay_regenPauseTime that is 8000, 0, 10000.
    case DVAR_TYPE_INT:
        Dvar_RegisterInt(row.name, row.integer[0], row.integer[1], row.integer[2], flags, row.description);
        break;
    // Slots 1 to 3 are skipped as padding; passing v[1] and v[2] as limits would pin a float to
    // the range 0 to 0.
    case DVAR_TYPE_FLOAT:
        Dvar_RegisterFloat(row.name, v[0], v[4], v[5], flags, row.description);
        break;
    case DVAR_TYPE_FLOAT_2:
        Dvar_RegisterVec2(row.name, v[0], v[1], v[4], v[5], flags, row.description);
        break;
    case DVAR_TYPE_FLOAT_3:
        Dvar_RegisterVec3(row.name, v[0], v[1], v[2], v[4], v[5], flags, row.description);
        break;
    case DVAR_TYPE_COLOR:
        Dvar_RegisterColor(row.name, v[0], v[1], v[2], v[3], flags, row.description);
        break;
    // integer[0] is the index of the default choice; the other two integers hold no limits for
    // this type.
    case DVAR_TYPE_ENUM:
        Dvar_RegisterEnum(row.name, row.names, row.integer[0], flags, row.description);
        break;
    // Strings arrive here, and so would any type without a case of its own. A new kind of row
    // therefore needs a case above, or it is registered as a string from a text field that its
    // builder left null.
    default:
        Dvar_RegisterString(row.name, row.text, flags, row.description);
        break;
    }
}

// The array is taken by reference so that its length is part of the type: no count has to be kept
// in step with the table, and a plain pointer does not compile. Rows are registered in table
// order.
template <size_t N> void RegisterRows(const CgDvarRow (&rows)[N])
{
    for (const CgDvarRow &row : rows)
        RegisterRow(row);
}

// A name that is not registered is passed over without a message, so this has an effect only after
// the table with that name has been registered.
void SetFloatByName(const char *name, float value)
{
    if (const dvar_t *dvar = CG_FindDvar(name))
        Dvar_SetFloat(dvar, value);
}

// The one place that writes cg_fov after its registration; the default, script and third-person
// paths all end here. The values are compared exactly, with no tolerance, and nothing happens
// while cg_fov is not registered.
void SetFovIfChanged(float fov)
{
    // Written only on a real change, so that its modified flag means one.
    if (const dvar_t *cgFov = CG_FindDvar("cg_fov"); cgFov && Dvar_GetFloat(cgFov) != fov)
        Dvar_SetFloat(cgFov, fov);
}

// Callback for a change of cg_fov_default. The dvar passed in is ignored, because the value to use
// depends on the view mode: while client 0 is in third person, cg_fov keeps following the
// third-person default and a change of cg_fov_default does not show.
void CG_UpdateFovFromDefault(const dvar_t *)
{
    // A dvar callback carries no client number, so the first local client stands in.
    SetFovIfChanged(CG_GetDefaultFov(0));
}

} // namespace

// Entry point for the client game's registration. The order matters where one step uses another's
// dvars: cg_fov comes from CG_RegisterMpDvars and must exist before the callback at the end can
// write it.
void CG_RegisterDvars()
{
    // Only this table is registered directly; the HUD and kill camera tables have functions of
    // their own, which are not called from this list by name.
    RegisterRows(s_mainRows);
    CG_RegisterSoundDvars();
    // Includes the first write of the grenade icon sizes, so those dvars are both registered and
    // set when this returns.
    CG_RegisterMpDvars();
    CG_RegisterHudElemDvars();
    CG_CompassRegisterDvars();
    // The view's dvars, the kill camera's first.
    CG_RegisterViewDvars();
    CG_RegisterWeaponOptionsDvars();
    CG_RegisterWeaponDvars();
    CG_RegisterLaserDvars();
    CG_AmmoCounterRegisterDvars();
    // Only one of the two scoreboard sets is registered. Code shared by both modes must therefore
    // allow for a dvar of the other set being absent.
    if (Com_SessionMode_IsZombiesGame())
        CG_ScoreboardRegisterDvars();
    else
        CG_ScoreboardRegisterDvarsMP();
    CG_RegisterVisionSetDvars();
    // Hooked last, so that the registrations above can't set it off before cg_fov is in place. If
    // cg_fov_default is not found there is no hook, and cg_fov then changes only through the
    // explicit setters.
    if (const dvar_t *fovDefault = CG_FindDvar("cg_fov_default"))
        Dvar_RegisterModifiedCallback(fovDefault, CG_UpdateFovFromDefault);
}

// Registers the multiplayer table together with two dvars that stand outside it, then brings the
// grenade icon sizes to their full-view values.
void CG_RegisterMpDvars()
{
    // Kept out of the table because its default is worked out at run time: true normally, false
    // while paths are being connected.
    Dvar_RegisterBool("g_loadScripts", !G_IsConnectingPaths(), DVAR_NOFLAG, "Disable scripts from loading");
    RegisterRows(s_mpRows);
    // The default index 1 selects "ALL" in s_drawTalkNames.
    Dvar_RegisterEnum("cg_drawTalk", s_drawTalkNames, 1, 0x100, "Controls which icons CG_TALKER ownerdraw draws");
    // Must follow the table, as it sets dvars by name and skips those it can't find. The values
    // for false equal the defaults of the rows, so on a fresh start nothing changes; on a repeated
    // registration they undo an earlier splitscreen setting.
    CG_SetHudGrenadeSizes(false);
}

// Kept apart from CG_RegisterMpDvars, so the kill camera's dvars can be registered along with the
// view's.
void CG_RegisterKillCamDvars()
{
    RegisterRows(s_killCamRows);
}

// Registers just the HUD table. Unlike CG_RegisterMpDvars it adjusts no values afterwards, so the
// dvars start from their rows.
void CG_RegisterHudDvars()
{
    RegisterRows(s_hudRows);
}

// Chooses between two fixed sets of values and writes one of them whole, so repeated calls do not
// add up and a call with false restores the full-view set. The flag alone does not decide: dual
// play keeps the full-view set even when splitscreen is passed as true.
void CG_SetHudGrenadeSizes(bool splitscreen)
{
    const dvar_t *dualPlay = CG_FindDvar("r_dualPlayEnable");
    // All three must hold: the dvar exists, it is on, and splitscreen is really active. The null
    // test has to come first because it guards the read.
    const bool dualPlaying = dualPlay && Dvar_GetBool(dualPlay) && CL_IsSplitscreenActive();
    // Here small describes the view, not the icons: in a small view the HUD numbers become larger.
    const bool small = splitscreen && !dualPlaying;
    // The small view's HUD values are 1.5 times the full ones: 25 becomes 37.5, 50 becomes 75 and
    // 12 becomes 18. Icon, pointer, offset and pivot have to keep the same factor, or the pointer
    // would no longer sit correctly around its icon.
    SetFloatByName("cg_hudGrenadeIconHeight", small ? 37.5f : 25.0f);
    SetFloatByName("cg_hudGrenadeIconWidth", small ? 37.5f : 25.0f);
    SetFloatByName("cg_hudGrenadeIconOffset", small ? 75.0f : 50.0f);
    SetFloatByName("cg_hudGrenadePointerHeight", small ? 18.0f : 12.0f);
    SetFloatByName("cg_hudGrenadePointerWidth", small ? 37.5f : 25.0f);
    // The pivot is a two-component dvar and can't go through SetFloatByName. It scales by the same
    // 1.5, from (12, 27) to (18, 40.5).
    if (const dvar_t *pivot = CG_FindDvar("cg_hudGrenadePointerPivot"))
        Dvar_SetVec2(pivot, small ? 18.0f : 12.0f, small ? 40.5f : 27.0f);
    // Not an icon size, but switched along with them: the field of view scale drops to 0.75 in a
    // small view. A cg_fovScale set by other means is overwritten here.
    SetFloatByName("cg_fovScale", small ? 0.75f : 1.0f);
}

// Three sources can turn third person on, and any one is enough: the cg_thirdPerson dvar, the
// predicted player state and the flag set by CG_SetThirdPerson. Turning one off therefore does not
// force first person.
bool CG_IsThirdPerson(int localClientNum)
{
    // The dvar is an int from 0 to 2, and both 1 and 2 count. It applies to every local client and
    // is answered before the client's globals are needed.
    const dvar_t *thirdPerson = CG_FindDvar("cg_thirdPerson");
    if (thirdPerson && Dvar_GetInt(thirdPerson) != 0)
        return true;
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    // A client without globals counts as first person.
    return cgameGlob && (cgameGlob->predictedPlayerState.bThirdPerson || cgameGlob->thirdPersonByScript);
}

// Picks the default by the current view mode, so the result can change between calls without
// either default dvar being touched. A caller that changes the mode has to ask again afterwards,
// as CG_SetThirdPerson does.
float CG_GetDefaultFov(int localClientNum)
{
    const dvar_t *fov = CG_IsThirdPerson(localClientNum) ? cg_fov_default_thirdperson : cg_fov_default;
    // Without the dvar the answer is 65, the same number as the default in the cg_fov row, so an
    // early call agrees with the table.
    return fov ? Dvar_GetFloat(fov) : 65.0f;
}

// Drops a field of view set through CG_SetFov and goes back to the default of the client's present
// mode, which in third person is not cg_fov_default.
void CG_ResetFovToDefault(int localClientNum)
{
    SetFovIfChanged(CG_GetDefaultFov(localClientNum));
}

// Changes one client's script flag and moves cg_fov to the default that now applies. Any value set
// before through CG_SetFov is lost, even if the flag already had this state.
void CG_SetThirdPerson(int localClientNum, bool thirdPerson)
{
    // The flag has to be stored before the field of view is looked up below, because
    // CG_GetDefaultFov reads it through CG_IsThirdPerson. In the other order cg_fov would get the
    // default of the mode being left.
    if (CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum))
        cgameGlob->thirdPersonByScript = thirdPerson;
    // Runs even when the client has no globals. If the dvar or the player state still asks for
    // third person after the flag is cleared, the third-person default is written.
    SetFovIfChanged(CG_GetDefaultFov(localClientNum));
}

// For callers that have no client number at hand; it acts on local client 0 only.
void CG_SetThirdPersonNoClient(bool thirdPerson)
{
    CG_SetThirdPerson(0, thirdPerson);
}

// The value holds until the next reset, third-person switch or change of cg_fov_default writes
// cg_fov again.
void CG_SetFov(float fov)
{
    SetFovIfChanged(fov);
}

// Finds a dvar by name and keeps the lookup for later calls, so asking by name every frame stays
// cheap. The name must not be null, since it is compared as a string. The result can be null, and
// callers have to test it. A literal used in two places may give two entries for one dvar, which
// costs a second lookup but returns the same dvar.
const dvar_t *CG_FindDvar(const char *name)
{
    // Keyed by where the name lies (the callers' names are literals); a buffer that held another
    // name before is looked up anew.
    struct Entry {
        // A copy of the characters, needed to notice that a buffer at a known address now holds
        // another name.
        std::string name;
        DvarLookup lookup;
    };
    // Each thread has its own map, so no lock is needed here; the price is that every thread does
    // its own first lookup.
    thread_local std::unordered_map<const char *, Entry> s_found;
    // A new key gets an entry with an empty name, so a first call with a real name falls into the
    // branch below.
    Entry &entry = s_found[name];
    if (entry.name != name) {
        entry.name = name;
        // The lookup is given the entry's own copy of the name, not the caller's pointer, which
        // may belong to a buffer that is reused. The map does not move its elements when it grows,
        // so the copy's characters stay where they are. The name has to be assigned first, because
        // the assignment may move them.
        entry.lookup = DvarLookup{entry.name.c_str()};
    }
    // The entry is passed by address, so what the lookup remembers stays in the map for the next
    // call.
    return Dvar_FindCached(&entry.lookup);
}

// Reads a dvar as a float whether it was registered as a float or an int. An int dvar holding 520
// gives 520.0; a bool, enum, string or vector gives the fallback, as does a null dvar.
float CG_DvarFloatOr(const dvar_t *dvar, float fallback)
{
    if (!dvar)
        return fallback;
    // Some of the view's values are whole numbers in the engine's table.
    if (dvar->type == DVAR_TYPE_INT)
        return static_cast<float>(Dvar_GetInt(dvar));
    // The type is tested before the read because Dvar_GetFloat is meant for float dvars; any other
    // kind ends in the fallback.
    return dvar->type == DVAR_TYPE_FLOAT ? Dvar_GetFloat(dvar) : fallback;
}

// The fallback covers two cases that look alike to the caller: a name that is not registered and a
// dvar that is neither float nor int.
float CG_DvarFloat(const char *name, float fallback)
{
    return CG_DvarFloatOr(CG_FindDvar(name), fallback);
}

// Unlike CG_DvarFloat, this does no conversion between types here; the dvar found and the fallback
// go straight to the int getter.
int CG_DvarInt(const char *name, int fallback)
{
    return Dvar_GetIntOr(CG_FindDvar(name), fallback);
}

// The name goes through the same per-thread lookup as the other readers, so a literal is the best
// argument: a changing buffer means a fresh lookup whenever its text changes.
bool CG_DvarBool(const char *name, bool fallback)
{
    return Dvar_GetBoolOr(CG_FindDvar(name), fallback);
}
