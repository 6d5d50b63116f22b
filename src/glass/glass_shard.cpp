/*
 * Cuts flat glass outlines into shards, packs and sorts them, and triangulates them. An outline is
 * a ring of 2D points; each vertex also holds the edge that leaves it and whether that edge sits
 * on the frame. Jagged splits and two-segment chips both end in FinishCut, which writes its
 * results only on success, so callers can retry on the same piece. Outline_TracePoint breaks a
 * pane around a hit, while Outline_Shatter works a sorted, packed list down to size. Outlines must
 * be closed before a cut and run clockwise, with the interior to the right of each edge.
 */
#include "glass/glass_shard.h"
#include "universal/com_filters.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "glass/glass_assets.h"
#include "qcommon/com_print.h"
#include "universal/assertive.h"
#include "universal/com_random.h"

GlassShardSettings g_glassShardSettings;
// Outline_TracePoint and Outline_Shatter zero these counters at their start; Outline_Split and
// Outline_Chip only add to them.
GlassSplitStats g_glassSplitStats;

namespace {

enum : int {
    START_TRIES = 10,
    DIR_TRIES = 5,
};
// Points closer together than this merge, which keeps the division that yields an edge direction
// away from tiny lengths.
constexpr float MIN_EDGE = 0.1f;
constexpr float RAY_LENGTH = 1000.0f;
// Compared with the determinant and with both segment parameters, which run from 0 to 1. On a ray
// of 1000 units it ignores crossings within 0.01 units of the start.
constexpr float CROSS_EPS = 0.00001f;
// The share of the perimeter that must sit on the frame before a piece has a chance to stay there.
constexpr float STAY_RATIO = 0.15f;

float RandomIn(float lo, float hi) { return lo + RandomFloat() * (hi - lo); }
float RandomSign() { return RandomFloat() < 0.5f ? -1.0f : 1.0f; }
// The sign is drawn before the angle.
float SignedRandomIn(float lo, float hi)
{
    const float sign = RandomSign();
    return sign * RandomIn(lo, hi);
}

// Positive degrees turn anticlockwise: (1, 0) turned by 90 becomes (0, 1).
void Rotate(const float in[2], float degrees, float out[2])
{
    const float r = degrees * (3.14159265f / 180.0f);
    const float c = std::cos(r), s = std::sin(r);
    // The new x waits in a local until out[1] is written, so in and out may be the same array.
    const float x = in[0] * c - in[1] * s;
    out[1] = in[0] * s + in[1] * c;
    out[0] = x;
}

float Cross(float ax, float ay, float bx, float by) { return ax * by - ay * bx; }

// Both segment parameters of a proper crossing of p + t r with q + u e.
bool SegmentsCross(const float p[2], const float r[2], const float q[2], const float e[2], float *t)
{
    const float det = Cross(r[0], r[1], e[0], e[1]);
    // Parallel segments have a determinant near zero; leaving here also keeps the two divisions
    // below finite.
    if (std::fabs(det) <= CROSS_EPS)
        return false;
    const float wx = q[0] - p[0], wy = q[1] - p[1];
    const float tt = Cross(wx, wy, e[0], e[1]) / det;
    const float uu = Cross(wx, wy, r[0], r[1]) / det;
    // Touching an end is no crossing. A ray that starts on an edge therefore misses that edge, and
    // a ray through a vertex can miss both edges that meet there.
    if (tt <= CROSS_EPS || tt >= 1.0f - CROSS_EPS || uu <= CROSS_EPS || uu >= 1.0f - CROSS_EPS)
        return false;
    *t = tt;
    return true;
}

bool HasSpike(const Outline &o)
{
    float minDot = 1.0f;
    for (int i = 0; i < o.numVerts; ++i) {
        const GlassOutlineVert &a = o.verts[i];
        const GlassOutlineVert &b = o.verts[(i + 1) % o.numVerts];
        minDot = std::min(minDot, a.dx * b.dx + a.dy * b.dy);
    }
    // The dot product of successive unit edges falls below -0.9 when the outline turns by more
    // than about 154 degrees, which leaves a corner sharper than about 26 degrees.
    return minDot < -0.9f;
}

bool IsNarrow(const Outline &o)
{
    float mins[2], maxs[2];
    o.Bounds(mins, maxs);
    const float w = maxs[0] - mins[0], h = maxs[1] - mins[1];
    const float lo = std::min(w, h), hi = std::max(w, h);
    const float ratio = g_glassShardSettings.narrowRatio;
    // The test for a flat box comes first because the ratio divides by the shorter side.
    if (lo <= 0.0f || hi / lo > ratio)
        return true;
    // Catches thin pieces that lie diagonally in a roughly square box: a triangle filling half its
    // box gives 2, a thin diagonal strip far more.
    return o.area <= 0.0f || (w * h) / o.area > ratio;
}

// Counts the reason when a cut piece may not become a shard.
bool ValidPiece(const Outline &o, float minArea)
{
    // The first failed test ends the check, so a rejected piece adds to one counter only.
    if (!o.isClosed || o.numVerts < 3 || o.numVerts > GLASS_SHARD_MAX_VERTS) {
        ++g_glassSplitStats.verts;
        return false;
    }
    if (o.area < minArea) {
        ++g_glassSplitStats.area;
        return false;
    }
    if (HasSpike(o)) {
        ++g_glassSplitStats.angle;
        return false;
    }
    if (IsNarrow(o)) {
        ++g_glassSplitStats.narrow;
        return false;
    }
    return true;
}

// Appends to a working piece; false when the piece is full.
bool Append(Outline *o, const float p[2], bool onEdge)
{
    if (o->numVerts >= o->maxVerts) {
        ++g_glassSplitStats.mem;
        return false;
    }
    // A point within MIN_EDGE of the last one is dropped, yet the call still succeeds; the last
    // vertex then keeps its own flag.
    if (o->AddPoint(p[0], p[1]))
        o->verts[o->numVerts - 1].onEdge = onEdge;
    return true;
}

bool AppendVert(Outline *o, const GlassOutlineVert &v, bool onEdge)
{
    const float p[2] = {v.x, v.y};
    return Append(o, p, onEdge);
}

// Closes both pieces at the boundary point on the crossed edge, and replaces the input by the
// remainder and fills the output with the new piece when both are fit to be shards.
bool FinishCut(Outline *in, Outline *out, Outline *piece, Outline *rest, int startEdge, const float end[2],
               int crossed, float minArea)
{
    const int n = in->numVerts;
    const bool crossedOnEdge = in->verts[crossed].onEdge;
    // In both pieces the edge that leaves the end point lies along the crossed edge, so it takes
    // that edge's frame flag.
    if (!Append(piece, end, crossedOnEdge) || !Append(rest, end, crossedOnEdge))
        return false;
    // With four vertices, start edge 0 and crossed edge 2, the new piece becomes 0, start, cut
    // points, end, 3 and the remainder start, cut points, end, 2, 1.
    for (int k = (crossed + 1) % n; k != startEdge; k = (k + 1) % n) {
        if (!AppendVert(piece, in->verts[k], in->verts[k].onEdge))
            return false;
    }
    // The remainder runs the input backwards: each vertex takes the edge that ended at it.
    for (int k = crossed; k != startEdge; k = (k + n - 1) % n) {
        if (!AppendVert(rest, in->verts[k], in->verts[(k + n - 1) % n].onEdge))
            return false;
    }
    if (!piece->Close() || !rest->Close()) {
        ++g_glassSplitStats.verts;
        return false;
    }
    // Neither in nor out has been written so far, so a rejected cut leaves both as they were for
    // another try.
    if (!ValidPiece(*piece, minArea) || !ValidPiece(*rest, minArea))
        return false;
    // Turning the remainder round restores the clockwise order that later cuts and the
    // triangulation rely on.
    rest->ReverseWinding();
    out->CopyFrom(*piece);
    in->CopyFrom(*rest);
    return true;
}

// The segment from p along dir crosses none of the piece's edges, each lengthened at both ends.
bool ClearOfPiece(const Outline &piece, const float p[2], const float dir[2], float extend)
{
    const float r[2] = {dir[0] * 10000.0f, dir[1] * 10000.0f};
    // The piece is still open, so its last vertex has no edge yet and the loop stops one short.
    for (int i = 0; i + 1 < piece.numVerts; ++i) {
        const GlassOutlineVert &a = piece.verts[i];
        const float q[2] = {a.x - a.dx * extend, a.y - a.dy * extend};
        const float e[2] = {a.dx * (a.length + 2.0f * extend), a.dy * (a.length + 2.0f * extend)};
        float t;
        if (SegmentsCross(p, r, q, e, &t))
            return false;
    }
    return true;
}

// Where a cut leaves the boundary: the edge, the point on it, the direction inwards and the
// nearest boundary crossing ahead.
struct CutStart {
    int edge;
    float point[2];
    float dir[2];
    GlassRayHit hit;
};

bool TryStartDir(const Outline &in, CutStart *cs, float degrees, float minLen)
{
    const GlassOutlineVert &v = in.verts[cs->edge];
    const float ed[2] = {v.dx, v.dy};
    Rotate(ed, degrees, cs->dir);
    cs->hit = Outline_RayCrossing(in, cs->point, cs->dir);
    // From a boundary point an odd number of crossings means the direction leads into the outline,
    // and an even number means it leads out. The distance test leaves room for a first step.
    return (cs->hit.count & 1) && cs->hit.dist > minLen;
}

bool FindStart(const Outline &in, int startEdge, float startFrac, float minLen, CutStart *cs)
{
    const GlassShardSettings &s = g_glassShardSettings;
    for (int tryIndex = 0; tryIndex < START_TRIES; ++tryIndex) {
        if (startFrac < 0.0f) {
            // A random distance along the perimeter picks longer edges more often. With edges of
            // 10 and 20 first, a distance of 15 lands 5 units along the second, a fraction of
            // 0.25.
            float d = RandomFloat() * in.perimeter;
            int e = 0;
            // The last edge takes whatever distance is left, so rounding cannot push the index
            // past the end.
            while (e < in.numVerts - 1 && d >= in.verts[e].length) {
                d -= in.verts[e].length;
                ++e;
            }
            const GlassOutlineVert &v = in.verts[e];
            // Edges of at most 2.5% of the perimeter are passed over, and this uses up one try.
            if (v.length / in.perimeter <= 0.025f)
                continue;
            // Keeping to the middle half of the edge stops a cut from starting right beside a
            // corner.
            const float frac = std::clamp(d / v.length, 0.25f, 0.75f);
            cs->edge = e;
            cs->point[0] = v.x + v.dx * v.length * frac;
            cs->point[1] = v.y + v.dy * v.length * frac;
            // Turning by -90 degrees points straight into a clockwise outline; the random part
            // tilts that to either side, so a draw of 20 gives -110 or -70.
            if (TryStartDir(in, cs, -(SignedRandomIn(s.splitDir[0], s.splitDir[1]) + 90.0f), minLen))
                return true;
        } else {
            const GlassOutlineVert &v = in.verts[startEdge];
            cs->edge = startEdge;
            cs->point[0] = v.x + v.dx * v.length * startFrac;
            cs->point[1] = v.y + v.dy * v.length * startFrac;
            // The point stays fixed and only the angle is drawn again. One of the two signs points
            // out of the outline, and the crossing count then rejects it.
            if (TryStartDir(in, cs, -SignedRandomIn(30.0f, 150.0f), minLen))
                return true;
        }
    }
    ++g_glassSplitStats.sPos;
    return false;
}

// Walks the jagged cut from the start until the far boundary is near; returns false when no
// direction keeps the piece simple.
bool WalkCut(const Outline &in, Outline *piece, Outline *rest, float minLen, float maxLen, float point[2],
             float dir[2], GlassRayHit *hit)
{
    const GlassShardSettings &s = g_glassShardSettings;
    float sign = RandomSign();
    float seg = RandomIn(minLen, maxLen);
    // A step is taken only if at least half of minLen would remain before the boundary. With
    // minLen 4, distance 10 and step 5 the walk goes on; with distance 6 it stops, and the last
    // stretch is 6 long.
    while (hit->dist - seg >= minLen * 0.5f) {
        point[0] += dir[0] * seg;
        point[1] += dir[1] * seg;
        if (!Append(piece, point, false) || !Append(rest, point, false))
            return false;
        bool found = false;
        for (int i = 0; i < DIR_TRIES && !found; ++i) {
            float next[2];
            Rotate(dir, sign * RandomIn(s.splitDir2[0], s.splitDir2[1]), next);
            // The sign flips after each try, failed or not, so successive turns alternate and the
            // cut zigzags.
            sign = -sign;
            if (!ClearOfPiece(*piece, point, next, minLen))
                continue;
            // The point is already inside, so one crossing ahead is enough and its parity no
            // longer matters.
            const GlassRayHit h = Outline_RayCrossing(in, point, next);
            if (h.count == 0)
                continue;
            dir[0] = next[0];
            dir[1] = next[1];
            *hit = h;
            found = true;
        }
        if (!found) {
            ++g_glassSplitStats.sDir;
            return false;
        }
        seg = RandomIn(minLen, maxLen);
    }
    // point, dir and hit now describe the final stretch, from which the caller works out the end
    // point.
    return true;
}

} // namespace


