#pragma once
// Attractors and repulsors: up to 32 points, fixed or carried by an entity, that bend the flight of
// destabilising projectiles toward or away from them without changing their speed.
#include "game/g_local.h"

enum : int {
    MAX_MISSILE_ATTRACTORS = 32,
};

struct missileAttractor_t {
    uint8_t inUse;
    uint8_t isAttractor;
    int32_t entnum; // ENTITYNUM_NONE for a fixed point
    vec3_t origin;
    float strength;
    float maxDist;
};

// The table: registered with the memory tracker once, cleared at every game start.
void Missile_RegisterAttractorStorage();
void Missile_InitAttractors();
const missileAttractor_t *Missile_GetAttractor(int index);
// Clears the entries the entity carries (it is being freed).
void G_MissileDropTarget(game_entity_t *ent);
void Missile_ApplyAttractors(game_entity_t *missile);
// With missileDebugAttractors, circles around every point.
void Missile_DrawAttractors();

// The script functions.
void Scr_MissileCreateAttractorEnt();
void Scr_MissileCreateAttractorOrigin();
void Scr_MissileCreateRepulsorEnt();
void Scr_MissileCreateRepulsorOrigin();
void Scr_MissileDeleteAttractor();
