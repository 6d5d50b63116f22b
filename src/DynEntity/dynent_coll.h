#pragma once
// The collision worlds of the dynamic entities: one sector tree per collision type over the
// map's horizontal extent, each sector holding the entities whose link box lies in it, sorted
// by id. Linking and unlinking, the per-entity trace and bounds operations, and the tree walks
// that the server and client traces and area queries go through.
#include <cstdint>

#include "qcommon/cm_trace.h"
#include "universal/q_shared.h"

struct DynEntityDef;
struct DynEntityColl;
struct DynEntityPose;
struct TraceResults;
struct XModel;

enum : int {
    DYNENT_COLL_SECTOR_COUNT = 1024,
};

struct DynEntityCollTree {
    float dist;
    uint16_t axis;   // 0 x, 1 y
    uint16_t parent; // parent sector while in use, next free sector while free
    uint16_t child[2]; // child[0] above dist, child[1] below; 0 none
};

struct DynEntityCollSector {
    DynEntityCollTree tree;
    uint32_t contents;    // every entity of this sector and below
    uint16_t entListHead; // dynEntId + 1 of the first entity; 0 empty
};

struct DynEntityCollWorld {
    float mins[3];
    float maxs[3];
    uint16_t freeSectorHead;
    DynEntityCollSector sectors[DYNENT_COLL_SECTOR_COUNT]; // 0 unused, 1 the root
};

// A trace handed to the dynamic entities: the path, the contents it stops at, whether model
// entities count, and for capsules the half extents of the (centred) box.
struct DynEntityClip {
    TraceExtents extents;
    vec3_t halfExtents;
    int contentmask;
    bool traceModels;
};

// Registers the four world buffers with the memory tracker.
void DynEnt_RegisterCollWorlds();
void DynEnt_ClearCollWorld(int collType);
// Empties all four worlds, so that no query meets an entity of the previous map before the
// server and client set-up link this map's.
void DynEnt_ForgetCollWorlds();
DynEntityCollSector *DynEnt_GetCollSector(int collType, int sectorIndex);
void DynEnt_LinkEntity(int collType, int dynEntId, const vec3_t mins, const vec3_t maxs);
void DynEnt_UnlinkEntity(int collType, int dynEntId);

void DynEnt_GetEntityBounds(const DynEntityDef *def, vec3_t mins, vec3_t maxs);
// The box around local bounds turned by a placement's quaternion and moved to its origin.
void DynEnt_PlacedBox(const float localMins[3], const float localMaxs[3], const float quat[4], const vec3_t origin,
                      vec3_t mins, vec3_t maxs);
int DynEnt_GetContents(const DynEntityDef *def);
float DynEnt_EntityDistSq(const DynEntityColl *coll, const vec3_t point);
float DynEnt_EntityDistSq2D(const DynEntityColl *coll, const vec3_t point);
// Passes with no direction, a cosine of -1, or a point at the entity's origin.
bool DynEnt_IsInCone(const DynEntityDef *def, const DynEntityPose *pose, const vec3_t point, float cosAngle,
                     const vec3_t dir);
bool DynEnt_EntityTouchesBox(const DynEntityDef *def, const DynEntityColl *coll, const vec3_t mins,
                             const vec3_t maxs, int mask);
void DynEnt_ClipModel(const DynEntityDef *def, const XModel *model, const DynEntityPose *pose,
                      const DynEntityClip *clip, TraceResults *results);
void DynEnt_ClipBrush(const DynEntityDef *def, const DynEntityPose *pose, const DynEntityClip *clip,
                      TraceResults *results);

// Point traces against every dynent of one side, brushes first.
void DynEntCl_PointTrace(const DynEntityClip *clip, TraceResults *results);
void DynEntSv_PointTrace(const DynEntityClip *clip, TraceResults *results);
// The server's brush dynents against a capsule.
void DynEntSv_CapsuleTrace(const DynEntityClip *clip, TraceResults *results);
// The ids of the entities of one world that touch the box and share a bit with the mask.
int DynEntCl_AreaEntities(int collType, const vec3_t mins, const vec3_t maxs, int mask, int maxCount,
                          uint16_t *list);
int DynEntSv_AreaEntities(int collType, const vec3_t mins, const vec3_t maxs, int mask, int maxCount,
                          uint16_t *list);
