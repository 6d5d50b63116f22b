#pragma once
// A local client's way into a game: connecting to a lobby's game host, the own server's loading
// screen, and the telemetry record of a session's start.
#include "qcommon/net_oob.h"
#include "qcommon/netadr.h"

// Starts connecting the controller's local client to the host of the lobby; false when the host
// names no game session or the controller has no local client.
bool CL_ConnectToHost(int controllerIndex, const SessionInfo *hostInfo, netadr_t serverAddress, const char *mapData);
// The own server announces a map: a running client starts its renderer and shows the map's
// loading screen.
void CL_StartLoadingScreen(const char *mapName, const char *gametype);
// The own server spawns a map: a running client connects to it (or waits for the restarted
// map's game state).
void CL_OnLocalMapSpawn(const char *mapName);
// The "sessions" telemetry record of a map's start.
void CL_RecordSessionStart(int controllerIndex, bool isServer, const char *mapName, const char *gametype);
