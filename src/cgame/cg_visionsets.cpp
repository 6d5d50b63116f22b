/*
 * Loads named vision sets (film colours, bloom, light tweaks, revive effect, sound filters) from
 * text files and keeps one blend per view mode for each local client. Setters such as
 * CG_SetVisionSet look a set up through a small cache and record how the mode moves to it.
 * CG_UpdateVisionSets then advances the blends for the frame, and CG_ApplyVisionSet picks the mode
 * in effect and copies its current values into the scene record, so the update has to run before
 * the apply. A field table of names, offsets and types drives parsing, blending and the tweak
 * commands alike.
 */
#include "cgame/cg_visionsets.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bgame/bg_perks.h"
#include "bgame/bg_weapon_attachments.h"
#include "bgame/bg_weapon_state.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_configstrings.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_killcam.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_scripts.h"
#include "cgame/cg_view_queries.h"
#include "cgame/cg_weapon_queries.h"
#include "cgame_mp/cg_weapon_screens.h"
#include "client/cl_draw.h"
#include "client/cl_gamestate.h"
#include "client/client.h"
#include "demo/demo.h"
#include "demo/demo_camera.h"
#include "gfx_d3d/r_font.h"
#include "qcommon/com_print.h"
#include "qcommon/com_rawfile.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"
#include "universal/q_parse.h"

namespace {

constexpr int kVisionChannel = 27;
constexpr int kTweakChannel = 10;
constexpr int kPerkFlashProtection = 26;
constexpr int kFlareLerpMs = 2000;
// Tested against otherFlags in ChooseMode, where it puts the server mode ahead of every choice
// except a demo's free camera.
constexpr int kOtherFlagsServerVision = 0x800;
// Where the debug lines start on screen, in pixels.
constexpr float kDebugInfoLeft = 10.0f;
constexpr float kDebugInfoTop = 100.0f;
constexpr uint64_t kWeapFlagsNightVision = 0x40;
// Compared directly with ps.weaponstate, so this and the next value must equal the numbers the
// weapon code stores there.
constexpr int kWeaponStateNightVisionWear = 42;
constexpr int kWeaponStateNightVisionRemove = 43;
constexpr char kDefaultVisionPath[] = "vision/default.vision";

// One key of a vision file. The value is reached as raw bytes at offset, so type must agree with
// the member's real type, or the parser and the blend would write the wrong number of bytes.
struct VisionDefField {
    const char *name;
    int offset;
    visionDefFieldType_t type;
};

// The member's name is turned into the key text, so the struct member, the key in the file and the
// dvar written by the tweak commands all share one spelling. Renaming a member therefore changes
// the file format.
#define VISION_FIELD(member, type) {#member, static_cast<int>(offsetof(visionSetVars_t, member)), type}

// The position in this table is the field number used by the kField constants below: r_filmEnable
// is 0, vc_LIB 1, vc_RS 10, r_filmLut 27, r_sunFlareTint 40. Inserting or moving an entry shifts
// these numbers, and the tweak commands would then write other dvars. Fewer entries than
// NUM_VISION_DEF_FIELDS would leave zeroed ones with a null name.
const VisionDefField s_visionDefFields[NUM_VISION_DEF_FIELDS] = {
    VISION_FIELD(r_filmEnable, DTYPE_BOOL),
    VISION_FIELD(vc_LIB, DTYPE_VEC4),
    VISION_FIELD(vc_LIG, DTYPE_VEC4),
    VISION_FIELD(vc_LIW, DTYPE_VEC4),
    VISION_FIELD(vc_LOB, DTYPE_VEC4),
    VISION_FIELD(vc_LOW, DTYPE_VEC4),
    VISION_FIELD(vc_RGBH, DTYPE_VEC4),
    VISION_FIELD(vc_RGBL, DTYPE_VEC4),
    VISION_FIELD(vc_YH, DTYPE_VEC4),
    VISION_FIELD(vc_YL, DTYPE_VEC4),
    VISION_FIELD(vc_RS, DTYPE_VEC4),
    VISION_FIELD(vc_RE, DTYPE_VEC4),
    VISION_FIELD(vc_SMR, DTYPE_VEC4),
    VISION_FIELD(vc_SMG, DTYPE_VEC4),
    VISION_FIELD(vc_SMB, DTYPE_VEC4),
    VISION_FIELD(vc_MMR, DTYPE_VEC4),
    VISION_FIELD(vc_MMG, DTYPE_VEC4),
    VISION_FIELD(vc_MMB, DTYPE_VEC4),
    VISION_FIELD(vc_HMR, DTYPE_VEC4),
    VISION_FIELD(vc_HMG, DTYPE_VEC4),
    VISION_FIELD(vc_HMB, DTYPE_VEC4),
    VISION_FIELD(vc_FGM, DTYPE_VEC4),
    VISION_FIELD(vc_FSM, DTYPE_VEC4),
    VISION_FIELD(vc_FBM, DTYPE_VEC4),
    VISION_FIELD(r_primaryLightUseTweaks, DTYPE_BOOL),
    VISION_FIELD(r_primaryLightTweakDiffuseStrength, DTYPE_FLOAT),
    VISION_FIELD(r_primaryLightTweakSpecularStrength, DTYPE_FLOAT),
    VISION_FIELD(r_filmLut, DTYPE_FLOAT_AS_IS),
    VISION_FIELD(r_reviveFX_enable, DTYPE_BOOL),
    VISION_FIELD(r_reviveFX_edgeColorTemp, DTYPE_FLOAT),
    VISION_FIELD(r_reviveFX_edgeSaturation, DTYPE_FLOAT),
    VISION_FIELD(r_reviveFX_edgeScale, DTYPE_VEC3),
    VISION_FIELD(r_reviveFX_edgeContrast, DTYPE_VEC3),
    VISION_FIELD(r_reviveFX_edgeOffset, DTYPE_VEC3),
    VISION_FIELD(r_reviveFX_edgeMaskAdjust, DTYPE_FLOAT),
    VISION_FIELD(r_reviveFX_edgeAmount, DTYPE_FLOAT),
    VISION_FIELD(snd_masterRingmod, DTYPE_FLOAT),
    VISION_FIELD(snd_reverbRingmod, DTYPE_FLOAT),
    VISION_FIELD(snd_hiFilter, DTYPE_FLOAT),
    VISION_FIELD(snd_lowFilter, DTYPE_FLOAT),
    VISION_FIELD(r_sunFlareTint, DTYPE_VEC4),
    VISION_FIELD(r_postEmissiveBrightening, DTYPE_FLOAT),
};

#undef VISION_FIELD

// Index ranges of the key table that the tweak commands write.
constexpr int kFieldLIB = 1;
constexpr int kFieldYL = 9;
constexpr int kFieldRS = 10;
constexpr int kFieldFBM = 23;
constexpr int kFieldLightTweaks = 24;
constexpr int kFieldFilmLut = 27;
constexpr int kFieldSunFlareTint = 40;

// Indexed by mode in DrawDebugInfo, so the order has to follow the mode numbers.
const char *const s_modeNames[VISIONSETMODECOUNT] = {"naked",    "server",   "night",    "flare",
                                                     "infrared", "tvguided", "extracam", "laststand"};

const dvar_t *nightVisionFadeInOutTime;
const dvar_t *nightVisionPowerOnTime;
const dvar_t *nightVisionDisableEffects;
const dvar_t *flareDisableEffects;
const dvar_t *showVisionSetDebugInfo;

// The result points into the client's globals, so writes through it change the live state. A
// client without globals is a caller's error, caught only by the assert.
cg_vision_sets_t *VisionSets(int localClientNum)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob);
    return &cgameGlob->visionSets;
}

