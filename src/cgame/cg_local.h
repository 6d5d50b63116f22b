#pragma once
// The client game's records of one local client: its globals (`cgameGlob`), its copy of the
// server's game-state values (`cgs`) and its entities. They exist only where a local client
// exists; the dedicated server leaves every pointer null. Later parts of the client game add
// their members where the member order of the globals places them.
#include <cstdint>

#include "bgame/bg_animstate_defs.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_player_state.h"
#include "bgame/bg_shellshock.h"
#include "bgame/bg_state.h"
#include "bgame/bg_weapon_view.h"
#include "cgame/cg_ambient.h"
#include "cgame/cg_entity_record.h"
#include "cgame/cg_shellshock.h"
#include "cgame/cg_snapshot.h"
#include "cgame/cscr_filters.h"
#include "cgame/cscr_footsteps.h"
#include "cgame/cscr_mp_state.h"
#include "cgame/cg_visionsets.h"
#include "cgame_mp/cg_hud_globals_mp.h"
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
    CG_PATH_SIZE = 64,
    CG_TEAM_COUNT = 10,
    CG_CHAT_LINES = 8,
    CG_CHAT_LINE_SIZE = 90,
    CG_MENU_NOTIFY_KINDS = 9,
    CG_CONFIG_STRINGS = 2806,
    CG_ENTITY_BIT_WORDS = CG_MAX_SNAPSHOT_ENTITIES / 32,
    CG_MAX_MOVERS = 64,
    CG_CLIENT_ATTACHMENTS = 6,
    CG_MODEL_NAME_SIZE = 64,
    CG_SCORE_WORDS = 10,
};

// The script camera the server imposes on the main view (server command "X").
enum : uint32_t {
    CG_SCRCAM_ACTIVE = 1u << 0,
    CG_SCRCAM_FIXED = 1u << 1,
    CG_SCRCAM_ENTITY = 1u << 2,
    CG_SCRCAM_LOOK_POINT = 1u << 3,
    CG_SCRCAM_LOOK_ENTITY = 1u << 4,
    CG_SCRCAM_ENTITY_ANGLES = 1u << 5,
};
struct cg_scr_cam_t {
    uint32_t flags;
    float origin[3];
    float angles[3];
    float lookAtPoint[3];
    int32_t posEntityNum;
    int32_t lookAtEntityNum;
};

// The camera slots client scripts fill for the extra camera; one slot is drawn a frame.
enum : int { MAX_NUM_SCRIPT_EXTRA_CAMS = 4 };
struct cg_script_extra_cams_t {
    float origins[MAX_NUM_SCRIPT_EXTRA_CAMS][3];
    float angles[MAX_NUM_SCRIPT_EXTRA_CAMS][3];
    int32_t entityNums[MAX_NUM_SCRIPT_EXTRA_CAMS];
    float fovs[MAX_NUM_SCRIPT_EXTRA_CAMS];
    int32_t curCameraIndex;
    uint8_t active;
    uint8_t requested;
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
    // The view model's own range, written by the weapon code, and a byte cleared every frame.
    float viewModelStart;
    float viewModelEnd;
    uint8_t cleared;
};

// The timed full-screen effects the refdef carries to the renderer.
struct cg_water_sheeting_t {
    float distortionScale[2];
    float radius;
    float value;
    int32_t fadeStartTime;
    int32_t lastUpdateTime;
    int32_t duration;
    uint8_t active;
};
struct cg_distortion_fx_t {
    float distortionScale[2];
    float magnitude;
    float fps;
    int32_t startTime;
    int32_t lastUpdateTime;
    int32_t fadeDuration;
    uint8_t active;
};
struct cg_poison_fx_t {
    float target;
    float current;
};

