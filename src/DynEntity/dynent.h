#pragma once
// Dynamic entities: the props a level places as models or brush models, their records in the
// clip map, their ids, and the loader that builds them from the map's entity text.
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

enum : int {
    DYNENT_TYPE_INVALID = 0,
    DYNENT_TYPE_CLUTTER = 1,
    DYNENT_TYPE_DESTRUCT = 2,
    DYNENT_TYPE_COUNT = 3,
};

enum : int {
    // Absolute ids of both draw types lie below this.
    DYNENT_MAX_COUNT = 1 << 12,
    // Model slots behind the placed models, filled by client spawns.
    DYNENT_EXTRA_MODEL_COUNT = 256,
    DYNENT_MAX_CONSTRAINTS = 511,
    DYNENT_CONSTRAINT_SLOTS = 4,
    // A free constraint slot of a definition.
    DYNENT_CONSTRAINT_EMPTY = 511,
    DYNENT_MAX_GENERATED_PRESETS = 512,
    DYNENT_ID_INVALID = 0xFFFF,
};

// Definition flags: the low five copy "spawnflags".
enum : uint32_t {
    DYNENT_FLAG_START_AWAKE = 0x1,
    DYNENT_FLAG_KEEP_CONSTRAINT_COLLISION = 0x2,
    DYNENT_FLAG_NO_DAMAGE = 0x4,
    DYNENT_FLAG_NO_RADIUS_DAMAGE = 0x8,
    DYNENT_FLAG_SPAWNFLAGS_MASK = 0x1F,
    DYNENT_FLAG_MODEL = 0x200,
    DYNENT_FLAG_BRUSH = 0x400,
};

struct DynEntityProps {
    const char *name;
    uint8_t sortAfter;
    uint8_t traceAllMasks;
    uint8_t usePhysics;
    uint8_t isDestructible;
};

struct DynEntityPose {
    float quat[4];
    float origin[3];
    float radius;
};

enum : uint16_t {
    DYNENT_CL_SOLID = 0x1,
    DYNENT_CL_VISIBLE = 0x2,
    DYNENT_CL_LINKED = 0x4,
    DYNENT_CL_BURNING = 0x8,
    DYNENT_CL_LINK_PENDING = 0x20,
};

struct DynEntityClient {
    void *physObjId;
    uint16_t flags;
    int32_t health;
    uint16_t shaderFraction;
    uint16_t effectTime;
    int32_t constraintTime;
};

enum : uint16_t {
    DYNENT_SV_ACTIVE = 0x1,
    DYNENT_SV_LINKED = 0x2,
};

struct DynEntityServer {
    uint16_t flags;
    int32_t health;
};

struct DynEntityColl {
    uint16_t sector;
    uint16_t nextEntInSector;
    float linkMins[3];
    float linkMaxs[3];
    uint32_t contents;
};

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

inline int DynEntGetClientCollType(int drawType)
{
    return drawType;
}
inline int DynEntGetServerCollType(int drawType)
{
    return drawType + 2;
}

// Builds the clip map's dynamic entities from the map's entity text; a limit passed or a bad
// entity ends the load with a drop error.
void DynEnt_LoadEntities();
// The same over a given entity text: the step DynEnt_LoadEntities runs on the map's text.
void DynEnt_LoadEntitiesFromText(const char *entityText);
// The dynamic entities, constraints and ropes of a clip map that a fast file brought whole: every
// count, index and number is checked (a drop error names the first bad one) and the fields the
// client fills at run time start clear. A map without dynents may come without the extra slots.
void DynEnt_ValidateLoaded();

void *DynEnt_AllocXModel(int size);
void *DynEnt_AllocXModelColl(int size);
void *DynEnt_AllocPhysPreset(int size);
void *DynEnt_AllocXModelPieces(int size);

// Accessors; each index is asserted against its list.
int DynEnt_GetEntityCount(int collType);
DynEntityDef *DynEnt_GetEntityDef(int id, int drawType);
DynEntityClient *DynEnt_GetClientEntity(int id, int drawType);
DynEntityServer *DynEnt_GetServerEntity(int id, int drawType);
DynEntityPose *DynEnt_GetClientPose(int id, int drawType);
DynEntityColl *DynEnt_GetEntityColl(int collType, int id);
const DynEntityProps *DynEnt_GetEntityProps(int type);
int DynEnt_GetEntityId(const DynEntityDef *def, int drawType);
// Model ids as they are; brush ids after the placed models and the extra slots.
int DynEnt_GetAbsId(const DynEntityDef *def);
int DynEnt_GetAbsIdFromIdAndDrawType(int id, int drawType);
void DynEnt_GetIdAndDrawType(int absId, int *id, int *drawType);
DynEntityDef *DynEnt_GetEntityDefFromAbsId(int absId);
DynEntityClient *DynEnt_GetClientEntityFromAbsId(int absId);
DynEntityPose *DynEnt_GetClientPoseFromAbsId(int absId);
bool DynEnt_Valid(int absId);
DynEntityDef *DynEnt_GetBrushDefs();
int DynEnt_GetSurfaceType(const DynEntityDef *def);
XModel *DynEnt_GetModel(const DynEntityDef *def, const DynEntityClient *client);
// Load order (negative: a first): brushes before models, then by the type's sortAfter, then by
// model name or brush model; 0 for a tie, which the load keeps in map order.
int DynEnt_CompareDefs(const DynEntityDef *a, const DynEntityDef *b);

struct msg_t;
// The game-state block of the dynamic entities: each moved solid entity, then the end marker.
void DynEnt_WriteGameState(msg_t *msg);
// The same block from the client's poses without the size print: a theater clip's game state.
void DynEnt_WriteDemoStates(msg_t *msg);
