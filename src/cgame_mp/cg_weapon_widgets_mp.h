#pragma once
// The owner-draw widgets about the weapon in hand and the vehicle or weapon system the player
// controls: ammo count text and background, heat and fuel bars, the vehicle weapon's cool-down,
// the guided-missile gauge, the charge meters, digit-strip distances, single-round icons and
// the weapon name. Main thread, inside menu painting.
#include <cstdint>

#include "bgame/bg_player_state.h"
#include "bgame/bg_weapon_value.h"

struct CgameGlobals;
struct Font;
struct Material;
struct rectDef_s;

// Per-local-client state of these widgets (what the client game's globals would hold).
struct CgWeaponWidgetState {
    int32_t weaponNameTime;
    int32_t lowAmmoFlashStart;
    int32_t overheatFlashStart;
    int32_t chargeStage;
    float chargeFraction;
    int32_t chargeCount;
    int32_t chargePulseStart;
};

// Null where the client game has no records.
CgWeaponWidgetState *CG_GetWeaponWidgetState(int localClientNum);
void CG_ClearWeaponWidgetState();

// The selected weapon when the player holds it and it is registered, else the held weapon.
Weapon CG_GetSelectedOrHeldWeapon(const CgameGlobals *cgameGlob);
bool CG_IsClipLow(const player_state_t *ps, Weapon weapon);
bool CG_IsReserveLow(const CgameGlobals *cgameGlob, Weapon weapon);
// The selected (else the held) weapon's clip or reserve is low.
bool CG_IsCurrentWeaponLowOnAmmo(int localClientNum);
// The clip and the carried ammunition as the HUD shows them: capped at 999.
int CG_HudAmmoInClip(const player_state_t *ps, Weapon weapon);
int CG_HudReserveAmmo(const player_state_t *ps, Weapon weapon);

void CG_DrawAmmoCountText(int localClientNum, const rectDef_s *rect, const Font *font, float textScale,
                          float *colour, int textStyle);
void CG_DrawAmmoCountBackground(int localClientNum, const rectDef_s *rect, const float *colour,
                                const Material *material);
void CG_DrawWeaponHeat(const rectDef_s *rect, int localClientNum, const float *colour, bool withOverheatFlash);
void CG_DrawFuelBar(int localClientNum, const rectDef_s *rect, const float *colour);
void CG_DrawVehicleCooldownPanel(int localClientNum, const rectDef_s *rect, const float *colour,
                                 const Material *material);
void CG_DrawVehicleCooldownBar(int localClientNum, const rectDef_s *rect, const float *colour,
                               const Material *material);
// Component 3: the tank's turret; 5: its gunner seat.
void CG_DrawTankDirectionMarker(int localClientNum, const rectDef_s *rect, const Material *material,
                                const float *colour, int component);
void CG_DrawGuidedMissileGauge(int localClientNum, const rectDef_s *rect, const Material *material);
void CG_DrawChargeMeterPiece(const Material *material, const rectDef_s *rect, int localClientNum,
                             const float *colour, int ownerDraw);
void CG_DrawChargeBar(int localClientNum, const rectDef_s *rect, const float *colour, const Material *material);
void CG_DrawChargeReadyPanel(int localClientNum, const rectDef_s *rect, const Material *material);
void CG_DrawChargeReadyPulse(int localClientNum, const rectDef_s *rect, const float *colour,
                             const Material *material);
// The ten digits side by side in the material, least significant at rect.x, the others to its left.
void CG_DrawDigits(uint32_t value, const rectDef_s *rect, int localClientNum, const float *colour,
                   const Material *material);
void CG_DrawRangeFinderDistance(int localClientNum, const rectDef_s *rect, const float *colour,
                                const Material *material);
void CG_DrawAirburstDistance(int localClientNum, const rectDef_s *rect, const float *colour,
                             const Material *material);
void CG_DrawAirburstLaseTimer(int localClientNum, const rectDef_s *rect, const float *colour,
                              const Material *material);
void CG_DrawSingleRoundIcons(int localClientNum, const rectDef_s *rect, const float *colour);
void CG_DrawWeaponName(int localClientNum, const rectDef_s *rect, const Font *font, float textScale,
                       const float *colour, int textStyle);
// The panel behind the name: as wide as the name in the item's font and scale, and the pads.
void CG_DrawWeaponNamePanel(int localClientNum, const rectDef_s *rect, const Font *font, float textScale,
                            const float *colour, const Material *material);
// The weapon information was shown or the weapon changed: the name shows for 1800 ms from now.
void CG_SetWeaponNameTime(int localClientNum, int time);
// The weapon information was shown: the ammo display's fade starts again from now.
void CG_NoteWeaponInfoShown(int localClientNum, int time);
