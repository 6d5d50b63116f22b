/*
 * Decides which of the four d-pad slots can be used or are lit, and draws their icons, counts,
 * backgrounds, highlights and carousel prompt. The slot queries read the type and parameter of a
 * slot from the predicted player state, and the backgrounds and the prompt are gated on them.
 * CG_DrawActionSlot picks a weapon or alternate-mode path by slot type; both size the icon with
 * CG_ActionSlotIconRect and end in DrawSlotWeapon. Nothing is kept between calls, so the draws may
 * run in any order.
 */
#include "cgame_mp/cg_action_slots_mp.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_player_state.h"
#include "bgame/bg_weapon_switch.h"
#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapon_offhand.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_weapon_select_alt.h"
#include "cgame_mp/cg_drawtools.h"
#include "cgame_mp/cg_local_mp.h"
#include "cgame_mp/cg_ammo_counter_mp.h"
#include "client/cl_draw.h"
#include "gfx_d3d/r_material.h"
#include "qcommon/com_sessionmode.h"
#include "ui/ui_draw.h"

namespace {

// The slot's d-pad icon and its ratio (0 square, 1 2:1, 2 4:1); none for a weapon the table
// does not hold (the number comes from the snapshot).
const Material *SlotDpadIcon(Weapon weapon, int *ratio)
{
    *ratio = 0;
    if (!BG_IsKnownWeapon(weapon))
        return nullptr;
    Material *icon = nullptr;
    BG_GetDpadIcon(weapon, &icon, ratio);
    return icon;
}

// Layout of one local client (the split-screen sizes are never in use with one local client).
constexpr float kHighlightSizeSlot0 = 96.0f;
constexpr float kHighlightSizeSide = 94.0f;
constexpr float kHighlightOffset = 2.0f;
constexpr float kCountBackingSize = 11.0f;
constexpr int kInventoryAltMode = 3;
const float kEmptyCountColour[3] = {1.0f, 0.3f, 0.3f};

// The public functions make this test before they index actionSlotType or actionSlotParam, which
// hold one entry per slot.
bool IsSlot(int slot)
{
    return slot >= 0 && slot < ACTIONSLOTS_NUM;
}

// The parameter is read as a weapon value, which is how the ACTIONSLOTTYPE_SPECIFYWEAPON branches
// use it. The caller must already have checked ps and the slot range.
Weapon SlotWeapon(const player_state_t *ps, int slot)
{
    return Weapon{static_cast<uint32_t>(ps->actionSlotParam[slot])};
}

// Missing client globals give Weapon{0}, so callers need no null test of their own.
Weapon SelectedWeapon(int localClientNum)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    return cgameGlob ? cgameGlob->weaponSelect : Weapon{0};
}

// The known-weapon test must come first: the definition is only looked up for a weapon the table
// holds.
bool IsAltMode(Weapon weapon)
{
    return BG_IsKnownWeapon(weapon) && BG_GetWeaponDef(weapon)->inventoryType == kInventoryAltMode;
}

// An unknown weapon and a missing alternate both become Weapon{0}, so a caller can test the result
// by its index alone.
Weapon AltWeaponOf(Weapon weapon)
{
    if (!BG_IsKnownWeapon(weapon))
        return Weapon{0};
    const Weapon alt = BG_GetAltWeapon(weapon);
    return BG_IsKnownWeapon(alt) ? alt : Weapon{0};
}

// The weapon the alternate-mode slot shows: the selected weapon when it is an alternate mode,
// else its alternate.
Weapon AltSlotWeapon(int localClientNum)
{
    const Weapon selected = SelectedWeapon(localClientNum);
    // Toggling keeps the same icon in the slot: with a rifle selected it shows the rifle's
    // launcher, and with the launcher selected it still shows the launcher.
    return IsAltMode(selected) ? selected : AltWeaponOf(selected);
}

bool ExtraCamActive(const CgameGlobals *cgameGlob)
{
    return cgameGlob->scriptMP.extraCamEntity != ENTITYNUM_NONE;
}

// Equipment with nothing left to place.
bool IsSpentEquipment(const player_state_t *ps, Weapon weapon)
{
    // The definition is fetched without a known-weapon test; both callers first ask
    // BG_PlayerHasWeapon.
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    // Clip and reserve must both be empty, and equipment with unlimited ammo never counts as
    // spent.
    return def->offhandSlot == OFFHAND_SLOT_EQUIPMENT && !BG_GetAmmoInClip(ps, weapon) &&
           !BG_GetAmmoNotInClip(ps, weapon) && !def->unlimitedAmmo;
}

