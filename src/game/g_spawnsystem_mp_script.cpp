#include "game/g_spawnsystem_mp_script.h"

#include "clientscript/scr_arrays.h"
#include "clientscript/scr_entity.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "game/g_spawn.h"
#include "game/g_spawnsystem_mp.h"
#include "universal/q_shared.h"

namespace {

constexpr scriptInstance_t INST = SCRIPTINSTANCE_SERVER;

// An int argument below the limit, or the argument error naming what it is.
int GetIndexParam(unsigned int index, int limit, const char *what)
{
    const int value = Scr_GetInt(INST, index);
    if (value < 0 || value >= limit)
        Scr_ParamError(INST, index, va("%s %i not in [0, %i)", what, value, limit));
    return value;
}

int GetSpawnTeam(unsigned int index)
{
    return GetIndexParam(index, MAX_SPAWNPOINT_TEAM, "team");
}

int GetInfluencerIndex(unsigned int index)
{
    return GetIndexParam(index, MAX_INFLUENCERS, "influencer index");
}

void RequireInfluencerResult(bool done, int slot)
{
    if (!done)
        Scr_Error(INST, va("influencer %i is not in use", slot), false);
}

game_entity_t *ParamPlayerIfDefined(unsigned int index)
{
    if (Scr_GetNumParam(INST) <= index)
        return nullptr;
    game_entity_t *ent = GScr_GetEntityIfDefined(INST, index);
    if (ent && !ent->client)
        Scr_ParamError(INST, index, "entity is not a player");
    return ent;
}

// The entity kind each influencer type follows; the rest follow any followable entity.
bool EntityFitsInfluencerType(const game_entity_t *ent, int type)
{
    switch (type) {
    case INFLUENCER_TYPE_PLAYER:
    case INFLUENCER_TYPE_WEAPON:
    case INFLUENCER_TYPE_SQUAD:
        return ent->client != nullptr;
    case INFLUENCER_TYPE_DOG:
        return ent->s.eType == ET_ACTOR;
    case INFLUENCER_TYPE_VEHICLE:
        return ent->s.eType == ET_VEHICLE;
    default:
        return SpawnSystem_IsFollowableType(ent->s.eType);
    }
}

// The optional tail shared by both influencer functions: followed entity, timeout in seconds
// and description.
struct InfluencerTail {
    int entNum = ENTITY_NUM_NONE;
    int timeoutMs = 0;
    const char *description = nullptr;
};

InfluencerTail GetInfluencerTail(int type, unsigned int first)
{
    InfluencerTail tail;
    const unsigned int count = Scr_GetNumParam(INST);
    if (count > first) {
        if (const game_entity_t *ent = GScr_GetEntityIfDefined(INST, first)) {
            if (!EntityFitsInfluencerType(ent, type))
                Scr_ParamError(INST, first, va("entity can not carry an influencer of type %i", type));
            tail.entNum = ent->s.number;
        }
    }
    if (count > first + 1) {
        const float seconds = Scr_GetFloat(INST, first + 1);
        if (seconds > 0.001f)
            tail.timeoutMs = static_cast<int>(seconds * 1000.0f);
    }
    if (count > first + 2)
        tail.description = Scr_GetString(INST, first + 2);
    return tail;
}

int GetInfluencerType(unsigned int index)
{
    return GetIndexParam(index, MAX_INFLUENCER_TYPE, "influencer type");
}

float GetRadius(unsigned int index)
{
    const float radius = Scr_GetFloat(INST, index);
    if (!(radius * radius > 0.001f))
        Scr_ParamError(INST, index, va("influencer radius %g must be above 0", radius));
    return radius;
}

} // namespace

void GScr_ClearSpawnPoints()
{
    SpawnSystem_ClearSpawnPoints();
}

void GScr_AddSpawnPoints()
{
    const int team = GetSpawnTeam(0);
    const unsigned int array = Scr_ArrayParam(INST, 1);
    for (unsigned int child = Scr_GetLastChildId(INST, array); child; child = Scr_GetPrevChildId(INST, child)) {
        const VariableValue value = Scr_EvalVariable(INST, child);
        if (value.type != VAR_POINTER || GetObjectType(INST, value.u.pointerValue) != VAR_ENTITY)
            continue;
        const scr_entref_t ref = Scr_GetEntityIdRef(INST, value.u.pointerValue);
        // Class 0: game entities.
        if (ref.classnum != 0 || !g_entities[ref.entnum].r.inuse)
            continue;
        if (!SpawnSystem_AddSpawnPoint(team, &g_entities[ref.entnum])) {
            SpawnSystem_SortSpawnPoints();
            Scr_Error(INST, va("too many spawn points, the maximum is %i", MAX_SPAWNPOINTS), false);
            return;
        }
    }
    SpawnSystem_SortSpawnPoints();
}

