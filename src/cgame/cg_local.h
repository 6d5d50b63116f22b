#pragma once
// The client game's records of one local client: its globals (`cgameGlob`), its copy of the
// server's game-state values (`cgs`) and its entities. They exist only where a local client
// exists; the dedicated server leaves every pointer null. Later parts of the client game add
// their members where the member order of the globals places them.
#include <cstdint>

#include "bgame/bg_player_state.h"
#include "cgame/cg_services_entities.h"
#include "qcommon/com_localclients.h"
#include "universal/q_shared.h"

struct FxEffectDef;
struct XModel;
struct XAnimTree_s;

enum : int {
    CG_MAX_CLIENTS = 18,
    CG_MAX_SNAPSHOT_ENTITIES = 1 << 10,
    CG_MAX_FAKE_ENTITIES = 768,
    CG_FAKE_ENTITY_BUDGET = 668,
    CG_FAKE_INUSE_WORDS = CG_MAX_FAKE_ENTITIES / 32,
    CG_POSE_HANDLES = 2048,
    CG_MAX_CLIENT_CORPSES = 4,
    CG_MAX_ACTORS = 32,
    CG_MAX_ACTOR_CORPSES = 8,
    CG_GAME_MODELS = 512,
    CG_EFFECTS = 196,
    CG_GRENADE_FX = 40,
    CG_VOTE_STRING_SIZE = 256,
    CG_TRIGGER_NOTIFIES = 256,
    CG_ENTITYNUM_NONE = 1023,
    CG_PATH_SIZE = 64,
    CG_TEAM_COUNT = 10,
    CG_CHAT_LINES = 8,
    CG_CHAT_LINE_SIZE = 90,
    CG_MENU_NOTIFY_KINDS = 9,
    CG_CONFIG_STRINGS = 2806,
};

// The scripted extra camera the server drives.
enum : uint32_t {
    CG_EXTRACAM_ACTIVE = 1u << 0,
    CG_EXTRACAM_FIXED = 1u << 1,
    CG_EXTRACAM_ENTITY = 1u << 2,
    CG_EXTRACAM_LOOK_POINT = 1u << 3,
    CG_EXTRACAM_LOOK_ENTITY = 1u << 4,
    CG_EXTRACAM_FREE_LOOK = 1u << 5,
};
struct cg_script_extracam_t {
    uint32_t flags;
    float origin[3];
    float angles[3];
    float lookAt[3];
    int32_t positionEntity;
    int32_t lookAtEntity;
};

struct cg_hit_count_t {
    int32_t count;
    int32_t startTime;
    int32_t endTime;
};

// The slots of the three cached tags of a player entity.
enum : int {
    CG_CACHED_TAG_HEAD = 0,
    CG_CACHED_TAG_HELMET = 1,
    CG_CACHED_TAG_FLASH = 2,
    CG_CACHED_TAGS = 3,
};

struct CachedTagSlot {
    int32_t time;
    vec3_t offset;
};
struct ClientTagCache {
    CachedTagSlot slots[CG_CACHED_TAGS];
};

struct cg_view_effects_t {
    uint8_t effectActive;
    uint8_t sonarActive;
    uint8_t blurApplies;
    int32_t clearedWords[2];
    float sonarParams[4];
    float blur;
    int32_t infraredActive;
    uint8_t colorControlEnabled;
    float saturation;
    float colorTemp;
    float hue;
    vec3_t colorScale;
};

struct cg_dof_t {
    float nearStart;
    float nearEnd;
    float farStart;
    float farEnd;
    float nearBlur;
    float farBlur;
};

struct cg_refdef_t {
    float tanHalfFovX;
    float tanHalfFovY;
    vec3_t vieworg;
    vec3_t viewaxis[3];
    float fov_x;
    float blurRadius;
    cg_dof_t dof;
};

struct cg_client_info_t {
    int32_t infoValid;
    char name[32];
    int32_t team;
    XAnimTree_s *pAnimTree;
};

struct cg_actor_info_t {
    int32_t first;
    XAnimTree_s *pAnimTree;
};

