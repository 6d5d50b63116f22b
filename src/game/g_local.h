#pragma once
// The records of the server game: the entity record with its slot map, the per-player game
// client, the level record of the running match and the entity handler table's row.
#include <cstdint>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_player_state.h"
#include "bgame/bg_user_cmd.h"
#include "game/g_client_state.h"
#include "game/g_match_state.h"
#include "game/g_objective.h"
#include "game/g_spawnvars.h"
#include "game/g_team.h"
#include "universal/q_parse.h"
#include "universal/q_shared.h"

struct XAnimTree_s;
struct tagInfo_s;
struct actor_t;
struct sentient_t;
struct TurretInfo;
struct Destructible;
struct scr_vehicle_t;
struct scr_animscripted_t;
struct bot_t;

enum : int {
    MAX_GENTITY_CLIENTS = 18,
    MAX_GENTITY_COUNT = 1024,
    // Slot map: 0-17 clients, 18-21 player clones, 22-53 actors, 54-61 actor corpses,
    // 62-77 vehicles, 78-109 turrets, 110-1021 from G_Spawn.
    PLAYER_CLONE_FIRST = 18,
    PLAYER_CLONE_COUNT = 4,
    ACTOR_ENTITY_FIRST = 22,
    ACTOR_ENTITY_COUNT = 32,
    ACTOR_CORPSE_FIRST = 54,
    ACTOR_CORPSE_COUNT = 8,
    VEHICLE_ENTITY_FIRST = 62,
    VEHICLE_ENTITY_COUNT = 16,
    TURRET_ENTITY_FIRST = 78,
    TURRET_ENTITY_COUNT = 32,
    MAX_STATIC_ENTITIES = 110,
    MAX_SENTIENTS = 72,
    MAX_TRIGGER_RECORDS = 256,
    ATTACHMENT_SLOT_COUNT = 19,
    AVOID_HANDLE_NONE = 97,
};

struct game_entity_t;

// A reference to an entity: its number + 1 (0 = none) and its row in the target's reference ring.
// Every defined handle is registered with its target, so freeing the target clears it; a handle
// must be cleared with setEnt(nullptr) before the memory holding it is reused.
struct EntHandle {
    uint16_t number;
    uint16_t infoIndex;

    bool isDefined() const;
    game_entity_t *ent() const;
    int entnum() const;
    void setEnt(game_entity_t *ent);
};
static_assert(sizeof(EntHandle) == 4);

// The same for a sentient: its index + 1.
struct SentientHandle {
    uint16_t number;
    uint16_t infoIndex;

    bool isDefined() const;
    sentient_t *sentient() const;
    void setSentient(sentient_t *sentient);
};
static_assert(sizeof(SentientHandle) == 4);

// svFlags bit 0: the entity is kept out of every snapshot (a spectator, a script-hidden entity).
constexpr int SVF_NOCLIENT = 0x1;

// The server's part of an entity: linking, bounds and the owner.
struct entityShared_t {
    uint8_t linked;
    uint8_t isBrushModel;
    uint8_t svFlags;
    uint8_t inuse;
    uint32_t clientMask;
    vec3_t mins;
    vec3_t maxs;
    int32_t contents;
    vec3_t absmin;
    vec3_t absmax;
    vec3_t currentOrigin;
    vec3_t currentAngles;
    EntHandle ownerNum;
    int32_t eventTime;
};

// The ammo a weapon item holds for one weapon; clipAmmoCount -1 fills the clip from the reserve
// when the weapon is given, a weapon index of 0 marks an unused record.
struct item_ammo_t {
    int32_t ammoCount;
    int32_t clipAmmoCount;
    Weapon weapon;
};

// The members a map light reads from its spawn keys; other kinds keep their state here too.
struct entityKindState_t {
    int32_t count;
    int32_t index;
    float lerp_to_lighter;
    float lerp_to_darker;
    item_ammo_t item[2];
};

