/*
 * Steers a follower along a path by picking a point some way ahead on it and storing the direction
 * and distance to that point. Points are stored goal first, so walking towards the goal means
 * falling indices, and the current segment runs from vCurrPoint to pts[wPathLen - 2]. Each update
 * moves the progress point to match the follower's position, then walks ahead until the area swept
 * reaches fLookaheadAmount. A trace to the chosen point feeds back into the next update: a clear
 * one raises the amount, a blocked one lowers it. wPathLen, vCurrPoint and fCurrLength describe
 * one position and have to change together.
 */
#include "game/path_follow.h"

#include <algorithm>
#include <cmath>

#include "game/actor.h"
#include "game/actor_dvars.h"
#include "game/actor_orient.h"
#include "game/g_debug_draw.h"
#include "game/g_local.h"
#include "game/sentient.h"
#include "game/path_find.h"
#include "game/path_trace.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"

namespace {

// The lookahead amounts are areas, segment length times distance from the segment's line, and not
// distances along the path.
constexpr float PATH_MAX_LOOKAHEAD = 65536.0f;
constexpr float PATH_FULL_LOOKAHEAD = 32768.0f;
constexpr float PATH_TRIM_LOOKAHEAD = 16384.0f;
constexpr float PATH_MIN_RESTORE_LOOKAHEAD = 64.0f;
constexpr float PATH_MIN_SKIP_LOOKAHEAD = 1024.0f;
constexpr float PATH_LOOKAHEAD_FLOOR = 0.001f;
// Growth per clear trace, doubled for dogs. PATH_RESTORE_SHARE is this factor less one, so one
// restore gives back about as much area as one growth adds.
constexpr float PATH_GROWTH = 1.1764705f;
constexpr float PATH_DOG_GROWTH = 2.352941f;
constexpr float PATH_GROWTH_STEP = 6.4f;
constexpr float PATH_RESTORE_SHARE = 0.17647055f;
constexpr float PATH_RESTORE_MAX_DIST = 256.0f;
constexpr float PATH_RESTORE_MAX_HEIGHT = 48.0f;
// Cosines: about 30 degrees for the first and about 80 degrees for the second.
constexpr float PATH_ZIGZAG_STRAIGHT = 0.866f;
constexpr float PATH_ZIGZAG_TURN = 0.173f;
constexpr float PATH_BETTER_MIN_DIST = 24.0f;
constexpr float PATH_NEGOTIATION_EXTRA = 128.0f;
constexpr float PATH_NEAR_LOOKAHEAD = 60.0f;
constexpr float PATH_DEBUG_RAISE = 16.0f;

// Update passes per reset. The first reset with better lookahead enabled sets it to 3, and it
// stays there for the resets of every path.
int s_lookaheadRepeats = 1;

bool IsFlying(const path_t *path)
{
    return (path->flags & PATH_FLYING) != 0;
}

// Projects a - b onto dir. Height counts only for flying paths, so on the ground a slope or step
// does not decide whether a point is ahead or behind.
float Dot(const path_t *path, const vec3_t dir, const vec3_t a, const vec3_t b)
{
    float d = dir[0] * (a[0] - b[0]) + dir[1] * (a[1] - b[1]);
    if (IsFlying(path))
        d += dir[2] * (a[2] - b[2]);
    return d;
}

float Dist2D(const vec3_t a, const vec3_t b)
{
    const float dx = a[0] - b[0];
    const float dy = a[1] - b[1];
    return std::sqrt(dx * dx + dy * dy);
}

// lookaheadDir and fLookaheadDist toward the point: 3-D for flying, else 2-D with z the rise
// per unit of 2-D distance.
void AimAt(path_t *path, const vec3_t pos, const vec3_t point, bool flat)
{
    vec3_t d = {point[0] - pos[0], point[1] - pos[1], point[2] - pos[2]};
    if (IsFlying(path) && !flat) {
        path->fLookaheadDist = Vec3Normalize(d);
        Vec3Copy(d, path->lookaheadDir);
        return;
    }
    // For an offset of 30, 40 and 10 up, the distance is 50 and the direction is 0.6, 0.8, 0.2.
    // Multiplying the direction by the distance still gives the full offset, height included.
    const float len = std::sqrt(d[0] * d[0] + d[1] * d[1]);
    path->fLookaheadDist = len;
    if (len > 0.0f) {
        path->lookaheadDir[0] = d[0] / len;
        path->lookaheadDir[1] = d[1] / len;
        path->lookaheadDir[2] = d[2] / len;
    } else {
        Vec3Clear(path->lookaheadDir);
    }
}

// The walked length of segment i: what is left of the current one, else the whole.
float SegmentLength(const path_t *path, int i)
{
    return i == path->wPathLen - 2 ? path->fCurrLength : path->pts[i].fOrigLength;
}

// The near end of segment i. The current segment starts at the progress point, since the part
// before it is already walked.
const float *SegmentStart(const path_t *path, int i)
{
    return i == path->wPathLen - 2 ? path->vCurrPoint : path->pts[i + 1].vOrigPoint;
}

// A segment without length has no line to measure from. It counts as zero distance and so adds no
// area.
float LineDist(const pathpoint_t &pt, const vec3_t pos)
{
    return pt.fOrigLength > 0.0f ? Path_DistToPointLine(&pt, pos) : 0.0f;
}

// The point `back` units before pts[i] along segment i.
void PointBeforeNode(const path_t *path, int i, float back, vec3_t out)
{
    const pathpoint_t &pt = path->pts[i];
    const float len = SegmentLength(path, i);
    const float *prev = SegmentStart(path, i);
    out[0] = pt.vOrigPoint[0] - pt.fDir2D[0] * back;
    out[1] = pt.vOrigPoint[1] - pt.fDir2D[1] * back;
    // Height is interpolated over what is left of the segment: with 100 units left, rising from 20
    // to 40, a point 25 back lies at 35.
    out[2] = len > 0.0f ? pt.vOrigPoint[2] - (pt.vOrigPoint[2] - prev[2]) * back / len : pt.vOrigPoint[2];
}

bool BetterLookaheadEnabled()
{
    return ai_useBetterLookahead && Dvar_GetBool(ai_useBetterLookahead) && !Com_SessionMode_IsZombiesGame();
}

// Whether point (n, dn) lies nearer the follower than (n0, d0).
bool NearerFollower(int n, float dn, int n0, float d0)
{
    // Indices fall towards the goal, so a higher n is nearer. On the same segment, the point
    // further back from the node is nearer.
    return n > n0 || (n == n0 && dn > d0);
}

// Better lookahead: true when it decided the lookahead itself.
bool TryOldLookahead(path_t *path, const vec3_t pos, int n, float dn, float oldAmount)
{
    // These still describe the previous lookahead point, because SetLookahead stores the new n and
    // dn only when this function returns false.
    const int n0 = path->lookaheadNextNode;
    const float d0 = path->fLookaheadDistToNextNode;
    const bool dropped = path->fLookaheadAmount < oldAmount;
    // The old point is worth a trace only if the amount just fell or the new point would pull the
    // aim back towards the follower.
    if (!dropped && !NearerFollower(n, dn, n0, d0))
        return false;
    if (n0 >= path->wPathLen - 1 || path->wNegotiationStartNode > 0 || !(path->fLookaheadDist > PATH_BETTER_MIN_DIST))
        return false;
    vec3_t q;
    PointBeforeNode(path, n0, d0, q);
    const bool clear = Path_PredictionTraceForPath(path, pos, q);
    if (dropped && !clear) {
        // The amount fell and the old point is blocked too, so start again from the progress
        // point. The reset runs its updates with better lookahead off, so it cannot come back
        // here.
        Path_ResetLookahead(path, pos, false);
        return true;
    }
    if (!clear)
        return false;
    AimAt(path, pos, q, true);
    // The old point is kept, so pull the amount towards the area of its own segment: down if that
    // point is nearer than the new one, up if it is farther.
    const float area = LineDist(path->pts[n0], pos) * SegmentLength(path, n0);
    if (n0 > n)
        path->fLookaheadAmount = std::min(path->fLookaheadAmount, area);
    else if (n0 < n)
        path->fLookaheadAmount = std::max(path->fLookaheadAmount, area);
    return true;
}

void SetLookahead(path_t *path, const vec3_t pos, const vec3_t target, int n, float dn, float amount,
                  bool bResetAmount, bool bBetterLookahead)
{
    // The path may have been trimmed since the last update, leaving the old node behind the
    // follower. Clamp it to the last passed point before it is used as an index below.
    if (path->lookaheadNextNode >= path->wPathLen - 1) {
        path->lookaheadNextNode = static_cast<int16_t>(path->wPathLen - 1);
        path->fLookaheadDistToNextNode = 0.0f;
    }
    const float oldAmount = path->fLookaheadAmount;
    const float *aim = target;
    if (bResetAmount) {
        // A forced reset lowers the amount without a trace, and forgets the last clear point so
        // that a later blocked trace cannot fall back on it.
        Path_SetLookaheadAmount(path, amount);
        Vec3Clear(path->vLastLookaheadPos);
    } else if (Path_PredictionTraceForPath(path, pos, target)) {
        Vec3Copy(target, path->vLastLookaheadPos);
        Path_IncreaseLookaheadAmount(path);
    } else {
        // Blocked: aim at the last point that traced clear, unless none is stored (x and y both
        // zero) or it is within one unit. Only the aim falls back; n and dn stored below still
        // describe the new target.
        const float *last = path->vLastLookaheadPos;
        if ((last[0] != 0.0f || last[1] != 0.0f) && Dist2D(last, pos) > 1.0f)
            aim = last;
        else
            Vec3Clear(path->vLastLookaheadPos);
        // Read before the amount is lowered, because lowering clears the raised flag. After a
        // clear trace, the first blocked one only shrinks the amount and leaves the direction
        // alone; a second in a row changes the aim.
        const bool keep = (path->flags & PATH_LOOKAHEAD_RAISED) &&
                          path->fLookaheadDistToNextNode <= SegmentLength(path, path->lookaheadNextNode);
        Path_SetLookaheadAmount(path, amount);
        if (keep)
            return;
    }
    if (bBetterLookahead && BetterLookaheadEnabled() && TryOldLookahead(path, pos, n, dn, oldAmount))
        return;
    AimAt(path, pos, aim, false);
    path->fLookaheadDistToNextNode = dn;
    path->lookaheadNextNode = static_cast<int16_t>(n);
}

// Looks at the two segments beyond the current one. If the path runs nearly straight across them
// without a sharp turn between them, one more node must be passed over before a lookahead point is
// accepted. The count lives in the path and the caller tests for exactly 2, so it goes from 2 to 3
// and is not raised again.
void CountZigzag(path_t *path, int i)
{
    if (i != path->wPathLen - 3 || i < 1)
        return;
    const pathpoint_t &a = path->pts[i - 1];
    float d[2] = {a.vOrigPoint[0] - path->pts[i + 1].vOrigPoint[0], a.vOrigPoint[1] - path->pts[i + 1].vOrigPoint[1]};
    if (Vec2Normalize(d) == 0.0f)
        return;
    if (a.fDir2D[0] * d[0] + a.fDir2D[1] * d[1] >= PATH_ZIGZAG_STRAIGHT &&
        path->pts[i].fDir2D[0] * a.fDir2D[0] + path->pts[i].fDir2D[1] * a.fDir2D[1] >= PATH_ZIGZAG_TURN)
        ++path->lookaheadMinNodes;
}

// Adds up length times line distance, segment by segment, until the sum reaches the amount.
// Segments in line with the follower add nothing, so it looks straight past them, while a bend
// uses the amount up quickly. The walk stops at the negotiation start, or at the goal when there
// is none.
void WalkLookahead(path_t *path, const vec3_t pos, bool bResetAmount, bool bBetterLookahead)
{
    const float amount = path->fLookaheadAmount;
    ASSERT_MSG(std::isfinite(amount) && amount > 0.0f, "(lookaheadAmount) = %g", amount);
    float sum = 0.0f;
    const int neg = path->wNegotiationStartNode;
    for (int i = path->wPathLen - 2; i >= neg; --i) {
        const float dist = LineDist(path->pts[i], pos);
        const float len = SegmentLength(path, i);
        if (path->lookaheadMinNodes == 2)
            CountZigzag(path, i);
        sum += len * dist;
        if (i + path->lookaheadMinNodes <= path->wPathLen - 2 && dist > 0.0f && sum >= amount) {
            // Steps back by the surplus area. With an amount of 6000, a first segment at distance
            // 0 adds nothing and a second of length 200 at distance 50 adds 10000, so the point
            // lies (10000 - 6000) / 50 = 80 units before that node.
            const float back = std::min((sum - amount) / dist, len);
            vec3_t target;
            PointBeforeNode(path, i, back, target);
            path->flags &= ~(PATH_LOOKAHEAD_AT_END | PATH_LOOKAHEAD_AT_END_ALT);
            SetLookahead(path, pos, target, i, back, amount, bResetAmount, bBetterLookahead);
            return;
        }
    }
    // Set before SetLookahead on purpose: lowering the amount there clears PATH_LOOKAHEAD_AT_END
    // but leaves the ALT flag, so the two differ after a blocked trace.
    path->flags |= PATH_LOOKAHEAD_AT_END | PATH_LOOKAHEAD_AT_END_ALT;
    const float *target = path->wPathLen == neg + 1 ? path->vCurrPoint : path->pts[neg].vOrigPoint;
    vec3_t t;
    Vec3Copy(target, t);
    // Passes the area really found and not the stored amount. Otherwise a blocked trace might
    // shrink a large amount and still reach the end on the next walk.
    SetLookahead(path, pos, t, neg, 0.0f, sum, bResetAmount, bBetterLookahead);
    // Caps what a short path can store, so that repeated clear traces to its end do not build up
    // an amount that takes many blocked ones to undo.
    path->fLookaheadAmount = std::min(path->fLookaheadAmount, std::max(sum, PATH_FULL_LOOKAHEAD));
}

bool Replan(path_t *path, const vec3_t pos)
{
    // Start and goal are copied because the search is handed this same path as its output, and
    // vFinalGoal lives inside it.
    vec3_t start;
    vec3_t goal;
    Vec3Copy(pos, start);
    Vec3Copy(path->vFinalGoal, goal);
    PathFindInput input = {};
    input.pPath = path;
    input.vStartPos = start;
    input.vGoalPos = goal;
    input.bAllowNegotiationLinks = (path->flags & PATH_NEGOTIATION_LINKS) != 0;
    input.bUseChokePoints = (path->flags & PATH_CHOKE_POINTS) != 0;
    input.searchEntNum = path->owner;
    input.eTeam = path->eTeam;
    input.fWidth = path->fWidth;
    input.fHeight = path->fHeight;
    return Path_FindPath(&input) != 0;
}

// Adds restored area to the amount, cut by a quarter if the last trace did not raise it and by
// another quarter if the restore stopped at a distant point: 1000 becomes 750, then 562.5.
void CreditArea(path_t *path, float gain)
{
    if ((path->flags & PATH_NO_RESTORE_CREDIT) || !(gain > 0.0f))
        return;
    if (!(path->flags & PATH_LOOKAHEAD_RAISED))
        gain *= 0.75f;
    if (path->flags & PATH_RESTORE_FAR)
        gain *= 0.75f;
    path->fLookaheadAmount = std::min(path->fLookaheadAmount + gain, PATH_MAX_LOOKAHEAD);
}

// The length of the segment leaving point q towards the goal.
float LengthLeaving(const path_t *path, int q)
{
    // Nothing leaves the goal, and the walk ends at the negotiation start, so both count as zero
    // length.
    if (q < 1 || (path->wNegotiationStartNode > 0 && q == path->wNegotiationStartNode))
        return 0.0f;
    return path->pts[q - 1].fOrigLength;
}

// Restore, step 5: the progress point at dist from p on segment p to q.
void PlaceProgress(path_t *path, int p, int q, float fraction, float acc, float t)
{
    const float len = path->pts[q].fOrigLength;
    const float dist = fraction * len;
    // The point falls on q itself, so q becomes the passed point and the next segment the current
    // one. That is refused at the goal and at the negotiation start, beyond which there is no
    // segment to walk.
    if (dist >= len) {
        if (q <= path->wNegotiationStartNode || q < 1)
            return;
        Vec3Copy(path->pts[q].vOrigPoint, path->vCurrPoint);
        path->fCurrLength = path->pts[q - 1].fOrigLength;
        Path_SetLengthAndGrowLookahead(path, q + 1, acc);
        return;
    }
    const float *a = path->pts[p].vOrigPoint;
    const float *b = path->pts[q].vOrigPoint;
    path->vCurrPoint[0] = a[0] + path->pts[q].fDir2D[0] * dist;
    path->vCurrPoint[1] = a[1] + path->pts[q].fDir2D[1] * dist;
    path->vCurrPoint[2] = a[2] + (b[2] - a[2]) * fraction;
    path->fCurrLength = len - dist;
    // The new length makes q the next point ahead. acc began at minus the area that was left, so
    // adding the area now left gives just the part restored.
    Path_SetLengthAndGrowLookahead(path, p + 1, acc + path->fCurrLength * t);
}

bool TooFarToRestore(const vec3_t p, const vec3_t pos)
{
    return Dist2D(p, pos) > PATH_RESTORE_MAX_DIST || std::fabs(p[2] - pos[2]) > PATH_RESTORE_MAX_HEIGHT;
}

// Initial lookahead, steps 3 and 4: the walk that decides between the old direction and a reset.
void InitialLookaheadWalk(path_t *path, const vec3_t start)
{
    // This points into the path, and a reset overwrites the direction it refers to. Comparisons
    // with the old direction have to come before any reset.
    const float *old = path->lookaheadDir;
    float u[2] = {path->vCurrPoint[0] - start[0], path->vCurrPoint[1] - start[1]};
    Vec2Normalize(u);
    float prevSide = old[0] * (path->vCurrPoint[1] - start[1]) - old[1] * (path->vCurrPoint[0] - start[0]);
    float bestCos = u[0] * old[0] + u[1] * old[1];
    float bestArea = 0.0f;
    float sum = 0.0f;
    const float amount = path->fLookaheadAmount;
    for (int i = path->wPathLen - 2; i >= path->wNegotiationStartNode; --i) {
        const pathpoint_t &pt = path->pts[i];
        const float rel[2] = {pt.vOrigPoint[0] - start[0], pt.vOrigPoint[1] - start[1]};
        const float crossOld = pt.fDir2D[0] * old[1] - pt.fDir2D[1] * old[0];
        const float crossPoint = pt.fDir2D[0] * rel[1] - pt.fDir2D[1] * rel[0];
        const float side = old[0] * rel[1] - old[1] * rel[0];
        // True when the old direction, drawn as a ray from start, crosses this segment: its ends
        // lie on opposite sides and the crossing is in front. The old direction still meets the
        // path, so it is kept and only updated.
        if (crossOld * crossPoint > 0.0f && side * prevSide < 0.0f) {
            Path_UpdateLookahead(path, start, false, true, true, false);
            return;
        }
        prevSide = side;
        const float dist = LineDist(pt, start);
        const float len = SegmentLength(path, i);
        if (sum + len * dist >= amount && dist > 0.0f) {
            vec3_t x;
            PointBeforeNode(path, i, std::min((sum + len * dist - amount) / dist, len), x);
            float dir[2] = {x[0] - start[0], x[1] - start[1]};
            Vec2Normalize(dir);
            const bool lessAligned = dir[0] * old[0] + dir[1] * old[1] < bestCos;
            Path_ResetLookahead(path, start, lessAligned);
            // The amount would reach past the point best aligned with the old direction. Cap it at
            // the area up to that point, unless the reset's traces came out clear.
            if (lessAligned && !(path->flags & PATH_LOOKAHEAD_RAISED) && path->fLookaheadAmount > bestArea)
                path->fLookaheadAmount = std::max(bestArea, PATH_MIN_RESTORE_LOOKAHEAD);
            return;
        }
        sum += len * dist;
        float dir[2] = {rel[0], rel[1]};
        Vec2Normalize(dir);
        const float c = dir[0] * old[0] + dir[1] * old[1];
        if (c >= bestCos) {
            bestCos = c;
            bestArea = sum;
        }
    }
    // The last point walked was also the best aligned, so nothing needs to be held back.
    if (bestArea == sum) {
        Path_ResetLookahead(path, start, false);
        return;
    }
    Path_ResetLookahead(path, start, true);
    if (!(path->flags & PATH_LOOKAHEAD_RAISED) && path->fLookaheadAmount > bestArea)
        path->fLookaheadAmount = std::max(bestArea, PATH_MIN_RESTORE_LOOKAHEAD);
}

float RemainingFrom(const path_t *path, int lowest, float limit, bool *exceeded)
{
    // The straight line to the lookahead point, then the rest of its segment, then whole segments
    // down to lowest. With the point 100 away and 30 before its node, and two segments of 50 after
    // it, that is 230. Once the limit is passed the sum stops early and is only partial.
    float r = path->fLookaheadDistToNextNode + path->fLookaheadDist;
    if (Path_HasNegotiationNode(path))
        r += PATH_NEGOTIATION_EXTRA;
    *exceeded = limit < r;
    for (int i = path->lookaheadNextNode - 1; i >= lowest && !*exceeded; --i) {
        r += SegmentLength(path, i);
        *exceeded = limit < r;
    }
    return r;
}

} // namespace

