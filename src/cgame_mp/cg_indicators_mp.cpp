/*
 * Keeps a small list of grenade indicators and a damage flash for each local client, and draws
 * both, along with hit direction marks and, in zombies games, markers over downed or reviving
 * teammates. A grenade entity passes through a chain of filters and a range test before it becomes
 * a list entry; the draw pass then turns the stored world position into an angle around the screen
 * centre. Drawing does not empty the list, so it has to be cleared before it is filled again, or
 * old entries stay on screen. Hit marks are read from the client globals, and the flash state is
 * written by outside callers through a returned pointer. The range, brightness and alpha formulas
 * are separate functions that take plain numbers.
 */
#include "cgame_mp/cg_indicators_mp.h"

#include <algorithm>
#include <cmath>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "bgame/bg_weapon_props.h"
#include "cgame/cg_view_queries.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_media.h"
#include "cgame/cg_entity_record.h"
#include "cgame/cg_shellshock.h"
#include "cgame/cg_trace.h"
#include "cgame/cscr_mp_clientfields.h"
#include "cgame/cg_shoutcaster.h"
#include "cgame_mp/cg_crosshair_mp.h"
#include "cgame_mp/cg_local_mp.h"
#include "cgame_mp/cg_waypoints.h"
#include "client/client.h"
#include "cgame_mp/cg_drawtools.h"
#include "client/cl_draw.h"
#include "client/cl_scrplace.h"
#include "demo/demo.h"
#include "demo/demo_camera.h"
#include "demo/demo_play.h"
#include "gfx_d3d/r_material.h"
#include "qcommon/com_localclients.h"
#include "qcommon/cm_traceresults.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/com_utils.h"
#include "qcommon/dvar.h"
#include "universal/com_vector.h"

namespace {

constexpr int32_t kOtherFlagsHideIndicators = 0x2000;
constexpr int32_t kOtherFlagsSpectating = 0x2;
constexpr int kPmSpectator = 5;
constexpr int32_t kLinkFlagsViewLocked = 4;
constexpr float kPi = 3.14159265358979f;
constexpr float kDegToRad = kPi / 180.0f;
constexpr int kExplosionFlash = 2;
constexpr int kCursorHintThrowBack = 7;
constexpr float kCeilingAllowance = 70.0f;

// State for one local client. Only the first grenadeCount elements of grenades hold current data;
// the rest may be left over from earlier fills.
struct LocalIndicators {
    CgGrenadeIndicator grenades[CG_MAX_GRENADE_INDICATORS];
    int grenadeCount;
    CgDamageFlash flash;
};

LocalIndicators s_local[MAX_LOCAL_CLIENTS];

LocalIndicators *LocalOf(int localClientNum)
{
    // An index out of range gives null rather than another client's slot, so callers have to test
    // the result before using it.
    if (localClientNum < 0 || localClientNum >= MAX_LOCAL_CLIENTS)
        return nullptr;
    return &s_local[localClientNum];
}

// The frame's 2-D globals when there is a snapshot to draw from.
const CgameGlobals *DrawableGlobals(int localClientNum)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    // The result is null both when the globals are missing and when there is no next snapshot, so
    // one test by the caller covers both.
    return cgameGlob && cgameGlob->nextSnap ? cgameGlob : nullptr;
}

// The indicator colours are four-float settings; a colour setting is read as one.
void DvarColour(const char *name, float colour[4])
{
    // When the setting does not exist, colour keeps what the caller put there. Callers therefore
    // load a default before the call.
    const dvar_t *dvar = CG_FindDvar(name);
    if (!dvar)
        return;
    if (dvar->type == DVAR_TYPE_COLOR)
        Dvar_GetColor(dvar, colour);
    else
        Dvar_GetVec4(dvar, colour);
}

void DvarVec2(const char *name, float value[2])
{
    // As with the colours, a missing setting leaves value untouched, so the caller's initial
    // numbers act as the default.
    if (const dvar_t *dvar = CG_FindDvar(name))
        Dvar_GetVec2(dvar, value);
}

void ScreenCentre(const ScreenPlacement *placement, float *x, float *y)
{
    *x = placement->viewportOrigin[0] + placement->viewportSize[0] * 0.5f;
    *y = placement->viewportOrigin[1] + placement->viewportSize[1] * 0.5f;
}

// A demo played through its third-person or free camera shows no hits of the recorded player.
bool DemoCameraAway()
{
    return Demo_IsPlaying() && (Demo_IsThirdPersonCamera() || Demo_IsFreeCamera());
}

