/*
 * Keeps the screen effects of the local clients and draws the full-screen overlays. A blur is
 * armed by CG_SetScreenBlur or CG_SetScreenBlurFlash, moved along by CG_UpdateScreenBlur and read
 * through CG_GetScreenBlur, all on one record per local client. Burning and electrified states
 * record their times and switch an effect on or off. CG_DrawFullScreenOverlays draws at most one
 * built-in overlay in pass 0, then the script overlays of the requested pass. The LUT and fog
 * banks live in the client game's globals, and the fog bank steers the search for the volume
 * around the view.
 */
#include "cgame_mp/cg_screen_effects_mp.h"

#include <cmath>
#include <cstdint>

#include "bgame/bg_entity_state.h"
#include "cgame/cg_dof.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_view_queries.h"
#include "cgame/cg_weapon_queries.h"
#include "cgame_mp/cg_crosshair_mp.h"
#include "cgame/cscr_filters.h"
#include "client/cl_cgame.h"
#include "client/cl_draw.h"
#include "client/cl_scrplace.h"
#include "client/client.h"
#include "gfx_d3d/r_fog.h"
#include "gfx_d3d/r_gfxworld.h"
#include "gfx_d3d/r_material.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "ui/ui_draw.h"
#include "universal/memtrack.h"
#include "win32/win_critsect.h"

namespace {

constexpr int32_t kLinkFlagsViewLocked = 4;
constexpr float kEmpOverlayAlpha = 0.3f;
constexpr int kBlurValuePriority = 1;
constexpr int kTrackHud = 11;
// The script vectors 0..3 of the code constants carry a script overlay's sixteen values.
constexpr int kScriptVector0 = 169;
constexpr int kOverlayConstantVectors = CSCR_FILTER_CONSTANTS / 4;
constexpr int kFullScreenAlign = 4;
constexpr int kCentreAlign = 2;

struct LocalScreenState {
    CgTimedScreenState burning;
    CgTimedScreenState electrified;
};

LocalScreenState s_state[MAX_LOCAL_CLIENTS];
// Zeroed at start, which reads as free: priority 0 and no start time.
CgScreenBlur s_screenBlur[MAX_LOCAL_CLIENTS];

// The range check for the blur functions; they treat null as nothing to do or no blur.
CgScreenBlur *BlurOf(int localClientNum)
{
    if (localClientNum < 0 || localClientNum >= MAX_LOCAL_CLIENTS)
        return nullptr;
    return &s_screenBlur[localClientNum];
}
// One value for the whole process, unlike the fog bank, which is kept per local client.
int s_worldFogScriptId;

LocalScreenState *StateOf(int localClientNum)
{
    if (localClientNum < 0 || localClientNum >= MAX_LOCAL_CLIENTS)
        return nullptr;
    return &s_state[localClientNum];
}

// The client game's records of a local client; none out of range or before the client game.
CgameGlobals *GlobalsOf(int localClientNum)
{
    return StateOf(localClientNum) ? CG_GetLocalClientGlobals(localClientNum) : nullptr;
}

int GameTime(int localClientNum)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    return cgameGlob ? cgameGlob->time : 0;
}

// Start and progress of a blur must be read from the same clock, so timeBase has to be set before
// this is called.
int BlurNow(int localClientNum, const CgScreenBlur &blur)
{
    return blur.timeBase == 1 ? Sys_Milliseconds() : GameTime(localClientNum);
}

// The view's blur radius now; a value that is not a finite non-negative radius counts as none.
float ViewBlurRadius(int localClientNum)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob)
        return 0.0f;
    const float radius = cgameGlob->refdef.blurRadius;
    return std::isfinite(radius) && radius >= 0.0f ? radius : 0.0f;
}

// A start plus a duration from outside, held within an int.
int32_t EndTime(int32_t start, int64_t duration)
{
    // Added in 64 bits: 2147483000 plus 1000 would overflow an int and is held at 2147483647. Only
    // the upper end is checked, as the callers pass no negative duration.
    const int64_t end = static_cast<int64_t>(start) + duration;
    return end > INT32_MAX ? INT32_MAX : static_cast<int32_t>(end);
}

// Overwrites a state that is already running. A negative duration counts as 0, so the end never
// lies before the start.
void StartTimedState(int localClientNum, CgTimedScreenState &state, int durationMs)
{
    state.startTime = GameTime(localClientNum);
    state.endTime = EndTime(state.startTime, durationMs > 0 ? durationMs : 0);
    state.localClientNum = localClientNum;
}

