/*
 * Runs a shell shock on the local client: sound, look limits, view kick, vision set and screen
 * blend. Each frame CG_FrameShellShock picks the shock from the next snapshot, stores it through
 * CG_StartShellShock and passes it to CG_UpdateShellShock, which works from the time elapsed.
 * CG_DrawShellshockBlend and CG_ApplyViewTilt then use the stored state for the screen effect and
 * view axes. All steps share the shellshock record in CgameGlobals, whose flags remember what has
 * already been started and must be undone.
 */
#include "cgame/cg_shellshock.h"

#include <array>
#include <cmath>

#include "bgame/bg_perks.h"
#include "bgame/bg_shellshock.h"
#include "cgame/cg_killcam.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_screen_effects.h"
#include "cgame/cg_sound.h"
#include "cgame/cg_visionsets.h"
#include "cgame/cg_weapon_queries.h"
#include "client/cl_lookcontrol.h"
#include "demo/demo_camera.h"
#include "qcommon/dvar.h"
#include "sound/snd_queue.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"

namespace {

constexpr int kSoundEnvChannel = 2;
constexpr int kShockDuckChannel = 3;
constexpr int kKickSamples = 128;
constexpr int kPerkFlashProtection = 26;
constexpr int kDefaultVisionOutMs = 3000;

// 128 pairs of noise in [-1, 1], then the first four again so that four pairs always follow an
// entry.
using KickTable = std::array<float, (kKickSamples + 4) * 2>;

// Built at compile time from a fixed seed, so each run sees the same noise.
constexpr KickTable MakeKickTable()
{
    KickTable t{};
    const float first[8] = {-0.563551f, -0.00443f, -0.282062f, -0.757933f, 0.413047f, 0.244246f, 0.527895f, -0.723897f};
    for (int i = 0; i < 8; ++i)
        t[i] = first[i];
    uint32_t seed = 0x2545F491u;
    for (int i = 8; i < kKickSamples * 2; ++i) {
        // Unsigned arithmetic wraps modulo 2^32, which the sequence relies on; a signed seed would
        // overflow.
        seed = seed * 1103515245u + 12345u;
        // Takes 16 bits of the seed and maps them to the range: 0 gives -1 and 65535 gives 1.
        t[i] = static_cast<float>((seed >> 8) & 0xFFFF) / 32767.5f - 1.0f;
    }
    // Repeats the first four pairs at the end, so KickNoise can read k + 3 from k = 127 without
    // wrapping.
    for (int i = 0; i < 8; ++i)
        t[kKickSamples * 2 + i] = t[i];
    return t;
}

constexpr KickTable s_kickTable = MakeKickTable();

void PlayShockAlias(const char *alias, int fadeMs, uint32_t entHandle, const float *origin)
{
    SND_Play(alias, fadeMs, 1.0f, entHandle, origin, nullptr, false);
}

void SetShockEnvironment(const shellshock_parms_t *parms, int fadeMs)
{
    SND_SetEnvironmentEffects(kSoundEnvChannel, parms->sound.roomtype, parms->sound.drylevel, parms->sound.wetlevel,
                              fadeMs);
}

void DeactivateShockEnvironment(int fadeMs)
{
    SND_DeactivateEnvironmentEffects(kSoundEnvChannel, fadeMs);
}

void DuckShock(const char *name)
{
    SND_SetDuck(kShockDuckChannel, name, 1.0f);
}

// The shock record keeps no sound snapshot of its own: the one its file loaded into the dvar.
const char *ShockSnapshot()
{
    static DvarLookup s_snapshot{"bg_shock_soundSnapshot"};
    const dvar_t *dvar = Dvar_FindCached(&s_snapshot);
    const char *name = dvar ? Dvar_GetString(dvar) : "";
    // A missing dvar and an empty string both fall back to this name.
    return name && name[0] ? name : "shellshock";
}

cg_shellshock_t *ShellShock(int localClientNum)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob);
    return &cgameGlob->shellshock;
}

