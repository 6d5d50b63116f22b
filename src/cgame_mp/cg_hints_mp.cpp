#include "cgame_mp/cg_hints_mp.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_vehicle.h"
#include "cgame/cg_weapon_queries.h"
#include "cgame_mp/cg_local_mp.h"
#include "client/cl_gamestate.h"
#include "ui/ui_values.h"
#include "ui/ui_talkers.h"
#include "universal/com_vector.h"
#include "vehicle/vehicle_def.h"
#include <cstdio>
#include "bgame/bg_weapon_attachments.h"
#include "cgame_mp/cg_drawtools.h"
#include "demo/demo.h"
#include "client/cl_draw.h"
#include "client/client.h"
#include "gfx_d3d/r_material.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "stringed/stringed_hooks.h"
#include "ui/ui_draw.h"
#include "ui/ui_paint.h"
#include "ui/ui_fonts.h"
#include "ui/ui_text.h"
#include "universal/q_shared.h"

namespace {

constexpr int kTextSize = 1024;
constexpr int kKeyNameSize = 256;
constexpr float kPulseRate = 0.006666667f;
constexpr int kWeaponClassTurret = 7;
constexpr int kWeaponClassItem = 10;
constexpr int kInventoryPrimary = 0;
constexpr int kInventoryOffhand = 1;
constexpr int kOffhandClassFrag = 1;
constexpr int kMaxClients = 18;
// The window group the remote-control car's hints fade with.
constexpr int kVehicleControlsNotify = 8;
const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};

struct CursorHintState {
    int32_t time;
    int32_t fadeTime;
};

CursorHintState s_cursorHint[MAX_LOCAL_CLIENTS];
Material *s_hintMaterials[CG_HINT_MATERIALS];

struct TextItem {
    const ScreenPlacement *placement;
    const rectDef_s *rect;
    const Font *font;
    float scale;
    int style;
};

TextItem Item(int localClientNum, const rectDef_s *rect, const Font *font, float scale, int style)
{
    return TextItem{ScrPlace_GetView(localClientNum), rect, font, scale, style};
}

float TextWidth(int localClientNum, const TextItem &item, const char *text)
{
    return static_cast<float>(UI_TextWidth(localClientNum, text, 0, item.font, item.scale));
}

float LineHeight(const TextItem &item)
{
    return static_cast<float>(UI_TextHeight(item.font, item.scale));
}

void DrawText(const TextItem &item, const char *text, float x, float y, const float *colour)
{
    UI_DrawTextRounded(item.placement, text, 0x7FFFFFFF, item.font, x, y, item.rect->horzAlign, item.rect->vertAlign,
                       item.scale, colour, item.style);
}

// The names of the keys bound to the first of the commands that has one; false when none has.
bool FirstBoundKey(int localClientNum, std::initializer_list<const char *> commands, char *out, int size)
{
    for (const char *command : commands) {
        if (UI_GetKeyBindingName(localClientNum, command, out, size) > 0)
            return true;
    }
    *out = 0;
    return false;
}

// The prompt's translation with the key of the first bound command put in.
const char *Prompt(int localClientNum, const char *reference, std::initializer_list<const char *> commands)
{
    char key[kKeyNameSize];
    FirstBoundKey(localClientNum, commands, key, sizeof(key));
    return UI_FormatWithStringArg(UI_TranslateString(reference), key);
}

// A prompt centred on the item: x = rect.x - (rect.w + width) / 2, y = rect.y + line height / 2.
void DrawCentredPrompt(int localClientNum, const TextItem &item, const char *text)
{
    const float width = TextWidth(localClientNum, item, text);
    DrawText(item, text, item.rect->x - (item.rect->w + width) * 0.5f, item.rect->y + LineHeight(item) * 0.5f,
             kWhite);
}

const player_state_t *PredictedPs(int localClientNum)
{
    return CG_GetPredictedPlayerState(localClientNum);
}

const char *DisplayName(Weapon weapon)
{
    const char *name = BG_GetWeaponVariantDef(weapon)->szDisplayName;
    return name && *name ? UI_TranslateString(name) : "";
}

// The held weapon allows the aimed-down prompts: fully aimed, an overlay reticle, not an item.
bool AimedWithOverlay(const player_state_t *ps)
{
    if ((ps->eFlags & EF_TURRET_OR_VEHICLE) || ps->fWeaponPosFrac != 1.0f || !BG_IsKnownWeapon(ps->weapon))
        return false;
    return BG_GetWeaponDef(ps->weapon)->weaponClass != kWeaponClassItem && BG_GetAdsOverlayShader(ps->weapon);
}