// Brings progress and lookahead up to date for a follower at pos. If the progress point is no
// longer ahead along the lookahead direction, the path is replanned or trimmed forward; if it is
// still ahead, bExtend lets it slide back over walked ground. The walk for a new point comes last,
// because it measures from the progress point.
void Path_UpdateLookahead(path_t *path, const vec3_t pos, bool bResetAmount, bool bTrim, bool bExtend,
                          bool bBetterLookahead)
{
    ASSERT(Path_Exists(path));
    path->flags &= ~(PATH_RESTORE_FAR | PATH_PROGRESS_MOVED_BACK);
    // Only the final point is left, so there is no segment to walk; aim straight at the progress
    // point.
    if (path->wPathLen == path->wNegotiationStartNode + 1) {
        AimAt(path, pos, path->vCurrPoint, false);
        path->flags |= PATH_LOOKAHEAD_AT_END | PATH_LOOKAHEAD_AT_END_ALT;
        path->fLookaheadDistToNextNode = 0.0f;
        path->lookaheadNextNode = path->wNegotiationStartNode;
        return;
    }
    if (Dot(path, path->lookaheadDir, path->vCurrPoint, pos) <= 0.0f) {
        // A successful replan ends the update; a failed one goes on to trimming.
        if (Path_NeedsRepath(path) && Replan(path, pos))
            return;
        if ((path->flags & PATH_LOOKAHEAD_RAISED) || path->fLookaheadAmount <= PATH_TRIM_LOOKAHEAD)
            Path_TrimCompletedPath(path, pos);
        if (bTrim)
            Path_SubtractTraversedArea(path, pos);
    } else if (bExtend && path->fLookaheadAmount >= PATH_MIN_RESTORE_LOOKAHEAD) {
        Path_RestoreCompletedPath(path, pos);
    }
    WalkLookahead(path, pos, bResetAmount, bBetterLookahead);
}

