#pragma once
// What the tracers ask of the client game before it is built: its frame clock, the local
// player's client number and team. A dedicated server runs no client game:
// the frame time is 0 and no client is the local player or a team mate.
// Also the HUD's laser-sight list of the frame, and the laser draw, which without a renderer
// only keeps the entities it was asked to draw.
#include <cstdint>

#include "cgame/cg_localents.h"

struct centity_t;
struct DObj;

enum : int {
    CG_MAX_QUEUED_LASERS = 96,
};

int CG_GetFrameTime(int localClientNum);
// The local player's client number; -1 without a client game.
int CG_GetLocalClientNumber(int localClientNum);
bool CG_IsTeammate(int localClientNum, const centity_t *cent);

// Empties the frame's laser-sight list and the record of drawn lasers.
void CG_ResetIndicatorLists();
// Queues an entity for its laser sight this frame; past 96 entities, or a number that names no
// client entity, nothing is queued.
void CG_QueueLaser(int entityNum);
// The queued entity numbers; their count is returned.
int CG_GetQueuedLasers(const uint16_t **entityNums);
void CG_LaserDraw(int localClientNum, centity_t *cent, DObj *obj, const float viewOrigin[3]);
// The entity numbers the laser draw was given since the last reset; their count is returned.
int CG_GetDrawnLasers(const uint16_t **entityNums);