bool AnySlotUsable(int localClientNum)
{
    for (int slot = 0; slot < ACTIONSLOTS_NUM; ++slot) {
        if (CG_IsActionSlotUsable(localClientNum, slot))
            return true;
    }
    return false;
}

// The material is looked up by name on every call; no handle is kept here.
const Material *NamedMaterial(const char *name)
{
    return Material_Register(name, 7, true, -1);
}

void DrawItemMaterial(int localClientNum, const rectDef_s *rect, const float *colour, const Material *material)
{
    CL_DrawStretchPic(ScrPlace_GetView(localClientNum), rect->x, rect->y, rect->w, rect->h, rect->horzAlign,
                      rect->vertAlign, 0.0f, 0.0f, 1.0f, 1.0f, colour, material);
}

// x and y are the corner of a square of the given size. One frame texture serves several slots
// through the angle: 90 for slot 0, 180 for slot 3 and 0 for the alternate-mode slot 2.
void DrawFrameHighlight(int localClientNum, const rectDef_s *rect, float size, float x, float y, float angle,
                        const float *colour)
{
    CG_DrawRotatedPic(ScrPlace_GetView(localClientNum), x, y, size, size, rect->horzAlign, rect->vertAlign, angle,
                      colour, NamedMaterial("hud_dpad_outer_frame_highlight_side"));
}

bool ShowsCount(Weapon weapon)
{
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    // A weapon that starts with fewer than two rounds gets no number, and neither does a carried
    // killstreak weapon.
    if (def->startAmmo < 2 || def->isCarriedKillstreakWeapon)
        return false;
    if (Com_SessionMode_IsZombiesGame()) {
        const char *name = BG_GetWeaponVariantDef(weapon)->szInternalName;
        // In zombies these two items show no number even when their start ammo would allow one.
        // The name is tested for null before it is compared.
        if (name && (!std::strcmp(name, "equip_gasmask_zm") || !std::strcmp(name, "equip_hacker_zm")))
            return false;
    }
    return true;
}

// The alphas here already include the fade. The text keeps only an alpha because its RGB comes
// from the item colour or from the empty-count red.
struct SlotColours {
    float icon[4];
    float backing[4];
    float textAlpha;
};

// Icon, count backing and count of the slot's weapon; the frame highlight comes first.
void DrawSlotWeapon(int localClientNum, const player_state_t *ps, const rectDef_s *rect, const Font *font,
                    float textScale, const float *colour, int textStyle, int slot, Weapon weapon,
                    const SlotColours &colours, const rectDef_s &icon, const Material *iconMaterial, int ratio)
{
    const ScreenPlacement *placement = ScrPlace_GetView(localClientNum);
    // A weapon without a d-pad icon shows only its count.
    if (iconMaterial)
        CL_DrawStretchPic(placement, icon.x, icon.y, icon.w, icon.h, rect->horzAlign, rect->vertAlign, 0.0f, 0.0f,
                          1.0f, 1.0f, colours.icon, iconMaterial);
    if (!ShowsCount(weapon))
        return;
    const int count = BG_GetTotalAmmo(ps, weapon);
    float textColour[4] = {colour[0], colour[1], colour[2], colours.textAlpha};
    // Only three floats are copied, so an empty count turns red but keeps the faded alpha.
    if (!count)
        std::memcpy(textColour, kEmptyCountColour, sizeof(kEmptyCountColour));
    // The backing is centred on the item rectangle, not on the icon: a 32 wide rectangle puts it
    // 10.5 in from the left.
    CL_DrawStretchPic(placement, rect->x + (rect->w - kCountBackingSize) * 0.5f,
                      rect->y + (rect->h - kCountBackingSize) * 0.5f, kCountBackingSize, kCountBackingSize,
                      rect->horzAlign, rect->vertAlign, 0.0f, 0.0f, 1.0f, 1.0f, colours.backing,
                      NamedMaterial("hud_dpad_eqip_count_backing"));
    float x = rect->x + rect->w * 0.5f - 7.0f;
    if (slot == 2)
        x -= 0.5f;
    // A wide icon reaches outside the item rectangle, so the count moves with it: half a width
    // right, or half a width left for slot 2, whose icon grows leftward. For slots 2 and 3 this
    // puts the count around the middle of the wide icon.
    if (ratio == 1 || ratio == 2) {
        x += rect->w * 0.5f;
        if (slot == 2)
            x -= rect->w;
    }
    const float y = rect->y + rect->h * 0.5f + 5.0f;
    char text[16];
    // Padding to three characters keeps one, two and three digit counts aligned at the right; 16
    // bytes hold any int.
    std::snprintf(text, sizeof(text), "%3i", count);
    UI_DrawTextRounded(placement, text, 0x7FFFFFFF, font, x, y, rect->horzAlign, rect->vertAlign, textScale,
                       textColour, textStyle);
}

