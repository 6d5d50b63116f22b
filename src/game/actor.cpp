/*
 * Walks the actor pool, answers small questions about one actor's target, goal, path and state,
 * and holds the table that maps a species and a state to its callbacks. The pool is reached
 * through level.actors, and an actor's place in it doubles as the index of its per-actor pointer.
 * What an actor knows of another sentient is found the same way, by that sentient's place in
 * level.sentients. The target queries start from the sentient's target handle, and some of them
 * require a target while others accept none.
 */
#include "game/actor.h"

#include <cmath>
#include <cstring>

#include "game/actor_badplace.h"
#include "game/actor_corpse.h"
#include "game/actor_damage.h"
#include "game/actor_events.h"
#include "game/actor_exposed_dog.h"
#include "game/actor_exposed_zombie.h"
#include "game/actor_lookat.h"
#include "game/actor_negotiation.h"
#include "game/actor_pain.h"
#include "game/g_dobj.h"
#include "game/g_scr_actor_methods.h"
#include "game/sentient.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"
#include "universal/memtrack.h"

actor_t g_actors[MAX_ACTORS];
actorInfo_t g_actorInfo[MAX_ACTORS];
int32_t g_zombiesEnabled;

namespace {

struct species_info_t {
    const char *name;
    bool isDog;
};

// Indexed by AISpecies, so the order must follow that enum. The bigdog is not flagged as a dog,
// although its exposed state shares the dog's start, finish and suspend callbacks.
const species_info_t s_species[MAX_AI_SPECIES] = {
    {"dog", true},
    {"bigdog", false},
    {"zombie", false},
    {"zombie_dog", true},
};

vec3_t actorMins = {-15.0f, -15.0f, 0.0f};
vec3_t actorMaxs = {15.0f, 15.0f, 48.0f};
// One speed for each species, in AISpecies order; only the zombie's differs.
float g_actorAssumedSpeed[MAX_AI_SPECIES] = {300.0f, 300.0f, 190.0f, 300.0f};
// The attack spots around an enemy: east, north, west, south.
float meleeAttackOffsets[8] = {1.0f, 0.0f, 0.0f, 1.0f, -1.0f, 0.0f, 0.0f, -1.0f};
// The null entry ends this list. The alert level names below have no such end mark, so a reader of
// those must keep its index within 0 to 3.
const char *g_entinfoAITextNames[] = {"all", "brief", "combat", "movement", "state", nullptr};
const char *g_AIAlertLevelStrs[] = {"asleep", "noncombat", "alert", "combat"};
void *s_perActorPointers[MAX_ACTORS];

// Squared, to be compared with a squared distance: 256 * 256 = 65536.
constexpr float ACTOR_CLOSE_AND_WEAK_DIST_SQ = 65536.0f;
constexpr int ACTOR_WEAK_HEALTH = 20;
// One above the highest mask of ten team bits (1 << 10). A mask of -1 also passes the check
// against it, being negative, and has every team's bit set.
constexpr int TEAM_MASK_LIMIT = 1024;

// Bit n of the mask stands for team n: mask 6 (binary 110) accepts teams 1 and 2. The actor must
// already be linked to its sentient, since the team is stored there.
bool Actor_OnTeams(const actor_t *actor, int teamMask)
{
    ASSERT(actor->sentient);
    return (teamMask & (1 << actor->sentient->eTeam)) != 0;
}

} // namespace

actor_t *Actor_Get(game_entity_t *ent)
{
    return ent->actor;
}

const char *Actor_SpeciesName(int species)
{
    ASSERT(species >= 0 && species < MAX_AI_SPECIES);
    return s_species[species].name;
}

float Actor_AssumedSpeed(int species)
{
    ASSERT(species >= 0 && species < MAX_AI_SPECIES);
    return g_actorAssumedSpeed[species];
}

bool Actor_IsDogSpecies(int species)
{
    ASSERT(species >= 0 && species < MAX_AI_SPECIES);
    return s_species[species].isDog;
}

// Pointer arithmetic against the pool's start, so the argument must point into level.actors. The
// slot need not be in use.
int Actor_GetIndex(const actor_t *actor)
{
    const int index = static_cast<int>(actor - level.actors);
    ASSERT(index >= 0 && index < MAX_ACTORS);
    return index;
}