void StopTimedState(CgTimedScreenState &state)
{
    state.startTime = 0;
    state.endTime = 0;
    // An idle record names the primary or first local client, not the one it was stopped for.
    state.localClientNum = Com_LocalClients_GetPrimaryOrFirst();
}

const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};

// Expects four vectors and writes them to constants 169 to 172. The overlays share these slots, so
// the call belongs directly before the draw that uses them.
void SetOverlayConstants(const float (*constants)[4])
{
    for (int v = 0; v < kOverlayConstantVectors; ++v) {
        const float *c = constants[v];
        CL_SetCustomConstant(static_cast<uint16_t>(kScriptVector0 + v), c[0], c[1], c[2], c[3]);
    }
}

bool EmpOverlayApplies(int localClientNum, const player_state_t &ps)
{
    // A remote-controlled or locked view keeps a clear picture even while the EMP is active.
    return CG_IsEmpActive(localClientNum) && !Com_SessionMode_IsZombiesGame() &&
           !(static_cast<uint32_t>(ps.eFlags2) & EF2_REMOTE_CONTROL) && !(ps.linkFlags & kLinkFlagsViewLocked);
}

// The thermal picture inside the scope: the scope's rectangle on the real screen, sampling the
// same part of the full-screen material, fading in with the scope.
void DrawInfraredOverlay(int localClientNum, const CgameGlobals &cgameGlob, const ScreenPlacement &placement)
{
    const float *rect = cgameGlob.hudState.scopeOverlayRect;
    // Copied because ScrPlace_ApplyRect changes the values in place, and the rectangle in the HUD
    // state must stay in its own units.
    float x = rect[0];
    float y = rect[1];
    float w = rect[2];
    float h = rect[3];
    ScrPlace_ApplyRect(&placement, &x, &y, &w, &h, kCentreAlign, kCentreAlign);
    const float screenW = placement.viewportSize[0];
    const float screenH = placement.viewportSize[1];
    // Written as a negation so that NaN is refused along with zero and negative sizes, before the
    // divisions below.
    if (!(screenW > 0.0f) || !(screenH > 0.0f))
        return;
    float zoom = 0.0f;
    CG_GetAdsOverlayFrac(&cgameGlob, &zoom);
    const Weapon weapon = CG_GetPlayerViewWeapon(&cgameGlob.predictedPlayerState, localClientNum);
    const float fade = zoom / CG_GetAdsOverlayAlphaScale(weapon);
    // Squaring makes the picture appear late in the zoom: a fade of 0.5 gives an alpha of 0.25.
    const float colour[4] = {1.0f, 1.0f, 1.0f, fade * fade};
    // The texture coordinates are the rectangle as fractions of the viewport: x 480 and width 960
    // on a 1920 wide view sample 0.25 to 0.75.
    CL_DrawStretchPicPhysical(x, y, w, h, x / screenW, y / screenH, (x + w) / screenW, (y + h) / screenH, colour,
                             cgameGlob.hudState.infraredOverlayMaterial);
}

// The first of the EMP static, the infrared view, a pending one-shot overlay and the static
// overlay that applies; a one-shot overlay draws once.
void DrawMainPassOverlay(int localClientNum, CgameGlobals &cgameGlob, const ScreenPlacement &placement)
{
    CgHudGlobals &hud = cgameGlob.hudState;
    // The order of the tests is the priority. If the EMP material is not available, the search
    // goes on to the next overlay instead of leaving the screen bare.
    if (EmpOverlayApplies(localClientNum, cgameGlob.predictedPlayerState)) {
        if (Material *material = Material_RegisterHandle("emp_filter_overlay", 7, false, -1)) {
            static const float colour[4] = {1.0f, 1.0f, 1.0f, kEmpOverlayAlpha};
            UI_DrawHandlePic(&placement, 0.0f, 0.0f, 640.0f, 480.0f, kFullScreenAlign, kFullScreenAlign, colour,
                             material);
            return;
        }
    }
    if (CG_IsInfraredActive(localClientNum) && hud.infraredOverlayMaterial) {
        DrawInfraredOverlay(localClientNum, cgameGlob, placement);
        return;
    }
    // Reached only when neither EMP nor infrared has drawn, so a pending one-shot waits for them
    // to end.
    if (hud.oneShotOverlayPending && hud.oneShotOverlayMaterial) {
        SetOverlayConstants(hud.oneShotOverlayConstants);
        const float *rect = hud.scopeOverlayRect;
        UI_DrawHandlePic(&placement, rect[0], rect[1], rect[2], rect[3], kCentreAlign, kCentreAlign, kWhite,
                         hud.oneShotOverlayMaterial);
        // Cleared only after the draw, so the request is not lost while another overlay has the
        // screen.
        hud.oneShotOverlayPending = 0;
        return;
    }
    // Nothing is cleared here: the static overlay is drawn again for as long as its flag stays
    // set.
    if (hud.staticOverlayActive && hud.staticOverlayMaterial)
        UI_DrawHandlePic(&placement, 0.0f, 0.0f, 640.0f, 480.0f, kFullScreenAlign, kFullScreenAlign, kWhite,
                         hud.staticOverlayMaterial);
}

} // namespace