// Cursor hints

void LatchCursorHint(int localClientNum, CgameGlobals *cgameGlob, CursorHintState *state)
{
    const player_state_t &ps = cgameGlob->predictedPlayerState;
    if (cgameGlob->renderingThirdPerson == 1 || (ps.otherFlags & 0x2) || !ps.cursorHint)
        return;
    state->time = cgameGlob->time;
    state->fadeTime = ps.cursorHint == HINT_SEAT ? CG_DvarInt("cg_seatHintFadeTime", 2000)
                                                 : CG_DvarInt("cg_hintFadeTime", 100);
    cgameGlob->cursorHintIcon = ps.cursorHint;
    cgameGlob->cursorHintString = ps.cursorHintString;
    (void)localClientNum;
}

bool HoldsSeveralPrimaries(const player_state_t *ps)
{
    int primaries = 0;
    for (const PlayerHeldWeapon &held : ps->heldWeapons) {
        if (!BG_IsKnownWeapon(held.weapon))
            continue;
        const WeaponDef *def = BG_GetWeaponDef(held.weapon);
        if (def->inventoryType == kInventoryPrimary && !def->isCarriedKillstreakWeapon)
            ++primaries;
    }
    return primaries > 1;
}

// A primary weapon is named with its attachments: a space and each one's display name.
void AppendAttachmentNames(Weapon weapon, char *weaponName)
{
    WeaponAttachment *attachments[3] = {};
    BG_GetWeaponAttachments(weapon, attachments);
    for (const WeaponAttachment *attachment : attachments) {
        if (!attachment)
            break;
        const char *name = attachment->displayName;
        I_strncat(weaponName, kTextSize, " ");
        I_strncat(weaponName, kTextSize, name && *name ? UI_TranslateString(name) : "");
    }
}

// The pick-up text of a weapon on the ground; the weapon name goes beside it.
void WeaponHintText(int localClientNum, const player_state_t *ps, Weapon weapon, char *text, char *weaponName)
{
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    I_strlcpy(weaponName, DisplayName(weapon), kTextSize);
    if (def->inventoryType == kInventoryOffhand && def->offhandClass == kOffhandClassFrag) {
        I_strlcpy(text, Prompt(localClientNum, "PLATFORM_THROWBACKGRENADE", {"+frag"}), kTextSize);
        *weaponName = 0;
        return;
    }
    if (def->inventoryType == kInventoryPrimary)
        AppendAttachmentNames(weapon, weaponName);
    const char *reference = def->inventoryType == kInventoryPrimary && HoldsSeveralPrimaries(ps)
                                ? "PLATFORM_SWAPWEAPONS"
                                : "PLATFORM_PICKUPNEWWEAPON";
    I_strlcpy(text, Prompt(localClientNum, reference, {"+activate"}), kTextSize);
}

// The weapon the hint shows: the hint entity's when that entity is valid, else the player state's.
Weapon CursorHintWeapon(int localClientNum, const player_state_t *ps)
{
    if (ps->cursorHintEntIndex >= 0 && ps->cursorHintEntIndex < CG_MAX_ENTITIES) {
        const centity_t *cent = CG_GetEntity(localClientNum, ps->cursorHintEntIndex);
        if (cent && (cent->flags & CENT_FLAG_NEXT_VALID))
            return cent->nextState.weapon;
    }
    return Weapon{static_cast<uint32_t>(ps->cursorHintWeapon)};
}

// Materials whose techniques blend with premultiplied alpha take the fade in their colour.
bool PremultipliesAlpha(const Material *material)
{
    if (!material || !material->techniqueSet)
        return false;
    for (const MaterialTechnique *technique : material->techniqueSet->techniques) {
        if (technique && (technique->flags & 0x1000))
            return true;
    }
    return false;
}

struct HintIcon {
    const Material *material;
    float widthFactor = 1.0f;
    float heightFactor = 1.0f;
    float shift = 0.0f;
};

void DrawHintIcon(const TextItem &item, const HintIcon &icon, float x, float y, float g, const float *colour)
{
    const rectDef_s *rect = item.rect;
    if (!icon.material)
        return;
    CL_DrawStretchPic(item.placement, x, y, rect->w * icon.widthFactor + g, rect->h * icon.heightFactor + g,
                      rect->horzAlign, rect->vertAlign, 0.0f, 0.0f, 1.0f, 1.0f, colour, icon.material);
}

