#pragma once
// The depth of field of the frame (the script's values, or the automatic one that follows what
// the player aims at and converges from frame to frame) and the timed full-screen effects the
// refdef carries: water sheeting, the burning and electrified distortions, poison and the copy
// of the client scripts' filter passes.
#include "cgame/cg_local.h"

void CG_UpdateDof(int localClientNum);
void CG_CalcAutoDof(int localClientNum, cg_dof_t *dof);
bool CG_UseDefaultDof(int localClientNum);

void CG_StartWaterSheeting(int localClientNum, int duration, float value);
// A fade time of 0 or less ends the effect at once; a fade already running is not restarted.
void CG_StopWaterSheeting(int localClientNum, int fadeTime);
void CG_UpdateWaterSheeting(CgameGlobals *cgameGlob);
void CG_SetBurningFx(int localClientNum, bool on);
void CG_SetElectrifiedFx(int localClientNum, bool on);
void CG_UpdateBurningFx(CgameGlobals *cgameGlob);
void CG_UpdateElectrifiedFx(CgameGlobals *cgameGlob);
void CG_UpdatePoisonFx(CgameGlobals *cgameGlob);
void CG_CopyFilterPassesToRefdef(CgameGlobals *cgameGlob);
