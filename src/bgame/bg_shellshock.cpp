/*
 * Keeps a fixed table of shell-shock records and moves settings between files, dvars and records.
 * Loading parses a shock text into one shared set of dvars, and BG_SetShellShockParmsFromDvars
 * then converts those dvars into a record. A record must therefore be filled before the next load
 * overwrites the dvars. Saving writes the dvars, not a record, back to a file. Player queries find
 * their record through the player's shellshockIndex.
 */
#include "bgame/bg_shellshock.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "bgame/bg_dvars.h"
#include "bgame/bg_player_state.h"
#include "bgame/bg_pmove.h"
#include "qcommon/com_print.h"
#include "qcommon/com_rawfile.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_blocks.h"
#include "qcommon/files.h"
#include "universal/assertive.h"
#include "universal/com_largelocal.h"
#include "universal/q_shared.h"

namespace {

// "shock/", ".shock" and the terminator take 13 of these, which leaves 51 characters for the name.
constexpr int kShockPathSize = 64;
constexpr int kShockSaveBufferSize = 65536;
// Milliseconds. No dvar feeds this value, so each record filled here gets the same view fade.
constexpr int kShockViewFadeTime = 3000;
constexpr char kDefaultShockPath[] = "shock/default.shock";

// Loading and saving share this list, so a dvar missing from it is neither read from a shock file
// nor written to one.
const char *const s_shockDvarNames[] = {
    "bg_shock_screenType",
    "bg_shock_screenBlurBlendTime",
    "bg_shock_screenBlurBlendFadeTime",
    "bg_shock_screenFlashWhiteFadeTime",
    "bg_shock_screenFlashShotFadeTime",
    "bg_shock_viewKickPeriod",
    "bg_shock_viewKickRadius",
    "bg_shock_viewKickFadeTime",
    "bg_shock_soundLoop",
    "bg_shock_soundLoopSilent",
    "bg_shock_soundEnd",
    "bg_shock_soundEndAbort",
    "bg_shock_sound",
    "bg_shock_soundFadeInTime",
    "bg_shock_soundFadeOutTime",
    "bg_shock_soundLoopFadeTime",
    "bg_shock_soundLoopEndDelay",
    "bg_shock_soundRoomType",
    "bg_shock_soundDryLevel",
    "bg_shock_soundWetLevel",
    "bg_shock_soundModEndDelay",
    "bg_shock_soundSnapshot",
    "bg_shock_lookControl",
    "bg_shock_lookControl_maxpitchspeed",
    "bg_shock_lookControl_maxyawspeed",
    "bg_shock_lookControl_mousesensitivityscale",
    "bg_shock_lookControl_fadeTime",
    "bg_shock_movement",
    "bg_shock_animation",
    "bg_shock_visionset_name",
    "bg_shock_visionset_inTime",
    "bg_shock_visionset_outTime",
};
constexpr int kShockDvarCount = static_cast<int>(sizeof(s_shockDvarNames) / sizeof(s_shockDvarNames[0]));
// Stops the build when a name is added or dropped without the expected count being changed too.
static_assert(kShockDvarCount == 32);

shellshock_parms_t s_shellshockParms[SHELLSHOCK_PARMS_COUNT];

// Seconds to milliseconds, halves going up.
int RoundedMs(const dvar_t *dvar)
{
    // floor keeps the rounding direction the same below zero, which matters for delays that may be
    // negative: 0.0006 s gives floor(1.1) = 1 and -0.0006 s gives floor(-0.1) = -1.
    return static_cast<int>(std::floor(Dvar_GetFloat(dvar) * 1000.0f + 0.5f));
}

// Drops the fraction of a millisecond, so 0.0006 s gives 0 here but 1 from RoundedMs. Only the
// vision set times are converted this way.
int TruncatedMs(const dvar_t *dvar)
{
    return static_cast<int>(Dvar_GetFloat(dvar) * 1000.0f);
}

// Callers pass sizeof the destination array, so the field and not the dvar's text sets the limit.
void CopyText(char *dest, int size, const dvar_t *dvar)
{
    I_strlcpy(dest, Dvar_GetString(dvar), size);
}

void FillScreenAndView(shellshock_parms_t *parms)
{
    parms->screenBlend.blurredFadeTime = RoundedMs(bg_shock_screenBlurBlendFadeTime);
    parms->screenBlend.blurredEffectTime = RoundedMs(bg_shock_screenBlurBlendTime);
    parms->screenBlend.flashWhiteFadeTime = RoundedMs(bg_shock_screenFlashWhiteFadeTime);
    parms->screenBlend.flashShotFadeTime = RoundedMs(bg_shock_screenFlashShotFadeTime);
    parms->screenBlend.type = Dvar_GetInt(bg_shock_screenType);
    parms->view.fadeTime = kShockViewFadeTime;
    // Converts a period in seconds to cycles per millisecond: 0.5 s gives 0.001 / 0.5 = 0.002. The
    // lower bound on the period prevents a division by zero and caps the rate at 1.
    parms->view.kickRate = 0.001f / std::max(Dvar_GetFloat(bg_shock_viewKickPeriod), 0.001f);
    parms->view.kickRadius = Dvar_GetFloat(bg_shock_viewKickRadius);
}

void FillSound(shellshock_sound_t *sound)
{
    // The remaining sound fields are filled even when this is false.
    sound->affect = Dvar_GetBool(bg_shock_sound);
    CopyText(sound->loop, sizeof(sound->loop), bg_shock_soundLoop);
    CopyText(sound->loopSilent, sizeof(sound->loopSilent), bg_shock_soundLoopSilent);
    CopyText(sound->end, sizeof(sound->end), bg_shock_soundEnd);
    CopyText(sound->endAbort, sizeof(sound->endAbort), bg_shock_soundEndAbort);
    sound->fadeInTime = RoundedMs(bg_shock_soundFadeInTime);
    sound->fadeOutTime = RoundedMs(bg_shock_soundFadeOutTime);
    sound->drylevel = Dvar_GetFloat(bg_shock_soundDryLevel);
    sound->wetlevel = Dvar_GetFloat(bg_shock_soundWetLevel);
    CopyText(sound->roomtype, sizeof(sound->roomtype), bg_shock_soundRoomType);
    sound->modEndDelay = RoundedMs(bg_shock_soundModEndDelay);
    sound->loopFadeTime = RoundedMs(bg_shock_soundLoopFadeTime);
    sound->loopEndDelay = RoundedMs(bg_shock_soundLoopEndDelay);
}

void FillLookControlAndVision(shellshock_parms_t *parms)
{
    parms->lookControl.affect = Dvar_GetBool(bg_shock_lookControl);
    parms->lookControl.fadeTime = RoundedMs(bg_shock_lookControl_fadeTime);
    parms->lookControl.mouseSensitivity = Dvar_GetFloat(bg_shock_lookControl_mousesensitivityscale);
    parms->lookControl.maxPitchSpeed = Dvar_GetFloat(bg_shock_lookControl_maxpitchspeed);
    parms->lookControl.maxYawSpeed = Dvar_GetFloat(bg_shock_lookControl_maxyawspeed);
    // The movement scale is stored with the look control but is set whether or not
    // lookControl.affect is true.
    parms->lookControl.speedScale = Dvar_GetFloat(bg_shock_movement);
    parms->animation = Dvar_GetBool(bg_shock_animation);
    CopyText(parms->visionSet.name, sizeof(parms->visionSet.name), bg_shock_visionset_name);
    parms->visionSet.inTime = TruncatedMs(bg_shock_visionset_inTime);
    parms->visionSet.outTime = TruncatedMs(bg_shock_visionset_outTime);
}

// Checks only some of the fields. The blur times and the look control fade must be above zero, so
// a setting of 0.0004 s, which rounds to 0 ms, trips the assert. The sound fades may be zero, and
// loopEndDelay has no check because it may be negative.
void AssertParms(const shellshock_parms_t *parms)
{
    ASSERT_MSG(((parms->screenBlend.blurredFadeTime > 0)), "((parms->screenBlend.blurredFadeTime > 0))\n\t%i",
               parms->screenBlend.blurredFadeTime);
    ASSERT_MSG(((parms->screenBlend.blurredEffectTime > 0)), "((parms->screenBlend.blurredEffectTime > 0))\n\t%i",
               parms->screenBlend.blurredEffectTime);
    ASSERT_MSG(((parms->sound.fadeInTime >= 0)), "((parms->sound.fadeInTime >= 0))\n\t%i", parms->sound.fadeInTime);
    ASSERT_MSG(((parms->sound.fadeOutTime >= 0)), "((parms->sound.fadeOutTime >= 0))\n\t%i", parms->sound.fadeOutTime);
    ASSERT_MSG(((parms->sound.loopFadeTime >= 0)), "((parms->sound.loopFadeTime >= 0))\n\t%i",
               parms->sound.loopFadeTime);
    ASSERT_MSG(((parms->sound.drylevel >= 0 && parms->sound.drylevel <= 1)),
               "((parms->sound.drylevel >= 0 && parms->sound.drylevel <= 1))\n\t%g", parms->sound.drylevel);
    ASSERT_MSG(((parms->sound.wetlevel >= 0 && parms->sound.wetlevel <= 1)),
               "((parms->sound.wetlevel >= 0 && parms->sound.wetlevel <= 1))\n\t%g", parms->sound.wetlevel);
    ASSERT_MSG(((parms->lookControl.fadeTime > 0)), "((parms->lookControl.fadeTime > 0))\n\t%i",
               parms->lookControl.fadeTime);
}

} // namespace