// Arms a ramp that CG_UpdateScreenBlur then carries out; currentBlur keeps its old value until
// that call. A duration of 0 puts the end at the start, so the update goes straight to endBlur.
void CG_SetScreenBlur(int localClientNum, int durationMs, float endBlur, int timeBase, int priority)
{
    CgScreenBlur *record = BlurOf(localClientNum);
    if (!record || durationMs < 0 || !std::isfinite(endBlur) || endBlur < 0.0f)
        return;
    CgScreenBlur &blur = *record;
    // An equal priority replaces the running blur; only a lower one is turned away.
    if (priority < blur.priority)
        return;
    // Must come before BlurNow, which picks the clock from this field.
    blur.timeBase = timeBase;
    blur.startTime = BlurNow(localClientNum, blur);
    blur.endTime = EndTime(blur.startTime, durationMs);
    // Starting at the radius the view has now lets the new ramp take over without a jump.
    blur.startBlur = ViewBlurRadius(localClientNum);
    blur.endBlur = endBlur;
    blur.priority = priority;
}

// Arms a ramp to 0 in game time. A start of 8 over 150 ms runs for 200 ms and stands at 4 after
// 100 ms.
void CG_SetScreenBlurFlash(int localClientNum, int durationMs, float startBlur)
{
    CgScreenBlur *record = BlurOf(localClientNum);
    if (!record || durationMs < 0 || !std::isfinite(startBlur) || startBlur < 0.0f)
        return;
    CgScreenBlur &blur = *record;
    if (blur.priority > 1)
        return;
    blur.startBlur = startBlur;
    blur.endBlur = 0.0f;
    blur.timeBase = 0;
    blur.startTime = GameTime(localClientNum);
    // The extra 50 ms give even a duration of 0 a ramp to run. The cast comes before the addition,
    // so the largest int does not overflow.
    blur.endTime = EndTime(blur.startTime, static_cast<int64_t>(durationMs) + 50);
    // Reads as 0 until the next CG_UpdateScreenBlur works out the first value.
    blur.currentBlur = 0.0f;
    blur.priority = 1;
}

// Drops a blur of any priority and takes effect at once, without waiting for an update. timeBase
// may stay as it is, since both ways of arming a blur set it before it is read.
void CG_ClearScreenBlur(int localClientNum)
{
    CgScreenBlur *record = BlurOf(localClientNum);
    if (!record)
        return;
    CgScreenBlur &blur = *record;
    blur.priority = 0;
    blur.startTime = 0;
    blur.endTime = 0;
    blur.startBlur = 0.0f;
    blur.endBlur = 0.0f;
    blur.currentBlur = 0.0f;
}

// Has the same priority as a flash, so of the two the later request wins.
void CG_SetBlurValue(int localClientNum, int timeMs, float blur)
{
    CG_SetScreenBlur(localClientNum, timeMs, blur, 0, kBlurValuePriority);
}

float CG_GetScreenBlur(int localClientNum)
{
    const CgScreenBlur *record = BlurOf(localClientNum);
    return record ? record->currentBlur : 0.0f;
}

void CG_RegisterScreenBlurStatic()
{
    track_static_alloc(s_screenBlur, sizeof(s_screenBlur), "s_screenBlur", kTrackHud);
}

// Points at the live record, not a copy, so its contents change with later updates.
const CgScreenBlur *CG_GetScreenBlurRecord(int localClientNum)
{
    return BlurOf(localClientNum);
}