// What a damage or hurt trigger keeps.
struct entityTriggerState_t {
    int32_t threshold;
    int32_t accumulate;
    int32_t timeStamp; // a hurt trigger's next hurt
    uint8_t requireLookAt; // a use trigger hints only a player looking at it
    uint8_t ignoreTeam;    // overrides the team selector of a radius or box trigger
    uint8_t excludeTeam;   // the team selector names the one team kept out
    uint8_t requiredPerk;  // perk index + 1; 0 none, so triggers spawned elsewhere require nothing
    uint8_t claimant;      // client number + 1 of the one client that may use it; 0 anyone
};

// The box and velocity of a mover that slides instead of following its trajectory.
struct entityMoverSlide_t {
    vec3_t mins;
    vec3_t maxs;
    vec3_t velocity;
};

// One half (position or angles) of a script mover's planned move: the phases that follow the one
// in the trajectory.
struct entityMoveInfo_t {
    float decelTime;
    float speed;
    float midTime;
    vec3_t pos1; // end of acceleration
    vec3_t pos2; // end of constant speed
    vec3_t pos3; // final value
};

struct entityMover_t {
    entityMoveInfo_t pos;
    entityMoveInfo_t angle;
};

// What a grenade or rocket keeps beside its entity state.
struct entityMissile_t {
    int32_t timeOffset; // the thrower's last command time minus the level time at launch
    int32_t launchServerTime;
    float distanceTravelled;
    vec3_t stuckNormal;
    int32_t ownerTeam;
    float rollPhase;
    float rollCurve;
    int32_t bounceNotifyCount;
    vec3_t curvature;
    float airburstDistance;
    vec3_t targetOffset;
    vec3_t pathStart; // where this frame's move began
    int32_t smokeParam;
    uint8_t status;
    // Guided flight: the javelin/drone stage and flight mode, the last time the TV-guided flight
    // time was charged, and the time after trTime before the next destabilising turn.
    int32_t stage;
    int32_t flightMode;
    int32_t guidedFlightStart;
    int32_t destabilizeTime;
};

struct game_client_t;

struct game_entity_t {
    entity_state_t s;
    entityShared_t r;
    game_client_t *client;
    actor_t *actor;
    sentient_t *sentient;
    TurretInfo *pTurretInfo;
    Destructible *destructible;
    scr_vehicle_t *vehicle;
    uint16_t model;
    uint8_t isPhysicsObject;
    uint8_t takedamage;
    uint8_t active;
    uint8_t handler;
    uint8_t triggerTeam;
    uint8_t avoidHandle;
    uint16_t classname;
    uint16_t target;
    uint16_t targetname;
    uint16_t script_noteworthy;
    uint32_t attachIgnoreCollision;
    int32_t spawnflags;
    int32_t flags;
    int32_t eventTime; // of the last event; the free time of a freed slot
    int32_t freeOnEventEnd;
    int32_t unlinkOnEventEnd;
    int32_t clipmask;
    int32_t processedFrame;
    EntHandle parent;
    int32_t thinkTime;
    int32_t health;
    int32_t maxhealth;
    int32_t dmg;
    entityKindState_t kind;
    entityTriggerState_t trigger;
    entityMoverSlide_t moverSlide;
    entityMover_t mover;
    entityMissile_t missile;
    EntHandle missileTargetEnt;
    uint16_t soundNotifyString;
    int32_t soundNotifyAlias;
    uint8_t soundNotifyIssued;
    uint8_t highlightRequest; // a player's highlight ask, passed to its player state once
    int32_t soundNotifyTime;
    int32_t soundNotifyLength;
    tagInfo_s *tagInfo;
    game_entity_t *tagChildren;
    uint16_t attachModelNames[ATTACHMENT_SLOT_COUNT];
    uint16_t attachTagNames[ATTACHMENT_SLOT_COUNT];
    XAnimTree_s *pAnimTree;
    scr_animscripted_t *scrAnimScripted; // while a scripted animation moves the entity
    uint16_t disconnectedLinks; // first entry of the links it cut (path_dynamic), 0 for none
    int32_t lastDisconnectTime;
    int32_t useCount; // reuse counter of the slot, 0-62; survives freeing
    int32_t physObjId;
    game_entity_t *nextFree;
    int32_t birthtime;
    int32_t touchTimes[2];
    int32_t spawnerTeam; // an actor spawner's team index, set by script; 0 when set up
};

