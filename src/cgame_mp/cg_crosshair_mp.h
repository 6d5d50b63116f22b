#pragma once
// The weapon crosshair: the hip reticle's centre and four side pieces spread by the weapon's
// spread and faded while aiming down the sights, the ADS overlay of scoped weapons with its black
// borders, turret and vehicle crosshairs, the friend and enemy colours, and the night-vision
// overlay.
#include "bgame/bg_player_state.h"
#include "bgame/bg_weapon_value.h"

struct CgameGlobals;
struct cg_refdef_t;
struct Material;
struct WeaponDef;

// True when a hip crosshair centre was drawn.
bool CG_DrawCrosshair(int localClientNum);
void CG_DrawNightVisionOverlay(int localClientNum);
// The overlay material drawn while night vision is on, registered with the media (null: none).
void CG_SetNightVisionOverlayMaterial(const Material *material);

bool CG_GetAdsOverlayFrac(const CgameGlobals *cgameGlob, float *fraction);
// The weapon's overlay fade divisor, at least 1 (anything else, or no number, is 1).
float CG_GetAdsOverlayAlphaScale(Weapon weapon);
void CG_DrawAdsOverlay(const float *position, const float *colour, int localClientNum, Weapon weapon);
// Narrows the view's scissor to the rectangle at position of size (real pixels), once a frame.
void CG_SetAdsOverlayScissor(const float *size, cg_refdef_t *refdef, const float *position);
// Draws the overlay at the current fade; the crosshair's alpha (1 - the overlay's).
float CG_DrawAdsOverlayFaded(int localClientNum);
void CG_GetCrosshairColor(int localClientNum, float alpha, float *colour);
void CG_GetCrosshairOffset(const CgameGlobals *cgameGlob, float *x, float *y);
bool CG_CanDrawCrosshair(const player_state_t *ps, int localClientNum);
void CG_GetAdsCrosshairTransition(const CgameGlobals *cgameGlob, const WeaponDef *weapDef, float fraction,
                                  float *scale, float *shift);
void CG_GetReticleSpread(const CgameGlobals *cgameGlob, Weapon weapon, const float *sideSizes, float scale,
                         float *offsets);
void CG_GetReticleColor(float *colour, const float *baseColour, float alpha, float flash);
void CG_DrawReticleSides(int localClientNum, Weapon weapon, const float *colour, float x, float y, float depth,
                         float scale);
bool CG_DrawReticleCenter(int localClientNum, Weapon weapon, const float *colour, float x, float y, float depth,
                          float scale);
void CG_DrawTurretCrosshair(int localClientNum);
void CG_DrawVehicleCrosshair(int localClientNum);
// 1 while the driver's turret aims inside its weapon's arcs (the vehicle's own gun, else the
// gunner turret the driver works; 0 without one), 0 outside them; gunner seats always 1.
int CG_IsVehicleTurretAimInArc(int localClientNum);
bool CG_ShouldDrawFullAdsOverlay(int localClientNum);
const Material *CG_GetAdsOverlayMaterial(int localClientNum, Weapon weapon);
bool CG_IsAdsOverlayShown(int localClientNum);
