#pragma once
// What the tracers ask of the client game before it is built: its local entities, its frame
// clock, the local player's client number and team, and a client's perks. A dedicated server
// runs no client game: the pool hands out entities that nothing draws, the frame time is 0, no
// client is the local player or a team mate, and no one has a perk.
#include <cstdint>

#include "bgame/bg_entity_state.h"
#include "ragdoll/tracer_def.h"

struct Material;
struct centity_t;

enum : int {
    LE_TRACER = 2,
    CG_LOCAL_ENTITY_COUNT = 128,
};

// The tracer of a local entity: its look, copied from the definition, with packed colours.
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
    int32_t leType;
    int32_t endTime;
    trajectory_t pos;
    localTracer_t tracer;
};

// A zeroed local entity; the oldest is reused when the pool is full.
localEntity_t *CG_AllocLocalEntity(int localClientNum);
int CG_GetFrameTime(int localClientNum);
// The local player's client number; -1 without a client game.
int CG_GetLocalClientNumber(int localClientNum);
bool CG_IsTeammate(int localClientNum, const centity_t *cent);
bool CG_ClientHasPerk(int localClientNum, int clientNum, int perk);