struct cg_refdef_t {
    float tanHalfFovX;
    float tanHalfFovY;
    vec3_t vieworg;
    vec3_t viewaxis[3];
    float fov_x;
    float blurRadius;
    cg_dof_t dof;
    // The frame's client time and its length, as the renderer sees them.
    int32_t time;
    int32_t frameTime;
    // The viewport in pixels and as fractions of the screen.
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
    float viewRect[4];
    // The scissor rectangle in real pixels that a full scope overlay narrows the scene to; cleared
    // each frame.
    int32_t scissor[4];
    uint8_t useScissorViewport;
    int32_t localClientNum;
    // The view's motion since the last frame, for motion effects.
    vec3_t viewVelocity;
    float viewDirCos;
    float adsDepthScale;
    uint8_t noCullLodOut;
    uint8_t secondaryView;
    float skinnedLodScale;
    float scaleFactors[2];
    float scriptProjection;
    cg_water_sheeting_t waterSheeting;
    cg_distortion_fx_t burning;
    cg_distortion_fx_t electrified;
    cg_poison_fx_t poison;
    // The frame's copy of the client scripts' filter passes.
    uint32_t filterFlags[CSCR_FILTERS];
    CScrFilterPass filterPasses[CSCR_FILTERS][CSCR_FILTER_PASSES];
};

// The last rendered view, the running blend between cameras and the camera type.
struct cg_camera_data_t {
    vec3_t lastViewOrg;
    vec3_t lastViewAngles;
    float lastFov;
    int32_t lastViewTime;
    vec3_t tweenStartPos;
    vec3_t tweenStartAngles;
    float tweenStartFov;
    int32_t tweenStartTime;
    float tweenDuration;
    int32_t cameraType;
    int32_t cameraVehicleDefIndex;
    int32_t cameraVehiclePos;
    int32_t cameraClientNum;
    uint8_t missileCamInKillCam;
    vec3_t savedViewAngles;
    uint8_t turretExitNoTween;
    int32_t vehicleCameraReset;
    // inKillCam of the last frame: a change starts no blend.
    int32_t lastInKillCam;
    // The vehicle cameras: the vehicle's transposed orientation of the last frame, the last time
    // the player turned the camera, the smoothed spring distance and the chase distance's share
    // of its range.
    vec3_t vehicleCameraPrevAxis[3];
    int32_t vehicleCameraInputTime;
    float vehicleCameraSpring;
    float vehicleCameraRangeFrac;
};

// Where the last finished prediction ended.
// What the events of the previous player state were, so that each event plays once.
struct PlayerStateTransition {
    int32_t otherFlags;
    int32_t damageEvent;
    int16_t predictableEventSequence;
    int16_t predictableEventSequenceOld;
    int32_t predictableEvents[4];
    int16_t unpredictableEventSequence;
    int16_t unpredictableEventSequenceOld;
    int32_t unpredictableEvents[4];
};

struct cg_last_predicted_t {
    int32_t commandTime;
    vec3_t origin;
    vec3_t viewangles;
    PlayerStateTransition transition;
};

enum : int {
    CG_RECENT_VICTIMS = 8,
    CG_SONAR_SAMPLES = 60,
    CG_HIT_INDICATORS = 4,
    CG_DAMAGE_INDICATORS = 8,
};

struct cg_hit_indicator_t {
    int32_t time;
    vec3_t origin;
};

struct cg_damage_indicator_t {
    int32_t startTime;
    int32_t duration;
    float yaw;
};