void CG_UpdateScreenBlur(int localClientNum)
{
    CgScreenBlur *record = BlurOf(localClientNum);
    if (!record)
        return;
    CgScreenBlur &blur = *record;
    // An idle record keeps currentBlur, so a ramp that ended at a non-zero value goes on blurring
    // until it is replaced or cleared.
    if (!blur.startTime)
        return;
    const int now = BlurNow(localClientNum, blur);
    // Inside this range the end lies after the start, so the division cannot be by zero. From 1000
    // to 1500 ms with blur 2 to 10, time 1250 gives t 0.5 and a blur of 6.
    if (now < blur.endTime && now >= blur.startTime) {
        const float t = static_cast<float>(now - blur.startTime) / static_cast<float>(blur.endTime - blur.startTime);
        blur.currentBlur = blur.startBlur + (blur.endBlur - blur.startBlur) * t;
        return;
    }
    // At or past the end (or a clock that ran backwards past the start): the end value holds.
    blur.currentBlur = blur.endBlur;
    // Releasing the record lets a request of lower priority in again.
    blur.startTime = 0;
    blur.endTime = 0;
    blur.priority = 0;
}

// Records the times, then switches the effect on; CG_StopBurning is the counterpart that switches
// it off. A local client out of range changes nothing, the effect included.
void CG_StartBurning(int localClientNum, int durationMs)
{
    LocalScreenState *state = StateOf(localClientNum);
    if (!state)
        return;
    StartTimedState(localClientNum, state->burning, durationMs);
    CG_SetBurningFx(localClientNum, true);
    Com_Printf(CON_CHANNEL_FX, "Player %d burning for %d (ms) at time: %d\n", localClientNum, durationMs,
               state->burning.startTime);
}

void CG_StopBurning(int localClientNum)
{
    LocalScreenState *state = StateOf(localClientNum);
    if (!state)
        return;
    StopTimedState(state->burning);
    CG_SetBurningFx(localClientNum, false);
    // The time is read afresh because StopTimedState has already zeroed the record.
    Com_Printf(CON_CHANNEL_FX, "Player %d no longer burning at time: %d\n", localClientNum, GameTime(localClientNum));
}

// Works like CG_StartBurning but on a record of its own, so both states can run at once.
void CG_StartElectrified(int localClientNum, int durationMs)
{
    LocalScreenState *state = StateOf(localClientNum);
    if (!state)
        return;
    StartTimedState(localClientNum, state->electrified, durationMs);
    CG_SetElectrifiedFx(localClientNum, true);
    Com_Printf(CON_CHANNEL_FX, "Player %d electrified for %d (ms) at time: %d\n", localClientNum, durationMs,
               state->electrified.startTime);
}

void CG_StopElectrified(int localClientNum)
{
    LocalScreenState *state = StateOf(localClientNum);
    if (!state)
        return;
    StopTimedState(state->electrified);
    CG_SetElectrifiedFx(localClientNum, false);
    Com_Printf(CON_CHANNEL_FX, "Player %d no longer electrified at time: %d\n", localClientNum,
               GameTime(localClientNum));
}

// Null only for a local client out of range; a stopped state is still returned, with both times 0.
const CgTimedScreenState *CG_GetBurningState(int localClientNum)
{
    const LocalScreenState *state = StateOf(localClientNum);
    return state ? &state->burning : nullptr;
}

const CgTimedScreenState *CG_GetElectrifiedState(int localClientNum)
{
    const LocalScreenState *state = StateOf(localClientNum);
    return state ? &state->electrified : nullptr;
}

bool CG_IsScreenOverlaySuppressed(int localClientNum)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    // All three must hold; the flag alone does not suppress anything outside a remote view.
    return cgameGlob && CG_IsRemoteViewActive(localClientNum) && cgameGlob->hudState.overlaySuppression;
}

