#pragma once
// What the tracers ask of the client game: its frame clock (0 while no client game runs, as on
// the dedicated server).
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
