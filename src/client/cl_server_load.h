#pragma once
// What the client keeps about the server's loading of a map: whether the server is changing maps
// (set when it announces a new map, cleared when connecting to a host) and the load progress of
// the server's map (0 until measured).
#include <cstdint>

extern uint8_t cl_serverChangingMaps;
extern float cl_serverLoadProgress;

float CL_GetServerLoadProgress();
bool CL_IsServerChangingMaps();