void DrawIconHint(int localClientNum, const TextItem &item, int kind, float g, const float *colour)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    const player_state_t *ps = PredictedPs(localClientNum);
    if (cgameGlob->nextSnap && (cgameGlob->nextSnap->snapFlags & 0x18))
        return;
    const rectDef_s *rect = item.rect;
    char text[kTextSize] = "";
    char weaponName[kTextSize] = "";
    HintIcon icon;
    const bool hasString = CG_GetHintString(localClientNum, cgameGlob->cursorHintString, text, sizeof(text));
    Weapon weapon{};
    if (kind == HINT_WEAPON) {
        weapon = CursorHintWeapon(localClientNum, ps);
        if (!BG_IsKnownWeapon(weapon))
            return;
        const WeaponDef *def = BG_GetWeaponDef(weapon);
        icon.material = def->hudIcon;
        if (def->hudIconRatio) {
            icon.widthFactor = 2.0f;
            icon.heightFactor = def->hudIconRatio == 1 ? 1.0f : 0.5f;
            icon.shift = rect->w * 0.5f;
        }
        if (!hasString) {
            if (def->weaponClass != kWeaponClassTurret)
                WeaponHintText(localClientNum, ps, weapon, text, weaponName);
            else
                I_strlcpy(weaponName, DisplayName(weapon), sizeof(weaponName));
        }
    } else {
        // Kinds outside the table have no material.
        icon.material = kind > 0 && kind < CG_HINT_MATERIALS ? s_hintMaterials[kind] : nullptr;
        if (!icon.material && kind != HINT_ACTIVATE)
            return;
        if (!hasString && kind == HINT_HEALTH)
            I_strlcpy(text, Prompt(localClientNum, "PLATFORM_PICKUPHEALTH", {"+activate"}), sizeof(text));
    }
    float shade[4] = {colour[0], colour[1], colour[2], colour[3]};
    if (PremultipliesAlpha(icon.material)) {
        shade[0] *= colour[3];
        shade[1] *= colour[3];
        shade[2] *= colour[3];
    }
    const float hg = g * 0.5f;
    const float lineHeight = LineHeight(item);
    if (kind == HINT_ACTIVATE) {
        const char *shown = *text && text[0] != '0' ? text : UI_TranslateString("MISSING_ACTIVATE_TRIGGER_TEXT");
        const float width = TextWidth(localClientNum, item, shown);
        DrawText(item, shown, -(rect->w + g + width) * 0.5f - rect->x, rect->y + lineHeight * 0.5f, shade);
        return;
    }
    const float iconX = rect->x - (rect->w + hg + icon.shift) * 0.5f;
    if (!*text && !*weaponName) {
        DrawHintIcon(item, icon, iconX, rect->y - hg * icon.heightFactor, g, shade);
        return;
    }
    // The text above the icon; in the weapon style the weapon name beside the hint text. Other
    // texts put the icon on their right, unless the text is the server's hint string.
    char line[kTextSize * 2];
    const bool weaponStyle = *weaponName && CG_DvarBool("cg_weaponHintsVrn1Style", true);
    if (weaponStyle)
        I_snprintf(line, sizeof(line), *text ? "%s %s" : "%s%s", text, weaponName);
    else
        I_strlcpy(line, *text ? text : weaponName, sizeof(line));
    const float width = TextWidth(localClientNum, item, line);
    const float textX = rect->x - width * 0.5f;
    DrawText(item, line, textX, rect->y, shade);
    if (!weaponStyle && !hasString) {
        const float iconH = rect->h * icon.heightFactor + g;
        DrawHintIcon(item, icon, textX + width + hg, rect->y - (lineHeight + iconH) * 0.5f, g, shade);
        return;
    }
    const float iconY = 2.0f * lineHeight + (rect->y - rect->h * icon.heightFactor * 0.5f);
    DrawHintIcon(item, icon, iconX, iconY, g, shade);
    if (kind == HINT_WEAPON && BG_GetWeaponDef(weapon)->dualWield) {
        HintIcon mirrored = icon;
        mirrored.widthFactor = -icon.widthFactor;
        DrawHintIcon(item, mirrored, iconX + rect->w * icon.widthFactor * 2.0f + g, iconY, -2.0f * g, shade);
    }
}