// Where the indicators ring: the screen centre, or the scope's centre while a scoped weapon is
// zoomed in; false when the scope hides them (inScopeDvar off).
bool IndicatorCentre(const CgameGlobals *cgameGlob, const ScreenPlacement *placement, const char *inScopeDvar,
                     float *x, float *y)
{
    // The plain centre is written first, so x and y hold usable values even when the function
    // returns false.
    ScreenCentre(placement, x, y);
    float overlay = 0.0f;
    if (!CG_GetAdsOverlayFrac(cgameGlob, &overlay))
        return true;
    if (!CG_DvarBool(inScopeDvar, false))
        return false;
    float ox = 0.0f, oy = 0.0f;
    // The crosshair offset is in virtual units and the centre in real pixels, so the offset is
    // scaled on each axis before it is added.
    CG_GetCrosshairOffset(cgameGlob, &ox, &oy);
    *x += ox * placement->virtualToRealScale[0];
    *y += oy * placement->virtualToRealScale[1];
    return true;
}

// The anchor R virtual units from the centre at angle degrees, 0 being straight up.
void AnchorAt(const ScreenPlacement *placement, float cx, float cy, float angle, float radius, float *x, float *y)
{
    // Angles grow anticlockwise, the way yaw does, because the sine is subtracted from x. With
    // angle 90, radius 50 and a scale of 2, x is cx - 100 and y stays at cy, straight to the left.
    const float a = angle * kDegToRad;
    *x = cx - std::sin(a) * radius * placement->virtualToRealScale[0];
    *y = cy - std::cos(a) * radius * placement->virtualToRealScale[1];
}

void GrenadeColour(const CgGrenadeIndicator &entry, int timeMs, float colour[4])
{
    // A number setting: on when not 0.
    if (CG_DvarFloat("cg_hudGrenadeIndicatorFadeUp", 0.0f) != 0.0f) {
        // Both colours start as opaque white, which is what remains if the settings are missing.
        float start[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        float target[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        DvarColour("cg_hudGrenadeIndicatorStartColor", start);
        DvarColour("cg_hudGrenadeIndicatorTargetColor", target);
        for (int i = 0; i < 3; ++i)
            colour[i] = start[i] + (target[i] - start[i]) * entry.fadeIn;
        // Alpha follows closeness, since rangeAlpha is one minus the range factor. The floor of
        // 0.1 keeps a grenade at the very edge of its range faintly visible.
        colour[3] = std::clamp(entry.rangeAlpha, 0.1f, 1.0f);
    } else {
        const float lo = CG_DvarFloat("cg_hudGrenadePointerPulseMin", 0.85f);
        const float hi = CG_DvarFloat("cg_hudGrenadePointerPulseMax", 1.85f);
        const float freq = CG_DvarFloat("cg_hudGrenadePointerPulseFreq", 1.7f);
        colour[0] = colour[1] = colour[2] = 1.0f;
        // The sine is moved from -1..1 to 0..1 and then spread between lo and hi, with freq in
        // cycles per second because timeMs is divided by 1000. With the defaults the middle of the
        // wave is 1.35, which the clamp below cuts to 1, so the icon dims only near the trough of
        // 0.85.
        colour[3] = lo + (hi - lo) * 0.5f * (1.0f + std::sin(static_cast<float>(timeMs) * 2.0f * kPi / 1000.0f * freq));
    }
    // Settings can produce a value that is not finite; that is drawn as opaque instead of reaching
    // the renderer.
    colour[3] = std::isfinite(colour[3]) ? Clamp01(colour[3]) : 1.0f;
}

bool FragLike(int explosionType)
{
    // These values choose the speed limit and the icon in CG_AddGrenadeIndicator.
    // CG_GrenadeIndicatorRange tests the same three on its own, so a change here has to be made
    // there too.
    return explosionType == 0 || explosionType == 6 || explosionType == 7;
}

bool ValidEntity(int entityNum)
{
    return entityNum >= 0 && entityNum < CG_MAX_ENTITIES;
}

} // namespace

void CG_ClearGrenadeIndicators(int localClientNum)
{
    if (LocalIndicators *local = LocalOf(localClientNum)) {
        // Resetting the count is enough, as later additions overwrite the old elements. The damage
        // flash in the same struct is not touched.
        local->grenadeCount = 0;
    }
}

float CG_GetGrenadeIndicatorRangeFactor(int localClientNum, const centity_t *grenade, const WeaponDef *weapDef)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob || !grenade || !weapDef)
        return 0.0f;
    vec3_t reference, delta;
    // The same reference point is used when drawing, so the range test and the direction shown
    // agree while the player rides or looks through another entity.
    CG_GetGrenadeIndicatorOrigin(localClientNum, reference);
    Vec3Sub(grenade->pose.origin, reference, delta);
    // No weapon field asks to always show the indicator: only the explosion type decides.
    const float range = CG_GrenadeIndicatorRange(
        weapDef->projExplosionType, false, CG_IsHardcoreMode(localClientNum),
        static_cast<float>(weapDef->indicatorRadius), static_cast<float>(weapDef->explosionRadius),
        CG_DvarFloat("cg_hudGrenadeIconMaxRangeFrag", 256.0f), CG_DvarFloat("cg_hudGrenadeIconMaxRangeFlash", 500.0f));
    const float maxHeight = CG_DvarFloat("cg_hudGrenadeIconMaxHeight", 104.0f);
    // A negative limit means no upper bound. It stays that way for stickiness 1 and 2 and for
    // grenades level with or below the reference. Otherwise the smaller sum wins: with a view
    // height of 60, a maximum height of 104 and a ceiling height of 80, the limit is min(164, 150)
    // = 150.
    float aboveLimit = -1.0f;
    if (weapDef->stickiness != 1 && weapDef->stickiness != 2 && delta[2] > 0.0f)
        aboveLimit = std::min(cgameGlob->predictedPlayerState.viewHeightCurrent + maxHeight,
                              CG_GetCeilingHeight(cgameGlob) + kCeilingAllowance);
    return CG_GrenadeIndicatorRangeFactor(delta, range, maxHeight, aboveLimit);
}

