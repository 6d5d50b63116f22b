/*
 * Draws the weapon part of the HUD: ammo counts, heat, fuel and cool-down bars, charge meters,
 * digit read-outs, the weapon name and the tank turret marker. A typical draw function fetches the
 * local client's globals or widget state, gives up silently if they are missing, reduces player or
 * entity data to a fraction, colour or text, and draws it in the menu item's rectangle. Flash and
 * pulse start times live in a per-client state and are advanced by the draw calls themselves. The
 * charge widgets read a stage and fraction from that same state, so these must be set before the
 * widgets draw. Fades depend on times stamped through the setters here: one for the weapon name,
 * another for the ammo display.
 */
#include "cgame_mp/cg_weapon_widgets_mp.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_player_state.h"
#include "bgame/bg_weapon_switch.h"
#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapon_fire.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapon_state.h"
#include "bgame/bg_weapons.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_entity_record.h"
#include "cgame/cg_vehicle.h"
#include "clientscript/scr_stringlist.h"
#include "cgame/cg_weapon_minigun.h"
#include "cgame/cg_weapon_queries.h"
#include "cgame/cg_weapons.h"
#include "cgame_mp/cg_drawtools.h"
#include "cgame_mp/cg_newDraw_mp.h"
#include "cgame_mp/cg_local_mp.h"
#include "client/cl_draw.h"
#include "client/cl_scrplace.h"
#include "gfx_d3d/r_material.h"
#include "qcommon/com_localclients.h"
#include "ui/ui_draw.h"
#include "ui/ui_fonts.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"
#include "vehicle/vehicle_def.h"

namespace {

// Limits the numbers shown and also both sides of the low-ammo comparisons, so a pool of 2000 is
// judged as if it held 999.
constexpr int kHudAmmoCap = 999;
constexpr int kFlashMsec = 800;
// The reciprocal of kFlashMsec (1 / 800 = 0.00125). Change the two together, or a flash no longer
// runs from alpha 1 down to 0.
constexpr float kFlashRate = 0.00125f;
constexpr int kWeaponNameMsec = 1800;
// Gap kept between the end of the name and the right edge of its rectangle. The panel behind the
// name adds the same gap to its width, so both must use this constant to stay aligned.
constexpr int kWeaponNamePad = 28;
constexpr int kSnapshotEntities = 1024;
constexpr uint64_t kWeapFlagsHideWeaponInfo = 0x80u;
constexpr uint64_t kWeapFlagsSingleRound = 0x4000000u;
constexpr int kSnapFlagSelectedWeapon = 4;
constexpr int kGuidedTv = 6;
constexpr int kFireTypeChargeShot = 8;
constexpr float kMetresPerInch = 0.0254f;
constexpr int kVehicleTypeTank = 2;
// Several users copy just the first three components, so that their own faded alpha survives the
// change to the warning colour.
const float kLowAmmoColour[4] = {0.89f, 0.18f, 0.01f, 1.0f};

// Indexed by local client. Go through CG_GetWeaponWidgetState, which checks the index, rather than
// reading a slot directly.
CgWeaponWidgetState s_state[MAX_LOCAL_CLIENTS];

// The vertical extent comes from the rectangle, while x, width and the right-hand texture
// coordinate are the caller's. Scaling w and s1 by the same factor crops the picture; scaling w
// alone squeezes it.
void DrawPart(int localClientNum, const rectDef_s *rect, float x, float w, float s1, const float *colour,
              const Material *material)
{
    CL_DrawStretchPic(ScrPlace_GetView(localClientNum), x, rect->y, w, rect->h, rect->horzAlign, rect->vertAlign,
                      0.0f, 0.0f, s1, 1.0f, colour, material);
}

void DrawFull(int localClientNum, const rectDef_s *rect, const float *colour, const Material *material)
{
    DrawPart(localClientNum, rect, rect->x, rect->w, 1.0f, colour, material);
}

// The part of the bar a fraction fills, from the left.
void DrawFraction(int localClientNum, const rectDef_s *rect, float fraction, const float *colour,
                  const Material *material)
{
    // Width and texture coordinate shrink together: a fraction of 0.25 on a 200-unit bar draws 50
    // units showing the left quarter of the material. The fraction is not clamped, so callers pass
    // one that fits the bar.
    DrawPart(localClientNum, rect, rect->x, rect->w * fraction, fraction, colour, material);
}

// A flash start restarts every 800 ms (and when time went back).
void RestartFlash(int32_t *start, int time)
{
    // The backwards test matters because a start later than the current time would push the alpha
    // above 1. At exactly start + 800 the alpha has reached 0, and the next later time begins a
    // new flash.
    if (time < *start || time > *start + kFlashMsec)
        *start = time;
}

// Falls in a straight line from 1 to 0: with start 1000 and time 1200 it gives (1000 - 1200 + 800)
// * 0.00125 = 0.75. Call RestartFlash with the same time first, since that is what keeps the
// result between 0 and 1.
float FlashAlpha(int start, int time)
{
    return static_cast<float>(start - time + kFlashMsec) * kFlashRate;
}

float AmmoDisplayFade(int localClientNum, int startTime)
{
    const float seconds = CG_DvarFloat("hud_fade_ammodisplay", 0.0f);
    // The dvar is in seconds and the last argument in milliseconds, so 2.5 is passed on as 2500.
    // Rounding avoids losing a millisecond to float truncation.
    return CG_GetHudFadeAlpha(localClientNum, seconds, startTime, static_cast<int>(std::lround(seconds * 1000.0f)));
}

int AmmoDisplayChangeTime(int localClientNum)
{
    const CgHudGlobals *hud = CG_GetHudGlobals(localClientNum);
    return hud ? hud->ammoDisplayChangeTime : 0;
}

// Read-only access to the predicted state. Functions whose helpers need a mutable pointer take the
// address of predictedPlayerState themselves.
const player_state_t *PlayerState(const CgameGlobals *cgameGlob)
{
    return &cgameGlob->predictedPlayerState;
}

const centity_t *SnapshotEntity(int localClientNum, int entityNum)
{
    // ENTITYNUM_NONE is tested apart from the range, so the "no entity" value is refused even if
    // it lies inside it. Callers can therefore pass viewlocked_entNum unchecked and test the
    // result for null.
    if (entityNum < 0 || entityNum >= kSnapshotEntities || entityNum == ENTITYNUM_NONE)
        return nullptr;
    return CG_GetEntity(localClientNum, entityNum);
}

// The weapon's name as the HUD shows it: "display / mode" when it has a mode name.
void WeaponNameText(int localClientNum, Weapon weapon, char *text, size_t size)
{
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    // The client's weapon info may be missing or lack translations; each name then falls back
    // separately to the untranslated one in the weapon definition.
    const weaponInfo_t *info = CG_GetWeaponInfo(localClientNum, BG_GetWeaponIndex(weapon));
    const char *display = info && info->translatedDisplayName ? info->translatedDisplayName
                                                              : BG_GetWeaponVariantDef(weapon)->szDisplayName;
    const char *mode = info && info->translatedModeName ? info->translatedModeName : def->modeName;
    if (!display)
        display = "";
    // The definition's own mode name decides whether the slash appears; the translated one just
    // replaces the text after it. Long names are cut to the buffer size by snprintf.
    if (def->modeName && *def->modeName)
        std::snprintf(text, size, "%s / %s", display, mode ? mode : "");
    else
        std::snprintf(text, size, "%s", display);
}

// The vehicle weapon's cool-down: false when ready (or nothing to time), else the fraction done.
bool VehicleCooldown(int localClientNum, const rectDef_s *, float *fraction)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    const player_state_t *ps = PlayerState(cgameGlob);
    const Weapon weapon = CG_GetPlayerViewWeapon(ps, localClientNum);
    if (!BG_IsKnownWeapon(weapon))
        return false;
    const centity_t *vehicle = SnapshotEntity(localClientNum, ps->viewlocked_entNum);
    // The vehicle weapon events stamp the client vehicle's last fire (its jolt start).
    const int lastFire = vehicle && vehicle->vehicle ? vehicle->vehicle->joltStartTime : 0;
    const int fireTime = BG_GetFireTime(weapon);
    const int elapsed = cgameGlob->time - lastFire;
    // Covers no vehicle, no recorded shot, a weapon without a fire time, a clock that went back
    // and a finished cool-down. With a shot at 10000, a fire time of 2000 and the clock at 10500,
    // the fraction is 0.25. On false, *fraction is left untouched, so callers initialise it.
    if (!vehicle || lastFire <= 0 || fireTime <= 0 || elapsed < 0 || elapsed >= fireTime)
        return false;
    *fraction = std::max(static_cast<float>(elapsed) / static_cast<float>(fireTime), 0.0f);
    return true;
}

