/*
 * Grants, refuses and ends the claims sentients hold on path nodes, with level.time as the clock.
 * A claim lives in three places that must agree: the node's owner and free time, the claimer's
 * pClaimedNode, and a cover count on the nodes sharing the spot. Path_CanClaimNode decides whether
 * a take is allowed and may push out the holder; Path_ClaimNode or Path_AssignNode then does the
 * take. Relinquishing either frees the spot at once or leaves the owner named for a reserve
 * period. Team bans and danger marks are separate timestamps on the same node.
 */
#include "game/path_claims.h"

#include "game/actor.h"
#include "game/g_local.h"
#include "game/g_scr_const.h"
#include "game/g_spawn.h"
#include "game/sentient.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "universal/assertive.h"

namespace {

constexpr float kNearNodeHeight = 80.0f;
constexpr float kNearNodeRadius = 15.0f;
constexpr float kPriorityKeepDistSq = 225.0f;
constexpr int kDangerMarkTime = 15000;
constexpr int kDangerRemarkTime = 60000;

// Only teams 1 to 3 have an invalid-until time and a danger mark; the others have none.
bool HasTeamTimes(int team)
{
    return team >= 1 && team <= PATH_VALID_TEAMS;
}

path_node_t *OverlapNode(const path_node_t *node, int i)
{
    const int index = node->constant.wOverlapNode[i];
    return index < 0 ? nullptr : &g_pathData.nodes[index];
}

// The node's overlap nodes in order, up to the first missing one.
template <typename Fn> void ForEachOverlapNode(const path_node_t *node, Fn &&fn)
{
    for (int i = 0; i < Path_OverlapNodeCount(node); ++i)
        fn(OverlapNode(node, i));
}

// At level.time equal to the stored time the node is still barred. Teams without times pass.
bool IsValidForTeam(const path_node_t *node, int team)
{
    return !HasTeamTimes(team) || level.time > node->dynamic.iValidTime[team - 1];
}

bool IsActor(const sentient_t *s)
{
    return s && s->ent && s->ent->actor;
}

float HorizontalDistSq(const path_node_t *node, const game_entity_t *ent)
{
    const float dx = ent->r.currentOrigin[0] - node->constant.origin[0];
    const float dy = ent->r.currentOrigin[1] - node->constant.origin[1];
    return dx * dx + dy * dy;
}

bool StandsAtNode(const game_entity_t *ent, const path_node_t *node)
{
    const float dz = ent->r.currentOrigin[2] - node->constant.origin[2];
    return dz <= kNearNodeHeight && dz >= -kNearNodeHeight &&
           HorizontalDistSq(node, ent) <= kNearNodeRadius * kNearNodeRadius;
}

void TakeNode(path_node_t *node, sentient_t *claimer)
{
    node->dynamic.pOwner = claimer;
    node->dynamic.iFreeTime = PATH_CLAIM_HELD;
    ForEachOverlapNode(node, [](path_node_t *other) {
        // The owner is written on the claimed node alone; a covered node loses any owner or
        // reservation it had and is counted instead. Path_GetNodeOwner finds the holder again
        // through the overlap indices.
        other->dynamic.pOwner = nullptr;
        ++other->dynamic.wOverlapCount;
        ASSERT(other->dynamic.wOverlapCount <= 2);
        ASSERT(other->constant.wOverlapNode[other->dynamic.wOverlapCount - 1] >= 0);
        other->dynamic.iFreeTime = PATH_CLAIM_HELD;
    });
    claimer->pClaimedNode = node;
    claimer->iNextFacingCheckTime = 0;
    // A new claim keeps the covers facing it from the team right away, not at the next check.
    Sentient_UpdateClaimedNodeFacing(claimer);
}

// With level.time 100000 a first mark gives 115000, which Path_IsNodeDangerous does not yet count.
// A second at 105000 finds it still running and gives 165000, so the node is dangerous until
// 150000.
void MarkDanger(path_node_t *node, int team)
{
    int32_t &mark = node->dynamic.dangerousNodeTime[team - 1];
    mark = level.time + (mark > level.time ? kDangerRemarkTime : kDangerMarkTime);
}

enum TakeOver { TAKE_NO, TAKE_YES, TAKE_UNDECIDED };

// What both take-overs decide before looking at the claimer: a free spot may be taken, a spot
// covered twice or held by a non-actor may not.
TakeOver OpeningTakeOverCheck(const path_node_t *node, const sentient_t **owner)
{
    *owner = Path_GetNodeOwner(node);
    if (!*owner)
        return TAKE_YES;
    // Two covers mean two separate claims on the neighbouring nodes, so releasing one owner would
    // still leave the spot held.
    if (node->dynamic.wOverlapCount > 1) {
        ASSERT(!node->dynamic.pOwner);
        return TAKE_NO;
    }
    return IsActor(*owner) ? TAKE_UNDECIDED : TAKE_NO;
}

} // namespace