// Returns true only when an entry was really stored. The tests only read state, so a rejected
// entity leaves the list as it was.
bool CG_AddGrenadeIndicator(int localClientNum, const centity_t *cent)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob || !cent || cent->nextState.eType != ET_MISSILE || !cgameGlob->nextSnap)
        return false;
    // The velocity comes from the snapshot: one that is not finite shows nothing.
    const float *velocity = cent->nextState.lerp.pos.trDelta;
    if (!std::isfinite(velocity[0]) || !std::isfinite(velocity[1]) || !std::isfinite(velocity[2]))
        return false;
    const player_state_t &ps = cgameGlob->predictedPlayerState;
    // A missile linked to the local player gets no indicator.
    if (cent->linkInfo && cent->linkInfo->linkEnt == ps.clientNum)
        return false;
    const LerpEntityStateMissile &missile = cent->nextState.lerp.u.missile;
    if (missile.forcedDud)
        return false;
    const WeaponDef *weapDef = BG_GetWeaponDef(cent->nextState.weapon);
    if (!weapDef)
        return false;
    if (weapDef->weaponType != WEAPTYPE_GRENADE && weapDef->weaponType != WEAPTYPE_PROJECTILE &&
        weapDef->weaponType != WEAPTYPE_MINE)
        return false;
    const int explosion = weapDef->projExplosionType;
    if ((!FragLike(explosion) && explosion != kExplosionFlash) || !weapDef->showIndicator)
        return false;
    const float rangeFactor = CG_GetGrenadeIndicatorRangeFactor(localClientNum, cent, weapDef);
    // The exact comparison with zero works because the range function returns either a literal 0
    // or at least 0.001.
    if (rangeFactor == 0.0f)
        return false;
    const int thrower = missile.parentClientNum;
    // Teammates' grenades are dropped unless scr_team_fftype is set. The player's own grenades
    // skip this test, as do those whose thrower is not a valid client number. Both numbers are
    // range checked because they index clientinfo. Team 0 does not count as a shared team.
    if (thrower >= 0 && thrower < CG_MAX_CLIENTS && thrower != ps.clientNum && ps.clientNum >= 0 &&
        ps.clientNum < CG_MAX_CLIENTS) {
        const int team = cgameGlob->clientinfo[ps.clientNum].team;
        if (team != 0 && cgameGlob->clientinfo[thrower].team == team && !CG_DvarInt("scr_team_fftype", 0))
            return false;
    }
    // Speeds are compared squared, which avoids a square root. Flash types must be almost at rest,
    // with a limit of 1, while frag-like ones use the setting: 20 gives 400, so a velocity of (12,
    // 16, 0) just passes.
    float limitSq = 1.0f;
    if (FragLike(explosion)) {
        const float maxSpeed = CG_DvarFloat("bg_maxGrenadeIndicatorSpeed", 20.0f);
        limitSq = maxSpeed * maxSpeed;
    }
    // A linked missile skips the speed test, so one attached to something that moves can still be
    // shown.
    if (!cent->linkInfo && Vec3LengthSq(velocity) > limitSq)
        return false;
    if (CG_GetGrenadeIndicatorCount(localClientNum) >= CG_MAX_GRENADE_INDICATORS)
        return false;
    const Material *icon = nullptr;
    if (FragLike(explosion)) {
        const snapshot_t *snap = cgameGlob->nextSnap;
        // The throw-back icon needs the hint to name this very entity; other grenades nearby keep
        // their normal icon.
        if (snap->ps.cursorHint == kCursorHintThrowBack && snap->ps.cursorHintEntIndex == cent->nextState.number)
            icon = CG_MediaScreenMaterial("hud_grenadethrowback");
        else if (weapDef->indicatorIcon)
            icon = weapDef->indicatorIcon;
        else
            icon = CG_MediaScreenMaterial("hud_grenadeicon");
    } else {
        if (!CG_DvarBool("cg_hudGrenadeIconEnabledFlash", false))
            return false;
        // The client media hold no icon of their own for flash bangs: the weapon's, else the default.
        icon = weapDef->indicatorIcon ? weapDef->indicatorIcon : CG_MediaScreenMaterial("hud_grenadeicon");
    }
    // Entities carry no fuse fade-in duration: the indicator shows at its full fade.
    return CG_AddGrenadeIndicatorEntry(localClientNum, cent->pose.origin, rangeFactor, 1.0f, icon);
}

