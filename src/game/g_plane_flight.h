#pragma once
// The flight model of a plane a player flies: it always flies along its nose at a speed the
// throttle changes, the sticks roll, pitch and yaw it, and flying into something reports
// "veh_collision" without stopping it.
#include "universal/q_shared.h"

struct game_entity_t;

void PLANE_RegisterDvars();
// One frame; without a driver the inputs are zero.
void PLANE_UpdatePlayerControl(game_entity_t *ent);
void PLANE_CheckCollision(game_entity_t *ent, const vec3_t newOrigin);
// 0 inside the dead zone, the rest rescaled to -1..1.
float PLANE_ApplyRollDeadZone(float axis);
