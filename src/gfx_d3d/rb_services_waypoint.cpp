/*
 * Answers both waypoint queries with constants: aspect 1, full height.
 */
#include "gfx_d3d/rb_services_waypoint.h"

float RB_GetScenePixelAspect()
{
    return 1.0f;
}

bool RB_IsHalfHeightWaypointFrame()
{
    return false;
}