// Requires position 0 in the vehicle and no remote control. The heat widget tests position 1 for
// its gunner view, so the two conditions exclude each other.
bool DrivesVehicle(const player_state_t *ps)
{
    return (ps->eFlags & EF_VEHICLE) && ps->vehiclePos == 0 &&
           !(static_cast<uint32_t>(ps->eFlags2) & EF2_REMOTE_CONTROL);
}

// Const access for widgets that just read the state. Those that advance a flash or pulse start
// need CG_GetWeaponWidgetState.
const CgWeaponWidgetState *StateOf(int localClientNum)
{
    return CG_GetWeaponWidgetState(localClientNum);
}

} // namespace

// Null covers both a bad index and a client without globals, so callers need one check. The index
// is tested first, before it is used for the globals lookup or the array.
CgWeaponWidgetState *CG_GetWeaponWidgetState(int localClientNum)
{
    if (localClientNum < 0 || localClientNum >= MAX_LOCAL_CLIENTS || !CG_GetLocalClientGlobals(localClientNum))
        return nullptr;
    return &s_state[localClientNum];
}

// Also resets the charge stage and fraction to 0, which hides the ready panel and pulse. The
// memset requires CgWeaponWidgetState to remain plain data without constructors or owning members.
void CG_ClearWeaponWidgetState()
{
    std::memset(s_state, 0, sizeof(s_state));
}

// Starts the name's display period: the name text and its panel both measure their fade from this
// time. Does nothing when the client has no widget state.
void CG_SetWeaponNameTime(int localClientNum, int time)
{
    if (CgWeaponWidgetState *state = CG_GetWeaponWidgetState(localClientNum))
        state->weaponNameTime = time;
}