const char *InvalidCmdHintText(const player_state_t *ps, int type)
{
    switch (type) {
    case 1: return "WEAPON_NO_AMMO";
    case 2: return "WEAPON_NO_FRAG_GRENADE";
    case 3: return "WEAPON_NO_SPECIAL_GRENADE";
    case 5: return "WEAPON_NO_EQUIPMENT";
    case 6: return "GAME_STAND_BLOCKED";
    case 7: return "GAME_CROUCH_BLOCKED";
    case 8:
        return BG_IsKnownWeapon(ps->weapon) && BG_GetWeaponDef(ps->weapon)->blocksProne ? "CGAME_PRONE_BLOCKED_WEAPON"
                                                                                      : "CGAME_PRONE_BLOCKED";
    case 9: return "WEAPON_TARGET_TOO_CLOSE";
    case 11: return "WEAPON_TARGET_NOT_ENOUGH_CLEARANCE";
    case 12: return Com_SessionMode_IsZombiesGame() ? "" : "WEAPON_CANT_PLACE_TURRET";
    case 13: return "WEAPON_CANT_EQUIP_WHILE_PRONE";
    case 14: return "WEAPON_CANT_PLANT_EQUIPMENT";
    default: return nullptr;
    }
}

const char *DvarText(const char *name)
{
    const dvar_t *dvar = CG_FindDvar(name);
    return dvar ? Dvar_DisplayableValue(dvar) : "";
}

// The translated name of a war flag, 'a' to 'e'; null for another letter.
const char *WarFlagName(int localClientNum, char letter, char *out, int size)
{
    if (letter < 'a' || letter > 'e')
        return nullptr;
    const char dvarName[] = {'w', 'a', 'r', '_', letter, 0};
    const char *value = DvarText(dvarName);
    if (*value == '@')
        ++value;
    SEH_LocalizeTextMessage(localClientNum, value, "game message", out, size);
    return out;
}

} // namespace

void CG_SetCursorHintMaterial(int kind, Material *material)
{
    if (kind >= 0 && kind < CG_HINT_MATERIALS)
        s_hintMaterials[kind] = material;
}

void CG_ClearCursorHint(int localClientNum)
{
    if (localClientNum >= 0 && localClientNum < MAX_LOCAL_CLIENTS)
        s_cursorHint[localClientNum] = CursorHintState{};
}

bool CG_GetHintString(int localClientNum, int index, char *out, int size)
{
    *out = 0;
    // The index is the server's: only the hint config strings are read.
    if (index < 0 || index >= CG_MAX_HINTSTRINGS)
        return false;
    char raw[kTextSize];
    CL_GetConfigString(CS_HINTSTRINGS + index, raw, sizeof(raw));
    char translated[kTextSize];
    SEH_LocalizeTextMessage(localClientNum, raw, "Hint String", translated, sizeof(translated));
    if (!*translated)
        return false;
    char key[kKeyNameSize];
    if (UI_GetKeyBindingName(localClientNum, "+activate", key, sizeof(key)) <= 0)
        I_strlcpy(key, UI_TranslateString("KEY_UNBOUND"), sizeof(key));
    I_strlcpy(out, UI_FormatWithStringArg(translated, key), size);
    return *out != 0;
}

void CG_DrawCursorHint(int localClientNum, const rectDef_s *rect, const Font *font, float textScale,
                       const float *colour, int textStyle)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob || localClientNum < 0 || localClientNum >= MAX_LOCAL_CLIENTS)
        return;
    CursorHintState *state = &s_cursorHint[localClientNum];
    LatchCursorHint(localClientNum, cgameGlob, state);
    const int mode = CG_DvarInt("cg_cursorHints", 4);
    const int kind = cgameGlob->cursorHintIcon;
    if (!mode || (CG_IsHardcoreMode(localClientNum) && kind != HINT_ACTIVATE))
        return;
    float alpha = colour[3] * CG_FadeOutFraction(cgameGlob->time, state->time, state->fadeTime, 100);
    // Past its fade time the fraction runs below 0.
    if (alpha <= 0.0f) {
        cgameGlob->cursorHintIcon = 0;
        return;
    }
    const float wave = (std::sin(static_cast<float>(cgameGlob->time) * kPulseRate) + 1.0f) * 0.5f;
    float g = 0.0f;
    if (mode == 1)
        g = wave * 10.0f;
    else if (mode == 2)
        g = static_cast<float>(state->time % 1000) * 0.01f;
    else if (mode == 3)
        alpha *= wave;
    const float shade[4] = {colour[0], colour[1], colour[2], alpha};
    const TextItem item = Item(localClientNum, rect, font, textScale, textStyle);
    if (kind == 1 || kind == HINT_SEAT || kind == HINT_SPECTATOR) {
        char text[kTextSize];
        if (kind == HINT_SPECTATOR)
            I_strlcpy(text, UI_TranslateString("CGAME_SPECTATOR"), sizeof(text));
        else if (!CG_GetHintString(localClientNum, cgameGlob->cursorHintString, text, sizeof(text)))
            return;
        const float width = TextWidth(localClientNum, item, text);
        DrawText(item, text, -(width + g) * 0.5f, rect->y + LineHeight(item) * 0.5f, shade);
        return;
    }
    DrawIconHint(localClientNum, item, kind, g, shade);
}

