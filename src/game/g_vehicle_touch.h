#pragma once
// What a moving script vehicle runs into: the per-frame touch pass a little ahead of the vehicle,
// missiles resting on it carried through its move, the box of its collision map in its own space
// (where leaving players and blast points are put), and the driver-present switch of a physics
// vehicle.
#include "universal/q_shared.h"

struct game_entity_t;

// Touches, in both directions, the entities the vehicle's swept box meets after this frame's move,
// tested with the vehicle moved ahead by the look-ahead time; then breakable glass in its way.
void VEH_TouchEntities(game_entity_t *vehicle);
// Carries the target through the vehicle's move when it is a missile stuck on it (not on a tag).
void VEH_TouchMissile(game_entity_t *target, game_entity_t *vehicle);
bool VEH_IsMissileStuckToVehicle(const game_entity_t *missile, const game_entity_t *vehicle);
// Keeps the missile fixed in the vehicle's frame over the vehicle's move of this frame.
void VEH_MoveStuckMissile(game_entity_t *vehicle, game_entity_t *missile);
// The union of the root model's first physics collision map's brushes, in model space; the model's
// own bounds without a collision map.
void VEH_GetCollmapBounds(const game_entity_t *vehicle, vec3_t mins, vec3_t maxs);
// The world point clamped into the collision-map box; a point inside the box horizontally goes to
// the nearest vertical face. True when the point lay outside horizontally.
bool VEH_ClampPointToCollmapBounds(const game_entity_t *vehicle, const vec3_t point, vec3_t out);
// Driver present or not, for the physics vehicle and its body's broad-phase nodes.
void VEH_SetNitrousCollision(game_entity_t *vehicle, bool on);
