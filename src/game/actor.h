#pragma once
// The zombies-mode AI actors: the actor record and its pool of 32, species, the per-species
// table of state callbacks, the think results and animation modes, what an actor knows of each
// sentient, and the small accessors the actor code shares.
#include <cstdint>

#include "bgame/bg_actor_animstate.h"
#include "game/actor_navigation.h"
#include "game/actor_physics.h"
#include "game/actor_state.h"
#include "game/g_local.h"
#include "game/sentient_info.h"
#include "universal/q_shared.h"

struct path_node_t;
struct sentient_t;

enum AISpecies : int32_t {
    AI_SPECIES_DOG = 0,
    AI_SPECIES_BIGDOG = 1,
    AI_SPECIES_ZOMBIE = 2,
    AI_SPECIES_ZOMBIE_DOG = 3,
    MAX_AI_SPECIES = 4,
};

enum actor_think_result_t : int32_t {
    ACTOR_THINK_DONE = 0,
    ACTOR_THINK_REPEAT = 1,
    ACTOR_THINK_MOVE_TO_BODY_QUEUE = 2,
};

enum ai_animmode_t : int32_t {
    AI_ANIM_UNKNOWN = 0,
    AI_ANIM_MOVE_CODE = 1,
    AI_ANIM_USE_POS_DELTAS = 2,
    AI_ANIM_USE_ANGLE_DELTAS = 3,
    AI_ANIM_USE_BOTH_DELTAS = 4,
    AI_ANIM_USE_BOTH_DELTAS_NOCLIP = 5,
    AI_ANIM_USE_BOTH_DELTAS_NOGRAVITY = 6,
    AI_ANIM_USE_BOTH_DELTAS_ZONLY_PHYSICS = 7,
    AI_ANIM_NOPHYSICS = 8,
    AI_ANIM_POINT_RELATIVE = 9,
    AI_ANIM_SLIDE = 10,
    AI_ANIM_MODE_COUNT = 11,
};

enum : uint32_t {
    ACTOR_FLAG_INUSE = 0x1,
    ACTOR_FLAG_IGNORE_TRIGGERS = 0x4,
    ACTOR_FLAG_PUSHABLE = 0x8,
    ACTOR_FLAG_IK_PRIORITY = 0x10,
    ACTOR_FLAG_TALK_TO_SPECIES_SHIFT = 5,
    ACTOR_FLAG_TALK_TO_ALL = 0x1f << ACTOR_FLAG_TALK_TO_SPECIES_SHIFT,
};

enum : int {
    ACTOR_THINK_INTERVAL = 50,
    ACTOR_STOP_TIME = 500,
    ACTOR_INDEX_NONE = MAX_ACTORS,
    ACTOR_MOVE_HISTORY = 10,
    ACTOR_SCRATCH_SIZE = 96,
    ACTOR_SIGHT_BLOCK_SIZE = 144,
    ACTOR_INFO_NAME_LENGTH = 64,
    ACTOR_MAX_TYPES = 255,
    ACTOR_HEALTH = 100,
};

// A goal: the code goal or the script goal.
struct actor_goal_t {
    vec3_t pos;
    vec3_t angle;
    float radius;
    float height;
    path_node_t *node;
    game_entity_t *volume;
};

enum ai_orient_mode_t : int32_t {
    AI_ORIENT_INVALID = 0,
    AI_ORIENT_DONT_CHANGE = 1,
    AI_ORIENT_TO_MOTION = 2,
    AI_ORIENT_TO_ENEMY = 3,
    AI_ORIENT_TO_ENEMY_OR_MOTION = 4,
    AI_ORIENT_TO_ENEMY_OR_MOTION_SIDESTEP = 5,
    AI_ORIENT_TO_GOAL = 6,
    AI_ORIENT_COUNT = 7,
};

// One source's orientation: behaviours set the code record, script the script record.
struct ai_orient_t {
    int32_t eMode;
    float fDesiredLookPitch;
    float fDesiredLookYaw;
    float fDesiredYaw;
};

struct actor_orient_t {
    ai_orient_t codeOrient;
    ai_orient_t scriptOrient;
    float desiredangle;
    float fLookPitch;
    float fLookYaw;
    float fYawSpeed;
    vec3_t vLookForward;
    vec3_t vLookRight;
    vec3_t vLookUp;
    float fLookYawRate;
    uint8_t bAllowPitch;
    float fOrientValue;
    float maxfaceenemydist; // squared
    uint8_t relativedir;
    uint8_t prevRelativeDir;
    uint8_t facemotion;
    uint8_t gunblockedbywall;
    int32_t iNotifyOrientDone;
    uint8_t bFixedLinkYawOnly;
};

