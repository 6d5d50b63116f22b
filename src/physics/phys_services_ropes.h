#pragma once
// What the collision map asks of the rope system before it exists: its three counters of the
// map's ropes, which the game start sets from the map's constraints and the game end clears, and
// the rope record, of which the dynamic entities allocate one array per map.
#include <cstdint>

struct Material;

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
