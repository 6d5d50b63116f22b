/*
 * Draws the weapon block of the HUD: the clip as rows of icons, clip and reserve counts, fuel, the
 * weapon icon and the low-ammo warning. The two dispatchers at the end map an owner-draw number to
 * its draw. Most draws take their weapon from CG_AmmoCounterGetWeapon and scale the item's alpha
 * by the ammo display's fade, much of it through BeginCounterDraw and DisplayWeapon. The only
 * state kept here is the pair of width dvars, which CG_AmmoCounterRegisterDvars must set before
 * the text draws can publish widths.
 */
#include "cgame_mp/cg_ammo_counter_mp.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_player_state.h"
#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapon_fire.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapon_switch.h"
#include "bgame/bg_weapons.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_weapon_select_alt.h"
#include "cgame_mp/cg_newDraw_mp.h"
#include "cgame_mp/cg_local_mp.h"
#include "cgame_mp/cg_weapon_widgets_mp.h"
#include "client/cl_draw.h"
#include "client/cl_scrplace.h"
#include "gfx_d3d/r_material.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "stringed/stringed_hooks.h"
#include "ui/ui_draw.h"
#include "ui/ui_paint.h"
#include "ui/ui_fonts.h"

namespace {

constexpr uint64_t kWeapFlagsHideAmmo = 0x80u;
// Weapon states are compared as inclusive ranges: 44 to 46 in WeaponBlockHidden, and 11 to 18 in
// LowAmmoWarningSuppressed.
constexpr int kWeaponDeploying = 44;
constexpr int kWeaponBreakingDown = 46;
constexpr int kWeaponReloading = 11;
constexpr int kWeaponReloadQuickEmpty = 18;
constexpr int kFireTypeMinigun = 7;
constexpr int kGuidedTv = 6;
constexpr int kPmDead = 10;
constexpr int kPmFiveNoWarning = 5;
// Icons in one belt row, and also the fixed number of icons a minigun shows whatever its clip
// size.
constexpr int kBeltRow = 20;
constexpr float kPi = 3.14159265f;
const float kLowColour[3] = {1.0f, 0.3f, 0.3f};
const float kSpentColour[3] = {0.3f, 0.3f, 0.3f};

// The order must match kClipIconNames, which ClipIcon indexes by these values.
enum ClipIcon : int {
    CLIP_ICON_MAGAZINE,
    CLIP_ICON_BELT,
    CLIP_ICON_SHORTMAGAZINE,
    CLIP_ICON_ROCKET,
    CLIP_ICON_SHOTGUN,
    CLIP_ICON_SINGLE,
    CLIP_ICON_COUNT,
};

// The clip-round materials of the client-game media, by ClipIcon.
const char *const kClipIconNames[CLIP_ICON_COUNT] = {
    "hud_ammo_round_magazine", "hud_ammo_round_belt",   "hud_ammo_round_short",
    "hud_ammo_round_rocket",   "hud_ammo_round_shotgun", "hud_ammo_round_single",
};

// The index is not range-checked; callers pass ClipIcon constants or the icon of a kRowKinds
// entry.
const Material *ClipIcon(int icon)
{
    return Material_Register(kClipIconNames[icon], 7, true, -1);
}

// dx and dy place the first icon relative to the anchor point, and each further icon lies step to
// the left. A step wider than w leaves a gap: rockets are 64 wide with a step of 72, so 8 apart.
struct RowKind {
    int kind;
    float dx, dy, w, h, step;
    int icon;
};

// The straight rows of icons: first icon offset, size, step to the left.
const RowKind kRowKinds[] = {
    {AMMO_COUNTER_CLIP_MAGAZINE, -4.0f, -4.0f, 4.0f, 8.0f, 4.0f, CLIP_ICON_MAGAZINE},
    {AMMO_COUNTER_CLIP_SHORTMAGAZINE, -32.0f, -4.0f, 32.0f, 8.0f, 40.0f, CLIP_ICON_SHORTMAGAZINE},
    {AMMO_COUNTER_CLIP_SHOTGUN, -16.0f, -4.0f, 16.0f, 8.0f, 20.0f, CLIP_ICON_SHOTGUN},
    {AMMO_COUNTER_CLIP_ROCKET, -64.0f, -8.0f, 64.0f, 16.0f, 72.0f, CLIP_ICON_ROCKET},
};

// Both stay null until CG_AmmoCounterRegisterDvars has run; PublishWidth does nothing with a null
// dvar.
const dvar_t *s_uiRightAmmoWidth;
const dvar_t *s_uiAmmoStockWidth;

// The weapon must be a known one, as its definition is read without a test.
int ClipKind(Weapon weapon)
{
    return BG_GetWeaponDef(weapon)->ammoCounterClip;
}

const player_state_t *PlayerState(const CgameGlobals *cgameGlob)
{
    return &cgameGlob->predictedPlayerState;
}

// Alpha is left alone, so a recoloured icon or text keeps its fade.
void SetRgb(float *colour, const float *rgb)
{
    std::copy(rgb, rgb + 3, colour);
}

// While the clip is low the colour swings toward the warning red.
void ApplyLowFlash(const CgameGlobals *cgameGlob, Weapon weapon, float *colour)
{
    if (!CG_IsClipLow(PlayerState(cgameGlob), weapon))
        return;
    const CgWeaponWidgetState *state = CG_GetWeaponWidgetState(cgameGlob->localClientNum);
    // Without widget state the swing is simply timed from zero.
    const int start = state ? state->lowAmmoFlashStart : 0;
    // The sine is mapped to 0..1. One swing takes about 790 ms (2 pi times 40 pi); it starts
    // halfway, and reaches the full warning colour after about 197 ms.
    const float f = (std::sin(static_cast<float>(cgameGlob->time - start) / (40.0f * kPi)) + 1.0f) * 0.5f;
    for (int i = 0; i < 3; ++i)
        colour[i] += (kLowColour[i] - colour[i]) * f;
}

// Takes physical screen coordinates, so the caller must already have applied the screen placement.
void DrawIcon(float x, float y, float w, float h, const float *colour, int icon)
{
    CL_DrawStretchPicPhysical(x, y, w, h, 0.0f, 0.0f, 1.0f, 1.0f, colour, ClipIcon(icon));
}

// One row right to left; rounds at or past `left` are grey.
void DrawRow(float x, float y, const RowKind &row, int count, int left, float *colour)
{
    for (int i = 0; i < count; ++i) {
        // The colour is changed in place and stays grey for the rest of the row. With 30 rounds
        // and 12 left, icons 12 to 29 are grey, so the live rounds are those at the right. With
        // left at or above count nothing turns grey.
        if (i == left)
            SetRgb(colour, kSpentColour);
        DrawIcon(x + row.dx - row.step * static_cast<float>(i), y + row.dy, row.w, row.h, colour, row.icon);
    }
}

// The belt snakes upward in rows of 20, 6 pixels apart, alternating direction.
void DrawBelt(float x, float y, int clipSize, int left, float *colour)
{
    // Each full row of 20 lowers the start by one pixel: a clip of 100 starts at y + 5, and the
    // first row then lands at y - 1.
    float y0 = y + static_cast<float>(clipSize / kBeltRow);
    float step = 8.0f;
    for (int i = 0; i < clipSize; ++i) {
        if (i == left)
            SetRgb(colour, kSpentColour);
        if (i % kBeltRow == 0) {
            // This also runs for the first round, which flips the step to -8, so the bottom row
            // runs leftward. Adding the new step undoes the advance past the row's end: the 20th
            // round is drawn at x - 160 and the 21st directly above it.
            step = -step;
            y0 -= 6.0f;
            x += step;
        }
        DrawIcon(x, y0, 8.0f, 4.0f, colour, CLIP_ICON_BELT);
        x += step;
    }
}

// Gate G: weapons put away in a vehicle, or on a turret that is not being deployed.
bool WeaponBlockHidden(const player_state_t *ps)
{
    if (BG_WeaponsDisabledInVehicle(ps->eFlags))
        return true;
    // On a turret the block shows only in weapon states 44 to 46.
    return (ps->eFlags & EF_TURRET) &&
           (ps->weaponstate < kWeaponDeploying || ps->weaponstate > kWeaponBreakingDown);
}

// The common start of the counter's draws: the faded colour, false when nothing may draw.
bool BeginCounterDraw(int localClientNum, const float *colour, float *out, const CgameGlobals **cgameGlobOut)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob)
        return false;
    std::copy(colour, colour + 4, out);
    out[3] *= CG_GetAmmoDisplayFade(localClientNum);
    // On false cgameGlobOut is not set, although out may already hold the faded colour, so callers
    // must return at once.
    if (out[3] == 0.0f || WeaponBlockHidden(PlayerState(cgameGlob)))
        return false;
    *cgameGlobOut = cgameGlob;
    return true;
}