// The index wraps, so the last vertex gets the closing edge. Coinciding points give a zero
// direction instead of a division by zero.
void Outline::SetEdgeFromPoints(int i)
{
    GlassOutlineVert &a = verts[i];
    const GlassOutlineVert &b = verts[(i + 1) % numVerts];
    const float ex = b.x - a.x, ey = b.y - a.y;
    a.length = std::sqrt(ex * ex + ey * ey);
    a.dx = a.length > 0.0f ? ex / a.length : 0.0f;
    a.dy = a.length > 0.0f ? ey / a.length : 0.0f;
}

// Adding a vertex also completes the edge of the one before it. A point too close to that one
// returns false and changes nothing; a full outline is an assertion, so callers check for room
// first.
bool Outline::AddPoint(float x, float y)
{
    ASSERT_MSG(numVerts < maxVerts, "(numVerts < maxVerts)");
    if (numVerts > 0) {
        GlassOutlineVert &prev = verts[numVerts - 1];
        const float ex = x - prev.x, ey = y - prev.y;
        const float len = std::sqrt(ex * ex + ey * ey);
        if (len < MIN_EDGE)
            return false;
        prev.dx = ex / len;
        prev.dy = ey / len;
        prev.length = len;
    }
    verts[numVerts++] = GlassOutlineVert{x, y, 0.0f, 0.0f, 0.0f, false};
    // Perimeter and area are out of date from here until Close runs again.
    isClosed = false;
    return true;
}