bool CG_AddGrenadeIndicatorEntry(int localClientNum, const vec3_t origin, float rangeFactor, float fadeIn,
                                 const Material *material)
{
    LocalIndicators *local = LocalOf(localClientNum);
    // Written as a negated comparison so that a range factor that is not a number is refused along
    // with zero and negatives. The capacity test must come before the count is raised below.
    if (!local || !(rangeFactor > 0.0f) || local->grenadeCount >= CG_MAX_GRENADE_INDICATORS)
        return false;
    CgGrenadeIndicator &entry = local->grenades[local->grenadeCount++];
    Vec3Copy(origin, entry.origin);
    // The factor is 0 near the reference and 1 at full range, so it is turned round to make close
    // grenades the most opaque: 0.25 is stored as 0.75.
    entry.rangeAlpha = 1.0f - Clamp01(rangeFactor);
    entry.fadeIn = std::isfinite(fadeIn) ? Clamp01(fadeIn) : 1.0f;
    // Only the pointer is kept, so the material has to stay valid until the list is cleared.
    entry.material = material;
    return true;
}

int CG_GetGrenadeIndicatorCount(int localClientNum)
{
    const LocalIndicators *local = LocalOf(localClientNum);
    return local ? local->grenadeCount : 0;
}

const CgGrenadeIndicator *CG_GetGrenadeIndicators(int localClientNum)
{
    const LocalIndicators *local = LocalOf(localClientNum);
    // This points into the live list, not a copy. Read no further than
    // CG_GetGrenadeIndicatorCount, and expect the contents to change at the next clear and refill.
    return local ? local->grenades : nullptr;
}

float CG_GrenadeIndicatorRangeFactor(const vec3_t delta, float range, float maxHeight, float aboveLimit)
{
    if (!(range > 0.0f))
        return 0.0f;
    const float distSq = Vec3LengthSq(delta);
    const float rangeSq = range * range;
    // The negated form also rejects a distance that is not a number.
    if (!(distSq <= rangeSq))
        return 0.0f;
    // Depth below the reference is limited by maxHeight alone; aboveLimit applies only upwards,
    // and only when it is not negative.
    if (delta[2] < -maxHeight)
        return 0.0f;
    if (delta[2] > 0.0f && aboveLimit >= 0.0f && delta[2] > aboveLimit)
        return 0.0f;
    // The ratio is of squares, so half the range gives 0.25, not 0.5. The floor of 0.001 keeps a
    // grenade exactly at the reference apart from 0, which means out of range.
    return std::clamp(distSq / rangeSq, 0.001f, 1.0f);
}

// The order of the tests sets the priority. Other types get flashRange even in hardcore, unless
// alwaysShow sends them down the frag path. There, hardcore hides the indicator, then the weapon's
// own radius wins, then a fragRange of 0 switches it off, and last the larger radius is used: 256
// against 300 gives 300.
float CG_GrenadeIndicatorRange(int explosionType, bool alwaysShow, bool hardcore, float indicatorRadius,
                               float outerRadius, float fragRange, float flashRange)
{
    const bool fragLike = explosionType == 0 || explosionType == 6 || explosionType == 7;
    if (!fragLike && !alwaysShow)
        return flashRange;
    if (hardcore)
        return 0.0f;
    if (indicatorRadius > 0.0f)
        return indicatorRadius;
    if (fragRange == 0.0f)
        return 0.0f;
    return std::max(fragRange, outerRadius);
}