// Sets the reverb, the duck and the loop sound for this moment of the shock. It runs every frame,
// and endSoundPending tells it whether the loop has been started.
void UpdateShellShockSound(int elapsed, const shellshock_parms_t *parms, int localClientNum, int duration)
{
    if (!parms->sound.affect) {
        DeactivateShockEnvironment(0);
        return;
    }
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    cg_shellshock_t &ss = cgameGlob->shellshock;
    // Milliseconds until the fade-out is over, in 64 bits because the sum can exceed an int. With
    // duration 5000, modEndDelay 500 and fadeOutTime 1000, the shock holds while elapsed is below
    // 5500 (end above 1000), fades out until 6500 (end 0), and after that this block does nothing.
    const int64_t end = static_cast<int64_t>(parms->sound.modEndDelay) - elapsed + parms->sound.fadeOutTime + duration;
    bool active = false;
    if (elapsed < parms->sound.fadeInTime) {
        // Passes only the rest of the fade, so repeated calls meet at the same moment: 300 ms into
        // a 1000 ms fade leaves 700.
        SetShockEnvironment(parms, parms->sound.fadeInTime - elapsed);
        DuckShock(ShockSnapshot());
        active = true;
    } else if (end > parms->sound.fadeOutTime) {
        SetShockEnvironment(parms, 0);
        DuckShock(ShockSnapshot());
        active = true;
    } else if (end >= 0) {
        DeactivateShockEnvironment(static_cast<int>(end));
        DuckShock("default");
    }
    const uint32_t handle = CG_MakeSoundEntHandle(localClientNum, cgameGlob->predictedPlayerState.clientNum);
    const bool playing = ss.endSoundPending != 0;
    // The loop is requested again on each active frame. It first starts only if the alias is not
    // empty, so a shock without a loop never sets the flag and plays no end sound here.
    if (playing && active) {
        PlayShockAlias(parms->sound.loop, 0, handle, nullptr);
    } else if (!playing && active && parms->sound.loop[0]) {
        PlayShockAlias(parms->sound.loop, parms->sound.fadeInTime, handle, nullptr);
        ss.endSoundPending = 1;
    } else if (playing && !active) {
        PlayShockAlias(parms->sound.loop, -parms->sound.fadeOutTime, handle, nullptr);
        // Played once as the loop ends; clearing the flag keeps later frames from playing it
        // again.
        PlayShockAlias(parms->sound.end, 0, handle, nullptr);
        ss.endSoundPending = 0;
    }
}

// Holds the look limits for most of the shock, then eases them off over the last fadeTime
// milliseconds.
void UpdateShellShockLook(int elapsed, const shellshock_parms_t *parms, int localClientNum, int duration)
{
    if (!parms->lookControl.affect) {
        CG_EndShellShockKick(localClientNum);
        return;
    }
    const int remaining = duration - elapsed;
    if (remaining <= 0) {
        CG_EndShellShockKick(localClientNum);
        return;
    }
    cg_shellshock_t *ss = ShellShock(localClientNum);
    const shellshock_look_control_t &look = parms->lookControl;
    if (remaining < look.fadeTime) {
        // Here 0 < remaining < fadeTime, so x lies between 0 and 1 and neither it nor fadeTime is
        // zero in the divisions. With 500 of 1000 ms left and a sensitivity of 0.4, x is 0.5: the
        // scale becomes 0.7 and a pitch limit of 90 rises to 180.
        const float x = static_cast<float>(remaining) / static_cast<float>(look.fadeTime);
        ss->lookSensitivityScale = (look.mouseSensitivity - 1.0f) * x + 1.0f;
        CL_SetLookControlLimits(localClientNum, look.maxPitchSpeed / x, look.maxYawSpeed / x);
        return;
    }
    ss->lookSensitivityScale = look.mouseSensitivity;
    CL_SetLookControlLimits(localClientNum, look.maxPitchSpeed, look.maxYawSpeed);
}

