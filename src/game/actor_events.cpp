/*
 * Carries AI events such as footsteps, shots and explosions to the actors and script listeners in
 * range. A broadcast settles the team mask and squared radius, walks the matching actors and hands
 * each one in reach to a receive function, which updates what that actor knows about the sentient
 * behind the event. It then walks the listener table and sends a script notify to the entities
 * that asked for that type. The event type indexes both the info table and the script string table
 * and is also the bit in a listener's mask, so all three depend on one numbering.
 */
#include "game/actor_events.h"

#include <cmath>

#include "clientscript/scr_vm_native.h"
#include "game/actor_dvars.h"
#include "game/actor_senses.h"
#include "game/actor_threat.h"
#include "game/g_enthandle.h"
#include "game/g_scr_const.h"
#include "game/g_spawn.h"
#include "game/sentient.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"
#include "universal/memtrack.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_SERVER;
// Ten bits, so a mask can address teams 0 to 9.
constexpr int TEAM_FLAGS_MAX = 1023;
constexpr int FRESH_KNOWLEDGE_TIME = 2000;
// 512 squared, because it is compared with a squared distance.
constexpr float EXPLOSION_PERFECT_INFO_SQ = 262144.0f;
constexpr float LINE_EVENT_HALF_HEIGHT = 24.0f;
constexpr float BULLET_LINE_BACK = 200.0f;
// Bits 1 to 8 are set (2 + 4 + ... + 256 = 510), which leaves out teams 0 and 9.
constexpr int PLAYING_TEAMS = 510;

