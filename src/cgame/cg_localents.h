#pragma once
// Local entities: short-lived client-only objects no snapshot knows about. The one kind is the
// moving tracer, a bullet streak that flies along a straight line, is cut where the bullet
// stopped and fades. A fixed pool of 128 per local client with an active list (newest at the
// front) and a free list; the oldest active entity is reused when the pool runs dry.
#include <cstdint>

#include "bgame/bg_entity_state.h"
#include "ragdoll/tracer_def.h"

struct CgameGlobals;
struct Material;

enum : int {
    LE_MOVING_TRACER = 2,
    CG_LOCAL_ENTITY_COUNT = 128,
};

// The tracer of a local entity: its look, copied from the definition, with packed colours.
// flightLength is the distance from the start at which the beam is cut, beamLength the beam's
// full length, fadeTime (seconds) 0 for no fading.
struct localTracer_t {
    Material *material;
    float flightLength;
    float beamLength;
    float beamWidth;
    float screwDist;
    float screwRadius;
    float fadeTime;
    float fadeScale;
    float texRepeatRate;
    uint8_t colors[TRACER_COLOR_COUNT][4];
    uint8_t ownShot;
};

struct localEntity_t {
    localEntity_t *prev;
    localEntity_t *next;
    int32_t leType;
    int32_t endTime;
    trajectory_t pos;
    localTracer_t tracer;
};

void CG_RegisterLocalEntityMemory();
void CG_InitLocalEntities(int localClientNum);
// A zeroed local entity at the front of the active list.
localEntity_t *CG_AllocLocalEntity(int localClientNum);
// Frees what expired and draws the rest.
void CG_AddLocalEntities(int localClientNum);
// The beam's alpha at the client time; also lifts a fading tracer's base by its drift.
float CG_MovingTracerAlpha(const CgameGlobals *cgameGlob, localEntity_t *le);
// The active entities, oldest first; count returned.
int CG_GetActiveLocalEntities(int localClientNum, localEntity_t **out, int max);
// The local client (0) that views that client, else -1.
int CG_LocalClientNumFromClientNum(int clientNum);