// Blends four neighbouring samples with a cubic curve. It gives p1 at f = 0 and p2 at f = 1, so
// the kick does not jump when k moves to the next entry.
float KickNoise(int k, int component, float f)
{
    const float p0 = s_kickTable[(k + 0) * 2 + component];
    const float p1 = s_kickTable[(k + 1) * 2 + component];
    const float p2 = s_kickTable[(k + 2) * 2 + component];
    const float p3 = s_kickTable[(k + 3) * 2 + component];
    const float h = p3 - p2 + p1 - p0;
    return ((p0 - p1 - h + h * f) * f + (p2 - p0)) * f + p1;
}

// Derives the tilt from elapsed time alone, with no state carried between frames, so it does not
// depend on the frame rate.
void UpdateShellShockViewKick(int localClientNum, int duration, const shellshock_parms_t *parms, int elapsed)
{
    cg_shellshock_t *ss = ShellShock(localClientNum);
    const int remaining = duration - elapsed;
    if (remaining <= 0) {
        ss->viewTilt[0] = ss->viewTilt[1] = 0.0f;
        return;
    }
    // Stays at 1 until the last fadeTime milliseconds, then falls towards 0. A fadeTime of 0 never
    // reaches the division, because remaining is above 0.
    const float d = remaining < parms->view.fadeTime
                        ? static_cast<float>(remaining) / static_cast<float>(parms->view.fadeTime)
                        : 1.0f;
    // Smooths the fade so that it starts and ends gently: d = 0.5 gives half the kick radius, d =
    // 0.25 about 0.16 of it.
    const float s = (3.0f - 2.0f * d) * d * d * parms->view.kickRadius;
    // kickRate is in table entries per millisecond: at 0.01, an elapsed time of 1250 gives t =
    // 12.5, so entry 12 and f = 0.5.
    const double t = static_cast<double>(elapsed) * parms->view.kickRate;
    const double i = std::floor(t);
    const float f = static_cast<float>(t - i);
    // The duration shifts the starting entry, so shocks of different lengths usually kick
    // differently. A duration of 1000 adds 61000, which is 72 modulo 128; with entry 12 that makes
    // k = 84.
    const int64_t wrapped = static_cast<int64_t>(std::fmod(i, kKickSamples)) + static_cast<int64_t>(duration) * 61;
    // The remainder of a negative number is negative in C++, so 128 is added and the remainder
    // taken again to keep k within 0 to 127.
    const int k = static_cast<int>(((wrapped % kKickSamples) + kKickSamples) % kKickSamples);
    ss->viewTilt[0] = KickNoise(k, 0, f) * s;
    ss->viewTilt[1] = KickNoise(k, 1, f) * s;
}

// Switches the vision set only when the shock begins or ends. visionSetActive keeps the transition
// from being restarted every frame.
void UpdateShellShockVisionSet(const shellshock_parms_t *parms, int localClientNum, int elapsed, int duration)
{
    cg_shellshock_t *ss = ShellShock(localClientNum);
    const char *naked = CG_GetVisionSetNaked(localClientNum);
    if (!parms->visionSet.name[0]) {
        // This shock names no vision set, but an earlier one may have left its own active; that
        // one is faded back over the default time.
        if (ss->visionSetActive) {
            ss->visionSetActive = 0;
            CG_SetVisionSet(localClientNum, VISIONSETMODE_NAKED, VISIONSETLERP_TO_SMOOTH, naked, kDefaultVisionOutMs);
        }
        return;
    }
    if (elapsed < duration && !ss->visionSetActive) {
        ss->visionSetActive = 1;
        CG_SetVisionSet(localClientNum, VISIONSETMODE_NAKED, VISIONSETLERP_TO_SMOOTH, parms->visionSet.name,
                        parms->visionSet.inTime);
    } else if (elapsed >= duration && ss->visionSetActive) {
        ss->visionSetActive = 0;
        CG_SetVisionSet(localClientNum, VISIONSETMODE_NAKED, VISIONSETLERP_TO_SMOOTH, naked, parms->visionSet.outTime);
    }
}

// Shared by the update and the drawing, so both leave out the shock view in the same camera modes.
bool ShockViewShown(int localClientNum)
{
    return !Demo_IsThirdPersonCamera() && !Demo_IsFreeCamera() && !CG_IsKillCamActive(localClientNum);
}