void DrawWeaponSlot(int localClientNum, const CgameGlobals *cgameGlob, const player_state_t *ps,
                    const rectDef_s *rect, const Font *font, float textScale, const float *colour, int textStyle,
                    int slot, SlotColours colours)
{
    const Weapon weapon = SlotWeapon(ps, slot);
    if (!BG_PlayerHasWeapon(ps, weapon))
        return;
    // A spent satchel_charge_mp disappears unless the extra camera is active; other spent
    // equipment stays, with its icon at half alpha.
    if (IsSpentEquipment(ps, weapon)) {
        const char *name = BG_GetWeaponVariantDef(weapon)->szInternalName;
        if (!ExtraCamActive(cgameGlob) && name && !std::strcmp(name, "satchel_charge_mp"))
            return;
        // colours is this function's own copy, so the dimming reaches the icon and the frame
        // highlight but not the caller.
        colours.icon[3] *= 0.5f;
    }
    int ratio = 0;
    const Material *iconMaterial = SlotDpadIcon(weapon, &ratio);
    rectDef_s icon;
    if (!CG_ActionSlotIconRect(rect->x, rect->y, rect->w, rect->h, slot, ratio, &icon))
        return;
    const float o = kHighlightOffset;
    // The frame is centred on the icon and then nudged. With a 32 by 32 icon and size 96, it
    // starts 33 left of the icon and 30 above it. Slots 1 and 2 get no frame on this path.
    if (slot == 0) {
        const float size = kHighlightSizeSlot0;
        DrawFrameHighlight(localClientNum, rect, size, icon.x - (size - icon.w) * 0.5f - o * 0.5f,
                           icon.y - (size - icon.h) * 0.5f + o, 90.0f, colours.icon);
    } else if (slot == 3) {
        const float size = kHighlightSizeSide;
        DrawFrameHighlight(localClientNum, rect, size, icon.x - (size - icon.w) * 0.5f - o,
                           icon.y - (size - icon.h) * 0.5f, 180.0f, colours.icon);
    }
    DrawSlotWeapon(localClientNum, ps, rect, font, textScale, colour, textStyle, slot, weapon, colours, icon,
                   iconMaterial, ratio);
}

void DrawAltModeSlot(int localClientNum, const player_state_t *ps, const rectDef_s *rect, const Font *font,
                     float textScale, const float *colour, int textStyle, int slot, const SlotColours &colours)
{
    const Weapon weapon = AltSlotWeapon(localClientNum);
    // The weapon is either a known one or Weapon{0}, so a zero index means the selected weapon
    // neither is nor has an alternate mode.
    if (!BG_GetWeaponIndex(weapon))
        return;
    int ratio = 0;
    const Material *iconMaterial = SlotDpadIcon(weapon, &ratio);
    rectDef_s icon;
    if (!CG_ActionSlotIconRect(rect->x, rect->y, rect->w, rect->h, slot, ratio, &icon))
        return;
    // Only slot 2 gets a frame here, matching the one slot in which CG_IsActionSlotLit lights an
    // alternate-mode toggle.
    if (slot == 2) {
        const float size = kHighlightSizeSide;
        const float o = kHighlightOffset;
        DrawFrameHighlight(localClientNum, rect, size, icon.x - (size - icon.w) * 0.5f + o,
                           icon.y - (size - icon.h) * 0.5f + o, 0.0f, colours.icon);
    }
    DrawSlotWeapon(localClientNum, ps, rect, font, textScale, colour, textStyle, slot, weapon, colours, icon,
                   iconMaterial, ratio);
}

} // namespace

