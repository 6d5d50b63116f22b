#pragma once
// Where a player who mans a mounted turret stands: upright under the turret's mount bone, with
// his feet at the turret's base and his body turned with the gun.
#include "universal/q_shared.h"

void BG_PlacePlayerOnTurret(const vec3_t turretOrigin, const vec3_t turretAngles, const vec3_t boneOrigin,
                            vec3_t outOrigin, vec3_t outAngles);
