#pragma once
// Player movement: one user command turned into a new player state, run by the server game for
// every command of every client and by the client's prediction on a copy, so both reach the same
// result. The command is cut into steps of at most 66 ms; each step applies the input
// restrictions, the timers, the move of the player's movement type and the blocked-move
// correction. The side (client 0, server 1) reaches its world through its row of pmoveHandlers.
#include <cstdint>

#include "bgame/bg_dtp.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_jump.h"
#include "bgame/bg_landing.h"
#include "bgame/bg_mantle.h"
#include "bgame/bg_player_state.h"
#include "bgame/bg_slidemove.h"
#include "bgame/bg_animscript.h"
#include "bgame/bg_player_view.h"
#include "riotshield/bg_riotshield.h"
#include "bgame/bg_sprint.h"
#include "bgame/bg_stance.h"
#include "bgame/bg_user_cmd.h"
#include "qcommon/cm_traceresults.h"
#include "universal/com_surfacetypes.h"
#include "universal/q_shared.h"

struct VehicleDef;
struct pmove_t;

enum : int {
    PMOVE_HANDLER_CLIENT = 0,
    PMOVE_HANDLER_SERVER = 1,
    PMOVE_HANDLER_COUNT = 2,
    MAXTOUCH = 32,
    MAX_GLASS_ID = 1000,
    PMOVE_STEP_MAX_MSEC = 66,
    PMOVE_LOST_TIME_MAX_MSEC = 150,
    PMOVE_MSEC_MAX = 200,
    PMOVE_SLOPE_SAMPLES = 30,
    // Players are the entity numbers below 18.
    PMOVE_MAX_CLIENTS = 18,
    MOVER_RIDE_MSEC = 2000,
};

// Command buttons by number.
enum : int {
    BUTTON_NUM_ATTACK = 0,
    BUTTON_NUM_SPRINT = 1,
    BUTTON_NUM_MELEE = 2,
    BUTTON_NUM_RELOAD = 4,
    BUTTON_NUM_5 = 5,
    BUTTON_NUM_LEAN_LEFT = 6,
    BUTTON_NUM_LEAN_RIGHT = 7,
    BUTTON_NUM_PRONE = 8,
    BUTTON_NUM_CROUCH = 9,
    BUTTON_NUM_JUMP = 10,
    BUTTON_NUM_ADS = 11,
    BUTTON_NUM_12 = 12,
    BUTTON_NUM_14 = 14,
    BUTTON_NUM_15 = 15,
    BUTTON_NUM_NIGHTVISION = 18,
    BUTTON_NUM_LEFT_ATTACK = 24,
    BUTTON_NUM_LOCATION_SELECTION = 29,
    BUTTON_NUM_VEHICLE_ATTACK = 34,
    BUTTON_NUM_VEHICLE_ATTACK2 = 35,
    BUTTON_NUM_DIVE = 44,
};

enum pmtype_t : int {
    PM_NORMAL = 0,
    PM_NORMAL_LINKED = 1,
    PM_NOCLIP = 2,
    PM_UFO = 3,
    PM_TYPE4 = 4,
    PM_SPECTATOR = 5,
    PM_FROZEN = 6,
    PM_LASTSTAND = 7,
    PM_REVIVEE = 8,
    PM_LASTSTAND_TRANSITION = 9,
    PM_DEAD = 10,
    PM_DEAD_LINKED = 11,
};

// pm_flags.
enum : int {
    PMF_PRONE = 0x1,
    PMF_DUCKED = 0x2,
    PMF_MANTLE = 0x4,
    PMF_LADDER = 0x8,
    PMF_SIGHT_AIMING = 0x10,
    PMF_BACKWARDS_RUN = 0x20,
    PMF_WALKING = 0x40,
    PMF_TIME_HARDLANDING = 0x80,
    PMF_TIME_KNOCKBACK = 0x100,
    PMF_PRONEMOVE_OVERRIDDEN = 0x200,
    PMF_FROZEN = 0x400,
    PMF_FROZEN_HARD = 0x800,
    PMF_NO_PRONE = 0x1000,
    PMF_LADDER_FALL = 0x2000,
    PMF_JUMPING = 0x4000,
    PMF_SPRINTING = 0x8000,
    PMF_SHELLSHOCKED = 0x10000,
    PMF_MELEE_CHARGE = 0x20000,
    PMF_NO_SPRINT = 0x40000,
    PMF_NO_JUMP = 0x80000,
    PMF_SCRIPTED_ANIM = 0x100000,
    PMF_DIVING = 0x200000,
    PMF_SLIDING = 0x400000,
    PMF_STAND_DISABLED = 0x800000,
    PMF_CROUCH_DISABLED = 0x1000000,
    PMF_PRONE_DISABLED = 0x2000000,
    PMF_LADDER_FOOTSTEP = 0x4000000,
    PMF_TIME_WORLD = 0x8000000,
    PMF_ICE = 0x40000000,
};

