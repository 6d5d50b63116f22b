#pragma once
// One movement step of an actor: ground probe, walk and air moves, the step slide over stairs,
// gravity, the touched entities and the first blocking hit, footsteps and foliage sounds. Two
// collision back ends: the convex-shape slide (phys_ai_collision_mode 1) and plane clipping
// against capsule traces (0).
#include <cstdint>
#include <functional>

#include "bgame/bg_slidemove.h"
#include "qcommon/cm_traceresults.h"
#include "universal/q_shared.h"

enum aiphys_t : int32_t {
    AIPHYS_BAD = 0,
    AIPHYS_NORMAL = 1,
    AIPHYS_NORMAL_ANIM = 2,
    AIPHYS_NOCLIP = 3,
    AIPHYS_NOGRAVITY = 4,
    AIPHYS_ZONLY = 5,
    AIPHYS_MOVE_TO_POINT = 6,
    AIPHYS_SLIDE = 7,
};

enum : int {
    ACTOR_MAX_TOUCH_ENTS = 32,
    SLIDEMOVE_COMPLETE = 0,
    SLIDEMOVE_CLIPPED = 1,
    SLIDEMOVE_STUCK = 2,
};

enum : uint32_t {
    ACTOR_CLIP_MASK = 0x2820011,
    ACTOR_GEOM_CONTENTS = 0x2838013,
    ACTOR_CLIP_PLAYER_CLIP = 0x2000000,
};

struct actor_physics_t {
    vec3_t vOrigin;
    vec3_t vVelocity;
    uint16_t wGroundEntNum;
    int32_t iFootstepTimer;
    int32_t bOnGround;
    float fGroundNormalZ;
    uint32_t groundtype;
    vec3_t prevanimdelta;
    uint32_t bIsAlive;
    int32_t iEntNum;
    int32_t ePhysicsType;
    float fGravity;
    int32_t iMsec;
    vec3_t vMins;
    vec3_t vMaxs;
    uint8_t bSmallStep;
    uint32_t iClipMask;
    int32_t iFoliageSoundTime;
    int32_t iTouchEntCount;
    int32_t iTouchEnts[ACTOR_MAX_TOUCH_ENTS];
    int32_t iHitEntnum;
    vec3_t vHitPos;
    vec3_t vHitNormal;
    uint8_t bHitStuck;
    // Some trace of the last step hit something and turned the move aside; scripts read it as
    // "isdeflected".
    uint8_t bHitSomething;
    gjk_collision_client_t *pGjkContext;
    uint8_t tailFlag;
    int32_t stairsstate;
    int32_t tailValue;
    // The mode of the step the think moved (the move sets ePhysicsType back after it): the
    // footsteps of the noise pass count it. AIPHYS_BAD when the think moved no step.
    int32_t eStepType;
};

// The convex-shape slide's input for an actor: contacts are recorded in its physics record.
struct ai_gjk_slide_move_input_t : gjk_slide_move_input_t {
    void OnContact(const TraceResults &touched, const vec3_t point) override;

    actor_physics_t *physics = nullptr;
};

// Spawn values: zeroed, the entity's number and bounds, alive, 50 ms steps, the world below.
void Actor_InitPhysics(actor_physics_t *phys, int entnum, const vec3_t mins, const vec3_t maxs);
// The step; then the debug capsule and the entity's avoidance slot. 1 moved, 0 stuck. In
// collision mode 1 the caller holds a collision context (pGjkContext).
int Actor_RunPhysics(actor_physics_t *phys);
// The step with a collision context of its own, for callers outside the actor think.
int Actor_RunPhysicsWithContext(actor_physics_t *phys);
// Runs step inside a collision context of the body's own, begun at its origin.
void Actor_WithCollisionContext(actor_physics_t *phys, const std::function<void()> &step);
void Actor_InitGjkContext(actor_physics_t *phys, gjk_collision_client_t *context);
int Actor_Physics(actor_physics_t *phys);
// After the move: footstep events while alive, then foliage sounds.
void Actor_MovementNoise(actor_physics_t *phys);
// 1 when it raised the footstep event.
int Actor_FootstepEvents(actor_physics_t *phys);
void Actor_ClipVelocity(const vec3_t normal, const vec3_t in, vec3_t out, bool walkable, float overbounce);
void Actor_AddTouchEnt(actor_physics_t *phys, int entnum);