void CG_GetGrenadeIndicatorOrigin(int localClientNum, vec3_t out)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob) {
        Vec3Set(out, 0.0f, 0.0f, 0.0f);
        return;
    }
    const player_state_t &ps = cgameGlob->predictedPlayerState;
    // The player's origin is the fallback. The cases below overwrite it in turn, so a locked view
    // takes precedence over a ridden entity.
    Vec3Copy(ps.origin, out);
    // Riding: the ridden entity's origin.
    if ((ps.eFlags & EF_VEHICLE) && (ps.eFlags2 & EF2_REMOTE_CONTROL) && ps.clientNum >= 0 &&
        ps.clientNum < CG_MAX_CLIENTS) {
        const int ridden = cgameGlob->clientinfo[ps.clientNum].attachedVehEntNum;
        if (ValidEntity(ridden))
            Vec3Copy(CG_GetEntity(localClientNum, ridden)->pose.origin, out);
    }
    // Looking through an entity: its origin.
    if ((ps.linkFlags & kLinkFlagsViewLocked) && ValidEntity(ps.viewlocked_entNum))
        Vec3Copy(CG_GetEntity(localClientNum, ps.viewlocked_entNum)->pose.origin, out);
}

void CG_DrawGrenadeIndicators(int localClientNum)
{
    const LocalIndicators *local = LocalOf(localClientNum);
    const CgameGlobals *cgameGlob = DrawableGlobals(localClientNum);
    if (!local || !cgameGlob || !local->grenadeCount || !CG_DvarBool("grenade_indicators_enabled", true))
        return;
    const player_state_t &ps = cgameGlob->predictedPlayerState;
    if (ps.otherFlags & kOtherFlagsHideIndicators)
        return;
    // A shoutcaster is exempt from the spectator test and still sees the indicators.
    if (!CG_IsShoutcaster(localClientNum) && (ps.pm_type == kPmSpectator || (ps.otherFlags & kOtherFlagsSpectating)))
        return;
    if (Demo_IsPlaying() && (Demo_IsGameHudHidden() || Demo_IsFreeCamera()))
        return;
    const ScreenPlacement *placement = ScrPlace_GetView(localClientNum);
    if (!placement)
        return;
    float cx = 0.0f, cy = 0.0f;
    if (!IndicatorCentre(cgameGlob, placement, "cg_hudGrenadeIconInScope", &cx, &cy))
        return;
    const bool dualPlay = CG_DvarBool("r_dualPlayActive", false);
    const float scale = dualPlay && CL_IsSplitscreenActive() ? 2.0f : 1.0f;
    // Dual play halves the icon's height.
    const float iconYScale = dualPlay ? 0.5f : 1.0f;
    const float radius = CG_DvarFloat("cg_hudGrenadeIconOffset", 50.0f);
    const float pw = CG_DvarFloat("cg_hudGrenadePointerWidth", 25.0f) * placement->virtualToRealScale[0] * scale;
    const float ph = CG_DvarFloat("cg_hudGrenadePointerHeight", 12.0f) * placement->virtualToRealScale[1] * scale;
    float pivot[2] = {12.0f, 27.0f};
    DvarVec2("cg_hudGrenadePointerPivot", pivot);
    // The pivot is the point of the pointer picture that lies on the anchor and about which it
    // turns. With the default sizes and a scale of 1, the picture spans -12 to 13 across and -27
    // to -15 down, so it stands clear of the anchor where the icon is centred.
    const float px = pivot[0] * placement->virtualToRealScale[0] * scale;
    const float py = pivot[1] * placement->virtualToRealScale[1] * scale;
    // The icon sizes are halved here because its corners are laid out on both sides of the anchor.
    const float iw = CG_DvarFloat("cg_hudGrenadeIconWidth", 25.0f) * placement->virtualToRealScale[0] * scale * 0.5f;
    const float ih = CG_DvarFloat("cg_hudGrenadeIconHeight", 25.0f) * placement->virtualToRealScale[1] * scale * 0.5f;
    const Material *pointer = Material_Register("hud_grenadepointer", 7, true, -1);
    vec3_t reference;
    CG_GetGrenadeIndicatorOrigin(localClientNum, reference);
    for (int i = 0; i < local->grenadeCount; ++i) {
        const CgGrenadeIndicator &entry = local->grenades[i];
        vec3_t rel;
        Vec3Sub(entry.origin, reference, rel);
        // The bearing is relative to the view: a grenade at yaw 100 seen with a view yaw of 10
        // gives 90, which AnchorAt places left of the centre.
        const float angle = AngleNormalize360(Vec3ToYaw(rel) - ps.viewangles[1]);
        float colour[4];
        GrenadeColour(entry, cgameGlob->time, colour);
        float ax = 0.0f, ay = 0.0f;
        AnchorAt(placement, cx, cy, angle, radius, &ax, &ay);
        const float pointerCorners[4][2] = {{-px, -py}, {pw - px, -py}, {pw - px, ph - py}, {-px, ph - py}};
        CG_DrawRotatedQuadPic(placement, ax, ay, pointerCorners, -angle, colour, pointer);
        const float iconCorners[4][2] = {
            {-iw, -ih * iconYScale}, {iw, -ih * iconYScale}, {iw, ih * iconYScale}, {-iw, ih * iconYScale}};
        // The icon shares the pointer's anchor but is drawn with no rotation, so it stays upright
        // while the pointer swings round.
        CG_DrawRotatedQuadPic(placement, ax, ay, iconCorners, 0.0f, colour, entry.material);
    }
}