void Path_ResetLookahead(path_t *path, const vec3_t pos, bool bTrim)
{
    // Aims at the progress point first, because the updates below use the lookahead direction to
    // decide what is ahead. The amount is kept, and each pass then grows or shrinks it by its
    // trace.
    AimAt(path, pos, path->vCurrPoint, true);
    path->fLookaheadDistToNextNode = 0.0f;
    path->lookaheadNextNode = static_cast<int16_t>(path->wPathLen - 1);
    if (BetterLookaheadEnabled())
        s_lookaheadRepeats = 3;
    for (int i = 0; i < s_lookaheadRepeats; ++i)
        Path_UpdateLookahead(path, pos, false, bTrim, true, false);
}

void Path_InitialLookahead(path_t *path, const vec3_t start)
{
    if (path->fLookaheadDist == 0.0f) {
        Path_ResetLookahead(path, start, false);
        return;
    }
    InitialLookaheadWalk(path, start);
}

// Adds back area for ground already walked, so that the amount suits a path starting at newStart.
// It searches the completed points for the one nearest newStart and counts the area up to it, plus
// the walked part of the current segment: 100 long with 40 left at distance 10 adds 600.
void Path_CarryOverLookahead(path_t *path, const vec3_t newStart)
{
    if (!(path->wNegotiationStartNode < path->wPathLen - 1))
        return;
    const int current = path->wPathLen - 2;
    float nearest = Dist2D(newStart, path->pts[current].vOrigPoint);
    float b = 0.0f;
    float sum = 0.0f;
    for (int k = path->wPathLen - 1; k < path->wOrigPathLen && sum <= PATH_FULL_LOOKAHEAD; ++k) {
        const float d = Dist2D(newStart, path->pts[k].vOrigPoint);
        if (d <= nearest) {
            b = sum;
            nearest = d;
        }
        sum += LineDist(path->pts[k], newStart) * path->pts[k].fOrigLength;
    }
    path->fLookaheadAmount +=
        b + (path->pts[current].fOrigLength - path->fCurrLength) * LineDist(path->pts[current], newStart);
}

