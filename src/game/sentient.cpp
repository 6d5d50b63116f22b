/*
 * Keeps a fixed pool of records for entities that can fight, and tracks through them who targets
 * whom and who holds which path node. A record starts in Sentient_Alloc, gets its enemy through
 * Sentient_SetEnemy, which keeps the attacker counts in step, and its node through the claim
 * functions, which hand the work to the path code. Sentient_Free calls Sentient_Dissociate, which
 * drops enemy and node and has the other records in use forget this one, before the slot is wiped.
 * The nearest node is cached until it is invalidated or a player moves away.
 */
#include "game/sentient.h"

#include <cmath>
#include <cstring>

#include "game/actor.h"
#include "game/actor_senses.h"
#include "game/actor_events.h"
#include "game/actor_state.h"
#include "game/actor_threat.h"
#include "game/g_scr_const.h"
#include "game/g_spawn.h"
#include "game/g_utils.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_threads.h"
#include "game/g_dobj.h"
#include "game/g_enthandle.h"
#include "game/g_save_fields.h"
#include "game/path_claims.h"
#include "game/path_query.h"
#include "game/g_vehicle_threat.h"
#include "vehicle/vehicle_record.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "universal/com_vector.h"

// Records never move, so entities can keep plain pointers into the array; a freed slot is handed
// out again by a later Sentient_Alloc.
sentient_t g_sentients[MAX_SENTIENTS];

// Times are in milliseconds and distances in world units. The facing block (2500) outlasts the
// facing check period (2450), so a node that still qualifies at the next check is blocked again
// before the old block runs out.
enum : int {
    SENTIENT_DEFAULT_VISIBLE_DIST = 8192,
    SENTIENT_MOVE_NOTE_PERIOD = 1000,
    SENTIENT_MOVE_NOTE_STAGGER = 50,
    SENTIENT_GIVE_UP_TIME = 5000,
    SENTIENT_PLAYER_NODE_RECHECK_SQ = 100 * 100,
    SENTIENT_FACING_CHECK_PERIOD = 2450,
    SENTIENT_FACING_BLOCK_TIME = 2500,
    SENTIENT_FACING_NODES = 64,
    SENTIENT_ENEMY_NOTIFY_DELAY = 1000,
};

constexpr float ACTOR_CENTER_HEIGHT = 24.0f;
constexpr float PLAYER_CENTER_HEIGHT = 35.0f;
constexpr float AIM_POINT_VIEW_FRACTION = 0.7f;
constexpr float FACING_CHECK_RADIUS = 80.0f;
constexpr uint32_t FACING_NODE_TYPES = 0x83DFC;

sentient_t *G_GetSentients()
{
    return g_sentients;
}

// Clearing inuse is enough: whatever else a slot holds stays stale until Sentient_Alloc zeroes it.
void Sentient_InitAll()
{
    for (sentient_t &sentient : g_sentients)
        sentient.inuse = 0;
}

// Takes the lowest free slot and links record and entity both ways. With the pool full the
// entity's own pointer is left as it was, so callers must test the result.
sentient_t *Sentient_Alloc(game_entity_t *ent)
{
    ASSERT(ent->r.inuse);
    for (sentient_t &sentient : g_sentients) {
        if (sentient.inuse)
            continue;
        std::memset(&sentient, 0, sizeof(sentient));
        sentient.ent = ent;
        sentient.inuse = 1;
        // The zeroed value would be team 0, which Sentient_OnTeams matches against every mask; as
        // a spectator the new record stays out of team searches until a team is set.
        sentient.eTeam = SENTIENT_TEAM_SPECTATOR;
        sentient.maxVisibleDist = SENTIENT_DEFAULT_VISIBLE_DIST;
        sentient.attackerAccuracy = 1.0f;
        Vec3Copy(ent->r.currentOrigin, sentient.spawnOrigin);
        ent->sentient = &sentient;
        return &sentient;
    }
    Com_DPrintf(CON_CHANNEL_SERVER, "Sentient allocation failed\n");
    return nullptr;
}

// The enemy event an actor owner's team hears a second after it took a new enemy.
static void Sentient_SendEnemyEvent(sentient_t *self)
{
    // Goes out while targetEnt still names the enemy that the event is about; clearing the time
    // afterwards makes it a single event per enemy.
    Actor_BroadcastTeamEvent(self, AI_EV_NEW_ENEMY);
    self->iEnemyNotifyTime = 0;
}