// Each type's script string for a listener; none where the type has none.
const uint16_t *const g_AIEV_scrConst_table[AI_EV_COUNT] = {
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    &scr_const.explode,           // explosion
    &scr_const.grenade_danger,    // grenade_ping
    &scr_const.grenade_danger,    // projectile_ping
    &scr_const.gunshot,           // gunshot
    &scr_const.silenced_shot,     // silenced_shot
    nullptr, nullptr,
    &scr_const.bulletwhizby,      // bullet
    &scr_const.bulletwhizby,      // bullet
    nullptr,
    &scr_const.projectile_impact, // projectile_impact
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

// Both bounds are markers and not events, hence the strict comparisons. A new type has to sit
// between the markers of its kind, or the asserts in the broadcast and receive functions reject
// it.
bool IsPointEvent(int type)
{
    return type > AI_EV_FIRST_POINT_EVENT && type < AI_EV_LAST_POINT_EVENT;
}

bool IsLineEvent(int type)
{
    return type > AI_EV_FIRST_LINE_EVENT && type < AI_EV_LAST_LINE_EVENT;
}

// The addressed teams; 0 when nobody is addressed.
int ResolveTeamFlags(const game_entity_t *originator, int teamFlags)
{
    ASSERT(teamFlags <= TEAM_FLAGS_MAX);
    if (teamFlags)
        return teamFlags;
    // Only a zero mask needs an originator, since its enemies are then the audience. A caller with
    // an explicit mask may pass null.
    ASSERT(originator);
    if (!originator->sentient)
        return 0;
    return Sentient_EnemyTeamMask(originator->sentient->eTeam);
}

float ResolveRadius(int type, float radiusSqrd)
{
    return radiusSqrd == 0.0f ? Actor_EventDefaultRadiusSqrd(type) : radiusSqrd;
}

// An actor never hears the events it raised, nor one an owned actor's owner raised.
bool SkipsOriginator(const actor_t *actor, const game_entity_t *originator)
{
    if (!originator)
        return false;
    if (originator->actor == actor)
        return true;
    const EntHandle &owner = actor->sentient->scriptOwner;
    return owner.isDefined() && owner.ent() == originator;
}

// The team mask filters sentients only; a listener without a sentient hears the event whichever
// teams are addressed. With mask 4, a listener on team 2 qualifies and one on team 1 does not.
bool ListenerQualifies(const ai_event_listener_t &entry, int eventType, int teamFlags)
{
    if (!(entry.eventMask & (1u << eventType)))
        return false;
    const game_entity_t *ent = &g_entities[entry.entnum];
    return !ent->sentient || (teamFlags & (1 << ent->sentient->eTeam));
}

sentient_t *SentientOf(const game_entity_t *ent)
{
    return ent ? ent->sentient : nullptr;
}

// A time of zero or less counts as no knowledge at all. A position known at 5000 is fresh at 6999
// and stale at 7000.
bool KnowledgeIsFresh(const sentient_info_t *info)
{
    return info->lastKnownPosTime > 0 && level.time - info->lastKnownPosTime < FRESH_KNOWLEDGE_TIME;
}

// The receive functions call this last, so an event they drop with an early return does not show
// up in the dump.
void DumpEvent(const actor_t *self, const game_entity_t *originator, int type)
{
    if (Dvar_GetInt(g_aiEventDump) != self->ent->s.number)
        return;
    Com_Printf(CON_CHANNEL_AI, "%d ^3 %s^7:  from entity^5 %d ^7at time^5 %d\n", self->ent->s.number,
               g_ai_event_info[type].name, originator ? originator->s.number : -1, level.time);
}

// The attacker of the casualty's last hurt, when it is a sentient.
sentient_t *CasualtyAttacker(const game_entity_t *casualty)
{
    const sentient_t *sentient = SentientOf(casualty);
    if (!sentient || !sentient->lastAttacker.isDefined())
        return nullptr;
    return sentient->lastAttacker.ent()->sentient;
}

// Serves both pain and death: the originator is the casualty, and what the actor learns about is
// whoever hurt it last. Without a sentient attacker nothing happens.
void ReceivePain(actor_t *self, game_entity_t *casualty, const float *point, bool stampThreat)
{
    sentient_t *attacker = CasualtyAttacker(casualty);
    if (!attacker)
        return;
    // A casualty flagged to die quietly gives its attacker away only to actors that have the point
    // within their horizontal field of view. The casualty can't be null here, as an attacker was
    // found through it.
    if (casualty->actor && casualty->actor->damage.diequietly && !Actor_PointInHorizontalFov(self, point))
        return;
    if (stampThreat)
        Actor_SetThreatTime(self, attacker);
    Actor_GetPerfectInfo(self, attacker);
}

void ReceiveExplosion(actor_t *self, game_entity_t *originator, const float *point)
{
    // The flag holds back only the knowledge and the alert. The script notify below still goes
    // out, so scripts waiting on the actor see every explosion it receives.
    if (!self->combat.ignoreexplosionevents) {
        sentient_t *other = SentientOf(originator);
        if (other && Sentient_IsEnemy(self->sentient, other)) {
            // An enemy closer than 512 units to the actor is known exactly; a farther one leaves
            // just a suspicious position at the blast. The distance is measured to the originator,
            // not to the explosion.
            if (Vec3DistanceSq(originator->r.currentOrigin, self->ent->r.currentOrigin) < EXPLOSION_PERFECT_INFO_SQ)
                Actor_GetPerfectInfo(self, other);
            else
                Actor_NoteSuspiciousPosition(self, other, point);
        }
        Actor_RaiseAlertLevel(self);
    }
    // Pushed last, the point is what a waiting script receives first.
    if (originator)
        GScr_AddEntity(originator);
    else
        Scr_AddUndefined(kInst);
    Scr_AddVector(kInst, point);
    GScr_Notify(self->ent, scr_const.explode, 2);
}

// A shot heard: perfect information unless the actor knows the shooter well already.
void ReceiveShot(actor_t *self, game_entity_t *originator)
{
    sentient_t *shooter = SentientOf(originator);
    ASSERT(shooter);
    if (originator == self->ent || KnowledgeIsFresh(Actor_GetSentientInfo(self, shooter)))
        return;
    Actor_GetPerfectInfo(self, shooter);
}

void ReceiveNewEnemy(actor_t *self, game_entity_t *originator)
{
    const sentient_t *from = SentientOf(originator);
    ASSERT(from);
    const game_entity_t *target = from->targetEnt.isDefined() ? from->targetEnt.ent() : nullptr;
    // The word goes out a second late: the enemy may have gone meanwhile.
    if (!target || !target->sentient)
        return;
    // An actor passes on its own record of the target, found by the target's index in
    // level.sentients. Any other originator has no such record to share, so the listener gets
    // perfect information.
    if (originator->actor)
        Actor_ShareSentientInfo(self, originator->actor, static_cast<int>(target->sentient - level.sentients));
    else
        Actor_GetPerfectInfo(self, target->sentient);
}

} // namespace

