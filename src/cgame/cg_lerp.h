#pragma once
// Entity positions between snapshots: each frame an entity's trajectory of the current snapshot
// and that of the next one are evaluated at their snapshots' server times and blended by the
// frame's interpolation fraction; client-only entities run their trajectories on the client
// clock.
#include "cgame/cg_local.h"

// a + (b - a reduced to [-180, 180)) * fraction, in degrees.
float LerpAngle(float from, float to, float fraction);
// Sets frameInterpolation from snap and nextSnap; returns the time between them.
int CG_SetFrameInterpolation(int localClientNum);
// The mover's poses at the current and next snapshot's server times into its client position
// history, which riders and prediction read.
void CG_UpdateMoverState(int localClientNum, int entnum);
void CG_CalcEntityLerpPositions(int localClientNum, centity_t *cent);
void CG_InterpolateEntityPosition(CgameGlobals *cgameGlob, centity_t *cent, int localClientNum);
void CG_UpdateFakeEntityAngles(CgameGlobals *cgameGlob, centity_t *cent, int localClientNum);
// Moves origin by delta, easing a short delta out at rate units a second.
void CG_SmoothOrigin(int localClientNum, vec3_t delta, vec3_t origin, float rate);
// Turns angles by delta at rate degrees a second.
void CG_SmoothAngles(vec3_t angles, vec3_t delta, int localClientNum, float rate);
void CG_NotifyTeamChanged(int localClientNum, centity_t *cent);