// An actor owner's reaction to the change of enemy.
static void Sentient_ActorEnemyChanged(actor_t *actor, const game_entity_t *enemy, bool remember)
{
    // Sight results for the old enemy have to go before Actor_UpdateLastEnemySightPos below fills
    // them in for the new one.
    actor->sight.lastEnemySightPosValid = 0;
    actor->sight.canShootEnemyTime = 0;
    if (enemy) {
        Actor_RaiseAlertLevel(actor);
        if (enemy->sentient) {
            vis_cache_t &vis = Actor_GetSentientInfo(actor, enemy->sentient)->VisCache;
            // A cached "not visible" is made to look old, so it does not count as fresh against
            // the new enemy; a cached "visible" is kept.
            if (!vis.bVisible)
                vis.iLastUpdateTime = 0;
        }
    } else {
        actor->combat.newEnemyReaction = 0;
        if (remember)
            actor->threat.threatUpdateTime = 0;
    }
    // In zombies games the actor keeps its path through a change of enemy.
    if (!Com_SessionMode_IsZombiesGame())
        Actor_ClearPath(actor);
    // An enemy in sight this frame is where the actor saw it last.
    if (enemy)
        Actor_UpdateLastEnemySightPos(actor);
    // Clients read it: a view that is the actor's enemy does not see it drawn only for others.
    actor->ent->s.lerp.u.actor.enemy = enemy ? enemy->s.number : ENTITYNUM_NONE;
}

// The one place here that changes targetEnt on a live record. The order matters: the old enemy's
// event and count first, then the new count and handle, and last the script notify and the actor's
// reaction, which therefore see the new enemy.
int Sentient_SetEnemy(sentient_t *self, game_entity_t *enemy, bool notify, bool remember)
{
    ASSERT(enemy != self->ent);
    game_entity_t *old = self->targetEnt.isDefined() ? self->targetEnt.ent() : nullptr;
    // Tested before the early return below, because the delayed event depends on later calls with
    // notify, even ones that name the same enemy. A time of 0 means that no event is pending.
    if (notify && self->iEnemyNotifyTime && self->iEnemyNotifyTime <= level.time)
        Sentient_SendEnemyEvent(self);
    // Setting the same enemy twice must not raise its attacker count twice.
    if (enemy == old)
        return enemy ? enemy->s.number : ENTITYNUM_NONE;
    if (old && old->sentient) {
        // An event not yet due is sent early rather than lost. An enemy taken at 10000 has its
        // event due at 11000; a switch to another sentient at 10400 sends it at once and sets the
        // next one for 11400.
        if (notify && self->iEnemyNotifyTime)
            Sentient_SendEnemyEvent(self);
        --old->sentient->attackerCount;
    }
    // Without notify a pending event is dropped silently here. An enemy that has no sentient also
    // leaves the time at 0, so it gets neither event nor count.
    self->iEnemyNotifyTime = 0;
    if (enemy && enemy->sentient) {
        ASSERT(enemy->sentient->inuse);
        ++enemy->sentient->attackerCount;
        self->iEnemyNotifyTime = level.time + SENTIENT_ENEMY_NOTIFY_DELAY;
    }
    self->targetEnt.setEnt(enemy);
    if (notify && Scr_IsSystemActive(SCRIPTINSTANCE_SERVER))
        GScr_Notify(self->ent, scr_const.enemy, 0);
    if (self->ent->actor)
        Sentient_ActorEnemyChanged(self->ent->actor, enemy, remember);
    return enemy ? enemy->s.number : ENTITYNUM_NONE;
}

void Sentient_SetScriptTarget(sentient_t *self, game_entity_t *target, float weight, unsigned int tag)
{
    self->scriptTargetEnt.setEnt(target);
    self->entityTargetThreat = weight;
    // The new reference is taken before the old one is released: when the same tag is set again,
    // releasing first could free the string that is about to be stored.
    if (tag)
        SL_AddRefToString(tag);
    if (self->scriptTargetTag)
        SL_RemoveRefToString(self->scriptTargetTag);
    self->scriptTargetTag = static_cast<uint16_t>(tag);
    // Any other weight is only recorded. The enemy is set without notify, so scripts get no
    // "enemy" from this call, and a null target at weight 1 drops the current enemy.
    if (weight == 1.0f)
        Sentient_SetEnemy(self, target);
}

