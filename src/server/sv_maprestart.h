#pragma once
// Map restart: a full restart loads the map anew; a fast one restarts the game on the loaded map
// and keeps the clients, who reconnect to the game in place.

// "map_restart" (false) and "fast_restart" (true).
void SV_MapRestart(bool fast);
// Every connected client is told of the restart and connects to the restarted game; keep says
// whether the game keeps its persistent state.
void SV_MapRestart_f(int keep);
// The server id a fast restart moves to: the low four bits step, the map's high bits stay.
int SV_NextRestartServerId(int serverId);

void SV_MapRestartCommand_f();
void SV_FastRestart_f();
