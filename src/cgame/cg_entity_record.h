#pragma once
// What the xdolls, the client destructibles, the ropes and the effects ask of the client game's
// entities: the entity record they read and write, the world pose of a tag on a client entity,
// whether the entity still stands with its destructible record, the entities in a box, the local
// player's origin, and the client game's clock and view. They answer from the client game's
// records; where none exist (the dedicated server) nothing is available.
#include <cstdint>

#include "bgame/bg_entity_state.h"
#include "cgame/cg_pose_vehicle.h"
#include "cgame/cscr_appearance.h"
#include "universal/q_shared.h"

// False when the entity, its model instance or the tag is unavailable.
bool CG_DObjGetWorldTagMatrix(int localClientNum, int entityIndex, unsigned int tagName, vec3_t axis[3],
                              vec3_t origin);
// The entity is in the next snapshot and still has its destructible record.
bool CG_EntityHasDestructible(int localClientNum, int entityIndex);
// That entity, or null (also where no client game runs).
centity_t *CG_GetDestructibleEntity(int localClientNum, int entityIndex);

struct Destructible;
struct NitrousVehicle;
struct XAnimTree_s;

enum : int {
    CG_HIDE_PART_WORDS = 5,
};

// The pose the frame computes for an entity: what drawing and collision read.
struct ClientEntityPoseGeneral {
    uint8_t linked;
    vec3_t mins;
    vec3_t maxs;
};
struct ClientEntityPoseFx {
    int32_t triggerTime;
    int32_t effect;
    // The entity's effect id or period was refused (and printed) once.
    uint8_t refused;
};
// A player's root control (the client info's, null while the info is not valid) and the bones
// the entity pass looks up each frame: "back_low", "back_mid", "back_up", "neck", "head", "pelvis".
struct clientControl_t;
struct ClientEntityPosePlayer {
    const clientControl_t *control;
    uint8_t bones[6];
    // The user rigid bodies of the body and, prone, of the feet (physics object ids, 0 for none).
    int32_t bodyRigidBody;
    int32_t proneFeetRigidBody;
};
enum : uint8_t {
    CENT_ACTOR_PRONE_NONE = 0,
    CENT_ACTOR_PRONE_NORMAL = 1,
    CENT_ACTOR_PRONE_SLOPE = 2,
};
struct ClientEntityPoseActor {
    uint8_t proneType;
    float pronePitch; // degrees
    float proneRoll;
    float proneHeight; // the root's height offset
};
union ClientEntityPoseTypeUnion {
    ClientEntityPoseGeneral general;
    ClientEntityPosePlayer player;
    ClientEntityPoseActor actor;
    ClientEntityPoseFx fx;
    ClientEntityPoseTurret turret;
    ClientEntityPoseVehicle vehicle;
    uint8_t words[192];
};
static_assert(sizeof(ClientEntityPoseVehicle) <= 192 && sizeof(ClientEntityPoseTurret) <= 192);
struct ClientEntityPose {
    uint8_t eType;
    uint8_t eTypeUnion;
    uint8_t localClientNum;
    uint8_t isRagdoll;
    int32_t ragdollHandle;
    int32_t physObjId;
    int32_t killcamRagdollHandle;
    int32_t skinRequest;
    vec3_t origin;
    vec3_t angles;
    vec3_t absMin;
    vec3_t absMax;
    ClientEntityPoseTypeUnion u;
    // How wet the model looks, 0 .. 1; negative while it dries.
    float wetness;
};
// The name the renderer, the marks and the ragdolls know the entity pose by.
struct cpose_t : ClientEntityPose {};

struct ClientTagCache;
struct ClientVehicle;

// The entity another one is linked to (ENTITYNUM_NONE for none).
struct ClientEntityLinkInfo {
    int16_t linkEnt;
};