// Number of floats a field holds; both float types count as 1.
int ComponentCount(visionDefFieldType_t type)
{
    switch (type) {
    case DTYPE_VEC3: return 3;
    case DTYPE_VEC4: return 4;
    default: return 1;
    }
}

// Writes the value text into the member; false when it is malformed. Numbers that are not finite
// are malformed too: the renderer and the blend take none of them.
bool ReadFieldValue(const VisionDefField &field, const char *text, visionSetVars_t *settings)
{
    char *const base = reinterpret_cast<char *>(settings) + field.offset;
    switch (field.type) {
    case DTYPE_BOOL:
    case DTYPE_INT: {
        int value = 0;
        // %i also takes hexadecimal and octal text, so "0x10" reads as 16 and "010" as 8. For a
        // bool, any value but zero is true.
        if (std::sscanf(text, "%i", &value) != 1)
            return false;
        if (field.type == DTYPE_BOOL)
            *reinterpret_cast<bool *>(base) = value != 0;
        else
            std::memcpy(base, &value, sizeof(value));
        return true;
    }
    case DTYPE_FLOAT:
    case DTYPE_FLOAT_AS_IS:
    case DTYPE_VEC3:
    case DTYPE_VEC4: {
        float v[4] = {};
        const int count = ComponentCount(field.type);
        // The type's own form: what follows its numbers is not read.
        const char *format = count == 4 ? "%f %f %f %f" : count == 3 ? "%f %f %f" : "%f";
        // Fewer numbers than the type needs make the value malformed: "1 0.5" for a VEC4 gives 2,
        // not 4. The format never asks for more numbers than count, so the surplus arguments are
        // ignored.
        if (std::sscanf(text, format, &v[0], &v[1], &v[2], &v[3]) != count)
            return false;
        // The scan accepts words such as "nan" and "inf", so each number is tested after it is
        // read.
        for (int i = 0; i < count; ++i) {
            if (!std::isfinite(v[i]))
                return false;
        }
        // The member is written only after the whole value has passed, so a malformed line leaves
        // the earlier value untouched and never a half-written vector.
        std::memcpy(base, v, sizeof(float) * static_cast<size_t>(count));
        return true;
    }
    default:
        // No key of the table is a material.
        ASSERT_MSG((field.type == DTYPE_VEC3), "(fieldDef->fieldType == DTYPE_VEC3)");
        return false;
    }
}

// Finds a key without regard to case, passing over those already read. A key that appears twice in
// a file thus keeps its first value, and the second line gets -1 and is reported as unknown.
int FindField(const char *key, const bool alreadySet[NUM_VISION_DEF_FIELDS])
{
    for (int i = 0; i < NUM_VISION_DEF_FIELDS; ++i) {
        if (!alreadySet[i] && !I_stricmp(key, s_visionDefFields[i].name))
            return i;
    }
    return -1;
}

// Ties the parse session to a scope so that it is closed however the parser leaves. Copying is
// deleted because a copy would end the same session twice.
struct ParseSessionScope {
    explicit ParseSessionScope(const char *name) { Com_BeginParseSession(name); }
    ~ParseSessionScope() { Com_EndParseSession(); }
    ParseSessionScope(const ParseSessionScope &) = delete;
    ParseSessionScope &operator=(const ParseSessionScope &) = delete;
};

// The text of "vision/<name>.vision", else of the default file; null when neither opens. A name
// that could leave the folder counts as a missing file.
const char *OpenVisionFile(const char *name, char *path, int pathSize)
{
    std::snprintf(path, static_cast<size_t>(pathSize), "vision/%s.vision", name);
    // The name is checked before the file system sees it. The path was already built, since the
    // message below prints it even for a refused name.
    const char *text = CG_IsSafeServerFileName(name) ? Com_LoadRawTextFile(path) : nullptr;
    if (text)
        return text;
    Com_Printf(kVisionChannel, "couldn't open '%s'.\n", path);
    // The caller's path is overwritten as well, so later parse warnings name the file that was
    // really read.
    I_strlcpy(path, kDefaultVisionPath, pathSize);
    text = Com_LoadRawTextFile(path);
    if (!text)
        Com_Printf(kVisionChannel, "couldn't open '%s'. This is a default file that you should have.\n", path);
    return text;
}

// Quarter sine that starts fast and flattens towards the end: 0 stays 0, 0.5 becomes about 0.707,
// 1 becomes 1.
float SmoothFraction(float c)
{
    return std::sin(c * (static_cast<float>(M_PI) * 0.5f));
}

bool IsBackForth(int style)
{
    return style == VISIONSETLERP_BACKFORTH_LINEAR || style == VISIONSETLERP_BACKFORTH_SMOOTH;
}

