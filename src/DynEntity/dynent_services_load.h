#pragma once
// What the collision map asks of the dynamic entities before they exist: the shape of their part
// of the clip map and the map-load step that would fill it. No dynamic entity is loaded here.
#include <cstddef>
#include <cstdint>

#include "physics/phys_assets.h"
#include "universal/q_shared.h"

struct FxEffectDef;
struct XModel;
struct XModelPieces;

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

struct DynEntityPose;
struct DynEntityClient;
struct DynEntityServer;
struct DynEntityColl;

// One constraint entity of the map (cm.constraints): the physics constraint record. `handle` is
// the live physics constraint or rope; the collision map clears it when the game shuts down.
typedef PhysConstraint DynEntityConstraint;

// One dynamic entity as the map places it: its pose, models, destruction, physics and names.
struct DynEntityDef {
    int32_t type;
    float quat[4];
    float origin[3];
    XModel *xModel;
    XModel *destroyedModel;
    uint16_t brushModel;
    uint16_t physicsBrushModel;
    FxEffectDef *destroyFx;
    uint32_t destroySound;
    XModelPieces *destroyPieces;
    PhysPreset *physPreset;
    int16_t physConstraints[4];
    int32_t health;
    uint32_t flags;
    int32_t contents;
    uint16_t targetname; // script string
    uint16_t target;     // script string
};
static_assert(sizeof(DynEntityDef) == 84);
static_assert(offsetof(DynEntityDef, xModel) == 32 && offsetof(DynEntityDef, destroyFx) == 44);
static_assert(offsetof(DynEntityDef, destroyPieces) == 52 && offsetof(DynEntityDef, physPreset) == 56);
static_assert(offsetof(DynEntityDef, targetname) == 80);

// Loads the map's dynamic entities from the BSP entity text into the clip map; there are none.
void DynEnt_LoadEntities();

struct msg_t;
// The game-state block of the dynamic entities: nothing while none is loaded.
void DynEnt_WriteGameState(msg_t *msg);