float CG_DamageIndicatorBrightness(int elapsed, int duration)
{
    // The -1 tells the caller to skip the record. This test also keeps a duration of zero or less
    // away from the division below.
    if (elapsed <= 0 || elapsed >= duration)
        return -1.0f;
    // Full brightness holds for the first half and then falls in a straight line to zero. With a
    // duration of 1000, 500 gives 1 and 750 gives 0.5.
    return std::min(1.0f, 2.0f - 2.0f * static_cast<float>(elapsed) / static_cast<float>(duration));
}

bool CG_ShouldDrawDamageIndicators(int localClientNum)
{
    const CgameGlobals *cgameGlob = DrawableGlobals(localClientNum);
    if (!cgameGlob || DemoCameraAway() || CG_IsFlashbanged(localClientNum))
        return false;
    float overlay = 0.0f;
    if (CG_GetAdsOverlayFrac(cgameGlob, &overlay) && !CG_DvarBool("cg_hudDamageIconInScope", false))
        return false;
    const player_state_t &ps = cgameGlob->predictedPlayerState;
    if ((ps.linkFlags & kLinkFlagsViewLocked) || (ps.eFlags2 & (EF2_REMOTE_CONTROL | EF2_HUD_OFF)))
        return false;
    return ps.vehicleState.entity == ENTITYNUM_NONE;
}

void CG_DrawDamageDirectionIndicators(int localClientNum)
{
    if (!CG_ShouldDrawDamageIndicators(localClientNum))
        return;
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    const ScreenPlacement *placement = ScrPlace_GetView(localClientNum);
    if (!placement)
        return;
    float cx = 0.0f, cy = 0.0f;
    // The result can be ignored: the scope case that would return false was already refused by
    // CG_ShouldDrawDamageIndicators, using the same setting.
    IndicatorCentre(cgameGlob, placement, "cg_hudDamageIconInScope", &cx, &cy);
    const float hw = CG_DvarFloat("cg_hudDamageIconWidth", 32.0f) * 0.5f * placement->virtualToRealScale[0];
    const float top = CG_DvarFloat("cg_hudDamageIconOffset", 128.0f) * placement->virtualToRealScale[1];
    const float bottom = top + CG_DvarFloat("cg_hudDamageIconHeight", 64.0f) * placement->virtualToRealScale[1];
    // The corners are offsets from the centre with y growing downwards, so before rotation the
    // mark lies below the centre. That is where it stays when the record's yaw equals the view
    // yaw.
    const float corners[4][2] = {{-hw, top}, {hw, top}, {hw, bottom}, {-hw, bottom}};
    const Material *material =
        Material_Register(Com_SessionMode_IsZombiesGame() ? "hit_direction_zm" : "hit_direction", 7, true, -1);
    const float viewYaw = Vec3ToYaw(cgameGlob->refdef.viewaxis[0]);
    for (const cg_damage_indicator_t &record : cgameGlob->damageIndicators) {
        const float brightness = CG_DamageIndicatorBrightness(cgameGlob->time - record.startTime, record.duration);
        if (brightness < 0.0f || !std::isfinite(record.yaw))
            continue;
        // The fade is carried by the colour channels; alpha stays at 1 throughout.
        const float colour[4] = {brightness, brightness, brightness, 1.0f};
        CG_DrawRotatedQuadPic(placement, cx, cy, corners, viewYaw - record.yaw, colour, material);
    }
}

float CG_DamageFlashAlpha(int endTime, int now, float rate)
{
    if (now >= endTime || !std::isfinite(rate))
        return 0.0f;
    // The strength grows with the time left and is capped at 5, so alpha peaks at 0.7. With 1000
    // ms left and a rate of 1 it is 2, giving an alpha of 0.28. The absolute value makes the sign
    // of the rate irrelevant.
    const float intensity = std::min(std::fabs(static_cast<float>(endTime - now) * rate * 0.002f), 5.0f);
    return intensity * 0.2f * 0.7f;
}

