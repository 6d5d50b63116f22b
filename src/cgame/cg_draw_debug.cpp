/*
 * Breaks debug shapes down into lines, stars and text entries and queues them with the client's
 * debug-draw calls. Boxes end up as plain lines, and a swept box is built from two calls of
 * CG_DebugBox. Colors and durations are handed on as given, without being interpreted.
 */
#include "cgame/cg_draw_debug.h"

#include "client/cl_debug.h"

namespace {

constexpr float DEBUG_SKY_HEIGHT = 10000.0f;

// Edges join corners that differ in one bit, listed by their first corner.
constexpr int BOX_EDGES[12][2] = {
    {0, 1}, {0, 2}, {0, 4}, {1, 3}, {1, 5}, {2, 3}, {2, 6}, {3, 7}, {4, 5}, {4, 6}, {5, 7}, {6, 7},
};

} // namespace

void CG_DebugLine(const float *start, const float *end, const float *color, int depthTest, int duration)
{
    CL_AddDebugLine(start, end, color, depthTest, duration);
}

void CG_DebugLineToSky(const float *start, const float *color, int depthTest, int duration)
{
    const float end[3] = {start[0], start[1], start[2] + DEBUG_SKY_HEIGHT};
    CL_AddDebugLine(start, end, color, depthTest, duration);
}

void CG_DebugStar(const float *point, const float *color, int duration)
{
    // The star call takes a text color even when the text is null, so a zero color fills the slot.
    static const float noTextColor[4] = {};
    CL_AddDebugStarWithText(point, color, noTextColor, nullptr, 1.0f, duration);
}

void CG_DebugStarWithText(const float *point, const float *color, const char *text, int depthTest, float scale,
                          int duration)
{
    // The star reaches 5 x scale from the point and keeps the caller's depth test; an empty text
    // adds no text entry.
    CL_AddDebugStarLines(point, color, scale, depthTest, duration);
    if (text && text[0])
        CL_AddDebugString(point, color, scale, text, duration);
}

void CG_DebugBox(const float *origin, const float *mins, const float *maxs, const float (*axis)[3],
                 const float *color, int depthTest, int duration)
{
    float corners[8][3];
    for (int i = 0; i < 8; ++i) {
        // Bits 0, 1 and 2 of i choose max over min on x, y and z: corner 5 is (max x, min y, max
        // z). BOX_EDGES depends on this numbering.
        const float local[3] = {(i & 1) ? maxs[0] : mins[0], (i & 2) ? maxs[1] : mins[1],
                                (i & 4) ? maxs[2] : mins[2]};
        // The axis turns the corner about the box's own origin first; the world origin is added
        // afterwards.
        for (int k = 0; k < 3; ++k)
            corners[i][k] = local[0] * axis[0][k] + local[1] * axis[1][k] + local[2] * axis[2][k] + origin[k];
    }
    for (const auto &edge : BOX_EDGES)
        CL_AddDebugLine(corners[edge[0]], corners[edge[1]], color, depthTest, duration);
}

void CG_DebugSweptBox(const float *start, const float *end, const float *mins, const float *maxs, const float *color,
                      int depthTest, int duration)
{
    // With unit axes CG_DebugBox only moves the box, so its sides stay parallel to the world axes.
    static const float identity[3][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    CL_AddDebugLine(start, end, color, depthTest, duration);
    CG_DebugBox(start, mins, maxs, identity, color, depthTest, duration);
    CG_DebugBox(end, mins, maxs, identity, color, depthTest, duration);
}
