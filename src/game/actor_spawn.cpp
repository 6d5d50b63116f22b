/*
 * Takes actors from a fixed pool, ties each to an entity and a sentient, and undoes those ties on
 * release. Actor_Spawn builds the record and the anim tree but starts no script; Actor_Init then
 * runs the type's main script in zombies mode, and Actor_Start enters the first state, so callers
 * keep that order. Type scripts are found by classname through a small cache that Actor_ClearPool
 * empties. A full pool refuses a spawn unless it is forced, in which case the farthest deletable
 * actor is freed first.
 */
#include "game/actor_spawn.h"

#include "game/actor_spawner.h"
#include "game/g_scr_actor_methods.h"

#include <climits>
#include <cstring>

#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm.h"
#include "clientscript/scr_vm_native.h"
#include "clientscript/scr_vm_threads.h"
#include "game/actor.h"
#include "game/actor_damage.h"
#include "game/actor_lookat.h"
#include "game/actor_orient.h"
#include "game/actor_dvars.h"
#include "game/actor_animscript.h"
#include "game/actor_animstate.h"
#include "game/actor_threat.h"
#include "game/g_dobj.h"
#include "game/g_dvars.h"
#include "game/g_save_fields.h"
#include "game/g_scr_callbacks.h"
#include "game/g_scr_const.h"
#include "game/g_spawn.h"
#include "game/g_tagging.h"
#include "game/g_utils.h"
#include "game/sentient.h"
#include "qcommon/com_dobj.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/com_utils.h"
#include "qcommon/dvar.h"
#include "server/sv_world.h"
#include "universal/assertive.h"
#include "win32/win_threads.h"
#include "xanim/dobj.h"
#include "xanim/dobj_utils.h"
#include "universal/com_filedata.h"
#include "universal/com_hunk.h"
#include "universal/com_vector.h"
#include "universal/memtrack.h"

namespace {

// The actor types found so far this map, by type name.
struct ActorTypeCacheEntry {
    char name[64];
    actor_type_script_t *record;
};
ActorTypeCacheEntry s_typeCache[ACTOR_MAX_TYPES];
int s_typeCacheCount;

} // namespace

