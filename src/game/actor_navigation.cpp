/*
 * Keeps the upkeep of one path: set-up, clearing, checks, trimming and queries. Points are stored
 * goal first, so pts[0] is the goal end and the follower, at vCurrPoint, walks from pts[wPathLen -
 * 1] towards pts[wPathLen - 2]; points already passed stay stored up to wOrigPathLen. Shortening
 * from the goal end goes through Path_TrimGoalEnd, which shifts the array and every index into it.
 * A wNegotiationStartNode above 0 holds one user on that point's graph node, so code that sets,
 * drops or copies this index has to keep the node's userCount in step.
 */
#include "game/actor_navigation.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "clientscript/scr_stringlist.h"
#include "game/actor.h"
#include "game/actor_senses.h"
#include "game/g_local.h"
#include "game/pathnode.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"

namespace {

enum : int {
    PATH_MAX_TRIM_DELTA = 2,
    PATH_REPATH_LENGTH = 8,
    PATH_BAD_PLACE_TEAMS = 3,
};

constexpr float PATH_DEFAULT_LOOKAHEAD = 32768.0f;
constexpr float PATH_MAX_LOOKAHEAD = 65536.0f;
constexpr float PATH_MIN_LOOKAHEAD = 1024.0f;
constexpr float PATH_LOOKAHEAD_SPENT = 0.001f;
constexpr float PATH_DESCENT_HEIGHT = 4.0f;
// Sight tests from a path point start 64 units above it, not at the ground.
const vec3_t PATH_EYE_OFFSET = {0.0f, 0.0f, 64.0f};

// The single backup slot shared by all paths: a second Path_Backup overwrites the first.
path_t s_pathBackup;

bool Vec3Equal(const vec3_t a, const vec3_t b)
{
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

// An empty path passes unchecked. Otherwise the order is 0 <= wNegotiationStartNode <=
// lookaheadNextNode < wPathLen.
void Path_AssertValid(const path_t *path)
{
    if (path->wPathLen <= 0)
        return;
    ASSERT(path->wNegotiationStartNode >= 0 && path->wNegotiationStartNode <= path->lookaheadNextNode);
    ASSERT(path->lookaheadNextNode < path->wPathLen);
    ASSERT(path->fLookaheadDistToNextNode <= path->pts[path->lookaheadNextNode].fOrigLength);
    // The last point has no segment leading up to it within the remaining path, so a lookahead
    // there can have no distance left.
    ASSERT(path->lookaheadNextNode != path->wPathLen - 1 || path->fLookaheadDistToNextNode == 0.0f);
    // A segment's length is kept in its goal-side point, so the current segment, from pts[wPathLen
    // - 1] to pts[wPathLen - 2], is measured by the latter.
    ASSERT_MSG(path->wPathLen <= 1 || path->fCurrLength <= path->pts[path->wPathLen - 2].fOrigLength,
               "pPath->fCurrLength: %g, pPath->pts[pPath->wPathLen - 2].fOrigLength: %g", path->fCurrLength,
               path->pts[path->wPathLen - 2].fOrigLength);
    ASSERT(path->wNegotiationStartNode <= 0 || (path->pts[path->wNegotiationStartNode].iNodeNum >= 0 &&
                                                path->pts[path->wNegotiationStartNode - 1].iNodeNum >= 0));
}

// Coordinates, lengths and lookahead amounts of a path read from outside stay below this size.
constexpr float PATH_LOADED_MAGNITUDE_MAX = 1.0e6f;

bool IsLoadedFloat(float v)
{
    return std::isfinite(v) && std::fabs(v) <= PATH_LOADED_MAGNITUDE_MAX;
}

bool AreLoadedFloats(const float *v, int count)
{
    for (int i = 0; i < count; ++i) {
        if (!IsLoadedFloat(v[i]))
            return false;
    }
    return true;
}

// The number must fit both node counts, so the smaller one is the limit. The sign is tested first
// because a negative number cast to unsigned would become a huge one.
bool IsGraphNodeNum(int nodeNum)
{
    return nodeNum >= 0 && static_cast<uint32_t>(nodeNum) < std::min(g_pathData.nodeCount, g_path.actualNodeCount);
}

// A point holds a node of the graph or none, finite values, and a direction where it has a length.
bool IsSoundPoint(const pathpoint_t &pt)
{
    if (pt.iNodeNum != -1 && !IsGraphNodeNum(pt.iNodeNum))
        return false;
    if (!AreLoadedFloats(pt.vOrigPoint, 3) || !AreLoadedFloats(pt.fDir2D, 2) || !IsLoadedFloat(pt.fOrigLength))
        return false;
    // A length of 50 with direction (0, 0) is refused, since Path_DistToPointLine needs a
    // direction. Length 0 with no direction is accepted: Path_TrimGoalEnd leaves a lone point that
    // way.
    return pt.fOrigLength >= 0.0f && (pt.fOrigLength == 0.0f || pt.fDir2D[0] != 0.0f || pt.fDir2D[1] != 0.0f);
}

bool HasSoundValues(const path_t *path)
{
    const float *vectors[] = {path->vFinalGoal, path->vStartPos, path->lookaheadDir, path->vLastLookaheadPos,
                              path->vCurrPoint};
    for (const float *v : vectors) {
        if (!AreLoadedFloats(v, 3))
            return false;
    }
    for (const float v : {path->fLookaheadDist, path->fLookaheadAmount, path->fLookaheadDistToNextNode,
                          path->fCurrLength, path->fStopAnimDistSq, path->fWidth, path->fHeight}) {
        if (!IsLoadedFloat(v))
            return false;
    }
    // The lookahead amount must be above zero, while the distances may be exactly zero, as they
    // are at the end of a path.
    return path->fLookaheadAmount > 0.0f && path->fLookaheadDist >= 0.0f && path->fLookaheadDistToNextNode >= 0.0f &&
           path->fCurrLength >= 0.0f && path->lookaheadMinNodes >= 0 && path->lookaheadMinNodes <= PATH_MAX_POINTS;
}

// The follower's position on the path, as Path_AssertValid requires it.
bool HasSoundProgress(const path_t *path)
{
    const int len = path->wPathLen;
    const int neg = path->wNegotiationStartNode;
    const int next = path->lookaheadNextNode;
    // This comes first because the checks below use these values as indices into pts.
    if (neg < 0 || neg > next || next >= len)
        return false;
    if (path->fLookaheadDistToNextNode > path->pts[next].fOrigLength)
        return false;
    if (next == len - 1 && path->fLookaheadDistToNextNode != 0.0f)
        return false;
    if (len > 1 && path->fCurrLength > path->pts[len - 2].fOrigLength)
        return false;
    // At the end of the path, or at its negotiation, the follower stands on that point.
    const float *begin = path->pts[neg].vOrigPoint;
    if (neg == len - 1 &&
        (path->vCurrPoint[0] != begin[0] || path->vCurrPoint[1] != begin[1] || path->vCurrPoint[2] != begin[2]))
        return false;
    // Releasing a negotiation turns the begin point's number into a node to lower its user count,
    // so a point without a node cannot be accepted here.
    return neg == 0 || (path->pts[neg].iNodeNum >= 0 && path->pts[neg - 1].iNodeNum >= 0);
}

path_node_t *Path_NegotiationBeginNode(const path_t *path)
{
    ASSERT(path->wNegotiationStartNode > 0);
    return Path_ConvertIndexToNode(path->pts[path->wNegotiationStartNode].iNodeNum);
}

// The link from one node to another, null when they are not linked.
const pathlink_t *Path_FindLink(int fromNode, int toNode)
{
    const path_node_t *from = Path_ConvertIndexToNode(fromNode);
    // Only the links leaving the first node are searched, so the order of the arguments matters.
    // Callers pass the higher path index first, which is the direction of travel.
    for (int i = 0; i < from->constant.totalLinkCount; ++i) {
        if (from->constant.Links[i].nodeNum == toNode)
            return &from->constant.Links[i];
    }
    return nullptr;
}

// Drops the path's negotiation: gives the begin node's user back.
void Path_ReleaseNegotiation(path_t *path)
{
    // The user must be given back while the index and the points are still the old ones, because
    // the node is found through them. With index 0 there is no user to return.
    if (path->wNegotiationStartNode > 0)
        Path_DecrementNegotiationUsers(path);
    path->wNegotiationStartNode = 0;
}

bool Path_PointsAreNodes(const path_t *path, int a, int b)
{
    return path->pts[a].iNodeNum >= 0 && path->pts[b].iNodeNum >= 0;
}

} // namespace

// Zeroing also wipes wNegotiationStartNode without returning its user, so a path that holds a
// negotiation has to go through Path_Clear first.
void Path_Init(path_t *path)
{
    ASSERT(path);
    std::memset(path, 0, sizeof(*path));
    // Zero would not do for these three: a lookahead amount of 0 counts as spent, and 0 is itself
    // an entity number.
    path->fLookaheadAmount = PATH_DEFAULT_LOOKAHEAD;
    path->wDodgeEntity = ENTITYNUM_NONE;
    path->owner = ENTITYNUM_NONE;
}

void Path_Clear(path_t *path)
{
    ASSERT(path);
    Path_ReleaseNegotiation(path);
    // The end time is stamped only if there was a path, so clearing an empty one again keeps the
    // earlier time. The test must precede the reset of wPathLen.
    if (path->wPathLen > 0)
        path->iPathEndTime = level.time;
    Vec3Clear(path->vLastLookaheadPos);
    path->wPathLen = 0;
    path->wOrigPathLen = 0;
}

bool Path_IsSound(const path_t *path)
{
    // The counts are checked before anything else because the loop and HasSoundProgress index pts
    // by them. An empty path is not sound.
    if (path->wPathLen < 1 || path->wPathLen > path->wOrigPathLen || path->wOrigPathLen > PATH_MAX_POINTS)
        return false;
    // Runs to wOrigPathLen, not wPathLen, so the points already passed are checked as well.
    for (int i = 0; i < path->wOrigPathLen; ++i) {
        if (!IsSoundPoint(path->pts[i]))
            return false;
    }
    return HasSoundValues(path) && HasSoundProgress(path);
}

bool Path_Exists(const path_t *path)
{
    ASSERT(path);
    return path->wPathLen > 0;
}

bool Path_HasNegotiationNode(const path_t *path)
{
    ASSERT(path);
    return path->wPathLen > 0 && path->wNegotiationStartNode > 0;
}

// Copies the path without taking a user on its negotiation node; Path_Restore takes one when the
// copy goes back into use.
void Path_Backup(const path_t *path)
{
    ASSERT(path);
    s_pathBackup = *path;
}

void Path_Restore(path_t *path)
{
    ASSERT(path);
    // The target must be cleared first. Overwriting a live path would lose the user it holds on
    // its own negotiation node.
    ASSERT(path->wPathLen == 0);
    *path = s_pathBackup;
    if (Path_HasNegotiationNode(path))
        Path_IncrementNegotiationUsers(path);
}

void Path_IncrementNegotiationUsers(path_t *path)
{
    ++Path_NegotiationBeginNode(path)->dynamic.userCount;
}

void Path_DecrementNegotiationUsers(path_t *path)
{
    path_node_t *node = Path_NegotiationBeginNode(path);
    ASSERT(node->dynamic.userCount > 0);
    --node->dynamic.userCount;
}

// Works in 2-D and ignores height. The direction runs from nextPos to the point: for a point at
// (30, 40) and nextPos at (0, 0) it is (0.6, 0.8) and the result is 50. The length is only
// returned, not stored in the point, and two points with the same x and y break the assertion.
float Path_CalcSegment(pathpoint_t *point, const vec3_t nextPos)
{
    const float dx = point->vOrigPoint[0] - nextPos[0];
    const float dy = point->vOrigPoint[1] - nextPos[1];
    const float length = std::sqrt(dx * dx + dy * dy);
    ASSERT(std::isfinite(length) && length > 0.0f);
    point->fDir2D[0] = dx / length;
    point->fDir2D[1] = dy / length;
    return length;
}

float Path_DistToPointLine(const pathpoint_t *pt, const vec3_t pos)
{
    ASSERT(pt->fDir2D[0] != 0.0f || pt->fDir2D[1] != 0.0f);
    // The 2-D cross product with a unit direction gives the distance to the endless line, not to
    // the segment. With direction (1, 0), point (10, 5) and position (3, 2) the result is 3.
    return std::fabs(pt->fDir2D[0] * (pt->vOrigPoint[1] - pos[1]) - pt->fDir2D[1] * (pt->vOrigPoint[0] - pos[0]));
}

static void Path_ShrinkDodgeCount(path_t *path, int change)
{
    // A negative count is left as it is; others stop at 0, so a count of 3 with a change of -5
    // becomes 0.
    if (path->wDodgeCount >= 0)
        path->wDodgeCount = static_cast<int16_t>(std::max(0, path->wDodgeCount + change));
}

// Drops the n points nearest the goal and makes pts[n] the new end; at least one point must
// remain. With 10 points left of 12 and n = 3, the lengths become 7 and 9, and pts[3] to pts[11]
// move down to start at 0. Pointers and indices into pts held by a caller are stale afterwards, as
// Path_MakeRoomForPoints shows.
void Path_TrimGoalEnd(path_t *path, int n, bool keepGoal)
{
    Path_AssertValid(path);
    ASSERT(n >= 0 && n < path->wPathLen);
    if (!n)
        return;
    path->wPathLen = static_cast<int16_t>(path->wPathLen - n);
    path->wOrigPathLen = static_cast<int16_t>(path->wOrigPathLen - n);
    Path_ShrinkDodgeCount(path, -n);
    path->lookaheadNextNode = static_cast<int16_t>(path->lookaheadNextNode - n);
    // The lookahead point was on the part cut off, so it is pulled back to the new end.
    if (path->lookaheadNextNode < 0) {
        path->lookaheadNextNode = 0;
        path->fLookaheadDistToNextNode = 0.0f;
    }
    // A negotiation at or before the new end is gone. This has to happen before the points are
    // moved, since the release reads the begin node at its old index.
    if (path->wNegotiationStartNode - n > 0)
        path->wNegotiationStartNode = static_cast<int16_t>(path->wNegotiationStartNode - n);
    else
        Path_ReleaseNegotiation(path);
    // With one point left there is no segment to walk, so the path becomes the follower's own
    // position, without node, direction or length. The points already passed are dropped too.
    if (path->wPathLen < 2) {
        pathpoint_t &only = path->pts[0];
        Vec3Copy(path->vCurrPoint, only.vOrigPoint);
        only.iNodeNum = -1;
        only.fDir2D[0] = only.fDir2D[1] = 0.0f;
        only.fOrigLength = 0.0f;
        path->wOrigPathLen = 1;
        path->fCurrLength = 0.0f;
    } else {
        std::memmove(&path->pts[0], &path->pts[n], path->wOrigPathLen * sizeof(pathpoint_t));
    }
    // With keepGoal the path ends short while vFinalGoal still names the place wanted.
    if (!keepGoal)
        Vec3Copy(path->pts[0].vOrigPoint, path->vFinalGoal);
    path->flags &= ~PATH_TRUNCATED;
    path->iGoalArrivalTime = 0;
    Path_AssertValid(path);
}

// Returns false, leaving the path alone, only when the follower itself is outside the goal.
// Otherwise the path is cut at the last point before it first leaves the goal: with 5 points,
// pts[3] and pts[2] inside and pts[1] outside, two are trimmed and pts[2] becomes the end.
bool Path_ClipToGoal(path_t *path, const actor_goal_t *goal)
{
    if (!Path_Exists(path))
        return true;
    if (!Actor_PointInGoal(path->vCurrPoint, goal))
        return false;
    for (int i = path->wPathLen - 2; i >= 0; --i) {
        if (!Actor_PointInGoal(path->pts[i].vOrigPoint, goal)) {
            Path_TrimGoalEnd(path, i + 1, false);
            break;
        }
    }
    return true;
}

void Path_BeginTrimToVisible(const path_t *path, PathTrim *trim)
{
    if (!Path_Exists(path))
        return;
    trim->iDelta = -PATH_MAX_TRIM_DELTA;
    // Set so that the first step, adding the delta of -2, lands on wPathLen - 1, the follower.
    trim->iIndex = path->wPathLen + 1;
}

// Does one sight test per call and returns true while another is needed. The search goes from the
// follower towards the goal two points at a time, then looks back at the one it skipped. With 6
// points it tries 5, 3, 1 and 0; if 3 is the first to see the target, 4 is tried next, and the
// path ends at 4 if that sees it too, else at 3.
bool Path_TrimToVisibleStep(path_t *path, PathTrim *trim, actor_t *actor, const vec3_t target, float maxDistSq,
                            int sightOptions)
{
    if (!Path_Exists(path))
        return false;
    const int i = trim->iIndex + trim->iDelta;
    ASSERT(i >= 0);
    // The search starts inside the path, so this happens only if the path has become shorter
    // between steps.
    if (i >= path->wPathLen)
        return false;
    vec3_t from;
    Vec3Add(i == path->wPathLen - 1 ? path->vCurrPoint : path->pts[i].vOrigPoint, PATH_EYE_OFFSET, from);
    if (Actor_CanSeePointLimited(actor, from, target, maxDistSq, ENTITYNUM_NONE)) {
        if (trim->iDelta == -PATH_MAX_TRIM_DELTA && i != path->wPathLen - 1) {
            trim->iIndex = i;
            trim->iDelta = 1;
            return true;
        }
        Path_TrimGoalEnd(path, i, false);
        return false;
    }
    // The skipped point cannot see the target, so the path ends at the visible one remembered in
    // iIndex.
    if (trim->iDelta == 1) {
        Path_TrimGoalEnd(path, trim->iIndex, false);
        return false;
    }
    // No point tried sees the target, so the whole path is given up.
    if (i == 0) {
        Actor_ClearPath(actor);
        return false;
    }
    trim->iIndex = i;
    // A step of two from 1 would pass the goal, so the last step is a single one.
    if (i == 1)
        trim->iDelta = -1;
    return true;
}

void Path_TrimAtBadPlace(path_t *path, int eTeam)
{
    const int team = std::min(eTeam, static_cast<int>(PATH_BAD_PLACE_TEAMS));
    // Starting at the follower finds the first bad link on the way. The path then ends at the
    // point before that link, and the final goal is kept.
    for (int n = path->wPathLen - 2; n >= 0; --n) {
        if (!Path_PointsAreNodes(path, n + 1, n))
            continue;
        const pathlink_t *link = Path_FindLink(path->pts[n + 1].iNodeNum, path->pts[n].iNodeNum);
        if (link && link->ubBadPlaceCount[team]) {
            Path_TrimGoalEnd(path, n + 1, true);
            return;
        }
    }
}

// Makes the segment from pts[i + 1] to pts[i] the current one; i = 4 gives a length of 6.
// wOrigPathLen, vCurrPoint and fCurrLength are not touched, so the caller has to bring the
// position in line.
void Path_SetCurrentSegment(path_t *path, int i)
{
    const int change = i + 2 - path->wPathLen;
    path->wPathLen = static_cast<int16_t>(i + 2);
    Path_ShrinkDodgeCount(path, change);
}

void Path_SetLengthAndGrowLookahead(path_t *path, int len, float amount)
{
    path->wPathLen = static_cast<int16_t>(len);
    path->flags |= PATH_PROGRESS_MOVED_BACK;
    if (amount > 0.0f) {
        // Without the raised flag only three quarters count: an amount of 1000 adds 750. An amount
        // of zero or less leaves the lookahead unchanged.
        const float grown = (path->flags & PATH_LOOKAHEAD_RAISED) ? amount : 0.75f * amount;
        path->fLookaheadAmount = std::min(path->fLookaheadAmount + grown, PATH_MAX_LOOKAHEAD);
    }
}

void Path_MakeRoomForPoints(path_t *path, int count, pathpoint_t **pointRef, int *startIndex)
{
    // Afterwards count plus startIndex is at most PATH_MAX_POINTS - 1. The excess must be less
    // than wPathLen, as Path_TrimGoalEnd demands, and the caller's pointer and index move down
    // with the points.
    const int excess = count + *startIndex - (PATH_MAX_POINTS - 1);
    if (excess <= 0)
        return;
    Path_TrimGoalEnd(path, excess, false);
    *pointRef -= excess;
    *startIndex -= excess;
}

int Path_GetAllowedStances(const path_t *path)
{
    ASSERT(path);
    if (!Path_Exists(path))
        return 7;
    const pathpoint_t &start = path->pts[path->wPathLen - 1];
    const bool atStart = Vec3Equal(path->vCurrPoint, start.vOrigPoint);
    // The nearest stance node ahead decides alone; stances are not combined. The start point
    // counts as ahead only while the follower stands exactly on it, and nothing beyond the
    // negotiation's begin is looked at.
    for (int i = atStart ? path->wPathLen - 1 : path->wPathLen - 2; i >= path->wNegotiationStartNode; --i) {
        if (path->pts[i].iNodeNum < 0)
            continue;
        const path_node_t *node = Path_ConvertIndexToNode(path->pts[i].iNodeNum);
        if (Path_IsPathStanceNode(node))
            return Path_GetNodeAllowedStances(node);
    }
    // With no stance node ahead, the point just left is the fallback.
    if (start.iNodeNum >= 0) {
        const path_node_t *node = Path_ConvertIndexToNode(start.iNodeNum);
        if (Path_IsPathStanceNode(node))
            return Path_GetNodeAllowedStances(node);
    }
    return 7;
}

void Path_GetNegotiationAnimScript(const path_t *path, ai_animscript_t *out)
{
    ASSERT(Path_HasNegotiationNode(path));
    const path_node_t *node = Path_NegotiationBeginNode(path);
    out->func = node->constant.animscriptHandle;
    out->param = 0;
    Scr_SetString(&out->name, node->constant.animscript);
}

bool Path_IsLookaheadAtEnd(const path_t *path)
{
    ASSERT(Path_Exists(path));
    return (path->flags & PATH_LOOKAHEAD_AT_END) != 0;
}

bool Path_IsLookaheadAtEndAlt(const path_t *path)
{
    ASSERT(Path_Exists(path));
    return (path->flags & PATH_LOOKAHEAD_AT_END_ALT) != 0;
}

bool Path_AllowsNegotiationLinks(const path_t *path)
{
    ASSERT(Path_Exists(path));
    return (path->flags & PATH_NEGOTIATION_LINKS) != 0;
}

bool Path_CheckedHasNegotiation(const path_t *path)
{
    Path_AssertValid(path);
    return path->wNegotiationStartNode > 0;
}

bool Path_CurrentSegmentDescends(const path_t *path)
{
    // The drop must exceed 4 units: from height 100 to 96 does not count, to 95 does.
    return path->wPathLen > 1 &&
           path->pts[path->wPathLen - 1].vOrigPoint[2] > path->pts[path->wPathLen - 2].vOrigPoint[2] + PATH_DESCENT_HEIGHT;
}

bool Path_CurrentLinkDisconnected(const path_t *path)
{
    if (path->wPathLen < 2 || !Path_PointsAreNodes(path, path->wPathLen - 1, path->wPathLen - 2))
        return false;
    const int startNode = path->pts[path->wPathLen - 1].iNodeNum;
    const path_node_t *start = Path_ConvertIndexToNode(startNode);
    // When the current link count has not fallen below the total, the search through the links is
    // skipped.
    if (start->dynamic.wLinkCount >= start->constant.totalLinkCount)
        return false;
    const pathlink_t *link = Path_FindLink(startNode, path->pts[path->wPathLen - 2].iNodeNum);
    return link && link->disconnectCount;
}

bool Path_NeedsRepath(const path_t *path)
{
    // A truncated path is renewed once 8 or fewer points remain, while there is still some way to
    // walk.
    return Path_CurrentLinkDisconnected(path) ||
           ((path->flags & PATH_TRUNCATED) && path->wPathLen <= PATH_REPATH_LENGTH);
}

bool Path_LookaheadAmountOutOfRange(const path_t *path)
{
    // Path_SetLengthAndGrowLookahead may raise the amount to 65536, so a grown lookahead can lie
    // above this range.
    return path->fLookaheadAmount < PATH_MIN_LOOKAHEAD || path->fLookaheadAmount > PATH_DEFAULT_LOOKAHEAD;
}

bool Path_IsLookaheadAmountSpent(const path_t *path)
{
    return path->fLookaheadAmount <= PATH_LOOKAHEAD_SPENT;
}

bool Path_CanExtendLookahead(const path_t *path)
{
    // Also catches an empty path and a single point, where wPathLen - 2 below would be a negative
    // index.
    if (path->wNegotiationStartNode >= path->wPathLen - 1)
        return false;
    if (!Path_PointsAreNodes(path, path->wPathLen - 1, path->wPathLen - 2))
        return false;
    if ((path->flags & PATH_RESTORE_FAR) || Path_IsLookaheadAmountSpent(path))
        return false;
    // A follower still exactly on the first point of an unshortened path has made no progress, and
    // is refused.
    const bool untouched = path->wPathLen == path->wOrigPathLen &&
                           Vec3Equal(path->vCurrPoint, path->pts[path->wPathLen - 1].vOrigPoint);
    return !untouched;
}