// Restarts the fade of the ammo count and its background. The time is kept in the HUD globals, not
// in the widget state, so CG_ClearWeaponWidgetState does not reset it.
void CG_NoteWeaponInfoShown(int localClientNum, int time)
{
    if (CgHudGlobals *hud = CG_GetHudGlobals(localClientNum))
        hud->ammoDisplayChangeTime = time;
}

// Either a low clip or a low reserve is enough. An unknown weapon gives false because both tests
// reject it.
bool CG_IsCurrentWeaponLowOnAmmo(int localClientNum)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob)
        return false;
    const Weapon weapon = CG_GetSelectedOrHeldWeapon(cgameGlob);
    return CG_IsClipLow(PlayerState(cgameGlob), weapon) || CG_IsReserveLow(cgameGlob, weapon);
}

// The selection can differ from the weapon in the player state. It is preferred as long as the
// player owns it; otherwise the player state's weapon is used.
Weapon CG_GetSelectedOrHeldWeapon(const CgameGlobals *cgameGlob)
{
    const player_state_t *ps = PlayerState(cgameGlob);
    const Weapon selected = cgameGlob->weaponSelect;
    if (BG_PlayerHasWeapon(ps, selected))
        return selected;
    return ps->weapon;
}

// Caps the top end only. A negative count passes through, and the ammo text relies on that sign to
// leave a number out.
int CG_HudAmmoInClip(const player_state_t *ps, Weapon weapon)
{
    return std::min(BG_GetAmmoInClip(ps, weapon), kHudAmmoCap);
}

int CG_HudReserveAmmo(const player_state_t *ps, Weapon weapon)
{
    return std::min(BG_GetSharedAmmoTotal(ps, weapon), kHudAmmoCap);
}

// Low means at or below the weapon's own share of its clip: with a clip size of 30 and a threshold
// of 0.2, six rounds or fewer. Clip-only weapons have no separate clip to warn about, so they
// return false.
bool CG_IsClipLow(const player_state_t *ps, Weapon weapon)
{
    if (!BG_IsKnownWeapon(weapon) || BG_WeaponIsClipOnly(weapon))
        return false;
    const int clip = BG_GetAmmoInClip(ps, weapon);
    // A negative count means there is no clip figure to judge. An empty clip of 0 goes on and
    // counts as low.
    if (clip < 0)
        return false;
    const int clipSize = std::min(BG_GetClipSize(weapon), kHudAmmoCap);
    // Without the size check, a weapon with clip size 0 would compare 0 >= 0 and be reported low
    // all the time.
    return clipSize > 0 && static_cast<float>(clipSize) * BG_GetWeaponDef(weapon)->lowAmmoWarningThreshold >=
                               static_cast<float>(std::min(clip, kHudAmmoCap));
}

// Low at a fifth of the maximum pool or less: with a maximum of 120, a reserve of 24 is low and 25
// is not. A negative maximum is treated as nothing to measure against.
bool CG_IsReserveLow(const CgameGlobals *cgameGlob, Weapon weapon)
{
    if (!BG_IsKnownWeapon(weapon))
        return false;
    const player_state_t *ps = PlayerState(cgameGlob);
    const int maximum = BG_GetMaxPoolAmmo(ps, weapon, Weapon{0});
    if (maximum < 0)
        return false;
    return static_cast<float>(std::min(maximum, kHudAmmoCap)) * 0.2f >=
           static_cast<float>(CG_HudReserveAmmo(ps, weapon));
}