CgDamageFlash *CG_GetDamageFlash(int localClientNum)
{
    LocalIndicators *local = LocalOf(localClientNum);
    // Callers get the stored flash itself, so what they write to the end time and rates is what
    // CG_DrawDamageFlash reads.
    return local ? &local->flash : nullptr;
}

void CG_DrawDamageFlash(int localClientNum)
{
    const LocalIndicators *local = LocalOf(localClientNum);
    const CgameGlobals *cgameGlob = DrawableGlobals(localClientNum);
    if (!local || !cgameGlob || DemoCameraAway())
        return;
    const float rate = CG_DvarBool("tu_isolateDamageFlash", false) ? local->flash.isolatedRate : local->flash.rate;
    const float alpha = CG_DamageFlashAlpha(local->flash.endTime, cgameGlob->time, rate);
    if (alpha <= 0.0f)
        return;
    const float colour[4] = {0.2f, 0.0f, 0.0f, alpha};
    const float w = static_cast<float>(cgameGlob->refdef.width);
    const float h = static_cast<float>(cgameGlob->refdef.height);
    // The quad overhangs the view by 10 pixels on every side: a width of 1920 is covered from -10
    // to 1930.
    CL_DrawStretchPicPhysical(-10.0f, -10.0f, w + 20.0f, h + 20.0f, 0.0f, 0.0f, 1.0f, 1.0f, colour,
                             Material_Register("white", 7, true, -1));
}

namespace {

constexpr int kPmLastStand = 7;
constexpr int kPmLastStandDead = 8;

// Which teammate of the local player gets a marker, and how it looks.
struct TeammateStatus {
    bool reviving;
    bool bleedingOut;
    float colour[4];
};

bool TeammateStatusOf(const cg_client_info_t &ci, int now, float bleedoutMs, TeammateStatus *out)
{
    *out = TeammateStatus{ci.beingRevived != 0, false, {1.0f, 1.0f, 1.0f, 1.0f}};
    // Being revived is tested first, so it wins over a running last stand and leaves the marker
    // white.
    if (out->reviving)
        return true;
    if (ci.lastStandStartTime > 0) {
        out->bleedingOut = true;
        const float elapsed = static_cast<float>(now - ci.lastStandStartTime);
        // The share of time left is clamped, so an overdue timer stays at 0. A bleedout time of
        // zero also gives 0 without dividing.
        const float left = bleedoutMs > 0.0f ? Clamp01(1.0f - elapsed / bleedoutMs) : 0.0f;
        // Red stays at 1 and blue is 0, so the marker goes from orange to pure red as green runs
        // out. At 15000 of 30000 ms, green is 0.35.
        out->colour[1] = 0.7f * left;
        out->colour[2] = 0.0f;
        return true;
    }
    return false;
}

} // namespace

