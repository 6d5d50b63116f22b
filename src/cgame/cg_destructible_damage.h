#pragma once
// Damage the client game deals to its destructibles: the hits of its own bullet simulation and
// explosions. A server's destructible only shows the hit; a client-only one takes the damage.
#include "universal/q_shared.h"

struct centity_t;

void CG_RegisterDestructibleDvars();
// The client's own random values: 0..32767, and [-1, 1).
int CG_DestructibleRandom();
float CG_DestructibleCrandom();

// Lowers one piece's health and hands damage on to its children; true when anything changed.
bool CG_DestructibleDamagePiece(int localClientNum, centity_t *cent, int piece, int damage, const vec3_t point,
                                const vec3_t dir, int mod, bool propagate, int depth);
// With queue set the call waits for CG_ProcessDestructibleEvents.
void CG_DestructibleDamage(centity_t *cent, centity_t *attacker, const vec3_t dir, const vec3_t point, int damage,
                           int mod, int modelIndex, unsigned int hitBone, bool queue);
void CG_DestructibleRadiusDamage(centity_t *cent, const vec3_t origin, float maxDamage, float minDamage,
                                 float radius, int mod, bool queue);
// The handlers the event buffer calls.
void CG_DestructibleHandleDamage(centity_t *cent, const vec3_t dir, const vec3_t point, int damage, int mod,
                                 int modelIndex, unsigned int hitBone);
void CG_DestructibleHandleRadiusDamage(centity_t *cent, const vec3_t origin, float maxDamage, float minDamage,
                                       float radius, int mod);
