#pragma once
// The field of view: cg_fov, replaced for guided missiles, linked weapon views, shoutcasters and
// vehicles, narrowed while aiming down the sight by the weapon's zoom levels, blended during
// camera tweens, then scaled and floored. Wide views keep the vertical angle of a 4:3 view.
#include "bgame/bg_player_state.h"
#include "bgame/bg_services_cmd.h"

float CG_CalcFov(int localClientNum, bool baseZoomOnly);
// A fov of 0 or less is computed; the result is blended by the camera tween and converted.
void CG_CalcFovTangents(int localClientNum, bool baseZoomOnly, float *fov, float *tanHalf, float *tanHalfX,
                        float *tanHalfY);
// Fills the refdef's fov and tangents; -1 computes the fov.
void CG_UpdateViewFov(int localClientNum, float fov);
float CG_GetAdsFov(const player_state_t *ps, int localClientNum, Weapon weapon, float base, bool baseZoomOnly);
float CG_GetTurretAdsFov(int localClientNum, const player_state_t *ps);
bool CG_FovIsFixed(int localClientNum);
void CG_UpdateExtraCamFov(int localClientNum);