bool Outline::AddStep(float dx, float dy, float length)
{
    ASSERT_MSG(numVerts > 0, "(numVerts > 0)");
    // Unlike AddPoint, a full outline is an ordinary false here.
    if (length <= MIN_EDGE || numVerts >= maxVerts)
        return false;
    const GlassOutlineVert &prev = verts[numVerts - 1];
    return AddPoint(prev.x + dx * length, prev.y + dy * length);
}

// Keeps even coinciding points, so vertex numbers still match the bits of a packed edge mask.
void Outline::AddRaw(float x, float y, bool onEdge)
{
    ASSERT_MSG(numVerts < maxVerts, "(numVerts < maxVerts)");
    verts[numVerts++] = GlassOutlineVert{x, y, 0.0f, 0.0f, 0.0f, onEdge};
    if (numVerts > 1)
        SetEdgeFromPoints(numVerts - 2);
    isClosed = false;
}

bool Outline::Close()
{
    if (numVerts < 3)
        return false;
    SetEdgeFromPoints(numVerts - 1);
    // A last vertex that almost meets the first is dropped, provided that three remain, and the
    // closing edge is worked out again from its predecessor.
    if (verts[numVerts - 1].length < MIN_EDGE) {
        if (numVerts < 4)
            return false;
        --numVerts;
        SetEdgeFromPoints(numVerts - 1);
    }
    perimeter = 0.0f;
    float sum = 0.0f;
    for (int i = 0; i < numVerts; ++i) {
        const GlassOutlineVert &a = verts[i];
        const GlassOutlineVert &b = verts[(i + 1) % numVerts];
        perimeter += a.length;
        sum += a.x * b.y - b.x * a.y;
    }
    // The absolute value makes the area independent of the winding. A 4 by 3 rectangle sums to 24
    // in size, so its area is 12.
    area = std::fabs(sum) * 0.5f;
    isClosed = true;
    return true;
}