void Sentient_ClearScriptTarget(sentient_t *self)
{
    // Compared before the script target is cleared, since afterwards there would be nothing left
    // to tell whether the enemy came from it.
    if (self->scriptTargetEnt.isDefined() && self->targetEnt.isDefined() &&
        self->scriptTargetEnt.ent() == self->targetEnt.ent())
        Sentient_SetEnemy(self, nullptr);
    self->scriptTargetEnt.setEnt(nullptr);
    if (self->scriptTargetTag)
        SL_RemoveRefToString(self->scriptTargetTag);
    self->scriptTargetTag = 0;
}

namespace {

// The node the sentient holds goes free at once.
void LetGoOfNode(sentient_t *sentient)
{
    // The node may have passed to another owner while this pointer stayed behind; then only the
    // pointer is dropped and the new owner keeps its claim.
    if (sentient->pClaimedNode && sentient->pClaimedNode->dynamic.pOwner == sentient)
        Path_RelinquishNodeNow(sentient);
    sentient->pClaimedNode = nullptr;
}

// Self stops thinking about the other: its actor's record of it and its remembered entity.
void ForgetOther(sentient_t *self, const sentient_t *other)
{
    if (self->ent && self->ent->actor)
        Actor_ClearSentientInfo(self->ent->actor, other);
    const int entnum = other->ent->s.number;
    // Every matching slot is emptied, so a number remembered twice goes completely. The other's
    // entity must still be attached, as its number is the key.
    for (int32_t &remembered : self->rememberedEntities) {
        if (remembered == entnum)
            remembered = 0;
    }
}

// Out of the fight: no enemy and no held node.
void StandDown(sentient_t *sentient)
{
    // No notify, so a pending enemy event is discarded; remember makes an actor weigh its threats
    // again.
    Sentient_SetEnemy(sentient, nullptr, false, true);
    LetGoOfNode(sentient);
}

} // namespace

void Sentient_OtherRemoved(sentient_t *self, const sentient_t *other, int otherOldTeam)
{
    (void)otherOldTeam;
    ASSERT(other->eTeam == SENTIENT_TEAM_SPECTATOR);
    // Losing its enemy this way is news to the owner, and its threats are weighed again at once.
    if (self->targetEnt.isDefined() && self->targetEnt.ent() == other->ent)
        Sentient_SetEnemy(self, nullptr, true, true);
    // An actor this one fights lets go of a synced melee with the leaving sentient, whose entity
    // may stay (a vehicle's wreck) and would keep the actor's pain and turning held.
    if (self->targetEnt.isDefined()) {
        // Any enemy still set here is not the leaving sentient, because that one was dropped just
        // above. It is this enemy's melee target that is checked, not self's.
        sentient_t *enemy = self->targetEnt.ent()->sentient;
        if (enemy && enemy->ent->actor && enemy->syncedMeleeTarget.isDefined() &&
            enemy->syncedMeleeTarget.ent() == other->ent)
            enemy->syncedMeleeTarget.setEnt(nullptr);
    }
    // Runs whether or not the other was the enemy, since an actor also keeps records of sentients
    // it does not fight.
    ForgetOther(self, other);
    if (self->ent && self->ent->vehicle && !self->ent->actor && !self->ent->client)
        VEH_ForgetSentient(self->ent->vehicle, other);
    // A lock kept on the number would hold whatever entity takes the slot next.
    if (self->ent && self->ent->client && self->ent->client->ps.weapLockedEntnum == other->ent->s.number)
        self->ent->client->ps.weapLockedEntnum = ENTITYNUM_NONE;
}

void Sentient_Dissociate(sentient_t *sentient)
{
    // Comes before the team change so that the node is released while the claim still belongs to
    // the old team.
    StandDown(sentient);
    const int oldTeam = sentient->eTeam;
    // Set before the loop, because Sentient_OtherRemoved asserts that the leaving sentient is
    // already a spectator.
    sentient->eTeam = SENTIENT_TEAM_SPECTATOR;
    for (sentient_t &other : g_sentients) {
        if (other.inuse && &other != sentient)
            Sentient_OtherRemoved(&other, sentient, oldTeam);
    }
}