// The weapon whose counts the texts show.
Weapon DisplayWeapon(const CgameGlobals *cgameGlob)
{
    const Weapon weapon = CG_AmmoCounterGetWeapon(cgameGlob);
    if (!BG_IsKnownWeapon(weapon))
        return Weapon{0};
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    // A weapon without a clip display has no counts to show, unless it runs on a fuel tank:
    // CG_DrawFuelText still needs that one.
    if (def->ammoCounterClip == AMMO_COUNTER_CLIP_NONE && !def->fuelTankWeapon)
        return Weapon{0};
    // The counts then belong to the other weapon. The lookup can fail and give Weapon{0}, so
    // callers test the result again.
    if (def->ammoCounterClip == AMMO_COUNTER_CLIP_ALTWEAPON)
        return CG_AmmoCounterGetAltWeapon(cgameGlob, weapon);
    return weapon;
}

void DrawItemText(int localClientNum, const rectDef_s *rect, float x, float y, const char *text, const Font *font,
                  float textScale, const float *colour, int textStyle)
{
    UI_DrawText(ScrPlace_GetView(localClientNum), text, 0x7FFFFFFF, font, x, y, rect->horzAlign, rect->vertAlign,
                textScale, colour, textStyle, localClientNum);
}

// The width dvars tell the menus where the texts end; written only when they change.
void PublishWidth(const dvar_t *dvar, int localClientNum, const char *text, int maxChars, const Font *font,
                  float textScale)
{
    if (!dvar)
        return;
    // maxChars limits what is measured: 3 for the clip count, 6 for the reserve, which covers the
    // slash, the space and four digits.
    const int width = UI_TextWidth(localClientNum, text, maxChars, font, textScale);
    if (Dvar_GetInt(dvar) != width)
        Dvar_SetInt(dvar, width);
}