void CG_DrawHoldBreathHint(int localClientNum, const rectDef_s *rect, const Font *font, float textScale,
                           int textStyle)
{
    const player_state_t *ps = PredictedPs(localClientNum);
    // No steadying while the host migrates.
    if (!ps || !CG_DvarBool("cg_drawBreathHint", true) || CL_GetLocalClientMigrationState(localClientNum) ||
        (ps->weapFlags & 0x4) || !AimedWithOverlay(ps) || !BG_GetWeaponDef(ps->weapon)->holdBreathToSteady)
        return;
    DrawCentredPrompt(localClientNum, Item(localClientNum, rect, font, textScale, textStyle),
                      Prompt(localClientNum, "PLATFORM_HOLD_BREATH", {"+holdbreath", "+melee_breath", "+breath_sprint"}));
}

bool CG_WeaponHasZoomSteps(Weapon weapon)
{
    float fov[3];
    BG_GetAdsZoomFov(weapon, fov);
    // Unset steps (0 or less) are no zoom levels.
    int distinct = 0;
    for (int i = 0; i < 3; ++i) {
        if (!(fov[i] > 0.0f))
            continue;
        bool seen = false;
        for (int j = 0; j < i; ++j)
            seen = seen || fov[j] == fov[i];
        distinct += seen ? 0 : 1;
    }
    return distinct >= 2;
}

void CG_DrawHoldBreathZoomHint(int localClientNum, const rectDef_s *rect, const Font *font, float textScale,
                               int textStyle)
{
    const player_state_t *ps = PredictedPs(localClientNum);
    if (!ps || !CG_DvarBool("cg_drawBreathHint", true) || (ps->weapFlags & 0x4) || !AimedWithOverlay(ps) ||
        !CG_WeaponHasZoomSteps(ps->weapon))
        return;
    DrawCentredPrompt(localClientNum, Item(localClientNum, rect, font, textScale, textStyle),
                      Prompt(localClientNum, "PLATFORM_HOLD_BREATH_ZOOM", {"+melee"}));
}

void CG_DrawAirburstHint(int localClientNum, const rectDef_s *rect, const Font *font, float textScale, int textStyle)
{
    const player_state_t *ps = PredictedPs(localClientNum);
    if (!ps || !AimedWithOverlay(ps))
        return;
    DrawCentredPrompt(localClientNum, Item(localClientNum, rect, font, textScale, textStyle),
                      Prompt(localClientNum, "WEAPON_AIRBURST_HINT", {"+holdbreath", "+melee_breath", "+breath_sprint"}));
}

void CG_DrawMantleHint(int localClientNum, const rectDef_s *rect, const Font *font, float textScale, int textStyle)
{
    const player_state_t *ps = PredictedPs(localClientNum);
    const Material *icon = Material_Register("hint_mantle", 7, true, -1);
    if (!ps || !CG_DvarBool("cg_drawMantleHint", true) || !icon)
        return;
    const uint32_t flags = static_cast<uint32_t>(ps->mantleState.flags);
    const TextItem item = Item(localClientNum, rect, font, textScale, textStyle);
    if (flags & 0x800) {
        DrawCentredPrompt(localClientNum, item, Prompt(localClientNum, "PLATFORM_HATCH_UP", {"+gostand", "+moveup"}));
    } else if (flags & 0x10) {
        // Zombies maps without the mantle art show no mantle prompt.
        if (Com_SessionMode_IsZombiesGame() && Material_IsDefault(icon))
            return;
        const char *text = Prompt(localClientNum, "PLATFORM_MANTLE", {"+gostand", "+moveup"});
        const float width = TextWidth(localClientNum, item, text);
        const float lineHeight = LineHeight(item);
        const float x = rect->x - (rect->w + width) * 0.5f;
        float y = rect->y + lineHeight * 0.5f;
        if (flags & 0x80)
            y -= 35.0f;
        DrawText(item, text, x, y, kWhite);
        const float iconHeight = CG_DvarBool("r_dualPlayActive", false) ? rect->h * 0.5f : rect->h;
        CL_DrawStretchPic(item.placement, x + width, y - (iconHeight * 0.25f + lineHeight), rect->w, iconHeight,
                          rect->horzAlign, rect->vertAlign, 0.0f, 0.0f, 1.0f, 1.0f, kWhite, icon);
    } else if (flags & 0x80000000u) {
        DrawCentredPrompt(localClientNum, item, Prompt(localClientNum, "PLATFORM_MOUNT", {"+usereload", "+activate"}));
    }
}

