#pragma once
// Spheres that scripts mark as blocking sight; bots, turrets, vehicles and the scripts' sight test
// ask whether the line between two points passes through one.
#include "universal/q_shared.h"

struct game_entity_t;

enum : int {
    MAX_FX_VIS_BLOCKERS = 32,
};

struct fx_vis_blocker_t {
    game_entity_t *ent; // null: free entry
    float radius;
};

void SV_FX_SetVisBlocker(game_entity_t *ent, float radius);
void SV_FX_FreeVisBlocker(game_entity_t *ent);
// 1.0 visible, 0.0 blocked.
float SV_FX_GetVisibility(const vec3_t from, const vec3_t to);
