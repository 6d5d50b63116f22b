#pragma once
// World linking and traces: the server's record of each entity's place in the world sectors,
// linking and unlinking game entities by their bounds and contents, the packed solid size
// clients predict with, and the traces of the server and the game (point, box and capsule
// traces, sight traces and point contents against the world and the linked entities, with a
// pass entity, a filter and a hit-location priority map). The sector walks call back into the
// per-entity tests here; the clip model of an entity is SV_ClipHandleForEntity's choice.
#include <cstdint>

#include "qcommon/cm_trace.h"
#include "qcommon/cm_traceresults.h"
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

// A box moved through the linked entities (capsule traces, box sight tests and the clipping test
// of a box); the sector walks read the path, its outer size and the mask.
struct moveclip_t {
    vec3_t mins;      // centred: -half extents
    vec3_t maxs;      // half extents
    vec3_t outerSize; // half extents + 1: how far the sector walks widen the path
    TraceExtents extents;
    int32_t contentmask;
    int32_t passEntityNum; // capsule traces: ENTITYNUM_NONE for none
    int32_t passOwnerNum;  // the pass entity's owner; -1: none
    int32_t (*filter)(int32_t entityNum); // 0 skips the entity; null accepts every entity
    int32_t ignoreEntityNum[2]; // sight tests: each skipped with what it owns; ENTITYNUM_NONE: none
};

// A point moved through the linked entities (point traces and point sight tests).
struct pointtrace_t {
    TraceExtents extents;
    int32_t contentmask;
    const IgnoreEntity *ignoreEntity; // point traces: null for none
    int32_t hitLocations;             // test model instances by hit box or geometry
    const void *priorityMap;
    int32_t ignoreEntityNum[2]; // sight tests
};

// The fixed hit boxes around r.currentOrigin used for coarse tests before hit-box traces.
inline constexpr float SV_CLIENT_HITBOX_MINS[3] = {-54.0f, -54.0f, -32.0f};
inline constexpr float SV_CLIENT_HITBOX_MAXS[3] = {54.0f, 54.0f, 72.0f};
inline constexpr float SV_ENTITY_HITBOX_MINS[3] = {-36.0f, -36.0f, -10.0f};
inline constexpr float SV_ENTITY_HITBOX_MAXS[3] = {36.0f, 36.0f, 72.0f};

// The server record of an entity number (SV_SvEntityForGentity, which refuses a bad entity, is
// the connection code's).
svEntity_t *SV_SvEntityForNum(int num);
int SV_SvEntityNum(const svEntity_t *svEnt);
game_entity_t *SV_GEntityForSvEntity(const svEntity_t *svEnt);
// What the world sectors read of the game entity of a number: its contents and world bounds.
int32_t SV_EntityContents(int num);
const float *SV_EntityAbsMin(int num);
const float *SV_EntityAbsMax(int num);

// The packed solid size of an entity's bounds as clients predict with it.
int SV_PackedSolid(const game_entity_t *ent);
void SV_LinkEntity(game_entity_t *ent);
void SV_UnlinkEntity(game_entity_t *ent);

int SV_PointContents(const vec3_t point, int passEntityNum, int contentmask);
void SV_SetupTracePassEntity(IgnoreEntity *record, int passEntityNum);
void SV_TracePoint(TraceResults *results, const vec3_t start, const vec3_t end, const IgnoreEntParams *params);
void SV_TraceCapsule(TraceResults *results, const vec3_t start, const vec3_t mins, const vec3_t maxs,
                     const vec3_t end, const IgnoreEntParams *params);
// True when the line is clear; hit receives the world result, then the entities'.
bool SV_SightTrace(int *hit, const vec3_t start, const vec3_t mins, const vec3_t maxs, const vec3_t end,
                   const IgnoreEntParams *params);
bool SV_SightTracePoint(int *hit, const vec3_t start, const vec3_t end, const IgnoreEntParams *params);
// -1 when the entity blocks the clip's box path, 0 otherwise.
int SV_EntityClipsBox(const moveclip_t *clip, int entityNum);

// The game's traces.
void G_TraceCapsule(TraceResults *results, const vec3_t start, const vec3_t mins, const vec3_t maxs,
                    const vec3_t end, int passEntityNum, int contentmask, IgnoreEntParams *params);
void G_TraceFiltered(TraceResults *results, const vec3_t start, const vec3_t end, int passEntityNum, int contentmask,
                     const void *priorityMap, int32_t (*filter)(int32_t entityNum));
void G_TracePriority(TraceResults *results, const vec3_t start, const vec3_t end, int passEntityNum,
                     int contentmask, const void *priorityMap);

// The per-entity tests the sector walks call for each candidate.
void SV_ClipMoveToEntity(const moveclip_t *clip, const svEntity_t *svEnt, TraceResults *results);
void SV_PointTraceToEntity(const pointtrace_t *clip, const svEntity_t *svEnt, TraceResults *results);
// -1 when the entity blocks the sight line of the box or the point, 0 when not.
int SV_SightTraceToEntity(const moveclip_t *clip, int entityNum);
int SV_SightTraceToEntity(const pointtrace_t *clip, int entityNum);

// Map check and clip handles.
// Whether "maps/mp/<name>.d3dbsp" exists; prints "Can't find map %s\n" when it does not.
bool SV_MapFileExists(const char *name);
clipHandle_t SV_ClipHandleForEntity(const game_entity_t *ent);
// The brush model an entity's s.index names, or -1 when it names none of the map's models.
int SV_BrushModelForEntity(const game_entity_t *ent);
