#pragma once
// A vehicle's position on its path: the node it is at, the point it steers towards and what the
// nodes prescribe there, advanced one 0.05-second step at a time along a chain, a custom route
// or a cardinal spline; per-vehicle switch nodes; the travel time between two nodes.
#include "universal/q_shared.h"
#include "vehicle/vehicle_path.h"

// An empty position holding nothing: for a record never used (it frees no route).
void VP_InitPathPos(vehicle_pathpos_t *pathPos);
void VP_ClearPathPos(vehicle_pathpos_t *pathPos);
void VP_ReleasePathPosPaths(vehicle_pathpos_t *pathPos);
void VP_StartPathPos(vehicle_pathpos_t *pathPos, int node);
// 0 when the end was already reached, else 1.
int VP_UpdatePathPos(vehicle_pathpos_t *pathPos);
void VP_SetSwitchNode(vehicle_pathpos_t *pathPos, int from, int to);

void VP_AdvanceSpline(vehicle_pathpos_t *pathPos, float dt, bool updateSpeed, bool single);
int VP_FindSplineSegment(vehicle_pathpos_t *pathPos);
void VP_EvaluateSpline(vehicle_pathpos_t *pathPos);
float VP_GetRotateWeight(const vehicle_pathpos_t *pathPos);
void VP_BlendNodeAngles(vec3_t angles, const vehicle_pathpos_t *pathPos);
void VP_GetChainLookahead(const vehicle_pathpos_t *pathPos, vec3_t point);
void VP_GetCustomPathLookahead(const vehicle_pathpos_t *pathPos, vec3_t point);
void VP_ProjectOnChain(vehicle_pathpos_t *pathPos);
void VP_ProjectOnCustomPath(vehicle_pathpos_t *pathPos);
// The node the position is at: on a custom route, the node its route entry names; -1 none.
int VP_PathPosNode(const vehicle_pathpos_t *pathPos);
// Seconds of travel from the start node to the end node (-1: to the path's end).
float VP_TimeFromNodeToNode(int start, int end);

void GScr_GetTimeFromVehicleNodeToNode();