// Blends one float. With a = 1 and b = 3, a linear "to" style at c = 0.25 gives 1.5. The
// back-and-forth styles go to b and return: c = 0.25 gives 2, c = 0.5 gives 3, c = 0.75 gives 2
// again and c = 1 ends on a.
float LerpValue(float a, float b, int style, float c)
{
    switch (style) {
    case VISIONSETLERP_TO_SMOOTH: c = SmoothFraction(c); [[fallthrough]];
    case VISIONSETLERP_TO_LINEAR:
    case VISIONSETLERP_CUSTOM_VALUE: return a + (b - a) * c;
    // The easing is applied before the halves are split, so the value b is reached where the eased
    // fraction is 0.5, at c = 1/3.
    case VISIONSETLERP_BACKFORTH_SMOOTH: c = SmoothFraction(c); [[fallthrough]];
    case VISIONSETLERP_BACKFORTH_LINEAR:
        if (c < 0.5f)
            return a + (b - a) * c * 2.0f;
        return b + (a - b) * (c - 0.5f) * 2.0f;
    default: ASSERT_MSG(false, "(style != VISIONSETLERP_NONE)"); return b;
    }
}

// "<name> <duration>": the server writes the name in quotes, a hand-set string may not; a name
// past 63 characters is cut. False without a name.
bool ParseVisionConfigString(const char *text, char (&name)[VISION_SET_NAME_SIZE], int *duration)
{
    const char *p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    // A quoted name runs to the closing quote and may hold spaces; an unquoted one ends at the
    // first space or tab.
    const bool quoted = *p == '"';
    if (quoted)
        ++p;
    size_t length = 0;
    while (p[length] && (quoted ? p[length] != '"' : p[length] != ' ' && p[length] != '\t'))
        ++length;
    // An empty text, or an empty pair of quotes, stops here with name and duration unwritten.
    if (!length)
        return false;
    const size_t kept = length < VISION_SET_NAME_SIZE - 1 ? length : VISION_SET_NAME_SIZE - 1;
    std::memcpy(name, p, kept);
    name[kept] = 0;
    // Steps over the full length, not the kept part, so the duration is still found after a name
    // that was cut.
    p += length;
    if (quoted && *p == '"')
        ++p;
    // strtol saturates where the number does not fit.
    const long value = std::strtol(p, nullptr, 10);
    *duration = value > INT_MAX ? INT_MAX : (value < INT_MIN ? INT_MIN : static_cast<int>(value));
    return true;
}

// Advances a fade that runs on the clock. With startTime 1000 and duration 500, time 1250 gives c
// = 0.5, time 1500 still blends with c = 1, and the first later frame settles the mode and ends
// the fade.
void TimedBlend(cg_vision_sets_t *sets, int mode, int time)
{
    visionSetLerpData_t &lerp = sets->lerpData[mode];
    // In 64 bits: a duration near INT_MAX would wrap the end time and end the fade at once.
    if (static_cast<int64_t>(time) > static_cast<int64_t>(lerp.startTime) + lerp.duration) {
        // Settling copies a whole set instead of blending at 1, so the mode lands exactly on its
        // end values. The back-and-forth styles end where they began, hence the copy from
        // visionSetFrom.
        switch (lerp.style) {
        case VISIONSETLERP_TO_LINEAR:
        case VISIONSETLERP_TO_SMOOTH: sets->visionSetCurrent[mode] = sets->visionSetTo[mode]; break;
        case VISIONSETLERP_BACKFORTH_LINEAR:
        case VISIONSETLERP_BACKFORTH_SMOOTH: sets->visionSetCurrent[mode] = sets->visionSetFrom[mode]; break;
        default: ASSERT_MSG(false, "unknown vision set lerp style"); break;
        }
        // With no style left, CG_UpdateVisionSets passes the mode over and visionSetCurrent holds
        // until the next change.
        lerp.style = VISIONSETLERP_NONE;
        return;
    }
    // The division needs a duration above zero; a zero one counts as finished.
    float c = lerp.duration > 0 ? static_cast<float>(time - lerp.startTime) / static_cast<float>(lerp.duration) : 1.0f;
    // A clock that stepped back behind startTime would give a negative fraction, which is held at
    // 0.
    c = c < 0.0f ? 0.0f : (c > 1.0f ? 1.0f : c);
    CG_LerpVisionSet(&sets->visionSetFrom[mode], &sets->visionSetTo[mode], lerp.style, c, &sets->visionSetCurrent[mode]);
}

// Blends by a stored fraction instead of the clock. It has no end: the same blend is recomputed
// each update until another setter changes the style.
void CustomBlend(cg_vision_sets_t *sets, int mode)
{
    ASSERT(sets->lerpData[mode].style == VISIONSETLERP_CUSTOM_VALUE);
    CG_LerpVisionSet(&sets->visionSetFrom[mode], &sets->visionSetTo[mode], VISIONSETLERP_CUSTOM_VALUE,
                     sets->lerpData[mode].customValue, &sets->visionSetCurrent[mode]);
}

// The protection counts whether the player has the perk or the weapon in view brings it.
bool FlareBlocked(int localClientNum, const player_state_t &ps)
{
    return BG_HasPerk(ps.perks, kPerkFlashProtection) ||
           BG_WeaponHasPerk(CG_GetPlayerViewWeapon(&ps, localClientNum), kPerkFlashProtection);
}

