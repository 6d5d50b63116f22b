/*
 * Traces a two-leg detour from the follower's position, looks for a point of the stored path that
 * the end of the detour can reach, and rewrites the near end of the path so that it runs through
 * the detour. The path is stored goal first: higher indices lie nearer the follower, so splicing
 * means overwriting the points after the rejoin index. Path_AttemptDodge tries a direct rejoin
 * first and, if the caller allows it, a short side step towards the lookahead point. The tests
 * come before the first write, so a refused dodge leaves the path as it was.
 */
#include "game/path_dodge.h"

#include <algorithm>
#include <cmath>

#include "client/cl_debug.h"
#include "game/actor_dvars.h"
#include "game/path_find.h"
#include "game/path_follow.h"
#include "game/path_trace.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"

namespace {

constexpr float PATH_DODGE_NEAR_SQ = 1406.25f; // 37.5 units
constexpr float PATH_SIDESTEP_DIST = 15.0f;
constexpr float PATH_SIDESTEP_MAX_RISE = 0.9f;
constexpr float PATH_DODGE_MAX_LOOKAHEAD = 512.0f;
constexpr float PATH_DODGE_DRAW_RAISE = 50.0f;
constexpr int PATH_DODGE_DRAW_TIME = 25; // the legs tried stay in view a little

// The legs' traces share the caller's entity list and mask.
struct DodgeTrace {
    const int *entities;
    int count;
    int passEntNum;
    int contentMask;