// Returns the next used slot after prev whose team is in the mask, or null at the end. The walk
// keeps no state besides prev: with prev in slot 4 the search starts at 5, and with null at 0.
// Slots therefore come in ascending order.
actor_t *Actor_NextActor(actor_t *prev, int teamMask)
{
    ASSERT(teamMask < TEAM_MASK_LIMIT);
    if (!level.actors)
        return nullptr;
    const int start = prev ? Actor_GetIndex(prev) + 1 : 0;
    for (int i = start; i < MAX_ACTORS; ++i) {
        actor_t *actor = &level.actors[i];
        // The in-use test must come first: the team test reads through the sentient pointer, which
        // a free slot need not have.
        if ((actor->flags & ACTOR_FLAG_INUSE) && Actor_OnTeams(actor, teamMask))
            return actor;
    }
    return nullptr;
}

actor_t *Actor_FirstActor(int teamMask)
{
    return Actor_NextActor(nullptr, teamMask);
}

// Counts used slots without looking at teams or sentients. Unlike the count by team, which answers
// 0 without a pool, this one requires the pool to exist.
int Actor_CountActors()
{
    ASSERT(level.actors);
    int count = 0;
    for (int i = 0; i < MAX_ACTORS; ++i)
        count += (level.actors[i].flags & ACTOR_FLAG_INUSE) ? 1 : 0;
    return count;
}

int Actor_CountActorsOnTeams(int teamMask)
{
    if (!level.actors)
        return 0;
    int count = 0;
    for (actor_t *actor = Actor_FirstActor(teamMask); actor; actor = Actor_NextActor(actor, teamMask))
        ++count;
    return count;
}

// Each direction takes two floats, x then y: dir 3 starts at element 6 and gives (0, -1).
const float *Actor_MeleeAttackOffset(int dir)
{
    ASSERT(dir >= 0 && dir < 4);
    return &meleeAttackOffsets[dir * 2];
}

// Hands out the address of the slot, so the caller can both read and replace the pointer. The slot
// belongs to the pool index, not to the actor that happens to occupy it.
void **Actor_GetPerActorPointer(const actor_t *actor)
{
    return &s_perActorPointers[Actor_GetIndex(actor)];
}

// The sizeof expressions rely on these being true arrays; for a pointer they would report the
// pointer's size alone. For the two name tables the size covers the pointers, not the text.
void Actor_RegisterStatics()
{
    track_static_alloc(actorMins, sizeof(actorMins), "actorMins", TRACK_AI);
    track_static_alloc(actorMaxs, sizeof(actorMaxs), "actorMaxs", TRACK_AI);
    track_static_alloc(g_actorAssumedSpeed, sizeof(g_actorAssumedSpeed), "g_actorAssumedSpeed", TRACK_AI);
    track_static_alloc(meleeAttackOffsets, sizeof(meleeAttackOffsets), "meleeAttackOffsets", TRACK_AI);
    track_static_alloc(g_entinfoAITextNames, sizeof(g_entinfoAITextNames), "g_entinfoAITextNames", TRACK_DEBUG);
    track_static_alloc(g_AIAlertLevelStrs, sizeof(g_AIAlertLevelStrs), "g_AIAlertLevelStrs", TRACK_DEBUG);
    Actor_RegisterEventStatics();
    BadPlace_RegisterStatics();
}

sentient_info_t *Actor_GetSentientInfo(actor_t *self, const sentient_t *other)
{
    const int slot = static_cast<int>(other - level.sentients);
    ASSERT(slot >= 0 && slot < MAX_SENTIENTS);
    return &self->sentientInfo[slot];
}

void SentientInfo_Clear(sentient_info_t *info)
{
    std::memset(info, 0, sizeof(*info));
}

// Forgets one other sentient, and drops it as the enemy too if it is the current target. An actor
// has no such record of itself, hence the assert.
void Actor_ClearSentientInfo(actor_t *self, const sentient_t *other)
{
    ASSERT(other != self->sentient);
    SentientInfo_Clear(Actor_GetSentientInfo(self, other));
    // Without the test of other->ent, a sentient with no entity would match an actor with no
    // target, null against null.
    if (other->ent && Actor_GetTargetEntity(self) == other->ent)
        Sentient_SetEnemy(self->sentient, nullptr);
}

