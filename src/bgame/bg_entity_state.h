#pragma once
// The networked entity record and its trajectories. The member paths are those the net-field
// tables name ("lerp.pos.trBase[1]", "un2.anim.legsAnim", ...); the unions hold the members each
// entity type gives the same words.
#include <cstdint>

#include "bgame/bg_weapon_value.h"
#include "universal/q_shared.h"

enum : int {
    ET_GENERAL = 0,
    ET_PLAYER = 1,
    ET_PLAYER_CORPSE = 2,
    ET_ITEM = 3,
    ET_MISSILE = 4,
    ET_INVISIBLE = 5,
    ET_SCRIPTMOVER = 6,
    ET_SOUND_BLEND = 7,
    ET_FX = 8,
    ET_LOOP_FX = 9,
    ET_PRIMARY_LIGHT = 10,
    ET_TURRET = 11,
    ET_HELICOPTER = 12,
    ET_PLANE = 13,
    ET_VEHICLE = 14,
    ET_VEHICLE_CORPSE = 15,
    ET_ACTOR = 16,
    ET_ACTOR_SPAWNER = 17,
    ET_ACTOR_CORPSE = 18,
    ET_STREAMER_HINT = 19,
    ET_ZBARRIER = 20,
    ET_EVENTS = 21,
};

enum : int {
    EV_MAX_EVENTS = 239,
};

// lerp.eFlags bit 25: the entity never changes once sent.
enum : uint32_t {
    // Not carried on the wire (only 24 flag bits travel): an entity that has it is written once
    // and then left alone, never updated nor removed by a delta.
    EF_NEVERCHANGES = 0x2000000u,
};

// eFlags bits that the game, movement and the client game share (of players unless said
// otherwise). Several bits mean one thing on one entity type and another on others: each meaning
// has its own name, and names that share a value say so.
enum : int {
    // Any entity: not solid to client traces and physics queries (script movers made non-solid,
    // use triggers, client-made triggers, barrier pieces).
    EF_NONSOLID = 0x1,
    // Any entity: toggled on every teleport (and for a new entity in a reused slot), so the client
    // does not blend across it.
    EF_TELEPORT_BIT = 0x2,
    EF_CROUCHING = 0x4,
    // Player clones and actor corpses: inverted each time the game reuses the body slot. Same value
    // as EF_CROUCHING.
    EF_SLOT_REUSED = 0x4,
    EF_PRONE = 0x8,
    EF_STANCE_BITS = EF_CROUCHING | EF_PRONE,
    // Player and actor corpses: the corpse is being made; its death animation blends in and the
    // client game runs the corpse callback.
    EF_CORPSE_CREATING = 0x10,
    // Script movers (made by the game or the client game): set on every one. Same value as
    // EF_CORPSE_CREATING.
    EF_SCRIPT_MOVER = 0x10,
    // Timed effect entities: the effect starts this frame; the entity's think clears it. Same value
    // as EF_CORPSE_CREATING.
    EF_FX_STARTING = 0x10,
    // Bodies that start a ragdoll: an explosion threw the body. Same value as EF_CORPSE_CREATING.
    EF_RAGDOLL_EXPLODED = 0x10,
    EF_NODRAW = 0x20, // any entity: not drawn (hidden by the game or a script)
    EF_FIRING = 0x40, // players; turrets (set by each shot); vehicles (the driver's seat fires)
    EF_CONNECTION_INTERRUPTED = 0x80, // the player's connection stalls: a head icon shows it
    EF_TURRET_PRONE = 0x100,
    EF_TURRET_DUCK = 0x200,
    EF_TURRET = EF_TURRET_PRONE | EF_TURRET_DUCK, // on a turret: both bits standing
    // Script movers: the model is not drawn (a collision-only model). Same value as EF_TURRET_DUCK.
    EF_MODEL_HIDDEN = 0x200,
    // Bullet impacts on flesh: no flesh effect on the hit entity. Same value as EF_TURRET_DUCK.
    EF_NO_FLESH_FX = 0x200,
    // Bullet impacts on flesh: the alternative flesh effect, a slot no table fills.
    EF_ALT_FLESH_FX = 0x400,
    EF_AIM_ASSIST = 0x800, // brush models, actors, vehicles: aim assist may pick the entity
    EF_LOOP_RUMBLE = 0x1000, // a looping rumble plays on the entity
    EF_STREAMER_HINT = 0x1000, // streamer hints: set on every one. Same value as EF_LOOP_RUMBLE.
    // Any entity: a cheap entity; the client game does not relink its model into the renderer's
    // world when it moves.
    EF_CHEAP = 0x2000,
    EF_VEHICLE = 0x4000,
    EF_TURRET_OR_VEHICLE = EF_TURRET | EF_VEHICLE, // the view is linked to a turret or a vehicle
    // General entities and missiles that carry an effect or an explosion: the entity lives until
    // time2, and lerp.u data[0] holds the start time, so a client that joins late neither replays
    // its old events nor hears an old sound. Same value as EF_VEHICLE.
    EF_TIMED = 0x4000,
    EF_MANTLE = 0x8000,
    // Playing a vehicle enter or exit animation; the client game places the player on the
    // vehicle's tag meanwhile.
    EF_VEHICLE_ANIMATING = 0x10000,
    // Mantling, on a ladder, sliding or sprinting (the game sets it each frame): inverse kinematics
    // keeps the feet and hands off.
    EF_FAST_MOVE = 0x20000,
    // Map entities with a destructible definition (the index is in un1). Same value as
    // EF_FAST_MOVE.
    EF_DESTRUCTIBLE = 0x20000,
    EF_DEAD = 0x40000, // players, corpses and actors
    EF_ADS = 0x80000,
    EF_VOTED = 0x100000, // the player has voted in the running vote
    EF_TALKING = 0x200000, // the talk button is held (outside a location selection)
    // Players: revealed on enemies' compasses (pinged by a script) until the ping time runs out.
    EF_PINGED = 0x400000,
    // Turrets and guided missiles: shown on the compass. Same value as EF_PINGED.
    EF_MINIMAP_VISIBLE = 0x400000,
    // Player state only: the player's compass client carries EF_PINGED.
    EF_COMPASS_CLIENT_PINGED = 0x800000,
    EF_MISSILE_BOUNCE = 0x1000000, // missiles: the missile bounces (every grenade)
    // Any entity: linked to another by a script. Nothing reads it.
    EF_LINKED = 0x4000000,
    // Any entity: the cheap-entity flag is ignored. Same value as EF_LINKED.
    EF_IGNORE_CHEAP = 0x4000000,
    // The entity's angles stay those of the game, not the player's view. Nothing sets it.
    EF_KEEP_ANGLES = 0x10000000,
};