enum sessionState_t : int32_t {
    SESS_STATE_PLAYING = 0,
    SESS_STATE_DEAD = 1,
    SESS_STATE_SPECTATOR = 2,
    SESS_STATE_INTERMISSION = 3,
};

enum : int {
    SESSION_SCORE_STAT_COUNT = 23,
};

enum clientConnected_t : int32_t {
    CON_DISCONNECTED = 0,
    CON_CONNECTING = 1,
    CON_CONNECTED = 2,
};

struct clientSession_t {
    sessionState_t sessionState;
    int32_t spectatorClient;
    int32_t killCamEntity;
    int32_t killCamTargetEntity;
    int32_t archiveTime;
    uint16_t scriptPersId;
    clientConnected_t connected;
    user_cmd_t cmd;
    user_cmd_t oldcmd;
    int32_t localClient;
    int32_t predictItemPickup;
    char pendingName[32];
    int32_t maxHealth;
    float moveSpeedScaleMultiplier;
    client_state_t cs;
    int32_t psOffsetTime;
    // One score statistic per scoreboard column type 3 to 25.
    int32_t scoreStats[SESSION_SCORE_STAT_COUNT];
    // Bit t forbids watching team t; bit 10 free look, bit 11 players on the same machine.
    int32_t noSpectate;
    int32_t viewmodelIndex;
    // The client a script made this spectator follow; negative when none.
    int32_t forceSpectatorClient;
    int32_t voteCount; // votes this client has called this level
};

// The limits of a linked player's view around its base angles, changed smoothly over time:
// offsets in degrees (minimum <= 0 <= maximum), pitch at index 0 and yaw at 1.
struct playerLinkViewClamp_t {
    float start[2][2]; // [min, max][pitch, yaw]
    float current[2][2];
    float goal[2][2];
    float accelTime;
    float decelTime;
    float lerpTime;
    float startTime; // level time in seconds
};

// A link that blends into place from where the player was when it was made.
struct playerLinkBlend_t {
    vec3_t startOrigin;
    vec3_t startVelocity;
    vec4_t startViewQuat;
    float posAccel;
    float posDecel;
    float angAccel;
    float angDecel;
    float posTime;
    float angTime;
    float startTime; // level time in seconds
};

// One per client slot; the client's entity points at it while the slot is connected.
struct game_client_t {
    player_state_t ps;
    player_state_t lastFramePs;
    clientSession_t sess;
    int32_t currentSpectatingClient;
    int32_t clientFlags;
    int32_t lastCmdTime;
    int32_t lastServerTime;
    int32_t spawnTime;
    int32_t enterTime; // set by the game-type script when the player joins the match
    bool binocularsActive;
    int32_t rank;
    int32_t prestige;
    // The weapon and state edges announced to the scripts (G_RunFrame).
    Weapon lastWeapon;
    int32_t lastWeaponState;
    bool weaponRaising;
    bool firing;
    bool nightVision;
    bool diveToProne;
    bool sprinting;
    // What the connection, spawn and command run keep per player.
    // The entity under the player's crosshair (the cursor-hint trace keeps it).
    EntHandle lookAtEntity;
    EntHandle useHoldEntity;
    int32_t useHoldTime; // when the held use began
    uint64_t buttons;
    uint64_t oldbuttons;
    // While 0 the use buttons never count as held from the previous command.
    int32_t buttonHoldFlag;
    uint64_t latched_button_bits;
    uint64_t button_bitsSinceLastFrame;
    int32_t inactivityTime;
    int32_t inactivityWarned;
    // When the player last had air: drowning starts player_swimTime seconds after it.
    int32_t lastBreathTime;
    // What the end of the player's frame settles: damage feedback, spread, compass, highlights.
    int32_t damageCount;
    vec3_t damageDir;
    int32_t damageFromWorld;
    int32_t kickTime;
    float kickAngles[2];
    float spreadScale;
    int32_t spreadScaleFired; // cleared every frame; both are read by the weapon fire code
    int32_t lastCompassClient;
    int32_t pingEndTime;
    int32_t lastStandFlag;
    // PMF_PRONE or PMF_DUCKED as the player went down: last stand itself lies him down.
    uint32_t lastStandStanceFlags;
    int32_t reviveeFlag;
    int32_t hasSpyplane;
    int32_t hasSatellite;
    int32_t disallowVehicleUsage;
    vec3_t aimAngles;
    // Links to tags: the view clamp, the tag rotation seen last frame and the link's kind.
    playerLinkViewClamp_t linkViewClamp;
    vec4_t linkTagQuatInverse;
    uint8_t linkTagQuatValid;
    uint8_t linkAnglesAbsolute;
    uint8_t linkBaseAngleForViewClamp;
    float linkViewFraction;
    playerLinkBlend_t linkBlend;
    int32_t linkState;   // bit 2 is cleared by every new link and unlink
    uint8_t linkReset;   // cleared by every player link
    // The camera a player's view is linked to (otherFlags 0x2000): its entity and tag index.
    int32_t cameraLinkEntNum;
    int32_t cameraLinkTagIndex;
    // The tag the player's shield hangs on (its reference is the attachment slot's); 0 without one.
    uint16_t riotShieldTagName;
    // The zombies gravity override set by script; the movement uses it while set.
    int32_t gravityOverrideSet;
    int32_t gravityOverride;
    // The level time the player last talked (0 for a new client).
    int32_t lastTalkTime;
    // The player's current kill streak as the game-type scripts count it.
    int32_t currentStreak;
    // The view angles the player had when its view went to a TV-guided missile it launched.
    vec3_t guidedMissileReturnAngles;
};