// Moves the flare fraction towards the ratio in the player state and blends the flare set over the
// naked mode's current values. CG_UpdateVisionSets must therefore have brought the naked mode up
// to date earlier in the same pass, or the flare would lie over last frame's picture.
void UpdateFlare(int localClientNum, CgameGlobals *cgameGlob)
{
    cg_vision_sets_t *sets = &cgameGlob->visionSets;
    const player_state_t &ps = cgameGlob->predictedPlayerState;
    float wanted = FlareBlocked(localClientNum, ps) ? 0.0f : ps.visionSetLerpRatio;
    // A NaN would pass both limit tests and the clamp below, because comparisons with it are
    // false, and then stay in flareFraction for the following frames.
    if (!std::isfinite(wanted))
        wanted = 0.0f;
    visionSetLerpData_t &lerp = sets->lerpData[VISIONSETMODE_FLARE];
    if (lerp.style == VISIONSETLERP_UNDEFINED) {
        CG_SetVisionSetImmediate(localClientNum, VISIONSETMODE_FLARE, "flare");
    } else if (CG_LookupVisionSet(localClientNum, "flare", &sets->visionSetTo[VISIONSETMODE_FLARE])) {
        sets->visionSetFrom[VISIONSETMODE_FLARE] = sets->visionSetCurrent[VISIONSETMODE_FLARE];
        lerp.style = VISIONSETLERP_CUSTOM_VALUE;
        lerp.duration = kFlareLerpMs;
        lerp.startTime = cgameGlob->time;
    }
    const float increase = CG_DvarFloat("cg_visionSetLerpMaxIncreasePerFrame", 0.02f);
    const float decrease = CG_DvarFloat("cg_visionSetLerpMaxDecreasePerFrame", 0.01f);
    const float last = sets->flareFraction;
    // The change is limited per frame, not per millisecond, so the speed of the fade follows the
    // frame rate. With the fallback limits a full rise from 0 to 1 takes about 50 frames and a
    // full fall about 100.
    if (wanted > last + increase)
        wanted = last + increase;
    if (wanted < last - decrease)
        wanted = last - decrease;
    wanted = wanted < 0.0f ? 0.0f : (wanted > 1.0f ? 1.0f : wanted);
    sets->flareFraction = wanted;
    lerp.customValue = wanted;
    // The base is the naked mode's current set, not visionSetFrom, so a naked fade that is still
    // running shows through the flare.
    CG_LerpVisionSet(&sets->visionSetCurrent[VISIONSETMODE_NAKED], &sets->visionSetTo[VISIONSETMODE_FLARE],
                     VISIONSETLERP_CUSTOM_VALUE, wanted, &sets->visionSetCurrent[VISIONSETMODE_FLARE]);
}

bool LocalClientActive(int localClientNum)
{
    return CL_GetLocalClientConnectionState(localClientNum) > CA_PRIMED;
}

// The remaining fraction is tested too, so the flare mode stays chosen while the effect fades
// after the ratio has dropped to zero. Below 0.001 it is let go, and the mode choice moves on.
bool FlareActive(int localClientNum, const CgameGlobals *cgameGlob)
{
    return LocalClientActive(localClientNum) && !Dvar_GetBoolOr(flareDisableEffects, false) &&
           (cgameGlob->predictedPlayerState.visionSetLerpRatio != 0.0f ||
            cgameGlob->visionSets.flareFraction >= 0.001f);
}

// Tells whether the goggles show their picture. While they are put on or taken off, the weapon
// timer decides rather than the flag, so the picture changes part-way through the animation.
bool NightVisionActive(int localClientNum, const CgameGlobals *cgameGlob)
{
    if (!LocalClientActive(localClientNum) || Dvar_GetBoolOr(nightVisionDisableEffects, false))
        return false;
    const player_state_t &ps = cgameGlob->predictedPlayerState;
    const WeaponDef *def = BG_GetWeaponDef(ps.weapon);
    // weaponTime is read as the time left, so the difference is the time elapsed. With a wear time
    // of 2000, a power-up time of 1500 and 400 left, 1600 has passed and the picture is on.
    if (def && ps.weaponstate == kWeaponStateNightVisionWear)
        return def->nightVisionWearTime - ps.weaponTime >= def->nightVisionWearTimePowerUp;
    // The reverse case: the picture stays on until the elapsed time exceeds the power-down time.
    // With a remove time of 1000, a power-down time of 300 and 800 left, 200 has passed and it is
    // still on.
    if (def && ps.weaponstate == kWeaponStateNightVisionRemove)
        return def->nightVisionRemoveTimePowerDown >= def->nightVisionRemoveTime - ps.weaponTime;
    return (ps.weapFlags & kWeapFlagsNightVision) != 0;
}

// Applies only to the player's own first-person view; a kill cam, a third-person view or a demo's
// third-person camera turns it off.
bool LastStandActive(int localClientNum, const CgameGlobals *cgameGlob)
{
    const int pmType = cgameGlob->predictedPlayerState.pm_type;
    return !CG_IsKillCamActive(localClientNum) && !cgameGlob->renderingThirdPerson &&
           !Demo_IsThirdPersonCamera() && (pmType == 7 || pmType == 8);
}

// A guided missile's camera, a TV-guided missile's view or a TV-guided scope.
bool TvGuidedViewOn(int localClientNum)
{
    return CG_GetMissileCameraWeapon(localClientNum).weaponData || CG_IsTvGuidedViewActive(localClientNum, false);
}

// The order of the tests is the priority, as several conditions can hold at once. Flare and
// infrared come before the extra camera's own mode, so that camera shows them too, while the modes
// after it are never chosen for an extra camera.
int ChooseMode(int localClientNum, const CgameGlobals *cgameGlob, bool extraCam)
{
    if (Demo_IsPlaying() && Demo_IsFreeCamera())
        return VISIONSETMODE_NAKED;
    if (cgameGlob->predictedPlayerState.otherFlags & kOtherFlagsServerVision)
        return VISIONSETMODE_SERVER;
    if (FlareActive(localClientNum, cgameGlob))
        return VISIONSETMODE_FLARE;
    if (CG_IsInfraredActive(localClientNum))
        return VISIONSETMODE_INFRARED;
    if (extraCam)
        return VISIONSETMODE_EXTRACAM;
    if (TvGuidedViewOn(localClientNum))
        return VISIONSETMODE_TVGUIDED;
    if (NightVisionActive(localClientNum, cgameGlob))
        return VISIONSETMODE_NIGHT;
    if (LastStandActive(localClientNum, cgameGlob))
        return VISIONSETMODE_LASTSTAND;
    return VISIONSETMODE_NAKED;
}

// The eight modes on screen in the console font, one line each, the chosen one in yellow.
void DrawDebugInfo(int localClientNum, const cg_vision_sets_t *sets, int chosen)
{
    // The dvar holds the number of the client to show, so its default of -1 draws nothing.
    if (!showVisionSetDebugInfo || Dvar_GetInt(showVisionSetDebugInfo) != localClientNum || !cls.consoleFont)
        return;
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const float yellow[4] = {1.0f, 1.0f, 0.0f, 1.0f};
    const float lineHeight = static_cast<float>(R_TextHeight(cls.consoleFont));
    float y = kDebugInfoTop;
    for (int mode = 0; mode < VISIONSETMODECOUNT; ++mode) {
        char line[4 * VISION_SET_NAME_SIZE + 16];
        std::snprintf(line, sizeof(line), "%s c:%s f:%s t:%s", s_modeNames[mode], sets->visionSetCurrent[mode].name,
                      sets->visionSetFrom[mode].name, sets->visionSetTo[mode].name);
        // Stepped before drawing, so the first line sits one text height below kDebugInfoTop: at
        // 116 for a height of 16.
        y += lineHeight;
        CL_DrawTextPhysical(line, INT_MAX, cls.consoleFont, kDebugInfoLeft, y, 1.0f, 1.0f,
                            mode == chosen ? yellow : white, 0);
    }
}