void CG_DrawTurretPlacementHint(int localClientNum, const rectDef_s *rect, const Font *font, float textScale,
                                int textStyle)
{
    const player_state_t *ps = PredictedPs(localClientNum);
    if (!ps || !(ps->weapFlags & 0x1000000))
        return;
    const char *text = (ps->weapFlags & 0x2000000) ? UI_TranslateString("MP_INVALID_TURRET_LOCATION")
                                                   : Prompt(localClientNum, "PLATFORM_PLACE_TURRET_HINT", {"+attack"});
    DrawCentredPrompt(localClientNum, Item(localClientNum, rect, font, textScale, textStyle), text);
}

void CG_DrawInvalidCmdHint(int localClientNum, const rectDef_s *rect, const Font *font, float textScale,
                           float *colour, int textStyle)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob)
        return;
    if (cgameGlob->time > cgameGlob->invalidCmdHintTime + CG_DvarInt("cg_invalidCmdHintDuration", 1800))
        cgameGlob->invalidCmdHintType = 0;
    const char *reference = InvalidCmdHintText(&cgameGlob->predictedPlayerState, cgameGlob->invalidCmdHintType);
    if (!reference)
        return;
    // The dvar's minimum is 1; a smaller value set by hand blinks as 1.
    const int interval = std::max(1, CG_DvarInt("cg_invalidCmdHintBlinkInterval", 600));
    const int elapsed = cgameGlob->time - cgameGlob->invalidCmdHintTime;
    colour[3] = static_cast<float>(((elapsed % interval) + interval) % interval) / static_cast<float>(interval);
    const char *text = *reference ? UI_TranslateString(reference) : "";
    const TextItem item = Item(localClientNum, rect, font, textScale, textStyle);
    DrawText(item, text, rect->x - std::round(TextWidth(localClientNum, item, text) * 0.5f), rect->y, colour);
}

void CG_DrawWarStatus(int localClientNum, const rectDef_s *rect, float textX, float textY, const Font *font,
                      float textScale, const float *colour, int textStyle)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob)
        return;
    const int clientNum = cgameGlob->predictedPlayerState.clientNum;
    if (clientNum < 0 || clientNum >= kMaxClients)
        return;
    const int team = cgameGlob->clientinfo[clientNum].team;
    if (team != 1 && team != 2)
        return;
    // The state and the flag letter sit at characters 0 and 2: shorter texts are not read.
    const char *status = DvarText("war_sb");
    if (std::strlen(status) < 3)
        return;
    char flag[kTextSize];
    if (!WarFlagName(localClientNum, status[2], flag, sizeof(flag)))
        return;
    const char state = status[0];
    static const float kContested[4] = {1.0f, 1.0f, 0.3f, 1.0f};
    static const float kTaking[4] = {1.0f, 0.3f, 0.3f, 1.0f};
    const float *shade = colour;
    char text[512];
    if (state == 'c') {
        I_strlcpy(text, UI_FormatWithStringArg(UI_TranslateString("MENU_WAR_STATUS_CONTESTED"), flag), sizeof(text));
        shade = kContested;
    } else if ((state == 'a' && team == 1) || (state == 'x' && team == 2)) {
        I_strlcpy(text, UI_FormatWithStringArg(UI_TranslateString("MENU_WAR_STATUS_WERE_RAISING"), flag),
                   sizeof(text));
    } else if (state == 'a' || state == 'x') {
        const char *side = DvarText(state == 'a' ? "scr_allies" : "scr_axis");
        if (!*side)
            return;
        char teamName[kTextSize];
        SEH_LocalizeTextMessage(localClientNum, va("MPUI_%s", side), "game message", teamName, sizeof(teamName));
        const char *args[2] = {teamName, flag};
        I_strlcpy(text, UI_SubstituteStringArgs(UI_TranslateString("MENU_WAR_STATUS_TAKING"), 2, args),
                   sizeof(text));
        shade = kTaking;
    } else {
        return;
    }
    const rectDef area = {rect->x, rect->y, rect->w, rect->h, rect->horzAlign, rect->vertAlign};
    UI_DrawWrappedText(localClientNum, ScrPlace_GetView(localClientNum), text, &area, font, rect->x + textX,
                       rect->y + textY, textScale, shade, textStyle, 0, nullptr);
}

