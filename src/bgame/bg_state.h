#pragma once
// The shared-game state of one side (bgs_t: the side's clock, animation data, model hooks and
// what it keeps of each client), reached through the thread-local bgs that the owning game sets
// around each stretch of game code.
#include <cstdint>

#include "bgame/bg_clientfields.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_events.h"
#include "bgame/bg_player_state.h"
#include "bgame/bg_weapon_value.h"
#include "bgame/bg_sprint.h"
#include "bgame/bg_weapons.h"

struct game_entity_t;
struct XAnimTree_s;
struct anim_data_t;
struct player_anim_t;
struct DObj;
struct DObjModel;
struct XModel;

// The slots of player_state_t::stats.
enum : int {
    PS_STAT_HEALTH = 0,
    PS_STAT_MAX_HEALTH = 2,
    PS_STAT_SPAWN_COUNT = 3,
};

enum : int {
    BG_MAX_CLIENTS = 18,
    BG_CLIENT_ATTACHMENTS = 6,
    BG_CLIENT_MODEL_NAME_SIZE = 64,
};

// One body part's playing animation and the rate sample that follows the player's real speed.
struct lerp_frame_t {
    float yawAngle;
    int32_t yawing;
    float pitchAngle;
    int32_t pitching;
    int32_t animationNumber; // with the toggle bit
    const player_anim_t *animation;
    int32_t animationTime; // ms of the latest blend in
    vec3_t oldFramePos;
    float oldFrameYaw;
    float animSpeedScale;
    int32_t oldFrameSnapshotTime; // 0: no sample yet
};

// Per-bone aim angles (degrees): lower, middle and upper back, neck, head, pelvis, the legs, and
// the lean offset (units).
enum : int {
    AIM_BLEND_BONES = 6,
};
struct aim_blend_t {
    vec3_t bones[AIM_BLEND_BONES];
    vec3_t legs;
    vec3_t leanOffset;
};

// Which indices of a player's model list hold the riot shield: the held model, the stowed model
// and the attachment model (-1 none).
struct riotshield_model_t {
    int32_t heldIndex;
    int32_t stowedIndex;
    int32_t attachmentIndex;
};

// A root control of a player's model: a rotation and a translation of bone 0, both zero for none.
struct clientControl_t {
    vec3_t angles;
    vec3_t offset;
};

// What the shared game keeps of one client of a side: its looks (name, team, model and
// attachments) and the movement state copied from its player state.
struct clientinfo_t {
    int32_t infoValid;
    int32_t nextValid;
    int32_t clientNum;
    char name[32];
    int32_t team;
    char model[BG_CLIENT_MODEL_NAME_SIZE];
    char attachModelNames[BG_CLIENT_ATTACHMENTS][BG_CLIENT_MODEL_NAME_SIZE];
    char attachTagNames[BG_CLIENT_ATTACHMENTS][BG_CLIENT_MODEL_NAME_SIZE];
    XAnimTree_s *pXAnimTree; // made once per slot when the game starts
    // The player state's moveType, copied by the player-state-to-entity-state copy.
    int64_t moveType;
    // The idle turn animation: its end time on the side's clock (0 none) and its direction (1 right,
    // 2 left); it plays while the legs swing toward the view yaw.
    int32_t turnAnimEndTime;
    int32_t turnAnimType;
    bool legsYawing;
    // The animation conditions: one bit of a bit-flag condition, else its value.
    int32_t conditions[25];
    // The view pitch the owning game copies in before an animation update.
    float viewPitch;
    // Set by the owning game to hold the prone body's turn limits off the view.
    bool suspendProneYaw;
    // The view the owning game copies in before an animation update.
    float lerpMoveDir; // degrees
    float lerpLean;
    vec3_t playerAngles;
    lerp_frame_t legs;
    lerp_frame_t torso;
    int32_t stanceTransitionTime; // until then the legs blend at least this long
    int32_t pendingModelRefresh;
    int32_t dobjDirty;
    aim_blend_t aimBlend; // the smoothed angles the model shows
    bool moveTypeKeepsAim;
    int32_t teleportTime;
    uint8_t teleportBit;
    char clanAbbrev[8];
    // What the current model list was built from.
    Weapon weapon;
    uint8_t weaponModel;
    int32_t meleeWeapon;
    uint8_t meleeWeaponModel;
    int32_t offhandWeapon;
    int32_t weaponChange[3]; // cleared when the drawn weapon changes
    bool usePartBits;        // the held weapon's models are all hidden, and kept in partBits
    uint32_t partBits[5];
    // The offhand weapon drawn in the hand (set by the owning game), and the index of its model
    // in the list when the builder added it (-1 or 0, the body: none); hiding the held weapon
    // spares it.
    bool secondWeaponShown;
    int32_t secondWeaponModel;
    bool suppressDualWield;
    riotshield_model_t riotShieldModel;
    clientControl_t control;
    // The gun-hand and clip note tracks' state: the gun in the left hand, the clip in the left
    // hand, attached, and when it drops (0 none).
    bool leftHandGun;
    bool clipOnLeftHand;
    bool clipAttached;
    int32_t clipDropTime;
};

// The shared-game state of one side; the server's is level_bgs.
struct bgs_t {
    int32_t time; // milliseconds
    // On a goal change: the caller's argument, the info and the time the blend ends; on freeing an
    // info: -1, the info and the state's time. The server sets neither hook.
    void (*animGoalHook)(int hookArg, unsigned int infoIndex, int endTimeMs);
    // On XAnimSetTime: the caller's argument and the info.
    void (*animTimeHook)(int hookArg, unsigned int infoIndex);
    int32_t latestSnapshotTime = 0; // when the animation was last advanced; rates measure against it
    int32_t frametime = 0;          // ms since the previous frame
    int32_t proneBlendTime[BG_MAX_CLIENTS] = {}; // 0..500 ms, raised while prone
    // The side's animation data: the player animations and the compiled animation script.
    anim_data_t *animData = nullptr;
    // Which user of the script anim trees the side is (1 the server, 0 a client) and the allocator
    // its trees are built with.
    int32_t animUser = 0;
    void *(*animTreeAlloc)(int size) = nullptr;
    // The model hooks of the owning game (the local client is -1 on the server).
    XModel *(*registerModel)(const char *name) = nullptr;
    DObj *(*createDObj)(const DObjModel *models, int count, XAnimTree_s *tree, int handle, int localClient,
                        clientinfo_t *ci) = nullptr;
    int (*addHeldWeaponModel)(DObjModel *models, int count, clientinfo_t *ci, int flag) = nullptr;
    int (*addWeaponModels)(DObjModel *models, int count, const entity_state_t *es, riotshield_model_t *shield,
                           Weapon weapon, int *outIndex) = nullptr;
    DObj *(*getDObj)(int handle, int localClient) = nullptr;
    void (*freeDObj)(int handle, int localClient) = nullptr;
    // Before a model list is rebuilt for a new drawn weapon; none on the server.
    void (*weaponChanged)(int localClient, clientinfo_t *ci, Weapon weapon) = nullptr;
    clientinfo_t clientinfo[BG_MAX_CLIENTS] = {};
    ClientFieldRegistry clientFields = {};
    ClientFieldHooks clientFieldHooks = {};
};

// Set only while game code runs.
extern thread_local bgs_t *bgs;

// Whether the calling thread runs the server's shared-game state.
bool BG_IsServerState();

// The calling thread's shared-game state (bgs); null while the thread runs none.
bgs_t *BG_GetCurrentState();
// Makes state the calling thread's shared-game state (null: none).
void BG_SetCurrentState(bgs_t *state);