// Shows clip and reserve side by side, or whichever one applies centred alone. The colour
// parameter is also written: its alpha is replaced by the ammo display's fade, so the caller's
// array is changed after the call.
void CG_DrawAmmoCountText(int localClientNum, const rectDef_s *rect, const Font *font, float textScale,
                          float *colour, int textStyle)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    CgWeaponWidgetState *state = CG_GetWeaponWidgetState(localClientNum);
    if (!cgameGlob || !state || !cgameGlob->nextSnap)
        return;
    colour[3] = AmmoDisplayFade(localClientNum, AmmoDisplayChangeTime(localClientNum));
    if (colour[3] == 0.0f)
        return;
    const player_state_t *ps = PlayerState(cgameGlob);
    const centity_t *own = SnapshotEntity(localClientNum, ps->clientNum);
    if (!own)
        return;
    // Starts from the weapon in the player's own entity in the next snapshot. The locally selected
    // one replaces it when the snapshot carries the flag and the player owns that weapon.
    Weapon weapon = own->nextState.weapon;
    if ((cgameGlob->nextSnap->snapFlags & kSnapFlagSelectedWeapon) && BG_PlayerHasWeapon(ps, cgameGlob->weaponSelect))
        weapon = cgameGlob->weaponSelect;
    if (!BG_IsKnownWeapon(weapon))
        return;
    const int carried = CG_HudReserveAmmo(ps, weapon);
    const int clip = BG_GetAmmoInClip(ps, weapon);
    const bool showCarried = carried >= 0;
    const bool showClip = !BG_WeaponIsClipOnly(weapon) && clip >= 0;
    float flash[4] = {kLowAmmoColour[0], kLowAmmoColour[1], kLowAmmoColour[2], 0.0f};
    const int time = cgameGlob->time;
    const bool flashing = CG_IsClipLow(ps, weapon);
    if (flashing) {
        // The timer moves only while the clip is low, so a new warning after a long pause starts
        // at full strength.
        RestartFlash(&state->lowAmmoFlashStart, time);
        // Limited by the display's own fade, so the warning cannot stay brighter than the text it
        // covers.
        flash[3] = std::min(colour[3], FlashAlpha(state->lowAmmoFlashStart, time));
    }
    float carriedColour[4] = {colour[0], colour[1], colour[2], colour[3]};
    // Copies red, green and blue but not alpha, so a low reserve still fades with the rest of the
    // display.
    if (CG_IsReserveLow(cgameGlob, weapon))
        std::copy(kLowAmmoColour, kLowAmmoColour + 3, carriedColour);

    const ScreenPlacement *view = ScrPlace_GetView(localClientNum);
    char clipText[16];
    char carriedText[16];
    // The minimum width of two pads a single digit with a space. The text keeps two characters
    // when the clip drops from 10 to 9.
    std::snprintf(clipText, sizeof(clipText), "%2i", std::min(clip, kHudAmmoCap));
    std::snprintf(carriedText, sizeof(carriedText), "%i", carried);
    auto draw = [&](const char *text, float x, const float *c) {
        UI_DrawText(view, text, 0x7FFFFFFF, font, x, rect->y, rect->horzAlign, rect->vertAlign, textScale, c, textStyle,
                    localClientNum);
    };
    auto width = [&](const char *text) {
        return static_cast<float>(UI_TextWidth(localClientNum, text, 0, font, textScale));
    };
    // Draws the count in the normal colour first and the flash over it, so the digits remain
    // visible when the flash reaches alpha 0.
    auto drawClip = [&](float x) {
        draw(clipText, x, colour);
        if (flashing)
            draw(clipText, x, flash);
    };
    if (showCarried && showClip) {
        drawClip(rect->x);
        // Right-aligned by subtracting the measured width: in a rectangle at 100 with width 80, a
        // 24-unit number starts at 156 and ends at 180. The divider below is centred and then
        // moved 5 units left.
        draw(carriedText, rect->x + rect->w - width(carriedText), carriedColour);
        draw("|", rect->x + (rect->w - width("|")) * 0.5f - 5.0f, carriedColour);
    } else if (showCarried) {
        draw(carriedText, rect->x + (rect->w - width(carriedText)) * 0.5f, carriedColour);
    } else if (showClip) {
        drawClip(rect->x + (rect->w - width(clipText)) * 0.5f);
    }
}

void CG_DrawAmmoCountBackground(int localClientNum, const rectDef_s *rect, const float *colour,
                                const Material *material)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob)
        return;
    const float alpha = AmmoDisplayFade(localClientNum, AmmoDisplayChangeTime(localClientNum));
    if (alpha == 0.0f)
        return;
    // The fade replaces the item's alpha instead of multiplying it, which keeps the background in
    // step with the count text.
    float drawColour[4] = {colour[0], colour[1], colour[2], alpha};
    if (CG_IsReserveLow(cgameGlob, CG_GetSelectedOrHeldWeapon(cgameGlob)))
        std::copy(kLowAmmoColour, kLowAmmoColour + 3, drawColour);
    // Menus mirror the background with a negative width or height.
    UI_DrawHandlePic(ScrPlace_GetView(localClientNum), rect->x, rect->y, rect->w, rect->h, rect->horzAlign,
                     rect->vertAlign, drawColour, material);
}

// Draws the weapon icon as a bar whose left part is tinted by heat. The last parameter selects the
// seat: true draws only for vehicle position 1, false only otherwise, so two menu items with
// opposite values never draw together. Whether the flash appears depends on the weapon being
// overheated, not on this parameter.
void CG_DrawWeaponHeat(const rectDef_s *rect, int localClientNum, const float *colour, bool withOverheatFlash)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    CgWeaponWidgetState *state = CG_GetWeaponWidgetState(localClientNum);
    if (!cgameGlob || !state)
        return;
    player_state_t *ps = &cgameGlob->predictedPlayerState;
    const bool gunnerView = (ps->eFlags & EF_VEHICLE) && ps->vehiclePos == 1;
    if (gunnerView != withOverheatFlash)
        return;
    Weapon weapon;
    float heat;
    bool overheated;
    // Turret use is tested before vehicle use, so a player with both flags gets the turret's heat.
    if (ps->eFlags & EF_TURRET) {
        // A turret keeps its heat (0 to 1, from the network) on its own entity.
        const centity_t *turret = SnapshotEntity(localClientNum, ps->viewlocked_entNum);
        if (!turret)
            return;
        weapon = turret->nextState.weapon;
        if (!BG_IsKnownWeapon(weapon) || !BG_WeaponIsOverheatWeapon(weapon))
            return;
        const float fraction = turret->nextState.lerp.u.turret.heatVal;
        // Clamping alone would let a NaN through, because its comparisons are false, so non-finite
        // values become 0 first. The result is scaled to the 0 to 100 range used by the other
        // branch: 0.35 becomes 35.
        heat = std::isfinite(fraction) ? std::clamp(fraction, 0.0f, 1.0f) * 100.0f : 0.0f;
        overheated = turret->nextState.lerp.u.turret.overheating != 0;
    } else {
        weapon = (ps->eFlags & EF_VEHICLE) ? CG_GetPlayerViewWeapon(ps, localClientNum)
                                               : CG_GetSelectedOrHeldWeapon(cgameGlob);
        if (!BG_IsKnownWeapon(weapon) || !BG_WeaponIsOverheatWeapon(weapon))
            return;
        // The heat comes from the network: the bar stays inside its rectangle.
        heat = std::clamp(BG_GetWeaponHeat(ps, weapon), 0.0f, 100.0f);
        overheated = BG_WeaponOverheated(ps, weapon);
    }
    const Material *icon = BG_GetWeaponDef(weapon)->hudIcon;
    // Layer order matters: the whole icon, then the overheat flash, then the heat part on top, so
    // the flash never hides the current level.
    DrawFull(localClientNum, rect, colour, icon);
    if (overheated) {
        const int time = cgameGlob->time;
        RestartFlash(&state->overheatFlashStart, time);
        const float flash[4] = {kLowAmmoColour[0], kLowAmmoColour[1], kLowAmmoColour[2],
                                FlashAlpha(state->overheatFlashStart, time)};
        // The flash is one percent larger than the icon. As the position is unchanged, the extra
        // size shows at the right and bottom edges.
        CL_DrawStretchPic(ScrPlace_GetView(localClientNum), rect->x, rect->y, rect->w * 1.01f, rect->h * 1.01f,
                          rect->horzAlign, rect->vertAlign, 0.0f, 0.0f, 1.0f, 1.0f, flash, icon);
    }
    if (heat > 0.0f)
        DrawFraction(localClientNum, rect, heat * 0.01f, kLowAmmoColour, icon);
}