// Eases a weight along a sine from 1 down to 0 as time runs out: 250 of 1000 ms left gives about
// 0.15, 500 gives 0.5. A fade time of 0 or less means full weight.
float SmoothStepOf(int remaining, int fadeTime)
{
    float x = fadeTime > 0 ? static_cast<float>(remaining) / static_cast<float>(fadeTime) : 1.0f;
    if (x > 1.0f)
        x = 1.0f;
    return (std::sin((x - 0.5f) * static_cast<float>(M_PI)) + 1.0f) * 0.5f;
}

// The time left of a running screen effect; 0 (and the effect off) when it does not run.
int ScreenEffectRemaining(CgameGlobals *cgameGlob, int startTime, int duration)
{
    // Summed in 64 bits because start plus duration can pass the int range; the result is capped
    // on return.
    const int64_t remaining = static_cast<int64_t>(startTime) + duration - cgameGlob->time;
    if (!startTime || duration <= 0 || remaining <= 0) {
        cgameGlob->shellshock.screenEffectActive = 0;
        return 0;
    }
    return remaining > INT32_MAX ? INT32_MAX : static_cast<int>(remaining);
}

} // namespace

// 1 is the resting value that CG_EndShellShockKick also restores; a zeroed field would not be
// neutral.
void CG_InitShellShock(int localClientNum)
{
    ShellShock(localClientNum)->lookSensitivityScale = 1.0f;
}

// Only records the shock; the effects follow from CG_UpdateShellShock. The parameters are kept by
// pointer, so they must outlive their use here.
CgameGlobals *CG_StartShellShock(CgameGlobals *cgameGlob, const shellshock_parms_t *parms, int start, int duration)
{
    cgameGlob->shellshock.parms = parms;
    cgameGlob->shellshock.startTime = start;
    cgameGlob->shellshock.duration = duration;
    return cgameGlob;
}

void CG_UpdateShellShock(int localClientNum, const shellshock_parms_t *parms, int start, int duration)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob);
    const int64_t elapsed = static_cast<int64_t>(cgameGlob->time) - start;
    // Start and duration come from the server: a shock that cannot run stops like one that ended.
    if (!parms || !start || elapsed < 0 || elapsed > INT32_MAX || duration < 0) {
        DeactivateShockEnvironment(0);
        CG_StopShellShock(localClientNum);
        return;
    }
    const int e = static_cast<int>(elapsed);
    // Sound comes before the camera check because it goes on while the shock view is hidden.
    UpdateShellShockSound(e, parms, localClientNum, duration);
    if (ShockViewShown(localClientNum)) {
        UpdateShellShockLook(e, parms, localClientNum, duration);
        UpdateShellShockViewKick(localClientNum, duration, parms, e);
        UpdateShellShockVisionSet(parms, localClientNum, e, duration);
        return;
    }
    // With the view hidden, the look limits, tilt and screen effect are reset on every frame. They
    // come back by themselves if the view is shown again before the shock ends, since each is
    // worked out from elapsed time.
    CG_EndShellShockKick(localClientNum);
    CG_ClearViewTilt(localClientNum);
    CG_ClearScreenEffect(localClientNum);
}

// Needs a next snapshot, as the shock is read from its player state.
void CG_FrameShellShock(int localClientNum)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob && cgameGlob->nextSnap);
    const player_state_t &ps = cgameGlob->nextSnap->ps;
    int index = 0;
    // Without a valid index the last start and duration are kept and paired with record 0.
    int start = cgameGlob->shellshock.startTime;
    int duration = cgameGlob->shellshock.duration;
    // The index comes from the server; one outside the records names no shock of its own.
    if (ps.shellshockIndex > 0 && ps.shellshockIndex < SHELLSHOCK_PARMS_COUNT) {
        index = ps.shellshockIndex;
        start = ps.shellshockTime;
        duration = ps.shellshockDuration;
    }
    CG_StartShellShock(cgameGlob, BG_GetShellshockParms(index), start, duration);
    CG_UpdateShellShock(localClientNum, cgameGlob->shellshock.parms, cgameGlob->shellshock.startTime,
                        cgameGlob->shellshock.duration);
}

