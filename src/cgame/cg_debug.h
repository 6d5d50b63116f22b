#pragma once
// Debug lines and stars of the client game, queued in the client's debug data.

void CG_DebugLine(const float *start, const float *end, const float *color, int depthTest, int duration);
void CG_DebugStar(const float *point, const float *color, int duration);