// Rows are positional and must follow the event numbering, with empty rows for the markers and
// unused slots. The radius column stores the address of the dvar handle, so the table can be built
// before the dvars are registered. The last column is the height tolerance, which only line events
// read.
const ai_event_info_t g_ai_event_info[AI_EV_COUNT] = {
    {nullptr, nullptr, 0.0f},
    {nullptr, nullptr, 0.0f},
    {"footstep", &ai_eventDistFootstep, 0.0f},
    {"footsteplite", &ai_eventDistFootstepLite, 0.0f},
    {"new_enemy", &ai_eventDistNewEnemy, 0.0f},
    {"pain", &ai_eventDistPain, 0.0f},
    {"react", &ai_eventDistReact, 0.0f},
    {"death", &ai_eventDistDeath, 0.0f},
    {"explosion", &ai_eventDistExplosion, 0.0f},
    {"grenade_ping", &ai_eventDistGrenadePing, 0.0f},
    {"projectile_ping", &ai_eventDistProjPing, 0.0f},
    {"gunshot", &ai_eventDistGunShot, 0.0f},
    {"silenced_shot", &ai_eventDistSilencedShot, 0.0f},
    {nullptr, nullptr, 0.0f},
    {nullptr, nullptr, 0.0f},
    {"bullet", &ai_eventDistBullet, 45.0f},
    {"bullet", &ai_eventDistBullet, 45.0f},
    {"bullet_react", &ai_eventDistBulletRunning, 45.0f},
    {"projectile_impact", &ai_eventDistProjImpact, 45.0f},
    {nullptr, nullptr, 0.0f},
    {nullptr, nullptr, 0.0f},
    {"badplacearc", &ai_eventDistBadPlace, 0.0f},
    {"badplacelimitedarc", &ai_eventDistBadPlace, 0.0f},
    {"reallybadplacearc", &ai_eventDistBadPlace, 0.0f},
    {nullptr, nullptr, 0.0f},
    {nullptr, nullptr, 0.0f},
    {"badplacevolume", &ai_eventDistBadPlace, 0.0f},
    {nullptr, nullptr, 0.0f},
};

ai_event_listeners_t g_AIEVlisteners = [] {
    ai_event_listeners_t empty = {};
    // Free slots get ENTITYNUM_NONE, because a zeroed entry would name entity 0.
    for (ai_event_listener_t &entry : empty.entries)
        entry = {ENTITYNUM_NONE, 0};
    return empty;
}();

void Actor_RegisterEventStatics()
{
    track_static_alloc(const_cast<const uint16_t **>(g_AIEV_scrConst_table), sizeof(g_AIEV_scrConst_table),
                       "g_AIEV_scrConst_table", TRACK_AI);
    track_static_alloc(g_AIEVlisteners.entries, sizeof(g_AIEVlisteners.entries), "g_AIEVlisteners", TRACK_AI);
}

float Actor_EventDefaultRadiusSqrd(int eventType)
{
    ASSERT(eventType >= 0 && eventType < AI_EV_COUNT && g_ai_event_info[eventType].radius);
    const float radius = Dvar_GetFloat(*g_ai_event_info[eventType].radius);
    return radius * radius;
}