// Appears only for fuel tank weapons and only while cg_fuelHudVersion is 0.
void CG_DrawFuelBar(int localClientNum, const rectDef_s *rect, const float *colour)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob)
        return;
    player_state_t *ps = &cgameGlob->predictedPlayerState;
    const Weapon weapon = ps->weapon;
    if (!BG_IsKnownWeapon(weapon) || !BG_GetWeaponDef(weapon)->fuelTankWeapon || CG_DvarInt("cg_fuelHudVersion", 1) != 0)
        return;
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    DrawFull(localClientNum, rect, colour, def->hudIcon);
    // Guards the division below. A weapon without a tank life time still shows its plain icon.
    if (def->tankLifeTime <= 0)
        return;
    // A fuel value of 3000 against a tank life time of 12000 tints the left quarter of the icon.
    const float used = static_cast<float>(BG_GetWeaponFuel(ps, weapon)) / static_cast<float>(def->tankLifeTime);
    if (used > 0.0f)
        DrawFraction(localClientNum, rect, used, kLowAmmoColour, def->hudIcon);
}

// The counterpart of the cool-down bar: the panel is visible while the weapon is cooling down and
// disappears when it is ready.
void CG_DrawVehicleCooldownPanel(int localClientNum, const rectDef_s *rect, const float *colour,
                                 const Material *material)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob || !DrivesVehicle(PlayerState(cgameGlob)))
        return;
    float fraction = 0.0f;
    if (VehicleCooldown(localClientNum, rect, &fraction) && fraction < 1.0f)
        DrawFull(localClientNum, rect, colour, material);
}

void CG_DrawVehicleCooldownBar(int localClientNum, const rectDef_s *rect, const float *colour,
                               const Material *material)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob || !DrivesVehicle(PlayerState(cgameGlob)))
        return;
    float fraction = 0.0f;
    // False means ready, so the bar is full. During cool-down it refills from the left: 500 ms
    // into a 2000 ms fire time shows a quarter, and nothing is drawn at the moment of firing.
    if (!VehicleCooldown(localClientNum, rect, &fraction))
        DrawFull(localClientNum, rect, colour, material);
    else if (fraction > 0.0f)
        DrawFraction(localClientNum, rect, fraction, colour, material);
}

// Visible while a guided missile is being steered, or while a weapon of the matching guided type
// is at least 95 percent raised to the aiming position.
void CG_DrawGuidedMissileGauge(int localClientNum, const rectDef_s *rect, const Material *material)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob)
        return;
    player_state_t *ps = &cgameGlob->predictedPlayerState;
    const Weapon weapon = ps->weapon;
    const bool steering = static_cast<uint32_t>(ps->eFlags2) & EF2_GUIDED_MISSILE_CAMERA;
    const bool tvAimed =
        BG_IsKnownWeapon(weapon) && BG_GetWeaponDef(weapon)->guidedMissileType == kGuidedTv && ps->fWeaponPosFrac >= 0.95f;
    if (!steering && !tvAimed)
        return;
    // Stays 0 when the player is only aiming, which gives the gauge its starting colour and no
    // grey part.
    float c = 0.0f;
    if (steering && BG_IsKnownWeapon(weapon)) {
        // The life time is in seconds and is converted to milliseconds to match the fuel value.
        // The ratio is taken only when the life time is positive, avoiding a division by zero.
        const float lifetime = BG_GetWeaponDef(weapon)->projectileLifetime * 1000.0f;
        if (lifetime > 0.0f)
            c = static_cast<float>(BG_GetWeaponFuel(ps, weapon)) / lifetime;
    }
    // Written as a negated comparison so that NaN is refused along with negative values.
    if (!(c >= 0.0f))
        return;
    // The colour moves from green to red as the ratio grows: 0 gives (0.2, 0.8, 0.1) and 0.5 gives
    // (0.7, 0.3, 0.1). The limits keep both channels within 0 to 1.
    const float a[4] = {std::min(c + 0.2f, 1.0f), std::max(0.8f - c, 0.0f), 0.1f, 1.0f};
    const float b[4] = {0.4f, 0.4f, 0.4f, 1.0f};
    DrawFull(localClientNum, rect, a, material);
    // Covers the gauge with grey from the top down: a ratio of 0.25 on a 100-unit height hides the
    // upper 25 units.
    CL_DrawStretchPic(ScrPlace_GetView(localClientNum), rect->x, rect->y, rect->w, rect->h * c, rect->horzAlign,
                      rect->vertAlign, 0.0f, 0.0f, c, 1.0f, b, material);
}

