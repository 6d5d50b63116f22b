#pragma once
// What the game and the map spawn ask of world linking and entity clip models before they are
// built: an entity is linked by its bounds alone, no world sector exists and no entity has a
// clip model of its own to trace against.
#include "universal/q_shared.h"

struct game_entity_t;

void SV_LinkEntity(game_entity_t *ent);
void SV_UnlinkEntity(game_entity_t *ent);
// Builds the world sectors of the loaded map.
void SV_LinkWorldSectors();
// The entity has a collision model of its own (not the default box model).
bool SV_EntityHasClipModel(const game_entity_t *ent);
// The box, without movement, starts inside the entity's clip model at its origin and angles.
bool SV_EntityClipModelTouchesBox(const vec3_t mins, const vec3_t maxs, const game_entity_t *ent);