    int Run(const vec3_t from, const vec3_t to, vec3_t out) const
    {
        return Path_TraceAgainstEntities(from, to, entities, count, passEntNum, contentMask, out);
    }
    bool Clear(const vec3_t from, const vec3_t to) const
    {
        vec3_t out;
        return Run(from, to, out) == PATH_TRACE_CLEAR;
    }
};

bool ShowDodge()
{
    return ai_showDodge && Dvar_GetBool(ai_showDodge);
}

void DrawLeg(const vec3_t a, const vec3_t b, float raise, int duration)
{
    static const float color[4] = {1.0f, 0.5f, 0.0f, 1.0f};
    const vec3_t from = {a[0], a[1], a[2] + raise};
    const vec3_t to = {b[0], b[1], b[2] + raise};
    CL_AddDebugLine(from, to, color, 1, duration);
}

bool SameXY(const vec3_t a, const vec3_t b)
{
    return a[0] == b[0] && a[1] == b[1];
}

// The direct rejoin: the index the dodge end sees clearly, or -1.
int FindDirectRejoin(const path_t *path, const vec3_t pos, const vec3_t e, int startIndex, const DodgeTrace &trace)
{
    // Lower indices lie nearer the goal, so a rejoin below the negotiation start would skip the
    // negotiation.
    if (startIndex < path->wNegotiationStartNode)
        return -1;
    if (trace.Clear(e, path->pts[startIndex].vOrigPoint))
        return startIndex;
    // Leaves out the points of an earlier dodge and the two before them. With wPathLen 10 and
    // wDodgeCount 2 the limit is 6, so from startIndex 3 the walk below can reach index 5.
    const int limit = path->wPathLen - (path->wDodgeCount > 0 ? path->wDodgeCount : 0) - 2;
    if (startIndex >= limit)
        return -1;
    // Walks back towards the follower until the next point is within 37.5 units of pos or at the
    // limit. One trace then decides; the points passed on the way are not tried.
    int j = startIndex + 1;
    while (j + 1 < limit && Vec2DistanceSq(path->pts[j + 1].vOrigPoint, pos) > PATH_DODGE_NEAR_SQ)
        ++j;
    return trace.Clear(e, path->pts[j].vOrigPoint) ? j : -1;
}

// The point after pts[index] becomes the new one; the older points are dropped by the splice.
void SetPointAfter(path_t *path, int index, const vec3_t point)
{
    pathpoint_t &pt = path->pts[index + 1];
    Vec3Copy(point, pt.vOrigPoint);
    pt.iNodeNum = -1;
}

// The side-step rejoin at the lookahead: the index to splice at, or -1 with the path untouched.
int SideStepRejoin(path_t *path, const vec3_t pos, const vec3_t d, vec3_t e, const DodgeTrace &trace)
{
    // Shortens the second leg to 15 units, measured flat. If e is 60 units from d, f is 0.25 and e
    // moves to a quarter of the way, height included. A leg of 15 units or less collapses onto d,
    // and Splice skips the duplicate.
    const float toE = std::sqrt(Vec2DistanceSq(e, d));
    if (toE <= PATH_SIDESTEP_DIST) {
        Vec3Copy(d, e);
    } else {
        const float f = PATH_SIDESTEP_DIST / toE;
        for (int i = 0; i < 3; ++i)
            e[i] = d[i] + (e[i] - d[i]) * f;
    }
    int rejoin = path->lookaheadNextNode;
    ASSERT(rejoin < path->wPathLen - 1);
    const float *rejoinPos = path->pts[rejoin].vOrigPoint;
    vec3_t m = {pos[0] + path->lookaheadDir[0] * path->fLookaheadDist,
                pos[1] + path->lookaheadDir[1] * path->fLookaheadDist, rejoinPos[2]};
    vec3_t out;
    const int result = trace.Run(e, m, out);
    if (result == PATH_TRACE_BLOCKED_WORLD)
        return -1;
    if (result == PATH_TRACE_BLOCKED_ENTITY) {
        const float along = path->lookaheadDir[0] * (e[0] - pos[0]) + path->lookaheadDir[1] * (e[1] - pos[1]);
        m[0] = pos[0] + path->lookaheadDir[0] * (along + PATH_SIDESTEP_DIST);
        m[1] = pos[1] + path->lookaheadDir[1] * (along + PATH_SIDESTEP_DIST);
        // Refuses a steep climb: over 15 flat units m may be at most 13.5 units higher than e.
        if (m[2] - e[2] > PATH_SIDESTEP_MAX_RISE * std::sqrt(Vec2DistanceSq(e, m)))
            return -1;
        if (!trace.Clear(e, m) || !trace.Clear(m, rejoinPos))
            return -1;
        if (SameXY(m, rejoinPos))
            return -1;
        pathpoint_t *pt = &path->pts[rejoin];
        // Room for m, e and d. The pointer and the index go in by address because the call may
        // change them, so rejoinPos is not read after it.
        Path_MakeRoomForPoints(path, 3, &pt, &rejoin);
        SetPointAfter(path, rejoin, m);
        pt->fOrigLength = Path_CalcSegment(pt, m);
        return rejoin + 1;
    }
    if (!trace.Clear(m, rejoinPos))
        return -1;
    pathpoint_t *pt = &path->pts[rejoin];
    Path_MakeRoomForPoints(path, 3, &pt, &rejoin);
    // Split the lookahead segment at the lookahead point, which becomes the rejoin point.
    vec3_t split;
    const pathpoint_t &r = path->pts[rejoin];
    const float back = path->fLookaheadDistToNextNode;
    if (!(back > 0.0f))
        return rejoin; // the lookahead point is the rejoin point itself
    const float *older = path->pts[rejoin + 1].vOrigPoint;
    // The height is interpolated along the segment: heights 100 and 80 over a length of 40 with
    // back 10 give 95. This must come before SetPointAfter, which overwrites the slot that older
    // points to.
    split[0] = r.vOrigPoint[0] - r.fDir2D[0] * back;
    split[1] = r.vOrigPoint[1] - r.fDir2D[1] * back;
    split[2] = r.fOrigLength > 0.0f ? r.vOrigPoint[2] - (r.vOrigPoint[2] - older[2]) * back / r.fOrigLength
                                    : r.vOrigPoint[2];
    SetPointAfter(path, rejoin, split);
    path->pts[rejoin].fOrigLength = back; // the segment now starts at the lookahead point
    path->lookaheadNextNode = static_cast<int16_t>(rejoin + 1);
    path->fLookaheadDistToNextNode = 0.0f;
    return rejoin + 1;
}

// Appends a point after pts[last] when it differs from it in x or y; the new last index.
int AppendDodgePoint(path_t *path, int last, const vec3_t point)
{
    if (SameXY(path->pts[last].vOrigPoint, point))
        return last;
    // A segment's length is kept at its goal-side point, so pts[last] describes the way from the
    // new point to itself.
    const float length = Path_CalcSegment(&path->pts[last], point);
    path->pts[last].fOrigLength = length;
    if (ShowDodge())
        DrawLeg(path->pts[last].vOrigPoint, point, PATH_DODGE_DRAW_RAISE, 0);
    pathpoint_t &pt = path->pts[last + 1];
    Vec3Copy(point, pt.vOrigPoint);
    pt.iNodeNum = -1;
    ++path->wDodgeCount;
    return last + 1;
}

void Splice(path_t *path, const vec3_t pos, int rejoin, const vec3_t d, const vec3_t e)
{
    // Starts from zero because AppendDodgePoint counts the points it really stores.
    path->wDodgeCount = 0;
    int last = AppendDodgePoint(path, rejoin, e);
    last = AppendDodgePoint(path, last, d);
    pathpoint_t &start = path->pts[last];
    start.fDir2D[0] = start.fDir2D[1] = 0.0f;
    start.fOrigLength = 0.0f;
    Vec3Copy(d, path->vCurrPoint);
    path->fCurrLength = last > 0 ? path->pts[last - 1].fOrigLength : 0.0f;
    path->flags &= ~(static_cast<uint32_t>(PATH_LOOKAHEAD_AT_END) | PATH_LOOKAHEAD_RAISED | PATH_LOOKAHEAD_AT_END_ALT |
                     PATH_LOOKAHEAD_RAISED_TWICE);
    path->wPathLen = path->wOrigPathLen = static_cast<int16_t>(last + 1);
    // The shortened path may end before the old lookahead index, which would then name a dropped
    // point.
    if (path->lookaheadNextNode > last) {
        path->lookaheadNextNode = static_cast<int16_t>(last);
        path->fLookaheadDistToNextNode = 0.0f;
    }
    path->fLookaheadAmount = std::min(path->fLookaheadAmount, PATH_DODGE_MAX_LOOKAHEAD);
    Path_InitialLookahead(path, pos);
    // A dodge never leaves a budget wider than its own.
    path->fLookaheadAmount = std::min(path->fLookaheadAmount, PATH_DODGE_MAX_LOOKAHEAD);
}

} // namespace