// The padding follows the clip size, not the rounds left, so the text does not shrink as the clip
// empties: 7 of 30 reads "07". The widths are minimums, so 100 rounds still print in full without
// threeDigits.
const char *ClipFormat(int clipSize, bool threeDigits)
{
    if (threeDigits && clipSize >= 100)
        return "%03i";
    return clipSize < 10 ? "%01i" : "%02i";
}

// Both tests matter: callers go on to read the clip of the partner weapon, so it must be a known
// one.
bool IsDualWield(Weapon weapon)
{
    return BG_IsDualWieldWeapon(weapon) && BG_IsKnownWeapon(BG_GetDualWieldWeapon(weapon));
}

} // namespace

// Must run before the counter is drawn for the width dvars to be written.
void CG_AmmoCounterRegisterDvars()
{
    Dvar_RegisterBool("ammoCounterHide", false, 0x1100, "Hide the Ammo Counter");
    Dvar_RegisterBool("actionSlotsHide", false, 0x1100, "Hide the actionslots.");
    Dvar_RegisterColor("lowAmmoWarningColor1", 1.0f, 1.0f, 1.0f, 1.0f, 0, "Color 1 of 2 to oscilate between");
    Dvar_RegisterColor("lowAmmoWarningColor2", 1.0f, 1.0f, 1.0f, 1.0f, 0, "Color 2 of 2 to oscilate between");
    Dvar_RegisterColor("lowAmmoWarningNoReloadColor1", 0.7f, 0.7f, 0.0f, 0.8f, 0,
                       "Like lowAmmoWarningColor1, but when no ammo to reload with.");
    Dvar_RegisterColor("lowAmmoWarningNoReloadColor2", 1.0f, 1.0f, 0.0f, 1.0f, 0,
                       "lowAmmoWarningColor2, but when no ammo to reload with.");
    Dvar_RegisterColor("lowAmmoWarningNoAmmoColor1", 0.8f, 0.0f, 0.0f, 0.8f, 0,
                       "Like lowAmmoWarningColor1, but when no ammo.");
    Dvar_RegisterColor("lowAmmoWarningNoAmmoColor2", 1.0f, 0.0f, 0.0f, 1.0f, 0,
                       "lowAmmoWarningColor2, but when no ammo.");
    // CG_DrawFuelText draws its percentage only while this is 1.
    Dvar_RegisterInt("cg_fuelHudVersion", 1, 0, 3, 0x80, "Determines what version of the hud to show");
    s_uiRightAmmoWidth =
        Dvar_RegisterInt("ui_right_ammo_width", 0, 0, 2147483647, 0, "Width of the ammo shown on the right.");
    s_uiAmmoStockWidth =
        Dvar_RegisterInt("ui_ammo_stock_width", 0, 0, 2147483647, 0, "Width of the ammo stock shown on the right.");
}

float CG_GetWeaponInfoFade(int localClientNum)
{
    return CG_GetAmmoDisplayFade(localClientNum);
}

// The shared fade of the weapon block and of the action slots. It is 0 without client or HUD
// globals, or while the hide flag is set, and callers take 0 as a reason to draw nothing.
float CG_GetAmmoDisplayFade(int localClientNum)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    const CgHudGlobals *hud = CG_GetHudGlobals(localClientNum);
    if (!cgameGlob || !hud || (cgameGlob->predictedPlayerState.weapFlags & kWeapFlagsHideAmmo))
        return 0.0f;
    const float seconds = CG_DvarFloat("hud_fade_ammodisplay", 0.0f);
    // The fade length is passed both in seconds and in whole milliseconds, so 1.5 gives 1500.
    return CG_GetHudFadeAlpha(localClientNum, seconds, hud->ammoDisplayChangeTime,
                              static_cast<int>(std::lround(seconds * 1000.0f)));
}

Weapon CG_AmmoCounterGetWeapon(const CgameGlobals *cgameGlob)
{
    return CG_GetSelectedOrHeldWeapon(cgameGlob);
}