// Takes the area of walked ground off the amount. With 150 units walked of the current segment at
// distance 20 and a finished one of 100 at distance 30, 6000 comes off, but the result stays at 64
// or more. Nothing is taken while the first segment is still current.
void Path_SubtractTraversedArea(path_t *path, const vec3_t pos)
{
    if (path->wPathLen < 2 || path->wPathLen >= path->wOrigPathLen)
        return;
    const int current = path->wPathLen - 2;
    float area = (path->pts[current].fOrigLength - path->fCurrLength) * LineDist(path->pts[current], pos);
    for (int k = path->wPathLen - 1; k < path->wOrigPathLen - 1; ++k)
        area += LineDist(path->pts[k], pos) * path->pts[k].fOrigLength;
    path->fLookaheadAmount = std::max(path->fLookaheadAmount - area, PATH_MIN_RESTORE_LOOKAHEAD);
}

// Moves the progress point forward to where the path crosses the plane through pos, square to the
// lookahead direction. If no remaining point lies ahead of that plane, the path stays as it is.
void Path_TrimCompletedPath(path_t *path, const vec3_t pos)
{
    const float *dir = path->lookaheadDir;
    int i = path->wPathLen - 2;
    float d2 = 0.0f;
    for (; i >= path->wNegotiationStartNode; --i) {
        d2 = Dot(path, dir, path->pts[i].vOrigPoint, pos);
        if (d2 > 0.0f)
            break;
    }
    if (i < path->wNegotiationStartNode || i < 0)
        return;
    const float *nearEnd = SegmentStart(path, i);
    const float length = SegmentLength(path, i);
    // The small bias keeps the fraction just above zero when the near end is level with the
    // follower. With the near end 30 behind and the far end 70 ahead, the crossing is 0.3 along
    // the segment.
    const float d1 = Dot(path, dir, nearEnd, pos) - 0.0001f;
    const float fraction = std::clamp(d1 / (d1 - d2), 0.0f, 1.0f);
    const float dist = fraction * length;
    int segment = i;
    if (dist >= length) {
        if (i <= path->wNegotiationStartNode || i < 1)
            return;
        Vec3Copy(path->pts[i].vOrigPoint, path->vCurrPoint);
        path->fCurrLength = path->pts[i - 1].fOrigLength;
        segment = i - 1;
    } else {
        vec3_t moved;
        moved[0] = nearEnd[0] + path->pts[i].fDir2D[0] * dist;
        moved[1] = nearEnd[1] + path->pts[i].fDir2D[1] * dist;
        moved[2] = nearEnd[2] + (path->pts[i].vOrigPoint[2] - nearEnd[2]) * fraction;
        Vec3Copy(moved, path->vCurrPoint);
        path->fCurrLength = length - dist;
    }
    // Done last, because SegmentStart and SegmentLength above depend on which segment is current.
    Path_SetCurrentSegment(path, segment);
}