bool CG_IsActionSlotUsable(int localClientNum, int slot)
{
    const player_state_t *ps = CG_GetPredictedPlayerState(localClientNum);
    if (!ps || !IsSlot(slot))
        return false;
    switch (ps->actionSlotType[slot]) {
    case ACTIONSLOTTYPE_SPECIFYWEAPON:
        return BG_PlayerHasWeapon(ps, SlotWeapon(ps, slot));
    case ACTIONSLOTTYPE_ALTWEAPONTOGGLE:
        // The test is on the alternate of the selected weapon, so a selected weapon without a
        // known alternate leaves the slot unusable.
        return BG_GetWeaponIndex(AltWeaponOf(SelectedWeapon(localClientNum))) != 0;
    case ACTIONSLOTTYPE_NIGHTVISION:
        return true;
    default:
        // Nothing to do, or a type this client does not know.
        return false;
    }
}

// Stricter than CG_IsActionSlotUsable, as the slot's position counts too: an owned weapon in slot
// 1 is usable but not lit.
bool CG_IsActionSlotLit(int localClientNum, int slot)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    const player_state_t *ps = CG_GetPredictedPlayerState(localClientNum);
    if (!cgameGlob || !ps || !IsSlot(slot))
        return false;
    switch (ps->actionSlotType[slot]) {
    case ACTIONSLOTTYPE_SPECIFYWEAPON: {
        const Weapon weapon = SlotWeapon(ps, slot);
        if (!BG_PlayerHasWeapon(ps, weapon))
            return false;
        // Spent equipment stays lit while the extra camera is active.
        if (IsSpentEquipment(ps, weapon) && !ExtraCamActive(cgameGlob))
            return false;
        return slot == 0 || slot == 3;
    }
    case ACTIONSLOTTYPE_ALTWEAPONTOGGLE: {
        const Weapon selected = SelectedWeapon(localClientNum);
        if (!IsAltMode(selected) && !BG_GetWeaponIndex(AltWeaponOf(selected)))
            return false;
        return slot == 2;
    }
    default:
        // Night vision ends here as well, so its slot is usable but never lit.
        return false;
    }
}

// A single lit slot holds the common fade at 1; otherwise the slots fade with the ammo display.
float CG_GetActionSlotsFade(const CgameGlobals *cgameGlob, int localClientNum)
{
    // This flag is tested before the slots, so it hides the display even when a slot is lit.
    if (!cgameGlob || (cgameGlob->predictedPlayerState.weapFlags & 0x80))
        return 0.0f;
    for (int slot = 0; slot < ACTIONSLOTS_NUM; ++slot) {
        if (CG_IsActionSlotLit(localClientNum, slot))
            return 1.0f;
    }
    return CG_GetAmmoDisplayFade(localClientNum);
}

// On false, out is left untouched. On true its alignment fields are 0, so callers must draw with
// the alignment of the item's own rectangle.
bool CG_ActionSlotIconRect(float x, float y, float w, float h, int slot, int ratio, rectDef_s *out)
{
    if (!IsSlot(slot))
        return false;
    *out = rectDef_s{x, y, w, h, 0, 0};
    // A ratio other than 1 or 2 is treated as square and fills the item rectangle.
    if (ratio != 1 && ratio != 2)
        return true;
    // Slots 0 and 1 widen both ways, slot 2 to the left and slot 3 to the right. With x 100 and w
    // 32, the 64 wide icon starts at 84, 68 or 100.
    out->x = slot < 2 ? x - w * 0.5f : slot == 2 ? x - w : x;
    out->w = w * 2.0f;
    // Height is halved around the same middle: y 100 and h 32 become y 108 and h 16, so 64 by 16
    // gives 4:1.
    if (ratio == 2) {
        out->y = y + h * 0.25f;
        out->h = h * 0.5f;
    }
    return true;
}