// One meter is built from several menu items, and ownerDraw tells which piece this call draws. 171
// and 172 belong to the charge below stage 2, 173 and 174 to the charge from stage 2 on. At stage
// 1 with fraction 0.6, 172 is 60 percent full and 174 is absent; at stage 2 with 0.6, 172 and 173
// are full and 174 is 60 percent full.
void CG_DrawChargeMeterPiece(const Material *material, const rectDef_s *rect, int localClientNum,
                             const float *colour, int ownerDraw)
{
    const CgWeaponWidgetState *state = StateOf(localClientNum);
    if (!state)
        return;
    const int stage = state->chargeStage;
    const float f = state->chargeFraction;
    const float c1[4] = {0.7f, 0.3f, 0.0f, 1.0f};
    const float c2[4] = {0.7f, 0.5f, 0.2f, 1.0f};
    switch (ownerDraw) {
    case 171:
        if (stage < 2)
            DrawFull(localClientNum, rect, colour, material);
        break;
    case 172:
        if (stage >= 2)
            DrawFull(localClientNum, rect, colour, material);
        else
            DrawFraction(localClientNum, rect, f > 0.0f ? f : 0.0f, colour, material);
        break;
    case 173:
        if (stage >= 2)
            DrawFull(localClientNum, rect, colour, material);
        break;
    case 174:
        if (stage >= 2 && f > 0.0f)
            DrawFraction(localClientNum, rect, f, colour, material);
        break;
    // The whole meter in a single item. The fill colour of one stage becomes the background of the
    // next, so passing a stage looks continuous; above stage 2 the bar is solid.
    case 284:
        if (stage < 2) {
            DrawFull(localClientNum, rect, colour, material);
            if (f > 0.0f)
                DrawFraction(localClientNum, rect, f, c2, material);
        } else if (stage == 2) {
            DrawFull(localClientNum, rect, c2, material);
            if (f > 0.0f)
                DrawFraction(localClientNum, rect, f, c1, material);
        } else {
            DrawFull(localClientNum, rect, c1, material);
        }
        break;
    default:
        break;
    }
}

// Like the single-item meter, each fill colour carries over as the next background: green fills up
// to stage 1, yellow fills over green at stage 2, and stage 3 is solid yellow. Other stages use
// the item's colour as background.
void CG_DrawChargeBar(int localClientNum, const rectDef_s *rect, const float *colour, const Material *material)
{
    const CgWeaponWidgetState *state = StateOf(localClientNum);
    if (!state)
        return;
    const int stage = state->chargeStage;
    const float f = state->chargeFraction;
    float full[4] = {colour[0], colour[1], colour[2], colour[3]};
    if (stage == 2 || stage == 3) {
        const float staged[4] = {stage == 2 ? 0.01f : 1.0f, 0.9f, 0.01f, 1.0f};
        std::copy(staged, staged + 4, full);
    }
    DrawFull(localClientNum, rect, full, material);
    // The fraction is ignored from stage 3 on, because the bar is already complete.
    if (f > 0.0f && stage < 3) {
        const float part[4] = {stage <= 1 ? 0.01f : 1.0f, 0.9f, 0.01f, 1.0f};
        DrawFraction(localClientNum, rect, f, part, material);
    }
}

// Uses a fixed colour at stages 2 and 3, whereas the pulse below waits for stage 3.
void CG_DrawChargeReadyPanel(int localClientNum, const rectDef_s *rect, const Material *material)
{
    const CgWeaponWidgetState *state = StateOf(localClientNum);
    if (!state || (state->chargeStage != 2 && state->chargeStage != 3))
        return;
    const float ready[4] = {1.0f, 0.9f, 0.4f, 1.0f};
    DrawFull(localClientNum, rect, ready, material);
}

void CG_DrawChargeReadyPulse(int localClientNum, const rectDef_s *rect, const float *colour,
                             const Material *material)
{
    CgWeaponWidgetState *state = CG_GetWeaponWidgetState(localClientNum);
    if (!state || state->chargeStage != 3)
        return;
    // A chargeCount of 10 or more slows the pulse from 650 to 2000 ms. The period is chosen again
    // on each draw, so a change also affects a pulse already running.
    const int period = state->chargeCount > 9 ? 2000 : 650;
    const int time = CG_GetLocalClientTime(localClientNum);
    if (time < state->chargePulseStart || time > state->chargePulseStart + period)
        state->chargePulseStart = time;
    // Fades like the ammo flash but never below a quarter: with a period of 650, 130 ms in gives
    // 520 / 650 = 0.8, and from about 488 ms on it holds 0.25 until the restart.
    const float alpha =
        std::max(static_cast<float>(state->chargePulseStart - time + period) / static_cast<float>(period), 0.25f);
    const float pulse[4] = {colour[0], colour[1], colour[2], alpha};
    DrawFull(localClientNum, rect, pulse, material);
}

