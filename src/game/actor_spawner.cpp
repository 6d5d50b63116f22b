/*
 * Turns spawner entities into live actors. Actor_SpawnFromSpawner makes sure of a free slot,
 * clones the spawner, passes the clone to Actor_Spawn, then initialises it, updates what it knows
 * and starts it; ScrCmd_DoSpawn is the script command on top of that. A separate pass drops the
 * map's spawners to the floor and turns off those in solid. The table of spawner records is
 * indexed by entity number.
 */
#include "game/actor_spawner.h"

#include <array>
#include <cstring>

#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "game/actor.h"
#include "game/actor_senses.h"
#include "game/actor_spawn.h"
#include "game/actor_threat.h"
#include "game/g_avoid.h"
#include "game/g_dvars.h"
#include "game/g_local.h"
#include "game/g_scr_builtins.h"
#include "game/g_scr_const.h"
#include "game/g_spawn.h"
#include "game/g_utils.h"
#include "game/path_dynamic.h"
#include "game/sentient.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "server/sv_world.h"
#include "universal/com_vector.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_SERVER;
constexpr int kSpawnerCheckMask = 0x2820011;
constexpr int kSightMask = 0x1801;
constexpr int32_t kSpawnFlagPerfectInfo = 8;

std::array<actor_spawner_t, MAX_GENTITIES> s_spawners;

const char *SpawnerName(const game_entity_t *spawner)
{
    return spawner->targetname ? SL_ConvertToString(spawner->targetname) : "<unnamed>";
}

// A new entity in the actor slots with the spawner's fields, script variables and the given name.
game_entity_t *CloneSpawner(game_entity_t *spawner, unsigned int targetname)
{
    game_entity_t *ent = G_SpawnActorEntity();
    G_CopyEntityFields(ent, spawner);
    G_CopyScriptVariables(ent, spawner);
    // The copied fields bring the spawner's name with them. Its string reference is released
    // before the name is replaced, and the new name gets a reference of its own; a name of 0
    // leaves the clone unnamed.
    if (ent->targetname)
        SL_RemoveRefToString(ent->targetname);
    ent->targetname = static_cast<uint16_t>(targetname);
    if (targetname)
        SL_AddRefToString(targetname);
    // Without this the clone would still be marked as a spawner. Its other spawn flags, such as
    // forced and undeletable, are kept.
    ent->spawnflags &= ~ACTOR_SPAWNFLAG_SPAWNER;
    Vec3Copy(spawner->r.currentOrigin, ent->r.currentOrigin);
    Vec3Copy(spawner->r.currentAngles, ent->r.currentAngles);
    return ent;
}

void GivePerfectInfo(actor_t *actor)
{
    for (int i = 0; i < MAX_SENTIENTS; ++i) {
        sentient_t *other = &g_sentients[i];
        if (other->inuse)
            Actor_GetPerfectInfo(actor, other);
    }
}

// The team's other actors share what they know of every sentient.
void ShareTeamKnowledge(actor_t *actor)
{
    // One bit per team: team 2 gives the mask 4, so the walk meets only actors of that team.
    const int teamMask = 1 << actor->sentient->eTeam;
    for (actor_t *other = Actor_FirstActor(teamMask); other; other = Actor_NextActor(other, teamMask)) {
        if (other == actor)
            continue;
        for (int i = 0; i < MAX_SENTIENTS; ++i)
            Actor_ShareSentientInfo(actor, other, i);
    }
}

void FinishSpawnedActor(game_entity_t *spawner, game_entity_t *ent)
{
    Actor_Start(ent->actor);
    // The new entity is pushed as the single argument of the notify, which goes out after the
    // actor has started, so waiting scripts receive a running actor.
    GScr_AddEntity(ent);
    GScr_Notify(spawner, scr_const.spawned, 1);
    // The count falls only while it is above 0: a spawner with 2 goes to 1 and then 0, and stays
    // at 0 on later spawns.
    if (spawner->kind.count > 0)
        --spawner->kind.count;
    Actor_RegisterAvoidance(ent);
}