namespace {

constexpr char ACTOR_CLASS_PREFIX[] = "actor_";
// sizeof counts the closing zero, so 7 - 1 gives the 6 characters that are compared and then
// skipped to reach the type name.
constexpr int ACTOR_CLASS_PREFIX_LENGTH = sizeof(ACTOR_CLASS_PREFIX) - 1;

void PrintAllocationFailed()
{
    Com_DPrintf(CON_CHANNEL_AI, "Actor allocation failed\n");
}
constexpr int SPAWNER_THINK_INTERVAL = 100;
constexpr float ACTOR_DROP_LIFT = 1.0f;
constexpr float ACTOR_DROP_DEPTH = 128.0f;
constexpr float ACTOR_POINT_DROP_LIFT = 18.0f;
const vec3_t ACTOR_DROP_MINS = {-15.0f, -15.0f, 0.0f};
const vec3_t ACTOR_DROP_MAXS = {15.0f, 15.0f, 30.0f};
const vec3_t ACTOR_POINT_BOUNDS = {0.0f, 0.0f, 0.0f};
const vec3_t ACTOR_MINS = {-15.0f, -15.0f, 0.0f};
const vec3_t ACTOR_MAXS = {15.0f, 15.0f, 48.0f};

enum : int {
    SVF_ACTOR_HITBOXES = 0x2,
    SVF_ACTOR_BIGDOG = 0x4,
    ACTOR_CONTENTS = 0x8000,
    ACTOR_DEATH_CONTENTS = 0x4002000,
    ACTOR_ORIENT_DONT_CHANGE = 1,
    ACTOR_TRAVERSE_NOGRAVITY = 2,
};

// These are cosines of the angle off the view axis: 0.01 is about 89.4 degrees and 0.574 about 55
// degrees, so the busy value is the narrower view.
constexpr float ACTOR_FOV_COSINE = 0.01f;
constexpr float ACTOR_FOV_COSINE_BUSY = 0.574f;
// This and the next two limits are squares, of 8192, 500 and 750 units, so that distances can be
// compared without a square root.
constexpr float ACTOR_MAX_SIGHT_DIST_SQ = 67108864.0f;
constexpr float ACTOR_MAX_FACE_ENEMY_DIST_SQ = 250000.0f;
constexpr float ACTOR_NEW_ENEMY_REACTION_DIST_SQ = 562500.0f;
constexpr float ACTOR_GOAL_MIN_RADIUS = 4.0f;
constexpr float ACTOR_GOAL_MIN_HEIGHT = 80.0f;

// Holds the last index given out. It is raised before use, so the first type of a map gets 1 and 0
// is left for the default animation state definition.
uint8_t s_nextAITypeIndex;

void *Actor_AllocTypeData(int size)
{
    return Hunk_AllocAlign(size, 4, "actor type", TRACK_AI);
}

const char *Actor_ClassnameText(const game_entity_t *ent)
{
    // A classname of zero is no string to convert; callers get text in every case and need no null
    // test.
    return ent->classname ? SL_ConvertToString(ent->classname) : "";
}

bool Actor_IsActorClass(const char *classname)
{
    return !std::strncmp(classname, ACTOR_CLASS_PREFIX, ACTOR_CLASS_PREFIX_LENGTH);
}

// A map naming a type that has no usable scripts: the one text that refuses it.
void Actor_PrintTypeRefusal(const char *classname, const char *reason)
{
    Com_Printf(CON_CHANNEL_AI, "^1Actor class '%s' %s\n", classname, reason);
}

// The type's record with its main and spawner; null (printed) when the map's class lacks them.
actor_type_script_t *Actor_UsableTypeScript(const char *classname)
{
    actor_type_script_t *typeScript = Actor_FindTypeScript(classname);
    if (!typeScript) {
        Actor_PrintTypeRefusal(classname, "has no type script");
        return nullptr;
    }
    if (!typeScript->main || !typeScript->spawner) {
        Actor_PrintTypeRefusal(classname, "has no main or spawner function");
        return nullptr;
    }
    return typeScript;
}

void Actor_RunEntThread(game_entity_t *ent, const char *function)
{
    // Nothing here waits for the script or refers to it again, so the thread handle is given back
    // at once.
    Scr_FreeThread(SCRIPTINSTANCE_SERVER, GScr_ExecEntThread(ent, function, 0));
}

void Actor_PrecacheType(actor_type_script_t *typeScript, const char *classname)
{
    // Null means the type has no precache script or has already run it. With two entities of one
    // class, the first gives the type its index and the second returns here, so the index is
    // assigned once.
    if (!typeScript->precache)
        return;
    // Tested before the increment, because the counter is a single byte and must not wrap round to
    // 0.
    if (s_nextAITypeIndex == ACTOR_MAX_TYPES) {
        Actor_PrintTypeRefusal(classname, "is past the 255 AI types");
        return;
    }
    typeScript->aiTypeIndex = ++s_nextAITypeIndex;
    // The index is the one argument of the precache script, matching the count of 1 passed to
    // Scr_ExecThread, so nothing else may be pushed between the two calls.
    Scr_AddInt(SCRIPTINSTANCE_SERVER, typeScript->aiTypeIndex);
    Scr_FreeThread(SCRIPTINSTANCE_SERVER, Scr_ExecThread(SCRIPTINSTANCE_SERVER, typeScript->precache, 1));
    typeScript->precache = nullptr;
}

// Step 1 of the set-up: every type the map's entity text names is precached once.
void Actor_PrecacheMapTypes()
{
    // The parse point is shared state: it is rewound here so that the whole entity text is read,
    // and again after the loop so that the next reader also starts at the top.
    G_ResetEntityParsePoint();
    SpawnVar spawnVar;
    while (G_ParseSpawnVars(&spawnVar)) {
        const char *classname;
        SpawnVar_GetString(&spawnVar, "classname", "", &classname);
        if (!Actor_IsActorClass(classname))
            continue;
        if (actor_type_script_t *typeScript = Actor_UsableTypeScript(classname))
            Actor_PrecacheType(typeScript, classname);
    }
    G_ResetEntityParsePoint();
}

void Actor_RunSpawnerScripts()
{
    for (int i = 0; i < level.num_entities; ++i) {
        game_entity_t *ent = &g_entities[i];
        // Actor_InitSpawner is what sets this entity type, so the map's entities must have been
        // spawned before this pass finds anything.
        if (!ent->r.inuse || ent->s.eType != ET_ACTOR_SPAWNER)
            continue;
        if (actor_type_script_t *typeScript = Actor_UsableTypeScript(Actor_ClassnameText(ent)))
            Actor_RunEntThread(ent, typeScript->spawner);
    }
}

void Actor_SetAllocationDefaults(actor_t *actor)
{
    // Writing the flags is what takes the slot: Actor_Alloc skips records with the in-use bit, and
    // Actor_ClearPool looks for flags that are not zero.
    actor->flags = ACTOR_FLAG_INUSE | ACTOR_FLAG_TALK_TO_ALL;
    // The species later picks the row of AIFuncTable and the set of animation scripts in
    // Actor_Start.
    actor->species = Com_SessionMode_IsZombiesGame() ? AI_SPECIES_ZOMBIE : AI_SPECIES_DOG;
    actor->sight.fovcosine = ACTOR_FOV_COSINE;
    actor->sight.fovcosinebusy = ACTOR_FOV_COSINE_BUSY;
    actor->sight.maxsightdistsqrd = ACTOR_MAX_SIGHT_DIST_SQ;
    actor->orientation.maxfaceenemydist = ACTOR_MAX_FACE_ENEMY_DIST_SQ;
    actor->anim.walkdist = 64.0f;
    actor->anim.walkdistFacingMotion = 64.0f;
    actor->navigation.interval = 96.0f;
    actor->combat.grenadeawareness = 0.33f;
    actor->badplaceawareness = 0.75f;
    actor->sight.sightlatency = 100;
    actor->combat.pacifistwait = 20000;
    actor->combat.grenadethrowback = 1;
    actor->combat.goodshootposvalid = 0;
    actor->orientation.fOrientValue = -1.0f;
    actor->combat.findPathThrottle[0] = -1;
    actor->combat.findPathThrottle[1] = -1;
    actor->damage.deathContents = ACTOR_DEATH_CONTENTS;
    actor->eTraverseMode = ACTOR_TRAVERSE_NOGRAVITY;
    actor->orientation.codeOrient.eMode = ACTOR_ORIENT_DONT_CHANGE;
    actor->orientation.iNotifyOrientDone = -1;
}

// Must run before Actor_InitActorRecord, which passes the bounds set here to the physics, and
// before Actor_LinkIndex, which reads ent->actor.
void Actor_SetupEntity(game_entity_t *ent, actor_t *actor, sentient_t *sentient)
{
    ent->actor = actor;
    ent->sentient = sentient;
    ent->r.svFlags |= SVF_ACTOR_HITBOXES;
    ent->flags |= FL_SUPPORTS_LINKTO;
    ent->handler = ENT_HANDLER_ACTOR;
    ent->takedamage = 1;
    ent->thinkTime = level.time + ACTOR_THINK_INTERVAL;
    ent->health = ACTOR_HEALTH;
    ent->maxhealth = ACTOR_HEALTH;
    Vec3Copy(ACTOR_MINS, ent->r.mins);
    Vec3Copy(ACTOR_MAXS, ent->r.maxs);
    ent->clipmask = static_cast<int32_t>(ACTOR_CLIP_MASK);
    ent->r.contents = ACTOR_CONTENTS;
    ent->s.eType = ET_ACTOR;
    ent->s.lerp.useCount = static_cast<int16_t>(ent->useCount + 1);
    ent->s.groundEntityNum = ENTITYNUM_NONE;
    // The origin goes through a local copy, so the call does not read its input from the entity it
    // is changing.
    vec3_t origin;
    Vec3Copy(ent->r.currentOrigin, origin);
    G_SetEntityOrigin(ent, origin);
}

void Actor_SetGoalAtOrigin(actor_goal_t *goal, const vec3_t origin)
{
    // Every goal field not set below is zero, so nothing from an earlier goal is carried over.
    std::memset(goal, 0, sizeof(*goal));
    Vec3Copy(origin, goal->pos);
    goal->radius = ACTOR_GOAL_MIN_RADIUS;
    goal->height = ACTOR_GOAL_MIN_HEIGHT;
}

void Actor_SetSpawnValues(actor_t *actor, game_entity_t *ent)
{
    actor->accuracy = 0.2f;
    actor->accuracyFactor = 1.0f;
    actor->accuracyCount = 4;
    actor->finalaccuracy = -6969.0f;
    actor->weaponaccuracy = -6969.0f;
    // Changes two bits and keeps the rest; the in-use bit from the allocation has to survive,
    // since Actor_LinkIndex asserts it.
    actor->flags = (actor->flags & ~ACTOR_FLAG_IGNORE_TRIGGERS) | ACTOR_FLAG_PUSHABLE;
    actor->anim.safetochangescript = 1;
    actor->damage.dropweapon = 1;
    actor->combat.drawoncompass = 1;
    actor->combat.activatecrosshair = 1;
    actor->combat.goodenemyonly = 0;
    actor->damage.allowpain = 1;
    actor->damage.blockingpain = 0;
    actor->damage.allowdeath = 0;
    actor->combat.newenemyreactiondistsq = ACTOR_NEW_ENEMY_REACTION_DIST_SQ;
    actor->goal.fixednodesaferadius = 64.0f;
    actor->coversearchinterval = -1;
    actor->combat.lastExposedTime = INT_MIN;
    actor->combat.exposedduration = 5000;
    actor->combat.alertlevel = 1;
    actor->combat.combatFactor = 1.0f;
    // The actor looks and turns the way it was placed.
    Actor_SetDesiredAngles(&actor->orientation.codeOrient, ent->r.currentAngles[0], ent->r.currentAngles[1]);
    // Read back from the code orientation, so it has to follow the call that sets the desired
    // angles.
    actor->orientation.desiredangle = actor->orientation.codeOrient.fDesiredYaw;
    vec3_t angles;
    Vec3Copy(ent->r.currentAngles, angles);
    G_SetEntityAngles(ent, angles);
    actor->moveHistoryIndex = 0;
    std::memset(actor->moveHistory, 0, sizeof(actor->moveHistory));
    Actor_LookAtInit(actor);
    Actor_SetGoalAtOrigin(&actor->goal.scriptGoal, ent->r.currentOrigin);
    // Both goals begin at the spawn point, so a new actor is already at its goal until a script or
    // the code gives it another.
    actor->goal.codeGoal = actor->goal.scriptGoal;
}

// Step 12: the anim tree of the type's animation state definition, the model instance, the link.
bool Actor_SetupAnimTree(game_entity_t *ent)
{
    // Index 0 selects the default definition. It is used outside zombies mode and for a type that
    // was never given an index.
    int aiTypeIndex = 0;
    if (Com_SessionMode_IsZombiesGame()) {
        if (const actor_type_script_t *typeScript = Actor_FindTypeScript(Actor_ClassnameText(ent)))
            aiTypeIndex = typeScript->aiTypeIndex;
        ent->s.lerp.u.actor.aiType = static_cast<int16_t>(aiTypeIndex);
    }
    XAnim_s *anims = Actor_GetAnimStateDefAnims(aiTypeIndex);
    // Refused before any tree is created; the caller then frees the entity, and the actor with it.
    if (!anims) {
        Actor_PrintTypeRefusal(Actor_ClassnameText(ent), "has no animation state definition");
        return false;
    }
    ent->pAnimTree = Com_XAnimCreateTree(anims);
    ASSERT(ent->pAnimTree);
    Actor_ResetAnimState(ent->actor);
    // The model instance is updated once pAnimTree is set, so that it takes up the new tree.
    // Actor_Free does the reverse, clearing the pointer and updating before it frees the tree.
    G_UpdateEntityDObj(ent);
    SV_LinkEntity(ent);
    Sentient_InvalidateNearestNode(ent->sentient);
    return true;
}

actor_t *Actor_AllocForSpawn(game_entity_t *ent)
{
    actor_t *actor = Actor_Alloc();
    // A first failure is final for a spawn that is not forced. For a forced one Actor_MakeRoom
    // either frees a slot or raises an error that does not return, which is why the second
    // allocation is asserted to succeed.
    if (actor || !Actor_MakeRoom(ent->spawnflags))
        return actor;
    actor = Actor_Alloc();
    ASSERT(actor);
    return actor;
}

void Actor_InitActorRecord(actor_t *actor, game_entity_t *ent, sentient_t *sentient)
{
    actor->ent = ent;
    actor->sentient = sentient;
    Actor_InitPhysics(&actor->Physics, ent->s.number, ent->r.mins, ent->r.maxs);
    actor->anim.eAnimMode = AI_ANIM_UNKNOWN;
    Path_Init(&actor->navigation.Path);
    actor->navigation.Path.owner = ent->s.number;
    actor->navigation.Path.iRandomPercent = Dvar_GetInt(ai_pathRandomPercent);
    actor->navigation.Path.bUseChokePoints = 0;
    actor->navigation.Path.flags = 0;
    actor->navigation.iBlockedTime = 0;
    actor->navigation.iPileUpEntNum = ENTITYNUM_NONE;
    actor->navigation.dodgeEntNum = ENTITYNUM_NONE;
    Actor_SetSpawnValues(actor, ent);
    std::memset(actor->scratch, 0, sizeof(actor->scratch));
    // This wipes the sight defaults that Actor_SetAllocationDefaults wrote, so the field of view,
    // range and latency are set again below. A new sight default has to be added in both places to
    // last.
    std::memset(&actor->sight, 0, sizeof(actor->sight));
    actor->sight.fovcosine = ACTOR_FOV_COSINE;
    actor->sight.fovcosinebusy = ACTOR_FOV_COSINE_BUSY;
    actor->sight.maxsightdistsqrd = ACTOR_MAX_SIGHT_DIST_SQ;
    actor->sight.sightlatency = 100;
    Actor_InitThreatUpdateTime(actor);
}

} // namespace

