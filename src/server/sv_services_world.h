#pragma once
// What the world sectors, the game and the map spawn ask of world linking and entity clip models
// before they are built: the server's record of each entity, of which the world sectors own the
// link state, the fields of the game's entities that the sectors read through the server (each
// entity's contents and world bounds), and the link of an entity, which keeps its bounds but
// enters no sector. No entity has a clip model of its own to trace against.
#include <cstdint>

#include "qcommon/msg_netfields.h"
#include "universal/q_shared.h"

struct game_entity_t;

// The link state of one entity (sv.svEntities[entity number]), written only by the world sectors.
struct svEntity_t {
    uint16_t worldSector;             // 0: not linked
    uint16_t nextEntityInWorldSector; // entity number + 1 of the next in the sector; 0 ends the list
    int32_t linkcontents;
    vec3_t linkmin;
    vec3_t linkmax;
};
static_assert(sizeof(svEntity_t) == 32);

// The game entity's r.contents, r.absmin and r.absmax.
struct SvGameEntityLinkFields {
    int32_t contents;
    vec3_t absmin;
    vec3_t absmax;
};

// Both tables are indexed by entity number.
extern svEntity_t sv_svEntities[MAX_GENTITIES];
extern SvGameEntityLinkFields sv_gameEntityLinkFields[MAX_GENTITIES];

void SV_LinkEntity(game_entity_t *ent);
void SV_UnlinkEntity(game_entity_t *ent);
// The entity has a collision model of its own (not the default box model).
bool SV_EntityHasClipModel(const game_entity_t *ent);
// The box, without movement, starts inside the entity's clip model at its origin and angles.
bool SV_EntityClipModelTouchesBox(const vec3_t mins, const vec3_t maxs, const game_entity_t *ent);
