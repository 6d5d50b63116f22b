/*
 * Keeps one selected off-hand weapon per local client, draws the off-hand part of the HUD and
 * plays the sounds and effects of pulling back and throwing. Every draw passes through
 * SlotDrawSetup, which takes the slot's weapon from the predicted player state and works out the
 * faded colour, so icons, highlight, count and name appear and vanish by the same rules. The
 * stored selection matters only to the highlight, which flashes for a while after a change. The
 * sound and effect functions work from the entity and weapon they are given and do not touch the
 * selection.
 */
#include "cgame_mp/cg_offhand_mp.h"

#include <cmath>
#include <cstdio>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_trajectory.h"
#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapon_offhand.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_bullet_sim.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_event_handlers.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_servercmds.h"
#include "cgame/cg_sound.h"
#include "cgame/cg_weapon_fire.h"
#include "cgame/cg_weapons.h"
#include "client/cl_draw.h"
#include "ui/ui_draw.h"
#include "ui/ui_text.h"
#include "universal/assertive.h"

namespace {

// Used both to notify the menus and to read the notify time that the fade counts from, so the two
// uses must keep the same number.
constexpr int kNotifyOffhand = 5;
constexpr int kViewModelPoseBase = 1792;
// A fraction of the icon's width: at a width of 50 the icons stand 11 apart and overlap.
constexpr float kIconSpacing = 0.22f;
constexpr float kIconDimming = 0.8f;
constexpr float kPi = 3.14159265358979f;
const float kEmptyColour[3] = {0.89f, 0.18f, 0.01f};

// flashStart is client game time in milliseconds, taken when the selection last changed.
struct OffhandHudState {
    Weapon selected;
    int32_t flashStart;
};

OffhandHudState s_offhand[MAX_LOCAL_CLIENTS];

// Gives null for a client number out of range, so callers test the result and not the number.
OffhandHudState *State(int localClientNum)
{
    return localClientNum >= 0 && localClientNum < MAX_LOCAL_CLIENTS ? &s_offhand[localClientNum] : nullptr;
}

bool IsDrawnSlot(int slot)
{
    return slot > OFFHAND_SLOT_NONE && slot < OFFHAND_SLOT_COUNT;
}

// The pose and the weapon state allow the off-hand part of the HUD.
bool OffhandHudAllowed(const player_state_t *ps)
{
    if (ps->pm_type >= 10 || (ps->weapFlags & 0x180) || (ps->eFlags & EF_VEHICLE))
        return false;
    // On a turret the HUD shows only during weapon states 44 to 46. The vehicle test above comes
    // first, so a player with both flags gets nothing.
    if (ps->eFlags & EF_TURRET)
        return ps->weaponstate >= 44 && ps->weaponstate <= 46;
    return true;
}

// The weapon a slot shows: the one that would be thrown, else the first held of the slot.
Weapon SlotWeapon(const player_state_t *ps, int slot)
{
    const Weapon ready = BG_FindOffhandWeaponForSlot(ps, slot);
    // The weapon found may belong to a different slot, so its own slot is compared before it is
    // accepted. Otherwise one weapon could show up under two slots.
    if (BG_IsKnownWeapon(ready) && BG_GetWeaponDef(ready)->offhandSlot == slot)
        return ready;
    // May still be no known weapon, which SlotDrawSetup turns into drawing nothing.
    return BG_FindHeldOffhandForSlot(ps, slot);
}

// Steps 1 to 4 shared by the owner draws: the slot's weapon and its faded colour.
bool SlotDrawSetup(int localClientNum, const float *colour, int slot, Weapon *weapon, float out[4])
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    const player_state_t *ps = CG_GetPredictedPlayerState(localClientNum);
    if (!cgameGlob || !ps || !IsDrawnSlot(slot) || !OffhandHudAllowed(ps))
        return false;
    *weapon = SlotWeapon(ps, slot);
    // Has to precede any use of the weapon's definition; callers rely on it and fetch the
    // definition without a test of their own.
    if (!BG_IsKnownWeapon(*weapon))
        return false;
    // The setting is in seconds and the fade wants milliseconds, so 1.5 becomes 1500. The default
    // of 0 keeps the widgets up without fading.
    const float seconds = CG_DvarFloat("hud_fade_offhand", 0.0f);
    const float alpha = colour[3] * CG_GetHudFadeAlpha(localClientNum, seconds, cgameGlob->menuNotifyTime[kNotifyOffhand],
                                                       static_cast<int>(std::lround(seconds * 1000.0f)));
    if (alpha == 0.0f)
        return false;
    // Only the red, green and blue change when the slot is out of ammo; the alpha still follows
    // the item's colour and the fade.
    const float *rgb = CG_GetOffhandSlotAmmo(ps, slot) ? colour : kEmptyColour;
    out[0] = rgb[0];
    out[1] = rgb[1];
    out[2] = rgb[2];
    out[3] = alpha;
    return true;
}

