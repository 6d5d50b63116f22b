#pragma once
// Waypoints: HUD elements that mark a world point or an entity, drawn as a 2-D icon at the
// projected point (clamped to the user safe area with a pointer when off screen) and as
// world-space quads from a per-client list the renderer's 3-D pass reads.
#include <atomic>
#include <cstdint>

#include "game/g_hudelem.h"
#include "qcommon/com_localclients.h"

struct GfxViewInfo;
struct Material;

enum : int {
    RB_MAX_WAYPOINTS = 41,
    // HUD waypoints fill the first slots; the rest stay for head icons.
    RB_MAX_HUD_WAYPOINTS = 31,
};

struct RbWaypoint {
    float origin[3];
    const Material *material;
    uint32_t colour;
    float size;
    uint8_t constantSize;
    uint8_t raised;
    uint8_t thirdFlag;
};

void CG_RegisterHudElemDvars();
void DrawOffscreenViewableWaypoint(const hudelem_t *elem, int localClientNum);
// True when the point is in front of the view.
bool CG_WorldPosToScreenPos(int localClientNum, const float *point, float *screenOut);
bool CG_WorldPosToScreenPosSavedView(int localClientNum, const float *point, float *screenOut);
// True when the point was moved onto the padded edge; dirOut points from it toward the point.
bool CG_ClampWaypointToScreenEdge(int localClientNum, float *screenPoint, float padLeft, float padRight, float padTop,
                                  float padBottom, float *dirOut, float *distOut);
float CG_WaypointDistanceScale(const float *point, int localClientNum);
void CG_WaypointFadeWhenTargeted(int localClientNum, const hudelem_t *elem, const float *screenPoint,
                                 float *colourInOut);

void CG_AddWaypoints(int localClientNum);
void RB_AddWaypoints(int localClientNum);
bool RB_AddWayPoint(int localClientNum, const hudelem_t *elem, int slot);
// False when the list is full.
bool CG_AddRenderWaypoint(int localClientNum, const Material *material, const float *colour, const float *origin,
                          float size, bool constantSize, bool raised, bool thirdFlag);
void CG_ClearRenderWaypoints(int localClientNum);
// The renderer's side: the published count, then records below it.
int RB_GetWaypointCount(int localClientNum);
const RbWaypoint *RB_GetWaypoint(int localClientNum, int index);
bool RB_HasWaypoints(int localClientNum);
// The view's world quads of the client's list, in order.
void RB_DrawWaypoints(int localClientNum, const GfxViewInfo *viewInfo);

// Registers the waypoint lists with memory tracking at start-up.
void CG_Waypoints_RegisterStaticBuffers();