// The reverse of trimming: slides the progress point back over completed segments, towards the
// plane through pos, when the follower has fallen behind it. It stops at that plane, at the area
// limit, at a point too far away or at the start of the path.
void Path_RestoreCompletedPath(path_t *path, const vec3_t pos)
{
    if (path->wPathLen < 2)
        return;
    const float *dir = path->lookaheadDir;
    const float limit = path->fLookaheadAmount * PATH_RESTORE_SHARE;
    int p = path->wPathLen - 1;
    int q = path->wPathLen - 2;
    float t = LineDist(path->pts[q], pos);
    // Starts at minus the area still ahead, so that adding a whole segment leaves only its walked
    // part: 100 long with 40 left at distance 10 gives -400 + 1000 = 600.
    float acc = -(path->fCurrLength * t);
    for (;;) {
        const float *pp = path->pts[p].vOrigPoint;
        if (TooFarToRestore(pp, pos)) {
            path->flags |= PATH_RESTORE_FAR;
            // Leave the progress point at q, the last point walked back over.
            if (q > path->wPathLen - 2) {
                Vec3Copy(path->pts[q].vOrigPoint, path->vCurrPoint);
                path->fCurrLength = path->pts[q - 1].fOrigLength;
                Path_SetLengthAndGrowLookahead(path, q + 1, 0.0f);
            }
            CreditArea(path, path->pts[q].fOrigLength * t + acc);
            return;
        }
        const float d1 = Dot(path, dir, pp, pos);
        if (d1 > 0.0f) {
            const float inc = path->pts[q].fOrigLength * t;
            acc += inc;
            if (acc >= limit && inc > 0.0f) {
                // Gives back just the limit. Continuing those numbers with a limit of 200, the
                // fraction is (600 - 200) / 1000 = 0.4, so 60 units are left where 40 were, and 20
                // * 10 = 200.
                PlaceProgress(path, p, q, (acc - limit) / inc, acc - inc, t);
                return;
            }
            if (p == path->wOrigPathLen - 1) {
                Vec3Copy(pp, path->vCurrPoint);
                path->fCurrLength = path->pts[q].fOrigLength;
                Path_SetLengthAndGrowLookahead(path, path->wOrigPathLen, acc);
                return;
            }
            q = p;
            ++p;
            t = LineDist(path->pts[q], pos);
            continue;
        }
        // p is behind the plane. If q is ahead, the crossing lies between them; if q is not ahead
        // either, q becomes the passed point.
        const float d2 = Dot(path, dir, path->pts[q].vOrigPoint, pos);
        if (d2 > 0.0f) {
            PlaceProgress(path, p, q, d1 / (d1 - d2), acc, t);
            return;
        }
        Vec3Copy(path->pts[q].vOrigPoint, path->vCurrPoint);
        path->fCurrLength = LengthLeaving(path, q);
        path->wPathLen = static_cast<int16_t>(q + 1);
        CreditArea(path, path->pts[q].fOrigLength * t + acc);
        return;
    }
}