// otherFlags: the state shown is another client's (a spectator following), the player is in
// play, and the zombies after-life, which lowers gravity in the air.
enum : int {
    POF_OTHER_CLIENT = 0x2,
    POF_IN_PLAY = 0x4,
    POF_AFTERLIFE = 0x20,
};

// Stances of PM_GetEffectiveStance.
enum : int {
    PM_EFF_STANCE_DEFAULT = 0,
    PM_EFF_STANCE_PRONE = 1,
    PM_EFF_STANCE_DUCKED = 2,
};

// View-height targets.
enum : int {
    PRONE_VIEWHEIGHT = 11,
    LASTSTAND_VIEWHEIGHT = 22,
    CROUCH_VIEWHEIGHT = 40,
};

// The player trace's contents: every mask given to it lies inside this one.
enum : int {
    PLAYER_TRACE_CONTENTS_ALLOWED = 0x3818813,
    CONTENTS_PLAYERCLIP_MASK = 0x2000000 | 0x8000,
};

// Surface flags of a trace.
enum : int {
    SURF_NODAMAGE = 0x1,
    SURF_SLICK = 0x2,
    SURF_LADDER = 0x8,
    SURF_NOSTEPS = 0x2000,
    SURF_TYPE_WATER = 20,
};

struct pmove_t {
    player_state_t *ps;
    user_cmd_t cmd;
    user_cmd_t oldcmd;
    int32_t tracemask;
    int32_t numtouch;
    int32_t touchents[MAXTOUCH];
    int32_t numglasstouch;
    int32_t glasstouch[MAXTOUCH];
    vec3_t mins;
    vec3_t maxs;
    float xyspeed;
    float slope;
    float slopeAverage;
    int32_t slopeIndex;
    float slopeSamples[PMOVE_SLOPE_SAMPLES];
    int32_t proneChange;
    bool mantleStarted;
    vec3_t mantleEndPos;
    int32_t mantleDuration;
    int32_t stepTime;
    float stepChange;
    int32_t vehicleResult;
    uint8_t handler;
    int32_t localClientNum;
    gjk_collision_client_t *playerCollision;
    // Scratch owned by the record; the caller clears only the fields above.
    gjk_collision_client_t collisionClient;
    IgnoreEntParams traceParams;
};

struct pml_t {
    vec3_t forward;
    vec3_t right;
    vec3_t up;
    float frametime;
    int32_t msec;
    int32_t walking;
    int32_t groundPlane;
    int32_t almostGroundPlane;
    TraceResults groundTrace;
    float impactSpeed;
    vec3_t previous_origin;
    vec3_t previous_velocity;
    int32_t holdrand;
};

// One side's callbacks; row 0 the client game's, row 1 the server game's. A null slot is skipped
// by the callers that allow it.
struct pmoveHandler_t {
    void (*trace)(TraceResults *results, const vec3_t start, const vec3_t mins, const vec3_t maxs, const vec3_t end,
                  int passEntityNum, int contentMask, IgnoreEntParams *params);
    void (*playerEvent)(int entityNum, int event);
    bool (*getEntityOrigin)(int localClientNum, int entityNum, vec3_t outOrigin, vec3_t outAngles);
    bool (*getEntityVelocity)(int localClientNum, int entityNum, vec3_t outVelocity);
    bool (*getVehicleInfo)(int localClientNum, int entityNum, VehicleDef **outDef);
    void (*linkToParent)(int entityNum, int parentEntityNum, int flags);
    Weapon (*getViewWeapon)(const player_state_t *ps);
    void (*setVehDriverInputs)(int localClientNum, player_state_t *ps, const user_cmd_t *cmd);
    bool (*canStandOn)(int localClientNum, int entityNum);
};

extern pmoveHandler_t pmoveHandlers[PMOVE_HANDLER_COUNT];

// The movement of one user command, including the ride on a mover: the one entry the server game
// and the prediction call. The caller fills ps, cmd, oldcmd, tracemask, handler and
// localClientNum and clears the rest of the record up to playerCollision.
void BG_PlayerMove(pmove_t *pm);
// Cuts the command into steps of at most 66 ms, no more than 150 ms of lost time in all.
void Pmove(pmove_t *pm);
// One step up to cmd.serverTime.
void PmoveStep(pmove_t *pm);

void PM_DropTimers(player_state_t *ps, pml_t *pml);
void PM_ToggleNightVision(pmove_t *pm);
void PM_UpdateSlowWalkFlag(pmove_t *pm);
// When on a ladder: off it, with no re-grab.
void PM_LeaveLadder(player_state_t *ps);

