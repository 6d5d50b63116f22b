#pragma once
// What the waypoint quad reads of the back end's view state that comes later: the scene's pixel
// aspect ratio (square pixels until a display reports another) and whether the frame draws its
// waypoints at half height (no frame asks for it yet).

float RB_GetScenePixelAspect();
bool RB_IsHalfHeightWaypointFrame();