// Catches a path point passed within a single move, then refreshes the lookahead. It checks at
// most four points and takes the first that is not behind oldPos: moving from 0 to 10 with points
// at -5, 6 and 50, it skips -5 and makes 6 the progress point. Moves of one unit or less skip this
// search but still refresh.
void Path_SkipPassedPoint(path_t *path, const vec3_t oldPos, const vec3_t newPos)
{
    const float move[2] = {newPos[0] - oldPos[0], newPos[1] - oldPos[1]};
    if (move[0] * move[0] + move[1] * move[1] > 1.0f) {
        const int lowest = std::max(path->wPathLen - 4, static_cast<int>(path->wNegotiationStartNode));
        for (int k = path->wPathLen - 1; k >= lowest; --k) {
            const float *pt = path->pts[k].vOrigPoint;
            if (move[0] * (pt[0] - oldPos[0]) + move[1] * (pt[1] - oldPos[1]) < 0.0f)
                continue;
            const bool notAhead = move[0] * (pt[0] - newPos[0]) + move[1] * (pt[1] - newPos[1]) <= 0.0f;
            if (notAhead && !TooFarToRestore(pt, newPos) && k > path->wNegotiationStartNode && k >= 1) {
                Vec3Copy(pt, path->vCurrPoint);
                path->fCurrLength = path->pts[k - 1].fOrigLength;
                Path_SetCurrentSegment(path, k - 1);
            }
            break;
        }
    }
    // Raises a small amount before the update, so that earlier blocked traces do not leave the
    // follower looking only a short way ahead.
    path->fLookaheadAmount = std::max(path->fLookaheadAmount, PATH_MIN_SKIP_LOOKAHEAD);
    Path_UpdateLookahead(path, newPos, false, false, false, true);
}

