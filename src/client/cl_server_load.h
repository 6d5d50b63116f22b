#pragma once
// What the client keeps about the server's loading of a map: whether the server is changing maps
// (set when it announces a new map, cleared when connecting to a host) and the load progress of
// the server's map (0 until measured); and whether the last map's zones are gone already.
#include <cstdint>

extern uint8_t cl_serverChangingMaps;
extern float cl_serverLoadProgress;
// The last map's zones are gone already: the game state's map load does not unload them again.
extern uint8_t cl_levelUnloaded;

float CL_GetServerLoadProgress();
bool CL_IsServerChangingMaps();
// The local client waits for the server to load a map (announced, no game state of it yet).
bool CL_IsServerLoadPending(int localClientNum);
// The wait's screen was shown (its menus closed) for this wait.
bool CL_IsServerLoadMessageShown(int localClientNum);
void CL_SetServerLoadMessageShown(int localClientNum, bool shown);
// Before another map loads: the client game lets go of the collision map it holds in the level's
// zones, then those zones unload once queued loads are done.
void CL_UnloadLevelZones();
