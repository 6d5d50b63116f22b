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
// "steamAuth" is a connectionless command word of the build with the Steam game server only.
bool SV_IsSteamAuthWord(const char *word);

// The Steam application id of the build with the Steam game server, as its decimal digits.
extern const char STEAM_APP_ID_TEXT[];
// Writes "steam_appid.txt" in the current folder unless it already begins with the id (the
// build with the Steam game server only).
void LiveSteam_WriteAppIdFile();