bool SampleVisible(const vec3_t eye, const vec3_t point, int ignore1, int ignore2)
{
    IgnoreEntParams params;
    IgnoreEntParams_InitWithBase(&params, static_cast<uint32_t>(kSightMask));
    params.entityNum = ignore1;
    params.entityNum2 = ignore2;
    int hit = 0;
    return SV_SightTracePoint(&hit, eye, point, &params);
}

} // namespace

void Actor_RegisterAvoidance(game_entity_t *ent)
{
    ent->avoidHandle = static_cast<uint8_t>(
        Avoid_Register(ent->s.number, ent->r.currentOrigin, Vec3Length(ent->r.maxs), 2.0f, 400.0f, true));
}

actor_spawner_t *Actor_GetSpawner(const game_entity_t *ent)
{
    return &s_spawners[ent->s.number];
}

bool Actor_InitSpawner(game_entity_t *ent, const SpawnVar *spawnVar)
{
    (void)spawnVar;
    // With no contents the spawner itself stops no trace.
    ent->r.contents = 0;
    ent->active = 1;
    ent->s.eType = ET_ACTOR_SPAWNER;
    ent->spawnerTeam = 0;
    s_spawners[ent->s.number] = {-1};
    return true;
}

void Actor_CheckSpawnersInSolid()
{
    std::array<int32_t, MAX_GENTITIES> contents{};
    for (int i = 0; i < level.num_entities; ++i) {
        game_entity_t *ent = &g_entities[i];
        // The contents of every entity are saved, changed or not, so the last loop can put them
        // all back without a test. Entities that block paths dynamically lose theirs meanwhile, so
        // a spawner is not judged by something that can move away.
        contents[i] = ent->r.contents;
        if (ent->r.inuse && Path_IsDynamicBlockingEntity(ent))
            ent->r.contents = 0;
    }
    const vec3_t mins = {-15.0f, -15.0f, 0.0f};
    const vec3_t maxs = {15.0f, 15.0f, 30.0f};
    for (int i = 0; i < level.num_entities; ++i) {
        game_entity_t *ent = &g_entities[i];
        if (!ent->r.inuse || ent->s.eType != ET_ACTOR_SPAWNER)
            continue;
        const float *o = ent->r.currentOrigin;
        const vec3_t start = {o[0], o[1], o[2] + 1.0f};
        const vec3_t end = {o[0], o[1], o[2] - 128.0f};
        TraceResults trace;
        IgnoreEntParams params;
        IgnoreEntParams_Init(&params);
        G_TraceCapsule(&trace, start, mins, maxs, end, ENTITYNUM_NONE, kSpawnerCheckMask, &params);
        if (trace.startsolid) {
            Com_Printf(CON_CHANNEL_AI, "^3Spawner at (%g %g %g) is in solid\n", o[0], o[1], o[2]);
            // A spawner in solid is made inactive and keeps its origin.
            ent->active = 0;
            continue;
        }
        vec3_t floor;
        // From z 64 the trace runs from 65 to -64, so a fraction of 0.25 puts the spawner at
        // 32.75.
        for (int k = 0; k < 3; ++k)
            floor[k] = start[k] + trace.fraction * (end[k] - start[k]);
        G_SetEntityOrigin(ent, floor);
    }
    for (int i = 0; i < level.num_entities; ++i)
        g_entities[i].r.contents = contents[i];
}