bool Path_IsPlayingTeam(int team)
{
    return team >= 1 && team <= 8;
}

int Path_OverlapNodeCount(const path_node_t *node)
{
    int count = 0;
    while (count < 2 && node->constant.wOverlapNode[count] >= 0)
        ++count;
    return count;
}

// A reservation keeps pOwner set, so the result can be a sentient that has already relinquished
// the node. Its pClaimedNode or the node's iFreeTime tells the two cases apart.
sentient_t *Path_GetNodeOwner(const path_node_t *node)
{
    if (node->dynamic.pOwner)
        return node->dynamic.pOwner;
    const path_node_t *first = OverlapNode(node, 0);
    if (!first)
        return nullptr;
    if (first->dynamic.pOwner)
        return first->dynamic.pOwner;
    const path_node_t *second = OverlapNode(node, 1);
    return second ? second->dynamic.pOwner : nullptr;
}

// One foreign owner on the node or its overlaps makes the answer false, even if the claimer owns
// another of them. A spot without an owner is not claimed by the claimer either.
bool Path_IsNodeClaimedBy(const path_node_t *node, const sentient_t *claimer)
{
    bool owned = false;
    const auto check = [&](const path_node_t *n) {
        if (n->dynamic.pOwner && n->dynamic.pOwner != claimer)
            return false;
        owned = owned || n->dynamic.pOwner == claimer;
        return true;
    };
    if (!check(node))
        return false;
    for (int i = 0; i < 2; ++i) {
        const path_node_t *other = OverlapNode(node, i);
        if (other && !check(other))
            return false;
    }
    return owned;
}

// Past the opening check, an actor gets another actor's spot when it holds no claim, does not move
// faster than a walk and already stands there while the owner does not.
bool Path_CanTakeClaimedNode(const path_node_t *node, const sentient_t *claimer)
{
    const sentient_t *owner = nullptr;
    if (const TakeOver opening = OpeningTakeOverCheck(node, &owner); opening != TAKE_UNDECIDED)
        return opening == TAKE_YES;
    if (!IsActor(claimer))
        return false;
    if (owner == claimer)
        return true;
    if (claimer->pClaimedNode || Actor_IsMoveModeAboveWalk(claimer->ent->actor))
        return false;
    return StandsAtNode(claimer->ent, node) && !StandsAtNode(owner->ent, node);
}

bool Path_CanTakePriorityNode(const path_node_t *node, const sentient_t *claimer)
{
    ASSERT(node->constant.spawnflags & PNF_PRIORITY);
    const sentient_t *owner = nullptr;
    if (const TakeOver opening = OpeningTakeOverCheck(node, &owner); opening != TAKE_UNDECIDED)
        return opening == TAKE_YES;
    if (owner == claimer)
        return true;
    if (owner->eTeam != claimer->eTeam)
        return false;
    if (Actor_IsDying(owner->ent->actor))
        return true;
    // An owner 20 units away has 400. A claimer 10 units away passes, since 400 > 100 + 225; at 14
    // units 196 + 225 is 421 and the owner keeps the node. The margin keeps actors at similar
    // distances from trading it back and forth.
    const float ownerDistSq = HorizontalDistSq(node, owner->ent);
    if (ownerDistSq < kPriorityKeepDistSq)
        return false;
    return ownerDistSq > HorizontalDistSq(node, claimer->ent) + kPriorityKeepDistSq;
}

