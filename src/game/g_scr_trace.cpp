/*
 * Answers script questions about what lies along a line, in a box or under water. Each trace
 * function reads its arguments by position, picks a contents mask and runs one trace, then pushes
 * either a keyed result array through GScr_AddTraceResult or a single value. Yes-or-no sight
 * checks share SightLineClear, swept volumes share CapsuleTrace and the telefrag checks share
 * TelefragTest. Nothing is remembered between calls: a sight trace hands its blocker hint to the
 * script, which may pass it in again next time.
 */
#include "game/g_scr_trace.h"

#include <cmath>

#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "game/g_hitloc.h"
#include "game/g_local.h"
#include "game/g_scr_builtins.h"
#include "game/g_scr_const.h"
#include "game/g_scr_types.h"
#include "game/g_spawn.h"
#include "qcommon/cm_trace.h"
#include "qcommon/cm_traceresults.h"
#include "qcommon/cm_tracequery.h"
#include "qcommon/cm_world.h"
#include "server/sv_fx_visblocker.h"
#include "server/sv_world.h"
#include "universal/com_filters.h"
#include "universal/com_surfacetypes.h"
#include "universal/com_vector.h"
#include "universal/q_shared.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_SERVER;

// The contents masks of the traces, the script's physics flags and two limits. Each CHARACTERS
// mask is its PLAIN partner plus the bits 0x2008000, so a change to one of a pair usually belongs
// in the other too.
enum : int {
    GROUND_TRACE_CHARACTERS = 0x280ecb3,
    GROUND_TRACE_PLAIN = 0x806cb3,
    BULLET_PASSED_CHARACTERS = 0x280e033,
    BULLET_PASSED_PLAIN = 0x806033,
    SIGHT_PASSED_CHARACTERS = 0x2809803,
    SIGHT_PASSED_PLAIN = 0x801803,
    PLAYER_BULLET_MASK = 0x2000000,
    WORLD_TRACE_MASK = 0x10001,
    PLAYER_PHYSICS_MASK = 0x820011,
    PLAYER_SIGHT_MASK = 0x806823,
    HELI_TURRET_SIGHT_MASK = 0x3801,
    TELEFRAG_MASK = 0x2800000,
    PHYSICS_FLAG_SOLID = 0x1,
    PHYSICS_FLAG_CLIP = 0x2,
    PHYSICS_FLAG_WATER = 0x4,
    PHYSICS_FLAG_ONLY = 8,
    PHYSICS_SOLID_MASK = 0x280ec93,
    PHYSICS_CLIP_MASK = 0x211,
    PHYSICS_WATER_MASK = 0x20,
    PHYSICS_ONLY_MASK = 0x200,
    MAX_TELEFRAG_ENTITIES = 1024,
    // TelefragTest takes pm_type values from this one up as dead, so the order of those values
    // matters.
    PM_FIRST_DEAD_TYPE = 10,
};

constexpr float kWaterProbe = 200.0f;
constexpr float kDogEyeHeight = 24.0f;
// The cosine of about 45 degrees, which makes the sight cone about 90 degrees wide in all.
constexpr float kSightConeCos = 0.707f;
constexpr float kSightNearDistance = 100.0f;
// The player's box is 30 units square and 70 high, and starts at z = 0, so the origin it is added
// to is at the feet.
const vec3_t kPlayerMins = {-15.0f, -15.0f, 0.0f};
const vec3_t kPlayerMaxs = {15.0f, 15.0f, 70.0f};

// An argument that yields no entity becomes ENTITYNUM_NONE, so the trace leaves nothing out.
int IgnoredEntityNum(unsigned int index)
{
    const game_entity_t *ent = GScr_GetEntityValue(index);
    return ent ? ent->s.number : ENTITYNUM_NONE;
}

// True when the sight line hits nothing; hint carries the blocker found in and out.
bool SightLineClear(const vec3_t start, const vec3_t end, int ignore1, int ignore2, int mask, int *hint)
{
    IgnoreEntParams params;
    IgnoreEntParams_InitWithBase(&params, static_cast<uint32_t>(mask));
    IgnoreEntParams_SetParentAndChild(&params, ignore1, ignore2);
    return SV_SightTracePoint(hint, start, end, &params);
}

// Returns 0 for a clear line, otherwise the blocker hint, or 1 if the line is blocked but the hint
// is 0. A blocked line can therefore never be mistaken for a clear one. The hint is a copy, so the
// caller's value is unchanged.
int HintResult(const vec3_t start, const vec3_t end, int ignore, int mask, int hint)
{
    return SightLineClear(start, end, ignore, ENTITYNUM_NONE, mask, &hint) ? 0 : (hint ? hint : 1);
}

void PlayerEye(const game_entity_t *player, vec3_t eye)
{
    Vec3Copy(player->client->ps.origin, eye);
    eye[2] += player->client->ps.viewHeightCurrent;
}