// Lighter than Sentient_Dissociate: the others lose their records of the dead sentient, but those
// targeting it keep it as their enemy, and its attacker count still includes them, until
// Sentient_SetEnemy changes that.
void Sentient_Died(sentient_t *sentient)
{
    // The team stays: the owner respawns into it.
    StandDown(sentient);
    for (sentient_t &other : g_sentients) {
        if (other.inuse && &other != sentient)
            ForgetOther(&other, sentient);
    }
}

// The actor must already be detached from the entity. Everything that reads the record, its entity
// or its handles has to run before the links are cut and the memory is overwritten.
void Sentient_Free(sentient_t *sentient)
{
    ASSERT(sentient >= g_sentients && sentient < g_sentients + MAX_SENTIENTS);
    ASSERT(sentient->inuse);
    game_entity_t *ent = sentient->ent;
    ASSERT(!ent->actor);
    Actor_ClearPileUpsOn(ent);
    G_FreeEntityRefs(ent);
    // Needs sentient->ent intact, because the other records match this one by its entity and
    // entity number.
    Sentient_Dissociate(sentient);
    Path_ReleaseReservations(sentient);
    ent->sentient = nullptr;
    G_ReleaseSentientSaveFields(sentient);
    EntHandle_FreeSentient(sentient);
    // The fill pattern makes use of a stale record stand out. It also leaves inuse nonzero, so
    // inuse must be cleared after it or Sentient_Alloc would skip this slot.
    std::memset(sentient, 0xF0, sizeof(*sentient));
    sentient->inuse = 0;
}

// Only answers whether a new search is due; the cache itself stays valid until
// Sentient_InvalidateNearestNode is called. A forced request made off turn is stored and used up
// on the sentient's next turn.
bool Sentient_NearestNodeCheckDue(sentient_t *self, bool force)
{
    if (force)
        self->bForceNearestNodeCheck = 1;
    // Entity 3 adds 150, so its turn comes at times 850, 1850 and so on; entities 20 numbers apart
    // share a turn. The sum can only hit a multiple of 1000 when level.time is a multiple of 50.
    if ((self->ent->s.number * SENTIENT_MOVE_NOTE_STAGGER + level.time) % SENTIENT_MOVE_NOTE_PERIOD)
        return false;
    if (self->bForceNearestNodeCheck) {
        self->bForceNearestNodeCheck = 0;
        return true;
    }
    return !self->pNearestNode || !self->pNearestNode->dynamic.wLinkCount;
}

void Sentient_InvalidateNearestNode(sentient_t *self)
{
    // The pointer is kept, so if the next search has no candidates, Sentient_NearestNode still
    // returns the old node, flagged bad.
    self->bNearestNodeValid = 0;
}

void Sentient_GetEyePosition(const sentient_t *sentient, vec3_t out)
{
    PixNamedEventScope profile("Sentient_GetEyePosition");
    const game_entity_t *ent = sentient->ent;
    ASSERT(ent->actor || ent->client || ent->vehicle);
    Vec3Copy(ent->r.currentOrigin, out);
    if (ent->actor) {
        Actor_GetEyePosition(ent->actor, out);
    } else if (ent->client) {
        // A player's view is built on the player state's origin, not on the entity origin copied
        // above.
        Vec3Copy(ent->client->ps.origin, out);
        out[2] += ent->client->ps.viewHeightCurrent;
    } else if (!G_DObjGetWorldTagPos(sentient->ent, scr_const.tag_eye, out)) {
        // A vehicle without an eye tag looks from its middle.
        Sentient_GetCenter(sentient, out);
    }
}

void Sentient_GetOrigin(const sentient_t *sentient, vec3_t out)
{
    Vec3Copy(sentient->ent->r.currentOrigin, out);
}

void Sentient_GetCenter(const sentient_t *sentient, vec3_t out)
{
    const game_entity_t *ent = sentient->ent;
    Vec3Copy(ent->r.currentOrigin, out);
    // A vehicle box reaching from -10 to 90 in height adds -10 + 100 * 0.5 = 40 to the origin.
    if (ent->actor)
        out[2] += ACTOR_CENTER_HEIGHT;
    else if (ent->client)
        out[2] += PLAYER_CENTER_HEIGHT;
    else
        out[2] += ent->r.mins[2] + (ent->r.maxs[2] - ent->r.mins[2]) * 0.5f;
}