// True while the stored shock has time left and its blend is the flashed type. The end time is
// summed in 64 bits to avoid overflow.
bool CG_IsFlashbanged(int localClientNum)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob)
        return false;
    const cg_shellshock_t &ss = cgameGlob->shellshock;
    return ss.parms && static_cast<int64_t>(ss.startTime) + ss.duration > cgameGlob->time &&
           ss.parms->screenBlend.type == SHELLSHOCK_VIEWTYPE_FLASHED;
}

// Reads the current snapshot, not the next one. The perk hides the effect whether the player or
// the view weapon has it.
bool CG_ShouldShowFlashbangEffect(int localClientNum)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob || !cgameGlob->snap)
        return false;
    const player_state_t &ps = cgameGlob->snap->ps;
    if (BG_HasPerk(ps.perks, kPerkFlashProtection) ||
        BG_WeaponHasPerk(CG_GetPlayerViewWeapon(&ps, localClientNum), kPerkFlashProtection))
        return false;
    // A ratio of exactly 0.25 still shows the effect.
    return !(ps.visionSetLerpRatio < 0.25f);
}

void CG_DrawShellshockBlend(int localClientNum)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob);
    const cg_shellshock_t &ss = cgameGlob->shellshock;
    static DvarLookup s_draw{"cg_drawShellshock"};
    const dvar_t *draw = Dvar_FindCached(&s_draw);
    // A missing dvar counts as on; only one that is set to false stops the drawing.
    if (!ss.parms || (draw && !Dvar_GetBool(draw)) || !ShockViewShown(localClientNum))
        return;
    const shellshock_screen_blend_t &blend = ss.parms->screenBlend;
    if (blend.type == SHELLSHOCK_VIEWTYPE_BLURRED) {
        const cg_screen_fade_parms_t fade = {blend.blurredFadeTime, blend.blurredEffectTime};
        CG_UpdateScreenEffectFade(localClientNum, &fade, ss.startTime, ss.duration);
    } else if (blend.type == SHELLSHOCK_VIEWTYPE_FLASHED) {
        const cg_screen_blend_parms_t flash = {blend.flashWhiteFadeTime, blend.flashShotFadeTime};
        CG_UpdateScreenEffectBlend(localClientNum, &flash, ss.startTime, ss.duration);
    }
}

void CG_EnableScreenEffect(int localClientNum)
{
    // One local client: the effect always covers the full screen.
    CG_RequestSaveScreen(localClientNum);
}

// The first frame only saves the screen and raises screenEffectActive. Later frames request the
// blend and then save again, so each blend has an earlier saved screen to work with.
bool CG_UpdateScreenEffectFade(int localClientNum, const cg_screen_fade_parms_t *parms, int startTime, int duration)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob && parms);
    cg_shellshock_t &ss = cgameGlob->shellshock;
    const int remaining = ScreenEffectRemaining(cgameGlob, startTime, duration);
    if (remaining <= 0)
        return false;
    if (ss.screenEffectActive) {
        int intensity = parms->value;
        // Fades the strength in a straight line and rounds it: a value of 500 with 250 of 1000 ms
        // left gives 125.
        if (remaining < parms->fadeTime)
            intensity = static_cast<int>(std::lround(static_cast<double>(parms->value) * static_cast<double>(remaining) /
                                                     static_cast<double>(parms->fadeTime)));
        const cg_refdef_t &r = cgameGlob->refdef;
        CG_RequestBlurredBlend(intensity, static_cast<float>(r.x), static_cast<float>(r.y),
                               static_cast<float>(r.width), static_cast<float>(r.height), localClientNum);
    }
    CG_EnableScreenEffect(localClientNum);
    ss.screenEffectActive = 1;
    return true;
}