// The last visible time moves only on a positive result, so after sight is lost it still tells
// when the subject was last seen.
void VisCache_Update(vis_cache_t *cache, bool visible)
{
    cache->bVisible = visible ? 1 : 0;
    cache->iLastUpdateTime = level.time;
    if (visible)
        cache->iLastVisTime = level.time;
}

// Passes on where a sentient was last known to be, if the giver talks to the receiver's species
// and its knowledge is newer. The talk bits start at bit 5, one for each species: for a zombie (2)
// the giver needs bit 7, 0x80.
void Actor_ShareSentientInfo(actor_t *to, const actor_t *from, int slot)
{
    ASSERT(slot >= 0 && slot < MAX_SENTIENTS);
    if (!(from->flags & (1u << (ACTOR_FLAG_TALK_TO_SPECIES_SHIFT + to->species))))
        return;
    const sentient_info_t &known = from->sentientInfo[slot];
    sentient_info_t &info = to->sentientInfo[slot];
    // Equal times count as old news, so two actors that share back and forth do not keep rewriting
    // each other's records.
    if (known.lastKnownPosTime <= info.lastKnownPosTime)
        return;
    info.lastKnownPosTime = known.lastKnownPosTime;
    Vec3Copy(known.vLastKnownPos, info.vLastKnownPos);
    info.pLastKnownNode = known.pLastKnownNode;
    // These two times describe the receiver's own dealings with the sentient, so they are reset
    // rather than taken from the giver.
    info.iLastAttackMeTime = 0;
    info.unattackableUntilTime = 0;
}

game_entity_t *Actor_GetTargetEntity(const actor_t *self)
{
    return self->sentient->targetEnt.isDefined() ? self->sentient->targetEnt.ent() : nullptr;
}

sentient_t *Actor_GetTargetSentient(const actor_t *self)
{
    game_entity_t *target = Actor_GetTargetEntity(self);
    return target ? target->sentient : nullptr;
}

// A script target without a sentient counts at any health; one with a sentient counts only while
// its health is above 0. The handle itself is left alone here.
game_entity_t *Actor_GetScriptEnemy(const actor_t *self)
{
    if (!self->sentient->scriptTargetEnt.isDefined())
        return nullptr;
    game_entity_t *enemy = self->sentient->scriptTargetEnt.ent();
    return !enemy->sentient || enemy->health > 0 ? enemy : nullptr;
}

// Requires a target; callers that may have none must test Actor_GetTargetEntity first.
void Actor_GetTargetPosition(const actor_t *self, vec3_t out)
{
    const game_entity_t *target = Actor_GetTargetEntity(self);
    ASSERT(target);
    Vec3Copy(target->r.currentOrigin, out);
}

// Aims at the eyes of a sentient and at the centroid of anything else. Requires a target as well.
void Actor_GetTargetLookPosition(const actor_t *self, vec3_t out)
{
    const game_entity_t *target = Actor_GetTargetEntity(self);
    ASSERT(target);
    if (target->sentient)
        Sentient_GetEyePosition(target->sentient, out);
    else
        G_EntityCentroid(target, out);
}

// Each stored direction rules out the half-plane behind it, seen from the actor. With direction
// (1, 0), a target 50 units to the west gives -50 and is refused, while one due north gives 0 and
// passes. No target means nothing to refuse.
bool Actor_IsTargetInAllowedDirection(const actor_t *self)
{
    const game_entity_t *target = Actor_GetTargetEntity(self);
    if (!target)
        return true;
    const float dx = target->r.currentOrigin[0] - self->ent->r.currentOrigin[0];
    const float dy = target->r.currentOrigin[1] - self->ent->r.currentOrigin[1];
    for (int i = 0; i < self->combat.blockedDirCount; ++i) {
        float dir[2];
        // The directions are stored as raw bytes, so the two floats are copied out rather than
        // read through a cast pointer.
        std::memcpy(dir, self->combat.blockedDirs[i], sizeof(dir));
        if (dx * dir[0] + dy * dir[1] < 0.0f)
            return false;
    }
    return true;
}

bool Actor_IsTargetCloseAndWeak(const actor_t *self)
{
    const game_entity_t *target = Actor_GetTargetEntity(self);
    if (!target || !(target->client || target->actor) || target->health >= ACTOR_WEAK_HEALTH)
        return false;
    return Vec3DistanceSq(target->r.currentOrigin, self->ent->r.currentOrigin) < ACTOR_CLOSE_AND_WEAK_DIST_SQ;
}

