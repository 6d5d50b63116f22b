/*
 * Draws the local player's aiming aids: the hip reticle, scope overlays, turret and vehicle
 * crosshairs and the night-vision picture. CG_DrawCrosshair leads: it asks whether the view allows
 * a crosshair, lets a turret, vehicle or camera overlay take its place, then fades the weapon's
 * scope in while the reticle fades out, and last draws the reticle's sides and centre. Reticles
 * and scopes are placed in virtual 640x480 units measured from the screen centre; the scope's
 * borders and the scene scissor use real pixels. CG_DrawAdsOverlay also leaves the scope's
 * rectangle and colour in hudState and may set the refdef scissor, so drawing a scope changes
 * shared view state.
 */
#include "cgame_mp/cg_crosshair_mp.h"
#include "ui/ui_active.h"

#include <algorithm>
#include <cmath>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_weapon_aim.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapon_state.h"
#include "bgame/bg_weapon_switch.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_emp_overlay.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_pose_vehicle.h"
#include "cgame/cg_bullet_aim.h"
#include "cgame/cg_view_queries.h"
#include "cgame/cg_shellshock.h"
#include "cgame/cg_shoutcaster.h"
#include "cgame/cg_vehicle.h"
#include "cgame/cg_visionsets.h"
#include "cgame/cg_weapon_queries.h"
#include "cgame_mp/cg_drawtools.h"
#include "cgame_mp/cg_names_mp.h"
#include "cgame_mp/cg_newDraw_mp.h"
#include "cgame_mp/cg_local_mp.h"
#include "client/cl_draw.h"
#include "client/cl_scrplace.h"
#include "client/client.h"
#include "demo/demo.h"
#include "demo/demo_camera.h"
#include "demo/demo_play.h"
#include "gfx_d3d/r_material.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"
#include "vehicle/vehicle_def.h"

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr int kLinkFlagsLinkedView = 1 << 2;
// In a zombies game this weapFlags bit turns the friend colour cyan, ahead of the party and team
// colours.
constexpr uint64_t kWeapFlagsZombiesCyan = 1ull << 30;

// Null until CG_SetNightVisionOverlayMaterial is called; CG_DrawNightVisionOverlay then warns
// instead of drawing.
const Material *s_nightVisionOverlay;

const Material *White()
{
    return Material_Register("white", 7, true, -1);
}

// A missing cl_paused dvar counts as not paused. With cg_drawpaused off this answers false even
// during a pause, so a pause then hides nothing.
bool Paused()
{
    const dvar_t *paused = CG_FindDvar("cl_paused");
    return paused && Dvar_GetInt(paused) != 0 && CG_DvarBool("cg_drawpaused", true);
}

bool Flashed(int localClientNum)
{
    return CG_IsFlashbanged(localClientNum) || CG_ShouldShowFlashbangEffect(localClientNum);
}

bool DualPlay()
{
    const dvar_t *dual = CG_FindDvar("r_dualPlayActive");
    return dual && Dvar_GetBool(dual);
}

bool DemoGameHudHidden()
{
    return Demo_IsGameHudHidden();
}

// Weapon index 0 means no weapon, so this must pass before a weapon's definition is used to draw
// anything.
bool HasWeapon(Weapon weapon)
{
    return BG_GetWeaponIndex(weapon) != 0;
}

// Null when the view is locked to no entity. The range test comes before the lookup, so neither a
// negative number nor ENTITYNUM_NONE and above reaches CG_GetEntity.
const centity_t *ViewLockedEntity(int localClientNum, const player_state_t &ps)
{
    if (ps.viewlocked_entNum < 0 || ps.viewlocked_entNum >= ENTITYNUM_NONE)
        return nullptr;
    return CG_GetEntity(localClientNum, ps.viewlocked_entNum);
}

// The friend under the crosshair is a player of the local party.
bool CrosshairOverPartyMember(int localClientNum, const CgameGlobals &cg)
{
    const int clientNum = cg.crosshairClientNum;
    // crosshairClientNum may name nobody, so it is checked before it serves as an entity number.
    if (clientNum < 0 || clientNum >= CG_MAX_CLIENTS)
        return false;
    return CG_GetEntity(localClientNum, clientNum)->nextState.eType == ET_PLAYER &&
           CG_IsClientInLocalParty(localClientNum, clientNum);
}

// Takes the middle of the piece and works out its corner: size 32 at (0, 0) is drawn from (-16,
// -16), centred on the screen.
void DrawCentredPiece(int localClientNum, const Material *material, float x, float y, float size,
                      const float *colour)
{
    CG_DrawRotatedPic(ScrPlace_GetView(localClientNum), x - size * 0.5f, y - size * 0.5f, size, size, 2, 2, 0.0f,
                      colour, material);
}