void Actor_RegisterTypeScript(const char *typeName, actor_type_script_t *record)
{
    Hunk_SetDataForFile(FILEDATA_ACTOR_TYPE_SCRIPT, typeName, record, Actor_AllocTypeData);
}

actor_type_script_t *Actor_FindTypeScript(const char *classname)
{
    // The prefix test is case sensitive, while the cache search below ignores case: "actor_Abc"
    // and "actor_abc" share one entry, but "Actor_abc" is no actor class.
    if (!Actor_IsActorClass(classname))
        return nullptr;
    const char *typeName = classname + ACTOR_CLASS_PREFIX_LENGTH;
    for (int i = 0; i < s_typeCacheCount; ++i) {
        if (!I_stricmp(s_typeCache[i].name, typeName))
            return s_typeCache[i].record;
    }
    // The file-data table is the main thread's; a script's spawn on the server thread finds the
    // types the map start looked up.
    if (!Sys_IsMainThread())
        return nullptr;
    auto *record = static_cast<actor_type_script_t *>(Hunk_FindDataForFile(FILEDATA_ACTOR_TYPE_SCRIPT, typeName));
    // With the cache full the record is still returned, only not remembered. A type that is not
    // found is not remembered either, so it is looked up again next time.
    if (record && s_typeCacheCount < ACTOR_MAX_TYPES) {
        I_strlcpy(s_typeCache[s_typeCacheCount].name, typeName, sizeof(s_typeCache[0].name));
        s_typeCache[s_typeCacheCount++].record = record;
    }
    return record;
}