// What the client game knows of one client from the snapshots: its looks, league and score.
struct cg_client_info_t {
    int32_t infoValid;
    int32_t presentInNextSnap;
    int32_t clientNum;
    char name[32];
    int32_t team;
    int32_t prevTeam;
    int32_t ffaTeam;
    int32_t clanAbbrevZV;
    uint64_t leagueTeamID;
    int32_t leagueDivisionID;
    uint64_t leagueSubdivisionID;
    int32_t leagueCacheValid;
    int32_t leagueSubdivisionRank;
    int32_t rank;
    int32_t prestige;
    int32_t needsRevive;
    uint32_t perks[2];
    uint64_t xuid;
    char clanAbbrev[8];
    int32_t ping;
    int32_t statusIcon;
    int32_t place;
    int32_t score;
    int32_t kills;
    int32_t deaths;
    int32_t wagerWinnings;
    // scoreboardColumns[5], downs, revives, headshots, assists, currentStreak.
    int32_t scoreWords[CG_SCORE_WORDS];
    const void *statusIconMaterial;
    const void *rankIcon;
    char model[CG_MODEL_NAME_SIZE];
    char attachModelNames[CG_CLIENT_ATTACHMENTS][CG_MODEL_NAME_SIZE];
    char attachTagNames[CG_CLIENT_ATTACHMENTS][CG_MODEL_NAME_SIZE];
    int32_t newModels;
    int32_t lastStandStartTime;
    int32_t turnedHumanTime;
    int32_t beingRevived;
    XAnimTree_s *pAnimTree;
    int32_t attachedVehEntNum;
    int32_t attachedVehSeat;
    // Set by the player's rocket-launcher shots.
    uint8_t rocketFired[2];
    int32_t UIVisibilityFlags;
    int32_t offhandWeaponVisible;
    // The held weapon's visibility: hidden by the torso animation, the offhand drawn, hidden by
    // world geometry, and when the next line-of-sight test is due.
    uint8_t weaponHiddenByAnim;
    uint8_t offhandShown;
    uint8_t weaponHiddenByGeometry;
    int32_t nextWeaponVisibilityCheck;
    // Turret mounting: the placement when the last blend began, the bone and time of the last
    // placement, and the blend's span (none while time is past its end).
    vec3_t turretOrigin;
    vec3_t turretAngles;
    int32_t turretBone;
    int32_t turretTime;
    int32_t turretBlendStart;
    int32_t turretBlendEnd;
    // The vision highlights: the infrared glow (0..1) and the sonar's ring of per-frame speed
    // samples with the origin of the last one.
    float infraredHeat;
    vec3_t sonarLastOrigin;
    float sonarSamples[CG_SONAR_SAMPLES];
    int32_t sonarIndex;
    // What the entity pass last placed the player's model with.
    float lerpMoveDir;
    float lerpLean;
    vec3_t playerAngles;
};

struct cg_actor_info_t {
    int32_t first;
    int32_t infoValid;
    int32_t presentInNextSnap;
    int32_t actorIndex;
    int32_t entityNum;
    char name[32];
    char model[CG_MODEL_NAME_SIZE];
    char attachModelNames[CG_CLIENT_ATTACHMENTS][CG_MODEL_NAME_SIZE];
    char attachTagNames[CG_CLIENT_ATTACHMENTS][CG_MODEL_NAME_SIZE];
    uint32_t attachIgnoreCollision;
    int32_t animScriptedAnim;
    int32_t newModels;
    XAnimTree_s *pAnimTree;
    // The animation state last played on the tree (the shared game's actor animation).
    AnimStateApplied animApplied;
};