// Whether the view allows a crosshair at all (before the weapon is looked at).
bool ViewAllowsCrosshair(int localClientNum, const CgameGlobals &cg)
{
    const player_state_t &ps = cg.predictedPlayerState;
    // Tested first, so a missile camera or linked view passes even where the checks below would
    // refuse, such as in third person. DrawReplacingOverlays then draws its overlay.
    if (HasWeapon(CG_GetMissileCameraWeapon(localClientNum)) || (ps.linkFlags & kLinkFlagsLinkedView))
        return true;
    if (Demo_IsPlaying() && Demo_IsFreeCamera())
        return false;
    if (ps.weaponstate >= 56 && ps.weaponstate <= 58)
        return false;
    const bool inVehicle = (ps.eFlags & EF_VEHICLE) != 0;
    // Third person keeps the crosshair only for a player in a vehicle, and not in a kill cam.
    if (CG_IsThirdPerson(localClientNum) && !(inVehicle && !cg.inKillCam))
        return false;
    // A pm_type of 10 or more refuses the crosshair, except in a vehicle of type 6 or under remote
    // control.
    if (ps.pm_type < 10 || (inVehicle && ps.vehicleType == 6))
        return true;
    return (ps.eFlags2 & EF2_REMOTE_CONTROL) != 0;
}

// The overlays that replace the crosshair (turret, vehicle seat, missile camera, linked view);
// true when one of them ran.
bool DrawReplacingOverlays(int localClientNum, const CgameGlobals &cg, bool hudOn)
{
    const player_state_t &ps = cg.predictedPlayerState;
    const float centre[2] = {0.0f, 0.0f};
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const centity_t *locked = ViewLockedEntity(localClientNum, ps);
    // The turret branch claims the view even if it draws nothing, so the carried weapon's reticle
    // never appears on a turret. A turret scope ignores the flash and HUD state; the plain turret
    // crosshair obeys both.
    if (ps.eFlags & EF_TURRET) {
        const Weapon turretWeapon = locked ? locked->nextState.weapon : Weapon{0};
        if (HasWeapon(turretWeapon) && BG_GetAdsOverlayShader(turretWeapon)) {
            CG_DrawAdsOverlay(centre, white, localClientNum, turretWeapon);
        } else if (!Flashed(localClientNum) && hudOn && locked) {
            CG_DrawTurretCrosshair(localClientNum);
        }
        return true;
    }
    // Applies only to vehicle seats that disable the player's own weapons. In other seats the
    // normal reticle path goes on.
    if ((ps.eFlags & EF_VEHICLE) && BG_WeaponsDisabledInVehicle(ps.eFlags)) {
        const Weapon seatWeapon = CG_GetPlayerViewWeapon(&cg.predictedPlayerState, localClientNum);
        if (HasWeapon(seatWeapon) && BG_GetAdsOverlayShader(seatWeapon))
            CG_DrawAdsOverlay(centre, white, localClientNum, seatWeapon);
        else
            CG_DrawVehicleCrosshair(localClientNum);
        return true;
    }
    // The camera claims the view even without a locked entity; the scope is then left out, since
    // its weapon is read from that entity.
    if (HasWeapon(CG_GetMissileCameraWeapon(localClientNum))) {
        if (locked)
            CG_DrawAdsOverlay(centre, white, localClientNum, locked->nextState.weapon);
        return true;
    }
    if (ps.linkFlags & kLinkFlagsLinkedView) {
        CG_DrawAdsOverlay(centre, white, localClientNum, ps.weapon);
        return true;
    }
    // Unlike the branches above, this one claims the view only when the locked entity's weapon has
    // a scope picture. Otherwise the normal crosshair is still drawn.
    if ((ps.eFlags2 & EF2_GUIDED_MISSILE_CAMERA) && locked && HasWeapon(locked->nextState.weapon) &&
        BG_GetAdsOverlayShader(locked->nextState.weapon)) {
        CG_DrawAdsOverlay(centre, white, localClientNum, locked->nextState.weapon);
        return true;
    }
    return false;
}

// Fills the screen outside a scope with black. rect is x, y, width, height in real pixels, and the
// black takes the scope's alpha so that both fade together.
void DrawAdsOverlayBorders(const float rect[4], const float *colour)
{
    const float black[4] = {0.0f, 0.0f, 0.0f, colour[3]};
    const ScreenPlacement *placement = ScrPlace_GetView(0);
    const float screenW = placement->viewportSize[0];
    const float screenH = placement->viewportSize[1];
    // Clamping to the screen means a scope reaching past an edge leaves no border there, and no
    // strip gets a negative size from that overhang.
    const float left = std::max(rect[0], 0.0f);
    const float top = std::max(rect[1], 0.0f);
    const float right = std::min(rect[0] + rect[2], screenW);
    const float bottom = std::min(rect[1] + rect[3], screenH);
    const Material *white = White();
    if (top > 0.0f)
        CL_DrawStretchPicPhysical(0.0f, 0.0f, screenW, top, 0.0f, 0.0f, 1.0f, 1.0f, black, white);
    if (bottom < screenH)
        CL_DrawStretchPicPhysical(0.0f, bottom, screenW, screenH - bottom, 0.0f, 0.0f, 1.0f, 1.0f, black, white);
    // The side strips span only top to bottom, because the strips above and below already run the
    // full width. Overlapping corners would come out darker while the black is translucent.
    if (left > 0.0f)
        CL_DrawStretchPicPhysical(0.0f, top, left, bottom - top, 0.0f, 0.0f, 1.0f, 1.0f, black, white);
    if (right < screenW)
        CL_DrawStretchPicPhysical(right, top, screenW - right, bottom - top, 0.0f, 0.0f, 1.0f, 1.0f, black, white);
}

} // namespace

void CG_SetNightVisionOverlayMaterial(const Material *material)
{
    s_nightVisionOverlay = material;
}

