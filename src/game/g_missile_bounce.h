#pragma once
// A missile's hit that does not explode it: the bounce decides whether it bounces, rolls, comes to
// rest (on a script mover it links to it) or aligns to the surface; sticking leaves it on the
// player, actor or vehicle it hit.
#include "bgame/bg_weapons_def.h"
#include "game/g_local.h"
#include "qcommon/cm_traceresults.h"

// True when the bounce was noticeable: out of water, the velocity changed by more than 100 units/s.
bool G_MissileBounce(game_entity_t *ent, const TraceResults *trace);
// True when the missile stuck to the hit entity.
bool G_MissileStickToEntity(game_entity_t *ent, game_entity_t *hitEnt, const WeaponDef *def,
                            const TraceResults *trace, int hitLoc, const vec3_t velocity);
// The missile's owner (or undefined) and the shield, notified as "stuck_to_shield".
void G_MissileNotifyStuckToShield(game_entity_t *ent, game_entity_t *shield);
// What carries a missile that hits the entity: a dead player hands it to his corpse.
game_entity_t *G_MissileStickTarget(game_entity_t *hitEnt);
// The bone of the hit location, 0 when the location has none.
unsigned int G_MissileLocationBone(int hitLoc);
// A blade that sticks in a body faces along its flight and, with a known location, sits behind
// the location's bone.
void G_MissilePlaceOnBone(game_entity_t *ent, game_entity_t *hitEnt, unsigned int bone, int hitLoc,
                          const vec3_t velocity);
