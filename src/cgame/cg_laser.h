#pragma once
// Weapon laser sights: a beam from the weapon's "tag_laser" (else "tag_flash") along its forward
// axis to the first surface, widening with distance from the viewer, and a light streak along
// it. Traces are kept for ten lasers and each is traced again only every fourth engine frame.
// Other entities' lasers are queued by the frame's entity pass and drawn after it.
#include <cstdint>

#include "bgame/bg_weapon_value.h"
#include "qcommon/cm_traceresults.h"
#include "universal/q_shared.h"

struct ClientEntityPose;
struct DObj;
struct centity_t;

enum : int {
    LASER_OWNER_NON_PLAYER = 0,
    LASER_OWNER_PLAYER = 1,
    CG_LASER_TRACE_SLOTS = 10,

    CG_MAX_QUEUED_LASERS = 96,
};

void CG_RegisterLaserDvars();
// The frame's laser-sight list: emptied before the entity pass, filled by it, drawn after it.
void CG_ResetIndicatorLists();
// Queues an entity for its laser sight this frame; past 96 entities, or a number that names no
// client entity, nothing is queued.
void CG_QueueLaser(int entityNum);
// The queued entity numbers; their count is returned.
int CG_GetQueuedLasers(const uint16_t **entityNums);
// Draws the queued laser sights from the view origin; an entity whose number is the local client
// number is skipped.
void CG_DrawQueuedLasers(int localClientNum);
bool CG_LaserForceOn();
// Forgets the traces kept (a new map or client game).
void CG_ClearLaserTraceCache();
void CG_LaserDraw(int localClientNum, Weapon weapon, const centity_t *cent, DObj *obj, const ClientEntityPose *pose,
                  const vec3_t viewOrigin, int laserOwner, bool withLight);
// A beam between two known ends, no trace.
void CG_LaserDrawBeam(const vec3_t viewOrigin, const vec3_t start, const vec3_t end, float fraction, float fade,
                      float radius);

// Developer and test view of the trace cache: the traces run since start-up and whether an
// entity holds a slot.
int CG_GetLaserTraceCount();
bool CG_LaserTraceCached(int entnum);