// Horizontal distance and height are judged apart: strictly inside the fight distance in 2-D, and
// at most the code goal's height above or below.
bool Actor_EnemyWithinFightDist(const actor_t *self, const game_entity_t *enemy)
{
    const float *a = self->ent->r.currentOrigin;
    const float *b = enemy->r.currentOrigin;
    const float dx = a[0] - b[0];
    const float dy = a[1] - b[1];
    const float fight = self->combat.pathenemyfightdist;
    return dx * dx + dy * dy < fight * fight && std::fabs(a[2] - b[2]) <= self->goal.codeGoal.height;
}

// Looks only at the top of the state stack, whereas the next query also finds states suspended
// beneath another.
bool Actor_IsDying(const actor_t *self)
{
    return self->state.eState[self->state.stateLevel] == AIS_DEATH;
}

bool Actor_InNoDelayedDeathState(const actor_t *self)
{
    return Actor_IsStateOnStack(self, AIS_SCRIPTEDANIM) || Actor_IsStateOnStack(self, AIS_NEGOTIATION);
}

bool Actor_HasPath(const actor_t *self)
{
    return Path_Exists(&self->navigation.Path);
}

bool Actor_IsMoveModeAboveWalk(const actor_t *self)
{
    return self->anim.movemode > 1;
}

void Actor_ClearArrivalRequest(actor_t *self)
{
    self->arrivalPending = 0;
    self->requestarrivalnotify = 0;
}

void Actor_ClearPath(actor_t *self)
{
    Path_Clear(&self->navigation.Path);
}

// The edges count as inside: with radius 100, a point off by (60, 80) gives 10000 against 10000
// and stays in. Height reaches equally far up and down from the goal's position.
bool Actor_PointInGoal(const vec3_t point, const actor_goal_t *goal)
{
    const float dx = point[0] - goal->pos[0];
    const float dy = point[1] - goal->pos[1];
    if (dx * dx + dy * dy > goal->radius * goal->radius)
        return false;
    if (std::fabs(point[2] - goal->pos[2]) > goal->height)
        return false;
    if (!goal->volume)
        return true;
    // The volume is tested by its bounding box, so a point in a corner of the box passes even
    // where the volume's real shape does not reach.
    const float *mins = goal->volume->r.absmin;
    const float *maxs = goal->volume->r.absmax;
    for (int i = 0; i < 3; ++i) {
        if (point[i] < mins[i] || point[i] > maxs[i])
            return false;
    }
    return true;
}

// Entity and actor pointers are dropped together, so that neither outlives the other. The mask -1
// makes the walk visit actors of every team.
void Actor_ClearPileUpsOn(const game_entity_t *ent)
{
    for (actor_t *actor = Actor_FirstActor(-1); actor; actor = Actor_NextActor(actor, -1)) {
        if (actor->navigation.pPileUpEnt == ent) {
            actor->navigation.pPileUpEnt = nullptr;
            actor->navigation.pPileUpActor = nullptr;
        }
    }
}

// The behaviours' rows: dog and zombie dog alike, the zombie alone with the scripted animation
// state and the custom one; states 2, 3, 5 and 8 have no behaviour in any species.
#define AI_SCRIPTEDANIM_ROW                                                                                        \
    {Actor_ScriptedAnim_Start, Actor_ScriptedAnim_Finish, Actor_Generic_Suspend, Actor_Generic_Resume,            \
     Actor_ScriptedAnim_Think, Actor_Generic_Touch, Actor_EmptyPain, nullptr}
// The rows fill AIStateFuncs by position: start, finish, suspend, resume, think, touch, pain and
// the unused pointer. Callbacks of the same type can be swapped without a compile error, so keep
// the order.
#define AI_PAIN_ROW                                                                                                \
    {Actor_Pain_Start, Actor_Pain_Finish, Actor_Generic_Suspend, Actor_Generic_Resume, Actor_Pain_Think,          \
     Actor_Generic_Touch, Actor_EmptyPain, nullptr}
#define AI_NEGOTIATION_ROW                                                                                         \
    {Actor_Negotiation_Start, Actor_Generic_Finish, Actor_Generic_Suspend, Actor_Generic_Resume,                     \
     Actor_Negotiation_Think, Actor_Generic_Touch, Actor_EmptyPain, nullptr}