void Sentient_GetHeadPosition(const sentient_t *sentient, vec3_t out)
{
    const game_entity_t *ent = sentient->ent;
    // A vehicle is answered with its plain origin, so its eye tag is not looked up; players go on
    // to the eye position.
    if (ent->actor)
        Actor_GetEyePositionSafe(ent->actor, out);
    else if (ent->vehicle && !ent->client)
        Sentient_GetOrigin(sentient, out);
    else
        Sentient_GetEyePosition(sentient, out);
}

void Sentient_GetAimPoint(const sentient_t *sentient, vec3_t out)
{
    const game_entity_t *ent = sentient->ent;
    if (!ent->client) {
        Sentient_GetEyePosition(sentient, out);
        return;
    }
    Vec3Copy(ent->r.currentOrigin, out);
    // With a view height of 60 the point lies 42 above the entity's origin, below the eyes.
    out[2] += AIM_POINT_VIEW_FRACTION * ent->client->ps.viewHeightCurrent;
}

void Sentient_GetVelocity(const sentient_t *sentient, vec3_t out)
{
    // An entity that is neither actor nor vehicle must have a client; the last branch reads it
    // without a test.
    const game_entity_t *ent = sentient->ent;
    if (ent->actor)
        Vec3Copy(ent->actor->Physics.vVelocity, out);
    else if (ent->vehicle)
        Vec3Copy(ent->vehicle->velocity, out);
    else
        Vec3Copy(ent->client->ps.velocity, out);
}

// Moving between two playing teams keeps the node. Unlike Sentient_Dissociate, this leaves the
// enemy and the other sentients' records alone.
void Sentient_SetTeam(sentient_t *sentient, int team)
{
    ASSERT(team >= 0 && team < TEAM_NUM_TEAMS);
    // Only playing teams hold nodes: a sentient leaving them (a script's "free" or "spectator")
    // lets go of its node while its claim is still a playing team's.
    if (team != sentient->eTeam && !Path_IsPlayingTeam(team))
        LetGoOfNode(sentient);
    sentient->eTeam = team;
}

static bool Sentient_OnTeams(const sentient_t *sentient, int teamMask)
{
    // Mask 6 (bits 1 and 2) accepts teams 1 and 2, and team 0 as well; a spectator needs bit 9.
    return sentient->inuse && (!sentient->eTeam || (teamMask & (1 << sentient->eTeam)));
}

// Walks in pool order and uses only the address of prev, so the loop can go on even if that record
// was freed meanwhile. The pointer must lie in the pool.
sentient_t *Sentient_NextOnTeams(sentient_t *prev, int teamMask)
{
    for (sentient_t *s = prev ? prev + 1 : g_sentients; s < g_sentients + MAX_SENTIENTS; ++s) {
        if (Sentient_OnTeams(s, teamMask))
            return s;
    }
    return nullptr;
}

sentient_t *Sentient_FirstOnTeams(int teamMask)
{
    return Sentient_NextOnTeams(nullptr, teamMask);
}

// An actor that picks a node its team was warned off (a zombies danger mark) says so.
static void WarnOfDangerousNode(const sentient_t *self, const path_node_t *node)
{
    const actor_t *actor = self->ent->actor;
    // The danger times start at team 1, hence the index team - 1; the range test has to come
    // before that read. This only prints, and the claim goes ahead either way.
    const int team = self->eTeam;
    if (!actor || !Com_SessionMode_IsZombiesGame() || team < 1 || team > PATH_VALID_TEAMS ||
        level.time >= node->dynamic.dangerousNodeTime[team - 1])
        return;
    if (Actor_IsStateOnStack(actor, AIS_SCRIPTEDANIM) || Actor_IsStateOnStack(actor, AIS_NEGOTIATION))
        return;
    Com_PrintWarning(CON_CHANNEL_AI, "AI %d going to dangerous node.\n", self->ent->s.number);
}