actor_t *G_GetActors()
{
    return g_actors;
}

int G_GetActorSize()
{
    return sizeof(actor_t);
}

void G_FreeActor(game_entity_t *ent)
{
    Actor_Free(ent->actor);
}

void G_FreeAllActors()
{
    // The mask -1 has every team bit set. Actors are freed during the walk, which works on pool
    // records that stay in memory after their release.
    for (actor_t *actor = Actor_FirstActor(-1); actor; actor = Actor_NextActor(actor, -1))
        G_FreeEntity(actor->ent);
}

void Actor_ClearPool()
{
    // The cached pointers belong to the types of the map that is ending, so they are dropped
    // before another map registers its own.
    s_typeCacheCount = 0;
    // Only records in use are written: an actor record is pages long, and a game with no actors
    // leaves the pool untouched.
    for (int i = 0; i < MAX_ACTORS; ++i) {
        // Clearing the flags is enough to free a slot, because Actor_Alloc zeroes the whole record
        // before it hands the slot out again.
        if (level.actors[i].flags)
            level.actors[i].flags = 0;
    }
    Actor_ResetScriptState();
    g_zombiesEnabled = 1;
    s_nextAITypeIndex = 0;
}

void Actor_SetupTypes(bool precacheOnly)
{
    if (!Com_SessionMode_IsZombiesGame())
        return;
    // The precache pass has to come first: it assigns the type index that Actor_Init later copies
    // to the entity.
    if (precacheOnly) {
        Actor_PrecacheMapTypes();
        return;
    }
    Actor_RunSpawnerScripts();
    // Each actor is initialised and started before the next one is touched, and this follows the
    // spawner scripts, so actors those scripts leave in the pool are covered too.
    for (actor_t *actor = Actor_FirstActor(-1); actor; actor = Actor_NextActor(actor, -1)) {
        Actor_Init(actor);
        Actor_Start(actor);
    }
}