void Outline::CopyFrom(const Outline &other)
{
    // Only the vertices in use are copied, and the target keeps its own storage and capacity.
    ASSERT(other.numVerts <= maxVerts);
    std::memmove(verts, other.verts, other.numVerts * sizeof(GlassOutlineVert));
    numVerts = other.numVerts;
    perimeter = other.perimeter;
    area = other.area;
    isClosed = other.isClosed;
}

bool Outline::IsOnEdge() const
{
    for (int i = 0; i < numVerts; ++i) {
        if (verts[i].onEdge)
            return true;
    }
    return false;
}

// Measured by length, not by number of edges: a 4 by 3 rectangle with one long side on the frame
// gives 4 / 14, about 0.29.
float Outline::OnEdgeRatio() const
{
    float onFrame = 0.0f;
    for (int i = 0; i < numVerts; ++i) {
        if (verts[i].onEdge)
            onFrame += verts[i].length;
    }
    return perimeter > 0.0f ? onFrame / perimeter : 0.0f;
}

void Outline::ClearOnEdge()
{
    for (int i = 0; i < numVerts; ++i)
        verts[i].onEdge = false;
}

void Outline::ReverseWinding()
{
    // Reversed, vertex i's edge is the old edge that ended at it, whose flag sat on the vertex
    // that now follows it.
    const int n = numVerts;
    if (n < 2)
        return;
    std::reverse(verts, verts + n);
    // The loop overwrites the first flag, which belongs on the last vertex, so it is saved
    // beforehand.
    const bool first = verts[0].onEdge;
    for (int i = 0; i + 1 < n; ++i)
        verts[i].onEdge = verts[i + 1].onEdge;
    verts[n - 1].onEdge = first;
    for (int i = 0; i < n; ++i)
        SetEdgeFromPoints(i);
}

// An outline without vertices yields inverted bounds, with mins above maxs.
void Outline::Bounds(float mins[2], float maxs[2]) const
{
    mins[0] = mins[1] = 1e30f;
    maxs[0] = maxs[1] = -1e30f;
    for (int i = 0; i < numVerts; ++i) {
        mins[0] = std::min(mins[0], verts[i].x);
        mins[1] = std::min(mins[1], verts[i].y);
        maxs[0] = std::max(maxs[0], verts[i].x);
        maxs[1] = std::max(maxs[1], verts[i].y);
    }
}

// Moves the middle of the bounding box, not the centre of mass, to the origin and hands back the
// shift. Edge directions, lengths, area and perimeter survive a shift, so none are recomputed.
void Outline::Centre(float centre[2])
{
    float mins[2], maxs[2];
    Bounds(mins, maxs);
    centre[0] = (mins[0] + maxs[0]) * 0.5f;
    centre[1] = (mins[1] + maxs[1]) * 0.5f;
    for (int i = 0; i < numVerts; ++i) {
        verts[i].x -= centre[0];
        verts[i].y -= centre[1];
    }
}

// A pane that cannot form an outline leaves the result empty, which callers can tell by its zero
// vertices.
void Outline_FromPane(const GlassPane &pane, Outline *out)
{
    out->Clear();
    if (pane.numOutlineVerts < 3 || pane.numOutlineVerts > out->maxVerts || !pane.outline)
        return;
    for (int i = 0; i < pane.numOutlineVerts; ++i)
        out->AddPoint(pane.outline[i][0], pane.outline[i][1]);
    if (!out->Close()) {
        out->Clear();
        return;
    }
    // The flags are set last because AddPoint creates each vertex with its flag off.
    for (int i = 0; i < out->numVerts; ++i)
        out->verts[i].onEdge = pane.onFrame != 0;
}

void Outline_EdgeLengthRange(const Outline &outline, float *minLen, float *maxLen)
{
    *minLen = g_glassShardSettings.edgeSize[0] * outline.perimeter;
    *maxLen = g_glassShardSettings.edgeSize[1] * outline.perimeter;
}

