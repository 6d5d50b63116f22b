#pragma once
// Beside the back end's corona and waypoint drawing: the screen-facing quad of one waypoint icon
// at a world point, and the reset of every client view's corona slots when a world loads.
#include <cstdint>

struct GfxViewInfo;
struct Material;

enum : int {
    WAYPOINT_TECHNIQUE = 2,
    WAYPOINT_STATS_CATEGORY = 6,
};

void R_ClearCoronas();
// A quad of `size` (times the view depth with scaleWithDistance) facing the camera at origin, in
// the packed colour; raise lifts it so its lower edge passes through the point, pushToFar puts a
// quad in front of the far plane onto it. A point on the camera plane gives a degenerate quad.
void RB_DrawWaypointQuad(const GfxViewInfo *viewInfo, const Material *material, uint32_t color, const float *origin,
                         float size, bool scaleWithDistance, bool raise, bool pushToFar);