actor_t *Actor_Alloc()
{
    for (int i = 0; i < MAX_ACTORS; ++i) {
        actor_t *actor = &level.actors[i];
        if (actor->flags & ACTOR_FLAG_INUSE)
            continue;
        // The old contents go before the defaults are written. Afterwards the state stack and the
        // script slot with the same index are reset, so nothing of the previous holder remains.
        std::memset(actor, 0, sizeof(*actor));
        Actor_SetAllocationDefaults(actor);
        Actor_InitStateStack(actor);
        Actor_ResetScriptSlot(i);
        return actor;
    }
    // A full pool is reported and gives null; this method makes no room by itself, which is left
    // to Actor_AllocForSpawn.
    PrintAllocationFailed();
    return nullptr;
}

bool Actor_Spawn(game_entity_t *ent, const SpawnVar *spawnVar)
{
    ent->model = 0;
    const char *classname = Actor_ClassnameText(ent);
    // On every path that answers false the entity has been freed, so the caller must neither use
    // it nor free it again.
    if (!Dvar_GetBool(g_spawnai) || (Com_SessionMode_IsZombiesGame() && !Actor_UsableTypeScript(classname))) {
        G_FreeEntity(ent);
        return false;
    }
    // An entity from the map text comes with spawn vars and may become a spawner. A clone made by
    // Actor_SpawnFromSpawner has null here and the spawner flag removed, so it goes on to become
    // an actor.
    if ((ent->spawnflags & ACTOR_SPAWNFLAG_SPAWNER) && spawnVar) {
        ent->flags |= FL_SUPPORTS_LINKTO;
        ent->handler = ENT_HANDLER_ACTOR_SPAWNER;
        ent->thinkTime = 0;
        return Actor_InitSpawner(ent, spawnVar);
    }
    // The result is not needed: an actor that starts in solid keeps its place and is spawned all
    // the same.
    Actor_DropToFloor(ent);
    actor_t *actor = Actor_AllocForSpawn(ent);
    if (!actor) {
        G_FreeEntity(ent);
        return false;
    }
    sentient_t *sentient = Sentient_Alloc(ent);
    if (!sentient) {
        // The entity does not point to the actor yet, so freeing the entity cannot release it;
        // clearing the flags gives the slot back by hand.
        actor->flags = 0;
        G_FreeEntity(ent);
        return false;
    }
    Actor_SetupEntity(ent, actor, sentient);
    Actor_InitActorRecord(actor, ent, sentient);
    Actor_LinkIndex(ent);
    ent->s.lerp.u.actor.freeCameraLockOnAllowed = Com_SessionMode_IsZombiesGame() ? 0 : 1;
    // By now the entity owns both the actor and the sentient, so freeing it is enough to release
    // all three.
    if (!Actor_SetupAnimTree(ent)) {
        G_FreeEntity(ent);
        return false;
    }
    return true;
}