// The relation is read from the other side: it asks whether self's team is in the enemy mask of
// other's team.
bool Sentient_IsEnemy(const sentient_t *self, const sentient_t *other)
{
    return (Sentient_EnemyTeamMask(other->eTeam) & (1 << self->eTeam)) != 0;
}

// Records other as having attacked self now. Pain nearby and passing bullets also lead here, so
// the stamp does not mean that self was hit.
void Actor_SetThreatTime(actor_t *self, const sentient_t *other)
{
    ASSERT(other >= level.sentients && other < level.sentients + MAX_SENTIENTS);
    Actor_GetSentientInfo(self, other)->iLastAttackMeTime = level.time;
}

// Actors come first and then listeners, both with an inclusive range test. An empty mask ends the
// call before either walk, so an originator without a sentient needs an explicit mask to be heard,
// even by listeners that belong to no team.
void Actor_BroadcastPointEvent(game_entity_t *originator, int eventType, int teamFlags, const float *point,
                               float radiusSqrd)
{
    ASSERT(IsPointEvent(eventType));
    teamFlags = ResolveTeamFlags(originator, teamFlags);
    if (!teamFlags)
        return;
    radiusSqrd = ResolveRadius(eventType, radiusSqrd);
    for (actor_t *actor = Actor_FirstActor(teamFlags); actor; actor = Actor_NextActor(actor, teamFlags)) {
        if (SkipsOriginator(actor, originator))
            continue;
        const float distSqrd = Vec3DistanceSq(point, actor->ent->r.currentOrigin);
        if (distSqrd <= radiusSqrd)
            Actor_ReceivePointEvent(actor, originator, eventType, point, distSqrd, radiusSqrd);
    }
    // The originator is not filtered out here as it is for actors, so a listener can be notified
    // of an event it raised itself.
    for (int i = AIEV_FirstListener(eventType, teamFlags); i >= 0; i = AIEV_NextListener(i, eventType, teamFlags)) {
        if (Vec3DistanceSq(point, AIEV_ListenerEntity(i)->r.currentOrigin) <= radiusSqrd)
            AIEV_NotifyListener(i, originator, eventType, point);
    }
}

// Reach is measured from the closest point of the segment, as a horizontal radius plus a separate
// height limit. For a line from (0,0,0) to (100,0,0) and an actor at (30,40,0), the dot product is
// 3000 and the squared length 10000. The fraction is 0.3, the closest point (30,0,0) and the
// squared distance 1600.
void Actor_BroadcastLineEvent(game_entity_t *originator, int eventType, int teamFlags, const float *start,
                              const float *end, float radiusSqrd)
{
    ASSERT(IsLineEvent(eventType));
    teamFlags = ResolveTeamFlags(originator, teamFlags);
    if (!teamFlags)
        return;
    radiusSqrd = ResolveRadius(eventType, radiusSqrd);
    const float tolerance = g_ai_event_info[eventType].verticalTolerance;
    vec3_t d;
    Vec3Sub(end, start, d);
    const float lengthSq = Vec3LengthSq(d);
    // The closest point of the segment to a position; false behind its start.
    const auto closestTo = [&](const float *pos, vec3_t closest) {
        vec3_t rel;
        Vec3Sub(pos, start, rel);
        const float t = Vec3Dot(rel, d);
        if (t < 0.0f)
            return false;
        // A line of zero length lands here with t at 0 and takes the end point, which keeps the
        // division below from seeing a zero length.
        if (t >= lengthSq)
            Vec3Copy(end, closest);
        else
            Vec3Mad(start, t / lengthSq, d, closest);
        return true;
    };
    const auto flatDistSq = [](const float *a, const float *b) {
        return (a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]);
    };
    for (actor_t *actor = Actor_FirstActor(teamFlags); actor; actor = Actor_NextActor(actor, teamFlags)) {
        if (SkipsOriginator(actor, originator))
            continue;
        const float *origin = actor->ent->r.currentOrigin;
        vec3_t closest;
        if (!closestTo(origin, closest))
            continue;
        const float distSqrd = flatDistSq(origin, closest);
        if (distSqrd <= radiusSqrd && std::fabs(origin[2] + LINE_EVENT_HALF_HEIGHT - closest[2]) < tolerance)
            Actor_ReceiveLineEvent(actor, originator, eventType, start, end, closest, distSqrd, radiusSqrd);
    }
    for (int i = AIEV_FirstListener(eventType, teamFlags); i >= 0; i = AIEV_NextListener(i, eventType, teamFlags)) {
        const float *origin = AIEV_ListenerEntity(i)->r.currentOrigin;
        vec3_t closest;
        if (closestTo(origin, closest) && flatDistSq(origin, closest) <= radiusSqrd &&
            std::fabs(origin[2] - closest[2]) < tolerance)
            AIEV_NotifyListener(i, originator, eventType, closest);
    }
}