// Moves the blended values into the record kept for the scene. The sound filters and the sun flare
// tint are not part of it.
void CopyToScene(const visionSetVars_t &v, cg_scene_vision_t *scene)
{
    scene->filmEnable = v.r_filmEnable;
    // Copies as many bytes as the destination holds, starting at vc_LIB. The layout of
    // visionSetVars_t from that member on must match colorCorrection; reordering the members would
    // mix up the colour terms without an error.
    std::memcpy(scene->colorCorrection, v.vc_LIB, sizeof(scene->colorCorrection));
    scene->filmLut = v.r_filmLut;
    scene->reviveEnable = v.r_reviveFX_enable;
    scene->reviveEdgeColorTemp = v.r_reviveFX_edgeColorTemp;
    scene->reviveEdgeSaturation = v.r_reviveFX_edgeSaturation;
    std::memcpy(scene->reviveEdgeScale, v.r_reviveFX_edgeScale, sizeof(vec3_t));
    std::memcpy(scene->reviveEdgeContrast, v.r_reviveFX_edgeContrast, sizeof(vec3_t));
    std::memcpy(scene->reviveEdgeOffset, v.r_reviveFX_edgeOffset, sizeof(vec3_t));
    scene->reviveEdgeMaskAdjust = v.r_reviveFX_edgeMaskAdjust;
    scene->reviveEdgeAmount = v.r_reviveFX_edgeAmount;
    // Without the tweaks both strengths are a neutral 1, whatever numbers the set carries.
    scene->primaryLightDiffuseStrength = v.r_primaryLightUseTweaks ? v.r_primaryLightTweakDiffuseStrength : 1.0f;
    scene->primaryLightSpecularStrength = v.r_primaryLightUseTweaks ? v.r_primaryLightTweakSpecularStrength : 1.0f;
    scene->postEmissiveBrightening = v.r_postEmissiveBrightening;
}

// The set of the mode in effect for the tweak commands; false when none is in use.
bool LoadSetInEffect(int localClientNum, visionSetVars_t *settings)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob)
        return false;
    const cg_vision_sets_t &sets = cgameGlob->visionSets;
    int mode = VISIONSETMODE_NAKED;
    if (FlareActive(localClientNum, cgameGlob))
        mode = VISIONSETMODE_FLARE;
    else if (CG_IsInfraredActive(localClientNum))
        mode = VISIONSETMODE_INFRARED;
    else if (TvGuidedViewOn(localClientNum))
        mode = VISIONSETMODE_TVGUIDED;
    else if (NightVisionActive(localClientNum, cgameGlob))
        mode = VISIONSETMODE_NIGHT;
    else if (LastStandActive(localClientNum, cgameGlob))
        mode = VISIONSETMODE_LASTSTAND;
    const char *name = mode == VISIONSETMODE_FLARE ? "flare" : sets.names[mode];
    // An empty name means that the mode has no set, which the callers report as a warning.
    return name[0] && CG_LookupVisionSet(localClientNum, name, settings);
}

// Copies one field to the dvar of the same name. A key without such a dvar is passed over
// silently, so the remaining fields are still written.
void WriteFieldToDvar(const VisionDefField &field, const visionSetVars_t &settings)
{
    const dvar_t *dvar = CG_FindDvar(field.name);
    if (!dvar)
        return;
    const char *base = reinterpret_cast<const char *>(&settings) + field.offset;
    float v[4];
    std::memcpy(v, base, sizeof(float) * static_cast<size_t>(ComponentCount(field.type)));
    switch (field.type) {
    case DTYPE_BOOL: Dvar_SetBool(dvar, *reinterpret_cast<const bool *>(base)); break;
    case DTYPE_VEC3: Dvar_SetVec3(dvar, v[0], v[1], v[2]); break;
    case DTYPE_VEC4: Dvar_SetVec4(dvar, v[0], v[1], v[2], v[3]); break;
    default: Dvar_SetFloat(dvar, v[0]); break;
    }
}

// Shared body of the tweak commands: fields holds positions in s_visionDefFields. Nothing is
// written unless the whole set could be found.
void UpdateTweaks(int localClientNum, const int *fields, int count, const char *warning)
{
    visionSetVars_t settings{};
    if (!LoadSetInEffect(localClientNum, &settings)) {
        Com_PrintWarning(kTweakChannel, "%s", warning);
        return;
    }
    for (int i = 0; i < count; ++i)
        WriteFieldToDvar(s_visionDefFields[fields[i]], settings);
}

} // namespace

bool CG_IsNightVisionOn(int localClientNum)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    return cgameGlob && NightVisionActive(localClientNum, cgameGlob);
}

// Until this has run the dvar pointers are null, which DrawDebugInfo tests before it reads its
// own.
void CG_RegisterVisionSetDvars()
{
    nightVisionFadeInOutTime = Dvar_RegisterFloat(
        "nightVisionFadeInOutTime", 0.1f, 0.0f, 10000.0f, 0x1000,
        "How long the fade to/from black lasts when putting on or removing night vision goggles.");
    nightVisionPowerOnTime = Dvar_RegisterFloat("nightVisionPowerOnTime", 0.3f, 0.0f, 10000.0f, 0x1000,
                                                "How long the black-to-nightvision fade lasts when turning on the goggles.");
    nightVisionDisableEffects = Dvar_RegisterBool("nightVisionDisableEffects", false, 0x1000, "");
    flareDisableEffects = Dvar_RegisterBool("flareDisableEffects", false, 0x80, "");
    showVisionSetDebugInfo = Dvar_RegisterInt("showVisionSetDebugInfo", -1, -1, 3, 0x80, "Enables visionset debug info");
}