// Lowers the amount by a factor and clears the raised flags, so 1000 becomes 800 normally and
// 562.5 while dodging an entity. The floor keeps it above zero, which WalkLookahead asserts.
void Path_SetLookaheadAmount(path_t *path, float amount)
{
    float factor;
    if (path->flags & PATH_REDUCED_LOOKAHEAD)
        factor = (path->flags & PATH_LOOKAHEAD_RAISED) ? 0.75f : 0.5625f;
    else
        factor = path->wDodgeEntity == ENTITYNUM_NONE ? 0.8f : 0.5625f;
    path->fLookaheadAmount = std::max(amount * factor, PATH_LOOKAHEAD_FLOOR);
    path->flags &= ~(PATH_LOOKAHEAD_AT_END | PATH_LOOKAHEAD_RAISED | PATH_LOOKAHEAD_RAISED_TWICE);
}

// The fixed step lets an amount shrunk almost to nothing recover: 0.001 grows to about 6.4, and
// 1000 to about 1183. A second raise with no lowering between sets the TWICE flag.
void Path_IncreaseLookaheadAmount(path_t *path)
{
    const float factor = Path_IsDogEntity(path->owner) ? PATH_DOG_GROWTH : PATH_GROWTH;
    path->fLookaheadAmount = std::min(path->fLookaheadAmount * factor + PATH_GROWTH_STEP, PATH_MAX_LOOKAHEAD);
    path->flags |= (path->flags & PATH_LOOKAHEAD_RAISED) ? static_cast<uint32_t>(PATH_LOOKAHEAD_RAISED_TWICE)
                                                         : static_cast<uint32_t>(PATH_LOOKAHEAD_RAISED);
}