game_entity_t *Actor_SpawnFromSpawner(game_entity_t *spawner, unsigned int targetname, bool shareTeamKnowledge,
                                      bool updateSenses)
{
    // The dvar pointer is tested first, so a missing dvar counts as spawning allowed.
    if (ai_disableSpawn && Dvar_GetBool(ai_disableSpawn)) {
        Com_DPrintf(CON_CHANNEL_AI, "Attempted spawn prevented by ai_disableSpawn.\n");
        return nullptr;
    }
    // Actors from spawners are the only users of the actor entity slots, so those slots run out only
    // together with the actor pool: a full pool refuses the spawn, or makes room for a forced one,
    // before the entity is taken.
    game_entity_t *ent = Actor_EnsureFreeSlot(spawner->spawnflags) ? CloneSpawner(spawner, targetname) : nullptr;
    // When Actor_Spawn fails it has already freed the clone, so only the spawner is used for the
    // message.
    if (!ent || !Actor_Spawn(ent, nullptr) || !ent->actor) {
        Com_DPrintf(CON_CHANNEL_AI, "^3couldn't spawn from %s because there are no free actors\n",
                    SpawnerName(spawner));
        return nullptr;
    }
    actor_t *actor = ent->actor;
    if (spawner->spawnflags & kSpawnFlagPerfectInfo)
        GivePerfectInfo(actor);
    // Comes before Actor_Start in FinishSpawnedActor, so the main script is started ahead of the
    // first state.
    Actor_Init(actor);
    if (shareTeamKnowledge)
        ShareTeamKnowledge(actor);
    if (updateSenses) {
        Actor_UpdateSight(actor);
        Actor_UpdateThreat(actor);
    }
    FinishSpawnedActor(spawner, ent);
    return ent;
}

bool Actor_PlayerCanSeePoint(const vec3_t eye, const vec3_t point, int ignore1, int ignore2)
{
    // Nothing is seen through opaque fog, so the eleven traces are saved for points beyond it.
    if (Vec3DistanceSq(eye, point) > level.fogOpaqueDistSqrd)
        return false;
    static const float kSamples[11][3] = {{0.5f, 0.5f, 0.8f}, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.2f}, {0, 0, 1},
                                          {0, 1, 1},          {1, 1, 1},          {1, 0, 1},          {1, 0, 0},
                                          {1, 1, 0},          {0, 1, 0},          {0, 0, 0}};
    const vec3_t mins = {point[0] - 15.0f, point[1] - 15.0f, point[2]};
    const vec3_t size = {30.0f, 30.0f, 48.0f};
    // The samples are fractions of a box 30 units wide and 48 high standing on the point: three up
    // the middle, then the eight corners. For a point at 100, 200, 0 the first sample is 100, 200,
    // 38.4. One visible sample is enough.
    for (const float *s : kSamples) {
        const vec3_t sample = {mins[0] + size[0] * s[0], mins[1] + size[1] * s[1], mins[2] + size[2] * s[2]};
        if (SampleVisible(eye, sample, ignore1, ignore2))
            return true;
    }
    return false;
}

void ScrCmd_DoSpawn(scr_entref_t entref)
{
    game_entity_t *spawner = GScr_GetEntityForMethod(entref);
    if (spawner->s.eType != ET_ACTOR_SPAWNER) {
        const float *o = spawner->r.currentOrigin;
        Scr_Errorf(kInst,
                   "dospawn can only be called on actor spawners\nattempted to call dospawn on entity with name "
                   "'%s' of type '%s' at (%.0f %.0f %.0f)\n",
                   SpawnerName(spawner), spawner->classname ? SL_ConvertToString(spawner->classname) : "", o[0], o[1],
                   o[2]);
        return;
    }
    const unsigned int args = Scr_GetNumParam(kInst);
    // The first argument says whether the actor keeps to its own knowledge, so it is negated to
    // become the share flag; left out, it counts as 0 and the team shares.
    const bool keepOwnKnowledge = Scr_GetOptionalInt(kInst, 0, 0) != 0;
    const unsigned int targetname = args > 1 ? Scr_GetConstString(kInst, 1) : 0;
    game_entity_t *ent = Actor_SpawnFromSpawner(spawner, targetname, !keepOwnKnowledge, true);
    // A refused spawn leaves the spawner's last spawn time as it was and hands no entity to the
    // script.
    if (!ent)
        return;
    Actor_GetSpawner(spawner)->lastSpawnTime = level.time;
    GScr_AddEntity(ent);
}
