#pragma once
// What the world sectors, the traces through them, the game and the map spawn ask of world
// linking and entity clip models before they are built: the server's record of each entity, of
// which the world sectors own the link state; the fields of the game's entities that the sectors
// read through the server (each entity's contents and world bounds); the link of an entity, which
// keeps its bounds but enters no sector; the clip records the server hands to the sector walks;
// and the server's tests of one entity against such a clip. No entity has a clip model of its
// own to trace against: an entity the sector walks reach collides as the temporary box of its
// world bounds (the capsule inscribed in it), except that a point trace asking for hit locations
// is finished against the hit boxes or hit-trace triangles of the entity's server model instance.
#include <cstdint>

#include "qcommon/cm_trace.h"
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

// A box moved through the entities (the capsule trace and the box sight test).
struct moveclip_t {
    vec3_t mins;
    vec3_t maxs;
    vec3_t outerSize;     // the box's half-size plus 1 per axis: how far the sector walks widen the path
    TraceExtents extents; // the path and its inverse deltas
    const IgnoreEntity *ignoreEntity;     // null: none
    int32_t contentmask;
    int32_t traceEntityModels;            // also trace the entities' animated models
    const void *priorityMap;
    int32_t (*filter)(int32_t entityNum); // 0 skips the entity; null accepts every entity
};

// A point moved through the entities (the point trace and the point sight test).
struct pointtrace_t {
    TraceExtents extents;
    const IgnoreEntity *ignoreEntity;
    int32_t contentmask;
    int32_t traceEntityModels;
    const void *priorityMap;
    int32_t (*filter)(int32_t entityNum);
};

// The clip's box against one linked entity: entities whose contents miss the mask, the ignored
// entity and its owner, and those the filter rejects are skipped; a hit nearer than the trace's
// fraction lowers it and names the entity.
void SV_ClipMoveToEntity(const moveclip_t *clip, const svEntity_t *ent, TraceResults *trace);
// The clip's point path against one linked entity (the caller has applied any filter); with
// hit locations asked for and a server model instance whose entity has server flag 0x2 (hit
// boxes, with the clip's priority map) or 0x4 (triangles), against that instance in the
// entity's frame, the hit part and the world normal in the result.
void SV_ClipTraceToEntities(const pointtrace_t *clip, const svEntity_t *ent, TraceResults *trace);
// Non-zero when the entity blocks the clip's box or point path.
int SV_ClipSightToEntity(const moveclip_t *clip, int entityNum);
int SV_PointSightTraceToEntity(const pointtrace_t *clip, int entityNum);