// Expects a material with the digits 0 to 9 in ten equal columns. The rectangle is the cell of the
// last digit, and higher digits extend to its left: 407 draws 7 in the rectangle, 0 one width left
// and 4 two widths left.
void CG_DrawDigits(uint32_t value, const rectDef_s *rect, int localClientNum, const float *colour,
                   const Material *material)
{
    const ScreenPlacement *view = ScrPlace_GetView(localClientNum);
    int cell = 0;
    // The body runs before the test so that a value of 0 still draws one digit.
    do {
        const float s0 = 0.1f * static_cast<float>(value % 10);
        CL_DrawStretchPic(view, rect->x - rect->w * static_cast<float>(cell), rect->y, rect->w, rect->h,
                          rect->horzAlign, rect->vertAlign, s0, 0.0f, s0 + 0.1f, 1.0f, colour, material);
        value /= 10;
        ++cell;
    } while (value);
}

void CG_DrawRangeFinderDistance(int localClientNum, const rectDef_s *rect, const float *colour,
                                const Material *material)
{
    const CgAirburstState *airburst = CG_GetAirburstState(localClientNum);
    if (!airburst)
        return;
    // The distance is converted from inches and the fraction dropped: 1000 inches is 25.4 metres
    // and shows as 25.
    const auto metres = static_cast<uint32_t>(static_cast<float>(airburst->rangeFinderDistance) * kMetresPerInch);
    CG_DrawDigits(metres, rect, localClientNum, colour, material);
}

void CG_DrawAirburstDistance(int localClientNum, const rectDef_s *rect, const float *colour,
                             const Material *material)
{
    const CgAirburstState *airburst = CG_GetAirburstState(localClientNum);
    if (!airburst)
        return;
    const float green[4] = {0.0f, 0.9f, 0.0f, 1.0f};
    const float flashSeconds = CG_DvarFloat("cg_airburstLaseFlashTime", 0.2f);
    // Green marks a fresh measurement: with a laseTime of 10000 and a flash time of 0.2 seconds,
    // the digits are green until just before 10200.
    const bool lasedJustNow = static_cast<float>(CG_GetLocalClientTime(localClientNum)) <
                              static_cast<float>(airburst->laseTime) + flashSeconds * 1000.0f;
    const auto metres = static_cast<uint32_t>(static_cast<float>(airburst->lasedDistance) * kMetresPerInch);
    CG_DrawDigits(metres, rect, localClientNum, lasedJustNow ? green : colour, material);
}

void CG_DrawAirburstLaseTimer(int localClientNum, const rectDef_s *rect, const float *colour,
                              const Material *material)
{
    const CgAirburstState *airburst = CG_GetAirburstState(localClientNum);
    if (!airburst || !airburst->laseFlag)
        return;
    const float laseMsec = CG_DvarFloat("cg_airburstLaseTime", 0.5f) * 1000.0f;
    // Refuses zero, negative and NaN durations before the division below.
    if (!(laseMsec > 0.0f))
        return;
    // The share of time left: with laseStart 4000, a duration of 500 ms and the clock at 4200, it
    // is 0.6.
    const float d =
        1.0f - static_cast<float>(CG_GetLocalClientTime(localClientNum) - airburst->laseStart) / laseMsec;
    // Hides the bar once the time has run out, and also when the clock is earlier than the start.
    if (!(d >= 0.0f && d <= 1.0f))
        return;
    // Keeps the right edge fixed while the bar shrinks: at 0.6 of a 100-unit width it starts 40
    // units in and is 60 wide.
    CL_DrawStretchPic(ScrPlace_GetView(localClientNum), rect->x + rect->w - rect->w * d, rect->y, rect->w * d,
                      rect->h, rect->horzAlign, rect->vertAlign, 0.0f, 0.0f, 1.0f, d, colour, material);
}

void CG_DrawSingleRoundIcons(int localClientNum, const rectDef_s *rect, const float *colour)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob)
        return;
    const player_state_t *ps = PlayerState(cgameGlob);
    if (!BG_IsKnownWeapon(ps->weapon) || BG_GetWeaponFireType(ps->weapon) != kFireTypeChargeShot ||
        !(ps->weapFlags & kWeapFlagsSingleRound))
        return;
    const Material *icon = Material_Register("ammo_counter_single", 7, true, -1);
    // The level comes from the network: at most one icon per round a clip can hold.
    const uint32_t level = std::min<uint32_t>(ps->chargeShotLevel, kHudAmmoCap);
    // Icons go leftwards from the rectangle at a fixed step of 16 units, whatever their width:
    // level 3 draws at x, x - 16 and x - 32. Level 0 draws nothing.
    for (uint32_t i = 0; i < level; ++i)
        CL_DrawStretchPic(ScrPlace_GetView(localClientNum), rect->x - 16.0f * static_cast<float>(i), rect->y, rect->w,
                          rect->h, rect->horzAlign, rect->vertAlign, 0.0f, 0.0f, 1.0f, 1.0f, colour, icon);
}

