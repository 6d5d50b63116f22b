#pragma once
// What the physics frame hook reads of the client game: whether it should step the world (never:
// the main frame steps it with the server's time) and the client game's current time (0 without
// a client game, as on the dedicated server).

bool CG_IsClientGameInitialised(int localClientNum);
int CG_GetClientGameTime(int localClientNum);