struct CgameGlobals {
    int32_t clientNum;
    int32_t localClientNum;
    int32_t latestSnapshotNum;
    int32_t latestSnapshotTime;
    void *snap;
    void *nextSnap;
    int32_t frametime;
    int32_t time;
    int32_t oldTime;
    int32_t physicsTime;
    int32_t mapRestart;
    uint8_t thirdPersonByScript;
    int32_t renderingThirdPerson;
    player_state_t predictedPlayerState;
    int32_t beforePredictedEntity;
    centity_t predictedPlayerEntity;
    cg_refdef_t refdef;
    cg_view_effects_t viewEffects;
    float viewParams[7];
    uint8_t cameraFlags[2];
    uint32_t gameStateFlags;
    int32_t selectedGamerIndex;
    int32_t hudMemberA;
    int32_t crosshairClientNum;
    int32_t cursorHintIcon;
    int32_t cursorHintString;
    int32_t hudMemberB;
    int32_t invalidCmdHintType;
    vec3_t extraObjectAxis[3];
    vec3_t extraObjectOrigin;
    int32_t inKillCam;
    int32_t killCamEntityType;
    int32_t killCamLastEntityNum;
    cg_client_info_t clientinfo[CG_MAX_CLIENTS];
    cg_actor_info_t actorinfo[CG_MAX_ACTORS];
    ClientEntityPose viewModelPose;
    int32_t weaponEventMembers[3];
    uint8_t sonarActive;
    uint8_t demoCameraActive;
    uint8_t forcedSonar;
    uint8_t clientScriptsStarted;
    uint32_t shoutcasterListenMask;
    int32_t teamScores[CG_TEAM_COUNT];
    cg_script_extracam_t scriptExtraCam;
    cg_hit_count_t hitCount;
    // The time each HUD window group was last shown.
    int32_t menuNotifyTime[CG_MENU_NOTIFY_KINDS];
    char clientDvarText[1024];
    char clientDvarShortText[256];
    uint8_t timescaleChanged;
};

struct cg_vote_state_t {
    int32_t time;
    int32_t yes;
    int32_t no;
    char text[CG_VOTE_STRING_SIZE];
};

struct CgameStatic {
    int32_t viewX;
    int32_t viewY;
    int32_t viewWidth;
    int32_t viewHeight;
    float viewAspect;
    int32_t serverCommandSequence;
    int32_t processedSnapshotNum;
    int32_t localServer;
    int32_t maxclients;
    int32_t privateClients;
    int32_t configString12;
    cg_vote_state_t vote;
    char mappath[CG_PATH_SIZE];
    char secondPath[CG_PATH_SIZE];
    int32_t configString22;
    XModel *gameModels[CG_GAME_MODELS];
    FxEffectDef *fxs[CG_EFFECTS];
    FxEffectDef *grenadeFx[CG_GRENADE_FX];
    int32_t grenadeFxCount;
    int32_t holdBreathShockLoaded;
    float compassWindow[3];
    cg_client_info_t corpseinfo[CG_MAX_CLIENT_CORPSES];
    cg_actor_info_t actorCorpseInfo[CG_MAX_ACTOR_CORPSES];
    // The chat ring: cg_chatHeight lines; teamChatPos lines written, the first shown at
    // teamLastChatPos.
    char teamChatMsgs[CG_CHAT_LINES][CG_CHAT_LINE_SIZE];
    int32_t teamChatMsgTimes[CG_CHAT_LINES];
    int32_t teamChatPos;
    int32_t teamLastChatPos;
};

// The records; every pointer is null where no local client exists.
extern CgameGlobals *cgArray;
extern CgameStatic *cgsArray;
extern centity_t *cg_entitiesArray;
extern uint32_t cg_fakeEntInUse[MAX_LOCAL_CLIENTS][CG_FAKE_INUSE_WORDS];
// The weapon code's per-local-client attachment block; cleared on a first start-up only.
struct cg_attachments_t {
    uint8_t data[64];
};
extern cg_attachments_t cg_attachmentsArray[MAX_LOCAL_CLIENTS];

// Bits of centity_t::flags.
enum : uint32_t {
    CENT_FLAG_NEXT_VALID = 1u << 1,
    CENT_FLAG_CLIENT_TRIGGER = 1u << 18,
    CENT_FLAG_TRIGGER_TOUCH_SCRIPT = 0x200000u,
};
