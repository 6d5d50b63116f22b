#pragma once
// What the tracers ask of the client game before it is built: its frame clock, the local
// player's client number and team, and a client's perks. A dedicated server runs no client game:
// the frame time is 0, no client is the local player or a team mate, and no one has a perk.
#include <cstdint>

#include "cgame/cg_localents.h"

struct centity_t;

int CG_GetFrameTime(int localClientNum);
// The local player's client number; -1 without a client game.
int CG_GetLocalClientNumber(int localClientNum);
bool CG_IsTeammate(int localClientNum, const centity_t *cent);
bool CG_ClientHasPerk(int localClientNum, int clientNum, int perk);