Weapon CG_AmmoCounterGetAltWeapon(const CgameGlobals *cgameGlob, Weapon weapon)
{
    // An alternate mode is mapped back to the weapon it would return to; other weapons are mapped
    // forward to their alternate.
    if (BG_GetWeaponInventoryType(weapon) == WEAPINVENTORY_ALTMODE)
        return CG_GetAltModeReturnWeapon(cgameGlob, PlayerState(cgameGlob), weapon);
    char name[256];
    BG_GetWeaponName(weapon, name, sizeof(name));
    const Weapon alt = BG_GetAltWeapon(weapon);
    if (!BG_IsKnownWeapon(alt)) {
        Com_PrintWarning(CON_CHANNEL_PLAYERWEAP,
                         "Weapon \"%s\" ammoCounterClip property is set to \"AltWeapon\", but it has no alternate "
                         "weapon.\n",
                         name);
        return Weapon{0};
    }
    // Two weapons that each defer to the other have no clip to show. Ending here stops the lookup
    // from going round between them.
    if (ClipKind(alt) == AMMO_COUNTER_CLIP_ALTWEAPON) {
        char altName[256];
        BG_GetWeaponName(alt, altName, sizeof(altName));
        Com_PrintWarning(CON_CHANNEL_PLAYERWEAP,
                         "Weapon \"%s\" and it's altweapon \"%s\" both have their ammoCounterClip property set to "
                         "\"AltWeapon\".\n",
                         name, altName);
        return Weapon{0};
    }
    return alt;
}

// x and y are physical coordinates. The colour is copied because the row and belt helpers
// overwrite theirs with the grey of spent rounds.
void CG_DrawClipAmmo(const CgameGlobals *cgameGlob, float x, float y, Weapon weapon, const float *colour)
{
    if (!BG_IsKnownWeapon(weapon))
        return;
    const player_state_t *ps = PlayerState(cgameGlob);
    const int kind = ClipKind(weapon);
    float drawColour[4] = {colour[0], colour[1], colour[2], colour[3]};
    // Clip sizes and rounds come from weapon files and the network: the HUD shows at most 999.
    const int clipSize = std::clamp(BG_GetClipSize(weapon), 0, 999);
    // Rounds may exceed the clip size, in which case no icon is greyed; a negative count becomes 0
    // and greys them all.
    const int left = std::clamp(BG_GetAmmoInClip(ps, weapon), 0, 999);
    for (const RowKind &row : kRowKinds) {
        if (row.kind == kind) {
            // The flash is applied before the row is drawn, so it colours the live rounds while
            // the spent ones are still set to grey.
            ApplyLowFlash(cgameGlob, weapon, drawColour);
            DrawRow(x, y, row, clipSize, left, drawColour);
            return;
        }
    }
    switch (kind) {
    case AMMO_COUNTER_CLIP_BELTFED:
        if (BG_GetWeaponFireType(weapon) == kFireTypeMinigun) {
            ApplyLowFlash(cgameGlob, weapon, drawColour);
            // The clip is scaled to 20 icons and rounded down: 250 of 500 rounds light 10 icons,
            // and 7 of 500 light none. An empty clip size is caught before the division.
            const int shown = clipSize > 0 ? static_cast<int>(static_cast<float>(left) / clipSize * kBeltRow) : 0;
            // Entry 0 must remain the magazine row, since the minigun borrows its icon and
            // spacing.
            DrawRow(x, y, kRowKinds[0], kBeltRow, shown, drawColour);
        } else {
            // An ordinary belt is drawn without the low-clip flash.
            DrawBelt(x, y, clipSize, left, drawColour);
        }
        break;
    case AMMO_COUNTER_CLIP_ALTWEAPON: {
        const Weapon alt = CG_AmmoCounterGetAltWeapon(cgameGlob, weapon);
        // The kind is tested again because the alternate-mode branch of the lookup does not check
        // it. This keeps the recursion to a single level.
        if (BG_IsKnownWeapon(alt) && ClipKind(alt) != AMMO_COUNTER_CLIP_ALTWEAPON)
            CG_DrawClipAmmo(cgameGlob, x, y, alt, colour);
        break;
    }
    default:
        // None, or a kind no weapon file may give (the loader checks the names).
        break;
    }
}

void CG_DrawAmmoBackground(int localClientNum, const rectDef_s *rect, const float *colour, const Material *material)
{
    // The fade is worked out here without the weapon flag test of CG_GetAmmoDisplayFade, so that
    // flag does not hide the background.
    const CgHudGlobals *hud = CG_GetHudGlobals(localClientNum);
    if (!hud)
        return;
    const float seconds = CG_DvarFloat("hud_fade_ammodisplay", 0.0f);
    const float alpha = CG_GetHudFadeAlpha(localClientNum, seconds, hud->ammoDisplayChangeTime,
                                           static_cast<int>(std::lround(seconds * 1000.0f)));
    const float drawColour[4] = {colour[0], colour[1], colour[2], colour[3] * alpha};
    CL_DrawStretchPic(ScrPlace_GetView(localClientNum), rect->x, rect->y, rect->w, rect->h, rect->horzAlign,
                      rect->vertAlign, 0.0f, 0.0f, 1.0f, 1.0f, drawColour, material);
}