struct actor_damage_t {
    uint8_t allowpain;
    uint8_t blockingpain;
    uint8_t allowdeath;
    uint8_t delayeddeath;
    int32_t damagetaken;
    int32_t damageyaw;
    vec3_t damagedir;
    uint16_t damagelocation;
    uint16_t damageweapon;
    uint16_t damagemod;
    uint32_t deathContents; // the contents of a dying actor, from half a second in
    int32_t dropweapon;
    uint8_t forceragdollimmediate;
    int32_t minpaindamage;
    uint8_t diequietly;
    int32_t proneok;
    vec3_t painVector;
    int32_t painTime; // when the pain state began
};

// The head's look-at: a point, the head yaw offset turned toward it within limits.
struct actor_lookat_t {
    vec3_t target;
    float yawOffset;
    float yawSpeed;
    float maxTurnSpeed;
    float yawLimit[2];
    uint16_t animNodes[3];
    uint8_t active;
    uint8_t nodesSet;
    int32_t limitBlendEnd;
    float limitRate[2];
};

// The tilt to the ground's slope: pitch only (exposed) or pitch and roll (dying), blended in.
struct actor_ground_align_t {
    uint8_t alignRoll;
    uint8_t alignPitch;
    uint8_t blend;
    int32_t blendStart;
    int32_t blendDuration; // negative: blending out
    float heightOffset;
    float pitch;
    float roll;
};

struct actor_turn_lerp_t {
    int32_t startTime;
    int32_t duration;
    float turnScale;
    uint8_t blend;
};

struct scr_animscript_member_t;

struct actor_anim_t {
    int32_t AnimScriptHandle;
    ai_animscript_t AnimScriptSpecific; // the replaced slot: its end function and name
    uint8_t specificEndRan;
    const scr_animscript_member_t *pAnimScriptFunc;
    const char *customEndFunc; // the end function of the custom slot
    uint8_t bUseGoalWeight;    // the delta is taken at the goal weights
    int32_t lastMeleeTime;
    uint8_t movemode;
    uint8_t usecombatscriptatcover;
    uint8_t safetochangescript;
    int32_t eAnimMode;
    int32_t eScriptAnimMode;
    float animtranslationscale;
    float walkdist;
    float walkdistFacingMotion;
};

struct actor_sight_t {
    float fovcosine;
    float maxsightdistsqrd;
    uint8_t ignoreclosefoliage;
    vec3_t lastenemysightpos;
    float fovcosinebusy;
    int32_t sightlatency;
    uint8_t lastEnemySightPosValid;
    // Eye and muzzle, read from the model's tags at most once per level time.
    int32_t eyeInfoTime;
    vec3_t eyePosition;
    vec3_t eyeDirection; // horizontal unit vector
    int32_t muzzleInfoTime;
    vec3_t muzzleOrigin;
    vec3_t muzzleForward;
    int32_t canShootEnemyTime;
    uint8_t canShootEnemy;
    int32_t sightTraceCount; // one more for every sight trace
    // The node a likely enemy comes from (null: none), the angles that face it from the actor,
    // when to look at it again and when to give it up (without a node: when to search again).
    path_node_t *faceLikelyEnemyPathNode;
    vec3_t faceLikelyEnemyPathAngles;
    int32_t faceLikelyEnemyPathNeedRecheckTime;
    int32_t faceLikelyEnemyPathNeedCheckTime;
};

enum : int {
    ACTOR_SECONDARY_TARGETS = 2,
};

struct actor_secondary_target_t {
    EntHandle ent;
    float dir[2];
    float dist;
    int32_t lastKnownNode;
};

// The enemy choice: when it runs next, whether the enemy is a good one, and the targets beside it.
struct actor_threat_t {
    int32_t threatUpdateTime;
    uint8_t hasGoodEnemy;
    int32_t numSecondaryTarget;
    actor_secondary_target_t secondaryTarget[ACTOR_SECONDARY_TARGETS];
    uint8_t secondaryTargetsAhead;
    uint8_t potentialThreatEnabled;
    float potentialThreatDir[2];
};