// Returns 1 if a living player or any vehicle is found in the box, which is given in world
// coordinates. Dead players and other entities in the list don't count.
int TelefragTest(const vec3_t mins, const vec3_t maxs)
{
    int list[MAX_TELEFRAG_ENTITIES];
    const int count = CM_AreaEntities(mins, maxs, list, MAX_TELEFRAG_ENTITIES, TELEFRAG_MASK);
    for (int i = 0; i < count; ++i) {
        const game_entity_t *ent = &g_entities[list[i]];
        if ((ent->client && ent->client->ps.pm_type < PM_FIRST_DEAD_TYPE) || ent->s.eType == ET_VEHICLE)
            return 1;
    }
    return 0;
}

float WaterHeight(const vec3_t point)
{
    return CM_GetWaterHeight(point, kWaterProbe, -kWaterProbe);
}

void CapsuleTrace(TraceResults *trace, const vec3_t start, const vec3_t mins, const vec3_t maxs, const vec3_t end,
                  int ignore, int mask)
{
    IgnoreEntParams params;
    IgnoreEntParams_Init(&params);
    G_TraceCapsule(trace, start, mins, maxs, end, ignore, mask, &params);
}

// PHYSICS_FLAG_ONLY works only by itself; together with other flags its bit has no effect. Flags 8
// give 0x200, flags 9 give just the solid mask, flags 3 join solid and clip to 0x280ee93, and
// flags 0 give an empty mask.
int PhysicsTraceMask(int flags)
{
    if (flags == PHYSICS_FLAG_ONLY)
        return PHYSICS_ONLY_MASK;
    int mask = 0;
    if (flags & PHYSICS_FLAG_SOLID)
        mask = PHYSICS_SOLID_MASK;
    if (flags & PHYSICS_FLAG_CLIP)
        mask |= PHYSICS_CLIP_MASK;
    if (flags & PHYSICS_FLAG_WATER)
        mask |= PHYSICS_WATER_MASK;
    return mask;
}

} // namespace

// Each value is pushed first and then filed under its key by the next call, so these pairs must
// stay together and in this order.
void GScr_AddTraceResult(const TraceResults &trace, const vec3_t start, const vec3_t end, bool withEntity)
{
    Scr_MakeArray(kInst);
    Scr_AddFloat(kInst, trace.fraction);
    Scr_AddArrayStringIndexed(kInst, scr_const.fraction);
    vec3_t position;
    // The end position is interpolated: from (0, 0, 0) to (100, 0, 0), a fraction of 0.25 gives
    // (25, 0, 0).
    for (int i = 0; i < 3; ++i)
        position[i] = start[i] + (end[i] - start[i]) * trace.fraction;
    Scr_AddVector(kInst, position);
    Scr_AddArrayStringIndexed(kInst, scr_const.position);
    // When asked for, the entity key is filed even if the trace hit the world or nothing; its
    // value is then undefined.
    if (withEntity) {
        const int hit = Trace_GetEntityHitId(&trace);
        if (hit == ENTITYNUM_WORLD || hit == ENTITYNUM_NONE)
            Scr_AddUndefined(kInst);
        else
            GScr_AddEntity(&g_entities[hit]);
        Scr_AddArrayStringIndexed(kInst, scr_const.entity);
    }
    vec3_t normal;
    // A trace that hit nothing has no surface normal, so the script gets the direction of the
    // trace instead.
    if (trace.fraction < 1.0f) {
        Vec3Copy(trace.normal, normal);
    } else {
        Vec3Sub(end, start, normal);
        Vec3Normalize(normal);
    }
    Scr_AddVector(kInst, normal);
    Scr_AddArrayStringIndexed(kInst, scr_const.normal);
    Scr_AddString(kInst, trace.fraction < 1.0f ? Com_SurfaceTypeToName(Com_SurfaceTypeFromFlags(trace.sflags)) : "none");
    Scr_AddArrayStringIndexed(kInst, scr_const.surfacetype);
}

void GScr_GroundTrace()
{
    const PixNamedEventScope label("Scr_GroundTrace");
    vec3_t start, end;
    Scr_GetVector(kInst, 0, start);
    Scr_GetVector(kInst, 1, end);
    int mask = Scr_GetInt(kInst, 2) ? GROUND_TRACE_CHARACTERS : GROUND_TRACE_PLAIN;
    const int ignore = IgnoredEntityNum(3);
    const unsigned int argc = Scr_GetNumParam(kInst);
    // Clears the bit that PHYSICS_WATER_MASK also uses: the plain mask 0x806cb3 becomes 0x806c93.
    if (argc == 5 && Scr_GetInt(kInst, 4))
        mask &= ~0x20;
    if (argc == 6 && Scr_GetInt(kInst, 5))
        mask &= ~0x10;
    TraceResults trace;
    G_TraceFiltered(&trace, start, end, ignore, mask, nullptr, nullptr);
    GScr_AddTraceResult(trace, start, end, true);
}