void CG_DrawAmmoCounterWeaponIcon(int localClientNum, const rectDef_s *rect, const float *colour)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob)
        return;
    float drawColour[4] = {colour[0], colour[1], colour[2], colour[3] * CG_GetAmmoDisplayFade(localClientNum)};
    const Weapon weapon = CG_AmmoCounterGetWeapon(cgameGlob);
    if (drawColour[3] == 0.0f || !BG_IsKnownWeapon(weapon))
        return;
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    float x = rect->x, y = rect->y, w = rect->w, h = rect->h;
    // Converts the rectangle to physical coordinates in place; the widening below therefore works
    // in physical units.
    ScrPlace_ApplyRect(ScrPlace_GetView(localClientNum), &x, &y, &w, &h, rect->horzAlign, rect->vertAlign);
    switch (def->ammoCounterIconRatio) {
    case 0:
        break;
    // Wide icons grow to the left and keep their right edge. With x 100 and w 32, ratio 1 gives x
    // 68 and w 64, and ratio 2 gives x 4 and w 128; both end at 132.
    case 1:
        x -= w;
        w *= 2.0f;
        break;
    case 2:
        x -= 3.0f * w;
        w *= 4.0f;
        break;
    default:
        // The weapon loader reads the ratio from its names; no other value reaches here.
        return;
    }
    CL_DrawStretchPicPhysical(x, y, w, h, 0.0f, 0.0f, 1.0f, 1.0f, drawColour, def->ammoCounterIcon);
}

// Shared by the two public clip-icon draws. With dualWield set it shows the partner's clip, and
// draws nothing for a weapon without a known partner.
static void DrawClipIconsOf(int localClientNum, const rectDef_s *rect, const float *colour, bool dualWield)
{
    float drawColour[4];
    const CgameGlobals *cgameGlob = nullptr;
    if (!BeginCounterDraw(localClientNum, colour, drawColour, &cgameGlob))
        return;
    Weapon weapon = CG_AmmoCounterGetWeapon(cgameGlob);
    if (!BG_IsKnownWeapon(weapon))
        return;
    if (dualWield) {
        if (!IsDualWield(weapon))
            return;
        weapon = BG_GetDualWieldWeapon(weapon);
    }
    float x = rect->x, y = rect->y, w = rect->w, h = rect->h;
    ScrPlace_ApplyRect(ScrPlace_GetView(localClientNum), &x, &y, &w, &h, rect->horzAlign, rect->vertAlign);
    // Only the converted corner is used; the icon sizes come from the clip kind, so the item's
    // width and height do not scale them.
    CG_DrawClipAmmo(cgameGlob, x, y, weapon, drawColour);
}

void CG_DrawClipAmmoIcons(int localClientNum, const rectDef_s *rect, const float *colour)
{
    DrawClipIconsOf(localClientNum, rect, colour, false);
}

void CG_DrawDualWieldClipAmmoIcons(int localClientNum, const rectDef_s *rect, const float *colour)
{
    DrawClipIconsOf(localClientNum, rect, colour, true);
}

// Mode 1 draws only the last, leftmost round and any other mode draws all but that one, so the two
// together make up the clip. With 5 rounds, mode 0 draws at offsets 0, -16, -32 and -48, and mode
// 1 at -64.
void CG_DrawClipRounds(int localClientNum, const rectDef_s *rect, const float *colour, int mode)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob)
        return;
    const Weapon weapon = CG_AmmoCounterGetWeapon(cgameGlob);
    if (!BG_IsKnownWeapon(weapon))
        return;
    const int rounds = std::clamp(BG_GetAmmoInClip(PlayerState(cgameGlob), weapon), 0, 999);
    const ScreenPlacement *view = ScrPlace_GetView(localClientNum);
    for (int i = 0; i < rounds; ++i) {
        // The index is counted from the right, so the last round moves one place rightward with
        // each shot.
        const bool last = i == rounds - 1;
        if (last != (mode == 1))
            continue;
        CL_DrawStretchPic(view, rect->x - 16.0f * static_cast<float>(i), rect->y, rect->w, rect->h, rect->horzAlign,
                          rect->vertAlign, 0.0f, 0.0f, 1.0f, 1.0f, colour, ClipIcon(CLIP_ICON_SINGLE));
    }
}

void CG_DrawClipAmmoText(int localClientNum, const rectDef_s *rect, float textAlignX, float textAlignY,
                         const Font *font, float textScale, const float *colour, int textStyle)
{
    float drawColour[4];
    const CgameGlobals *cgameGlob = nullptr;
    if (!BeginCounterDraw(localClientNum, colour, drawColour, &cgameGlob))
        return;
    const Weapon weapon = DisplayWeapon(cgameGlob);
    // The weapon is tested again, because DisplayWeapon gives Weapon{0} when there is no count to
    // show.
    if (!BG_IsKnownWeapon(weapon) || BG_GetWeaponDef(weapon)->suppressAmmoReserveDisplay)
        return;
    char text[16];
    std::snprintf(text, sizeof(text), ClipFormat(BG_GetClipSize(weapon), true),
                  CG_HudAmmoInClip(PlayerState(cgameGlob), weapon));
    ApplyLowFlash(cgameGlob, weapon, drawColour);
    // The width is measured on the same text that is drawn, so items placed beside it follow the
    // padding too.
    PublishWidth(s_uiRightAmmoWidth, localClientNum, text, 3, font, textScale);
    DrawItemText(localClientNum, rect, rect->x + textAlignX, rect->y + textAlignY, text, font, textScale, drawColour,
                 textStyle);
}