// The divisor for a scope's opacity. Values of 1 or less, NaN and infinity all become 1, so
// dividing a fraction in 0..1 by it can neither exceed 1 nor divide by zero.
float CG_GetAdsOverlayAlphaScale(Weapon weapon)
{
    const float scale = BG_GetWeaponVariantDef(weapon)->adsOverlayAlphaScale;
    return scale > 1.0f && std::isfinite(scale) ? scale : 1.0f;
}

// Says how far the scope has faded in, as 0..1, and returns false with 0 when none should show.
// The fade takes up only the last part of the aiming movement, and that part may differ between
// zooming in and out.
bool CG_GetAdsOverlayFrac(const CgameGlobals *cgameGlob, float *fraction)
{
    *fraction = 0.0f;
    const player_state_t &ps = cgameGlob->predictedPlayerState;
    const Weapon weapon = CG_GetPlayerViewWeapon(&cgameGlob->predictedPlayerState, cgameGlob->localClientNum);
    if ((!BG_GetAdsOverlayReticle(weapon) && !BG_GetAdsOverlayShader(weapon)) || ps.fWeaponPosFrac == 0.0f)
        return false;
    const float d = cgameGlob->zoomingIn ? BG_GetAdsZoomInFrac(weapon) : BG_GetAdsZoomOutFrac(weapon);
    // With d = 0.4 the scope starts to appear at position 0.6: at 0.8, f is 0.8 - 0.6 = 0.2, and
    // dividing by 0.4 gives 0.5. At position 1 it reaches 1.
    float f = ps.fWeaponPosFrac - (1.0f - d);
    if (f > 0.0f && d > 0.0f)
        f /= d;
    // Written as a negated comparison so that NaN is refused too, along with a scope too faint to
    // matter.
    if (!(f > 0.01f))
        return false;
    *fraction = std::min(f, 1.0f);
    return true;
}

// True for a view at most 480 high that is not a shoutcaster's. CG_GetAdsOverlayMaterial takes it
// as the sign to use the low-resolution picture.
bool CG_ShouldDrawFullAdsOverlay(int localClientNum)
{
    const CgameGlobals *cg = CG_GetLocalClientGlobals(localClientNum);
    return !CG_IsShoutcaster(localClientNum) && cg && cg->refdef.height <= 480;
}

const Material *CG_GetAdsOverlayMaterial(int localClientNum, Weapon weapon)
{
    // The low-resolution picture is used only when the view calls for it and the weapon has one;
    // otherwise the normal picture replaces it. The EMP lookup comes last because it decides the
    // final material from that choice.
    Material *material = BG_GetAdsOverlayShaderLowRes(weapon);
    if (!CG_ShouldDrawFullAdsOverlay(localClientNum) || !material)
        material = BG_GetAdsOverlayShader(weapon);
    return CG_GetEmpScopeOverlay(localClientNum, weapon, material);
}

// Draws a scope picture centred on position (virtual units from the screen centre), blackens the
// rest of the screen at the same alpha, and records the rectangle for other overlays. It does
// nothing without a material, with a size that is not positive, or while a key catcher is active.
void CG_DrawAdsOverlay(const float *position, const float *colour, int localClientNum, Weapon weapon)
{
    const Material *material = CG_GetAdsOverlayMaterial(localClientNum, weapon);
    if (!material)
        return;
    const LocalClientState *state = CL_GetLocalClientState(localClientNum);
    if (state && state->keyCatchers)
        return;
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    float w = def->adsOverlayWidth;
    const float h = def->adsOverlayHeight;
    // Doubled before the size test below, so a 256-wide picture becomes 512 in dual play and is
    // drawn as one whole image rather than as four quarters.
    if (DualPlay())
        w *= 2.0f;
    if (!(w > 0.0f) || !(h > 0.0f))
        return;
    const ScreenPlacement *placement = ScrPlace_GetView(localClientNum);
    const bool debugViewport = CG_DvarBool("cg_debug_overlay_viewport", false);
    const float x = position[0];
    const float y = position[1];
    float virtualRect[4];
    bool scissor = false;
    // The size decides what the picture holds. One of 640x480 is a whole scope, drawn once from
    // (-320, -240); one of 240x240 is a single quarter, drawn four times to cover 480x480.
    if (w > 320.0f || h > 240.0f) {
        if (!debugViewport)
            CL_DrawStretchPic(placement, x - w * 0.5f, y - h * 0.5f, w, h, 2, 2, 0.0f, 0.0f, 1.0f, 1.0f, colour,
                              material);
        virtualRect[0] = x - w * 0.5f;
        virtualRect[1] = y - h * 0.5f;
        virtualRect[2] = w;
        virtualRect[3] = h;
        // A translucent scope must not set the scissor, because the scene around it still shows
        // through the borders.
        scissor = colour[3] > 0.99f;
    } else {
        // Four quarters mirrored around the position.
        CL_DrawStretchPic(placement, x - w, y - h, w, h, 2, 2, 0.0f, 0.0f, 1.0f, 1.0f, colour, material);
        // Swapped texture coordinates do the mirroring: the picture holds the upper left quarter,
        // and each other quarter reverses s, t or both.
        CL_DrawStretchPic(placement, x, y - h, w, h, 2, 2, 1.0f, 0.0f, 0.0f, 1.0f, colour, material);
        CL_DrawStretchPic(placement, x - w, y, w, h, 2, 2, 0.0f, 1.0f, 1.0f, 0.0f, colour, material);
        CL_DrawStretchPic(placement, x, y, w, h, 2, 2, 1.0f, 1.0f, 0.0f, 0.0f, colour, material);
        virtualRect[0] = x - w;
        virtualRect[1] = y - h;
        virtualRect[2] = 2.0f * w;
        virtualRect[3] = 2.0f * h;
    }
    // The full-screen overlays draw inside the scope's rectangle.
    CgameGlobals *cg = CG_GetLocalClientGlobals(localClientNum);
    // Stored in virtual units before the debug exit below, so the overlays that read it keep
    // working with the debug viewport on.
    if (cg) {
        std::copy(virtualRect, virtualRect + 4, cg->hudState.scopeOverlayRect);
        std::copy(colour, colour + 4, cg->hudState.scopeOverlayColour);
    }
    if (debugViewport)
        return;
    // Centred alignment: virtual x 0 is the middle of the real screen.
    const float realRect[4] = {
        placement->viewportSize[0] * 0.5f + virtualRect[0] * placement->virtualToRealScale[0],
        placement->viewportSize[1] * 0.5f + virtualRect[1] * placement->virtualToRealScale[1],
        virtualRect[2] * placement->virtualToRealScale[0], virtualRect[3] * placement->virtualToRealScale[1]};
    // On a 1920x1080 view with a scale of 2.25, a 640x480 scope becomes x 960 - 720 = 240, y 0,
    // 1440 by 1080, leaving borders 240 pixels wide at the left and right.
    DrawAdsOverlayBorders(realRect, colour);
    // An opaque scope hides everything outside it: the scene needs drawing only inside.
    if (scissor && cg)
        CG_SetAdsOverlayScissor(&realRect[2], &cg->refdef, realRect);
}