void CG_DrawFullScreenOverlays(int localClientNum, int pass)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob || CG_DvarInt("cl_paused", 0) != 0 || CL_GetLocalClientMigrationState(localClientNum) != 0)
        return;
    const ScreenPlacement *placement = ScrPlace_GetView(localClientNum);
    if (!placement)
        return;
    CgHudGlobals &hud = cgameGlob->hudState;
    // A remote view that hides the overlays hides them while the scope is up as well.
    const bool scopeAllows = !CG_IsAdsOverlayShown(localClientNum) || !hud.overlaySuppression || pass == 1;
    // With the suppression flag set, a shown scope or a remote view is enough to skip the built-in
    // overlay.
    if (pass == 0 && scopeAllows && !CG_IsScreenOverlaySuppressed(localClientNum))
        DrawMainPassOverlay(localClientNum, *cgameGlob, *placement);
    // Drawn after the built-in overlay and in array order, so later entries lie on top. The
    // suppression flag does not affect them; sortIndex alone decides the pass.
    for (const CScrOverlay &overlay : cgameGlob->scriptFilters.overlays) {
        if (!overlay.enabled || !overlay.material || overlay.sortIndex != pass)
            continue;
        // The flat array is read as rows of four floats, and loaded anew per overlay because the
        // slots are shared.
        SetOverlayConstants(reinterpret_cast<const float(*)[4]>(overlay.constants));
        UI_DrawHandlePic(placement, 0.0f, 0.0f, 640.0f, 480.0f, kFullScreenAlign, kFullScreenAlign, kWhite,
                         overlay.material);
    }
}

// Keeps the low 16 bits only, so 65537 is stored as 1. Without client-game globals the value is
// dropped, not kept for later.
void CG_SetLutVolumeActiveBank(int localClientNum, int value)
{
    if (CgameGlobals *cgameGlob = GlobalsOf(localClientNum))
        cgameGlob->lutVolumeActiveBank = static_cast<uint16_t>(value);
}

void CG_SetLutScriptIndex(int localClientNum, int value)
{
    if (CgameGlobals *cgameGlob = GlobalsOf(localClientNum))
        cgameGlob->lutScriptIndex = static_cast<uint16_t>(value);
}

void CG_SetWorldFogScriptId(int id)
{
    s_worldFogScriptId = id;
}

// Returns the id last set, whatever the view's position; CG_GetWorldFogScriptId searches by
// position instead.
int CG_GetServerWorldFogScriptId()
{
    return s_worldFogScriptId;
}

// The bank is a set of bits that the volume search compares with the bits of the volumes, not an
// index.
void CG_SetWorldFogActiveBank(int localClientNum, int value)
{
    if (CgameGlobals *cgameGlob = GlobalsOf(localClientNum))
        cgameGlob->worldFogActiveBank = static_cast<uint16_t>(value);
}

uint16_t CG_GetLutVolumeActiveBank(int localClientNum)
{
    const CgameGlobals *cgameGlob = GlobalsOf(localClientNum);
    return cgameGlob ? cgameGlob->lutVolumeActiveBank : 0;
}

uint16_t CG_GetLutScriptIndex(int localClientNum)
{
    const CgameGlobals *cgameGlob = GlobalsOf(localClientNum);
    return cgameGlob ? cgameGlob->lutScriptIndex : 0;
}

// The fallback 0 has no bit set, so a search with it finds no volume.
uint16_t CG_GetWorldFogActiveBank(int localClientNum)
{
    const CgameGlobals *cgameGlob = GlobalsOf(localClientNum);
    return cgameGlob ? cgameGlob->worldFogActiveBank : 0;
}

int CG_FindWorldFogScriptId(const GfxWorldFogVolume *volumes, uint32_t volumeCount, const GfxWorldSpan &planes,
                            const float origin[3], uint32_t activeBank)
{
    // The result is an index into volumes, negative when none matches, so it must be tested before
    // it is used.
    const int found = R_FindWorldFogVolume(volumes, volumeCount, planes, origin, activeBank);
    return found < 0 ? -1 : volumes[found].scriptId;
}

int CG_GetWorldFogScriptId(int localClientNum)
{
    // Only local client 0 is looked up; the others get -1 through the null pointer.
    const CgameGlobals *cgameGlob = localClientNum == 0 ? CG_GetLocalClientGlobals(localClientNum) : nullptr;
    uint32_t count = 0;
    const GfxWorldSpan *planes = nullptr;
    const GfxWorldFogVolume *volumes = R_GetWorldFogVolumes(&count, &planes);
    // Must stay ahead of the call below: planes is null until the world supplies its volumes, and
    // it is dereferenced there.
    if (!cgameGlob || !volumes || !count)
        return -1;
    return CG_FindWorldFogScriptId(volumes, count, *planes, cgameGlob->refdef.vieworg,
                                   CG_GetWorldFogActiveBank(localClientNum));
}