void Actor_LinkIndex(game_entity_t *ent)
{
    actor_t *actor = ent->actor;
    ASSERT(actor && (actor->flags & ACTOR_FLAG_INUSE));
    const int index = Actor_GetIndex(actor);
    // The pool index is stored in the actor state and in the entity state, so each side can be
    // matched to the other; Actor_Free resets the entity's copy.
    actor->actorState.actorIndex = index;
    actor->actorState.entityNum = ent->s.number;
    ent->s.lerp.u.actor.index.actorNum = index;
}

void Actor_Init(actor_t *self)
{
    game_entity_t *ent = self->ent;
    // The links must agree in both directions, actor to entity and back and sentient to entity,
    // which holds once Actor_Spawn has succeeded.
    ASSERT(ent && ent->actor == self && self->sentient && self->sentient->ent == ent);
    if (Com_SessionMode_IsZombiesGame()) {
        actor_type_script_t *typeScript = Actor_FindTypeScript(Actor_ClassnameText(ent));
        // Actor_Spawn refuses a zombies mode entity whose class has no main or spawner script, so
        // the record is expected to be there.
        ASSERT(typeScript && typeScript->main);
        ent->s.lerp.u.actor.aiType = typeScript->aiTypeIndex;
        Actor_RunEntThread(ent, typeScript->main);
    }
    // g_actorInfo runs parallel to the pool: the same index names the actor and its info record,
    // which is zeroed before it is marked valid.
    actorInfo_t &info = g_actorInfo[Actor_GetIndex(self)];
    std::memset(&info, 0, sizeof(info));
    info.infoValid = 1;
    if (ent->s.lerp.u.actor.species != AI_SPECIES_BIGDOG)
        return;
    self->badplaceawareness = 0.0f;
    // The big dog bit takes the place of the hitbox bit, and the other server flags are kept.
    ent->r.svFlags = static_cast<uint8_t>((ent->r.svFlags & ~SVF_ACTOR_HITBOXES) | SVF_ACTOR_BIGDOG);
    // A big dog collides as its model: the model's contents and bounds replace the actor box.
    if (const DObj *obj = Com_GetServerDObj(ent->s.number)) {
        // The model's content bits are added to those the entity has, while its bounds overwrite
        // the old ones. Without a model instance the entity keeps the standard box.
        ent->r.contents |= DObjGetContents(obj);
        DObjGetBounds(obj, ent->r.mins, ent->r.maxs);
    }
}

// The level's animation scripts of the species; null when the mode loads none for it.
static const scr_animscript_t *Actor_AnimScriptSet(int species)
{
    // A species not listed gets null, and Actor_Start then starts its state without running an
    // init script.
    switch (species) {
    case AI_SPECIES_ZOMBIE:
        return &g_scr_data.zombieAnimScripts;
    case AI_SPECIES_ZOMBIE_DOG:
        return &g_scr_data.zombieDogAnimScripts;
    case AI_SPECIES_DOG:
        return &g_scr_data.dogAnimScripts;
    default:
        return nullptr;
    }
}