bool BG_ShellShockNameIsSafe(const char *name)
{
    // ".." is matched anywhere, so "a..b" is refused too. An empty name passes, and a null name
    // must be ruled out by the caller beforehand.
    return !std::strpbrk(name, "/\\:") && !std::strstr(name, "..");
}

// The default file is tried only when the named one cannot be loaded. A text that loads but fails
// to parse returns 0 with no second attempt.
int BG_LoadShellShockDvars(const char *name)
{
    char path[kShockPathSize];
    I_snprintf(path, sizeof(path), "shock/%s.shock", name);
    const char *text = Com_LoadRawTextFile(path);
    // Follows the file that supplied the text, so messages from parsing name the default file when
    // it was used.
    const char *loadedPath = path;
    if (!text) {
        Com_PrintError(CON_CHANNEL_PLAYERWEAP, "couldn't open '%s'.\n", path);
        text = Com_LoadRawTextFile(kDefaultShockPath);
        loadedPath = kDefaultShockPath;
        if (!text) {
            Com_PrintError(CON_CHANNEL_PLAYERWEAP,
                           "couldn't open 'shock/default.shock'. This is a default shock file that you should have.\n");
            return 0;
        }
    }
    const int result = BG_LoadShellShockDvarsFromText(text, loadedPath);
    // Either branch got its text from Com_LoadRawTextFile, so one release after parsing covers
    // both; the early return has nothing to release.
    Com_UnloadRawTextFile(text);
    return result;
}