// Limits scene drawing to the given real-pixel rectangle by writing it into refdef. Bad input
// leaves refdef untouched.
void CG_SetAdsOverlayScissor(const float *size, cg_refdef_t *refdef, const float *position)
{
    // One scissor a frame: a second overlay keeps the first rectangle.
    if (!refdef || refdef->useScissorViewport)
        return;
    // Converting NaN or infinity to int is undefined, so such values are refused before the casts.
    if (!std::isfinite(size[0]) || !std::isfinite(size[1]) || !std::isfinite(position[0]) ||
        !std::isfinite(position[1]))
        return;
    // Rounds outward so that no partly covered pixel is cut off: x 240.5 with width 1439.2 ends at
    // 1679.7, giving x 240 and width 1680 - 240 = 1440.
    const int x = static_cast<int>(std::floor(position[0]));
    const int y = static_cast<int>(std::floor(position[1]));
    const int width = static_cast<int>(std::ceil(position[0] + size[0])) - x;
    const int height = static_cast<int>(std::ceil(position[1] + size[1])) - y;
    if (width <= 0 || height <= 0)
        return;
    refdef->scissor[0] = x;
    refdef->scissor[1] = y;
    refdef->scissor[2] = width;
    refdef->scissor[3] = height;
    refdef->useScissorViewport = 1;
}

// Draws the view weapon's scope at its current fade and returns the opacity left for the
// crosshair, or 1 when no scope shows.
float CG_DrawAdsOverlayFaded(int localClientNum)
{
    const CgameGlobals *cg = CG_GetLocalClientGlobals(localClientNum);
    float fraction = 0.0f;
    if (!cg || !CG_GetAdsOverlayFrac(cg, &fraction))
        return 1.0f;
    const Weapon weapon = CG_GetPlayerViewWeapon(&cg->predictedPlayerState, localClientNum);
    // A half-faded scope with an alpha scale of 2 is drawn at 0.25 and leaves the crosshair 0.75.
    // As the fraction is at most 1 and the scale at least 1, the remainder stays within 0..1, as
    // the assert demands.
    const float alpha = fraction / CG_GetAdsOverlayAlphaScale(weapon);
    float x = 0.0f;
    float y = 0.0f;
    CG_GetCrosshairOffset(cg, &x, &y);
    const float position[2] = {x, y};
    const float colour[4] = {1.0f, 1.0f, 1.0f, alpha};
    CG_DrawAdsOverlay(position, colour, localClientNum, weapon);
    const float crosshairAlpha = 1.0f - alpha;
    ASSERT(crosshairAlpha >= 0.0f && crosshairAlpha <= 1.0f);
    return crosshairAlpha;
}

