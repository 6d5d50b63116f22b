#pragma once
// The two physics assets artists tune: a preset (mass, bounce, friction and the push, spread and
// float settings of one kind of physics object) and a constraint set (up to 16 constraints that
// join the parts of a model). Both keep the 32-bit layout fast files store them in; the collision
// map's constraint entities use the same constraint record.
#include <cstddef>
#include <cstdint>

struct Material;

struct PhysPreset {
    const char *name;
    int32_t flags;
    float mass;
    float bounce;
    float friction;
    float bulletForceScale;
    float explosiveForceScale;
    const char *extraName; // a second text the fast file carries; no info-file key sets it
    float piecesSpreadFraction;
    float piecesUpwardVelocity;
    int32_t canFloat;
    float gravityScale;
    float massOffset[3];
    float buoyancyMin[3];
    float buoyancyMax[3];
};
static_assert(sizeof(PhysPreset) == 84);
static_assert(offsetof(PhysPreset, extraName) == 28);

enum : int {
    PHYS_CONSTRAINT_SLOTS = 16,
};

// One constraint: its two ends (each a target kind, an index, a script-string entity name and a
// bone name), its placement and limits, and the handle of the live constraint.
struct PhysConstraint {
    uint16_t targetname; // script string
    int32_t type;
    int32_t targetKind1;
    int32_t targetIndex1;
    uint16_t targetEnt1; // script string
    const char *bone1Name;
    int32_t targetKind2;
    int32_t targetIndex2;
    uint16_t targetEnt2; // script string
    const char *bone2Name;
    float offset[3];
    float pos[3];
    float pos2[3];
    float dir[3];
    uint32_t flags;
    int32_t timeout;
    int32_t minHealth;
    int32_t maxHealth;
    float distance;
    float damp;
    float power;
    float shakeScale[3];
    float spinScale;
    float minAngle;
    float maxAngle;
    Material *material;
    void *handle;
    int32_t ropeIndex;
    int32_t centityNum[4];
};
static_assert(sizeof(PhysConstraint) == 168);
static_assert(offsetof(PhysConstraint, targetEnt1) == 16 && offsetof(PhysConstraint, bone1Name) == 20);
static_assert(offsetof(PhysConstraint, targetEnt2) == 32 && offsetof(PhysConstraint, bone2Name) == 36);
static_assert(offsetof(PhysConstraint, timeout) == 92 && offsetof(PhysConstraint, maxAngle) == 136);
static_assert(offsetof(PhysConstraint, material) == 140);

struct PhysConstraints {
    const char *name;
    uint32_t count; // constraints in use
    PhysConstraint data[PHYS_CONSTRAINT_SLOTS];
};
static_assert(sizeof(PhysConstraints) == 2696);
static_assert(offsetof(PhysConstraints, data) == 8);
