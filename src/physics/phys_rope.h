#pragma once
// Ropes: chains of particles moved by Verlet integration, held by distance constraints and
// pinned by anchors, simulated and drawn by the client game. The server's part is the game-state
// block naming the game entities the map's ropes hang from. The dynamic entities allocate the
// rope array per map; the game start sets the three counters of the map's ropes and the game end
// clears them.
#include <cstdint>

#include "universal/q_shared.h"

struct Material;
struct msg_t;

enum : int {
    ROPE_COUNTER_COUNT = 3,
};

extern int32_t g_ropeCounters[ROPE_COUNTER_COUNT];

enum : int {
    ROPE_MAX_PARTICLES = 25,
    ROPE_MAX_CONSTRAINTS = 30,
    ROPE_MAX_ENTITY_ANCHORS = 3,
    ROPE_RENDER_POINTS = 50,
};

struct RopeParticle {
    float position[3];
    float previous[3];
    float lastFree[3];
    uint32_t flags;
};

struct RopeConstraint {
    float point[3];
    int32_t type;
    int32_t id;
    int32_t tag;
    uint8_t particleA;
    uint8_t particleB;
};

struct RopeRenderBuffer {
    int32_t count;
    float points[ROPE_RENDER_POINTS][3];
};

// One simulated rope: a chain of particles held by distance constraints, pinned by anchors.
struct Rope {
    RopeParticle particles[ROPE_MAX_PARTICLES];
    RopeConstraint constraints[ROPE_MAX_CONSTRAINTS];
    int32_t entityAnchors[ROPE_MAX_ENTITY_ANCHORS];
    int32_t m_num_particles;
    int32_t m_num_constraints;
    int32_t entityAnchorCount;
    int32_t renderCount;
    RopeRenderBuffer renderBuffers[2];
    int32_t currentRenderBuffer;
    float mins[3];
    float maxs[3];
    float start[3];
    float end[3];
    int32_t inUse;
    int32_t visible;
    uint32_t m_flags;
    Material *m_material;
    float segmentLength;
    float length;
    float width;
    float slack;
    float forceScale;
    int32_t breakHits;
    int32_t updateCount;
    int32_t restCount;
    int32_t userValue;
    int32_t lightingHandle;
};

enum : uint32_t {
    ROPE_FLAG_COLLIDE = 0x1,
    ROPE_FLAG_ASLEEP = 0x2,
    ROPE_FLAG_MAY_SLEEP = 0x4,
    ROPE_FLAG_SETTLE = 0x8,
    ROPE_FLAG_ALWAYS_UPDATE = 0x40,
    ROPE_FLAG_NO_WIND = 0x80,
    ROPE_FLAG_FIXED_RENDER_COUNT = 0x100,
    ROPE_FLAG_NEAR_VIEWER = 0x200,
    ROPE_FLAG_STRONG_WIND = 0x400,
};

enum : int32_t {
    ROPE_CONSTRAINT_DISTANCE = 0,
    ROPE_CONSTRAINT_WORLD = 1,
    ROPE_CONSTRAINT_DYNENT = 2,
    ROPE_CONSTRAINT_ENTITY = 3,
};

enum : int {
    ROPE_MAX_ENTITY_ANCHOR_ROPES = 10,
};

enum : uint32_t {
    ROPE_PARTICLE_ON_FLOOR = 0x1,
    ROPE_PARTICLE_TOUCHING = 0x2,
};

// What one frame of the ropes is seen from: the first active local client and, when it has one,
// its view (axis: forward, then two directions across it), by which far ropes get fewer points.
struct RopeView {
    int localClientNum;
    bool hasView;
    vec3_t origin;
    vec3_t axis[3];
};

bool Rope_IsValid(int index);
// "disable_rope" and "debug_rope", with the game's dvars.
void Rope_RegisterDvars();
// Binds the map's rope array and clears every rope the map's rope entities own.
void Rope_InitAll();
int Rope_GetInUseCount();
int Rope_ParticleCountForLength(float length);
void Rope_Create(int index, const vec3_t start, const vec3_t end, float length, float slack, float width,
                 float forceScale, int userValue);
void Rope_Setup(int index, const vec3_t start, const vec3_t end, float length, float slack, float width,
                float forceScale, int userValue, int numParticles);
void Rope_AddParticle(int index, const vec3_t position);
int Rope_GetNumParticles(int index);
void Rope_AddConstraint(int index, int particle, const vec3_t point, int id, int tag, int type);
void Rope_AddDynEntAnchor(int index, int particle, const vec3_t offset, int dynEntId);
void Rope_AddEntityAnchor(int index, int particle, const vec3_t offset, int entnum, int tag);
void Rope_RemoveAnchors(int index, int particle);
void Rope_Clear(int index);
void Rope_Wake(int index);
void Rope_SetFlags(int index, uint32_t bits, bool on);
void Rope_SetMaterial(int index, Material *material);
Rope *Rope_Get(int index);
// The point at t (0 to 1) of the curve through the particles; nothing without particles.
void Rope_GetPosition(int index, float t, vec3_t out);
// Pre-simulates a new rope until it rests (at most 1,000 updates).
void Rope_Settle(int index);
// A bullet's segment: ropes it passes through are pushed, and those with break hits left lose one.
void Rope_Trace(const vec3_t start, const vec3_t end);
// An explosion: visible ropes within 1.5 x the outer radius wake and are pushed away.
void Rope_RadiusImpulse(const vec3_t origin, float innerRadius, float outerRadius, float innerDamage,
                        float outerDamage);
// The visibility test: visible when an active local client's view lies within 8,000 of the rope's
// first-to-last segment and its frustum holds it; near (0x200) within 1,600.
void Rope_CheckVisible(Rope *rope);
// One frame of one rope: visibility, simulation while awake (with the world and the people in it
// while it collides), render points.
void Rope_UpdateInternal(int index, const RopeView &view);
// Once per client frame: the ropes of the first active local client move when time went on.
void Rope_Update(int localClientNum, int time);
// Hands the renderer the visible ropes of the frame.
void Rope_Render(int localClientNum);
// The render points of the rope into its other buffer: three per particle, fewer for a rope that
// looks short from the view (at least six).
void Rope_BuildRenderPoints(Rope *rope, const RopeView *view);
// A Verlet step of one particle with an impulse added.
void Rope_PushParticle(Rope *rope, int particle, const vec3_t impulse);

// The game-state block: per map rope, per end hanging from a game entity, that entity's number.
void Rope_WriteGameState(msg_t *msg);
// The anchors the client's ropes hang from, in the game state's order: a theater clip's game state.
void Rope_WriteDemoStates(msg_t *msg);
// The client's reading of that block into the map's rope ends, after which the map's ropes are
// made; a number that names no entity becomes -1 and a short message leaves the remaining ends
// at -1.
void Rope_ParseGameState(msg_t *msg, int localClientNum);