// Gives the crosshair's colour: white, or the team colour of a friend or enemy recently under it.
// alpha must lie in 0..1 and is multiplied by cg_crosshairAlpha.
void CG_GetCrosshairColor(int localClientNum, float alpha, float *colour)
{
    ASSERT(alpha >= 0.0f && alpha <= 1.0f);
    colour[0] = colour[1] = colour[2] = 1.0f;
    const CgameGlobals *cg = CG_GetLocalClientGlobals(localClientNum);
    const cg_crosshair_target_t *target = CG_GetCrosshairTarget(localClientNum);
    if (cg && target) {
        const player_state_t &ps = cg->predictedPlayerState;
        const Weapon weapon = CG_GetPlayerViewWeapon(&cg->predictedPlayerState, localClientNum);
        // Being in a vehicle turns the team colours on even for a weapon that does not ask for
        // them.
        const bool colourChange = BG_GetWeaponDef(weapon)->crosshairColorChange || (ps.eFlags & EF_VEHICLE);
        // The colour lasts as long as the name fade-out time. With the fallback values, 1000 ms
        // after the last sighting a friend still tints the crosshair (limit 1500) and an enemy no
        // longer does (limit 250).
        const int sinceLast = cg->time - target->lastTime;
        const float *teamColour = nullptr;
        const char *colourDvar = nullptr;
        if (colourChange && (ps.weapFlags & CG_WEAPFLAG_CROSSHAIR_FRIEND) &&
            sinceLast < CG_DvarInt("cg_friendlyNameFadeOut", 1500)) {
            static const float cyan[3] = {0.0f, 1.0f, 1.0f};
            if (Com_SessionMode_IsZombiesGame() && (ps.weapFlags & kWeapFlagsZombiesCyan))
                teamColour = cyan;
            else if (CrosshairOverPartyMember(localClientNum, *cg))
                colourDvar = "g_TeamColor_Party";
            else
                colourDvar = target->colorblindAssist ? "g_TeamColor_MyTeamAlt" : "g_TeamColor_MyTeam";
        } else if (colourChange && (ps.weapFlags & CG_WEAPFLAG_CROSSHAIR_ENEMY) &&
                   CG_DvarBool("cg_crosshairEnemyColor", true) && sinceLast < CG_DvarInt("cg_enemyNameFadeOut", 250)) {
            colourDvar = target->colorblindAssist ? "g_TeamColor_EnemyTeamAlt" : "g_TeamColor_EnemyTeam";
        }
        // Declared outside the block that fills it because teamColour may point to it until the
        // copy below.
        float fromDvar[4];
        if (colourDvar) {
            if (const dvar_t *dvar = CG_FindDvar(colourDvar)) {
                Dvar_GetColor(dvar, fromDvar);
                teamColour = fromDvar;
            }
        }
        if (teamColour) {
            colour[0] = teamColour[0];
            colour[1] = teamColour[1];
            colour[2] = teamColour[2];
        }
    }
    colour[3] = CG_DvarFloat("cg_crosshairAlpha", 1.0f) * alpha;
}

// Projects the kicked aim direction onto the screen as virtual units from the centre. The offset
// stays 0 if that direction does not point forward or the field of view is not positive, since the
// division would be meaningless.
void CG_GetCrosshairOffset(const CgameGlobals *cgameGlob, float *x, float *y)
{
    *x = 0.0f;
    *y = 0.0f;
    // The view kick is the weapon's aim offset from the view.
    vec3_t dir;
    // dir[1] points left and dir[2] up, while screen x grows to the right and y downwards, hence
    // the negative factors. A sideways slope of 0.1 with tanHalfFovX 0.8 gives 0.125 * -320, or 40
    // units to the left.
    AnglesToVectors(cgameGlob->kickAngles, dir, nullptr, nullptr);
    const cg_refdef_t &refdef = cgameGlob->refdef;
    if (!(dir[0] > 0.0f) || !(refdef.tanHalfFovX > 0.0f) || !(refdef.tanHalfFovY > 0.0f))
        return;
    *x = dir[1] / (refdef.tanHalfFovX * dir[0]) * -320.0f;
    *y = dir[2] / (refdef.tanHalfFovY * dir[0]) * -240.0f;
}

// Checks settings, HUD state and what the weapon is doing; whether the view allows a crosshair is
// settled earlier by ViewAllowsCrosshair.
bool CG_CanDrawCrosshair(const player_state_t *ps, int localClientNum)
{
    if (Paused() || CG_IsHardcoreMode(localClientNum) || !CG_DvarBool("cg_drawCrosshair", true) ||
        !UI_IsCrosshairDrawn() || DemoGameHudHidden())
        return false;
    if (ps->locationSelectionInfo & 0xF)
        return false;
    const int state = ps->weaponstate;
    if (state >= 19 && state <= 21)
        return false;
    // Either hand in state 11 hides the crosshair of a dual-wield weapon. The test below covers
    // only the main hand.
    if (BG_IsDualWieldWeapon(ps->weapon) && (state == 11 || ps->weaponstateLeft == 11))
        return false;
    if (state == 11 || (state == 13 && (ps->eFlags & EF_VEHICLE) && BG_WeaponsDisabledInVehicle(ps->eFlags)))
        return false;
    return !(state >= 1 && state <= 5);
}

// Shrinks and shifts the hip reticle during the last part of aiming. The outputs are set to 1 and
// 0 first, so every early return leaves the reticle unchanged.
void CG_GetAdsCrosshairTransition(const CgameGlobals *cgameGlob, const WeaponDef *weapDef, float fraction,
                                  float *scale, float *shift)
{
    *scale = 1.0f;
    *shift = 0.0f;
    const float d = cgameGlob->zoomingIn ? weapDef->adsCrosshairInFrac : weapDef->adsCrosshairOutFrac;
    // Weapon files may leave the fraction 0: the hip reticle then stays as it is.
    if (!(d > 0.0f) || !(cgameGlob->refdef.tanHalfFovY > 0.0f))
        return;
    float f = fraction - (1.0f - d);
    if (!(f > 0.0f))
        return;
    // With d = 0.5 and fraction 0.75, f is 0.25 / 0.5 = 0.5, so the scale is 0.75 and half of the
    // pitch shift applies. Fully aimed, the scale ends at 0.5.
    f /= d;
    *scale = 1.0f - f * 0.5f;
    *shift = std::tan(weapDef->adsAimPitch * (kPi / 180.0f)) * f * 240.0f / cgameGlob->refdef.tanHalfFovY;
}