// The client entity record: 1,024 snapshot entities by entity number, then 768 client-only ones.
struct centity_t {
    cpose_t pose;
    entity_state_t nextState;
    Destructible *destructible;
    uint32_t hidePartBits[CG_HIDE_PART_WORDS];
    // The entity's loop sound alias id and its fade, 0 for none.
    uint32_t loopSound;
    int loopSoundFade;
    uint8_t destructiblePoseID;
    // The entity's physics vehicle, null for none.
    NitrousVehicle *nitrousVeh;
    // Shots left until the next one shows a tracer.
    uint8_t tracerDrawRateCounter;
    // Players' cached tag offsets (null for none).
    ClientTagCache *clientTagCache;
    uint32_t flags;
    // The 16 client flags: which changed since the entity pass last announced them, and their values.
    uint16_t clientFlagsChanged;
    uint16_t clientFlagsValue;
    // The motion of the current snapshot; nextState.lerp is the next one's.
    LerpEntityState prevState;
    vec3_t lastLinkedOrigin;
    // Null while the entity is linked to nothing.
    ClientEntityLinkInfo *linkInfo;
    // The entity pass's list of entities waiting for their parent.
    centity_t *next;
    // Bit 0: a client-only entity hidden from sounds.
    uint32_t renderFlags;
    // The class name of a map entity spawned on the client (a script string, 0 for none).
    uint16_t classname;
    // Missiles: when a retrievable one came to rest (0 for none), its trail and explosion effects
    // and the time of the frame that last updated it.
    int32_t restStartTime;
    int32_t trailEffect;
    int32_t explosionEffect;
    int32_t lastMissileTime;
    // What client scripts set on the entity's looks and contacts.
    CScrEntityLooks scriptLooks;
    // The client-side record of a vehicle entity, null until its first frame.
    ClientVehicle *vehicle;
    // Players: when the body began to fade in (0 for none), and when the next slide dust is due
    // (0 while not sliding).
    int32_t fadeInStartTime;
    int32_t nextSlideEffectTime;
    // The laser sight's effect (0 for none).
    int32_t laserEffect;
    // The heartbeat marker a friendly body wears in the infrared view (an effect handle, 0 for
    // none): each body its own, a player's and his corpse's alike.
    int32_t infraredMarker;
    // The animation tree the entity's instance plays (a player's is his client info's).
    XAnimTree_s *tree;
    // The server time of the snapshot the entity came into the snapshots with (0 for none yet).
    int32_t createTime;
};

// The client game's current time; 0 while no client game runs.
int CG_GetClientTime(int localClientNum);
// The local client's view origin and forward direction; false while no client game runs.
bool CG_GetViewOriginAndForward(int localClientNum, vec3_t origin, vec3_t forward);
// The local player's predicted origin; false while no client game runs.
bool CG_GetLocalPlayerOrigin(int localClientNum, vec3_t origin);
// The client entities whose bounds touch the box and whose contents meet the mask, at most
// maxCount of them; none while no client game runs.
int CG_AreaEntities(int localClientNum, const vec3_t mins, const vec3_t maxs, int *entityList, int maxCount,
                    int contentMask);
// A client entity's pose origin and angles; false while it is not valid this frame (a snapshot
// entity not in the next snapshot, a client-only entity not in use).
bool CG_GetEntityOriginAndAngles(int localClientNum, int entityIndex, vec3_t origin, vec3_t angles);
// Whether physics may push the entity: never a player, a dog or an entity the client game does
// not hold.
bool CG_EntityIsPushable(int localClientNum, int entityIndex);
// The vehicle definition of a valid vehicle entity, for the local client whose player is
// clientNum (null otherwise), with the lower-case script string of its name (0 when the name was
// never interned).
struct VehicleDef;
unsigned int CG_GetVehicleDefForClient(int clientNum, int entityIndex, const VehicleDef **def);
// How far the newest snapshot's view lags the game (the kill camera's replay delay, 0 when
// live); -1 while there is no snapshot.
int CG_GetSnapshotTimeOffset(int localClientNum);

// The collision tree's area query (cg_entity_bounds).
int CG_AreaEntities(const vec3_t mins, const vec3_t maxs, int *list, int capacity, int contents);
