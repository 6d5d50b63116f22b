#pragma once
// Vehicles a player drives through player movement: the dispatch by vehicle type, the vehicle's
// move record and ground trace, the slide moves of ground vehicles, the wheeled and tank control
// models, ground alignment, and the copy of the vehicle state into the vehicle's entity state.
// Helicopters are in bg_helicopter.
#include <cstdint>

#include "bgame/bg_pmove.h"
#include "qcommon/cm_traceresults.h"
#include "universal/q_shared.h"

struct CollmapGeomList;
struct dvar_t;
struct entity_state_t;
struct VehicleDef;
struct XAnimTree_s;

enum : int {
    NUM_VEHICLE_WHEELS = 6,
    VEHICLE_CONTENTS_GROUND = 0x2810211,
    VEHICLE_CONTENTS_HELICOPTER = 0x2800491,
    VEH_STATE_HOVER_GROUND = 0x2,
    VEH_STATE_PLAYER_MOVED = 0x4,
    VEH_STATE_AIRBORNE = 0x10,
};

struct vehicle_move_t {
    int32_t entityNum;
    vec3_t origin;
    vec3_t angles;
    vec3_t velocity;
    vec3_t angVelocity;
    vec3_t startOrigin;
    vec3_t startAngles;
    vec3_t localVelocity;
    vec2_t tilt;
    vec2_t tiltVelocity;
    vec3_t mins;
    vec3_t maxs;
    float targetHeightDelta;
    float lastGroundHeight;
    int32_t contentMask;
    vec3_t groundNormal;
};

struct vehicle_ground_trace_t {
    TraceResults trace;
    vec3_t endPos;
    bool hit;
    bool groundPlane;
    bool walking;
};

// One side's view of the vehicle a player drives; row 0 the client's, row 1 the server's.
struct bgVehicleHandler_t {
    VehicleDef *(*vehicle)(int localClientNum, const player_state_t *ps);
    bool (*wheel)(int localClientNum, const vehicle_move_t *move, int wheel, vec3_t outPos);
    void *(*physics)(int localClientNum, const player_state_t *ps);
    void *(*collisionMap)(int localClientNum, int entityNum);
};

extern bgVehicleHandler_t bgVehicleHanders[PMOVE_HANDLER_COUNT];

void BG_VehicleMove(pmove_t *pm, pml_t *pml);
// vehanim_enable and vehanim_debug (the seat animations of client prediction).
void BG_RegisterVehicleAnimDvars();
extern const dvar_t *vehanim_enable;
// The root motion of a player animation of the side's shared-game state at the time the tree
// plays it; no motion for an index outside the animations.
void BG_GetVehicleAnimDelta(unsigned int animIndex, const XAnimTree_s *tree, float *rotQuat, vec3_t translation);
// The driven definition; null when the side has none (then nothing moves).
VehicleDef *BG_GetVehicleDefForPmove(const pmove_t *pm);
bool BG_GetVehicleWheelPos(const pmove_t *pm, const vehicle_move_t *move, int wheel, vec3_t out);
void BG_GetVehicleBounds(const pmove_t *pm, const VehicleDef *def, vec3_t mins, vec3_t maxs);
void BG_VehicleClipVelocity(const vec3_t in, const vec3_t normal, vec3_t out);
void BG_VehicleStateToEntityState(int localClientNum, const player_state_t *ps, entity_state_t *es, uint8_t handler);

// Shared with the helicopter.
void BG_VehicleLoadMove(const player_state_t *ps, vehicle_move_t *move, int contentMask);
// Origin, angles, velocity and tilt back into the driver's vehicle state.
void BG_VehicleStoreMove(player_state_t *ps, const vehicle_move_t *move);
void BG_VehicleGroundTrace(pmove_t *pm, vehicle_move_t *move, vehicle_ground_trace_t *out);
// A vehicle's convex shape slid through one step under gravity 800 in its own collision context
// (found or made for key); origin and velocity are updated. Whether anything blocked it.
struct vehicle_gjk_slide_t {
    const void *key;
    bool isServer;
    // The shape: the model's collision map when the definition asks for it (collisionMap, null when
    // the model has none), else the cylinder from the bounds.
    const VehicleDef *def;
    const CollmapGeomList *collisionMap;
    int passEntityNum;
    int contentMask;
    const float *mins;
    const float *maxs;
    float *origin;
    float *velocity;
};
bool BG_VehicleGjkSlideMove(const vehicle_gjk_slide_t *slide, bool gravity, float time);
bool BG_VehicleSlideMove(pmove_t *pm, const VehicleDef *def, vehicle_move_t *move,
                         const vehicle_ground_trace_t *ground, bool gravity, float time);
bool BG_VehicleAlignToGround(pmove_t *pm, const VehicleDef *def, vehicle_move_t *move,
                             const vehicle_ground_trace_t *ground, float time);
void BG_WheeledVehicleMove(pmove_t *pm, pml_t *pml);
void BG_TankMove(pmove_t *pm, pml_t *pml);

// Helicopters.
void BG_HelicopterMove(pmove_t *pm, pml_t *pml);
void BG_HelicopterScaleInput(float *forward, float *right, float *up);
// The vertical stick -127..127: ground hugging, the up and down buttons, or the height keeper.
int BG_HelicopterVerticalInput(pmove_t *pm, const VehicleDef *def, vehicle_move_t *move);
void BG_HelicopterUpdateQuadRotor(const player_state_t *ps, entity_state_t *es, const VehicleDef *def);
void BG_HelicopterQuadRotorArms(const VehicleDef *def, const vec3_t velocity, const vec3_t angles,
                                const vec3_t angVelocity, entity_state_t *es, float scale);
// The tilt spring of one axis over dt; clamps the tilt to -1..1 and stops a rate pushing outward.
void BG_HelicopterTiltSpring(float *tilt, float *rate, float target, float speed, float momentum, float dt);