struct CgameGlobals {
    int32_t clientNum;
    int32_t localClientNum;
    int32_t latestSnapshotNum;
    int32_t latestSnapshotTime;
    snapshot_t *snap;
    snapshot_t *nextSnap;
    // snap and nextSnap point into these; a new snapshot goes where snap is not.
    snapshot_t activeSnapshots[2];
    float frameInterpolation;
    int32_t frametime;
    int32_t time;
    int32_t oldTime;
    int32_t physicsTime;
    int32_t snapServerTime;
    int32_t nextSnapServerTime;
    // Bit n (word n / 32, mask 0x80000000 >> n % 32): entity n is in nextSnap.
    uint32_t nextSnapEntityBits[CG_ENTITY_BIT_WORDS];
    int32_t viewModelRefreshPending;
    int32_t migrationRestored;
    int32_t playerStateReset;
    // The frame's arguments.
    int32_t frameServerTime;
    int32_t demoType;
    int32_t cubemapShot;
    int32_t cubemapSize;
    int32_t renderScreen;
    int32_t isLoading;
    int32_t mapRestart;
    // Raised when the kill camera starts or ends and when a film jumps; the next frame empties the
    // impact marks.
    bool marksResetRequested;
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
    cpose_t viewModelPose;
    int32_t weaponEventMembers[3];
    uint8_t sonarActive;
    uint8_t demoCameraActive;
    uint8_t forcedSonar;
    uint8_t clientScriptsStarted;
    // The entity pass has run the client triggers once: queued client-field changes go out.
    uint8_t triggerPassRun;
    uint32_t shoutcasterListenMask;
    int32_t teamScores[CG_TEAM_COUNT];
    // The scoreboard: client numbers by place (18 for none) and the counts per team.
    int32_t teamClientBits[CG_TEAM_COUNT];
    int32_t sortedClients[CG_MAX_CLIENTS];
    int32_t numScores;
    int32_t teamCount[CG_TEAM_COUNT];
    int32_t teamPingSum[CG_TEAM_COUNT];
    int32_t selectedScoreRow;
    uint8_t sideHasMeat1;
    uint8_t sideHasMeat2;
    uint8_t sideHasMeat3;
    uint8_t initialPlayersConnected;
    int32_t talkFlags;
    int32_t scoreboardColumnTypes[MAX_SCOREBOARD_COLUMNS];
    int32_t bombTimer[2];
    int32_t matchUIVisibilityFlags;
    // The HUD widgets' own state (compass map placement, fades, markers, caches).
    CgHudGlobals hudState;
    // The entities mover trajectories move this frame.
    int32_t moversCount;
    int32_t movers[CG_MAX_MOVERS];
    // Whether the local player's entity is linked into the client world for a vehicle view.
    int32_t localPlayerEntityLinked;
    int32_t swimming;
    // The safe spectator camera: where the player last stood in normal movement, when, and the
    // last move of the view it made.
    int32_t safeSpectatorValidTime;
    vec3_t safeSpectatorValidOrigin;
    vec3_t safeSpectatorCorrection;
    bgs_t bgs;
    cg_scr_cam_t scrCam;
    cg_script_extra_cams_t scriptExtraCam;
    vec3_t extraCamOrigin;
    vec3_t extraCamAngles;
    cg_hit_count_t hitCount;
    // The time each HUD window group was last shown.
    int32_t menuNotifyTime[CG_MENU_NOTIFY_KINDS];
    char clientDvarText[1024];
    char clientDvarShortText[256];
    uint8_t timescaleChanged;
    // The server's world fog as last built (config string 10).
    float fog[17];

    // Prediction.
    int32_t lastPredictedSnapTime;
    cg_last_predicted_t lastPredicted;
    vec3_t predictedError;
    int32_t predictedErrorTime;
    int32_t stepTime;
    float stepOffset;
    float prevAimSpreadScale;
    int32_t adsViewErrorApplied;
    vec3_t adsViewErrorAngles;
    int32_t predictedVehicleEntity;
    int32_t lastLocalClientChanged;
    uint8_t zoomingIn;
    // Set by the camera code that places the view itself: no step smoothing this frame.
    uint8_t noStepSmoothing;

    // What client scripts set: the post-process stage, the poisoned flag and the footstep choices.
    CScrFilterState scriptFilters;
    uint8_t poisoned;
    CScrFootstepState scriptFootsteps;
    // What the multiplayer client scripts set.
    CScrMPState scriptMP;
    // The colour look-up volume bank, the look-up script index and the world-fog bank mask the
    // client scripts chose; a new client game starts with none.
    uint16_t lutVolumeActiveBank;
    uint16_t lutScriptIndex;
    uint16_t worldFogActiveBank;

    // The view.
    vec3_t refdefViewAngles;
    float bobCycle;
    float xyspeed;
    vec3_t kickAngles;
    vec3_t kickAVel;
    vec3_t swayAngles;
    vec3_t swayVelocity;
    vec3_t swayTarget;
    float landChange;
    int32_t landTime;
    int32_t damageTime;
    float v_dmg_pitch;
    float v_dmg_roll;
    cg_camera_data_t cameraData;
    uint8_t extraCamWeaponActive;
    int32_t editorCameraActive;
    vec3_t editorCameraOrigin;
    vec3_t editorCameraAngles;