bool Path_RemainingLongerThan(const path_t *path, float dist)
{
    bool exceeded = false;
    RemainingFrom(path, 0, dist, &exceeded);
    return exceeded;
}

bool Path_EndWithinDist(const path_t *path, float dist)
{
    if (!Path_Exists(path))
        return true;
    bool exceeded = false;
    // The limit is the largest float, so the sum is not cut short. It ends at the negotiation
    // start, while Path_RemainingLongerThan counts on to the goal.
    const float sum = RemainingFrom(path, path->wNegotiationStartNode, 3.4028235e38f, &exceeded);
    return dist > sum;
}

// True while the path may be kept. New paths, and those with 128 units or less to go, pass at
// once; the others are judged by how well the lookahead agrees with dir2D, taken as a unit vector.
bool Path_LookaheadAgeCheck(const path_t *path, const float *dir2D)
{
    const int age = level.time - path->iPathTime;
    if (age < 300 || !Path_RemainingLongerThan(path, 128.0f))
        return true;
    // Maps agreement to 0 to 1. In line with dir2D, the lookahead must be at least 24 away and the
    // age below 5000; in the opposite direction, 72 and 1500.
    const float a = (path->lookaheadDir[0] * dir2D[0] + path->lookaheadDir[1] * dir2D[1] + 1.0f) * 0.5f;
    if (path->fLookaheadDist < 72.0f - 48.0f * a)
        return false;
    return static_cast<float>(age) < 1500.0f + 3500.0f * a;
}

// Gives a point at most 60 units along the lookahead, at the height of pos. When it returns false,
// out is left unwritten.
bool Path_GetNearLookaheadPoint(const path_t *path, const vec3_t pos, vec3_t out)
{
    if (path->wPathLen <= 1 || (path->flags & PATH_LOOKAHEAD_AT_END))
        return false;
    const float dist = std::min(path->fLookaheadDist, PATH_NEAR_LOOKAHEAD);
    out[0] = pos[0] + path->lookaheadDir[0] * dist;
    out[1] = pos[1] + path->lookaheadDir[1] * dist;
    out[2] = pos[2];
    return true;
}

void Path_DebugDraw(const path_t *path, const vec3_t pos, bool bDrawLookahead)
{
    static const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    static const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    static const float cyan[4] = {0.0f, 1.0f, 1.0f, 1.0f};
    const vec3_t from = {pos[0], pos[1], pos[2] + PATH_DEBUG_RAISE};
    if (bDrawLookahead) {
        const vec3_t to = {pos[0] + path->lookaheadDir[0] * path->fLookaheadDist,
                           pos[1] + path->lookaheadDir[1] * path->fLookaheadDist,
                           pos[2] + path->lookaheadDir[2] * path->fLookaheadDist + PATH_DEBUG_RAISE};
        G_DebugLine(from, to, red, 1);
    }
    if (!Path_Exists(path))
        return;
    vec3_t prev = {path->vCurrPoint[0], path->vCurrPoint[1], path->vCurrPoint[2] + PATH_DEBUG_RAISE};
    G_DebugLine(from, prev, blue, 1);
    for (int i = path->wPathLen - 2; i >= 0; --i) {
        const vec3_t next = {path->pts[i].vOrigPoint[0], path->pts[i].vOrigPoint[1],
                             path->pts[i].vOrigPoint[2] + PATH_DEBUG_RAISE};
        // The segment that leaves the negotiation start is drawn in cyan, the others in blue.
        const bool negotiation = path->wNegotiationStartNode > 0 && i == path->wNegotiationStartNode - 1;
        G_DebugLine(prev, next, negotiation ? cyan : blue, 1);
        Vec3Copy(next, prev);
    }
}

bool Actor_BeginNegotiationTraversal(actor_t *actor)
{
    // Without a negotiation node the actor is left untouched.
    if (!Path_HasNegotiationNode(&actor->navigation.Path))
        return false;
    Actor_SetOrientMode(actor, AI_ORIENT_DONT_CHANGE);
    actor->eTraverseMode = 2;
    actor->damage.forceragdollimmediate = 1;
    actor->navigation.leanDir[0] = actor->navigation.leanDir[1] = 0.0f;
    return true;
}

void Actor_AdvancePath(actor_t *self)
{
    // The position at the last think is the old end of the move and the entity's current origin is
    // the new one.
    Path_SkipPassedPoint(&self->navigation.Path, self->sentient->vThinkOrigin, self->ent->r.currentOrigin);
}
