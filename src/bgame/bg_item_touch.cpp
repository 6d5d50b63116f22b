#include "bgame/bg_item_touch.h"

#include "bgame/bg_trajectory.h"

bool BG_PlayerTouchesItemBox(const player_state_t *ps, const entity_state_t *item, int atTime)
{
    vec3_t origin;
    BG_EvaluateTrajectoryFast(&item->lerp.pos, atTime, origin);
    const float dx = ps->origin[0] - origin[0];
    const float dy = ps->origin[1] - origin[1];
    const float dz = ps->origin[2] - origin[2];
    return dx >= -36.0f && dx <= 36.0f && dy >= -36.0f && dy <= 36.0f && dz >= -88.0f && dz <= 18.0f;
}