void Sentient_ClaimNode(sentient_t *self, path_node_t *node)
{
    // Claiming the held node again must not overwrite the remembered previous node with the
    // current one.
    if (node == self->pClaimedNode)
        return;
    self->pPrevClaimedNode = self->pClaimedNode;
    if (self->pClaimedNode)
        Path_RelinquishNodeNow(self);
    // By now the old node has been released, so a null node or a team that is not playing ends up
    // holding nothing.
    if (!node || !Path_IsPlayingTeam(self->eTeam))
        return;
    WarnOfDangerousNode(self, node);
    // A priority node whose free time has not passed goes through Path_ClaimNode, the call that
    // Sentient_TakeClaimedNode uses for a node someone else holds; other nodes are simply
    // assigned.
    if ((node->constant.spawnflags & PNF_PRIORITY) && node->dynamic.iFreeTime >= level.time)
        Path_ClaimNode(node, self);
    else
        Path_AssignNode(node, self);
}

void Sentient_GiveUpNode(sentient_t *self, path_node_t *node)
{
    ASSERT(node == self->pClaimedNode);
    // No separate release is made: marking the node invalid for the team is relied on to end the
    // claim, which the assertion below checks.
    Path_MarkNodeInvalidForTeam(node, self->eTeam, SENTIENT_GIVE_UP_TIME);
    ASSERT(!Path_IsNodeClaimedBy(node, self));
}

void Sentient_TakeClaimedNode(sentient_t *self, const sentient_t *other)
{
    ASSERT(other->ent && other->ent->actor);
    if (other->pClaimedNode && Path_IsPlayingTeam(self->eTeam))
        Path_ClaimNode(other->pClaimedNode, self);
}

// A cover node faces the held one from in front of it: it would look straight at the holder.
static bool Sentient_FacesHeldNode(const path_node_t *held, const path_node_t *other)
{
    // The direction runs from the other node to the held one, in the horizontal plane only.
    float dir[2] = {held->constant.origin[0] - other->constant.origin[0],
                    held->constant.origin[1] - other->constant.origin[1]};
    const float len = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1]);
    // Nodes directly above one another have no horizontal direction, and dividing by zero length
    // must be avoided.
    if (len <= 0.0f)
        return false;
    dir[0] /= len;
    dir[1] /= len;
    const float inFront = held->constant.forward[0] * dir[0] + held->constant.forward[1] * dir[1];
    const float facing = other->constant.forward[0] * dir[0] + other->constant.forward[1] * dir[1];
    // With unit forwards, 0.5 allows 60 degrees either side. Held at (0,0) facing (1,0) and other
    // at (50,0) facing (-1,0) give direction (-1,0), inFront -1 and facing 1, so they face each
    // other; turn the other around and facing is -1.
    return inFront <= -0.5f && facing >= 0.5f;
}

void Sentient_UpdateClaimedNodeFacing(sentient_t *self)
{
    if (level.time < self->iNextFacingCheckTime)
        return;
    // Set before the tests below, so a sentient without a node waits too, and a node claimed right
    // afterwards can go unchecked for up to 2450 ms.
    self->iNextFacingCheckTime = level.time + SENTIENT_FACING_CHECK_PERIOD;
    const path_node_t *held = self->pClaimedNode;
    const bool playingTeam = self->eTeam >= 1 && self->eTeam < SENTIENT_TEAM_SPECTATOR;
    if (!held || !playingTeam || !(held->constant.spawnflags & PNF_ANGLEVALID))
        return;
    path_query_result_t nearby[SENTIENT_FACING_NODES];
    const int count = Path_NodesInCylinder(held->constant.origin, nullptr, FACING_CHECK_RADIUS, FACING_CHECK_RADIUS,
                                           nearby, SENTIENT_FACING_NODES, static_cast<int>(FACING_NODE_TYPES), 0);
    for (int i = 0; i < count; ++i) {
        path_node_t *other = nearby[i].node;
        // Held nodes are skipped because marking a node invalid ends a claim on it, as
        // Sentient_GiveUpNode relies on, and would push the holder out.
        if (other == held || !(other->constant.spawnflags & PNF_ANGLEVALID) ||
            other->dynamic.iFreeTime == PATH_CLAIM_HELD || !Sentient_FacesHeldNode(held, other))
            continue;
        Path_MarkNodeInvalidForTeam(other, self->eTeam, SENTIENT_FACING_BLOCK_TIME);
    }
}