GlassRayHit Outline_RayCrossing(const Outline &outline, const float start[2], const float dir[2])
{
    // Without a crossing the edge index stays -1, so callers test the count before they use it.
    GlassRayHit hit{0, 1e30f, -1};
    const float r[2] = {dir[0] * RAY_LENGTH, dir[1] * RAY_LENGTH};
    for (int i = 0; i < outline.numVerts; ++i) {
        const GlassOutlineVert &v = outline.verts[i];
        const float q[2] = {v.x, v.y};
        const float e[2] = {v.dx * v.length, v.dy * v.length};
        float t;
        if (!SegmentsCross(start, r, q, e, &t))
            continue;
        // Every crossing is counted, not just the nearest, because FindStart needs the parity.
        ++hit.count;
        if (t * RAY_LENGTH < hit.dist) {
            hit.dist = t * RAY_LENGTH;
            hit.edgeIndex = i;
        }
    }
    return hit;
}

void Outline_NearestEdges(const Outline &outline, const float point[2], GlassNearestEdge *dists, int count)
{
    for (int i = 0; i < count; ++i)
        dists[i] = GlassNearestEdge{uint32_t(-1), 0.0f, 1e30f, {0.0f, 0.0f}};
    for (int e = 0; e < outline.numVerts; ++e) {
        const GlassOutlineVert &v = outline.verts[e];
        const float rel = (point[0] - v.x) * v.dx + (point[1] - v.y) * v.dy;
        // Clamping keeps the nearest point on the edge itself when the perpendicular falls beyond
        // one of its ends.
        const float frac = v.length > 0.0f ? std::clamp(rel / v.length, 0.0f, 1.0f) : 0.0f;
        GlassNearestEdge cand{uint32_t(e), frac, 0.0f,
                              {v.x + v.dx * v.length * frac, v.y + v.dy * v.length * frac}};
        const float ex = point[0] - cand.point[0], ey = point[1] - cand.point[1];
        cand.dist = std::sqrt(ex * ex + ey * ey);
        for (int i = 0; i < count; ++i) {
            if (cand.dist < dists[i].dist) {
                // The displaced entry moves on as the candidate for the later slots, which keeps
                // the list sorted. Distances 3 and 5 with a new 2 become 2 and 3.
                std::swap(cand, dists[i]);
            }
        }
    }
    // The outline needs at least count edges, or some slots stay unfilled.
    for (int i = 0; i < count; ++i)
        ASSERT_MSG(dists[i].edgeIndex != uint32_t(-1), "(dists[i].edgeIndex != uint(-1))");
}

static bool Outline_SplitUntimed(Outline *in, Outline *out, float minArea, int startEdge, float startFrac)
{
    float minLen, maxLen;
    Outline_EdgeLengthRange(*in, &minLen, &maxLen);
    CutStart cs;
    if (!FindStart(*in, startEdge, startFrac, minLen, &cs))
        return false;
    // The new piece starts with the vertex before the cut, so that stretch of the start edge keeps
    // its frame flag. The cut points are unflagged because their edges are fresh glass.
    Outline64 piece, rest;
    AppendVert(&piece, in->verts[cs.edge], in->verts[cs.edge].onEdge);
    Append(&piece, cs.point, false);
    Append(&rest, cs.point, false);
    float point[2] = {cs.point[0], cs.point[1]};
    if (!WalkCut(*in, &piece, &rest, minLen, maxLen, point, cs.dir, &cs.hit))
        return false;
    const float end[2] = {point[0] + cs.dir[0] * cs.hit.dist, point[1] + cs.dir[1] * cs.hit.dist};
    return FinishCut(in, out, &piece, &rest, cs.edge, end, cs.hit.edgeIndex, minArea);
}

// Cuts straight from the nearest boundary point to the hit, turns there by 30 to 60 degrees to
// either side and runs straight on to the boundary.
bool Outline_Chip(Outline *in, Outline *out, const GlassNearestEdge &nearest, const float hit[2], float minArea)
{
    const int edge = int(nearest.edgeIndex);
    Outline64 piece, rest;
    AppendVert(&piece, in->verts[edge], in->verts[edge].onEdge);
    Append(&piece, nearest.point, false);
    Append(&piece, hit, false);
    Append(&rest, nearest.point, false);
    Append(&rest, hit, false);
    float first[2] = {hit[0] - nearest.point[0], hit[1] - nearest.point[1]};
    const float len = std::sqrt(first[0] * first[0] + first[1] * first[1]);
    // A hit exactly on the boundary gives no direction to turn from.
    if (len <= 0.0f) {
        ++g_glassSplitStats.init;
        return false;
    }
    first[0] /= len;
    first[1] /= len;
    float dir[2];
    Rotate(first, SignedRandomIn(30.0f, 60.0f), dir);
    const GlassRayHit h = Outline_RayCrossing(*in, hit, dir);
    if (h.count == 0) {
        ++g_glassSplitStats.sDir;
        return false;
    }
    const float end[2] = {hit[0] + dir[0] * h.dist, hit[1] + dir[1] * h.dist};
    return FinishCut(in, out, &piece, &rest, edge, end, h.edgeIndex, minArea);
}

bool Outline_HitChips(const Outline &outline, const float hit[2], GlassNearestEdge *nearest)
{
    Outline_NearestEdges(outline, hit, nearest, 1);
    // With a perimeter of 200 the hit must lie more than 4 units inside. nearest is filled in
    // either way, and Outline_TracePoint uses it for the split as well.
    return nearest->dist > outline.perimeter * 0.02f;
}