// eFlags2 bits (of players unless said otherwise). A player's word is its player state's, copied
// into its entity state every frame. Bits 0 to 15 are also the entity's 16 client flags, which
// scripts set and clear by number (setclientflag) and the client scripts hear of; the bits named
// there are ones the native code sets or reads with a fixed meaning. A value named twice means
// different things on different entity types. Free: 0x8000.
enum : int {
    // The low half: the client flags.
    EF2_CLIENT_FLAGS = 0xFFFF,
    // A napalm ground flame (script "spawnnapalmgroundflame"): its fire explosion takes the
    // flame's own angles.
    EF2_NAPALM = 0x1,
    // Actors: playing a scripted animation.
    EF2_ANIM_SCRIPTED = 0x2,
    // Players (same value as EF2_ANIM_SCRIPTED): a script's remote control (a client flag). It
    // counts as remote controlling, hides the full HUD and aims the beam; the game never sets it.
    EF2_REMOTE_CONTROL_ALT = 0x2,
    // Players: a script's view that keeps far levels of detail (a client flag, read with bits 1
    // and 3); the game never sets it.
    EF2_NO_CULL_LOD_VIEW = 0x4,
    // Players: the view is a linked weapon's (a client flag): a remote view, no vehicle hints.
    EF2_WEAPON_VIEW = 0x8,
    // Destructibles (same value as EF2_WEAPON_VIEW): a demo's history shows every piece broken.
    EF2_HISTORY_DESTROYED = 0x8,
    // Players: HUD off (a client flag): no full HUD, damage indicators, health overlay or use
    // hints; the game never sets it.
    EF2_HUD_OFF = 0x10,
    EF2_DUAL_GRENADES = 0x100,
    // Any entity the client scripts ask "isburning" of (same value as EF2_DUAL_GRENADES, which
    // players carry there); the game never sets it.
    EF2_BURNING = 0x100,
    // Spawn protection: sentry turrets pass the player over, no target highlight, and in the
    // zombies mode the fire block does not hold.
    EF2_SPAWN_PROTECTION = 0x200,
    // The clip of the weapon in hand ran empty (the last shot, a raise with an empty clip; a
    // reload or another raise clears it): a held rocket launcher is drawn without its rocket.
    EF2_CLIP_EMPTY = 0x400,
    // The clip of the stowed weapon is empty: a stowed rocket launcher is drawn without its rocket.
    EF2_STOWED_CLIP_EMPTY = 0x800,
    // A GPS jammer is on: the compass marks the player.
    EF2_GPS_JAMMER = 0x1000,
    // Laser on (script "laseron"; an airburst weapon while aimed or linked): the laser sight or
    // beam is drawn.
    EF2_LASER = 0x2000,
    // Players: the camera is overridden (a client flag): the extra-camera HUD stays off; the game
    // never sets it.
    EF2_CAMERA_OVERRIDE = 0x4000,
    // Players and actors: touched an IK-terrain trigger in the last second.
    EF2_IK_TERRAIN = 0x10000,
    // Hidden in demo playback.
    EF2_DEMO_GHOST = 0x20000,
    // The view follows a missile's camera that the player guides; the view angles hold, aiming
    // down the sights ends, and the crosshair takes the view-locked entity's overlay.
    EF2_GUIDED_MISSILE_CAMERA = 0x40000,
    // EMP jammed: the laser sight is off.
    EF2_EMP_JAMMED = 0x80000,
    // Players and actors: touched a mark trigger in the last second, or a player moves faster
    // than 100 units a second.
    EF2_MARK = 0x100000,
    // Burning: the burn skin fades in, "stopburning" clears it, the client scripts' "isburning"
    // reads it; a player's body clone keeps it.
    EF2_TANNING = 0x200000,
    // Players, turrets and vehicles: the barrel (minigun) spins up.
    EF2_SPINNING = 0x400000,
    // Items: a scavenger item, seen and picked up only with the scavenger perk.
    EF2_SCAVENGER_ITEM = 0x800000,
    // Players (same value as EF2_SCAVENGER_ITEM): the extra camera moves; the game never sets it.
    EF2_EXTRACAM_MOVES = 0x800000,
    // No player collision (script "setplayercollision"): physics queries gather nothing of the
    // entity, and aim assist does not target it.
    EF2_NO_PLAYER_COLLISION = 0x1000000,
    // Vehicles: the definition's alternate (death) extra models are attached; a definition
    // change tells the clients of it.
    EF2_VEHICLE_ALTERNATE_MODELS = 0x2000000,
    // Never culled (script "setforcenocull"): drawn with the renderer's no-cull flag.
    EF2_FORCE_NO_CULL = 0x4000000,
    // Destructibles: the base piece is destroyed.
    EF2_BASE_PIECE_DESTROYED = 0x8000000,
    // The player controls another entity (a vehicle, a missile, a camera) from where the body
    // stands: the view and HUD follow that entity, and movement holds the body still. On a
    // vehicle or turret: it is remote controlled.
    EF2_REMOTE_CONTROL = 0x10000000,
    // Drawn with the infrared (sonar) shader parameters.
    EF2_DRAW_INFRARED = 0x20000000,
    // The view-model render flag (script "setviewmodelrenderflag").
    EF2_VIEWMODEL_RENDER = 0x40000000,
    // A mover that keeps a position history (a moving platform): what stands on it rides it, and
    // antilag does not rewind it. An actor carries it while it rides such a mover.
    EF2_POSITION_HISTORY = static_cast<int>(0x80000000u),
};