void Actor_Start(actor_t *self)
{
    game_entity_t *ent = self->ent;
    // The init script is started before the state's start function, so the state begins with that
    // script already under way.
    if (const scr_animscript_t *set = Actor_AnimScriptSet(self->species); set && set->init.func)
        Actor_RunEntThread(ent, set->init.func);
    ASSERT(!self->state.stateLevel);
    // Only the bottom of the state stack may be in use here, as the assert above demands; an actor
    // that has already pushed states cannot be started again this way.
    const int state = self->state.eState[0];
    ASSERT(Actor_IsValidState(state));
    const AIStateFuncs &funcs = AIFuncTable[self->species][state];
    ASSERT(funcs.pfnStart);
    // There is no state to come from, so the start function is told the invalid one.
    funcs.pfnStart(self, AIS_INVALID);
    // At level time 0 the current time would give a think time of 0, so one think interval is used
    // instead.
    ent->thinkTime = level.time ? level.time : ACTOR_THINK_INTERVAL;
    ent->handler = ENT_HANDLER_ACTOR;
}

// Answers true when the box starts in solid, leaving the origin alone, and false once the entity
// has been moved.
bool Actor_DropToFloor(game_entity_t *ent)
{
    vec3_t start;
    vec3_t end;
    Vec3Copy(ent->r.currentOrigin, start);
    start[2] += ACTOR_DROP_LIFT;
    Vec3Copy(start, end);
    // The lift is taken off again, so the trace ends 128 units below the origin. From z 100 it
    // runs from 101 to -28, and a fraction of 0.5 puts the entity at 36.5. With nothing hit the
    // fraction is 1 and the entity ends at -28.
    end[2] -= ACTOR_DROP_LIFT + ACTOR_DROP_DEPTH;
    TraceResults trace;
    IgnoreEntParams params;
    IgnoreEntParams_Init(&params);
    G_TraceCapsule(&trace, start, ACTOR_DROP_MINS, ACTOR_DROP_MAXS, end, ENTITYNUM_NONE,
                   static_cast<int>(ACTOR_CLIP_MASK), &params);
    if (trace.startsolid)
        return true;
    vec3_t origin;
    for (int i = 0; i < 3; ++i)
        origin[i] = start[i] + (end[i] - start[i]) * trace.fraction;
    G_SetEntityOrigin(ent, origin);
    return false;
}

void Actor_DropPointToFloor(vec3_t point)
{
    vec3_t start;
    vec3_t end;
    Vec3Copy(point, start);
    // The point is lifted by 18 units but the end is measured from the point itself, so the trace
    // spans 146 units: from z 100 it runs from 118 to -28, and a fraction of 0.5 gives 45.
    start[2] += ACTOR_POINT_DROP_LIFT;
    Vec3Copy(point, end);
    end[2] -= ACTOR_DROP_DEPTH;
    TraceResults trace;
    IgnoreEntParams params;
    IgnoreEntParams_Init(&params);
    G_TraceCapsule(&trace, start, ACTOR_POINT_BOUNDS, ACTOR_POINT_BOUNDS, end, ENTITYNUM_NONE, static_cast<int>(ACTOR_CLIP_MASK),
                   &params);
    // The point is written in place, so on a start in solid the caller keeps the value it passed.
    if (trace.allsolid || trace.startsolid)
        return;
    for (int i = 0; i < 3; ++i)
        point[i] = start[i] + (end[i] - start[i]) * trace.fraction;
}

// Where the player looks from; the world origin when no player is in the game.
static void Actor_ExpendableMeasurePoint(vec3_t out)
{
    // Cleared first, so that each early return below leaves the world origin as the answer.
    Vec3Clear(out);
    game_entity_t *player = G_FindByStringField(nullptr, &game_entity_t::classname, scr_const.player);
    if (!player || !player->client || !player->sentient)
        return;
    Sentient_GetEyePosition(player->sentient, out);
}

void Actor_DeleteExpendable()
{
    Com_Printf(CON_CHANNEL_AI, "^3trying to delete somebody to make room for spawned AI (time %d)\n", level.time);
    vec3_t eye;
    Actor_ExpendableMeasurePoint(eye);
    actor_t *chosen = nullptr;
    // Below any squared distance, so that even an actor at distance 0 can be chosen.
    float farthest = -1.0f;
    for (actor_t *actor = Actor_FirstActor(-1); actor; actor = Actor_NextActor(actor, -1)) {
        const game_entity_t *ent = actor->ent;
        // The entity whose think is running is passed over, because its code still uses the actor
        // after this call returns.
        if ((ent->spawnflags & ACTOR_SPAWNFLAG_UNDELETABLE) || ent->s.number == level.currentEntityThink)
            continue;
        const float distSq = Vec3DistanceSq(ent->r.currentOrigin, eye);
        // The strict test keeps the first of equals: squared distances of 100, 400 and 400 choose
        // the second actor.
        if (distSq > farthest) {
            farthest = distSq;
            chosen = actor;
        }
    }
    // Com_Error does not return from a drop, so the code below can rely on an actor having been
    // chosen.
    if (!chosen)
        Com_Error(ERR_DROP, "\x15Tried to force spawning of an AI when all AI slots are used by undeletable AI\n");
    // Both pointers are read now because the release overwrites the actor record that holds them.
    game_entity_t *ent = chosen->ent;
    sentient_t *sentient = chosen->sentient;
    Com_Printf(CON_CHANNEL_AI, "^3deleting entity %i\n", ent->s.number);
    if (Actor_HasPath(chosen))
        Actor_ClearPath(chosen);
    // Scripts are told while the entity still exists, since a notify needs it.
    Actor_NotifyRemoved(chosen);
    G_FreeEntity(ent);
    ASSERT(!ent->actor && !ent->sentient && !(chosen->flags & ACTOR_FLAG_INUSE) && !sentient->inuse);
}