void CG_DrawActionSlot(int localClientNum, const rectDef_s *rect, const Font *font, float textScale,
                       const float *colour, int textStyle, int slot)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    const player_state_t *ps = CG_GetPredictedPlayerState(localClientNum);
    if (!cgameGlob || !ps || !IsSlot(slot))
        return;
    // In zombies the slots are not drawn while this weapon flag is set or the movement type is 7
    // or 8.
    if (Com_SessionMode_IsZombiesGame() && ((ps->weapFlags & 0x200) || ps->pm_type == 7 || ps->pm_type == 8))
        return;
    // The ammo display's fade is used directly, not the slots' common fade, so the icon of a lit
    // slot still fades out.
    const float fade = CG_GetAmmoDisplayFade(localClientNum);
    SlotColours colours = {{colour[0], colour[1], colour[2], colour[3] * fade}, {0.0f, 0.0f, 0.0f, 0.8f * fade},
                           0.5f * fade};
    // The backing and text alphas do not depend on the item's alpha; without this exit they would
    // still be drawn under an item whose alpha is zero.
    if (colours.icon[3] == 0.0f)
        return;
    switch (ps->actionSlotType[slot]) {
    case ACTIONSLOTTYPE_SPECIFYWEAPON:
        DrawWeaponSlot(localClientNum, cgameGlob, ps, rect, font, textScale, colour, textStyle, slot, colours);
        break;
    case ACTIONSLOTTYPE_ALTWEAPONTOGGLE:
        DrawAltModeSlot(localClientNum, ps, rect, font, textScale, colour, textStyle, slot, colours);
        break;
    default:
        // Nothing to draw, night vision has no icon here, and a type this client does not know
        // (the server's value) draws nothing.
        break;
    }
}

void CG_DrawActionSlotsBackground(int localClientNum, const rectDef_s *rect, const float *colour,
                                  const Material *material)
{
    // One usable slot is enough to show the background shared by all four.
    if (!AnySlotUsable(localClientNum))
        return;
    const float faded[4] = {colour[0], colour[1], colour[2],
                            colour[3] * CG_GetActionSlotsFade(CG_GetLocalClientGlobals(localClientNum),
                                                              localClientNum)};
    DrawItemMaterial(localClientNum, rect, faded, material);
}

void CG_DrawActionSlotBackground(int localClientNum, const rectDef_s *rect, const float *colour,
                                 const Material *material, int slot)
{
    if (!CG_IsActionSlotUsable(localClientNum, slot))
        return;
    const float faded[4] = {colour[0], colour[1], colour[2],
                            colour[3] * CG_GetActionSlotsFade(CG_GetLocalClientGlobals(localClientNum),
                                                              localClientNum)};
    DrawItemMaterial(localClientNum, rect, faded, material);
}

void CG_DrawActionSlotHighlight(int localClientNum, const rectDef_s *rect, const float *colour,
                                const Material *material, int slot)
{
    const CgHudGlobals *hud = CG_GetHudGlobals(localClientNum);
    if (!hud || !IsSlot(slot))
        return;
    const float seconds = CG_DvarFloat("hud_fade_ammodisplay", 0.0f);
    // A lit slot replaces the item's alpha with 0.8; the fade then applies in both cases, so a lit
    // highlight also fades with the ammo display.
    const float alpha = CG_IsActionSlotLit(localClientNum, slot) ? 0.8f : colour[3];
    // The dvar is in seconds and the last argument in milliseconds: 2.5 is passed as 2500.
    const float faded[4] = {colour[0], colour[1], colour[2],
                            alpha * CG_GetHudFadeAlpha(localClientNum, seconds, hud->ammoDisplayChangeTime,
                                                       static_cast<int>(std::lround(seconds * 1000.0f)))};
    DrawItemMaterial(localClientNum, rect, faded, material);
}

void CG_DrawActionSlotCarousel(int localClientNum, const rectDef_s *rect, const Font *font, float textScale,
                               const float *colour, int textStyle)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    // The prompt is also hidden while the player's vehicle flag is set.
    if (!cgameGlob || !AnySlotUsable(localClientNum) || (cgameGlob->predictedPlayerState.eFlags & EF_VEHICLE))
        return;
    // The fade takes the place of the item's alpha instead of scaling it.
    const float faded[4] = {colour[0], colour[1], colour[2], CG_GetActionSlotsFade(cgameGlob, localClientNum)};
    // The hint names the key bound to the carousel: the text drawing replaces the directive.
    UI_DrawText(ScrPlace_GetView(localClientNum), "[{+actionslot_carousel}]", 0x7FFFFFFF, font, rect->x, rect->y,
                rect->horzAlign, rect->vertAlign, textScale, faded, textStyle, localClientNum);
}

// Missing client globals are handled in CG_GetActionSlotsFade, which returns 0 for them.
float CG_GetDpadFade(int localClientNum)
{
    return CG_GetActionSlotsFade(CG_GetLocalClientGlobals(localClientNum), localClientNum);
}

bool CG_ActionSlotIsUsable(int localClientNum, int slot)
{
    return CG_IsActionSlotUsable(localClientNum, slot);
}