    // The field of view.
    float altScopeFrac;
    int32_t altScopeLastTime;
    float baseTanHalfFovX;
    float baseTanHalfFovY;
    float zoomSensitivity;

    // Events and their handlers.
    int32_t invalidCmdHintTime;
    int32_t noExplosionMarks;
    int32_t recentVictimClientNums[CG_RECENT_VICTIMS];
    int32_t recentVictimTimes[CG_RECENT_VICTIMS];
    int32_t recentVictimIndex;
    int32_t lastAttackerClientNum;
    int32_t lastAttackerTime;
    cg_hit_indicator_t hitIndicators[CG_HIT_INDICATORS];
    // The client-only entity carrying the slide loop sound; null for none.
    centity_t *slideEntity;
    uint8_t weaponRaised;
    vec3_t viewModelSway[2];

    // Damage feedback and respawn.
    float v_dmg_kick;
    int32_t lastDamageTime;
    cg_damage_indicator_t damageIndicators[CG_DAMAGE_INDICATORS];
    int32_t respawnTime;
    Weapon lastOffhandWeapon;
    int32_t lastRespawnTeam;

    // Zombies: the intro is ready to show, and the screen's loading hold has been let go.
    uint8_t introReady;
    uint8_t loadingHoldDone;

    // The view weapon: the shared view-weapon routine's kept state, the matrix the camera fills
    // and the placement overwrites, the gun angles the reticle reads and the sights bookkeeping.
    weaponViewState_t weaponView;
    // The idle-stance factor of the first-person view's aim offset, smoothed apart from the
    // view weapon's own.
    float viewOffsetIdleFactor;
    int32_t weaponViewReset;
    float weaponIdleClock;
    vec3_t viewWeaponAxis[3];
    vec3_t viewWeaponOrigin;
    vec3_t gunBaseAngles;
    float gunPitch;
    float gunYaw;
    float adsFracCopy;
    int32_t aimingIn;
    // The weapon whose view-model animations were last handled, and the fire simulation's flags:
    // shots are simulated, and which hand's fire animations the simulation started.
    Weapon viewModelAnimWeapon;
    uint8_t recentFire;
    uint8_t fireSimulated;
    uint8_t leftFireSimulated;
    uint8_t rightFireSimulated;
    // The stacked-fire counter: when its turn began and the angles it turns from and to.
    int32_t stackedFireStartTime;
    float stackedFireTargetAngle;
    float stackedFirePrevAngle;

    // Vision sets, the running shell shock and the ambient rooms.
    cg_vision_sets_t visionSets;
    cg_shellshock_t shellshock;
    cg_ambient_t ambient;

    // The weapon the player has selected, and the ceiling above the player (traced once a frame).
    Weapon weaponSelect;
    float ceilingHeight;
    int32_t ceilingHeightFrame;

    // The kill camera: its start, the entity it follows and how (kind and rest state), the
    // target it looks at, the per-frame poses of both, the easing after a change of entity, the
    // explosive camera's stop short of the target and the previous frame's final view.
    int32_t wasInKillCam;
    int32_t killCamFollowedEntityNum;
    int32_t killCamGoneEntityNum;
    int32_t killCamTargetEntityNum;
    int32_t killCamEntityRestState;
    int32_t killCamLerpEndTime;
    int32_t killCamStartTime;
    uint8_t killCamStarted;
    float killCamHeliZDist;
    float killCamHeliDist;
    float killCamHeliZTargetOffset;
    vec3_t killCamEntityOrigin;
    vec3_t killCamEntityAngles;
    vec3_t killCamTargetOrigin;
    uint8_t killCamPrevBombOriginValid;
    vec3_t killCamPrevBombOrigin;
    int32_t killCamVehicleDefIndex;
    int32_t killCamStoppedTime;
    float killCamStoppedDecelTime;
    vec3_t killCamStoppedOrigin;
    vec3_t killCamStoppedVel;
    vec3_t killCamPrevViewAngles;
    vec3_t killCamPrevViewOrigin;