// The candidate nearest in 3-D to the point: the fallback when none could be reached.
static path_node_t *Sentient_NearestCandidate(const vec3_t point, const path_query_result_t *candidates, int count)
{
    path_node_t *nearest = nullptr;
    float nearestSq = 0.0f;
    for (int i = 0; i < count; ++i) {
        const float *o = candidates[i].node->constant.origin;
        const float distSq = (o[0] - point[0]) * (o[0] - point[0]) + (o[1] - point[1]) * (o[1] - point[1]) +
                             (o[2] - point[2]) * (o[2] - point[2]);
        // The first candidate is taken whatever its distance, and on a tie the earlier one stays.
        // With no candidates the result is null.
        if (!nearest || distSq < nearestSq) {
            nearest = candidates[i].node;
            nearestSq = distSq;
        }
    }
    return nearest;
}

// The first search's parameters: with zombies double-wide checks the sentient does not block
// its own search, and a wide actor needs a node that its body fits.
static path_nearest_params_t Sentient_NearestNodeParams(const sentient_t *self)
{
    path_nearest_params_t params = {-2, 192.0f, false, ENTITYNUM_NONE, 0.0f, 0.0f, 0};
    const dvar_t *doubleWide = Dvar_FindVar("zombie_double_wide_checks");
    if (!Com_SessionMode_IsZombiesGame() || !doubleWide || !Dvar_GetBool(doubleWide))
        return params;
    params.ignoreEntNum = self->ent->s.number;
    // At 15 or less only the ignored entity differs from the plain search. The width passed is the
    // box's reach to one side of the origin, not its full span.
    if (const actor_t *actor = self->ent->actor; actor && actor->Physics.vMaxs[0] > 15.0f) {
        params.width = actor->Physics.vMaxs[0];
        params.height = actor->Physics.vMaxs[2];
        params.spawnFlagMask = PNF_DOUBLE_WIDE;
    }
    return params;
}

// One search: the node found (bad 0), else the nearest candidate (bad 1); false without candidates.
static bool Sentient_SearchNearestNode(sentient_t *self, const vec3_t origin, const path_nearest_params_t &params)
{
    int count = 0;
    if (path_node_t *node = Path_NearestNode(origin, g_nearestNodes, PATH_NEAREST_NODES, params, &count)) {
        self->pNearestNode = node;
        self->bNearestNodeBad = 0;
        return true;
    }
    // Node and flag stay untouched here, so the caller decides what a search without candidates
    // means.
    if (!count)
        return false;
    self->pNearestNode = Sentient_NearestCandidate(origin, g_nearestNodes, count);
    self->bNearestNodeBad = 1;
    return true;
}

path_node_t *Sentient_NearestNode(sentient_t *self)
{
    const float *origin = self->ent->r.currentOrigin;
    // Only players lose the cache by moving; other sentients keep it until it is invalidated.
    if (self->bNearestNodeValid && self->ent->client) {
        const float dx = origin[0] - self->vNearestNodeCheckPos[0];
        const float dy = origin[1] - self->vNearestNodeCheckPos[1];
        const float dz = origin[2] - self->vNearestNodeCheckPos[2];
        // A move of (60, 80, 0) gives exactly 10000 and keeps the node; (61, 80, 0) gives 10121
        // and drops it.
        if (dx * dx + dy * dy + dz * dz > static_cast<float>(SENTIENT_PLAYER_NODE_RECHECK_SQ)) {
            self->bNearestNodeValid = 0;
            self->pNearestNode = nullptr;
        }
    }
    if (self->bNearestNodeValid)
        return self->pNearestNode;
    if (!Sentient_SearchNearestNode(self, origin, Sentient_NearestNodeParams(self))) {
        // Set before the player's second search, which clears it again if it reaches a node. That
        // search uses 512 in place of 192 and none of the double-wide settings.
        self->bNearestNodeBad = 1;
        if (self->ent->client)
            Sentient_SearchNearestNode(self, origin, {-2, 512.0f, false, ENTITYNUM_NONE, 0.0f, 0.0f, 0});
    }
    // A failed search is cached as well, so it is not repeated on every call.
    self->bNearestNodeValid = 1;
    Vec3Copy(origin, self->vNearestNodeCheckPos);
    return self->pNearestNode;
}

path_node_t *Sentient_NearestNodeInHull(sentient_t *self, const path_hull_t *hull)
{
    if (!hull || !hull->flags)
        return Sentient_NearestNode(self);
    // Neither reads nor fills the cache, so the bad flag does not describe this result.
    return Path_NearestNodeInHull(self->ent->r.currentOrigin, hull, ENTITYNUM_NONE, 0.0f, 0.0f, 0);
}