void CG_DrawDualWieldClipAmmoText(int localClientNum, const rectDef_s *rect, float textAlignX, float textAlignY,
                                  const Font *font, float textScale, const float *colour, int textStyle)
{
    float drawColour[4];
    const CgameGlobals *cgameGlob = nullptr;
    if (!BeginCounterDraw(localClientNum, colour, drawColour, &cgameGlob))
        return;
    const Weapon weapon = DisplayWeapon(cgameGlob);
    // IsDualWield is applied to the displayed weapon, which may be the alternate of the selected
    // one.
    if (!BG_IsKnownWeapon(weapon) || BG_GetWeaponDef(weapon)->suppressAmmoReserveDisplay || !IsDualWield(weapon))
        return;
    const Weapon partner = BG_GetDualWieldWeapon(weapon);
    char text[16];
    std::snprintf(text, sizeof(text), ClipFormat(BG_GetClipSize(partner), false),
                  CG_HudAmmoInClip(PlayerState(cgameGlob), partner));
    // The flash depends on the partner's own clip, so each hand warns separately. No width is
    // published here: ui_right_ammo_width describes the other count alone.
    ApplyLowFlash(cgameGlob, partner, drawColour);
    DrawItemText(localClientNum, rect, rect->x + textAlignX, rect->y + textAlignY, text, font, textScale, drawColour,
                 textStyle);
}

void CG_DrawReserveAmmoText(int localClientNum, const rectDef_s *rect, const Font *font, float textScale,
                            const float *colour, int textStyle)
{
    float drawColour[4];
    const CgameGlobals *cgameGlob = nullptr;
    if (!BeginCounterDraw(localClientNum, colour, drawColour, &cgameGlob))
        return;
    const Weapon weapon = DisplayWeapon(cgameGlob);
    if (!BG_IsKnownWeapon(weapon) || BG_GetWeaponDef(weapon)->suppressAmmoReserveDisplay)
        return;
    char text[16];
    std::snprintf(text, sizeof(text), "/ %i", CG_HudReserveAmmo(PlayerState(cgameGlob), weapon));
    // A low reserve is shown in steady red, unlike the clip count, which swings between colours.
    if (CG_IsReserveLow(cgameGlob, weapon))
        SetRgb(drawColour, kLowColour);
    DrawItemText(localClientNum, rect, rect->x, rect->y, text, font, textScale, drawColour, textStyle);
    PublishWidth(s_uiAmmoStockWidth, localClientNum, text, 6, font, textScale);
}

void CG_DrawFuelText(int localClientNum, const rectDef_s *rect, float textAlignX, float textAlignY, const Font *font,
                     float textScale, const float *colour, int textStyle)
{
    float drawColour[4];
    const CgameGlobals *cgameGlob = nullptr;
    if (!BeginCounterDraw(localClientNum, colour, drawColour, &cgameGlob))
        return;
    const Weapon weapon = DisplayWeapon(cgameGlob);
    if (!BG_IsKnownWeapon(weapon))
        return;
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    // The last test also protects the division below from a zero tank life.
    if (!def->fuelTankWeapon || CG_DvarInt("cg_fuelHudVersion", 1) != 1 || def->suppressAmmoReserveDisplay ||
        def->tankLifeTime <= 0)
        return;
    // BeginCounterDraw has already shown that the globals exist. They are fetched again because
    // cgameGlob is const here and the fuel lookup is passed a non-const player state.
    player_state_t *ps = &CG_GetLocalClientGlobals(localClientNum)->predictedPlayerState;
    const float used = static_cast<float>(BG_GetWeaponFuel(ps, ps->weapon)) / static_cast<float>(def->tankLifeTime);
    // The fuel value counts what has been used, so the percentage is what remains: 750 of 1000
    // used gives 25, drawn as "025" in red. More use than the tank's life gives a negative number.
    const int percent = 100 - static_cast<int>(used * 100.0f);
    if (percent < 30)
        SetRgb(drawColour, kLowColour);
    char text[16];
    // The clamp keeps the text to three characters, sign included.
    std::snprintf(text, sizeof(text), "%03i", std::clamp(percent, -99, 999));
    DrawItemText(localClientNum, rect, rect->x + textAlignX, rect->y + textAlignY, text, font, textScale, drawColour,
                 textStyle);
}

