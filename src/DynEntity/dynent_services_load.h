#pragma once
// What the collision map asks of the dynamic entities before they exist: the shape of their part
// of the clip map and the map-load step that would fill it. No dynamic entity is loaded here.
#include <cstdint>

#include "universal/q_shared.h"

struct Material;

enum : int {
    DYNENT_DRAW_MODEL = 0,
    DYNENT_DRAW_BRUSH = 1,
    DYNENT_DRAW_COUNT = 2,
};

enum : int {
    DYNENT_COLL_CLIENT_MODEL = 0,
    DYNENT_COLL_CLIENT_BRUSH = 1,
    DYNENT_COLL_SERVER_MODEL = 2,
    DYNENT_COLL_SERVER_BRUSH = 3,
    DYNENT_COLL_COUNT = 4,
};

enum : int32_t {
    CONSTRAINT_NONE = 0,
    CONSTRAINT_POINT = 1,
    CONSTRAINT_DISTANCE = 2,
    CONSTRAINT_HINGE = 3,
    CONSTRAINT_ROPE = 8,
    CONSTRAINT_LIGHT = 9,
};

struct DynEntityDef;
struct DynEntityPose;
struct DynEntityClient;
struct DynEntityServer;
struct DynEntityColl;

struct DynEntityConstraintEnd {
    int32_t kind; // 0 world, 1 dynamic entity, 2 script entity
    int32_t id;
    uint16_t name;
};

// One constraint entity of the map (cm.constraints). `handle` is the live physics constraint or
// rope; the collision map clears it when the game shuts down.
struct DynEntityConstraint {
    uint16_t targetname;
    int32_t type;
    DynEntityConstraintEnd end1;
    DynEntityConstraintEnd end2;
    vec3_t lightOffset;
    vec3_t pos1;
    vec3_t pos2;
    vec3_t angles;
    uint32_t flags;
    int32_t timeout;
    int32_t health;
    float length;
    float damp;
    float forceScale;
    float lengthScale;
    float minAngle;
    float maxAngle;
    Material *material;
    void *handle;
    int32_t ropeIndex;
    int32_t lightEntity;
    uint8_t reserved[36];
};
static_assert(sizeof(DynEntityConstraint) == 168);

// Loads the map's dynamic entities from the BSP entity text into the clip map; there are none.
void DynEnt_LoadEntities();

struct msg_t;
// The game-state block of the dynamic entities: nothing while none is loaded.
void DynEnt_WriteGameState(msg_t *msg);
