#pragma once
// What the world sectors ask of the server before it exists: the server's record of each entity,
// of which the world sectors own the link state, and the fields of the game's entities that they
// read through the server (each entity's contents and world bounds). With no level loaded no
// entity has contents and none is linked.
#include <cstdint>

#include "qcommon/msg_netfields.h"
#include "universal/q_shared.h"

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