namespace {

// Two names of colour dvars and the key of the message; the pulse runs between the two colours.
struct LowAmmoChoice {
    const char *colour1;
    const char *colour2;
    const char *key;
};

// Which warning shows, or false for none.
bool ChooseLowAmmoWarning(const player_state_t *ps, Weapon weapon, Weapon partner, LowAmmoChoice *choice)
{
    // The caller has already found at least one clip low; this only picks the message. partner is
    // Weapon{0} for a single weapon, and the tests on dual then leave it out.
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    const bool dual = BG_IsKnownWeapon(partner);
    // Reserve in either hand counts, while empty needs both clips spent.
    const bool hasReserve = BG_GetAmmoNotInClip(ps, weapon) > 0 || (dual && BG_GetAmmoNotInClip(ps, partner) > 0);
    const bool empty = BG_GetAmmoInClip(ps, weapon) <= 0 && (!dual || BG_GetAmmoInClip(ps, partner) <= 0);
    // Reserve is looked at first, so an empty clip with rounds in reserve asks for a reload and
    // does not report that there is no ammo.
    if (hasReserve) {
        // No reload prompt for weapons that cannot reload a partly used clip, nor for those whose
        // clip holds a single round.
        if (def->noPartialReload || BG_GetClipSize(weapon) == 1)
            return false;
        *choice = {"lowAmmoWarningColor1", "lowAmmoWarningColor2", "PLATFORM_RELOAD"};
        return true;
    }
    // An empty carried killstreak weapon skips this message and goes on to the tests below.
    if (empty && !def->isCarriedKillstreakWeapon) {
        *choice = {"lowAmmoWarningNoAmmoColor1", "lowAmmoWarningNoAmmoColor2", "WEAPON_NO_AMMO"};
        return true;
    }
    if (def->noPartialReload || def->guidedMissileType == kGuidedTv)
        return false;
    // One low clip is enough for the caller, but without reserve the message waits until both
    // hands are low.
    if (dual && !(CG_IsClipLow(ps, weapon) && CG_IsClipLow(ps, partner)))
        return false;
    *choice = {"lowAmmoWarningNoReloadColor1", "lowAmmoWarningNoReloadColor2", "PLATFORM_LOW_AMMO_NO_RELOAD"};
    return true;
}

// A dvar that is not found gives opaque white, so the output is filled either way.
void ReadColour(const char *name, float *out)
{
    const dvar_t *dvar = CG_FindDvar(name);
    if (dvar)
        Dvar_GetColor(dvar, out);
    else
        std::fill(out, out + 4, 1.0f);
}

// The warning stays off for movement type 5 and for 10 and above, while swimming is 4 or more, on
// a turret, in weapon states 11 to 18, with no weapon held, and where the vehicle disables
// weapons.
bool LowAmmoWarningSuppressed(const CgameGlobals *cgameGlob)
{
    const player_state_t *ps = PlayerState(cgameGlob);
    return ps->pm_type == kPmFiveNoWarning || ps->pm_type >= kPmDead || cgameGlob->swimming >= 4 ||
           (ps->eFlags & EF_TURRET) ||
           (ps->weaponstate >= kWeaponReloading && ps->weaponstate <= kWeaponReloadQuickEmpty) ||
           !BG_GetWeaponIndex(ps->weapon) || BG_WeaponsDisabledInVehicle(ps->eFlags);
}

} // namespace

void CG_DrawLowAmmoWarning(int localClientNum, const rectDef_s *rect, float textAlignX, float textAlignY,
                           const Font *font, float textScale, const float *, const Material *material,
                           int textStyle)
{
    // The warning's colours are its own dvars'; the item colour is not used.
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob || LowAmmoWarningSuppressed(cgameGlob))
        return;
    const float fade = CG_GetAmmoDisplayFade(localClientNum);
    if (fade == 0.0f)
        return;
    const player_state_t *ps = PlayerState(cgameGlob);
    const Weapon weapon = CG_AmmoCounterGetWeapon(cgameGlob);
    if (!BG_IsKnownWeapon(weapon))
        return;
    const Weapon partner = IsDualWield(weapon) ? BG_GetDualWieldWeapon(weapon) : Weapon{0};
    // Either hand being low is enough to go on.
    const bool low = CG_IsClipLow(ps, weapon) || (BG_IsKnownWeapon(partner) && CG_IsClipLow(ps, partner));
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    // Weapons without a clip display, and those with unlimited ammo, get no warning.
    if (!low || def->ammoCounterClip == AMMO_COUNTER_CLIP_NONE || def->unlimitedAmmo)
        return;
    LowAmmoChoice choice{};
    if (!ChooseLowAmmoWarning(ps, weapon, partner, &choice))
        return;
    float c1[4], c2[4];
    ReadColour(choice.colour1, c1);
    ReadColour(choice.colour2, c2);
    const float pulseMin = CG_DvarFloat("lowAmmoWarningPulseMin", 0.0f);
    const float half = (CG_DvarFloat("lowAmmoWarningPulseMax", 1.5f) - pulseMin) * 0.5f;
    // The pulse swings between its minimum and maximum; the last factor is 2 pi / 1000, so the
    // frequency is in cycles per second of a millisecond clock. With the fallback values it runs
    // from 0 to 1.5 about every 588 ms.
    const float v = pulseMin + half +
                    half * std::sin(CG_DvarFloat("lowAmmoWarningPulseFreq", 1.7f) *
                                    static_cast<float>(cgameGlob->time) * 0.0062831854f);
    float drawColour[4];
    // Alpha is blended like the other channels, which is why the fade is applied only afterwards.
    // A pulse above 1 carries the result past the second colour.
    for (int i = 0; i < 4; ++i)
        drawColour[i] = c1[i] + v * (c2[i] - c1[i]);
    drawColour[3] *= fade;
    if (material)
        CL_DrawStretchPic(ScrPlace_GetView(localClientNum), rect->x, rect->y, rect->w, rect->h, rect->horzAlign,
                          rect->vertAlign, 0.0f, 0.0f, 1.0f, 1.0f, drawColour, material);
    const char *text = SEH_TranslateMessage(choice.key, "low ammo warning", 0);
    const rectDef area = {rect->x, rect->y, rect->w, rect->h, rect->horzAlign, rect->vertAlign};
    // If no translation comes back, the key itself is drawn, so the warning is never blank for
    // lack of one.
    UI_DrawWrappedText(localClientNum, ScrPlace_GetView(localClientNum), text ? text : choice.key, &area, font,
                       rect->x + textAlignX, rect->y + textAlignY, textScale, drawColour, textStyle, 0, nullptr);
}