// Unlike the blur, this saves the screen once, on the first frame, and later frames blend with two
// weights that fade at their own rates.
bool CG_UpdateScreenEffectBlend(int localClientNum, const cg_screen_blend_parms_t *parms, int startTime,
                                int duration)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob && parms);
    cg_shellshock_t &ss = cgameGlob->shellshock;
    const int remaining = ScreenEffectRemaining(cgameGlob, startTime, duration);
    if (remaining <= 0)
        return false;
    if (ss.screenEffectActive) {
        const cg_refdef_t &r = cgameGlob->refdef;
        CG_RequestFlashedBlend(localClientNum, SmoothStepOf(remaining, parms->fadeTime1), SmoothStepOf(remaining, parms->fadeTime2),
                               static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.width),
                               static_cast<float>(r.height));
    } else {
        CG_EnableScreenEffect(localClientNum);
    }
    ss.screenEffectActive = 1;
    return true;
}

// Turns the view axes by the kick tilt. It changes refdef in place, so it must run once for each
// freshly built view; a second call would tilt it again.
void CG_ApplyViewTilt(CgameGlobals *cgameGlob)
{
    const float a = cgameGlob->shellshock.viewTilt[0];
    const float b = cgameGlob->shellshock.viewTilt[1];
    if (a == 0.0f && b == 0.0f)
        return;
    vec3_t tilt[3];
    // The tilted forward direction in view space. Its first part is 1 before normalizing, so it
    // can never be parallel to up and the cross product below never collapses to zero.
    tilt[0][0] = 1.0f;
    tilt[0][1] = a;
    tilt[0][2] = b;
    Vec3Normalize(tilt[0]);
    const vec3_t up = {0.0f, 0.0f, 1.0f};
    // Gives (-a, 1, 0) scaled by the length of the forward vector. With a = 0.1 and b = 0, forward
    // is about (0.995, 0.1, 0) and this axis (-0.1, 0.995, 0).
    Vec3Cross(up, tilt[0], tilt[1]);
    Vec3Normalize(tilt[1]);
    Vec3Cross(tilt[0], tilt[1], tilt[2]);
    // Collected separately because each new axis needs all three old ones; writing straight into
    // viewaxis would mix the two.
    vec3_t axis[3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            axis[i][j] = tilt[i][0] * cgameGlob->refdef.viewaxis[0][j] + tilt[i][1] * cgameGlob->refdef.viewaxis[1][j] +
                         tilt[i][2] * cgameGlob->refdef.viewaxis[2][j];
        }
    }
    for (int i = 0; i < 3; ++i)
        Vec3Copy(axis[i], cgameGlob->refdef.viewaxis[i]);
}

void CG_StopShellShockSound(int localClientNum)
{
    cg_shellshock_t *ss = ShellShock(localClientNum);
    // Done before the early return, so the duck is lifted even when no loop was started.
    DuckShock("default");
    if (!ss->endSoundPending)
        return;
    ss->endSoundPending = 0;
    if (ss->parms) {
        // This end sound belongs to no entity and gets a fixed origin, whereas the one in
        // UpdateShellShockSound follows the player.
        const float origin[3] = {0.0f, 0.0f, 0.0f};
        PlayShockAlias(ss->parms->sound.end, 0, CG_MakeSoundEntHandle(localClientNum, ENTITYNUM_NONE), origin);
    }
}

void CG_EndShellShockKick(int localClientNum)
{
    ShellShock(localClientNum)->lookSensitivityScale = 1.0f;
    CL_SetLookControlLimits(localClientNum, 0.0f, 0.0f);
}

void CG_ClearViewTilt(int localClientNum)
{
    cg_shellshock_t *ss = ShellShock(localClientNum);
    ss->viewTilt[0] = ss->viewTilt[1] = 0.0f;
}

void CG_ClearScreenEffect(int localClientNum)
{
    // With the flag down, the next effect saves a new screen before it blends.
    ShellShock(localClientNum)->screenEffectActive = 0;
}

// Ends the effects but leaves parms, start time and duration in place. Calling it twice plays no
// second end sound, since the first call clears the pending flag.
void CG_StopShellShock(int localClientNum)
{
    CG_StopShellShockSound(localClientNum);
    CG_EndShellShockKick(localClientNum);
    CG_ClearViewTilt(localClientNum);
    CG_ClearScreenEffect(localClientNum);
}