void CG_DrawWeaponName(int localClientNum, const rectDef_s *rect, const Font *font, float textScale,
                       const float *colour, int textStyle)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    const CgWeaponWidgetState *state = StateOf(localClientNum);
    if (!cgameGlob || !state)
        return;
    const player_state_t *ps = PlayerState(cgameGlob);
    if ((ps->weapFlags & kWeapFlagsHideWeaponInfo) || (ps->eFlags & EF_VEHICLE))
        return;
    // A null result means there is nothing left to show, so it must be checked before fade[3] is
    // read below.
    const float *fade = CG_FadeOutColor(cgameGlob->time, state->weaponNameTime, kWeaponNameMsec, CG_HUD_FADE_MSEC);
    const Weapon weapon = CG_GetSelectedOrHeldWeapon(cgameGlob);
    if (!fade || !BG_IsKnownWeapon(weapon))
        return;
    char text[256];
    WeaponNameText(localClientNum, weapon, text, sizeof(text));
    const float width = static_cast<float>(UI_TextWidth(localClientNum, text, 0, font, textScale));
    const float drawColour[4] = {colour[0], colour[1], colour[2], colour[3] * fade[3]};
    // Right-aligned with the gap: in a rectangle at 400 with width 200, a 90-unit name starts at
    // 482 and ends 28 units before the right edge.
    UI_DrawText(ScrPlace_GetView(localClientNum), text, 0x7FFFFFFF, font,
                rect->x + rect->w - width - static_cast<float>(kWeaponNamePad), rect->y, rect->horzAlign,
                rect->vertAlign, textScale, drawColour, textStyle, localClientNum);
}

void CG_DrawWeaponNamePanel(int localClientNum, const rectDef_s *rect, const Font *font, float textScale,
                            const float *colour, const Material *material)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    const CgWeaponWidgetState *state = StateOf(localClientNum);
    if (!cgameGlob || !state)
        return;
    const float alpha = CG_GetHudFadeAlpha(localClientNum, CG_DvarFloat("hud_fade_ammodisplay", 0.0f),
                                           state->weaponNameTime, kWeaponNameMsec);
    const Weapon weapon = CG_GetSelectedOrHeldWeapon(cgameGlob);
    if (alpha == 0.0f || !BG_IsKnownWeapon(weapon))
        return;
    char text[256];
    WeaponNameText(localClientNum, weapon, text, sizeof(text));
    // Measures the same text as CG_DrawWeaponName, so both need the same font and scale to match.
    // A 90-unit name gives a 126-unit panel, reaching 8 units further left than the text.
    const float width = static_cast<float>(UI_TextWidth(localClientNum, text, 0, font, textScale) + kWeaponNamePad + 8);
    const float drawColour[4] = {colour[0], colour[1], colour[2], colour[3] * alpha};
    DrawPart(localClientNum, rect, rect->x + rect->w - width, width, 1.0f, drawColour, material);
}

// Rotates a marker by the angle between the player's view and the turret. It needs a vehicle
// entity of the tank type whose model supplies the turret tag, and draws nothing otherwise.
void CG_DrawTankDirectionMarker(int localClientNum, const rectDef_s *rect, const Material *material,
                                const float *colour, int component)
{
    ASSERT(component == 3 || component == 5);
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob)
        return;
    const player_state_t *ps = PlayerState(cgameGlob);
    if (!(ps->eFlags & EF_VEHICLE))
        return;
    const centity_t *vehicle = SnapshotEntity(localClientNum, ps->viewlocked_entNum);
    if (!vehicle || vehicle->nextState.eType != ET_VEHICLE)
        return;
    const VehicleDef *def = CG_GetVehicleDef(vehicle);
    const unsigned int tag = SL_FindString("tag_turret");
    vec3_t axis[3];
    vec3_t origin;
    if (!def || def->type != kVehicleTypeTank || !tag ||
        !CG_DObjGetWorldTagMatrix(localClientNum, ps->viewlocked_entNum, tag, axis, origin))
        return;
    // Zero when the view and the turret point the same way, which leaves the marker upright.
    const float yawDelta = AngleDelta(cgameGlob->refdefViewAngles[1], Vec3ToYaw(axis[0]));
    float x = rect->x, y = rect->y, w = rect->w, h = rect->h;
    const ScreenPlacement *view = ScrPlace_GetView(localClientNum);
    // Converts local copies to screen units, leaving the menu's rectangle unchanged. This must
    // come before the corners are built, because they use the converted width and height.
    ScrPlace_ApplyRect(view, &x, &y, &w, &h, rect->horzAlign, rect->vertAlign);
    const float hw = w * 0.5f;
    // Offsets from the pivot at x, y, which is not the top left corner here. Three quarters of the
    // height lie above the pivot and one quarter below: a height of 40 spans -30 to 10, so the
    // marker swings about a point near its base.
    const float corners[4][2] = {{hw, -0.75f * h}, {-hw, -0.75f * h}, {-hw, 0.25f * h}, {hw, 0.25f * h}};
    // The turret marker is white tinted by the item colour; the gunner seat's takes the item colour.
    CG_DrawRotatedQuadPic(view, x, y, corners, yawDelta, colour, material);
}