struct trajectory_t {
    uint8_t trType;
    int32_t trTime;
    int32_t trDuration;
    vec3_t trBase;
    vec3_t trDelta;
};
static_assert(sizeof(trajectory_t) == 36);

struct LerpEntityStatePlayer {
    int32_t movementDir;
    float leanf;
    int32_t moveType;
    Weapon stowedWeapon;
    uint8_t stowedWeaponCamo;
    uint8_t meleeWeaponCamo;
    uint8_t meleeWeaponModel;
    uint8_t proneLegsAngle;
    Weapon primaryWeapon;
    int32_t offhandWeapon;
    int32_t meleeWeapon;
    uint8_t weaponHeat;
    uint8_t vehicleType;
    uint8_t vehicleAnimBoneIndex;
    uint8_t vehicleSeat;
};
static_assert(sizeof(LerpEntityStatePlayer) == 36);

struct LerpEntityStateMissile {
    int32_t launchTime;
    int32_t fuseTime;
    int32_t forcedDud;
    float autoDetonateTime;
    int32_t parentClientNum;
};

struct LerpEntityStateScriptMover {
    uint8_t attachTagIndex[4];
    int32_t attachedTagIndex;
    int16_t attachModelIndex[4];
    int16_t animScriptedAnim;
    int16_t attachedEntNum;
    int16_t exploderIndex;
    int16_t aiType;
    int32_t attachedEntTime;
    uint8_t flags;
};

