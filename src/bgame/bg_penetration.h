#pragma once
// Bullet penetration: the depth table read from "info/bullet_penetration_mp" (how far each
// penetration type goes through each surface type), the step that carries a bullet through the
// surface it hit, and the names of the impact types.
#include <cstdint>

#include "qcommon/cm_traceresults.h"
#include "universal/q_shared.h"

struct game_entity_t;

enum PenetrateType : int32_t {
    PENETRATE_TYPE_NONE = 0,
    PENETRATE_TYPE_SMALL = 1,
    PENETRATE_TYPE_MEDIUM = 2,
    PENETRATE_TYPE_LARGE = 3,
    PENETRATE_TYPE_COUNT = 4,
};

// One pellet of a hitscan shot, on the server and in the client's simulation alike: the entity
// its traces start from, the one they pass through, the damage left after penetration, the means
// of death, the tracer's origin, the current segment and the unit direction.
struct BulletFireParams {
    int32_t weaponEntIndex;
    int32_t ignoreEntIndex;
    float damageMultiplier;
    int32_t methodOfDeath;
    vec3_t origStart;
    vec3_t start;
    vec3_t end;
    vec3_t dir;
};
static_assert(sizeof(BulletFireParams) == 64);

// What one trace of a pellet hit. hitEnt is the server's entity (null on the client, which names
// the hit by the trace's hit id).
struct BulletTraceResults {
    TraceResults trace;
    game_entity_t *hitEnt;
    vec3_t hitPos;
    bool ignoreHitEnt;
    int32_t depthSurfaceType;
    uint32_t reserved[3];
};
static_assert(sizeof(BulletTraceResults) == 96);

// How far a penetration type goes through a surface type (0 for none).
float BG_GetSurfacePenetrationDepth(int penetrateType, int surfaceType);

// Reads the table once per process; a missing or malformed file is an ERR_DROP.
void BG_LoadPenetrationTables();
// The same from the file's key/value text (after its header), once per process.
void BG_LoadPenetrationTablesFromText(const char *text);
// Fills the table from the key/value text after the file's header.
void BG_ParsePenetrationTable(const char *text);
// Forgets the table so the next load reads the file again.
void BG_ClearPenetrationTables();
// The depth of a penetration type through a surface type; 0 for the default surface and for
// any pair outside the table (trace surface types are six bits wide).
float BG_GetPenetrationDepth(int penetrateType, int surfaceType);
// Moves the pellet's start past the surface of br; false when it only grazed a world surface.
bool BG_AdvanceBulletThroughSurface(BulletFireParams *bp, const BulletTraceResults *br, float depth);
const char *BG_GetImpactTypeName(int impactType);