bool Path_AttemptDodge(path_t *path, const vec3_t pos, const vec3_t vDodgeStart, const vec3_t vDodgeEnd,
                       int startIndex, const int *entities, int count, int passEntNum, int contentMask,
                       bool bSideStep)
{
    ASSERT(Path_Exists(path));
    ASSERT_MSG(!SameXY(vDodgeStart, vDodgeEnd), "(!(vDodgeStart[0] == vDodgeEnd[0] && vDodgeStart[1] == vDodgeEnd[1]))");
    ASSERT_MSG(startIndex <= path->lookaheadNextNode, "(startIndex <= pPath->lookaheadNextNode)");
    ASSERT_MSG(path->wNegotiationStartNode <= startIndex, "(pPath->wNegotiationStartNode <= startIndex)");
    ASSERT_MSG(startIndex < path->wPathLen - 1, "(startIndex < pPath->wPathLen - 1)");
    const DodgeTrace trace = {entities, count, passEntNum, contentMask};
    vec3_t d;
    vec3_t e;
    // d and e are what the traces write out, and the rest of the dodge uses them in place of the
    // requested points. The result codes are not looked at, so a blocked leg does not end the
    // attempt here.
    trace.Run(pos, vDodgeStart, d);
    trace.Run(d, vDodgeEnd, e);
    if (ShowDodge()) {
        DrawLeg(pos, d, 0.0f, PATH_DODGE_DRAW_TIME);
        DrawLeg(d, e, 0.0f, PATH_DODGE_DRAW_TIME);
        DrawLeg(e, path->pts[startIndex].vOrigPoint, 0.0f, PATH_DODGE_DRAW_TIME);
    }
    int rejoin = FindDirectRejoin(path, pos, e, startIndex, trace);
    if (rejoin >= 0) {
        pathpoint_t *pt = &path->pts[rejoin];
        Path_MakeRoomForPoints(path, 2, &pt, &rejoin);
    } else {
        if (!bSideStep)
            return false;
        // The call moves e, and Splice must get the moved point.
        rejoin = SideStepRejoin(path, pos, d, e, trace);
        if (rejoin < 0)
            return false;
    }
    Splice(path, pos, rejoin, d, e);
    return true;
}
