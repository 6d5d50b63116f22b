#pragma once
// Debug lines, stars and boxes in the world for game, AI, vehicle, physics and weapon code. They
// go to the client's debug-draw queues, which pick the calling thread's buffer.

void CG_DebugLine(const float *start, const float *end, const float *color, int depthTest, int duration);
// A line from the point straight up by 10,000 units.
void CG_DebugLineToSky(const float *start, const float *color, int depthTest, int duration);
void CG_DebugStar(const float *point, const float *color, int duration);
// A star of half-length 5 x scale, with the text at the point when there is any.
void CG_DebugStarWithText(const float *point, const float *color, const char *text, int depthTest, float scale,
                          int duration);
// The box mins..maxs turned by the axis (rows forward, left, up) and moved to the origin, as 12 lines.
void CG_DebugBox(const float *origin, const float *mins, const float *maxs, const float (*axis)[3],
                 const float *color, int depthTest, int duration);
// A box sweep: the line from start to end and the unturned box mins..maxs at both ends.
void CG_DebugSweptBox(const float *start, const float *end, const float *mins, const float *maxs, const float *color,
                      int depthTest, int duration);