// Addresses the sentient's own team, where a zero mask would have meant its enemies. The sentient
// itself is skipped if it is an actor.
void Actor_BroadcastTeamEvent(sentient_t *sentient, int eventType)
{
    ASSERT(sentient && sentient->ent);
    Actor_BroadcastPointEvent(sentient->ent, eventType, 1 << sentient->eTeam, sentient->ent->r.currentOrigin, 0.0f);
}

void Actor_ReceivePointEvent(actor_t *self, game_entity_t *originator, int eventType, const float *point,
                             float distSqrd, float radiusSqrd)
{
    ASSERT(distSqrd >= 0.0f && distSqrd <= radiusSqrd);
    ASSERT(IsPointEvent(eventType));
    switch (eventType) {
    case AI_EV_FOOTSTEP:
    case AI_EV_FOOTSTEP_LITE: {
        sentient_t *other = SentientOf(originator);
        ASSERT(other);
        // A footstep adds nothing when the walker's position is already fresh. Otherwise it yields
        // only a suspicious position, which is less than a shot gives.
        if (KnowledgeIsFresh(Actor_GetSentientInfo(self, other)))
            return;
        Actor_NoteSuspiciousPosition(self, other, point);
        break;
    }
    case AI_EV_NEW_ENEMY:
        ReceiveNewEnemy(self, originator);
        break;
    case AI_EV_PAIN:
        ReceivePain(self, originator, point, true);
        break;
    case AI_EV_REACT:
        break;
    case AI_EV_DEATH:
        ReceivePain(self, originator, point, false);
        break;
    case AI_EV_EXPLOSION:
        ReceiveExplosion(self, originator, point);
        break;
    case AI_EV_PROJECTILE_PING:
        // An actor does not take fright at its own projectile.
        if (originator && originator->r.ownerNum.isDefined() && originator->r.ownerNum.ent() == self->ent)
            return;
        break;
    case AI_EV_GRENADE_PING:
        break;
    case AI_EV_GUNSHOT:
    case AI_EV_SILENCED_SHOT:
        ReceiveShot(self, originator);
        break;
    default:
        ASSERT_MSG(false, "Actor_ReceivePointEvent: unhandled case\n");
        return;
    }
    DumpEvent(self, originator, eventType);
}

// The team mask of the broadcast decides who gets here; no enemy test follows. With friendly
// suppression on, a teammate's bullet therefore stamps a threat time as an enemy's does.
void Actor_ReceiveLineEvent(actor_t *self, game_entity_t *originator, int eventType, const float *, const float *,
                            const float *, float distSqrd, float radiusSqrd)
{
    ASSERT(distSqrd >= 0.0f && distSqrd <= radiusSqrd);
    ASSERT(IsLineEvent(eventType));
    switch (eventType) {
    case AI_EV_BULLET:
    case AI_EV_BULLET_2:
        if (originator == self->ent)
            return;
        [[fallthrough]];
    case AI_EV_PROJECTILE_IMPACT:
        // Leaves the switch instead of returning, so an ignored impact still reaches the dump.
        if (eventType == AI_EV_PROJECTILE_IMPACT && self->combat.ignoreexplosionevents)
            break;
        if (sentient_t *other = SentientOf(originator)) {
            Actor_SetThreatTime(self, other);
            Actor_GetPerfectInfo(self, other);
        }
        break;
    default:
        ASSERT_MSG(false, "Actor_ReceiveLineEvent: unhandled case\n");
        return;
    }
    DumpEvent(self, originator, eventType);
}