// Reads one key and value per line into settings. Keys the text lacks keep what settings held, so
// the caller chooses the starting values. A bad line is only warned about; the rest is still read.
void CG_ParseVisionSetText(const char *text, const char *path, visionSetVars_t *settings)
{
    ParseSessionScope session(path);
    bool alreadySet[NUM_VISION_DEF_FIELDS] = {};
    for (;;) {
        const char *token = Com_Parse(&text);
        // The parser sets the text pointer to null at the end of the data, which is the only way
        // out of the loop.
        if (!text)
            break;
        char key[256];
        I_strlcpy(key, token, sizeof(key));
        const int fieldNum = FindField(key, alreadySet);
        if (fieldNum < 0) {
            Com_PrintWarning(kVisionChannel, "WARNING: unknown dvar '%s' in file '%s'\n", key, path);
        } else {
            ASSERT_MSG((fieldNum >= 0 && fieldNum <= NUM_VISION_DEF_FIELDS),
                       "fieldNum not in [0, numVisionDefFields]");
            // The value is a single token from the key's own line, so a vector has to be in
            // quotes, as in vc_RS "1 1 1 1"; bare numbers would supply just the first one and be
            // malformed.
            const char *value = Com_ParseOnLine(&text);
            // The key is marked only on success, so a later line may still supply it after a
            // malformed one.
            if (ReadFieldValue(s_visionDefFields[fieldNum], value, settings))
                alreadySet[fieldNum] = true;
            else
                Com_PrintWarning(kVisionChannel, "WARNING: malformed dvar '%s' in file '%s'\n", value, path);
        }
        if (!text)
            break;
        // Drops whatever is left of the line. For an unknown key that includes its value, which
        // would otherwise be taken as the next key.
        Com_SkipRestOfLine(&text);
    }
}

bool CG_LoadVisionSetFromFile(const char *name, visionSetVars_t *settings)
{
    // Room for the folder and extension around a full name: 7 + 63 + 7 characters and the
    // terminator are 78 of 80 bytes.
    char path[VISION_SET_NAME_SIZE + 16];
    const char *text = OpenVisionFile(name, path, sizeof(path));
    if (!text)
        return false;
    CG_ParseVisionSetText(text, path, settings);
    // The parser moved its own copy of the pointer, so text still marks the start of the loaded
    // buffer.
    Com_UnloadRawTextFile(text);
    // The requested name is stored even when the default file was read in its place, so a missing
    // set shows its own name with the default values.
    I_strlcpy(settings->name, name, sizeof(settings->name));
    return true;
}

// Returns a set from the cache, loading it on a miss. settings is written only on success, and the
// callers rely on that to pass live state as the target.
bool CG_LookupVisionSet(int localClientNum, const char *name, visionSetVars_t *settings)
{
    if (!name || !name[0])
        return false;
    cg_vision_sets_t *sets = VisionSets(localClientNum);
    int slot = -1;
    for (int i = 0; i < VISION_SET_CACHE_SIZE; ++i) {
        if (sets->cacheNames[i][0] && !I_stricmp(sets->cacheNames[i], name)) {
            *settings = sets->cache[i];
            return true;
        }
        if (slot < 0 && !sets->cacheNames[i][0])
            slot = i;
    }
    if (slot < 0)
        slot = 0;
    // A reused slot starts empty: keys the file leaves out must not keep the evicted set's values.
    visionSetVars_t loaded{};
    if (!CG_LoadVisionSetFromFile(name, &loaded))
        return false;
    // Stored only after the load succeeded, so a failure does not evict the set in the slot.
    sets->cache[slot] = loaded;
    I_strlcpy(sets->cacheNames[slot], name, VISION_SET_NAME_SIZE);
    *settings = loaded;
    return true;
}

// Blends two sets field by field. Bools, the film LUT and the name cannot be mixed, so they switch
// whole: a "to" fade takes them from the target on its first frame, even at c = 0, and a
// back-and-forth fade returns to the source's from c = 0.5 on.
void CG_LerpVisionSet(const visionSetVars_t *from, const visionSetVars_t *to, int style, float c,
                      visionSetVars_t *result)
{
    ASSERT_MSG((style != VISIONSETLERP_NONE), "(style != VISIONSETLERP_NONE)");
    const bool useFrom = IsBackForth(style) && c >= 0.5f;
    for (const VisionDefField &field : s_visionDefFields) {
        const char *a = reinterpret_cast<const char *>(from) + field.offset;
        const char *b = reinterpret_cast<const char *>(to) + field.offset;
        char *out = reinterpret_cast<char *>(result) + field.offset;
        switch (field.type) {
        case DTYPE_BOOL: *reinterpret_cast<bool *>(out) = *reinterpret_cast<const bool *>(useFrom ? a : b); break;
        case DTYPE_FLOAT_AS_IS: std::memcpy(out, useFrom ? a : b, sizeof(float)); break;
        case DTYPE_INT: std::memcpy(out, b, sizeof(int32_t)); break;
        default: {
            const int count = ComponentCount(field.type);
            for (int i = 0; i < count; ++i) {
                float va, vb;
                // Copied through memcpy because the member is addressed as bytes; the compiler may
                // not assume a float there.
                std::memcpy(&va, a + i * sizeof(float), sizeof(float));
                std::memcpy(&vb, b + i * sizeof(float), sizeof(float));
                const float v = LerpValue(va, vb, style, c);
                std::memcpy(out + i * sizeof(float), &v, sizeof(float));
            }
            break;
        }
        }
    }
    I_strlcpy(result->name, useFrom ? from->name : to->name, sizeof(result->name));
}

// Puts the mode on a set at once and drops any running fade. It also takes a mode out of the
// undefined style, which CG_ApplyVisionSet needs before it shows the mode's values. On failure the
// previous set and its fade go on.
bool CG_SetVisionSetImmediate(int localClientNum, int mode, const char *name)
{
    cg_vision_sets_t *sets = VisionSets(localClientNum);
    if (!CG_LookupVisionSet(localClientNum, name, &sets->visionSetCurrent[mode]))
        return false;
    sets->lerpData[mode].style = VISIONSETLERP_NONE;
    return true;
}

