#pragma once
// What the server does differently in the two executables: the one with the Steam game server
// registers the client frame-rate limit, runs the Steam game server with the map and words two
// prints of the client identities its own way.

void SV_RegisterBuildVariantDvars();
void SV_StartSteamGameServer(const char *mapName);
void SV_StopSteamGameServer();
// Server thread, after the game frame.
void SV_RunSteamGameServerFrame();
void SV_PrintClientIdentity(int clientNum, const char *xuidText, int natType);