// The only row with a resume of its own; the other states come back through the generic one.
#define AI_ZOMBIE_EXPOSED_ROW                                                                                      \
    {Actor_Exposed_Start, Actor_Exposed_Finish, Actor_Generic_Suspend, Actor_Exposed_Resume, Actor_Exposed_Think,   \
     Actor_Exposed_Touch, Actor_EmptyPain, nullptr}
// Here it is suspend that is special, while resume is generic. Touch is shared with the zombie's
// exposed row.
#define AI_DOG_EXPOSED_ROW                                                                                         \
    {Actor_Dog_Exposed_Start, Actor_Dog_Exposed_Finish, Actor_Dog_Exposed_Suspend, Actor_Generic_Resume,          \
     Actor_Dog_Exposed_Think, Actor_Exposed_Touch, Actor_EmptyPain, nullptr}
// Differs from the dog row in the think callback alone, so a change to the dog's start, finish or
// suspend reaches the bigdog too.
#define AI_BIGDOG_EXPOSED_ROW                                                                                      \
    {Actor_Dog_Exposed_Start, Actor_Dog_Exposed_Finish, Actor_Dog_Exposed_Suspend, Actor_Generic_Resume,          \
     Actor_BigDog_Exposed_Think, Actor_Exposed_Touch, Actor_EmptyPain, nullptr}
#define AI_BADPLACE_ROW                                                                                            \
    {Actor_BadPlace_Flee_Start, Actor_Generic_Finish, Actor_Generic_Suspend, Actor_Generic_Resume,                 \
     Actor_BadPlace_FleeThink, Actor_Generic_Touch, Actor_EmptyPain, nullptr}
#define AI_DEATH_ROW                                                                                               \
    {Actor_Death_Start, Actor_Generic_Finish, Actor_Generic_Suspend, Actor_Generic_Resume, Actor_Death_Think,     \
     Actor_Generic_Touch, Actor_EmptyPain, nullptr}
#define AI_CUSTOMANIM_ROW                                                                                          \
    {Actor_CustomAnim_Start, Actor_Generic_Finish, Actor_Generic_Suspend, Actor_Generic_Resume,                   \
     Actor_CustomAnim_Think, Actor_Generic_Touch, Actor_EmptyPain, nullptr}
// Empty braces leave every callback null, so a species must not be put in a state that has no row
// for it.
#define AI_NO_STATE {}

// The second index is the state's number, given only by position: the zombie's scripted animation
// is entry 9 and negotiation is entry 11. A state inserted in the enum needs an entry at the same
// place in all four rows, or the later callbacks move to the wrong states.
AIStateFuncs AIFuncTable[MAX_AI_SPECIES][AIS_COUNT] = {
    // dog
    {AI_NO_STATE, AI_DOG_EXPOSED_ROW, AI_NO_STATE, AI_NO_STATE, AI_BADPLACE_ROW, AI_NO_STATE, AI_DEATH_ROW, AI_PAIN_ROW,
     AI_NO_STATE, AI_NO_STATE, AI_NO_STATE, AI_NEGOTIATION_ROW},
    // bigdog
    {AI_NO_STATE, AI_BIGDOG_EXPOSED_ROW, AI_NO_STATE, AI_NO_STATE, AI_BADPLACE_ROW, AI_NO_STATE, AI_DEATH_ROW,
     AI_PAIN_ROW, AI_NO_STATE, AI_NO_STATE, AI_NO_STATE, AI_NEGOTIATION_ROW},
    // zombie
    {AI_NO_STATE, AI_ZOMBIE_EXPOSED_ROW, AI_NO_STATE, AI_NO_STATE, AI_BADPLACE_ROW, AI_NO_STATE, AI_DEATH_ROW,
     AI_PAIN_ROW, AI_NO_STATE, AI_SCRIPTEDANIM_ROW, AI_CUSTOMANIM_ROW, AI_NEGOTIATION_ROW},
    // zombie_dog
    {AI_NO_STATE, AI_DOG_EXPOSED_ROW, AI_NO_STATE, AI_NO_STATE, AI_BADPLACE_ROW, AI_NO_STATE, AI_DEATH_ROW, AI_PAIN_ROW,
     AI_NO_STATE, AI_NO_STATE, AI_NO_STATE, AI_NEGOTIATION_ROW},
};