// Starts a timed fade to a named set, with duration in the units of cgameGlob->time.
bool CG_SetVisionSet(int localClientNum, int mode, int style, const char *name, int duration)
{
    ASSERT(mode >= 0 && mode < VISIONSETMODECOUNT);
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob);
    cg_vision_sets_t *sets = &cgameGlob->visionSets;
    visionSetLerpData_t &lerp = sets->lerpData[mode];
    // A mode that never had a set has nothing to fade from, so its first set appears at once
    // whatever the duration.
    if (duration <= 0 || lerp.style == VISIONSETLERP_UNDEFINED)
        return CG_SetVisionSetImmediate(localClientNum, mode, name);
    if (!CG_LookupVisionSet(localClientNum, name, &sets->visionSetTo[mode]))
        return false;
    // The start is the picture on screen, not the last target. A fade to C that interrupts one
    // from A to B half-way begins at that half-way mix, so nothing jumps.
    sets->visionSetFrom[mode] = sets->visionSetCurrent[mode];
    lerp.duration = duration;
    lerp.style = style;
    lerp.startTime = cgameGlob->time;
    lerp.customValue = 0.0f;
    return true;
}

// Holds the mode at a fixed mix of two sets. The values reach visionSetCurrent at the next
// CG_UpdateVisionSets.
bool CG_SetVisionSetCustom(int localClientNum, int mode, int style, const char *fromName, const char *toName,
                           float value)
{
    ASSERT(mode >= 0 && mode < VISIONSETMODECOUNT);
    cg_vision_sets_t *sets = VisionSets(localClientNum);
    visionSetVars_t from{};
    visionSetVars_t to{};
    // Both sets go to locals first, so if the second fails to load, the mode keeps its earlier
    // blend in full.
    if (!CG_LookupVisionSet(localClientNum, fromName, &from) || !CG_LookupVisionSet(localClientNum, toName, &to))
        return false;
    (void)style;
    sets->visionSetFrom[mode] = from;
    sets->visionSetTo[mode] = to;
    visionSetLerpData_t &lerp = sets->lerpData[mode];
    lerp.style = VISIONSETLERP_CUSTOM_VALUE;
    lerp.duration = 0;
    lerp.startTime = 0;
    // Written as a negated comparison so that a NaN also becomes 0; -0.5 gives 0 and 1.7 gives 1.
    lerp.customValue = !(value > 0.0f) ? 0.0f : (value > 1.0f ? 1.0f : value);
    return true;
}

// Gives a first set to the modes that no config string handled here supplies. A set that fails to
// load leaves its mode as it was, and the others are still tried.
void CG_VisionSetInit(int localClientNum)
{
    struct Start {
        int mode;
        const char *name;
    };
    const Start starts[] = {{VISIONSETMODE_INFRARED, "infrared"},
                            {VISIONSETMODE_TVGUIDED, "tvguided_mp"},
                            {VISIONSETMODE_EXTRACAM, "camera_spike_mp"},
                            {VISIONSETMODE_FLARE, "flare"}};
    cg_vision_sets_t *sets = VisionSets(localClientNum);
    for (const Start &start : starts) {
        I_strlcpy(sets->names[start.mode], start.name, VISION_SET_NAME_SIZE);
        CG_SetVisionSetImmediate(localClientNum, start.mode, start.name);
    }
    // Marks the scene record as not yet filled; the first CG_ApplyVisionSet replaces it with a
    // real mode.
    sets->scene.mode = -1;
}

// Turns a changed config string into a smooth fade of its mode; other indices are ignored. A text
// such as "night" 500 fades over 500 ms, and a missing duration reads as 0 and switches at once.
void CG_VisionSetConfigStringModified(int localClientNum, int configStringIndex)
{
    int mode;
    switch (configStringIndex) {
    case CS_VISION_NAKED: mode = VISIONSETMODE_NAKED; break;
    case CS_VISION_NAKED + 1: mode = VISIONSETMODE_NIGHT; break;
    case CS_VISION_LAST_STAND: mode = VISIONSETMODE_LASTSTAND; break;
    default: return;
    }
    char text[VISION_SET_NAME_SIZE + 16];
    CL_GetConfigString(configStringIndex, text, sizeof(text));
    char name[VISION_SET_NAME_SIZE] = {};
    int duration = 0;
    if (!ParseVisionConfigString(text, name, &duration))
        return;
    cg_vision_sets_t *sets = VisionSets(localClientNum);
    // The name is kept before the load is tried, so a set that fails now is tried again by
    // CG_VisionSetsReload.
    I_strlcpy(sets->names[mode], name, VISION_SET_NAME_SIZE);
    CG_SetVisionSet(localClientNum, mode, VISIONSETLERP_TO_SMOOTH, name, duration);
}

void CG_VisionSetDefault(int localClientNum)
{
    cg_vision_sets_t *sets = VisionSets(localClientNum);
    I_strlcpy(sets->names[VISIONSETMODE_NAKED], "default", VISION_SET_NAME_SIZE);
    CG_SetVisionSetImmediate(localClientNum, VISIONSETMODE_NAKED, "default");
}

// Reads the sets of local client 0 again, so edited files take effect. Running fades and fixed
// mixes end, because each mode is set at once from its stored name.
void CG_VisionSetsReload()
{
    constexpr int localClientNum = 0;
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    // Only a client game that finished its start-up holds sets to load again.
    if (!cgameGlob || !CL_LocalClient_IsCGameInitialized(localClientNum))
        return;
    cg_vision_sets_t *sets = &cgameGlob->visionSets;
    // The cache must be emptied first, or the lookups below would return the old values without
    // opening a file.
    std::memset(sets->cache, 0, sizeof(sets->cache));
    std::memset(sets->cacheNames, 0, sizeof(sets->cacheNames));
    // The flare mode is not listed, as UpdateFlare looks its set up on each update and finds the
    // cache empty.
    const int modes[] = {VISIONSETMODE_NAKED,    VISIONSETMODE_NIGHT,    VISIONSETMODE_LASTSTAND,
                         VISIONSETMODE_INFRARED, VISIONSETMODE_TVGUIDED, VISIONSETMODE_EXTRACAM};
    for (int mode : modes) {
        if (sets->names[mode][0])
            CG_SetVisionSetImmediate(localClientNum, mode, sets->names[mode]);
    }
}