struct actor_navigation_t {
    path_t Path;
    float interval;
    int32_t iFindPathTime;
    int32_t teammovewaittime;
    int32_t iBlockedTime;
    actor_t *pPileUpActor;
    game_entity_t *pPileUpEnt;
    int32_t iPileUpEntNum;
    int32_t dontavoidplayer;
    float sideOffset;
    uint8_t nododgemove;
    int32_t nodeOffsetType;
    vec3_t nodeoffsetpos;
    float leanDir[2];
    float leanamount;
    EntHandle pCloseEnt;
    // Team movement: whom the actor waits for and until when unconditionally, and its dodge.
    EntHandle waitEnt;
    int32_t waitStartTime;
    int16_t dodgeEntNum; // ENTITYNUM_NONE: none
    int16_t dodgeState;  // negative: about to, positive: dodging
    int32_t dodgeRetryTime;
};

struct actor_combat_t {
    int32_t exposedduration;
    int32_t lastExposedTime;
    uint8_t providecoveringfire;
    float pathenemylookahead;
    float pathenemyfightdist;
    float meleeattackdist;
    uint8_t useEnemyGoal;
    uint8_t meleeChargeGoal; // the enemy goal is a melee charge
    vec3_t goodshootpos;
    uint8_t goodshootposvalid;
    uint8_t nogrenadereturnthrow;
    int32_t alertlevel;
    int32_t combatmode;
    int32_t findPathThrottle[2];
    float combatFactor;
    uint8_t doingambush;
    uint8_t noattackeraccuracymod;
    uint8_t canflank;
    uint8_t iswounded;
    float newenemyreactiondistsq;
    vec3_t newenemyreactionpos;
    uint8_t newEnemyReaction;
    uint8_t pacifist;
    int32_t pacifistwait;
    EntHandle favoriteenemy;
    uint8_t drawoncompass;
    uint8_t activatecrosshair;
    float highlyawareradius;
    uint8_t ignoreexplosionevents;
    int32_t blockedDirCount;
    uint8_t blockedDirs[2][20];
    uint8_t goodenemyonly;
    float grenadeawareness;
    EntHandle grenade;
    int32_t grenadeammo;
    int32_t grenadethrowback;
    int32_t flashBanged;
    float flashBangStrength;
    uint8_t flashbangimmunity;
};

struct actor_goals_t {
    actor_goal_t codeGoal;
    int32_t goalSource;
    actor_goal_t scriptGoal;
    EntHandle scriptGoalEnt;
    uint8_t goalChanged;
    uint8_t startMoveNotified;
    uint8_t ignoreforfixednodesafecheck;
    uint8_t fixednode;
    float fixednodesaferadius;
    float fixedNodeValue;
    EntHandle fixedNodeSafeVolume;
    int32_t claimCheckTime;  // until then a claim away from the path's goal is kept
    int32_t attackCheckTime; // until then a new path to a node is not checked for attacks
    PathTrim pathTrim;
};

enum : int {
    ACTOR_REACQUIRE_NODES = 10,
};

// The zombie's way back to a lost enemy: nodes to try (used from the end) and the state it
// resumes after pain with.
struct actor_exposed_t {
    path_node_t *reacquireNodes[ACTOR_REACQUIRE_NODES];
    int32_t reacquireCount;
    int32_t painResumeTime;  // the level time at which pain ended, 0 otherwise
    int32_t mayMoveCheckTime; // the last successful may-move check of script
};

struct actor_t {
    uint32_t flags;
    game_entity_t *ent;
    sentient_t *sentient;
    int32_t species;
    ai_state_stack_t state;
    actorState_t actorState;
    float accuracy;
    float accuracyFactor;
    int32_t accuracyCount;
    float finalaccuracy;
    float weaponaccuracy;
    actor_orient_t orientation;
    actor_ground_align_t groundAlign;
    actor_prone_info_t ProneInfo;
    actor_damage_t damage;
    actor_turn_lerp_t turnLerp;
    actor_lookat_t lookAt;
    int32_t requestarrivalnotify;
    uint8_t arrivalPending;
    vec3_t arrivalPos;
    int32_t coverSearchTime;
    int32_t coversearchinterval;
    uint8_t claimedOnPurpose;
    uint8_t keepclaimednode;
    uint8_t keepclaimednodeifvalid;
    actor_sight_t sight;
    uint16_t aiweapon;
    uint16_t scriptstate;
    uint16_t lastscriptstate;
    uint16_t statechangereason;
    int32_t eTraverseMode;
    actor_anim_t anim;
    float badplaceawareness;
    int32_t inBadPlace; // ACTOR_BADPLACE_NONE, _NORMAL or _REALLY_BAD
    actor_navigation_t navigation;
    actor_combat_t combat;
    actor_goals_t goal;
    int32_t moveHistoryIndex;
    uint8_t moveHistoryStraight; // the last two moves ran straight along a straight path
    float moveHistory[ACTOR_MOVE_HISTORY][2];
    uint8_t ignoresuppression;
    int32_t suppressionwait;
    int32_t suppressionduration;
    int32_t suppressionstarttime;
    float suppressionmeter;
    sentient_info_t sentientInfo[MAX_SENTIENTS];
    actor_physics_t Physics;
    int32_t groundConfirmTime; // when the ground entity was last confirmed by a move
    gjk_slide_move_input_t *pSlideMoveInput;
    const char *debugThinkName;
    uint8_t scratch[ACTOR_SCRATCH_SIZE];
    actor_threat_t threat;
    actor_exposed_t exposed;
};