// Button k of the command: bit 0x80000000 >> (k % 32) of word k / 32.
bool PM_ButtonDown(const user_cmd_t *cmd, int button);
void PM_ClearButton(user_cmd_t *cmd, int button);
void PM_SetButton(user_cmd_t *cmd, int button);
bool PM_PlayerOrWeaponHasPerk(const player_state_t *ps, int perkIndex);
void PM_AddEvent(player_state_t *ps, int newEvent);
// The world, duplicates and entries past the 32nd are not added.
void PM_AddTouchEnt(pmove_t *pm, int entityNum);
void PM_AddTouchGlass(pmove_t *pm, int glassId);
void PM_ClipVelocity(const vec3_t in, const vec3_t normal, vec3_t out);
// Turns a velocity along a ground plane keeping its length.
void PM_ProjectVelocity(const vec3_t in, const vec3_t normal, vec3_t out);
int PM_GetEffectiveStance(const player_state_t *ps);
// The held weapon freezes movement while it fires or strikes.
bool PM_WeaponFreezesMovement(const player_state_t *ps);

// The player's sweep: the convex-shape trace in collision mode 1, otherwise the side's trace with
// the player-clip retry and the breakable-glass clip.
void PM_playerTrace(pmove_t *pm, TraceResults *results, const vec3_t start, const vec3_t mins, const vec3_t maxs,
                    const vec3_t end, int passEntityNum, int contentMask);
// The side's trace alone. The physics world is told of the swept box with notifyContents, or with
// the trace's own mask when that is -1.
void PM_trace(pmove_t *pm, TraceResults *results, const vec3_t start, const vec3_t mins, const vec3_t maxs,
              const vec3_t end, int passEntityNum, int contentMask, int notifyContents = -1);
bool PM_PositionFits(const vec3_t start, const vec3_t mins, const vec3_t maxs, pmove_t *pm, const vec3_t end,
                     int contentMask);
// Traces counted per side (statistics).
int PM_GetTraceCount(int handler);

// Ground contact, friction, acceleration and speed scales.
void PM_SetWaterLevel(pmove_t *pm);
int PM_GetWaterLevelForHeight(const player_state_t *ps, float waterHeight);
int PM_GroundSurfaceType(const player_state_t *ps, const pml_t *pml);
// Whether a hit surface counts as floor: marked so, or flat enough.
bool PM_TraceWalkable(const TraceResults *trace);
void PM_GroundTrace(pmove_t *pm, pml_t *pml);
bool PM_CorrectAllSolid(TraceResults *trace, pmove_t *pm, pml_t *pml);
void PM_GroundTraceMissed(pmove_t *pm, pml_t *pml);
void PM_Friction(pmove_t *pm, player_state_t *ps, pml_t *pml);
float PM_MeleeChargeFriction(pmove_t *pm, pml_t *pml);
void PM_Accelerate(player_state_t *ps, const vec3_t wishdir, pml_t *pml, float wishspeed, float accel);
void PM_SlickAccelerate(pml_t *pml, player_state_t *ps);
float PM_CmdScale(const player_state_t *ps, const user_cmd_t *cmd);
float PM_CmdScale3D(const player_state_t *ps, float forward, float right, float up);
float PM_CmdScaleWalk(pmove_t *pm, const user_cmd_t *cmd);
// The held weapon's share of the walk scale (the sight's scale while aiming, walking or aiming prone).
float PM_WalkWeaponScale(pmove_t *pm, bool proneAim);
float PM_GetStanceSpeedScale(pmove_t *pm);
float PM_GetWeaponMoveSpeedScale(pmove_t *pm, Weapon weapon);
float PM_DamageScale(int damageTimer);

// Movement modes.
void PM_WalkMove(pmove_t *pm, pml_t *pml);
void PM_AirMove(pmove_t *pm, pml_t *pml);
void PM_WaterMove(pmove_t *pm, pml_t *pml);
void PM_LadderMove(pml_t *pml, pmove_t *pm);
void PM_NoclipMove(pmove_t *pm, pml_t *pml);
void PM_UfoMove(pmove_t *pm, pml_t *pml);
void PM_SpectatorMove(pml_t *pml, pmove_t *pm);
// Grabs or leaves ladders before the move.
void PM_CheckLadderMove(pml_t *pml, pmove_t *pm);
// movementDir for the animations.
void PM_SetMovementDir(pmove_t *pm, pml_t *pml);
void PM_LastStandSlide(player_state_t *ps, pml_t *pml);
void PM_JetgunPush(pmove_t *pm, pml_t *pml);
void PM_PlayerPush(pmove_t *pm, pml_t *pml);

// Fills the collision client description of a player from its pmove record, per command.
void BG_InitPmoveTraceContext(pmove_t *pm, gjk_collision_client_t *outContext);

// Turns the command's two look-stick bytes into pitch and yaw changes over the frame time (ms)
// and adds them to the angles: 15 and 20 degrees per second at full deflection.
void BG_UpdateLookAngles(vec3_t angles, const user_cmd_t *cmd, int frameTimeMsec);