// Turns the weapon's current spread angle into the distance of the side pieces from the centre, in
// virtual units: offsets[0] for left and right, offsets[1] for top and bottom.
void CG_GetReticleSpread(const CgameGlobals *cgameGlob, Weapon weapon, const float *sideSizes, float scale,
                         float *offsets)
{
    const player_state_t &ps = cgameGlob->predictedPlayerState;
    float minSpread = 0.0f;
    float maxSpread = 0.0f;
    BG_GetWeaponSpread(&ps, weapon, &minSpread, &maxSpread);
    // aimSpreadScale runs from 0 for the smallest spread to 255 for the largest. Halfway between 2
    // and 6 degrees is 4, and with tanHalfFovY 0.6 that lies about 28 units out.
    const float spread = (ps.aimSpreadScale / 255.0f * (maxSpread - minSpread) + minSpread) * scale;
    float offset = 0.0f;
    if (cgameGlob->refdef.tanHalfFovY > 0.0f)
        offset = std::tan(spread * (kPi / 180.0f)) * 240.0f / cgameGlob->refdef.tanHalfFovY;
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    // The minimum applies before the side position is subtracted, so the final offsets may be
    // smaller than reticleMinOfs.
    offset = std::max(offset, static_cast<float>(def->reticleMinOfs));
    offsets[0] = offset - sideSizes[0] * def->hipReticleSidePos;
    offsets[1] = offset - sideSizes[1] * def->hipReticleSidePos;
}

// Unlike CG_GetCrosshairColor, this keeps a lower limit: an alpha of 0.2 comes out as 0.5 when
// cg_crosshairAlphaMin is 0.5. A flash of 255 removes the fading part but not that minimum.
void CG_GetReticleColor(float *colour, const float *baseColour, float alpha, float flash)
{
    ASSERT(alpha >= 0.0f && alpha <= 1.0f);
    colour[0] = baseColour[0];
    colour[1] = baseColour[1];
    colour[2] = baseColour[2];
    const float a = CG_DvarFloat("cg_crosshairAlpha", 1.0f) * alpha * (1.0f - flash / 255.0f);
    colour[3] = std::clamp(std::max(a, CG_DvarFloat("cg_crosshairAlphaMin", 0.5f)), 0.0f, 1.0f);
}

// Draws one side picture four times, turned by 90 degrees each time, around (x, y). The colour and
// depth arguments are unused: the sides stay white and work out their own fade from the scope, so
// team colours do not reach them.
void CG_DrawReticleSides(int localClientNum, Weapon weapon, const float *, float x, float y, float, float scale)
{
    const CgameGlobals *cg = CG_GetLocalClientGlobals(localClientNum);
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    if (!cg || !def->reticleSide)
        return;
    float overlay = 0.0f;
    float fade = 1.0f;
    if (CG_GetAdsOverlayFrac(cg, &overlay))
        fade = 1.0f - overlay / CG_GetAdsOverlayAlphaScale(weapon);
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float colour[4];
    // No view state holds a flash value, so the sides are never flash-dimmed.
    CG_GetReticleColor(colour, white, std::clamp(fade, 0.0f, 1.0f), 0.0f);
    if (colour[3] < 0.01f)
        return;
    const float a = static_cast<float>(def->reticleSideSize) * scale;
    const float sideSizes[2] = {a, a};
    float offsets[2];
    CG_GetReticleSpread(cg, weapon, sideSizes, scale, offsets);
    const float ox = offsets[0];
    const float oy = offsets[1];
    // An extra gap of one eighth of the piece's size: pieces of 16 units move 2 units further out.
    const float g = a / 8.0f;
    const ScreenPlacement *placement = ScrPlace_GetView(localClientNum);
    const Material *side = def->reticleSide;
    if (DualPlay()) {
        CG_DrawRotatedPic(placement, x - a, y - a * 0.5f - oy - g, 2.0f * a, a * 0.5f, 2, 2, 0.0f, colour, side);
        CG_DrawRotatedPic(placement, x + ox + g, y - a, a * 0.5f, 2.0f * a, 2, 2, 90.0f, colour, side);
        CG_DrawRotatedPic(placement, x - a, y + oy + g, 2.0f * a, a * 0.5f, 2, 2, 180.0f, colour, side);
        CG_DrawRotatedPic(placement, x - a * 0.5f - ox - g, y - a, a * 0.5f, 2.0f * a, 2, 2, 270.0f, colour, side);
        return;
    }
    CG_DrawRotatedPic(placement, x - a * 0.5f, y - a - oy - g, a, a, 2, 2, 0.0f, colour, side);
    CG_DrawRotatedPic(placement, x + ox + g, y - a * 0.5f + g, a, a, 2, 2, 90.0f, colour, side);
    CG_DrawRotatedPic(placement, x - a * 0.5f - g, y + oy + g, a, a, 2, 2, 180.0f, colour, side);
    CG_DrawRotatedPic(placement, x - a - ox - g, y - a * 0.5f, a, a, 2, 2, 270.0f, colour, side);
}