void CG_DrawTalker(const rectDef_s *rect, const float *colour, int localClientNum, int index, const Font *font,
                   float textScale, int textStyle)
{
    enum { kTalkNone, kTalkAll, kTalkFriendly, kTalkEnemy };
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    const int mode = CG_DvarInt("cg_drawTalk", kTalkAll);
    if (!cgameGlob || mode == kTalkNone || Demo_IsRenderMovieMode())
        return;
    const int talker = UI_GetTalkingClient(localClientNum, index);
    if (talker < 0 || talker >= kMaxClients)
        return;
    const cg_client_info_t &info = cgameGlob->clientinfo[talker];
    if (!info.infoValid) {
        Com_Printf(16, "client %i has invalid info but they are talking\n", talker);
        return;
    }
    const int self = cgameGlob->predictedPlayerState.clientNum;
    const int ownTeam = self >= 0 && self < kMaxClients ? cgameGlob->clientinfo[self].team : 0;
    const bool enemy = ownTeam && info.team != ownTeam;
    if ((mode == kTalkFriendly && enemy) || (mode == kTalkEnemy && !enemy))
        return;
    char name[sizeof(info.name) + 1];
    I_strlcpy(name, info.name, sizeof(name));
    const TextItem item = Item(localClientNum, rect, font, textScale, textStyle);
    const float lineHeight = LineHeight(item);
    DrawText(item, name, rect->x - TextWidth(localClientNum, item, name),
             (rect->h - lineHeight) * 0.5f + lineHeight + rect->y, colour);
    CL_DrawStretchPic(item.placement, rect->x + 2.0f, rect->y, rect->w, rect->h, rect->horzAlign, rect->vertAlign,
                      0.0f, 0.0f, 1.0f, 1.0f, colour, Material_Register("voice_on", 7, true, -1));
}

namespace {

bool ViewsRemoteControlCar(int localClientNum, const player_state_t *ps)
{
    if (!(ps->eFlags & EF_VEHICLE) || (ps->eFlags2 & EF2_WEAPON_VIEW) || ps->viewlocked_entNum < 0 ||
        ps->viewlocked_entNum >= CG_MAX_ENTITIES)
        return false;
    const centity_t *vehicle = CG_GetEntity(localClientNum, ps->viewlocked_entNum);
    if (!vehicle || vehicle->nextState.eType != ET_VEHICLE)
        return false;
    const VehicleDef *def = CG_GetVehicleDef(vehicle);
    return def && def->remoteControl && def->type == VEH_TYPE_4_WHEEL;
}

bool ViewWeaponIsGuided(int localClientNum, const player_state_t *ps)
{
    const Weapon view = CG_GetPlayerViewWeapon(ps, localClientNum);
    return BG_IsKnownWeapon(view) && BG_GetWeaponDef(view)->guidedMissileType == 6;
}

bool SteersHellfire(int localClientNum)
{
    return BG_GetWeaponIndex(CG_GetMissileCameraWeapon(localClientNum)) != 0;
}

bool IsTvGuided(Weapon weapon)
{
    return BG_IsKnownWeapon(weapon) && BG_WeaponIsTvGuided(weapon);
}

// The read-outs show while a TV-guided missile is flown, or aimed with a TV-guided weapon.
bool ShowsGuidedReadout(int localClientNum, const player_state_t *ps)
{
    const bool viewGuided = IsTvGuided(CG_GetPlayerViewWeapon(ps, localClientNum));
    if (ps->eFlags2 & EF2_GUIDED_MISSILE_CAMERA)
        return viewGuided;
    return IsTvGuided(ps->weapon) && ps->fWeaponPosFrac >= 0.95f && viewGuided;
}

float NearestEnemyDistance(int localClientNum, const CgameGlobals *cgameGlob)
{
    const int self = cgameGlob->predictedPlayerState.clientNum;
    const int ownTeam = self >= 0 && self < kMaxClients ? cgameGlob->clientinfo[self].team : 0;
    float best = -1.0f;
    for (int client = 0; client < kMaxClients; ++client) {
        const centity_t *cent = CG_GetEntity(localClientNum, client);
        if (client == self || !cent || !(cent->flags & CENT_FLAG_NEXT_VALID) || cent->nextState.eType != ET_PLAYER ||
            (cent->nextState.lerp.eFlags & EF_DEAD))
            continue;
        const int team = cgameGlob->clientinfo[client].team;
        if (ownTeam && team == ownTeam)
            continue;
        const float distance = Vec3Distance(cgameGlob->refdef.vieworg, cent->pose.origin);
        if (best < 0.0f || distance < best)
            best = distance;
    }
    return best < 0.0f ? 0.0f : best;
}

void DrawPromptAt(const TextItem &item, const char *text, const float *colour)
{
    DrawText(item, text, item.rect->x, item.rect->y, colour);
}

} // namespace