void GScr_ClearSpawnPointsBaseWeight()
{
    SpawnSystem_ClearBaseWeights(Scr_GetInt(INST, 0));
}

void GScr_SetSpawnPointsBaseWeight()
{
    vec3_t origin;
    Scr_GetVector(INST, 1, origin);
    SpawnSystem_SetBaseWeights(Scr_GetInt(INST, 0), origin, Scr_GetFloat(INST, 2), Scr_GetFloat(INST, 3));
}

void GScr_GetSortedSpawnPoints()
{
    const int pointTeam = GetSpawnTeam(0);
    const int influencerTeam = GetSpawnTeam(1);
    const int enemyTeamMask = Scr_GetInt(INST, 2);
    const game_entity_t *player = ParamPlayerIfDefined(3);
    const bool noLogging = Scr_GetNumParam(INST) > 4 && Scr_GetInt(INST, 4) != 0;
    const int index = SpawnSystem_GetBestSpawnPoint(player, pointTeam, influencerTeam, enemyTeamMask, noLogging);
    // A team without points has nothing to return.
    if (index >= SpawnSystem_GetSortedPointCount(pointTeam))
        return;
    const int entNum = SpawnSystem_GetSortedPointEntNum(pointTeam, index);
    if (entNum >= 0 && entNum < MAX_GENTITY_COUNT && g_entities[entNum].r.inuse)
        GScr_AddEntity(&g_entities[entNum]);
}

void GScr_IsSpawnPointVisible()
{
    vec3_t origin;
    vec3_t angles;
    Scr_GetVector(INST, 0, origin);
    Scr_GetVector(INST, 1, angles);
    const int team = GetSpawnTeam(2);
    const game_entity_t *ignore = Scr_GetNumParam(INST) > 3 ? GScr_GetEntityIfDefined(INST, 3) : nullptr;
    Scr_AddBool(INST, SpawnSystem_IsSpawnPointVisible(origin, angles, 1 << team, ignore));
}

// (type, origin, radius, score, curve, team mask[, entity[, timeout[, description]]])
void GScr_AddSphereInfluencer()
{
    const int type = GetInfluencerType(0);
    vec3_t origin;
    Scr_GetVector(INST, 1, origin);
    const float radius = GetRadius(2);
    const InfluencerTail tail = GetInfluencerTail(type, 6);
    Scr_AddInt(INST, SpawnSystem_AddSphereInfluencer(type, origin, radius, Scr_GetFloat(INST, 3), Scr_GetInt(INST, 4),
                                                     Scr_GetInt(INST, 5), tail.entNum, tail.timeoutMs,
                                                     tail.description));
}

// (type, origin, forward, up, radius, length, score, curve, team mask[, entity[, timeout[, description]]])
void GScr_AddCylinderInfluencer()
{
    const int type = GetInfluencerType(0);
    vec3_t origin;
    vec3_t forward;
    vec3_t up;
    Scr_GetVector(INST, 1, origin);
    Scr_GetVector(INST, 2, forward);
    Scr_GetVector(INST, 3, up);
    const float radius = GetRadius(4);
    const InfluencerTail tail = GetInfluencerTail(type, 9);
    Scr_AddInt(INST, SpawnSystem_AddCylinderInfluencer(type, origin, forward, up, radius, Scr_GetFloat(INST, 5),
                                                       Scr_GetFloat(INST, 6), Scr_GetInt(INST, 7), Scr_GetInt(INST, 8),
                                                       tail.entNum, tail.timeoutMs, tail.description));
}

void GScr_RemoveInfluencer()
{
    const int slot = GetInfluencerIndex(0);
    RequireInfluencerResult(SpawnSystem_RemoveInfluencer(slot), slot);
}

void GScr_EnableInfluencer()
{
    const int slot = GetInfluencerIndex(0);
    RequireInfluencerResult(SpawnSystem_EnableInfluencer(slot, Scr_GetInt(INST, 1) != 0), slot);
}

void GScr_SetInfluencerTeamMask()
{
    const int slot = GetInfluencerIndex(0);
    RequireInfluencerResult(SpawnSystem_SetInfluencerTeamMask(slot, Scr_GetInt(INST, 1)), slot);
}
