#pragma once
// The map's constraint entities while the dynamic entities load: the target records of ropes,
// info_nulls, script models and dynents, the constraints parsed into cm.constraints, their ends
// linked to the entities that name them, and the rope slots. Used by the loader, by the client's
// constraints and by the game's rope detach.
//
// Fields of the shared constraint record (DynEntityConstraint) as the dynents use them: targetKind
// and targetIndex and targetEnt are an end's kind, id and name; offset the light's position in
// the end-1 dynent; pos and pos2 the anchors; dir the hinge axis angles or the light direction;
// minHealth the damage the end-1 dynent may take; distance the length; power the rope's force
// scale; spinScale the rope's length scale; minAngle the hinge's lower limit or the rope's width;
// centityNum the light's client entity per local client.
#include <cstdint>

#include "DynEntity/dynent.h"
#include "qcommon/cm_entity_block.h"

// The handle of a constraint whose creation is under way (or failed for good on this map).
inline void *const CONSTRAINT_IN_PROGRESS = reinterpret_cast<void *>(1);

enum : int32_t {
    DYNENT_CONSTRAINT_END_WORLD = 0,
    DYNENT_CONSTRAINT_END_DYNENT = 1,
    DYNENT_CONSTRAINT_END_SCRIPT = 2,
};

enum : int {
    DYNENT_TARGETS_ROPE = 0,
    DYNENT_TARGETS_INFO_NULL = 1,
    DYNENT_TARGETS_SCRIPT_MODEL = 2,
    DYNENT_TARGETS_DYNENT = 3,
    DYNENT_TARGET_LIST_COUNT = 4,
    DYNENT_MAX_ROPES = 300,
    DYNENT_EXTRA_ROPES = 32,
};

// One constraint entity as the map gives it.
struct DynEntConstraintSpawn {
    char classname[CM_ENTITY_PAIR_SIZE];
    char targetname[CM_ENTITY_PAIR_SIZE];
    char target[CM_ENTITY_PAIR_SIZE];
    char target2[CM_ENTITY_PAIR_SIZE];
    vec3_t origin;
    vec3_t angles;
    int health;
    float minAngle;
    float maxAngle;
    float damp;
    float length;
    float lengthScale;
    float forceScale;
    float width;
    int spawnflags;
    float timeout;
    char material[CM_ENTITY_PAIR_SIZE];
};

// An entity a constraint may name.
struct DynEntTargetRecord {
    char targetname[CM_ENTITY_PAIR_SIZE];
    char target[CM_ENTITY_PAIR_SIZE];
    char target2[CM_ENTITY_PAIR_SIZE];
    vec3_t origin;
    vec3_t angles;
};

void DynEnt_GatherTargets(const char *entityText);
// The records are kept only while the map loads.
void DynEnt_ReleaseTargets();
int DynEnt_GetTargetCount(int list);
const DynEntTargetRecord *DynEnt_GetTargets(int list);

void DynEnt_ParseConstraints(const char *entityText, DynEntConstraintSpawn *spawnRecords,
                             DynEntityConstraint *constraints, int count);
void DynEnt_ParseConstraint(DynEntityConstraint *constraint, const DynEntConstraintSpawn *record);
// Ties the constraints that name the entity to it; with slots, records up to four of them there.
bool DynEnt_LinkConstraints(const char *targetname, const vec3_t origin, const vec3_t angles, int32_t kind,
                            const DynEntConstraintSpawn *records, int count, int16_t *slots);
void DynEnt_GetConstraintWorldPositions(const DynEntityConstraint *constraint, vec3_t pos1, vec3_t pos2);

// After the definitions are sorted: dynent ends get their entities' absolute ids, script models
// take their ends, and the ropes get their lengths and slots.
void DynEnt_ResolveConstraintEnds(const DynEntConstraintSpawn *records, int count);
void DynEnt_SetupRopes();
// The rope index of the map's rope named so (a script string), -1 for none or one not set up.
int G_RopeIndexForName(unsigned int name);