bool Outline_Stays(const Outline &outline, float factor)
{
    ASSERT(outline.IsOnEdge());
    // With factor 1, a frame share of 0.25 gives a chance of 0.5, and from 0.35 the chance reaches
    // 1. At 0.15 or less no random number is drawn.
    const float p = (outline.OnEdgeRatio() - STAY_RATIO) * factor * 5.0f;
    return p > 0.0f && RandomFloat() < p;
}

bool Outline_RestsOnBottom(const Outline &outline, const float normal[3], const float axisU[3], const float axisV[3])
{
    // A normal with almost no vertical part means the pane stands upright.
    if (std::fabs(normal[2]) >= 0.01f)
        return false;
    int edge = -1;
    for (int i = 0; i < outline.numVerts; ++i) {
        if (!outline.verts[i].onEdge)
            continue;
        // A second framed edge rules the piece out: it must be held along one edge alone.
        if (edge >= 0)
            return false;
        edge = i;
    }
    if (edge < 0)
        return false;
    const GlassOutlineVert &a = outline.verts[edge];
    // The framed edge must be level, rising less than 0.01 per unit of length.
    if (std::fabs(a.dx * axisU[2] + a.dy * axisV[2]) >= 0.01f)
        return false;
    const int next = (edge + 1) % outline.numVerts;
    auto height = [&](int i) { return outline.verts[i].x * axisU[2] + outline.verts[i].y * axisV[2]; };
    // All other vertices must lie above the higher end of the framed edge, or it is not the
    // bottom.
    const float low = std::max(height(edge), height(next));
    for (int i = 0; i < outline.numVerts; ++i) {
        if (i != edge && i != next && height(i) <= low)
            return false;
    }
    return true;
}

namespace {

void PrintSplitStats()
{
    const GlassSplitStats &s = g_glassSplitStats;
    Com_Printf(CON_CHANNEL_SYSTEM,
               "         fail: sPos=%d sDir=%d init=%d verts=%d area=%d angle=%d narrow=%d mem=%d\n", s.sPos, s.sDir,
               s.init, s.verts, s.area, s.angle, s.narrow, s.mem);
}

// With a minimum of 10 and a maximum of 100 the limit is 25; larger pieces are worth trying to
// split.
float SizeLimit(float minSize, float maxSize) { return std::min(maxSize, 2.5f * minSize); }

void SortByArea(Outline **outlines, int count)
{
    // Slot 0 keeps its place and only the pieces after it are ordered, largest first.
    std::stable_sort(outlines + 1, outlines + count, [](const Outline *a, const Outline *b) { return a->area > b->area; });
}

// Which piece of a hit stays in the frame: the others fall.
int KeepAfterHit(Outline **outlines, int count)
{
    // The flags decide which piece remains in the frame; the returned index only tells
    // Outline_TracePoint which piece to leave whole.
    for (int i = 0; i < count; ++i) {
        if (outlines[i]->OnEdgeRatio() < STAY_RATIO)
            outlines[i]->ClearOnEdge();
    }
    if (count == 1) {
        if (outlines[0]->IsOnEdge() && !Outline_Stays(*outlines[0], 1.0f))
            outlines[0]->ClearOnEdge();
        return 0;
    }
    Outline *a = outlines[0], *b = outlines[1];
    int kept = a->area >= b->area ? 0 : 1;
    if (a->IsOnEdge() && b->IsOnEdge()) {
        // When both pieces touch the frame, the larger keeps its hold and the smaller falls.
        outlines[1 - kept]->ClearOnEdge();
    } else if (a->IsOnEdge() || b->IsOnEdge()) {
        kept = a->IsOnEdge() ? 0 : 1;
        if (!Outline_Stays(*outlines[kept], 1.0f))
            outlines[kept]->ClearOnEdge();
    }
    // A piece more than three times as large as the other is the one left whole, as with areas 70
    // and 20; the flags are not changed here.
    if (a->area > 3.0f * b->area)
        kept = 0;
    else if (b->area > 3.0f * a->area)
        kept = 1;
    return kept;
}

void PrintTraceStats(int count, Outline **outlines)
{
    if (!g_glassShardSettings.debugSplit)
        return;
    float largest = 0.0f, smallest = 1e30f;
    for (int i = 0; i < count; ++i) {
        largest = std::max(largest, outlines[i]->area);
        smallest = std::min(smallest, outlines[i]->area);
    }
    Com_Printf(CON_CHANNEL_SYSTEM, "TracePoint: new shards=%d largest=%.1f smallest=%.1f\n", count, largest, smallest);
    PrintSplitStats();
}

} // namespace