bool Actor_MakeRoom(int32_t spawnflags)
{
    if (!(spawnflags & ACTOR_SPAWNFLAG_FORCE))
        return false;
    Actor_DeleteExpendable();
    return true;
}

bool Actor_EnsureFreeSlot(int32_t spawnflags)
{
    if (Actor_CountActors() < MAX_ACTORS)
        return true;
    PrintAllocationFailed();
    return Actor_MakeRoom(spawnflags);
}

void Actor_Refresh(actor_t *actor)
{
    // Starts the type's main script again in zombies mode and resets the actor's info record; the
    // actor keeps its slot and its state stack.
    Actor_Init(actor);
}

void Actor_Shutdown(actor_t *actor)
{
    // The actor keeps its slot, entity and sentient; those go only with Actor_Free.
    Actor_KillAnimScript(actor);
    if (Actor_HasPath(actor))
        Actor_ClearPath(actor);
}

void Actor_NotifyRemoved(actor_t *actor)
{
    GScr_Notify(actor->ent, scr_const.death, 0);
}

void Actor_Free(actor_t *actor)
{
    ASSERT(actor >= level.actors && actor < level.actors + MAX_ACTORS);
    ASSERT((actor->flags & ACTOR_FLAG_INUSE) && actor->sentient);
    // Kept in a local because the record is overwritten at the end, and the entity is needed until
    // then.
    game_entity_t *ent = actor->ent;
    if (XAnimTree_s *tree = ent->pAnimTree) {
        // The model instance lets go of the tree before it is freed.
        ent->pAnimTree = nullptr;
        G_UpdateEntityDObj(ent);
        Com_XAnimFreeTree(tree);
    }
    Actor_ClearPath(actor);
    // Its animation script goes with it: the thread the script system holds for it is let go.
    if (Scr_IsSystemActive(SCRIPTINSTANCE_SERVER))
        Actor_KillAnimScript(actor);
    // Other actors may still name this one by entity number or by pointer. Entity numbers are used
    // again, so a number left behind would later point to a stranger.
    for (actor_t *other = Actor_FirstActor(-1); other; other = Actor_NextActor(other, -1)) {
        if (other->navigation.iPileUpEntNum == ent->s.number)
            other->navigation.iPileUpEntNum = ENTITYNUM_NONE;
        if (other->Physics.iHitEntnum == ent->s.number)
            other->Physics.iHitEntnum = ENTITYNUM_NONE;
        if (other->navigation.pPileUpActor == actor) {
            other->navigation.pPileUpActor = nullptr;
            other->navigation.pPileUpEnt = nullptr;
        }
        // Whether the handle is set is asked first, so that the entity is read only from a defined
        // one.
        if (other->navigation.pCloseEnt.isDefined() && other->navigation.pCloseEnt.ent() == ent)
            other->navigation.pCloseEnt.setEnt(nullptr);
    }
    Actor_ClearDamageRecord(actor);
    sentient_t *sentient = actor->sentient;
    // The link from the entity is cut before the sentient is freed, so the entity no longer leads
    // to an actor that is half released.
    ent->actor = nullptr;
    Sentient_Free(sentient);
    actor->sentient = nullptr;
    // The save fields are read from the record, so they have to be released before the fill below
    // destroys them.
    G_ReleaseActorSaveFields(actor);
    ent->s.lerp.u.actor.index.actorNum = ACTOR_INDEX_NONE;
    Actor_ReleaseCustomSlot(Actor_GetIndex(actor));
    // The fill makes any later use of a stale pointer stand out. It also leaves the flags nonzero,
    // so they are cleared afterwards to make the slot free again.
    std::memset(actor, 0xF0, sizeof(*actor));
    actor->flags = 0;
}

void ActorSpawner_Think(game_entity_t *ent)
{
    // A spawner attached to another entity has its place worked out again on each think, then asks
    // for the next one: a think at time 5000 is followed by one at 5100.
    if (G_EntIsLinked(ent))
        G_GeneralLink(ent);
    ent->thinkTime = level.time + SPAWNER_THINK_INTERVAL;
}
