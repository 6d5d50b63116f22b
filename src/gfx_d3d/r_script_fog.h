#pragma once
// What the level's scripts set in the renderer through the server: the cull distance, and the
// script fog of each local client (rg.clientFogs): the record the fog setters fill, and the
// switch that makes a fog variable the client's fog, blending from the previous record to the
// target one (the frame's fog set-up does the blending). The server builtin reads the script-set
// record of client 0; a dedicated server never sets it, so it reads zeros and infinite half
// distances.
#include "gfx_d3d/r_fog.h"

enum : int {
    SCRIPT_FOG_VALUE_COUNT = 17,
};

// Stores the 17 values into the client's FOG_SCRIPT record: fogStart, colour (3), density,
// heightDensity, baseHeight, colorScale, sun fog colour (3), sun fog direction (3), sun fog start
// and end angles, sun fog opacity; maxDensity is density x 100 and the times are kept. False (and
// nothing stored) when a value is not finite.
bool R_SetScriptFog(int localClientNum, const float *values);
// The FOG_SCRIPT record of local client 0 as 17 values: fogStart, 1 / density, baseHeight,
// 1 / heightDensity, colour (3), colorScale, sun fog colour (3), sun fog direction (3), sun fog
// start and end angles, sun fog opacity. A density of 0 reads as +infinity.
void R_GetScriptFog(float *out);
// Makes fogvar the client's fog: FOG_LAST becomes FOG_CURRENT (or fogvar's record when the current
// density is 0, which also drops the transition) and FOG_TARGET fogvar's record, blended over
// transitionTime ms from time. False (nothing changed) for a fogvar outside [0, FOG_COUNT).
bool R_SwitchFog(int localClientNum, int fogvar, int time, int transitionTime);
// The level's cull distance the server sets in config string 7: the camera's default far
// distance (R_DpvsSetDefaultFarDist stores it, 0 when not positive and finite).
float R_GetServerRenderFloat();
