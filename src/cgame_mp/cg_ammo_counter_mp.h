#pragma once
// The ammo counter, the HUD's lower-right weapon block: clip rounds as icons, clip and reserve
// counts, the weapon's ammo icon, the fuel read-out and the pulsing low-ammo warning, each an
// owner draw. Main thread, inside menu painting.
#include "bgame/bg_weapon_value.h"

struct CgameGlobals;
struct Font;
struct Material;
struct rectDef_s;

enum : int {
    AMMO_COUNTER_CLIP_NONE = 0,
    AMMO_COUNTER_CLIP_MAGAZINE = 1,
    AMMO_COUNTER_CLIP_SHORTMAGAZINE = 2,
    AMMO_COUNTER_CLIP_SHOTGUN = 3,
    AMMO_COUNTER_CLIP_ROCKET = 4,
    AMMO_COUNTER_CLIP_BELTFED = 5,
    AMMO_COUNTER_CLIP_ALTWEAPON = 6,
};

void CG_AmmoCounterRegisterDvars();
float CG_GetAmmoDisplayFade(int localClientNum);
// The menus' HudFade("weapon"): the weapon information fades with the ammo display.
float CG_GetWeaponInfoFade(int localClientNum);
Weapon CG_AmmoCounterGetWeapon(const CgameGlobals *cgameGlob);
Weapon CG_AmmoCounterGetAltWeapon(const CgameGlobals *cgameGlob, Weapon weapon);
// The clip icons by the weapon's clip kind, from (x, y) in real pixels leftward.
void CG_DrawClipAmmo(const CgameGlobals *cgameGlob, float x, float y, Weapon weapon, const float *colour);

void CG_DrawAmmoBackground(int localClientNum, const rectDef_s *rect, const float *colour, const Material *material);
void CG_DrawAmmoCounterWeaponIcon(int localClientNum, const rectDef_s *rect, const float *colour);
void CG_DrawClipAmmoIcons(int localClientNum, const rectDef_s *rect, const float *colour);
void CG_DrawDualWieldClipAmmoIcons(int localClientNum, const rectDef_s *rect, const float *colour);
// Mode 0: every round but the last; mode 1: the last only.
void CG_DrawClipRounds(int localClientNum, const rectDef_s *rect, const float *colour, int mode);
void CG_DrawClipAmmoText(int localClientNum, const rectDef_s *rect, float textAlignX, float textAlignY,
                         const Font *font, float textScale, const float *colour, int textStyle);
void CG_DrawDualWieldClipAmmoText(int localClientNum, const rectDef_s *rect, float textAlignX, float textAlignY,
                                  const Font *font, float textScale, const float *colour, int textStyle);
void CG_DrawReserveAmmoText(int localClientNum, const rectDef_s *rect, const Font *font, float textScale,
                            const float *colour, int textStyle);
void CG_DrawLowAmmoWarning(int localClientNum, const rectDef_s *rect, float textAlignX, float textAlignY,
                           const Font *font, float textScale, const float *colour, const Material *material,
                           int textStyle);
void CG_DrawFuelText(int localClientNum, const rectDef_s *rect, float textAlignX, float textAlignY, const Font *font,
                     float textScale, const float *colour, int textStyle);

// The owner-draw table's rows for the weapon block: true when the id is one of them (drawn or
// gated), false for ids of other widgets.
bool CG_WeaponBlockOwnerDraw(int localClientNum, int ownerDraw, const rectDef_s *rect, float *colour,
                             const Material *material);
bool CG_WeaponBlockOwnerDrawText(int localClientNum, int ownerDraw, const rectDef_s *rect, float textAlignX,
                                 float textAlignY, const Font *font, float textScale, float *colour,
                                 const Material *material, int textStyle);