void CG_DrawRcCarHint(int localClientNum, const rectDef_s *rect, const Font *font, float textScale, int textStyle,
                      int ownerDraw)
{
    const player_state_t *ps = PredictedPs(localClientNum);
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!ps || !cgameGlob || !CG_DvarBool("cg_drawBreathHint", true) || !ViewsRemoteControlCar(localClientNum, ps))
        return;
    const float seconds = CG_DvarFloat("hud_fade_vehiclecontrols", 0.0f);
    const float colour[4] = {1.0f, 1.0f, 1.0f,
                             CG_GetHudFadeAlpha(localClientNum, seconds, cgameGlob->menuNotifyTime[kVehicleControlsNotify],
                                                static_cast<int>(std::lround(seconds * 1000.0f)))};
    const char *text = nullptr;
    switch (ownerDraw) {
    case 371: text = Prompt(localClientNum, "PLATFORM_RC_BOMB_BOOST", {"+vehicleboost"}); break;
    case 372: text = Prompt(localClientNum, "PLATFORM_RC_BOMB_DETONATE", {"+attack"}); break;
    case 373: text = UI_TranslateString("PLATFORM_RC_BOMB_STEERING"); break;
    case 374: text = UI_TranslateString("PLATFORM_RC_BOMB_ACCELERATE"); break;
    case 375: text = Prompt(localClientNum, "PLATFORM_RC_BOMB_HANDBRAKE", {"+speed_throw", "+frag"}); break;
    default: return;
    }
    DrawPromptAt(Item(localClientNum, rect, font, textScale, textStyle), text, colour);
}

void CG_DrawMissileHints(int localClientNum, const rectDef_s *rect, const Font *font, float textScale, int textStyle,
                         int ownerDraw)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    const player_state_t *ps = PredictedPs(localClientNum);
    if (!cgameGlob || !ps)
        return;
    const TextItem item = Item(localClientNum, rect, font, textScale, textStyle);
    const bool breathHints = CG_DvarBool("cg_drawBreathHint", true);
    const bool guided = (ps->eFlags2 & EF2_GUIDED_MISSILE_CAMERA) && ViewWeaponIsGuided(localClientNum, ps);
    char text[256];
    switch (ownerDraw) {
    case 364:
        if (SteersHellfire(localClientNum))
            DrawPromptAt(item, Prompt(localClientNum, "PLATFORM_REMOTE_MISSILE_BOOST", {"+speed_throw"}), kWhite);
        if (breathHints && guided)
            DrawPromptAt(item, Prompt(localClientNum, "PLATFORM_GUIDED_MISSILE_BOOST", {"+smoke"}), kWhite);
        return;
    case 365:
        if (SteersHellfire(localClientNum) &&
            UI_GetStickOrGlyphName(localClientNum, "+lookstick", text, sizeof(text)))
            DrawPromptAt(item, UI_TranslateString("PLATFORM_REMOTE_MISSILE_STEER"), kWhite);
        if (guided)
            DrawPromptAt(item, Prompt(localClientNum, "PLATFORM_GUIDED_MISSILE_DETONATE", {"+attack"}), kWhite);
        return;
    case 366:
    case 367:
    case 368:
        break;
    default:
        return;
    }
    if (!breathHints || !ShowsGuidedReadout(localClientNum, ps))
        return;
    const float *view = cgameGlob->refdef.vieworg;
    if (ownerDraw == 366)
        std::snprintf(text, sizeof(text), "VP %.2f/%.2f/%.2f", view[0], view[1], view[2]);
    else if (ownerDraw == 367)
        std::snprintf(text, sizeof(text), "DTT %.2f", NearestEnemyDistance(localClientNum, cgameGlob));
    else
        std::snprintf(text, sizeof(text), "DFO %.2f", ps->pm_type > 9 ? 0.0f : Vec3Distance(view, ps->origin));
    DrawText(item, text, rect->x - std::round(TextWidth(localClientNum, item, text) * 0.5f), rect->y, kWhite);
}
