#pragma once
// The field of view: cg_fov, replaced for guided missiles, linked weapon views, shoutcasters and
// vehicles, narrowed while aiming down the sight by the weapon's zoom levels, blended during
// camera tweens, then scaled and floored. Wide views keep the vertical angle of a 4:3 view.
#include "bgame/bg_player_state.h"
#include "bgame/bg_weapon_value.h"

float CG_CalcFov(int localClientNum, bool baseZoomOnly);
// A fov of 0 or less is computed; the result is blended by the camera tween and converted.
void CG_CalcFovTangents(int localClientNum, bool baseZoomOnly, float *fov, float *tanHalf, float *tanHalfX,
                        float *tanHalfY);
// Fills the refdef's fov and tangents; -1 computes the fov.
void CG_UpdateViewFov(int localClientNum, float fov);
float CG_GetAdsFov(const player_state_t *ps, int localClientNum, Weapon weapon, float base, bool baseZoomOnly);
float CG_GetTurretAdsFov(int localClientNum, const player_state_t *ps);
// The zoom level the sight is at (0 for the base zoom), and its fov among the weapon's three
// (adsZoomFov1..3): level 0 the widest, 2 the narrowest, 3 back by cg_adsZoomToggleStyle.
int CG_GetAdsZoomLevel(const player_state_t *ps, Weapon weapon, bool baseZoomOnly);
float CG_GetAdsZoomLevelFov(const float zoom[3], int level);
bool CG_FovIsFixed(int localClientNum);
void CG_UpdateExtraCamFov(int localClientNum);