int Outline_TracePoint(Outline **outlines, int maxNewShards, float minSize, float maxSize, const float hit[2])
{
    g_glassSplitStats = GlassSplitStats{};
    const float limit = SizeLimit(minSize, maxSize);
    int count = 1;
    GlassNearestEdge nearest;
    if (Outline_HitChips(*outlines[0], hit, &nearest)) {
        // A chip gets a single try, whereas the split below gets up to five from the same boundary
        // point.
        if (maxNewShards > 1 && Outline_Chip(outlines[0], outlines[1], nearest, hit, minSize))
            count = 2;
    } else {
        for (int i = 0; i < 5 && maxNewShards > 1 && outlines[0]->area > limit; ++i) {
            if (Outline_Split(outlines[0], outlines[1], minSize, int(nearest.edgeIndex), nearest.frac)) {
                count = 2;
                break;
            }
        }
    }
    const int kept = KeepAfterHit(outlines, count);
    // Remembered by pointer because SortByArea can move the piece to another slot.
    const Outline *keptPiece = outlines[kept];
    // If the first cut failed, count is still 1 and no further splitting takes place. With room
    // for 8 shards there are at most 24 attempts.
    for (int attempts = 3 * maxNewShards; attempts > 0 && count < maxNewShards && count > 1;) {
        bool split = false;
        for (int i = 0; i < count && count < maxNewShards && attempts > 0; ++i) {
            Outline *o = outlines[i];
            if (o == keptPiece || o->area <= limit)
                continue;
            --attempts;
            GlassNearestEdge near;
            Outline_NearestEdges(*o, hit, &near, 1);
            // A failed split leaves the slot at count untouched, so the next try can use it again.
            if (Outline_Split(o, outlines[count], minSize, int(near.edgeIndex), near.frac)) {
                ++count;
                split = true;
            }
        }
        SortByArea(outlines, count);
        if (!split)
            break;
    }
    PrintTraceStats(count, outlines);
    return count;
}

// Clips ears: it cuts off a convex corner whose triangle holds no other vertex and repeats until
// three remain. An outline of n vertices needs 3 * (n - 2) indices; on failure the list may be
// partly filled.
static bool Outline_TriangulateUntimed(const Outline &outline, GlassTriangles *tris)
{
    tris->nIndices = 0;
    int ring[64];
    int num = outline.numVerts;
    if (num < 3 || num > 64)
        return false;
    for (int i = 0; i < num; ++i)
        ring[i] = i;
    // Negative for a right turn, which is a convex corner in a clockwise outline. The square
    // (0,0), (0,1), (1,1), (1,0) yields the triangles 3, 0, 1 and 1, 2, 3.
    auto side = [&](int a, int b, int c) {
        const GlassOutlineVert &p = outline.verts[a], &q = outline.verts[b], &r = outline.verts[c];
        return (r.y - q.y) * (q.x - p.x) - (r.x - q.x) * (q.y - p.y);
    };
    auto emit = [&](int a, int b, int c) {
        if (tris->nIndices + 3 > GLASS_TRIANGLE_MAX_INDICES)
            return false;
        tris->indices[tris->nIndices++] = uint8_t(a);
        tris->indices[tris->nIndices++] = uint8_t(b);
        tris->indices[tris->nIndices++] = uint8_t(c);
        return true;
    };
    while (num > 3) {
        bool found = false;
        for (int i = 0; i < num && !found; ++i) {
            const int p = ring[(i + num - 1) % num], c = ring[i], n = ring[(i + 1) % num];
            if (side(p, c, n) >= 0.0f)
                continue;
            bool inside = false;
            for (int j = 0; j < num && !inside; ++j) {
                const int o = ring[j];
                if (o == p || o == c || o == n)
                    continue;
                // Vertices on the border of the triangle count as inside too, so an ear that
                // touches another corner is refused.
                inside = side(p, c, o) <= 0.0f && side(c, n, o) <= 0.0f && side(n, p, o) <= 0.0f;
            }
            if (inside)
                continue;
            if (!emit(p, c, n))
                return false;
            std::memmove(ring + i, ring + i + 1, (num - i - 1) * sizeof(int));
            --num;
            found = true;
        }
        if (!found)
            return false;
    }
    ASSERT_MSG(num == 3, "(num == 3)");
    return emit(ring[0], ring[1], ring[2]);
}

void GlassPackedOutline::Pack(const Outline &outline)
{
    // The caller must point verts at storage with room for all the outline's vertices.
    ASSERT(verts);
    numVerts = outline.numVerts;
    area = outline.area;
    // A whole-number sort key that saturates at 65535, so all larger outlines compare as equal.
    areaX = uint16_t(std::min(outline.area, 65535.0f));
    onEdgeRatio = outline.OnEdgeRatio();
    onEdgeMask = 0;
    for (int i = 0; i < numVerts; ++i) {
        // Steps of 1/128 unit in 16 bits hold coordinates from -256 to just under 256. The cast
        // cuts towards zero: 1.3 becomes 166 and unpacks as 1.296875.
        verts[i][0] = int16_t(outline.verts[i].x * 128.0f);
        verts[i][1] = int16_t(outline.verts[i].y * 128.0f);
        if (outline.verts[i].onEdge && i < 32)
            onEdgeMask |= 1u << i;
    }
}

void GlassPackedOutline::Unpack(Outline *out) const
{
    out->Clear();
    for (int i = 0; i < numVerts; ++i)
        out->AddRaw(verts[i][0] * (1.0f / 128.0f), verts[i][1] * (1.0f / 128.0f), i < 32 && (onEdgeMask >> i) & 1);
    // Perimeter and area are worked out anew from the rounded points, so the area can differ
    // slightly from the packed one.
    out->Close();
}

