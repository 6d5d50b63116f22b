#pragma once
// The records every collision query of the program shares: the trace result that world, entity,
// model, dynamic-entity and glass traces write into, and the options record of a trace (contents,
// an optional primitive list, the entities the entity layers skip). The collision model fills the
// geometric part of a result; the entity layers above it fill the hit identity.
#include <cstdint>

#include "qcommon/cm_local.h"
#include "qcommon/msg_netfields.h"

enum : int {
    // No dynamic entity and no glass piece in hit ids.
    DYNENT_ID_NONE = 0xFFFF,
    GLASS_ID_NONE = -1,
    // partIndex of a result that hit no part.
    TRACE_PART_INDEX_NONE = 254,
};

enum TraceHitType : int32_t {
    TRACE_HITTYPE_NONE = 0,
    TRACE_HITTYPE_ENTITY = 1,
    TRACE_HITTYPE_DYNENT_MODEL = 2,
    TRACE_HITTYPE_DYNENT_BRUSH = 3,
    TRACE_HITTYPE_GLASS = 4,
};

// Cleared to zero with fraction 1 before a trace; a trace only reports hits nearer than the
// fraction it finds, so several traces can run into one record and keep the nearest hit.
struct TraceResults {
    vec3_t normal;   // out of the surface hit; untouched by misses and by starts inside a brush
    float fraction;  // share of the path before the first hit; 1: nothing hit
    int32_t sflags;  // surface flags of what was hit
    uint32_t contents;
    TraceHitType hitType;
    uint16_t hitId; // entity number, dynamic-entity id or glass piece id by hitType
    uint16_t modelIndex;
    uint16_t partName;
    uint16_t partIndex; // TRACE_PART_INDEX_NONE: no part
    uint16_t partGroup;
    uint8_t allsolid;   // the whole path lies in solid
    uint8_t startsolid; // the start lies in solid
    uint8_t walkable;   // the surface hit counts as floor
    ClipStaticModel *staticModel;
    int32_t partitionIndex; // the mesh partition of the current hit
    uint32_t reserved[2];
};
static_assert(sizeof(TraceResults) == 60);

enum CollisionPrimType : int32_t {
    COL_PARTITION = 0, // an AABB-tree node that names one partition of triangles
    COL_BRUSH = 1,
};

// One primitive of a caller's list: traced in place of the world tree.
struct CollisionPrim {
    CollisionPrimType type;
    union {
        const CollisionAabbTree *aabbTree;
        const CollisionBrush *brush;
    };
};
static_assert(sizeof(CollisionPrim) == 8);

// Entities the entity traces skip, built by the server from one entity.
struct IgnoreEntity {
    int32_t baseEntity;   // ENTITYNUM_NONE: none
    int32_t parentEntity; // the base entity's owner; -1: none
    uint8_t ignoreSelf;
    uint8_t ignoreParent;
    uint8_t ignoreSiblings;
    uint8_t ignoreChildren;
};
static_assert(sizeof(IgnoreEntity) == 12);

// The options of one trace, passed down through the server and game trace layers. The collision
// model reads only the primitive list; the rest belongs to the entity layers.
struct IgnoreEntParams {
    uint32_t contentmask;
    const CollisionPrim *prims;
    int32_t primCount;
    const IgnoreEntity *ignoreEntity;
    int32_t entityNum;  // skipped with everything it owns; ENTITYNUM_NONE: none
    int32_t entityNum2; // a second such entity
    int32_t traceStaticModels;
    int32_t traceEntityModels;
    const void *priorityMap;
    int32_t (*filter)(int32_t entityNum); // 0 skips the entity; null accepts every entity
};
static_assert(sizeof(IgnoreEntParams) == 40);

void IgnoreEntParams_Init(IgnoreEntParams *params);
void IgnoreEntParams_InitWithBase(IgnoreEntParams *params, uint32_t contentmask);
// Sets the skipped entity and turns static-model and entity-model tracing on.
void IgnoreEntParams_SetEntity(IgnoreEntParams *params, int32_t entityNum);
void IgnoreEntParams_SetParentAndChild(IgnoreEntParams *params, int32_t entityNum, int32_t entityNum2);

// Writes the hit type and the 16-bit hit id together.
void Trace_SetHit(TraceResults *trace, TraceHitType hitType, uint16_t hitId);
// The entity hit: dynamic entities and glass count as the world.
uint16_t Trace_GetEntityHitId(const TraceResults *trace);
// The dynamic entity hit and its draw type (untouched when none was hit); DYNENT_ID_NONE: none.
uint16_t Trace_GetDynEntHitId(const TraceResults *trace, int *drawType);
int32_t Trace_GetGlassHitId(const TraceResults *trace);
