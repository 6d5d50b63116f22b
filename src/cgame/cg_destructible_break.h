#pragma once
// What a change of a client destructible piece's health shows: the stages it breaks through in
// order, the pristine model given up, and the hidden bones.
#include <cstdint>

#include "universal/q_shared.h"

struct centity_t;
struct Destructible;

// True when the piece's stage changed.
bool CG_DestructibleSetPieceHealth(centity_t *cent, const vec3_t dir, const vec3_t point, int piece, int health,
                                   int damage, int mod, bool refresh, bool impulse);
void CG_DestructibleBreakStage(centity_t *cent, int piece, int fromStage, int toStage, const vec3_t point,
                               const vec3_t dir, int mod);
// The shown model leaves the pristine one for the definition's model.
void CG_DestructibleReplacePristine(centity_t *cent, Destructible *record);
// True when the entity's hidden bones changed.
bool CG_DestructibleRefreshHiddenBones(centity_t *cent);