// Advances all modes, not just the visible one, so a fade keeps its pace while another mode covers
// it.
void CG_UpdateVisionSets(int localClientNum)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob);
    cg_vision_sets_t *sets = &cgameGlob->visionSets;
    // Covers a naked mode that was never named or whose name CG_ClearVisionSetMode removed.
    if (!sets->names[VISIONSETMODE_NAKED][0])
        CG_VisionSetDefault(localClientNum);
    for (int mode = 0; mode < VISIONSETMODECOUNT; ++mode) {
        const int style = sets->lerpData[mode].style;
        if (mode == VISIONSETMODE_FLARE)
            UpdateFlare(localClientNum, cgameGlob);
        else if (style == VISIONSETLERP_CUSTOM_VALUE)
            CustomBlend(sets, mode);
        else if (style != VISIONSETLERP_UNDEFINED && style != VISIONSETLERP_NONE)
            TimedBlend(sets, mode, cgameGlob->time);
    }
}

// Chooses the mode and fills the scene record from its current set. The client has one record, so
// a call for the extra camera overwrites the main view's values; use them before the next call.
int CG_ApplyVisionSet(int localClientNum, bool extraCam)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob);
    cg_vision_sets_t *sets = &cgameGlob->visionSets;
    const int mode = ChooseMode(localClientNum, cgameGlob, extraCam);
    DrawDebugInfo(localClientNum, sets, mode);
    cg_scene_vision_t *scene = &sets->scene;
    // A mode without a set turns the film, revive and brightening effects off; the other members
    // keep their earlier values.
    if (sets->lerpData[mode].style == VISIONSETLERP_UNDEFINED) {
        scene->filmEnable = false;
        scene->reviveEnable = false;
        scene->postEmissiveBrightening = 0.0f;
    } else {
        CopyToScene(sets->visionSetCurrent[mode], scene);
    }
    scene->mode = mode;
    return mode;
}

// Points at the live record, which changes with the next CG_ApplyVisionSet.
const cg_scene_vision_t *CG_GetSceneVision(int localClientNum)
{
    return &VisionSets(localClientNum)->scene;
}

void CG_VisionSetNaked(int localClientNum, const char *name, int durationMs)
{
    cg_vision_sets_t *sets = VisionSets(localClientNum);
    I_strlcpy(sets->names[VISIONSETMODE_NAKED], name, VISION_SET_NAME_SIZE);
    CG_SetVisionSet(localClientNum, VISIONSETMODE_NAKED, VISIONSETLERP_TO_SMOOTH, name, durationMs);
}

// Here the name is recorded only after both sets loaded, and it is the target's. A later reload
// therefore shows the target in full rather than the mix.
void CG_VisionSetNakedLerp(int localClientNum, const char *from, const char *to, float fraction)
{
    cg_vision_sets_t *sets = VisionSets(localClientNum);
    if (CG_SetVisionSetCustom(localClientNum, VISIONSETMODE_NAKED, VISIONSETLERP_CUSTOM_VALUE, from, to, fraction))
        I_strlcpy(sets->names[VISIONSETMODE_NAKED], to, VISION_SET_NAME_SIZE);
}

const char *CG_GetVisionSetNaked(int localClientNum)
{
    return VisionSets(localClientNum)->names[VISIONSETMODE_NAKED];
}

void CG_UpdateFilmTweaksFromVisionSet(int localClientNum)
{
    // Seventeen entries: the enable switch, the LUT, the fourteen fields 10 to 23 and the sun
    // flare tint. The array has no spare room, so another field needs a larger size.
    int fields[2 + (kFieldFBM - kFieldRS + 1) + 1];
    int n = 0;
    fields[n++] = 0;
    fields[n++] = kFieldFilmLut;
    for (int i = kFieldRS; i <= kFieldFBM; ++i)
        fields[n++] = i;
    fields[n++] = kFieldSunFlareTint;
    UpdateTweaks(localClientNum, fields, n,
                 "WARNING: Couldn't update film tweak vars from file.  Vision file is likely not in use.\n");
}

void CG_UpdatePrimaryLightTweaksFromVisionSet(int localClientNum)
{
    const int fields[] = {kFieldLightTweaks, kFieldLightTweaks + 1, kFieldLightTweaks + 2};
    UpdateTweaks(localClientNum, fields, 3,
                 "WARNING: Couldn't update character primary light tweak vars from file.  Vision file is likely not "
                 "in use.\n");
}

// Covers the nine consecutive fields 1 to 9, vc_LIB to vc_YL.
void CG_UpdateBloomTweaksFromVisionSet(int localClientNum)
{
    int fields[kFieldYL - kFieldLIB + 1];
    for (int i = kFieldLIB; i <= kFieldYL; ++i)
        fields[i - kFieldLIB] = i;
    UpdateTweaks(localClientNum, fields, kFieldYL - kFieldLIB + 1,
                 "WARNING: Couldn't update bloom tweak vars from file.  Vision file is likely not in use.\n");
}

bool CG_IsFullAdsWithAttachment19(int, const CgameGlobals *cgameGlob)
{
    const Weapon weapon = BG_GetViewmodelWeapon(&cgameGlob->predictedPlayerState);
    // The position fraction must be exactly 1, so a weapon still on its way up, at 0.99, does not
    // count.
    return BG_GetWeaponVariantDef(weapon) && BG_WeaponHasAttachment(weapon, CG_ATTACHMENT_RANGEFINDER) &&
           cgameGlob->predictedPlayerState.fWeaponPosFrac == 1.0f;
}

bool CG_RangeFinderDelayElapsed(int localClientNum, const CgameGlobals *cgameGlob)
{
    const CgRangefinder *finder = CG_GetRangefinder(localClientNum);
    if (!finder || !finder->targetFound || finder->range == -1 || !finder->locked)
        return false;
    // The comparison is strict: with a delay of 200 and a lock at 1000, the answer turns true at
    // 1201.
    return cgameGlob->time - finder->lockStartTime > CG_DvarInt("cg_rangeFinderColorChangeDelay", 0);
}

// Removes only the stored name; the values on screen stay. The naked mode returns to the default
// set at the next update, while other modes are skipped by a reload and, except for flare, count
// as not in use for the tweak commands.
void CG_ClearVisionSetMode(int localClientNum, int mode)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob || mode < 0 || mode >= VISIONSETMODECOUNT)
        return;
    cgameGlob->visionSets.names[mode][0] = '\0';
}