// Draws the centre piece in the caller's colour. Returns false when the weapon has none, and
// CG_DrawCrosshair passes that result on.
bool CG_DrawReticleCenter(int localClientNum, Weapon weapon, const float *colour, float x, float y, float,
                          float scale)
{
    const CgameGlobals *cg = CG_GetLocalClientGlobals(localClientNum);
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    if (!cg || !def->reticleCenter)
        return false;
    float size = static_cast<float>(def->reticleCenterSize);
    const player_state_t &ps = cg->predictedPlayerState;
    // A held grenade or mine that cooks off makes the centre pulse: with 2750 left, 750 * 0.01
    // adds 7.5 units. The addition shrinks towards 0 and jumps back up with each new thousand.
    if ((def->weaponType == WEAPTYPE_GRENADE || def->weaponType == WEAPTYPE_MINE) && def->cookOffHold &&
        ps.grenadeTimeLeft > 0)
        size += static_cast<float>(ps.grenadeTimeLeft % 1000) * 0.01f;
    DrawCentredPiece(localClientNum, def->reticleCenter, x, y, size * scale, colour);
    return true;
}

// Draws only the reticle centre, at the middle of the screen, using the weapon of the turret the
// view is locked to rather than the player's own.
void CG_DrawTurretCrosshair(int localClientNum)
{
    if (!CG_DvarBool("cg_drawTurretCrosshair", true) || Paused())
        return;
    const CgameGlobals *cg = CG_GetLocalClientGlobals(localClientNum);
    if (!cg)
        return;
    const centity_t *turret = ViewLockedEntity(localClientNum, cg->predictedPlayerState);
    if (!turret || turret->nextState.eType != ET_TURRET || !HasWeapon(turret->nextState.weapon))
        return;
    const WeaponDef *def = BG_GetWeaponDef(turret->nextState.weapon);
    if (def->weaponClass != WEAPCLASS_TURRET || !def->reticleCenter ||
        CG_DvarFloat("cg_crosshairAlpha", 1.0f) < 0.01f)
        return;
    float colour[4];
    CG_GetCrosshairColor(localClientNum, 1.0f, colour);
    DrawCentredPiece(localClientNum, def->reticleCenter, 0.0f, 0.0f, static_cast<float>(def->reticleCenterSize),
                     colour);
}

// Returns 1 or 0, which CG_DrawVehicleCrosshair uses directly as alpha. Missing view, vehicle or
// weapon data gives 1, so the crosshair is hidden only when the aim is known to be outside the arc
// or the driver controls no gun.
int CG_IsVehicleTurretAimInArc(int localClientNum)
{
    const CgameGlobals *cg = CG_GetLocalClientGlobals(localClientNum);
    if (!cg)
        return 1;
    const player_state_t &ps = cg->predictedPlayerState;
    const int seat = CG_GetPlayerVehicleSeat(localClientNum, ps.clientNum);
    // Gunner seats keep the full crosshair: only the driver's turret is tested here.
    if (seat >= 1 && seat <= 4)
        return 1;
    const centity_t *vehicle = ViewLockedEntity(localClientNum, ps);
    const VehicleDef *vehDef = vehicle ? CG_GetVehicleDef(vehicle) : nullptr;
    if (!vehicle || !vehDef)
        return 1;
    const LerpEntityStateVehicle &state = vehicle->nextState.lerp.u.vehicle;
    Weapon turretWeapon = vehicle->nextState.weapon;
    int16_t pitch = state.gunPitch;
    int16_t yaw = state.gunYaw;
    // A vehicle without a main weapon may let the driver control one of the gunner guns. The
    // weapon and both angles must then come from that same gun.
    if (!HasWeapon(turretWeapon)) {
        const int gunner = vehDef->driverControlledGunPos;
        if (gunner < 0 || gunner >= VEH_GUNNERS || !vehDef->gunnerWeaponIndex[gunner])
            return 0;
        turretWeapon = BG_MakeWeapon(vehDef->gunnerWeaponIndex[gunner]);
        pitch = state.gunnerAngles[gunner].pitch;
        yaw = state.gunnerAngles[gunner].yaw;
    }
    const WeaponDef *def = BG_GetWeaponDef(turretWeapon);
    if (!def)
        return 1;
    const float yawDeg = CG_ShortToAngle(yaw);
    const float pitchDeg = CG_ShortToAngle(pitch);
    // The arcs are sizes on either side of zero, with left and up positive. With rightArc 60 and
    // leftArc 90, a yaw of -70 is outside and 80 is inside.
    if (yawDeg < -def->rightArc || yawDeg > def->leftArc || pitchDeg < -def->bottomArc || pitchDeg > def->topArc)
        return 0;
    return 1;
}

void CG_DrawVehicleCrosshair(int localClientNum)
{
    const CgameGlobals *cg = CG_GetLocalClientGlobals(localClientNum);
    if (!cg || !(cg->predictedPlayerState.eFlags & EF_VEHICLE))
        return;
    const Weapon weapon = CG_GetPlayerViewWeapon(&cg->predictedPlayerState, localClientNum);
    if (!HasWeapon(weapon))
        return;
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    const int seat = CG_GetPlayerVehicleSeat(localClientNum, cg->predictedPlayerState.clientNum);
    // In gunner seats 1 to 4, any aiming movement hides the crosshair unless the weapon keeps it;
    // other seats are not affected by aiming here.
    if (!def->keepCrosshairWhenADS && cg->predictedPlayerState.fWeaponPosFrac != 0.0f && seat >= 1 && seat <= 4)
        return;
    if (!def->reticleCenter || CG_DvarFloat("cg_crosshairAlpha", 1.0f) < 0.01f)
        return;
    float colour[4];
    CG_GetCrosshairColor(localClientNum, static_cast<float>(CG_IsVehicleTurretAimInArc(localClientNum)), colour);
    DrawCentredPiece(localClientNum, def->reticleCenter, 0.0f, 0.0f, static_cast<float>(def->reticleCenterSize),
                     colour);
}