void GScr_BulletTracePassed()
{
    vec3_t start, end;
    Scr_GetVector(kInst, 0, start);
    Scr_GetVector(kInst, 1, end);
    const int mask = Scr_GetInt(kInst, 2) ? BULLET_PASSED_CHARACTERS : BULLET_PASSED_PLAIN;
    const int ignore = IgnoredEntityNum(3);
    const unsigned int argc = Scr_GetNumParam(kInst);
    const int ignore2 = argc >= 5 ? IgnoredEntityNum(4) : ENTITYNUM_NONE;
    // Visibility of exactly 0 settles the answer without a trace. The return is needed so that
    // only one result is pushed.
    if (argc == 6 && Scr_GetInt(kInst, 5) && SV_FX_GetVisibility(start, end) == 0.0f) {
        Scr_AddBool(kInst, false);
        return;
    }
    // The search starts without a known blocker, and the one it may find is dropped, since the
    // script only gets a bool.
    int hint = 0;
    Scr_AddBool(kInst, SightLineClear(start, end, ignore, ignore2, mask, &hint));
}

void GScr_PlayerBulletTrace()
{
    const PixNamedEventScope label("Scr_PlayerBulletTrace");
    vec3_t start, end;
    Scr_GetVector(kInst, 0, start);
    Scr_GetVector(kInst, 1, end);
    TraceResults trace;
    // As a bullet traces: players and models by their hit boxes.
    G_TraceFiltered(&trace, start, end, IgnoredEntityNum(2), PLAYER_BULLET_MASK, g_hitLocPriorityMap, nullptr);
    GScr_AddTraceResult(trace, start, end, true);
}

void GScr_SightTracePassed()
{
    vec3_t start, end;
    Scr_GetVector(kInst, 0, start);
    Scr_GetVector(kInst, 1, end);
    const int mask = Scr_GetInt(kInst, 2) ? SIGHT_PASSED_CHARACTERS : SIGHT_PASSED_PLAIN;
    int hint = 0;
    Scr_AddBool(kInst, SightLineClear(start, end, IgnoredEntityNum(3), ENTITYNUM_NONE, mask, &hint));
}

void GScr_WorldTrace()
{
    vec3_t start, end;
    Scr_GetVector(kInst, 0, start);
    Scr_GetVector(kInst, 1, end);
    const vec3_t zero = {0.0f, 0.0f, 0.0f};
    TraceResults trace;
    // Zero extents reduce the box to a line. The result is pushed without the entity key.
    CM_BoxTrace(&trace, start, end, zero, zero, WORLD_TRACE_MASK, nullptr);
    GScr_AddTraceResult(trace, start, end, false);
}

void GScr_PhysicsTrace()
{
    vec3_t start, end;
    Scr_GetVector(kInst, 0, start);
    Scr_GetVector(kInst, 1, end);
    const unsigned int argc = Scr_GetNumParam(kInst);
    vec3_t mins = {0.0f, 0.0f, 0.0f};
    vec3_t maxs = {0.0f, 0.0f, 0.0f};
    if (argc >= 3)
        Scr_GetVector(kInst, 2, mins);
    if (argc >= 4)
        Scr_GetVector(kInst, 3, maxs);
    // With mins alone, maxs stays at zero. The index passed on is that of the last box argument
    // given.
    if (argc >= 3)
        GScr_CheckBox("physicstrace", argc >= 4 ? 3 : 2, mins, maxs);
    const int ignore = argc >= 5 ? IgnoredEntityNum(4) : ENTITYNUM_NONE;
    // The flags are read only when there are exactly six arguments; otherwise the trace uses the
    // solid mask.
    const int flags = argc == 6 ? Scr_GetInt(kInst, 5) : PHYSICS_FLAG_SOLID;
    TraceResults trace;
    CapsuleTrace(&trace, start, mins, maxs, end, ignore, PhysicsTraceMask(flags));
    GScr_AddTraceResult(trace, start, end, true);
}

void GScr_PlayerPhysicsTrace()
{
    vec3_t start, end;
    Scr_GetVector(kInst, 0, start);
    Scr_GetVector(kInst, 1, end);
    TraceResults trace;
    // No entity is ignored, and the script gets only the point reached, which is the end itself
    // when nothing is hit.
    CapsuleTrace(&trace, start, kPlayerMins, kPlayerMaxs, end, ENTITYNUM_NONE, PLAYER_PHYSICS_MASK);
    vec3_t reached;
    for (int i = 0; i < 3; ++i)
        reached[i] = start[i] + (end[i] - start[i]) * trace.fraction;
    Scr_AddVector(kInst, reached);
}