void CG_DrawTeammateStatusMarkers(int localClientNum)
{
    const CgameGlobals *cgameGlob = DrawableGlobals(localClientNum);
    if (!cgameGlob || !Com_SessionMode_IsZombiesGame() || !CL_LocalClient_IsActive(localClientNum))
        return;
    const player_state_t &ps = cgameGlob->predictedPlayerState;
    if (ps.pm_type == kPmLastStand || ps.pm_type == kPmLastStandDead)
        return;
    const ScreenPlacement *placement = ScrPlace_GetView(localClientNum);
    if (!placement || ps.clientNum < 0 || ps.clientNum >= CG_MAX_CLIENTS)
        return;
    const float sx = placement->virtualToRealScale[0];
    const float sy = placement->virtualToRealScale[1];
    // Distances that may run in any screen direction use the mean of the two axis scales.
    const float a = (sx + sy) * 0.5f;
    const float iconW = CG_DvarFloat("waypointIconWidth", 36.0f) * sx;
    float iconH = CG_DvarFloat("waypointIconHeight", 36.0f) * sy;
    if (CG_DvarBool("r_dualPlayActive", false))
        iconH *= 0.5f;
    const float ptrW = CG_DvarFloat("waypointOffscreenPointerWidth", 25.0f) * sx;
    const float ptrH = CG_DvarFloat("waypointOffscreenPointerHeight", 12.0f) * sy;
    const float ptrDist = CG_DvarFloat("waypointOffscreenPointerDistance", 20.0f) * a;
    // The floor of 0.1 keeps the later division by alphaDist away from zero.
    const float alphaDist = std::max(CG_DvarFloat("waypointOffscreenDistanceThresholdAlpha", 30.0f) * a, 0.1f);
    // The pointer's centre lies ptrDist from the icon's, plus half its own height. Adding that to
    // the pads leaves room for it at the screen edge: at a scale of 1 the defaults give 26, making
    // the left pad 129.
    const float edge = ptrH * 0.5f + ptrDist;
    const float padLeft = CG_DvarFloat("waypointOffscreenPadLeft", 103.0f) * sx + edge;
    const float padRight = CG_DvarFloat("waypointOffscreenPadRight", 0.0f) * sx + edge;
    const float padTop = CG_DvarFloat("waypointOffscreenPadTop", 0.0f) * sy + edge;
    const float padBottom = CG_DvarFloat("waypointOffscreenPadBottom", 0.0f) * sy + edge;
    const float tweakY = CG_DvarFloat("waypointTweakY", 0.0f) * sy;
    const float offsetStand = CG_DvarFloat("waypointPlayerOffsetStand", 74.0f);
    const float offsetCrouch = CG_DvarFloat("waypointPlayerOffsetCrouch", 56.0f);
    const float offsetProne = CG_DvarFloat("waypointPlayerOffsetProne", 30.0f);
    // The setting is in seconds, while the game clock it is compared with runs in milliseconds.
    const float bleedoutMs = CG_DvarFloat("player_lastStandBleedoutTime", 30.0f) * 1000.0f;
    const Material *revive = Material_Register("waypoint_revive_zm", 7, true, -1);
    const Material *pointer = Material_Register("hud_offscreenobjectivepointer", 7, true, -1);
    const int localTeam = cgameGlob->clientinfo[ps.clientNum].team;
    const int maxClients = Com_GetMaxClients();
    for (int clientNum = 0; clientNum < maxClients; ++clientNum) {
        if (clientNum == ps.clientNum)
            continue;
        const centity_t *cent = CG_GetEntity(localClientNum, clientNum);
        if (!(cent->flags & CENT_FLAG_NEXT_VALID) || cent->nextState.eType != ET_PLAYER)
            continue;
        const cg_client_info_t &ci = cgameGlob->clientinfo[clientNum];
        if (!ci.infoValid)
            continue;
        // A team the scripts gave a marker of its own is marked with it; otherwise only teammates
        // are, with the revive marker.
        const Material *marker = CScr_GetTeamReviveIcon(ci.team);
        if (!marker && ci.team != localTeam)
            continue;
        if (!marker)
            marker = revive;
        TeammateStatus status;
        if (!TeammateStatusOf(ci, cgameGlob->time, bleedoutMs, &status))
            continue;
        const uint32_t eFlags = static_cast<uint32_t>(cent->nextState.lerp.eFlags);
        vec3_t point;
        Vec3Copy(cent->pose.origin, point);
        // Prone is tested before crouching, so it decides the height when both flags are set.
        point[2] += (eFlags & EF_PRONE) ? offsetProne : (eFlags & EF_CROUCHING) ? offsetCrouch : offsetStand;
        float screen[2];
        CG_WorldPosToScreenPos(localClientNum, point, screen);
        screen[1] += tweakY;
        float dir[2] = {0.0f, 0.0f};
        float dist = 0.0f;
        const bool clamped =
            CG_ClampWaypointToScreenEdge(localClientNum, screen, padLeft, padRight, padTop, padBottom, dir, &dist);
        // The pointer is drawn only for a marker that was moved to the edge. Its alpha grows with
        // the distance, so it fades in instead of popping up: at half of alphaDist it has half its
        // alpha.
        if (clamped && dist > 0.0f) {
            float pointerColour[4];
            Vec4Copy(status.colour, pointerColour);
            if (dist < alphaDist)
                pointerColour[3] *= dist / alphaDist;
            const float cx = screen[0] + dir[0] * ptrDist;
            const float cy = screen[1] + dir[1] * ptrDist;
            // Here 0 is up and angles grow clockwise, since screen y runs downwards: a direction
            // of (1, 0) gives 90. This is the opposite sense to AnchorAt.
            const float angle = std::atan2(dir[0], -dir[1]) * (180.0f / kPi);
            CL_DrawStretchPicPhysicalRotatedXY(cx - ptrW * 0.5f, cy - ptrH * 0.5f, ptrW, ptrH, 0.0f, 0.0f, 1.0f, 1.0f,
                                              angle, pointerColour, pointer);
        }
        // Drawn after the pointer, so the icon covers it where they overlap, and with the status
        // colour unaffected by the pointer's fade.
        CL_DrawStretchPicPhysical(screen[0] - iconW * 0.5f, screen[1] - iconH * 0.5f, iconW, iconH, 0.0f, 0.0f, 1.0f,
                                  1.0f, status.colour, marker);
    }
}