// Reports whether a turret or weapon scope applies, without drawing. A turret without a scope
// picture still falls through to the view weapon's fade.
bool CG_IsAdsOverlayShown(int localClientNum)
{
    if (CL_GetLocalClientConnectionState(localClientNum) != CA_ACTIVE)
        return false;
    const CgameGlobals *cg = CG_GetLocalClientGlobals(localClientNum);
    if (!cg)
        return false;
    const player_state_t &ps = cg->predictedPlayerState;
    if (ps.eFlags & EF_TURRET) {
        const centity_t *turret = ViewLockedEntity(localClientNum, ps);
        if (turret && HasWeapon(turret->nextState.weapon) && BG_GetAdsOverlayShader(turret->nextState.weapon))
            return true;
    }
    float fraction = 0.0f;
    return CG_GetAdsOverlayFrac(cg, &fraction);
}

void CG_DrawNightVisionOverlay(int localClientNum)
{
    if (!CG_IsNightVisionOn(localClientNum))
        return;
    if (!s_nightVisionOverlay) {
        Com_PrintWarning(CON_CHANNEL_CLIENT, "CG_DrawNightVisionOverlay(): Nightvision Assets not Precached.\n");
        return;
    }
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    CL_DrawStretchPic(ScrPlace_GetView(localClientNum), 0.0f, 0.0f, 640.0f, 480.0f, 4, 4, 0.0f, 0.0f, 1.0f, 1.0f,
                      white, s_nightVisionOverlay);
}

// Returns true only when the reticle's centre piece was drawn; a scope, a replacing overlay or the
// sides alone give false.
bool CG_DrawCrosshair(int localClientNum)
{
    const CgameGlobals *cg = CG_GetLocalClientGlobals(localClientNum);
    if (!cg || !ViewAllowsCrosshair(localClientNum, *cg))
        return false;
    const bool emp = CG_IsEmpActive(localClientNum);
    const bool hudOn = CG_IsHudDrawable(localClientNum) && !emp;
    if (DrawReplacingOverlays(localClientNum, *cg, hudOn))
        return false;
    const player_state_t &ps = cg->predictedPlayerState;
    if (cg->swimming >= 4 && !CG_DvarBool("show_reticle_during_swimming", false))
        return false;
    const Weapon weapon = CG_GetPlayerViewWeapon(&cg->predictedPlayerState, localClientNum);
    if (!HasWeapon(weapon))
        return false;
    // Drawn before the flash and HUD test, so the scope stays on screen even when the reticle is
    // hidden.
    const float crosshairAlpha = CG_DrawAdsOverlayFaded(localClientNum);
    if (Flashed(localClientNum) || !hudOn)
        return false;
    float colour[4];
    CG_GetCrosshairColor(localClientNum, crosshairAlpha, colour);
    // A fully faded-in scope with an alpha scale of 1 leaves alpha 0, and the reticle ends here.
    if (colour[3] < 0.01f)
        return false;
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    const bool drawGun = CG_DvarBool("cg_drawGun", true);
    const bool fullAds = ps.fWeaponPosFrac == 1.0f;
    if (fullAds && drawGun && !def->keepCrosshairWhenADS)
        return false;
    if (!CG_CanDrawCrosshair(&ps, localClientNum))
        return false;
    float x = 0.0f;
    float y = 0.0f;
    CG_GetCrosshairOffset(cg, &x, &y);
    float scale = 1.0f;
    float shift = 0.0f;
    // Weapons that keep their crosshair while aiming skip the transition, so their reticle holds
    // its full size.
    if (ps.fWeaponPosFrac != 0.0f && !def->keepCrosshairWhenADS) {
        CG_GetAdsCrosshairTransition(cg, def, ps.fWeaponPosFrac, &scale, &shift);
        // With the gun model hidden, an extra centre piece grows as the reticle shrinks: it goes
        // from half size when scale is just under 1 to full size at scale 0.5.
        if (!drawGun && scale < 1.0f && def->reticleCenter)
            DrawCentredPiece(localClientNum, def->reticleCenter, x, y,
                             static_cast<float>(def->reticleCenterSize) * (1.5f - scale), colour);
    }
    if (fullAds && !drawGun)
        return false;
    // Without the dynamic crosshair, view kick is dropped and only the aiming shift moves the
    // reticle. With it on, the kick offset is used and the shift is not.
    if (!CG_DvarBool("cg_crosshairDynamic", false)) {
        x = 0.0f;
        y = shift;
    }
    if (CG_IsHardcoreMode(localClientNum))
        return false;
    // No stereoscopic view exists here: every piece sits at depth 1.
    const float depth = 1.0f;
    CG_DrawReticleSides(localClientNum, weapon, colour, x, y, depth, scale);
    return CG_DrawReticleCenter(localClientNum, weapon, colour, x, y, depth, scale);
}