// Where a throw sounds: the flash bone of the local player's view model (posed first) or of the
// thrower's model, else the thrower's trajectory position now.
void ThrowPosition(int localClientNum, const CgameGlobals *cgameGlob, const centity_t *cent, vec3_t out)
{
    vec3_t axis[3];
    // The local player is tried through the view model only. If that has no model or no such tag,
    // the position comes from the trajectory, not from the player's world model.
    if (cent->nextState.number == cgameGlob->predictedPlayerState.clientNum) {
        const viewModelInfo_t *info = CG_GetViewModelInfo(localClientNum);
        if (info && info->viewModelDObj) {
            CG_UpdateViewModelPose(localClientNum, info->viewModelDObj);
            if (CG_GetViewModelTagOrientation(localClientNum, "tag_flash", out, axis))
                return;
        }
    } else if (CG_GetEntityTagOrigin(localClientNum, cent, "tag_flash", out)) {
        return;
    }
    BG_EvaluateTrajectoryFast(&cent->nextState.lerp.pos, cgameGlob->time, out);
}

} // namespace

// Adds up the ammo of every held weapon of the slot, so two weapons with 2 and 1 left give 3. The
// icons, in contrast, count just the one weapon shown.
int CG_GetOffhandSlotAmmo(const player_state_t *ps, int slot)
{
    int total = 0;
    for (const PlayerHeldWeapon &held : ps->heldWeapons) {
        if (BG_IsKnownWeapon(held.weapon) && BG_GetWeaponDef(held.weapon)->offhandSlot == slot)
            total += BG_GetTotalAmmo(ps, held.weapon);
    }
    return total;
}

Weapon CG_GetOffhandSelection(int localClientNum)
{
    const OffhandHudState *state = State(localClientNum);
    return state ? state->selected : Weapon{0};
}

// Weapon 0 is a valid argument and clears the selection. The notify goes out on each successful
// call, but the flash restarts only on a change, so selecting the same weapon again does not
// flash.
void CG_SetOffhandSelection(int localClientNum, Weapon weapon)
{
    OffhandHudState *state = State(localClientNum);
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!state || !cgameGlob)
        return;
    // The weapon comes from the server: one that is not an off-hand weapon selects nothing.
    if (BG_GetWeaponIndex(weapon) && (!BG_IsKnownWeapon(weapon) || !BG_GetWeaponDef(weapon)->offhandClass))
        weapon = Weapon{0};
    // Must run before the new weapon is stored, or the two would always be equal.
    if (weapon.weaponData != state->selected.weaponData)
        state->flashStart = cgameGlob->time;
    state->selected = weapon;
    CG_MenuShowNotify(localClientNum, kNotifyOffhand);
}

// Asks which weapon the selected slot would use now and moves the selection to it. If the slot
// offers none, the old selection stays.
void CG_UpdateOffhandSelection(int localClientNum)
{
    const OffhandHudState *state = State(localClientNum);
    const player_state_t *ps = CG_GetPredictedPlayerState(localClientNum);
    if (!state || !ps || !BG_IsKnownWeapon(state->selected))
        return;
    const Weapon found = BG_FindOffhandWeaponForSlot(ps, BG_GetWeaponDef(state->selected)->offhandSlot);
    if (BG_GetWeaponIndex(found))
        CG_SetOffhandSelection(localClientNum, found);
}

void CG_ClearOffhandSelection(int localClientNum)
{
    // Resets the flash time too and sends no notify, unlike setting weapon 0.
    if (OffhandHudState *state = State(localClientNum))
        *state = OffhandHudState{};
}

void CG_DrawOffhandIcons(int localClientNum, const rectDef_s *rect, const float *colour, int slot)
{
    Weapon weapon{};
    float base[4];
    if (!SlotDrawSetup(localClientNum, colour, slot, &weapon, base))
        return;
    const player_state_t *ps = CG_GetPredictedPlayerState(localClientNum);
    const Material *icon = BG_GetWeaponDef(weapon)->hudIcon;
    if (!icon)
        return;
    // Drawn from the dimmest, so the brightest lies on top.
    for (int i = BG_GetTotalAmmo(ps, weapon) - 1; i >= 0; --i) {
        // With three left, the icons are drawn at offsets of 0.44, 0.22 and 0 widths with factors
        // 0.64, 0.8 and 1. The factor also scales alpha, so farther icons are more transparent as
        // well as darker. With none left the loop does not run.
        const float dim = std::pow(kIconDimming, static_cast<float>(i));
        const float shade[4] = {base[0] * dim, base[1] * dim, base[2] * dim, base[3] * dim};
        CL_DrawStretchPic(ScrPlace_GetView(localClientNum), rect->x + rect->w * kIconSpacing * static_cast<float>(i),
                          rect->y, rect->w, rect->h, rect->horzAlign, rect->vertAlign, 0.0f, 0.0f, 1.0f, 1.0f, shade,
                          icon);
    }
}