    // The missile camera's jitter, the remote view steered by the player and the view as it
    // was before the view model's camera tag moved it.
    int32_t missileJitterTime;
    float missileJitterFreq[3];
    float missileJitterAmp[3];
    int32_t remoteViewReset;
    vec3_t remoteViewAngles;
    vec3_t remoteViewOrigin;
    vec3_t viewModelCameraAxis[3];
    vec3_t viewModelCameraOrigin;
};

struct cg_vote_state_t {
    int32_t time;
    int32_t yes;
    int32_t no;
    char text[CG_VOTE_STRING_SIZE];
};

// One player of the server's list (config strings 323 .. 340): player id, platform address,
// NAT type, local network id and platform id.
struct cg_player_info_t {
    uint8_t valid;
    uint64_t xuid;
    char address[80]; // the platform address, 74 hexadecimal digits
    int32_t natType;
    char networkId[32];
    char platformId[64];
};

struct CgameStatic {
    int32_t viewX;
    int32_t viewY;
    int32_t viewWidth;
    int32_t viewHeight;
    float viewAspect;
    // The viewport as fractions of the screen.
    float viewRect[4];
    int32_t serverCommandSequence;
    int32_t processedSnapshotNum;
    int32_t localServer;
    int32_t maxclients;
    int32_t privateClients;
    char hostName[256];
    char gametype[32];
    char mapname[32];
    int32_t configString12;
    cg_vote_state_t vote;
    char mappath[CG_PATH_SIZE];
    char secondPath[CG_PATH_SIZE];
    int32_t configString22;
    XModel *gameModels[CG_GAME_MODELS];
    FxEffectDef *fxs[CG_EFFECTS];
    FxEffectDef *grenadeFx[CG_GRENADE_FX];
    int32_t grenadeFxCount;
    shellshock_parms_t holdBreathShock;
    float compassWindow[3];
    // The shared game's records of the player corpses (entities 18 .. 21).
    clientinfo_t corpseinfo[CG_MAX_CLIENT_CORPSES];
    cg_actor_info_t actorCorpseInfo[CG_MAX_ACTOR_CORPSES];
    // The chat ring: cg_chatHeight lines; teamChatPos lines written, the first shown at
    // teamLastChatPos.
    char teamChatMsgs[CG_CHAT_LINES][CG_CHAT_LINE_SIZE];
    int32_t teamChatMsgTimes[CG_CHAT_LINES];
    int32_t teamChatPos;
    int32_t teamLastChatPos;
    // Inverted by every entity pass: an entity handled in this pass carries it.
    uint8_t frameParity;
    cg_player_info_t playerInfos[CG_MAX_CLIENTS];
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

// The globals of the running client game of a local client (asserted).
CgameGlobals *CG_GetRunningLocalClientGlobals(int localClientNum);

// Player-state bits the prediction, the view and its cameras read.
enum : uint32_t {
    // otherFlags: the view follows another player (spectating).
    CG_OTHERFLAGS_FOLLOWING = 1u << 1,
    // linkFlags: the view is linked to what the player rides.
    CG_LINKFLAGS_LINKED_VIEW = 1u << 2,
    // weapFlags: the camera spike is out; the weapon's extra camera moves with it.
    CG_WEAPFLAGS_CAMERA_SPIKE = 0x800000u,
};

// Bits of centity_t::flags.
enum : uint32_t {
    CENT_FLAG_NEXT_VALID = 1u << 1,
    CENT_FLAG_SPAWN_NOTIFIED = 1u << 11,
    CENT_FLAG_RAGDOLL_SETTLED = 1u << 25,
    // A single client flag was set or cleared since the entity pass last announced them.
    CENT_FLAG_CLIENT_FLAG_SET = 1u << 26,
    CENT_FLAG_PROCESSED = 1u << 27,
    CENT_FLAG_PARITY = 1u << 28,
    CENT_FLAG_CLIENT_TRIGGER = 1u << 18,
    CENT_FLAG_TRIGGER_TOUCH_SCRIPT = 0x200000u,
};