struct LerpEntityStateLoopFx {
    float cullDist;
    int32_t period;
};

struct LerpEntityStateTurret {
    vec3_t gunAngles;
    int32_t ownerNum;
    float heatVal;
    int32_t overheating;
    float pivotOffset;
    int32_t flags;
};

struct LerpEntityStateVehicleGunnerAngles {
    int16_t pitch;
    int16_t yaw;
};

struct LerpEntityStateVehicle {
    float bodyRoll;
    float steerYaw;
    LerpEntityStateVehicleGunnerAngles gunnerAngles[4];
    int16_t throttle;
    int16_t gunPitch;
    int16_t gunYaw;
    uint8_t targetRotorSpeed;
};

struct LerpEntityStateActorProneInfo {
    int16_t fBodyPitch;
};

struct LerpEntityStateActorIndex {
    int32_t actorNum;
};

struct LerpEntityStateActor {
    LerpEntityStateActorProneInfo proneInfo;
    int16_t aiType;
    LerpEntityStateActorIndex index;
    int32_t enemy;
    int32_t freeCameraLockOnAllowed;
    int32_t species;
    int32_t team;
};

struct LerpEntityStateZBarrierPiece {
    uint8_t flags;
    uint8_t animTime;
};

struct LerpEntityStateZBarrier {
    int32_t barrierTypeIndex;
    LerpEntityStateZBarrierPiece pieces[6];
};

struct LerpEntityStateAnonymous {
    int32_t data[9];
};

// Nine words; the members each type reads from them. Members two tables share never overlap
// the anonymous words the other table sends (corpses send the player words and data[5..7]).
union LerpEntityStateTypeUnion {
    LerpEntityStateAnonymous anonymous;
    LerpEntityStatePlayer player;
    LerpEntityStateMissile missile;
    LerpEntityStateScriptMover scriptMover;
    LerpEntityStateLoopFx loopFx;
    LerpEntityStateTurret turret;
    LerpEntityStateVehicle vehicle;
    LerpEntityStateActor actor;
    LerpEntityStateZBarrier zbarrier;
};
static_assert(sizeof(LerpEntityStateTypeUnion) == 36);

struct LerpEntityStateFaction {
    uint16_t teamAndOwnerIndex;
};

struct LerpEntityState {
    int32_t eFlags;
    int32_t eFlags2;
    trajectory_t pos;
    trajectory_t apos;
    LerpEntityStateTypeUnion u;
    int16_t useCount;
    LerpEntityStateFaction faction;
    int32_t clientFields;
};
static_assert(sizeof(LerpEntityState) == 124);

struct EntityStateAnim {
    int32_t legsAnim;
    int32_t torsoAnim;
    float fTorsoPitch;
    float fWaistPitch;
};

struct EntityStateAnimState {
    int16_t state;
    uint8_t subState;
    float fAimLeftRight;
    float fAimUpDown;
    float fLeanAmount;
};

struct EntityStateMover {
    int16_t animId;
    uint8_t fov;
    uint8_t treeId;
};

struct EntityStateVehicle {
    uint8_t vehicleDefIndex;
    uint8_t treeId;
    int16_t animId;
    int16_t flags;
    int16_t attachModelIndex[1];
    uint8_t attachTagIndex[1];
};

union EntityStateUnion2 {
    EntityStateAnim anim;
    EntityStateAnimState animState;
    EntityStateMover moverState;
    EntityStateVehicle vehicleState;
};
static_assert(sizeof(EntityStateUnion2) == 16);

struct entity_state_t {
    int32_t number;
    LerpEntityState lerp;
    int32_t clientLinkInfo;
    int32_t time2;
    int32_t loopSoundId;
    int32_t solid;
    int32_t renderOptions;
    EntityStateUnion2 un2;
    int32_t un3;
    int32_t partBits[5];
    Weapon weapon;
    Weapon lastStandPrevWeapon;
    int32_t eventParm;
    int32_t eventParms[4];
    uint8_t events[4];
    int16_t eType;
    int16_t eventSequence;
    uint16_t index;
    int16_t otherEntityNum;
    int16_t attackerEntityNum;
    int16_t groundEntityNum;
    int16_t enemyModel;
    uint16_t targetname;
    int16_t loopSoundFade;
    uint8_t un1;
    uint8_t surfType;
    uint8_t clientNum;
    uint8_t iHeadIcon;
    uint8_t weaponModel;
    // Networked only in the killcam archive: bit n hides the entity from client n.
    uint32_t clientMask[1];
};
static_assert(sizeof(entity_state_t) == 248);
