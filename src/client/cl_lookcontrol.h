#pragma once
// The look-speed limits the client game sets on a local client's view input (degrees per
// second; 0 means no limit).

void CL_SetLookControlLimits(int localClientNum, float maxPitchSpeed, float maxYawSpeed);
void CL_GetLookControlLimits(int localClientNum, float *maxPitchSpeed, float *maxYawSpeed);