// A touch of a trigger collected for the next trigger pass.
struct trigger_info_t {
    uint16_t entnum;
    uint16_t otherEntnum;
    int32_t useCount;
    int32_t otherUseCount;
};

struct game_level_t {
    game_client_t *clients;
    game_entity_t *gentities;
    int32_t num_entities; // one past the highest slot handed out
    game_entity_t *firstFreeEnt;
    game_entity_t *lastFreeEnt;
    sentient_t *sentients;
    actor_t *actors;
    int32_t actorCorpseCount;
    bot_t *bots;
    int32_t logFile;
    int32_t initializing;
    int32_t clientIsSpawning;
    int32_t maxclients;
    objective_t objectives[MAX_OBJECTIVES];
    int32_t framenum;
    int32_t time;
    int32_t previousTime;
    int32_t frametime;
    int32_t startTime;
    int32_t currentEntityThink;
    int32_t registerWeapons;
    int32_t precacheAllowed; // until the level and game-type scripts first wait
    int32_t registerItems;
    int32_t scriptPrintChannel;
    trigger_info_t pendingTriggerList[MAX_TRIGGER_RECORDS];
    trigger_info_t currentTriggerList[MAX_TRIGGER_RECORDS];
    int32_t pendingTriggerListSize;
    int32_t currentTriggerListSize;
    int32_t openScriptIOFileHandles;
    char *openScriptIOFileBuffers;
    com_parse_mark_t currentScriptIOLineMark; // reading position of the script file slot
    int32_t numVotingClients;
    char voteString[1024];
    int32_t voteTime;
    int32_t voteExecuteTime;
    int32_t voteYes;
    int32_t voteNo;
    match_state_t matchState;
    SpawnVar spawnVar;
    float compassNorth[2]; // the map's north on the compass: cos and sin of its yaw
    // The minimap's upper-left corner and its size along the compass axes, set by script.
    float compassMapUpperLeft[2];
    float compassMapWorldSize[2];
    float fogOpaqueDistSqrd; // nothing farther is seen; the largest float without fog
    int32_t savePersist;   // "map_restart" keeps the clients' persistent script data
    int32_t numConnectedClients;
    int32_t sortedClients[MAX_GENTITY_CLIENTS];
    int32_t sortedClientsValid;
    // Set by script per team: the satellite and spy plane states players of the team see.
    int32_t teamSatelliteType[TEAM_NUM_TEAMS];
    int32_t teamSpyplaneType[TEAM_NUM_TEAMS];
    // The level's end asked for by script: 0 none, 1 restart, 2 map change, 3 exit.
    int32_t exitLevel;
    int32_t teamScores[TEAM_NUM_TEAMS];
    int32_t teamScoresChanged;
    int32_t teamHasMeat[TEAM_NUM_TEAMS];
    // "manual_change": a connected client's new name waits until the script applies it.
    int32_t manualClientNames;
    int32_t hostMigrationActive;
    int32_t hostMigrationStart;
    // Per objective, one bit per client number that does not see it; stays on the server.
    uint32_t objectiveHiddenMask[MAX_OBJECTIVES][2];
    // Set by script: a grenade cooked too long kills its holder outright instead of dropping live.
    int32_t grenadeSuicideDisabled;
};