void Actor_BulletEvents(game_entity_t *shooter, const float *start, const float *end, bool firstSegment,
                        bool silenced)
{
    if (!shooter || !shooter->sentient)
        return;
    // A bullet path may be reported in several segments, but the shot is heard once, from the
    // first. The zero mask sends it to the shooter's enemies.
    if (firstSegment)
        Actor_BroadcastPointEvent(shooter, silenced ? AI_EV_SILENCED_SHOT : AI_EV_GUNSHOT, 0, start, 0.0f);
    vec3_t dir;
    Vec3Sub(end, start, dir);
    Vec3Normalize(dir);
    vec3_t from;
    // The line event drops anyone behind its start, so the start is moved back 200 units to
    // include actors beside or just behind it. For a segment from (0,0,0) to (1000,0,0), the line
    // begins at (-200,0,0) and an actor at (-150,30,0) still counts.
    Vec3Mad(start, -BULLET_LINE_BACK, dir, from);
    int teams = PLAYING_TEAMS;
    if (!Dvar_GetBool(ai_friendlySuppression)) {
        teams = Sentient_EnemyTeamMask(shooter->sentient->eTeam);
        if (shooter->client)
            teams |= 1 << shooter->sentient->eTeam;
    }
    Actor_BroadcastLineEvent(shooter, AI_EV_BULLET, teams, from, end, 0.0f);
}

// Fills the gap with the last entry to keep the used slots contiguous. With four entries, removing
// slot 1 moves slot 3 into it and clears slot 3. Order is not kept, so an index held across a
// removal may name another listener. An unknown entity number changes nothing.
void AIEV_RemoveListener(int entnum)
{
    ai_event_listeners_t &l = g_AIEVlisteners;
    for (int i = 0; i < l.count; ++i) {
        if (l.entries[i].entnum != entnum)
            continue;
        ASSERT(i < MAX_AI_EV_LISTENERS);
        --l.count;
        l.entries[i] = l.entries[l.count];
        l.entries[l.count] = {ENTITYNUM_NONE, 0};
        return;
    }
}

// Resumes after the given index, so passing -1 starts from the first slot. A result of -1 ends the
// walk.
int AIEV_NextListener(int index, int eventType, int teamFlags)
{
    for (int i = index + 1; i < g_AIEVlisteners.count; ++i) {
        if (ListenerQualifies(g_AIEVlisteners.entries[i], eventType, teamFlags))
            return i;
    }
    return -1;
}

int AIEV_FirstListener(int eventType, int teamFlags)
{
    return AIEV_NextListener(-1, eventType, teamFlags);
}

game_entity_t *AIEV_ListenerEntity(int index)
{
    ASSERT(index >= 0 && index < MAX_AI_EV_LISTENERS);
    return &g_entities[g_AIEVlisteners.entries[index].entnum];
}

// A listener's mask should hold only types that have a script string, since the string is
// dereferenced for the notify. An entity no longer in use is passed over silently.
void AIEV_NotifyListener(int index, game_entity_t *originator, int eventType, const float *point)
{
    game_entity_t *ent = AIEV_ListenerEntity(index);
    if (!ent->r.inuse)
        return;
    ASSERT_MSG(g_AIEV_scrConst_table[eventType], "listener event without a script string");
    // The push order is the reverse of the explosion notify for actors: here the originator goes
    // last, so a waiting script receives it first and the point second.
    Scr_AddVector(kInst, point);
    if (originator)
        GScr_AddEntity(originator);
    else
        Scr_AddUndefined(kInst);
    GScr_Notify(ent, *g_AIEV_scrConst_table[eventType], 2);
}