// What the actor shows of itself by name; refilled every think.
struct actorInfo_t {
    int32_t infoValid;
    int32_t actorIndex;
    int32_t entityNum;
    char modelName[ACTOR_INFO_NAME_LENGTH];
    char attachModelNames[ACTOR_STATE_ATTACHMENTS][ACTOR_INFO_NAME_LENGTH];
    char attachTagNames[ACTOR_STATE_ATTACHMENTS][ACTOR_INFO_NAME_LENGTH];
    uint32_t attachIgnoreCollision;
    int32_t animScriptedAnim;
};

// One state's callbacks in a species' row.
struct AIStateFuncs {
    bool (*pfnStart)(actor_t *self, int prevState);
    void (*pfnFinish)(actor_t *self, int nextState);
    void (*pfnSuspend)(actor_t *self, int pushedState);
    bool (*pfnResume)(actor_t *self, int poppedState);
    actor_think_result_t (*pfnThink)(actor_t *self);
    void (*pfnTouch)(actor_t *self, game_entity_t *other);
    void (*pfnPain)(actor_t *self, game_entity_t *attacker, int damage, const float *point, int mod,
                    const float *dir, int hitLoc);
    void *unused;
};

extern AIStateFuncs AIFuncTable[MAX_AI_SPECIES][AIS_COUNT];
extern actor_t g_actors[MAX_ACTORS];
extern actorInfo_t g_actorInfo[MAX_ACTORS];
extern int32_t g_zombiesEnabled;

// The entity's actor, null when it has none.
actor_t *Actor_Get(game_entity_t *ent);

// Species.
const char *Actor_SpeciesName(int species);
float Actor_AssumedSpeed(int species);
bool Actor_IsDogSpecies(int species);

// Pool and index.
int Actor_GetIndex(const actor_t *actor);
actor_t *Actor_FirstActor(int teamMask);
actor_t *Actor_NextActor(actor_t *prev, int teamMask);
int Actor_CountActors();
int Actor_CountActorsOnTeams(int teamMask);
void **Actor_GetPerActorPointer(const actor_t *actor);
// The horizontal unit direction of one of the four attack spots around an enemy.
const float *Actor_MeleeAttackOffset(int dir);
void Actor_RegisterStatics();

// Knowledge of other sentients.
sentient_info_t *Actor_GetSentientInfo(actor_t *self, const sentient_t *other);
void SentientInfo_Clear(sentient_info_t *info);
void Actor_ClearSentientInfo(actor_t *self, const sentient_t *other);
void VisCache_Update(vis_cache_t *cache, bool visible);
void Actor_ShareSentientInfo(actor_t *to, const actor_t *from, int slot);

// Target and enemy.
game_entity_t *Actor_GetTargetEntity(const actor_t *self);
sentient_t *Actor_GetTargetSentient(const actor_t *self);
game_entity_t *Actor_GetScriptEnemy(const actor_t *self);
void Actor_GetTargetPosition(const actor_t *self, vec3_t out);
void Actor_GetTargetLookPosition(const actor_t *self, vec3_t out);
bool Actor_IsTargetInAllowedDirection(const actor_t *self);
bool Actor_IsTargetCloseAndWeak(const actor_t *self);
bool Actor_EnemyWithinFightDist(const actor_t *self, const game_entity_t *enemy);

// State queries.
bool Actor_IsDying(const actor_t *self);
bool Actor_InNoDelayedDeathState(const actor_t *self);
bool Actor_HasPath(const actor_t *self);
bool Actor_IsMoveModeAboveWalk(const actor_t *self);
void Actor_ClearArrivalRequest(actor_t *self);
void Actor_ClearPath(actor_t *self);
// Inside the goal: 2-D radius, height and, when set, the goal volume.
bool Actor_PointInGoal(const vec3_t point, const actor_goal_t *goal);
// Clears every actor's pile-up on the entity (its sentient is going).
void Actor_ClearPileUpsOn(const game_entity_t *ent);