bool Path_CanClaimNode(path_node_t *node, sentient_t *claimer)
{
    if (Path_IsNodeClaimedBy(node, claimer))
        return true;
    if (!IsValidForTeam(node, claimer->eTeam))
        return false;
    // Passes for a freed spot (0) and for a reservation that has run out. A held node carries the
    // largest int and fails.
    if (node->dynamic.iFreeTime < level.time)
        return true;
    if (node->dynamic.iFreeTime == PATH_CLAIM_HELD && Path_CanTakeClaimedNode(node, claimer)) {
        if (sentient_t *owner = Path_GetNodeOwner(node); owner && owner->pClaimedNode)
            Path_RelinquishNodeNow(owner);
        return true;
    }
    // Unlike the branch above, this one leaves the owner in place; Path_ClaimNode moves a holder
    // out when the claim is made.
    return (node->constant.spawnflags & PNF_PRIORITY) && Path_CanTakePriorityNode(node, claimer);
}

void Path_ClaimNode(path_node_t *node, sentient_t *claimer)
{
    ASSERT(node && claimer && Path_IsPlayingTeam(claimer->eTeam));
    // This must come before the owner test: when the old node overlaps the new one, relinquishing
    // can pass the claimer's reservation to the new node, which then goes through Path_AssignNode.
    if (claimer->pClaimedNode && claimer->pClaimedNode != node)
        Path_RelinquishNode(claimer, PATH_RESERVE_TIME);
    if (node->dynamic.pOwner == claimer) {
        if (claimer->pClaimedNode != node)
            Path_AssignNode(node, claimer);
        return;
    }
    // Marking the node invalid for the holder's team also relinquishes the holder's claim. A mere
    // reservation needs no such step, because TakeNode overwrites it.
    const auto displace = [claimer](path_node_t *n) {
        sentient_t *holder = n->dynamic.pOwner;
        if (holder && holder != claimer && n->dynamic.iFreeTime == PATH_CLAIM_HELD)
            Path_MarkNodeInvalidForTeam(n, holder->eTeam, PATH_RESERVE_TIME);
    };
    displace(node);
    ForEachOverlapNode(node, displace);
    // A spot still held here is not taken and the claimer is left without a claim, so the result
    // shows in its pClaimedNode.
    if (node->dynamic.iFreeTime == PATH_CLAIM_HELD)
        return;
    TakeNode(node, claimer);
}

void Path_AssignNode(path_node_t *node, sentient_t *claimer)
{
    ASSERT(Path_IsPlayingTeam(claimer->eTeam));
    ASSERT(node->dynamic.pOwner == claimer || node->dynamic.iFreeTime < level.time);
    TakeNode(node, claimer);
}

void Path_RelinquishNode(sentient_t *claimer, int delay)
{
    path_node_t *node = claimer->pClaimedNode;
    ASSERT(node && node->dynamic.pOwner == claimer && Path_IsPlayingTeam(claimer->eTeam));
    claimer->pClaimedNode = nullptr;
    if (claimer->ent)
        GScr_Notify(claimer->ent, scr_const.node_relinquished, 0);
    Sentient_InvalidateNearestNode(claimer);
    if (delay > 0) {
        // The owner stays named during the reserve, which lets it claim the node again through
        // Path_IsNodeClaimedBy while others wait for the time to pass.
        node->dynamic.iFreeTime = level.time + delay;
    } else {
        node->dynamic.iFreeTime = 0;
        node->dynamic.pOwner = nullptr;
    }
    ForEachOverlapNode(node, [node](path_node_t *other) {
        ASSERT(!other->dynamic.pOwner);
        // An overlap is released by the last cover to go: with two claims around it the count
        // drops from 2 to 1 and it stays held. At 0 it copies the node's owner and time, so a
        // reserve applies to the whole spot.
        if (--other->dynamic.wOverlapCount == 0) {
            other->dynamic.pOwner = node->dynamic.pOwner;
            other->dynamic.iFreeTime = node->dynamic.iFreeTime;
        }
    });
}