// Draws only for the slot that the selected weapon belongs to. The weapon filled in by the setup
// is not used; the call is made for its visibility test and colour.
void CG_DrawOffhandHighlight(int localClientNum, const rectDef_s *rect, const float *colour,
                             const Material *material, int slot)
{
    const OffhandHudState *state = State(localClientNum);
    Weapon weapon{};
    float shade[4];
    if (!state || !BG_IsKnownWeapon(state->selected) || BG_GetWeaponDef(state->selected)->offhandSlot != slot)
        return;
    if (!SlotDrawSetup(localClientNum, colour, slot, &weapon, shade))
        return;
    // Seconds since the selection changed. The cosine swings the alpha between full and none: with
    // a period of 0.5 the factor is 1 at 0, 0 at 0.25 and 1 again at 0.5. Past the flash time the
    // alpha stays steady.
    const float t = static_cast<float>(CG_GetLocalClientTime(localClientNum) - state->flashStart) / 1000.0f;
    const float period = CG_DvarFloat("hud_flash_period_offhand", 0.5f);
    // A period of 0 turns the flash off.
    if (period > 0.0f && t < CG_DvarFloat("hud_flash_time_offhand", 2.0f))
        shade[3] *= (std::cos(t * 2.0f * kPi / period) + 1.0f) * 0.5f;
    CL_DrawStretchPic(ScrPlace_GetView(localClientNum), rect->x, rect->y, rect->w, rect->h, rect->horzAlign,
                      rect->vertAlign, 0.0f, 0.0f, 1.0f, 1.0f, shade, material);
}

void CG_DrawOffhandCount(int localClientNum, const rectDef_s *rect, const Font *font, float textScale,
                         const float *colour, int textStyle, int slot)
{
    Weapon weapon{};
    float shade[4];
    if (!SlotDrawSetup(localClientNum, colour, slot, &weapon, shade))
        return;
    char text[16];
    // Prints the slot's total, so a held weapon without ammo shows 0 in the empty colour.
    std::snprintf(text, sizeof(text), "%i", CG_GetOffhandSlotAmmo(CG_GetPredictedPlayerState(localClientNum), slot));
    UI_DrawTextRounded(ScrPlace_GetView(localClientNum), text, 0x7FFFFFFF, font, rect->x, rect->y, rect->horzAlign,
                       rect->vertAlign, textScale, shade, textStyle);
}

void CG_DrawOffhandName(int localClientNum, const rectDef_s *rect, const Font *font, float textScale,
                        const float *colour, int textStyle, int slot)
{
    // Indexed by slot, which is in bounds only because SlotDrawSetup has checked it first. A slot
    // added to the enum needs an entry here, since a missing one would be a null pointer read
    // below.
    static const char *const names[OFFHAND_SLOT_COUNT] = {"", "WEAPON_FRAGGRENADE", "WEAPON_SMOKEGRENADE",
                                                          "WEAPON_FLASHGRENADE", ""};
    Weapon weapon{};
    float shade[4];
    if (!SlotDrawSetup(localClientNum, colour, slot, &weapon, shade))
        return;
    // Takes the item's own colour and only the alpha from the setup, so the name does not turn to
    // the empty colour.
    const float named[4] = {colour[0], colour[1], colour[2], shade[3]};
    const char *name = *names[slot] ? UI_TranslateString(names[slot]) : "";
    UI_DrawTextRounded(ScrPlace_GetView(localClientNum), name, 0x7FFFFFFF, font, rect->x, rect->y, rect->horzAlign,
                       rect->vertAlign, textScale, named, textStyle);
}

void CG_PlayOffhandPullbackSound(int localClientNum, const centity_t *cent, Weapon weapon, bool isLocalPlayer)
{
    // Entity events carry the server's weapon: a weapon this client does not know plays nothing.
    if (cent->nextState.eType != ET_PLAYER || !BG_IsKnownWeapon(weapon))
        return;
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    const char *alias = isLocalPlayer ? def->pullbackSoundPlayer : def->pullbackSound;
    // Played on the entity's number, while the throw sound is placed at a fixed position.
    if (alias && *alias)
        CG_PlaySoundAliasByName(localClientNum, cent->nextState.number, nullptr, false, 0, 1.0f, alias);
}

void CG_PlayOffhandThrowEvent(int localClientNum, const centity_t *cent, Weapon weapon, bool firstPerson)
{
    if (cent->nextState.eType != ET_PLAYER || !BG_IsKnownWeapon(weapon))
        return;
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob)
        return;
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    const char *alias = firstPerson ? def->fireSoundPlayer : def->fireSound;
    // The position is worked out only when there is a sound to play, as finding it can mean posing
    // the view model.
    if (alias && *alias) {
        vec3_t position;
        ThrowPosition(localClientNum, cgameGlob, cent, position);
        CG_PlaySoundAliasAtPosition(localClientNum, position, false, 0, 1.0f, alias);
    }
    // Other players' throws end here with the sound; the effects below are bolted to the local
    // view model.
    if (!firstPerson)
        return;
    // Each local client's view model has its own number: client 1 gives 1793.
    const int viewModel = kViewModelPoseBase + localClientNum;
    if (def->tagFlash_preparationEffect)
        CG_PlayBoltedEffect(localClientNum, def->tagFlash_preparationEffect, viewModel, "tag_flash");
    if (def->tagFx_preparationEffect)
        CG_PlayBoltedEffect(localClientNum, def->tagFx_preparationEffect, viewModel, "tag_fx");
}