int BG_LoadShellShockDvarsFromText(const char *text, const char *path)
{
    return Dvar_LoadListedFromText(s_shockDvarNames, kShockDvarCount, text, path) ? 1 : 0;
}

// Overwrites each field of the record, so nothing of its earlier contents survives. The checks run
// last because they judge the converted values, not the dvars.
void BG_SetShellShockParmsFromDvars(shellshock_parms_t *parms)
{
    ASSERT((parms));
    FillScreenAndView(parms);
    FillSound(&parms->sound);
    FillLookControlAndVision(parms);
    AssertParms(parms);
}

int BG_SaveShellShockDvars(const char *name)
{
    if (!name || !*name || !BG_ShellShockNameIsSafe(name))
        return 0;
    LargeLocal buffer(kShockSaveBufferSize);
    char *text = static_cast<char *>(buffer.GetBuf());
    // The text is built in memory before the file is opened, so a failure here leaves an existing
    // file as it was.
    if (!Dvar_WriteNamedToBuffer(s_shockDvarNames, kShockDvarCount, text, kShockSaveBufferSize))
        return 0;
    char path[kShockPathSize];
    I_snprintf(path, sizeof(path), "shock/%s.shock", name);
    const fileHandle_t f = FS_FOpenFileWrite(path);
    if (!f)
        return 0;
    const int length = static_cast<int>(std::strlen(text));
    const int written = FS_Write(text, length, f);
    FS_FCloseFile(f);
    // A short write counts as failure, but the file has already been opened and closed by then and
    // is not removed.
    return written == length ? 1 : 0;
}

shellshock_parms_t *BG_GetShellshockParms(int index)
{
    ASSERT_MSG(((index >= 0 && index < 16)), "((index >= 0 && index < 16))\n\t(index) = %i", index);
    // Where the assert does not stop execution, the clamp still keeps the access inside the table:
    // -1 gives record 0 and 16 gives record 15. The result is never null.
    return &s_shellshockParms[std::clamp(index, 0, SHELLSHOCK_PARMS_COUNT - 1)];
}

const shellshock_parms_t *BG_GetPlayerShellshockParms(const player_state_t *ps)
{
    // No clamping here, unlike BG_GetShellshockParms: a bad index must not select some other
    // shock's record, so callers have to test for null.
    if (ps->shellshockIndex < 0 || ps->shellshockIndex >= SHELLSHOCK_PARMS_COUNT)
        return nullptr;
    return &s_shellshockParms[ps->shellshockIndex];
}

bool BG_IsShellshockAnimationActive(const player_state_t *ps)
{
    // The index alone does not show that a shock is running, so the flag is tested before the
    // record is looked up.
    if (!(ps->pm_flags & PMF_SHELLSHOCKED))
        return false;
    const shellshock_parms_t *parms = BG_GetPlayerShellshockParms(ps);
    return parms && parms->animation;
}

void BG_ClearShellshockParms()
{
    // The table is static, so pointers handed out earlier stay valid but now read zeros: empty
    // names, false flags and zero times until the records are filled again.
    std::memset(s_shellshockParms, 0, sizeof(s_shellshockParms));
}