void Path_RelinquishNodeNow(sentient_t *claimer)
{
    Path_RelinquishNode(claimer, 0);
}

// Path_RelinquishNode copies the owner to overlap nodes, so the whole node array is walked. A held
// claim has to be relinquished first, as the assertion demands.
void Path_ReleaseReservations(const sentient_t *claimer)
{
    for (uint32_t i = 0; i < g_pathData.nodeCount; ++i) {
        pathnode_dynamic_t &dyn = g_pathData.nodes[i].dynamic;
        if (dyn.pOwner != claimer)
            continue;
        ASSERT(dyn.iFreeTime != PATH_CLAIM_HELD);
        dyn.pOwner = nullptr;
        dyn.iFreeTime = 0;
    }
}

void Path_MarkNodeInvalidForTeam(path_node_t *node, int team, int duration)
{
    ASSERT(Path_IsPlayingTeam(team));
    if (sentient_t *owner = node->dynamic.pOwner; owner && owner->eTeam == team) {
        if (owner->pClaimedNode)
            Path_RelinquishNode(owner, PATH_RESERVE_TIME);
        node->dynamic.pOwner = nullptr;
    }
    if (HasTeamTimes(team))
        node->dynamic.iValidTime[team - 1] = level.time + duration;
    // A node covered by a neighbour's claim keeps its held time. Otherwise the reserve set by the
    // relinquish above is dropped, so other teams can take the spot at once while the barred team
    // waits.
    if (node->dynamic.wOverlapCount == 0) {
        node->dynamic.iFreeTime = 0;
        ForEachOverlapNode(node, [team](path_node_t *other) {
            if (other->dynamic.wOverlapCount || other->dynamic.iFreeTime == PATH_CLAIM_HELD)
                return;
            if (other->dynamic.pOwner && other->dynamic.pOwner->eTeam == team)
                other->dynamic.pOwner = nullptr;
            other->dynamic.iFreeTime = 0;
        });
    }
    ASSERT(!node->dynamic.pOwner || node->dynamic.pOwner->eTeam != team);
}

void Path_MarkNodeDangerous(path_node_t *node, int team)
{
    if (!Com_SessionMode_IsZombiesGame())
        return;
    ASSERT(HasTeamTimes(team));
    MarkDanger(node, team);
    // A node linked from two nodes that are marked within 15 seconds gets two marks itself, and so
    // reaches the longer time.
    for (uint16_t i = 0; i < node->constant.totalLinkCount; ++i)
        MarkDanger(&g_pathData.nodes[node->constant.Links[i].nodeNum], team);
}

bool Path_IsNodeDangerous(const path_node_t *node, int team)
{
    if (!Com_SessionMode_IsZombiesGame() || !HasTeamTimes(team))
        return false;
    return level.time + kDangerMarkTime < node->dynamic.dangerousNodeTime[team - 1];
}

bool Path_IsNodeEnabled(const path_node_t *node)
{
    return node && !(node->constant.spawnflags & PNF_DISABLED);
}

void Path_CheckNodeUsers()
{
    for (uint32_t i = 0; i < g_path.actualNodeCount; ++i) {
        path_node_t &node = g_pathData.nodes[i];
        if (!node.dynamic.userCount)
            continue;
        Com_Printf(CON_CHANNEL_SERVER, "WARNING: Path node %d has a userCount of %d\n", static_cast<int>(i),
                   node.dynamic.userCount);
        node.dynamic.userCount = 0;
    }
}
