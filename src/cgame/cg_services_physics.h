#pragma once
// What the physics frame hook reads of the client game: whether a local client's game is up and
// its current time. The dedicated server runs no client game: never up, time 0.

bool CG_IsClientGameInitialised(int localClientNum);
int CG_GetClientGameTime(int localClientNum);