// True means the number belongs to this block, even if nothing was drawn; false leaves it to the
// caller. The numbers handled here and in CG_WeaponBlockOwnerDrawText do not overlap.
bool CG_WeaponBlockOwnerDraw(int localClientNum, int ownerDraw, const rectDef_s *rect, float *colour,
                             const Material *material)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    // Missing client globals count as not being in a kill cam.
    const bool inKillCam = cgameGlob && cgameGlob->inKillCam;
    switch (ownerDraw) {
    case 6: CG_DrawAmmoCountBackground(localClientNum, rect, colour, material); return true;
    case 7: CG_DrawWeaponHeat(rect, localClientNum, colour, false); return true;
    case 8: CG_DrawWeaponHeat(rect, localClientNum, colour, true); return true;
    case 9: CG_DrawVehicleCooldownPanel(localClientNum, rect, colour, material); return true;
    case 10: CG_DrawVehicleCooldownBar(localClientNum, rect, colour, material); return true;
    case 11: CG_DrawFuelBar(localClientNum, rect, colour); return true;
    case 12: CG_DrawGuidedMissileGauge(localClientNum, rect, material); return true;
    case 94: CG_DrawTankDirectionMarker(localClientNum, rect, material, colour, 5); return true;
    case 96: CG_DrawTankDirectionMarker(localClientNum, rect, material, colour, 3); return true;
    case 116: CG_DrawAmmoBackground(localClientNum, rect, colour, material); return true;
    case 117: CG_DrawAmmoCounterWeaponIcon(localClientNum, rect, colour); return true;
    case 118: CG_DrawClipAmmoIcons(localClientNum, rect, colour); return true;
    case 119: CG_DrawDualWieldClipAmmoIcons(localClientNum, rect, colour); return true;
    // Mode 0 draws all rounds but the last one.
    case 128: CG_DrawClipRounds(localClientNum, rect, colour, 0); return true;
    // These five numbers share one draw, which gets the number itself to tell the pieces apart.
    // During a kill cam nothing is drawn here or in the next three cases, but the number is still
    // claimed.
    case 171:
    case 172:
    case 173:
    case 174:
    case 284:
        if (!inKillCam)
            CG_DrawChargeMeterPiece(material, rect, localClientNum, colour, ownerDraw);
        return true;
    case 285:
        if (!inKillCam)
            CG_DrawChargeBar(localClientNum, rect, colour, material);
        return true;
    case 286:
        if (!inKillCam)
            CG_DrawChargeReadyPanel(localClientNum, rect, material);
        return true;
    case 287:
        if (!inKillCam)
            CG_DrawChargeReadyPulse(localClientNum, rect, colour, material);
        return true;
    case 402: CG_DrawRangeFinderDistance(localClientNum, rect, colour, material); return true;
    case 403: CG_DrawAirburstDistance(localClientNum, rect, colour, material); return true;
    case 405: CG_DrawAirburstLaseTimer(localClientNum, rect, colour, material); return true;
    case 407: CG_DrawSingleRoundIcons(localClientNum, rect, colour); return true;
    default: return false;
    }
}

// The counterpart for items that need a font, text scale and style, with the same meaning of the
// return value. Only some of the draws take the text alignment offsets; the reserve count, for
// one, starts at the rectangle's corner.
bool CG_WeaponBlockOwnerDrawText(int localClientNum, int ownerDraw, const rectDef_s *rect, float textAlignX,
                                 float textAlignY, const Font *font, float textScale, float *colour,
                                 const Material *material, int textStyle)
{
    switch (ownerDraw) {
    case 5: CG_DrawAmmoCountText(localClientNum, rect, font, textScale, colour, textStyle); return true;
    case 81: CG_DrawWeaponName(localClientNum, rect, font, textScale, colour, textStyle); return true;
    case 82: CG_DrawWeaponNamePanel(localClientNum, rect, font, textScale, colour, material); return true;
    case 120:
        CG_DrawClipAmmoText(localClientNum, rect, textAlignX, textAlignY, font, textScale, colour, textStyle);
        return true;
    case 121:
        CG_DrawDualWieldClipAmmoText(localClientNum, rect, textAlignX, textAlignY, font, textScale, colour, textStyle);
        return true;
    case 122: CG_DrawReserveAmmoText(localClientNum, rect, font, textScale, colour, textStyle); return true;
    case 123:
        CG_DrawLowAmmoWarning(localClientNum, rect, textAlignX, textAlignY, font, textScale, colour, material,
                              textStyle);
        return true;
    case 130:
        CG_DrawFuelText(localClientNum, rect, textAlignX, textAlignY, font, textScale, colour, textStyle);
        return true;
    default: return false;
    }
}