bool Outlines::Insert(const Outline &outline)
{
    if (count >= GLASS_MAX_OUTLINES || outline.numVerts > GLASS_SHARD_MAX_VERTS)
        return false;
    GlassPackedOutline packed{};
    int16_t pts[GLASS_SHARD_MAX_VERTS][2];
    packed.verts = pts;
    packed.Pack(outline);
    int pos = 0;
    // Keeps the list ordered from largest to smallest, with a new outline placed after those of
    // equal size.
    while (pos < count && entries[pos].areaX >= packed.areaX)
        ++pos;
    std::memmove(entries + pos + 1, entries + pos, (count - pos) * sizeof(entries[0]));
    std::memmove(points + pos + 1, points + pos, (count - pos) * sizeof(points[0]));
    std::memcpy(points[pos], pts, sizeof(pts));
    entries[pos] = packed;
    ++count;
    // The points have moved along with the entries, and the new entry still refers to the local
    // array, so each pointer is set to its own row again.
    for (int i = 0; i < count; ++i)
        entries[i].verts = points[i];
    return true;
}

// The index must be below count. The entries behind it move up, which keeps the order.
void Outlines::Remove(int index)
{
    std::memmove(entries + index, entries + index + 1, (count - index - 1) * sizeof(entries[0]));
    std::memmove(points + index, points + index + 1, (count - index - 1) * sizeof(points[0]));
    --count;
    for (int i = 0; i < count; ++i)
        entries[i].verts = points[i];
}

int Outline_Shatter(Outlines *list, int maxCount, float maxSize, float minSize)
{
    const PixNamedEventScope event("Outline.Shatter");
    g_glassSplitStats = GlassSplitStats{};
    const float limit = SizeLimit(minSize, maxSize);
    const float originalSize = list->count ? list->entries[0].area : 0.0f;
    int attempts = 3 * maxCount;
    int tries = 0;
    // A split adds one piece, so a list that starts below maxCount - 1 does not grow past it.
    while (list->count < maxCount - 1 && attempts > 0) {
        const float d = list->entries[0].area;
        // As limit is at most maxSize, work ends once the largest piece is down to maxSize; pieces
        // between the two are tried only when larger ones fail.
        if (!(d > limit) || !(d > maxSize))
            break;
        // A large piece may not shed tiny ones: with an area of 900 and a ratio of 10, both halves
        // must reach 90.
        const float minArea = std::max(minSize, d / g_glassShardSettings.maxSplitSizeRatio);
        // A failed pass goes round again: the attempts bound the work.
        for (int i = 0; i < list->count && list->entries[i].area > limit && attempts > 0; ++i) {
            Outline16 work, piece;
            list->entries[i].Unpack(&work);
            --attempts;
            ++tries;
            // The negative fraction asks for a random start, and the edge number 0 is then
            // ignored.
            if (!Outline_Split(&work, &piece, minArea, 0, -1.0f))
                continue;
            // The piece is replaced by its two parts at their sorted places, and the scan then
            // restarts from the largest.
            list->Remove(i);
            list->Insert(work);
            list->Insert(piece);
            break;
        }
    }
    if (g_glassShardSettings.debugSplit && list->count > 0) {
        int verts = 0;
        for (int i = 0; i < list->count; ++i)
            verts += list->entries[i].numVerts;
        Com_Printf(CON_CHANNEL_SYSTEM,
                   "Shatter: original size=%.1f num tries=%d new shards=%d largest=%.1f smallest=%.1f numVerts=%d(%.1f)\n",
                   originalSize, tries, list->count, list->entries[0].area, list->entries[list->count - 1].area, verts,
                   float(verts) / list->count);
        PrintSplitStats();
    }
    return list->count;
}

namespace {
// While this is null no clock is read.
GlassWorkTimes *s_workTimes = nullptr;
} // namespace

// The object stays the caller's and must outlive its use here; null ends the timing. Times are
// added to what it already holds.
void GlassShard_SetWorkTimes(GlassWorkTimes *times)
{
    s_workTimes = times;
}

uint64_t GlassShard_Nanos()
{
    using namespace std::chrono;
    // The steady clock does not run backwards, so differences are not negative; a single value
    // means nothing by itself.
    return uint64_t(duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count());
}

bool Outline_Split(Outline *in, Outline *out, float minArea, int startEdge, float startFrac)
{
    if (!s_workTimes)
        return Outline_SplitUntimed(in, out, minArea, startEdge, startFrac);
    const uint64_t begin = GlassShard_Nanos();
    const bool split = Outline_SplitUntimed(in, out, minArea, startEdge, startFrac);
    // Failed splits are counted and timed as well.
    ++s_workTimes->splitCount;
    s_workTimes->splitNanos += GlassShard_Nanos() - begin;
    return split;
}

bool Outline_Triangulate(const Outline &outline, GlassTriangles *tris)
{
    if (!s_workTimes)
        return Outline_TriangulateUntimed(outline, tris);
    const uint64_t begin = GlassShard_Nanos();
    const bool done = Outline_TriangulateUntimed(outline, tris);
    s_workTimes->triangulateNanos += GlassShard_Nanos() - begin;
    return done;
}
