/*
 * Exposes the spawn system to server scripts, together with point-in-volume tests, a distance sort
 * and a matrix transform for arrays of points. A builtin reads its arguments by index, checks
 * them, then calls a SpawnSystem_ function or does the geometry here and pushes the result for the
 * script. The checks rely on the Scr_ error calls not returning: the lines after them use the
 * value as valid. The slot number that adding an influencer returns is the handle the remove,
 * enable and team mask builtins take. The volume tests share one row format, (inside, squared
 * distance, extra value), which the sort builtin can take as its input.
 */
#include "game/g_spawnsystem_mp_script.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "bgame/bg_entity_state.h"
#include "clientscript/scr_arrays.h"
#include "clientscript/scr_entity.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "game/g_scr_builtins.h"
#include "game/g_scr_types.h"
#include "game/g_spawn.h"
#include "game/g_spawnsystem_mp.h"
#include "game/g_spawnsystem_telemetry.h"
#include "game/g_utils.h"
#include "qcommon/com_print.h"
#include "server/server.h"
#include "server/sv_game.h"
#include "server/sv_world.h"
#include "universal/com_filters.h"
#include "universal/com_vector.h"
#include "universal/q_shared.h"

namespace {

constexpr scriptInstance_t INST = SCRIPTINSTANCE_SERVER;

enum : int {
    // Scripts may create types 0 to 6; 7 (INFLUENCER_TYPE_ENEMY_SPAWNED) and 8 are refused.
    SCRIPT_INFLUENCER_TYPE_MAX = 6,
    INFLUENCER_CURVE_MAX = 4,
    SPAWN_PLACE_MASK = 0x2818011,
    // These bits are a subset of SPAWN_PLACE_MASK. The test lacks 0x2008000, so it can accept a
    // spot where placement would have been stopped.
    SPAWN_TEST_MASK = 0x810011,
    FL_GROUND_ENTITY = 0x100000,
    GAME_COMMAND_PREDICT_SPAWN = 'c',
    MAX_MATRIX_POINTS = 128,
};

// The hull stands on its origin: z runs from 0 to 70 and the sides reach 15 units out. A traced
// position can therefore be used as the entity's origin without a height offset.
constexpr vec3_t kSpawnMins = {-15.0f, -15.0f, 0.0f};
constexpr vec3_t kSpawnMaxs = {15.0f, 15.0f, 70.0f};
constexpr float SPAWN_PLACE_RISE = 128.0f;
constexpr float SPAWN_PLACE_DROP = 262144.0f;

// A spawn-system team: one of the nine the point table keeps.
int GetSpawnTeam(unsigned int index)
{
    // Valid teams are 0 to 8, since the per-team tables have nine entries. Only the upper end is
    // checked here.
    const int team = Scr_GetTeam(INST, index);
    if (team >= MAX_SPAWNPOINT_TEAM)
        Scr_ParamErrorf(INST, index, "team %i has no spawn points", team);
    return team;
}

// The entity an array element holds, or null for any other value.
game_entity_t *EntityElement(unsigned int child)
{
    VariableValue value = Scr_EvalVariable(INST, child);
    game_entity_t *ent = nullptr;
    // The type is tested before the object's type is asked for, because only a pointer value has
    // an object to look up.
    if (value.type == VAR_POINTER && GetObjectType(INST, value.u.pointerValue) == VAR_ENTITY)
        ent = &g_entities[Scr_GetEntityIdRef(INST, value.u.pointerValue).entnum];
    // The reference is dropped on every path, whatever the element held. The entity pointer stays
    // usable afterwards because it points into g_entities, not into the script value.
    Scr_RemoveRefToValue(INST, &value);
    return ent;
}

// Influencers: the builtin's name in its messages, the restricted types and creation.
struct InfluencerCall {
    const char *name; // "addsphereinfluencer" or "addcylinderinfluencer"
    // Index of the curve parameter; lifetime and entity follow it. For the sphere this is 6, so
    // lifetime is 7 and entity is 8; for the cylinder they are 9, 10 and 11.
    unsigned int firstOptional;
};

int GetInfluencerType(const InfluencerCall &call)
{
    const int type = Scr_GetInt(INST, 0);
    if (type < 0 || type > SCRIPT_INFLUENCER_TYPE_MAX)
        Scr_Errorf(INST, "USAGE: %s type must be a value from %i to %i\n", call.name, 0, SCRIPT_INFLUENCER_TYPE_MAX);
    return type;
}

// The attached entity a restricted type needs, by kind; null for the types that take any.
const char *TypeRestrictionError(int type, const game_entity_t *ent)
{
    // The returned text is a format with one %s, which the caller fills with the builtin's name. A
    // null entity fails each restricted type, so these types make the optional entity parameter
    // compulsory. The tests look at the entity's client, actor or vehicle pointer, not at its
    // eType.
    switch (type) {
    case INFLUENCER_TYPE_PLAYER:
        return ent && ent->client ? nullptr : "USAGE: %s type PLAYER can only be called on players\n";
    case INFLUENCER_TYPE_WEAPON:
        return ent && ent->client ? nullptr : "USAGE: %s type WEAPON can only be called on players\n";
    case INFLUENCER_TYPE_DOG:
        return ent && ent->actor ? nullptr : "USAGE: %s type DOG can only be called on dogs\n";
    case INFLUENCER_TYPE_VEHICLE:
        return ent && ent->vehicle ? nullptr : "USAGE: %s type VEHICLE can only be called on vehicles\n";
    case INFLUENCER_TYPE_SQUAD:
        return ent && ent->client ? nullptr : "USAGE: %s type SQUAD can only be called on players\n";
    default:
        return nullptr;
    }
}

// The optional curve, lifetime and entity; false when the entity cannot carry an influencer.
struct InfluencerTail {
    // These defaults stand when the script leaves the optional parameters out: curve 0, lifetime
    // 0, no entity.
    int curve = 0;
    int lifetimeMs = 0;
    const game_entity_t *ent = nullptr;
};

bool GetInfluencerTail(const InfluencerCall &call, int type, InfluencerTail *tail)
{
    const unsigned int count = Scr_GetNumParam(INST);
    const unsigned int first = call.firstOptional;
    // Parameters are positional, so a script that wants to pass an entity must also pass a curve
    // and a lifetime.
    if (count > first) {
        tail->curve = Scr_GetInt(INST, first);
        if (tail->curve < 0 || tail->curve > INFLUENCER_CURVE_MAX)
            Scr_Errorf(INST, "USAGE: %s curve must be a value from %i to %i\n", call.name, 0, INFLUENCER_CURVE_MAX);
    }
    if (count > first + 1) {
        const float seconds = Scr_GetFloat(INST, first + 1);
        // Lifetimes of a millisecond or less, negative ones included, leave lifetimeMs at 0.
        if (seconds > 0.001f)
            tail->lifetimeMs = Scr_SecondsToMsec(INST, first + 1, seconds);
    }
    if (count > first + 2) {
        tail->ent = GScr_GetEntity(first + 2);
        // An entity of a type that cannot be followed is no script error: the builtin ends without
        // creating an influencer and without pushing a slot. This test comes before the type
        // restriction, so such an entity never reaches that message.
        if (!SpawnSystem_IsFollowableType(tail->ent->s.eType))
            return false;
    }
    // Runs even when no entity was passed, which is how a PLAYER influencer without an entity gets
    // refused.
    if (const char *error = TypeRestrictionError(type, tail->ent))
        Scr_Errorf(INST, error, call.name);
    return true;
}

void ReturnInfluencer(const InfluencerCall &call, int slot)
{
    // A negative slot is how the spawn system reports that nothing was created.
    if (slot < 0)
        Scr_Errorf(INST, "USAGE: %s could not create influencer \n", call.name);
    Scr_AddInt(INST, slot);
}

int InfluencerSlotArg(const char *missing)
{
    const int slot = Scr_GetInt(INST, 0);
    // The range tests must come first, as they guard the array index in the last one. A slot that
    // is in range but not in use counts as nonexistent too, so a script cannot act on an
    // influencer already removed.
    if (slot < 0 || slot >= MAX_INFLUENCERS || !spawnSystem.influencers[slot].used)
        Scr_Error(INST, missing, false);
    return slot;
}

// Point tests: the argument checks and the result array.
void RequireArray(unsigned int index)
{
    if (Scr_GetPointerType(INST, index) != VAR_ARRAY || Scr_GetType(INST, index) != VAR_POINTER)
        Scr_ParamErrorf(INST, index, "Parameter '%s' must be an array", Scr_GetTypeName(INST, index));
}

void RequireType(unsigned int index, int type, const char *what)
{
    // The match is exact, with no conversion from int to float: a radius passed as 50 is refused
    // where 50.0 is accepted. The text in what must hold one %s for the name of the type that was
    // passed.
    if (Scr_GetType(INST, index) != type)
        Scr_ParamErrorf(INST, index, what, Scr_GetTypeName(INST, index));
}

void PushPointResults(const std::vector<std::array<float, 3>> &results)
{
    // Starting the array before the loop means that no results still give the script an empty
    // array. Each vector is pushed and then appended, so the rows keep the order of the vector
    // passed in.
    Scr_MakeArray(INST);
    for (const auto &r : results) {
        Scr_AddVector(INST, r.data());
        Scr_AddArray(INST);
    }
}

float Dot(const float *a, const float *b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void Sub(const float *a, const float *b, float *out)
{
    for (int i = 0; i < 3; ++i)
        out[i] = a[i] - b[i];
}

// What the cylinder, pill and cone share: the centre half way up the axis as given.
struct AxisShape {
    vec3_t base;
    vec3_t axis; // normalised
    vec3_t center;
    float radius;
    // Half the height, measured from the centre to either end plane.
    float half;
};

AxisShape GetAxisShape(const char *radiusWhat, const char *heightWhat, const char *axisWhat)
{
    RequireArray(0);
    RequireType(1, VAR_VECTOR, "Parameter '%s' must be a vector (3D point origin)");
    RequireType(2, VAR_FLOAT, radiusWhat);
    RequireType(3, VAR_FLOAT, heightWhat);
    RequireType(4, VAR_VECTOR, axisWhat);
    AxisShape shape;
    Scr_GetVector(INST, 1, shape.base);
    shape.radius = Scr_GetFloat(INST, 2);
    const float height = Scr_GetFloat(INST, 3);
    Scr_GetVector(INST, 4, shape.axis);
    shape.half = height * 0.5f;
    // Uses the axis before it is normalised, so the order of these steps matters. The end plane
    // passes through the base only for a unit axis: with base z 0, axis (0, 0, 1) and height 100,
    // the centre is at z 50, half is 50 and the slab runs from z 0 to 100.
    for (int i = 0; i < 3; ++i)
        shape.center[i] = shape.base[i] + shape.axis[i] * shape.half;
    Vec3Normalize(shape.axis);
    return shape;
}

// Inside the bounding sphere and the slab around the centre; the squared distance off the axis.
bool InsideAxisSlab(const AxisShape &shape, const float *p, float *offAxisSq)
{
    vec3_t d;
    Sub(p, shape.center, d);
    // Splits the offset from the centre into a part along the axis and a part across it, by
    // Pythagoras, which needs the unit axis. With centre (0, 0, 50), axis (0, 0, 1) and p (10, 0,
    // 20), distSq is 1000, along is -30 and the squared distance off the axis is 100. That output
    // is written even when the result is false.
    const float distSq = Dot(d, d);
    const float along = Dot(shape.axis, d);
    *offAxisSq = distSq - along * along;
    // The sum is never less than the true distance to a cylinder's rim, so this cheap sphere cuts
    // off no valid point: half 50 and radius 30 give 80, while the rim is about 58.3 away. It does
    // not limit the distance off the axis to the radius; callers test that themselves.
    const float bound = shape.half + shape.radius;
    return distSq < bound * bound && std::fabs(along) < shape.half;
}

float DistSq(const float *a, const float *b)
{
    vec3_t d;
    Sub(a, b, d);
    return Dot(d, d);
}

// (1, distance squared from the base, squared reach along the radial direction), or zeros outside.
std::array<float, 3> RadialResult(bool inside, const float *p, const float *base, const float *radial)
{
    if (!inside)
        return {0.0f, 0.0f, 0.0f};
    vec3_t d;
    Sub(p, base, d);
    // Squaring drops the sign, so points on opposite sides of the base give the same reach. With
    // the base at zero, radial (1, 0, 0) and p (3, 4, 10), the row is (1, 125, 9).
    const float reach = Dot(radial, d);
    return {1.0f, Dot(d, d), reach * reach};
}

// The spawn system scores within the influencer's radius: it must be positive.
float InfluencerRadiusArg(const InfluencerCall &call, unsigned int index)
{
    const float radius = Scr_GetFloat(INST, index);
    if (radius <= 0.0f)
        Scr_ParamErrorf(INST, index, "USAGE: %s radius %g must be positive", call.name, radius);
    return radius;
}

// A cylinder's forward and up turn into its rotation: each must have a length, and one a float holds.
void InfluencerAxisArg(const InfluencerCall &call, unsigned int index, vec3_t axis)
{
    Scr_GetVector(INST, index, axis);
    const float length = Vec3Length(axis);
    // Written as a negated comparison so that a NaN length fails as well as a zero one. Very large
    // components are refused too: 1e30 squared overflows a float and makes the length infinite.
    if (!(length > 0.0f) || !std::isfinite(length))
        Scr_ParamErrorf(INST, index, "USAGE: %s axis (%g, %g, %g) is no direction", call.name, axis[0], axis[1],
                        axis[2]);
}

} // namespace

std::vector<std::array<float, 3>> Scr_GetVectorArray(unsigned int index, int maxCount, const char *listName)
{
    const unsigned int array = Scr_ArrayParam(INST, index);
    std::vector<std::array<float, 3>> points;
    // Checked before anything is copied, so an oversized array is refused whole, not cut short.
    if (static_cast<int>(GetArraySize(INST, array)) > maxCount)
        Scr_ParamErrorf(INST, index, "contents of vector array are too large (must be <= %ld) (%s)",
                        static_cast<long>(maxCount), listName);
    for (unsigned int child = Scr_GetLastChildId(INST, array); child; child = Scr_GetPrevChildId(INST, child)) {
        // The floats are copied while the reference is still held, and the reference is dropped
        // before a possible error, so neither the copy nor the error path depends on a released
        // value. One element that is not a vector fails the whole call.
        VariableValue value = Scr_EvalVariable(INST, child);
        const bool isVector = value.type == VAR_VECTOR;
        if (isVector)
            points.push_back({value.u.vectorValue[0], value.u.vectorValue[1], value.u.vectorValue[2]});
        Scr_RemoveRefToValue(INST, &value);
        if (!isVector)
            Scr_ParamErrorf(INST, index, "contents of array must be vectors (%s)", listName);
    }
    return points;
}

void GScr_ClearSpawnPoints()
{
    SpawnSystem_ClearSpawnPoints();
}

void GScr_AddSpawnPoints()
{
    const int team = GetSpawnTeam(0);
    const unsigned int array = Scr_ArrayParam(INST, 1);
    // Points are added one at a time, so those before a bad element stay registered. Both error
    // paths therefore sort before raising the error, as the sort at the end would not be reached.
    for (unsigned int child = Scr_GetLastChildId(INST, array); child; child = Scr_GetPrevChildId(INST, child)) {
        const game_entity_t *ent = EntityElement(child);
        if (!ent) {
            SpawnSystem_SortSpawnPoints();
            Scr_ParamError(INST, 1, "contents of spawnpoints array must be entities");
        }
        // False is reported to the script as a full table; the limit of 200 is shared by all
        // teams.
        if (!SpawnSystem_AddSpawnPoint(team, ent)) {
            SpawnSystem_SortSpawnPoints();
            Scr_Errorf(INST, "Adding to many spawn points to spawnpoint system.  Max: %i\n", MAX_SPAWNPOINTS);
        }
    }
    SpawnSystem_SortSpawnPoints();
}

void GScr_SetSpawnPointRandomVariation()
{
    Scr_GetFloat(INST, 0);
}

void GScr_ClearSpawnPointsBaseWeight()
{
    SpawnSystem_ClearBaseWeights(Scr_GetInt(INST, 0));
}

void GScr_SetSpawnPointsBaseWeight()
{
    // (team mask, origin, angle in degrees, weight)
    vec3_t origin;
    Scr_GetVector(INST, 1, origin);
    SpawnSystem_SetBaseWeights(Scr_GetInt(INST, 0), origin, Scr_GetFloat(INST, 2), Scr_GetFloat(INST, 3));
}

// An array of the one point chosen; empty for a team without points.
void GScr_GetSortedSpawnPoints()
{
    const int pointTeam = GetSpawnTeam(0);
    const int influencerTeam = GetSpawnTeam(1);
    const int sightTeamMask = Scr_GetInt(INST, 2);
    const unsigned int count = Scr_GetNumParam(INST);
    // The player is optional; without one the choice is made with a null player. An argument that
    // is passed must be an entity with a client.
    const game_entity_t *player = nullptr;
    if (count > 3) {
        player = GScr_GetEntityValue(3);
        if (!player || !player->client)
            Scr_ParamError(INST, 3, "getsortedspawnpoints: Entity must be a player");
    }
    // Only the integer 1 asks for a choice without logging; 1.0 or any other integer leaves
    // logging on.
    const bool trial = count > 4 && Scr_GetType(INST, 4) == VAR_INTEGER && Scr_GetInt(INST, 4) == 1;
    const int index = SpawnSystem_GetBestSpawnPoint(player, pointTeam, influencerTeam, sightTeamMask, trial);
    Scr_MakeArray(INST);
    // The chooser answers 0 when it finds nothing better, also for a team with no points. There
    // the count is 0, so 0 >= 0 returns the empty array instead of reading a list entry that does
    // not exist.
    if (index >= SpawnSystem_GetSortedPointCount(pointTeam))
        return;
    const int entNum = SpawnSystem_GetSortedPointEntNum(pointTeam, index);
    // The lists hold entity numbers, not pointers, and an entity may have been freed since it was
    // registered. Such a point also gives an empty array, so scripts must check the size even for
    // a team with points.
    if (entNum >= 0 && entNum < MAX_GENTITY_COUNT && g_entities[entNum].r.inuse) {
        GScr_AddEntity(&g_entities[entNum]);
        Scr_AddArray(INST);
    }
}

void GScr_GetPlayerSpawnId()
{
    const game_entity_t *ent = GScr_GetEntity(0);
    // The answer is -1 for anything but a connected client. The number is bounded as well, because
    // it picks the client's spawn instance.
    if (!ent->client || ent->client->sess.connected != CON_CONNECTED || ent->s.number >= MAX_GENTITY_CLIENTS) {
        Scr_AddInt(INST, -1);
        return;
    }
    Scr_AddInt(INST, SpawnSystem_GetSpawnInstance(ent->s.number)->instanceId);
}

void GScr_IsSpawnPointVisible()
{
    vec3_t origin;
    vec3_t angles;
    Scr_GetVector(INST, 0, origin);
    Scr_GetVector(INST, 1, angles);
    const int team = Scr_GetTeam(INST, 2);
    const game_entity_t *ignore = GScr_GetEntityValue(3);
    // The spawn system takes a mask of teams, so the single team becomes one bit: team 3 gives 8.
    Scr_AddBool(INST, SpawnSystem_IsSpawnPointVisible(origin, angles, 1 << team, ignore));
}

void GScr_SetSpawnClientFlag(scr_entref_t entref)
{
    const game_entity_t *ent = GScr_GetEntityForMethod(entref);
    // The name is compared without regard to case. Other names, and entities beyond the client
    // range, are ignored without an error.
    if (!I_stricmp(Scr_GetString(INST, 0), "SCDFL_DISABLE_LOGGING") && ent->s.number < MAX_GENTITY_CLIENTS)
        SpawnSystem_SetClientFlag(ent->s.number, SPAWN_INSTANCE_LOGGING_DISABLED);
}

void GScr_PlaceSpawnPoint(scr_entref_t entref)
{
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    const int pass = ent->s.number;
    vec3_t start;
    vec3_t end;
    for (int i = 0; i < 3; ++i)
        start[i] = end[i] = ent->r.currentOrigin[i];
    // The hull is first swept up, and the drop then starts where that sweep stopped, so it does
    // not begin beyond a low ceiling. A rise blocked at fraction 0.5 lifts the point by 64 units;
    // an open one lifts it by the full 128.
    end[2] += SPAWN_PLACE_RISE;
    TraceResults trace;
    G_TraceCapsule(&trace, start, kSpawnMins, kSpawnMaxs, end, pass, SPAWN_PLACE_MASK, nullptr);
    vec3_t top;
    Vec3Lerp(start, end, trace.fraction, top);
    vec3_t bottom = {top[0], top[1], top[2] - SPAWN_PLACE_DROP};
    G_TraceCapsule(&trace, top, kSpawnMins, kSpawnMaxs, bottom, pass, SPAWN_PLACE_MASK, nullptr);
    vec3_t landing;
    Vec3Lerp(top, bottom, trace.fraction, landing);
    // Must be read before the next trace, which reuses the same results and would overwrite what
    // the drop hit.
    const int ground = Trace_GetEntityHitId(&trace);
    ent->s.groundEntityNum = static_cast<int16_t>(ground);
    g_entities[ground].flags |= FL_GROUND_ENTITY;
    // Start and end are the same, so this only asks whether the hull fits at the landing spot. A
    // hull fully in solid gives a warning, but the entity is moved there all the same.
    G_TraceCapsule(&trace, landing, kSpawnMins, kSpawnMaxs, landing, pass, SPAWN_PLACE_MASK, nullptr);
    if (trace.allsolid)
        Com_PrintWarning(CON_CHANNEL_SCRIPT, "WARNING: Spawn point entity %i is in solid at (%i, %i, %i)\n", pass,
                         I_TruncToInt(landing[0]), I_TruncToInt(landing[1]), I_TruncToInt(landing[2]));
    G_SetEntityOrigin(ent, landing);
}

void GScr_TestSpawnPoint()
{
    vec3_t point;
    Scr_GetVector(INST, 0, point);
    TraceResults trace;
    // A sweep of no length tests the hull in place. ENTITYNUM_NONE means that no entity is left
    // out of the test, unlike in placement, where the spawn point ignores itself.
    G_TraceCapsule(&trace, point, kSpawnMins, kSpawnMaxs, point, ENTITYNUM_NONE, SPAWN_TEST_MASK, nullptr);
    Scr_AddBool(INST, !trace.allsolid && !trace.startsolid);
}

void GScr_PredictSpawnPoint(scr_entref_t entref)
{
    const game_entity_t *ent = GScr_GetEntityForMethod(entref);
    vec3_t point;
    Scr_GetVector(INST, 0, point);
    if (Scr_GetNumParam(INST) > 1) {
        vec3_t unused;
        Scr_GetVector(INST, 1, unused);
    }
    if (ent->s.number >= MAX_CLIENTS)
        return;
    // The coordinates are sent as whole numbers in text, such as "c 100 -40 8", so the client gets
    // no fractions.
    SV_SendGameCommandToClient(ent->s.number, SV_CMD_CAN_IGNORE,
                               va("%c %i %i %i", GAME_COMMAND_PREDICT_SPAWN, Scr_FloatToInt(INST, 0, point[0]),
                                  Scr_FloatToInt(INST, 0, point[1]), Scr_FloatToInt(INST, 0, point[2])));
}

// (type, origin, radius, score, team mask, name[, curve[, lifetime[, entity]]])
void GScr_AddSphereInfluencer()
{
    const PixNamedEventScope label("GScr_AddSphereInfluencer");
    const InfluencerCall call = {"addsphereinfluencer", 6};
    const int type = GetInfluencerType(call);
    vec3_t origin;
    Scr_GetVector(INST, 1, origin);
    const float radius = InfluencerRadiusArg(call, 2);
    const float score = Scr_GetFloat(INST, 3);
    const int teamMask = Scr_GetInt(INST, 4);
    const char *name = Scr_GetString(INST, 5);
    Prof_SetMarker(0, name);
    InfluencerTail tail;
    if (!GetInfluencerTail(call, type, &tail))
        return;
    // The spawn system is given an entity number, with ENTITYNUM_NONE standing for an influencer
    // that follows nothing.
    const int entNum = tail.ent ? tail.ent->s.number : ENTITYNUM_NONE;
    ReturnInfluencer(call, SpawnSystem_AddSphereInfluencer(type, origin, radius, score, tail.curve, teamMask, entNum,
                                                           tail.lifetimeMs, name));
}

// (type, origin, forward, up, radius, length, score, team mask, name[, curve[, lifetime[, entity]]])
void GScr_AddCylinderInfluencer()
{
    const InfluencerCall call = {"addcylinderinfluencer", 9};
    const int type = GetInfluencerType(call);
    vec3_t origin;
    vec3_t forward;
    vec3_t up;
    Scr_GetVector(INST, 1, origin);
    // Both directions are checked before the influencer is created, so a refused axis leaves no
    // slot taken.
    InfluencerAxisArg(call, 2, forward);
    InfluencerAxisArg(call, 3, up);
    const float radius = InfluencerRadiusArg(call, 4);
    const float length = Scr_GetFloat(INST, 5);
    const float score = Scr_GetFloat(INST, 6);
    const int teamMask = Scr_GetInt(INST, 7);
    const char *name = Scr_GetString(INST, 8);
    InfluencerTail tail;
    if (!GetInfluencerTail(call, type, &tail))
        return;
    const int entNum = tail.ent ? tail.ent->s.number : ENTITYNUM_NONE;
    ReturnInfluencer(call, SpawnSystem_AddCylinderInfluencer(type, origin, forward, up, radius, length, score,
                                                             tail.curve, teamMask, entNum, tail.lifetimeMs, name));
}

void GScr_RemoveInfluencer()
{
    SpawnSystem_RemoveInfluencer(InfluencerSlotArg("Trying to remove influencer that does not exist\n"));
}

void GScr_EnableInfluencer()
{
    const int slot = InfluencerSlotArg("Trying to enable influencer that does not exist\n");
    SpawnSystem_EnableInfluencer(slot, Scr_GetInt(INST, 1) != 0);
}

void GScr_SetInfluencerTeamMask()
{
    const int slot = InfluencerSlotArg("Trying to set influencer team mask on an influencer that does not exist\n");
    SpawnSystem_SetInfluencerTeamMask(slot, Scr_GetInt(INST, 1));
}

void GScr_CollisionTestPointsInSphere()
{
    RequireArray(0);
    RequireType(1, VAR_VECTOR, "Parameter '%s' must be a vector (3D point origin)");
    RequireType(2, VAR_FLOAT, "Parameter '%s' must be a floating point value (sphere radius)");
    vec3_t center;
    Scr_GetVector(INST, 1, center);
    const float radius = Scr_GetFloat(INST, 2);
    std::vector<std::array<float, 3>> results;
    for (const auto &p : Scr_GetVectorArray(0, MAX_SCRIPT_POINTS, "spawn points")) {
        const float distSq = DistSq(p.data(), center);
        // The squared distance is reported for points outside as well, unlike in the other volume
        // tests, which zero the whole row. Points exactly on the surface count as outside.
        results.push_back({distSq < radius * radius ? 1.0f : 0.0f, distSq, 0.0f});
    }
    PushPointResults(results);
}

void GScr_CollisionTestPointsInCylinder()
{
    const AxisShape shape = GetAxisShape("Parameter '%s' must be a floating point value (cylinder radius)",
                                         "Parameter '%s' must be a floating point value (cylinder height)",
                                         "Parameter '%s' must be a vector value (cylinder height unit vector)");
    std::vector<std::array<float, 3>> results;
    for (const auto &p : Scr_GetVectorArray(0, MAX_SCRIPT_POINTS, "spawn points")) {
        float offAxisSq = 0.0f;
        // The slab test must run first: it fills offAxisSq, which the radius test to its right
        // then reads.
        const bool inside = InsideAxisSlab(shape, p.data(), &offAxisSq) && offAxisSq < shape.radius * shape.radius;
        results.push_back(inside ? std::array<float, 3>{1.0f, DistSq(p.data(), shape.base), offAxisSq}
                                 : std::array<float, 3>{0.0f, 0.0f, 0.0f});
    }
    PushPointResults(results);
}

void GScr_CollisionTestPointsInPill()
{
    const AxisShape shape = GetAxisShape("Parameter '%s' must be a floating point value (cylinder radius)",
                                         "Parameter '%s' must be a floating point value (cylinder height)",
                                         "Parameter '%s' must be a vector value (cylinder height unit vector)");
    RequireType(5, VAR_VECTOR, "Parameter '%s' must be a vector value (cylinder radial vector)");
    vec3_t radial;
    Scr_GetVector(INST, 5, radial);
    vec3_t top;
    // Mirrors the base through the centre to get the other end: base z 0 and centre z 50 give top
    // z 100.
    for (int i = 0; i < 3; ++i)
        top[i] = shape.center[i] * 2.0f - shape.base[i];
    Vec3Normalize(radial);
    const float r2 = shape.radius * shape.radius;
    std::vector<std::array<float, 3>> results;
    for (const auto &p : Scr_GetVectorArray(0, MAX_SCRIPT_POINTS, "spawn points")) {
        const float bound = shape.half + shape.radius;
        float offAxisSq = 0.0f;
        const bool inBound = DistSq(p.data(), shape.center) < bound * bound;
        // A pill is two balls joined by a cylinder, so lying within any one of the three is
        // enough. The balls reach past the end planes, which is why they are tested apart from the
        // slab.
        const bool inside = inBound && (DistSq(shape.base, p.data()) < r2 || DistSq(top, p.data()) < r2 ||
                                        (InsideAxisSlab(shape, p.data(), &offAxisSq) && offAxisSq < r2));
        results.push_back(RadialResult(inside, p.data(), shape.base, radial));
    }
    PushPointResults(results);
}

void GScr_CollisionTestPointsInCone()
{
    const AxisShape shape = GetAxisShape("Parameter '%s' must be a floating point value (cone radius)",
                                         "Parameter '%s' must be a floating point value (cone height)",
                                         "Parameter '%s' must be a vector value (cone height unit vector)");
    RequireType(5, VAR_VECTOR, "Parameter '%s' must be a vector value (cone radial vector)");
    vec3_t radial;
    Scr_GetVector(INST, 5, radial);
    vec3_t apex;
    vec3_t rim;
    for (int i = 0; i < 3; ++i) {
        apex[i] = shape.center[i] * 2.0f - shape.base[i];
        // Uses radial as given and must come before it is normalised: the rim lies one radius from
        // the base only if the script passes a unit vector.
        rim[i] = shape.base[i] + radial[i] * shape.radius;
    }
    Vec3Normalize(radial);
    vec3_t down;
    vec3_t rimDir;
    Sub(shape.base, apex, down);
    Sub(rim, apex, rimDir);
    const float rimDot = Dot(down, rimDir);
    // The squared cosine of the cone's half angle, scaled by the squared length of down. With
    // height 100 and radius 50, down is (0, 0, -100), rimDir is (50, 0, -100) and the limit is
    // 10000 * 10000 / 12500 = 8000. The floor of 0.00001 avoids dividing by zero.
    const float limit = rimDot * rimDot / std::max(Dot(rimDir, rimDir), 0.00001f);
    std::vector<std::array<float, 3>> results;
    for (const auto &p : Scr_GetVectorArray(0, MAX_SCRIPT_POINTS, "spawn points")) {
        float offAxisSq = 0.0f;
        vec3_t fromApex;
        Sub(p.data(), apex, fromApex);
        const float pointDot = Dot(fromApex, down);
        // The point's value carries the same scale, so no square root is needed. In that cone, a
        // point 50 below the apex and 20 off the axis gives 25000000 / 2900, about 8621, and is
        // inside; at 25 off it gives exactly 8000 and is outside. Squaring would also accept the
        // mirrored cone above the apex, but the slab test excludes it.
        const bool inside = InsideAxisSlab(shape, p.data(), &offAxisSq) &&
                            pointDot * pointDot / std::max(Dot(fromApex, fromApex), 0.00001f) > limit;
        results.push_back(RadialResult(inside, p.data(), shape.base, radial));
    }
    PushPointResults(results);
}

void GScr_CollisionTestPointsInBox()
{
    RequireArray(0);
    RequireType(1, VAR_VECTOR, "Parameter '%s' must be a vector (3D point origin)");
    RequireType(2, VAR_FLOAT, "Parameter '%s' must be a floating point value (box width)");
    RequireType(3, VAR_FLOAT, "Parameter '%s' must be a floating point value (box length)");
    RequireType(4, VAR_FLOAT, "Parameter '%s' must be a floating point value (box depth)");
    RequireType(5, VAR_VECTOR, "Parameter '%s' must be a vector (forward)");
    RequireType(6, VAR_VECTOR, "Parameter '%s' must be a vector (up)");
    vec3_t center;
    vec3_t axes[3];
    Scr_GetVector(INST, 1, center);
    const float size[3] = {Scr_GetFloat(INST, 2), Scr_GetFloat(INST, 3), Scr_GetFloat(INST, 4)};
    Scr_GetVector(INST, 5, axes[0]);
    Scr_GetVector(INST, 6, axes[1]);
    // The three sizes are measured along forward, up and their cross product, in that order.
    Vec3Cross(axes[0], axes[1], axes[2]);
    for (vec3_t &axis : axes)
        Vec3Normalize(axis);
    // The sum of the two largest sizes, a generous radius for quick rejection. Sizes 10, 20 and 30
    // give 50, while a corner is only about 18.7 from the centre, so no point of the box is lost.
    const float bound = size[0] + size[1] + size[2] - std::min({size[0], size[1], size[2]});
    std::vector<std::array<float, 3>> results;
    for (const auto &p : Scr_GetVectorArray(0, MAX_SCRIPT_POINTS, "spawn points")) {
        vec3_t d;
        Sub(p.data(), center, d);
        bool inside = Dot(d, d) < bound * bound;
        // The loop ends at the first axis that fails, and does not run at all for points beyond
        // the bound.
        for (int i = 0; i < 3 && inside; ++i)
            inside = std::fabs(Dot(d, axes[i])) < size[i] * 0.5f;
        results.push_back(inside ? std::array<float, 3>{1.0f, Dot(d, d), 0.0f}
                                 : std::array<float, 3>{0.0f, 0.0f, 0.0f});
    }
    PushPointResults(results);
}

void GScr_QSortScoredSpawnPointsAscending()
{
    if (Scr_GetType(INST, 0) != VAR_POINTER || Scr_GetPointerType(INST, 0) != VAR_ARRAY)
        Scr_ParamErrorf(INST, 0, "Parameter '%s' must be an array", Scr_GetTypeName(INST, 0));
    std::vector<std::array<float, 3>> points = Scr_GetVectorArray(0, MAX_SCRIPT_POINTS, "scored spawn points");
    // Sorts by the second component, where the volume tests put the squared distance; equal keys
    // keep their order. Rows zeroed for being outside have key 0 and so come first: a script that
    // wants the nearest inside point must skip them.
    std::stable_sort(points.begin(), points.end(),
                     [](const std::array<float, 3> &a, const std::array<float, 3> &b) { return a[1] < b[1]; });
    PushPointResults(points);
}

void GScr_Matrix4x4TransformPoints()
{
    const unsigned int matrixArray = Scr_ArrayParam(INST, 0);
    // The exact size check keeps the unchecked m[n++] below within its 16 entries and ensures that
    // all of them are set.
    if (GetArraySize(INST, matrixArray) != 16)
        Scr_ParamError(INST, 0, "first parameter passed to Matrix4x4TransformPoints must be float[16]");
    float m[16];
    int n = 0;
    for (unsigned int child = Scr_GetLastChildId(INST, matrixArray); child; child = Scr_GetPrevChildId(INST, child)) {
        VariableValue value = Scr_EvalVariable(INST, child);
        Scr_RemoveRefToValue(INST, &value);
        if (value.type != VAR_FLOAT && value.type != VAR_INTEGER)
            Scr_ParamError(INST, 0, "contents of transformation matrix array must be numbers");
        m[n++] = value.type == VAR_FLOAT ? value.u.floatValue : static_cast<float>(value.u.intValue);
    }
    std::vector<std::array<float, 3>> points = Scr_GetVectorArray(1, MAX_MATRIX_POINTS, "debug geometry points");
    for (auto &p : points) {
        // The inputs are copied first because p is both the source and the destination of the
        // transform.
        const float x = p[0], y = p[1], z = p[2];
        p = {m[0] * x + m[4] * y + m[8] * z + m[3], m[1] * x + m[5] * y + m[9] * z + m[7],
             m[2] * x + m[6] * y + m[10] * z + m[11]};
    }
    PushPointResults(points);
}