enum entHandler_t : uint8_t {
    ENT_HANDLER_NULL = 0,
    ENT_HANDLER_ACTOR_NO_THINK = 1,
    ENT_HANDLER_ACTOR = 2,
    ENT_HANDLER_ACTOR_CORPSE = 3,
    ENT_HANDLER_TRIGGER_MULTIPLE = 4,
    ENT_HANDLER_TRIGGER_HURT = 5,
    ENT_HANDLER_TRIGGER_HURT_TOUCH = 6,
    ENT_HANDLER_TRIGGER_DAMAGE = 7,
    ENT_HANDLER_SCRIPT_MOVER = 8,
    ENT_HANDLER_SCRIPT_MODEL = 9,
    ENT_HANDLER_GRENADE = 10,
    ENT_HANDLER_MISSILE_DEAD = 11,
    ENT_HANDLER_ROCKET = 12,
    ENT_HANDLER_CLIENT = 13,
    ENT_HANDLER_CLIENT_SPECTATOR = 14,
    ENT_HANDLER_CLIENT_DEAD = 15,
    ENT_HANDLER_CLIENT_SCRIPT = 16,
    ENT_HANDLER_TURRET_INIT = 17,
    ENT_HANDLER_TURRET = 18,
    ENT_HANDLER_DROPPED_ITEM = 19,
    ENT_HANDLER_ITEM_INIT = 20,
    ENT_HANDLER_ITEM = 21,
    ENT_HANDLER_TRIGGER_USE = 22,
    ENT_HANDLER_PRIMARY_LIGHT = 23,
    ENT_HANDLER_TIMED_FREE = 24,
    ENT_HANDLER_VEHICLE_INIT = 25,
    ENT_HANDLER_VEHICLE = 26,
    ENT_HANDLER_VEHICLE_CORPSE = 27,
    ENT_HANDLER_HELICOPTER = 28,
    ENT_HANDLER_TRIGGER_IK_TERRAIN = 29,
    ENT_HANDLER_TRIGGER_MARK = 30,
    ENT_HANDLER_ACTOR_SPAWNER = 31,
    ENT_HANDLER_ZBARRIER = 32,
    ENT_HANDLER_COUNT = 33,
};

// One row of the entity callbacks; an entity names its row by `handler`.
struct entityHandler_t {
    void (*think)(game_entity_t *ent);
    void (*reached)(game_entity_t *ent);
    void (*unusedA)(game_entity_t *ent);
    void (*touch)(game_entity_t *self, game_entity_t *other, int touched);
    void (*use)(game_entity_t *self, game_entity_t *other, game_entity_t *activator);
    void (*pain)(game_entity_t *self, game_entity_t *attacker, int damage, const float *point, int mod,
                 Weapon weapon, const float *dir, int hitLoc, int timeOffset);
    void (*unusedB)(game_entity_t *ent);
    void (*die)(game_entity_t *self, game_entity_t *inflictor, game_entity_t *attacker, int damage, int mod,
                Weapon weapon, const float *dir, int hitLoc, int timeOffset);
    void (*entinfo)(game_entity_t *ent, const float *viewerOrigin);
    void (*controller)(const game_entity_t *ent, int *partBits);
    int32_t methodOfDeath;
    int32_t splashMethodOfDeath;
};

extern game_level_t level;
extern game_entity_t g_entities[MAX_GENTITY_COUNT];
extern game_client_t g_clients[MAX_GENTITY_CLIENTS];
extern const entityHandler_t entityHandlers[ENT_HANDLER_COUNT];