void GScr_PositionWouldTelefrag()
{
    vec3_t origin, mins, maxs;
    Scr_GetVector(kInst, 0, origin);
    // The player's box is moved to the origin: (100, 200, 0) gives (85, 185, 0) to (115, 215, 70).
    Vec3Add(origin, kPlayerMins, mins);
    Vec3Add(origin, kPlayerMaxs, maxs);
    Scr_AddInt(kInst, TelefragTest(mins, maxs));
}

// Unlike the position variant, the script supplies both corners, and they must already be in world
// coordinates.
void GScr_BoundsWouldTelefrag()
{
    vec3_t mins, maxs;
    Scr_GetVector(kInst, 0, mins);
    Scr_GetVector(kInst, 1, maxs);
    Scr_AddInt(kInst, TelefragTest(mins, maxs));
}

void GScr_GetWaterHeight()
{
    vec3_t point;
    Scr_GetVector(kInst, 0, point);
    Scr_AddFloat(kInst, WaterHeight(point));
}

// Returns 0 when the point is in view and the line to it is clear. A result of 1 means either out
// of view or blocked without a hint; other values are the hint to pass in next time.
void ScrCmd_PlayerSightTrace(scr_entref_t entref)
{
    const game_entity_t *self = GScr_GetPlayerEntityForMethod(entref);
    vec3_t point;
    Scr_GetVector(kInst, 0, point);
    const float maxDistance = static_cast<float>(Scr_GetInt(kInst, 1));
    const int hint = Scr_GetInt(kInst, 2);
    vec3_t eye, forward, right, up, toPoint;
    PlayerEye(self, eye);
    AnglesToVectors(self->r.currentAngles, forward, right, up);
    Vec3Sub(point, eye, toPoint);
    // Normalizing returns the length and leaves toPoint at unit length, which is what makes the
    // dot product below a cosine.
    const float distance = Vec3Normalize(toPoint);
    const float cosine = Vec3Dot(forward, toPoint);
    // With a maximum of 1000, a point 500 away and 30 degrees off (cosine 0.866) is in view, but
    // at 60 degrees (0.5) it isn't. Closer than 100 units, anything in front counts, whatever the
    // maximum.
    const bool inView = (cosine >= kSightConeCos && distance <= maxDistance) ||
                        (distance < kSightNearDistance && cosine > 0.0f);
    // The trace is skipped for points out of view.
    Scr_AddInt(kInst, inView ? HintResult(eye, point, self->s.number, PLAYER_SIGHT_MASK, hint) : 1);
}

void ScrCmd_HeliTurretSightTrace(scr_entref_t entref)
{
    const game_entity_t *self = GScr_GetEntityForMethod(entref);
    vec3_t point;
    Scr_GetVector(kInst, 0, point);
    const game_entity_t *player = GScr_GetEntity(1);
    // This must come before PlayerEye, which reads the client without a check.
    if (!player->client) {
        Scr_ParamErrorf(kInst, 1, "entity %i is not a player", player->s.number);
        return;
    }
    vec3_t eye;
    PlayerEye(player, eye);
    // The line starts at the player's eye, but the entity left out of the trace is the one the
    // method was called on.
    Scr_AddInt(kInst, HintResult(eye, point, self->s.number, HELI_TURRET_SIGHT_MASK, Scr_GetInt(kInst, 2)));
}

void ScrCmd_HeliTurretDogTrace(scr_entref_t entref)
{
    const game_entity_t *self = GScr_GetEntityForMethod(entref);
    vec3_t point;
    Scr_GetVector(kInst, 0, point);
    const game_entity_t *dog = GScr_GetEntity(1);
    vec3_t eye;
    Vec3Copy(dog->r.currentOrigin, eye);
    // The eye is built from the entity's origin and a fixed height, so no client is needed here,
    // unlike in the player variant.
    eye[2] += kDogEyeHeight;
    Scr_AddInt(kInst, HintResult(eye, point, self->s.number, HELI_TURRET_SIGHT_MASK, Scr_GetInt(kInst, 2)));
}

void ScrCmd_DepthInWater(scr_entref_t entref)
{
    const game_entity_t *self = GScr_GetEntityForMethod(entref);
    // The depth is the water surface minus the origin's height, never below zero. Water at 120 and
    // an origin at 100 give 20; an origin at 130 gives 0.
    const float depth = WaterHeight(self->r.currentOrigin) - self->r.currentOrigin[2];
    Scr_AddFloat(kInst, depth < 0.0f ? 0.0f : depth);
}

void ScrCmd_DepthOfPlayerInWater(scr_entref_t entref)
{
    // Reads the level already stored in the player state and doesn't probe the water, so it is an
    // integer level, not a distance as above.
    Scr_AddInt(kInst, GScr_GetPlayerEntityForMethod(entref)->client->ps.waterLevel);
}
